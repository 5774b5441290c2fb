// The single-statistic test kernel: lists, counting and community matrices.
#include "functional/single_statistic_kernel.hpp"

#include "resemblance/partial_matrix_correlation.hpp"

#include <algorithm>

#include <type_traits>

#include "base/missing.hpp"
#include "base/rounding.hpp"
#include "functional/community_traits.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "numeric/centring.hpp"
#include "resemblance/dispatcher.hpp"
#include "resemblance/distances.hpp"

namespace {
// Counts the cells of W above 0, community by community and OTU by OTU, so 0 and -999 never count.
// With a null list it only counts, which lets a caller size the list first and then fill it with a
// second call.
template <class T>
int Occurrences(int nComm, int nOTU, T** W, int* list) {
  int k = 0;
  for (int i = 0; i < nComm; ++i)
    for (int j = 0; j < nOTU; ++j)
      if (W[i][j] > 0) {
        // The entries are OTU numbers from 1, and an OTU appears once per community holding it.
        // For example, rows {2, 0} and {1, 3} give the list 1, 1, 2 and a return of 3.
        if (list) list[k] = j + 1;
        ++k;
      }
  return k;
}
}  // namespace

// Both element types go through the one template, so float and double W follow the same occurrence
// rule.
int OccurrenceList(int nComm, int nOTU, float** W, int* list) { return Occurrences(nComm, nOTU, W, list); }
int OccurrenceList(int nComm, int nOTU, double** W, int* list) { return Occurrences(nComm, nOTU, W, list); }

// Every early return leaves length_ at 0 and list_ empty, so Complete() is false whenever nOTU_ >
// 0. The label check comes first because the arrangement counts below index by label.
template <class T>
void PermutationList::Build(int nComm, T** W, const int* groups, const int* identical) {
  if (!OtuGroupLabelsInRange(nOTU_, groups)) return;
  if (groups && nOTU_ > 0) groups_.assign(groups, groups + nOTU_);
  const bool weighted = kind_ == ListKind::kOccurrenceWeighted;
  // Only the plain kinds keep the identical classes; the occurrence-weighted kind ignores them.
  if (!weighted && identical && nOTU_ > 0) identical_.assign(identical, identical + nOTU_);
  // Groups that allow one list only (every OTU alone in its group, or with
  // identical OTUs only): no OTU can move, the test has no P.
  if (!identical_.empty()) {
    // A count of 1 or less means exchanging OTUs inside the groups yields no new list, so the test
    // has no P.
    if (GroupArrangements(nOTU_, groups, identical_.data()).Count(2) <= 1) return;
  } else if (groups && nOTU_ > 0) {
    if (weighted ? OccurrenceListArrangements(nComm, nOTU_, W, groups, 2) <= 1 : !PlainOtuGroupsMove(nOTU_, groups))
      return;
  }
  if (kind_ == ListKind::kOccurrenceWeighted) {
    // copies_[k] is the number of communities in which OTU k is present. Enumerate passes it to
    // PooledDraws as each OTU's pool.
    copies_.assign(static_cast<std::size_t>(std::max(nOTU_, 0)), 0);
    if (W)
      for (int i = 0; i < nComm; ++i)
        for (int k = 0; k < nOTU_; ++k) copies_[static_cast<std::size_t>(k)] += W[i][k] > 0;
    // The first call only measures the list and the second fills it. A null W or empty sizes give
    // length 0, which fails Complete().
    length_ = W && nComm > 0 && nOTU_ > 0 ? OccurrenceList(nComm, nOTU_, W, nullptr) : 0;
    list_ = OwnedVector<int>(length_);
    if (length_ > 0) OccurrenceList(nComm, nOTU_, W, list_.get());
  } else {
    // The plain kinds start from the identity 1..nOTU, which is the observed arrangement.
    length_ = nOTU_ > 0 ? nOTU_ : 0;
    list_ = OwnedVector<int>(length_);
    for (int j = 0; j < length_; ++j) list_[j] = j + 1;
  }
  if (!groups || nOTU_ < 1) return;
  auto plan = std::make_unique<NestedPermutationPlan>(nOTU_, groups);
  // A single group restricts nothing, so no plan is kept and Draw falls back to the unrestricted
  // shuffles.
  if (plan->groups() < 2) return;
  // The plain kinds permute within groups through the nested plan. The weighted kind instead draws
  // each occurrence from its group's, which needs W and at least one community.
  if (kind_ != ListKind::kOccurrenceWeighted) plan_ = std::move(plan);
  else if (W && nComm > 0) occurrences_ = std::make_unique<GroupedOccurrences>(nComm, nOTU_, W, groups);
}

