// The resemblance dispatcher: every code of every member in both
// orientations, post-processing and symmetrisation, the older and the
// three-way forms. Reference values: tests/reference/resemblance3_dispatcher.R
// (tcrossprod, dist, cor, vegdist, cov on X and t(X)).
#include "resemblance/dispatcher.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "fixtures.hpp"
#include "resemblance/binary.hpp"
#include "resemblance/contingency.hpp"
#include "numeric/cross_products.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"
#include "resemblance/information.hpp"
#include "resemblance/varnost.hpp"
#include "common/temp_folder.hpp"

namespace resemblance_dispatcher_test {

using namespace rtest;

namespace {
// Result cells are filled with it beforehand, so a cell a call leaves unwritten still reads 42.
constexpr double kSentinel = 42;
using Rows = std::initializer_list<std::initializer_list<double>>;
using Full = std::vector<std::vector<double>>;
// Three objects by four variables; kXt is its transpose, so orientation 2 on kX can be set against
// orientation 1 on kXt.
const Rows kX = {{1, 0, 2, 3}, {0, 1, 1, 2}, {2, 1, 0, 1}};
const Rows kXt = {{1, 0, 2}, {0, 1, 1}, {2, 1, 0}, {3, 2, 1}};

// R results for X (orientation 1) and t(X) (orientation 2).
struct RCase {
  // The dispatcher's measure code.
  int code;
  // Full symmetric R results: rows among X's three rows (orientation 1), cols among its four
  // columns (orientation 2).
  Full rows, cols;
};
// Worked cells for rows 0 and 1: code 1 gives 0 + 0 + 2 + 6 = 8, code 2 gives 1 + 1 + 1 + 1 = 4,
// code 3 gives sqrt(4) = 2, code 20 gives 4 / (6 + 4) = 0.4, code 18 gives the chord distance
// sqrt(2 - 2 * 8 / sqrt(14 * 6)) = 0.504, and code 22 puts row 1's variance (1 + 0 + 0 + 1) / 3 on
// the diagonal.
const std::vector<RCase> kR = {
    {1, {{14, 8, 5}, {8, 6, 3}, {5, 3, 6}}, {{5, 2, 2, 5}, {2, 2, 1, 3}, {2, 1, 5, 8}, {5, 3, 8, 14}}},
    {2, {{0, 4, 6}, {4, 0, 4}, {6, 4, 0}}, {{0, 3, 4, 5}, {3, 0, 3, 4}, {4, 3, 0, 3}, {5, 4, 3, 0}}},
    {3,
     {{0, 2, 3.16227766}, {2, 0, 2.449489743}, {3.16227766, 2.449489743, 0}},
     {{0, 1.732050808, 2.449489743, 3},
      {1.732050808, 0, 2.236067977, 3.16227766},
      {2.449489743, 2.236067977, 0, 1.732050808},
      {3, 3.16227766, 1.732050808, 0}}},
    {17,
     {{1, 0.632455532, -0.316227766}, {0.632455532, 1, -0.5}, {-0.316227766, -0.5, 1}},
     {{1, 0, -0.5, -0.5}, {0, 1, -0.8660254038, -0.8660254038}, {-0.5, -0.8660254038, 1, 1}, {-0.5, -0.8660254038, 1, 1}}},
    {18,
     {{0, 0.5042389098, 0.9533680028}, {0.5042389098, 0, 1}, {0.9533680028, 1, 0}},
     {{0, 0.8573732769, 1.095445115, 0.8970905142},
      {0.8573732769, 0, 1.169420569, 0.9306484734},
      {1.095445115, 1.169420569, 0, 0.296030784},
      {0.8970905142, 0.9306484734, 0.296030784, 0}}},
    {20,
     {{0, 0.4, 0.6}, {0.4, 0, 0.5}, {0.6, 0.5, 0}},
     {{0, 0.6, 0.6666666667, 0.5555555556},
      {0.6, 0, 0.6, 0.5},
      {0.6666666667, 0.6, 0, 0.3333333333},
      {0.5555555556, 0.5, 0.3333333333, 0}}},
    {22,
     {{1.6666666667, 0.6666666667, -0.3333333333}, {0.6666666667, 0.6666666667, -0.3333333333},
      {-0.3333333333, -0.3333333333, 0.6666666667}},
     {{1, 0, -0.5, -0.5}, {0, 0.3333333333, -0.5, -0.5}, {-0.5, -0.5, 1, 1}, {-0.5, -0.5, 1, 1}}},
};

template <class X, class R>
struct Member {
  using XT = X;
  using RT = R;
  // The highest code a member handles; code 22 is computed only for double data, so float members
  // stop at 21.
  static constexpr int kLast = std::is_same_v<X, double> ? 22 : 21;
  static int Call(int n, int p, X** x, R** rese, int orientation, int code, int post = 0, int* types = nullptr,
                  double alpha = 1, double k = 1, int gowerOpt = 0, bool tables = false) {
    // The defaults give no post-processing, no type codes, alpha and k of 1, gowerOpt 0 and no
    // tables file.
    return ResemblanceLib(n, p, x, rese, orientation, code, post, types, alpha, k, gowerOpt, tables);
  }
};
using Members = ::testing::Types<Member<double, double>, Member<float, double>, Member<float, float>>;

template <class R>
void ExpectSame(R** a, R** b, int m, const std::string& what) {
  // Exact equality over the full square; NaN compares unequal to itself, so a NaN in both cells is
  // skipped instead of failed.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      if (std::isnan(static_cast<double>(a[i][j])) && std::isnan(static_cast<double>(b[i][j]))) continue;
      EXPECT_EQ(a[i][j], b[i][j]) << what << " cell " << i << "," << j;
    }
}

template <class R>
void ExpectFull(R** a, const Full& e, double tol) {
  // Checks both triangles against e, so a result that was not mirrored into the lower triangle
  // fails.
  for (size_t i = 0; i < e.size(); ++i)
    for (size_t j = 0; j < e.size(); ++j) EXPECT_NEAR(static_cast<double>(a[i][j]), e[i][j], tol) << i << "," << j;
}
}  // namespace

