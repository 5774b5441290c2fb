#include "resemblance/correlation.hpp"

#include <cmath>

#include "base/arrays.hpp"
#include "resemblance/cross_products.hpp"
#include "resemblance/missing.hpp"

using resemblance::IsMissing;
using resemblance::kMissing;

namespace {

// Row centred on the mean of its present values (difference in double stored
// as float), then divided by its norm (float squares summed in double; 1 when
// not > 0). Missing cells are taken from the input, so a centred value that
// happens to equal -999 is still a value; after scaling every present value
// lies in [-1, 1] and -999 marks the missing ones unambiguously.
template <class X>
void CentreAndScaleRow(int p, const X* in, float* out) {
  double sum = 0;
  int m = 0;
  for (int k = 0; k < p; ++k)
    if (!IsMissing(in[k])) {
      sum += static_cast<float>(in[k]);
      ++m;
    }
  const double mean = sum / m;
  double ss = 0;
  for (int k = 0; k < p; ++k)
    if (!IsMissing(in[k])) {
      const float c = static_cast<float>(static_cast<float>(in[k]) - mean);
      const float sq = c * c;
      ss += sq;
    }
  const double d = ss > 0 ? std::sqrt(ss) : 1.0;
  for (int k = 0; k < p; ++k) {
    if (IsMissing(in[k])) {
      out[k] = kMissing<float>;
    } else {
      const float c = static_cast<float>(static_cast<float>(in[k]) - mean);
      out[k] = static_cast<float>(c / d);
    }
  }
}

template <class T>
void CorrelationPartitionT(int na, int nb, int p, T** x, T** r) {
  if (na < 1 || nb < 1) return;
  OwnedMatrix<float> w(na + nb, p);
  for (int i = 0; i < na + nb; ++i) CentreAndScaleRow(p, x[i], w[i]);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j) r[j][i] = static_cast<T>(CrossProduct2VecMV(p, w[i], w[na + j]));
}

}  // namespace

void CorrelationPartition(int na, int nb, int p, float** x, float** r) { CorrelationPartitionT(na, nb, p, x, r); }
void CorrelationPartition(int na, int nb, int p, double** x, double** r) { CorrelationPartitionT(na, nb, p, x, r); }
