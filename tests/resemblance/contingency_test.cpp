// Contingency tables, their text layout and the measures between nominal
// variables. Reference values: tests/reference/resemblance3_binary_entropy.R
// (chisq.test, the G statistic, the entropy definitions) and hand-built
// tables.
#include "resemblance/contingency.hpp"

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "common/temp_folder.hpp"

namespace resemblance_contingency_test {

using namespace rtest;

namespace {
constexpr double kSentinel = 42;
// a = rows of the table, b = columns: ((2,2),(0,3),(3,0)) over states 1, 2, 3
// and 1, 2.
const std::initializer_list<double> kA = {1, 1, 2, 2, 3, 1, 2, 3, 3, 1};
const std::initializer_list<double> kB = {1, 2, 2, 2, 1, 1, 2, 1, 1, 2};
constexpr double kChi = 6, kMdis = 8.3177661667, kMe2 = 0.4700036292, kCoh1 = 0.7184502324, kCoh2 = 0.7289302235;
constexpr double kHrA = 1.0888999753;  // order-1 entropy of a alone

template <class T>
std::vector<std::vector<double>> Rows(T** t, int r, int c) {
  std::vector<std::vector<double>> out(r, std::vector<double>(c));
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) out[i][j] = t[i][j];
  return out;
}
using Table = std::vector<std::vector<double>>;
}  // namespace

TEST(ContingencyTables, StatesInOrderOfFirstAppearance) {
  float a[] = {3, 1, 3, 2}, b[] = {1, 1, 2, 2};
  auto T = Filled<float>(4, 4, kSentinel);
  int ns[2];
  ContingencyMV(4, a, b, T.get(), ns, nullptr);
  EXPECT_EQ(ns[0], 3);
  EXPECT_EQ(ns[1], 2);
  EXPECT_EQ(Rows(T.get(), 3, 2), (Table{{1, 1}, {1, 0}, {0, 1}}));
  EXPECT_EQ(T[0][2], kSentinel);  // nothing outside the table
  double ad[] = {3, 1, 3, 2}, bd[] = {1, 1, 2, 2};
  auto Td = Filled<double>(3, 2, kSentinel);
  ContingencyMV(4, ad, bd, Td.get(), ns, nullptr);
  EXPECT_EQ(Rows(Td.get(), 3, 2), (Table{{1, 1}, {1, 0}, {0, 1}}));
  int ai[] = {3, 1, 3, 2}, bi[] = {1, 1, 2, -999};
  ContingencyMV(4, ai, bi, T.get(), ns, nullptr);
  EXPECT_EQ(Rows(T.get(), ns[0], ns[1]), (Table{{1, 1}, {1, 0}, {0, 0}}));  // state 2 only opposite -999
}

// Without MV, -999 is a code like any other; with MV, it is left out but a
// state seen only opposite it keeps its (empty) row or column.
TEST(ContingencyTables, MissingValuesAsCodeOrLeftOut) {
  float a[] = {1, -999, 1, 5}, b[] = {2, 2, -999, 2};
  auto T = Filled<float>(4, 4, kSentinel);
  int ns[2];
  Contingency(4, a, b, T.get(), ns, nullptr);
  EXPECT_EQ(Rows(T.get(), ns[0], ns[1]), (Table{{1, 1}, {1, 0}, {1, 0}}));  // rows 1, -999, 5; cols 2, -999
  ContingencyMV(4, a, b, T.get(), ns, nullptr);
  EXPECT_EQ(Rows(T.get(), ns[0], ns[1]), (Table{{1}, {1}}));  // rows 1, 5; col 2

  float x[] = {3, 1, 3, 2, -999};
  float counts[5];
  int states[5], n = 0;
  ContingencyVector(5, x, counts, &n, states);
  EXPECT_EQ(std::vector<int>(states, states + n), (std::vector<int>{3, 1, 2, -999}));
  EXPECT_EQ(std::vector<float>(counts, counts + n), (std::vector<float>{2, 1, 1, 1}));
  double xd[] = {7, 7};
  double cd[2];
  ContingencyVector(2, xd, cd, &n, states);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(cd[0], 2);
}

