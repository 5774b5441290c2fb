// DE over the communities that count: the rows left out take no part in the
// standardisation, Gower's ranges or ranks. Hand values: the column
// {1, 2, 3} (a fourth row 100 left out) centred to mean 2 and scaled to unit
// length gives {-1, 0, 1} / sqrt(2), so rows 1 and 3 lie sqrt(2) apart; the
// Gower dissimilarity of 1 and 3 over the range 2 of the three is 1. As an
// ordinal variable the row left out lies amid the others (1.5): the ranks of
// the three are 1, 2, 3 (over every row they would be 1, 3, 4, the first two
// rows 2/3 apart instead of 1/2).
#include "resemblance/ecosystem_dissimilarity.hpp"

#include <cmath>
#include <vector>

#include "fixtures.hpp"

namespace resemblance_ecosystem_test {

using namespace rtest;

namespace {

struct Case {
  const char* name;
  EcosystemKind kind;
  int type;               // Gower type of the variable
  double d13;             // D between the first and third row kept
  double x1;              // X of the first row after the rule (NaN: not checked)
  double leftOut = 100;   // the value of the row left out
};

const Case kCases[] = {
    {"same units", EcosystemKind::kQuantitativeSameUnits, 3, 2.0, 1.0},
    {"different units", EcosystemKind::kQuantitativeDifferentUnits, 3, std::sqrt(2.0), -1 / std::sqrt(2.0)},
    {"qualitative (Gower)", EcosystemKind::kQualitative, 3, 1.0, NAN},
    {"ordinal (Gower)", EcosystemKind::kQualitative, 4, 1.0, 1.0, 1.5},
};

TEST(EcosystemDissimilarityOver, RowsLeftOutTakeNoPartInTheRule) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Row 2 is left out: the others are {1, 2, 3}.
    auto x = Matrix<double>({{1}, {2}, {c.leftOut}, {3}});
    OwnedMatrix<double> d(4, 4);
    int types[] = {c.type};
    EcosystemDissimilarityOver(4, 1, x.get(), types, d.get(), EcosystemRule{c.kind, false, 1, false}, {2});
    EXPECT_NEAR(d[0][3], c.d13, 1e-6);
    if (!std::isnan(c.x1)) {
      EXPECT_NEAR(x[0][0], c.x1, 1e-6);
    }
    EXPECT_EQ(x[2][0], kMv);
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(d[2][j], j == 2 ? 0.0 : kMv) << j;
      EXPECT_EQ(d[j][2], j == 2 ? 0.0 : kMv) << j;
    }
    // The same as the routine on the data without the row.
    auto y = Matrix<double>({{1}, {2}, {3}});
    OwnedMatrix<double> e(3, 3);
    EcosystemDissimilarity(3, 1, y.get(), types, e.get(), EcosystemRule{c.kind, false, 1, false});
    const int rows[] = {0, 1, 3};
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b) EXPECT_EQ(d[rows[a]][rows[b]], e[a][b]) << a << "," << b;
  }
}

TEST(EcosystemDissimilarityOver, NothingLeftOutIsTheWholeRule) {
  auto x = Matrix<float>({{1, 5}, {2, 7}, {4, 1}});
  auto y = Matrix<float>({{1, 5}, {2, 7}, {4, 1}});
  OwnedMatrix<double> d(3, 3), e(3, 3);
  int types[] = {3, 3};
  const EcosystemRule rule{EcosystemKind::kQuantitativeDifferentUnits, false, 1, false};
  EcosystemDissimilarityOver(3, 2, x.get(), types, d.get(), rule, {});
  EcosystemDissimilarity(3, 2, y.get(), types, e.get(), rule);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(d[i][j], e[i][j]);
}

}  // namespace
}  // namespace resemblance_ecosystem_test
