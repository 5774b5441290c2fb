// The single-statistic test kernel: lists, counting and community matrices.
#include "functional/single_statistic_test.hpp"

#include <type_traits>

#include "base/rounding.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "resemblance/centring.hpp"
#include "resemblance/dispatcher.hpp"

namespace {
// Counts the cells of W that are above zero, scanning community by community and OTU by OTU. When
// list is not null it also writes the 1-based OTU index of each such cell in that order. Example:
// W = {{0,2},{1,1}} gives k = 3 and list = {2,1,2}. Callers first pass null to get the length,
// then pass a buffer of that length.
template <class T>
int Occurrences(int nComm, int nOTU, T** W, int* list) {
  int k = 0;
  for (int i = 0; i < nComm; ++i)
    for (int j = 0; j < nOTU; ++j)
      if (W[i][j] > 0) {
        if (list) list[k] = j + 1;
        ++k;
      }
  return k;
}
}  // namespace

int OccurrenceList(int nComm, int nOTU, float** W, int* list) { return Occurrences(nComm, nOTU, W, list); }
int OccurrenceList(int nComm, int nOTU, double** W, int* list) { return Occurrences(nComm, nOTU, W, list); }

template <class T>
void PermutationList::Build(int nComm, T** W) {
  if (kind_ == ListKind::kOccurrenceWeighted) {
    // The first pass only counts. A null W or a size that is not positive gives an empty list, so
    // an OTU appears once for each community in which it occurs.
    length_ = W && nComm > 0 && nOTU_ > 0 ? OccurrenceList(nComm, nOTU_, W, nullptr) : 0;
    list_ = OwnedVector<int>(length_);
    // The second pass fills the buffer sized by the first. Both passes read the same W, so they
    // agree on the count.
    if (length_ > 0) OccurrenceList(nComm, nOTU_, W, list_.get());
    return;
  }
  // Every other kind starts from the identity order 1..nOTU. A negative nOTU gives an empty list
  // rather than a negative allocation.
  length_ = nOTU_ > 0 ? nOTU_ : 0;
  list_ = OwnedVector<int>(length_);
  for (int j = 0; j < length_; ++j) list_[j] = j + 1;
}

PermutationList::PermutationList(ListKind kind, int nOTU, int nComm, float** W) : kind_(kind), nOTU_(nOTU) {
  Build(nComm, W);
}
PermutationList::PermutationList(ListKind kind, int nOTU, int nComm, double** W) : kind_(kind), nOTU_(nOTU) {
  Build(nComm, W);
}

void PermutationList::Draw() {
  // Only kFresh draws through RndList; the shuffled-in-place and occurrence-weighted kinds go
  // through RndListSpecified on the list built at construction.
  if (kind_ == ListKind::kFresh) RndList(length_, list_.get());
  else RndListSpecified(length_, list_.get());
}

bool ReachesByTail(Tail tail, double random, double observed) {
  // A NaN random value counts as reaching the observed one. kAbsolute passes true as the last
  // argument to IsLargerThanOrEqual, and kLower swaps the operands so that smaller values reach.
  if (std::isnan(random)) return true;
  switch (tail) {
    case Tail::kUpper: return IsLargerThanOrEqual(random, observed, 1, false);
    case Tail::kAbsolute: return IsLargerThanOrEqual(random, observed, 1, true);
    case Tail::kLower: return IsLargerThanOrEqual(observed, random, 1, false);
  }
  return false;
}

void TestStatistics::Observe() {
  for (int s = 0; s < n_; ++s) {
    // Infinite and NaN values become kNotComputable. The count starts at 1 because the observed
    // value counts itself, and it is marked not computable when the observed value is NaN.
    observed_[s] = std::isfinite(value_[s]) ? value_[s] : kNotComputable;
    count_[s] = std::isnan(observed_[s]) ? kNotComputable : 1.0;
  }
}

void TestStatistics::Count() {
  for (int s = 0; s < n_; ++s)
    if (!std::isnan(count_[s]) && ReachesByTail(tail_[s], value_[s], observed_[s])) count_[s] += 1;
}

template <class TW, class TM>
CommunityMatrix<TW, TM>::CommunityMatrix(int nComm, int nOTU, int cols, TW** W, TM** M, int code,
                                          CommunityProduct how)
    : nComm_(nComm), nOTU_(nOTU), cols_(cols), W_(W), M_(M), code_(code), how_(how),
      Mrnd_(nOTU, cols), C_(nComm, cols), D_(nComm, nComm) {}

template <class TW, class TM>
void CommunityMatrix<TW, TM>::Product(float** M) {
  // With a selection, the product is taken through MatrixProdSelectMV, which receives the
  // selection; otherwise MatrixProdMV multiplies the full matrices.
  if (how_.selection)
    MatrixProdSelectMV(nComm_, nOTU_, nOTU_, cols_, W_, M, C_.get(), how_.selection);
  else
    MatrixProdMV(nComm_, nOTU_, nOTU_, cols_, W_, M, C_.get());
}

template <class TW, class TM>
void CommunityMatrix<TW, TM>::Resemblance() {
  // Columns of C are normalised in place, so the resemblance reads the normalised values.
  if (how_.normalise) NormalizeCols(nComm_, cols_, C_.get(), C_.get());
  ResemblanceLib(nComm_, cols_, C_.get(), D_.get(), 1, code_, 0, nullptr, 0, 0, 0, false);
}

template <class TW, class TM>
void CommunityMatrix<TW, TM>::Observed() {
  // A float M goes through Product and so honours the selection. A double M is multiplied directly
  // by MatrixProd with no selection, and the static_assert keeps W double on that path.
  if constexpr (std::is_same_v<TM, float>) {
    Product(M_);
  } else {
    static_assert(std::is_same_v<TW, double>, "a double OTU matrix goes with a double W");
    MatrixProd(nComm_, nOTU_, nOTU_, cols_, W_, M_, C_.get());
  }
  Resemblance();
}

template <class TW, class TM>
void CommunityMatrix<TW, TM>::Permuted(const int* list) {
  for (int j = 0; j < nOTU_; ++j) {
    // Row j of Mrnd_ takes row list[j]-1 of M, because the list is 1-based. Values are converted
    // to float, so permuted products always run in float, even for a double M.
    const TM* from = M_[list[j] - 1];
    float* to = Mrnd_[j];
    for (int c = 0; c < cols_; ++c) to[c] = static_cast<float>(from[c]);
  }
  Product(Mrnd_.get());
  Resemblance();
}

// Only these three type pairs are compiled. Any other pairing fails at link time.
template class CommunityMatrix<float, float>;
template class CommunityMatrix<double, float>;
template class CommunityMatrix<double, double>;
