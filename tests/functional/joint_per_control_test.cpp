// The rule that a side one control alone explains is explained by all of
// them, in the joint test under RV and Procrustes: r(XE.TP) takes the
// decisions of the same arrangement's partials on T and on P, from the
// residuals they hold, and forms no regression of its own; where P alone
// explains X and the components of T and P together do not, r(XE.TP) is 0
// in every arrangement.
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

// What the joint test on one worker forms per arrangement (the observed one
// too) to decide whether a side is explained: the regressions of the
// per-control decision, and the controls' whole spans.
struct Formed {
  double regressions, spans;
};
Formed FormedPerArrangement(JointData& d) {
  WorkerPool pool(1);
  InitRndNumberGenerator(12345);
  const std::uint64_t regressions = partial_matrix_detail::PartRegressions();
  const std::uint64_t spans = partial_matrix_detail::SpansFormed();
  EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
  const double arrangements = d.in().nIter + 1;
  return {static_cast<double>(partial_matrix_detail::PartRegressions() - regressions) / arrangements,
          static_cast<double>(partial_matrix_detail::SpansFormed() - spans) / arrangements};
}

// T (its selected traits) and P of the observed arrangement, as controls.
struct ObservedControls {
  ControlMatrix both[2];
  explicit ObservedControls(JointData& d)
      : both{{d.t, d.selection.get(), d.T.get()}, {d.x, nullptr, d.P.get()}} {}
  std::span<const ControlMatrix> All() const { return both; }
};

}  // namespace

// The perf bars' data: 100 communities x 200 OTUs, 8 traits with -999
// cells, an ultrametric phylogeny, fuzzy taxa, W at unit totals. T's
// columns and P's taxa pooled leave out a direction (P's columns sum to the
// community totals), so the per-control test is open in every arrangement:
// it forms no regression. With 50 types the whole span of T and P passes
// the limit on components; X and E keep far more than rounding outside it,
// which their residuals tell without forming it. r(XE.TP) is the partial of
// the observed X and E on T and P (PartialMatrixCorrelation, by its own
// route).
TEST(JointPerControl, OnAPhylogenyTheDecisionFormsNoRegressionNorSpan) {
  struct Case {
    const char* name;
    int measure, types, nIter;
  };
  const Case cases[] = {{"RV, 50 types", 3, 50, 3}, {"RV, 20 types", 3, 20, 3}, {"Procrustes, 20 types", 2, 20, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    JointOptions o;
    o.measure = k.measure;
    o.nIter = k.nIter;
    o.keepOutputs = true;
    JointData d = JointData::NestedPhylogeny(12345, 100, 200, 8, k.types, 4, o);
    const Formed formed = FormedPerArrangement(d);
    EXPECT_EQ(formed.regressions, 0.0);
    EXPECT_EQ(formed.spans, 0.0);
    const ObservedControls controls(d);
    PartialMatrixControls pooled;
    ASSERT_TRUE(pooled.Prepare(d.c, controls.All(), o.overfitFactor));
    EXPECT_TRUE(pooled.LeavesOutADirection());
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
    JointOptions o;
    o.measure = measure;
    o.nIter = 19;
    o.keepOutputs = true;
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

}  // namespace functional_joint_per_control_test
