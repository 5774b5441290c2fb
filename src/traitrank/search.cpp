#include "traitrank/search.hpp"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <ctime>
#include <exception>
#include <initializer_list>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "base/combinatorics.hpp"
#include "base/console.hpp"
#include "base/failed_write.hpp"
#include "base/file_access.hpp"
#include "base/parallel_permutations.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "functional/community_traits.hpp"
#include "functional/otu_similarity.hpp"
#include "functional/report_printing.hpp"
#include "functional/typed_otus.hpp"
#include "numeric/random.hpp"
#include "numeric/subsets.hpp"
#include "resemblance/partial_matrix_correlation.hpp"

namespace traitrank_detail {

std::int64_t SubsetCount(int n, int k) {
  if (n < 0 || k < 0 || k > n) return 0;
  const auto c = Binomial(n, k);
  return c ? *c : 0;
}

std::int64_t SubsetTotal(int n, int kmin, int kmax) {
  std::int64_t total = 0;
  for (int k = std::max(kmin, 0); k <= kmax && k <= n; ++k) {
    const auto c = Binomial(n, k);
    const std::int64_t add = c ? *c : INT64_MAX;
    if (total > INT64_MAX - add) return INT64_MAX;
    total += add;
  }
  return total;
}

bool TraitWithoutAnyValue(const CommunityDataView& data, int trait) {
  if (!data.B || data.nOTU < 1 || !(data.traitWeights[trait] > 0)) return false;
  for (int i = 0; i < data.nOTU; ++i)
    if (!IsMissing(data.B[i][trait])) return false;
  return true;
}

std::vector<char> TraitsOfTWithoutVariation(const CommunityDataView& data) {
  const int n = std::max(data.nTraits, 0);
  std::vector<char> out(static_cast<std::size_t>(n), 0);
  if (!data.B || data.nOTU < 1 || !data.traitWeights) return out;
  std::vector<int> ofT(static_cast<std::size_t>(n), 0), varying(static_cast<std::size_t>(n), 0);
  for (int j = 0; j < n; ++j)
    ofT[static_cast<std::size_t>(j)] = data.traitWeights[j] > 0 && !(data.traitTypes && data.traitTypes[j] == 2) &&
                                       !TraitWithoutAnyValue(data, j);
  const std::vector<char> reaches = OtusInSomeCommunity(data.nComm, data.nOTU, data.W, true);
  TraitsOfTVarying(data.nOTU, n, data.B, ofT.data(), data.W ? reaches.data() : nullptr, varying.data());
  for (std::size_t j = 0; j < out.size(); ++j) out[j] = ofT[j] == 1 && varying[j] != 1;
  return out;
}

std::vector<int> EnumeratedTraits(const CommunityDataView& data, bool averagesOnly, bool weightedOnly) {
  std::vector<int> traits;
  // With `averagesOnly` a trait that enters T without varying adds nothing
  // to a T: a subset with it is the T of the subset without it.
  const std::vector<char> constant = averagesOnly ? TraitsOfTWithoutVariation(data) : std::vector<char>();
  for (int j = 0; j < data.nTraits; ++j)
    if (!(averagesOnly && data.traitTypes && data.traitTypes[j] == 2) && !TraitWithoutAnyValue(data, j) &&
        !(averagesOnly && constant[static_cast<std::size_t>(j)]) &&
        !(weightedOnly && !(data.traitWeights && data.traitWeights[j] > 0)))
      traits.push_back(j);
  return traits;
}

std::string ProgressText(std::int64_t running, std::int64_t total, int k) {
  char text[96];
  std::snprintf(text, sizeof text, "Iteration: %" PRId64 " of %" PRId64 ", Traits: %d", running, total, k);
  return text;
}

}  // namespace traitrank_detail

int RankableTraitCount(const CommunityDataView& data, bool averagesOnly, bool weightedOnly) {
  return static_cast<int>(traitrank_detail::EnumeratedTraits(data, averagesOnly, weightedOnly).size());
}

using traitrank_detail::SubsetCount;
using traitrank_detail::SubsetTotal;

void SubsetBest::Reset() {
  value_ = RankStartValue(mode_);
  groups_ = 0;
  valued_ = false;
}

void SubsetBest::Offer(double value, int groups) {
  valued_ = valued_ || !std::isnan(value);
  if (!RankBeats(mode_, value, value_)) return;
  value_ = value;
  groups_ = groups;
}

void RankCriterion::WriteTopListHeading(std::FILE* fp) {
  std::fprintf(fp, "\n\nTrait subsets with maximum rank:\n%-*s\tSubset of traits\n", ctx.settings.print.digits + 6,
               "TRC");
}

bool ChRankHasEnoughCommunities(const CommunityDataView& data) { return data.nComm >= 2; }

void PrintTooFewCommunities(std::FILE* fp, int holding, int dataCommunities) {
  std::fputs(kTooFewCommunitiesText, fp);
  if (holding >= dataCommunities) return;
  if (holding <= 0)
    std::fprintf(fp, "None of the %d communities holds an OTU.\n", dataCommunities);
  else if (dataCommunities == 2)
    std::fputs("Only 1 of the 2 communities holds an OTU; the other holds none.\n", fp);
  else
    std::fprintf(fp, "Only 1 of the %d communities holds an OTU; the others hold none.\n", dataCommunities);
}

