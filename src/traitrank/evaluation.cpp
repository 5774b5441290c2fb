/*
 * Holds the shared steps of evaluating a trait subset. The ecosystem matrices E and DE (and C and
 * DC with a co-variable) are formed once per search, along with the composition W0 and the trait
 * matrix. For each subset, TypeBuilder types the OTUs, forms their resemblance S, clusters or
 * takes the user's partition, and pools U into X and DX. For each subset, TraitAverages forms the
 * community trait values T and their resemblance DT. The Prepared structures hold what the workers
 * share read-only, while each builder holds its own scratch, whose sizes Bytes and WorkerBytes
 * estimate. The structures blocks and header lines of the result files close the file.
 */
#include "traitrank/evaluation.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "base/option_text.hpp"
#include "base/progress.hpp"
#include "base/states.hpp"
#include "functional/community_resemblance.hpp"
#include "functional/community_traits.hpp"
#include "functional/missing_pattern_groups.hpp"
#include "functional/typed_otus.hpp"
#include "groups/belonging.hpp"
#include "groups/clustering.hpp"
#include "groups/sums_of_squares.hpp"
#include "resemblance/regression.hpp"
#include "numeric/totals.hpp"
#include "resemblance/adjustments.hpp"
#include "numeric/centring.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/ecosystem_dissimilarity.hpp"
#include "resemblance/gower.hpp"

// ---- step 2 -------------------------------------------------------------------

namespace {

// plain is true only for the single co-variable column, and for DE it is eco.covariable; the other
// three fields come straight from the data view and the settings.
EcosystemRule EcosystemRuleOf(const RankingContext& ctx, bool plain) {
  return EcosystemRule{ctx.data.envKind, ctx.data.envHasNominal, ctx.settings.doubleAbsence, plain};
}

// Process-wide counters, bumped with relaxed order, so they count events without ordering any
// other memory. A forming with a non-empty left-out list counts once as variables, and once more
// as distances when DE is formed; gSidesFixed grows only through CountSidesFixedAgain.
std::atomic<std::uint64_t> gVariablesFormed{0}, gDistancesFormed{0}, gSidesFixed{0};

}  // namespace

// Decided by EcosystemTakenAsIs under the rule without the plain flag.
bool EcosystemAsIs(const RankingContext& ctx) { return EcosystemTakenAsIs(EcosystemRuleOf(ctx, false)); }

namespace traitrank_detail {
// The three loads are separate, so while other threads are forming, the triple need not reflect a
// single moment.
EcosystemFormings EcosystemFormed() {
  return {gVariablesFormed.load(std::memory_order_relaxed), gDistancesFormed.load(std::memory_order_relaxed),
          gSidesFixed.load(std::memory_order_relaxed)};
}
void CountSidesFixedAgain() { gSidesFixed.fetch_add(1, std::memory_order_relaxed); }
}  // namespace traitrank_detail

// Convenience form: it uses a fresh work area on each call and always forms DE (distances true).
template <class TE, class TD>
void FormEcosystem(const RankingContext& ctx, EcosystemData<TE, TD>& eco, bool covariable,
                   const std::vector<int>& leftOut) {
  EcosystemOverWork<TE, TD> work;
  FormEcosystem(ctx, eco, covariable, leftOut, work, true);
}

// Storage is reallocated only when a size changes, so repeated calls on the same eco reuse their
// matrices. With distances false, only the variables over leftOut are formed and the function
// returns before DE, C and DC.
template <class TE, class TD>
void FormEcosystem(const RankingContext& ctx, EcosystemData<TE, TD>& eco, bool covariable,
                   const std::vector<int>& leftOut, EcosystemOverWork<TE, TD>& work, bool distances) {
  const int n = ctx.data.nComm;
  eco.covariable = covariable;
  // With a co-variable, the last environmental column is split off as C. For example, nEnv 5 gives
  // 4 variables in E, and C is taken from column 4; a negative nEnv clamps to 0 variables.
  eco.variables = eco.covariable ? ctx.data.nEnv - 1 : std::max(ctx.data.nEnv, 0);
  if (eco.E.rows() != n || eco.E.cols() != eco.variables) eco.E = OwnedMatrix<TE>(n, eco.variables);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < eco.variables; ++j) eco.E[i][j] = static_cast<TE>(ctx.data.E[i][j]);
  // Only formings that leave communities out are counted.
  if (!leftOut.empty()) {
    gVariablesFormed.fetch_add(1, std::memory_order_relaxed);
    if (distances) gDistancesFormed.fetch_add(1, std::memory_order_relaxed);
  }
  if (!distances) {
    EcosystemVariablesOver(n, eco.variables, eco.E.get(), ctx.data.envTypes.data(), EcosystemRuleOf(ctx, false),
                           leftOut, work);
    return;
  }
  if (eco.DE.rows() != n) eco.DE = OwnedMatrix<TD>(n, n);
  EcosystemDissimilarityOver(n, eco.variables, eco.E.get(), ctx.data.envTypes.data(), eco.DE.get(),
                             EcosystemRuleOf(ctx, eco.covariable), leftOut, work);
  // Without a co-variable, C and DC keep whatever they held before.
  if (!eco.covariable) return;
  if (eco.C.rows() != n) eco.C = OwnedMatrix<TE>(n, 1);
  if (eco.DC.rows() != n) eco.DC = OwnedMatrix<TD>(n, n);
  for (int i = 0; i < n; ++i) eco.C[i][0] = static_cast<TE>(ctx.data.E[i][ctx.data.nEnv - 1]);
  // The co-variable's type is read from envTypes when the list covers all nEnv columns; otherwise
  // type code 3 is used.
  int covariableType = std::ssize(ctx.data.envTypes) >= ctx.data.nEnv ? ctx.data.envTypes[ctx.data.nEnv - 1] : 3;
  // DC is formed over the single co-variable column with the plain rule, while DE above took the
  // rule with eco.covariable.
  EcosystemDissimilarityOver(n, 1, eco.C.get(), &covariableType, eco.DC.get(), EcosystemRuleOf(ctx, true), leftOut,
                             work);
}

// The three (E, D) precision pairings, for both overloads, are the only ones instantiated; any
// other pairing would fail to link.
template void FormEcosystem(const RankingContext&, EcosystemData<float, float>&, bool, const std::vector<int>&);
template void FormEcosystem(const RankingContext&, EcosystemData<float, double>&, bool, const std::vector<int>&);
template void FormEcosystem(const RankingContext&, EcosystemData<double, double>&, bool, const std::vector<int>&);
template void FormEcosystem(const RankingContext&, EcosystemData<float, float>&, bool, const std::vector<int>&,
                            EcosystemOverWork<float, float>&, bool);
template void FormEcosystem(const RankingContext&, EcosystemData<float, double>&, bool, const std::vector<int>&,
                            EcosystemOverWork<float, double>&, bool);
template void FormEcosystem(const RankingContext&, EcosystemData<double, double>&, bool, const std::vector<int>&,
                            EcosystemOverWork<double, double>&, bool);

// Always forms with no community left out. It prints only when a structures file is given: E alone
// is printed only with a co-variable, and communityWord is used only in the heading without one.
template <class TE, class TD>
void BuildEcosystem(const RankingContext& ctx, EcosystemData<TE, TD>& eco, std::FILE* structures,
                    const char* communityWord) {
  const int n = ctx.data.nComm;
  FormEcosystem(ctx, eco, Covariable(ctx), {});
  if (structures) {
    if (!eco.covariable) {
      std::fprintf(structures, "Resemblance matrix between %d %s based on %d environmental variables:\n", n,
                   communityWord, ctx.data.nEnv);
    } else {
      std::fprintf(structures,
                   "\nEnvironmental variables (%d communities in rows, by %d environmental variables in columns):\n",
                   n, eco.variables);
      PrintMatrixBlock(ctx, structures, n, eco.variables, eco.E.get());
      std::fprintf(structures, "\nResemblance matrix between %d communities based on %d environmental variables:\n",
                   n, eco.variables);
    }
    PrintResemblanceBlock(ctx, structures, n, eco.DE.get());
  }
  // The co-variable blocks need both a co-variable and a structures file.
  if (!eco.covariable || !structures) return;
  std::fprintf(structures, "\nCo-variable (%d units in rows, by %d co-variable in columns):\n", n, 1);
  PrintMatrixBlock(ctx, structures, n, 1, eco.C.get());
  std::fprintf(structures,
               "\nResemblance matrix between %d communities based on one (the last) environmental co-variable:\n",
               n);
  PrintResemblanceBlock(ctx, structures, n, eco.DC.get());
}

template void BuildEcosystem(const RankingContext&, EcosystemData<float, float>&, std::FILE*, const char*);
template void BuildEcosystem(const RankingContext&, EcosystemData<float, double>&, std::FILE*, const char*);
template void BuildEcosystem(const RankingContext&, EcosystemData<double, double>&, std::FILE*, const char*);

