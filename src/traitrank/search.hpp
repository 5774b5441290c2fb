// The trait-subset search ("ranking traits"): every subset of the traits
// whose size lies between nMinTraitsChRank and nMaxTraitsChRank is evaluated
// by one criterion, and the best subsets are written to the result file
// whichChorder (and, with the preference saveStruct 'y', the intermediate
// matrices to the structures file, the session name followed by "Str.txt").
//
// The driver RunTraitSubsetSearch does what every criterion shares: start,
// counting, enumeration with PermuteArray, the weight filter, the best of
// each subset over its numbers of types, the best per size and the top list
// (ranking_table.hpp), the report header, the line per size, the final
// tables and the end. A criterion object says how it compares (signed or by
// magnitude), prepares what stays fixed over the search (the ecosystem
// resemblance, the community matrices, the per-trait partial similarities),
// writes its settings lines and its top-list heading, and evaluates one
// subset, offering one value per number of types.
//
// Conventions
// - The driver and the criteria read the search's context: the settings
//   record the ranking dialogs fill and the view of the data set
//   (traitrank/ranking_settings.hpp). They write no session state: the
//   context keeps the refreshed trait ranges and the start time, and the
//   search returns which files it wrote (RankingOutcome). The best
//   kKeptSubsets (100) subsets are kept.
// - Trait numbers in the permutation array and in kept subsets count from 1
//   (subset order); the selection flags and trait indices count from 0 (trait
//   order).
// - Subset sizes are taken within 1..nch; subset counts and the running
//   number are exact 64-bit integers. A criterion on T alone
//   (UsesTraitAveragesOnly) enumerates and counts the subsets of the traits
//   that enter T and vary (neither nominal nor without variation over the
//   OTUs present: TraitsOfTWithoutVariation); no search enumerates a trait
//   without any value.
//   A size asked beyond the traits enumerated has no subset.
// - A NaN criterion value prints as "NA" and never enters a best. A size
//   without a subset of a value is named in words (WriteSizeWithoutValue):
//   the start value of a comparison is never printed. Where subsets have
//   values but none beats the start (0 when magnitudes are ranked), the
//   words say that none is above 0.
// - Writes to the result and structures files are checked at every flush
//   (after each size) and at the close: a failure raises recovery code 3. A
//   file that cannot be opened raises code 4 after fopenck's message. Every
//   file goes to a temporary file first (base/safe_writer.hpp): the old
//   files are replaced only when the search ends well, and stay whole when
//   it fails or is interrupted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/missing.hpp"
#include "traitrank/ranking_settings.hpp"
#include "traitrank/ranking_table.hpp"

inline constexpr int kKeptSubsets = 100;  // nKeepTrack

// Of a listed subset: the pairs of the OTUs it types that no trait of it
// compares, whose resemblance then takes the mean of the others
// (FillUndefinedPairs), and all the pairs of the OTUs it types.
struct OtuPairGaps {
  int undefined = 0;
  long long pairs = 0;
};

// What a criterion sees of one subset.
struct TraitSubset {
  int size = 0;                   // k
  const int* permutation = nullptr;  // nch trait numbers from 1: the k of the subset first, ascending
  const int* selected = nullptr;     // nch flags in trait order: 1 for the subset's traits
  const int* traits = nullptr;       // the k trait indices from 0, ascending
};

// Where the evaluation writes.
struct SearchOutput {
  std::FILE* result = nullptr;      // open from the report header on
  std::FILE* structures = nullptr;  // null unless saveStruct is 'y'
  bool intermediate = false;        // printRankIntermedResults is 'y'
};

// The best value of one subset over its numbers of types: a value replaces
// the current one only when it beats it strictly, so that among equal values
// the smallest number of types stays.
class SubsetBest {
 public:
  explicit SubsetBest(RankMode mode) : mode_(mode) { Reset(); }
  void Reset();
  void Offer(double value, int groups);
  double value() const { return value_; }
  int groups() const { return groups_; }
  // Whether a value (not NaN) was offered, beating the start value or not.
  bool valued() const { return valued_; }

