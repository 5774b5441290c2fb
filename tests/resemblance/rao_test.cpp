// Rao's quadratic entropy. Reference values: tests/reference/resemblance_rao.R
// (p' D p, ade4::divc, vegan::diversity "simpson").
#include "resemblance/rao.hpp"

#include <gsl/gsl_rng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "common/address_space_limit.hpp"
#include "fixtures.hpp"

namespace resemblance_rao_test {

using namespace rtest;

namespace {
using Rows = std::initializer_list<std::initializer_list<double>>;
// Upper triangle and diagonal of four OTU similarities; the lower triangle
// holds junk that the routine must overwrite.
const Rows kS = {{1.0, 0.2, 0.5, 0.9}, {7, 1.0, 0.3, 0.6}, {7, 7, 1.0, 0.1}, {7, 7, 7, 1.0}};
}  // namespace

template <class T>
class RaoTwins : public ::testing::Test {};
TYPED_TEST_SUITE(RaoTwins, FloatAndDouble);

// The five-argument members, double and float resemblances.
TYPED_TEST(RaoTwins, FiveArgumentMembersMatchR) {
  using M = TypeParam;
  struct Case {
    std::vector<double> x;
    bool dissim, root;
    double q;
  } cases[] = {
      {{2, 0, 1, 3}, false, false, 0.2388888889},
      {{2, 0, 1, 3}, false, true, 0.3420905585},
      {{2, 0, 1, 3}, true, false, 0.7611111111},
      {{2, 0, kMv, 3}, false, false, 0.048},  // a missing abundance leaves total and pairs
      {{0, 0, 0, 0}, false, false, 0},
      {{kMv, kMv, kMv, kMv}, true, true, 0},
  };
  for (const Case& c : cases) {
    auto m = Matrix<M>(kS);
    std::vector<double> x = c.x;
    ExpectValue<M>(RaoIndex(4, x.data(), m.get(), c.dissim, c.root), c.q);
    for (int i = 0; i < 4; ++i)  // mirrored in the caller's matrix, also for a zero total
      for (int j = 0; j < i; ++j) EXPECT_EQ(m[i][j], m[j][i]);
  }
  auto two = Matrix<M>({{1, 0.4}, {0, 1}});
  double half[] = {1, 1};
  ExpectValue<M>(RaoIndex(2, half, two.get(), false, false), 0.3);
  ExpectValue<M>(RaoIndex(2, half, two.get(), false, true), 0.3872983346);
  auto gap = Matrix<M>(kS);
  gap[0][3] = static_cast<M>(kMv);  // removes the pairs (0,3) and (3,0)
  double x[] = {2, 0, 1, 3};
  ExpectValue<M>(RaoIndex(4, x, gap.get(), false, false), 0.2055555556);
  EXPECT_EQ(RaoIndex(0, x, gap.get(), false, false), 0);
}

TEST(Rao, FourArgumentMembersRootSimilaritiesOnly) {
  auto md = Matrix<double>(kS);
  auto mf = Matrix<float>(kS);
  double x[] = {2, 0, 1, 3};
  float xf[] = {2, 0, 1, 3};
  EXPECT_NEAR(RaoIndex(4, x, md.get(), false), 0.3420905585, 1e-9);
  EXPECT_NEAR(RaoIndex(4, x, mf.get(), false), 0.3420905585, 1e-6);
  EXPECT_NEAR(RaoIndex(4, xf, md.get(), false), 0.3420905585, 1e-9);
  EXPECT_NEAR(RaoIndex(4, x, md.get(), true), 0.7611111111, 1e-9);
  EXPECT_NEAR(RaoIndex(4, x, mf.get(), true), 0.7611111111, 1e-6);
  EXPECT_NEAR(RaoIndex(4, xf, md.get(), true), 0.7611111111, 1e-9);
}

TEST(Rao, FloatSimilaritiesAreTurnedIntoDissimilaritiesInFloat) {
  auto mf = Matrix<float>({{1, 0.1}, {0, 1}});
  auto md = Matrix<double>({{1, 0.1f}, {0, 1}});  // the same similarity, in double
  double x[] = {1, 1};
  const double dFloat = static_cast<float>(1 - 0.1f), dDouble = 1 - static_cast<double>(0.1f);
  ASSERT_NE(dFloat, dDouble);
  EXPECT_EQ(RaoIndex(2, x, mf.get(), false, false), 0.5 * dFloat);
  EXPECT_EQ(RaoIndex(2, x, md.get(), false, false), 0.5 * dDouble);
  EXPECT_EQ(RaoPrepared(2, mf.get(), false, false).Index(x), 0.5 * dFloat);
}

TEST(Rao, GiniSimpsonFromANullMatrixOrTheFlag) {
  double x[] = {1, 1, 2}, y[] = {1, kMv, 1, 2};
  EXPECT_NEAR(RaoIndex(3, x, static_cast<double**>(nullptr), false, false), 0.625, 1e-15);
  EXPECT_NEAR(RaoIndex(3, x, static_cast<float**>(nullptr), true, true), 0.625, 1e-15);
  EXPECT_NEAR(RaoIndex(4, y, static_cast<double**>(nullptr), true), 0.625, 1e-15);
  auto m = Matrix<float>({{1, 0.5, 0.5}, {7, 1, 0.5}, {7, 7, 1}});
  EXPECT_NEAR(RaoIndex(3, x, m.get(), false, false, true), 0.625, 1e-15);
  EXPECT_EQ(m[1][0], 7.0f);  // neither read nor mirrored
  EXPECT_NEAR(RaoIndex(3, x, m.get(), false, false, false), 0.3125, 1e-7);
  EXPECT_EQ(m[1][0], 0.5f);
}

// The prepared form equals the reference members within 1e-12 relative, on
// random communities with zeros and missing abundances and a matrix with a
// missing resemblance.
TEST(Rao, PreparedFormEqualsTheReferenceMembers) {
  const int n = 40;
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 7);
  auto md = Filled<double>(n, n, 0);
  auto mf = Filled<float>(n, n, 0);
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      const double s = i == j ? 1 : gsl_rng_uniform(rng);
      md[i][j] = s;
      mf[i][j] = static_cast<float>(s);
    }
  md[3][17] = kMv;
  mf[5][6] = static_cast<float>(kMv);
  std::vector<std::vector<double>> communities;
  for (int c = 0; c < 25; ++c) {
    std::vector<double> x(n);
    for (double& v : x) {
      const double u = gsl_rng_uniform(rng);
      v = u < 0.6 ? 0 : (u < 0.65 ? kMv : 100 * gsl_rng_uniform(rng));
    }
    communities.push_back(x);
  }
  communities.push_back(std::vector<double>(n, 0));
  gsl_rng_free(rng);

  RaoPrepared again(n);  // one object prepared again for every rule, as a search does
  for (bool dissim : {false, true})
    for (bool root : {false, true}) {
      RaoPrepared pd(n, md.get(), dissim, root), pf(n, mf.get(), dissim, root);
      again.Prepare(mf.get(), dissim, root);
      // The float matrix by the double rule: the same bits as on a double copy.
      auto copy = Filled<double>(n, n, 0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) copy[i][j] = mf[i][j];
      RaoPrepared widened = RaoPrepared::Widened(n, mf.get(), dissim, root), pc(n, copy.get(), dissim, root);
      int floatRuleDiffers = 0;
      for (auto& x : communities) {
        const double qd = RaoIndex(n, x.data(), md.get(), dissim, root);
        const double qf = RaoIndex(n, x.data(), mf.get(), dissim, root);
        EXPECT_NEAR(pd.Index(x.data()), qd, 1e-12 * std::fabs(qd));
        EXPECT_NEAR(pf.Index(x.data()), qf, 1e-12 * std::fabs(qf));
        EXPECT_NEAR(again.Index(x.data()), qf, 1e-12 * std::fabs(qf));
        EXPECT_EQ(widened.Index(x.data()), pc.Index(x.data()));
        if (widened.Index(x.data()) != pf.Index(x.data())) ++floatRuleDiffers;
      }
      if (!dissim) {
        EXPECT_GT(floatRuleDiffers, 0);  // 1 - s in float is another rule
      }
    }
  RaoPrepared simpson(n);
  for (auto& x : communities) {
    const double q = RaoIndex(n, x.data(), static_cast<double**>(nullptr), false, false);
    EXPECT_NEAR(simpson.Index(x.data()), q, 1e-12 * std::fabs(q));
  }
  std::vector<float> xf(communities[0].begin(), communities[0].end());
  RaoPrepared four(n, md.get(), false, true);  // the four-argument similarity rule
  EXPECT_NEAR(four.Index(xf.data()), RaoIndex(n, xf.data(), md.get(), false), 1e-12);
}