// One pass over each community's OTUs: the weighted traits that every OTU
// it holds so far lacks, narrowed OTU by OTU; the pass stops at an OTU
// lacking none of them (one with every weighted trait ends it at once), and
// no community is read where no OTU lacks a weighted trait.
std::vector<int> EmptiableCommunities(const RankingContext& ctx) {
  std::vector<int> out;
  const CommunityDataView& d = ctx.data;
  // Without W, B or trait weights, no community is reported.
  if (!d.W || !d.B || !d.traitWeights) return out;
  std::vector<int> weighted;
  // The weighted traits are those with a positive weight.
  for (int j = 0; j < d.nTraits; ++j)
    if (d.traitWeights[j] > 0) weighted.push_back(j);
  std::vector<char> lacking(static_cast<std::size_t>(std::max(d.nOTU, 0)), 0);
  bool any = false;
  // First marks each OTU missing some weighted trait, since only such OTUs can go untyped.
  for (int i = 0; i < d.nOTU; ++i)
    for (int j : weighted)
      if (IsMissing(d.B[i][j])) {
        lacking[static_cast<std::size_t>(i)] = 1;
        any = true;
        break;
      }
  // No OTU lacks a weighted trait, so no community can be emptied and the per-community pass is
  // skipped.
  if (!any) return out;
  std::vector<char> common(weighted.size());
  for (int c = 0; c < d.nComm; ++c) {
    // common[s] stays 1 while every held OTU seen so far lacks weighted trait s, and left counts
    // those traits. Example: with weighted traits {1,2,3}, OTU A lacking 1 and 2 leaves common
    // {1,2} and left 2; OTU B lacking only 2 then leaves {2} and left 1.
    std::fill(common.begin(), common.end(), 1);
    std::size_t left = weighted.size();  // the traits every OTU held so far lacks
    bool holds = false;
    for (int i = 0; i < d.nOTU && left > 0; ++i) {
      if (!CommunityHolds(d, c, i)) continue;
      holds = true;
      // A held OTU that lacks no weighted trait is typed by every subset, so the community can
      // never be emptied.
      if (!lacking[static_cast<std::size_t>(i)]) {
        left = 0;
        break;
      }
      for (std::size_t s = 0; s < weighted.size(); ++s)
        if (common[s] && !IsMissing(d.B[i][weighted[s]])) {
          common[s] = 0;
          --left;
        }
    }
    // A community holding no OTU is not listed. In the example above, the community is listed
    // because a subset made of trait 2 alone would empty it.
    if (holds && left > 0) out.push_back(c);
  }
  return out;
}

// Filters candidates_ to the communities whose held OTUs all have no value in the subset's traits.
// emptied_ is reused, so the returned reference stays valid only until the next call.
const std::vector<int>& SubsetEmptiedCommunities::Of(const TraitSubset& subset) {
  emptied_.clear();
  const auto untyped = [&](int i) { return !OtuHasValueIn(ctx.data, i, subset.traits, subset.size); };
  for (int c : candidates_)
    if (CommunityEmptied(ctx.data, c, untyped)) emptied_.push_back(c);
  return emptied_;
}

// ---- step 3 -------------------------------------------------------------------

namespace {
// W is stored OTU by community; this returns it with communities as rows, converted to TW. A null
// source reads the data view's W.
template <class TW>
OwnedMatrix<TW> TransposedW(const RankingContext& ctx, float** source) {
  float** w = source ? source : ctx.data.W;
  OwnedMatrix<TW> W(ctx.data.nComm, ctx.data.nOTU);
  for (int i = 0; i < ctx.data.nComm; ++i)
    for (int j = 0; j < ctx.data.nOTU; ++j) W[i][j] = static_cast<TW>(w[j][i]);
  return W;
}
}  // namespace

// W0 has communities in rows and OTUs in columns. Its rows are unit-summed only under
// unitTotalsForDivergence.
template <class TW>
void BuildCommunityMatrices(const RankingContext& ctx, OwnedMatrix<TW>& W0, float** source) {
  W0 = TransposedW<TW>(ctx, source);
  if (ctx.settings.unitTotalsForDivergence) UnitSumRowsAdjMV(ctx.data.nComm, ctx.data.nOTU, W0.get(), W0.get());
}

template void BuildCommunityMatrices(const RankingContext&, OwnedMatrix<float>&, float**);
template void BuildCommunityMatrices(const RankingContext&, OwnedMatrix<double>&, float**);

// ---- step 4 -------------------------------------------------------------------

void PrintTraitMatrixBlock(const RankingContext& ctx, std::FILE* structures, const char* heading, float** matrix) {
  if (!structures) return;
  std::fprintf(structures, heading, ctx.data.nOTU, ctx.data.nTraits);
  PrintMatrixBlock(ctx, structures, ctx.data.nOTU, ctx.data.nTraits, matrix);
  std::fprintf(structures, "\n");
}

// Unweighted traits (weight 0 or less) become 0 in every row; weighted traits keep their values,
// missing ones included.
OwnedMatrix<float> BuildTraitMatrix(const RankingContext& ctx) {
  OwnedMatrix<float> b(ctx.data.nOTU, ctx.data.nTraits);
  for (int i = 0; i < ctx.data.nOTU; ++i)
    for (int j = 0; j < ctx.data.nTraits; ++j) b[i][j] = ctx.data.traitWeights[j] > 0 ? ctx.data.B[i][j] : 0.0f;
  return b;
}

// ---- E2 and E3 ------------------------------------------------------------------

namespace {

// The OTUs (ascending) lacking a value of some weighted trait: the only ones
// a trait subset can leave untyped.
std::vector<int> OtusLackingAWeightedTrait(const RankingContext& ctx) {
  std::vector<int> otus;
  if (!ctx.data.B || !ctx.data.traitWeights) return otus;
  for (int i = 0; i < ctx.data.nOTU; ++i)
    for (int j = 0; j < ctx.data.nTraits; ++j)
      if (ctx.data.traitWeights[j] > 0 && IsMissing(ctx.data.B[i][j])) {
        otus.push_back(i);
        break;
      }
  return otus;
}

// With trait totals from W0 at unit totals, T follows the OTUs a subset types.
bool TotalsFollowTypedOtus(const RankingContext& ctx) {
  // In this case, TraitAverages rescales each community's totals per subset to the OTUs it types
  // (TotalsOverTypedOtus).
  return !ctx.settings.unitTotalsForConvergence && ctx.settings.unitTotalsForDivergence;
}

// S over n OTUs, the a-th being OTU row(a) of the partials (ascending).
template <class Row>
int SubsetGowerOverRows(const PartialSimilarityArray<float>& P, const int* traits, int count, const float* weights,
                        float** S, int n, Row row) {
  // Fills the diagonal and the upper triangle of S. A pair's value is the sum of its partials over
  // the subset's traits that compare it, divided by the sum of those traits' weights. For example,
  // partials 0.5 and 1.5 with weights 1 and 2 give 2/3. A pair with no such trait gets the missing
  // value and is counted.
  HandleEventInfoWhere("gower_similarityAverage");
  int undefined = 0;
  for (int i = 0; i < n; ++i) {
    S[i][i] = 1;
    for (int k = i + 1; k < n; ++k) {
      const float* pair = P.Pair(row(i), row(k));
      double sum = 0, divisor = 0;
      for (int c = 0; c < count; ++c) {
        const int j = traits[c];
        if (IsMissing(pair[j])) continue;
        sum += pair[j];
        divisor += weights[j];
      }
      // The sums are accumulated in double and rounded to float before the division.
      S[i][k] = divisor > 0 ? static_cast<float>(sum) / static_cast<float>(divisor) : kMissing<float>;
      undefined += !(divisor > 0);
    }
  }
  return undefined;
}

}  // namespace

// Covers every OTU of the partial array, with S indexed by OTU.
int SubsetGowerSimilarity(const PartialSimilarityArray<float>& P, const int* traits, int count,
                          const float* weights, float** S) {
  return SubsetGowerOverRows(P, traits, count, weights, S, P.otus(), [](int i) { return i; });
}

// S is indexed by position in rows, which lists the kept OTUs in ascending order.
int SubsetGowerSimilarity(const PartialSimilarityArray<float>& P, const int* traits, int count,
                          const float* weights, float** S, const std::vector<int>& rows) {
  return SubsetGowerOverRows(P, traits, count, weights, S, static_cast<int>(rows.size()),
                             [&rows](int a) { return rows[static_cast<std::size_t>(a)]; });
}

// Only these five fields are taken from the settings; the rest keep their defaults.
TypeOptions SessionTypeOptions(const RankingContext& ctx) {
  TypeOptions o;
  o.clusterMethod = ctx.settings.typeClusteringMethod;
  o.fuzzy = ctx.settings.fuzzy;
  o.minGroups = ctx.settings.minTypes;
  o.maxGroups = ctx.settings.maxTypes;
  o.reseOpt = ctx.settings.communityResemblance;
  return o;
}

int UserPartitionGroups(const RankingContext& ctx) {
  // 0 means no user partition: there are no OTUs, or otuTypes is shorter than nOTU. Otherwise the
  // result is the number of distinct labels.
  if (ctx.data.nOTU < 1 || std::ssize(ctx.data.otuTypes) < ctx.data.nOTU) return 0;
  return DistinctLabelCount(ctx.data.nOTU, ctx.data.otuTypes.data());
}

namespace {
// Whether a builder with these options forms S, and clusters.
bool TypesNeedS(const TypeOptions& o) {
  // S is needed for fuzzy belonging, for clustering, or when keepS asks for it.
  return o.fuzzy != FuzzyMode::kCrisp || o.clusterMethod != ClusteringMethod::kNone || o.keepS;
}
// Clamps negative counts to 0 before the byte arithmetic.
std::uint64_t Count(int n) { return static_cast<std::uint64_t>(std::max(n, 0)); }
}  // namespace

// This is the column count of U and X: every OTU when clustering, otherwise the user's groups, and
// at least 1.
std::uint64_t MostTypes(const RankingContext& ctx, const TypeOptions& options) {
  const bool clusters = options.clusterMethod != ClusteringMethod::kNone;
  return std::max<std::uint64_t>(clusters ? Count(ctx.data.nOTU) : Count(UserPartitionGroups(ctx)), 1);
}

