// Properties of the null models over many seeds: what each random data set
// must keep of the observed one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/recovery.hpp"
#include "groups/null_models.hpp"
#include "numeric/random.hpp"

namespace groups_null_models_test {

namespace {

// 4 OTUs x 3 communities with distinct presence counts per OTU.
struct Observed {
  OwnedMatrix<float> w{4, 3};
  OwnedMatrix<float> records;
  std::vector<int> richness = std::vector<int>(3, 0);
  int nRecords = 0;
  Observed() {
    const float v[4][3] = {{1, 2, 3}, {4, 0, 5}, {0, 6, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) w[i][j] = v[i][j];
    records = OwnedMatrix<float>(6, 3);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j)
        if (w[i][j] > 0) {
          records[nRecords][0] = static_cast<float>(i);
          records[nRecords][1] = static_cast<float>(j);
          records[nRecords][2] = w[i][j];
          ++nRecords;
          ++richness[j];
        }
  }
};

TEST(RndCompositionGeneral, KeepsRichnessTotalsOrTheValuesOverSeeds) {
  Observed o;
  for (int keepTotal = 0; keepTotal <= 1; ++keepTotal)
    for (unsigned seed = 1; seed <= 200; ++seed) {
      InitRndNumberGenerator(seed);
      OwnedMatrix<float> out(4, 3);
      const int perStep[1] = {o.nRecords};
      int made;
      do made = RndCompositionGeneral(out.get(), o.records.get(), 4, o.nRecords, 3, o.richness.data(), 1, perStep,
                                      1, keepTotal);
      while (!made);
      std::multiset<float> values;
      for (int j = 0; j < 3; ++j) {
        int present = 0;
        float total = 0, observedTotal = 0;
        for (int i = 0; i < 4; ++i) {
          if (out[i][j] > 0) ++present;
          total += out[i][j];
          observedTotal += o.w[i][j];
          if (out[i][j] > 0) values.insert(out[i][j]);
        }
        EXPECT_EQ(present, o.richness[j]) << "seed " << seed;
        if (keepTotal) {
          EXPECT_FLOAT_EQ(total, observedTotal) << "seed " << seed;
        }
      }
      // Each OTU keeps its number of presences (records carry their OTU).
      for (int i = 0; i < 4; ++i) {
        int present = 0, observedPresent = 0;
        for (int j = 0; j < 3; ++j) {
          present += out[i][j] > 0;
          observedPresent += o.w[i][j] > 0;
        }
        EXPECT_EQ(present, observedPresent);
      }
      if (!keepTotal) {
        EXPECT_EQ(values, (std::multiset<float>{1, 2, 3, 4, 5, 6}));
      }
    }
}

TEST(RndCompositionGeneral, RefusesRecordsOutsideTheSizes) {
  Observed o;
  OwnedMatrix<float> out(4, 3);
  const int perStep[1] = {o.nRecords};
  o.records[2][0] = 9;  // OTU beyond the table
  EXPECT_EQ(RndCompositionGeneral(out.get(), o.records.get(), 4, o.nRecords, 3, o.richness.data(), 1, perStep, 1, 0),
            0);
  o.records[2][0] = 1;
  std::vector<int> shortRichness = {1, 1, 1};  // fewer places than records: keepTotal cannot deal them
  EXPECT_EQ(RndCompositionGeneral(out.get(), o.records.get(), 4, o.nRecords, 3, shortRichness.data(), 1, perStep, 1, 1),
            0);
}

// A dense table: 30 OTUs x 60 communities at 50 % presences, the records
// OTU by OTU in decreasing number of presences (as the analysis lists them).
// Whole-table redrawing after a dead end almost never completes such a table;
// one call must, keeping every OTU's presences and every community's
// richness, each OTU at most once in a community.
struct DenseTable {
  static constexpr int kOtu = 30, kComm = 60;
  OwnedMatrix<float> records{kOtu * kComm, 3};
  std::vector<int> richness = std::vector<int>(kComm, 0), presences = std::vector<int>(kOtu, 0);
  int nRecords = 0;
  DenseTable() {
    unsigned x = 12345;
    std::vector<std::vector<int>> cells(kOtu);
    for (int i = 0; i < kOtu; ++i)
      for (int j = 0; j < kComm; ++j) {
        x = x * 1103515245u + 12345u;
        if ((x >> 16) % 2 == 0) cells[i].push_back(j);
      }
    std::vector<int> order(kOtu);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cells[a].size() > cells[b].size(); });
    for (int i : order)
      for (int j : cells[i]) {
        records[nRecords][0] = static_cast<float>(i);
        records[nRecords][1] = static_cast<float>(j);
        records[nRecords][2] = static_cast<float>(1 + nRecords % 7);
        ++nRecords;
        ++richness[j];
        ++presences[i];
      }
  }
};

