/*
 * Connects the session globals to three analyses: the resemblance randomization, the SEF
 * randomization and the structure evaluation. Each builds a settings record from the session's
 * option codes and a data record. FillStructureData fills the fields that the SEF test and the
 * evaluation share. Each also builds a file record in which an empty name means no file, with
 * names prefixed by volumeName through Named. The results flow back into rseed, the off-diagonal
 * of rese, or rcst.
 */
#include "ui/randomization_inputs.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "functional/contingency_tables.hpp"
#include "functional/resemblance_randomization.hpp"
#include "functional/hierarchy_tables.hpp"
#include "groups/sef_randomization.hpp"
#include "groups/structure_evaluation.hpp"
#include "session/globals.hpp"
#include "session/result_files.hpp"
#include "ui/analysis_inputs.hpp"
#include "ui/cluster_analysis.hpp"

namespace {

// An empty name stays empty, so the front ends see no file rather than the bare folder.
std::string Named(const std::string& name) { return name.empty() ? name : volumeName + name; }

SefContext SessionSefContext() {
  SefContext c;
  c.function = static_cast<StructureFunction>(cohe);
  c.groupMethod = static_cast<GroupDissimilarityMethod>(groupDissMeth);
  // Correlations are used only for a correlation-type option and a reseTypeEv other than 3.
  c.correlations = IsCorrelation(static_cast<CommunityResemblanceOption>(rese_opt)) && reseTypeEv != 3;
  c.digits = sDigits;
  c.maxColsPrint = maxColsPrint;
  return c;
}

// What the SEF test and the evaluation read alike: the resemblances held,
// the ecosystem variables, the partition of the communities.
template <class Data>
void FillStructureData(Data& d) {
  d.nlev = nlev;
  d.ncsm = ncsm;
  // nenv is passed as 0 when no ecosystem matrix is loaded, so a null env never pairs with a
  // nonzero count.
  d.nenv = env.get() ? nenv : 0;
  d.rese = rese.get();
  d.env = env.get();
  d.envTypes = envVarType.get();
  d.nGroups = nGroups;
  d.groups = groupRel;
  d.selection = relSelect.get();
  // Labels are copied only when grLabel is loaded; otherwise groupLabels stays empty while nGroups
  // is still passed.
  for (int g = 0; g < nGroups && grLabel; ++g) d.groupLabels.emplace_back(grLabel[g]);
}

}  // namespace

void Randomization() {
  ResemblanceRandomizationSettings s;
  // Session codes are cast straight to the front-end enums, so their numeric values must match.
  s.nullModel = static_cast<NullModel>(empir_opt);
  s.keepRichness = keepRichness == 1;
  s.keepReleveTotal = keepReleveTotal == 1;
  s.niter = niter;
  s.seedFromClock = seedOpt == 1;
  s.seed = rseed;
  s.distributions = static_cast<NullDistributions>(doDistrib);
  s.meansAndDeviations = doMeanStOpt == 1;
  s.allPairs = adjacentRelOpt == 1;
  s.windowStep = SMWSize;
  s.resemblance.option = static_cast<CommunityResemblanceOption>(rese_opt);
  s.resemblance.fuzzy = FuzzySettings{static_cast<FuzzyMode>(fuzzy), fuzziness, isHierarchical == 1,
                                      countDoubleAbsence != 0};
  s.resemblance.pooling = static_cast<OtuPooling>(poolCSTopt);
  s.part = static_cast<enum DataPartition>(part);
  s.saveRandomData = saveRndData == 'y';
  // whatRndCh is copied when present, then padded with 0 or cut to nch entries. For example, nch 5
  // with no array gives five zeros.
  if (whatRndCh.get()) s.randomizedTraits.assign(whatRndCh.get(), whatRndCh.get() + whatRndCh.size());
  s.randomizedTraits.resize(static_cast<std::size_t>(nch > 0 ? nch : 0), 0);
  s.dependency = chDependency;
  s.print = SessionPrintPreferences();
  // A file slot is empty when not wanted. There is no probability file for model 3, no
  // distribution file without doDistrib, and no data file unless saveRndData is 'y'.
  const ResemblanceRandomizationFiles files{Named(whichPrinda), empir_opt == 3 ? "" : Named(whichProbN),
                                            doDistrib > 0 ? Named(whichRnd) : "",
                                            saveRndData == 'y' ? Named(whichRndData) : ""};
  const HierarchyCodesView codes{csm.get(), nchor.get(), {}};
  const CommunityDataView view = SessionDataView();
  // The random-data file receives the type tables of every data set.
  ResemblanceRandomizationSeams seams;
  // The printer lists trait labels in hierarchy order through nchor, and an entry outside 1..nch
  // prints an empty label. view is captured by reference and outlives the call to Randomization.
  seams.printTables = [&view](std::FILE* fp, TraitHierarchy& th, int levels) {
    TypeTablePrinting out;
    out.fp = fp;
    out.print = SessionPrintPreferences();
    out.hierarchical = isHierarchical == 1;
    for (int i = 0; i < nch; ++i) {
      const int k = nchor[i] - 1;
      out.traitLabels.emplace_back(k >= 0 && k < nch ? chLabel[k] : "");
    }
    PrintTables(out, levels, ncsm, th.typeCounts(), th.levelCodes(), th.tables(), view.communityLabels, nullptr);
  };
  const ResemblanceRandomizationResult r = Randomization(s, view, codes, files, seams);
  // rseed is replaced by the seed that the test returns.
  rseed = r.seed;
  // Only off-diagonal cells are copied back, within both the result's bounds and rese's bounds.
  // The diagonal keeps its earlier values.
  for (int l = 0; l < static_cast<int>(r.rese.size()) && l < rese.extent1(); ++l)
    for (int i = 0; i < ncsm && i < rese.extent2(); ++i)
      for (int j = 0; j < ncsm && j < rese.extent3(); ++j)
        if (i != j) rese[l][i][j] = r.rese[l][i][j];
}