// The read-only part shared by the workers' builders. It holds a copy of the user's labels, the
// range-scaled trait matrix (Euclidean) or the Gower partial array (the other resemblances), the
// present-entry product of W0, and the candidate OTUs. W0 is held as a pointer, so it must outlive
// every builder.
template <class TW>
TypeBuilderPrepared<TW>::TypeBuilderPrepared(const RankingContext& ctx, const TypeOptions& options, TW** W0,
                                             float** traitMatrix)
    : W0(W0) {
  const int n_ = std::max(ctx.data.nOTU, 0), c_ = std::max(ctx.data.nComm, 0);
  userGroups = UserPartitionGroups(ctx);
  if (userGroups > 0) {
    user = OwnedVector<int>(n_);
    for (int i = 0; i < n_; ++i) user[i] = ctx.data.otuTypes[i];
  }
  if (TypesNeedS(options)) {
    if (options.otuResemblance == OtuResemblance::kEuclidean) {
      scaledTraits = OwnedMatrix<float>(n_, ctx.data.nTraits);
      // The Euclidean path scales traitMatrix, while the Gower partials read the data view's B
      // together with ctx.ranges. The ranges must therefore be current (see RefreshRanges).
      RangeColsAdjMV(n_, ctx.data.nTraits, scaledTraits.get(), traitMatrix);
    } else {
      partials = PartialSimilarityArray<float>(n_, ctx.data.nTraits);
      gower_similarityPartial(ctx.data.nTraits, ctx.data.B, n_, partials, ctx.data.traitTypes, ctx.ranges.data(),
                              ctx.data.traitWeights, ctx.settings.doubleAbsence);
    }
  }
  product = PresentRowProduct<TW>(c_, n_, W0);
  // The candidates stay empty unless untyped OTUs are left out; even then, only OTUs lacking a
  // weighted trait are listed.
  if (options.leaveOutUntyped) candidates = OtusLackingAWeightedTrait(ctx);
}

// Byte estimate counting 4 bytes per int or float. For the Gower path it counts n(n+1)/2 pairs of
// t partials: for example, n 100 and t 10 add 4·5050·10 + 800 = 202800 bytes.
template <class TW>
std::uint64_t TypeBuilderPrepared<TW>::Bytes(const RankingContext& ctx, const TypeOptions& options) {
  const std::uint64_t c = Count(ctx.data.nComm), n = Count(ctx.data.nOTU), t = Count(ctx.data.nTraits);
  std::uint64_t bytes = 4 * n + 4 * (c * n + c + 1) + 4 * n;  // partition, the product's lists, candidates
  if (TypesNeedS(options))
    bytes += options.otuResemblance == OtuResemblance::kEuclidean ? 4 * n * t : 4 * (n * (n + 1) / 2) * t + 8 * n;
  return bytes;
}

// Builds its own prepared part and hands it to the owning constructor.
template <class TW>
TypeBuilder<TW>::TypeBuilder(const RankingContext& ctx, const TypeOptions& options, TW** W0, float** traitMatrix)
    : TypeBuilder(ctx, options, std::make_unique<const TypeBuilderPrepared<TW>>(ctx, options, W0, traitMatrix)) {}

// Delegates first with a reference to *owned; the pointee does not move when ownership passes to
// owned_ afterwards, so the reference stays valid.
template <class TW>
TypeBuilder<TW>::TypeBuilder(const RankingContext& ctx, const TypeOptions& options,
                             std::unique_ptr<const TypeBuilderPrepared<TW>> owned)
    : TypeBuilder(ctx, options, *owned) {
  owned_ = std::move(owned);
}

// Allocates everything for all n_ OTUs once, so the per-subset calls do not allocate. cacheable_
// holds for a crisp user partition, whose types then depend only on g.
template <class TW>
TypeBuilder<TW>::TypeBuilder(const RankingContext& ctx, const TypeOptions& options,
                             const TypeBuilderPrepared<TW>& prepared)
    : ctx(ctx), options_(options), prepared_(prepared), n_(std::max(ctx.data.nOTU, 0)),
      c_(std::max(ctx.data.nComm, 0)), W0_(prepared.W0), partials_(prepared.partials),
      scaledTraits_(prepared.scaledTraits), user_(prepared.user), candidates_(prepared.candidates),
      product_(prepared.product) {
  typed_ = n_;
  const bool clusters = options_.clusterMethod != ClusteringMethod::kNone;
  const bool needS = TypesNeedS(options_);
  userGroups_ = prepared.userGroups;
  cacheable_ = options_.fuzzy == FuzzyMode::kCrisp && !clusters;
  needS_ = needS;
  if (needS) S_ = OwnedMatrix<float>(n_, n_);
  // U and X get MostTypes' column count, at least 1.
  const int columns = clusters ? std::max(n_, 1) : std::max(userGroups_, 1);
  partition_ = OwnedVector<int>(n_);
  if (clusters) {
    mono_ = OwnedVector<int>(n_);
    cut_ = OwnedVector<int>(n_);
    if (!options_.clusterAllOtus) Sm_ = OwnedMatrix<float>(n_, n_);
    if (options_.clusterMethod == ClusteringMethod::kSumOfSquares) Sq_ = OwnedMatrix<float>(n_, n_);
    // A hierarchy of n objects has n-1 merges. Each record points to its own row of n_ ints in
    // members_.
    const int records = std::max(n_ - 1, 0);
    records_ = std::make_unique<clusterReport[]>(static_cast<std::size_t>(records));
    members_.assign(static_cast<std::size_t>(records) * static_cast<std::size_t>(n_), 0);
    for (int r = 0; r < records; ++r)
      records_[r] = clusterReport{0,       0,       0,       members_.data() + static_cast<std::size_t>(r) * n_,
                                  0,       0,       0,       nullptr,
                                  nullptr, nullptr, nullptr};
  }
  U_ = OwnedMatrix<double>(n_, columns);
  X_ = OwnedMatrix<double>(c_, columns);
  if (options_.communityResemblance) DX_ = OwnedMatrix<double>(c_, c_);
  // The kept-OTU lists are reserved only when some subset can leave OTUs out.
  if (!candidates_.empty()) {
    kept_.reserve(static_cast<std::size_t>(n_));
    keptW0Otus_.reserve(static_cast<std::size_t>(n_));
    leftOut_.assign(static_cast<std::size_t>(n_), 0);
    keptTraits_.assign(static_cast<std::size_t>(n_), nullptr);
    if (scaledTraits_.get()) keptScaled_.assign(static_cast<std::size_t>(n_), nullptr);
  }
}

// Per-worker byte estimate. For the DX rows, with clustering, maxGroups 0, n 50 and c 20, every g
// from 1 to 50 is counted: 8·36·1275 = 367200 bytes.
template <class TW>
std::uint64_t TypeBuilder<TW>::WorkerBytes(const RankingContext& ctx, const TypeOptions& options) {
  const std::uint64_t c = Count(ctx.data.nComm), n = Count(ctx.data.nOTU);
  const bool clusters = options.clusterMethod != ClusteringMethod::kNone;
  const std::uint64_t columns = MostTypes(ctx, options);
  std::uint64_t bytes = 4 * n + 8 * n * columns + 8 * c * columns;  // partition, U, X
  if (options.communityResemblance) bytes += 8 * c * c;               // DX
  if (TypesNeedS(options)) bytes += 4 * n * n;
  // One entry per OTU for the missing-trait patterns.
  if (options.fuzzy != FuzzyMode::kCrisp) bytes += 4 * n;  // the OTUs' patterns of missing traits
  if (clusters) {
    bytes += 8 * n + 4 * n * n * (options.clusterAllOtus ? 1 : 2);  // labels, the members, Sm
    if (options.clusterMethod == ClusteringMethod::kSumOfSquares) bytes += 4 * n * n;
  }
  // The OTUs kept and their rows, the product's lists over them and, where
  // the criterion reads it, W0 over them.
  if (options.leaveOutUntyped && !OtusLackingAWeightedTrait(ctx).empty()) {
    bytes += 3 * 8 * n + 4 * n + 4 * c * n + 8 * c;
    if (options.typedComposition) bytes += sizeof(TW) * c * n;
  }
  // DX by options 6 to 9: the row distances of each number of types
  // evaluated (X transposed, each row padded to a block of pairs).
  using enum CommunityResemblanceOption;
  const CommunityResemblanceOption opt = options.reseOpt;
  if (options.communityResemblance &&
      (opt == kEuclidean || opt == kRelativeEuclidean || opt == kAbsoluteValue || opt == kRelativeAbsoluteValue)) {
    const std::uint64_t most = options.maxGroups > 0 ? std::min<std::uint64_t>(Count(options.maxGroups), n) : n;
    bytes += 8 * (c + 16) * (clusters ? most * (most + 1) / 2 : columns);
  }
  return bytes;
}

