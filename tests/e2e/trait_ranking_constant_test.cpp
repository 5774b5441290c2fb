// Ranking traits (V then K) end to end with traits that do not vary over the
// OTUs present: criterion 10 examines and lists each T once (the trait
// enters no subset, the dialog asks the sizes up to the traits that vary,
// the result file names it), and criterion 1's ranking file gives no value
// and no rank to a subset whose X has no spread (every OTU alike, fuzzy
// types, W at unit totals). Each result file is the same, byte for byte, on
// 1 and on 4 workers. Reference values: tests/reference/traitrank_constant_traits.py
// (.out) and R (fixture_k_reference.hpp).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "e2e/trait_ranking_files.hpp"
#include "e2e/worker_runs.hpp"
#include "traitrank/result_text.hpp"

namespace e2e_trait_ranking_constant_test {

namespace {

using traitrank_test::Candidate;
using traitrank_test::Intermediate;
using traitrank_test::PerSize;
using traitrank_test::TopList;

// Imports session `name` through the wizard: B (OTUs as rows, labels at
// the end, the trait types typed), W (OTUs as rows, communities as
// columns, labels at the end), E (quantitative, the same units).
void Import(const e2e::Session& s, const std::string& name, const std::string& B, int otus, int traits,
            const std::string& types, const std::string& W, int communities, const std::string& E, int variables) {
  s.Write(name + "_B.txt", B);
  s.Write(name + "_W.txt", W);
  s.Write(name + "_E.txt", E);
  const e2e::RunResult r = s.Run("N\n" + name + "\n1\n" + name + "_B.txt\n0\n" + name + "_W.txt\n0\n1\n" + name +
                                 "_E.txt\n" + std::to_string(otus) + "\n" + std::to_string(traits) + "\n2\n2\nk\n" +
                                 types + "\ny\n0\n" + std::to_string(communities) + "\n2\n2\n" +
                                 std::to_string(variables) + "\n2\n1\nN\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(s.Exists(name + "Formda.txt"));
}

// Runs K with the answers on `workers` workers; the console and the result
// file `file` (the lines of the clock masked).
struct Ranked {
  std::string out, text;
};
Ranked RunRanking(const e2e::Session& s, const std::string& name, const std::string& answers,
                  const std::string& file, int workers) {
  const e2e::WorkersInEnvironment env(workers);
  const e2e::RunResult r = s.Run("O\n" + name + "\nV\nK\n" + answers + "C\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n\nResults on file " + file + "\n"), std::string::npos) << r.out;
  return {r.out, s.Exists(file) ? trait_ranking_e2e::Masked(s.Read(file)) : std::string()};
}

// Fixture K's traits (q1, b, q2) with a fourth: "one", binary, 1 in every
// OTU; or "qc", 5 in every OTU present and 9 in a sixth OTU of no community.
void ImportFixtureKWithConstant(const e2e::Session& s, const std::string& name, bool binary) {
  const std::string fourth = binary ? "1" : "5";
  std::string B = "1 1 10 " + fourth + "\n2 0 -999 " + fourth + "\n4 1 14 " + fourth + "\n7 1 18 " + fourth +
                  "\n11 0 11 " + fourth + "\n";
  std::string W = "2 0 1 0\n1 1 0 0\n0 3 1 1\n0 1 2 4\n1 0 2 1\n";
  if (!binary) {
    B += "3 0 12 9\n";
    W += "0 0 0 0\n";
  }
  Import(s, name, B + "q1 b q2 " + (binary ? "one" : "qc") + "\n", binary ? 5 : 6, 4, binary ? "3 1 3 1" : "3 1 3 3",
         W + "c1 c2 c3 c4\n", 4, "1 0\n2 1\n4 1\n5 3\ne1 e2\n", 2);
}

// Criterion 10's r(TE) of the seven T of q1, b and q2 (Mantel: R, kFixtureK;
// RV: traitrank_constant_traits.out), in the order of the search.
struct TeRow {
  const char* labels;
  double mantel, rv;
};
constexpr TeRow kTe[] = {{"q1", 0.754553, 0.890314},    {"b", 0.121393, 0.522657},
                         {"q2", 0.340248, 0.654499},    {"q1 b", 0.774407, 0.942326},
                         {"q1 q2", 0.803346, 0.948157}, {"b q2", 0.217816, 0.581069},
                         {"q1 b q2", 0.738420, 0.927610}};

}  // namespace

// Criterion 10 under Mantel (1) and RV (3), with a binary trait 1 in every
// OTU or a quantitative one constant over the OTUs present: the dialog asks
// the sizes up to 3, the file names the trait left out of T, the seven T
// are each examined and listed once with their reference values, and the
// optimal subset with 3 traits names the three that vary.
TEST(TraitRankingConstantTrait, CriterionTenExaminesAndListsEachTOnce) {
  for (bool binary : {true, false}) {
    const std::string label = binary ? "one" : "qc";
    e2e::Session s;
    ImportFixtureKWithConstant(s, "fixC", binary);
    for (int measure : {1, 3}) {
      SCOPED_TRACE(label + " measure " + std::to_string(measure));
      const std::string answers = "10\n" + std::to_string(measure) + "\n1\n1\n3\ny\n\n";
      const Ranked one = RunRanking(s, "fixC", answers, "fixCChRank_TCAP.txt", 1);
      EXPECT_NE(one.out.find("Maximum number of traits in the trait subset (minimum: 1, maximum: 3): "),
                std::string::npos)
          << one.out;
      EXPECT_NE(one.text.find("All traits were considered.\nTraits without variation over the OTUs present, left "
                              "out of T: " +
                              label + "\n"),
                std::string::npos)
          << one.text;
      const std::vector<Candidate> got = Intermediate(one.text, 10);
      ASSERT_EQ(got.size(), 7u) << one.text;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].labels, kTe[i].labels);
        EXPECT_NEAR(got[i].values[0], measure == 1 ? kTe[i].mantel : kTe[i].rv, 2e-5) << got[i].labels;
      }
      std::set<std::string> listed;
      for (const Candidate& c : TopList(one.text, "Trait subsets with maximum rank:")) {
        EXPECT_EQ((" " + c.labels + " ").find(" " + label + " "), std::string::npos) << c.labels;
        EXPECT_TRUE(listed.insert(c.labels).second) << c.labels;
      }
      EXPECT_EQ(listed.size(), 7u) << one.text;
      const std::vector<Candidate> perSize = PerSize(one.text);
      ASSERT_EQ(perSize.size(), 3u) << one.text;
      EXPECT_EQ(perSize[2].labels, "q1 b q2");
      EXPECT_NE(one.text.find("Ranking criterion value and optimal subset with 3 traits: \t"), std::string::npos);
      // The same file on 4 workers.
      EXPECT_EQ(RunRanking(s, "fixC", answers, "fixCChRank_TCAP.txt", 4).text, one.text);
    }
  }
}

