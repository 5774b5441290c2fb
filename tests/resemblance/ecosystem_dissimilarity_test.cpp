// DE over the communities that count: the rows left out take no part in the
// standardisation, Gower's ranges or ranks. Hand values: the column
// {1, 2, 3} (a fourth row 100 left out) centred to mean 2 and scaled to unit
// length gives {-1, 0, 1} / sqrt(2), so rows 1 and 3 lie sqrt(2) apart; the
// Gower dissimilarity of 1 and 3 over the range 2 of the three is 1. As an
// ordinal variable the row left out lies amid the others (1.5): the ranks of
// the three are 1, 2, 3 (over every row they would be 1, 3, 4, the first two
// rows 2/3 apart instead of 1/2).
#include "resemblance/ecosystem_dissimilarity.hpp"

#include <algorithm>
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

// Variables in the caller's storage, several rows left out (one of them
// holding a -999) and the storage used again for another set: D over the
// rows kept is the rule's on the data without the others bit for bit, in
// every cell (the lower triangle 0), float variables into float and double
// D and double variables into double D, for variables in the same and in
// different units.
TEST(EcosystemDissimilarityOver, KeptRowsInTheCallersStorageBitForBit) {
  const int n = 21, p = 3;
  float values[n][p];
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) values[i][k] = static_cast<float>((i * 7 + k * 5) % 11) + 0.25f * k + 0.1f * i;
  int types[] = {3, 3, 3};
  for (EcosystemKind kind : {EcosystemKind::kQuantitativeSameUnits, EcosystemKind::kQuantitativeDifferentUnits}) {
    const EcosystemRule rule{kind, false, 1, false};
    EcosystemOverWork<float, float> workF;
    EcosystemOverWork<float, double> workD;
    EcosystemOverWork<double, double> workDD;
    for (const std::vector<int>& leftOut : {std::vector<int>{0, 5, 6, 20}, std::vector<int>{3, 11}}) {
      SCOPED_TRACE(leftOut.size());
      OwnedMatrix<float> xF(n, p), xD(n, p), kept(n - static_cast<int>(leftOut.size()), p);
      OwnedMatrix<double> xDD(n, p);
      std::vector<int> rows;
      for (int i = 0; i < n; ++i) {
        for (int k = 0; k < p; ++k) xF[i][k] = xD[i][k] = values[i][k], xDD[i][k] = values[i][k];
        if (!std::binary_search(leftOut.begin(), leftOut.end(), i)) rows.push_back(i);
      }
      xF[leftOut[0]][1] = xD[leftOut[0]][1] = kMv;
      xDD[leftOut[0]][1] = kMv;
      const int m = static_cast<int>(rows.size());
      for (int a = 0; a < m; ++a)
        for (int k = 0; k < p; ++k) kept[a][k] = values[rows[a]][k];
      auto dF = Filled<float>(n, n, 5), eF = Filled<float>(m, m, 0);
      auto dD = Filled<double>(n, n, 5), eD = Filled<double>(m, m, 0);
      auto dDD = Filled<double>(n, n, 5), eDD = Filled<double>(m, m, 0);
      EcosystemDissimilarityOver(n, p, xF.get(), types, dF.get(), rule, leftOut, workF);
      EcosystemDissimilarityOver(n, p, xD.get(), types, dD.get(), rule, leftOut, workD);
      EcosystemDissimilarityOver(n, p, xDD.get(), types, dDD.get(), rule, leftOut, workDD);
      OwnedMatrix<float> keptD(m, p);
      OwnedMatrix<double> keptDD(m, p);
      for (int a = 0; a < m; ++a)
        for (int k = 0; k < p; ++k) keptD[a][k] = kept[a][k], keptDD[a][k] = kept[a][k];
      EcosystemDissimilarity(m, p, kept.get(), types, eF.get(), rule);
      EcosystemDissimilarity(m, p, keptD.get(), types, eD.get(), rule);
      EcosystemDissimilarity(m, p, keptDD.get(), types, eDD.get(), rule);
      for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) {
          EXPECT_EQ(dF[rows[a]][rows[b]], eF[a][b]) << a << "," << b;
          EXPECT_EQ(dD[rows[a]][rows[b]], eD[a][b]) << a << "," << b;
          EXPECT_EQ(dDD[rows[a]][rows[b]], eDD[a][b]) << a << "," << b;
        }
      for (int c : leftOut)
        for (int j = 0; j < n; ++j) {
          EXPECT_EQ(dF[c][j], j == c ? 0.0f : float(kMv));
          EXPECT_EQ(dD[j][c], j == c ? 0.0 : kMv);
          EXPECT_EQ(dDD[c][j], j == c ? 0.0 : kMv);
          EXPECT_EQ(dDD[j][c], j == c ? 0.0 : kMv);
        }
    }
  }
}

}  // namespace
}  // namespace resemblance_ecosystem_test