template <class TW>
void TypeBuilder<TW>::TypeOtus(const TraitSubset& subset) {
  // Records whether the previous subset left OTUs out before typed_ is reset, for the cache rule
  // at the end.
  const bool leftOutBefore = typed_ < n_;
  typed_ = n_;
  // An OTU outside the candidates always keeps a value. Example: n 5 and candidates {1,3}, where
  // OTU 3 has no value in the subset, give kept {0,1,2,4} and typed_ 4. When out is 0, the kept
  // lists stay as they were but go unread because typed_ equals n_.
  if (!candidates_.empty()) {
    int out = 0;
    for (int i : candidates_) {
      const bool none = !OtuHasValueIn(ctx.data, i, subset.traits, subset.size);
      leftOut_[static_cast<std::size_t>(i)] = none;
      out += none;
    }
    if (out > 0) {
      kept_.clear();
      for (int i = 0; i < n_; ++i)
        if (!leftOut_[static_cast<std::size_t>(i)]) kept_.push_back(i);
      typed_ = n_ - out;
      for (int a = 0; a < typed_; ++a) {
        // The entries point at rows of B and are not copies.
        keptTraits_[static_cast<std::size_t>(a)] = ctx.data.B[kept_[static_cast<std::size_t>(a)]];
        if (!keptScaled_.empty()) keptScaled_[static_cast<std::size_t>(a)] = scaledTraits_[kept_[a]];
      }
      // Each community's composition over the OTUs kept (the same as for
      // the last subset that left some out, in a run of such subsets).
      if (kept_ != keptW0Otus_) {
        keptW0Otus_ = kept_;
        keptW0Formed_ = false;
        keptProduct_.FormOverColumns(c_, W0_, kept_, ctx.settings.unitTotalsForDivergence);
        // The communities left without a typed OTU, and the labels of the
        // user's partition among the OTUs kept.
        emptied_.clear();
        left_.clear();
        const auto out = [this](int i) { return leftOut_[static_cast<std::size_t>(i)] != 0; };
        // Without W, no community counts as emptied, so every community goes to left_.
        for (int c = 0; c < c_; ++c) (ctx.data.W && CommunityEmptied(ctx.data, c, out) ? emptied_ : left_).push_back(c);
        if (userGroups_ > 0) {
          std::vector<int> labels(static_cast<std::size_t>(typed_));
          for (int a = 0; a < typed_; ++a) labels[static_cast<std::size_t>(a)] = user_[kept_[a]];
          // Counts the distinct user labels among the kept OTUs, and is 0 when none is kept.
          keptGroups_ = typed_ > 0 ? DistinctLabelCount(typed_, labels.data()) : 0;
        }
      }
    }
  }
  // The types of the user's partition are kept from one subset to the next
  // only while the same OTUs (all of them) are typed.
  if (leftOutBefore || typed_ < n_) cachedG_ = -1;
}

// Copies the rows of from for the communities in left_ into the buffer of the given slot.
template <class TW>
double** TypeBuilder<TW>::RowsLeft(double** from, int cols, int slot) {
  return CopyRows(left_, from, cols, rowsLeft_[slot], c_);
}

// Keeps the kept OTUs' columns and, with unitTotals, rescales each row to sum 1. For example, the
// row 0.5, 0.3, 0.2 keeping the first two gives 0.625, 0.375.
template <class T>
void FormKeptComposition(int communities, T** W0, const std::vector<int>& kept, bool unitTotals, T** out) {
  const int k = static_cast<int>(kept.size());
  for (int c = 0; c < communities; ++c)
    for (int a = 0; a < k; ++a) out[c][a] = W0[c][kept[static_cast<std::size_t>(a)]];
  if (unitTotals) UnitSumRowsAdjMV(communities, k, out, out);
}
template void FormKeptComposition(int, float**, const std::vector<int>&, bool, float**);
template void FormKeptComposition(int, double**, const std::vector<int>&, bool, double**);

template <class TW>
TW** TypeBuilder<TW>::TypedW0() const {
  // With every OTU typed, W0 itself is returned.
  if (typed_ == n_) return W0_;
  // Formed at the first call after TypeOtus changes the kept set (it resets keptW0Formed_), and
  // reused until then.
  if (!keptW0Formed_) {
    if (keptW0_.rows() != c_) keptW0_ = OwnedMatrix<TW>(c_, std::max(n_, 1));
    FormKeptComposition(c_, W0_, kept_, ctx.settings.unitTotalsForDivergence, keptW0_.get());
    keptW0Formed_ = true;
  }
  return keptW0_.get();
}

template <class TW>
float** TypeBuilder<TW>::TypedTraitRows() const {
  // Indexed by position among the typed OTUs when some are left out, otherwise by OTU.
  return typed_ < n_ ? const_cast<float**>(keptTraits_.data()) : ctx.data.B;
}

template <class TW>
void TypeBuilder<TW>::FormS(const TraitSubset& subset) {
  // S covers only the typed_ OTUs, at their positions in kept_.
  const int n = typed_;
  const bool some = typed_ < n_;
  if (options_.otuResemblance == OtuResemblance::kEuclidean) {
    float** rows = some ? keptScaled_.data() : scaledTraits_.get();
    // Euclidean distances over the range-scaled rows of the selected traits. The pairs sharing no
    // selected trait are then marked and counted.
    EucliDistMVSelect(n, ctx.data.nTraits, rows, S_.get(), const_cast<int*>(subset.selected));
    undefined_ = MarkPairsWithoutCommonVariable(n, ctx.data.nTraits, rows, subset.selected, S_.get());
  } else if (some) {
    undefined_ = SubsetGowerSimilarity(partials_, subset.traits, subset.size, ctx.data.traitWeights, S_.get(), kept_);
  } else {
    undefined_ = SubsetGowerSimilarity(partials_, subset.traits, subset.size, ctx.data.traitWeights, S_.get());
  }
  // A pair no trait of the subset compares: the mean resemblance of the others.
  if (undefined_ > 0) FillUndefinedPairs(n, S_.get(), options_.distance ? 0.0f : 1.0f);
}

template <class TW>
OtuPairGaps TypeBuilder<TW>::UndefinedPairs(const TraitSubset& subset) {
  // Counts only: it types the OTUs and, where S is needed, forms it. No clustering or belonging
  // follows.
  TypeOtus(subset);
  undefined_ = 0;
  if (needS_) FormS(subset);
  const long long n = typed_;
  // The total is taken over the typed OTUs in 64 bits; for example, 4 typed OTUs give 6 pairs.
  return OtuPairGaps{undefined_, n * (n - 1) / 2};
}

template <class TW>
void TypeBuilder<TW>::Resemblance(const TraitSubset& subset) {
  TypeOtus(subset);
  const int n = typed_;
  m_ = n;
  undefined_ = 0;
  if (!needS_) return;
  FormS(subset);
  patterns_.clear();
  // The patterns serve fuzzy belonging and the pooling of identical OTUs
  // before a clustering.
  if (options_.fuzzy != FuzzyMode::kCrisp || (clustering() && n >= 2)) {
    float** rows = TypedTraitRows();
    // Below 31 traits the bits fit a non-negative int, one bit per subset trait.
    if (subset.size < 31) {
      // Each OTU's pattern as the bits of the subset's traits it lacks: one
      // pass, no sorting, the storage kept between subsets.
      patterns_.resize(static_cast<std::size_t>(n));
      bool lacking = false;
      for (int a = 0; a < n; ++a) {
        int bits = 0;
        for (int t = 0; t < subset.size; ++t)
          if (IsMissing(rows[a][subset.traits[t]])) bits |= 1 << t;
        patterns_[static_cast<std::size_t>(a)] = bits;
        lacking = lacking || bits != 0;
      }
      // No OTU lacks a subset trait, so the patterns are cleared and the later calls receive
      // nullptr.
      if (!lacking) patterns_.clear();
    } else {
      // For larger subsets, the grouping's labels are used only when it restricts.
      MissingPatternGroups groups = GroupOtusByMissingTraits(n, ctx.data.nTraits, rows, subset.selected, nullptr);
      if (groups.Restricting()) patterns_ = std::move(groups.labels);
    }
  }
  // Dropped first so that a hierarchy from an earlier subset is never cut.
  cutter_.reset();
  if (!clustering() || n < 2) return;
  // Pools identical OTUs into m_ groups; mono_ gets 1-based labels, which CutPartition reads as
  // mono_[i]-1.
  ClusterIdenticals(n, S_.get(), mono_.get(), &m_, options_.distance, patterns_.empty() ? nullptr : patterns_.data());
  if (m_ < 2) return;
  const int objects = options_.clusterAllOtus ? n : m_;
  float** matrix = S_.get();
  // Without clusterAllOtus, the m_ pooled groups are clustered over the trimmed matrix Sm.
  if (!options_.clusterAllOtus) {
    TrimRese(n, m_, mono_.get(), S_.get(), Sm_.get());
    matrix = Sm_.get();
  }
  const int method = OptionCode(options_.clusterMethod);
  // Method code 3 goes to SumSqCluster. A similarity is first turned into squared distances in
  // Sq_, while a distance matrix is clustered directly.
  if (method == 3) {
    if (!options_.distance) {
      CorrToSqDist(objects, matrix, Sq_.get());
      SumSqCluster(objects, Sq_.get(), records_.get(), true);
    } else {
      SumSqCluster(objects, matrix, records_.get(), false);
    }
  } else {
    LinkageCluster(objects, matrix, records_.get(), options_.distance, false, method, true);
  }
  cutter_ = std::make_unique<ClusterPartitionCutter>(objects, records_.get(), method);
}

template <class TW>
void TypeBuilder<TW>::CutPartition(int g) {
  if (options_.clusterAllOtus) {
    cutter_->Cut(g, partition_.get());
    return;
  }
  // Cuts the pooled groups and maps each typed OTU through its 1-based pooled label. For example,
  // mono_ {1,1,2} gives OTUs 0 and 1 the label cut_[0] and OTU 2 the label cut_[1].
  cutter_->Cut(g, cut_.get());
  for (int i = 0; i < typed_; ++i) partition_[i] = cut_[mono_[i] - 1];
}

