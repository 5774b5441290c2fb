#include "session/stored_precision.hpp"

#include <algorithm>
#include <array>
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

// The powers of ten a float's decades reach, 10^-46 to 10^39 (the nearest
// doubles).
constexpr int kLowestPower = -46, kPowers = 86;
const std::array<double, kPowers>& PowersOfTen() {
  static const std::array<double, kPowers> powers = [] {
    std::array<double, kPowers> p{};
    for (int k = 0; k < kPowers; ++k) p[static_cast<std::size_t>(k)] = std::pow(10.0, k + kLowestPower);
    return p;
  }();
  return powers;
}


}  // namespace

float StoredValue(float v) {
  const double x = v;
  if (x == std::trunc(x) && std::fabs(x) < 1e6) return v;
  if (x == 0 || !std::isfinite(x)) return RoundDigit(v, kStoredDigits);
  const std::array<double, kPowers>& powers = PowersOfTen();
  // The step of the grid: 10^(decade - 5), the decade that of |x| (by the
  // table, which a value at a power of ten may place one off: the test
  // below still holds).
  const double a = std::fabs(x);
  const auto decade = std::upper_bound(powers.begin(), powers.end(), a) - powers.begin() - 1;
  const std::ptrdiff_t at = decade - (kStoredDigits - 1);
  if (decade < 0 || at < 0) return RoundDigit(v, kStoredDigits);
  const double step = powers[static_cast<std::size_t>(at)];
  const double units = x / step, nearest = std::round(units);
  if (std::fabs(nearest) > 1e6) return RoundDigit(v, kStoredDigits);
  if (std::fabs(units - nearest) < 1e-3 && static_cast<float>(nearest * step) == v) return v;
  // Away from a tie the digits written are those of the nearest step (the
  // quotient's rounding, about 1e-16 of it, cannot cross a half): the value
  // read back is the float nearest that number.
  if (std::fabs(std::fabs(units - nearest) - 0.5) > 1e-6) return static_cast<float>(nearest * step);
  return RoundDigit(v, kStoredDigits);
}

std::optional<StoredCoarsening> CoarsenedWhenStored(std::span<const float> values) {
  // Most variables keep every value as it is (counts, values typed with few
  // digits): nothing to sort.
  bool changed = false;
  for (std::size_t i = 0; i < values.size() && !changed; ++i) {
    const float v = values[i];
    changed = !IsMissing(v) && std::isfinite(v) && StoredValue(v) != v;
  }
  if (!changed) return std::nullopt;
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
