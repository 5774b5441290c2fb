#include "session/stored_precision.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "base/missing.hpp"
#include "base/rounding.hpp"

namespace {

// StoredCoarsening::offset of values from `smallest` over `range` (> 0).
double RoundOffsetOf(double smallest, double range) {
  const double step = std::pow(10.0, std::ceil(std::log10(range)));
  if (std::fabs(smallest) < step) return 0;
  return std::floor(smallest / step) * step;
}

// The value the file keeps of v, as the session reads it back: v itself
// where v has at most kStoredDigits significant digits (a whole number below
// 10^6, or a value within a thousandth of a step of that grid whose nearest
// float is v: what the digits write is then that grid's value, read back as
// v), without writing it; RoundDigit's write and read otherwise.
float StoredValue(float v) {
  const double x = v;
  if (x == std::trunc(x) && std::fabs(x) < 1e6) return v;
  if (x != 0 && std::isfinite(x)) {
    const double step = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - (kStoredDigits - 1));
    const double units = x / step, nearest = std::round(units);
    if (std::fabs(units - nearest) < 1e-3 && static_cast<float>(nearest * step) == v) return v;
  }
  return RoundDigit(v, kStoredDigits);
}

}  // namespace

std::optional<StoredCoarsening> CoarsenedWhenStored(std::span<const float> values) {
  std::vector<std::pair<float, float>> kept;  // each present value as held and as stored
  kept.reserve(values.size());
  for (float v : values)
    if (!IsMissing(v) && std::isfinite(v)) kept.emplace_back(v, StoredValue(v));
  if (kept.size() < 2) return std::nullopt;
  std::sort(kept.begin(), kept.end());
  StoredCoarsening c;
  c.range = static_cast<double>(kept.back().first) - static_cast<double>(kept.front().first);
  if (!(c.range > 0)) return std::nullopt;
  // Storing keeps the order, so two values that merge are next to each other.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto [held, stored] = kept[i];
    c.largestMove = std::max(c.largestMove, std::fabs(static_cast<double>(stored) - static_cast<double>(held)));
    if (i > 0 && held != kept[i - 1].first && stored == kept[i - 1].second) c.merges = true;
  }
  if (!c.merges && !(c.largestMove > 1e-4 * c.range)) return std::nullopt;
  c.offset = RoundOffsetOf(kept.front().first, c.range);
  return c;
}

std::vector<CoarsenedColumn> CoarsenedColumns(const OwnedMatrix<float>& m) {
  std::vector<CoarsenedColumn> found;
  std::vector<float> column(static_cast<std::size_t>(m.rows()));
  for (int j = 0; j < m.cols(); ++j) {
    for (int i = 0; i < m.rows(); ++i) column[static_cast<std::size_t>(i)] = m[i][j];
    if (const std::optional<StoredCoarsening> c = CoarsenedWhenStored(column)) found.push_back({j, *c});
  }
  return found;
}