bool OtuGroupLabelsInRange(int nOTU, const int* groups) {
  // When nOTU <= 0 the range is empty and the labels count as in range.
  return !groups || std::none_of(groups, groups + std::max(nOTU, 0), [&](int g) { return g < 0 || g >= nOTU; });
}

bool PlainOtuGroupsMove(int nOTU, const int* groups) {
  return !groups || (OtuGroupLabelsInRange(nOTU, groups) && PlainListArrangements(nOTU, groups, 2) > 1);
}

PermutationList::PermutationList(ListKind kind, int nOTU, int nComm, float** W, const int* groups,
                                 const int* identical)
    : kind_(kind), nOTU_(nOTU) {
  Build(nComm, W, groups, identical);
}
PermutationList::PermutationList(ListKind kind, int nOTU, int nComm, double** W, const int* groups,
                                 const int* identical)
    : kind_(kind), nOTU_(nOTU) {
  Build(nComm, W, groups, identical);
}

// A return of 0 leaves Draw drawing at random. The caller then keeps nIter and the count starting
// at 1.
std::int64_t PermutationList::Enumerate(int nIter) {
  if (!Complete() || nIter < 2) return 0;
  if (kind_ == ListKind::kOccurrenceWeighted) {
    // Within groups each OTU with an occurrence takes one of its group's;
    // without, every OTU one of all the occurrences.
    const bool grouped = occurrences_ != nullptr;
    // Without groups every OTU takes one of all the occurrences. Within groups only OTUs that have
    // an occurrence take one.
    std::vector<int> takes(static_cast<std::size_t>(nOTU_), 1);
    if (grouped)
      for (int k = 0; k < nOTU_; ++k) takes[static_cast<std::size_t>(k)] = copies_[static_cast<std::size_t>(k)] > 0;
    auto pooled = std::make_unique<PooledDraws>(nOTU_, grouped ? groups_.data() : nullptr, nullptr, copies_.data(),
                                                takes.data());
    // The count is capped at nIter + 1, which is enough to tell that A exceeds nIter. For example,
    // with nIter 999 and 120 lists, 120 is returned; with 5000 lists, 0 is returned.
    const std::uint64_t lists = pooled->Count(static_cast<std::uint64_t>(nIter) + 1);
    if (lists < 2 || lists > static_cast<std::uint64_t>(nIter)) return 0;
    pooled_ = std::move(pooled);
    // Reset writes the first weighted list into list_. pooledFirst_ makes the next Draw keep that
    // list instead of advancing, so the first list is counted too.
    pooled_->Reset(list_.get());
    pooledFirst_ = true;
    return static_cast<std::int64_t>(lists);
  }
  const int* groups = groups_.empty() ? nullptr : groups_.data();
  auto arrangements = std::make_unique<GroupArrangements>(nOTU_, groups, identical_.empty() ? nullptr : identical_.data());
  const std::uint64_t lists = arrangements->Count(static_cast<std::uint64_t>(nIter) + 1);
  if (lists < 2 || lists > static_cast<std::uint64_t>(nIter)) return 0;
  enumeration_ = std::move(arrangements);
  // Reset leaves the identity in list_, which the observed arrangement already counted. Each later
  // Next gives one of the other A - 1 lists.
  enumeration_->Reset(list_.get());
  return static_cast<std::int64_t>(lists);
}

