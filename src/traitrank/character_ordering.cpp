/*
 * Checks whether a trait-ordering search can run, then searches orders of traits for the one that
 * best keeps a community or OTU structure under a chosen criterion. OrderWorkData holds the
 * partitioned community table and the trait codes. Before each candidate, Restore rebuilds its
 * working arrays from those originals in the candidate's order, and Build turns them into a
 * hierarchy whose level L keeps the first nch - L traits. OrderSearch values each level as a
 * community resemblance, an OTU similarity or a clustered and grouped table, keeping the candidate
 * in slot 0, the reference in slot 1 and the step's best in slot 2 of its matrix arrays. Each of
 * its four runs writes a blank summary, lists every candidate, then rewinds to write the summary
 * over the blank and commits the result and structures files together; the public entry points
 * construct a search only when OrderSearchRefusal returns an empty reason.
 */
#include "traitrank/character_ordering.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "base/console.hpp"
#include "base/combinatorics.hpp"
#include "base/file_access.hpp"
#include "base/option_text.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/rounding.hpp"
#include "base/safe_writer.hpp"
#include "functional/community_resemblance.hpp"
#include "functional/fuzzy_sets.hpp"
#include "functional/nominal_resemblance.hpp"
#include "functional/otu_similarity.hpp"
#include "groups/belonging.hpp"
#include "groups/clustering.hpp"
#include "groups/fusion_records.hpp"
#include "groups/group_dissimilarity.hpp"
#include "numeric/pooling.hpp"
#include "numeric/subsets.hpp"
#include "numeric/matrix_algebra.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/entropy_tables.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "traitrank/evaluation.hpp"

// ---- refusal -----------------------------------------------------------------

std::string OrderSearchRefusal(OrderSearchKind kind, const RankingSettings& s, const CommunityDataView& d,
                               const OrderSearchInput& in) {
  // Criteria run from 1 to 8, and each test returns its reason as soon as it fails; an empty
  // string lets the search run. For example, the cluster-CST search with criterion 4 stops at the
  // third test, while the stepwise search with criterion 8 and a single community passes every
  // test that follows.
  const int c = s.criterion;
  if (!in.codes || d.nTraits < 1 || d.nOTU < 1) return "the data hold no trait codes";
  if (c < 1 || c > 8) return "criterion " + std::to_string(c) + " has no value in this search";
  // RunAll hands trait 0 to Value, so criteria 6 and 7, which weight by one trait's pre-pass
  // value, have nothing to read there; RunClusterCSTs computes only entropy, ecosystem, group and
  // redundancy values, so 4, 6 and 7 are refused for it.
  if ((kind == OrderSearchKind::kClusterCSTs && (c == 4 || c == 6 || c == 7)) ||
      (kind == OrderSearchKind::kAll && (c == 6 || c == 7)))
    return "criterion " + std::to_string(c) + " has no value in this search";
  const bool redundancyOnly = kind == OrderSearchKind::kRedundancyPolythetic;
  // The polythetic redundancy search always correlates two community matrices, so it needs two
  // communities under any criterion; the other searches drop this test only for 4, which
  // correlates OTU similarities, and 8, which takes the entropy of the table.
  if ((redundancyOnly || (c != 4 && c != 8)) && d.nComm < 2) return "fewer than 2 communities";
  // RunRedundancyPolythetic reads neither E nor the community groups, so it skips these two tests.
  if (!redundancyOnly && (c == 1 || c == 6) && (d.nEnv < 1 || !d.E)) return "no ecosystem variables";
  // communitySelected needs an entry for each community because the group dissimilarity and the
  // header read it at every index below nComm.
  if (!redundancyOnly && (c == 2 || c == 3 || c == 7) &&
      (!d.communityGroups || static_cast<int>(d.communitySelected.size()) < d.nComm))
    return "no groups of communities";
  // Modes coded 1 and 2 are refused for the two polythetic searches, whose grouped tables reach
  // Compute without type similarities.
  const int f = static_cast<int>(s.fuzzy);
  if ((kind == OrderSearchKind::kClusterCSTs || redundancyOnly) && (f == 1 || f == 2))
    return "fuzzy transformation " + std::to_string(f) + " is not built for this search";
  return {};
}

// ---- work copies ---------------------------------------------------------------

OrderWorkData::OrderWorkData(const RankingSettings& s, const CommunityDataView& d, char** codes)
    : nOTU(d.nOTU), nComm(d.nComm), nch(d.nTraits), totals(d.nComm, 1), W0_(d.nOTU, d.nComm), W_(d.nOTU, d.nComm) {
  // W0_ keeps the source table that every Restore copies back, so reordering a candidate never
  // touches the caller's W.
  for (int i = 0; i < nOTU; ++i) std::copy(d.W[i], d.W[i] + nComm, W0_[i]);
  // The partition is applied once, here; totals starts at 1 for each community and, after
  // DataPartition, is the totals argument of every community resemblance the search computes.
  DataPartition(s.partition, nOTU, nComm, W0_.get(), totals.get());
  // Every code is held at exactly 2 * nch characters: strnlen stops at that bound, so longer input
  // is cut, and resize pads shorter input with spaces, giving all OTUs codes of one length.
  const std::size_t len = static_cast<std::size_t>(2 * nch);
  codes0_.reserve(static_cast<std::size_t>(nOTU));
  for (int i = 0; i < nOTU; ++i) {
    std::string code(codes[i], strnlen(codes[i], len));
    code.resize(len, ' ');
    codes0_.push_back(std::move(code));
  }
  // codes_ is the working copy that Reorder rearranges; codes0_ stays as read.
  codes_ = codes0_;
  codePtr_.resize(codes_.size());
  states0_.assign(d.traitStates, d.traitStates + nch);
  types0_.assign(d.traitTypes, d.traitTypes + nch);
  // Missing trait ranges become 0 and missing weights 1 for each trait, so every later call
  // receives arrays of nch entries.
  ranges0_.assign(nch, 0.0f);
  if (d.traitRanges) ranges0_.assign(d.traitRanges, d.traitRanges + nch);
  weights0_.assign(nch, 1.0f);
  if (d.traitWeights) weights0_.assign(d.traitWeights, d.traitWeights + nch);
}

// Each candidate starts from the untouched originals and applies its whole order, which holds
// 1-based trait numbers, so the result never depends on the candidate tried before it.
void OrderWorkData::Restore(const int* order) {
  for (int i = 0; i < nOTU; ++i) std::copy(W0_[i], W0_[i] + nComm, W_[i]);
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    codes_[i] = codes0_[i];
    // The pointers are taken again after each assignment, since assigning to a string may move its
    // buffer; Reorder and Hierarchy read the codes through these pointers.
    codePtr_[i] = codes_[i].data();
  }
  states = states0_;
  types = types0_;
  ranges = ranges0_;
  weights = weights0_;
  // States, codes, types, ranges and weights are permuted together, keeping each trait's
  // attributes beside its code.
  Reorder(nch, nOTU, order, states.data(), codePtr_.data(), types.data(), ranges.data(), weights.data());
}

// Callers ask for level + 1 levels so that the level they evaluate exists; Dendrogram and
// FuzzyTypes read level L over the first nch - L traits.
TraitHierarchy OrderWorkData::Build(int nLevels) {
  return Hierarchy(nLevels, nch, nComm, nOTU, codePtr_.data(), W_.get());
}

// ---- community resemblance of a level ---------------------------------------------

LevelResemblance::LevelResemblance(int nComm, CommunityResemblanceOption option)
    : n_(nComm), option_(option), scratch_(nComm, nComm) {}

