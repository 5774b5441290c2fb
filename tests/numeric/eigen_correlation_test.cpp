// Correlation of the leading eigenvalues of two matrices. Reference values:
// tests/reference/resemblance2_eigen_correlation.py (numpy eigvalsh).
#include "numeric/eigen_correlation.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/arrays.hpp"

namespace numeric_eigen_correlation_test {

namespace {

OwnedMatrix<float> Square(const std::vector<std::vector<double>>& rows) {
  const int n = static_cast<int>(rows.size());
  OwnedMatrix<float> m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = static_cast<float>(rows[i][j]);
  return m;
}

TEST(EigenCorrelation, LeadingEigenvaluesCorrelateAsNumpySays) {
  auto a = Square({{4, 1, 0.5, 0}, {1, 3, 0.2, 0.1}, {0.5, 0.2, 2, 0.3}, {0, 0.1, 0.3, 1}});
  // diag(5, 3, 1, 0) + 0.1 v v' with v = (1, 2, 0.5, -1)
  auto bm = Square({{5.1, 0.2, 0.05, -0.1}, {0.2, 3.4, 0.1, -0.2}, {0.05, 0.1, 1.025, -0.05}, {-0.1, -0.2, -0.05, 0.1}});
  EXPECT_NEAR(EigenCorrelation2Rese(4, a.get(), bm.get()), 0.9405203651, 2e-6);
  // C has a zero eigenvalue: only the three leading ones are compared.
  auto c = Square({{3, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 0}});
  EXPECT_NEAR(EigenCorrelation2Rese(4, a.get(), c.get()), 0.9293796144, 2e-6);
  EXPECT_NEAR(EigenCorrelation2Rese(4, c.get(), a.get()), 0.9293796144, 2e-6);
  // The inputs are read only.
  EXPECT_EQ(c[2][2], 2);
  EXPECT_EQ(a[0][1], 1);
  EXPECT_EQ(EigenCorrelation2Rese(0, a.get(), c.get()), 0);
}

}  // namespace

}  // namespace numeric_eigen_correlation_test
