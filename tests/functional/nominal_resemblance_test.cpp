// Nominal resemblance between communities; reference values from vegan and
// base R in tests/reference/functional_nominal_resemblance.R.
#include "functional/nominal_resemblance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "functional/trait_hierarchy.hpp"
#include "resemblance/fixtures.hpp"

namespace functional_nominal_resemblance_test {

using namespace rtest;

namespace {

using Opt = CommunityResemblanceOption;
// Sentinel fill value for the output matrices: any cell that still holds it after a call was never
// written by the function under test.
constexpr double kUnset = 77;

// Casts a raw option code to the enum, so that codes outside the listed options, such as 0 and 11,
// can be passed as well.
Opt O(int code) { return static_cast<Opt>(code); }
// The tables are float: results agree with the references to float precision.
void ExpectFloat(double actual, double expected, const char* what = "") {
  ExpectValue(static_cast<float>(actual), expected, what);
}

// Options 5 and 10 deliver their result in R2, and every other option delivers it in R. Result::Of
// uses this to pick the matrix a case checks.
bool InR2(int option) { return option == 5 || option == 10; }

// The rows (1,2,0,3), (2,0,1,1), (0,1,1,0) with their totals.
OwnedMatrix<float> X3() { return Matrix<float>({{1, 2, 0, 3}, {2, 0, 1, 1}, {0, 1, 1, 0}}); }
// Row sums of X as an n×1 column, passed to the functions as marg. For X3 the totals are 6, 4 and
// 2.
OwnedMatrix<float> Totals(float** X, int n, int m) {
  OwnedMatrix<float> t(n, 1);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < m; ++k) t[i][0] += X[i][k];
  return t;
}

// Both outputs are kept because the dispatchers always receive R and R2, even though each option
// fills only one of them.
struct Result {
  OwnedMatrix<double> R, R2;
  double** Of(int option) const { return InR2(option) ? R2.get() : R.get(); }
};

// A negative step runs the full dispatcher over every pair. Otherwise the neighbour variant runs,
// which visits only the pairs (i, i + step). The flag argument is 0. X is passed by pointer and
// may be rewritten (options 7 and 9 divide its rows), so callers build a fresh table for each
// call.
Result Dispatch(float** X, int n, int m, double d1, double d2, int option, int step = -1) {
  Result r{Filled<double>(n, n, kUnset), Filled<double>(n, n, kUnset)};
  auto marg = Totals(X, n, m);
  if (step < 0) NominalRese(n, m, X, r.R.get(), r.R2.get(), marg.get(), d1, d2, 0, O(option));
  else NominalReseNeighbours(n, m, X, r.R.get(), r.R2.get(), marg.get(), d1, d2, 0, O(option), step);
  return r;
}

}  // namespace

// Options 3 and 6 scale with d1. For cell (0,1), 5 at d1 = 1 becomes 5/3 ≈ 1.667 at d1 = 3, and 10
// becomes 10/3 ≈ 3.333.
TEST(NominalRese, TheTenFunctions) {
  // d1 = 1, d2 = m = 4; the cells (0,1), (0,2), (1,2).
  struct Case {
    int option;
    double d1;
    std::vector<double> cells;
    std::vector<double> diagonal;  // empty: not checked
  };
  const Case cases[] = {
      {1, 1, {2.772588722, 3.63563494, 2.772588722}, {0, 0, 0}},
      {2, 1, {2.571233587, 2.589138652, 2.432790649}, {0, 0, 0}},
      {3, 1, {5, 2, 1}, {14, 6, 2}},
      {4, 1, {-1, -1, -1}, {5, 2, 1}},
      {5, 1, {-0.316227766, -0.4472135955, -0.7071067812}, {1, 1, 1}},
      {6, 1, {10, 12, 6}, {0, 0, 0}},
      {7, 1, {0.3472222222, 0.5555555556, 0.625}, {0, 0, 0}},
      {8, 1, {6, 6, 4}, {0, 0, 0}},
      {9, 1, {1.166666667, 1.333333333, 1.5}, {0, 0, 0}},
      {10, 1, {0.9089105488, 1.244071054, 1.422649731}, {0, 0, 0}},
      // d1 = 3 scales options 3, 4 and 6; option 10 keeps its values.
      {3, 3, {1.666666667, 0.6666666667, 0.3333333333}, {}},
      {4, 3, {-4.333333333, -2.333333333, -1.666666667}, {}},
      {6, 3, {3.333333333, 4, 2}, {}},
      {10, 3, {0.9089105488, 1.244071054, 1.422649731}, {0, 0, 0}},
  };
  // The table is rebuilt for each case because some options rewrite it.
  for (const Case& c : cases) {
    auto X = X3();
    Result r = Dispatch(X.get(), 3, 4, c.d1, 4, c.option);
    double** M = r.Of(c.option);
    const std::string what = "option " + std::to_string(c.option);
    ExpectFloat(M[0][1], c.cells[0], what.c_str());
    ExpectFloat(M[0][2], c.cells[1], what.c_str());
    ExpectFloat(M[1][2], c.cells[2], what.c_str());
    for (std::size_t i = 0; i < c.diagonal.size(); ++i) ExpectFloat(M[i][i], c.diagonal[i], what.c_str());
    // Each function writes only the upper triangle and the diagonal.
    EXPECT_EQ(M[1][0], kUnset) << what;  // lower triangle untouched
  }
}

