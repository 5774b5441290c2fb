// Distances between rows. Reference values: tests/reference/
// resemblance_distances.R (stats::dist, vegan::vegdist, decostand) and hand
// calculations noted per case.
#include "resemblance/distances.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include "fixtures.hpp"

namespace resemblance_distances_test {

using namespace rtest;

namespace {
using Rows = std::initializer_list<std::initializer_list<double>>;
const Rows kX = {{1, 4, 0, 2}, {3, 1, 2, 2}, {0, 0, 5, 1}, {2, 6, 1, 0}};
constexpr double kSentinel = 42;  // the lower triangle must keep it

// Upper triangles (j > i) of the R results for kX, row by row.
const std::vector<double> kEuclid = {4.123105626, 6.557438524, 3.162277660, 4.472135955, 5.567764363, 7.549834435};
const std::vector<double> kManhattan = {7, 11, 6, 8, 9, 13};
const std::vector<double> kBray = {0.4666666667, 0.8461538462, 0.375, 0.5714285714, 0.5294117647, 0.8666666667};
const std::vector<double> kChord = {0.9319024092, 1.3523371632, 0.4773308505,
                                    0.9437158511, 0.9845332684, 1.3014292351};
const std::vector<double> kEuclidCols02 = {2.828427125, 5.099019514, 1.414213562,
                                           4.242640687, 1.414213562, 4.472135955};

template <class D>
void ExpectUpper(D** d, int n, const std::vector<double>& upper, double tol) {
  size_t c = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(d[i][i], D(0)) << "diagonal " << i;
    for (int j = 0; j < i; ++j) EXPECT_EQ(d[i][j], D(kSentinel)) << "lower " << i << "," << j;
    for (int j = i + 1; j < n; ++j) EXPECT_NEAR(static_cast<double>(d[i][j]), upper[c++], tol) << i << "," << j;
  }
}

std::vector<double> Squares(const std::vector<double>& v) {
  std::vector<double> out;
  for (double x : v) out.push_back(x * x);
  return out;
}
}  // namespace

// Every x/d combination that all of EucliDist, EucliDistMV, EucliDistMVSelect,
// EucliDistSq, AbsValFunction, AbsValFunctionMV and BrayCurtisMV share.
template <class P>
class DistanceTwins : public ::testing::Test {};
TYPED_TEST_SUITE(DistanceTwins, MixedPrecisions);

