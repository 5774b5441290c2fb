/*
 * Counts distinct state codes by collecting each present value's code, sorting, and removing
 * duplicates. It also computes each type-3 trait's range by a min/max scan that skips missing and
 * NaN values.
 */
#include "base/states.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/missing.hpp"
#include "base/progress.hpp"
#include "base/rounding.hpp"

namespace {
template <class T>
std::vector<int> DistinctCodes(int n, const T* values) {
  std::vector<int> codes;
  for (int i = 0; i < n; ++i) {
    if (IsMissing(values[i])) continue;
    // A value for which TruncToInt gives no code is skipped; because codes are truncated, 2.9 and
    // 2.0 count as one state.
    if (const auto code = TruncToInt(static_cast<double>(values[i]))) codes.push_back(*code);
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}
}  // namespace

template <std::floating_point T>
int CountStates(int n, const T* values) {
  return static_cast<int>(DistinctCodes(n, values).size());
}

template <std::floating_point T>
int CountStates(int n, const T* values, int* states) {
  const std::vector<int> codes = DistinctCodes(n, values);
  std::copy(codes.begin(), codes.end(), states);
  return static_cast<int>(codes.size());
}

template int CountStates<float>(int, const float*);
template int CountStates<double>(int, const double*);
template int CountStates<float>(int, const float*, int*);
template int CountStates<double>(int, const double*, int*);

void RangeStates(int nTraits, int nOTUs, float** B, const int* types, float* ranges) {
  HandleEventInfoWhere("RangeStates");
  for (int j = 0; j < nTraits; ++j) {
    if (types[j] != 3) continue;
    int present = 0;
    float lo = 0, hi = 0;
    for (int i = 0; i < nOTUs; ++i) {
      const float v = B[i][j];
      if (IsMissing(v) || std::isnan(v)) continue;
      // The first present value seeds both lo and hi, so a column of only negative values is not
      // measured against 0.
      if (present++ == 0) lo = hi = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    ranges[j] = present >= 2 ? hi - lo : 0.0f;
  }
}
