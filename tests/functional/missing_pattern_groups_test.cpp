// The permutations of OTUs within the groups of the same missing traits:
// the groups and the report's line, the lists (one group: drawn as before;
// occurrence-weighted: each occurrence in its OTU's group), the joint
// test's P against the exact P over every restricted arrangement
// (tests/reference/missing_pattern_permutations.py and .out), and the level
// of r(XE) on simulated noise traits whose missing values follow groups of
// communities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/temp_folder.hpp"
#include "base/parallel_permutations.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/missing_pattern_groups.hpp"
#include "functional/single_statistic_kernel.hpp"
#include "functional/single_statistic_tests.hpp"
#include "groups/belonging.hpp"
#include "joint_fixture.hpp"
#include "numeric/random.hpp"
#include "resemblance/gower.hpp"
#include "resemblance/ordination.hpp"

namespace functional_missing_pattern_groups_test {

namespace {

constexpr float kM = -999.0f;

// The next draw of the shared generator, to compare its state after a test
// with its state after the lists replayed.
unsigned long NextDraw() { return gsl_rng_get(r); }

}  // namespace

// Groups by pattern over the selected traits, nested in the user's labels,
// numbered by the user's label then the pattern's first OTU; the OTUs alone
// in their group.
TEST(MissingPatternGroups, PatternsNestedInTheUsersGroups) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> B;
    std::vector<int> selection;  // empty: every column
    std::vector<int> nesting;    // empty: none
    std::vector<int> labels;
    int groups, patterns, alone;
  };
  const Case cases[] = {
      {"complete", {{1, 2}, {3, 4}, {5, 6}}, {}, {}, {0, 0, 0}, 1, 1, 0},
      {"one pattern shared", {{kM, 2}, {kM, 4}, {kM, 6}}, {}, {}, {0, 0, 0}, 1, 1, 0},
      {"three patterns", {{1, kM}, {kM, 2}, {3, 4}, {kM, 5}, {6, kM}, {7, 8}}, {}, {}, {0, 1, 2, 1, 0, 2}, 3, 3, 0},
      {"alone", {{1, 2}, {kM, 2}, {3, 4}, {5, kM}}, {}, {}, {0, 1, 0, 2}, 3, 3, 2},
      {"unselected trait", {{1, kM}, {2, 3}, {kM, 4}}, {1, 0}, {}, {0, 0, 1}, 2, 2, 1},
      {"no trait selected", {{kM, 1}, {2, 3}}, {0, 0}, {}, {0, 0}, 1, 1, 0},
      {"nested", {{1, kM}, {kM, 2}, {3, 4}, {kM, 5}, {6, kM}, {7, 8}}, {}, {7, 7, 7, 3, 3, 3},
       {3, 4, 5, 1, 0, 2}, 6, 3, 6},
      {"nested, one pattern", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, {}, {9, 2, 9, 2}, {1, 0, 1, 0}, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.B.size()), t = static_cast<int>(c.B[0].size());
    std::vector<const float*> rows;
    for (const auto& row : c.B) rows.push_back(row.data());
    const MissingPatternGroups g = GroupOtusByMissingTraits(n, t, rows.data(), c.selection.empty() ? nullptr : c.selection.data(),
                                                            c.nesting.empty() ? nullptr : c.nesting.data());
    EXPECT_EQ(g.labels, c.labels);
    EXPECT_EQ(g.groups, c.groups);
    EXPECT_EQ(g.patterns, c.patterns);
    EXPECT_EQ(g.alone, c.alone);
    EXPECT_EQ(g.RestrictingLabels() != nullptr, c.patterns > 1);
  }
}

