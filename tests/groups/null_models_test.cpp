// Properties of the null models over many seeds: what each random data set
// must keep of the observed one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <map>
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

// The presence records of a table (OTUs by communities), OTU by OTU in the
// given order of its rows (0-based), community by community.
OwnedMatrix<float> RecordsInOrder(const std::vector<std::vector<float>>& w, const std::vector<int>& order,
                                  int* nRecords) {
  const int nComm = static_cast<int>(w[0].size());
  int total = 0;
  for (const auto& row : w)
    for (float v : row) total += v > 0;
  OwnedMatrix<float> records(std::max(1, total), 3);
  *nRecords = 0;
  for (int i : order)
    for (int j = 0; j < nComm; ++j)
      if (w[i][j] > 0) {
        records[*nRecords][0] = static_cast<float>(i);
        records[*nRecords][1] = static_cast<float>(j);
        records[*nRecords][2] = w[i][j];
        ++*nRecords;
      }
  return records;
}

// As the analysis lists them: OTUs in decreasing number of presences (ties
// in row order).
OwnedMatrix<float> PresenceRecords(const std::vector<std::vector<float>>& w, int* nRecords) {
  const int nOTU = static_cast<int>(w.size());
  std::vector<int> count(nOTU, 0), order(nOTU);
  for (int i = 0; i < nOTU; ++i)
    for (float v : w[i]) count[i] += v > 0;
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count[a] > count[b]; });
  return RecordsInOrder(w, order, nRecords);
}

std::vector<int> Richness(const std::vector<std::vector<float>>& w) {
  std::vector<int> r(w[0].size(), 0);
  for (const auto& row : w)
    for (std::size_t j = 0; j < row.size(); ++j) r[j] += row[j] > 0;
  return r;
}

// Both laws keep every OTU's presences and every community's richness (each
// OTU at most once in a community); with keepTotal 1 every community keeps
// its total, with 0 every OTU keeps its own values.
TEST(RndCompositionGeneral, KeepsRichnessTotalsOrTheValuesUnderBothLaws) {
  const std::vector<std::vector<float>> w = {{1, 2, 3}, {4, 0, 5}, {0, 6, 0}, {0, 0, 0}};
  int nRecords = 0;
  OwnedMatrix<float> records = PresenceRecords(w, &nRecords);
  const std::vector<int> richness = Richness(w);
  for (CompositionLaw law : {CompositionLaw::kUndecided, CompositionLaw::kUniformTables})
    for (int keepTotal = 0; keepTotal <= 1; ++keepTotal)
      for (unsigned seed = 1; seed <= 200; ++seed) {
        InitRndNumberGenerator(seed);
        OwnedMatrix<float> out(4, 3);
        const int perStep[1] = {nRecords};
        RandomCompositionDiagnosis why;
        why.law = law;
        ASSERT_EQ(RndCompositionGeneral(out.get(), records.get(), 4, nRecords, 3, richness.data(), 1, perStep, 1,
                                        keepTotal, &why),
                  1);
        EXPECT_EQ(why.law, law == CompositionLaw::kUndecided ? CompositionLaw::kPlacement : law);
        for (int j = 0; j < 3; ++j) {
          int present = 0;
          float total = 0, observedTotal = 0;
          for (int i = 0; i < 4; ++i) {
            present += out[i][j] > 0;
            total += out[i][j];
            observedTotal += w[i][j];
          }
          EXPECT_EQ(present, richness[j]) << "seed " << seed;
          if (keepTotal) {
            EXPECT_FLOAT_EQ(total, observedTotal) << "seed " << seed;
          }
        }
        for (int i = 0; i < 4; ++i) {
          std::multiset<float> values, observed;
          for (int j = 0; j < 3; ++j) {
            if (out[i][j] > 0) values.insert(out[i][j]);
            if (w[i][j] > 0) observed.insert(w[i][j]);
          }
          EXPECT_EQ(values.size(), observed.size()) << "seed " << seed;
          if (!keepTotal) {
            EXPECT_EQ(values, observed) << "seed " << seed;
          }
        }
      }
}