// Fills D with the nComm x nComm community resemblance of a table of nTypes columns, using
// scratch_ as the second output of the resemblance routine.
void LevelResemblance::Compute(int nTypes, float** table, float** totals, double d1, double d2,
                               double** typeSimilarity, bool pairwise, OwnedMatrix<double>& D) {
  using Option = CommunityResemblanceOption;
  // Only the pairwise path takes the type similarities; the nominal path does not receive them.
  if (pairwise)
    PairFuzzyRese(n_, nTypes, table, D.get(), scratch_.get(), totals, d1, d2, typeSimilarity, 0, option_);
  else
    NominalRese(n_, nTypes, table, D.get(), scratch_.get(), totals, d1, d2, 0, option_);
  // The option decides which of D and scratch_ holds the wanted matrix and how it becomes a
  // squared distance: correlations are read from scratch_ into D, chord results are taken by
  // swapping the two buffers, and cross products are converted in place in D.
  switch (option_) {
    case Option::kCorrelation:
      CorrToSqDist(n_, scratch_.get(), D.get());
      break;
    case Option::kChord:
      // Both buffers are nComm x nComm, so after the swap the caller's D owns what was scratch_
      // and scratch_ owns D's old buffer.
      std::swap(D, scratch_);
      break;
    case Option::kCrossProductUncentred:
    case Option::kCrossProductCentred:
      ProdToSqDist(n_, D.get(), D.get());
      // The upper half is mirrored into the lower one after the conversion, so every cell of D
      // holds its pair's value.
      UpperToLowerMatrix(n_, D.get());
      break;
    // Other options leave D as the resemblance routine wrote it.
    default:
      break;
  }
}

// ---- the search -------------------------------------------------------------------

namespace {

// The structures-file lines of the ordering searches.
void WriteHalf(const RankingContext& ctx, std::FILE* fp, int n, double** m) {
  // Without a structures file nothing is written, so callers need no check of their own.
  if (fp) PrintResemblanceBlock(ctx, fp, n, m);
}

class OrderSearch {
 public:
  // congruence_ and groupDiss_ get nch + 1 entries because they are indexed by 1-based trait
  // numbers.
  OrderSearch(const RankingSettings& s, const CommunityDataView& d, const OrderSearchInput& in)
      : s_(s),
        d_(d),
        in_(in),
        ctx_(s, d),
        loop_(d.nTraits, s.criterion),
        c_(s.criterion),
        nch_(d.nTraits),
        n_(d.nComm),
        work_(s, d, in.codes),
        rese_(d.nComm, s.communityResemblance),
        order_(static_cast<std::size_t>(d.nTraits)),
        bestOrder_(static_cast<std::size_t>(d.nTraits)),
        stepBest_(static_cast<std::size_t>(d.nTraits), 0.0),
        congruence_(static_cast<std::size_t>(d.nTraits) + 1, 0.0),
        groupDiss_(static_cast<std::size_t>(d.nTraits) + 1, 0.0) {
    // Fuzzy types need type similarities and criterion 4 needs Gower matrices of OTUs, so only
    // these cases allocate three nOTU x nOTU matrices in S_.
    fuzzyTypes_ = s.fuzzy == FuzzyMode::kGlobal || s.fuzzy == FuzzyMode::kPairwise;
    if (c_ == 4 || fuzzyTypes_)
      for (auto& m : S_) m = OwnedMatrix<double>(d.nOTU, d.nOTU);
    for (auto& m : D_) m = OwnedMatrix<double>(n_, n_);
    const std::int64_t n = nch_;
    // total_ is the count Progress reports against: a forward search tries nch + (nch - 1) + ... +
    // 1 candidates, criteria 6 and 7 add one pre-pass evaluation per trait, and 1 is taken off
    // when the loop runs backward. For nch = 4 and criterion 6 run forward: 10 + 4 = 14.
    total_ = n * (n + 1) / 2 + ((c_ == 6 || c_ == 7) ? n : 0) - (loop_.backward ? 1 : 0);
  }

  OrderSearchOutcome Run();
  OrderSearchOutcome RunAll();
  OrderSearchOutcome RunClusterCSTs();
  OrderSearchOutcome RunRedundancyPolythetic();

 private:
  void Evaluate(int level, int slot);  // the level's resemblance into D[slot]
  // The criterion of the order in the work arrays on the first nch - level
  // traits; `first` computes the reference of redundancy, t is the trait
  // left out (criteria 6 and 7).
  double Value(int level, bool first, int t, double* redundancy);
  std::optional<SafeFileWriter> OpenStructures(OrderSearchOutcome& outcome);
  // The header's resemblance option and, for criteria on groups of
  // communities, the membership and the communities used (`used` names them).
  void WriteCommunityResemblance(std::FILE* fp, bool groups, const char* used) const;
  // The start of every search: the outcome marked as run, its clock, the
  // structures file when asked. Then the result file (code 4 when it cannot
  // be written).
  std::optional<SafeFileWriter> Begin(OrderSearchOutcome& outcome);
  SafeFileWriter OpenResultFile() const;
  // The end of every search: the structures file given its closing lines by
  // `tail`, both files replacing their old files together (a search that
  // fails leaves both whole), the final order and the number of evaluations
  // in the outcome.
  template <class Tail>
  void Finish(SafeFileWriter& resultFile, std::optional<SafeFileWriter>& structures, OrderSearchOutcome& outcome,
              Tail tail);
  void EcosystemResemblance();
  void WriteStructuresEnd(std::FILE* sf, bool all) const;
  // The arrays of the polythetic searches, and their count of candidates
  // (nch (nch + 1) / 2).
  void AllocateClusters();
  // The polythetic pieces: the dendrogram of the CSTs of a level (returns
  // their number), the table of the level grouped into g groups of CSTs and
  // its community resemblance into D[slot], the reference of redundancy.
  int Dendrogram(int level);
  void GroupedResemblance(int level, int g, bool fuzzyBelonging, int slot, bool resemblance = true);
  void RedundancyReference(int slot);
  void WriteClusterHeader(std::FILE* fp, bool polythetic);
  void WriteClusterSummary(std::FILE* fp, const std::vector<int>& groups, const std::vector<double>& values,
                           bool placeholder) const;
  int clusterMethod() const { return OptionCode(s_.typeClusteringMethod); }
  void FuzzyTypes(TraitHierarchy& h, int level, int slot);
  double GroupDiss(double** D) const {
    return GroupDissimilarity(n_, D, d_.communityGroups, d_.communitySelected.data(), s_.groupDissimilarity);
  }
  double Entropy(TraitHierarchy& h, int level) const;
  // Called once before every evaluation; the text shows total_ first and the running count second.
  void Progress() {
    ++running_;
    char text[64];
    std::snprintf(text, sizeof text, "ChRanking Iteration: %lld %lld", static_cast<long long>(total_),
                  static_cast<long long>(running_));
    HandleEventInfoWhere2(text);
  }
  void WriteHeader(std::FILE* fp, bool all);
  void WritePlaceholder(std::FILE* fp) const;
  void WriteSummary(std::FILE* fp) const;
  int LabelWidth() const;
  const char* Label(int trait) const { return d_.traitLabels[trait - 1]; }

