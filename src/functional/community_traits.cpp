#include "functional/community_traits.hpp"

#include "base/missing.hpp"
#include "numeric/matrix_algebra.hpp"
#include "resemblance/adjustments.hpp"

CommunityWeightedMeans::CommunityWeightedMeans(int nComm, int nOTU, double** W)
    : nComm_(nComm > 0 ? nComm : 0), nOTU_(nOTU > 0 ? nOTU : 0), unit_(nComm_, nOTU_) {
  UnitSumRowsAdjMV(nComm_, nOTU_, unit_.get(), W);
}

void CommunityWeightedMeans::Compute(int nTraits, float** B, const int* select, double** T) const {
  MatrixProdSelectMV(nComm_, nOTU_, nOTU_, nTraits, unit_.get(), B, T, select);
}

void TypeTraitMeans(int nOTU, int nTraits, int g, float** B, double** C, float** avg, int* members) {
  for (int t = 0; t < g; ++t) {
    int count = 0;
    for (int i = 0; i < nOTU; ++i) count += C[i][t] == 1.0;
    members[t] = count;
    for (int j = 0; j < nTraits; ++j) {
      double sum = 0;
      int present = 0;
      for (int i = 0; i < nOTU; ++i) {
        if (C[i][t] != 1.0 || IsMissing(B[i][j])) continue;
        sum += B[i][j];
        ++present;
      }
      avg[t][j] = present > 0 ? static_cast<float>(sum) / static_cast<float>(present) : kMissing<float>;
    }
  }
}