// One OTU in both of two communities (a single table): its two values go to
// either community with probability 1/2 under either law.
TEST(RndCompositionGeneral, ValuesTravelWithTheirRecordsToRandomCells) {
  const std::vector<std::vector<float>> w = {{1, 2}};
  int nRecords = 0;
  OwnedMatrix<float> records = PresenceRecords(w, &nRecords);
  const std::vector<int> richness = Richness(w);
  for (CompositionLaw law : {CompositionLaw::kUndecided, CompositionLaw::kUniformTables}) {
    InitRndNumberGenerator(11);
    int firstHoldsOne = 0;
    const int draws = 4000;
    for (int d = 0; d < draws; ++d) {
      OwnedMatrix<float> out(1, 2);
      const int perStep[1] = {nRecords};
      RandomCompositionDiagnosis why;
      why.law = law;
      ASSERT_EQ(RndCompositionGeneral(out.get(), records.get(), 1, nRecords, 2, richness.data(), 1, perStep, 1, 0,
                                      &why),
                1);
      firstHoldsOne += out[0][0] == 1;
    }
    EXPECT_NEAR(firstHoldsOne / static_cast<double>(draws), 0.5, 0.03);  // sd 0.008
  }
}

TEST(RndCompositionGeneral, RefusesRecordsOutsideTheSizes) {
  const std::vector<std::vector<float>> w = {{1, 2, 3}, {4, 0, 5}, {0, 6, 0}, {0, 0, 0}};
  int nRecords = 0;
  OwnedMatrix<float> records = PresenceRecords(w, &nRecords);
  const std::vector<int> richness = Richness(w);
  OwnedMatrix<float> out(4, 3);
  const int perStep[1] = {nRecords};
  records[2][0] = 9;  // OTU beyond the table
  EXPECT_EQ(RndCompositionGeneral(out.get(), records.get(), 4, nRecords, 3, richness.data(), 1, perStep, 1, 0), 0);
  records[2][0] = 1;
  std::vector<int> shortRichness = {1, 1, 1};  // fewer places than records
  EXPECT_EQ(RndCompositionGeneral(out.get(), records.get(), 4, nRecords, 3, shortRichness.data(), 1, perStep, 1, 1),
            0);
}

// The law drawn on two tiny tables against the exact laws
// (tests/reference/groups_random_composition_laws.py): by 100,000 calls the
// placement law (attempts that meet a dead end restarted; these tables' own
// law, their placements ending in 7 of 16 and 11 of 12 attempts), by 30,000
// the uniform law over the tables. Chi-square within its 99 % quantile.
struct LawCase {
  std::vector<std::vector<float>> observed;
  CompositionLaw given;
  std::vector<std::pair<const char*, double>> law;  // table (rows of 0/1 joined by '/'), probability
  double quantile;
  int calls;
};

std::string TableKey(float** out, int nOTU, int nComm) {
  std::string key;
  for (int i = 0; i < nOTU; ++i) {
    if (i > 0) key += '/';
    for (int j = 0; j < nComm; ++j) key += out[i][j] > 0 ? '1' : '0';
  }
  return key;
}

std::vector<std::pair<const char*, double>> Uniform(const std::vector<std::pair<const char*, double>>& law) {
  auto u = law;
  for (auto& [key, p] : u) p = 1.0 / static_cast<double>(law.size());
  return u;
}

