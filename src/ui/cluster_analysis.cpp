/*
 * Runs the session's cluster analyses. The session globals become report and clustering settings,
 * and whichObj decides the objects, the level, their count and their labels. These go, together
 * with that level of rese, to Cluster2, or to EnvCluster for the ecosystem dissimilarity. Both
 * paths build their report settings through SessionReportSettings, so they share the same print
 * and tree preferences.
 */
#include "ui/cluster_analysis.hpp"

#include <string>
#include <vector>

#include "dynamics/dendrogram.hpp"
#include "groups/cluster_analysis.hpp"
#include "session/globals.hpp"

namespace {

ClusterReportSettings SessionReportSettings(const std::string& reportFile) {
  ClusterReportSettings s;
  s.method = static_cast<ClusteringMethod>(clusMeth);
  s.formattedDataKind = static_cast<char>(optmain1);
  s.formattedDataFile = whichFormda;
  s.reportFile = reportFile;
  s.digits = sDigits;
  s.maxColsPrint = maxColsPrint;
  s.treeHSize = treeHSize;
  s.treeVSize = treeVSize;
  s.dendrogram = &Dendrogram;
  return s;
}

std::vector<std::string> CommunityLabels() {
  std::vector<std::string> labels;
  for (int i = 0; i < ncsm; ++i) labels.emplace_back(reLabel[i]);
  return labels;
}

}  // namespace

ClusterSettings SessionClusterSettings() {
  ClusterSettings s;
  s.report = SessionReportSettings(volumeName + whichPrinda);
  s.objects = static_cast<char>(whichObj);
  s.reseType = static_cast<ResemblanceType>(reseTypeClus);
  s.reseOpt = static_cast<CommunityResemblanceOption>(rese_opt);
  s.reseCstOpt = static_cast<CommunityResemblanceOption>(reseCstOpt);
  s.hierarchical = isHierarchical == 1;
  s.writeRecordFile = optmain == 'U';
  s.fuzzy = static_cast<FuzzyMode>(fuzzy);
  s.part = static_cast<enum DataPartition>(part);
  s.nch = nch;
  // nchor holds 1-based trait numbers in priority order, so entry k names the label
  // chLabel[nchor[k] - 1].
  for (int k = 0; k < nch; ++k) s.traitLabelsByPriority.emplace_back(chLabel[nchor[k] - 1]);
  return s;
}

void Cluster() {
  ClusterSettings s = SessionClusterSettings();
  int level, n;
  std::vector<std::string> labels;
  if (s.objects == 'c') {
    level = whichLevelCst;
    // The level is 1-based; rcst[level - 1] is the number of types at that level and also the size
    // of the matrix that gets clustered.
    n = rcst[level - 1];
    s.recordFile = volumeName + whichCstClus;
    std::vector<std::string> species;
    for (int k = 0; k < nSpp; ++k) species.emplace_back(spp[k]);
    // Types are labelled by species only when the single trait is labelled "sp" and species are
    // loaded.
    const bool bySpecies = nch == 1 && std::string(chLabel[0]) == "sp" && nSpp > 0;
    labels = TypeLabels(n, bySpecies, species, cstSppMap.get());
  } else {
    level = whichLevelRel;
    n = ncsm;
    s.recordFile = volumeName + whichReClus;
    labels = CommunityLabels();
  }
  Cluster2(s, n, labels, level, rese[level - 1]);
}

void EnvCluster() {
  // whichObj is forced to 'r' because the ecosystem dissimilarity is between communities.
  whichObj = 'r';
  EnvCluster(SessionReportSettings(volumeName + whichEnvPrinda), ncsm, CommunityLabels(), rese[0], envVecTrOpt);
}
