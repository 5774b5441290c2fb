/*
 * Runs the console dialogs that fill the session-wide settings of the functional analysis and of
 * the trait-ranking search, then starts the run and announces its result file. SettingsHierarchy
 * is the shared core. It asks, in order, the OTU types, fuzzy belonging, null-model tests,
 * congruence measure, resemblance function and traits, because later questions read earlier
 * answers (traitBasedOpt, poolCSTopt, opt_ro, fuzzy). SettingsChRankAs picks the criterion before
 * calling it, except in population analysis, since SettingsHierarchy branches on optmain and
 * opt_struct. Both run handlers hold a PerRunArrays so the per-run arrays are released on every
 * return path.
 */
#include "ui/analysis_dialogs.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "functional/ranking_helpers.hpp"
#include "functional/scaling_up.hpp"
#include "ui/analysis_inputs.hpp"
#include "numeric/totals.hpp"
#include "session/globals.hpp"
#include "session/track_file.hpp"
#include "session/trait_weights.hpp"
#include "traitrank/search.hpp"
#include "ui/group_dialogs.hpp"
#include "ui/membership_file.hpp"
#include "ui/menu_header.hpp"
#include "ui/ranking_dispatch.hpp"

namespace {

// Ranking runs skip the null-model tests and the detail and report-file questions, and they change
// several defaults below.
bool RankingRun() { return optmain == 'K'; }

// Releases the per-run arrays of the dialogs when a handler's run ends,
// however it ends.
struct PerRunArrays {
  PerRunArrays() = default;
  PerRunArrays(const PerRunArrays&) = delete;
  PerRunArrays& operator=(const PerRunArrays&) = delete;
  // Both arrays are released when the guard leaves scope. Each handler holds it as a local, so
  // early returns release them too. Copying is deleted so only one guard owns the release.
  ~PerRunArrays() {
    nestingMembershipOTUs.reset();
    partition_OTUs_Phyl.reset();
  }
};

// A file name typed after a prompt (empty when refused); end of input is code 2.
std::string AskFileName() {
  // ScanFileName leaves the name empty when the input is refused.
  std::string name;
  ScanFileName(*in, name, kMaxPathLength, "keyboard");
  return name;
}

// n group numbers typed after the OTU numbers.
void GroupsFromKeyboard(const char* header, const char* otuLine, const char* groupsLine, int n, int* values,
                        const char* name) {
  std::fputs(header, out);
  std::fputs(otuLine, out);
  // The OTU numbers 1..n are printed as a header row, so the user types the groups in the same
  // order.
  for (int i = 0; i < n; ++i) std::fprintf(out, "\t%d", i + 1);
  std::fputs(groupsLine, out);
  // Each value goes to position i, that is OTU i+1. It is read as a whole number from -INT_MAX to
  // INT_MAX.
  for (int i = 0; i < n; ++i) values[i] = static_cast<int>(ScanWholeNumber(*in, name, "-", -INT_MAX, INT_MAX));
}

// n group numbers read from a file the user names. Returns false when the
// file does not open or is refused (the f/k question is then asked again).
bool GroupsFromFile(std::FILE* promptStream, const char* prompt, int n, int* values) {
  std::fputs(prompt, promptStream);
  FlushConsole();
  const std::string name = AskFileName();
  // An empty name returns false, so the caller asks the f/k question again.
  if (name.empty()) return false;
  std::optional<InputStream> file = OpenInputFile(name, volumeName.c_str());
  if (!file) return false;
  const WholeNumbersRead read = ReadWholeNumbers(*file, n, values);
  // The file is closed before a read problem is reported.
  file.reset();
  if (read.status == WholeNumbersRead::kOk) return true;
  // The problem is reported with the full path (volume plus name) and the expected count n.
  ReportMembershipProblem(read, volumeName + name, n);
  return false;
}

void AskOtuTypes() {
  // The flag is reset on every call, so a 'y' from an earlier run does not carry over.
  OTUsTypesAreSpecies = false;
  if (nSpp > 0) {
    std::fputs("Wish to use as OTUs types the species specified in the session's formatted file? y/n ", out);
    if (ScanChar(*in, "y n", "keyboard") == 'y') {
      OTUsTypesAreSpecies = true;
      // Each OTU takes as its group the 1-based number of the species column holding '1' in
      // cstSppMap. With several '1' columns the last one wins. With none, partition_OTUs[i] keeps
      // the value it held before.
      for (int i = 0; i < tcst; ++i) {
        for (int s = 0; s < nSpp; ++s) {
          if (cstSppMap[i][s] == '1') partition_OTUs[i] = s + 1;
        }
      }
    }
  }
  if (!OTUsTypesAreSpecies) {
    // This repeats until the keyboard entry is done or a file is read without a problem.
    for (;;) {
      std::fputs("Read group memberships from file (f) or from the keyboard (k)? f/k ", out);
      if (ScanChar(*in, "f k", "keyboard") == 'k') {
        GroupsFromKeyboard("Enter the group of each OTU:\n", "OTU:    ", "\nGroups: ", tcst, partition_OTUs,
                           "teclado");
        break;
      }
      if (GroupsFromFile(out, "Enter name of file containing group memberships: ", tcst, partition_OTUs)) {
        break;
      }
    }
  }
  // The first level's group count comes from DistinctLabelCount over the OTU partition just set.
  if (nGrPoly.size() > 0) nGrPoly[0] = DistinctLabelCount(tcst, partition_OTUs);
}

void AskNesting() {
  // A fresh array is made on each call. PerRunArrays releases it when the run's handler returns.
  nestingMembershipOTUs = OwnedVector<int>(tcst);
  std::fputs("Specify the nesting criterion (for each OTU, enter the group to which it belongs):\n", out);
  for (;;) {
    std::fputs("Read nesting group memberships from file (f) or from the keyboard (k)? f/k ", out);
    if (ScanChar(*in, "f k", "keyboard") == 'k') {
      GroupsFromKeyboard("Enter the nesting group of each OTU:\n", "OTU:            ", "\nNesting groups: ", tcst,
                         nestingMembershipOTUs, "keyboard");
      return;
    }
    if (GroupsFromFile(stdout, "Enter name of file containing nesting group memberships: ", tcst,
                       nestingMembershipOTUs)) {
      return;
    }
  }
}

void AskNullModel() {
  std::fputs("Enter number of iterations in permutation tests of final correlations based on null models: ", out);
  // The iteration count must be at least 1, up to the largest int.
  niter = ReadIntIn("%d\n", "-", 1, 2147483647);
  optWeightedNullModel = false;
  std::fputs("OTU permutation restrictions: \n\t(0) none\n"
             "\t(1) permutations restricted within groups of OTUs to be specified\n\t\tEnter option: ",
             out);
  // Only restriction 1 asks for nesting groups.
  optRestrictPermutNullModel = static_cast<int>(ScanWholeNumber(*in, "keyboard", "0 1"));
  if (optRestrictPermutNullModel == 1) AskNesting();
  std::fputs("\nInitialization of the random number generator: \n"
             "   1  automatic (taken from the clock)\n"
             "   2  specified by the user\n"
             "Type option no.: ",
             out);
  seedOpt = ReadIntIn("%d\n", "1 2");
  if (seedOpt == 2) {
    std::fprintf(out, "\nEnter seed (integer in the 0 to %u interval):\n", 4294967295u);
    // The seed is read as a number in 0..4294967295 and narrowed to 32 bits.
    rseed = static_cast<std::uint32_t>(ReadWholeNumberIn("%u\n", "-", 0, 4294967295.0));
  } else {
    // The clock seed is the current time narrowed to 32 bits.
    rseed = static_cast<std::uint32_t>(std::time(nullptr));
  }
}

void AskCongruence() {
  // The question repeats while option 2 or 3 is chosen and matrix E holds nominal variables
  // (temEnvQual == 1).
  do {
    std::fputs("\nMeasuring congruence using\n"
               "  1 matrix correlation (Mantel)\n"
               "  2 Procrustes (traceW, cannot be used when matrix E contains nominal variables)\n"
               "  3 RV coefficient (Dalquen 1973, cannot be used when matrix E contains nominal variables)\n"
               "Type option no.: ",
               out);
    opt_ro = ReadIntIn("%d\n", "1 2 3");
    if ((opt_ro == 2 || opt_ro == 3) && temEnvQual == 1)
      std::fprintf(out, "\nOption %d refused: matrix E contains nominal variables; choose 1 (Mantel).\n", opt_ro);
  } while ((opt_ro == 2 || opt_ro == 3) && temEnvQual == 1);
}

// Set while the simulator's dialog asks the settings of its tests.
bool simulatorTests = false;

void AskTraits() {
  std::fputs("\nTraits in matrix B to be used in the analysis:\n"
             "   1  all traits \n"
             "   2  select traits \n"
             "Type option no.: ",
             out);
  const int option = ReadIntIn("%d\n", "1 2");
  // Every trait starts as included (1), so option 1 keeps all of them. With nch not above 0 the
  // vector is empty.
  std::vector<int> selected(static_cast<std::size_t>(nch > 0 ? nch : 0), 1);
  if (option == 2) {
    bool any = false;
    // This repeats until at least one trait is included. With no traits the loop is skipped and
    // the selection stays empty.
    while (!any && nch > 0) {
      std::fputs("Select traits:\n(enter 0 for exclusion or 1 for inclusion)\n", out);
      for (int j = 0; j < nch; ++j) std::fprintf(out, "%s ", chLabel[j]);
      std::fputs("\n", out);
      // A line with more values than traits is asked again whole: its extra
      // value would be taken as the next answer. So is a line with a refused
      // value: the rest of it would be taken as the next values.
      if (!ReadIntSeriesIn(nch, selected.data(), "%-3d", "0 1", "trait")) continue;
      any = std::find(selected.begin(), selected.end(), 1) != selected.end();
      // This ends the echoed line in the macro output.
      if (EchoToMacro()) std::fputs("\n", outm);
    }
  }
  std::vector<float> weights = TraitWeights(selected);
  // Group-size weights are offered only when trait groups exist and cover every trait.
  if (hasTraitGroups && traitGroups.size() >= nch) {
    std::fputs("Set weights for traits inversely proportional to effective trait group sizes? y/n ", out);
    if (ReadCharIn("y n") == 'y') weights = GroupSizeWeights(selected, {traitGroups.get(), selected.size()});
  }
  // The weights are copied into the session's weight array, which WeightedTraits and the ranking
  // read later.
  for (int j = 0; j < nch; ++j) weight[j] = weights[static_cast<std::size_t>(j)];
  if (traitBasedOpt == 1 && simulatorTests) {
    std::fputs("\nThe simulator tests every data set with W at unit total in each community, whatever the answer.", out);
    std::fputs("\nStandardize community data matrix (matrix W) to unit total in each community? y/n ", out);
    // The answer is read so the next question gets the next input, but it is ignored: W is always
    // standardized here.
    ScanChar(*in, "y n", "keyboard");
    optUnitTotalAdjust2 = true;
  } else if (traitBasedOpt == 1) {
    std::fputs("\nStandardize community data matrix (matrix W) to unit total in each community? y/n ", out);
    optUnitTotalAdjust2 = ScanChar(*in, "y n", "keyboard") == 'y';
  } else {
    optUnitTotalAdjust2 = false;
  }
}

void SetPhylogenyTaxa() {
  // In a ranking run, a phylogeny requested earlier (criteria 11 to 15 in SettingsChRankAs) stays
  // included, and any session phylogeny adds itself. Other runs follow hasPhylogeny alone.
  includePhylogeny = RankingRun() ? (includePhylogeny || hasPhylogeny) : hasPhylogeny;
  if (!includePhylogeny) return;
  partition_OTUs_Phyl = OwnedVector<int>(tcst);
  // The taxa are a copy of the OTU types. nTaxa is taken from DistinctLabelCount over that copy.
  for (int i = 0; i < tcst; ++i) partition_OTUs_Phyl[i] = partition_OTUs[i];
  nTaxa = DistinctLabelCount(tcst, partition_OTUs_Phyl);
  fuzzyPhyl = 1;
}

}  // namespace