const std::vector<std::vector<float>> kRows3322 = {{1, 1, 1, 0}, {1, 1, 0, 1}, {1, 0, 1, 0}, {1, 0, 0, 1}};
const std::vector<std::pair<const char*, double>> kPlacement3322 = {
    {"1011/1011/1100/1100", 1.0 / 7},  {"1011/1101/1010/1100", 1.0 / 21}, {"1011/1101/1100/1010", 1.0 / 21},
    {"1011/1110/1001/1100", 1.0 / 21}, {"1011/1110/1100/1001", 1.0 / 21}, {"1101/1011/1010/1100", 1.0 / 21},
    {"1101/1011/1100/1010", 1.0 / 21}, {"1101/1101/1010/1010", 1.0 / 7},  {"1101/1110/1001/1010", 1.0 / 21},
    {"1101/1110/1010/1001", 1.0 / 21}, {"1110/1011/1001/1100", 1.0 / 21}, {"1110/1011/1100/1001", 1.0 / 21},
    {"1110/1101/1001/1010", 1.0 / 21}, {"1110/1101/1010/1001", 1.0 / 21}, {"1110/1110/1001/1001", 1.0 / 7},
};
const std::vector<std::vector<float>> kRows3221 = {{1, 1, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}, {1, 0, 0, 0}};
const std::vector<std::pair<const char*, double>> kPlacement3221 = {
    {"0111/1010/1100/1000", 1.0 / 11}, {"0111/1100/1010/1000", 1.0 / 11}, {"1011/0110/1100/1000", 1.0 / 11},
    {"1011/1010/1100/0100", 1.0 / 11}, {"1011/1100/0110/1000", 1.0 / 33}, {"1011/1100/1010/0100", 1.0 / 33},
    {"1011/1100/1100/0010", 1.0 / 33}, {"1101/0110/1010/1000", 1.0 / 11}, {"1101/1010/0110/1000", 1.0 / 33},
    {"1101/1010/1010/0100", 1.0 / 33}, {"1101/1010/1100/0010", 1.0 / 33}, {"1101/1100/1010/0010", 1.0 / 11},
    {"1110/0011/1100/1000", 1.0 / 22}, {"1110/0101/1010/1000", 1.0 / 22}, {"1110/0110/1001/1000", 1.0 / 22},
    {"1110/1001/0110/1000", 1.0 / 66}, {"1110/1001/1010/0100", 1.0 / 66}, {"1110/1001/1100/0010", 1.0 / 66},
    {"1110/1010/0101/1000", 1.0 / 66}, {"1110/1010/1001/0100", 1.0 / 66}, {"1110/1010/1100/0001", 1.0 / 66},
    {"1110/1100/0011/1000", 1.0 / 66}, {"1110/1100/1001/0010", 1.0 / 66}, {"1110/1100/1010/0001", 1.0 / 66},
};

TEST(RndCompositionGeneral, DrawsTheExactLawOfTinyTables) {
  const LawCase cases[] = {
      {kRows3322, CompositionLaw::kUndecided, kPlacement3322, 29.1412, 100000},
      {kRows3221, CompositionLaw::kUndecided, kPlacement3221, 41.6384, 100000},
      {kRows3322, CompositionLaw::kUniformTables, Uniform(kPlacement3322), 29.1412, 30000},
      {kRows3221, CompositionLaw::kUniformTables, Uniform(kPlacement3221), 41.6384, 30000},
  };
  for (const LawCase& c : cases) {
    const int calls = c.calls;
    const int nOTU = static_cast<int>(c.observed.size()), nComm = static_cast<int>(c.observed[0].size());
    int nRecords = 0;
    OwnedMatrix<float> records = PresenceRecords(c.observed, &nRecords);
    const std::vector<int> richness = Richness(c.observed);
    std::map<std::string, long> drawn;
    InitRndNumberGenerator(2027);
    RandomCompositionDiagnosis why;  // one per test: the table's law taken by the first call
    why.law = c.given;
    long restarts = 0;
    for (int d = 0; d < calls; ++d) {
      OwnedMatrix<float> out(nOTU, nComm);
      const int perStep[1] = {nRecords};
      ASSERT_EQ(RndCompositionGeneral(out.get(), records.get(), nOTU, nRecords, nComm, richness.data(), 1, perStep,
                                      1, 0, &why),
                1);
      restarts += why.restarts;
      ++drawn[TableKey(out.get(), nOTU, nComm)];
    }
    EXPECT_EQ(why.law, c.given == CompositionLaw::kUndecided ? CompositionLaw::kPlacement : c.given);
    if (c.given == CompositionLaw::kUndecided) {
      EXPECT_GT(restarts, 0);  // the dead ends were met
    }
    double x2 = 0;
    long seen = 0;
    for (const auto& [key, p] : c.law) {
      const double expected = p * calls;
      const long n = drawn.count(key) ? drawn[key] : 0;
      x2 += (n - expected) * (n - expected) / expected;
      seen += n;
    }
    EXPECT_EQ(seen, calls) << "a drawn table lies outside the margins";
    EXPECT_LT(x2, c.quantile) << c.law.size() << " tables, law " << static_cast<int>(c.given);
  }
}