// Negative codes and values that are no state (NaN, infinite, beyond int):
// the tables are sized and filled from the state lists actually built.
TEST(ContingencyTables, NegativeCodesAndNonStates) {
  const float inf = std::numeric_limits<float>::infinity();
  float a[] = {-1, -2, -3, -4, -5, 1, std::nanf(""), inf, 1e20f, -1};
  float b[] = {1, 2, 1, 2, 1, 2, 1, -inf, 2, 1};
  auto T = Filled<float>(10, 10, kSentinel);
  int ns[2];
  ContingencyMV(10, a, b, T.get(), ns, nullptr);
  EXPECT_EQ(ns[0], 6);
  EXPECT_EQ(ns[1], 2);
  EXPECT_EQ(Rows(T.get(), 6, 2), (Table{{2, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}}));
  // The pairwise measures on many negative codes (the sizes from the lists).
  auto x = Matrix<float>({{-1, -2, -3, -4, -5, -6, -7, -8}, {1, 1, 1, 1, 2, 2, 2, 2}});
  auto d = Filled<float>(2, 2, kSentinel);
  QuiSquareMV(2, 8, x.get(), d.get(), 0);
  EXPECT_FLOAT_EQ(d[0][0], 8 * 7);  // N (k - 1)
  EXPECT_FLOAT_EQ(d[0][1], 8);      // chisq.test: every row holds one count
  EXPECT_FLOAT_EQ(d[1][1], 8);
  EXPECT_EQ(d[1][0], kSentinel);
}

// Every pairwise member on the R fixture, the diagonal pair included.
template <class P>
class NominalTwins : public ::testing::Test {};
TYPED_TEST_SUITE(NominalTwins, MixedPrecisions);