// The report's lines on the permutations of OTUs name the rule on one line:
// with one pattern the lines of complete traits; with several, the groups
// and the OTUs kept in place by number (the user's numbers when OTUs were
// left out); across the patterns, that rule. When the lists the groups allow
// are fewer than the iterations, their number and the smallest P they allow
// (1 / lists) follow. 6 OTUs, 3 traits.
TEST(MissingPatternGroups, ReportLineNamesTheRuleAndTheArrangements) {
  using Rows = std::vector<std::vector<float>>;
  const Rows complete(6, std::vector<float>{1, 2, 3});
  const Rows alone = {{kM, 1, 1}, {1, kM, 1}, {1, 1, kM}, {kM, kM, 1}, {kM, 1, kM}, {1, 1, 1}};
  const Rows pair = {{kM, 1, 1}, {1, kM, 1}, {1, 1, kM}, {kM, kM, 1}, {1, 1, kM}, {1, 1, 1}};
  const Rows twoThrees = {{kM, 1, 1}, {kM, 2, 1}, {kM, 3, 1}, {1, kM, 1}, {2, kM, 2}, {3, kM, 3}};
  const std::vector<int> numbers = {2, 3, 5, 7, 8, 9};
  struct Case {
    const char* name;
    const Rows* B;
    int restrict;
    std::vector<int> nesting;  // empty: none
    bool weighted, across, leftOut;
    int nIter;
    const char* lines;
  };
  const Case cases[] = {
      {"complete", &complete, 0, {}, false, false, false, 999,
       "Permutations of OTUs: Unrestricted\n"
       "Distinct arrangements of the OTUs: 720, no more than the iterations: all 720 enumerated, each P exact "
       "(arrangements reaching the observed value / 720); smallest P they allow: 0.00138889\n"},
      {"complete, more than the iterations", &complete, 0, {}, false, false, false, 719,
       "Permutations of OTUs: Unrestricted\n"},
      {"complete, the user's groups", &complete, 1, {1, 1, 2, 2, 3, 3}, false, false, false, 99,
       "Permutations of OTUs: Restricted within the following groups:\nNesting groups for 6 OTUs:\t1\t1\t2\t2\t3\t3\t\n"
       "Distinct arrangements of the OTUs: 8, no more than the iterations: all 8 enumerated, each P exact "
       "(arrangements reaching the observed value / 8); smallest P they allow: 0.125\n"},
      {"complete, every OTU alone in the user's groups", &complete, 1, {1, 2, 3, 4, 5, 6}, false, false, false, 99,
       "Permutations of OTUs: Restricted within the following groups:\nNesting groups for 6 OTUs:\t1\t2\t3\t4\t5\t6\t\n"
       "Distinct arrangements of the OTUs: 1; no OTU can move\n"},
      {"every OTU alone", &alone, 0, {}, false, false, false, 99,
       "Permutations of OTUs: within 6 groups of the same missing traits; kept in place: OTUs 1 2 3 4 5 6\n"
       "Distinct arrangements of the OTUs: 1; no OTU can move\n"},
      {"one pair free", &pair, 0, {}, false, false, false, 99,
       "Permutations of OTUs: within 5 groups of the same missing traits; kept in place: OTUs 1 2 4 6\n"
       "Distinct arrangements of the OTUs: 2, no more than the iterations: all 2 enumerated, each P exact "
       "(arrangements reaching the observed value / 2); smallest P they allow: 0.5\n"},
      {"one pair free, OTUs left out", &pair, 0, {}, false, false, true, 99,
       "Permutations of OTUs: within 5 groups of the same missing traits; kept in place: OTUs 2 3 7 9\n"
       "Distinct arrangements of the OTUs: 2, no more than the iterations: all 2 enumerated, each P exact "
       "(arrangements reaching the observed value / 2); smallest P they allow: 0.5\n"},
      {"two groups of 3", &twoThrees, 0, {}, false, false, false, 99,
       "Permutations of OTUs: within 2 groups of the same missing traits; kept in place: none\n"
       "Distinct arrangements of the OTUs: 36, no more than the iterations: all 36 enumerated, each P exact "
       "(arrangements reaching the observed value / 36); smallest P they allow: 0.0277778\n"},
      {"two groups of 3, more than the iterations", &twoThrees, 0, {}, false, false, false, 35,
       "Permutations of OTUs: within 2 groups of the same missing traits; kept in place: none\n"},
      {"every OTU alone, no iterations", &alone, 0, {}, false, false, false, 0,
       "Permutations of OTUs: within 6 groups of the same missing traits; kept in place: OTUs 1 2 3 4 5 6\n"},
      {"nested", &twoThrees, 1, {1, 1, 2, 2, 1, 2}, false, false, false, 99,
       "Permutations of OTUs: within 4 groups of the same nesting group and missing traits; kept in place: OTUs 3 "
       "5\nNesting groups for 6 OTUs:\t1\t1\t2\t2\t1\t2\t\n"
       "Distinct arrangements of the OTUs: 4, no more than the iterations: all 4 enumerated, each P exact "
       "(arrangements reaching the observed value / 4); smallest P they allow: 0.25\n"},
      // The occurrence-weighted list takes no user's groups.
      {"weighted", &twoThrees, 1, {1, 1, 2, 2, 1, 2}, true, false, false, 0,
       "Permutations of OTUs: within 2 groups of the same missing traits; kept in place: none\n"},
      {"across", &twoThrees, 0, {}, false, true, false, 20,
       "Permutations of OTUs: across the patterns of missing traits (every OTU exchangeable)\n"},
      {"across, the user's groups", &twoThrees, 1, {1, 1, 2, 2, 1, 2}, false, true, false, 0,
       "Permutations of OTUs: Restricted within the following groups, across the patterns of missing traits (the "
       "OTUs of a group exchangeable):\nNesting groups for 6 OTUs:\t1\t1\t2\t2\t1\t2\t\n"},
      {"across, one pattern", &complete, 0, {}, false, true, false, 20, "Permutations of OTUs: Unrestricted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows B = *c.B;
    std::vector<float*> rows;
    for (auto& row : B) rows.push_back(row.data());
    std::vector<int> nesting = c.nesting;
    PermTest_FunctionalPhyl_Correl_Input in;
    in.nOTU = 6;
    in.nTraits = 3;
    in.nIter = c.nIter;
    in.B = rows.data();
    in.restrictPermutation = c.restrict;
    in.nesting = nesting.empty() ? nullptr : nesting.data();
    in.weightedNullModel = c.weighted;
    in.permuteAcrossPatterns = c.across;
    in.otuNumbers = c.leftOut ? numbers.data() : nullptr;
    test_common::TempFolder folder;
    const std::string path = (folder.dir() / "line.txt").string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    PrintPermutationRule(f, in);
    std::fclose(f);
    EXPECT_EQ(folder.Read("line.txt"), c.lines);
  }
}

// The distinct occurrence-weighted lists (arrangement_counts.py, every draw
// enumerated): within groups, the sequences in which each group's OTUs with
// an occurrence take its occurrences; without, every OTU takes one of all.
TEST(MissingPatternGroups, OccurrenceWeightedListsCounted) {
  const double w[3][5] = {{2, 1, 0, 1, 0}, {1, 0, 3, 0, 0}, {1, 0, 1, 1, 0}};
  OwnedMatrix<double> W(3, 5);
  OwnedMatrix<float> Wf(3, 5);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 5; ++k) Wf[i][k] = static_cast<float>(W[i][k] = w[i][k]);
  struct Case {
    std::vector<int> labels;  // empty: none
    std::uint64_t cap, expected;
  };
  const Case cases[] = {{{0, 0, 1, 1, 0}, 1000, 12}, {{}, 1000, 440},         {{0, 1, 2, 3, 4}, 1000, 1},
                        {{0, 1, 2, 2, 4}, 1000, 4},  {{0, 0, 0, 0, 0}, 1000, 440}, {{0, 0, 1, 1, 0}, 10, 10},
                        {{}, 99, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.labels));
    const int* labels = c.labels.empty() ? nullptr : c.labels.data();
    EXPECT_EQ(OccurrenceListArrangements(3, 5, W.get(), labels, c.cap), c.expected);
    EXPECT_EQ(OccurrenceListArrangements(3, 5, Wf.get(), labels, c.cap), c.expected);
  }
  // Three OTUs, every occurrence of the first: one list.
  OwnedMatrix<double> one(3, 3);
  for (int i = 0; i < 3; ++i) one[i][0] = 1 + i;
  EXPECT_EQ(OccurrenceListArrangements(3, 3, one.get(), nullptr, 1000), 1u);
  EXPECT_EQ(OccurrenceListArrangements(3, 3, one.get(), nullptr, 2), 1u);
  // Fewer occurrences than OTUs: no list.
  OwnedMatrix<double> few(1, 3);
  few[0][1] = 1;
  EXPECT_EQ(OccurrenceListArrangements(1, 3, few.get(), nullptr, 1000), 0u);
}

namespace {

// The identical OTUs by the rule of each matrix, every pair compared in
// full: OTU b joins the first earlier class whose first OTU is identical.
struct RuleMatrices {
  int n = 0;
  const std::vector<std::vector<double>>* rows = nullptr;       // B
  const std::vector<std::vector<double>>* belonging = nullptr;  // U (or Q)
  const std::vector<std::vector<double>>* resemblance = nullptr;
};

bool IdenticalByRule(const RuleMatrices& m, bool strict, int a, int b) {
  const int n = m.n;
  if (m.rows && (*m.rows)[a] != (*m.rows)[b]) return false;
  if (m.belonging) {
    const auto& u = *m.belonging;
    const int cols = static_cast<int>(u[a].size());
    bool same = u[a] == u[b];
    if (!same && !strict && cols == n) {
      same = u[a][a] == u[b][b] && u[a][b] == u[b][a];
      for (int c = 0; c < n; ++c)
        if (c != a && c != b) same = same && u[a][c] == u[b][c] && u[c][a] == u[c][b];
    }
    if (!same) return false;
  }
  if (m.resemblance) {
    const auto& s = *m.resemblance;
    auto at = [&](int i, int j) { return i <= j ? s[i][j] : s[j][i]; };
    for (int c = 0; c < n; ++c) {
      if (strict && at(a, c) != at(b, c)) return false;
      if (!strict && c != a && c != b && at(a, c) != at(b, c)) return false;
    }
    if (!strict && at(a, a) != at(b, b)) return false;
  }
  return true;
}

std::vector<int> ClassesByRule(const RuleMatrices& m, bool strict, const int* labels) {
  std::vector<int> cls(static_cast<std::size_t>(m.n));
  for (int b = 0; b < m.n; ++b) {
    cls[b] = b;
    for (int a = 0; a < b; ++a)
      if (cls[a] == a && (!labels || labels[a] == labels[b]) && IdenticalByRule(m, strict, a, b)) {
        cls[b] = a;
        break;
      }
  }
  return cls;
}

// Row pointers to a matrix of vectors, in double and in single precision.
struct Pointers {
  explicit Pointers(const std::vector<std::vector<double>>& m) {
    for (const auto& row : m) f.emplace_back(row.begin(), row.end());
    for (const auto& row : m) d.push_back(row.data());
    for (const auto& row : f) fp.push_back(row.data());
  }
  std::vector<std::vector<float>> f;
  std::vector<const double*> d;
  std::vector<const float*> fp;
};

std::vector<int> ClassesOf(const RuleMatrices& m, bool strict, const int* labels, bool single) {
  IdenticalOtus identical(m.n, strict);
  std::vector<Pointers> keep;
  keep.reserve(3);
  if (m.rows) {
    keep.emplace_back(*m.rows);
    const int cols = static_cast<int>((*m.rows)[0].size());
    single ? identical.Rows(cols, keep.back().fp.data()) : identical.Rows(cols, keep.back().d.data());
  }
  if (m.belonging) {
    keep.emplace_back(*m.belonging);
    const int cols = static_cast<int>((*m.belonging)[0].size());
    single ? identical.Belonging(cols, keep.back().fp.data()) : identical.Belonging(cols, keep.back().d.data());
  }
  if (m.resemblance) {
    keep.emplace_back(*m.resemblance);
    single ? identical.Resemblance(keep.back().fp.data()) : identical.Resemblance(keep.back().d.data());
  }
  return identical.Classes(labels);
}

}  // namespace