template <class M>
class Dispatcher : public ::testing::Test {};
TYPED_TEST_SUITE(Dispatcher, Members);

TYPED_TEST(Dispatcher, MatchesRInBothOrientations) {
  using M = TypeParam;
  // Float data or results carry about seven digits, hence the looser bound.
  const double tol = std::is_same_v<typename M::RT, float> || std::is_same_v<typename M::XT, float> ? 2e-6 : 1e-9;
  for (const RCase& c : kR) {
    // Skips code 22 for float data.
    if (c.code > M::kLast) continue;
    SCOPED_TRACE(c.code);
    auto x = Matrix<typename M::XT>(kX);
    auto r1 = Filled<typename M::RT>(3, 3, kSentinel);
    // Each call returns 1; orientation 1 compares X's rows, orientation 2 its columns.
    EXPECT_EQ(M::Call(3, 4, x.get(), r1.get(), 1, c.code), 1);
    ExpectFull(r1.get(), c.rows, tol);
    auto r2 = Filled<typename M::RT>(4, 4, kSentinel);
    EXPECT_EQ(M::Call(3, 4, x.get(), r2.get(), 2, c.code), 1);
    ExpectFull(r2.get(), c.cols, tol);
    // These codes leave X as passed; only ordinal Gower ranking writes into it (see
    // GowerRanksReachTheCallersData).
    ExpectMatrix(x.get(), kX);  // X as it was
  }
}