template <class TW>
void TypeBuilder<TW>::FormTypes(int g) {
  // A crisp user partition gives the same X and DX for the same g. TypeOtus sets cachedG_ to -1
  // whenever the typed OTUs change.
  if (cacheable_ && cachedG_ == g) return;
  if (clustering()) {
    CutPartition(g);
  } else if (typed_ < n_) {
    // Takes the user's labels of the kept OTUs, in the order of their positions.
    for (int a = 0; a < typed_; ++a) partition_[a] = user_[kept_[static_cast<std::size_t>(a)]];
  } else {
    for (int i = 0; i < n_; ++i) partition_[i] = user_[i];
  }
  if (options_.fuzzy != FuzzyMode::kCrisp)
    FuzzyBelonging(typed_, g, S_.get(), partition_.get(), U_.get(), options_.distance,
                   patterns_.empty() ? nullptr : patterns_.data());
  else
    CrispBelonging(typed_, g, partition_.get(), U_.get());
  // X is the composition times U, over the kept OTUs' product when some are left out.
  if (typed_ < n_) keptProduct_.Multiply(g, U_.get(), X_.get());
  else product_.Multiply(g, U_.get(), X_.get());
  if (options_.communityResemblance) {
    CommunityDistances(g);
    // An emptied community has no composition: its pairs have no distance.
    if (EmptiesCommunities()) MarkEmptiedPairs(DX_.get());
  }
  cachedG_ = g;
}

template <class TW>
void TypeBuilder<TW>::CommunityDistances(int g) {
  using enum CommunityResemblanceOption;
  const CommunityResemblanceOption opt = options_.reseOpt;
  const bool euclidean = opt == kEuclidean || opt == kRelativeEuclidean;
  if ((!euclidean && opt != kAbsoluteValue && opt != kRelativeAbsoluteValue) || g < 1)
    return NominalReseNonHier(c_, g, X_.get(), DX_.get(), opt);
  // Grows the cache to index g; earlier entries are kept.
  if (std::ssize(distances_) <= g) distances_.resize(static_cast<std::size_t>(g) + 1);
  std::optional<RowDistances>& d = distances_[static_cast<std::size_t>(g)];
  if (!d) d.emplace(c_, g, true);
  if (euclidean) d->Euclidean(X_.get(), DX_.get());
  else d->CityBlock(X_.get(), DX_.get());
}

template struct TypeBuilderPrepared<float>;
template struct TypeBuilderPrepared<double>;
template class TypeBuilder<float>;
template class TypeBuilder<double>;

template <class TW>
OtuPairGaps UndefinedOtuPairsOf(const RankingContext& ctx, TypeBuilder<TW>& types, const TypeOptions& valueOptions,
                                const RankingTable::Entry& e) {
  // Returns zero-initialised gaps when the options form no S, the entry is empty or B is absent.
  if (!TypesNeedS(valueOptions) || e.size <= 0 || !ctx.data.B) return {};
  std::vector<int> traits(static_cast<std::size_t>(e.size));
  std::vector<int> selected(static_cast<std::size_t>(std::max(ctx.data.nTraits, 0)), 0);
  for (int i = 0; i < e.size; ++i) {
    // The entry numbers traits from 1; they become 0-based, sorted indices with a 0/1 selection
    // over all traits.
    traits[static_cast<std::size_t>(i)] = e.subset[i] - 1;
    selected[static_cast<std::size_t>(e.subset[i] - 1)] = 1;
  }
  std::sort(traits.begin(), traits.end());
  return types.UndefinedPairs(TraitSubset{e.size, nullptr, selected.data(), traits.data()});
}
template OtuPairGaps UndefinedOtuPairsOf(const RankingContext&, TypeBuilder<float>&, const TypeOptions&,
                                         const RankingTable::Entry&);
template OtuPairGaps UndefinedOtuPairsOf(const RankingContext&, TypeBuilder<double>&, const TypeOptions&,
                                         const RankingTable::Entry&);

// ---- E1 -------------------------------------------------------------------------

namespace {
// Overloads that pick the column normalisation for each element type.
void NormaliseColumns(int n, int p, float** in, float** out) { NormalizeColsMV(n, p, in, out); }
void NormaliseColumns(int n, int p, double** in, double** out) { NormalizeColsMV(n, p, in, out); }
// With trait totals, -999 in the cells of `raw` of a community that holds
// OTUs (in W0) none of which has a value (in the trait matrix) of the trait.
template <class TT, class TW>
void MarkTotalsWithoutValue(const RankingContext& ctx, TW** W0, float** traitMatrix, const int* weighted, TT** raw) {
  for (int c = 0; c < ctx.data.nComm; ++c)
    for (int j = 0; j < ctx.data.nTraits; ++j) {
      if (weighted[j] != 1) continue;
      bool holds = false, valued = false;
      for (int i = 0; i < ctx.data.nOTU && !valued; ++i) {
        if (IsMissing(W0[c][i]) || W0[c][i] == 0) continue;
        holds = true;
        valued = !IsMissing(traitMatrix[i][j]);
      }
      if (holds && !valued) raw[c][j] = kMissing<TT>;
    }
}
// TraitAveragesPrepared::centred: the means over the unit-summed rows `unit`
// of each weighted trait's values less its mean over the OTUs that have one
// (CentredTraitColumns), each column divided by the norm of raw's (the divisor
// NormaliseColumns takes), missing where raw is; a community without any OTU
// present (raw 0) takes minus the mean.
template <class TT>
void CentredTraitAverages(int c, int n, int t, double** unit, float** B, const int* weighted, TT** raw, TT** out) {
  OwnedMatrix<double> centredB(n, t);
  std::vector<double> means(static_cast<std::size_t>(t));
  CentredTraitColumns(n, t, B, weighted, kMissing<double>, centredB.get(), means.data());
  std::vector<double> weight(static_cast<std::size_t>(t));
  std::vector<int> included(static_cast<std::size_t>(t));
  CommunityMeansOfRows(c, n, t, unit, centredB.get(), out, weighted, weight.data(), included.data());
  std::vector<char> holds(static_cast<std::size_t>(c), 0);  // an OTU present: else T holds 0
  for (int i = 0; i < c; ++i)
    for (int k = 0; k < n && !holds[static_cast<std::size_t>(i)]; ++k)
      holds[static_cast<std::size_t>(i)] = unit[i][k] != 0 && !IsMissing(unit[i][k]);
  for (int j = 0; j < t; ++j) {
    double squares = 0;
    for (int i = 0; i < c; ++i)
      if (!IsMissing(raw[i][j])) squares += static_cast<double>(raw[i][j]) * static_cast<double>(raw[i][j]);
    // A column with no non-missing squares is divided by 1.
    const double norm = squares > 0 ? std::sqrt(squares) : 1.0;
    for (int i = 0; i < c; ++i) {
      const double v = holds[static_cast<std::size_t>(i)] || weighted[j] != 1 ? static_cast<double>(out[i][j])
                                                                               : -means[static_cast<std::size_t>(j)];
      out[i][j] = IsMissing(raw[i][j]) ? kMissing<TT> : static_cast<TT>(v / norm);
    }
  }
}
}  // namespace

template <class TT>
template <class TW>
TraitAveragesPrepared<TT>::TraitAveragesPrepared(const RankingContext& ctx, TW** W0, float** traitMatrix) {
  // Built once per search and shared. It forms raw T, as averages over unit-summed W or as totals
  // W0·B, then its unit-length columns, the flags of columns holding a missing value, the constant
  // traits, and the candidate W0 columns used to rescale totals.
  const int c_ = std::max(ctx.data.nComm, 0);
  raw = OwnedMatrix<TT>(c_, ctx.data.nTraits);
  normalised = OwnedMatrix<TT>(c_, ctx.data.nTraits);
  std::vector<int> weighted(static_cast<std::size_t>(std::max(ctx.data.nTraits, 0)), 0);
  // Leaves 1 in weighted for each trait that enters T; the later tests read exactly that value.
  if (ctx.data.nTraits > 0)
    CommunityMeanTraits(ctx.data.nTraits, ctx.data.traitWeights, ctx.data.traitTypes, weighted.data());
  ofT = weighted;
  if (ctx.data.nTraits > 0 && traitMatrix) {
    std::vector<int> varying(weighted.size(), 0);
    // A weighted trait that does not vary over the OTUs present in some community is flagged
    // constant, and anyConstant records that one exists.
    TraitsOfTVarying(ctx.data.nOTU, ctx.data.nTraits, traitMatrix, weighted.data(),
                     OtusInSomeCommunity(c_, ctx.data.nOTU, W0).data(), varying.data());
    constant.assign(weighted.size(), 0);
    for (std::size_t j = 0; j < weighted.size(); ++j) {
      constant[j] = weighted[j] == 1 && varying[j] != 1;
      anyConstant = anyConstant || constant[j];
    }
  }
  if (ctx.settings.unitTotalsForConvergence) {
    // The averages read the data view's W, not W0, so the divergence unit-total setting does not
    // change them.
    const OwnedMatrix<double> w = TransposedW<double>(ctx, nullptr);
    OwnedMatrix<double> t(c_, ctx.data.nTraits);
    const CommunityWeightedMeans means(c_, ctx.data.nOTU, w.get());
    means.Compute(ctx.data.nTraits, traitMatrix, weighted.data(), t.get());
    for (int i = 0; i < c_; ++i)
      for (int j = 0; j < ctx.data.nTraits; ++j) raw[i][j] = static_cast<TT>(t[i][j]);
    // The centred matrix is formed only when the statistic is not the Mantel correlation and every
    // dimension and the trait matrix are present.
    if (!ctx.Mantel() && c_ > 0 && ctx.data.nTraits > 0 && ctx.data.nOTU > 0 && traitMatrix) {
      centred = OwnedMatrix<TT>(c_, ctx.data.nTraits);
      CentredTraitAverages(c_, ctx.data.nOTU, ctx.data.nTraits, means.UnitSumRows(), traitMatrix, weighted.data(),
                           raw.get(), centred.get());
    }
  } else {
    MatrixProdSelectMV(c_, ctx.data.nOTU, ctx.data.nOTU, ctx.data.nTraits, W0, traitMatrix, raw.get(),
                       weighted.data());
    // A community none of whose OTUs has a value of a trait has no total of
    // it (as no average): the cell is missing, not 0.
    if (!OtusLackingAWeightedTrait(ctx).empty()) MarkTotalsWithoutValue(ctx, W0, traitMatrix, weighted.data(), raw.get());
  }
  // The unit-length columns are normalised from raw in both branches.
  NormaliseColumns(c_, ctx.data.nTraits, raw.get(), normalised.get());
  columnMissing.assign(weighted.size(), 0);
  for (int i = 0; i < c_; ++i)
    for (int j = 0; j < ctx.data.nTraits; ++j)
      if (IsMissing(normalised[i][j])) columnMissing[static_cast<std::size_t>(j)] = 1;
  // The candidates exist only when totals follow the typed OTUs.
  if (TotalsFollowTypedOtus(ctx)) totalsCandidates = OtusLackingAWeightedTrait(ctx);
  if (!totalsCandidates.empty()) {
    const int k = static_cast<int>(totalsCandidates.size());
    candidateW0 = OwnedMatrix<double>(c_, k);
    rowTotals.assign(static_cast<std::size_t>(c_), 0.0);
    // rowTotals holds each community's sum of non-missing W0 entries over all OTUs, and
    // candidateW0 holds the candidates' columns, for TotalsOverTypedOtus.
    for (int c = 0; c < c_; ++c) {
      for (int i = 0; i < ctx.data.nOTU; ++i)
        if (!IsMissing(W0[c][i])) rowTotals[static_cast<std::size_t>(c)] += W0[c][i];
      for (int a = 0; a < k; ++a) candidateW0[c][a] = W0[c][totalsCandidates[static_cast<std::size_t>(a)]];
    }
  }
}