// The classes of identical OTUs, by the rule of each kind of matrix: rows
// equal (missing values alike); a belonging equal, or with a column per
// OTU the pair's own columns exchanged, the other OTUs' entries in those
// columns alike; a resemblance alike outside the pair, the diagonals equal.
// Strict: equal rows only, the pair's own entries included. Each OTU joins
// the first earlier class identical to it, in its own group.
TEST(IdenticalOtus, ClassesByTheRuleOfEachMatrix) {
  using V = std::vector<std::vector<double>>;
  const double m = -999;
  const V rows3 = {{1, 2}, {3, 4}, {1, 2}}, missing3 = {{m, 1}, {m, 1}, {1, m}};
  const V unit3 = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // OTUs 1 and 2 are each other's exchange in their own rows, but OTU 3
  // belongs to their types unequally.
  const V unitRow3 = {{1, 0, 0}, {0, 1, 0}, {0.5, 0.25, 0.25}};
  const V pair3 = {{1, 0.3, 0.5}, {0.3, 1, 0.5}, {0.5, 0.5, 1}};
  const V zeroDistance3 = {{1, 1, 0.5}, {1, 1, 0.5}, {0.5, 0.5, 1}};
  const V lowerDiffers3 = {{1, 0.3, 0.5}, {0.9, 1, 0.5}, {0.2, 0.5, 1}};  // only the upper triangle is read
  const V unequalDiagonal3 = {{1, 0.3, 0.5}, {0.3, 0.9, 0.5}, {0.5, 0.5, 1}};
  const std::vector<int> apart = {0, 0, 1};
  struct Case {
    const char* name;
    RuleMatrices m;
    bool strict;
    const std::vector<int>* labels;
    std::vector<int> classes;
  };
  const Case cases[] = {
      {"equal rows", {3, &rows3, nullptr, nullptr}, false, nullptr, {0, 1, 0}},
      {"equal rows, other groups", {3, &rows3, nullptr, nullptr}, false, &apart, {0, 1, 2}},
      {"missing values alike", {3, &missing3, nullptr, nullptr}, false, nullptr, {0, 0, 2}},
      {"OTUs as types", {3, nullptr, &unit3, nullptr}, false, nullptr, {0, 0, 0}},
      {"OTUs as types, strict", {3, nullptr, &unit3, nullptr}, true, nullptr, {0, 1, 2}},
      {"OTUs as types, a third OTU's entries differ", {3, nullptr, &unitRow3, nullptr}, false, nullptr, {0, 1, 2}},
      {"resemblance, the pair's entries exchanged", {3, nullptr, nullptr, &pair3}, false, nullptr, {0, 0, 2}},
      {"resemblance, strict", {3, nullptr, nullptr, &pair3}, true, nullptr, {0, 1, 2}},
      {"resemblance, strict, distance 0", {3, nullptr, nullptr, &zeroDistance3}, true, nullptr, {0, 0, 2}},
      {"resemblance, lower triangle not read", {3, nullptr, nullptr, &lowerDiffers3}, false, nullptr, {0, 0, 2}},
      {"resemblance, diagonals differ", {3, nullptr, nullptr, &unequalDiagonal3}, false, nullptr, {0, 1, 2}},
      {"rows and resemblance", {3, &rows3, nullptr, &pair3}, false, nullptr, {0, 1, 2}},
  };
  for (const Case& c : cases)
    for (bool single : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (single ? " float" : " double"));
      const int* labels = c.labels ? c.labels->data() : nullptr;
      EXPECT_EQ(ClassesOf(c.m, c.strict, labels, single), c.classes);
      EXPECT_EQ(ClassesByRule(c.m, c.strict, labels), c.classes);
    }
  // A matrix that is not there finds no two OTUs identical.
  EXPECT_EQ(IdenticalOtus(3).Rows(2, static_cast<const double* const*>(nullptr)).Classes(nullptr),
            (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(IdenticalOtus(3).Resemblance(static_cast<const float* const*>(nullptr)).Classes(nullptr),
            (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(IdenticalOtus(3).Rows(0, static_cast<const double* const*>(nullptr)).Classes(nullptr),
            (std::vector<int>{0, 0, 0}));
}

// Many OTUs sharing their values: the classes are those of comparing every
// pair in full (ClassesByRule), whatever the mix of matrices, the groups and
// the rule. B of two binary traits, U of 3 types from B, a resemblance from
// B, a phylogeny-like resemblance of clades, and the OTUs as taxa (a column
// per OTU) with some OTUs sharing their entries.
TEST(IdenticalOtus, ClassesAsComparingEveryPairInFull) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    TestData rnd(seed);
    const int n = 24 + static_cast<int>(seed % 5);
    std::vector<std::vector<double>> B(n, std::vector<double>(2)), U(n, std::vector<double>(3)),
        Sb(n, std::vector<double>(n)), Sf(n, std::vector<double>(n)), Q(n, std::vector<double>(n, 0.0));
    std::vector<int> clade(n), labels(n);
    for (int k = 0; k < n; ++k) {
      B[k] = {static_cast<double>(rnd.Below(2)), rnd.Below(5) == 0 ? -999.0 : static_cast<double>(rnd.Below(2))};
      U[k] = {B[k][0] + 1, B[k][1] == -999 ? 0.5 : B[k][1], 1};
      clade[k] = rnd.Below(4);
      labels[k] = rnd.Below(2);
    }
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        Sb[a][b] = a == b ? 1 : 1 - (std::fabs(B[a][0] - B[b][0]) + (B[a][1] == B[b][1] ? 0 : 1)) / 2;
        Sf[a][b] = a == b ? 1 : clade[a] == clade[b] ? (clade[a] == 0 ? 1 : 0.8) : 0.3 + 0.1 * (clade[a] + clade[b]);
      }
    // The OTUs as taxa: each its own column, those of clade 3 belonging
    // half to the first OTU of the clade.
    int firstOfThree = -1;
    for (int k = 0; k < n; ++k) {
      Q[k][k] = 1;
      if (clade[k] == 3 && firstOfThree < 0) firstOfThree = k;
      if (clade[k] == 3 && firstOfThree != k) Q[k][k] = Q[k][firstOfThree] = 0.5;
    }
    const RuleMatrices mixes[] = {
        {n, &B, nullptr, nullptr}, {n, &B, &U, &Sb}, {n, nullptr, nullptr, &Sf},
        {n, &B, &Q, &Sf},          {n, nullptr, &Q, nullptr},
    };
    for (const RuleMatrices& m : mixes)
      for (bool strict : {false, true})
        for (bool grouped : {false, true}) {
          SCOPED_TRACE(std::to_string(seed) + " " + std::to_string(&m - mixes) + " " + std::to_string(strict) +
                       std::to_string(grouped));
          const int* g = grouped ? labels.data() : nullptr;
          EXPECT_EQ(ClassesOf(m, strict, g, false), ClassesByRule(m, strict, g));
        }
  }
}