// Orientation 2 is orientation 1 on t(X), for every code (0 and the first
// code past the member's list included) and every post-processing; X comes
// back unchanged. Post-processing squares or roots the upper triangle with
// the diagonal of the plain result before it is mirrored.
TYPED_TEST(Dispatcher, OrientationTwoIsTheTransposedCall) {
  using M = TypeParam;
  using R = typename M::RT;
  // The Gower code needs type codes; four entries cover the three variables of either call.
  std::vector<int> types(4, 3);
  // Runs one past kLast, so codes outside the list are checked too: 0 and kLast + 1.
  for (int code = 0; code <= M::kLast + 1; ++code) {
    // Kept across the post loop: the post-0 pass stores the plain result here, and posts 1 and 2
    // are checked against it, so the order 0, 1, 2 matters.
    auto plain = Filled<R>(4, 4, kSentinel);
    for (int post : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "code " << code << " post " << post);
      auto x = Matrix<typename M::XT>(kX);
      auto xt = Matrix<typename M::XT>(kXt);
      auto a = Filled<R>(4, 4, kSentinel), b = Filled<R>(4, 4, kSentinel);
      // Alpha 2 and k 1 in both calls, so only the orientation and the transposition differ.
      M::Call(3, 4, x.get(), a.get(), 2, code, post, types.data(), 2.0, 1.0);
      M::Call(4, 3, xt.get(), b.get(), 1, code, post, types.data(), 2.0, 1.0);
      ExpectSame(a.get(), b.get(), 4, "orientation 2");
      ExpectMatrix(x.get(), kX);
      if (post == 0) {
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) plain[i][j] = a[i][j];
        continue;
      }
      auto want = Filled<R>(4, 4, kSentinel);
      for (int i = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j)
          want[i][j] = want[j][i] = post == 1 ? plain[i][j] * plain[i][j] : std::sqrt(plain[i][j]);
      ExpectSame(a.get(), want.get(), 4, "post-processing");
    }
  }
}

// Each code equals the measure it names, on X's rows, then mirrored.
TYPED_TEST(Dispatcher, EveryCodeIsItsMeasure) {
  using M = TypeParam;
  using X = typename M::XT;
  using R = typename M::RT;
  using Fn = std::function<void(X**, R**)>;
  constexpr bool doubleData = std::is_same_v<X, double>;
  // Type codes for the Gower member, given identically to the dispatcher and to GowerMVOpt.
  std::vector<int> types = {3, 1, 3, 3};
  // Each code is paired with a direct call to its member, using the alpha 0.5 and gowerOpt 1 that
  // the dispatcher also gets; codes 8, 21 and 22 are checked further down.
  const std::vector<std::pair<int, Fn>> measures = {
      {1, [](X** x, R** r) { CrossProductMV(3, 4, x, r); }},
      {2, [](X** x, R** r) { AbsValFunctionMV(3, 4, x, r); }},
      {3, [](X** x, R** r) { EucliDistMV(3, 4, x, r); }},
      {4, [](X** x, R** r) { MutualInformationMV(3, 4, x, r); }},
      {5, [&](X** x, R** r) { GowerMVOpt(3, 4, types.data(), x, r, nullptr, nullptr, 1); }},
      {6, [](X** x, R** r) { MDISMV(3, 4, x, r, 0); }},
      {7, [](X** x, R** r) {
         // This member takes alpha in the result type, so a float or double 0.5 is chosen to
         // match.
         if constexpr (std::is_same_v<R, float>) MutualEntropyPairwiseMV(3, 4, x, r, 0.5f, 0);
         else MutualEntropyPairwiseMV(3, 4, x, r, 0.5, 0);
       }},
      {9, [](X** x, R** r) { CoheCoefPairwiseMV(3, 4, x, r, 0.5f, 0); }},
      {10, [](X** x, R** r) { QuiSquareMV(3, 4, x, r, 0); }},
      {11, [](X** x, R** r) { Jaccard(3, 4, x, r); }},
      {12, [](X** x, R** r) { SimpleMatching(3, 4, x, r); }},
      {13, [](X** x, R** r) { SokalMichener(3, 4, x, r); }},
      {14, [](X** x, R** r) { Ochiai(3, 4, x, r); }},
      {15, [](X** x, R** r) { Sorensen(3, 4, x, r); }},
      {16, [](X** x, R** r) { MeanSquareContingency(3, 4, x, r); }},
      {19, [](X** x, R** r) { VarnostChodorowski(3, 4, x, r, nullptr, static_cast<X>(0.5)); }},
      {20, [](X** x, R** r) { BrayCurtisMV(3, 4, x, r); }},
  };
  for (const auto& [code, f] : measures) {
    SCOPED_TRACE(code);
    auto x = Matrix<X>(kX);
    auto got = Filled<R>(3, 3, kSentinel), want = Filled<R>(3, 3, kSentinel);
    // Post 0, the type codes, alpha 0.5, k 0.5, gowerOpt 1.
    M::Call(3, 4, x.get(), got.get(), 1, code, 0, types.data(), 0.5, 0.5, 1);
    f(x.get(), want.get());
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j) want[j][i] = want[i][j];
    ExpectSame(got.get(), want.get(), 3, "measure");
  }
  // Code 8 is sqrt(1 - c^2) of code 9's coherence: 0 on the diagonal (c = 1).
  auto x = Matrix<X>(kX);
  auto c8 = Filled<R>(3, 3, kSentinel), c9 = Filled<R>(3, 3, kSentinel);
  // Both codes get alpha 0.5 and no type codes.
  M::Call(3, 4, x.get(), c8.get(), 1, 8, 0, nullptr, 0.5);
  M::Call(3, 4, x.get(), c9.get(), 1, 9, 0, nullptr, 0.5);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(c8[i][j], std::sqrt(R(1) - c9[i][j] * c9[i][j])) << i << "," << j;
  EXPECT_EQ(c8[0][0], R(0));
  // Code 22 is the double member's only; elsewhere it computes nothing.
  auto c22 = Filled<R>(3, 3, kSentinel);
  // A planted 5 in the upper triangle: for float data code 22 leaves it, and symmetrisation still
  // copies it into the lower cell.
  c22[0][1] = 5;
  M::Call(3, 4, x.get(), c22.get(), 1, 22);
  if constexpr (!doubleData) {
    EXPECT_EQ(c22[0][1], R(5));
    EXPECT_EQ(c22[1][0], R(5));
  }
}

