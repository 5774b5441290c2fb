// The trait hierarchy and its monothetic types, checked by hand; the
// indeterminacy against vegan (tests/reference/functional_nominal_resemblance.R).
#include "functional/trait_hierarchy.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "functional/ranking_helpers.hpp"
#include "resemblance/fixtures.hpp"

namespace functional_trait_hierarchy_test {

using namespace rtest;

namespace {

// Writable code strings (what the session's csm rows are).
struct Codes {
  explicit Codes(std::initializer_list<const char*> texts) {
    for (const char* t : texts) text.emplace_back(t);
    for (std::string& s : text) rows.push_back(s.data());
  }
  char** get() { return rows.data(); }
  std::vector<std::string> text;
  std::vector<char*> rows;
};

}  // namespace

TEST(DataPartition, MissingValuesLeftOutAndRichnessCounted) {
  // One community column (2, 0, 4, -999), no richness given: two OTUs present.
  struct Case {
    enum DataPartition part;
    double sumBefore;
    std::initializer_list<std::initializer_list<double>> expected;
    double sum;
  };
  const Case cases[] = {
      {DataPartition::kMixed, 0, {{2}, {0}, {4}, {kMv}}, 6},
      {DataPartition::kMixed, 1, {{2}, {0}, {4}, {kMv}}, 7},  // sums are added to
      {DataPartition::kQuantitative, 0, {{-1}, {0}, {1}, {kMv}}, 0},
      {DataPartition::kQualitative, 0, {{3}, {0}, {3}, {kMv}}, 6},
  };
  for (const Case& c : cases) {
    auto W = Matrix<float>({{2}, {0}, {4}, {kMv}});
    auto sums = Filled<float>(1, 1, c.sumBefore);
    DataPartition(c.part, 4, 1, W.get(), sums.get());
    ExpectMatrix(W.get(), c.expected);
    EXPECT_EQ(sums[0][0], c.sum) << OptionCode(c.part);
  }
}

TEST(DataPartition, OnlyTheFirstNRowsAndEmptyCommunitiesUnchanged) {
  // Column 0 counts rows 0 and 1 only (mean 3); column 1 has nothing present.
  auto W = Matrix<float>({{2, 0}, {4, kMv}, {8, -1}});
  auto sums = Filled<float>(2, 1, 0);
  DataPartition(DataPartition::kQualitative, 2, 2, W.get(), sums.get());
  ExpectMatrix(W.get(), {{3, 0}, {3, kMv}, {8, -1}});
  EXPECT_EQ(sums[0][0], 6.0f);
  EXPECT_EQ(sums[1][0], 0.0f);
}

TEST(DataPartitionL, SameAsDataPartitionWithoutMissingAndLeavesMissingOut) {
  for (int part = 1; part <= 3; ++part) {
    auto a = Matrix<float>({{2, 0, 4}, {6, 3, 0}, {0.5, 1, 7}});
    auto b = Matrix<float>({{2, 0, 4}, {6, 3, 0}, {0.5, 1, 7}});
    auto ta = Filled<float>(3, 1, 0), tb = Filled<float>(3, 1, 5);
    const int richness[] = {3, 2, 2};
    DataPartition(static_cast<enum DataPartition>(part), 3, 3, a.get(), ta.get());
    DataPartitionL(3, 3, richness, part, b.get(), tb.get());
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ta[i][0], tb[i][0]) << part;
      for (int c = 0; c < 3; ++c) EXPECT_EQ(a[i][c], b[i][c]) << part;
    }
  }
  auto W = Matrix<float>({{2}, {0}, {4}, {kMv}});
  auto totals = Filled<float>(1, 1, 0);
  const int richness[] = {2};
  DataPartitionL(4, 1, richness, 2, W.get(), totals.get());
  ExpectMatrix(W.get(), {{-1}, {0}, {1}, {kMv}});
}