// Unlisted options must leave both matrices and the table as they were.
TEST(NominalRese, OptionsOutsideTheListAndTheTotalsDivergenceReused) {
  for (int option : {0, 11}) {
    auto X = X3();
    Result r = Dispatch(X.get(), 3, 4, 1, 4, option);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(r.R[i][j] + r.R2[i][j], 2 * kUnset);
    EXPECT_EQ(X[0][3], 3.0f);
  }
  // flag 1: R2 is taken as it stands (here 0), so option 2 gives option 1.
  auto X = X3();
  auto marg = Totals(X.get(), 3, 4);
  auto R = Filled<double>(3, 3, kUnset), R2 = Filled<double>(3, 3, 0);
  // With flag 1, R2 holds zeros and is not overwritten. R[0][2] therefore gets option 1's value
  // for cell (0,2).
  NominalRese(3, 4, X.get(), R.get(), R2.get(), marg.get(), 1, 4, 1, Opt::kInformationMutual);
  ExpectFloat(R[0][2], 3.63563494);
  EXPECT_EQ(R2[0][2], 0.0);
}

TEST(NominalRese, EmptyCommunitiesAndZeroDivisors) {
  // Options 7 and 9 divide the rows by their totals: an empty row by 1.
  for (int option : {7, 9}) {
    // Row (1,1) has total 2 and becomes (0.5, 0.5). Row (0,0) has total 0, is divided by 1 instead
    // and stays at zero.
    auto X = Matrix<float>({{1, 1}, {0, 0}});
    Result r = Dispatch(X.get(), 2, 2, 1, 2, option);
    ExpectMatrix(X.get(), {{0.5, 0.5}, {0, 0}});
    ExpectFloat(r.R[0][1], option == 7 ? 0.5 : 1.0);
  }
  // A divisor of 0 counts as 1.
  for (int option : {3, 4, 6}) {
    auto X = X3();
    // Each run gets its own copy of X3 so that the two results are computed from the same table.
    Result zero = Dispatch(X.get(), 3, 4, 0, 0, option);
    auto Y = X3();
    Result one = Dispatch(Y.get(), 3, 4, 1, 1, option);
    for (int i = 0; i < 3; ++i)
      for (int j = i; j < 3; ++j) EXPECT_EQ(zero.R[i][j], one.R[i][j]) << option;
  }
  // The expected values fix the rule: d2 is the product of the counts, 2·3·4 = 24, and d1 runs 1,
  // 4, 12. With a count of 0, {2,0,4} gives d1 = {1,4,4} and d2 = 8, so the zero level adds no
  // factor.
  ReseDivisors d = LevelDivisors(3, std::vector<int>{2, 3, 4}.data());
  EXPECT_EQ(d.d1, (std::vector<double>{1, 4, 12}));
  EXPECT_EQ(d.d2, 24.0);
  d = LevelDivisors(3, std::vector<int>{2, 0, 4}.data());
  EXPECT_EQ(d.d1, (std::vector<double>{1, 4, 4}));
  EXPECT_EQ(d.d2, 8.0);
}