TYPED_TEST(DistanceTwins, MatchR) {
  using X = typename TypeParam::XT;
  using D = typename TypeParam::RT;
  using Fn = std::function<void(int, int, X**, D**)>;
  int sel[] = {1, 0, 5, 0};
  struct Case {
    const char* name;
    Fn f;
    std::vector<double> upper;
  } cases[] = {
      {"EucliDist", [](int n, int p, X** x, D** d) { EucliDist(n, p, x, d); }, kEuclid},
      {"EucliDistMV", [](int n, int p, X** x, D** d) { EucliDistMV(n, p, x, d); }, kEuclid},
      {"EucliDistMVSelect", [&](int n, int p, X** x, D** d) { EucliDistMVSelect(n, p, x, d, sel); }, kEuclidCols02},
      {"EucliDistSq", [](int n, int p, X** x, D** d) { EucliDistSq(n, p, x, d); }, Squares(kEuclid)},
      {"AbsValFunction", [](int n, int p, X** x, D** d) { AbsValFunction(n, p, x, d); }, kManhattan},
      {"AbsValFunctionMV", [](int n, int p, X** x, D** d) { AbsValFunctionMV(n, p, x, d); }, kManhattan},
      {"BrayCurtisMV", [](int n, int p, X** x, D** d) { BrayCurtisMV(n, p, x, d); }, kBray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto x = Matrix<X>(kX);
    auto d = Filled<D>(4, 4, kSentinel);
    c.f(4, 4, x.get(), d.get());
    ExpectUpper(d.get(), 4, c.upper, 2e-6 * 8);
  }
}

TYPED_TEST(DistanceTwins, MissingValuesAreLeftOutWithoutRescaling) {
  using X = typename TypeParam::XT;
  using D = typename TypeParam::RT;
  auto x = Matrix<X>({{0, kMv, 3}, {4, 1, 0}, {kMv, 5, kMv}});
  auto d = Filled<D>(3, 3, kSentinel);
  EucliDistMV(3, 3, x.get(), d.get());  // dist() would give 6.123724
  ExpectUpper(d.get(), 3, {5, 0, 4}, 1e-6);
  AbsValFunctionMV(3, 3, x.get(), d.get());  // manhattan would give 10.5
  ExpectUpper(d.get(), 3, {7, 0, 4}, 1e-6);
  int none[] = {0, 0, 0};
  EucliDistMVSelect(3, 3, x.get(), d.get(), none);
  ExpectUpper(d.get(), 3, {0, 0, 0}, 0);
  d[0][2] = static_cast<D>(kSentinel + 1);
  BrayCurtisMV(3, 3, x.get(), d.get());  // rows 0 and 2 share nothing: unwritten
  EXPECT_EQ(d[0][2], D(kSentinel + 1));
  EXPECT_NEAR(d[0][1], 7.0 / 7.0, 1e-6);  // N = 4 + 3, D = (0 + 4) + (3 + 0)
}

TYPED_TEST(DistanceTwins, BrayCurtisShiftsNegativeData) {
  using X = typename TypeParam::XT;
  using D = typename TypeParam::RT;
  auto x = Matrix<X>({{-2, 1, 3}, {0, 4, -1}});
  auto d = Filled<D>(2, 2, kSentinel);
  BrayCurtisMV(2, 3, x.get(), d.get());  // = vegdist(x - min(x))
  ExpectUpper(d.get(), 2, {0.5294117647}, 1e-6);
  auto zero = Matrix<X>({{0, 0}, {0, 0}, {1, 0}});
  auto z = Filled<D>(3, 3, kSentinel);
  BrayCurtisMV(3, 2, zero.get(), z.get());
  EXPECT_EQ(z[0][1], D(kSentinel));  // two all-zero rows: D = 0, unwritten
  EXPECT_EQ(z[0][2], D(1));
  auto empty = Filled<D>(3, 3, kSentinel);
  BrayCurtisMV(3, 0, zero.get(), empty.get());  // p = 0: only the diagonal
  EXPECT_EQ(empty[0][0], D(0));
  EXPECT_EQ(empty[0][1], D(kSentinel));
}

TEST(Distances, RemainingOverloadsMatchR) {
  auto xf = Matrix<float>(kX);
  auto xd = Matrix<double>(kX);
  auto ff = Filled<float>(4, 4, kSentinel);
  auto df = Filled<float>(4, 4, kSentinel);
  auto fd = Filled<double>(4, 4, kSentinel);
  EucliDistMVSelect(4, 4, xf.get(), fd.get(), std::vector<int>{1, 0, 1, 0}.data());
  ExpectUpper(fd.get(), 4, kEuclidCols02, 1e-6);
  AbsValFunction(4, 4, xf.get(), fd.get());
  ExpectUpper(fd.get(), 4, kManhattan, 1e-6);
  AbsValFunctionMV(4, 4, xd.get(), df.get());
  ExpectUpper(df.get(), 4, kManhattan, 1e-6);
  BrayCurtis(4, 4, xf.get(), ff.get());
  ExpectUpper(ff.get(), 4, kBray, 1e-6);
  auto bc = Matrix<float>({{1, 0}, {0, 1}, {1, 0}});
  auto b = Filled<float>(3, 3, kSentinel);
  BrayCurtis(3, 2, bc.get(), b.get());
  ExpectUpper(b.get(), 3, {1, 0, 1}, 0);
}

TEST(Distances, NeighboursWriteOneSuperdiagonal) {
  auto x = Matrix<float>(kX);
  auto d = Filled<double>(4, 4, kSentinel);
  EucliDistSqNeighbours(4, 4, x.get(), d.get(), 2);
  EXPECT_NEAR(d[0][2], 6.557438524 * 6.557438524, 1e-6);
  EXPECT_NEAR(d[1][3], 5.567764363 * 5.567764363, 1e-6);
  AbsValFunctionNeighbours(4, 4, x.get(), d.get(), 1);
  EXPECT_EQ(d[0][1], 7);
  EXPECT_EQ(d[1][2], 8);
  EXPECT_EQ(d[2][3], 13);
  EXPECT_EQ(d[0][0], kSentinel);
  EXPECT_EQ(d[0][3], kSentinel);
  for (int lag : {4, 9, -1}) {  // nothing for n <= lag or a negative lag
    auto e = Filled<double>(4, 4, kSentinel);
    EucliDistSqNeighbours(4, 4, x.get(), e.get(), lag);
    AbsValFunctionNeighbours(4, 4, x.get(), e.get(), lag);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(e[i][j], kSentinel);
  }
}

TEST(Distances, ChordBothPathsAgree) {
  auto x = Matrix<double>(kX);
  auto d = Filled<double>(4, 4, kSentinel);
  ChordDistMV(4, 4, x.get(), d.get());
  ExpectUpper(d.get(), 4, kChord, 1e-9);
  auto work = Filled<double>(4, 4, 0);
  auto w = Filled<double>(4, 4, kSentinel);
  ChordDistMV(4, 4, x.get(), w.get(), work.get());
  ExpectUpper(w.get(), 4, kChord, 1e-9);

  // (1,1) and (1,0) give 0.765367; the missing-value path gives the same for
  // rows (1,-999,1) and (1,2,0), whose common variables are those values.
  auto a = Matrix<double>({{1, 1}, {1, 0}, {0, 0}});
  auto b = Matrix<double>({{1, kMv, 1}, {1, 2, 0}, {0, 7, 0}});
  auto da = Filled<double>(3, 3, kSentinel);
  auto db = Filled<double>(3, 3, kSentinel);
  ChordDistMV(3, 2, a.get(), da.get());
  ChordDistMV(3, 3, b.get(), db.get(), work.get());
  EXPECT_NEAR(da[0][1], 0.7653668647, 1e-9);
  EXPECT_NEAR(db[0][1], 0.7653668647, 1e-9);
  // A zero row (zero norm over the compared variables) is divided by 1 on both
  // paths: its distance to any unit-scaled row is 1.
  EXPECT_NEAR(da[0][2], 1, 1e-12);
  EXPECT_NEAR(db[0][2], 1, 1e-12);
  EXPECT_EQ(db[1][1], 0);
}

TEST(Distances, CYD) {
  auto x = Matrix<float>({{2, 5, 1, 3}, {4, 1, 3, 3}, {0.5, 0.2, 0.1, 0.3}, {2, 0, 1, 1}});
  auto d = Filled<double>(4, 4, kSentinel);
  CYD(4, 4, x.get(), d.get());
  EXPECT_NEAR(d[0][1], 0.1545309658, 1e-9);  // vegdist cao / ln 10
  EXPECT_TRUE(std::isnan(d[0][3]));           // a zero value
  auto s = Matrix<float>({{0.5, 0.2}, {0.1, 0.3}});
  auto e = Filled<float>(2, 2, kSentinel);
  CYD(2, 2, s.get(), e.get());
  EXPECT_TRUE(std::isnan(e[0][1]));  // no variable reaches 1
  EXPECT_EQ(e[0][0], 0);
}

TEST(Distances, VectorForms) {
  float xf[] = {1, 2, 0}, yf[] = {3, 1, 2};
  double yd[] = {3, 1, 2}, xd[] = {1, 2, 0};
  EXPECT_EQ(EucliDistSq2Vec(3, xf, yd), 9);
  EXPECT_EQ(EucliDistSq2Vec(0, xf, yd), 0);
  EXPECT_EQ(AbsValFunction2Vec(3, xf, yf), 5);
  EXPECT_EQ(AbsValFunction2VecD(3, xd, yd), 5);
  EXPECT_EQ(AbsValFunction2VecD(0, xd, yd), 0);
  float uf[] = {1, 1}, vf[] = {1, 0};
  EXPECT_NEAR(ChordDistSq2Vec(2, uf, vf), 0.7653668647 * 0.7653668647, 1e-7);
  double zero[] = {0, 0}, unit[] = {0, 3};
  EXPECT_NEAR(ChordDistSq2Vec(2, zero, unit), 1, 1e-15);
  double mx[] = {1, kMv, 1}, my[] = {1, 2, 0};
  EXPECT_NEAR(ChordDistSq2VecMV(3, mx, my), 0.7653668647 * 0.7653668647, 1e-9);

  double v[] = {1, kMv, 4};
  auto d = Filled<double>(3, 3, kSentinel);
  AbsValFunctionMV(3, v, d.get());
  ExpectUpper(d.get(), 3, {0, 3, 0}, 0);
  float vf2[] = {1, kMv, 4};
  auto f = Filled<float>(3, 3, kSentinel);
  AbsValFunctionMV(3, vf2, f.get());
  ExpectUpper(f.get(), 3, {0, 3, 0}, 0);
  AbsValFunctionMV(3, vf2, d.get());
  ExpectUpper(d.get(), 3, {0, 3, 0}, 0);
}

TEST(Distances, DegenerateSizes) {
  auto x = Matrix<double>({{1, 2}});
  auto d = Filled<double>(1, 1, kSentinel);
  EucliDist(1, 2, x.get(), d.get());
  EXPECT_EQ(d[0][0], 0);
  auto two = Matrix<double>({{1, 2}, {3, 4}});
  auto e = Filled<double>(2, 2, kSentinel);
  EucliDist(2, 0, two.get(), e.get());  // p = 0: 0 for every pair
  EXPECT_EQ(e[0][1], 0);
  AbsValFunction(2, 0, two.get(), e.get());
  EXPECT_EQ(e[0][1], 0);
}

// The prepared distances of the permutation tests against the MV members on
// a table of matrices, bit for bit: the branch-free path (declared complete)
// and the path that looks for -999 (declared possibly missing) on complete
// data, and the latter on data with one missing cell and with a missing row.
// 13 rows cover a full block of pairs and a partial one. The Euclidean rows
// formed one at a time from complete data are the same rows (row a from
// a + 1, each row's block starting left of it).
TEST(Distances, PreparedPathsEqualTheMissingValueMembers) {
  constexpr int n = 13, p = 5;
  enum Gap { kNone, kCell, kRow };
  using Member = void (*)(int, int, double**, double**);
  using Prepared = void (RowDistances::*)(double**, double**);
  const struct {
    const char* name;
    Member member;
    Prepared prepared;
  } measures[] = {{"euclidean", EucliDistMV, &RowDistances::Euclidean},
                  {"city block", AbsValFunctionMV, &RowDistances::CityBlock},
                  {"chord", ChordDistMV, &RowDistances::Chord}};
  for (Gap gap : {kNone, kCell, kRow})
    for (const auto& m : measures)
      for (bool declaredMissing : {false, true}) {
        if (gap != kNone && !declaredMissing) continue;  // the caller's promise would be false
        OwnedMatrix<double> x(n, p), expected(n, n), got(n, n);
        for (int i = 0; i < n; ++i)
          for (int k = 0; k < p; ++k) x[i][k] = std::sin(1.7 * i + 0.9 * k * k) * (k == 2 ? 40 : 1) - (i % 3);
        if (gap == kCell) x[4][3] = -999;
        if (gap == kRow)
          for (int k = 0; k < p; ++k) x[9][k] = -999;
        m.member(n, p, x.get(), expected.get());
        RowDistances prepared(n, p, declaredMissing);
        (prepared.*m.prepared)(x.get(), got.get());
        for (int i = 0; i < n; ++i)
          for (int j = i; j < n; ++j)
            EXPECT_EQ(got[i][j], expected[i][j]) << m.name << " gap " << gap << " declared " << declaredMissing
                                                 << " cell " << i << "," << j;
        if (gap != kNone || m.prepared != &RowDistances::Euclidean) continue;
        RowDistances rows(n, p, false);
        rows.TakeRows(x.get());
        std::vector<double> row(n, -1.0);
        for (int a = n - 1; a >= 0; --a) {
          rows.EuclideanRow(a, row.data());
          for (int b = a + 1; b < n; ++b) EXPECT_EQ(row[b], expected[a][b]) << "row " << a << ", " << b;
        }
      }
}

// The prepared distances over few variables (the kernel compiled for each
// count, up to RowDistances::kFewColumns) and one past them (the general
// kernel) against the plain members, bit for bit, on a table of sizes that
// puts rows at both edges of the blocks of 16 pairs: every pair j > i of
// Euclidean and CityBlock, and each Euclidean row formed alone. The
// variables differ in scale by up to 10^7 and the matrix holds a row of
// -999 (as a caller's rows left out hold it, declared complete: -999 is then
// a number), so a term added out of order, or a pair taken from the wrong
// row of a block, changes the bits. Nothing left of the diagonal, nor past
// the row, is written.
TEST(Distances, FewVariablesGiveThePlainMembersBitForBit) {
  const int sizes[] = {1, 2, 3, 15, 16, 17, 31, 33, 48};
  for (int p = 1; p <= RowDistances::kFewColumns + 1; ++p)
    for (int n : sizes) {
      OwnedMatrix<double> x(n, p), expected(n, n), got(n, n);
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < p; ++k) x[i][k] = std::sin(1.3 * i + 0.7 * k * k + 0.1) * std::pow(10.0, (k * 5) % 8 - 3);
      if (n > 4)
        for (int k = 0; k < p; ++k) x[n - 4][k] = -999;
      const struct {
        const char* name;
        void (*plain)(int, int, double**, double**);
        void (RowDistances::*prepared)(double**, double**);
      } measures[] = {{"euclidean", EucliDist, &RowDistances::Euclidean},
                      {"city block", AbsValFunction, &RowDistances::CityBlock}};
      for (const auto& m : measures) {
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) got[i][j] = expected[i][j] = kSentinel;
        m.plain(n, p, x.get(), expected.get());
        RowDistances prepared(n, p, false);
        (prepared.*m.prepared)(x.get(), got.get());
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j)
            ASSERT_EQ(got[i][j], expected[i][j]) << m.name << " p " << p << " n " << n << " cell " << i << "," << j;
      }
      OwnedMatrix<double> euclidean(n, n);
      EucliDist(n, p, x.get(), euclidean.get());
      RowDistances rows(n, p, false);
      rows.TakeRows(x.get());
      for (int a = 0; a < n; ++a) {
        std::vector<double> row(static_cast<std::size_t>(n), kSentinel);
        rows.EuclideanRow(a, row.data());
        for (int b = 0; b < n; ++b)
          ASSERT_EQ(row[static_cast<std::size_t>(b)], b < a ? kSentinel : b == a ? 0.0 : euclidean[a][b])
              << "row " << a << ", " << b << " p " << p << " n " << n;
      }
    }
}