 private:
  RankMode mode_;
  double value_ = 0;
  int groups_ = 0;
  bool valued_ = false;
};

// The subset sizes of the search, kMin..kMax (within 1..nch).
struct SizeRange {
  int kMin = 1;
  int kMax = 0;
};

class RankCriterion {
 public:
  explicit RankCriterion(RankingContext& context) : ctx(context) {}
  virtual ~RankCriterion() = default;
  virtual RankMode Mode() const = 0;
  // Everything that stays fixed over the search (ecosystem resemblance,
  // community matrices, trait matrix, partial similarities) and its
  // structures-file blocks. Runs before the result file is opened.
  virtual void Prepare(const SearchOutput& out) = 0;
  // The criterion's settings lines of the report header, the trait line
  // (WriteTraitLine) among them.
  virtual void WriteSettings(std::FILE* fp) = 0;
  // Whether the heading of the intermediate lines follows the settings.
  virtual bool HasIntermediateHeading() const { return true; }
  // Whether the value depends on T (the community means) alone: T leaves the
  // nominal traits out, and the statistics on T the traits that do not vary
  // over the OTUs present, so the search enumerates, counts and lists the
  // subsets of the other traits only (each T once), and the settings name
  // the traits left out (WriteTraitsLeftOutOfT).
  virtual bool UsesTraitAveragesOnly() const { return false; }
  // Whether the value leaves out the OTUs without a value for any trait of
  // the subset (they cannot be typed, nor enter T): the lists of the result
  // file then say how many each listed subset left out (WriteOtusLeftOut).
  virtual bool LeavesOutUntypedOtus() const { return false; }
  // For a listed subset, when the value reads the resemblance S between the
  // OTUs it types: the pairs of them S left undefined (given the mean of the
  // others), which the lists of the result file count (WriteOtusLeftOut).
  // None (the default) when the value does not read S.
  virtual OtuPairGaps UndefinedOtuPairs(const RankingTable::Entry&) { return {}; }
  // Whether the line per size names the number of types of its best subset
  // ("Ranking criterion value, groups and optimal subset with %d traits: ").
  virtual bool SizeLineShowsGroups() const { return false; }
  // The heading of the top list.
  virtual void WriteTopListHeading(std::FILE* fp);
  // Evaluates one subset: offers each value (one per number of types) to
  // `best` and writes the intermediate lines and structures blocks.
  virtual void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) = 0;

  // A worker's criterion of the same kind and settings in `context` (a copy
  // of this one's context once this one is prepared): it reads what this one
  // prepared (its prepared record, built once and handed to every worker as
  // const) and its Prepare, which the search runs without files on the
  // worker that uses it, makes only what one subset writes. The subsets are
  // then evaluated on several threads, each copy seeing an increasing run of
  // subsets (not every one). Null (the default) keeps the search on one
  // thread; so do intermediate lines and a structures file, which Evaluate
  // writes.
  virtual std::unique_ptr<RankCriterion> WorkerCopy(RankingContext&) const { return nullptr; }
  // For the pool's memory rule, known before Prepare: the bytes a worker's
  // copy holds of its own once prepared (what one subset writes; the
  // criterion itself holds as much), and the bytes of the prepared record
  // every worker reads. 0 (the default) takes the search's estimate, which allows for
  // matrices between communities per worker.
  virtual std::uint64_t WorkerBytes() const { return 0; }
  virtual std::uint64_t SharedBytes() const { return 0; }

  // The file that takes the structures blocks in place of the session's
  // structures file (opened in the current folder), or null for that file.
  virtual const char* IntermediateFileName() const { return nullptr; }
  // Written first into the result file, before the version line (a block
  // that the end of the report writes over).
  virtual void BeginReport(std::FILE*, const SizeRange&) {}
  // The line after each size (step 9): by default the best value and its
  // labels, or "none".
  virtual void WriteSizeLine(std::FILE* fp, int k, const RankingTable& table);
  // The final tables (step 10): by default the top-list heading, the top
  // list and the table per size.
  virtual void WriteFinalTables(std::FILE* fp, const RankingTable& table, const SizeRange& sizes);
  // The end of the report (step 11): by default an empty line and the
  // elapsed time. The file is closed (checked) afterwards.
  virtual void WriteEnd(std::FILE* fp, const RankingTable& table, const SizeRange& sizes);

  RankingContext& ctx;
};