TEST(RndCompositionGeneral, DenseTableInOneCallKeepingBothCounts) {
  DenseTable t;
  ASSERT_GT(t.nRecords, 800);
  ASSERT_LT(t.nRecords, 1000);
  int moves = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    InitRndNumberGenerator(seed);
    OwnedMatrix<float> out(DenseTable::kOtu, DenseTable::kComm);
    const int perStep[1] = {t.nRecords};
    RandomCompositionDiagnosis why;
    ASSERT_EQ(RndCompositionGeneral(out.get(), t.records.get(), DenseTable::kOtu, t.nRecords, DenseTable::kComm,
                                    t.richness.data(), 1, perStep, 1, 1, &why),
              1)
        << "seed " << seed;
    EXPECT_EQ(why.constraint, nullptr);
    moves += why.moves;
    std::vector<int> rows(DenseTable::kOtu, 0), cols(DenseTable::kComm, 0);
    for (int i = 0; i < DenseTable::kOtu; ++i)
      for (int j = 0; j < DenseTable::kComm; ++j)
        if (out[i][j] > 0) ++rows[i], ++cols[j];
    EXPECT_EQ(rows, t.presences) << "seed " << seed;
    EXPECT_EQ(cols, t.richness) << "seed " << seed;
  }
  EXPECT_GT(moves, 0);  // the dead ends were met and mended by moves
}

// Constraints no table meets: the call ends at once and names the one that
// cannot be met.
TEST(RndCompositionGeneral, NamesTheConstraintThatCannotBeMet) {
  OwnedMatrix<float> records(2, 3), out(1, 2);
  for (int k = 0; k < 2; ++k) records[k][0] = 0, records[k][1] = static_cast<float>(k), records[k][2] = 1;
  const int perStep[1] = {2};
  struct Case {
    std::vector<int> richness;
    int keepRichness, keepTotal;
    const char* words;
  };
  const Case cases[] = {
      {{2, 0}, 1, 0, "each OTU at most once in a community"},  // OTU 0 twice into community 1
      {{1, 0}, 0, 0, "richness cannot take every presence"},   // one place for two records
      {{1, 0}, 1, 1, "richness cannot take every presence"},   // keepTotal: more values than places
  };
  for (const Case& c : cases) {
    InitRndNumberGenerator(3);
    RandomCompositionDiagnosis why;
    EXPECT_EQ(RndCompositionGeneral(out.get(), records.get(), 1, 2, 2, c.richness.data(), 1, perStep,
                                    c.keepRichness, c.keepTotal, &why),
              0);
    ASSERT_NE(why.constraint, nullptr);
    EXPECT_NE(std::string(why.constraint).find(c.words), std::string::npos) << why.constraint;
  }
}