// The distances over subsets of columns from kept leading sums against the
// MV members over the compacted columns, bit for bit, in float and double:
// every subset of every size in lexicographic order (each size starts again
// at the first columns), the two measures taking turns so that a change of
// measure drops the kept sums, a subset repeated, and -999 cells in one
// column and in one row. The row forms, which keep no sums, give the same
// rows (and write nothing at or left of the diagonal).
template <class X>
class SubsetDistances : public ::testing::Test {};
using SubsetDistanceTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SubsetDistances, SubsetDistanceTypes);

TYPED_TEST(SubsetDistances, EqualTheMissingValueMembersOverTheCompactedColumns) {
  using X = TypeParam;
  constexpr int n = 11, p = 7;
  OwnedMatrix<X> x(n, p), compact(n, p);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) x[i][k] = static_cast<X>(std::sin(1.3 * i + 0.7 * k * k) * (k == 3 ? 25 : 1) + 0.1 * i);
  x[2][1] = -999;
  x[7][1] = -999;
  for (int k = 0; k < p; k += 2) x[5][k] = -999;
  SubsetRowDistances<X> subsets(n, p, x.get());
  OwnedMatrix<double> expected(n, n), got(n, n);
  int visited = 0;
  for (int size = 1; size <= p; ++size) {
    std::vector<int> cols(static_cast<std::size_t>(size));
    for (int s = 0; s < size; ++s) cols[s] = s;
    for (bool more = true; more; ++visited) {
      const bool euclidean = visited % 3 != 1;
      for (int repeat = 0; repeat < (visited % 5 == 0 ? 2 : 1); ++repeat) {
        for (int i = 0; i < n; ++i)
          for (int s = 0; s < size; ++s) compact[i][s] = x[i][cols[s]];
        if (euclidean) {
          EucliDistMV(n, size, compact.get(), expected.get());
          subsets.Euclidean(cols.data(), size, got.get());
        } else {
          AbsValFunctionMV(n, size, compact.get(), expected.get());
          subsets.CityBlock(cols.data(), size, got.get());
        }
        for (int i = 0; i < n; ++i)
          for (int j = i; j < n; ++j)
            ASSERT_EQ(got[i][j], expected[i][j]) << "subset " << visited << " size " << size << " cell " << i << ","
                                                 << j << (euclidean ? " euclidean" : " city block");
        std::vector<double> row(static_cast<std::size_t>(n));
        for (int a = 0; a < n; ++a) {
          std::fill(row.begin(), row.end(), 7.0);
          if (euclidean) subsets.EuclideanRow(cols.data(), size, a, row.data());
          else subsets.CityBlockRow(cols.data(), size, a, row.data());
          for (int b = 0; b < n; ++b)
            ASSERT_EQ(row[b], b > a ? expected[a][b] : 7.0) << "row form, subset " << visited << " cell " << a << ","
                                                            << b << (euclidean ? " euclidean" : " city block");
        }
      }
      // The next subset in lexicographic order.
      int s = size - 1;
      while (s >= 0 && cols[s] == p - size + s) --s;
      more = s >= 0;
      if (more) {
        ++cols[s];
        for (int t = s + 1; t < size; ++t) cols[t] = cols[t - 1] + 1;
      }
    }
  }
  EXPECT_EQ(visited, (1 << p) - 1);
}

