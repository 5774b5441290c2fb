// The kept tests that permute U or S (r(XE), r(XE.T), r(XE.TC), the limiting
// similarity) with the OTUs moving only within the groups their caller
// gives: every OTU alone keeps every arrangement the observed one; groups
// against the exact P over the arrangements they allow
// (tests/reference/kept_tests_otu_groups.py and .out); one group draws as
// no groups at all.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "functional/single_statistic_tests.hpp"
#include "numeric/random.hpp"
#include "single_test_support.hpp"

namespace functional_kept_tests_otu_groups_test {

namespace {

using namespace single_tests;

constexpr int kComm = 6, kOTU = 8, kTypes = 3, kEuclid = 6;

// Euclidean distances between the rows of an n x 2 table.
M<double> Euclid(int n, std::vector<double> x) {
  M<double> d(n, n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      d.cells[a][b] = std::hypot(x[2 * a] - x[2 * b], x[2 * a + 1] - x[2 * b + 1]);
  return d;
}

// The fixture of kept_tests_otu_groups.py.
struct Fixture {
  std::vector<double> w{3, 0, 1, 0, 2, 0, 1, 0, 0, 2, 0, 1, 0, 3, 0, 1, 1, 0, 2, 0, 0, 1, 2, 0,
                        0, 1, 0, 3, 1, 0, 0, 2, 2, 0, 0, 1, 0, 2, 1, 0, 0, 3, 1, 0, 2, 0, 0, 1};
  std::vector<double> u{0.7, 0.2,  0.1,  0.1, 0.8, 0.1, 0.5, 0.25, 0.25, 0.25, 0.25, 0.5,
                        0.2, 0.6,  0.2,  0.6, 0.3, 0.1, 0.1, 0.3,  0.6,  0.3,  0.5,  0.2};
  std::vector<double> s{0.8, 0.3,  0.55, 0.2, 0.65, 0.4, 0.15, 0.35, 0.6, 0.25, 0.7, 0.45, 0.9, 0.5,
                        0.1, 0.75, 0.3,  0.05, 0.85, 0.6, 0.4,  0.2,  0.95, 0.35, 0.5, 0.15, 0.7, 0.45};
  M<double> W{kComm, kOTU, w};
  M<float> Wf{kComm, kOTU, w};
  M<double> U{kOTU, kTypes, u};
  M<float> Uf{kOTU, kTypes, u};
  M<double> S = WithUnitDiagonal<double>();
  M<float> Sf = WithUnitDiagonal<float>();
  M<double> DE = Euclid(kComm, {1.2, 0.1, 0.7, 0.4, 0.7, 1.0, 0.9, 0.1, 0.6, 1.0, 0.2, 0.4});
  M<double> DT = Euclid(kComm, {0.9, 0.1, 0.2, 0.7, 0.6, 0.4, 0.3, 0.9, 0.8, 0.3, 0.1, 0.5});
  M<double> DC = Sym<double>(kComm, {1.0, 0.4, 0.7, 0.2, 0.9, 0.5, 0.3, 0.8, 0.6, 0.1, 0.45, 0.75, 0.25, 0.65,
                                     0.35});
  static constexpr double rTE = 0.135664631991;  // r(DT, DE), kept_tests_otu_groups.out
  template <class T>
  M<T> WithUnitDiagonal() {
    M<T> m = Sym<T>(kOTU, s);
    for (int k = 0; k < kOTU; ++k) m.cells[k][k] = 1;
    return m;
  }
};

// Groups {0, 2, 5}, {1, 4, 7}, {3, 6}, numbered as GroupOtusByMissingTraits
// numbers them.
const int kThreeGroups[kOTU] = {0, 1, 0, 2, 1, 0, 2, 1};
const int kAlone[kOTU] = {0, 1, 2, 3, 4, 5, 6, 7};
const int kOneGroup[kOTU] = {0, 0, 0, 0, 0, 0, 0, 0};

// How a member is run: nIter iterations with the given groups, the trace
// (when set) to f, on the workers of pool.
struct Call {
  Fixture& x;
  int nIter;
  const int* groups;
  bool trace;
  std::FILE* f;
  WorkerPool& pool;
};

// One member of the tests: its P values (for the limiting similarity per
// community, the overall P, each community's P, then each count on the
// other side).
struct Member {
  const char* name;
  std::function<std::vector<double>(const Call&)> run;
};

// Prob_ro_XE_T with U, W and r(TE) of the given precisions; `list` is
// nothing (fresh lists) or the weighted flag.
template <class TU, class TW, class R, class... List>
std::vector<double> XE(const Call& c, TU** U, TW** W, R rTE, List... list) {
  double a = 0, b = 0;
  const bool ran = Prob_ro_XE_T(c.nIter, kOTU, kTypes, kComm, U, W, rTE, c.x.DT.get(), c.x.DE.get(), &a, &b, kEuclid,
                                c.trace, c.f, list..., c.pool, c.groups);
  EXPECT_TRUE(ran);
  return {a, b};
}

// Prob_ro_PE_X (pe) or Prob_ro_XE_TC (r(TE.C) 0.1) on double U and W.
std::vector<double> Other(const Call& c, bool pe, bool weighted) {
  Fixture& x = c.x;
  double a = 0, b = 0;
  const bool ran = pe ? Prob_ro_PE_X(c.nIter, kOTU, kTypes, kComm, x.U.get(), x.W.get(), x.rTE, x.DT.get(),
                                     x.DE.get(), &a, &b, kEuclid, c.trace, c.f, weighted, c.pool, c.groups)
                      : Prob_ro_XE_TC(c.nIter, kOTU, kTypes, kComm, x.U.get(), x.W.get(), 0.1, x.DT.get(),
                                      x.DE.get(), x.DC.get(), &a, &b, kEuclid, c.trace, c.f, weighted, c.pool,
                                      c.groups);
  EXPECT_TRUE(ran);
  return {a, b};
}

template <class TW, class TS>
std::vector<double> Limiting(const Call& c, TW** W, TS** S, bool dissimilarity) {
  return {static_cast<double>(
      Prob_LimitingSimilarity(c.nIter, kOTU, kComm, W, S, dissimilarity, c.trace, c.f, c.pool, c.groups))};
}

const std::vector<Member>& Members() {
  static const std::vector<Member> members = {
      {"r(XE.T) float, fresh lists",
       [](const Call& c) { return XE(c, c.x.Uf.get(), c.x.Wf.get(), static_cast<float>(c.x.rTE)); }},
      {"r(XE.T) float, in place",
       [](const Call& c) { return XE(c, c.x.Uf.get(), c.x.Wf.get(), static_cast<float>(c.x.rTE), false); }},
      {"r(XE.T) float, occurrence-weighted",
       [](const Call& c) { return XE(c, c.x.Uf.get(), c.x.Wf.get(), static_cast<float>(c.x.rTE), true); }},
      {"r(XE.T) double, fresh lists", [](const Call& c) { return XE(c, c.x.U.get(), c.x.W.get(), c.x.rTE); }},
      {"r(XE.T) double, in place", [](const Call& c) { return XE(c, c.x.U.get(), c.x.W.get(), c.x.rTE, false); }},
      {"r(XE.T) double, occurrence-weighted",
       [](const Call& c) { return XE(c, c.x.U.get(), c.x.W.get(), c.x.rTE, true); }},
      {"r(XE.T) double U, float W, occurrence-weighted",
       [](const Call& c) { return XE(c, c.x.U.get(), c.x.Wf.get(), c.x.rTE, true); }},
      {"Prob_ro_PE_X, occurrence-weighted", [](const Call& c) { return Other(c, true, true); }},
      {"r(XE.TC), in place", [](const Call& c) { return Other(c, false, false); }},
      {"r(XE.TC), occurrence-weighted", [](const Call& c) { return Other(c, false, true); }},
      {"limiting similarity, float", [](const Call& c) { return Limiting(c, c.x.Wf.get(), c.x.Sf.get(), false); }},
      {"limiting similarity, double", [](const Call& c) { return Limiting(c, c.x.W.get(), c.x.S.get(), false); }},
      {"limiting dissimilarity, double",
       [](const Call& c) {
         M<double> D(kOTU, kOTU);
         for (int a = 0; a < kOTU; ++a)
           for (int b = 0; b < kOTU; ++b) D.cells[a][b] = 1 - c.x.S.cells[a][b];
         return Limiting(c, c.x.W.get(), D.get(), true);
       }},
      {"limiting similarity, each community",
       [](const Call& c) {
         std::vector<double> pComm(kComm), opposite(kComm);
         std::vector<double> out{Prob_LimitingSimilarityEachComm(c.nIter, kOTU, kComm, opposite.data(),
                                                                 pComm.data(), c.x.W.get(), c.x.Sf.get(), false,
                                                                 c.trace, c.f, c.pool, c.groups)};
         out.insert(out.end(), pComm.begin(), pComm.end());
         out.insert(out.end(), opposite.begin(), opposite.end());
         return out;
       }},
  };
  return members;
}

bool EachCommunity(const Member& m) { return std::string(m.name) == "limiting similarity, each community"; }

}  // namespace

// Every OTU alone in its group: no draw moves anything, every arrangement is
// the observed one and every P is 1 (each community's count on the other
// side is nIter: ties count on both sides). Without the groups the same
// fixture gives every P below 1.
TEST(KeptTestsOtuGroups, EveryOtuAloneKeepsEveryArrangement) {
  const int nIter = 200;
  WorkerPool pool(2);
  for (const Member& m : Members()) {
    SCOPED_TRACE(m.name);
    Fixture x;
    InitRndNumberGenerator(17);
    const std::vector<double> alone = m.run({x, nIter, kAlone, false, nullptr, pool});
    InitRndNumberGenerator(17);
    const std::vector<double> free = m.run({x, nIter, nullptr, false, nullptr, pool});
    const std::size_t probabilities = EachCommunity(m) ? 1 + kComm : alone.size();
    for (std::size_t s = 0; s < probabilities; ++s) {
      EXPECT_EQ(alone[s], 1.0) << s;
      EXPECT_LT(free[s], 1.0) << s;
    }
    for (std::size_t s = probabilities; s < alone.size(); ++s) EXPECT_EQ(alone[s], nIter) << s;
  }
}

// Three groups: the Monte Carlo P of 20,000 draws within 4.5 binomial
// standard errors of the exact P over the arrangements the groups allow
// (kept_tests_otu_groups.out: 72 equally likely arrangements for the plain
// lists, 2,916 outcomes with their probabilities for the occurrence-weighted
// one). Without the groups the P are those of every arrangement of the 8
// OTUs (r(XE) 0.1418, r(XE.T) 0.1792, limiting similarity 0.0575;
// occurrence-weighted about 0.156 and 0.195), far outside these intervals.
TEST(KeptTestsOtuGroups, ThreeGroupsAgreeWithTheExactRestrictedP) {
  const int nIter = 20000;
  const std::vector<double> plainXE = {47.0 / 72, 49.0 / 72}, weightedXE = {0.708662840, 0.730856718};
  struct Case {
    const char* member;
    std::vector<double> exact;
  };
  const Case cases[] = {
      {"r(XE.T) float, fresh lists", plainXE},
      {"r(XE.T) float, in place", plainXE},
      {"r(XE.T) float, occurrence-weighted", weightedXE},
      {"r(XE.T) double, fresh lists", plainXE},
      {"r(XE.T) double, in place", plainXE},
      {"r(XE.T) double, occurrence-weighted", weightedXE},
      {"r(XE.T) double U, float W, occurrence-weighted", weightedXE},
      {"limiting similarity, float", {2.0 / 72}},
      {"limiting similarity, double", {2.0 / 72}},
      {"limiting similarity, each community",
       {2.0 / 72, 2.0 / 72, 46.0 / 72, 36.0 / 72, 36.0 / 72, 18.0 / 72, 20.0 / 72}},
  };
  WorkerPool pool(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const Member* member = nullptr;
    for (const Member& m : Members())
      if (std::string(m.name) == c.member) member = &m;
    ASSERT_NE(member, nullptr);
    Fixture x;
    InitRndNumberGenerator(4321);
    const std::vector<double> p = member->run({x, nIter, kThreeGroups, false, nullptr, pool});
    ASSERT_GE(p.size(), c.exact.size());
    for (std::size_t s = 0; s < c.exact.size(); ++s) {
      const double se = std::sqrt(c.exact[s] * (1 - c.exact[s]) / nIter);
      EXPECT_NEAR(p[s], c.exact[s], 4.5 * se) << s;
    }
  }
}

// One group restricts nothing: the P, the trace and the generator after the
// test are those of no groups, for every member.
TEST(KeptTestsOtuGroups, OneGroupDrawsAsNoGroups) {
  const int nIter = 40;
  WorkerPool pool(3);
  for (const Member& m : Members()) {
    SCOPED_TRACE(m.name);
    Fixture x;
    Trace none, one;
    InitRndNumberGenerator(99);
    const std::vector<double> a = m.run({x, nIter, nullptr, true, none.f, pool});
    const unsigned long afterNone = NextDraw();
    InitRndNumberGenerator(99);
    const std::vector<double> b = m.run({x, nIter, kOneGroup, true, one.f, pool});
    const unsigned long afterOne = NextDraw();
    EXPECT_EQ(a, b);
    EXPECT_EQ(afterNone, afterOne);
    EXPECT_FALSE(none.Text().empty());
    EXPECT_EQ(none.Text(), one.Text());
  }
}

}  // namespace functional_kept_tests_otu_groups_test