void PrintSubsetLabels(const RankingContext& ctx, std::FILE* fp, const TraitSubset& subset, const char* format) {
  for (int i = 0; i < subset.size; ++i) std::fprintf(fp, format, ctx.data.traitLabels[subset.traits[i]]);
}

void PrintValueG(std::FILE* fp, double value) {
  if (std::isnan(value)) std::fputs("NA", fp);
  else std::fprintf(fp, "%g", value);
}

void PrintValueWide(std::FILE* fp, int width, int precision, double value) {
  if (std::isnan(value)) std::fprintf(fp, "%-*s", width, "NA");
  else std::fprintf(fp, "%-*.*g", width, precision, value);
}

void WriteSizeWithoutValue(std::FILE* fp, int k, bool valued) {
  std::fprintf(fp, valued ? "No subset with %d %s has a value above 0.\n" : "No subset with %d %s has a value.\n", k,
               k == 1 ? "trait" : "traits");
}

void PrintBestOrNone(std::FILE* fp, int width, int precision, double value, bool found) {
  if (found) PrintValueWide(fp, width, precision, value);
  else std::fprintf(fp, "%-*s", width, "none");
}

void WriteTraitLine(const RankingContext& ctx, std::FILE* fp) {
  bool someZero = false;
  for (int j = 0; j < ctx.data.nTraits; ++j)
    if (ctx.data.traitWeights[j] == 0) someZero = true;
  if (!someZero) {
    std::fprintf(fp, "All traits were considered.\n");
    return;
  }
  std::fprintf(fp, "Traits that were considered:\n");
  for (int j = 0; j < ctx.data.nTraits; ++j)
    if (ctx.data.traitWeights[j] > 0) PrintLabelInRow(fp, ctx.data.traitLabels[j]);
  std::fprintf(fp, "\n");
}

void WriteTraitsWithoutAnyValue(const RankingContext& ctx, std::FILE* fp, bool averagesOnly) {
  PrintTraitsLeftOut(fp, "Traits without any value left out of the subsets:", ctx.data.nTraits, ctx.data.traitLabels,
                     [&](int j) {
                       return !(averagesOnly && ctx.data.traitTypes && ctx.data.traitTypes[j] == 2) &&
                              traitrank_detail::TraitWithoutAnyValue(ctx.data, j);
                     });
}

void WriteNominalTraitsLeftOut(const RankingContext& ctx, std::FILE* fp) {
  if (!ctx.data.traitTypes) return;
  PrintNominalTraitsLeftOut(fp, ctx.data.nTraits, ctx.data.traitLabels,
                            [&](int j) { return ctx.data.traitWeights[j] > 0 && ctx.data.traitTypes[j] == 2; });
}

void WriteTraitsLeftOutOfT(const RankingContext& ctx, std::FILE* fp) {
  WriteNominalTraitsLeftOut(ctx, fp);
  const std::vector<char> constant = traitrank_detail::TraitsOfTWithoutVariation(ctx.data);
  PrintTraitsLeftOut(fp, kTraitsWithoutVariationText, ctx.data.nTraits, ctx.data.traitLabels,
                     [&](int j) { return constant[static_cast<std::size_t>(j)] != 0; });
}

namespace {
// The files of the search under way, so that a failed write names its file.
std::vector<const SafeFileWriter*> gSearchFiles;

class SearchFilesNamed {
 public:
  explicit SearchFilesNamed(std::initializer_list<const SafeFileWriter*> files) {
    for (const SafeFileWriter* f : files)
      if (f) gSearchFiles.push_back(f);
  }
  ~SearchFilesNamed() { gSearchFiles.clear(); }
  SearchFilesNamed(const SearchFilesNamed&) = delete;
  SearchFilesNamed& operator=(const SearchFilesNamed&) = delete;
};
}  // namespace

void FlushChecked(std::FILE* fp) {
  if (!fp) return;
  if (std::fflush(fp) != 0 || std::ferror(fp)) {
    for (const SafeFileWriter* f : gSearchFiles)
      if (f->fp() == fp) NoteFailedWrite(f->destination());
    RaiseRecovery(kRecoverFailToPrint);
  }
}

void PrintEntryLabels(const RankingContext& ctx, std::FILE* fp, const RankingTable::Entry& e) {
  for (int i = 0; i < e.size; ++i) std::fprintf(fp, "%-2s\t", ctx.data.traitLabels[e.subset[i] - 1]);
}