// Criterion 1 with fuzzy types and W at unit totals (answer y), q varying
// and C1 = 5, C2 = 1 in every OTU (the data of traitrank_constant_traits.py):
// {C1}, {C2} and {C1 C2} print NA under Mantel (1) and RV (3) and enter no
// list of the ranking file; the subsets with q keep a value.
TEST(TraitRankingConstantTrait, CriterionOneGivesNoValueToAnXWithoutSpread) {
  e2e::Session s;
  Import(s, "fixX", "1 5 1\n4 5 1\n2 5 1\n8 5 1\n5 5 1\n7 5 1\n3 5 1\n6 5 1\nq C1 C2\n", 8, 3, "3 3 3",
         "3 0 1 5 0 2 0\n7 2 0 0 1 6 0\n0 9 3 0 1 0 4\n1 0 3 2 0 0 5\n0 4 0 7 0 3 1\n2 0 6 0 4 1 0\n"
         "0 1 0 3 9 0 2\n5 0 2 1 3 7 0\nc1 c2 c3 c4 c5 c6 c7\n",
         7, "1.5\n4\n2.5\n7\n3\n6\n5.5\ne1\n", 1);
  const std::set<std::string> withoutSpread = {"C1", "C2", "C1 C2"};
  for (int measure : {1, 3}) {
    SCOPED_TRACE("measure " + std::to_string(measure));
    const std::string answers = "1\nk\n1 1 2 2 2 3 3 3\n1\n" + std::to_string(measure) + "\n" +
                                (measure == 1 ? "6\n" : "") + "1\ny\n1\n3\ny\n\n";
    const Ranked one = RunRanking(s, "fixX", answers, "fixXChRank_TDAP_TCAP.txt", 1);
    const std::vector<Candidate> got = Intermediate(one.text, 1);
    ASSERT_EQ(got.size(), 7u) << one.text;
    for (const Candidate& c : got)
      EXPECT_EQ(std::isnan(c.values[0]), withoutSpread.count(c.labels) == 1) << c.labels << " " << c.values[0];
    for (const char* heading :
         {"Trait subsets with maximum rank:", "Trait subsets with maximum rank for each number of traits:"}) {
      for (const Candidate& c : TopList(one.text, heading)) EXPECT_EQ(withoutSpread.count(c.labels), 0u) << c.labels;
    }
    for (const std::string& line : traitrank_test::Lines(one.text)) {
      if (line.rfind("Ranking criterion value and optimal subset", 0) != 0) continue;
      EXPECT_EQ(withoutSpread.count(traitrank_test::LabelsFrom(traitrank_test::Fields(line), 2)), 0u) << line;
    }
    EXPECT_EQ(RunRanking(s, "fixX", answers, "fixXChRank_TDAP_TCAP.txt", 4).text, one.text);
  }
}

}  // namespace e2e_trait_ranking_constant_test
