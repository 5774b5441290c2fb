// The variables that the formatted-data file's 6 significant digits coarsen.
// Each expected value is worked out by hand: a value held as a float is
// written with "%.6g" and read back as a float (4567896.5 is kept as
// 4567900), and the coarsening is judged against the range of the values.
#include "session/stored_precision.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace session_stored_precision_test {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct PrecisionCase {
  const char* name;
  std::vector<float> values;
  bool reported;
  // When reported:
  bool merges = false;
  double range = 0;
  double largestMove = 0;
  double offset = 0;
};

TEST(CoarsenedWhenStored, NamesOnlyTheVariablesTheDigitsCoarsen) {
  const std::vector<PrecisionCase> cases = {
      // Kept as 4567890, 4567900, 4567900, 4567910, 4567930: 4567896.5 and
      // 4567902.5 merge; 4567896.5 and 4567933.5 move by 3.5. The least power
      // of ten not below 42 is 100.
      {"UTM northings over 42 m", {4567891.5f, 4567896.5f, 4567902.5f, 4567911, 4567933.5f}, true, true, 42, 3.5,
       4567800},
      // 123456.7 is held as 123456.703125 and kept as 123457: a move of
      // 0.296875, above 1e-4 of the range 2543.296875 (0.2543...); the other
      // two stay. Power 10000.
      {"distinct values moved beyond 1e-4 of the range", {123456.7f, 123500, 126000}, true, false, 2543.296875,
       0.296875, 120000},
      // The same move against a range of 3543.296875: below 1e-4 of it (0.3543...).
      {"a move within 1e-4 of the range", {123456.7f, 127000}, false},
      // Kept as -4567890 and -4567930; the multiple of 100 below -4567933.5
      // is -4568000.
      {"negative values", {-4567891.5f, -4567933.5f}, true, false, 42, 3.5, -4568000},
      // Without -999 and the values that are not finite the range is 42; with
      // them it would hide the moves.
      {"missing and non-finite cells left out", {4567891.5f, -999, kNaN, 4567933.5f, kInf, -kInf}, true, false, 42,
       3.5, 4567800},
      // 0.1234567 and 0.1234568 are both kept as 0.123457 (moves of 3e-7 and
      // 2e-7); the values lie within 100 of 0, so no round number helps.
      {"close values merging far below the range", {0.1234567f, 0.1234568f, 100}, true, true, 99.8765433, 3e-7, 0},
      {"tenths", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}, false},
      {"whole numbers below 10^6", {0, 3, 17, 250000, 999999}, false},
      {"counts", {0, 1, 0, 2, 5, 12}, false},
      {"values of 6 significant digits", {1.5f, 120, 0.25f, 123.456f, 4567.89f, -0.00123457f}, false},
      {"a constant variable", {4567891.5f, 4567891.5f, 4567891.5f}, false},
      {"one present value", {4567891.5f, -999, -999}, false},
      {"no value", {}, false},
  };
  for (const PrecisionCase& c : cases) {
    const std::optional<StoredCoarsening> found = CoarsenedWhenStored(c.values);
    ASSERT_EQ(found.has_value(), c.reported) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->merges, c.merges) << c.name;
    EXPECT_NEAR(found->range, c.range, 1e-8) << c.name;
    EXPECT_NEAR(found->largestMove, c.largestMove, 1e-8) << c.name;
    EXPECT_EQ(found->offset, c.offset) << c.name;
  }
}

TEST(CoarsenedColumns, NamesTheCoarsenedColumnsInOrder) {
  // Column 0 ordinary; column 1 northings that move; column 2 northings
  // that merge (kept as 4567890, 4567900, 4567900).
  OwnedMatrix<float> m(3, 3);
  const float rows[3][3] = {{0.5f, 4567891.5f, 4567891.5f}, {1.5f, 4567933.5f, 4567896.5f}, {-999, -999, 4567902.5f}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = rows[i][j];
  const std::vector<CoarsenedColumn> found = CoarsenedColumns(m);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].column, 1);
  EXPECT_FALSE(found[0].coarsening.merges);
  EXPECT_EQ(found[1].column, 2);
  EXPECT_TRUE(found[1].coarsening.merges);
  EXPECT_TRUE(CoarsenedColumns(OwnedMatrix<float>(0, 2)).empty());
}

}  // namespace

}  // namespace session_stored_precision_test

namespace session_stored_precision_test {

// The value kept is that of writing "%.6g" and reading a float back, with
// or without the write: floats of every decade from 1e-30 to 1e30, each
// sign, drawn at random (uniform mantissas: off the 6-digit grid), on the
// grid (typed with 1 to 6 digits), and whole numbers up to and beyond 10^6.
TEST(StoredValue, IsTheValueTheDigitsWriteAndReadBack) {
  std::uint64_t state = 12345;
  auto next = [&state] {  // SplitMix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  auto uniform = [&] { return static_cast<double>(next() >> 11) / 9007199254740992.0; };
  auto written = [](float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return std::strtof(text, nullptr);
  };
  for (int decade = -30; decade <= 30; ++decade)
    for (int k = 0; k < 300; ++k) {
      const double scale = std::pow(10.0, decade);
      const double sign = k % 2 ? -1 : 1;
      const int digits = 1 + k % 6;
      const double grid = std::round(uniform() * std::pow(10.0, digits)) / std::pow(10.0, digits);
      for (float v : {static_cast<float>(sign * (1 + 9 * uniform()) * scale), static_cast<float>(sign * grid * scale),
                      static_cast<float>(std::round(sign * uniform() * 2e6))}) {
        ASSERT_EQ(StoredValue(v), written(v)) << v;
      }
    }
}

}  // namespace session_stored_precision_test
