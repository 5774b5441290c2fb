// Bayesian probabilities of group membership. Reference values:
// tests/reference/numeric_bayes.py (numpy, double precision) and the hand
// values 2 - sqrt 2, sqrt 2 - 1 of the one-variable case.
#include "base/missing.hpp"
#include "numeric/bayes.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "base/arrays.hpp"
#include "matrix_fixture.hpp"

namespace numeric_bayes_test {

namespace {


// Training set: group 1 = objects 1-3, group 2 = objects 4-5.
OwnedMatrix<float> Membership() { return MakeMatrix<float>(2, 5, {1, 1, 1, 0, 0, 0, 0, 0, 1, 1}); }
OwnedMatrix<float> Data() { return MakeMatrix<float>(2, 5, {1, 2, 1, 2, 1, 1, 1, 2, 2, 2}); }

struct NewObject {
  const char* name;
  float v1, v2;
  double cont1, cont2;  // BayesCont (and BayesRaw)
  double bayes1, bayes2;
};

const NewObject kNewObjects[] = {
    {"(1,2)", 1, 2, 0.42650613, 0.57349387, 0.4, 0.6},
    {"(2,2)", 2, 2, 0.27105675, 0.72894325, 0.25, 0.75},
    {"(1,1) seen only in group 1", 1, 1, 1.0, 7.90303769e-39, 1.0, 0.0},
    {"(3,2) above the states", 3, 2, 0.35805809, 0.64194191, kNaN, kNaN},
    {"(-999,2) missing", -999, 2, 0.35805809, 0.64194191, 1.0 / 3, 2.0 / 3},
    {"(NaN,2) missing", std::numeric_limits<float>::quiet_NaN(), 2, 0.35805809, 0.64194191, 1.0 / 3, 2.0 / 3},
    {"(0.5,2) below 1", 0.5f, 2, 0.35805809, 0.64194191, 1.0 / 3, 2.0 / 3},
    {"(3e9,2) outside int", 3e9f, 2, 0.35805809, 0.64194191, 1.0 / 3, 2.0 / 3},
};

// A probability against its reference: NaN for NaN, a tiny reference within
// a thousandth of itself (single-precision subnormals lose digits), others
// within tol relative.
void ExpectProbability(double got, double want, double tol, const char* what) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
  } else if (want != 0 && std::fabs(want) < 1e-30) {
    EXPECT_NEAR(got, want, want * 1e-3) << what;
  } else {
    EXPECT_NEAR(got, want, tol * std::max(1.0, std::fabs(want))) << what;
  }
}

enum class Routine { kRaw, kCont, kBayes };

template <class R>
OwnedMatrix<R> Classify(Routine routine, int G, int V, int N, float** membership, float** data, int T,
                        float** newData) {
  OwnedMatrix<R> result(G, T);
  switch (routine) {
    case Routine::kRaw:
      BayesRaw(G, V, N, membership, data, T, newData, result.get());
      break;
    case Routine::kBayes:
      Bayes(G, V, N, membership, data, T, newData, result.get());
      break;
    case Routine::kCont:
      ADD_FAILURE() << "BayesCont takes counts";
      break;
  }
  return result;
}

template <class R>
void CheckNewObjects(double tol) {
  const int T = static_cast<int>(std::size(kNewObjects));
  OwnedMatrix<float> newData(2, T);
  for (int t = 0; t < T; ++t) {
    newData[0][t] = kNewObjects[t].v1;
    newData[1][t] = kNewObjects[t].v2;
  }
  OwnedMatrix<float> m = Membership(), d = Data();
  OwnedMatrix<R> raw = Classify<R>(Routine::kRaw, 2, 2, 5, m, d, T, newData);
  OwnedMatrix<R> bayes = Classify<R>(Routine::kBayes, 2, 2, 5, m, d, T, newData);
  for (int t = 0; t < T; ++t) {
    const NewObject& o = kNewObjects[t];
    SCOPED_TRACE(o.name);
    ExpectProbability(raw[0][t], o.cont1, tol, "BayesRaw group 1");
    ExpectProbability(raw[1][t], o.cont2, tol, "BayesRaw group 2");
    ExpectProbability(bayes[0][t], o.bayes1, tol, "Bayes group 1");
    ExpectProbability(bayes[1][t], o.bayes2, tol, "Bayes group 2");
  }
}

TEST(Bayes, NewObjectsAgainstNumpyBothPrecisions) {
  CheckNewObjects<float>(2e-6);
  CheckNewObjects<double>(1e-6);
}