// The order of the branches matters: an enumeration set up by Enumerate overrides the plan, the
// grouped occurrences and the random shuffles.
void PermutationList::Draw() {
  if (pooled_) {
    if (!pooledFirst_) pooled_->Next(list_.get());
    pooledFirst_ = false;
  } else if (enumeration_) enumeration_->Next(list_.get());
  else if (plan_) RndListNestedNew(*plan_, 1, list_.get());
  else if (occurrences_) occurrences_->Draw(list_.get());
  else if (kind_ == ListKind::kFresh) RndList(length_, list_.get());
  else RndListSpecified(length_, list_.get());
}

void TestStatistics::Observe() {
  for (int s = 0; s < n_; ++s) {
    // An infinite value is stored as NaN as well. Its count stays NaN, so Count skips it for the
    // whole test.
    observed_[s] = std::isfinite(value_[s]) ? value_[s] : kNotComputable;
    // A count of 1 includes the observed arrangement, following the count / nIter convention.
    count_[s] = std::isnan(observed_[s]) ? kNotComputable : 1.0;
  }
}

void TestStatistics::Count(double weight) {
  for (int s = 0; s < n_; ++s)
    if (!std::isnan(count_[s]) && ReachesObserved(value_[s], observed_[s], tail_[s], TieRule::kSingleUlp))
      count_[s] += weight;
}

// D_ is sized only when a resemblance is asked for. identity_ feeds Observed.
template <class TW, class TM, class TC>
CommunityMatrix<TW, TM, TC>::CommunityMatrix(int nComm, int nOTU, int cols, TW** W, TM** M, int code,
                                              CommunityProduct how)
    : nComm_(nComm), nOTU_(nOTU), cols_(cols), W_(W), M_(M), code_(code), how_(how),
      Mrnd_(nOTU, cols), C_(nComm, cols), D_(how.resemblance ? nComm : 0, how.resemblance ? nComm : 0),
      identity_(nOTU > 0 ? nOTU : 0) {
  for (int j = 0; j < nOTU_; ++j) identity_[j] = j + 1;
  if (!how_.selection) return;
  // The scan stops at the first missing selected cell. Permuted copies are row reorderings of M,
  // so the flag holds for all of them.
  for (int k = 0; k < nOTU_ && !traitMissing_; ++k)
    for (int c = 0; c < cols_; ++c)
      if (how_.selection[c] == 1 && IsMissing(M_[k][c])) traitMissing_ = true;
  if (!traitMissing_) return;
  // These work arrays exist only for CommunityMeansOfRows, which keeps Product free of allocation.
  weight_ = OwnedVector<double>(cols_);
  included_ = OwnedVector<int>(cols_);
}

TraitsOfT::TraitsOfT(int nTraits, const int* selection, const int* types, int nOTU, float** B, const char* reaches)
    : flags_(nTraits > 0 ? nTraits : 0) {
  if (nTraits > 0 && selection) count_ = CommunityMeanTraits(nTraits, selection, types, flags_.get());
  if (count_ > 0 && B) {
    // ofT holds a copy of the flags, because VaryingTraitsOfT rewrites flags_ as its output. vary_
    // is taken before count_ is replaced.
    OwnedVector<int> ofT(nTraits);
    for (int j = 0; j < nTraits; ++j) ofT[j] = flags_[j];
    vary_ = TraitsOfTVarying(nOTU, nTraits, B, ofT.get(), reaches, flags_.get()) > 0;
    count_ = VaryingTraitsOfT(nOTU, nTraits, B, ofT.get(), reaches, flags_.get());
  }
}