TEST(Rao, PreparedFormMirrorsTheCallersMatrix) {
  auto m = Matrix<double>(kS);
  RaoPrepared prepared(4, m.get(), false, false);
  EXPECT_EQ(m[3][0], 0.9);
  double x[] = {2, 0, 1, 3};
  EXPECT_NEAR(prepared.Index(x), 0.2388888889, 1e-9);
  EXPECT_EQ(prepared.size(), 4);
  RaoPrepared empty(0, static_cast<double**>(nullptr), false, false);
  EXPECT_EQ(empty.Index(x), 0);
}

// The rearranged form against Index of the rearranged abundances, bit for
// bit: zeros, a missing abundance, 70 OTUs (more than one word of the bit
// set), the Gini-Simpson form and a matrix.
TEST(RaoPrepared, RearrangedEqualsIndexOfTheRearrangedAbundances) {
  constexpr int n = 70;
  OwnedMatrix<float> s(n, n);
  for (int a = 0; a < n; ++a)
    for (int b = a; b < n; ++b) s[a][b] = a == b ? 1.0f : static_cast<float>(0.5 + 0.4 * std::sin(a * 1.3 + b));
  std::vector<int> list(n);
  for (int k = 0; k < n; ++k) list[k] = (k * 29) % n + 1;  // 29 and 70 coprime: a permutation
  for (bool simpson : {false, true}) {
    RaoPrepared rao = simpson ? RaoPrepared(n) : RaoPrepared(n, s.get(), false, true);
    for (int pattern = 0; pattern < 3; ++pattern) {
      std::vector<double> x(n, 0.0), y(n, 0.0);
      std::vector<int> present;
      for (int k = 0; k < n; ++k) {
        if ((k * 7 + pattern) % 3 == 0) x[k] = 1 + (k % 5) * 0.37;
        if (pattern == 2 && k == 11) x[k] = -999;
        if (x[k] != 0 && x[k] != -999) present.push_back(k);
        y[list[k] - 1] = x[k];
      }
      std::reverse(present.begin(), present.end());  // any order
      const double expected = rao.Index(y.data());
      const double got = rao.IndexRearranged(x.data(), present.data(), static_cast<int>(present.size()), list.data());
      EXPECT_EQ(got, expected) << "simpson " << simpson << " pattern " << pattern;
      EXPECT_GT(expected, 0);
    }
  }
}