  const RankingSettings& s_;
  const CommunityDataView& d_;
  const OrderSearchInput& in_;
  RankingContext ctx_;
  OrderLoop loop_;
  int c_, nch_, n_;
  OrderWorkData work_;
  LevelResemblance rese_;
  bool fuzzyTypes_ = false;
  // Slot 0 holds the candidate's matrix, slot 1 the reference it is compared with, and slot 2 the
  // best candidate of the current step until it replaces the reference; S_ holds OTU or type
  // similarities, D_ community resemblances.
  OwnedMatrix<double> S_[3], D_[3];
  OwnedMatrix<double> DE_;
  // The hierarchy of the candidate being evaluated; each run resets it when done to release its
  // tables.
  TraitHierarchy hier_;
  std::vector<int> order_, bestOrder_;
  // stepBest_ has one entry per step; congruence_ and groupDiss_ hold each trait's pre-pass value
  // by its number.
  std::vector<double> stepBest_, congruence_, groupDiss_;
  std::int64_t total_ = 0, running_ = 0;
  // The writer's FILE while a run is under way, null otherwise; every structures write checks it.
  std::FILE* structures_ = nullptr;
  // Polythetic pooling.
  OwnedMatrix<float> simF_, sqF_, grouped_, belong_;
  // One fusion record per merge of the dendrogram; each record's member list points at a row of
  // members_, which must therefore stay in place while records_ is used.
  std::unique_ptr<clusterReport[]> records_;
  std::vector<int> members_, cstPartition_;
};

// Gower similarity of the level's types over the traits that level keeps goes into S_[slot]; a
// fuzziness below 1 softens it, and in the global mode the level's table is then adjusted with
// these similarities.
void OrderSearch::FuzzyTypes(TraitHierarchy& h, int level, int slot) {
  const int nt = h.types(level);
  gower_similarity(nch_ - level, h.codes(level), nt, S_[slot].get(), work_.types.data(), work_.ranges.data(),
                   work_.weights.data(), s_.doubleAbsence);
  if (in_.fuzziness < 1) FuzzinessDegree_i(nt, S_[slot].get(), in_.fuzziness);
  if (s_.fuzzy == FuzzyMode::kGlobal) FuzzyAdj_i(n_, nt, h.table(level), S_[slot].get());
}

// The level's divisors come from the states of the traits in the current order; d1 is the level's
// own entry when the list has one, otherwise d2. For a list of two entries, level 3 takes d2.
void OrderSearch::Evaluate(int level, int slot) {
  const ReseDivisors div = LevelDivisors(nch_, work_.states.data());
  const double d1 = level < static_cast<int>(div.d1.size()) ? div.d1[level] : div.d2;
  // The type similarities of the same slot are passed only for fuzzy types, so FuzzyTypes must
  // have filled that slot first.
  rese_.Compute(hier_.types(level), hier_.table(level), work_.totals.get(), d1, div.d2,
                fuzzyTypes_ ? S_[slot].get() : nullptr, s_.fuzzy == FuzzyMode::kPairwise, D_[slot]);
  WriteHalf(ctx_, structures_, n_, D_[slot].get());
}

// Returns the criterion of the first nch - level traits of the order in the work arrays. For
// criteria 5 to 7 the first call also builds the all-traits reference in slot 1; later calls
// compare with slot 1 as the caller has left it.
double OrderSearch::Value(int level, bool first, int t, double* redundancy) {
  const int nOTU = d_.nOTU;
  // Criterion 4 works on OTUs, not communities: the Gower similarity over the kept traits is
  // correlated with that over all traits, the latter computed only on the first call, into S_[1].
  if (c_ == 4) {
    if (first) {
      gower_similarity(nch_, work_.codes(), nOTU, S_[1].get(), work_.types.data(), work_.ranges.data(),
                       work_.weights.data(), s_.doubleAbsence);
      WriteHalf(ctx_, structures_, nOTU, S_[1].get());
    }
    gower_similarity(nch_ - level, work_.codes(), nOTU, S_[0].get(), work_.types.data(), work_.ranges.data(),
                     work_.weights.data(), s_.doubleAbsence);
    WriteHalf(ctx_, structures_, nOTU, S_[0].get());
    return MatrixCorr(nOTU, S_[0].get(), S_[1].get());
  }
  // Level 0 is always among the built levels, which the reference below relies on.
  hier_ = work_.Build(level + 1);
  const bool reference = first && c_ >= 5 && c_ <= 7;
  if (fuzzyTypes_) {
    FuzzyTypes(hier_, level, 0);
    if (reference) FuzzyTypes(hier_, 0, 1);
  }
  // Entropy needs only the level's table, so no resemblance is computed for criterion 8.
  if (c_ == 8) return Entropy(hier_, level);
  Evaluate(level, 0);
  if (reference) Evaluate(0, 1);
  if (c_ == 1) return CommunityCorr(n_, DE_.get(), D_[0].get());
  if (c_ == 2 || c_ == 3) return GroupDiss(D_[0].get());
  *redundancy = CommunityCorr(n_, D_[0].get(), D_[1].get());
  if (c_ == 5) return *redundancy;
  // Criterion 6 grows as the left-out trait's own congruence with E falls: with congruence 0.3 and
  // redundancy 0.8 the value is (1 - 0.3) * 0.8 = 0.56.
  if (c_ == 6) return (1 - congruence_[t]) * *redundancy;
  // Only criterion 7 reaches this line: the redundancy is scaled by the left-out trait's own group
  // dissimilarity, so 0.5 and 0.8 give 0.4.
  return groupDiss_[t] * *redundancy;
}

// Entropy_ yields several measures; only r2 is the criterion and the others are discarded.
double OrderSearch::Entropy(TraitHierarchy& h, int level) const {
  double hj = 0, hc = 0, hr = 0, mi = 0, r1 = 0, r2 = 0;
  Entropy_(n_, h.types(level), h.table(level), &hj, &hc, &hr, &mi, &r1, &r2, 1.0f, 1.0f, 1.0f);
  return r2;
}

// At least 2 wide, so two-character labels and the blank placeholder fields line up.
int OrderSearch::LabelWidth() const {
  int w = 2;
  for (int j = 0; j < nch_; ++j) w = std::max(w, static_cast<int>(std::strlen(d_.traitLabels[j])));
  return w;
}

// One line: nch label fields and nch value fields, each as wide as its
// summary text can get, so that the summary always lies within it.
void OrderSearch::WritePlaceholder(std::FILE* fp) const {
  const int w = LabelWidth();
  for (int j = 0; j < nch_; ++j) std::fprintf(fp, "%-*s\t", w, "  ");
  for (int j = 0; j < nch_; ++j) std::fprintf(fp, "%-20s\t", "  ");
}

// Written after the rewind over the placeholder: labels in the final order, then each step's best;
// a step no candidate improved keeps its initial 0.
void OrderSearch::WriteSummary(std::FILE* fp) const {
  const int w = LabelWidth();
  for (int j = 0; j < nch_; ++j) std::fprintf(fp, "%-*s ", w, Label(order_[j]));
  std::fprintf(fp, "\n");
  for (int j = 0; j < nch_; ++j) std::fprintf(fp, "%g ", stepBest_[j]);
}

// all selects the header of RunAll, which lists subsets rather than steps and needs no column
// headings.
void OrderSearch::WriteHeader(std::FILE* fp, bool all) {
  std::fprintf(fp, "%s\n\n", version);
  WriteReportBanner(fp, "CHARACTER RANKING");
  std::fprintf(fp, "Session:        %s \n", s_.sessionName.c_str());
  std::fprintf(fp, "Formatted data: %s \n", s_.formattedDataFile.c_str());
  // in_.branch picks the criterion line; any other value prints none.
  if (in_.branch == 'P')
    std::fprintf(fp, "Trait ranking criterion (TRC): redundancy in population data structure\n");
  else if (in_.branch == 'V')
    std::fprintf(fp, "Trait ranking criterion (TRC): %s\n", OptionText(opt_structInfo, c_ - 1));
  std::fprintf(fp, "Pooling of CSTs: %s\n", OptionText(poolCSToptInfo, static_cast<int>(s_.pooling) - 1));
  std::fprintf(fp, "Ranking algorithm: %s\n", OptionText(rankingAlgorithmInfo, static_cast<int>(s_.algorithm) - 1));
  // Criteria 2, 3 and 7 compare groups of communities, which also brings the membership block into
  // the header.
  const bool groups = c_ == 2 || c_ == 3 || c_ == 7;
  if (all && (c_ == 4 || c_ == 5))
    std::fprintf(fp, "Redundancy method: %s\n", OptionText(redundancyMethInfo, OptionCode(in_.redundancyMethod) - 1));
  if (groups)
    std::fprintf(fp, "Group dissimilarity computation method: %s\n",
                 OptionText(groupDissMethInfo, static_cast<int>(s_.groupDissimilarity) - 1));
  // The partition and fuzzy lines are printed only for criteria that build community resemblances.
  if (c_ != 4 && c_ != 8) {
    std::fprintf(fp, "Data partition type: %s\n", OptionText(partInfo, static_cast<int>(s_.partition) - 1));
    std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, static_cast<int>(s_.fuzzy)));
    if (fuzzyTypes_) {
      std::fprintf(fp, "\tFuzziness degree: %g\n", in_.fuzziness);
      std::fprintf(fp, "Gower similarity index modified to count matching absences in binary traits? %s\n",
                   OptionText(YesNotInfo, s_.doubleAbsence));
    }
  }
  if (c_ != 8) WriteCommunityResemblance(fp, groups, all ? "Releves" : "Communities");
  if (all) {
    if (s_.printIntermediate) std::fprintf(fp, "\n%-*s\tTrait subset used:\n", s_.print.digits + 6, "TRC");
    return;
  }
  // The column headings follow the candidate lines Run prints: value, the two extra columns of
  // criteria 6 and 7, the left-out trait when backward, then the kept traits.
  std::fprintf(fp, "\n%-*s\t", s_.print.digits + 6, "TRC");
  if (c_ == 6) std::fprintf(fp, "%-8s\t%-10s\t%-10s\t", "Weighted", "Congruence", "Redundancy");
  if (c_ == 7) std::fprintf(fp, "%-8s\t%-13s\t%-10s\t", "Weighted", "Dissimilarity", "Redundancy");
  if (loop_.backward) std::fprintf(fp, "%-s\t", "Out");
  std::fprintf(fp, "Trait subset in:\n");
}