// The joint test on small B's: where the groups allow one arrangement (every
// OTU alone in its pattern, or in the user's groups) no OTU can move, every
// P is NaN and nothing is drawn; one pair free or two groups of 3 give a P,
// exact over their arrangements.
TEST(MissingPatternPermutations, JointTestWithoutArrangementsGivesNoP) {
  using Rows = std::vector<std::vector<float>>;
  const Rows complete(6, std::vector<float>{1, 2, 3});
  const Rows alone = {{kM, 1, 1}, {1, kM, 1}, {1, 1, kM}, {kM, kM, 1}, {kM, 1, kM}, {1, 1, 1}};
  const Rows pair = {{kM, 1, 1}, {1, kM, 1}, {1, 1, kM}, {kM, kM, 1}, {1, 1, kM}, {1, 1, 1}};
  const Rows twoThrees = {{kM, 1, 1}, {kM, 2, 1}, {kM, 3, 1}, {1, kM, 1}, {2, kM, 2}, {3, kM, 3}};
  struct Case {
    const char* name;
    const Rows* B;
    int restrict;
    std::vector<int> nesting;
    bool weighted;
    std::uint64_t arrangements;  // 0: not checked
    bool noP;
  };
  const Case cases[] = {
      {"every OTU alone", &alone, 0, {}, false, 1, true},
      {"every OTU alone, weighted", &alone, 0, {}, true, 1, true},
      {"one pair free", &pair, 0, {}, false, 2, false},
      {"two groups of 3", &twoThrees, 0, {}, false, 36, false},
      {"complete, every OTU alone in the user's groups", &complete, 1, {0, 1, 2, 3, 4, 5}, false, 1, true},
      {"complete, pairs of the user's groups", &complete, 1, {0, 0, 1, 1, 2, 2}, false, 8, false},
      {"two groups of 3 nested alone", &twoThrees, 1, {0, 1, 2, 0, 1, 2}, false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JointOptions o;
    o.phylogeny = false;
    o.nIter = 40;
    o.weightedNullModel = c.weighted;
    o.restrictPermutation = c.restrict;
    JointData d = JointData::Random(57, 7, 6, 3, 2, 2, 0, 0, 0.7, false, o);
    for (int k = 0; k < 6; ++k) {
      for (int j = 0; j < 3; ++j) d.B[k][j] = (*c.B)[k][j];
      if (!c.nesting.empty()) d.nesting[k] = c.nesting[k];
    }
    d.Link(o);
    EXPECT_EQ(JointTestArrangements(d.in(), 1000), c.arrangements);
    InitRndNumberGenerator(99);
    const unsigned long first = NextDraw();
    InitRndNumberGenerator(99);
    ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
    // Nothing is drawn: one arrangement gives no P, and no more than the
    // 40 iterations are each taken once (P = k / A, the identity among them).
    EXPECT_EQ(NextDraw(), first);
    EXPECT_FALSE(std::isnan(d.in().ro[kRoXE]));
    for (int s : {kRoTE, kRoXE, kRoXE_T, kRoRE, kRoXE_TR}) {
      if (!std::isnan(d.in().ro[s])) {
        EXPECT_EQ(std::isnan(d.in().prob[s]), c.noP) << s;
        if (c.noP) continue;
        const double k = d.in().prob[s] * static_cast<double>(c.arrangements);
        EXPECT_EQ(k, std::round(k)) << s;
        EXPECT_GE(k, 1) << s;
      }
    }
  }
}

// One group: the kept tests' lists are the lists of today, drawn the same
// way (reshuffled in place, a fresh permutation, the occurrence list).
TEST(MissingPatternGroups, OneGroupListsAreDrawnAsWithoutGroups) {
  const double w[2][4] = {{1, 0, 2, 1}, {0, 3, 1, 0}};
  OwnedMatrix<double> W(2, 4);
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 4; ++k) W[i][k] = w[i][k];
  const int same[4] = {0, 0, 0, 0};
  for (ListKind kind : {ListKind::kShuffledInPlace, ListKind::kFresh, ListKind::kOccurrenceWeighted}) {
    PermutationList plain(kind, 4, 2, W.get()), grouped(kind, 4, 2, W.get(), same);
    std::vector<std::vector<int>> a, b;
    InitRndNumberGenerator(77);
    for (int k = 0; k < 20; ++k) {
      plain.Draw();
      a.emplace_back(plain.get(), plain.get() + plain.length());
    }
    const unsigned long after = NextDraw();
    InitRndNumberGenerator(77);
    for (int k = 0; k < 20; ++k) {
      grouped.Draw();
      b.emplace_back(grouped.get(), grouped.get() + grouped.length());
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(NextDraw(), after);
  }
}

// The joint test with one pattern (traits complete, or the same trait
// missing for every OTU) draws today's lists: after it the generator stands
// where today's draws leave it (RndListSpecified of the OTUs or of the
// occurrences, RndListNestedNew within the user's groups).
TEST(MissingPatternGroups, JointTestWithOnePatternDrawsAsBefore) {
  for (bool allMissing : {false, true})
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE(std::to_string(allMissing) + " " + std::to_string(mode));
      JointOptions o;
      o.phylogeny = false;
      o.nIter = 25;
      o.weightedNullModel = mode == 2;
      o.restrictPermutation = mode == 1 ? 1 : 0;
      JointData d = JointData::Random(31, 7, 9, 2, 3, 2, 0, 0, 0.6, false, o);
      for (int k = 0; k < 9; ++k) {
        d.nesting[k] = k % 3;
        if (allMissing) d.B[k][1] = kM;
      }
      d.Link(o);
      InitRndNumberGenerator(4242);
      ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
      const unsigned long after = NextDraw();
      // Today's draws replayed.
      InitRndNumberGenerator(4242);
      std::vector<int> list(9 * 7);
      const int occurrences = OccurrenceList(7, 9, d.W.get(), list.data());
      for (int k = 1; k < o.nIter; ++k) {
        if (mode == 2) RndListSpecified(occurrences, list.data());
        else if (mode == 1) RndListNestedNew(9, d.nesting.get(), 1, list.data());
        else RndListSpecified(9, list.data());
      }
      EXPECT_EQ(NextDraw(), after);
    }
}

