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
#include <sstream>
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

// Seven OTUs with q1 (quantitative) and c (1 in every OTU: it does not
// vary, so it never enters T); OTU 7 has c alone. Communities c1..c8, E of
// three variables in different units.
struct SevenOtus {
  const char* name;
  const char* q1;  // q1 of the seven OTUs
  const char* w;   // W, OTUs as rows
};
// X the same in c1..c7 (XVaryingOnlyAtACommunityWithoutT...).
const SevenOtus kHalves = {"halves", "2 5 3 7 4 6 -999",
                           "1 2 3 4 1 2 1 0\n4 3 2 1 2 2 1 0\n1 1 1 1 3 2 4 0\n2 4 1 1 3 1 2 0\n2 1 1 2 2 4 3 0\n"
                           "2 1 4 3 1 1 1 0\n0 0 0 0 0 0 0 4\n"};
// R the same in c1..c7 (RVaryingOnlyAtACommunityWithoutT...).
const SevenOtus kPairs = {"pairs", "1 2 3 4 5 6 -999",
                          "1 0 0 0 0 4 0 0\n1 2 0 0 0 4 0 0\n0 2 1 0 0 0 2 0\n0 0 1 3 0 0 2 0\n0 0 0 3 1 0 0 0\n"
                          "0 0 0 0 1 0 0 0\n0 0 0 0 0 0 0 4\n"};

void ImportSevenOtus(const e2e::Session& s, const SevenOtus& data) {
  const std::string name = data.name, q1 = data.q1, w = data.w;
  std::string b;
  std::istringstream values(q1);
  for (std::string v; values >> v;) b += v + " 1\n";
  s.Write(name + "_B.txt", b + "q1 c\n");
  s.Write(name + "_W.txt", w + "c1 c2 c3 c4 c5 c6 c7 c8\n");
  s.Write(name + "_E.txt",
          "35 0.8 6.1\n20 1.5 5.4\n50 0.2 6.8\n15 2.4 5.0\n42 1.1 7.2\n28 0.5 5.9\n60 1.9 6.5\n90 3.0 4.2\n"
          "depth grazing pH\n");
  const e2e::RunResult r = s.Run("N\n" + name + "\n1\n" + name + "_B.txt\n0\n" + name + "_W.txt\n0\n1\n" + name +
                                 "_E.txt\n7\n2\n2\n2\nk\n3 3\ny\n0\n8\n2\n2\n3\n2\n2\nN\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(s.Exists(name + "Formda.txt"));
}

// The answers of a measure: 1 Mantel (Euclidean distances), 2 Procrustes, 3 RV.
std::string Measure(int measure) { return std::to_string(measure) + (measure == 1 ? "\n6\n" : "\n"); }

// H over q1 and c with the types `types` (crisp or fuzzy), W at unit totals
// for the divergence or not: the report.
std::string FunctionalReport(const e2e::Session& s, const std::string& name, const std::string& types, int measure,
                             bool unitTotals) {
  std::filesystem::remove(s.dir() / (name + "Prinda.txt"));
  const e2e::RunResult r = s.Run("O\n" + name + "\nV\nH\nk\n" + types + "99\n0\n2\n7\n" + Measure(measure) +
                                 "2\n1 1\n" + (unitTotals ? "y" : "n") + "\nn\n\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  return s.Read(name + "Prinda.txt");
}

// K's intermediate line of the subset {q1, c} under criterion 9 (ro(TE),
// ro(XE), ro(XT), ro(XE.T)) or 17 (r(XE.TR)).
std::vector<double> RankedOverBoth(const e2e::Session& s, const std::string& name, const std::string& types,
                                   int criterion, int measure, bool unitTotals) {
  auto resultFile = [&s, &name] {
    for (const auto& entry : std::filesystem::directory_iterator(s.dir()))
      if (entry.path().filename().string().rfind(name + "ChRank_", 0) == 0) return entry.path().filename().string();
    return std::string();
  };
  for (std::string old = resultFile(); !old.empty(); old = resultFile()) std::filesystem::remove(s.dir() / old);
  const e2e::RunResult r = s.Run("O\n" + name + "\nV\nK\n" + std::to_string(criterion) + "\nk\n" + types +
                                 Measure(measure) + "1\n" + (unitTotals ? "y" : "n") + "\n1\n2\ny\n\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string file = resultFile();
  EXPECT_FALSE(file.empty());
  if (file.empty()) return {};
  std::istringstream lines(s.Read(file));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Traits:\tq1\tc") == std::string::npos) continue;
    std::vector<double> values;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, '\t');) {
      if (f.empty() || f.back() != '=') continue;
      std::string v;
      std::getline(fields, v, '\t');
      values.push_back(v == "NA" ? std::nan("") : std::atof(v.c_str()));
    }
    return values;
  }
  ADD_FAILURE() << "no line of {q1, c} in " << file;
  return {};
}