void RandomizationSEF() {
  SefRandomizationSettings s;
  s.sef = SessionSefContext();
  s.nullModel = static_cast<NullModel>(empir_opt);
  s.niter = niter;
  s.seedFromClock = seedOpt == 1;
  s.seed = rseed;
  s.distributions = doDistrib == 2;
  s.allPairs = adjacentRelOpt == 1;
  s.windowStep = SMWSize;
  s.saveRandomData = saveRndData == 'y';
  s.hierarchical = isHierarchical == 1;
  s.pooling = static_cast<OtuPooling>(poolCSTopt);
  s.ecosystem = SessionEcosystemRule();
  s.keepRichness = keepRichness == 1;
  s.keepReleveTotal = keepReleveTotal == 1;
  // Only traits answered 1 are named, by label, through the 1-based nchor.
  for (int t = 0; t < nch && whatRndCh.get() && t < whatRndCh.size(); ++t)
    if (whatRndCh[t] == 1 && chLabel.get() && nchor.get()) s.randomizedTraits.emplace_back(chLabel[nchor[t] - 1]);

  SefRandomizationData d;
  FillStructureData(d);
  // Probabilities are written only with all pairs and cohe 1, 3 or 4.
  const bool probabilities = adjacentRelOpt == 1 && (cohe == 1 || cohe == 3 || cohe == 4);
  const SefRandomizationFiles files{Named(whichPrinda), probabilities ? Named(whichProbRo) : "",
                                    doDistrib > 0 ? Named(whichRnd) : "",
                                    saveRndData == 'y' ? Named(whichRndData) : ""};
  rseed = RandomizationSEF(s, d, files, sDigits, maxColsPrint).seed;
}

void Evaluation() {
  EvaluationSettings s;
  s.sef = SessionSefContext();
  s.resemblanceKind = static_cast<ResemblanceType>(reseTypeEv);
  s.hierarchical = isHierarchical == 1;
  s.pooling = static_cast<OtuPooling>(poolCSTopt);
  s.ecosystem = SessionEcosystemRule();
  // Structures are saved only when asked for and when optmain is not 'D'.
  s.saveStructures = saveStruct == 'y' && optmain != 'D';

  EvaluationData d;
  d.nch = nch;
  FillStructureData(d);
  for (int i = 0; i < ncsm && reLabel.get(); ++i) d.communityLabels.emplace_back(reLabel[i]);
  // One level per trait when hierarchical, else a single level.
  const int levels = isHierarchical == 1 ? nch : 1;
  // Ordination scores are read only for cohe 2 or 5.
  if (cohe == 2 || cohe == 5) {
    OrdinationScores scores =
        ReadOrdinationScores(whichScores, volumeName, levels, ncsm, hasVegOrdiCorrel == 1, rcst.get());
    d.axisCounts = std::move(scores.axes);
    d.scores = std::move(scores.scores);
  }
  std::vector<OwnedMatrix<float>> typeTables;
  if (cohe == 6) {
    // The file's tables are [community][type]; the evaluation takes [type][community].
    const HierarchyTables read = ReadHierarchyTables({volumeName, whichHier, levels, ncsm, {}, -1});
    for (int l = 0; l < levels; ++l) {
      // Each level's table is rows[l] types by ncsm. For example, file cell community 0, type 2
      // lands at [2][0].
      typeTables.emplace_back(read.rows[l], ncsm);
      for (int t = 0; t < read.rows[l]; ++t)
        for (int c = 0; c < ncsm; ++c) typeTables.back()[t][c] = read.table(l)[c][t];
    }
    d.typeTables = &typeTables;
  }
  if (cohe == 5) {
    s.maxComponents = maxComponents;
    for (int v = 0; v < d.nenv && envLabel.get(); ++v) d.envLabels.emplace_back(envLabel[v]);
  }
  if (cohe == 7) {
    // Each group's communities clustered by complete linkage.
    whichObj = 'r';
    clusMeth = 2;
    s.clustering = SessionClusterSettings();
    s.clusterLevel = whichLevelRel;
  }
  // cohe 5 and cohe 7 write no whichRo file.
  const EvaluationFiles files{Named(whichPrinda), cohe == 5 || cohe == 7 ? "" : Named(whichRo),
                              Named(whichStructures)};
  const EvaluationResult r = Evaluation(s, d, files, sDigits, maxColsPrint);
  // rcst takes the type counts the evaluation found, within rcst's size.
  for (int l = 0; l < static_cast<int>(r.typeCounts.size()) && l < rcst.size(); ++l) rcst[l] = r.typeCounts[l];
}