// Code 21: 1 - |r| on complete data, 0 for proportional rows, no diagonal.
TYPED_TEST(Dispatcher, SmallerEigenvalueOfCentredRows) {
  using M = TypeParam;
  // Row 2 is twice row 0, so their correlation is 1 and the result 0.
  auto x = Matrix<typename M::XT>({{1, 2, 3, 5}, {2, 1, 4, 4}, {2, 4, 6, 10}});
  auto r = Filled<typename M::RT>(3, 3, kSentinel);
  M::Call(3, 4, x.get(), r.get(), 1, 21);
  // Rows 0 and 1 centre to (-1.75, -0.75, 0.25, 2.25) and (-0.75, -1.75, 1.25, 1.25); r = 5.75 /
  // sqrt(8.75 * 6.75) = 0.7482, so 1 - r = 0.2518.
  EXPECT_NEAR(static_cast<double>(r[0][1]), 0.2518099441, 2e-6);
  EXPECT_EQ(r[1][0], r[0][1]);
  EXPECT_NEAR(static_cast<double>(r[0][2]), 0, 1e-6);
  // The diagonal is never written, not even by symmetrisation.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i][i], typename M::RT(kSentinel));
}

// Post-processing squares (1) or roots (2) the upper triangle with the
// diagonal; codes outside the list leave the upper triangle alone, but the
// lower one is always overwritten by it.
TYPED_TEST(Dispatcher, PostProcessingAndSymmetrisation) {
  using M = TypeParam;
  using R = typename M::RT;
  auto x = Matrix<typename M::XT>(kX);
  auto sq = Filled<R>(3, 3, kSentinel), root = Filled<R>(3, 3, kSentinel);
  // Code 3 with post 1 squares the Euclidean distances 2, 3.162 and 2.449 to 4, 10 and 6.
  M::Call(3, 4, x.get(), sq.get(), 1, 3, 1);
  M::Call(3, 4, x.get(), root.get(), 1, 3, 2);
  ExpectFull(sq.get(), {{0, 4, 10}, {4, 0, 6}, {10, 6, 0}}, 1e-5);
  ExpectFull(root.get(), {{0, std::sqrt(2.0), std::sqrt(3.16227766)}, {std::sqrt(2.0), 0, std::sqrt(2.449489743)},
                          {std::sqrt(3.16227766), std::sqrt(2.449489743), 0}},
             1e-6);
  auto c1 = Filled<R>(3, 3, kSentinel);
  // Code 1 has a nonzero diagonal (14), so rooting it shows that post-processing reaches the
  // diagonal.
  M::Call(3, 4, x.get(), c1.get(), 1, 1, 2);
  EXPECT_NEAR(static_cast<double>(c1[0][0]), std::sqrt(14.0), 1e-6);  // the diagonal too
  // Unknown codes, negative ones included, compute nothing yet still return 1.
  for (int code : {0, M::kLast + 1, -3}) {
    auto r = Matrix<R>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_EQ(M::Call(3, 4, x.get(), r.get(), 1, code), 1);
    // The lower triangle takes the upper one: 4, 7 and 8 become 2, 3 and 6.
    ExpectMatrix(r.get(), {{1, 2, 3}, {2, 5, 6}, {3, 6, 9}});
    M::Call(3, 4, x.get(), r.get(), 1, code, 1);
    // Post 1 squares every upper cell and the diagonal of what the previous call left, then
    // mirrors them.
    ExpectMatrix(r.get(), {{1, 4, 9}, {4, 25, 36}, {9, 36, 81}});
  }
}