namespace {

// The criteria whose statistics on T leave out the pairs DT does not define
// (Mantel), and those that leave out the communities without a value of T
// (RV and Procrustes).
bool LeavesOutPairsOfDT(int criterion) {
  switch (criterion) {
    case 9: case 10: case 12: case 13: case 14: case 15: case 17: case 19: case 20: case 22: case 23:
      return true;
    default:
      return false;
  }
}
bool LeavesOutCommunitiesWithoutT(int criterion) {
  switch (criterion) {
    case 9: case 10: case 17: case 19: case 20: case 22: case 23:
      return true;
    default:
      return false;
  }
}

// Of the subset's traits that enter T, which each community has a value of
// (a community holding OTUs none of which has a value of a trait has none,
// with trait averages and trait totals alike): the pairs of communities
// with no such trait in common, and the communities with none. Nothing is
// counted when every OTU has a value of each of those traits.
struct TGaps {
  int pairs = 0, communities = 0;
};
TGaps GapsOfT(const CommunityDataView& d, const std::vector<int>& traits) {
  TGaps gaps;
  std::vector<int> ofT;
  // A trait of T without variation among the OTUs that have it and reach a
  // community is left out (TraitsOfTVarying).
  std::vector<int> subset(static_cast<std::size_t>(std::max(d.nTraits, 0)), 0), varying(subset.size(), 0);
  for (int t : traits) subset[static_cast<std::size_t>(t)] = d.traitWeights[t] > 0 && !(d.traitTypes && d.traitTypes[t] == 2);
  // Without any that varies, T tells nothing (the subset has no value on T)
  // and every community counts.
  if (TraitsOfTVarying(d.nOTU, d.nTraits, d.B, subset.data(), OtusInSomeCommunity(d.nComm, d.nOTU, d.W, true).data(),
                       varying.data()) == 0)
    return TGaps{};
  for (int t : traits) {
    const bool entersT = varying[static_cast<std::size_t>(t)] == 1;
    bool lacking = false;
    for (int i = 0; i < d.nOTU && entersT && !lacking; ++i) lacking = IsMissing(d.B[i][t]);
    if (entersT) ofT.push_back(t);
    if (lacking) gaps.pairs = -1;
  }
  if (gaps.pairs == 0 || !d.W) return TGaps{};
  gaps.pairs = 0;
  // Each community's traits of T with a value, as bits.
  const std::size_t words = (ofT.size() + 63) / 64;
  std::vector<std::vector<std::uint64_t>> signatures;
  signatures.reserve(static_cast<std::size_t>(std::max(d.nComm, 0)));
  for (int c = 0; c < d.nComm; ++c) {
    std::vector<std::uint64_t> bits(words, 0);
    for (std::size_t a = 0; a < ofT.size(); ++a) {
      bool holds = false, valued = false;
      for (int i = 0; i < d.nOTU && !valued; ++i) {
        if (!CommunityHolds(d, c, i)) continue;
        holds = true;
        valued = !IsMissing(d.B[i][ofT[a]]);
      }
      if (valued || !holds) bits[a / 64] |= std::uint64_t{1} << (a % 64);
    }
    signatures.push_back(std::move(bits));
  }
  std::sort(signatures.begin(), signatures.end());
  std::vector<std::pair<std::vector<std::uint64_t>, int>> distinct;
  for (auto& b : signatures) {
    if (!distinct.empty() && distinct.back().first == b) ++distinct.back().second;
    else distinct.emplace_back(std::move(b), 1);
  }
  const auto disjoint = [words](const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    for (std::size_t w = 0; w < words; ++w)
      if (a[w] & b[w]) return false;
    return true;
  };
  for (std::size_t u = 0; u < distinct.size(); ++u) {
    const int nu = distinct[u].second;
    if (disjoint(distinct[u].first, distinct[u].first)) {
      gaps.communities += nu;
      gaps.pairs += nu * (nu - 1) / 2;
    }
    for (std::size_t v = u + 1; v < distinct.size(); ++v)
      if (disjoint(distinct[u].first, distinct[v].first)) gaps.pairs += nu * distinct[v].second;
  }
  return gaps;
}

}  // namespace

void WriteOtusLeftOut(const RankingContext& ctx, std::FILE* fp, const RankingTable::Entry& e, OtuPairGaps otuPairs) {
  // Criteria 14 and 15 take Mantel correlations whatever the measure.
  const int c = ctx.settings.criterion;
  const bool mantel = ctx.Mantel() || c == 14 || c == 15;
  WriteOtusLeftOut(ctx, fp, e, LeavesOutPairsOfDT(c) && (mantel || LeavesOutCommunitiesWithoutT(c)), otuPairs);
}

void WriteOtusLeftOut(const RankingContext& ctx, std::FILE* fp, const RankingTable::Entry& e, bool statisticsOnT,
                      OtuPairGaps otuPairs) {
  if (!ctx.data.B || e.size <= 0) return;
  std::vector<int> traits(static_cast<std::size_t>(e.size));
  for (int i = 0; i < e.size; ++i) traits[static_cast<std::size_t>(i)] = e.subset[i] - 1;
  std::vector<char> out(static_cast<std::size_t>(std::max(ctx.data.nOTU, 0)), 0);
  int leftOut = 0;
  for (int k = 0; k < ctx.data.nOTU; ++k) {
    out[static_cast<std::size_t>(k)] = !OtuHasValueIn(ctx.data, k, traits.data(), e.size);
    leftOut += out[static_cast<std::size_t>(k)];
  }
  const char* separator = "";
  int emptied = 0;
  if (leftOut > 0) {
    std::fprintf(fp, "OTUs left out (no value for any trait of the subset): %d", leftOut);
    separator = "\t";
    for (int c = 0; c < ctx.data.nComm && ctx.data.W; ++c)
      emptied += CommunityEmptied(ctx.data, c, [&out](int i) { return out[static_cast<std::size_t>(i)] != 0; });
    if (emptied > 0)
      std::fprintf(fp, "\tCommunities left out (no OTU with a value for any trait of the subset): %d", emptied);
  }
  if (otuPairs.undefined > 0) {
    std::fputs(separator, fp);
    std::fprintf(fp, kUndefinedOtuPairsFormat, otuPairs.undefined, otuPairs.pairs);
    separator = "\t";
  }
  if (!statisticsOnT) return;
  const TGaps gaps = GapsOfT(ctx.data, traits);
  const int n = std::max(ctx.data.nComm, 0);
  // The emptied communities, counted above, are not counted again.
  if (ctx.Mantel() || ctx.settings.criterion == 14 || ctx.settings.criterion == 15) {
    const CountAmongLeft pairs = PairsAmongCommunitiesLeft(n, emptied, gaps.pairs);
    if (pairs.count > 0)
      std::fprintf(fp,
                   "%sPairs of communities without a trait of T in common, left out of the statistics on DT: %d of "
                   "%d",
                   separator, pairs.count, pairs.of);
  } else {
    const CountAmongLeft communities = CommunitiesAmongLeft(n, emptied, gaps.communities);
    if (communities.count > 0)
      std::fprintf(fp, "%sCommunities without a value of T, left out of the statistics on T: %d of %d", separator,
                   communities.count, communities.of);
  }
}