// The listed form (a list that may name an OTU twice): the identity list
// gives Index bit for bit, and a list with repeats the entropy of the
// matrix rearranged by it, S[list, list], formed and given to RaoIndex.
TEST(RaoPrepared, ListedEqualsIndexOfTheRearrangedMatrix) {
  constexpr int n = 7;
  OwnedMatrix<float> s(n, n);
  for (int a = 0; a < n; ++a)
    for (int b = a; b < n; ++b) s[a][b] = a == b ? 1.0f : static_cast<float>(0.5 + 0.4 * std::sin(a * 1.3 + b));
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < a; ++b) s[a][b] = s[b][a];
  RaoPrepared rao(n, s.get(), false, true);
  // Dyadic abundances, whose total is exact in any order, and decimal ones,
  // whose total is the same only when summed in the order Index sums it
  // (0.1 + 0.2 + 0.3 + 0.4 + 0.7 is 1.7 forward, 1.7000000000000002 backward).
  const std::vector<std::vector<double>> rows = {{2, 0, 1.5, 3, -999, 0.25, 1}, {0.1, 0, 0.2, 0.3, -999, 0.4, 0.7}};
  for (const std::vector<double>& x : rows) {
    SCOPED_TRACE(x[0]);
    std::vector<int> present;
    for (int k = 0; k < n; ++k)
      if (x[k] != 0 && x[k] != -999) present.push_back(k);
    const int count = static_cast<int>(present.size());
    const std::vector<int> identity = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(rao.IndexListed(x.data(), present.data(), count, identity.data()), rao.Index(x.data()));
    const std::vector<int> repeats = {3, 3, 1, 7, 2, 3, 6};
    OwnedMatrix<float> rearranged(n, n);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) rearranged[a][b] = s[repeats[a] - 1][repeats[b] - 1];
    std::vector<double> copy = x;
    const double expected = RaoIndex(n, copy.data(), rearranged.get(), false, true);
    EXPECT_NEAR(rao.IndexListed(x.data(), present.data(), count, repeats.data()), expected, 1e-14);
    EXPECT_GT(expected, 0);
  }
}