// A table's presence records, richness and sizes, every record in the one
// window offset.
struct Presences {
  int nOTU, nComm, nRecords = 0;
  OwnedMatrix<float> records;
  std::vector<int> richness;
  int perStep[1];
  explicit Presences(const std::vector<std::vector<float>>& w)
      : nOTU(static_cast<int>(w.size())), nComm(static_cast<int>(w[0].size())),
        records(PresenceRecords(w, &nRecords)), richness(Richness(w)), perStep{nRecords} {}
  // The records OTU by OTU in the given order of the rows.
  Presences(const std::vector<std::vector<float>>& w, const std::vector<int>& order)
      : nOTU(static_cast<int>(w.size())), nComm(static_cast<int>(w[0].size())),
        records(RecordsInOrder(w, order, &nRecords)), richness(Richness(w)), perStep{nRecords} {}
  CompositionLaw Law() const {
    return CompositionLawOf(records.get(), nOTU, nRecords, nComm, richness.data(), 1, perStep, 1);
  }
  int TrialSuccesses() const {
    return CompositionTrialSuccesses(records.get(), nOTU, nRecords, nComm, richness.data(), 1, perStep);
  }
};

// A table of 0/1 rows written as strings of digits.
std::vector<std::vector<float>> Rows(std::initializer_list<const char*> rows) {
  std::vector<std::vector<float>> w;
  for (const char* r : rows) {
    w.emplace_back();
    for (const char* c = r; *c; ++c) w.back().push_back(*c == '1' ? 1.0f : 0.0f);
  }
  return w;
}

// The tables of the trial tests and their counts of trial placements that
// meet no dead end, of 64 (tests/reference/groups_composition_law_choice.py,
// where the trials are written anew from the rule): a 4 x 6 table near the
// threshold, 10; a 4 x 7 table, 7; the same with its first cell 0, 8, or with
// its first presence moved to the last column, 9.
const std::vector<std::vector<float>> kNearThreshold = Rows({"111100", "011101", "011111", "111010"});
const std::vector<std::vector<float>> kSevenTrials = Rows({"1111110", "1101011", "1001111", "1110110"});
const std::vector<std::vector<float>> kEightTrials = Rows({"0111110", "1101011", "1001111", "1110110"});
const std::vector<std::vector<float>> kNineTrials = Rows({"0111111", "1101011", "1001111", "1110110"});

// The regular table of 30 OTUs x 60 communities (OTU i in the 30 communities
// j with (j - 2i) mod 60 < 30; every community holds 15 OTUs).
std::vector<std::vector<float>> RegularTable() {
  const int nOTU = 30, nComm = 60;
  std::vector<std::vector<float>> w(nOTU, std::vector<float>(nComm, 0));
  for (int i = 0; i < nOTU; ++i)
    for (int j = 0; j < nComm; ++j)
      if (((j - 2 * i) % nComm + nComm) % nComm < 30) w[i][j] = static_cast<float>(1 + (i + j) % 4);
  return w;
}

// A random table of 30 OTUs x 60 communities at 20 % presences whose
// placement meets no dead end about once in a hundred attempts (the first
// random set of a test used to choose the placement for some seeds, the
// uniform law for others).
std::vector<std::vector<float>> SparseDeadEndTable() {
  std::vector<std::vector<float>> w(30, std::vector<float>(60, 0));
  unsigned x = 2027;
  for (auto& row : w)
    for (float& v : row) {
      x = x * 1103515245u + 12345u;
      if ((x >> 16) % 5 == 0) v = static_cast<float>(1 + (x >> 20) % 5);
    }
  return w;
}