void WriteElapsedTime(const RankingContext& ctx, std::FILE* fp) {
  std::fprintf(fp, "Elapsed time: %g seconds\n", std::difftime(std::time(nullptr), ctx.start));
}

void RankCriterion::WriteSizeLine(std::FILE* fp, int k, const RankingTable& table) {
  if (!table.FoundOfSize(k)) {
    WriteSizeWithoutValue(fp, k, table.ValuedOfSize(k));
    return;
  }
  const RankingTable::Entry e = table.BestOfSize(k);
  const bool groups = SizeLineShowsGroups();
  std::fprintf(fp,
               groups ? "Ranking criterion value, groups and optimal subset with %d traits: \t"
                      : "Ranking criterion value and optimal subset with %d traits: \t",
               k);
  PrintValueWide(fp, ctx.settings.print.digits + 6, ctx.settings.print.digits, e.value);
  std::fprintf(fp, "\t");
  if (groups) std::fprintf(fp, "%d groups\t", e.groups);
  PrintEntryLabels(ctx, fp, e);
  if (LeavesOutUntypedOtus()) WriteOtusLeftOut(ctx, fp, e, UndefinedOtuPairs(e));
  std::fprintf(fp, "\n");
}

void RankCriterion::WriteFinalTables(std::FILE* fp, const RankingTable& table, const SizeRange& sizes) {
  WriteTopListHeading(fp);
  for (int i = table.keep(); i >= 1; --i) {
    const RankingTable::Entry e = table.TopSlot(i);
    if (e.size <= 0) continue;
    PrintValueWide(fp, ctx.settings.print.digits + 6, ctx.settings.print.digits, e.value);
    std::fprintf(fp, "\t");
    PrintEntryLabels(ctx, fp, e);
    if (LeavesOutUntypedOtus()) WriteOtusLeftOut(ctx, fp, e, UndefinedOtuPairs(e));
    std::fprintf(fp, "\n");
  }
  std::fprintf(fp, "\n\nTrait subsets with maximum rank for each number of traits:\n%-*s\tSubset of traits\n",
               ctx.settings.print.digits + 6, "TRC");
  for (int k = sizes.kMin; k <= sizes.kMax; ++k) {
    if (!table.FoundOfSize(k)) {
      WriteSizeWithoutValue(fp, k, table.ValuedOfSize(k));
      continue;
    }
    const RankingTable::Entry e = table.BestOfSize(k);
    std::fprintf(fp, "%-13.*g\t", ctx.settings.print.digits, e.value);
    PrintEntryLabels(ctx, fp, e);
    if (LeavesOutUntypedOtus()) WriteOtusLeftOut(ctx, fp, e, UndefinedOtuPairs(e));
    std::fprintf(fp, "\n");
  }
}

void RankCriterion::WriteEnd(std::FILE* fp, const RankingTable&, const SizeRange&) {
  std::fprintf(fp, "\n");
  WriteElapsedTime(ctx, fp);
}

namespace {

// The progress text, formatted only when the progress line can be repainted.
class ProgressLine {
 public:
  void Show(std::int64_t running, std::int64_t total, int k) {
    running_ = running;
    total_ = total;
    k_ = k;
    if (ProgressDue()) Paint();
  }
  // At the end of the search: a line painted before the last subset drawn is
  // painted once more with it, so that it ends at the count of every subset
  // examined (the repaints fall where they are due, rarely on the last one).
  void End() {
    if (painted_ > 0 && painted_ != running_) Paint();
  }