TEST(RndRelLocationData, PermutesWholeColumnsAlsoInPlace) {
  for (unsigned seed = 1; seed <= 50; ++seed) {
    InitRndNumberGenerator(seed);
    OwnedMatrix<float> m(2, 5);
    for (int j = 0; j < 5; ++j) m[0][j] = static_cast<float>(j), m[1][j] = static_cast<float>(10 * j);
    RndRelLocationData(2, 5, m.get(), m.get(), 1);
    std::vector<float> first(m[0], m[0] + 5);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<float>{0, 1, 2, 3, 4}));
    for (int j = 0; j < 5; ++j) EXPECT_EQ(m[1][j], 10 * m[0][j]);
  }
  // Window step 2: even columns stay among even columns.
  InitRndNumberGenerator(7);
  OwnedMatrix<float> m(1, 5), out(1, 5);
  for (int j = 0; j < 5; ++j) m[0][j] = static_cast<float>(j);
  RndRelLocationData(1, 5, out.get(), m.get(), 2);
  for (int j = 0; j < 5; ++j) EXPECT_EQ(static_cast<int>(out[0][j]) % 2, j % 2);
}

TEST(RndTaxon, IndependentTraitsArePermutationsOfTheRecords) {
  const int n = 6, nch = 2;
  CodeStrings codes = {"0101", "0202", "0303", "0404", "0505", "0606"};
  const int randomized[nch] = {1, 0};
  for (unsigned seed = 1; seed <= 100; ++seed) {
    std::srand(seed);
    CodeStrings rnd = codes;
    OwnedMatrix<int> list(n, nch);
    ASSERT_TRUE(RndTaxon(codes, rnd, list.get(), n, nch, randomized, 0));
    std::vector<int> refs;
    for (int k = 0; k < n; ++k) {
      refs.push_back(list[k][0]);
      EXPECT_EQ(rnd[k].substr(0, 2), codes[list[k][0] - 1].substr(0, 2));
      EXPECT_EQ(rnd[k].substr(2), codes[k].substr(2));  // trait 2 not randomized
    }
    std::sort(refs.begin(), refs.end());
    std::vector<int> all(n);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(refs, all);
  }
  // Dependent draws keep the references already given.
  CodeStrings rnd = codes;
  OwnedMatrix<int> list(n, nch);
  list[2][0] = 5;
  const int both[nch] = {1, 1};
  ASSERT_TRUE(RndTaxon(codes, rnd, list.get(), n, nch, both, 1));
  EXPECT_EQ(list[2][0], 5);
  EXPECT_EQ(rnd[2].substr(0, 2), "05");
  CodeStrings shortCodes = {"01"};
  CodeStrings shortRnd = {"01"};
  EXPECT_FALSE(RndTaxon(shortCodes, shortRnd, list.get(), 1, nch, both, 0));
}

TEST(PresenceSorts, DecreasingPresenceCounts) {
  OwnedMatrix<float> w(3, 4);
  const float v[3][4] = {{1, 0, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) w[i][j] = v[i][j];
  int order[3] = {0, 1, 2};
  SortByPresenceSMW(3, 4, order, w.get(), 0, 1);
  EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{1, 2, 0}));
  CodeStrings codes = {"a", "b", "c"};
  std::vector<std::string> labels = {"A", "B", "C"};
  SortByPresence(3, 4, codes, w.get(), labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(codes, (CodeStrings{"b", "c", "a"}));
  EXPECT_EQ(w[0][2], 1);
  int lists[2][3] = {{1, 2, 3}, {4, 5, 6}};
  int* rows[2] = {lists[0], lists[1]};
  const int priority[3] = {3, 1, 2};
  ASSERT_TRUE(ReorderRnd(3, 2, priority, rows));
  EXPECT_EQ(std::vector<int>(lists[1], lists[1] + 3), (std::vector<int>{6, 4, 5}));
  const int bad[3] = {0, 1, 2};
  EXPECT_FALSE(ReorderRnd(3, 2, bad, rows));
}