// Gower: ordinal columns become midranks in the caller's X in both
// orientations; without type codes nothing is computed.
TYPED_TEST(Dispatcher, GowerRanksReachTheCallersData) {
  using M = TypeParam;
  using R = typename M::RT;
  // Type 4 marks column 0 as ordinal; the other columns are type 3.
  std::vector<int> types = {4, 3, 3};
  auto x = Matrix<typename M::XT>({{5, 1, 2}, {9, 2, 2}, {5, 3, 0}});
  auto r = Filled<R>(3, 3, kSentinel);
  M::Call(3, 3, x.get(), r.get(), 1, 5, 0, types.data());
  // Column 0 (5, 9, 5) is replaced in X by its midranks (1.5, 3, 1.5).
  ExpectRow(&x[0][0], {1.5});
  ExpectRow(&x[1][0], {3});
  // An object compared with itself gives similarity 1.
  EXPECT_EQ(r[0][0], R(1));
  auto xt = Matrix<typename M::XT>({{5, 9, 5}, {1, 2, 3}, {2, 2, 0}});
  M::Call(3, 3, xt.get(), r.get(), 2, 5, 0, types.data());
  // In orientation 2 the same variable is row 0 of xt and is ranked there; the other rows stay.
  ExpectMatrix(xt.get(), {{1.5, 3, 1.5}, {1, 2, 3}, {2, 2, 0}});
  auto untouched = Filled<R>(3, 3, kSentinel);
  // Without type codes, code 5 leaves the sentinel in place.
  M::Call(3, 3, x.get(), untouched.get(), 1, 5);
  EXPECT_EQ(untouched[0][1], R(kSentinel));
}