TEST(Reorder, TraitsAndCodesTakeTheOrderOfPriority) {
  Codes codes{"aabbcc", "AABBCC!"};
  int onsta[] = {2, 3, 4}, chtype[] = {1, 2, 3};
  float chrange[] = {0, 0, 5}, weight[] = {1, 0.5f, 0.25f};
  const int order[] = {3, 1, 2};
  Reorder(3, 2, order, onsta, codes.get(), chtype, chrange, weight);
  EXPECT_EQ(codes.text[0], "ccaabb");
  EXPECT_EQ(codes.text[1], "CCAABB!");
  EXPECT_EQ(std::vector<int>(onsta, onsta + 3), (std::vector<int>{4, 2, 3}));
  EXPECT_EQ(std::vector<int>(chtype, chtype + 3), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(chrange[0], 5.0f);
  EXPECT_EQ(weight[2], 0.5f);
}

TEST(Reorder, RefusesWhatWouldReadBeyondTheArrays) {
  struct Case {
    std::vector<int> order;
    std::initializer_list<const char*> codes;
    bool noCodes;
  };
  const Case cases[] = {
      {{1, 1, 2}, {"aabbcc"}, false},  // not a permutation
      {{0, 1, 2}, {"aabbcc"}, false},
      {{1, 2, 4}, {"aabbcc"}, false},
      {{3, 1, 2}, {"aabbc"}, false},   // a code shorter than 2 nch
      {{3, 1, 2}, {}, true},           // a session without codes
  };
  for (const Case& c : cases) {
    Codes codes(c.codes);
    int onsta[] = {2, 3, 4}, chtype[] = {1, 2, 3};
    float chrange[] = {0, 0, 0}, weight[] = {1, 1, 1};
    EXPECT_THROW(Reorder(3, 1, c.order.data(), onsta, c.noCodes ? nullptr : codes.get(), chtype, chrange, weight),
                 std::invalid_argument);
    EXPECT_EQ(onsta[0], 2);  // nothing changed
  }
  int onsta[] = {2, 3};
  const int order[] = {2, 1};
  Reorder(2, 0, order, onsta, nullptr, nullptr, nullptr, nullptr);  // no OTU: no codes needed
  EXPECT_EQ(onsta[0], 3);
}

TEST(Hierarchy, TypesTablesAndTracksOfEveryLevel) {
  // OTUs 1 and 2 share every code; OTU 0 joins them once trait 2 is ignored.
  Codes codes{"0101", "0102", "0102"};
  auto W = Matrix<float>({{1, 0}, {2, 1}, {0, 3}});
  TraitHierarchy h = Hierarchy(2, 2, 2, 3, codes.get(), W.get());
  ASSERT_EQ(h.levels(), 2);
  EXPECT_EQ(h.types(0), 2);
  EXPECT_EQ(std::vector<int>(h.track(0), h.track(0) + 3), (std::vector<int>{1, 2, 2}));
  EXPECT_STREQ(h.codes(0)[0], "0101");
  EXPECT_STREQ(h.codes(0)[1], "0102");
  ExpectMatrix(h.table(0), {{1, 2}, {0, 4}});
  EXPECT_EQ(h.types(1), 1);
  EXPECT_EQ(std::vector<int>(h.track(1), h.track(1) + 3), (std::vector<int>{1, 1, 1}));
  EXPECT_STREQ(h.codes(1)[0], "01");
  ExpectMatrix(h.table(1), {{3}, {4}});
  ExpectMatrix(W.get(), {{3, 4}, {2, 4}, {0, 3}});  // representatives hold their type's sum
  EXPECT_EQ(h.typeCounts()[1], 1);
  EXPECT_EQ(h.tables()[1][1][0], 4.0f);
}

TEST(Hierarchy, TwoOtusDifferingInTheLastTrait) {
  Codes codes{"0307", "0308"};
  auto W = Matrix<float>({{1.5}, {2}});
  TraitHierarchy h = Hierarchy(2, 2, 1, 2, codes.get(), W.get());
  EXPECT_EQ(h.types(0), 2);
  EXPECT_EQ(h.types(1), 1);
  EXPECT_EQ(h.table(1)[0][0], 3.5f);
  EXPECT_EQ(std::vector<int>(h.track(1), h.track(1) + 2), (std::vector<int>{1, 1}));
}

TEST(Hierarchy, MissingPerformancesPooledAsPresentValuesOnly) {
  // OTU 1 joins OTU 0 at level 1, OTU 2 at level 2. OTU 3 and 4 are one type
  // whose every performance in community 0 is missing.
  Codes codes{"0101", "0101", "0102", "0201", "0201"};
  auto W = Matrix<float>({{kMv, 1}, {2, kMv}, {0, 3}, {kMv, 1}, {kMv, 2}});
  TraitHierarchy h = Hierarchy(2, 2, 2, 5, codes.get(), W.get());
  ExpectMatrix(h.table(0), {{2, 0, 0}, {1, 3, 3}});
  ExpectMatrix(h.table(1), {{2, 0}, {4, 3}});
  EXPECT_EQ(W[0][0], 2.0f);
  EXPECT_EQ(W[3][0], static_cast<float>(kMv));  // nothing present: still missing
  EXPECT_EQ(W[3][1], 3.0f);
}

TEST(Hierarchy, RefusesLevelsBeyondTheTraitsAndShortCodes) {
  Codes codes{"0101", "01"};
  auto W = Matrix<float>({{1}, {2}});
  EXPECT_THROW(Hierarchy(3, 2, 1, 1, codes.get(), W.get()), std::invalid_argument);
  EXPECT_THROW(Hierarchy(2, 2, 1, 2, codes.get(), W.get()), std::invalid_argument);
  EXPECT_THROW(Hierarchy(2, 2, 1, 2, nullptr, W.get()), std::invalid_argument);
  EXPECT_EQ(Hierarchy(2, 2, 1, 1, codes.get(), W.get()).types(1), 1);
}

TEST(Indeterminacy, OneMinusJaccardOfTheTypeLists) {
  // vegdist(rbind(c(2,0,1), c(0,3,1)), "jaccard", binary = TRUE) = 2/3;
  // two communities with no type present: 0.
  auto level0 = Matrix<float>({{2, 0, 1}, {0, 3, 1}, {0, 0, 0}, {0, -1, 0}});
  auto level1 = Matrix<float>({{3}, {4}, {0}, {0}});
  float** tables[] = {level0.get(), level1.get()};
  const int rcst[] = {3, 1};
  auto d = Indeterminacy(2, 4, rcst, tables);
  ASSERT_EQ(d.size(), 2u);
  ExpectValue(d[0][0][1], 0.6666666667);
  EXPECT_EQ(d[0][2][3], 0.0);
  EXPECT_EQ(d[0][0][2], 1.0);  // nothing shared with an empty community
  EXPECT_EQ(d[1][0][1], 0.0);
  EXPECT_EQ(d[1][1][2], 1.0);
  EXPECT_EQ(d[0][1][0], 0.0);  // lower triangle not written
}

TEST(PoolCSTs, MostFrequentOrMeanStatePerGroupAndTrait) {
  // Trait 0 nominal, trait 1 ordinal. Group 1: trait 0 states 1, 2, 3 with
  // frequencies 2, 3, 3 (the first maximum, 2, wins); trait 1 states 5 and 12
  // four times each (mean 8.5 rounds to 9; read pair by pair, "0105" is 1
  // and 5). Group 2: trait 0 state "00" twice; trait 1 states 1 and 2 (1.5
  // rounds to 2). Group 3 has no type. Types of group 0 or 9 belong to none.
  Codes codes{"0105", "0205", "0105", "0305", "0212", "0212", "0312", "0312",
              "0001", "0002", "0799", "0899"};
  const int groupOf[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 0, 9};
  const int chtype[] = {2, 4};
  PooledTypes p = PoolCSTs(1, codes.get(), 12, groupOf, 3, chtype, 2);
  ASSERT_EQ(p.groups(), 3);
  ASSERT_EQ(p.traits(), 2);
  EXPECT_EQ(p.nStates()[0][0], 3);
  EXPECT_EQ(std::vector<int>(p.states(0)[0], p.states(0)[0] + 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(std::vector<int>(p.freq(0)[0], p.freq(0)[0] + 3), (std::vector<int>{2, 3, 3}));
  EXPECT_EQ(p.pooled()[0][0], 2);
  EXPECT_EQ(p.pooled()[0][1], 9);
  EXPECT_EQ(p.nStates()[1][0], 1);
  EXPECT_EQ(p.states(1)[0][0], 0);
  EXPECT_EQ(p.freq(1)[0][0], 2);
  EXPECT_EQ(p.pooled()[1][0], 0);
  EXPECT_EQ(p.pooled()[1][1], 2);
  EXPECT_EQ(p.nStates()[2][0], 0);
  EXPECT_EQ(p.pooled()[2][0], 0);
  EXPECT_EQ(p.pooled()[2][1], 0);
}

TEST(PoolCSTs, LevelsAndCodesChecked) {
  Codes codes{"0105", "02"};
  const int groupOf[] = {1, 1};
  const int chtype[] = {2, 2};
  // Level 2 of two traits reads trait 0 only: two characters suffice.
  PooledTypes p = PoolCSTs(2, codes.get(), 2, groupOf, 1, chtype, 2);
  EXPECT_EQ(p.traits(), 1);
  EXPECT_EQ(p.nStates()[0][0], 2);
  EXPECT_EQ(PoolCSTs(3, codes.get(), 2, groupOf, 1, chtype, 2).traits(), 0);  // nch < level
  EXPECT_THROW(PoolCSTs(1, codes.get(), 2, groupOf, 1, chtype, 2), std::invalid_argument);
  EXPECT_THROW(PoolCSTs(0, codes.get(), 1, groupOf, 1, chtype, 2), std::invalid_argument);
}

}  // namespace functional_trait_hierarchy_test