// Runs the search with the criterion in its context (see the top of this
// header). With fewer than 2 communities (of those holding some OTU) it
// prints the refusal (PrintTooFewCommunities) on the console stream `out`
// and returns without writing anything (outcome.ran false). The subsets
// are enumerated and offered to the kept lists in order on the calling
// thread and evaluated by the workers of `pool` (base/parallel_permutations.hpp;
// the one-argument form: the process's pool) where the criterion allows it,
// so the result files are the same for any number of workers.
class WorkerPool;
RankingOutcome RunTraitSubsetSearch(RankCriterion& criterion);
RankingOutcome RunTraitSubsetSearch(RankCriterion& criterion, WorkerPool& pool);
// While an object of this class lives, the one-argument form started on the
// same thread uses `pool` (a test runs a whole ranking at several worker
// counts in one process).
class SearchPoolScope {
 public:
  explicit SearchPoolScope(WorkerPool& pool);
  ~SearchPoolScope();
  SearchPoolScope(const SearchPoolScope&) = delete;
  SearchPoolScope& operator=(const SearchPoolScope&) = delete;

 private:
  WorkerPool* saved_;
};

// The largest subset size a search of the data can give a value: the
// number of traits it enumerates (every trait with some value; with
// `averagesOnly`, for the criteria on T alone, those that enter T and vary),
// counting only those of positive weight with `weightedOnly`. The ranking
// dialog asks the sizes up to it.
int RankableTraitCount(const CommunityDataView& data, bool averagesOnly, bool weightedOnly);

inline constexpr char kTooFewCommunitiesText[] = "\nTrait ranking needs at least 2 communities.\n";
// False when the data have fewer than 2 communities: the ranking handler
// then prints kTooFewCommunitiesText and shows the community menu again
// before asking anything.
bool ChRankHasEnoughCommunities(const CommunityDataView& data);
// The refusal of a search that has `holding` communities holding some OTU
// among the data's `dataCommunities`: kTooFewCommunitiesText and, when
// communities were left out for holding no OTU, a line saying how many hold
// one (the others hold none).
void PrintTooFewCommunities(std::FILE* fp, int holding, int dataCommunities);

// ---- report pieces shared by the criteria ----------------------------------

// The labels of the subset's traits, each with `format` ("%-2s\t" or "%s\t").
void PrintSubsetLabels(const RankingContext& ctx, std::FILE* fp, const TraitSubset& subset,
                       const char* format = "%-2s\t");