// The occurrence-weighted list within groups: each OTU with an occurrence
// takes an occurrence of its own group, as often as the occurrences of each
// OTU of the group say; an OTU without one keeps its number.
TEST(MissingPatternGroups, OccurrencesAreDrawnWithinTheirOtusGroup) {
  // OTUs 0..4; groups {0, 1, 4} and {2, 3}; OTU 4 occurs nowhere.
  const double w[3][5] = {{2, 1, 0, 1, 0}, {1, 0, 3, 0, 0}, {1, 0, 1, 1, 0}};
  OwnedMatrix<double> W(3, 5);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 5; ++k) W[i][k] = w[i][k];
  const int labels[5] = {0, 0, 1, 1, 0};
  // Occurrences (OTU numbers from 1): group 0 number 1 three times and 2
  // once; group 1 numbers 3 and 4 twice each.
  PermutationList list(ListKind::kOccurrenceWeighted, 5, 3, W.get(), labels);
  ASSERT_TRUE(list.Complete());
  InitRndNumberGenerator(5);
  const int draws = 40000;
  std::vector<std::vector<int>> count(5, std::vector<int>(6, 0));
  for (int k = 0; k < draws; ++k) {
    list.Draw();
    for (int j = 0; j < 5; ++j) ++count[j][list.get()[j]];
  }
  // Position j takes OTU m with probability (occurrences of m) / (occurrences of j's group).
  const double expected[5][6] = {{0, 0.75, 0.25, 0, 0, 0},
                                 {0, 0.75, 0.25, 0, 0, 0},
                                 {0, 0, 0, 0.5, 0.5, 0},
                                 {0, 0, 0, 0.5, 0.5, 0},
                                 {0, 0, 0, 0, 0, 1}};
  for (int j = 0; j < 5; ++j)
    for (int m = 0; m < 6; ++m) {
      const double p = expected[j][m], sd = std::sqrt(p * (1 - p) / draws);
      EXPECT_NEAR(static_cast<double>(count[j][m]) / draws, p, 5 * sd + 1e-12) << j << " " << m;
    }
}

// ---- the joint test against the exact P over the restricted arrangements ----

namespace {

// The fixture's resemblances and record: Mantel without a phylogeny (or
// with the one the fixture holds, Sf similarities).
JointData WithoutPhylogeny(JointData d, int nIter, bool phylogeny = false) {
  JointOptions o;
  o.phylogeny = phylogeny;
  o.SfIsDissimilarity = false;
  o.nIter = nIter;
  d.Finish(o);
  return d;
}

// The fixture of missing_pattern_permutations.py.
JointData ReferenceFixture(int nIter) {
  const float b[8][2] = {{kM, 2.0f}, {kM, 5.0f}, {kM, 3.5f}, {1.0f, kM}, {4.0f, kM}, {2.5f, kM}, {3.0f, 1.0f},
                         {6.0f, 4.5f}};
  const double w[6][8] = {{3, 0, 1, 2, 0, 0, 1, 0}, {0, 2, 0, 0, 3, 1, 0, 1}, {1, 1, 0, 0, 0, 2, 2, 0},
                          {0, 0, 4, 1, 1, 0, 0, 2}, {2, 0, 0, 0, 1, 0, 0, 3}, {0, 3, 1, 2, 0, 1, 1, 0}};
  const double u[8][3] = {{0.7, 0.2, 0.1}, {0.1, 0.8, 0.1}, {0.3, 0.3, 0.4}, {0.6, 0.1, 0.3},
                          {0.2, 0.2, 0.6}, {0.1, 0.6, 0.3}, {0.5, 0.4, 0.1}, {0.05, 0.15, 0.8}};
  const double e[6][2] = {{0.1, 2.0}, {0.9, 1.1}, {0.4, 0.3}, {1.3, 1.7}, {0.7, 0.2}, {0.2, 1.4}};
  JointData d = JointData::Blank(6, 8, 2, 3, 2);
  for (int k = 0; k < 8; ++k) {
    for (int j = 0; j < 2; ++j) d.B[k][j] = b[k][j];
    for (int j = 0; j < 3; ++j) d.U[k][j] = u[k][j];
    for (int l = 0; l < 8; ++l) d.Sb[k][l] = k == l ? 1.0f : 0.4f;
  }
  for (int i = 0; i < 6; ++i) {
    for (int k = 0; k < 8; ++k) d.W[i][k] = d.Y[i][k] = d.Z[i][k] = w[i][k];
    for (int j = 0; j < 2; ++j) d.E[i][j] = e[i][j];
  }
  return WithoutPhylogeny(std::move(d), nIter);
}

}  // namespace

// missing_pattern_permutations.out: observed r(TE) 0.093720672, r(XE)
// 0.089112934; exact P over the 72 arrangements within the three patterns
// 21/72 and 29/72 (r(XE) over all 8! arrangements: 0.527281746). The Monte
// Carlo P of 20,000 arrangements lies within 4.5 standard errors of the
// exact one, and far from the unrestricted one.
TEST(MissingPatternPermutations, MonteCarloPApproachesTheExactRestrictedP) {
  const int nIter = 20000;
  JointData d = ReferenceFixture(nIter);
  InitRndNumberGenerator(2468);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  EXPECT_NEAR(d.in().ro[kRoTE], 0.093720672, 1e-8);
  EXPECT_NEAR(d.in().ro[kRoXE], 0.089112934, 1e-8);
  struct Case {
    int statistic;
    double exact;
  };
  for (const Case& c : {Case{kRoTE, 21.0 / 72}, Case{kRoXE, 29.0 / 72}}) {
    const double se = std::sqrt(c.exact * (1 - c.exact) / nIter);
    EXPECT_NEAR(d.in().prob[c.statistic], c.exact, 4.5 * se) << c.statistic;
  }
  EXPECT_GT(std::fabs(d.in().prob[kRoXE] - 0.527281746), 0.1);
}

// ---- exact P where the arrangements are few -----------------------------------