// The regular table: the placement meets a dead end on every try, so every
// random set takes the uniform law (no restart spent on it), under which
// every community holds a given OTU with probability 1/2 (all communities
// alike). 4,000 draws: sd 0.008.
TEST(RndCompositionGeneral, RegularTableEveryCommunityAlike) {
  const std::vector<std::vector<float>> w = RegularTable();
  const int nOTU = 30, nComm = 60;
  int nRecords = 0;
  OwnedMatrix<float> records = PresenceRecords(w, &nRecords);
  const std::vector<int> richness = Richness(w);
  ASSERT_EQ(richness, std::vector<int>(nComm, 15));
  InitRndNumberGenerator(31);
  RandomCompositionDiagnosis why;
  const int draws = 4000;
  std::vector<int> first(nComm, 0), last(nComm, 0);
  for (int d = 0; d < draws; ++d) {
    OwnedMatrix<float> out(nOTU, nComm);
    const int perStep[1] = {nRecords};
    ASSERT_EQ(RndCompositionGeneral(out.get(), records.get(), nOTU, nRecords, nComm, richness.data(), 1, perStep, 1,
                                    1, &why),
              1);
    EXPECT_EQ(why.law, CompositionLaw::kUniformTables);
    EXPECT_EQ(why.restarts, 0);
    for (int j = 0; j < nComm; ++j) {
      first[j] += out[0][j] > 0;
      last[j] += out[nOTU - 1][j] > 0;
    }
  }
  for (int j = 0; j < nComm; ++j) {
    EXPECT_NEAR(first[j] / static_cast<double>(draws), 0.5, 0.03) << "OTU 1, community " << j + 1;
    EXPECT_NEAR(last[j] / static_cast<double>(draws), 0.5, 0.03) << "OTU 30, community " << j + 1;
  }
}

// The law is the table's: the same whatever the seed, and the program's
// generators left as they stand by the choice (where the law is the
// placement, its draws are those of the placement alone). Tiny tables whose
// placement meets a dead end in 9 of 16 and 1 of 12 attempts keep it (cost
// 2.3 and 1.1 attempts per set), a table with a few presences per OTU too;
// the sparse table (about 100 attempts per set) and the regular one (no
// placement ever ends) take the uniform law; without richness kept no dead
// end can occur; records outside the sizes have no law.
TEST(CompositionLawOf, TheTablesOwnWhateverTheSeed) {
  std::vector<std::vector<float>> few(40, std::vector<float>(30, 0));
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 30; ++j)
      if ((i * 7 + j * 3) % 10 == 0) few[i][j] = 1;
  struct Case {
    std::vector<std::vector<float>> w;
    int keepRichness;
    CompositionLaw law;
  };
  const Case cases[] = {
      {kRows3322, 1, CompositionLaw::kPlacement},
      {kRows3221, 1, CompositionLaw::kPlacement},
      {few, 1, CompositionLaw::kPlacement},
      {SparseDeadEndTable(), 1, CompositionLaw::kUniformTables},
      {RegularTable(), 1, CompositionLaw::kUniformTables},
      {RegularTable(), 0, CompositionLaw::kPlacement},
  };
  for (const Case& c : cases) {
    Presences t(c.w);
    for (unsigned seed : {1u, 2u, 77u}) {
      InitRndNumberGenerator(seed);
      EXPECT_EQ(CompositionLawOf(t.records.get(), t.nOTU, t.nRecords, t.nComm, t.richness.data(), 1, t.perStep,
                                 c.keepRichness),
                c.law)
          << t.nOTU << " x " << t.nComm << ", seed " << seed;
      const int drawn = std::rand();
      const int listed = RndIntegers(0, 1000000);
      InitRndNumberGenerator(seed);
      EXPECT_EQ(std::rand(), drawn);
      EXPECT_EQ(RndIntegers(0, 1000000), listed);
    }
  }
  Presences t(kRows3322);
  ++t.perStep[0];  // more records placed than listed
  EXPECT_EQ(CompositionLawOf(t.records.get(), 4, t.nRecords, 4, t.richness.data(), 1, t.perStep, 1),
            CompositionLaw::kUndecided);
}