void SettingsHierarchyForSimulator() {
  // Reset's destructor clears the flag however SettingsHierarchy ends, so later dialogs never see
  // it set.
  simulatorTests = true;
  struct Reset {
    ~Reset() { simulatorTests = false; }
  } reset;
  SettingsHierarchy();
}

void SettingsHierarchy() {
  // This is cleared first so a weighted null model from an earlier run does not carry over.
  optWeightedNullModel = false;
  Menu("FUNCTIONAL ANALYSIS SETTINGS");
  // part is set to 1 so the fuzzy question below is reached.
  part = 1;
  // Ranking by criterion 10 uses trait averages only: no OTU types, fuzziness or null model are
  // asked.
  const bool traitAverages = RankingRun() && opt_struct == 10;
  if (traitAverages) {
    traitBasedOpt = 2;
    poolCSTopt = 0;
  } else {
    if (optmain == 'H') std::fputs("\nTrait-based scaling-up from population to communities:", out);
    traitBasedOpt = 1;
    poolCSTopt = 2;
    clusMethPoolCSTs = 0;
    std::fputs("\nThe partition of OTUs into types should be specified.\n", out);
    AskOtuTypes();
    reseCSTopt = 1;
    // This always holds here, because part and poolCSTopt were just set to 1 and 2.
    if (part == 1 && poolCSTopt == 2) {
      std::fputs("\nFuzzy set adjustment:\n"
                 "   0  no adjustment (crisp belonging of OTUs to types)\n"
                 "   1  fuzzy types (fuzzy belonging of OTUs to types)\n"
                 "Type option no.: ",
                 out);
      if (ReadIntIn("%d\n", "0 1") == 1) {
        // Fuzzy types use mode 3 with fuzziness 1. Crisp belonging uses mode 0.
        fuzzy = 3;
        fuzziness = 1.0f;
      } else {
        fuzzy = 0;
      }
    } else {
      fuzzy = 0;
    }
    // traitBasedOpt is always 1 in this branch, so the null-model tests are asked exactly when the
    // run is not ranking.
    if (RankingRun() || traitBasedOpt != 1) {
      optRndTests = false;
    } else {
      optRndTests = true;
      AskNullModel();
    }
  }
  AskCongruence();
  // The phylogenetic criteria form DP and DX by the resemblance function
  // under every congruence measure.
  const bool phylogenetic = RankingRun() && opt_struct >= 11 && opt_struct <= 15;
  // The phylogenetic criteria need a resemblance function even without Mantel. Criteria 10 and 16
  // skip the question, and SettingsChRankAs may set Euclidean for them afterwards.
  if (opt_ro == 1 || phylogenetic) {
    whichObj = 'r';
    if (!(RankingRun() && (opt_struct == 10 || opt_struct == 16))) {
      std::fputs("\nSpecify resemblance function between communities:", out);
      SettingsRese();
    }
  }
  AskTraits();
  SetPhylogenyTaxa();
  isHierarchical = 0;
  // Trait order is reset to 1..nch, bounded by the size of nchor.
  for (int j = 0; j < nch && j < nchor.size(); ++j) nchor[j] = j + 1;
  // Two groups at every further level, never more groups than OTUs: the track
  // file keeps these counts (as rcst) and is read back only when each is
  // within the OTUs, so a session of one OTU would no longer open.
  for (int j = 1; j < nGrPoly.size(); ++j) nGrPoly[j] = std::min(2, tcst);
  optCoVariable = false;
  // Ranking runs stop here: no detail printout or report-file mode is asked.
  if (RankingRun()) return;
  std::fputs("\nInclude detailed results in the printout y/n ", out);
  printDetail = ReadCharIn("y n") == 'y' ? 1 : 0;
  // The report file's write or append mode is decided for whichPrinda, which the handler sets
  // before this call.
  GetPrindaMode(whichPrinda.c_str());
}