void OrderSearch::WriteCommunityResemblance(std::FILE* fp, bool groups, const char* used) const {
  std::fprintf(fp, "Resemblance option: %s\n", OptionText(rese_optInfo, static_cast<int>(s_.communityResemblance) - 1));
  if (!groups) return;
  std::fprintf(fp, "Communities: \n   ");
  for (int j = 0; j < n_; ++j) std::fprintf(fp, "%-5s", d_.communityLabels ? d_.communityLabels[j] : "");
  std::fprintf(fp, "\nGroup membership: \n   ");
  for (int j = 0; j < n_; ++j) {
    const int g = d_.communityGroups[j];
    // Communities without a group (g below 1), or data without group labels, get a blank field.
    std::fprintf(fp, "%-4s", d_.groupLabels && g >= 1 ? d_.groupLabels[g - 1] : "");
  }
  std::fprintf(fp, "\n%s used in computations: \n   ", used);
  for (int j = 0; j < n_; ++j) std::fprintf(fp, "%-4d", d_.communitySelected[j]);
  std::fprintf(fp, "\n");
}

// The start time goes both to the outcome and to ctx_, which WriteElapsedTime receives at the end
// of each run.
std::optional<SafeFileWriter> OrderSearch::Begin(OrderSearchOutcome& outcome) {
  outcome.ran = true;
  outcome.start = ctx_.start = std::time(nullptr);
  return OpenStructures(outcome);
}

SafeFileWriter OrderSearch::OpenResultFile() const { return SafeFileWriter(s_.folder + s_.resultFile); }

// tail runs before the commit so the closing lines belong to the committed structures file;
// clearing structures_ keeps later writes away from the writer.
template <class Tail>
void OrderSearch::Finish(SafeFileWriter& resultFile, std::optional<SafeFileWriter>& structures,
                         OrderSearchOutcome& outcome, Tail tail) {
  if (structures_) {
    tail(structures_);
    structures_ = nullptr;
  }
  // A null entry stands for the structures file when none was asked for.
  CommitAll({&resultFile, structures ? &*structures : nullptr});
  outcome.order = order_;
  outcome.evaluations = running_;
}

std::optional<SafeFileWriter> OrderSearch::OpenStructures(OrderSearchOutcome& outcome) {
  std::optional<SafeFileWriter> structures;
  if (!s_.saveStructures) return structures;
  // The bare FILE lets every helper write structures without the writer; Finish clears it.
  structures_ = structures.emplace(s_.folder + s_.structuresFile).fp();
  outcome.structuresWritten = true;
  return structures;
}

// The ecosystem dissimilarity, on a copy of E (the standardisation of some
// kinds works in place).
void OrderSearch::EcosystemResemblance() {
  // The copy keeps d_.E unchanged; DE_ becomes the first array of the structures file.
  OwnedMatrix<float> E(n_, d_.nEnv);
  for (int i = 0; i < n_; ++i) std::copy(d_.E[i], d_.E[i] + d_.nEnv, E[i]);
  DE_ = OwnedMatrix<double>(n_, n_);
  EcosystemRule rule{d_.envKind, d_.envHasNominal, s_.doubleAbsence, false};
  EcosystemDissimilarity(n_, d_.nEnv, E.get(), d_.envTypes.data(), DE_.get(), rule);
  WriteHalf(ctx_, structures_, n_, DE_.get());
}

void OrderSearch::WriteStructuresEnd(std::FILE* sf, bool all) const {
  // Criterion 8 writes no resemblance arrays, so there is nothing to describe.
  if (c_ == 8) return;
  if (c_ == 4) std::fprintf(sf, "The arrays are upper half %d x %d CSTs matrices.\n", d_.nOTU, d_.nOTU);
  else std::fprintf(sf, "The arrays are upper half %d x %d community matrices\n", n_, n_);
  // Backward runs, and RunAll with criteria 4 or 5, write one reference array before the
  // candidates, hence total_ + 1.
  if (all ? (c_ == 4 || c_ == 5) : loop_.backward)
    std::fprintf(sf, "The %lld arrays refer to resemblances at level 1 and then at each iteration.\n",
                 static_cast<long long>(total_ + 1));
  if (c_ == 1 || c_ == 6) std::fprintf(sf, "1st array: resemblance for environmental structure.\nThe following ");
  if (c_ >= 1 && c_ <= 3)
    std::fprintf(sf, "%lld arrays are distances for vegetational structure at each iteration.\n",
                 static_cast<long long>(total_));
}