// X varies only at c8, which holds OTU 7 alone and so has no value of T:
// crisp types {1, 2, 3}, {4, 5, 6}, {7}, each of c1..c7 holding half of
// type 1 and half of type 2 in different splits (12 in all: at unit totals
// the halves are 0.5 up to the rounding of double, 1/12 + 4/12 + 1/12 not
// exactly). Over the communities (RV, Procrustes) or pairs (Mantel) the
// statistics on T read, X does not vary: r(XE.T) and r(XE.TR) are NA with no
// P in H, and K's criteria 9 and 17 give NA to {q1, c} (criterion 9's
// ro(XE), ro(XT) and ro(XE.T), read over the same pairs), under every
// measure, W as it is or at unit totals. r(XE), over every community, keeps
// its value.
TEST(CommunitiesWithoutT, XVaryingOnlyAtACommunityWithoutTHasNoSpreadForTheStatisticsOnT) {
  e2e::Session s;
  ImportSevenOtus(s, kHalves);
  const std::string types = "1 1 1 2 2 2 3\n0\n";
  for (int measure : {1, 2, 3}) {
    for (bool unitTotals : {false, true}) {
      SCOPED_TRACE(testing::Message() << "measure " << measure << (unitTotals ? ", unit totals" : ""));
      const std::string report = FunctionalReport(s, "halves", types, measure, unitTotals);
      EXPECT_TRUE(std::isfinite(e2e::PrintedValue(report, "r(XE)=")));
      for (const char* label : {"TDAP: r(XE.T)=", "Beta divergence: r(XE.TR)="}) {
        EXPECT_NE(report.find(std::string(label) + "\tNA\tP=\tNA\n"), std::string::npos) << label;
      }
      const std::vector<double> nine = RankedOverBoth(s, "halves", types, 9, measure, unitTotals);
      ASSERT_EQ(nine.size(), 4u);
      for (int k = 1; k < 4; ++k) EXPECT_TRUE(std::isnan(nine[k])) << k;
      const std::vector<double> seventeen = RankedOverBoth(s, "halves", types, 17, measure, unitTotals);
      ASSERT_EQ(seventeen.size(), 1u);
      EXPECT_TRUE(std::isnan(seventeen[0]));
    }
  }
}

// R varies only at c8 (OTU 7 alone, no value of T): c1..c7 each hold two
// OTUs next to each other on q1 (1 to 6, Gower distance 0.1 apart) in
// equal amounts, so their Rao entropies are equal. As the control of
// r(XE.TR) over the pairs the statistics on T read, R removes nothing:
// under Mantel r(XE.TR) is r(XE.T), value and P, where it was NA, and K's
// criterion 17 gives {q1, c} the same value.
TEST(CommunitiesWithoutT, RVaryingOnlyAtACommunityWithoutTRemovesNothing) {
  e2e::Session s;
  ImportSevenOtus(s, kPairs);
  const std::string types = "1 1 2 2 3 3 4\n1\n";
  const std::string report = FunctionalReport(s, "pairs", types, 1, false);
  const double partial = e2e::PrintedValue(report, "TDAP: r(XE.T)=");
  ASSERT_TRUE(std::isfinite(partial));
  EXPECT_EQ(e2e::PrintedValue(report, "Beta divergence: r(XE.TR)="), partial);
  EXPECT_EQ(e2e::PrintedValue(report, "Beta divergence: r(XE.TR)=", 1), e2e::PrintedValue(report, "TDAP: r(XE.T)=", 1));
  const std::vector<double> seventeen = RankedOverBoth(s, "pairs", types, 17, 1, false);
  ASSERT_EQ(seventeen.size(), 1u);
  EXPECT_EQ(seventeen[0], partial);
}

}  // namespace

}  // namespace e2e_communities_without_t_test
