// The rule that a side one control alone explains is explained by all of
// them, in the joint test under RV and Procrustes: r(XE.TP) takes the
// decisions of the same arrangement's partials on T and on P, from the
// residuals they hold, and forms no regression of its own; where P alone
// explains X and the components of T and P together do not, r(XE.TP) is 0
// in every arrangement. r(XE.TR) reads the partial on T's decision as well
// and regresses only R alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>

#include "base/parallel_permutations.hpp"
#include "functional/joint_fixture.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/joint_statistics.hpp"
#include "numeric/random.hpp"
#include "resemblance/partial_matrix_correlation.hpp"

namespace functional_joint_per_control_test {

namespace {

// What the joint test on one worker forms per arrangement (nIter of them,
// the observed one among them) to decide whether a side is explained: the
// regressions of the per-control decision, and the controls' whole spans.
struct Formed {
  double regressions, spans;
};
Formed FormedPerArrangement(JointData& d) {
  WorkerPool pool(1);
  InitRndNumberGenerator(12345);
  const std::uint64_t regressions = partial_matrix_detail::PartRegressions();
  const std::uint64_t spans = partial_matrix_detail::SpansFormed();
  EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
  const double arrangements = d.in().nIter;
  return {static_cast<double>(partial_matrix_detail::PartRegressions() - regressions) / arrangements,
          static_cast<double>(partial_matrix_detail::SpansFormed() - spans) / arrangements};
}

// The options of these runs: `measure` (3 RV, 2 Procrustes), `nIter`
// arrangements, the outputs kept.
JointOptions Options(int measure, int nIter) {
  JointOptions o;
  o.measure = measure;
  o.nIter = nIter;
  o.keepOutputs = true;
  return o;
}

// T (its selected traits) and P of the observed arrangement, as controls;
// with `rao`, T and R (Rao's equivalent numbers) instead.
struct ObservedControls {
  OwnedMatrix<double> R;
  ControlMatrix both[2];
  explicit ObservedControls(JointData& d, bool rao = false)
      : R(d.c, 1), both{{d.t, d.selection.get(), d.T.get()}, {d.x, nullptr, d.P.get()}} {
    if (!rao) return;
    for (int i = 0; i < d.c; ++i) R[i][0] = RaoEquivalentNumber(d.R[i]);
    both[1] = {1, nullptr, R.get()};
  }
  std::span<const ControlMatrix> All() const { return both; }
};

}  // namespace

// The perf bars' data: 100 communities x 200 OTUs, 8 traits with -999
// cells, an ultrametric phylogeny, fuzzy taxa, W at unit totals. T's
// columns and P's taxa pooled depend on each other (P's columns sum to the
// community totals), which leaves no direction out: the whole span holds
// every one, so the per-control test stays closed and forms no regression.
// With 50 types the whole span of T and P passes the limit on components;
// X and E keep far more than rounding outside it, which their residuals
// tell without forming it. r(XE.TP) is the partial of the observed X and E
// on T and P (PartialMatrixCorrelation, by its own route).
TEST(JointPerControl, OnAPhylogenyTheDecisionFormsNoRegressionNorSpan) {
  struct Case {
    const char* name;
    int measure, types, nIter;
  };
  const Case cases[] = {{"RV, 50 types", 3, 50, 3}, {"RV, 20 types", 3, 20, 3}, {"Procrustes, 20 types", 2, 20, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const JointOptions o = Options(k.measure, k.nIter);
    JointData d = JointData::NestedPhylogeny(12345, 100, 200, 8, k.types, 4, o);
    const Formed formed = FormedPerArrangement(d);
    EXPECT_EQ(formed.regressions, 0.0);
    EXPECT_EQ(formed.spans, 0.0);
    const ObservedControls controls(d);
    PartialMatrixControls pooled;
    ASSERT_TRUE(pooled.Prepare(d.c, controls.All(), o.overfitFactor));
    EXPECT_FALSE(pooled.LeavesOutADirection());
    if (k.types == 50) {
      EXPECT_GT(pooled.SpanExtra(), 0);
    }
    const double expected = PartialMatrixCorrelation(d.c, d.g, d.e, d.X.get(), d.E.get(), k.measure,
                                                     o.overfitFactor, controls.All());
    ASSERT_NE(expected, 0.0);
    EXPECT_NEAR(RecordStatistic(d.in(), kJXE_TP), expected, 1e-9 * std::fabs(expected));
  }
}

// 12 communities x 40 OTUs, 5 traits (4 selected), 8 taxa and the types
// the same fuzzy sets (X = P in every arrangement). T and P together span
// 11 directions, every one the 12 communities leave: their components are
// cut to trunc(10 / 2) = 5, which leave much of X. P alone (7 directions)
// leaves room, and its whole span holds X: r(XE.P) and r(XE.TP) are 0 in
// every arrangement (P = 1).
TEST(JointPerControl, ASideThatPAloneExplainsGivesZeroInEveryArrangement) {
  for (int measure : {3, 2}) {
    SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
    const JointOptions o = Options(measure, 19);
    JointData d = JointData::NestedPhylogeny(2024, 12, 40, 5, 8, 3, o);
    for (int k = 0; k < d.n; ++k)
      for (int j = 0; j < d.g; ++j) d.U[k][j] = d.Q[k][j];
    FormedPerArrangement(d);
    const ObservedControls controls(d);
    PartialMatrixControls pooled;
    ASSERT_TRUE(pooled.Prepare(d.c, controls.All(), o.overfitFactor));
    ASSERT_EQ(pooled.Axes() + pooled.SpanExtra(), 5);
    OwnedMatrix<double> residuals(d.c, d.g);
    double before = 0;
    pooled.Residuals(d.g, d.X.get(), residuals.get(), &before);
    const double after = PresentSquares(d.c, d.g, residuals.get());
    EXPECT_GT(after, 0.01 * before);
    EXPECT_FALSE(pooled.Explains(d.g, d.X.get(), before, after));
    for (int s : {kJXE_P, kJXE_TP}) {
      SCOPED_TRACE(kJointNames[s]);
      EXPECT_EQ(RecordStatistic(d.in(), s), 0.0);
      EXPECT_EQ(RecordProbability(d.in(), s), 1.0);
    }
  }
}

// 12 communities x 40 OTUs, 11 traits (10 selected), 8 types and taxa: T's
// columns and R together span every direction the 12 communities leave, so
// their components are cut (LeavesOutADirection) and the per-control test
// of r(XE.TR) is open in every arrangement. T alone is decided by the same
// arrangement's partial on T; R alone, which no partial takes, is regressed
// once for X and once for E: two regressions an arrangement. r(XE.TR) is
// the partial of the observed X and E on T and R (R as Rao's equivalent
// numbers), by PartialMatrixCorrelation's own route.
TEST(JointPerControl, RaoRegressesRAloneAndReadsTsDecision) {
  for (int measure : {3, 2}) {
    SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
    const JointOptions o = Options(measure, 9);
    JointData d = JointData::NestedPhylogeny(2024, 12, 40, 11, 8, 3, o);
    EXPECT_EQ(FormedPerArrangement(d).regressions, 2.0);
    const ObservedControls controls(d, true);
    PartialMatrixControls pooled;
    ASSERT_TRUE(pooled.Prepare(d.c, controls.All(), o.overfitFactor));
    EXPECT_TRUE(pooled.LeavesOutADirection());
    const double expected =
        PartialMatrixCorrelation(d.c, d.g, d.e, d.X.get(), d.E.get(), measure, o.overfitFactor, controls.All());
    ASSERT_NE(expected, 0.0);
    EXPECT_NEAR(RecordStatistic(d.in(), kJXE_TR), expected, 1e-9 * std::fabs(expected));
  }
}

}  // namespace functional_joint_per_control_test