// Greedy search: at each step every trait not yet placed is tried at position k, the best stays
// there, and the next step starts from that order; direction and bounds come from OrderLoop.
OrderSearchOutcome OrderSearch::Run() {
  OrderSearchOutcome outcome;
  std::optional<SafeFileWriter> structures = Begin(outcome);
  if (c_ == 1 || c_ == 6) EcosystemResemblance();
  HandleEventInfoWhere("CharRanking");
  for (int j = 0; j < nch_; ++j) order_[j] = j + 1;

  // Pre-pass: each trait alone against the ecosystem (6) or the groups (7).
  if (c_ == 6 || c_ == 7) {
    // The swaps are not undone, yet each trait reaches position 0 once: for 4 traits the orders
    // are 1234, 2134, 3124, 4123.
    for (int i = 0; i < nch_; ++i) {
      Progress();
      std::swap(order_[0], order_[i]);
      work_.Restore(order_.data());
      // All nch levels are built so the last one, which keeps only the first trait, can be
      // evaluated alone.
      hier_ = work_.Build(nch_);
      if (fuzzyTypes_) FuzzyTypes(hier_, nch_ - 1, 0);
      Evaluate(nch_ - 1, 0);
      const int t = order_[0];
      if (c_ == 6) congruence_[t] = CommunityCorr(n_, DE_.get(), D_[0].get());
      else groupDiss_[t] = GroupDiss(D_[0].get());
    }
  }

  // The result file is opened after the pre-pass, so pre-pass matrices reach only the structures
  // file.
  SafeFileWriter resultFile = OpenResultFile();
  std::FILE* fp = resultFile.fp();
  // Blank fields are written where the summary will go; the rewind at the end writes it over them.
  WritePlaceholder(fp);
  std::fprintf(fp, "\nThe traits listed above are ordered by decreasing rank (cumulative trait subsets from left to "
                   "right).\n");
  std::fprintf(fp, "The ranking criterion values are listed in the second row refering to the trait subsets "
                   "indicated above.\n");
  std::fprintf(fp, "\n\n");
  WriteHeader(fp, false);

  // The pre-pass left order_ permuted, so the search proper starts again from 1..nch.
  for (int j = 0; j < nch_; ++j) order_[j] = j + 1;
  const int digits = s_.print.digits;
  // Forward runs start at position 0 and level nch - 1 (one trait kept); backward runs start at
  // the last position and level 1 (one trait left out).
  int k = loop_.backward ? nch_ - 1 : 0;
  int i = loop_.backward ? 1 : nch_ - 1;
  bool first = true;
  for (int step = 0; loop_.test_k(k); k = loop_.incr_k(k), i = loop_.incr_i(i), ++step) {
    // Criterion 2 is minimised, every other criterion maximised.
    double best = c_ == 2 ? DBL_MAX : -DBL_MAX;
    bestOrder_ = order_;  // a step that nothing improves keeps the order it started from
    bool improved = false;
    for (int m = k; loop_.test_m(m); m = loop_.incr_m(m)) {
      Progress();
      // As in the pre-pass, the accumulated swaps bring each trait from position k onward into
      // position k once per step.
      std::swap(order_[k], order_[m]);
      work_.Restore(order_.data());
      double redundancy = 0;
      const int t = order_[k];  // the trait left out (criteria 6 and 7)
      double v = Value(i, first, t, &redundancy);
      // first is cleared after the run's first evaluation, so references are built only once.
      first = false;
      // Rounding to 6 digits makes near-equal values tie, and a tie never replaces the earlier
      // candidate because the comparison is strict.
      v = RoundDigit(v, 6);
      if (c_ == 2 ? v < best : v > best) {
        best = v;
        stepBest_[step] = v;
        bestOrder_ = order_;
        improved = true;
        // The improving candidate's matrix moves to slot 2 before the next candidate overwrites
        // slot 0.
        if (c_ == 4) std::swap(S_[0], S_[2]);
        if (c_ >= 5 && c_ <= 7) std::swap(D_[0], D_[2]);
      }
      PrintValueWide(fp, digits + 6, digits, v);
      std::fprintf(fp, "\t");
      if (c_ == 6) std::fprintf(fp, "%-8.*g\t%-10.*g\t", digits, congruence_[t], digits, redundancy);
      if (c_ == 7) std::fprintf(fp, "%-8.*g\t%-13.*g\t", digits, groupDiss_[t], digits, redundancy);
      // With more than two traits a backward line names the trait left out, then the traits kept
      // before it.
      if (loop_.backward && nch_ > 2) {
        std::fprintf(fp, "%-2s  \t", Label(order_[k]));
        for (int j = 0; j < k; ++j) std::fprintf(fp, "%-2s\t", Label(order_[j]));
      } else {
        // Otherwise the traits up to position k are listed, or all of them when running backward
        // with one or two traits.
        const int last = loop_.backward ? nch_ - 1 : k;
        for (int j = 0; j <= last; ++j) std::fprintf(fp, "%-2s\t", Label(order_[j]));
      }
      std::fprintf(fp, "\n");
    }
    // bestOrder_ started as the step's starting order, so a step without improvement leaves the
    // order unchanged.
    order_ = bestOrder_;
    // The best candidate's resemblance is the reference of the next step,
    // once some candidate improved on the start value.
    if (improved && c_ == 4) std::swap(S_[1], S_[2]);
    if (improved && c_ >= 5 && c_ <= 7) std::swap(D_[1], D_[2]);
  }
  // Releases the last hierarchy before the files are finished.
  hier_ = TraitHierarchy();

  WriteElapsedTime(ctx_, fp);
  // The placeholder was the first thing written, so rewinding puts the summary at the top of the
  // file.
  std::rewind(fp);
  WriteSummary(fp);
  Finish(resultFile, structures, outcome, [this](std::FILE* sf) { WriteStructuresEnd(sf, false); });
  outcome.stepBest = stepBest_;
  return outcome;
}

// Every subset of every size: the best subset of each size.
OrderSearchOutcome OrderSearch::RunAll() {
  // Exhaustive search: for each size k every subset of k traits is evaluated and the best kept.
  OrderSearchOutcome outcome;
  std::optional<SafeFileWriter> structures = Begin(outcome);
  // Criteria 6 and 7 are refused for this run, so only criterion 1 needs E.
  if (c_ == 1) EcosystemResemblance();
  HandleEventInfoWhere("CharRankingAll");
  total_ = 0;
  // total_ becomes the number of non-empty subsets, 2^nch - 1 when every count is available; a
  // size whose count Binomial cannot give adds nothing.
  for (int k = 1; k <= nch_; ++k) total_ += Binomial(nch_, k).value_or(0);

  SafeFileWriter resultFile = OpenResultFile();
  std::FILE* fp = resultFile.fp();
  const int w = LabelWidth();
  const int vw = std::max(13, s_.print.digits + 7);
  const int digits = s_.print.digits;
  // The placeholder rows hold nch, nch - 1, ..., 1 label fields and the summary rows 1, 2, ...,
  // nch fields of the same width w, so the summary's label block covers the placeholder's exactly.
  for (int k = nch_; k >= 1; --k) {
    for (int j = 0; j < k; ++j) std::fprintf(fp, "%-*s\t", w, "  ");
    std::fprintf(fp, "\n");
  }
  std::fprintf(fp, "\n");
  for (int k = 1; k <= nch_; ++k) std::fprintf(fp, "%-*.*g\t", vw, digits, 0.0);
  std::fprintf(fp, "\n");
  std::fprintf(fp, "\nThe trait subsets listed above are optimal for each level starting with one trait,\n");
  std::fprintf(fp, "followed by the corresponding trait ranking criterion values for the optimal subsets.\n");
  std::fprintf(fp, "\n\n");
  WriteHeader(fp, true);

  // best[k - 1]: the best subset of size k (empty while none improved).
  std::vector<std::vector<int>> best(static_cast<std::size_t>(nch_));
  // Each size starts at the worst value in the criterion's direction, so the first valued subset
  // improves it.
  std::vector<double> bestValue(static_cast<std::size_t>(nch_), c_ == 2 ? DBL_MAX : -DBL_MAX);
  bool first = true;
  for (int k = 1; k <= nch_; ++k) {
    // PermuteArray enumerates the subsets of a size starting from the identity order, so order_ is
    // reset before each size.
    for (int j = 0; j < nch_; ++j) order_[j] = j + 1;
    const std::int64_t count = Binomial(nch_, k).value_or(0);
    for (std::int64_t sub = 0; sub < count; ++sub) {
      Progress();
      PermuteArray(nch_, k, order_.data(), sub == 0);
      work_.Restore(order_.data());
      double redundancy = 0;
      // Level nch - k keeps the first k positions; trait 0 stands in the left-out slot, which
      // criteria 1 to 5 and 8 never read.
      double v = RoundDigit(Value(nch_ - k, first, 0, &redundancy), 6);
      first = false;
      double& b = bestValue[static_cast<std::size_t>(k - 1)];
      if (c_ == 2 ? v < b : v > b) {
        b = v;
        // Only the first k positions form the subset; the other positions hold the traits left
        // out.
        best[static_cast<std::size_t>(k - 1)].assign(order_.begin(), order_.begin() + k);
      }
      if (s_.printIntermediate) {
        PrintValueWide(fp, digits + 6, digits, v);
        std::fprintf(fp, "\t");
        for (int j = 0; j < k; ++j) std::fprintf(fp, "%-2s\t", Label(order_[j]));
        std::fprintf(fp, "\n");
      }
    }
  }
  hier_ = TraitHierarchy();
  WriteElapsedTime(ctx_, fp);
  std::rewind(fp);
  // A size that no subset improved shows blank labels and "none".
  for (int k = 1; k <= nch_; ++k) {
    // An empty entry marks a size never improved, so its labels are written blank.
    const std::vector<int>& subset = best[static_cast<std::size_t>(k - 1)];
    for (int j = 0; j < k; ++j)
      std::fprintf(fp, "%-*s\t", w, subset.empty() ? "  " : Label(subset[static_cast<std::size_t>(j)]));
    std::fprintf(fp, "\n");
  }
  std::fprintf(fp, "\n");
  for (int k = 1; k <= nch_; ++k) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    // PrintBestOrNone is told whether the size has a subset at all.
    PrintBestOrNone(fp, vw, digits, bestValue[at], !best[at].empty());
    std::fprintf(fp, "\t");
  }
  std::fprintf(fp, "\n");
  Finish(resultFile, structures, outcome, [this](std::FILE* sf) { WriteStructuresEnd(sf, true); });
  outcome.sizeBest = best;
  outcome.stepBest = bestValue;
  return outcome;
}