// No random set of a test takes another law than the table's, whether the
// caller keeps its diagnosis from set to set or calls the routine one set at
// a time: on the sparse table every set is drawn from the uniform law (with
// the first set choosing for the test, a fresh call took the placement about
// 6 times in 10); the tiny table keeps the placement while its sets meet
// dead ends (restarted, never switched).
TEST(RndCompositionGeneral, EveryRandomSetTakesTheTablesLaw) {
  struct Case {
    std::vector<std::vector<float>> w;
    CompositionLaw law;
  };
  const Case cases[] = {
      {SparseDeadEndTable(), CompositionLaw::kUniformTables},
      {kRows3322, CompositionLaw::kPlacement},
  };
  for (const Case& c : cases) {
    Presences t(c.w);
    OwnedMatrix<float> out(t.nOTU, t.nComm);
    InitRndNumberGenerator(5);
    RandomCompositionDiagnosis kept;
    long restarts = 0;
    for (int set = 0; set < 200; ++set) {
      RandomCompositionDiagnosis fresh;
      RandomCompositionDiagnosis& why = set % 2 == 0 ? fresh : kept;
      ASSERT_EQ(RndCompositionGeneral(out.get(), t.records.get(), t.nOTU, t.nRecords, t.nComm, t.richness.data(), 1,
                                      t.perStep, 1, 1, &why),
                1);
      EXPECT_EQ(why.law, c.law) << t.nOTU << " x " << t.nComm << ", set " << set;
      restarts += why.restarts;
    }
    if (c.law == CompositionLaw::kPlacement) {
      EXPECT_GT(restarts, 50);  // dead ends met (1.3 restarts per set on average)
    } else {
      EXPECT_EQ(restarts, 0);
    }
  }
}

// The law is the table's as a set of communities and OTUs: the 4 x 6 table
// near the threshold meets no dead end in 10 of its 64 trial placements
// (the placement) in every one of 24 orders of its communities and OTUs, by
// CompositionLawOf and through the routine's signature. The trials used to
// take the communities in the order listed: 5 of 64 in file order (the
// uniform law), the placement in 52 of 100 random orders of the communities.
TEST(CompositionLawOf, EveryOrderOfTheCommunitiesAndOtusTakesTheSameLaw) {
  const int nOTU = 4, nComm = 6;
  std::vector<int> rowOrder(nOTU), columnOrder(nComm);
  std::iota(rowOrder.begin(), rowOrder.end(), 0);
  std::iota(columnOrder.begin(), columnOrder.end(), 0);
  unsigned x = 97;
  auto shuffle = [&](std::vector<int>& v) {  // Fisher-Yates on a small congruential generator
    for (int i = static_cast<int>(v.size()) - 1; i > 0; --i) {
      x = x * 1103515245u + 12345u;
      std::swap(v[i], v[(x >> 16) % static_cast<unsigned>(i + 1)]);
    }
  };
  InitRndNumberGenerator(13);
  std::set<std::vector<int>> orders;
  for (int order = 0; order < 24; ++order) {
    if (order > 0) shuffle(columnOrder);
    if (order % 2 == 1) shuffle(rowOrder);
    orders.insert(columnOrder);
    std::vector<std::vector<float>> w(nOTU, std::vector<float>(nComm));
    for (int i = 0; i < nOTU; ++i)
      for (int j = 0; j < nComm; ++j) w[i][j] = kNearThreshold[rowOrder[i]][columnOrder[j]];
    const Presences t(w);
    EXPECT_EQ(t.TrialSuccesses(), 10) << "order " << order;
    EXPECT_EQ(t.Law(), CompositionLaw::kPlacement) << "order " << order;
    OwnedMatrix<float> out(nOTU, nComm);
    RandomCompositionDiagnosis why;
    ASSERT_EQ(RndCompositionGeneral(out.get(), t.records.get(), nOTU, t.nRecords, nComm, t.richness.data(), 1,
                                    t.perStep, 1, 1, &why),
              1);
    EXPECT_EQ(why.law, CompositionLaw::kPlacement) << "order " << order;
  }
  EXPECT_GE(orders.size(), 20u);
}

