// Temporary until the functional analysis lands (see the header).
#include "traitrank/pending_functional.hpp"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "numeric/matrix_algebra.hpp"
#include "resemblance/centring.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"

namespace traitrank_pending {

// Each trait is scanned once down its column. Only traits of type 3 get a range, and other entries
// of `ranges` are left as they are.
void RangeStates(int nTraits, int nOTUs, float** B, const int* types, float* ranges) {
  HandleEventInfoWhere("RangeStates");
  for (int j = 0; j < nTraits; ++j) {
    if (types[j] != 3) continue;
    int present = 0;
    float lo = 0, hi = 0;
    for (int i = 0; i < nOTUs; ++i) {
      const float v = B[i][j];
      if (IsMissing(v) || std::isnan(v)) continue;
      // The first present value seeds both lo and hi. For example, the column 2, -999, 5, 3 gives
      // lo 2 and hi 5, so the range is 3.
      if (present++ == 0) lo = hi = v;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    ranges[j] = present >= 2 ? hi - lo : 0.0f;
  }
}

PartialGowerArray::PartialGowerArray(int nTraits, float** B, int nOTUs, const int* types, const float* ranges,
                                     const float* weights, int doubleAbsenceOpt)
    : nTraits_(nTraits > 0 ? nTraits : 0), n_(nOTUs > 0 ? nOTUs : 0) {
  HandleEventInfoWhere("gower_similarityPartial");
  const std::size_t n = static_cast<std::size_t>(n_);
  // The pair count is n(n-1)/2, for example 6 pairs for 4 OTUs. The n > 0 guard keeps n - 1 from
  // wrapping when there are no OTUs.
  const std::size_t pairs = n * (n > 0 ? n - 1 : 0) / 2;
  // This checks that pairs times nTraits fits in size_t before the multiplication below. A failed
  // allocation and an overflow both end in the same out-of-memory recovery.
  if (nTraits_ > 0 && pairs > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(nTraits_))
    RaiseRecovery(kRecoverOutOfMemory);
  try {
    partial_.assign(pairs * static_cast<std::size_t>(nTraits_), 0.0f);
  } catch (const std::bad_alloc&) {
    RaiseRecovery(kRecoverOutOfMemory);
  }
  // With fewer than 2 OTUs or no traits the array is left empty, with pairs or nTraits at 0, and
  // Average writes only the diagonal.
  if (n_ < 2 || nTraits_ < 1) return;
  OwnedMatrix<float> work(n_, n_);
  OwnedVector<float> column(n_);
  for (int j = 0; j < nTraits_; ++j) {
    for (int i = 0; i < n_; ++i) column[i] = B[i][j];
    GowerMVPartial_dAbsences(n_, types[j], column, work, ranges[j], weights[j], doubleAbsenceOpt);
    // Pairs are numbered row by row over k > i. For 3 OTUs, (0,1), (0,2) and (1,2) are pairs 0, 1
    // and 2, so trait j of pair (1,2) sits at 2 * nTraits + j.
    std::size_t pair = 0;
    for (int i = 0; i < n_; ++i)
      for (int k = i + 1; k < n_; ++k, ++pair) partial_[pair * nTraits_ + j] = work[i][k];
  }
}

void PartialGowerArray::Average(const int* traits, int count, const float* weights, float** S) const {
  HandleEventInfoWhere("gower_similarityAverage");
  // `p` steps nTraits_ floats per pair in the same i-then-k order the constructor wrote. The two
  // loops must stay in step.
  const float* p = partial_.data();
  for (int i = 0; i < n_; ++i) {
    S[i][i] = 1;
    float* row = S[i];
    for (int k = i + 1; k < n_; ++k, p += nTraits_) {
      double sum = 0, divisor = 0;
      for (int c = 0; c < count; ++c) {
        const int j = traits[c];
        const float v = p[j];
        if (IsMissing(v)) continue;
        sum += v;
        // Only the weights of traits that compare the pair enter the divisor. For example, weights
        // 1 and 2 with partials 0.5 and -999 give 0.5 / 1 = 0.5.
        divisor += weights[j];
      }
      row[k] = divisor > 0 ? static_cast<float>(sum) / static_cast<float>(divisor) : kMissing<float>;
    }
  }
}

namespace {
template <class T>
void NominalReseNonHierT(int nComm, int nVar, T** X, double** D, int opt, T** work) {
  HandleEventInfoWhere("NominalReseNonHier");
  // Options 6 and 7 take the same path, as do 8 and 9. Option 10 first writes unit-length rows
  // into `work` and then measures distances on those.
  switch (opt) {
    case 6:
    case 7:
      EucliDistMV(nComm, nVar, X, D);
      break;
    case 8:
    case 9:
      AbsValFunctionMV(nComm, nVar, X, D);
      break;
    case 10:
      NormalizeRowsMV(nComm, nVar, X, work);
      EucliDistMV(nComm, nVar, work, D);
      break;
    default:
      break;
  }
}
}  // namespace

void NominalReseNonHier(int nComm, int nVar, float** X, double** D, int opt, float** work) {
  NominalReseNonHierT(nComm, nVar, X, D, opt, work);
}
void NominalReseNonHier(int nComm, int nVar, double** X, double** D, int opt, double** work) {
  NominalReseNonHierT(nComm, nVar, X, D, opt, work);
}

void CommunityTraitAverages(int nComm, int nOTUs, int nTraits, float** W, float** B, const int* selected,
                            float** T) {
  MatrixProdSelectMV(nComm, nOTUs, nOTUs, nTraits, W, B, T, selected);
}
void CommunityTraitAverages(int nComm, int nOTUs, int nTraits, double** W, float** B, const int* selected,
                            double** T) {
  MatrixProdSelectMV(nComm, nOTUs, nOTUs, nTraits, W, B, T, selected);
}

void TypeTraitMeans(int nOTU, int nTraits, int g, float** B, double** C, float** avg, int* members) {
  for (int t = 0; t < g; ++t) {
    members[t] = 0;
    for (int i = 0; i < nOTU; ++i)
      if (C[i][t] == 1) ++members[t];
    for (int j = 0; j < nTraits; ++j) {
      double sum = 0;
      int present = 0;
      for (int i = 0; i < nOTU; ++i) {
        if (C[i][t] != 1 || IsMissing(B[i][j])) continue;
        sum += B[i][j];
        ++present;
      }
      avg[t][j] = present > 0 ? static_cast<float>(sum / present) : kMissing<float>;
    }
  }
}

void DataPartitionL(int nPop, int nComm, const int* richness, int part, float** data, float** totals) {
  HandleEventInfoWhere("DataPartitionL");
  for (int c = 0; c < nComm; ++c) {
    float sum = 0;
    for (int p = 0; p < nPop; ++p) sum += data[p][c];
    totals[c][0] = sum;
  }
  // Any part other than 2 or 3 returns here with only the totals filled.
  if (part != 2 && part != 3) return;
  for (int c = 0; c < nComm; ++c) {
    // Skipping a richness of 0 or less avoids dividing by zero.
    if (!(richness[c] > 0)) continue;
    const float mean = totals[c][0] / static_cast<float>(richness[c]);
    for (int p = 0; p < nPop; ++p)
      if (data[p][c] > 0) data[p][c] = part == 3 ? mean : data[p][c] - mean;
  }
  // The totals are cleared only after every mean has been taken from them.
  if (part == 2)
    for (int c = 0; c < nComm; ++c) totals[c][0] = 0;
}

}  // namespace traitrank_pending
