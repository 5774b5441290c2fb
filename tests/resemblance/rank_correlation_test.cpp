// Spearman rank correlation. Reference values: hand calculations (R's
// cor(method = "spearman") corrects for ties, and differs where noted).
#include "resemblance/rank_correlation.hpp"

#include <vector>

#include "fixtures.hpp"

namespace resemblance_rank_correlation_test {

using namespace rtest;

template <class T>
class CorrelationTwins : public ::testing::Test {};
TYPED_TEST_SUITE(CorrelationTwins, FloatAndDouble);

TYPED_TEST(CorrelationTwins, SpearmanUsesMidranksWithoutTieCorrection) {
  using T = TypeParam;
  struct Case {
    std::vector<double> x, y;
    double r;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, {4, 3, 2, 1}, -1},
      {{1, 1, 2}, {1, 2, 3}, 0.875},
      {{3, 1, 4, 1, 5}, {9, 2, 6, 5, 3}, 0.225},  // R's cor(method = "spearman"): 0.2051956704
  };
  for (const Case& c : cases) {
    std::vector<T> x(c.x.begin(), c.x.end()), y(c.y.begin(), c.y.end());
    ExpectValue(Spearman2Vec(static_cast<int>(x.size()), x.data(), y.data()), c.r);
  }
}

}  // namespace resemblance_rank_correlation_test