namespace {

// What a fixture of the exact P changes: per OTU its taxon (a phylogeny:
// Q the crisp belonging to the taxa, Sf 1 within a taxon and 0.4 between,
// one phylogenetic variable, the taxon); U the identity (each OTU its own
// type); an OTU (from 0) without any occurrence.
struct ExactVariant {
  std::vector<int> taxa;
  bool otusAsTypes = false;
  int nowhere = -1;
};

// The fixtures of exact_enumeration.py: 6 communities (W and E of the
// 6-OTU case), 6 OTUs, 3 traits; Sb = 1 - mean |difference| / 20 over the
// traits both OTUs have (0.5 where none), U the belonging to 3 types by 1 /
// (1 + |mean of the OTU's values - (2 + 3 j)|), unit-summed; Y = Z = W.
JointData ExactFixture(const std::vector<std::vector<float>>& b, int nIter, const ExactVariant& v = {}) {
  const double w[6][6] = {{1, 0, 1, 1, 0, 4}, {1, 0, 2, 3, 0, 2}, {0, 0, 2, 0, 0, 5},
                          {0, 0, 1, 0, 1, 1}, {2, 1, 2, 2, 1, 0}, {0, 0, 0, 0, 0, 4}};  // OTUs x communities
  const double e[6] = {1.22041, 1.30583, 0.66531, 1.13174, 1.0154, -0.46718};
  JointData d = JointData::Blank(6, 6, 3, 3, 1);
  for (int k = 0; k < 6; ++k) {
    double mean = 0;
    int count = 0;
    for (int j = 0; j < 3; ++j) {
      d.B[k][j] = b[k][j];
      if (b[k][j] != kM) mean += b[k][j], ++count;
    }
    double total = 0;
    for (int j = 0; j < 3; ++j) {
      d.U[k][j] = count ? 1 / (1 + std::fabs(mean / count - (2 + 3 * j))) : 1;
      total += d.U[k][j];
    }
    for (int j = 0; j < 3; ++j) d.U[k][j] /= total;
    for (int l = 0; l < 6; ++l) {
      double sum = 0;
      int both = 0;
      for (int j = 0; j < 3; ++j)
        if (b[k][j] != kM && b[l][j] != kM) sum += std::fabs(static_cast<double>(b[k][j]) - b[l][j]), ++both;
      d.Sb[k][l] = k == l ? 1.0f : static_cast<float>(both ? 1 - sum / both / 20 : 0.5);
    }
  }
  for (int i = 0; i < 6; ++i) {
    for (int k = 0; k < 6; ++k) d.W[i][k] = d.Y[i][k] = d.Z[i][k] = k == v.nowhere ? 0 : w[k][i];
    d.E[i][0] = e[i];
  }
  if (v.otusAsTypes) {
    d.g = 6;
    d.U = OwnedMatrix<double>(6, 6);
    for (int k = 0; k < 6; ++k) d.U[k][k] = 1;
  }
  if (!v.taxa.empty()) {
    d.x = 1 + *std::max_element(v.taxa.begin(), v.taxa.end());
    d.f = 1;
    d.Q = OwnedMatrix<double>(6, d.x);
    d.Sf = OwnedMatrix<double>(6, 6);
    d.phylVar = OwnedMatrix<float>(6, 1);
    for (int k = 0; k < 6; ++k) {
      d.Q[k][v.taxa[k]] = 1;
      d.phylVar[k][0] = static_cast<float>(v.taxa[k]);
      for (int l = 0; l < 6; ++l) d.Sf[k][l] = v.taxa[k] == v.taxa[l] ? 1 : 0.4;
    }
  }
  return WithoutPhylogeny(std::move(d), nIter, !v.taxa.empty());
}

// The report's lines on the permutations of OTUs for the record.
std::string PermutationRuleText(const PermTest_FunctionalPhyl_Correl_Input& in) {
  std::FILE* f = std::tmpfile();
  if (!f) return "no temporary file";
  PrintPermutationRule(f, in);
  std::string text;
  std::rewind(f);
  for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) text.push_back(static_cast<char>(ch));
  std::fclose(f);
  return text;
}

// Runs the joint test from the seed and checks that it draws nothing from
// the generator (the lists are enumerated) and that each of the eleven
// counted statistics has a value.
void RunDrawingNothing(JointData& d, unsigned long seed) {
  InitRndNumberGenerator(seed);
  const unsigned long first = NextDraw();
  InitRndNumberGenerator(seed);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  EXPECT_EQ(NextDraw(), first);
  for (int s = 0; s < 11; ++s) ASSERT_FALSE(std::isnan(RecordStatistic(d.in(), s))) << kJointNames[s];
}

}  // namespace

// Where the distinct arrangements are no more than the iterations, each is
// taken once: every P is k / A, k the arrangements (the identity included)
// whose statistic reaches the observed one, counted by
// exact_enumeration.py, the same for every seed and number of iterations;
// OTUs identical in B, U and Sb count once, and where only they could move
// there is no P. Without the identity's redraw r(RE) and r(XE.TR) of "four"
// would be 0; in "two" the other arrangement's r(RE) is above the observed.
// With a phylogeny the identical pair in two taxa is two OTUs: 6
// arrangements, and with only them free a P (each arrangement reaches).
TEST(MissingPatternPermutations, FewArrangementsGiveTheExactP) {
  const std::vector<int> twoTaxa = {0, 0, 1, 1, 1, 1};
  struct Case {
    const char* name;
    std::vector<std::vector<float>> B;
    std::uint64_t arrangements;
    int k[11];  // the order of kJointNames
    ExactVariant variant;
  };
  const Case cases[] = {
      {"four", {{7.1125f, 13.4699f, 1}, {3.25f, kM, 2}, {kM, 7.1881f, 3}, {kM, 16.298f, 4}, {9.9319f, 11.4829f, 5},
                {kM, kM, 6}},
       4, {1, 4, 1, 1, 1, 4, 4, 1, 1, 1, 1}, {}},
      {"two", {{2, kM, 1}, {6.5f, kM, 2}, {kM, 4, 3}, {1, 3, 4}, {kM, kM, 5}, {3, kM, kM}},
       2, {1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1}, {}},
      {"twelve", {{1.5f, kM, 1}, {4, kM, 2}, {9, kM, 3}, {kM, 2, 4}, {kM, 7.5f, 5}, {3, 3, 6}},
       12, {7, 4, 9, 8, 5, 5, 5, 9, 9, 9, 9}, {}},
      {"identical pair", {{1.5f, kM, 1}, {4, kM, 2}, {4, kM, 2}, {kM, 2, 4}, {6, 6.5f, 5}, {3, 3, kM}},
       3, {2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2}, {}},
      {"identical only", {{1.5f, 2.5f, 1}, {4, kM, 2}, {4, kM, 2}, {kM, 2, 4}, {kM, kM, 5}, {3, kM, kM}},
       1, {}, {}},
      {"identical pair, two taxa", {{1.5f, kM, 1}, {4, kM, 2}, {4, kM, 2}, {kM, 2, 4}, {6, 6.5f, 5}, {3, 3, kM}},
       6, {4, 4, 4, 6, 4, 4, 4, 4, 4, 4, 4}, {twoTaxa}},
      {"identical only, two taxa", {{1.5f, 2.5f, 1}, {4, kM, 2}, {4, kM, 2}, {kM, 2, 4}, {kM, kM, 5}, {3, kM, kM}},
       2, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {twoTaxa}},
  };
  for (const Case& c : cases)
    for (int nIter : {20, 999, static_cast<int>(c.arrangements)})  // as many iterations as arrangements too
      for (unsigned long seed : {1UL, 77UL, 4242UL}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(nIter) + " " + std::to_string(seed));
        JointData d = ExactFixture(c.B, nIter, c.variant);
        EXPECT_EQ(JointTestArrangements(d.in(), 1000), c.arrangements);
        ASSERT_NO_FATAL_FAILURE(RunDrawingNothing(d, seed));
        for (int s = 0; s < 11; ++s) {
          SCOPED_TRACE(kJointNames[s]);
          if (c.arrangements == 1) EXPECT_TRUE(std::isnan(RecordProbability(d.in(), s)));
          else EXPECT_EQ(RecordProbability(d.in(), s), c.k[s] / static_cast<double>(c.arrangements));
        }
      }
}

