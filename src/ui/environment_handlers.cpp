/*
 * Runs the environmental-structures menu: each IF handler sets its session file names and flags,
 * asks its settings through the Settings dialogs, runs the computing routine on the shared rese
 * array and announces the report file. rese is allocated before any reading helper or routine
 * writes into it and reset once the routine has run, so no handler leaves it behind for the next.
 * IFEnvRank packs the session state into an EnvRankData view and an EnvRankSettings, and its
 * criterion, asked first, decides whether community resemblances or ordination scores are read
 * into that view.
 */
#include "ui/environment_handlers.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/progress.hpp"
#include "groups/analysis_questions.hpp"
#include "groups/environment_ranking.hpp"
#include "session/globals.hpp"
#include "session/result_files.hpp"
#include "session/track_file.hpp"
#include "ui/analysis_dialogs.hpp"
#include "ui/analysis_inputs.hpp"
#include "ui/further_analyses.hpp"
#include "ui/further_settings.hpp"
#include "ui/menu_header.hpp"

namespace {


// The community resemblance file of reseTypeERank (1 NRe, 2 PRe, 3
// probabilities), nch levels (the first only unless hierarchical).
void ReadCommunityResemblances(int selector) {
  // nlev and the nch planes of rese are set before ReadResemblance so that the reader finds the
  // planes it fills already in place and nlev agrees with them.
  nlev = nch;
  rese = OwnedArray3<double>(nch, ncsm, ncsm);
  ReadResemblance(selector, false);
}

// The environmental resemblances (one level) into plane 0 of rese, mirrored.
void ReadEnvironmentalResemblances() {
  // Only the top-left ncsm by ncsm block of plane 0 is written: IFEnvOrdination allocates ncsm+1
  // square planes, and its extra row and column are left as allocated.
  const std::vector<std::vector<double>> level = ReadTypeResemblance(whichEnvRese, volumeName, ncsm);
  for (int i = 0; i < ncsm; ++i)
    for (int j = 0; j < ncsm; ++j) rese[0][i][j] = level[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
}

// The closing announcement shared by the handlers of this file.
constexpr char kResultsOnFile[] = "\n\nResults on file %s%s\n";

}  // namespace

// Odd options act within `first` and even ones within `second`; option may be null, and the choice
// is returned either way.
int SettingsVectorTransf(int* option, const char* first, const char* second) {
  std::fputs("\nVector transformation:\n", out);
  std::fputs("\t0   none\n", out);
  std::fprintf(out, "\t1   centering within %s\n", first);
  std::fprintf(out, "\t2   centering within %s\n", second);
  std::fprintf(out, "\t3   normalization within %s\n", first);
  std::fprintf(out, "\t4   normalization within %s\n", second);
  std::fprintf(out, "\t5   centering and normalization within %s\n", first);
  std::fprintf(out, "\t6   centering and normalization within %s\n", second);
  const int chosen = AskOptionNumber("0 1 2 3 4 5 6");
  if (option) *option = chosen;
  return chosen;
}

void SettingsEnvRese() {
  // Only variable types 1 and 2, or type 5 with temEnvQual 0, are asked for a transformation;
  // every other type forces envVecTrOpt to 0, so no earlier answer carries over.
  if (optEnvVarType == 1 || optEnvVarType == 2 || (optEnvVarType == 5 && temEnvQual == 0)) {
    SettingsVectorTransf(&envVecTrOpt, "communities", "variables");
  } else {
    envVecTrOpt = 0;
  }
  GetPrindaMode(whichEnvPrinda.c_str());
  std::fputs("\nPrintout:\n", out);
  std::fputs("   - community resemblances y/n  ", out);
  printNRese = ReadCharIn("y n");
  std::fputs("   - community resemblances free format (matrix upper half, no diagonal) y/n  ", out);
  printReseFree = ReadCharIn("y n");
}

// Offers four methods, including UPGMA, where the community cluster dialog offers only the first
// three.
void SettingsEnvCluster() {
  Menu("CLUSTER ANALYSIS SETTINGS");
  std::fputs("\nClustering method:\n", out);
  std::fputs("   1  single linkage (nearest neighbor) \n", out);
  std::fputs("   2  complete linkage \n", out);
  std::fputs("   3  sum of squares \n", out);
  std::fputs("   4  average linkage (UPGMA) \n", out);
  clusMeth = AskOptionNumber("1 2 3 4");
}

void SettingsEnvRank() {
  Menu("RANKING OF ENVIRONMENTAL VARIABLES");
  // AskOptionNumber accepts all four numbers even when a criterion is not listed, so an unlisted
  // choice shows the menu again; criterion 1 is always accepted.
  for (;;) {
    std::fputs("Environmental variables ranking criterion: \n", out);
    std::fputs("   1  structural redundancy\n", out);
    if (hasNRese == 1) std::fputs("   2  congruence of environmental resemblance/community resemblance\n", out);
    if (nGroups >= 2) std::fputs("   3  convergence of community groups\n", out);
    if (hasScores == 1) std::fputs("   4  congruence of environmental resemblance/community ordination axes\n", out);
    optEnvStruct = AskOptionNumber("1 2 3 4");
    if ((optEnvStruct == 2 && hasNRese != 1) || (optEnvStruct == 3 && nGroups < 2) ||
        (optEnvStruct == 4 && hasScores != 1))
      continue;
    break;
  }
  // Only criterion 2 needs to know which community resemblance file to read.
  if (optEnvStruct == 2) SettingsVegOrdination(&reseTypeERank);
}

// hasEnvRese is set and hasEnvScores cleared together; the one-plane rese is what EnvRese fills
// before the track is written and rese released.
void IFEnvRese() {
  whichEnvPrinda = sessionName + ePrindaExt;
  whichEnvRese = sessionName + eReseExt;
  hasEnvRese = 1;
  hasEnvScores = 0;
  rese = OwnedArray3<double>(1, ncsm, ncsm);
  SettingsEnvRese();
  EnvRese();
  WriteTrack(1);
  rese.reset();
  AnnounceResults(kResultsOnFile, whichEnvPrinda);
}

void IFEnvRank() {
  whichEnvRank = sessionName + eRankExt;
  hasEnvRank = 1;
  // The criterion must be known before anything is read, since it alone selects which files are
  // read below.
  SettingsEnvRank();
  printOrdScores = 'y';
  // d holds raw pointers into env, envVarType, rese and scores, and into axes and components;
  // these all stay alive in this scope until EnvRank returns.
  EnvRankData d;
  d.ncsm = ncsm;
  d.nenv = nenv;
  d.env = env.get();
  d.envTypes = envVarType.get();
  d.envLabels = SessionLabels(envLabel, nenv);
  d.communityLabels = SessionLabels(reLabel, ncsm);
  d.groupLabels = CurrentGroupLabels();
  d.groups = groupRel;
  std::vector<int> axes, components;
  OwnedArray3<float> scores;
  // Criterion 2 hands over the community resemblances with their level count; criteria 1 and 3
  // read nothing more.
  if (optEnvStruct == 2) {
    ReadCommunityResemblances(reseTypeERank);
    d.nlev = nlev;
    d.rese = rese.get();
  } else if (optEnvStruct == 4) {
    nlev = nch;
    std::vector<int> typeCounts;
    // typeCounts always has nch entries, padded with 0 when rcst is shorter.
    for (int l = 0; l < nch; ++l) typeCounts.push_back(l < rcst.size() ? rcst[l] : 0);
    // Only the first level is read unless the data are hierarchical; the remaining planes of
    // scores stay as allocated and their axis counts stay 0.
    const int levels = isHierarchical == 1 ? nch : 1;
    const OrdinationScores read =
        ReadOrdinationScores(whichScores, volumeName, levels, ncsm, hasVegOrdiCorrel == 1, typeCounts.data());
    axes.assign(static_cast<std::size_t>(nch), 0);
    components.assign(static_cast<std::size_t>(nch), 0);
    scores = OwnedArray3<float>(nch, ncsm, ncsm);
    // Scores are transposed to community-major order and capped at ncsm axes: read.scores[l][a][c]
    // goes to scores[l][c][a], so with 3 axes and 10 communities plane l gets rows 0 to 9, columns
    // 0 to 2.
    for (int l = 0; l < levels; ++l) {
      axes[static_cast<std::size_t>(l)] = read.axes[static_cast<std::size_t>(l)];
      for (int a = 0; a < axes[static_cast<std::size_t>(l)] && a < ncsm; ++a)
        for (int c = 0; c < ncsm; ++c)
          scores[l][c][a] = static_cast<float>(read.scores[static_cast<std::size_t>(l)][static_cast<std::size_t>(a)]
                                                          [static_cast<std::size_t>(c)]);
    }
    // SettingsCoherence gets the axis counts read from file and fills components; d.axes receives
    // components, not the read counts.
    SettingsCoherence(axes.data(), components.data());
    d.axes = components.data();
    d.scores = scores.get();
  }
  EnvRankSettings s;
  s.criterion = EnvRankCriterionOf(optEnvStruct);
  s.ecosystem = SessionEcosystemRule();
  s.reseOpt = static_cast<CommunityResemblanceOption>(rese_opt);
  s.digits = sDigits;
  s.maxColsPrint = maxColsPrint;
  s.saveStructures = saveStruct == 'y';
  s.session = sessionName;
  s.formattedData = whichFormda;
  s.part = static_cast<enum DataPartition>(part);
  s.fuzzy = static_cast<FuzzyMode>(fuzzy);
  s.fuzziness = fuzziness;
  // Criterion 4 takes the resemblance type of the ordination; any other criterion takes
  // reseTypeERank.
  s.reseType = static_cast<ResemblanceType>(optEnvStruct == 4 ? reseTypeOrd : reseTypeERank);
  EnvRank(s, d, EnvRankFiles{whichEnvRank, whichStructures});
  WriteTrack(1);
  // dirtyOrig marks the session to be reloaded from its files before the next analysis.
  dirtyOrig = 1;
  // Released even when this criterion allocated nothing into rese.
  rese.reset();
  AnnounceResults(kResultsOnFile, whichEnvRank);
}

void IFEnvOrdination() {
  const FurtherAnalyses analyses = DefaultFurtherAnalyses();
  // The planes are one larger than the communities each way, while only ncsm by ncsm of them is
  // read.
  rese = OwnedArray3<double>(1, ncsm + 1, ncsm + 1);
  whichEnvPrinda = sessionName + ePrindaExt;
  whichEnvScores = sessionName + eScoresExt;
  hasEnvScores = 1;
  ReadEnvironmentalResemblances();
  // The printout is asked after reading so that the correlation question names the variables as
  // descriptors.
  SettingsOrdOutput("variables");
  analyses.envOrdination();
  WriteTrack(1);
  rese.reset();
  AnnounceResults(kResultsOnFile, whichEnvPrinda);
}

// Unlike the other handlers of this file, this one sets no has-flag and writes no track; it reads
// the resemblances before asking the clustering method.
void IFEnvCluster() {
  const FurtherAnalyses analyses = DefaultFurtherAnalyses();
  rese = OwnedArray3<double>(1, ncsm, ncsm);
  whichEnvPrinda = sessionName + ePrindaExt;
  ReadEnvironmentalResemblances();
  SettingsEnvCluster();
  analyses.envCluster();
  rese.reset();
  AnnounceResults(kResultsOnFile, whichEnvPrinda);
}
