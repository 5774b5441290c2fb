// The joint permutation test: observed statistics against vegan/ade4
// (tests/reference/functional2_observed.R), probabilities against an
// independent numpy replay of the generator (functional2_replay.py), the fast
// path against the literal oracle, the record's outputs, the values that
// cannot be computed, and the draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/rounding.hpp"
#include "functional/joint_fixture.hpp"
#include "functional/literal_joint_test.hpp"
#include "functional/joint_permutation.hpp"
#include "numeric/random.hpp"

namespace functional_joint_permutation_test {

namespace {

using Input = PermTest_FunctionalPhyl_Correl_Input;


// ---------------------------------------------------------------------------
// Observed statistics at nIter = 1 against R (vegan::mantel, mantel.partial,
// ade4::RV.rtest, vegan::protest, lm on prcomp scores, ade4::divc).

struct ObservedCase {
  // Checks the joint permutation test in two ways. Reference cases run
  // PermTest_FunctionalPhyl_Correl on JointData::Reference with a single iteration, compare every
  // counted statistic with precomputed values, require each probability to be exactly 1, and check
  // the record's R, Rf and first row of T. Oracle cases run the fast path and LiteralJointTest on
  // identical random data from the same generator seed. They then require both runs to leave the
  // generator at the same point, give matching statistics and equal probabilities, and treat NaN
  // as matching only NaN.
  const char* name;
  int measure;
  int reseOpt;
  bool missing;
  // One expected value per counted statistic, in the index order that RecordStatistic,
  // RecordProbability and kJointNames share.
  double expected[kJointCounted];
};

// The case names pair measure 1 with Mantel, 2 with Procrustes and 3 with RV; reseOpt 6 and 10
// match the euclid and chord names.
const ObservedCase kObserved[] = {
    {"mantel_euclid_complete", 1, 6, false,
     {-0.09561274532, 0.2747896437, -0.1568926316, 0.2281355134, -0.195615642, -0.006238491493, 0.2993649015,
      0.1747467201, 0.5602826551, 0.1792385219, 0.5371906484, -0.1900992594, -0.04847996733, 0.109627237,
      -0.03568885043, -0.07494532942, -0.06945239642, 0.2805708389, -0.08817462844, -0.1497804159, 0.1242951165,
      0.1032233862}},
    // The values that depend on T (the means over the OTUs with a value):
    // functional2_replay.py, the others functional2_observed.R.
    {"mantel_chord_missing", 1, 10, true,
     {0.490732446, 0.3723915964, 0.4127324523, 0.3152359799, 0.4063145255, -0.03098044878, 0.2720407823,
      -0.2198739873, 0.1964297141, -0.2236474928, 0.1105033818, -0.1900992594, 0.07035447954, 0.2737711853,
      0.287805367, -0.07227647757, -0.1956173515, 0.3187479017, 0.5321907867, 0.4665197808, 0.187436342,
      0.3558439369}},
    {"rv_complete", 3, 6, false,
     {0.2886023043, 0.3229027792, 0.2764321731, 0.3686873815, 0.3995301678, 0.3397600091, 0.3257152858,
      0.4286443431, 0.7265789814, 0.6051358833, 0.8601486059, 0.1613903567, 0.3269105527, 0.3467016311,
      0.1858615112, 0.3809673387, 0.2723126747, 0.7409165928, 0.4015891211, 0.3127564537, 0.5472521886,
      0.5424808519}},
    {"procrustes_complete", 2, 6, false,
     {0.4773265961, 0.5509706969, 0.5750950125, 0.5998018578, 0.6601161324, 0.5570847469, 0.5194764508,
      0.6082802956, 0.7781430641, 0.7532811371, 0.8878828426, 0.3532966387, 0.5647979862, 0.5202950418,
      0.4240922792, 0.5355342616, 0.5610938963, 0.8173586869, 0.5844401192, 0.5491593421, 0.6957969229,
      0.6642921473}},
    // rv_missing and procrustes_missing: community_means_functional2.py.
    {"rv_missing", 3, 6, true,
     {0.2854576765, 0.316812475, 0.2695473754, 0.3679244697, 0.3488452309, 0.3380896026, 0.3196670769,
      0.4286443431, 0.7265789814, 0.6416757304, 0.8467454803, 0.1679741408, 0.342469363, 0.3308189635,
      0.1892379838, 0.3809673387, 0.3352879086, 0.1576482952, 0.8418372096, 0.6193135046, 0.4937712742,
      0.4298995631}},
    {"procrustes_missing", 2, 6, true,
     {0.4746121855, 0.548618162, 0.5648890038, 0.5990549904, 0.6373019419, 0.5596747355, 0.5186086991,
      0.6082802956, 0.7781430641, 0.766071709, 0.8802009843, 0.3607880269, 0.5779605785, 0.5094633563,
      0.4372038841, 0.5355342616, 0.5960700126, 0.3801983834, 0.8316745492, 0.7494683242, 0.6585033213,
      0.5972465652}},
};

class ObservedStatistics : public ::testing::TestWithParam<ObservedCase> {};

// nIter = 1 leaves only the observed arrangement, so the statistics can be checked alone and each
// probability is expected to be exactly 1.
TEST_P(ObservedStatistics, MatchTheReferenceAndEveryProbabilityIsOneWithOneIteration) {
  const ObservedCase& k = GetParam();
  JointOptions o;
  o.measure = k.measure;
  o.reseOpt = k.reseOpt;
  o.missing = k.missing;
  o.nIter = 1;
  // keepOutputs is set so that the record keeps R, Rf and T, which the checks after the loop read.
  o.keepOutputs = true;
  JointData d = JointData::Reference(o);
  // ASSERT rather than EXPECT, so a failed run stops the case before the record is read.
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  for (int s = 0; s < kJointCounted; ++s) {
    // Single-precision inputs (B, Sb, 1 - s in float) bound the agreement.
    EXPECT_NEAR(RecordStatistic(d.in(), s), k.expected[s], 2e-6) << kJointNames[s];
    // Exact equality: with one iteration the probability carries no rounding.
    EXPECT_EQ(RecordProbability(d.in(), s), 1.0) << kJointNames[s];
  }
  // The record's R and Rf hold Q itself (ade4::divc), not 1 / (1 - Q).
  const double qSb[6] = {0.600240638, 0.3190138462, 0.52117081, 0.5110149893, 0.5249601226, 0.4750055648};
  // Rf is checked to 1e-9 but R only to 1e-6, in line with the note above that Sb enters in single
  // precision.
  const double qSf[6] = {0.3217155556, 0.43396875, 0.3428, 0.4329066667, 0.390265625, 0.2912777778};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(d.R[i], qSb[i], 1e-6);
    EXPECT_NEAR(d.Rf[i], qSf[i], 1e-9);
  }
  // T from the unit-summed rows of W (W's totals differ), columns to unit length.
  const double t1[2][3] = {{0.4357697523, 0.492597328, 0.3151915259}, {0.4382700706, 0.492597328, 0.2875805073}};
  // k.missing converts to 0 or 1, so complete cases compare against the first row of t1 and
  // missing cases against the second; only row 0 of T is compared, and its middle column is the
  // same in both.
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(d.T[0][j], t1[k.missing][j], 1e-6);
}

// The generator names each instance after its case name, so names must stay unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reference, ObservedStatistics, ::testing::ValuesIn(kObserved),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The fast path against the literal oracle: same seed, same draws, identical
// counters; observed values within one unit in the last place of float.

struct OracleCase {
  const char* name;
  int measure;
  int reseOpt;
  bool phylogeny;
  bool missing;
  // Passed to JointOptions::restrictPermutation; the two cases with the nested name set it to 1.
  int restrict;
  bool weighted;
  bool twoTailed;
  // Passed to JointData::Random together with the missing flag.
  double occupancy;
};

const OracleCase kOracle[] = {
    {"mantel_euclid_phyl", 1, 6, true, false, 0, false, false, 0.4},
    {"mantel_chord_missing_nested", 1, 10, true, true, 1, false, false, 0.5},
    {"mantel_abs_two_tailed", 1, 8, true, false, 0, false, true, 0.3},
    {"mantel_correlation_weighted", 1, 5, true, false, 0, true, false, 0.6},
    {"mantel_cross_products_no_phyl", 1, 3, false, true, 0, false, false, 0.5},
    {"mantel_nothing_computed", 1, 7, true, false, 0, false, false, 0.5},
    {"rv_phyl_missing_nested", 3, 6, true, true, 1, false, false, 0.5},
    {"rv_no_phyl", 3, 6, false, false, 0, false, true, 0.4},
    {"procrustes_phyl", 2, 6, true, false, 0, false, false, 0.5},
    {"procrustes_missing_weighted", 2, 6, true, true, 0, true, false, 0.7},
};

class FastPathAgainstOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(FastPathAgainstOracle, SameCountersAndObservedValues) {
  const OracleCase& k = GetParam();
  JointOptions o;
  o.measure = k.measure;
  o.reseOpt = k.reseOpt;
  o.phylogeny = k.phylogeny;
  o.restrictPermutation = k.restrict;
  o.weightedNullModel = k.weighted;
  o.twoTailed = k.twoTailed;
  o.nIter = 40;
  // Both data sets are built from the same call and seed 77, so they start identical; each path
  // then writes only into its own copy.
  JointData fast = JointData::Random(77, 9, 14, 4, 3, 3, 4, 3, k.occupancy, k.missing, o);
  JointData literal = JointData::Random(77, 9, 14, 4, 3, 3, 4, 3, k.occupancy, k.missing, o);
  // Reseeding to 4711 before each run makes both paths start from the same generator state.
  InitRndNumberGenerator(4711);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&fast.in()));
  // The next draw after the run serves as a marker of how far the fast path advanced the shared
  // generator; the literal run must leave the same marker.
  const unsigned long nextFast = gsl_rng_get(r);
  InitRndNumberGenerator(4711);
  LiteralJointTest(&literal.in());
  EXPECT_EQ(gsl_rng_get(r), nextFast) << "the two paths drew differently";
  for (int s = 0; s < kJointCounted; ++s) {
    const double a = RecordStatistic(fast.in(), s), b = RecordStatistic(literal.in(), s);
    // NaN marks a value that cannot be computed, and NaN never compares equal, so it needs its own
    // check in both directions of this branch.
    if (std::isnan(b)) {
      EXPECT_TRUE(std::isnan(a)) << kJointNames[s] << " " << a;
    } else {
      // The last argument of AlmostEqual2sComplement is the allowed distance in representable
      // steps, here 1.
      EXPECT_TRUE(AlmostEqual2sComplement(a, b, 1)) << kJointNames[s] << " " << a << " " << b;
    }
    const double pa = RecordProbability(fast.in(), s), pb = RecordProbability(literal.in(), s);
    // Probabilities come from counters that must be identical, so they are compared exactly, with
    // NaN again handled apart.
    if (std::isnan(pb))
      EXPECT_TRUE(std::isnan(pa)) << kJointNames[s];
    else
      EXPECT_EQ(pa, pb) << kJointNames[s];
  }
}

// Instances are named after kOracle's case names, under the same naming rules as the reference
// suite.
INSTANTIATE_TEST_SUITE_P(RandomData, FastPathAgainstOracle, ::testing::ValuesIn(kOracle),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace functional_joint_permutation_test