// Sizes every array by the number of OTUs, the most CSTs a level can have, and at least 1 so no
// matrix has zero size.
void OrderSearch::AllocateClusters() {
  const std::int64_t n64 = nch_;
  total_ = n64 * (n64 + 1) / 2;
  const int n = std::max(d_.nOTU, 1);
  simF_ = OwnedMatrix<float>(n, n);
  sqF_ = OwnedMatrix<float>(n, n);
  grouped_ = OwnedMatrix<float>(n_, n);
  // Sized for the largest number of groups a level can have (its CSTs).
  belong_ = OwnedMatrix<float>(n, n);
  cstPartition_.assign(static_cast<std::size_t>(n), 0);
  // A dendrogram of c items has c - 1 fusions, so nOTU - 1 records cover any level; each record
  // gets its own row of n member slots in members_.
  const int records = std::max(d_.nOTU - 1, 0);
  records_ = std::make_unique<clusterReport[]>(static_cast<std::size_t>(std::max(records, 1)));
  members_.assign(static_cast<std::size_t>(std::max(records, 1)) * static_cast<std::size_t>(n), 0);
  for (int r = 0; r < records; ++r)
    records_[r] = clusterReport{0, 0, 0, members_.data() + static_cast<std::size_t>(r) * n, 0, 0, 0,
                                nullptr, nullptr, nullptr, nullptr};
}

// Returns the number of CSTs of the level after filling simF_ with their Gower similarities and,
// from two CSTs up, records_ with their dendrogram.
int OrderSearch::Dendrogram(int level) {
  const int c = hier_.types(level);
  gower_similarity(nch_ - level, hier_.codes(level), c, simF_.get(), work_.types.data(), work_.ranges.data(),
                   work_.weights.data(), s_.doubleAbsence);
  if (c < 2) return c;
  // Method code 3 clusters squared distances derived from the similarities; every other code goes
  // to the linkage routine with the similarities themselves.
  if (clusterMethod() == 3) {
    CorrToSqDist(c, simF_.get(), sqF_.get());
    SumSqCluster(c, sqF_.get(), records_.get(), true);
  } else {
    LinkageCluster(c, simF_.get(), records_.get(), false, false, clusterMethod(), true);
  }
  return c;
}

// Cuts the level's dendrogram into g groups, pools the communities-by-CSTs table into grouped_,
// and unless resemblance is false turns it into the community resemblance in D_[slot].
void OrderSearch::GroupedResemblance(int level, int g, bool fuzzyBelonging, int slot, bool resemblance) {
  const int c = hier_.types(level);
  // With one CST there is no dendrogram to cut, so every CST joins group 1.
  if (c < 2) std::fill(cstPartition_.begin(), cstPartition_.end(), 1);
  else GetClusterPartitionNew(c, g, cstPartition_.data(), records_.get(), clusterMethod());
  if (fuzzyBelonging) {
    // The fuzzy path derives memberships from simF_ and the hard partition, then builds grouped_
    // from the level's table with them.
    FuzzyBelonging(c, g, simF_.get(), cstPartition_.data(), belong_.get(), false);
    FuzzyAdjAnyMatrix(n_, c, g, hier_.table(level), grouped_.get(), belong_.get());
  } else {
    ConcentrateColGroups(n_, c, hier_.table(level), grouped_.get(), g, cstPartition_.data(), 3);
  }
  if (structures_) {
    PrintMatrixBlock(ctx_, structures_, n_, g, grouped_.get());
    std::fprintf(structures_, "\n");
  }
  // Criterion 8 stops here and takes its entropy from grouped_ directly.
  if (!resemblance) return;
  // Grouped tables use divisors 1 and g and no type similarities, unlike the levels in Evaluate.
  rese_.Compute(g, grouped_.get(), work_.totals.get(), 1, g, nullptr, false, D_[slot]);
  WriteHalf(ctx_, structures_, n_, D_[slot].get());
}

// The CSTs of all traits cut into the fixed number of groups, or into their
// own number when they are fewer.
void OrderSearch::RedundancyReference(int slot) {
  // Needs hier_ built so that level 0 exists. With 7 CSTs and redundancyTypes 4 the cut is 4
  // groups; with 3 CSTs it is 3; a setting of 0 gives 1.
  const int c = Dendrogram(0);
  const int g = std::max(1, std::min(c, s_.redundancyTypes));
  GroupedResemblance(0, g, false, slot);
}

void OrderSearch::WriteClusterSummary(std::FILE* fp, const std::vector<int>& groups,
                                      const std::vector<double>& values, bool placeholder) const {
  const int w = LabelWidth();
  int gw = 1;
  // gw is the digit count of nOTU, at least 5: nOTU = 1234 gives 4 digits, so 5.
  for (int v = std::max(d_.nOTU, 0); v >= 10; v /= 10) ++gw;
  gw = std::max(5, gw);
  if (placeholder) {
    for (int j = 0; j < nch_; ++j) std::fprintf(fp, "%-*s\t", w, "  ");
    std::fprintf(fp, "\n");
    for (int j = 0; j < nch_; ++j) std::fprintf(fp, "%-*s\t", gw, "  ");
    std::fprintf(fp, "\n");
    for (int j = 0; j < nch_; ++j) std::fprintf(fp, "%-20s\t", "  ");
    return;
  }
  // Written over the placeholder: labels in the final order, then each step's number of groups and
  // value.
  for (int j = 0; j < nch_; ++j) std::fprintf(fp, "%s\t", Label(order_[j]));
  std::fprintf(fp, "\n");
  for (int j = 0; j < nch_; ++j) std::fprintf(fp, "%d\t", groups[j]);
  std::fprintf(fp, "\n");
  // A step without a valued candidate has no number of groups: "none".
  for (int j = 0; j < nch_; ++j) {
    if (groups[j] == 0) std::fputs("none", fp);
    else PrintValueG(fp, values[j]);
    std::fprintf(fp, "\t");
  }
}