// Sharing reads the source's prepared matrix with work storage of its own:
// several threads, each with one, give the source's values bit for bit
// (Index and the rearranged form, the Gini-Simpson form, a sharing of a
// sharing).
TEST(RaoPrepared, SharingGivesTheSourceValuesOnSeveralThreads) {
  constexpr int n = 90, kThreads = 4, kRows = 24;
  OwnedMatrix<double> s(n, n);
  for (int a = 0; a < n; ++a)
    for (int b = a; b < n; ++b) s[a][b] = a == b ? 1.0 : 0.5 + 0.4 * std::cos(a * 0.7 + b * 1.1);
  std::vector<int> list(n);
  for (int k = 0; k < n; ++k) list[k] = (k * 37) % n + 1;  // 37 and 90 coprime: a permutation
  std::vector<std::vector<double>> rows(kRows, std::vector<double>(n, 0.0));
  std::vector<std::vector<int>> present(kRows);
  for (int r = 0; r < kRows; ++r)
    for (int k = 0; k < n; ++k)
      if ((k * 11 + r) % 4 == 0) {
        rows[r][k] = 1 + (k + r) % 6;
        present[r].push_back(k);
      }
  for (bool simpson : {false, true}) {
    RaoPrepared source = simpson ? RaoPrepared(n) : RaoPrepared(n, s.get(), false, false);
    std::vector<double> expected(2 * kRows);
    for (int r = 0; r < kRows; ++r) {
      expected[2 * r] = source.Index(rows[r].data());
      expected[2 * r + 1] =
          source.IndexRearranged(rows[r].data(), present[r].data(), static_cast<int>(present[r].size()), list.data());
    }
    const RaoPrepared first = RaoPrepared::Sharing(source);
    std::vector<double> got(2 * kRows);
    std::vector<std::thread> threads;
    for (int w = 0; w < kThreads; ++w)
      threads.emplace_back([&, w] {
        RaoPrepared mine = RaoPrepared::Sharing(w % 2 ? first : source);
        for (int r = w; r < kRows; r += kThreads) {
          got[2 * r] = mine.Index(rows[r].data());
          got[2 * r + 1] =
              mine.IndexRearranged(rows[r].data(), present[r].data(), static_cast<int>(present[r].size()), list.data());
        }
      });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 2 * kRows; ++i) EXPECT_EQ(got[i], expected[i]) << i << " simpson " << simpson;
    EXPECT_GT(expected[0], 0);
  }
}