namespace {

// The variants of the ranking settings.
struct RankingDialogForm {
  // These are the criterion numbers ReadIntIn accepts. The menu prints only some of them.
  const char* accepted;
  bool showsAlphaDivergence;  // criterion 16 and its explanation
  bool explanationsAlways;    // 1, 9 and 10 explained whatever the data
  bool forcesEuclidean;       // rese_opt 6 for criteria 10 and 16
  bool boundsOverWeighted;    // subset sizes up to the traits of weight > 0
};

// The current form accepts criteria up to 24, lists 16, sets Euclidean for 10 and 16, and bounds
// sizes by the weighted traits.
constexpr RankingDialogForm kCurrentForm{"1 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24", true, false, true, true};
constexpr RankingDialogForm kOlderForm{"1 9 10 11 12 13 14 15 16 17", false, true, false, false};

// A criterion that needs data the session does not hold: ecosystem
// variables (r(XE), r(XE.T), r(TE), niche conservation, alpha and beta
// divergence, dark diversity) or a phylogeny (11 to 15).
bool CriterionLacksData(int criterion) {
  // These are the criteria that need ecosystem variables.
  const bool needsE = criterion == 1 || criterion == 9 || criterion == 10 || criterion == 14 || criterion == 15 ||
                      criterion == 16 || criterion == 17 || criterion == 24;
  const bool needsPhylogeny = criterion >= 11 && criterion <= 15;
  // A criterion lacking its data makes AskCriterion show the menu again instead of returning.
  return (needsE && nenv == 0) || (needsPhylogeny && !hasPhylogeny);
}

// Criteria 9, 10, 12 and 13 are listed whether or not a trait is nominal:
// they run either way, T leaving the nominal traits out.
int AskCriterion(const RankingDialogForm& form) {
  const bool hasE = nenv > 0;
  // This loops until an accepted criterion has the data it needs.
  for (;;) {
    Menu("CHARACTER RANKING SETTINGS");
    std::fputs("Trait ranking criterion maximized: \n", out);
    if (hasE) {
      std::fputs("   1 r(XE): TCAP and TDAP\n", out);
      std::fputs("   9 r(XE.T): TDAP only\n   10 r(TE): TCAP only\n", out);
    }
    if (hasPhylogeny) {
      std::fputs("   11  correlation of phylogenetically structured assembly patterns (PSAP) to both TCAP and TDAP = "
                 "r(PX)\n",
                 out);
      std::fputs("   12  correlation of PSAP to TDAP = r(PX.T)\n   13  correlation of PSAP to TCAP = r(PT)\n", out);
    }
    if (hasE && form.showsAlphaDivergence) std::fputs("   16  alpha divergence: r(RE) \n", out);
    std::fputs("\n", out);
    if (hasE || form.explanationsAlways) {
      if (form.explanationsAlways) std::fputs("\n", out);
      std::fputs("1. Correlation r(XE) between fuzzy weighted community composition based on OTU's trait "
                 "similarities (X) and ecological variables (E) may reflect both trait convergence assembly "
                 "patterns (TCAP) and trait divergence assembly patterns (TDAP).\n",
                 out);
      std::fputs("9. Partial correlation r(XE.T) between X and E, removing T, reflects TDAP only.\n"
                 "10. Correlation r(TE) between community weighted mean traits (T) and E reflects TCAP only.\n",
                 out);
    }
    if (hasPhylogeny) {
      std::fputs("11. Correlation r(PX) between P (fuzzy weighted community composition based on OTU's "
                 "phylogenetic similarities) and X reflects phylogenetic signal at the metacommunity level.\n",
                 out);
      std::fputs("12. Partial correlation r(PX.T) between P and X, removing T reflects phylogenetic signal at "
                 "the metacommunity level.\n"
                 "13. Correlation r(PT) reflects phylogenetic signal at the metacommunity level.\n",
                 out);
    }
    if (hasE && form.showsAlphaDivergence) {
      std::fputs("16. ro(RE) is a congruence between Rao entropy and E.\n", out);
    }
    std::fputs("\nType option no.: ", out);
    const int criterion = ReadIntIn("%d\n", form.accepted);
    if (!CriterionLacksData(criterion)) return criterion;
  }
}

int WeightedTraits() {
  int m = 0;
  // Only weights above 0 count, for example weights 1, 0, 0.5 give 2.
  for (int j = 0; j < nch; ++j) m += weight[j] > 0;
  return m;
}

// The sizes are asked within the number of traits a subset can take (of
// positive weight when the bounds count the weighted traits): a trait
// without any value enters no subset, and the criteria whose value depends
// on T alone (10, 13, 19, 22) draw their subsets from the traits T takes,
// the nominal ones and those without variation over the OTUs present left
// out. When none is left, within every trait counted.
int SubsetSizeBound(int criterion, bool overWeighted) {
  const int largest = overWeighted ? WeightedTraits() : nch;
  const bool averagesOnly = criterion == 10 || criterion == 13 || criterion == 19 || criterion == 22;
  const int rankable = RankableTraitCount(SessionDataView(), averagesOnly, overWeighted);
  // When RankableTraitCount finds no rankable trait, the bound falls back to every trait counted
  // (all traits, or the weighted ones).
  return rankable > 0 ? rankable : largest;
}

void AskSubsetSizes(int largest) {
  std::fprintf(out, "Minimum number of traits in the trait subset (minimum: 1, maximum: %d): ", largest);
  // The minimum lies in 1..largest, and the maximum lies between that minimum and largest.
  nMinTraitsChRank = ReadIntIn("%g\n", "-", 1, largest);
  std::fprintf(out, "Maximum number of traits in the trait subset (minimum: %d, maximum: %d): ", nMinTraitsChRank,
               largest);
  nMaxTraitsChRank = ReadIntIn("%g\n", "-", nMinTraitsChRank, largest);
}

// Set when the settings refuse the chosen criterion: no search runs.
bool rankingRefused = false;

void SettingsChRankAs(const RankingDialogForm& form) {
  rankingRefused = false;
  // Population-level analysis uses fixed settings: no criterion or hierarchy dialog is shown,
  // every weight is 1 and subsets span 1..nch traits.
  if (optmain1 == 'P') {
    opt_struct = 4;
    traitBasedOpt = 1;
    poolCSTopt = 1;
    std::fputs("\nIn analysis of population structures only monothetic pooling criterion implemented. \n", out);
    for (int j = 0; j < nch; ++j) weight[j] = 1.0f;
    optUnitTotalAdjust1 = true;
    // The number of types is fixed, with minimum equal to maximum. It comes from
    // DistinctLabelCount over the OTU partition.
    nMinCSTGroupsChRank = nMaxCSTGroupsChRank = DistinctLabelCount(tcst, partition_OTUs);
    nMinTraitsChRank = 1;
    nMaxTraitsChRank = nch;
  } else {
    opt_struct = AskCriterion(form);
    rankingAlgorithm = 2;
    // This is set before SettingsHierarchy, so SetPhylogenyTaxa keeps the phylogeny for criteria
    // 11 to 15.
    includePhylogeny = opt_struct >= 11 && opt_struct <= 15;
    SettingsHierarchy();
    // Coming after SettingsHierarchy, this overrides the resemblance function the user chose
    // there.
    if (form.forcesEuclidean && (opt_struct == 10 || opt_struct == 16))
      rese_opt = OptionCode(CommunityResemblanceOption::kEuclidean);
    // The trait-average path (traitBasedOpt 2, set for criterion 10) always ranks on communities
    // with Euclidean distance.
    if (traitBasedOpt != 1) {
      whichObj = 'r';
      rese_opt = OptionCode(CommunityResemblanceOption::kEuclidean);
    }
    optUnitTotalAdjust1 = true;
    nMinCSTGroupsChRank = nMaxCSTGroupsChRank = DistinctLabelCount(tcst, partition_OTUs);
    // For example, 5 OTUs in 3 types is refused. IFChOrderSearch then sees rankingRefused and
    // returns before any search or result message.
    if (opt_struct == 24 && nMinCSTGroupsChRank != tcst) {
      // Dark diversity pairs each OTU with its own type.
      std::fprintf(out, "\nCriterion 24 (dark diversity) needs every OTU as its own type: %d types for %d OTUs.\n",
                   nMinCSTGroupsChRank, tcst);
      rankingRefused = true;
      return;
    }
    AskSubsetSizes(SubsetSizeBound(opt_struct, form.boundsOverWeighted));
  }
  std::fputs("\nPrint intermediate results of the ranking process?  y/n ", out);
  // The 'y' or 'n' character is stored as typed.
  printRankIntermedResults = ReadCharIn("y n");
}

// The format's two %s receive the volume name and then the file name.
void ShowResultsAndWait(const std::string& file) { AnnounceResults("\n\nResults on file %s%s\n", file); }

}  // namespace

