// TEMPORARY stand-ins (see pending_dependencies.hpp).
#include "functional/pending_dependencies.hpp"

#include "base/missing.hpp"

void RangeStates(int nTraits, int nOTUs, float** B, const int* types, float* ranges) {
  for (int j = 0; j < nTraits; ++j) {
    if (types[j] != 3) continue;
    int present = 0;
    float lo = 0, hi = 0;
    for (int i = 0; i < nOTUs; ++i) {
      const float v = B[i][j];
      if (IsMissing(v) || v != v) continue;
      if (present == 0 || v < lo) lo = v;
      if (present == 0 || v > hi) hi = v;
      ++present;
    }
    ranges[j] = present >= 2 ? hi - lo : 0.0f;
  }
}