// The labels of a kept entry (trait numbers from 1), each "%-2s\t".
void PrintEntryLabels(const RankingContext& ctx, std::FILE* fp, const RankingTable::Entry& e);
// The elapsed-time line "Elapsed time: %g seconds\n" since the start of the
// search.
void WriteElapsedTime(const RankingContext& ctx, std::FILE* fp);
// Flushes a report stream and checks it: a failed write raises recovery
// code 3.
void FlushChecked(std::FILE* fp);
// True when OTU `otu` has a present value (not -999) for one of the `count`
// traits listed (indices from 0).
inline bool OtuHasValueIn(const CommunityDataView& data, int otu, const int* traits, int count) {
  for (int s = 0; s < count; ++s)
    if (!IsMissing(data.B[otu][traits[s]])) return true;
  return false;
}
// True when community `c` holds OTU `otu`: an abundance of W neither 0 nor
// -999.
inline bool CommunityHolds(const CommunityDataView& data, int c, int otu) {
  const float w = data.W[otu][c];
  return !IsMissing(w) && w != 0;
}
// True when community `c` holds some OTU (CommunityHolds) and every OTU it
// holds is left out (leftOut(otu) true): a community left without a typed
// OTU, which has no composition over the typed OTUs.
template <class LeftOut>
bool CommunityEmptied(const CommunityDataView& data, int c, LeftOut&& leftOut) {
  bool holds = false;
  for (int i = 0; i < data.nOTU; ++i) {
    if (!CommunityHolds(data, c, i)) continue;
    if (!leftOut(i)) return false;
    holds = true;
  }
  return holds;
}
// After the labels of a listed entry, when the subset leaves some OTU
// without a value for any of its traits: "OTUs left out (no value for any
// trait of the subset): %d", and when that leaves some community without an
// OTU, "\tCommunities left out (no OTU with a value for any trait of the
// subset): %d" (nothing otherwise). Then, when some pair of the OTUs kept
// has no trait in common (otuPairs, from the criterion's
// UndefinedOtuPairs), "OTU pairs without a trait in common, given the mean
// similarity of the others: %d of %lld". Then, when `statisticsOnT` (the first
// form: for the criteria whose statistics on T leave them out), the pairs of
// communities with no trait of T in common in the subset under the Mantel
// correlation, "Pairs of communities without a trait of T in common, left
// out of the statistics on DT: %d of %d", or with RV and Procrustes the
// communities without a value of T, "Communities without a value of T, left
// out of the statistics on T: %d of %d" (tab-separated; nothing when none).
void WriteOtusLeftOut(const RankingContext& ctx, std::FILE* fp, const RankingTable::Entry& e,
                      OtuPairGaps otuPairs = OtuPairGaps{});
void WriteOtusLeftOut(const RankingContext& ctx, std::FILE* fp, const RankingTable::Entry& e, bool statisticsOnT,
                      OtuPairGaps otuPairs = OtuPairGaps{});
// The line that stands for a size none of whose subsets has a value (none
// was evaluated, or every value was NA): "No subset with %d traits has a
// value.\n" ("1 trait" for a single trait). The lines per size and the
// tables per size write it where the size's best would be, so that no start
// value of a comparison is ever printed.
void WriteSizeWithoutValue(std::FILE* fp, int k, bool valued = false);
// "%-*.*g" of a best value found, "NA" for a NaN, "none" (left-aligned in the
// width) when nothing was found: a summary's cell of a size or step without
// a valued subset.
void PrintBestOrNone(std::FILE* fp, int width, int precision, double value, bool found);
// "%g" of the value, "NA" for a NaN.
void PrintValueG(std::FILE* fp, double value);
// "%-*.*g" of the value (width, precision), "NA" left-aligned in the width
// for a NaN.
void PrintValueWide(std::FILE* fp, int width, int precision, double value);
// "Traits that were considered:\n" and the labels of the traits of positive
// weight ("%-3s") and "\n" when some weight is exactly 0, else "All traits
// were considered.\n".
void WriteTraitLine(const RankingContext& ctx, std::FILE* fp);
// "Nominal traits left out of T:" and " %s" of each nominal trait of
// positive weight, "\n"; nothing when there is none.
void WriteNominalTraitsLeftOut(const RankingContext& ctx, std::FILE* fp);
// The settings lines of a criterion on T alone: WriteNominalTraitsLeftOut,
// then kTraitsWithoutVariationText and " %s" of each trait
// TraitsOfTWithoutVariation flags, "\n" (nothing when there is none).
inline constexpr char kTraitsWithoutVariationText[] =
    "Traits without variation over the OTUs present, left out of T:";
void WriteTraitsLeftOutOfT(const RankingContext& ctx, std::FILE* fp);
// "Traits without any value left out of the subsets:" and " %s" of each
// trait of positive weight that no OTU has a value of (nominal traits too
// unless `averagesOnly`, which leaves them out anyway), "\n"; nothing when
// there is none. The search enumerates no subset with such a trait.
void WriteTraitsWithoutAnyValue(const RankingContext& ctx, std::FILE* fp, bool averagesOnly);