 private:
  void Paint() {
    RepaintProgress(traitrank_detail::ProgressText(running_, total_, k_).c_str());
    painted_ = running_;
  }
  std::int64_t running_ = 0, total_ = 0;
  int k_ = 0;
  std::int64_t painted_ = 0;  // the count the line shows (0: not painted)
};

// The subsets of one size in the order of the driver
// (base/parallel_permutations.hpp): enumerated and filtered in order on the
// calling thread, evaluated by the workers (worker 0 with the criterion
// itself, the others with their copies), offered to the table in order, so
// that ties keep the enumeration order as on one thread.
class SubsetSteps final : public OrderedSteps {
 public:
  // `enumerated`: the traits (indices from 0, ascending) whose subsets are
  // drawn, of the n traits.
  SubsetSteps(RankCriterion& criterion, std::vector<std::unique_ptr<RankCriterion>>& copies, const SearchOutput& out,
              RankingTable& table, ProgressLine& progress, int n, std::vector<int> enumerated, int slots)
      : criterion_(criterion), copies_(copies), out_(out), table_(table), progress_(progress), n_(n),
        enumerated_(std::move(enumerated)), width_(static_cast<std::size_t>(n) + 1) {
    Slots(slots);
    enumeration_.assign(width_, 0);
  }
  // The arrangements of one batch (once the workers are known).
  void Slots(int slots) {
    best_.clear();
    for (int s = 0; s < slots; ++s) best_.emplace_back(criterion_.Mode());
    permutation_.assign(static_cast<std::size_t>(slots) * width_, 0);
    selected_.assign(static_cast<std::size_t>(slots) * width_, 0);
    traits_.assign(static_cast<std::size_t>(slots) * width_, 0);
    skip_.assign(static_cast<std::size_t>(slots), 0);
  }
  // The subsets of size k, `total` of the whole search, `running` so far;
  // the first `drawn` of them drawn already (the index of a run then counts
  // from them).
  void Size(int k, std::int64_t total, std::int64_t* running, std::int64_t drawn = 0) {
    k_ = k;
    total_ = total;
    running_ = running;
    drawn_ = drawn;
  }
  // Whether the subset in `slot` is left out by the weight filter (not
  // evaluated).
  bool Skipped(int slot) const { return skip_[static_cast<std::size_t>(slot)] != 0; }

  bool Draw(std::int64_t index, int slot) override {
    // 8a: enumeration.
    ++*running_;
    progress_.Show(*running_, total_, k_);
    const int m = static_cast<int>(enumerated_.size());
    if (PermuteArray(m, k_, enumeration_.data(), drawn_ + index == 0) == 0) return false;
    int* permutation = Row(permutation_, slot);
    int* selected = Row(selected_, slot);
    if (m == n_) {
      std::copy(enumeration_.begin(), enumeration_.end(), permutation);
    } else {
      // The chosen traits first, then every other trait, each run ascending.
      std::fill(selected, selected + width_, 0);
      for (int i = 0; i < k_; ++i) {
        const int t = enumerated_[static_cast<std::size_t>(enumeration_[i] - 1)];
        permutation[i] = t + 1;
        selected[t] = 1;
      }
      for (int t = 0, i = k_; t < n_; ++t)
        if (!selected[t]) permutation[i++] = t + 1;
    }
    // 8b: weight filter.
    std::fill(selected, selected + width_, 0);
    int flagged = 0;
    for (int i = 0; i < k_; ++i) {
      const int t = permutation[i] - 1;
      if (criterion_.ctx.data.traitWeights[t] > 0) {
        selected[t] = 1;
        ++flagged;
      }
    }
    skip_[slot] = flagged < k_;
    if (skip_[slot]) return true;
    int* traits = Row(traits_, slot);
    for (int i = 0; i < k_; ++i) traits[i] = permutation[i] - 1;
    return true;
  }
  void Evaluate(int worker, int slot) override {
    if (skip_[slot]) return;
    TraitSubset subset;
    subset.size = k_;
    subset.permutation = Row(permutation_, slot);
    subset.selected = Row(selected_, slot);
    subset.traits = Row(traits_, slot);
    // 8c to 8e.
    SubsetBest& best = best_[slot];
    best.Reset();
    if (worker == 0) criterion_.Evaluate(subset, out_, best);
    else copies_[worker]->Evaluate(subset, SearchOutput{}, best);
  }
  void Take(std::int64_t, int slot) override {
    if (skip_[slot]) return;
    // 8f and 8g.
    const SubsetBest& best = best_[slot];
    if (best.valued()) table_.NoteValued(k_);
    table_.OfferBestOfSize(k_, best.value(), best.groups(), Row(permutation_, slot));
    table_.OfferTopList(k_, best.value(), best.groups(), Row(permutation_, slot));
  }

 private:
  int* Row(std::vector<int>& v, int slot) { return v.data() + static_cast<std::size_t>(slot) * width_; }