namespace {
std::uint64_t Dimension(int n) { return static_cast<std::uint64_t>(std::max(n, 0)); }
}  // namespace

template <class TT>
std::uint64_t TraitAveragesPrepared<TT>::Bytes(const RankingContext& ctx) {
  const std::uint64_t c = Dimension(ctx.data.nComm), n = Dimension(ctx.data.nOTU), t = Dimension(ctx.data.nTraits);
  // Counts three TT matrices of communities by traits, the candidate columns bounded by all OTUs,
  // and the short vectors.
  return 3 * sizeof(TT) * c * t + 8 * c * n + 8 * c + 8 * t + 4 * n;
}

template <class TT>
template <class TW>
TraitAverages<TT>::TraitAverages(const RankingContext& ctx, TW** W0, float** traitMatrix)
    : TraitAverages(ctx, std::make_unique<const TraitAveragesPrepared<TT>>(ctx, W0, traitMatrix)) {}

template <class TT>
TraitAverages<TT>::TraitAverages(const RankingContext& ctx, std::unique_ptr<const TraitAveragesPrepared<TT>> owned)
    : TraitAverages(ctx, *owned) {
  owned_ = std::move(owned);
}

template <class TT>
TraitAverages<TT>::TraitAverages(const RankingContext& ctx, const TraitAveragesPrepared<TT>& prepared)
    : ctx(ctx), c_(std::max(ctx.data.nComm, 0)), prepared_(prepared), raw_(prepared.raw),
      normalised_(prepared.normalised), ofT_(prepared.ofT), columnMissing_(prepared.columnMissing),
      totalsCandidates_(prepared.totalsCandidates), candidateW0_(prepared.candidateW0),
      rowTotals_(prepared.rowTotals) {
  compact_ = OwnedMatrix<TT>(c_, ctx.data.nTraits);
  masked_ = OwnedMatrix<TT>(c_, ctx.data.nTraits);
  work_ = OwnedMatrix<TT>(c_, ctx.data.nTraits);
  subsetOfT_.assign(ofT_.size(), 0);
  subsetDistances_ = SubsetRowDistances<TT>(c_, ctx.data.nTraits, normalised_.get());
  if (!totalsCandidates_.empty()) {
    leftOut_.reserve(totalsCandidates_.size());
    adjustedRaw_ = OwnedMatrix<TT>(c_, ctx.data.nTraits);
    adjusted_ = OwnedMatrix<TT>(c_, ctx.data.nTraits);
  }
}

namespace {
// Whether some community holds OTUs of which none has a value of some
// weighted trait: T lacks that trait there, and a pair of communities can
// then share no trait of a subset.
bool SomeCommunityLacksATrait(const CommunityDataView& d) {
  // Reads W directly, by OTU then community; an OTU is present where its entry is positive and not
  // missing.
  if (!d.B || !d.W || !d.traitWeights) return false;
  for (int j = 0; j < d.nTraits; ++j) {
    if (d.traitWeights[j] <= 0) continue;
    for (int c = 0; c < d.nComm; ++c) {
      bool present = false, valued = false;
      for (int i = 0; i < d.nOTU && !valued; ++i)
        if (d.W[i][c] > 0 && !IsMissing(d.W[i][c])) {
          present = true;
          valued = !IsMissing(d.B[i][j]);
        }
      if (present && !valued) return true;
    }
  }
  return false;
}
}  // namespace

template <class TT>
std::uint64_t TraitAverages<TT>::WorkerBytes(const RankingContext& ctx, bool storesDT, int definedPairs) {
  const std::uint64_t c = Dimension(ctx.data.nComm), t = Dimension(ctx.data.nTraits);
  // compact, masked, work, the distances' copy of T and the adjusted T (two),
  // the typed rows (three of each element type, a fourth of doubles), a row
  // and the list of the communities without a value of T.
  std::uint64_t bytes = 6 * sizeof(TT) * c * t + 3 * (4 + 8) * c * (t + 1) + 8 * c * t + 8 * c + 8 * t + 4 * c;
  // DT and the sums over each leading trait; where T can lack a trait in a
  // community, the matrices over the pairs DT defines.
  if (storesDT) {
    const std::uint64_t defined = SomeCommunityLacksATrait(ctx.data) ? static_cast<std::uint64_t>(std::max(definedPairs, 0)) : 0;
    bytes += (1 + defined) * 8 * c * c + 8 * (t + 1) * (c * (c - (c > 0)) / 2);
  }
  return bytes;
}

template <class TT>
void TraitAverages<TT>::TotalsOverTypedOtus(const TraitSubset& subset) {
  adjusting_ = false;
  if (totalsCandidates_.empty()) return;
  leftOut_.clear();
  for (std::size_t a = 0; a < totalsCandidates_.size(); ++a)
    if (!OtuHasValueIn(ctx.data, totalsCandidates_[a], subset.traits, subset.size))
      leftOut_.push_back(static_cast<int>(a));
  if (leftOut_.empty()) return;
  adjusting_ = true;
  for (int c = 0; c < c_; ++c) {
    double outside = 0;
    for (int a : leftOut_)
      if (!IsMissing(candidateW0_[c][a])) outside += candidateW0_[c][a];
    // A community holding only OTUs left out keeps its totals (missing for
    // the subset's traits, which none of those OTUs has).
    const double total = rowTotals_[static_cast<std::size_t>(c)], kept = total - outside;
    const double factor = kept > 1e-12 * total ? total / kept : 1.0;
    for (int j = 0; j < ctx.data.nTraits; ++j)
      adjustedRaw_[c][j] = IsMissing(raw_[c][j]) ? raw_[c][j] : static_cast<TT>(raw_[c][j] * factor);
  }
  // The rescaled totals are normalised again to unit-length columns.
  NormaliseColumns(c_, ctx.data.nTraits, adjustedRaw_.get(), adjusted_.get());
}

template <class TT>
void TraitAverages<TT>::Distance(const TraitSubset& whole, CommunityResemblanceOption reseOpt) {
  using enum CommunityResemblanceOption;
  // DT is allocated at the first call.
  if (!DT_.get()) DT_ = OwnedMatrix<double>(c_, c_);  // made at the first subset: Select needs none
  // Must run before the choice below, since it sets adjusting_.
  TotalsOverTypedOtus(whole);
  // When the subset mixes constant and varying traits, DT is formed over the varying ones only.
  const TraitSubset& subset = OfStatistics(whole);
  TT** normalised = Current();
  // The sums over shared leading traits hold for T over every OTU only.
  const bool sums = !adjusting_;
  if (sums && (reseOpt == kEuclidean || reseOpt == kRelativeEuclidean)) {
    subsetDistances_.Euclidean(subset.traits, subset.size, DT_.get());
  } else if (sums && (reseOpt == kAbsoluteValue || reseOpt == kRelativeAbsoluteValue)) {
    subsetDistances_.CityBlock(subset.traits, subset.size, DT_.get());
  } else {
    // The other options, and adjusted T, copy the subset's columns side by side into compact_ for
    // NominalReseNonHier.
    for (int i = 0; i < c_; ++i)
      for (int s = 0; s < subset.size; ++s) compact_[i][s] = normalised[i][subset.traits[s]];
    NominalReseNonHier(c_, subset.size, compact_.get(), DT_.get(), reseOpt);
  }
  const int* ofT = Selection(subset);
  // Only a selected column of T holding a missing mean can leave a pair
  // without a common trait: known once per search for T over every OTU.
  const bool marks = adjusting_ || SelectsMissingColumn(ofT);
  // uncommon_ counts the pairs of communities that share no selected column of T with a value.
  uncommon_ = marks ? MarkPairsWithoutCommonVariable(c_, ctx.data.nTraits, normalised, ofT, DT_.get()) : 0;
  typed_.clear();
  // With every pair defined, every community is listed. Otherwise only communities with a value in
  // some selected column of T are listed.
  for (int i = 0; i < c_; ++i) {
    bool typed = uncommon_ == 0;
    for (int j = 0; j < ctx.data.nTraits && !typed; ++j) typed = ofT[j] == 1 && !IsMissing(normalised[i][j]);
    if (typed) typed_.push_back(i);
  }
}