// A fourth row is added so that steps 1 to 3 each have at least one pair.
TEST(NominalReseNeighbours, EqualsTheFullDispatcherOnEveryStepCell) {
  // Four communities; d1 = 3 and d2 = 4 so that every scaling shows.
  const std::initializer_list<std::initializer_list<double>> rows = {
      {1, 2, 0, 3}, {2, 0, 1, 1}, {0, 1, 1, 0}, {4, 1, 0, 2}};
  for (int option = 1; option <= 10; ++option) {
    auto Xf = Matrix<float>(rows);
    // The full run uses its own table, Xf, because options 7 and 9 change the table they are
    // given.
    Result full = Dispatch(Xf.get(), 4, 4, 3, 4, option);
    for (int step : {1, 2, 3}) {
      auto Xn = Matrix<float>(rows);
      Result near = Dispatch(Xn.get(), 4, 4, 3, 4, option, step);
      const std::string what = "option " + std::to_string(option) + " step " + std::to_string(step);
      // Only cells whose column, i + step, is still inside the 4×4 matrix are compared.
      for (int i = 0; i + step < 4; ++i)
        EXPECT_NEAR(near.Of(option)[i][i + step], full.Of(option)[i][i + step], 1e-12) << what;
      if (option == 6) {  // only the step cells are written
        for (int i = 0; i < 4; ++i) {
          for (int j = 0; j < 4; ++j) {
            if (j != i + step) {
              EXPECT_EQ(near.R[i][j], kUnset) << what;
            }
          }
        }
      }
      // The neighbour variant of option 10 sets the R2 diagonal to 0.
      if (option == 10) {
        for (int i = 0; i < 4; ++i) {
          EXPECT_EQ(near.R2[i][i], 0.0) << what;
        }
      }
    }
  }
  auto X = X3();
  // With three communities, a step of 3 leaves no pair to visit, so nothing is written.
  Result none = Dispatch(X.get(), 3, 4, 1, 4, 6, 3);  // no pair three apart
  EXPECT_EQ(none.R[0][2], kUnset);
}

// Option 6 gives 0 on the diagonal and option 3 gives 1.
TEST(PairFuzzyRese, EachPairAdjustedOverItsOwnTypes) {
  // S: s01 = s02 = 0.5, s12 = 0.2; rows (1,0,0), (0,1,0), (0,0,2).
  auto S = Matrix<double>({{1, 0.5, 0.5}, {0.5, 1, 0.2}, {0.5, 0.2, 1}});
  struct Case {
    int option;
    double c01, c02, c12, c00;
  };
  const Case cases[] = {{6, 0.2222222222, 1, 2.5, 0}, {3, 0.4444444444, 0.8888888889, 0.5555555556, 1}};
  for (const Case& c : cases) {
    auto X = Matrix<float>({{1, 0, 0}, {0, 1, 0}, {0, 0, 2}});
    auto marg = Totals(X.get(), 3, 3);
    auto R = Filled<double>(3, 3, kUnset), R2 = Filled<double>(3, 3, kUnset);
    PairFuzzyRese(3, 3, X.get(), R.get(), R2.get(), marg.get(), 1, 3, S.get(), 0, O(c.option));
    ExpectFloat(R[0][1], c.c01);
    ExpectFloat(R[0][2], c.c02);
    ExpectFloat(R[1][2], c.c12);
    ExpectFloat(R[0][0], c.c00);
    EXPECT_EQ(R[1][0], kUnset);
    // PairFuzzyRese leaves the table unchanged.
    ExpectMatrix(X.get(), {{1, 0, 0}, {0, 1, 0}, {0, 0, 2}});  // the table is not changed
    auto Rn = Filled<double>(3, 3, kUnset), R2n = Filled<double>(3, 3, kUnset);
    // With step 1, only the cells (0,1) and (1,2) are written: neither (0,2) nor the diagonal.
    PairFuzzyReseNeighbours(3, 3, X.get(), Rn.get(), R2n.get(), marg.get(), 1, 3, S.get(), 0, O(c.option), 1);
    ExpectFloat(Rn[0][1], c.c01);
    ExpectFloat(Rn[1][2], c.c12);
    EXPECT_EQ(Rn[0][2], kUnset);
    EXPECT_EQ(Rn[0][0], kUnset);
  }
}