TEST(DispatcherDouble, WorkspaceFormAllocatesNothingAndAgrees) {
  // A missing cell in row 1 sends the calls down the missing-value path, both with and without the
  // workspace.
  auto x = Matrix<double>({{1, 0, 2, 3}, {0, 1, kMv, 2}, {2, 1, 0, 1}});
  OwnedMatrix<double> work(3, 4);
  for (int code : {2, 3, 18, 21}) {
    SCOPED_TRACE(code);
    auto a = Filled<double>(3, 3, kSentinel), b = Filled<double>(3, 3, kSentinel);
    // The trailing argument passes the 3 by 4 workspace; the call without it must give identical
    // bits.
    ResemblanceLib(3, 4, x.get(), a.get(), 1, code, 0, nullptr, 0, 0, 0, false, work.get());
    ResemblanceLib(3, 4, x.get(), b.get(), 1, code, 0, nullptr, 0, 0, 0, false);
    ExpectSame(a.get(), b.get(), 3, "workspace");
  }
  auto y = Matrix<double>(kX);
  auto c = Filled<double>(3, 3, kSentinel);
  // The same workspace, reused on complete data, still reproduces R's code-18 chord distances.
  ResemblanceLib(3, 4, y.get(), c.get(), 1, 18, 0, nullptr, 0, 0, 0, false, work.get());
  ExpectFull(c.get(), kR[4].rows, 1e-9);
  // The short member is the full one with post-processing 0.
  auto s = Filled<double>(3, 3, kSentinel);
  // Without the post argument, types directly follows the code; the result equals post 0, here
  // code 3's Euclidean rows.
  EXPECT_EQ(ResemblanceLib(3, 4, y.get(), s.get(), 1, 3, nullptr, 0, 0, 0, false), 1);
  ExpectFull(s.get(), kR[2].rows, 1e-9);
  auto sf = Filled<float>(3, 3, kSentinel);
  auto yf = Matrix<float>(kX);
  // Float data into a float result, code 2.
  ResemblanceLib(3, 4, yf.get(), sf.get(), 1, 2, nullptr, 0, 0, 0, false);
  ExpectFull(sf.get(), kR[1].rows, 1e-6);
  auto sd = Filled<double>(3, 3, kSentinel);
  // Float data into a double result, code 20.
  ResemblanceLib(3, 4, yf.get(), sd.get(), 1, 20, nullptr, 0, 0, 0, false);
  ExpectFull(sd.get(), kR[5].rows, 1e-6);
}

TEST(DispatcherOld, CodesOneToTwentyWithTheOlderGower) {
  // Column 0 is ordinal (type 4).
  std::vector<int> types = {4, 3, 3, 3};
  for (int code = 0; code <= 22; ++code) {
    SCOPED_TRACE(code);
    auto x = Matrix<float>(kX), y = Matrix<float>(kX);
    auto a = Filled<float>(3, 3, kSentinel), b = Filled<float>(3, 3, kSentinel);
    // The older form takes no post-processing argument; alpha 2 and k 1 match the newer call.
    ResemblanceLibOld(3, 4, x.get(), a.get(), 1, code, types.data(), 2.0, 1.0, 0);
    if (code == 5) {
      GowerMV(3, 4, types.data(), y.get(), b.get(), nullptr, nullptr);  // the ordinal column is not ranked
      for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) b[j][i] = b[i][j];
    } else if (code <= 20) {
      ResemblanceLib(3, 4, y.get(), b.get(), 1, code, types.data(), 2.0, 1.0, 0, false);
    }
    ExpectSame(a.get(), b.get(), 3, "older form");
    // X is unchanged after every code, code 5 included.
    ExpectMatrix(x.get(), kX);
  }
}