// The counts of the training set above, by hand: counts[v][g][s].
struct Counts {
  Counts() : t(dim3<float>(2, 2, 2)) {
    const float c[2][2][2] = {{{2, 1}, {1, 1}}, {{2, 1}, {0, 2}}};
    for (int v = 0; v < 2; ++v)
      for (int g = 0; g < 2; ++g)
        for (int s = 0; s < 2; ++s) t[v][g][s] = c[v][g][s];
  }
  ~Counts() { free3D(t, 2, 2); }
  float*** t;
};

template <class R>
void CheckCountTable(double tol) {
  Counts counts;
  int nStates[2] = {2, 2};
  const int T = static_cast<int>(std::size(kNewObjects));
  OwnedMatrix<float> newData(2, T);
  for (int t = 0; t < T; ++t) {
    newData[0][t] = kNewObjects[t].v1;
    newData[1][t] = kNewObjects[t].v2;
  }
  OwnedMatrix<R> result(2, T);
  BayesCont(2, 2, 12345, T, nStates, counts.t, newData, result.get());
  for (int t = 0; t < T; ++t) {
    SCOPED_TRACE(kNewObjects[t].name);
    ExpectProbability(result[0][t], kNewObjects[t].cont1, tol, "group 1");
    ExpectProbability(result[1][t], kNewObjects[t].cont2, tol, "group 2");
  }
}

TEST(Bayes, CountTableGivesTheRawRoutineValues) {
  CheckCountTable<float>(2e-6);
  CheckCountTable<double>(1e-6);
}

// One variable, groups of two: group 1 shows state 1 twice, group 2 states
// 1 and 2; the new object has state 1.
template <class R>
void CheckOneVariable(double tol) {
  OwnedMatrix<float> m = MakeMatrix<float>(2, 4, {1, 1, 0, 0, 0, 0, 1, 1});
  OwnedMatrix<float> d = MakeMatrix<float>(1, 4, {1, 1, 1, 2});
  OwnedMatrix<float> x = MakeMatrix<float>(1, 1, {1});
  OwnedMatrix<R> raw = Classify<R>(Routine::kRaw, 2, 1, 4, m, d, 1, x);
  OwnedMatrix<R> bayes = Classify<R>(Routine::kBayes, 2, 1, 4, m, d, 1, x);
  ExpectProbability(raw[0][0], 2 - std::sqrt(2.0), tol, "BayesRaw group 1");
  ExpectProbability(raw[1][0], std::sqrt(2.0) - 1, tol, "BayesRaw group 2");
  ExpectProbability(bayes[0][0], 2.0 / 3, tol, "Bayes group 1");
  ExpectProbability(bayes[1][0], 1.0 / 3, tol, "Bayes group 2");
}

TEST(Bayes, OneVariableByHand) {
  CheckOneVariable<float>(1e-6);
  CheckOneVariable<double>(1e-6);
}

// A training state that is missing or unusable leaves that object out of the
// counts of that variable only: the result equals BayesCont on the counts
// made by hand without it.
template <class R>
void CheckMissingTrainingState(float bad, double tol) {
  // A sixth object in group 1: missing on variable 1, state 2 on variable 2.
  OwnedMatrix<float> m = MakeMatrix<float>(2, 6, {1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0});
  OwnedMatrix<float> d = MakeMatrix<float>(2, 6, {1, 2, 1, 2, 1, 0, 1, 1, 2, 2, 2, 2});
  d[0][5] = bad;
  OwnedMatrix<float> x = MakeMatrix<float>(2, 3, {1, 2, 1, 2, 2, 1});
  OwnedMatrix<R> raw = Classify<R>(Routine::kRaw, 2, 2, 6, m, d, 3, x);

  Counts counts;
  counts.t[1][0][1] += 1;  // the sixth object counts on variable 2 only
  int nStates[2] = {2, 2};
  OwnedMatrix<R> want(2, 3);
  BayesCont(2, 2, 6, 3, nStates, counts.t, x, want.get());
  for (int g = 0; g < 2; ++g)
    for (int t = 0; t < 3; ++t) EXPECT_NEAR(raw[g][t], want[g][t], tol) << "state " << bad << " g " << g << " t " << t;

  // Bayes: P of variable 1 from the five objects, of variable 2 from six;
  // priors n_g / N on each variable.
  OwnedMatrix<R> bayes = Classify<R>(Routine::kBayes, 2, 2, 6, m, d, 3, x);
  const double prior1 = std::sqrt((3.0 / 6) * (4.0 / 6)), prior2 = std::sqrt((2.0 / 6) * (2.0 / 6));
  const double p1[2][2] = {{2.0 / 3, 1.0 / 3}, {0.5, 0.5}};  // variable 1, group x state
  const double p2[2][2] = {{0.5, 0.5}, {0.0, 1.0}};          // variable 2
  for (int t = 0; t < 3; ++t) {
    const int s1 = static_cast<int>(x[0][t]) - 1, s2 = static_cast<int>(x[1][t]) - 1;
    const double l1 = p1[0][s1] * p2[0][s2] * prior1, l2 = p1[1][s1] * p2[1][s2] * prior2;
    EXPECT_NEAR(bayes[0][t], l1 / (l1 + l2), tol) << "state " << bad << " t " << t;
    EXPECT_NEAR(bayes[1][t], l2 / (l1 + l2), tol) << "state " << bad << " t " << t;
  }
}