namespace {

// The rows of a subset's DT, or of `from` over the pairs it defines.
template <class TT>
class SubsetDTRows final : public MovingRows {
 public:
  SubsetDTRows(const SubsetRowDistances<TT>& distances, const TraitSubset& subset, bool euclidean, int n, int p,
               TT** T, const int* selection, bool marks, double** from)
      : distances_(distances), subset_(subset), euclidean_(euclidean), n_(n), p_(p), T_(T), selection_(selection),
        marks_(marks), from_(from) {}
  void Row(int a, double* row) override {
    if (from_)
      for (int b = a + 1; b < n_; ++b) row[b] = from_[a][b];
    else if (euclidean_)
      distances_.EuclideanRow(subset_.traits, subset_.size, a, row);
    else
      distances_.CityBlockRow(subset_.traits, subset_.size, a, row);
    // -999 where DT has no distance (whatever `from` holds there).
    if (marks_) MarkRowWithoutCommonVariable(n_, p_, T_, selection_, a, row);
  }

 private:
  const SubsetRowDistances<TT>& distances_;
  const TraitSubset& subset_;
  bool euclidean_;
  int n_, p_;
  TT** T_;
  const int* selection_;
  bool marks_;
  double** from_;
};

}  // namespace

template <class TT>
bool TraitAverages<TT>::FormsRows(const RankingContext& ctx, CommunityResemblanceOption reseOpt) {
  using enum CommunityResemblanceOption;
  // Rows are streamed only for the Euclidean and city-block options.
  if (reseOpt != kEuclidean && reseOpt != kRelativeEuclidean && reseOpt != kAbsoluteValue &&
      reseOpt != kRelativeAbsoluteValue)
    return false;
  // T over the OTUs a subset types is formed per subset, with its DT.
  if (TotalsFollowTypedOtus(ctx) && !OtusLackingAWeightedTrait(ctx).empty()) return false;
  // DT and the sums over each leading trait.
  const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
  const std::uint64_t t = static_cast<std::uint64_t>(std::max(ctx.data.nTraits, 0));
  // Streams when the stored DT and per-trait sums would exceed kStoredDTBytes. For example, c 1000
  // and t 9 need 8·(1000000 + 499500·10) = 47960000 bytes.
  return 8 * (c * c + c * (c - (c > 0)) / 2 * (t + 1)) > kStoredDTBytes;
}

template <class TT>
bool TraitAverages<TT>::SelectsMissingColumn(const int* ofT) const {
  for (int j = 0; j < ctx.data.nTraits; ++j)
    if (ofT[j] != 0 && columnMissing_[static_cast<std::size_t>(j)]) return true;
  return false;
}

template <class TT>
void TraitAverages<TT>::Select(const TraitSubset& whole, CommunityResemblanceOption reseOpt) {
  const TraitSubset& subset = OfStatistics(whole);
  using enum CommunityResemblanceOption;
  rowEuclidean_ = reseOpt == kEuclidean || reseOpt == kRelativeEuclidean;
  const int* ofT = Selection(subset);
  rowMarks_ = SelectsMissingColumn(ofT);
  if (std::ssize(row_) != std::max(c_, 1)) row_.assign(static_cast<std::size_t>(std::max(c_, 1)), 0.0);
  uncommon_ = 0;
  if (rowMarks_)
    for (int a = 0; a < c_; ++a)
      uncommon_ += MarkRowWithoutCommonVariable(c_, ctx.data.nTraits, normalised_.get(), ofT, a, row_.data());
}

template <class TT>
double TraitAverages<TT>::RowCorr(const FixedCommunityCorr& side, const TraitSubset& whole, double** from) {
  const TraitSubset& subset = OfStatistics(whole);
  SubsetDTRows<TT> rows(subsetDistances_, subset, rowEuclidean_, c_, ctx.data.nTraits, normalised_.get(),
                        subsetOfT_.data(), rowMarks_, from);
  return side.Corr(rows, row_.data());
}

template <class TT>
double TraitAverages<TT>::CorrDT(const FixedCommunityCorr& side, const TraitSubset& subset) {
  return RowCorr(side, subset, nullptr);
}

template <class TT>
double TraitAverages<TT>::CorrDefinedPairs(const FixedCommunityCorr& side, const TraitSubset& subset,
                                           double** from) {
  return RowCorr(side, subset, from);
}

template <class TT>
const std::vector<int>& TraitAverages<TT>::WithoutT(const std::vector<int>& emptied) {
  // Every community has a value of T where DT defines every pair (the
  // rule Distance decides typed_ by).
  if (uncommon_ == 0 || static_cast<int>(typed_.size()) + static_cast<int>(emptied.size()) == c_) return emptied;
  RowsWithoutSelectedValue(c_, ctx.data.nTraits, Current(), subsetOfT_.data(), emptied, withoutT_);
  return withoutT_;
}

template <class TT>
template <class M>
M** TraitAverages<TT>::TypedRows(M** from, int cols, int slot) {
  // Picks the float or double buffer of the slot at compile time. The rows of the typed_
  // communities are copied into it.
  OwnedMatrix<M>& to = [&]() -> OwnedMatrix<M>& {
    if constexpr (std::is_same_v<M, float>) return typedRowsF_[slot];
    else return typedRowsD_[slot];
  }();
  return CopyRows(typed_, from, cols, to, c_);
}

template <class TT>
double** TraitAverages<TT>::DefinedPairs(double** from, int slot) {
  // With every pair defined, from itself is returned. Otherwise the slot receives from over the
  // pairs DT defines.
  if (uncommon_ == 0) return from;
  OwnedMatrix<double>& to = definedPairs_[slot];
  if (to.rows() != c_) to = OwnedMatrix<double>(c_, c_);
  CopyDefinedPairs(c_, DT_.get(), from, to.get());
  return to.get();
}

template <class TT>
void TraitAverages<TT>::Mask(const TraitSubset& subset, TT** from, TT** to) {
  // Unselected columns become 0 and the full width is kept, so column indices stay trait indices.
  for (int i = 0; i < c_; ++i)
    for (int j = 0; j < ctx.data.nTraits; ++j) to[i][j] = subset.selected[j] == 1 ? from[i][j] : TT(0);
}

template <class TT>
const TraitSubset& TraitAverages<TT>::OfStatistics(const TraitSubset& subset) {
  const std::vector<char>& constant = prepared_.constant;
  // A subset already rebuilt here is returned as it is.
  if (!prepared_.anyConstant || &subset == &statisticsSubset_) return subset;
  bool someConstant = false, someVarying = false;
  for (int s = 0; s < subset.size; ++s) {
    const int j = subset.traits[s];
    if (ofT_[static_cast<std::size_t>(j)] != 1) continue;
    if (constant[static_cast<std::size_t>(j)]) someConstant = true;
    else someVarying = true;
  }
  // A subset whose T traits are all constant or all varying is left whole. Otherwise the constant
  // traits are dropped, for example {0,2,5} with 2 constant becomes {0,5}. The rebuilt subset
  // lives in members, so it is valid only until the next rebuild.
  if (!someConstant || !someVarying) return subset;
  statisticsTraits_.clear();
  statisticsSelected_.assign(static_cast<std::size_t>(ctx.data.nTraits), 0);
  for (int s = 0; s < subset.size; ++s) {
    const int j = subset.traits[s];
    if (constant[static_cast<std::size_t>(j)]) continue;
    statisticsTraits_.push_back(j);
    statisticsSelected_[static_cast<std::size_t>(j)] = 1;
  }
  statisticsSubset_ = TraitSubset{static_cast<int>(statisticsTraits_.size()), subset.permutation,
                                  statisticsSelected_.data(), statisticsTraits_.data()};
  return statisticsSubset_;
}

template <class TT>
const int* TraitAverages<TT>::Selection(const TraitSubset& whole) {
  const TraitSubset& subset = OfStatistics(whole);
  // subsetOfT_ is 1 where the trait is selected and enters T.
  for (int j = 0; j < ctx.data.nTraits; ++j) subsetOfT_[j] = subset.selected[j] == 1 && ofT_[j] == 1 ? 1 : 0;
  return subsetOfT_.data();
}

template <class TT>
bool TraitAverages<TT>::FormsT(const TraitSubset& subset) const {
  const std::vector<char>& constant = prepared_.constant;
  for (int s = 0; s < subset.size; ++s) {
    const int j = subset.traits[s];
    const bool varies = static_cast<std::size_t>(j) >= constant.size() || !constant[static_cast<std::size_t>(j)];
    if ((!ctx.data.traitTypes || ctx.data.traitTypes[j] != 2) && varies) return true;
  }
  return subset.size == 0;
}

template <class TT>
TT** TraitAverages<TT>::SubsetNormalised(const TraitSubset& subset) {
  Mask(OfStatistics(subset), Current(), masked_.get());
  return masked_.get();
}

template <class TT>
TT** TraitAverages<TT>::SubsetCoefficients(const TraitSubset& subset) {
  Mask(OfStatistics(subset), Coefficients(), masked_.get());
  return masked_.get();
}

