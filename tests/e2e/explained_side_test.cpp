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

}  // namespace e2e_explained_side_test