TEST(DispatcherTriplets, CodeSevenAndItsPermutations) {
  auto x = Matrix<float>({{1, 1, 2, 2, 3, 1, 2, 3, 3, 1}, {1, 2, 2, 2, 1, 1, 2, 1, 1, 2}, {1, 1, 2, 1, 2, 2, 1, 1, 2, 2}});
  // A 3 by 3 by 3 cube, released with free3D.
  float*** c = dim3<float>(3, 3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j][k] = kSentinel;
  // Orientation 1, code 7, alpha 1; the call returns 1.
  EXPECT_EQ(ResemblanceLibTriplets(3, 10, x.get(), c, 1, 7, nullptr, 1.0, false), 1);
  const float v = c[0][1][2];
  EXPECT_NEAR(v, -2.013551355e-02, 2e-7);
  // The value for (0,1,2) is copied into all five other permutations.
  for (float w : {c[0][2][1], c[1][0][2], c[1][2][0], c[2][0][1], c[2][1][0]}) EXPECT_EQ(w, v);
  EXPECT_NE(c[0][0][1], kSentinel);  // i <= j <= k written by the measure
  EXPECT_EQ(c[0][1][0], kSentinel);  // repeated indices are not copied
  EXPECT_EQ(c[1][0][0], kSentinel);
  free3D(c, 3, 3);
  // Orientation 2 on t(X), the double twin, and codes other than 7.
  OwnedMatrix<double> xt(10, 3);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 10; ++k) xt[k][i] = x[i][k];
  double*** e = dim3<double>(3, 3, 3);
  // Orientation 2 on the transposed double data compares the same three rows of x, but alpha 0.5
  // gives a value different from the float call's.
  ResemblanceLibTriplets(10, 3, xt.get(), e, 2, 7, nullptr, 0.5, false);
  // This cell is a permutation of (0,1,2), so the copying also holds in orientation 2.
  EXPECT_NEAR(e[2][1][0], -2.985199286e-02, 1e-9);
  // X as it was: xt[9][2] is x[2][9] = 2.
  EXPECT_EQ(xt[9][2], 2);
  e[0][1][2] = 7;
  ResemblanceLibTriplets(10, 3, xt.get(), e, 2, 6, nullptr, 0.5, false);
  // Code 6 has no three-way form: the planted 7 survives.
  EXPECT_EQ(e[0][1][2], 7);
  free3D(e, 3, 3);
}

namespace {
// Runs in a fresh temporary folder, where the tables files are written.
class DispatcherTables : public testing::Test {
 protected:
  static std::string ReadFile(const std::string& name) { return test_common::ReadWholeFile(name); }
  static void WriteFile(const std::string& name, const std::string& text) { test_common::WriteWholeFile(name, text); }
  // Created for each test, so each test starts without a Tables.txt left by an earlier one.
  test_common::TempFolder folder_;
};
}  // namespace

TEST_F(DispatcherTables, TableFlagReachesTheNominalMeasures) {
  auto x = Matrix<double>({{3, 1, 3, 2}, {1, 1, 2, 2}});
  auto r = Filled<double>(2, 2, kSentinel);
  // Code 10 with the tables flag set writes each pair's contingency table to Tables.txt.
  ResemblanceLib(2, 4, x.get(), r.get(), 1, 10, 0, nullptr, 0, 0, 0, true);
  // Row 0 (3,1,3,2) against row 1 (1,1,2,2) pairs as (3,1), (1,1), (3,2), (2,2); states appear in
  // first-seen order, so state 3 counts 1 and 1, state 1 counts 1 and 0, and state 2 counts 0 and
  // 1.
  const std::string pair12 =
      "\nContingency table var.1 x var.2:\nRow states (3): 3\t1\t2\t\nColumn states (2): 1\t2\t\n1\t1\t\n1\t0\t\n0\t1\t\n";
  EXPECT_NE(ReadFile("Tables.txt").find(pair12), std::string::npos);
  // Pearson's chi-square of that table: expected counts 1, 1 and four of 0.5 give 0 + 0 + 4 * 0.25
  // / 0.5 = 2, mirrored into [1][0].
  EXPECT_EQ(r[1][0], 2);
  auto f = Matrix<float>({{3, 1, 3, 2}, {1, 1, 2, 2}});
  auto rf = Filled<float>(2, 2, kSentinel);
  // Emptied so that only the older form's output is seen.
  WriteFile("Tables.txt", "");
  // With 2 as its last argument the older form writes no tables; with 1 it writes the same block.
  ResemblanceLibOld(2, 4, f.get(), rf.get(), 1, 10, nullptr, 0, 0, 2);
  EXPECT_EQ(ReadFile("Tables.txt"), "");
  ResemblanceLibOld(2, 4, f.get(), rf.get(), 1, 10, nullptr, 0, 0, 1);
  EXPECT_NE(ReadFile("Tables.txt").find(pair12), std::string::npos);
}

}  // namespace resemblance_dispatcher_test