// The distances of the transposed data, formed for several pairs side by
// side, are EucliDist's bit for bit (into float and double, at every number
// of objects around the widths of the blocks), and EucliDistMV's.
TEST(EucliDistTransposed, IsEucliDistBitForBit) {
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 29);
  for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 17, 23}) {
    const int p = 10;
    OwnedMatrix<float> x(n, p), xt(p, n);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < p; ++k) xt[k][i] = x[i][k] = static_cast<float>(3 * gsl_ran_ugaussian(rng));
    if (n > 2) x[1][3] = xt[3][1] = x[2][3];  // a pair equal in one variable
    auto df = Filled<float>(n, n, kSentinel), ef = Filled<float>(n, n, kSentinel);
    auto dd = Filled<double>(n, n, kSentinel), ed = Filled<double>(n, n, kSentinel), md = Filled<double>(n, n, 0);
    EucliDistTransposed(n, p, xt.get(), df.get());
    EucliDist(n, p, x.get(), ef.get());
    EucliDistTransposed(n, p, xt.get(), dd.get());
    EucliDist(n, p, x.get(), ed.get());
    EucliDistMV(n, p, x.get(), md.get());
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) {
        EXPECT_EQ(df[i][j], ef[i][j]) << n << ": " << i << "," << j;
        EXPECT_EQ(dd[i][j], ed[i][j]) << n << ": " << i << "," << j;
        EXPECT_EQ(dd[i][j], md[i][j]) << n << ": " << i << "," << j;
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) EXPECT_EQ(df[i][j], float(kSentinel));
    // A row at a time, with -999 skipped as EucliDistMV skips it.
    if (n > 3) x[2][5] = x[0][1] = kMv;
    auto mf = Filled<float>(n, n, 0);
    EucliDistMV(n, p, x.get(), mf.get());
    EucliDistMV(n, p, x.get(), md.get());
    std::vector<float> rowF(n);
    std::vector<double> rowD(n);
    for (int i = 0; i < n; ++i) {
      EucliDistMVRow(n, p, x.get(), i, rowF.data());
      EucliDistMVRow(n, p, x.get(), i, rowD.data());
      for (int j = i + 1; j < n; ++j) {
        EXPECT_EQ(rowF[j], mf[i][j]) << n << ": " << i << "," << j;
        EXPECT_EQ(rowD[j], md[i][j]) << n << ": " << i << "," << j;
      }
    }
  }
  gsl_rng_free(rng);
}