// The current form accepts criteria 1 and 9 to 24.
void SettingsChRank() { SettingsChRankAs(kCurrentForm); }

// The older form accepts only up to 17, always prints the explanations of 1, 9 and 10, and does
// not force Euclidean.
void SettingsChRank_OLD() { SettingsChRankAs(kOlderForm); }

void SettingsRese() {
  // For PFTs ('c') the level is asked as well as the function.
  if (whichObj == 'c') {
    SettingReseFunction(&reseCstOpt);
    SettingWhichLevel(&whichLevelCst);
  } else {
    SettingReseFunction(&rese_opt);
  }
  // H and K runs ask no printout options.
  if (optmain == 'H' || optmain == 'K') return;
  std::fputs("\nPrintout:\n", out);
  if (whichObj == 'c') {
    std::fputs("   - resemblances y/n  ", out);
    printNRese = ReadCharIn("y n");
    std::fputs("   - resemblances free format (matrix upper half, no diagonal) y/n  ", out);
    printReseFree = ReadCharIn("y n");
    return;
  }
  std::fputs("   - nominal resemblances y/n  ", out);
  printNRese = ReadCharIn("y n");
  std::fputs("   - nominal resemblances free format (matrix upper half, no diagonal) y/n  ", out);
  printReseFree = ReadCharIn("y n");
  // Partial resemblances are offered only with crisp belonging, at least two traits, pooling
  // option 1 and a hierarchical setting. Otherwise the option is set to 'n'.
  if (fuzzy == 0 && nch >= 2 && poolCSTopt == 1 && isHierarchical == 1) {
    std::fputs("   - partial resemblances y/n  ", out);
    printPRese = ReadCharIn("y n");
  } else {
    printPRese = 'n';
  }
}