TEST(Bayes, MissingOrUnusableTrainingStatesAreNotCounted) {
  for (float bad : {-999.0f, 0.0f, 0.9f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 3e9f, -3e9f}) {
    CheckMissingTrainingState<float>(bad, 2e-6);
    CheckMissingTrainingState<double>(bad, 1e-6);
  }
}

// A third group without members takes nothing from the other two.
template <class R>
void CheckEmptyGroup(double tol) {
  OwnedMatrix<float> m = MakeMatrix<float>(3, 5, {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0});
  OwnedMatrix<float> d = Data();
  OwnedMatrix<float> x = MakeMatrix<float>(2, 2, {1, 2, 2, 2});
  OwnedMatrix<R> raw = Classify<R>(Routine::kRaw, 3, 2, 5, m, d, 2, x);
  OwnedMatrix<R> bayes = Classify<R>(Routine::kBayes, 3, 2, 5, m, d, 2, x);
  for (int t = 0; t < 2; ++t) {
    ExpectProbability(raw[0][t], kNewObjects[t].cont1, tol, "BayesRaw group 1");
    ExpectProbability(raw[1][t], kNewObjects[t].cont2, tol, "BayesRaw group 2");
    EXPECT_EQ(raw[2][t], 0) << "BayesRaw empty group";
    ExpectProbability(bayes[0][t], kNewObjects[t].bayes1, tol, "Bayes group 1");
    ExpectProbability(bayes[1][t], kNewObjects[t].bayes2, tol, "Bayes group 2");
    EXPECT_EQ(bayes[2][t], 0) << "Bayes empty group";
  }
}

TEST(Bayes, GroupWithoutMembersHasProbabilityZero) {
  CheckEmptyGroup<float>(2e-6);
  CheckEmptyGroup<double>(1e-6);
}

// Membership counts only exactly 1.0; an object may be in two groups.
TEST(Bayes, MembershipIsExactlyOne) {
  OwnedMatrix<float> almost = MakeMatrix<float>(2, 5, {1, 1, 1, 0.999f, 2, 0, 0, 0, 1, 1});
  OwnedMatrix<float> exact = Membership();
  OwnedMatrix<float> d = Data();
  OwnedMatrix<float> x = MakeMatrix<float>(2, 1, {1, 2});
  OwnedMatrix<double> a = Classify<double>(Routine::kBayes, 2, 2, 5, almost, d, 1, x);
  OwnedMatrix<double> b = Classify<double>(Routine::kBayes, 2, 2, 5, exact, d, 1, x);
  EXPECT_EQ(a[0][0], b[0][0]);
  EXPECT_EQ(a[1][0], b[1][0]);
}

// A state table whose nStates is smaller than a new state, or negative, is
// never read past; the count argument is not read.
TEST(Bayes, CountTableStatesOutsideItsTable) {
  Counts counts;
  int nStates[2] = {2, -5};  // variable 2 has no usable state: it says nothing
  OwnedMatrix<float> x = MakeMatrix<float>(2, 2, {7, 1, 1, 2});
  OwnedMatrix<double> r(2, 2);
  BayesCont(2, 2, -1, 2, nStates, counts.t, x, r.get());
  // Object 1: every likelihood FLT_MIN, priors from variable 1 alone:
  // sqrt(7/12) : sqrt(5/12).
  const double p1 = std::sqrt(7.0 / 12), p2 = std::sqrt(5.0 / 12);
  EXPECT_NEAR(r[0][0], p1 / (p1 + p2), 1e-6);
  EXPECT_NEAR(r[1][0], p2 / (p1 + p2), 1e-6);
  // Object 2: state 1 on variable 1 (2/3 and 1/2).
  EXPECT_NEAR(r[0][1], 2.0 / 3 * p1 / (2.0 / 3 * p1 + 0.5 * p2), 1e-6);
}

}  // namespace

}  // namespace numeric_bayes_test