  RankCriterion& criterion_;
  std::vector<std::unique_ptr<RankCriterion>>& copies_;
  const SearchOutput& out_;
  RankingTable& table_;
  ProgressLine& progress_;
  const int n_;
  const std::vector<int> enumerated_;
  const std::size_t width_;
  int k_ = 0;
  std::int64_t total_ = 0;
  std::int64_t* running_ = nullptr;
  std::int64_t drawn_ = 0;
  std::vector<int> enumeration_;  // the permutation array PermuteArray steps
  std::vector<int> permutation_, selected_, traits_;  // one row of n + 1 per slot
  std::vector<char> skip_;
  std::vector<SubsetBest> best_;
};

// Subsets per worker in one batch of the driver.
constexpr int kSubsetsPerWorker = 64;
// The subsets that repay a worker: its preparation (allocating and filling
// what one subset writes, the prepared record being shared) costs about as
// much as evaluating one subset, so a worker saves time from its second.
constexpr std::int64_t kSubsetsRepayingAWorker = 2;

// The bytes of one worker's copy of a criterion, for the pool's memory rule:
// about six matrices between communities (DE and its fixed side, DT, DX and
// work matrices) and the running sums of the subset distances (one per pair
// and leading trait); the community matrices beside them.
std::uint64_t SearchWorkerBytes(const CommunityDataView& d) {
  const std::uint64_t c = static_cast<std::uint64_t>(std::max(d.nComm, 0));
  const std::uint64_t n = static_cast<std::uint64_t>(std::max(d.nOTU, 0));
  const std::uint64_t t = static_cast<std::uint64_t>(std::max(d.nTraits, 0));
  return 8 * (c * c * 6 + c * c / 2 * (t + 1)) + 4 * c * (n + t);
}

// The test seam's record of the preparations measured on this thread.
thread_local std::vector<traitrank_detail::PreparationMeasured>* gPreparations = nullptr;
// The test seam that measures worker 1's first subset wherever a copy is made.
thread_local bool gFirstSubsetMeasured = false;

}  // namespace

namespace {
thread_local WorkerPool* gScopedSearchPool = nullptr;
}  // namespace

namespace traitrank_detail {
std::uint64_t HeldOfPrepared(std::uint64_t made, std::uint64_t residentGrowth, std::uint64_t perWorker) {
  const std::uint64_t untouched = made - std::min(made, residentGrowth);
  return made - std::min(untouched, perWorker);
}

PreparationRecord::PreparationRecord() : saved_(gPreparations) { gPreparations = &measured_; }
PreparationRecord::~PreparationRecord() { gPreparations = saved_; }

FirstSubsetMeasured::FirstSubsetMeasured() : saved_(gFirstSubsetMeasured) { gFirstSubsetMeasured = true; }
FirstSubsetMeasured::~FirstSubsetMeasured() { gFirstSubsetMeasured = saved_; }
}  // namespace traitrank_detail

SearchPoolScope::SearchPoolScope(WorkerPool& pool) : saved_(gScopedSearchPool) { gScopedSearchPool = &pool; }
SearchPoolScope::~SearchPoolScope() { gScopedSearchPool = saved_; }

RankingOutcome RunTraitSubsetSearch(RankCriterion& criterion) {
  return RunTraitSubsetSearch(criterion, gScopedSearchPool ? *gScopedSearchPool : WorkerPool::Shared());
}