void SettingReseFunction(int* option) {
  std::fputs("\nResemblance function option:\n"
             "\t6   Euclidean distance\n"
             "\t10  chord distance\n"
             "Type option no.: ",
             out);
  *option = ReadIntIn("%d\n", "6 8 10");
}

void GetPrindaMode(const char* name) {
  std::string path = volumeName;
  path.append(name ? name : "");
  // A FIFO, a device or a folder in its place holds no old report to keep
  // (and a FIFO would wait for a writer for ever): the report's writer says
  // what it cannot do with it.
  bool notRegular = false;
  // existing is null when the path is missing or not a regular file, and then a new report is
  // written ('w').
  std::FILE* existing = OpenRegularFile(path, &notRegular);
  if (!existing) {
    prindaMode.assign(1, 'w');
    return;
  }
  // Only the existence of an old report matters, so it is closed at once.
  std::fclose(existing);
  // A macro replay appends without asking.
  if (runMacro) {
    prindaMode.assign(1, 'a');
    return;
  }
  std::fprintf(out, "\nThis session has a previous %s file.\n", name ? name : "");
  std::fputs("Options:\n"
             "   w  erase file and create a new one\n"
             "   a  append results to same file\n"
             "Type option: ",
             out);
  // Only a 'w' answer gives write mode. Every other accepted answer appends.
  prindaMode.assign(1, ScanChar(*in, "W A", "input") == 'w' ? 'w' : 'a');
}