template <class TW, class TM, class TC>
template <class TP>
void CommunityMatrix<TW, TM, TC>::Product(TP** M) {
  TC** C = C_.get();
  // The requires-expression compiles the selection path only for the type combinations where
  // MatrixProdSelectMV exists. For the other combinations a selection is ignored and the plain
  // product is used.
  if constexpr (requires { MatrixProdSelectMV(0, 0, 0, 0, W_, M, C, how_.selection); }) {
    if (how_.selection) {
      if (traitMissing_)
        CommunityMeansOfRows(nComm_, nOTU_, cols_, W_, M, C, how_.selection, weight_.get(), included_.get());
      else
        MatrixProdSelectMV(nComm_, nOTU_, nOTU_, cols_, W_, M, C, how_.selection);
      // T tells nothing: one value in every community (whatever W's totals
      // or the cells without a value).
      if (how_.withoutVariation)
        for (int c = 0; c < cols_; ++c)
          if (how_.selection[c] == 1)
            for (int i = 0; i < nComm_; ++i) C[i][c] = TC(1);
      return;
    }
  }
  if constexpr (requires { MatrixProdMV(0, 0, 0, 0, W_, M, C); })
    MatrixProdMV(nComm_, nOTU_, nOTU_, cols_, W_, M, C);
  else
    MatrixProd(nComm_, nOTU_, nOTU_, cols_, W_, M, C);
}

template <class TW, class TM, class TC>
void CommunityMatrix<TW, TM, TC>::Resemblance() {
  // A trait cell without a value stays missing (-999), for the resemblance.
  if (how_.normalise) {
    // With missing values the normalisation uses the -999-aware variant, so missing cells stay
    // missing for the resemblance.
    if (traitMissing_) NormalizeColsMV(nComm_, cols_, C_.get(), C_.get());
    else NormalizeCols(nComm_, cols_, C_.get(), C_.get());
  }
  if (how_.resemblance) ResemblanceLib(nComm_, cols_, C_.get(), D_.get(), 1, code_, 0, nullptr, 0, 0, 0, false);
  // Pairs without a common selected trait are marked only when D was formed from cells with
  // missing values; otherwise the count is 0.
  uncommon_ = how_.resemblance && traitMissing_
                  ? MarkPairsWithoutCommonVariable(nComm_, cols_, C_.get(), how_.selection, D_.get())
                  : 0;
}

template <class TW, class TM, class TC>
void CommunityMatrix<TW, TM, TC>::Observed() {
  // The observed C goes through the same copy and rounding into Mrnd as any draw, so redrawing the
  // identity reproduces it exactly.
  Permuted(identity_.get());
}

template <class TW, class TM, class TC>
void CommunityMatrix<TW, TM, TC>::Permuted(const int* list) {
  for (int j = 0; j < nOTU_; ++j) {
    // Row j of the copy is row list[j] - 1 of M, cast to TC.
    const TM* from = M_[list[j] - 1];
    TC* to = Mrnd_[j];
    for (int c = 0; c < cols_; ++c) to[c] = static_cast<TC>(from[c]);
  }
  Product(Mrnd_.get());
  Resemblance();
}

template <class TW, class TM, class TC>
void CommunityMatrix<TW, TM, TC>::Rebuilt(TC** M) {
  Product(M);
  Resemblance();
}

// These are explicit instantiations for the element types in use. The first four take the default
// TC of float.
template class CommunityMatrix<float, float>;
template class CommunityMatrix<float, double>;
template class CommunityMatrix<double, float>;
template class CommunityMatrix<double, double>;
template class CommunityMatrix<double, float, double>;
template class CommunityMatrix<double, double, double>;

double PermutedRao::Index(const double* x, const int* list) {
  // q_ is cleared on each call because abundances accumulate into it.
  for (int a = 0; a < n_; ++a) q_[a] = 0;
  for (int j = 0; j < n_; ++j) {
    const double v = x[j];
    if (v == 0 || IsMissing(v)) continue;
    // Rows drawn from the same OTU add up. For example, list {2, 2, 1} with x {a, b, c} gives q0 =
    // c and q1 = a + b.
    q_[list[j] - 1] += v;
  }
  return rao_.Index(q_.get());
}