template <class TT>
void TraitAverages<TT>::PrintBlocks(std::FILE* fp, const TraitSubset& subset, const char* dtHeading) {
  std::fprintf(fp, "\nTraits:\t");
  PrintSubsetLabels(ctx, fp, subset, "%s\t");
  std::fprintf(fp, "\n");
  std::fprintf(fp,
               ctx.settings.unitTotalsForConvergence
                   ? "\nMatrix with trait averages at community level (%d communities x %d traits):\n"
                   : "\nMatrix with trait totals at community level (%d communities x %d traits):\n",
               c_, ctx.data.nTraits);
  Mask(subset, adjusting_ ? adjustedRaw_.get() : raw_.get(), work_.get());
  PrintMatrixBlock(ctx, fp, c_, ctx.data.nTraits, work_.get());
  std::fprintf(fp, "\n");
  std::fprintf(fp,
               "\nMatrix with normalized traits at community level (%d communities x %d traits adjusted to unit "
               "length):\n",
               c_, ctx.data.nTraits);
  Mask(subset, Current(), work_.get());
  PrintMatrixBlock(ctx, fp, c_, ctx.data.nTraits, work_.get());
  std::fprintf(fp, "\n");
  std::fprintf(fp, "%s", dtHeading);
  PrintResemblanceBlock(ctx, fp, c_, DT_.get());
  if (uncommon_ == 0) return;
  // The pairs of the communities left without an OTU typed by the subset
  // are not counted again.
  int emptied = 0;
  const auto untyped = [&](int k) { return !OtuHasValueIn(ctx.data, k, subset.traits, subset.size); };
  for (int c = 0; c < c_ && ctx.data.W; ++c) emptied += CommunityEmptied(ctx.data, c, untyped);
  // Pairs involving emptied communities are excluded from the count of pairs without a common
  // trait.
  const CountAmongLeft pairs = PairsAmongCommunitiesLeft(c_, emptied, uncommon_);
  if (pairs.count > 0)
    std::fprintf(fp,
                 "Pairs of communities without a trait of T in common, left out of the statistics on DT: %d of "
                 "%d\n",
                 pairs.count, pairs.of);
}

template class TraitAverages<float>;
template class TraitAverages<double>;
template float** TraitAverages<float>::TypedRows(float**, int, int);
template double** TraitAverages<float>::TypedRows(double**, int, int);
template double** TraitAverages<double>::TypedRows(double**, int, int);
template float** TraitAverages<double>::TypedRows(float**, int, int);
template TraitAverages<float>::TraitAverages(const RankingContext&, float**, float**);
template TraitAverages<double>::TraitAverages(const RankingContext&, double**, float**);
template struct TraitAveragesPrepared<float>;
template struct TraitAveragesPrepared<double>;
template TraitAveragesPrepared<float>::TraitAveragesPrepared(const RankingContext&, float**, float**);
template TraitAveragesPrepared<double>::TraitAveragesPrepared(const RankingContext&, double**, float**);

// ---- structures blocks and header lines ------------------------------------------

void TypeBlocks::Allocate() {
  // Sized for up to nOTU types, and at least one.
  const int n = std::max(ctx.data.nOTU, 0), cap = std::max(ctx.data.nOTU, 1);
  crisp_ = OwnedMatrix<double>(n, cap);
  sizes_ = OwnedVector<int>(cap);
  averages_ = OwnedMatrix<float>(cap, ctx.data.nTraits);
}

template <class TW>
void TypeBlocks::Write(std::FILE* st, const TypeBuilder<TW>& types, int g) {
  const int* partition = types.partition();
  const int n = types.otus();
  if (types.clustering()) {
    std::fprintf(st, "\nPartition vector of %d populations in %d monothetic groups:\n", n,
                 types.monotheticGroups());
    PrintVectorTab(st, n, types.monotheticLabels(), nullptr);
    std::fprintf(st, "\nPartition vector of %d populations in %d polythetic groups (types):\n", n, g);
  } else {
    std::fprintf(st, "\nPartition vector of %d populations in %d specified groups (types):\n", n, g);
  }
  PrintVectorTab(st, n, partition, nullptr);
  std::fprintf(st, "\nDegrees of belonging of %d populations (rows) in %d types (columns):\n", n, g);
  PrintMatrixBlock(ctx, st, n, g, types.U());
  std::fprintf(st, "\n");
  CrispBelonging(n, g, partition, crisp_.get());
  std::fprintf(st, "\nDegrees of belonging (crisp) of %d populations (rows) in %d types (columns):\n", n,
               g);
  PrintMatrixBlock(ctx, st, n, g, crisp_.get());
  std::fprintf(st, "\n");
  TypeTraitMeans(n, ctx.data.nTraits, g, types.TypedTraitRows(), crisp_, averages_, sizes_);
  std::fprintf(st, "\nGroup sizes:\n");
  PrintVectorTab(st, g, sizes_.get(), nullptr);
  std::fprintf(st, "\n");
  std::fprintf(st, "\nAverage trait matrix (%d types x %d traits):\n", g, ctx.data.nTraits);
  PrintMatrixBlock(ctx, st, g, ctx.data.nTraits, averages_.get());
  std::fprintf(st, "\n");
  std::fprintf(st, "\nPooled performance matrix X (%d communities x %d types):\n", ctx.data.nComm, g);
  PrintMatrixBlock(ctx, st, ctx.data.nComm, g, types.X());
  std::fprintf(st, "\n");
}

template void TypeBlocks::Write(std::FILE*, const TypeBuilder<double>&, int);
template void TypeBlocks::Write(std::FILE*, const TypeBuilder<float>&, int);

void TypeBlocks::CountSizes(int g, int otus, const int* partition) {
  // A type's size counts the OTUs whose crisp belonging to it equals 1.
  CrispBelonging(otus, g, partition, crisp_.get());
  for (int k = 0; k < g; ++k) {
    int size = 0;
    for (int i = 0; i < otus; ++i) size += crisp_[i][k] == 1;
    sizes_[k] = size;
  }
}

void TypeBlocks::WriteSizesLine(std::FILE* fp, int g) const {
  // Prints sizes_ as CountSizes or Write last left them, so one of them must run for the same g
  // first.
  std::fprintf(fp, "Group sizes:\t");
  for (int k = 0; k < g; ++k) std::fprintf(fp, "%d\t", sizes_[k]);
  std::fprintf(fp, "\n");
}

void WriteResidualsBlock(const RankingContext& ctx, std::FILE* st, int n, double** DT, double** DX, double** work,
                         const char* heading) {
  CopyMatrix(n, n, DX, work);
  ResidualsMatrixRegression(n, DT, DX, work);
  UpperToLowerMatrix(n, work);
  std::fprintf(st, "%s", heading);
  PrintMatrixTab(st, n, n, work, ctx.settings.print.digits);
}

void WriteCommunityResemblanceLine(const RankingContext& ctx, std::FILE* fp) {
  // Option codes start at 1, so the text index is the code less 1.
  std::fprintf(fp, "Resemblance option between communities: %s\n",
               OptionText(rese_optInfo, OptionCode(ctx.settings.communityResemblance) - 1));
}

void WriteCommunityOptionLine(const RankingContext& ctx, std::FILE* fp) {
  if (ctx.Mantel()) {
    WriteCommunityResemblanceLine(ctx, fp);
  } else {
    std::fprintf(fp,
                 "For partial matrix correlations, the factor (f) for limiting the number of predictors in PCA "
                 "regression in relation to sample size n (number of predictors = n/f): %g\n",
                 ctx.settings.overfitFactor);
  }
}

void WriteUnitTotalLines(const RankingContext& ctx, std::FILE* fp) {
  std::fprintf(fp, ctx.settings.unitTotalsForConvergence
                       ? "Community data matrix W adjusted to unit totals prior to trait convergence evaluation.\n"
                       : "Community data matrix W NOT adjusted to unit totals prior to trait convergence "
                         "evaluation.\n");
  std::fprintf(fp, ctx.settings.unitTotalsForDivergence
                       ? "Community data matrix W adjusted to unit totals prior to evaluation.\n"
                       : "Community data matrix W NOT adjusted to unit totals prior to evaluation.\n");
}

bool WritePoolingLines(const RankingContext& ctx, std::FILE* fp) {
  // Returns true only for polythetic pooling, after printing either the clustering method or the
  // user's labels.
  std::fprintf(fp, "Pooling of OTUs: %s\n", OptionText(poolCSToptInfo, OptionCode(ctx.settings.pooling) - 1));
  if (ctx.settings.pooling != OtuPooling::kPolythetic) return false;
  if (ctx.settings.typeClusteringMethod != ClusteringMethod::kNone) {
    std::fprintf(fp, "Clustering method defining types: %s\n",
                 OptionText(clusMethInfo, OptionCode(ctx.settings.typeClusteringMethod)));
  } else {
    std::fprintf(fp, "Partition of OTUs into types specified by the user:\n");
    for (int i = 0; i < ctx.data.nOTU && i < std::ssize(ctx.data.otuTypes); ++i)
      std::fprintf(fp, "%d\t", ctx.data.otuTypes[i]);
    std::fprintf(fp, "\n");
  }
  return true;
}

void WriteOtuResemblanceLines(const RankingContext& ctx, std::FILE* fp, const char* gowerName) {
  std::fprintf(fp, "Resemblance function between OTUs: %s\n",
               OptionText(reseCSToptInfo, OptionCode(ctx.settings.otuResemblance) - 1));
  // The double-absence line is printed only for the Gower resemblance.
  if (ctx.settings.otuResemblance == OtuResemblance::kGower)
    std::fprintf(fp, "%s modified to count matching absences in binary traits? %s\n", gowerName,
                 OptionText(YesNotInfo, ctx.settings.doubleAbsence));
}

void RankingContext::RefreshRanges() {
  // Recomputes each trait's range from B into ranges, which must already hold nTraits entries. The
  // Gower partials of TypeBuilderPrepared read these ranges.
  if (data.nTraits > 0) RangeStates(data.nTraits, data.nOTU, data.B, data.traitTypes, ranges.data());
}