// Rao's entropy summed literally over every ordered pair of OTUs, zeros
// included, after mirroring a copy of M: the bits the routine must give.
template <class M>
double EveryPair(int n, const double* x, M** m, bool dissim, bool root, bool simpson) {
  std::vector<std::vector<M>> c(n, std::vector<M>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) c[i][j] = j < i ? m[j][i] : m[i][j];
  double total = 0;
  for (int i = 0; i < n; ++i)
    if (x[i] != kMv) total += x[i];
  if (!(total > 0)) return 0;
  double q = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (x[i] == kMv || x[j] == kMv) continue;
      if (simpson) {
        if (j != i) q += (x[i] / total) * (x[j] / total);
        continue;
      }
      if (c[i][j] == static_cast<M>(kMv)) continue;
      double d = dissim ? static_cast<double>(c[i][j]) : static_cast<double>(static_cast<M>(1 - c[i][j]));
      if (root) d = std::sqrt(d);
      q += (x[i] / total) * d * (x[j] / total);
    }
  return q;
}

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// The routine visits the OTUs of non-zero abundance only; the result keeps
// the bits of the sum over every pair, and a zero abundance beside a
// dissimilarity or share that is not finite still gives what that pair
// gives (NaN). Zeros of either sign, missing abundances and resemblances,
// both element types, every rule and 130 OTUs (more than two tiles of the
// mirroring).
TYPED_TEST(RaoTwins, SumsOverNonZeroAbundancesKeepTheBitsOfEveryPair) {
  using M = TypeParam;
  const int n = 130;
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 11);
  auto base = Filled<M>(n, n, 0.25);  // the lower triangle: junk to be overwritten
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) base[i][j] = static_cast<M>(i == j ? 1 : gsl_rng_uniform(rng));
  base[3][17] = static_cast<M>(kMv);
  base[20][21] = static_cast<M>(-0.0);
  std::vector<double> x(n);
  for (double& v : x) {
    const double u = gsl_rng_uniform(rng);
    v = u < 0.8 ? (u < 0.4 ? 0.0 : -0.0) : (u < 0.83 ? kMv : 100 * gsl_rng_uniform(rng));
  }
  x[3] = x[17] = x[20] = x[21] = 5;
  gsl_rng_free(rng);
  const int absent = 1, present = 3;  // x[1] is 0
  x[absent] = 0;
  struct Case {
    const char* name;
    int row, col;  // a cell set to value (row -1: none)
    double value;
    int otu;  // an abundance set to abundance (-1: none)
    double abundance;
    bool nan;  // the literal sum is NaN for every rule
  } cases[] = {
      {"sparse community", -1, 0, 0, -1, 0, false},
      {"infinite resemblance beside an absent OTU", absent, present, INFINITY, -1, 0, true},
      {"NaN resemblance beside an absent OTU", absent, present, NAN, -1, 0, true},
      {"NaN abundance (a total that is not > 0)", -1, 0, 0, 9, NAN, false},
      {"infinite abundance", -1, 0, 0, 9, INFINITY, true},
      {"every abundance zero", -1, 0, 0, -2, 0, false},
  };
  for (const Case& c : cases)
    for (bool dissim : {false, true})
      for (bool root : {false, true}) {
        auto m = Filled<M>(n, n, 0);
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) m[i][j] = base[i][j];
        std::vector<double> y = x;
        if (c.row >= 0) m[c.row][c.col] = static_cast<M>(c.value);
        if (c.otu >= 0) y[c.otu] = c.abundance;
        if (c.otu == -2) std::fill(y.begin(), y.end(), 0.0);
        const double expected = EveryPair(n, y.data(), m.get(), dissim, root, false);
        const double got = RaoIndex(n, y.data(), m.get(), dissim, root);
        EXPECT_TRUE(SameDouble(got, expected)) << c.name << " dissim " << dissim << " root " << root << ": "
                                               << got << " vs " << expected;
        EXPECT_EQ(std::isnan(got), c.nan) << c.name;
        for (int i = 0; i < n; ++i)  // the caller's matrix mirrored, bit for bit
          for (int j = i + 1; j < n; ++j)
            ASSERT_EQ(std::memcmp(&m[j][i], &m[i][j], sizeof(M)), 0) << c.name << " " << i << " " << j;
        if (!dissim && !root) {
          const double simpson = EveryPair(n, y.data(), m.get(), false, false, true);
          EXPECT_TRUE(SameDouble(RaoIndex(n, y.data(), static_cast<float**>(nullptr), false, false), simpson))
              << c.name;
        }
      }
}

// A similarity above 1 under the root: sqrt of a negative d is NaN, and a
// product of a share and d beyond the range times a zero abundance is NaN
// too; the literal sums say NaN and so must the routine.
TEST(Rao, NonFiniteTermsOfAZeroAbundanceStayInTheSum) {
  auto above = Matrix<double>({{1, 1.5, 0.2}, {0, 1, 0.3}, {0, 0, 1}});
  double x[] = {2, 0, 1};
  EXPECT_TRUE(std::isnan(RaoIndex(3, x, above.get(), false, true)));
  EXPECT_FALSE(std::isnan(RaoIndex(3, x, above.get(), false, false)));
  auto huge = Matrix<double>({{0, 1e307, 1e307}, {0, 0, 1}, {0, 0, 0}});
  double y[] = {3e307, -2.9e307, 0};  // shares 30 and -29
  EXPECT_TRUE(std::isnan(RaoIndex(3, y, huge.get(), true, false)));
}