int SettingWhichObj(const char* what) {
  std::fprintf(out, "%s of communities(R) or PFTs(C)? ", what ? what : "");
  // The answer character is both stored in whichObj and returned.
  whichObj = ReadCharIn("r c");
  return whichObj;
}

void IFHierarchicalAccum() {
  const PerRunArrays perRun;
  whichPrinda = sessionName + prindaExt;
  whichHier = sessionName + hierExt;
  hasHier = 1;
  // Result flags from earlier analyses are cleared before this run's settings are asked.
  hasCstRese = hasCstClus = hasNRese = hasPRese = hasScores = hasReClus = hasAOCScor = 0;
  hasProbN = hasProbRo = hasRo = hasComplexity = hasVelocity = hasRoVelComplex = hasRoVelComplexPROB = 0;
  nCstGroups = 0;
  whichLevelGrCST = 1;
  SettingsHierarchy();
  cohe = 0;
  reseTypeOrd = reseTypeClus = reseTypeEv = reseTypeRnd = reseTypeERank = 1;
  reseCstOpt = 0;
  // The branch follows the pooling chosen in SettingsHierarchy. Type pooling (1 with poolCSTopt 2)
  // copies the group count of each level into rcst. Trait averages (2) record nch as the first
  // count.
  switch (traitBasedOpt) {
    case 1:
      if (poolCSTopt == 2) {
        PFTs_ScalingUp();
        for (int j = 0; j < rcst.size() && j < nGrPoly.size(); ++j) rcst[j] = nGrPoly[j];
      }
      break;
    case 2:
      FrequencyTraitsScalingUp();
      if (rcst.size() > 0) rcst[0] = nch;
      break;
    case 3: WritePlainCompositionTables(); break;
    default: break;
  }
  dirtyOrig = 1;
  // The track file is written after dirtyOrig is set, so it keeps the new counts.
  WriteTrack(1);
  ShowResultsAndWait(whichPrinda);
}