// A phylogeny given as distances in which OTUs 2 and 5 (identical in B, U
// and Sb, in one taxon) have the same row and distance 0: they are
// identical, 3 arrangements of the group of OTUs 1, 2 and 5 under Mantel, RV
// and Procrustes alike, though their principal coordinates differ by
// rounding; each taken once, nothing drawn, and the report line says 3.
TEST(MissingPatternPermutations, IdenticalOtusOfAPhylogenyCountOnceUnderEveryMeasure) {
  const std::vector<std::vector<float>> b = {{1.5f, kM, 1}, {4, kM, 2}, {kM, 2, 4}, {3, 3, kM}, {4, kM, 2},
                                             {6, 6.5f, 5}};
  const double distances[6][6] = {{0, 0.67, 0.79, 0.67, 0.67, 0.44},   {0.67, 0, 0.47, 0.78, 0, 0.4},
                                  {0.79, 0.47, 0, 0.78, 0.47, 0.55},   {0.67, 0.78, 0.78, 0, 0.78, 0.49},
                                  {0.67, 0, 0.47, 0.78, 0, 0.4},       {0.44, 0.4, 0.55, 0.49, 0.4, 0}};
  for (int measure = 1; measure <= 3; ++measure) {
    SCOPED_TRACE(measure);
    JointData d = ExactFixture(b, 20, {{0, 1, 2, 2, 1, 2}});
    OwnedMatrix<float> scores(6, 6);
    for (int k = 0; k < 6; ++k)
      for (int l = 0; l < 6; ++l) d.Sf[k][l] = distances[k][l];
    float** none = nullptr;
    const int axes = OrdinationLib_Scores(6, 6, none, d.Sf.get(), scores.get(), 1, 3, 1);
    ASSERT_GE(axes, 2);
    d.f = axes;
    d.phylVar = OwnedMatrix<float>(6, axes);
    bool apart = false;
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < axes; ++j) d.phylVar[k][j] = scores[j][k];
    for (int j = 0; j < axes; ++j) apart = apart || d.phylVar[1][j] != d.phylVar[4][j];
    EXPECT_TRUE(apart);  // the coordinates of OTUs 2 and 5 differ by rounding
    JointOptions o;
    o.measure = measure;
    o.nIter = 20;
    o.SfIsDissimilarity = true;
    d.Link(o);
    EXPECT_EQ(JointTestArrangements(d.in(), 1000), 3u);
    ASSERT_NO_FATAL_FAILURE(RunDrawingNothing(d, 5));
    for (int s = 0; s < 11; ++s) {
      const double k = RecordProbability(d.in(), s) * 3;
      EXPECT_EQ(k, std::round(k)) << kJointNames[s];
    }
    const std::string text = PermutationRuleText(d.in());
    EXPECT_NE(text.find("Distinct arrangements of the OTUs: 3, no more than the iterations"), std::string::npos)
        << text;
  }
}

// Occurrence-weighted lists no more than the iterations are each taken once
// too, but they are not equally likely: each counts the draws of
// occurrences that give it, so every P is the exact probability of reaching
// the observed value, P = (draws reaching) / (all draws), as
// exact_weighted_enumeration.py gives it by enumerating every outcome of the
// draw; the same for every seed and number of iterations. In "identical
// pair" OTUs 2 and 3 are alike in every row a list reads and count once (8
// lists, 26 without that): with 20 iterations they are enumerated too.
// With each OTU its own type they differ in U and count apart (26 lists:
// the strict rule, not the exchange of two columns of X); an OTU without
// any occurrence takes none (OTU 1 in the group of OTUs 2 and 3: 16 lists).
TEST(MissingPatternPermutations, FewOccurrenceWeightedListsGiveTheExactP) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> B;
    std::uint64_t arrangements;
    double smallest;
    int p[11][2];  // numerator and denominator, in the order of kJointNames
    ExactVariant variant;
  };
  const Case cases[] = {
      {"four", {{7.1125f, 13.4699f, 1}, {3.25f, kM, 2}, {kM, 7.1881f, 3}, {kM, 16.298f, 4}, {9.9319f, 11.4829f, 5},
                {kM, kM, 6}},
       16, 1.0 / 60,
       {{11, 60}, {13, 18}, {1, 12}, {1, 3}, {1, 12}, {25, 36}, {25, 36}, {5, 36}, {5, 36}, {1, 9}, {1, 9}},
       {}},
      {"two", {{2, kM, 1}, {6.5f, kM, 2}, {kM, 4, 3}, {1, 3, 4}, {kM, kM, 5}, {3, kM, kM}},
       4, 0.214285714,
       {{2, 7}, {1, 2}, {11, 14}, {1, 1}, {1, 2}, {1, 2}, {1, 2}, {2, 7}, {2, 7}, {2, 7}, {2, 7}},
       {}},
      {"identical pair", {{1.5f, kM, 1}, {4, kM, 2}, {4, kM, 2}, {kM, 2, 4}, {6, 6.5f, 5}, {3, 3, kM}},
       8, 1.0 / 30,
       {{13, 30}, {3, 5}, {17, 30}, {9, 10}, {2, 3}, {3, 5}, {3, 5}, {7, 15}, {7, 15}, {2, 3}, {2, 3}},
       {}},
      {"identical pair, OTUs as types", {{1.5f, kM, 1}, {4, kM, 2}, {4, kM, 2}, {kM, 2, 4}, {6, 6.5f, 5}, {3, 3, kM}},
       26, 1.0 / 90,
       {{22, 45}, {3, 5}, {53, 90}, {9, 10}, {19, 30}, {3, 5}, {3, 5}, {4, 15}, {4, 15}, {4, 15}, {4, 15}},
       {{}, true}},
      {"twelve, OTU 1 nowhere", {{1.5f, kM, 1}, {4, kM, 2}, {9, kM, 3}, {kM, 2, 4}, {kM, 7.5f, 5}, {3, 3, 6}}, 16,
       1.0 / 140,
       {{499, 840}, {37, 56}, {13, 56}, {143, 280}, {1, 7}, {41, 56}, {41, 56}, {17, 24}, {17, 24}, {103, 280},
        {103, 280}},
       {{}, false, 0}},
  };
  for (const Case& c : cases)
    // enumerated at as many iterations as lists too
    for (int nIter : {std::max(20, static_cast<int>(c.arrangements)), 999, static_cast<int>(c.arrangements)})
      for (unsigned long seed : {1UL, 77UL, 4242UL}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(nIter) + " " + std::to_string(seed));
        JointData d = ExactFixture(c.B, nIter, c.variant);
        d.in().weightedNullModel = true;
        EXPECT_EQ(JointTestArrangements(d.in(), 1000), c.arrangements);
        EXPECT_NEAR(JointTestSmallestP(d.in(), c.arrangements), c.smallest, 1e-9);
        ASSERT_NO_FATAL_FAILURE(RunDrawingNothing(d, seed));
        for (int s = 0; s < 11; ++s) {
          SCOPED_TRACE(kJointNames[s]);
          EXPECT_DOUBLE_EQ(RecordProbability(d.in(), s), c.p[s][0] / static_cast<double>(c.p[s][1]));
        }
      }
  // Each P the same, bit for bit, on one worker and on three.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double p[2][11];
    for (int run = 0; run < 2; ++run) {
      JointData d = ExactFixture(c.B, 999, c.variant);
      d.in().weightedNullModel = true;
      WorkerPool pool(run == 0 ? 1 : 3);
      ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
      for (int s = 0; s < 11; ++s) p[run][s] = RecordProbability(d.in(), s);
    }
    for (int s = 0; s < 11; ++s) EXPECT_EQ(p[0][s], p[1][s]) << kJointNames[s];
  }
  // The report line says so.
  JointData d = ExactFixture(cases[0].B, 20);
  d.in().weightedNullModel = true;
  const std::string text = PermutationRuleText(d.in());
  EXPECT_NE(text.find("Distinct arrangements of the OTUs: 16, no more than the iterations: all 16 enumerated, each P "
                      "exact (the probability that the occurrence-weighted draw gives an arrangement reaching the "
                      "observed value, the arrangements not equally likely); smallest P they allow: 0.0166667\n"),
            std::string::npos)
      << text;
}

