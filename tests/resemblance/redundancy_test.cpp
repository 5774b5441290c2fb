// Redundancy analysis. Reference values: tests/reference/numeric_redundancy.R
// (vegan::rda; scores unscaled from fit$CCA$u and fit$CCA$wa). The eigen
// routine is float-accurate: values within 1e-6 relative (1e-6 absolute
// for the single-precision correlations), axes up to sign.
#include "resemblance/redundancy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/test_streams.hpp"
#include "numeric/matrix_fixture.hpp"

namespace resemblance_redundancy_test {

namespace {

using Values = std::vector<double>;

// Y columns (1,3,2,5,4,6), (2,2,3,1,5,4), (0,1,1,2,3,5); X columns
// (1,2,3,4,5,6), (2,1,3,5,4,7).
template <class T>
OwnedMatrix<T> FixtureY() {
  // Row-major 6 by 3: each group of three numbers is one unit, so (1, 2, 0) is the first entry of
  // each Y column listed above.
  return MakeMatrix<T>(6, 3, {1, 2, 0, 3, 2, 1, 2, 3, 1, 5, 1, 2, 4, 5, 3, 6, 4, 5});
}
template <class T>
OwnedMatrix<T> FixtureX() {
  // Row-major 6 by 2, one unit per pair, built from the X columns above.
  return MakeMatrix<T>(6, 2, {1, 2, 2, 1, 3, 3, 4, 5, 5, 4, 6, 7});
}

// The two canonical eigenvalues; with two explanatory variables any third one is near zero, as
// CheckRDA expects.
const Values kEig = {6.497233718, 0.4512511301};
// Total variance of Y, the sum of its column variances with divisor n - 1: 3.5 + 2.1667 + 3.2 =
// 8.8667.
const double kTotal = 8.866666667;
// One correlation per canonical axis, which RDA writes to corr.
const Values kCorrelations = {0.9702002685, 0.5089091276};
// Unit scores, one row per axis; each row sums to zero and is compared only up to sign.
const std::vector<Values> kF = {{-3.415281738, -2.032393628, -0.6797012647, 0.6729910988, 2.055879209, 3.398506323},
                                {-0.6155969491, 0.7710466153, 0.1049615671, -0.561123481, 0.8255200833, -0.5248078357}};
// The second set of unit scores, read from fit.G column by column and also compared up to sign.
const std::vector<Values> kG = {{-3.263969316, -1.293612406, -1.585911794, 0.3193013712, 1.770203251, 4.053988894},
                                {0.4013460073, -0.4334679983, 0.8243449986, -2.195938241, 1.670342981, -0.2666277478}};
// Indexed [variable][axis], as fit.corrXG is.
const std::vector<Values> kCorXG = {{0.9701929782, -0.001972859323}, {0.8625085508, -0.23303263}};
// Indexed [variable][axis]: the square root of the axis' share of the total variance times
// fit.corrXF, formed as in the fit test.
const std::vector<Values> kBiplot = {{0.8560138479, -0.0008745503913}, {0.761002481, -0.1033012215}};

// The tolerance is relative for values above 1 in magnitude and absolute below: 6.497 allows
// 6.5e-6, and 0.451 allows 1e-6.
void ExpectClose(double got, double want, const std::string& what, double tol = 1e-6) {
  EXPECT_NEAR(got, want, tol * std::max(1.0, std::fabs(want))) << what;
}


template <class T>
void CheckRDA() {
  OwnedMatrix<T> Y = FixtureY<T>(), X = FixtureX<T>();
  OwnedVector<double> eig(4), corr(3);
  OwnedMatrix<double> scores(3, 6);
  // Six units, three responses and two explanatory variables; eig has room for four values, scores
  // hold one row of six units per axis, and printing is off.
  ASSERT_TRUE(RDA(6, 3, 2, Y.get(), X.get(), eig.get(), scores.get(), corr.get(), nullptr, false, nullptr, 0));
  for (int c = 0; c < 2; ++c) {
    ExpectClose(eig[c], kEig[c], "eigenvalue " + std::to_string(c));
    ExpectClose(corr[c], kCorrelations[c], "correlation " + std::to_string(c));
    // An axis is determined only up to sign, so the scores are multiplied by the sign SignToMatch
    // gives against the reference before they are compared.
    const double s = SignToMatch(scores[c], kF[c]);
    for (int i = 0; i < 6; ++i) ExpectClose(s * scores[c][i], kF[c][i], "F axis " + std::to_string(c));
  }
  // Two explanatory variables leave only two canonical axes, so the third eigenvalue must vanish.
  EXPECT_NEAR(eig[2], 0, 1e-6);
}

TEST(RDA, VeganReferenceBothForms) {
  // Float inputs as well as double; the outputs are double either way.
  CheckRDA<float>();
  CheckRDA<double>();
}

TEST(RDA, FitWithResidualsAndPrincipalComponents) {
  OwnedMatrix<double> Y = FixtureY<double>(), X = FixtureX<double>();
  RedundancyFit fit;
  // The last argument also fills residual and pca, whose eigenvalues check each other: 6.9485
  // canonical plus 1.9182 residual is 8.8667, which is both the sum of the pca eigenvalues and the
  // total.
  ASSERT_TRUE(FitRedundancy(6, 3, 2, Y.get(), X.get(), fit, true));
  ExpectClose(fit.total, kTotal, "total variance");
  ASSERT_EQ(fit.canonical.k, 2);
  for (int c = 0; c < 2; ++c) {
    ExpectClose(fit.canonical.eig[c] / fit.total, kEig[c] / kTotal, "proportion");
    double g[6];
    // fit.G holds units in rows and axes in columns, the transpose of the layout of RDA's scores.
    for (int i = 0; i < 6; ++i) g[i] = fit.G[i][c];
    const double s = SignToMatch(g, kG[c]);
    for (int i = 0; i < 6; ++i) ExpectClose(s * g[i], kG[c][i], "G axis " + std::to_string(c));
    double xg[2], bp[2];
    Values wantXG, wantBiplot;
    for (int j = 0; j < 2; ++j) {
      xg[j] = fit.corrXG[j][c];
      // The biplot value is sqrt(eig / total) times r(X, F); for axis 1, sqrt(6.497 / 8.867) is
      // about 0.856.
      bp[j] = std::sqrt(fit.canonical.eig[c] / fit.total) * fit.corrXF[j][c];
      wantXG.push_back(kCorXG[j][c]);
      wantBiplot.push_back(kBiplot[j][c]);
    }
    const double sxg = SignToMatch(xg, wantXG), sbp = SignToMatch(bp, wantBiplot);
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(sxg * xg[j], kCorXG[j][c], 1e-6) << "r(X, G) " << j << c;
      EXPECT_NEAR(sbp * bp[j], kBiplot[j][c], 1e-6) << "biplot " << j << c;
    }
  }
  const Values residual = {1.509498427, 0.3958780622, 0.01280532871};
  const Values pca = {6.908518913, 1.884512877, 0.07363487719};
  ASSERT_EQ(fit.residual.k, 3);
  ASSERT_EQ(fit.pca.k, 3);
  for (int c = 0; c < 3; ++c) {
    ExpectClose(fit.residual.eig[c], residual[c], "residual eigenvalue");
    ExpectClose(fit.pca.eig[c], pca[c], "pca eigenvalue");
  }
  ExpectClose(fit.B[0][0], 0.6600790514, "B");
  ExpectClose(fit.B[1][1], -0.6383399209, "B");
}

TEST(RDA, OneResponseOnePredictor) {
  OwnedMatrix<double> Y = MakeMatrix<double>(4, 1, {1, 3, 2, 5}), X = MakeMatrix<double>(4, 1, {1, 2, 3, 4});
  RedundancyFit fit;
  // With one response and one predictor, the single eigenvalue is the explained variance: Y's
  // variance is 2.9167, so 2.0167 / 2.9167 = 0.6914 is R squared, and the correlation 0.8315 is
  // its square root.
  ASSERT_TRUE(FitRedundancy(4, 1, 1, Y.get(), X.get(), fit, false));
  ASSERT_EQ(fit.canonical.k, 1);
  ExpectClose(fit.canonical.eig[0], 2.016666667, "eigenvalue");
  ExpectClose(fit.canonical.eig[0] / fit.total, 0.6914285714, "proportion (R squared)");
  ExpectClose(fit.correlations[0], 0.8315218406, "correlation");
}

// Not computable: false, eigenvalues, correlations and scores NaN, and the
// report stops after the data.
struct Uncomputable {
  // The name also selects the change made to the fixtures in the NaN and inf cases.
  const char* name;
  int n, p, q;
  bool singular;  // gaussj's message expected
};

template <class T>
void CheckUncomputable(const Uncomputable& u) {
  SCOPED_TRACE(u.name);
  OwnedMatrix<T> Y = FixtureY<T>(), X = FixtureX<T>();
  if (u.singular)
    for (int i = 0; i < 6; ++i) X[i][1] = 2 * X[i][0];
  if (std::string(u.name) == "NaN in Y") Y[2][1] = std::numeric_limits<T>::quiet_NaN();
  if (std::string(u.name) == "inf in X") X[0][0] = std::numeric_limits<T>::infinity();
  OwnedVector<double> eig(4), corr(3);
  OwnedMatrix<double> scores(3, 6);
  TextOutput report;
  // Captures standard output and error, where the singular-matrix message goes; they are read only
  // after Stop.
  CapturedStd std;
  const bool ok =
      RDA(u.n, u.p, u.q, Y.get(), X.get(), eig.get(), scores.get(), corr.get(), nullptr, true, report.fp(), 0);
  std.Stop();
  EXPECT_FALSE(ok);
  // With p zero nothing is checked; otherwise every eigenvalue, correlation and score for the p
  // axes must be NaN.
  for (int c = 0; c < std::max(u.p, 0); ++c) {
    EXPECT_TRUE(std::isnan(eig[c])) << c;
    EXPECT_TRUE(std::isnan(corr[c])) << c;
    for (int i = 0; i < std::max(u.n, 0); ++i) EXPECT_TRUE(std::isnan(scores[c][i])) << c << i;
  }
  if (u.singular) {
    EXPECT_EQ(std.Err().rfind("gaussj: Singular Matrix-", 0), 0u) << std.Err();
    // After that message, only the suffix 1 or 2 is accepted.
    EXPECT_TRUE(std.Err() == "gaussj: Singular Matrix-1" || std.Err() == "gaussj: Singular Matrix-2");
  }
  const std::string text = report.Text();
  // The report opens with its title and then stops before the predicted values and the
  // eigenvalues.
  EXPECT_EQ(text.rfind("Analise de Redundancia (RDA)\ncf. Varnost & Varnost 1998, p.579-594.", 0), 0u);
  EXPECT_EQ(text.find("Matriz com y preditos"), std::string::npos) << text;
  EXPECT_EQ(text.find("Autovalores"), std::string::npos) << text;
}

TEST(RDA, UncomputableFitsReturnFalse) {
  const Uncomputable cases[] = {
      {"singular X'X", 6, 3, 2, true}, {"one unit", 1, 3, 2, false},
      {"no response", 6, 0, 2, false}, {"no explanatory variable", 6, 3, 0, false},
      {"NaN in Y", 6, 3, 2, false},    {"inf in X", 6, 3, 2, false},
  };
  for (const Uncomputable& u : cases) {
    CheckUncomputable<float>(u);
    CheckUncomputable<double>(u);
  }
}

TEST(RDA, PrintedReport) {
  OwnedMatrix<double> Y = FixtureY<double>(), X = FixtureX<double>();
  OwnedVector<double> eig(4), corr(3);
  OwnedMatrix<double> scores(3, 6);
  TextOutput report;
  CapturedStd std;
  // With printing on, the report goes to report.fp(), and only the title, after a blank line, goes
  // to standard output.
  ASSERT_TRUE(RDA(6, 3, 2, Y.get(), X.get(), eig.get(), scores.get(), corr.get(), nullptr, true, report.fp(), 0));
  std.Stop();
  EXPECT_EQ(std.Out(), "\nAnalise de Redundancia (RDA)\ncf. Varnost & Varnost 1998, p.579-594.\n");
  const std::string text = report.Text();
  // Each matrix row is tab-separated with a trailing tab, and each matrix is followed by two blank
  // lines.
  const std::string head =
      "Analise de Redundancia (RDA)\ncf. Varnost & Varnost 1998, p.579-594.\nMatriz y:\n1\t2\t0\t\n3\t2\t1\t\n"
      "2\t3\t1\t\n5\t1\t2\t\n4\t5\t3\t\n6\t4\t5\t\n\n\nMatriz x:\n1\t2\t\n2\t1\t\n3\t3\t\n4\t5\t\n5\t4\t\n6\t7\t\n\n"
      "\nMatriz com y preditos:\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // The sections in their order, each title once.
  const char* titles[] = {
      "\nAutovalores canonicos (espaco definido pelas variaveis x): \n",
      "\t\nProporcao dos eixos canonicos em relacao aa variacao total das variaveis y:\n",
      "\t\nAutovetores (espaco definido pelas variaveis x): \n",
      "\nEscores de unidades amostrais (espaco definido pelas variaveis x): \n",
      "\nEscores de unidades amostrais (espaco definido pelas variaveis y): \n",
      "\n\nCorrelacao entre escores no espaco definido por Y e por X (eixo de ordenacao 1): ",
      "\nCorrelacao entre escores no espaco definido por Y e por X (eixo de ordenacao 2): ",
      "\n\nCorrelacao entre variaveis em X e os eixos de ordenacao canonica:\nVar. 1:\t",
      "\nVar. 2:\t",
  };
  std::size_t at = 0;
  for (const char* t : titles) {
    const std::size_t found = text.find(t, at);
    ASSERT_NE(found, std::string::npos) << t;
    // Searching on from one past each match makes the titles appear in this order.
    at = found + 1;
  }
  // Eigenvalues and proportions as printed ("%g": six digits).
  double e1 = 0, e2 = 0;
  // 38 is the length of the searched text, so the values start just after the first title ending
  // in it, the eigenvalue title.
  const std::size_t values = text.find("(espaco definido pelas variaveis x): \n") + 38;
  ASSERT_EQ(std::sscanf(text.c_str() + values, "%lf\t%lf\t", &e1, &e2), 2);
  // %g keeps six significant digits, so 6.497233718 prints as 6.49723.
  EXPECT_NEAR(e1, 6.49723, 1e-5);
  EXPECT_NEAR(e2, 0.451251, 1e-6);
  EXPECT_EQ(text.substr(text.size() - 1), "\n");
}

// No eigenvalue passes the threshold: titles without values, no correlation
// line, one empty "Var." line per variable.
TEST(RDA, NoRetainedAxis) {
  // A constant Y has no variance, so no canonical eigenvalue passes the threshold, yet the call
  // still succeeds.
  OwnedMatrix<double> Y = MakeMatrix<double>(4, 1, {3, 3, 3, 3}),
                      X = MakeMatrix<double>(4, 2, {1, 2, 2, 1, 3, 5, 4, 4});
  OwnedVector<double> eig(2), corr(1);
  OwnedMatrix<double> scores(1, 4);
  TextOutput report;
  CapturedStd std;
  ASSERT_TRUE(RDA(4, 1, 2, Y.get(), X.get(), eig.get(), scores.get(), corr.get(), nullptr, true, report.fp(), 0));
  std.Stop();
  EXPECT_EQ(eig[0], 0);
  const std::string text = report.Text();
  // The two score sections hold only line breaks, and each explanatory variable still gets its own
  // empty Var. line.
  const std::string tail =
      "\nAutovalores canonicos (espaco definido pelas variaveis x): \n"
      "\nProporcao dos eixos canonicos em relacao aa variacao total das variaveis y:\n"
      "\nAutovetores (espaco definido pelas variaveis x): \n\n"
      "\nEscores de unidades amostrais (espaco definido pelas variaveis x): \n\n\n\n\n"
      "\nEscores de unidades amostrais (espaco definido pelas variaveis y): \n\n\n\n\n"
      "\n"
      "\nCorrelacao entre variaveis em X e os eixos de ordenacao canonica:\nVar. 1:\t\nVar. 2:\t\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

}  // namespace resemblance_redundancy_test