// The threshold, 8 of 64 trial placements: the counts of tables whose every
// placement ends (every OTU in every community; one presence per OTU), of
// the regular table where none ends, and of the 4 x 7 tables with 7 and 8
// (tests/reference/groups_composition_law_choice.py), each table's law and
// the law of each count. Then the bound the rule states, from the binomial
// law of the count: a table whose placement ends with probability 1/32
// passes the trials with probability below 0.001 (1/100: below 3e-7), one
// with 1/4 fails them with probability below 0.005 (the script prints
// 8.455e-04, 2.689e-07 and 4.318e-03).
TEST(CompositionLawOf, PlacementFromEightOfSixtyFourTrials) {
  struct Case {
    std::vector<std::vector<float>> w;
    int successes;
    CompositionLaw law;
  };
  const Case cases[] = {
      {Rows({"1111", "1111", "1111"}), 64, CompositionLaw::kPlacement},
      {Rows({"100", "010", "001", "100"}), 64, CompositionLaw::kPlacement},
      {RegularTable(), 0, CompositionLaw::kUniformTables},
      {kSevenTrials, 7, CompositionLaw::kUniformTables},
      {kEightTrials, 8, CompositionLaw::kPlacement},
  };
  for (const Case& c : cases) {
    const Presences t(c.w);
    EXPECT_EQ(t.TrialSuccesses(), c.successes) << t.nOTU << " x " << t.nComm;
    EXPECT_EQ(t.Law(), c.law) << t.nOTU << " x " << t.nComm;
    EXPECT_EQ(CompositionLawOfTrials(c.successes), c.law) << c.successes;
  }
  Presences t(kSevenTrials);
  ++t.perStep[0];  // more records placed than listed
  EXPECT_EQ(t.TrialSuccesses(), -1);

  // P(at least s successes of n) for success probability p.
  auto passes = [](int n, int s, double p) {
    double sum = 0, term = std::pow(1 - p, n);  // k = 0
    for (int k = 0; k <= n; ++k) {
      if (k >= s) sum += term;
      term *= static_cast<double>(n - k) / static_cast<double>(k + 1) * p / (1 - p);
    }
    return sum;
  };
  const int n = kCompositionTrials, s = kCompositionTrialSuccesses;
  EXPECT_LT(passes(n, s, 1.0 / 32), 0.001);
  EXPECT_NEAR(passes(n, s, 1.0 / 32), 8.455e-04, 0.001e-04);
  EXPECT_LT(passes(n, s, 1.0 / 100), 3e-7);
  EXPECT_NEAR(passes(n, s, 1.0 / 100), 2.689e-07, 0.001e-07);
  EXPECT_LT(1 - passes(n, s, 1.0 / 4), 0.005);
  EXPECT_NEAR(1 - passes(n, s, 1.0 / 4), 4.318e-03, 0.001e-03);
}

