// The check of the simulator's correlation matrices: symmetric within 1e-6
// and accepted by the Cholesky factorisation.
#include "simulator/input_files.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/arrays.hpp"
#include "base/test_streams.hpp"

namespace simulator_input_files_test {

namespace {

template <class T>
class SimulatorCorrelation : public testing::Test {};
using Elements = testing::Types<float, double>;
TYPED_TEST_SUITE(SimulatorCorrelation, Elements);

TYPED_TEST(SimulatorCorrelation, SymmetricAndPositiveDefinite) {
  using T = TypeParam;
  struct Case {
    std::vector<double> values;  // row after row
    int n;
    bool accepted;
  };
  const Case cases[] = {
      {{1, .6, .6, .6, 1, .3, .6, .3, 1}, 3, true},
      {{1, .6, .6, .6, 1, -.6, .6, -.6, 1}, 3, false},  // every |r| < 1, yet not positive definite
      {{1, .5, .4, 1}, 2, false},                       // not symmetric: the factorisation reads one triangle
      {{1, .5, .5000001, 1}, 2, true},
  };
  for (const Case& c : cases) {
    OwnedMatrix<T> m(c.n, c.n);
    for (int k = 0; k < c.n * c.n; ++k) m[k / c.n][k % c.n] = static_cast<T>(c.values[k]);
    CapturedStd captured;
    EXPECT_EQ(IsPositiveDefiniteCorrelation(c.n, m.get()), c.accepted);
    captured.Stop();
    EXPECT_EQ(captured.Out(), c.accepted ? "" : "\ncholdc failed");
    EXPECT_EQ(captured.Err(), "");
  }
}

}  // namespace

}  // namespace simulator_input_files_test