// Test seams of the driver.
namespace traitrank_detail {
// The number of subsets of size k of n traits (0 outside 0..n or beyond
// int64), and the checked sum over kmin..kmax (saturating at INT64_MAX).
std::int64_t SubsetCount(int n, int k);
std::int64_t SubsetTotal(int n, int kmin, int kmax);
// True when the trait has a positive weight and no OTU has a value of it:
// it would join every subset at no cost.
bool TraitWithoutAnyValue(const CommunityDataView& data, int trait);
// Per trait (nTraits flags): 1 for a trait of positive weight that enters T
// (not nominal), has some value, and does not vary beyond rounding over the
// OTUs present in some community (TraitsOfTVarying; an OTU in no community
// decides nothing). T's statistics leave it out (a subset of such traits
// only has no value on T), so it adds nothing to a T.
std::vector<char> TraitsOfTWithoutVariation(const CommunityDataView& data);
// The trait indices (from 0, ascending) whose subsets can be evaluated:
// every trait, or with `averagesOnly` those that enter T and vary (neither
// nominal nor flagged by TraitsOfTWithoutVariation), but for the traits
// without any value; with `weightedOnly` only those of weight above 0 (the
// traits selected: a subset holding another one is never evaluated, so the
// search walks the subsets of these alone, in the same order).
std::vector<int> EnumeratedTraits(const CommunityDataView& data, bool averagesOnly, bool weightedOnly);
// The progress text "Iteration: %lld of %lld, Traits: %d".
std::string ProgressText(std::int64_t running, std::int64_t total, int k);
// Of the `made` bytes the preparation allocated (the prepared record and
// worker 0's state), of which `residentGrowth` became resident, the bytes the
// process holds already for the memory question, one worker's storage counted
// as `perWorker`: all of them but the pages not yet touched, of which at most
// one worker's storage counts as not held. Worker 0 touches its own
// storage as it evaluates; the record, read-only once prepared, never
// touches the pages it left untouched, which are never in what a memory group
// uses.
std::uint64_t HeldOfPrepared(std::uint64_t made, std::uint64_t residentGrowth, std::uint64_t perWorker);
// What a search that wanted more than one worker measured around its
// criterion's preparation: the bytes allocated and the resident growth; and
// the resident growth of worker 1's copy as it was prepared, and evaluated
// its first subset where it did so before the other workers started
// (`firstSubsetMeasured`), held beside them (0 where no copy was made).
struct PreparationMeasured {
  std::uint64_t made = 0, residentGrowth = 0, workerResident = 0;
  bool firstSubsetMeasured = false;
};
// While an object of this class lives, the searches run on its thread keep
// their preparations' measures in it.
class PreparationRecord {
 public:
  PreparationRecord();
  ~PreparationRecord();
  PreparationRecord(const PreparationRecord&) = delete;
  PreparationRecord& operator=(const PreparationRecord&) = delete;
  const std::vector<PreparationMeasured>& measured() const { return measured_; }

 private:
  std::vector<PreparationMeasured> measured_;
  std::vector<PreparationMeasured>* saved_;
};
// Where the memory holds every worker wanted at twice what one is counted
// for (the larger of the estimate and what worker 1's copy allocated as it
// was prepared), the search starts them all at once: what worker 1's first
// subset adds cannot overrun the memory, and is not measured alone. While an
// object of this class lives, the searches run on its thread measure it
// anyway, before the other workers start, as they do where the memory is
// tighter.
class FirstSubsetMeasured {
 public:
  FirstSubsetMeasured();
  ~FirstSubsetMeasured();
  FirstSubsetMeasured(const FirstSubsetMeasured&) = delete;
  FirstSubsetMeasured& operator=(const FirstSubsetMeasured&) = delete;

 private:
  bool saved_;
};
}  // namespace traitrank_detail