TYPED_TEST(NominalTwins, MvMembersMatchR) {
  using X = typename TypeParam::XT;
  using D = typename TypeParam::RT;
  using Fn = std::function<void(int, int, X**, D**)>;
  struct Case {
    const char* name;
    Fn f;
    double ab, aa;
  } cases[] = {
      {"QuiSquareMV", [](int n, int p, X** x, D** d) { QuiSquareMV(n, p, x, d, 0); }, kChi, 10 * 2},
      {"MDISMV", [](int n, int p, X** x, D** d) { MDISMV(n, p, x, d, 0); }, kMdis, 2 * 10 * kHrA},
      {"MutualEntropyPairwiseMV", [](int n, int p, X** x, D** d) { MutualEntropyPairwiseMV(n, p, x, d, 2.0f, 0); },
       kMe2, std::log(3.0)},  // a with itself at order 2: ln(sum r^(2 - 2)) = ln(3 states)
      {"CoheCoefPairwiseMV", [](int n, int p, X** x, D** d) { CoheCoefPairwiseMV(n, p, x, d, 1.0f, 0); }, kCoh1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto x = Matrix<X>({kA, kB});
    auto d = Filled<D>(2, 2, kSentinel);
    c.f(2, 10, x.get(), d.get());
    ExpectValue(d[0][1], c.ab);
    ExpectValue(d[0][0], c.aa);
    EXPECT_EQ(d[1][0], D(kSentinel));
  }
}

TEST(NominalMeasures, PlainMembersMatchR) {
  auto x = Matrix<float>({kA, kB});
  auto f = Filled<float>(2, 2, kSentinel);
  auto d = Filled<double>(2, 2, kSentinel);
  QuiSquare(2, 10, x.get(), f.get(), 0);
  QuiSquare(2, 10, x.get(), d.get(), 0);
  EXPECT_FLOAT_EQ(f[0][1], kChi);
  EXPECT_NEAR(d[0][1], kChi, 1e-12);
  MDIS(2, 10, x.get(), f.get(), 0);
  MDIS(2, 10, x.get(), d.get(), 0);
  EXPECT_NEAR(f[0][1], kMdis, 1e-5);
  EXPECT_NEAR(d[0][1], kMdis, 1e-9);
  MutualEntropyPairwise(2, 10, x.get(), f.get(), 2.0f, 0);
  MutualEntropyPairwise(2, 10, x.get(), d.get(), 2.0, 0);
  EXPECT_NEAR(f[0][1], kMe2, 1e-6);
  EXPECT_NEAR(d[0][1], kMe2, 1e-9);
  CoheCoefPairwise(2, 10, x.get(), f.get(), 2.0f, 0);
  CoheCoefPairwise(2, 10, x.get(), d.get(), 2.0, 0);
  EXPECT_NEAR(f[0][1], kCoh2, 1e-6);
  EXPECT_NEAR(d[0][1], kCoh2, 1e-9);
  CoheCoefPairwiseMV(2, 10, x.get(), d.get(), 2.0f, 0);
  EXPECT_NEAR(d[0][1], kCoh2, 1e-9);
  // The double-data member takes alpha through float: 0.1 is not 0.1f.
  auto xd = Matrix<double>({kA, kB});
  auto e = Filled<double>(2, 2, kSentinel);
  MutualEntropyPairwiseMV(2, 10, xd.get(), e.get(), 0.1, 0);
  auto g = Filled<double>(2, 2, kSentinel);
  MutualEntropyPairwiseMV(2, 10, x.get(), g.get(), static_cast<double>(0.1f), 0);
  EXPECT_EQ(e[0][1], g[0][1]);
}

// A state met only opposite -999 leaves an empty row, whose cells have an
// expected count of 0: they are left out, as chisq.test on the table without
// that row.
TEST(NominalMeasures, EmptyRowsLeaveTheChiSquare) {
  auto x = Matrix<double>({{1, 1, 2, 2, 3, 1, 2, 3, 3, 1, 5}, {1, 2, 2, 2, 1, 1, 2, 1, 1, 2, kMv}});
  auto d = Filled<double>(2, 2, kSentinel);
  QuiSquareMV(2, 11, x.get(), d.get(), 0);
  EXPECT_NEAR(d[0][1], kChi, 1e-12);
  auto t = Matrix<double>({{2, 2, kMv}, {0, 3, kMv}, {3, 0, kMv}, {0, 0, kMv}});
  EXPECT_NEAR(QuiSquareFromContingencyMV(4, 3, t.get()), kChi, 1e-12);
  EXPECT_EQ(QuiSquareFromContingencyMV(0, 3, t.get()), 0);
  // A variable with no present value: an empty table, every measure finite.
  auto m = Matrix<double>({{1, 2, 1}, {kMv, kMv, kMv}});
  QuiSquareMV(2, 3, m.get(), d.get(), 0);
  EXPECT_EQ(d[0][1], 0);
  EXPECT_EQ(d[1][1], 0);
  MDISMV(2, 3, m.get(), d.get(), 0);
  EXPECT_EQ(d[0][1], 0);
}

TEST(NominalMeasures, TripletsMatchTheThreeWayDefinition) {
  auto x = Matrix<float>({kA, kB, {1, 1, 2, 1, 2, 2, 1, 1, 2, 2}});
  float*** c = dim3<float>(3, 3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j][k] = kSentinel;
  MutualEntropyTripletsMV(3, 10, x.get(), c, 1.0f, 0);
  EXPECT_NEAR(c[0][1][2], -2.013551355e-02, 2e-7);
  EXPECT_EQ(c[2][1][0], kSentinel);  // only i <= j <= k
  EXPECT_EQ(c[1][0][0], kSentinel);
  free3D(c, 3, 3);
  auto xd = Matrix<double>({kA, kB, {1, 1, 2, 1, 2, 2, 1, 1, 2, 2}});
  double*** e = dim3<double>(3, 3, 3);
  MutualEntropyTripletsMV(3, 10, xd.get(), e, 0.5f, 0);
  EXPECT_NEAR(e[0][1][2], -2.985199286e-02, 1e-9);
  free3D(e, 3, 3);
}

namespace {
// Runs in a fresh temporary folder, where the tables files are written.
class TablesFile : public testing::Test {
 protected:
  static std::string ReadFile(const std::string& name) { return test_common::ReadWholeFile(name); }
  static void WriteFile(const std::string& name, const std::string& text) { test_common::WriteWholeFile(name, text); }
  test_common::TempFolder folder_;
};

const std::string kPair11 =
    "\nContingency table var.1 x var.1:\nRow states (3): 3\t1\t2\t\nColumn states (3): 3\t1\t2\t\n"
    "2\t0\t0\t\n0\t1\t0\t\n0\t0\t1\t\n";
const std::string kPair12 =
    "\nContingency table var.1 x var.2:\nRow states (3): 3\t1\t2\t\nColumn states (2): 1\t2\t\n1\t1\t\n1\t0\t\n0\t1\t\n";
const std::string kPair22 =
    "\nContingency table var.2 x var.2:\nRow states (2): 1\t2\t\nColumn states (2): 1\t2\t\n2\t0\t\n0\t2\t\n";
}  // namespace

TEST_F(TablesFile, PairTablesGoldenText) {
  auto x = Matrix<float>({{3, 1, 3, 2}, {1, 1, 2, 2}});
  auto d = Filled<float>(2, 2, kSentinel);
  WriteFile("Tables.txt", "an older file\n");
  QuiSquareMV(2, 4, x.get(), d.get(), 1);
  EXPECT_EQ(ReadFile("Tables.txt"), kPair11 + kPair12 + kPair22);
  EXPECT_FLOAT_EQ(d[0][1], 2);  // chisq.test
  // Rewritten at every call; another flag writes nothing.
  auto one = Matrix<float>({{3, 1, 3, 2}});
  MDISMV(1, 4, one.get(), d.get(), 1);
  EXPECT_EQ(ReadFile("Tables.txt"), kPair11);
  MDISMV(2, 4, x.get(), d.get(), 2);
  EXPECT_EQ(ReadFile("Tables.txt"), kPair11);
  // Counts wider than one digit share one width.
  auto wide = Matrix<double>({{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}});
  auto w = Filled<double>(1, 1, kSentinel);
  QuiSquareMV(1, 11, wide.get(), w.get(), 1);
  EXPECT_EQ(ReadFile("Tables.txt"),
            "\nContingency table var.1 x var.1:\nRow states (2): 1\t2\t\nColumn states (2): 1\t2\t\n"
            "10\t 0\t\n 0\t 1\t\n");
}

TEST_F(TablesFile, TripletTablesGoldenText) {
  auto x = Matrix<double>({{3, 1, 3, 2}, {1, 1, 2, 2}});
  double*** c = dim3<double>(2, 2, 2);
  MutualEntropyTripletsMV(2, 4, x.get(), c, 1.0f, 1);
  free3D(c, 2, 2);
  const std::string expected =
      // (1, 1, 1): layers, rows and columns over the states 3, 1, 2 of var.1
      "\nContingency table var.1 x var.1:\nRow states (3): 3\t1\t2\t\nColumn states (3): 3\t1\t2\t\n"
      "2\t0\t0\t\n0\t0\t0\t\n0\t0\t0\t\n"
      "0\t0\t0\t\n0\t1\t0\t\n0\t0\t0\t\n"
      "0\t0\t0\t\n0\t0\t0\t\n0\t0\t1\t\n"
      // (1, 1, 2): the header names two variables only
      "\nContingency table var.1 x var.1:\nRow states (3): 3\t1\t2\t\nColumn states (2): 1\t2\t\n"
      "1\t1\t\n0\t0\t\n0\t0\t\n"
      "0\t0\t\n1\t0\t\n0\t0\t\n"
      "0\t0\t\n0\t0\t\n0\t1\t\n"
      // (1, 2, 2)
      "\nContingency table var.1 x var.2:\nRow states (2): 1\t2\t\nColumn states (2): 1\t2\t\n"
      "1\t0\t\n0\t1\t\n"
      "1\t0\t\n0\t0\t\n"
      "0\t0\t\n0\t1\t\n"
      // (2, 2, 2)
      "\nContingency table var.2 x var.2:\nRow states (2): 1\t2\t\nColumn states (2): 1\t2\t\n"
      "2\t0\t\n0\t0\t\n"
      "0\t0\t\n0\t2\t\n";
  EXPECT_EQ(ReadFile("Tables3D.txt"), expected);
}

// A folder in the way of the file: fopenck reports it, the values are still
// computed and nothing is written anywhere.
TEST_F(TablesFile, UnopenableFileStillGivesTheValues) {
  ASSERT_EQ(mkdir("Tables.txt", 0755), 0);
  ASSERT_EQ(mkdir("Tables3D.txt", 0755), 0);
  auto x = Matrix<double>({kA, kB});
  auto d = Filled<double>(2, 2, kSentinel);
  testing::internal::CaptureStderr();
  QuiSquareMV(2, 10, x.get(), d.get(), 1);
  double*** c = dim3<double>(2, 2, 2);
  MutualEntropyTripletsMV(2, 10, x.get(), c, 1.0f, 1);
  free3D(c, 2, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\ncan't open Tables.txt \n\ncan't open Tables3D.txt \n");
  EXPECT_NEAR(d[0][1], kChi, 1e-12);
}

TEST(ContingencyTables, StreamLayoutWraps) {
  float a[] = {1, 2, 3}, b[] = {1, 2, 3};
  auto T = Filled<float>(3, 3, 0);
  int ns[2];
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* fp = open_memstream(&buffer, &size);
  Contingency(3, a, b, T.get(), ns, fp, 3);  // each cell counts 2: the third starts a new line
  std::fclose(fp);
  EXPECT_EQ(std::string(buffer, size),
            "Row states (3): 1\t2\t3\t\nColumn states (3): 1\t2\t3\t\n1\t0\t\n \t0\t\n0\t1\t\n \t0\t\n0\t0\t\n \t1\t\n");
  std::free(buffer);
}

}  // namespace resemblance_contingency_test
