/*
 * Scales OTU trait values up to communities and to OTU types, and chooses the traits that take
 * part. The selection helpers flag traits (positive weight or selected and not nominal, then
 * varying among the OTUs that reach a community) and return how many they flagged.
 * CommunityWeightedMeans builds its unit-summed rows once in the constructor, and Compute reuses
 * them for each trait matrix. CentredTraitColumns and TypeTraitMeans are separate passes over B.
 */
#include "functional/community_traits.hpp"

#include "base/missing.hpp"
#include "numeric/matrix_algebra.hpp"
#include "resemblance/adjustments.hpp"
#include "resemblance/partial_matrix_correlation.hpp"

CommunityWeightedMeans::CommunityWeightedMeans(int nComm, int nOTU, double** W)
    : nComm_(nComm > 0 ? nComm : 0), nOTU_(nOTU > 0 ? nOTU : 0), unit_(nComm_, nOTU_) {
  UnitSumRowsAdjMV(nComm_, nOTU_, unit_.get(), W);
}

int CommunityMeanTraits(int nTraits, const float* weights, const int* types, int* flags) {
  int count = 0;
  for (int j = 0; j < nTraits; ++j) {
    flags[j] = weights[j] > 0 && types[j] != 2 ? 1 : 0;
    count += flags[j];
  }
  return count;
}

int CommunityMeanTraits(int nTraits, const int* selection, const int* types, int* flags) {
  int count = 0;
  for (int j = 0; j < nTraits; ++j) {
    flags[j] = selection[j] == 1 && !(types && types[j] == 2) ? 1 : 0;
    count += flags[j];
  }
  return count;
}

bool NominalTraitsLeftOut(int nTraits, const float* weights, const int* types) {
  for (int j = 0; j < nTraits; ++j)
    if (weights[j] > 0 && types[j] == 2) return true;
  return false;
}

int TraitsOfTVarying(int nOTU, int nTraits, float** B, const int* ofT, const char* reaches, int* varying) {
  std::vector<float*> rows;
  for (int k = 0; k < nOTU; ++k)
    if (!reaches || reaches[k]) rows.push_back(B[k]);
  const int n = static_cast<int>(rows.size());
  int count = 0;
  for (int j = 0; j < nTraits; ++j) {
    varying[j] = ofT[j] == 1 && VariesBeyondRounding(n, rows.data(), j) ? 1 : 0;
    count += varying[j];
  }
  return count;
}

int VaryingTraitsOfT(int nOTU, int nTraits, float** B, const int* ofT, const char* reaches, int* varying) {
  int count = TraitsOfTVarying(nOTU, nTraits, B, ofT, reaches, varying);
  // If some trait varies, those flags stand; otherwise every trait flagged in ofT is flagged
  // again.
  if (count > 0) return count;
  for (int j = 0; j < nTraits; ++j) {
    varying[j] = ofT[j] == 1 ? 1 : 0;
    count += varying[j];
  }
  return count;
}

void CentredTraitColumns(int nOTU, int nTraits, float** B, const int* mask, double missingAs, double** out,
                         double* means) {
  for (int j = 0; j < nTraits; ++j) {
    double sum = 0;
    int count = 0;
    // Example: the values 2, -999, 4 give mean 3 and out -1, missingAs, 1, while an unmasked
    // column gets mean 0 and all zeros.
    for (int k = 0; k < nOTU; ++k)
      if (mask[j] == 1 && !IsMissing(B[k][j])) sum += B[k][j], ++count;
    const double mean = count > 0 ? sum / count : 0;
    means[j] = mean;
    for (int k = 0; k < nOTU; ++k)
      out[k][j] = mask[j] != 1 ? 0.0 : IsMissing(B[k][j]) ? missingAs : static_cast<double>(B[k][j]) - mean;
  }
}

void CommunityWeightedMeans::Compute(int nTraits, float** B, const int* select, double** T) const {
  // The sums first, as the product forms them; then the cells of the
  // columns with a missing value are finished by the shared rule.
  MatrixProdSelectMV(nComm_, nOTU_, nOTU_, nTraits, unit_.get(), B, T, select);
  double** W1 = unit_.get();
  for (int j = 0; j < nTraits; ++j) {
    if (select[j] != 1) continue;
    bool missing = false;
    for (int k = 0; k < nOTU_ && !missing; ++k) missing = IsMissing(B[k][j]);
    if (!missing) continue;
    for (int i = 0; i < nComm_; ++i) {
      double weight = 0;
      int included = 0, present = 0;
      for (int k = 0; k < nOTU_; ++k) {
        const double w = W1[i][k];
        // Example: weights 0.5, 0.3, 0.2 with the third OTU's value missing give present 3,
        // included 2 and weight 0.8, so CommunityMeanCell divides the product's value by 0.8.
        if (w == 0 || IsMissing(w)) continue;
        ++present;
        if (IsMissing(B[k][j])) continue;
        ++included;
        weight += w;
      }
      T[i][j] = CommunityMeanCell(T[i][j], weight, included, present);
    }
  }
}

void TypeTraitMeans(int nOTU, int nTraits, int g, float** B, double** C, float** avg, int* members) {
  for (int t = 0; t < g; ++t) {
    int count = 0;
    // Only a belonging of exactly 1.0 counts, so any fuzzy value below 1 is left out.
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
      // The sum is kept in double, but the division is done in float.
      avg[t][j] = present > 0 ? static_cast<float>(sum) / static_cast<float>(present) : kMissing<float>;
    }
  }
}