TEST(OlderNullModels, KeepWhatTheyPermute) {
  InitRndNumberGenerator(11);
  CodeStrings src = {"a", "b", "c", "d", "e"}, dst(5);
  RndComposition(src, dst, 5);
  EXPECT_EQ(std::multiset<std::string>(dst.begin(), dst.end()), std::multiset<std::string>(src.begin(), src.end()));
  const int sizes[2] = {2, 3};
  ASSERT_TRUE(RndCompositionSMW(src, dst, 5, 2, sizes));
  EXPECT_EQ(std::set<std::string>(dst.begin(), dst.begin() + 2), (std::set<std::string>{"a", "b"}));
  const int tooMany[2] = {4, 3};
  EXPECT_FALSE(RndCompositionSMW(src, dst, 5, 2, tooMany));

  int a[4] = {1, 2, 3, 4}, b[4] = {10, 20, 30, 40}, aOut[4], bOut[4];
  RndPartition(a, aOut, b, bOut, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(bOut[k], 10 * aOut[k]);

  // Restricted composition: OTU k in community pairs[k][1], every OTU once per community.
  OwnedMatrix<int> pairs(4, 2);
  const int p[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) pairs[k][0] = p[k][0], pairs[k][1] = p[k][1];
  std::srand(3);
  CodeStrings s4 = {"x0", "x1", "y0", "y1"}, d4(4);
  ASSERT_TRUE(RndCompositionRestricted(s4, d4, pairs.get(), 2, 4, 2));
  EXPECT_EQ(std::multiset<std::string>(d4.begin(), d4.end()), std::multiset<std::string>(s4.begin(), s4.end()));
  pairs[3][1] = 7;
  EXPECT_FALSE(RndCompositionRestricted(s4, d4, pairs.get(), 2, 4, 2));

  // Reordering of resemblance matrices by one permutation keeps the multiset of cells.
  OwnedMatrix<double> in(3, 3), out(3, 3);
  in[0][1] = 1, in[0][2] = 2, in[1][2] = 3;
  double** inL[1] = {in.get()};
  double** outL[1] = {out.get()};
  RndRelLocation(inL, outL, 3, 1);
  EXPECT_EQ((std::multiset<double>{out[0][1], out[0][2], out[1][2]}), (std::multiset<double>{1, 2, 3}));
  RndPartitionManova(3, 1, nullptr, nullptr, nullptr, inL, outL, 1);
  EXPECT_EQ((std::multiset<double>{out[0][1], out[0][2], out[1][2]}), (std::multiset<double>{1, 2, 3}));
}

TEST(CreateData, ShiftedBlocksAndPositiveRecords) {
  std::srand(5);
  OwnedMatrix<float> pooled(2, 100), records(200, 3);
  OwnedMatrix<double> dist(100, 100);
  int nOut = 0;
  ASSERT_TRUE(CreateData(2, &nOut, 1, 100, pooled.get(), dist.get(), records.get()));
  EXPECT_EQ(nOut, 100);
  EXPECT_LE(pooled[0][0], 20);
  EXPECT_GE(pooled[0][40], 100);
  EXPECT_GE(pooled[1][90], 200);
  EXPECT_GT(dist[0][99], dist[0][1]);
  EXPECT_FALSE(CreateData(2, &nOut, 0, 1, pooled.get(), dist.get(), records.get()));
}

}  // namespace

namespace {

// A richness that differs from the presences of W would overflow the
// presence list or never let the random placement finish: code 2.
TEST(CheckPresenceCounts, RichnessMustMatchThePresences) {
  Observed o;
  EXPECT_EQ(CheckPresenceCounts(4, 3, o.w.get(), o.richness.data(), "s.fmt"), 6);
  for (int wrong : {1, 3}) {
    std::vector<int> richness = o.richness;
    richness[2] = wrong;
    try {
      CheckPresenceCounts(4, 3, o.w.get(), richness.data(), "s.fmt");
      ADD_FAILURE() << wrong;
    } catch (const RecoveryError& e) {
      EXPECT_EQ(e.code(), kRecoverEndOfFile);
    }
  }
}

}  // namespace

}  // namespace groups_null_models_test
