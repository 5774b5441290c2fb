// A community that keeps a composition but has no value of T: c7 holds only
// OTU 7, which has a value of the nominal trait n alone. With n selected, n
// types OTU 7 and c7 keeps its composition; without it, c7 is left without
// any OTU. T (n never enters it) has no value at c7 either way, so r(TE) is
// its value on the data without c7, E (in different units) standardised
// over c1..c6 alone: the same with n selected or not, in H and in K.
// References: tests/reference/nominal_trait_alone_community.py (.out).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/functional_report.hpp"
#include "e2e/run_binary.hpp"
#include "traitrank/result_text.hpp"

namespace e2e_communities_without_t_test {

namespace {

// q1 n q2 of seven OTUs (OTU 7: n alone), W with the OTUs as rows (c7: OTU 7
// alone), E of depth (cm), grazing (LU/ha) and pH, imported as "alone" (E of
// the kind "quantitative, different units").
void ImportNominalAlone(const e2e::Session& s) {
  s.Write("alone_B.txt", "2 1 30\n5 2 12\n3.5 1 -999\n8 3 25\n-999 2 40\n6.5 3 18\n-999 2 -999\nq1 n q2\n");
  s.Write("alone_W.txt",
          "10 0 5 0 20 3 0\n0 8 0 12 0 6 0\n4 0 9 0 0 2 0\n0 5 0 7 3 0 0\n6 0 2 0 8 0 0\n0 3 4 6 0 5 0\n"
          "0 2 0 0 0 0 5\nc1 c2 c3 c4 c5 c6 c7\n");
  s.Write("alone_E.txt",
          "35 0.8 6.1\n20 1.5 5.4\n50 0.2 6.8\n15 2.4 5.0\n42 1.1 7.2\n28 0.5 5.9\n90 3.0 4.2\ndepth grazing pH\n");
  const e2e::RunResult r = s.Run("N\nalone\n1\nalone_B.txt\n0\nalone_W.txt\n0\n1\nalone_E.txt\n7\n3\n2\n2\nk\n3 2 3\ny\n0\n"
                                 "7\n2\n2\n3\n2\n2\nN\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(s.Exists("aloneFormda.txt"));
}

// The value of the intermediate line of `labels` in K's result file `file`.
double RankedValue(const e2e::Session& s, const std::string& file, int criterion, const std::string& labels) {
  EXPECT_TRUE(s.Exists(file)) << file;
  if (!s.Exists(file)) return std::nan("");
  for (const traitrank_test::Candidate& c : traitrank_test::Intermediate(s.Read(file), criterion))
    if (c.labels == labels) return c.values.front();
  ADD_FAILURE() << "no line of " << labels << " in " << file;
  return std::nan("");
}

// H's r(TE) with n selected and without it, against the reference, and K's
// value of the same traits of T: criterion 10 for {q1 q2}, criterion 9's
// ro(TE) for {q1 n q2} (its line gives r(TE) as a Mantel correlation under
// every measure, so it is read under Mantel alone).
TEST(CommunitiesWithoutT, ANominalTraitAloneMovesNoRTeInHAndK) {
  e2e::Session s;
  ImportNominalAlone(s);
  const std::string types = "k\n1 2 3 4 5 6 7\n1\n";  // every OTU a type, fuzzy
  const struct {
    int measure;  // 1 Mantel (Euclidean distances between communities), 3 RV
    double reference;
  } cases[] = {{1, 0.4174026423}, {3, 0.6088785911}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.measure == 1 ? "Mantel" : "RV");
    const std::string measure = std::to_string(c.measure) + (c.measure == 1 ? "\n6\n" : "\n");
    double h[2];
    for (int withN = 0; withN < 2; ++withN) {
      std::filesystem::remove(s.dir() / "alonePrinda.txt");
      const e2e::RunResult r = s.Run("O\nalone\nV\nH\n" + types + "99\n0\n2\n7\n" + measure + "2\n1 " +
                                     std::to_string(withN) + " 1\nn\nn\n\nC\nC\nX\n");
      ASSERT_EQ(r.status, 0) << r.err;
      h[withN] = e2e::PrintedValue(s.Read("alonePrinda.txt"), "Convergence (TCAP): r(TE)=");
    }
    EXPECT_NEAR(h[1], c.reference, 1e-6);
    EXPECT_EQ(h[1], h[0]);
    // Criterion 10 asks no resemblance: its distances are Euclidean.
    e2e::RunResult r =
        s.Run("O\nalone\nV\nK\n10\n" + std::to_string(c.measure) + "\n1\n1\n2\ny\n\nC\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RankedValue(s, "aloneChRank_TCAP.txt", 10, "q1 q2"), h[1]);
    if (c.measure != 1) continue;
    r = s.Run("O\nalone\nV\nK\n9\n" + types + measure + "1\nn\n3\n3\ny\n\nC\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RankedValue(s, "aloneChRank_TDAP.txt", 9, "q1 n q2"), h[1]);
  }
}

}  // namespace

}  // namespace e2e_communities_without_t_test
