// A side that T alone explains, with a missing cell: E (three variables in
// the same units) an exact affine function of T's five columns (four
// quantitative traits and a binary one) at eight communities, its cell
// (c3, e2) missing (tests/reference/explained_side_missing_cell.py: every
// column of E in T's span over its own rows, residual share 1e-18). T and R
// together (six directions) fit the seven rows of e2 whatever its values;
// T alone leaves room there and explains E. By the rule a side its
// controls, or a part of them, explain gives 0: r(XE.T) and r(XE.TR) are 0
// with P 1 in H under RV and Procrustes (r(XE.TR) was 0.778164 and 0.822475),
// and K's criterion 17 gives the full set of traits 0.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "e2e/functional_report.hpp"
#include "e2e/run_binary.hpp"

namespace e2e_explained_side_test {

namespace {

// 20 communities x 12 OTUs x 5 quantitative traits, E one variable
// measured at 7 communities (c1, c3, c6, c9, c12, c15, c18;
// tests/reference/few_rows_of_e.py):
// random values, or an exact affine function of T there (the community
// weighted means of B). T gives 5 components (the limit is trunc(18 / 2)),
// T and R 6, which fit 7 rows whatever their values.
void ImportFewRowsOfE(const e2e::Session& s, const std::string& name, const std::string& e, int variables = 1) {
  s.Write(name + "_B.txt",
          "11 5 13 2 3\n18 4 12 19 2\n17 7 2 3 14\n14 3 8 3 18\n14 2 19 4 8\n19 2 19 19 13\n2 8 2 18 5\n10 14 5 18 4\n19 10 18 6 4\n19 19 7 12 4\n18 3 19 2 20\n7 16 18 14 11\nq1 q2 q3 q4 q5\n");
  s.Write(name + "_W.txt",
          "0 0 0 0 4 4 0 0 3 0 0 0 3 0 0 5 0 0 2 0\n0 0 0 0 0 2 3 0 0 0 0 3 2 0 0 0 2 0 0 2\n0 0 1 0 0 2 2 0 0 2 0 1 1 4 0 3 0 0 0 0\n0 0 0 0 0 0 0 0 5 0 0 1 0 0 0 1 0 2 0 3\n5 3 0 0 3 0 0 2 0 0 0 0 0 1 3 0 3 0 3 0\n1 1 1 1 0 0 0 2 0 1 0 0 0 1 0 0 5 2 3 2\n0 0 4 0 0 0 4 1 0 5 4 0 0 3 0 0 0 0 0 0\n2 1 5 4 4 2 5 0 1 0 0 1 0 0 1 5 0 0 4 0\n0 5 0 1 0 0 0 2 0 5 1 0 1 0 0 2 2 4 0 0\n2 5 0 0 1 3 0 2 0 4 4 0 5 5 3 0 0 5 0 0\n0 0 5 3 3 0 4 0 2 0 4 0 0 0 1 0 5 0 5 4\n2 0 0 1 0 0 0 0 3 0 1 5 0 0 2 0 0 4 0 1\nc1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11 c12 c13 c14 c15 c16 c17 c18 c19 c20\n");
  s.Write(name + "_E.txt", e);
  const e2e::RunResult r = s.Run("N\n" + name + "\n1\n" + name + "_B.txt\n0\n" + name + "_W.txt\n0\n1\n" + name +
                                 "_E.txt\n12\n5\n2\n2\nk\n3 3 3 3 3\ny\n0\n20\n2\n2\n" + std::to_string(variables) +
                                 "\n2\n1\nN\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(s.Exists(name + "Formda.txt"));
}

// The ranking file K wrote for session `name` (its only one), read and
// removed.
std::string TakeRanking(const e2e::Session& s, const std::string& name) {
  std::string file;
  for (const auto& entry : std::filesystem::directory_iterator(s.dir()))
    if (entry.path().filename().string().rfind(name + "ChRank_", 0) == 0) file = entry.path().filename().string();
  if (file.empty()) return "";
  const std::string text = s.Read(file);
  std::filesystem::remove(s.dir() / file);
  return text;
}

void ImportExplained(const e2e::Session& s) {
  s.Write("lin_B.txt",
          "18 6 16 12 0\n12 17 6 11 0\n13 18 7 10 1\n18 1 6 19 0\n11 10 14 16 1\n15 16 5 16 1\n16 3 19 14 0\n"
          "5 16 9 12 0\n2 3 10 7 0\n6 9 10 19 0\nq1 q2 q3 q4 b\n");
  s.Write("lin_W.txt",
          "0 3 5 2 4 5 4 3\n2 3 0 2 2 0 5 0\n0 0 5 4 5 0 4 2\n2 0 3 4 3 0 3 0\n5 5 0 3 5 5 4 3\n0 4 2 0 0 3 4 3\n"
          "3 5 4 2 3 3 0 0\n3 2 3 0 0 0 2 4\n2 2 3 5 2 3 2 3\n2 3 3 4 5 0 3 2\nc1 c2 c3 c4 c5 c6 c7 c8\n");
  s.Write("lin_E.txt",
          "37.47368421 27.74736842 40.75789474\n37.05925926 29.16666667 41.74074074\n35.98571429 -999 40.21071429\n"
          "36.78846154 28.81538462 38.91538462\n38.15862069 29.64827586 40.30689655\n"
          "39.28421053 28.01052632 41.67894737\n33.95483871 31.77419355 40.46451613\n32.095 28.475 42.495\n"
          "e1 e2 e3\n");
  const e2e::RunResult r = s.Run(
      "N\nlin\n1\nlin_B.txt\n0\nlin_W.txt\n0\n1\nlin_E.txt\n10\n5\n2\n2\nk\n3 3 3 3 1\ny\n0\n8\n2\n2\n3\n2\n1\nN\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(s.Exists("linFormda.txt"));
}

}  // namespace

TEST(ExplainedSide, TAloneExplainingASideWithAMissingCellGivesZeroWithTAndR) {
  e2e::Session s;
  ImportExplained(s);
  const std::string types = "k\n1 1 1 2 2 2 3 3 3 3\n1\n";
  for (int measure : {2, 3}) {
    SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
    std::filesystem::remove(s.dir() / "linPrinda.txt");
    e2e::RunResult r = s.Run("O\nlin\nV\nH\n" + types + "99\n0\n2\n7\n" + std::to_string(measure) +
                             "\n1\nn\nn\n\nC\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = s.Read("linPrinda.txt");
    EXPECT_NE(report.find("TDAP: r(XE.T)=\t0\tP=\t1\n"), std::string::npos);
    EXPECT_NE(report.find("Beta divergence: r(XE.TR)=\t0\tP=\t1\n"), std::string::npos);
    EXPECT_TRUE(std::isfinite(e2e::PrintedValue(report, "r(XE)=")));
    std::filesystem::remove(s.dir() / "linChRank_BETA.txt");
    r = s.Run("O\nlin\nV\nK\n17\n" + types + std::to_string(measure) + "\n1\nn\n5\n5\ny\n\nC\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string file;
    for (const auto& entry : std::filesystem::directory_iterator(s.dir()))
      if (entry.path().filename().string().rfind("linChRank_", 0) == 0) file = entry.path().filename().string();
    ASSERT_FALSE(file.empty());
    EXPECT_NE(s.Read(file).find("r(XE.TR)=\t0\tTraits:\tq1\tq2\tq3\tq4\tb"), std::string::npos) << s.Read(file);
    std::filesystem::remove(s.dir() / file);
  }
}

// E measured at 7 of 20 communities. Random there: T and R (6 components)
// fit it whatever its values and no part explains it, so r(XE.TR) is NA
// without a P (it was 0 with P 1); T alone (5) leaves its residuals one
// direction, fixed by those communities and T whatever E holds, to which
// RV and Procrustes are blind, so r(XE.T) is NA too (its value was the same
// for any E). Each in H under RV and Procrustes with a line naming e1, its
// 7 communities and the 8 or 9 the partial needs, and no line of other
// causes; K's criterion 17 leaves the subsets of 4 and 5 traits NA, never
// ranked, while those of 3 (4 components with R) keep their values. In T's
// span there: T alone decides, and r(XE.T) and r(XE.TR) are 0 with P 1, in
// H and K.
TEST(ExplainedSide, EAtTooFewCommunitiesForTheControlsIsNAUnlessTAloneExplainsIt) {
  e2e::Session s;
  ImportFewRowsOfE(s, "few", "2.043734\n-999\n6.240664\n-999\n-999\n9.003083\n-999\n-999\n8.404355\n-999\n-999\n4.794734\n-999\n-999\n6.529780\n-999\n-999\n7.996437\n-999\n-999\ne1\n");
  ImportFewRowsOfE(s, "inT", "9.4666666666666668\n-999\n7.5687499999999988\n-999\n-999\n10.13846153846154\n-999\n-999\n5.7214285714285698\n-999\n-999\n8.672727272727272\n-999\n-999\n8.7900000000000009\n-999\n-999\n9.6117647058823525\n-999\n-999\ne1\n");
  const std::string types = "k\n1 1 1 1 2 2 2 2 3 3 3 3\n1\n";
  const std::string note =
      "NA for r(XE.T): fewer communities with a value of E than the controls need (e1: values at 7 communities, the "
      "partial needs 8).\nNA for r(XE.TR): fewer communities with a value of E than the controls need (e1: values at "
      "7 communities, the partial needs 9).\nElapsed time";
  for (int measure : {2, 3}) {
    SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
    for (const std::string name : {"few", "inT"}) {
      SCOPED_TRACE(name);
      const bool inT = name == "inT";
      e2e::RunResult r = s.Run("O\n" + name + "\nV\nH\n" + types + "99\n0\n2\n7\n" + std::to_string(measure) +
                               "\n1\nn\nn\n\nC\nC\nX\n");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string report = s.Read(name + "Prinda.txt");
      std::filesystem::remove(s.dir() / (name + "Prinda.txt"));
      if (inT) {
        EXPECT_NE(report.find("TDAP: r(XE.T)=\t0\tP=\t1\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Beta divergence: r(XE.TR)=\t0\tP=\t1\n"), std::string::npos);
        EXPECT_EQ(report.find("NA for r(XE"), std::string::npos);
      } else {
        EXPECT_NE(report.find("TDAP: r(XE.T)=\tNA\tP=\tNA\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Beta divergence: r(XE.TR)=\tNA\tP=\tNA\n"), std::string::npos) << report;
        EXPECT_NE(report.find(note), std::string::npos) << report;
        EXPECT_EQ(report.find("NA: not computable"), std::string::npos) << report;
      }
      r = s.Run("O\n" + name + "\nV\nK\n17\n" + types + std::to_string(measure) + "\n1\nn\n3\n5\ny\n\nC\nC\nX\n");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string ranking = TakeRanking(s, name);
      ASSERT_FALSE(ranking.empty());
      if (inT) {
        EXPECT_NE(ranking.find("r(XE.TR)=\t0\tTraits:\tq1\tq2\tq3\tq4\tq5"), std::string::npos) << ranking;
      } else {
        EXPECT_NE(ranking.find("r(XE.TR)=\tNA\tTraits:\tq1\tq2\tq3\tq4\tq5\t\nNo subset with 5 traits has a value.\n"),
                  std::string::npos)
            << ranking;
        EXPECT_NE(ranking.find("r(XE.TR)=\tNA\tTraits:\tq2\tq3\tq4\tq5\t\nNo subset with 4 traits has a value.\n"),
                  std::string::npos)
            << ranking;
        EXPECT_EQ(ranking.find("r(XE.TR)=\tNA\tTraits:\tq1\tq2\tq3\t\n"), std::string::npos) << ranking;
        EXPECT_NE(ranking.find("Ranking criterion value, groups and optimal subset with 3 traits: \t"), std::string::npos);
      }
    }
  }
}

// One community more than one direction, or a complete variable beside the
// short one: E's values decide again (tests/reference/one_direction_of_e.py,
// from X as H prints it and E as the session keeps it, whose two draws at
// the 7 communities give the same coefficient). E at 8 communities: H's
// r(XE.T) is numpy's, r(XE.TR) NA (T and R's 6 components leave one
// direction, 9 needed); e1 at 7 beside a complete e2: r(XE.T) is numpy's,
// r(XE.TR) NA naming e1 alone (no room: 8 needed), and K's criterion 17
// NA for the 5 traits as H. E at 3 communities: K's criterion 9 ranks no
// subset of 1 trait (T's component plus two) nor of 2 (no room).
TEST(ExplainedSide, EOneCommunityBeyondOneDirectionOrBesideACompleteVariableKeepsItsValue) {
  e2e::Session s;
  const std::string e1[] = {"2.04373", "6.24066", "9.00308", "8.40436", "4.79473", "6.52978", "7.99644"};
  const int rows[] = {0, 2, 5, 8, 11, 14, 17};
  const double e2[] = {3.1, 7.4, 2.2, 9.8, 5.5, 1.3, 6.6, 4.4, 8.1, 2.9, 7.7, 5.0, 3.8, 9.1, 6.2, 1.9, 4.7, 8.8, 2.5, 6.9};
  std::string eight, two, three;
  for (int i = 0, k = 0; i < 20; ++i) {
    const bool here = k < 7 && rows[k] == i;
    const std::string v = here ? e1[k++] : "-999";
    eight += (i == 19 ? "3.14159" : v) + "\n";
    std::ostringstream line;
    line << v << " " << e2[i] << "\n";
    two += line.str();
    three += (here && k <= 3 ? v : "-999") + "\n";
  }
  ImportFewRowsOfE(s, "eight", eight + "e1\n");
  ImportFewRowsOfE(s, "two", two + "e1 e2\n", 2);
  ImportFewRowsOfE(s, "three", three + "e1\n");
  const std::string types = "k\n1 1 1 1 2 2 2 2 3 3 3 3\n1\n";
  struct Design {
    const char* name;
    double rv, procrustes;  // one_direction_of_e.out
    const char* note;
  };
  const Design designs[] = {
      {"eight", 0.0269392371, 0.163836278,
       "NA for r(XE.TR): fewer communities with a value of E than the controls need (e1: values at 8 communities, "
       "the partial needs 9).\n"},
      {"two", 0.000854782376, 0.0310380395,
       "NA for r(XE.TR): fewer communities with a value of E than the controls need (e1: values at 7 communities, "
       "the partial needs 8).\n"}};
  for (int measure : {2, 3}) {
    SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
    for (const Design& d : designs) {
      SCOPED_TRACE(d.name);
      const std::string name = d.name;
      std::filesystem::remove(s.dir() / (name + "Prinda.txt"));
      e2e::RunResult r = s.Run("O\n" + name + "\nV\nH\n" + types + "99\n0\n2\n7\n" + std::to_string(measure) +
                               "\n1\nn\nn\n\nC\nC\nX\n");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string report = s.Read(name + "Prinda.txt");
      const double expected = measure == 3 ? d.rv : d.procrustes;
      EXPECT_NEAR(e2e::PrintedValue(report, "r(XE.T)="), expected, 1e-4 * expected) << report;
      EXPECT_NE(report.find("Beta divergence: r(XE.TR)=\tNA\tP=\tNA\n"), std::string::npos) << report;
      EXPECT_NE(report.find(d.note), std::string::npos) << report;
      EXPECT_EQ(report.find("NA: not computable"), std::string::npos) << report;
      EXPECT_EQ(report.find("e2:"), std::string::npos) << report;
    }
    e2e::RunResult r =
        s.Run("O\ntwo\nV\nK\n17\n" + types + std::to_string(measure) + "\n1\nn\n5\n5\ny\n\nC\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string ranking = TakeRanking(s, "two");
    EXPECT_NE(ranking.find("r(XE.TR)=\tNA\tTraits:\tq1\tq2\tq3\tq4\tq5\t\nNo subset with 5 traits has a value.\n"),
              std::string::npos)
        << ranking;
    r = s.Run("O\nthree\nV\nK\n9\n" + types + std::to_string(measure) + "\n1\nn\n1\n2\ny\n\nC\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ranking = TakeRanking(s, "three");
    EXPECT_NE(ranking.find("ro(XE.T)=\tNA\tTraits:\tq5\t\nNo subset with 1 trait has a value.\n"), std::string::npos)
        << ranking;
    EXPECT_NE(ranking.find("ro(XE.T)=\tNA\tTraits:\tq4\tq5\t\nNo subset with 2 traits has a value.\n"),
              std::string::npos)
        << ranking;
  }
}

}  // namespace e2e_explained_side_test