RankingOutcome RunTraitSubsetSearch(RankCriterion& criterion, WorkerPool& pool) {
  HandleEventInfoWhere("RunTraitSubsetSearch");
  RankingContext& ctx = criterion.ctx;
  const RankingSettings& s = ctx.settings;
  RankingOutcome outcome;
  if (!ChRankHasEnoughCommunities(ctx.data)) {
    PrintTooFewCommunities(out, ctx.data.nComm,
                           ctx.communities ? ctx.communities->dataCommunities() : ctx.data.nComm);
    return outcome;
  }
  outcome.ran = true;
  // Step 1: start.
  ctx.start = std::time(nullptr);
  outcome.start = ctx.start;
  // Every file is written to a temporary file and replaces the old one only
  // when the search has ended well (CommitAll below).
  std::optional<SafeFileWriter> rndData;
  if (s.randomTests && s.saveRandomData) {
    outcome.randomDataOpened = true;
    rndData.emplace(s.folder + s.randomDataFile);
  }
  InitRndNumberGenerator(static_cast<unsigned long>(ctx.start));
  std::optional<SafeFileWriter> structures;
  if (s.saveStructures) {
    if (const char* intermediate = criterion.IntermediateFileName()) {
      structures.emplace(s.folder + intermediate);
    } else {
      outcome.structuresWritten = true;
      structures.emplace(s.folder + s.structuresFile);
    }
  }
  SearchOutput out;
  out.structures = structures ? structures->fp() : nullptr;
  out.intermediate = ctx.settings.printIntermediate;

  // Step 5 (counting, sizes within 1..nch), first: the workers depend on it.
  // Only the subsets of the traits selected (weight above 0) are walked and
  // counted: every other subset would be skipped by the weight filter, so a
  // wide trait table costs nothing for the traits it leaves out, and the
  // progress line counts the subsets examined.
  const int n = std::max(ctx.data.nTraits, 0);
  std::vector<int> enumerated = traitrank_detail::EnumeratedTraits(ctx.data, criterion.UsesTraitAveragesOnly(), true);
  const int m = static_cast<int>(enumerated.size());
  // The sizes asked (within 1..nch): a size beyond the m traits enumerated
  // has no subset, and its line says so.
  const int kMin = std::max(ctx.settings.minTraits, 1);
  const int kMax = std::min(ctx.settings.maxTraits, n);
  const std::int64_t total = SubsetTotal(m, kMin, std::min(kMax, m));

  // The workers: only when the criterion allows it and the evaluation
  // writes no lines, no more than the subsets repay and than the memory
  // holds. The criterion prepares first (steps 2 to 4: what every worker
  // reads, and worker 0's own); the question then counts what that really
  // holds, and each other worker's storage as the criterion estimates it or
  // as worker 1's copy really allocates it, the larger. Worker 1's copy is
  // made only where the estimate leaves room for it, and measured as it is
  // prepared. Where the memory holds every worker wanted at twice that
  // count, what the first subset adds to a worker cannot overrun it: every
  // worker starts at once. Elsewhere worker 1's copy is measured as it
  // evaluates the search's first subset too (which it then takes from worker
  // 0), before the others start: the search never holds more than the
  // workers it uses.
  int wanted = 1;
  const bool copiesAllowed = !out.intermediate && !out.structures && criterion.WorkerCopy(ctx);
  if (copiesAllowed)
    wanted = WorkersFor(total / kSubsetsRepayingAWorker + (total % kSubsetsRepayingAWorker != 0), pool.workers());
  const std::uint64_t beforePrepare = AllocatedBytes(), residentBefore = wanted > 1 ? ResidentBytes() : 0;
  criterion.Prepare(out);
  const std::uint64_t afterPrepare = AllocatedBytes(), residentAfter = wanted > 1 ? ResidentBytes() : 0;
  // One worker's copy as the criterion estimates it, formed wherever copies
  // are allowed, however many workers the pool has: the estimate may
  // allocate as it reads the data, and the question itself allocates
  // nothing, so a run that asks it and settles on one worker has allocated
  // what a run on one worker does, block for block, and fits wherever that
  // run fits (under an address-space limit too).
  const std::uint64_t own = copiesAllowed ? criterion.WorkerBytes() : 0;
  std::vector<std::unique_ptr<RankingContext>> contexts(1);
  std::vector<std::unique_ptr<RankCriterion>> copies(1);
  WorkerStorage storage;
  // What the prepared record and worker 0's state allocate, measured (worker
  // 0 among the workers), of which the process holds what
  // traitrank_detail::HeldOfPrepared says, one worker's storage counted as
  // the question then counts it. The workers share what it made but worker
  // 0's own state, which is what worker 1's copy allocates as it is prepared
  // (`ownPrepared`, 0 until it is measured: all of it then counts as
  // shared). A worker's storage beyond that (what its subsets make) is no
  // part of what the preparation made.
  const std::uint64_t made = afterPrepare > beforePrepare ? afterPrepare - beforePrepare : 0;
  const std::uint64_t growth = residentAfter > residentBefore ? residentAfter - residentBefore : 0;
  const auto countPrepared = [made, growth](WorkerStorage& st, std::uint64_t ownPrepared) {
    st.shared = made - std::min(made, ownPrepared);
    st.held = traitrank_detail::HeldOfPrepared(made, growth, st.PerWorker());
  };
  bool measuring = false;  // worker 1's copy made, its first subset not yet evaluated
  bool startAll = false;   // every worker starts without that subset measured
  std::uint64_t copyMade = 0, copyResident = 0;
  if (wanted > 1) {
    storage.wanted = wanted;
    storage.estimate = own > 0 ? own : SearchWorkerBytes(ctx.data);
    if (made > 0) {
      countPrepared(storage, 0);
    } else {
      storage.shared = own > 0 ? criterion.SharedBytes()
                               : 4 * static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0)) *
                                     static_cast<std::uint64_t>(std::max(ctx.data.nOTU, 0));
    }
    if (gPreparations) gPreparations->push_back({made, growth, 0});
    if (WorkersInMemoryAhead(storage, pool) >= 2) {
      const std::uint64_t before = AllocatedBytes(), residentBeforeCopy = ResidentBytes();
      try {
        contexts.push_back(std::make_unique<RankingContext>(ctx));
        std::unique_ptr<RankCriterion> copy = criterion.WorkerCopy(*contexts.back());
        if (copy) {
          copy->Prepare(SearchOutput{});
          copies.push_back(std::move(copy));
          measuring = true;
        }
      } catch (...) {
        // Not even one more worker fits: the search runs on one.
        if (!OutOfMemory(std::current_exception())) throw;
      }
      if (measuring) {
        const std::uint64_t after = AllocatedBytes(), residentNow = ResidentBytes();
        copyMade = after > before ? after - before : 0;
        copyResident = residentNow > residentBeforeCopy ? residentNow - residentBeforeCopy : 0;
        if (!gFirstSubsetMeasured) {
          // Each worker counted at twice its copy or the estimate: what its
          // first subset adds is counted, not measured.
          WorkerStorage counted = storage;
          counted.measured = copyMade;
          counted.unmeasured = std::max(storage.estimate, copyMade);
          if (made > 0) countPrepared(counted, copyMade);
          counted.held += std::min(copyMade, copyResident);
          startAll = WorkersInMemoryAhead(counted, pool) >= wanted;
          if (startAll) storage.unmeasured = counted.unmeasured;
        }
      } else {
        copies.resize(1);
        contexts.resize(1);
      }
    } else {
      // One worker: the question says so (its line), and nothing is made to
      // be measured.
      WorkersInMemory(storage, pool);
    }
  }

  // Step 6: keeping arrays.
  const RankMode mode = criterion.Mode();
  RankingTable table(mode, n, std::max(kMax, 0), kKeptSubsets);

  // Step 7: report header.
  SafeFileWriter result(s.folder + s.resultFile);
  std::FILE* fp = result.fp();
  out.result = fp;
  const SearchFilesNamed named{&result, structures ? &*structures : nullptr};
  const SizeRange sizes{kMin, kMax};
  criterion.BeginReport(fp, sizes);
  std::fprintf(fp, "%s\n\n", version);
  WriteReportBanner(fp, "TRAIT SUBSET OPTIMIZATION");
  std::fprintf(fp, "Session:        %s \n", s.sessionName.c_str());
  std::fprintf(fp, "Formatted data: %s \n", s.formattedDataFile.c_str());
  if (ctx.communities) ctx.communities->PrintLeftOut(fp);
  WriteTraitsWithoutAnyValue(ctx, fp, criterion.UsesTraitAveragesOnly());
  criterion.WriteSettings(fp);
  if (out.intermediate && criterion.HasIntermediateHeading())
    std::fprintf(fp, "\n%-*s\tTrait subset used:\n", ctx.settings.print.digits + 6, "TRC");

  // Step 8: loop over sizes.
  ProgressLine progress;
  std::int64_t running = 0;
  int workers = 1;
  SubsetSteps steps(criterion, copies, out, table, progress, n, std::move(enumerated), kSubsetsPerWorker);
  // Once worker 1's copy has evaluated its first subset (`failed`: it ran out
  // of memory there, and worker 0 evaluated the subset), or at once where
  // every worker starts (nothing evaluated yet), the question with what the
  // copy allocated decides the workers; the other copies, each in a copy of
  // the context as it then stands, prepare on their own workers.
  const auto decide = [&](bool failed, std::uint64_t firstMade, std::uint64_t resident) {
    measuring = false;
    if (!failed) {
      // Worker 1's copy is held as far as resident, no more than it
      // allocated (the first run of the code faults its pages in too).
      storage.measured = copyMade + firstMade;
      const std::uint64_t copyHeld = std::min(storage.measured, copyResident + resident);
      if (made > 0) countPrepared(storage, copyMade);
      storage.held += copyHeld;
      if (gPreparations && !gPreparations->empty()) gPreparations->back().workerResident = copyHeld;
      workers = std::min(WorkersInMemory(storage, pool), wanted);
    }
    if (failed || workers < 2) {
      workers = 1;
      copies.resize(1);
      contexts.resize(1);
      return;
    }
    for (int w = 2; w < workers; ++w) {
      contexts.push_back(std::make_unique<RankingContext>(ctx));
      std::unique_ptr<RankCriterion> copy = criterion.WorkerCopy(*contexts.back());
      if (!copy) break;
      copies.push_back(std::move(copy));
    }
    try {
      pool.Run(static_cast<int>(copies.size()), [&copies](int w) {
        if (w > 1) copies[static_cast<std::size_t>(w)]->Prepare(SearchOutput{});
      });
    } catch (...) {
      // More workers than fit after all: the two made so far.
      if (!OutOfMemory(std::current_exception())) throw;
      copies.resize(2);
      contexts.resize(2);
    }
    workers = static_cast<int>(copies.size());
    steps.Slots(workers * kSubsetsPerWorker);
  };
  if (startAll) decide(false, 0, 0);
  for (int k = kMin; k <= kMax; ++k) {
    const std::int64_t count = SubsetCount(m, k);
    std::int64_t drawn = 0;
    bool ended = false;
    steps.Size(k, total, &running);
    // While worker 1's copy is measured: one subset at a time on this
    // thread, in order, until one is evaluated.
    while (measuring && drawn < count) {
      if (!steps.Draw(drawn, 0)) {
        ended = true;
        break;
      }
      const bool evaluated = !steps.Skipped(0);
      bool failed = false;
      std::uint64_t firstMade = 0, resident = 0;
      if (evaluated) {
        const std::uint64_t before = AllocatedBytes(), residentBeforeFirst = ResidentBytes();
        try {
          steps.Evaluate(1, 0);
        } catch (...) {
          if (!OutOfMemory(std::current_exception())) throw;
          failed = true;
        }
        const std::uint64_t after = AllocatedBytes(), residentNow = ResidentBytes();
        firstMade = after > before ? after - before : 0;
        resident = residentNow > residentBeforeFirst ? residentNow - residentBeforeFirst : 0;
        if (failed) {
          copies.resize(1);
          steps.Evaluate(0, 0);
        }
      }
      steps.Take(drawn, 0);
      ++drawn;
      if (evaluated && gPreparations && !gPreparations->empty()) gPreparations->back().firstSubsetMeasured = true;
      if (evaluated) decide(failed, firstMade, resident);
    }
    if (!ended && drawn < count) {
      steps.Size(k, total, &running, drawn);
      RunOrdered({count - drawn, workers, workers * kSubsetsPerWorker, false}, steps, pool);
    }
    // Step 9: line per size.
    criterion.WriteSizeLine(fp, k, table);
    result.Flush();
    if (structures) structures->Flush();
  }

  progress.End();

  // Steps 10 and 11: final tables and end.
  criterion.WriteFinalTables(fp, table, sizes);
  criterion.WriteEnd(fp, table, sizes);
  CommitAll({&result, structures ? &*structures : nullptr, rndData ? &*rndData : nullptr});
  outcome.ranges = ctx.ranges;
  return outcome;
}