// The observed arrangement taken again reaches its own value in every
// statistic the random-data file counts (r(TE), r(XE), r(XE.T), r(RE),
// r(XE.TR), r(FE)), under Mantel, RV and Procrustes, with a phylogeny: with
// few arrangements the identity is the first, each counter 1 after it.
// Random data sets whose OTUs fall in two groups of 3 by their missing
// traits (36 arrangements, 40 iterations).
TEST(MissingPatternPermutations, TheObservedArrangementReachesItsOwnValues) {
  const char* counters[] = {"for ro(TE)=", "for ro(XE)=", "for ro(XE.T)=", "for ro(RE)=", "for ro(XE.TR)=",
                            "for ro(FE)="};
  for (int measure = 1; measure <= 3; ++measure)
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::to_string(measure) + " " + std::to_string(seed));
      JointOptions o;
      o.measure = measure;
      o.nIter = 40;
      JointData d = JointData::Random(seed, 9, 6, 3, 3, 2, 3, 2, 0.6, false, o);
      TestData rnd(seed + 100);
      for (int k = 0; k < 6; ++k) {
        for (int j = 0; j < 3; ++j) d.B[k][j] = static_cast<float>(rnd.Uniform() * 10);
        d.B[k][k < 3 ? 0 : 1] = kM;
      }
      d.Link(o);
      ASSERT_EQ(JointTestArrangements(d.in(), 1000), 36u);
      // The file, and so every arrangement's values and counts, the same on
      // one worker and on three.
      std::string text, one;
      for (int workers : {3, 1}) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        d.in().saveIntermediate = true;
        d.in().rndDataFile = f;
        InitRndNumberGenerator(7);
        WorkerPool pool(workers);
        ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
        std::string& into = workers == 3 ? text : one;
        std::rewind(f);
        for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) into.push_back(static_cast<char>(ch));
        std::fclose(f);
      }
      EXPECT_EQ(text, one);
      const std::size_t second = text.find("\n\nITERATION\t2\n");
      ASSERT_NE(second, std::string::npos);
      const std::string first = text.substr(0, second);
      int checked = 0;
      for (const char* c : counters) {
        const std::size_t at = first.find(c);
        ASSERT_NE(at, std::string::npos) << c;
        const std::string count = first.substr(at + std::strlen(c), 2);
        EXPECT_TRUE(count == "1\n" || count == "1\t" || count == "NA") << c << count;
        checked += count != "NA";
      }
      EXPECT_GE(checked, 4);
    }
}

// ---- the level on simulated data ---------------------------------------------

namespace {

// 40 communities in 4 site groups of 10, 40 OTUs each at home in one group
// (present there with probability 0.5, elsewhere 0.04, abundances 1 to 10),
// two noise traits, E one variable that differs between the site groups.
// With `missing`, t1 is missing for the OTUs at home in group 0 and t2 for
// those of group 1. S by Gower over the traits, U its fuzzy belonging (the
// types are the OTUs), Mantel with Euclidean distances.
JointData SiteGroupData(std::uint64_t seed, bool missing, int nIter) {
  constexpr int kC = 40, kN = 40, kGroups = 4;
  TestData rnd(seed);
  JointData d = JointData::Blank(kC, kN, 2, kN, 1);
  for (int k = 0; k < kN; ++k) {
    const int home = k * kGroups / kN;
    for (int j = 0; j < 2; ++j) d.B[k][j] = static_cast<float>(rnd.Uniform());
    if (missing && home == 0) d.B[k][0] = kM;
    if (missing && home == 1) d.B[k][1] = kM;
  }
  for (int i = 0; i < kC; ++i) {
    const int site = i * kGroups / kC;
    int present = 0;
    for (int k = 0; k < kN; ++k) {
      const bool home = k * kGroups / kN == site;
      const bool here = rnd.Uniform() < (home ? 0.5 : 0.04);
      d.W[i][k] = here ? 1 + 9 * rnd.Uniform() : 0;
      present += here;
    }
    if (present == 0) d.W[i][site * kN / kGroups] = 1;
    for (int k = 0; k < kN; ++k) d.Y[i][k] = d.Z[i][k] = d.W[i][k];
    d.E[i][0] = site + 0.8 * rnd.Uniform();
  }
  int types[2] = {3, 3};
  float weights[2] = {1, 1};
  OwnedMatrix<double> S(kN, kN), U(kN, kN);
  GowerMV(kN, 2, types, d.B.get(), S.get(), nullptr, weights);
  for (int k = 0; k < kN; ++k)
    for (int l = 0; l < kN; ++l) d.Sb[k][l] = static_cast<float>(S[k][l]);
  FuzzyBelonging(kN, kN, S.get(), nullptr, d.U.get(), false);
  return WithoutPhylogeny(std::move(d), nIter);
}

// The two-sided 99.9 % interval of a binomial count: the k with
// P(X < k) > 0.0005 and P(X > k) > 0.0005.
std::pair<int, int> BinomialInterval(int n, double p) {
  std::vector<double> pmf(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k <= n; ++k)
    pmf[k] = std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) + k * std::log(p) +
                      (n - k) * std::log1p(-p));
  int lo = 0, hi = n;
  double below = 0;
  while (below + pmf[lo] <= 0.0005) below += pmf[lo++];
  double above = 0;
  while (above + pmf[hi] <= 0.0005) above += pmf[hi--];
  return {lo, hi};
}

}  // namespace

// Noise traits whose missing values follow the site groups: r(XE) rejected
// at 0.05 (P = count / 100, exactly 0.05 under the null) as often as the
// level says, within the 99.9 % binomial interval over 160 data sets, as
// with the same traits complete. Permuting the OTUs across the patterns
// (the rule before) rejects in most data sets.
TEST(MissingPatternPermutations, SiteAlignedMissingTraitsKeepTheLevelOfRXE) {
  const int sets = 160, nIter = 100;
  const auto [lo, hi] = BinomialInterval(sets, 0.05);
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "site-aligned missing traits" : "complete traits");
    int rejected = 0;
    for (int s = 0; s < sets; ++s) {
      JointData d = SiteGroupData(1000 + static_cast<std::uint64_t>(s), missing, nIter);
      InitRndNumberGenerator(static_cast<unsigned long>(s) + 1);
      ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
      ASSERT_FALSE(std::isnan(d.in().prob[kRoXE]));
      rejected += d.in().prob[kRoXE] <= 0.05;
    }
    EXPECT_GE(rejected, lo);
    EXPECT_LE(rejected, hi);
  }
}

}  // namespace functional_missing_pattern_groups_test