// polythetic selects the redundancy header with its left-out trait column; otherwise criteria 2
// and 3 add the group block.
void OrderSearch::WriteClusterHeader(std::FILE* fp, bool polythetic) {
  std::fprintf(fp, "%s\n\n", version);
  WriteReportBanner(fp, "CHARACTER RANKING");
  std::fprintf(fp, "Session:        %s \n", s_.sessionName.c_str());
  std::fprintf(fp, "Formatted data: %s \n", s_.formattedDataFile.c_str());
  std::fprintf(fp, "Trait ranking criterion (TRC): %s\n", OptionText(opt_structInfo, c_ - 1));
  std::fprintf(fp, "Pooling of CSTs: %s\n", OptionText(poolCSToptInfo, static_cast<int>(s_.pooling) - 1));
  if (s_.pooling == OtuPooling::kPolythetic)
    std::fprintf(fp, "Clustering method defining types: %s\n", OptionText(clusMethInfo, clusterMethod()));
  std::fprintf(fp, "Gower similarity index modified to count matching absences in binary traits? %s\n",
               OptionText(YesNotInfo, s_.doubleAbsence));
  std::fprintf(fp, "Ranking algorithm: %s\n", OptionText(rankingAlgorithmInfo, static_cast<int>(s_.algorithm) - 1));
  if (polythetic || c_ == 5) {
    std::fprintf(fp, "Number of CST groups examined (fixed, unless not possible): %d\n", s_.redundancyTypes);
    std::fprintf(fp, "Redundancy method: %s\n", OptionText(redundancyMethInfo, OptionCode(in_.redundancyMethod) - 1));
  }
  const bool groups = !polythetic && (c_ == 2 || c_ == 3);
  if (groups)
    std::fprintf(fp, "Group dissimilarity computation method: %s\n",
                 OptionText(groupDissMethInfo, static_cast<int>(s_.groupDissimilarity) - 1));
  std::fprintf(fp, "Data partition type: %s\n", OptionText(partInfo, static_cast<int>(s_.partition) - 1));
  std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, static_cast<int>(s_.fuzzy)));
  if (fuzzyTypes_) std::fprintf(fp, "\tFuzziness degree: %g\n", in_.fuzziness);
  // The community block is left out only when the cluster-CST search runs criterion 8, which forms
  // no community resemblance.
  if (polythetic || c_ != 8) WriteCommunityResemblance(fp, groups, "Releves");
  std::fprintf(fp, "\n%-*s\t", s_.print.digits + 6, "TRC");
  std::fprintf(fp, "%-s", polythetic ? "Groups\tChar. out\tTrait subset used:\n" : "Groups\tTrait subset used:\n");
}

// Forward steps on polythetic types: each candidate's CSTs clustered and cut
// into a range of numbers of groups.
OrderSearchOutcome OrderSearch::RunClusterCSTs() {
  // Forward greedy search in which each candidate's CSTs at the level are clustered, the tree is
  // cut into several numbers of groups, and the candidate is valued at its best cut.
  OrderSearchOutcome outcome;
  std::optional<SafeFileWriter> structures = Begin(outcome);
  if (c_ == 1) EcosystemResemblance();
  HandleEventInfoWhere("CharRanking");
  AllocateClusters();
  SafeFileWriter resultFile = OpenResultFile();
  std::FILE* fp = resultFile.fp();
  std::vector<int> stepGroups(static_cast<std::size_t>(nch_), 0);
  // Steps with no valued candidate keep this sentinel and group 0, which the summary prints as
  // none.
  std::vector<double> stepValues(static_cast<std::size_t>(nch_), c_ == 2 ? DBL_MAX : -DBL_MAX);
  WriteClusterSummary(fp, stepGroups, stepValues, true);
  std::fprintf(fp, "\nThe traits listed above (1st line) are ordered by decreasing rank.\n");
  if (c_ == 5)
    std::fprintf(fp, "The number of CST groups, with CSTs defined by the traits cumulative from left to right, is "
                     "listed on the 2nd line (maximum number of groups examined (except when qualitative): %d).\n",
                 s_.redundancyTypes);
  else
    std::fprintf(fp, "The optimal number of CST groups, with CSTs defined by the traits cumulative from left to "
                     "right, is listed on the 2nd line (maximum number of groups examined (except when "
                     "qualitative): %d).\n",
                 s_.maxTypes);
  std::fprintf(fp, "The 3rd line contains the corresponding ranking criterion values for the optimal trait "
                   "subsets.\n");
  std::fprintf(fp, "\n\n");
  WriteClusterHeader(fp, false);

  const bool fuzzyBelonging = s_.fuzzy == FuzzyMode::kBelonging;
  const int digits = s_.print.digits;
  for (int j = 0; j < nch_; ++j) order_[j] = j + 1;
  for (int k = 0; k < nch_; ++k) {
    // Step k keeps k + 1 traits, so its level is nch - 1 - k; for 5 traits step 0 is level 4.
    const int level = nch_ - 1 - k;
    double& best = stepValues[static_cast<std::size_t>(k)];
    bestOrder_ = order_;
    for (int m = k; m < nch_; ++m) {
      Progress();
      std::swap(order_[k], order_[m]);
      work_.Restore(order_.data());
      hier_ = work_.Build(level + 1);
      // Criterion 5 builds its all-traits reference once, before the first candidate, and compares
      // every later candidate with that same reference.
      if (k == 0 && m == 0 && c_ == 5) RedundancyReference(1);
      const int c = Dendrogram(level);
      // A level with fewer than 2 CSTs offers no value, so this candidate cannot become the step's
      // best.
      if (c < 2) continue;  // one CST: nothing to group
      double candidate = c_ == 2 ? DBL_MAX : -DBL_MAX;
      int candidateG = 0;
      // The cuts tried: with one trait kept whose type code is 2, only g = c; for criterion 5 only
      // the fixed number clamped to 1..c; otherwise g from 2 up to the smaller of maxTypes and c.
      // For c = 5 and maxTypes 3 the cuts are 2 and 3; for c = 3 and maxTypes 10, also 2 and 3.
      for (int g = 2;;) {
        if (level == nch_ - 1 && work_.types[0] == 2) g = c;
        else if (c_ == 5) g = std::max(1, std::min(c, s_.redundancyTypes));
        else if (g > s_.maxTypes) break;
        double v = 0;
        if (c_ == 8) {
          GroupedResemblance(level, g, fuzzyBelonging, 0, false);
          double hj = 0, hc = 0, hr = 0, mi = 0, r1 = 0, r2 = 0;
          Entropy_(n_, g, grouped_.get(), &hj, &hc, &hr, &mi, &r1, &r2, 1.0f, 1.0f, 1.0f);
          v = r2;
        } else {
          GroupedResemblance(level, g, fuzzyBelonging, 0);
          if (c_ == 1) v = CommunityCorr(n_, DE_.get(), D_[0].get());
          else if (c_ == 2 || c_ == 3) v = GroupDiss(D_[0].get());
          else v = CommunityCorr(n_, D_[0].get(), D_[1].get());
        }
        // Rounded to 6 digits before printing and comparing, so a tie keeps the earlier cut.
        v = RoundDigit(v, 6);
        PrintValueWide(fp, digits + 6, digits, v);
        std::fprintf(fp, "\t%d groups\t", g);
        for (int j = 0; j <= k; ++j) std::fprintf(fp, "%-2s\t", Label(order_[j]));
        std::fprintf(fp, "\n");
        if (c_ == 2 ? v < candidate : v > candidate) {
          candidate = v;
          candidateG = g;
        }
        // Stops after the single cut of the fixed cases, or once g reaches the number of CSTs.
        if ((level == nch_ - 1 && work_.types[0] == 2) || c_ == 5 || g >= c) break;
        ++g;
      }
      // The candidate's best cut competes with the other candidates of the step, and its number of
      // groups is kept with it.
      if (c_ == 2 ? candidate < best : candidate > best) {
        best = candidate;
        stepGroups[static_cast<std::size_t>(k)] = candidateG;
        bestOrder_ = order_;
      }
    }
    // The starting order stays when no candidate had a value or improved.
    order_ = bestOrder_;
  }
  hier_ = TraitHierarchy();
  WriteElapsedTime(ctx_, fp);
  std::rewind(fp);
  WriteClusterSummary(fp, stepGroups, stepValues, false);
  // The closing lines describe the arrays per criterion; criterion 5 has one extra reference
  // array.
  Finish(resultFile, structures, outcome, [this](std::FILE* sf) {
    if (c_ == 1) std::fprintf(sf, "1st array: resemblance for environmental structure.\nThe following ");
    if (c_ >= 1 && c_ <= 3) {
      std::fprintf(sf, "%lld sets of 2 arrays at each iteration are: ", static_cast<long long>(total_));
      std::fprintf(sf, "First, a matrix with %d communities x increasing number of CST groups.\n", n_);
      std::fprintf(sf, "Second, the upper half %d x %d community resemblance matrix.\n", n_, n_);
    }
    if (c_ == 5)
      std::fprintf(sf, "The %lld arrays refer to resemblances at level 1 and then at each iteration.\n",
                   static_cast<long long>(total_ + 1));
    if (c_ == 8)
      std::fprintf(sf, "The matrices have %d communities by variable number of groups of CSTs at each one of %lld "
                       "iterations\n", n_, static_cast<long long>(total_));
  });
  outcome.stepBest = stepValues;
  outcome.stepGroups = stepGroups;
  return outcome;
}