// The laws remembered for the last 4 tables never answer for another table:
// seven listings of six tables by what their trials read, called in a
// shuffled turn one random set at a time (no diagnosis kept), each take the
// law of their own trial placements (tests/reference/
// groups_composition_law_choice.py): the 4 x 6 table with its records in
// decreasing number of presences (10 of 64) and in row order (7: the same
// richness and records, other OTUs first), with its communities reversed
// (10); the 4 x 7 tables with 7, with 8 (one cell apart), with 9 (the same
// OTUs' records, one community's richness moved to another) and with its
// records in the order of rows 3 4 1 2 (9).
TEST(RndCompositionGeneral, RemembersNoOtherTablesLaw) {
  std::vector<std::vector<float>> reversed = kNearThreshold;
  for (auto& row : reversed) std::reverse(row.begin(), row.end());
  struct Listing {
    Presences t;
    CompositionLaw law;
  };
  const Listing listings[] = {
      {Presences(kNearThreshold), CompositionLaw::kPlacement},
      {Presences(kNearThreshold, {0, 1, 2, 3}), CompositionLaw::kUniformTables},
      {Presences(reversed), CompositionLaw::kPlacement},
      {Presences(kSevenTrials), CompositionLaw::kUniformTables},
      {Presences(kEightTrials), CompositionLaw::kPlacement},
      {Presences(kNineTrials), CompositionLaw::kPlacement},
      {Presences(kSevenTrials, {2, 3, 0, 1}), CompositionLaw::kPlacement},
  };
  const int n = static_cast<int>(std::size(listings));
  for (const Listing& l : listings) EXPECT_EQ(l.t.Law(), l.law) << l.t.nOTU << " x " << l.t.nComm;
  InitRndNumberGenerator(17);
  unsigned x = 5;
  int previous = -1;
  for (int call = 0; call < 300; ++call) {
    int i = call < n ? call : previous;
    while (i == previous) {
      x = x * 1103515245u + 12345u;
      i = static_cast<int>((x >> 16) % static_cast<unsigned>(n));
    }
    previous = i;
    const Presences& t = listings[i].t;
    OwnedMatrix<float> out(t.nOTU, t.nComm);
    RandomCompositionDiagnosis why;
    ASSERT_EQ(RndCompositionGeneral(out.get(), t.records.get(), t.nOTU, t.nRecords, t.nComm, t.richness.data(), 1,
                                    t.perStep, 1, 1, &why),
              1);
    EXPECT_EQ(why.law, listings[i].law) << "listing " << i << ", call " << call;
  }
}

// Constraints no table meets: the call ends at once under either law and
// names the one that cannot be met.
TEST(RndCompositionGeneral, NamesTheConstraintThatCannotBeMet) {
  OwnedMatrix<float> records(2, 3), out(1, 2);
  for (int k = 0; k < 2; ++k) records[k][0] = 0, records[k][1] = static_cast<float>(k), records[k][2] = 1;
  const int perStep[1] = {2};
  struct Case {
    std::vector<int> richness;
    int keepRichness, keepTotal;
    CompositionLaw law;
    const char* words;
  };
  const Case cases[] = {
      {{2, 0}, 1, 0, CompositionLaw::kUndecided, "each OTU at most once in a community"},  // OTU 0 twice in 1
      {{2, 0}, 1, 0, CompositionLaw::kUniformTables, "each OTU at most once in a community"},
      {{1, 0}, 0, 0, CompositionLaw::kUndecided, "richness cannot take every presence"},  // one place, 2 records
      {{1, 0}, 1, 1, CompositionLaw::kUndecided, "richness cannot take every presence"},
  };
  for (const Case& c : cases) {
    InitRndNumberGenerator(3);
    RandomCompositionDiagnosis why;
    why.law = c.law;
    EXPECT_EQ(RndCompositionGeneral(out.get(), records.get(), 1, 2, 2, c.richness.data(), 1, perStep,
                                    c.keepRichness, c.keepTotal, &why),
              0);
    ASSERT_NE(why.constraint, nullptr);
    EXPECT_NE(std::string(why.constraint).find(c.words), std::string::npos) << why.constraint;
  }
}

// The report names the law only when a dead end was met.
TEST(CompositionLawReport, NamesTheLawAfterDeadEnds) {
  EXPECT_EQ(CompositionLawReport(CompositionLaw::kPlacement, 0), "");
  EXPECT_EQ(CompositionLawReport(CompositionLaw::kPlacement, 12),
            "Random compositions: random placement, restarted after each dead end (12 restarts)\n");
  EXPECT_EQ(CompositionLawReport(CompositionLaw::kUniformTables, 0),
            "Random compositions: uniform over the tables that keep every OTU's and every community's number of "
            "presences (fewer than 8 of 64 trial placements, the same for every seed, met no dead end; each table "
            "made by 20 curveball trades per community from the observed one)\n");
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