namespace {

// The hierarchy of codes 0101, 0102, 0102 (two nominal traits of 2 and 3
// states) over two communities: level-1 tables (1,2), (0,4); level 2: 3, 4.
struct ReseFixture {
  // rows holds pointers into the strings of text, so text must stay alive as long as rows. For
  // each of the two levels, S is sized by that level's type count, and R and R2 are 2×2 matrices
  // filled with kUnset. The raw-pointer vectors sv, rv and r2v provide the per-level arrays that
  // Rese takes.
  ReseFixture() {
    for (std::string& s : text) rows.push_back(s.data());
    h = Hierarchy(2, 2, 2, 3, rows.data(), W.get());
    for (int L = 0; L < 2; ++L) {
      S.emplace_back(h.types(L), h.types(L));
      R.push_back(Filled<double>(2, 2, kUnset));
      R2.push_back(Filled<double>(2, 2, kUnset));
      sv.push_back(S.back().get());
      rv.push_back(R.back().get());
      r2v.push_back(R2.back().get());
    }
  }
  // A negative step runs Rese over every pair at every level. Otherwise ReseNeighbours runs with
  // that step.
  void Run(const NominalReseSettings& s, int step = -1) {
    TraitCodingView traits{2, states, types, ranges, weights};
    if (step < 0) Rese(2, h.levelCodes(), h.typeCounts(), sv.data(), h.tables(), marg.get(), rv.data(), r2v.data(), s, traits);
    else ReseNeighbours(2, h.levelCodes(), h.typeCounts(), sv.data(), h.tables(), marg.get(), rv.data(), r2v.data(), s,
                        traits, step);
  }
  std::vector<std::string> text{"0101", "0102", "0102"};
  std::vector<char*> rows;
  // One row per code, with its weight in the two communities. Codes 0101 and 0102 give level-1
  // tables (1, 2+0) = (1,2) and (0, 1+3) = (0,4), with totals 3 and 4.
  OwnedMatrix<float> W = Matrix<float>({{1, 0}, {2, 1}, {0, 3}});
  TraitHierarchy h;
  int states[2] = {2, 3}, types[2] = {2, 2};
  float ranges[2] = {0, 0}, weights[2] = {1, 1};
  // The totals start at the sentinel, so the checks below show that Rese writes them as 3 and 4.
  OwnedMatrix<float> marg = Filled<float>(2, 1, kUnset);
  std::vector<OwnedMatrix<double>> S, R, R2;
  std::vector<double**> sv, rv, r2v;
};

}  // namespace

// Crisp level 1 gives (1-0)² + (2-4)² = 5. Level 2 gives (3-4)² / 3 = 1/3. When the run is not
// hierarchical, level 2 stays unset.
TEST(Rese, EveryLevelCrispAndFuzzy) {
  struct Case {
    FuzzyMode mode;
    float fuzziness;
    bool hierarchical;
    double level1, level2;  // option 6, cell (0,1); level 2 divides by d1 = 3
  };
  const Case cases[] = {
      {FuzzyMode::kCrisp, 1, true, 5, 1.0 / 3},
      {FuzzyMode::kCrisp, 1, false, 5, kUnset},
      {FuzzyMode::kBelonging, 1, true, 5, 1.0 / 3},  // tables used as they are
      {FuzzyMode::kGlobal, 1, true, 1, 1.0 / 3},
      {FuzzyMode::kGlobal, 0.5f, true, 2.12, 1.0 / 3},
      {FuzzyMode::kPairwise, 1, true, 1, 1.0 / 3},
  };
  for (const Case& c : cases) {
    ReseFixture f;
    NominalReseSettings s;
    s.option = Opt::kEuclidean;
    s.fuzzy.mode = c.mode;
    s.fuzzy.fuzziness = c.fuzziness;
    s.fuzzy.hierarchical = c.hierarchical;
    f.Run(s);
    const std::string what = "fuzzy " + std::to_string(OptionCode(c.mode));
    ExpectFloat(f.R[0][0][1], c.level1, what.c_str());
    ExpectFloat(f.R[1][0][1], c.level2, what.c_str());
    EXPECT_EQ(f.marg[0][0], 3.0f);
    EXPECT_EQ(f.marg[1][0], 4.0f);
  }
}

TEST(Rese, MutualInformationReusesTheTotalsOfLevelOne) {
  // Level 2 holds one type: the divergence of the tables equals that of the
  // totals, so the mutual information is 0; R2[1] is never written.
  ReseFixture f;
  NominalReseSettings s;
  s.option = Opt::kInformationMutual;
  f.Run(s);
  EXPECT_NEAR(f.R[1][0][1], 0, 1e-6);
  EXPECT_EQ(f.R2[1][0][1], kUnset);
  // This is the level-1 divergence of the totals (3, 4) against their mean of 7/2 each, and level
  // 2 reuses it.
  ExpectFloat(f.R2[0][0][1], 3 * std::log(6.0 / 7) + 4 * std::log(8.0 / 7));
}

TEST(ReseNeighbours, DivisorsFollowThePooling) {
  for (OtuPooling pooling : {OtuPooling::kMonothetic, OtuPooling::kPolythetic}) {
    ReseFixture f;
    NominalReseSettings s;
    s.pooling = pooling;
    f.Run(s, 1);
    ExpectFloat(f.R[0][0][1], 5.0);
    // Level 2's squared difference of 1 is divided by 3 under monothetic pooling and by 1 under
    // polythetic pooling.
    ExpectFloat(f.R[1][0][1], pooling == OtuPooling::kPolythetic ? 1.0 : 1.0 / 3);
  }
}

}  // namespace functional_nominal_resemblance_test