void IFChOrderSearch() { IFChOrderSearch(DefaultRankingRoutines()); }

void IFChOrderSearch(const RankingRoutines& routines) {
  // With too few communities the handler returns before any dialog or allocation.
  if (!ChRankHasEnoughCommunities(SessionDataView())) {
    std::fputs(kTooFewCommunitiesText, out);
    return;
  }
  const PerRunArrays perRun;
  SettingsChRank();
  if (rankingRefused) return;
  if (optmain1 == 'P') {
    whichChorder = sessionName + "chRankRedncyPopLevel.txt";
    dirtyOrig = 1;
    // A refused search has written nothing: no results to show.
    if (!routines.populationSearch()) return;
  } else {
    const RankingRoute route = ChRankRoute(opt_struct, traitBasedOpt, poolCSTopt, rankingAlgorithm);
    // Other combinations keep the earlier result file name.
    if (traitBasedOpt == 2 || (traitBasedOpt == 1 && rankingAlgorithm != 1)) whichChorder = sessionName + route.suffix;
    dirtyOrig = 1;
    // A route without a routine runs no search but still announces the file. A failed search
    // returns without announcing.
    if (route.routine != RankingRoute::kNone && !RunRankingRoute(route, routines)) return;
  }
  ShowResultsAndWait(whichChorder);
}

void AnnounceResults(const char* format, const std::string& file) {
  // The current console line is cleared before the message is printed.
  ClearLine();
  std::fprintf(out, format, volumeName.c_str(), file.c_str());
  WaitUnlessReplaying();
}

void WaitUnlessReplaying() {
  // A macro replay continues without waiting for the user.
  if (runMacro) return;
  FlushConsole();
  Wait();
}