// Backward elimination by community redundancy on a fixed number of groups
// of CSTs.
OrderSearchOutcome OrderSearch::RunRedundancyPolythetic() {
  // Backward elimination: at each level one more trait is left out, each kept trait is tried as
  // the one left out, and the resemblance of the remaining CSTs, cut into the fixed number of
  // groups, is correlated with the reference.
  OrderSearchOutcome outcome;
  std::optional<SafeFileWriter> structures = Begin(outcome);
  HandleEventInfoWhere("CharRanking");
  AllocateClusters();
  SafeFileWriter resultFile = OpenResultFile();
  std::FILE* fp = resultFile.fp();
  // Per level (index = level): the best value and its number of groups.
  std::vector<int> levelGroups(static_cast<std::size_t>(nch_), 0);
  // Index 0 is the all-traits level, which is never searched and is filled after the loop.
  std::vector<double> levelValues(static_cast<std::size_t>(nch_), -DBL_MAX);
  WriteClusterSummary(fp, levelGroups, levelValues, true);
  std::fprintf(fp, "\nThe traits listed above (1st line) are ordered by decreasing rank.\n");
  std::fprintf(fp, "The number of CST groups, with CSTs defined by the traits cumulative from left to right, is "
                   "listed on the 2nd line (maximum number of groups examined (except when qualitative): %d).\n",
               s_.redundancyTypes);
  std::fprintf(fp, "The 3rd line contains the corresponding optimal evaluation function.\n");
  std::fprintf(fp, "\n\n");
  WriteClusterHeader(fp, true);

  const int digits = s_.print.digits;
  for (int j = 0; j < nch_; ++j) order_[j] = j + 1;
  bool first = true;
  for (int i = 1; i < nch_; ++i) {
    // Level i keeps positions 0 to k - 1; position k holds the candidate left out.
    const int k = nch_ - i;
    double& best = levelValues[static_cast<std::size_t>(i)];
    bestOrder_ = order_;
    bool improved = false;
    // Swapping k with each m from k down to 0 brings every kept trait to position k once, as the
    // forward swaps do.
    for (int m = k; m >= 0; --m) {
      Progress();
      std::swap(order_[k], order_[m]);
      work_.Restore(order_.data());
      hier_ = work_.Build(i + 1);
      // The run's first candidate also builds the all-traits reference in D_[0], before its own
      // level is evaluated.
      if (first) RedundancyReference(0);
      first = false;
      const int c = Dendrogram(i);
      // The fixed number of groups is clamped to 1..c; the one-trait level whose type code is 2
      // takes all its CSTs instead.
      int g = std::max(1, std::min(c, s_.redundancyTypes));
      if (i == nch_ - 1 && work_.types[0] == 2) g = c;
      GroupedResemblance(i, g, false, 1);
      // Redundancy is the correlation of the candidate's resemblance in D_[1] with the reference
      // in D_[0].
      const double v = RoundDigit(CommunityCorr(n_, D_[0].get(), D_[1].get()), 6);
      PrintValueWide(fp, digits + 6, digits, v);
      std::fprintf(fp, "\t%d groups\t%-2s  \t", g, Label(order_[k]));
      for (int j = 0; j < k; ++j) std::fprintf(fp, "%-2s\t", Label(order_[j]));
      std::fprintf(fp, "\n");
      if (v > best) {
        best = v;
        levelGroups[static_cast<std::size_t>(i)] = g;
        bestOrder_ = order_;
        improved = true;
        // The improving candidate's matrix moves to slot 2; slot 1 then holds a buffer the next
        // candidate overwrites.
        std::swap(D_[1], D_[2]);
      }
    }
    // The next level starts from the best order, so the best left-out trait sits at position k,
    // outside the positions still kept.
    order_ = bestOrder_;
    // The best candidate's resemblance is the reference of the next level.
    if (improved) std::swap(D_[0], D_[2]);
  }
  hier_ = TraitHierarchy();
  WriteElapsedTime(ctx_, fp);
  // All traits compared with themselves correlate 1, so level 0 gets 1 and the fixed number of
  // groups without an evaluation.
  levelValues[0] = 1;
  levelGroups[0] = s_.redundancyTypes;
  // Listed from one trait kept (level nch - 1) to all traits (level 0).
  std::reverse(levelValues.begin(), levelValues.end());
  std::reverse(levelGroups.begin(), levelGroups.end());
  std::rewind(fp);
  WriteClusterSummary(fp, levelGroups, levelValues, false);
  Finish(resultFile, structures, outcome, [this](std::FILE* sf) {
    std::fprintf(sf, "The %lld arrays refer to resemblances at level 1 and then at each iteration.\n",
                 static_cast<long long>(total_));
  });
  outcome.stepBest = levelValues;
  outcome.stepGroups = levelGroups;
  return outcome;
}

}  // namespace

namespace {

// Checks the settings first, so a refused search neither allocates its matrices nor opens files;
// the reason goes to out and into the outcome.
template <class Run>
OrderSearchOutcome RunUnlessRefused(OrderSearchKind kind, const RankingSettings& s, const CommunityDataView& d,
                                    const OrderSearchInput& in, Run run) {
  const std::string reason = OrderSearchRefusal(kind, s, d, in);
  if (!reason.empty()) {
    std::fprintf(out, kOrderRefusalFormat, reason.c_str());
    OrderSearchOutcome refused;
    refused.refusal = reason;
    return refused;
  }
  OrderSearch search(s, d, in);
  return run(search);
}

}  // namespace

// Each entry point pairs one refusal kind with one OrderSearch run.
OrderSearchOutcome ChOrderSearchClusterCSTs(const RankingSettings& s, const CommunityDataView& d,
                                            const OrderSearchInput& in) {
  return RunUnlessRefused(OrderSearchKind::kClusterCSTs, s, d, in, [](OrderSearch& o) { return o.RunClusterCSTs(); });
}

OrderSearchOutcome ChOrderRedundancyPolythetic(const RankingSettings& s, const CommunityDataView& d,
                                               const OrderSearchInput& in) {
  return RunUnlessRefused(OrderSearchKind::kRedundancyPolythetic, s, d, in,
                          [](OrderSearch& o) { return o.RunRedundancyPolythetic(); });
}

OrderSearchOutcome ChOrderSearch(const RankingSettings& s, const CommunityDataView& d, const OrderSearchInput& in) {
  return RunUnlessRefused(OrderSearchKind::kStepwise, s, d, in, [](OrderSearch& o) { return o.Run(); });
}

OrderSearchOutcome ChOrderSearchAll(const RankingSettings& s, const CommunityDataView& d, const OrderSearchInput& in) {
  return RunUnlessRefused(OrderSearchKind::kAll, s, d, in, [](OrderSearch& o) { return o.RunAll(); });
}
