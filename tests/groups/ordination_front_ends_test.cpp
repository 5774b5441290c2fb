#include "groups/ordination_front_ends.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "common/report_values.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"

namespace groups_ordination_front_ends_test {

using test_common::TempFolder;

namespace {

std::string Masked(const std::string& text) {
  static const std::regex stamp(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\n)");
  return std::regex_replace(text, stamp, "<time>\n");
}

std::vector<double> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

// Reference: tests/reference/cluster_tree_outputs.R (cmdscale of 0, 1, 3).
TEST(QPca, KeptAxesAndScaling) {
  OwnedMatrix<double> a(3, 3), v(3, 3);
  const double diag[] = {5, 2, 1e-7};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = i == j ? diag[i] : 0;
  double eig[3];
  int nAxes = -1;
  q_pca(3, a.get(), v.get(), eig, &nAxes);
  EXPECT_EQ(nAxes, 2);
  EXPECT_NEAR(eig[0], 5, 1e-6);
  EXPECT_NEAR(std::fabs(v[0][0]), std::sqrt(5.0), 1e-6);
  EXPECT_NEAR(std::fabs(v[1][1]), std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(std::fabs(v[2][2]), 1.0, 1e-6);  // not kept, not scaled
}

TEST(OptimalSign, NegatedAxisTurnedBack) {
  OwnedMatrix<double> l1(2, 3), l2(2, 3);
  const double first[] = {-1.5, 0.5, 1.0}, second[] = {2, -1, -1};
  for (int i = 0; i < 3; ++i) {
    l1[0][i] = first[i];
    l2[0][i] = -first[i];
    l1[1][i] = second[i];
    l2[1][i] = second[i];
  }
  double** levels[] = {l1.get(), l2.get()};
  const int nAxes[] = {2, 2};
  OptimalSign(2, 3, levels, nAxes);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(l2[0][i], first[i]);
    EXPECT_EQ(l2[1][i], second[i]);
  }
}

OrdinationSettings Settings() {
  OrdinationSettings s;
  s.reseOpt = CommunityResemblanceOption::kEuclidean;
  s.reportFile = "sPrinda.txt";
  s.scoresFile = "sSco.txt";
  s.printScores = true;
  return s;
}

// Plain distances (not hierarchical) are squared once; stored squared by a
// hierarchical session they are taken as they are: the same axis.
TEST(Ordination, PrincipalCoordinatesOfThreePoints) {
  for (bool hierarchical : {false, true}) {
    TempFolder dir;
    const double x[] = {0, 1, 3};
    OwnedMatrix<double> d(3, 3);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) d[i][j] = hierarchical ? (x[i] - x[j]) * (x[i] - x[j]) : std::fabs(x[i] - x[j]);
    double** rese[] = {d.get()};
    OrdinationSettings s = Settings();
    s.hierarchical = hierarchical;
    std::vector<LevelTypeTable> none;
    const OrdinationResult r = Ordination(s, 1, 3, rese, {"a", "b", "c"}, none);
    ASSERT_EQ(r.nAxes, std::vector<int>{1});
    EXPECT_NEAR(r.eigenvalues[0][0], 4.666667, 1e-5);
    const std::vector<double> scores = Numbers(dir.Read("sSco.txt"));
    ASSERT_EQ(scores.size(), 4u);
    EXPECT_EQ(scores[0], 1);
    const double sign = scores[1] < 0 ? 1 : -1;
    // The file itself: the count of axes, then the scores x - 4/3 (or their
    // negatives, the axis having no sign of its own) with twelve digits.
    EXPECT_EQ(dir.Read("sSco.txt"), sign > 0 ? "1 \n-1.33333333333\n-0.333333333333\n1.66666666667\n"
                                             : "1 \n1.33333333333\n0.333333333333\n-1.66666666667\n");
    EXPECT_NEAR(sign * scores[1], -1.333333, 1e-5);
    EXPECT_NEAR(sign * scores[2], -0.3333333, 1e-5);
    EXPECT_NEAR(sign * scores[3], 1.666667, 1e-5);
    const std::string report = Masked(dir.Read("sPrinda.txt"));
    EXPECT_EQ(report.substr(0, report.find("Eigenvalues")),
              std::string("\n") + lineL + "\nORDINATION\n" + lineL + "\n<time>\nBased on nominal resemblances.\n" +
                  (hierarchical ? "\nLevel: 1 \n" : ""));
    const std::string axis = sign > 0 ? " -1.33333\t-0.333333\t  1.66667\t\n" : "  1.33333\t 0.333333\t -1.66667\t\n";
    EXPECT_EQ(report.substr(report.find("Eigenvalues")),
              "Eigenvalues:\t4.66667\t\n    Percent:\t    100\t\n"
              "\nScores of communities on the first 1 components:\n"
              "        \t        a\t        b\t        c\t\nAxis  1:\t" + axis);
  }
}

TEST(Ordination, LevelsSignsAndTypeCorrelations) {
  TempFolder dir;
  // Two levels with the same distances: after the sign alignment the scores
  // of level 2 equal those of level 1.
  const double x[] = {0, 1, 3};
  OwnedMatrix<double> d1(3, 3), d2(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d1[i][j] = d2[i][j] = std::fabs(x[i] - x[j]);
  double** rese[] = {d1.get(), d2.get()};
  OrdinationSettings s = Settings();
  s.hierarchical = true;
  s.reseOpt = CommunityResemblanceOption::kAbsoluteValue;
  s.typeCorrelations = true;
  OwnedMatrix<float> t1(3, 2), t2(3, 1);
  const float v1[] = {1, 2, 4}, v2[] = {3, 1, 0};
  for (int i = 0; i < 3; ++i) {
    t1[i][0] = v1[i];
    t1[i][1] = v2[i];
    t2[i][0] = v2[i];
  }
  std::vector<LevelTypeTable> types{{2, t1.get(), {"t1", "t2"}}, {1, t2.get(), {"u1"}}};
  const OrdinationResult r = Ordination(s, 2, 3, rese, {"a", "b", "c"}, types);
  const std::vector<double> v = Numbers(dir.Read("sSco.txt"));
  // Counts 1 1; level 1: 3 scores + 2 correlations; level 2: 3 scores + 1.
  ASSERT_EQ(v.size(), 2u + 5u + 4u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[2 + i], v[7 + i], 1e-9);
  // cor(scores, data): +-1 and -+0.9285714 (the sign follows the axis).
  EXPECT_NEAR(std::fabs(v[5]), 1.0, 1e-6);
  EXPECT_NEAR(std::fabs(v[6]), 0.9285714, 1e-6);
  EXPECT_LT(v[5] * v[6], 0);
  const std::string report = dir.Read("sPrinda.txt");
  EXPECT_NE(report.find("\nLevel: 2 \n"), std::string::npos);
  EXPECT_NE(report.find("Level of the character hierarchy: 2\n"), std::string::npos);
  EXPECT_NE(report.find("PFTs with the highest correlation coeficients:\nAxis 1:\nt1:"), std::string::npos);

  // Polythetic pooling: the report stops after level 1, the file holds both.
  TempFolder other;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d1[i][j] = d2[i][j] = std::fabs(x[i] - x[j]);
  s.polythetic = true;
  Ordination(s, 2, 3, rese, {"a", "b", "c"}, types);
  EXPECT_EQ(other.Read("sPrinda.txt").find("Level: 2"), std::string::npos);
  EXPECT_EQ(Numbers(other.Read("sSco.txt")).size(), 11u);
}

TEST(Ordination, UnopenableReportIsCodeFour) {
  TempFolder dir;
  std::filesystem::create_directory(dir.dir() / "sPrinda.txt");
  OwnedMatrix<double> d(2, 2);
  d[0][1] = 1;
  double** rese[] = {d.get()};
  std::vector<LevelTypeTable> none;
  try {
    Ordination(Settings(), 1, 2, rese, {"a", "b"}, none);
    FAIL();
  } catch (const RecoveryError& e) {
    EXPECT_EQ(e.code(), kRecoverFailToOpen);
  }
}

// A run that fails leaves every old file whole: a scores or report file that
// cannot be written (a folder in its place) ends with code 4, a failed write
// (a full device) with code 3; nothing is left behind.
TEST(Ordination, FailedRunsLeaveEveryOldFileWhole) {
  const std::vector<std::string> names{"sPrinda.txt", "sSco.txt"};
  for (const bool environmental : {false, true}) {
    for (const char* blocked : {"sSco.txt", "sPrinda.txt", ""}) {
      TempFolder dir;
      test_common::WriteOldFiles(names);
      OwnedMatrix<double> d(3, 3);
      const double x[] = {0, 1, 3};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d[i][j] = std::fabs(x[i] - x[j]);
      OwnedMatrix<float> env(3, 1);
      const int code = test_common::RecoveryCodeOfFailure(blocked, [&] {
        if (environmental) {
          EnvOrdinationSettings s;
          s.reportFile = "sPrinda.txt";
          s.scoresFile = "sSco.txt";
          OrdinationEnv(s, 3, d.get(), env.get(), 1, {"a", "b", "c"}, {"v"});
        } else {
          double** rese[] = {d.get()};
          std::vector<LevelTypeTable> none;
          Ordination(Settings(), 1, 3, rese, {"a", "b", "c"}, none);
        }
      });
      EXPECT_EQ(code, *blocked ? kRecoverFailToOpen : kRecoverFailToPrint) << blocked << environmental;
      test_common::ExpectOldFilesWhole(names, blocked, blocked);
      EXPECT_EQ(dir.Files(), names) << blocked;
    }
  }
}

// Centring the variables (2) leaves the correlations as they are; centring
// within communities (1) gives those of the row-centred data (R reference).
TEST(OrdinationEnv, TransformationsOfTheVariables) {
  const double x[] = {0, 1, 3};
  OwnedMatrix<float> env(3, 2);
  const float v1[] = {1, 2, 4}, v2[] = {3, 1, 0};
  for (int i = 0; i < 3; ++i) {
    env[i][0] = v1[i];
    env[i][1] = v2[i];
  }
  std::vector<std::string> reports;
  std::vector<std::vector<double>> files;
  std::string plainFile;
  for (int opt : {0, 2, 1}) {
    TempFolder dir;
    OwnedMatrix<double> e(3, 3);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) e[i][j] = std::fabs(x[i] - x[j]);
    EnvOrdinationSettings s;
    s.variableCorrelations = true;
    s.vecTrOpt = static_cast<VectorTransformation>(opt);
    s.reportFile = "sEnvPrinda.txt";
    s.scoresFile = "sESc.txt";
    OrdinationEnv(s, 3, e.get(), env.get(), 2, {"a", "b", "c"}, {"v1", "v2"});
    reports.push_back(Masked(dir.Read("sEnvPrinda.txt")));
    files.push_back(Numbers(dir.Read("sESc.txt")));
    if (opt == 0) plainFile = dir.Read("sESc.txt");
    EXPECT_NE(dir.Read("sESc.txt").find("\n\n"), std::string::npos);
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(reports[0].substr(0, reports[0].find("Eigenvalues")),
            std::string("\n") + lineL + "\nORDINATION OF RELEVES (environmental)\n" + lineL + "\n<time>\n");
  ASSERT_EQ(files[0].size(), 6u);
  EXPECT_NEAR(std::fabs(files[0][4]), 1.0, 1e-6);
  EXPECT_NEAR(std::fabs(files[0][5]), 0.9285714, 1e-6);
  EXPECT_NEAR(std::fabs(files[2][4]), 0.9819805, 1e-6);
  EXPECT_NEAR(std::fabs(files[2][5]), 0.9819805, 1e-6);
  // The untransformed variables' file itself: the scores x - 4/3 (or their
  // negatives), then r = 1 with v1 = x + 1 and r = -13/14 with v2, their
  // signs following the axis, and an empty line after the axis (twelve
  // digits printed; the correlations, of single-precision data, checked to
  // their precision).
  test_common::ExpectSameTextUpTo(plainFile, files[0][1] < 0
                           ? "1 \n-1.33333333333\n-0.333333333333\n1.66666666667\n1\n-0.928571428571\n\n"
                           : "1 \n1.33333333333\n0.333333333333\n-1.66666666667\n-1\n0.928571428571\n\n",
                                  1e-6);
  EXPECT_EQ(env[0][0], 1.0f);  // the caller's variables are intact
}

TEST(ScoreCorr, TableTopListAndAppend) {
  std::FILE* fp = std::tmpfile();
  OwnedMatrix<double> scores(1, 3 + 3);
  const double s[] = {-4.0 / 3, -1.0 / 3, 5.0 / 3};
  for (int i = 0; i < 3; ++i) scores[0][i] = s[i];
  OwnedMatrix<float> data(3, 3);
  const float v[3][3] = {{1, 3, 5}, {2, 1, 5}, {4, 0, 5}};  // third variable constant
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) data[i][j] = v[i][j];
  OrdinationPrintSettings p;
  p.maxComponents = 1;  // top lists of 2 entries
  ScoreCorr(fp, 1, 3, scores.get(), data.get(), 3, {"x", "yy", "z"}, "Var", 1, p);
  std::rewind(fp);
  std::string text;
  for (int c; (c = std::fgetc(fp)) != EOF;) text += static_cast<char>(c);
  std::fclose(fp);
  EXPECT_NEAR(scores[0][3], 1.0, 1e-6);
  EXPECT_NEAR(scores[0][4], -0.9285714, 1e-6);
  EXPECT_NE(text.find("Vars with the highest correlation coeficients:\nAxis 1:\nx:1\tyy:-0.928571\t\n"),
            std::string::npos)
      << text;
}

}  // namespace

}  // namespace groups_ordination_front_ends_test