// The pairs without a variable present in both (among the selected ones)
// lose their distance (-999); the others and the diagonal stay as they were.
TEST(MarkPairsWithoutCommonVariable, OnlyPairsWithNothingInCommon) {
  struct Case {
    const char* what;
    const int* sel;
    int marked;
    bool uncommon[3][3];  // [i][j], j > i
  };
  // Row 0 has only variable 0, row 1 only variable 1, row 2 both, row 3 none.
  const int both[] = {1, 1}, firstOnly[] = {1, 0};
  const Case cases[] = {
      {"every variable", nullptr, 4, {{true, false, true}, {false, true, false}, {true, false, false}}},
      {"both selected", both, 4, {{true, false, true}, {false, true, false}, {true, false, false}}},
      // Variable 0 alone: row 1 has nothing selected either.
      {"first only", firstOnly, 5, {{true, false, true}, {true, true, false}, {true, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto x = Matrix<double>({{0.5, kMv}, {kMv, 2.0}, {1.5, 3.0}, {kMv, kMv}});
    auto d = Filled<double>(4, 4, 7.0);
    EXPECT_EQ(MarkPairsWithoutCommonVariable(4, 2, x.get(), c.sel, d.get()), c.marked);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(d[i][i], 7.0);
      for (int j = i + 1; j < 4; ++j) EXPECT_EQ(d[i][j], c.uncommon[i][j - i - 1] ? kMv : 7.0) << i << "," << j;
    }
    // The row form marks the same pairs of its row, nothing else.
    int marked = 0;
    for (int i = 0; i < 4; ++i) {
      std::vector<double> row(4, 7.0);
      marked += MarkRowWithoutCommonVariable(4, 2, x.get(), c.sel, i, row.data());
      for (int j = 0; j < 4; ++j)
        EXPECT_EQ(row[j], j > i && c.uncommon[i][j - i - 1] ? kMv : 7.0) << "row form " << i << "," << j;
    }
    EXPECT_EQ(marked, c.marked);
  }
  // Without a missing value among the selected variables nothing changes.
  auto xf = Matrix<float>({{1, kMv}, {2, kMv}, {3, 4}});
  auto d = Filled<double>(3, 3, 7.0);
  EXPECT_EQ(MarkPairsWithoutCommonVariable(3, 2, xf.get(), firstOnly, d.get()), 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(d[i][j], 7.0);
}

// A row without a value of the selected variables is left out beside those
// already left out, each once and in order.
TEST(RowsWithoutSelectedValue, JoinsTheRowsLeftOutInOrder) {
  auto x = Matrix<double>({{0.5, kMv}, {kMv, 2.0}, {kMv, kMv}, {1.5, 3.0}, {kMv, 4.0}});
  const int firstOnly[] = {1, 0};
  struct Case {
    const char* what;
    const int* sel;
    std::vector<int> leftOut, expected;
  };
  const Case cases[] = {
      {"all variables", nullptr, {}, {2}},
      {"first only", firstOnly, {}, {1, 2, 4}},
      {"first only, some left out", firstOnly, {0, 2}, {0, 1, 2, 4}},
      {"all variables, the last left out", nullptr, {4}, {2, 4}},
  };
  std::vector<int> out{9, 9, 9, 9, 9, 9};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RowsWithoutSelectedValue(5, 2, x.get(), c.sel, c.leftOut, out);
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace resemblance_distances_test