// The rows of W against one matrix: each result bit for bit that of RaoIndex
// for its row (sparse rows, NaN shares, an empty row), whatever the rows'
// order, and the caller's matrix mirrored.
TEST(Rao, IndicesOfManyCommunitiesAreThoseOfEachRow) {
  const int n = 600, rows = 9;  // a matrix large enough for the workers to share the mirroring
  OwnedMatrix<float> s(n, n), t(n, n);
  OwnedMatrix<double> w(rows, n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) s[a][b] = b < a ? 0.0f : static_cast<float>(0.5 + 0.4 * std::sin(a * 0.7 + b));
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) t[a][b] = s[a][b];
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < n; ++k) w[i][k] = (k * 7 + i) % 13 == 0 ? 1 + (k % 5) : 0.0;
  w[4][10] = INFINITY;  // NaN shares
  for (int k = 0; k < n; ++k) w[6][k] = 0;
  for (bool root : {false, true}) {
    std::vector<double> got(rows), reversed(rows);
    RaoIndices(rows, n, w.get(), s.get(), false, root, got.data());
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b) ASSERT_EQ(s[b][a], s[a][b]);
    std::vector<double*> back(rows);
    for (int i = 0; i < rows; ++i) back[i] = w[rows - 1 - i];
    RaoIndices(rows, n, back.data(), t.get(), false, root, reversed.data());
    for (int i = 0; i < rows; ++i) {
      const double expected = RaoIndex(n, w[i], t.get(), false, root);
      EXPECT_TRUE(SameDouble(got[i], expected)) << "row " << i << " root " << root;
      EXPECT_TRUE(SameDouble(reversed[rows - 1 - i], expected)) << "row " << i << " root " << root;
    }
    EXPECT_TRUE(std::isnan(got[4]));
    EXPECT_EQ(got[6], 0);
  }
}

// Under an address-space limit (`ulimit -v`) the indices of many communities,
// a short step that the functional analysis takes before its permutation
// test asks how many workers fit, start no pool thread: each thread would
// keep its stack and a 64 MB allocation arena reserved for the rest of the
// process, and a test that fits one worker would then run out of memory.
// Here every one of 8 workers is wanted on 600 OTUs with 600 MB left: the
// indices are those of each row, no pool thread runs after them, and 300 MB
// of storage are still there (7 threads with their arenas would take about
// 500 MB).
TEST(RaoDeathTest, UnderAnAddressSpaceLimitTheIndicesStartNoThread) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators reserve address space of their own";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("VELDRA_THREADS", "8", 1);  // read once, at the pool's first use below
        const int n = 600;
        const int rows = 16;
        OwnedMatrix<double> s(n, n);
        OwnedMatrix<double> w(rows, n);
        for (int a = 0; a < n; ++a)
          for (int b = 0; b < n; ++b) s[a][b] = b < a ? 0.0 : 0.5 + 0.4 * std::sin(a * 0.3 + b);
        for (int i = 0; i < rows; ++i)
          for (int k = 0; k < n; ++k) w[i][k] = (k * 5 + i) % 11 == 0 ? 1 + (k % 4) : 0.0;
        std::vector<double> got(rows);
        constexpr std::uint64_t kMB = 1ULL << 20;
        if (!test_common::LimitAddressSpaceToMappedPlus(600 * kMB)) std::_Exit(0);  // nothing to check here
        RaoIndices(rows, n, w.get(), s.get(), false, false, got.data());
        bool same = true;
        for (int i = 0; i < rows; ++i) same &= SameDouble(got[i], RaoIndex(n, w[i], s.get(), false, false));
        const int running = WorkerPool::Shared().started();
        void* storage = std::malloc(300 * kMB);
        if (storage) static_cast<volatile char*>(storage)[0] = 1;
        const bool fits = storage != nullptr;
        std::free(storage);
        std::_Exit(same && running == 0 && fits ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace resemblance_rao_test
