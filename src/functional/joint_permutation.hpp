// The joint permutation test of the trait-based correlations: in one run of
// permutations of the OTUs it tests trait convergence r(TE), convergence and
// divergence r(XE), divergence r(XE.T), alpha divergence r(RE), beta
// divergence r(XE.TR), the same with the smoothed compositions Y and Z and,
// with a phylogeny, the phylogenetic signal and the phylogenetically
// structured patterns. The record (functional/permutation_test_record.hpp)
// carries the inputs and receives the results.
//
// Conventions
// - Measure 1 compares resemblance matrices between communities by the Mantel
//   correlation (partials by the first-order partial correlation); measures 2
//   and 3 compare the data matrices by the Procrustes correlation or the RV
//   coefficient (partials by the partial matrix correlation).
// - T is always formed from a unit-summed copy of W (CommunityWeightedMeans,
//   then columns to unit length); X, P and the Rao entropies use W as given.
// - The observed arrangement counts as the first of nIter: counters start at
//   1, iterations k = 1 .. nIter - 1 each draw one arrangement of the OTUs
//   (shared by T, X, P, R and Rf), and a random statistic counts when it
//   reaches the observed one (ReachesObserved); P = counter / nIter.
// - The OTUs move only among OTUs with the same -999 cells of B, within the
//   nesting groups when restricted to them (JointTestGroups,
//   functional/missing_pattern_groups.hpp); with one pattern the lists are
//   those of the plain, nested or occurrence-weighted draw. When the groups
//   allow one list only (JointTestArrangements: no OTU can move), nothing is
//   drawn and every probability is NaN.
// - The generator is the session's (numeric/random.hpp), seeded by the caller;
//   the test draws one list per iteration and nothing else.
// - Statistics that cannot be computed are NaN (see the record's comment);
//   NaN is never -999 here. A side without variance (T, X, P or R the same
//   in every community, up to rounding; E, Y or Z without spread beyond
//   rounding, and under Mantel DE, DY or DZ whose pairs do not vary beyond
//   rounding, decided once by the observed pass) makes the statistics that
//   test it NaN; the constant-control rule: a partial whose control side has no
//   variance is the correlation of its two tested sides (with two controls,
//   the partial on the other one).
//
// Callers
// - The functional analysis opens the random-data file (a SafeFileWriter,
//   base/safe_writer.hpp) whatever saveRndData says, fills the record through JointTestRecord (keepOutputs false,
//   saveIntermediate from saveRndData), calls the test, prints its statistics and probabilities
//   with JointStatisticText ("NA" for NaN) and, when one of them is NA,
//   kJointNotComputableNote; the file replaces the old one with the report.
// - The simulator fills the record, through JointTestRecord too, with types
//   equal to OTUs, no phylogeny and keepOutputs true, and reads ro and prob; a NaN probability is no
//   rejection.
#pragma once

#include <cstdint>

#include "functional/joint_statistics.hpp"
#include "functional/permutation_test_record.hpp"

// True for the partial correlations, which are always compared on absolute values.
bool JointStatisticIsPartial(int statistic);
// The variables a statistic partials out (0 for a simple correlation, 2 for
// r(XE.TR) and r(XE.TP)): it needs MinimumObservations of them
// (resemblance/partial_correlation.hpp), else it is NaN.
int JointStatisticPartialled(int statistic);

// Runs the observed pass, nIter - 1 permutations and, with saveIntermediate,
// the intermediate results; stores the observed statistics and probabilities
// in the record, the outputs it asks for, and returns true. A null record, a
// negative size, a missing array the options need or a measure other than 1
// to 3 computes nothing: every statistic and probability is NaN (when the
// record exists) and the result is false.
bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in);
// The same with the workers of `pool` (the one-argument form: the process's
// pool, base/parallel_permutations.hpp). The lists are drawn in order from
// the one generator and the arrangements counted and traced in order, so
// every result and the random-data file are the same for any number of
// workers.
class WorkerPool;
bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in, WorkerPool& pool);

// The resemblance code between communities for a resemblance option:
// 1, 2, 4, 7, 9 -> 0 (nothing computed), 3 -> 1, 5 -> 17, 6 -> 3, 8 -> 2,
// 10 -> 18, any other -> 1.
int TranslateReseOpt_VELDRA_TARVIX(int reseOpt);

// The sides without variance in the observed pass, as controls of the
// partials: T, X, P or R the same in every community (up to rounding); and
// the fixed sides without spread beyond rounding, whose statistics are not
// computable: E, Y or Z (under Mantel DE, DY or DZ, whose pairs or whose
// data do not vary). XofT and RofT: X or R without variance over what the
// statistics on T read where some community has no value of T or some pair
// no trait of T in common (under Mantel the pairs DT defines, else the
// communities with a value of T): X or R varying only at such a community;
// EofT, under Mantel, DE without spread over those pairs.
struct JointConstantSides {
  bool T = false, X = false, P = false, R = false;
  bool E = false, Y = false, Z = false;
  bool XofT = false, RofT = false, EofT = false;
};

// The partial Mantel correlations of each group, formed in place from the
// simple ones in v (kJointStatistics values indexed by JointStatistic) by
// ControlledPartial (resemblance/partial_correlation.hpp), the
// constant-control rule: a control without variance leaves the correlation
// of the two tested sides (the one-argument forms: no side constant):
// r(XY.T), r(XZ.T), r(XE.T);
void JointCompositionPartials(double* v);
void JointCompositionPartials(double* v, const JointConstantSides& constant);
// r(PX.T), r(PE.X), r(PE.T), r(XE.P), r(TE.P), r(XT.P) and the second-order
// r(XE.TP) = partial of r(XE.P), r(XT.P), r(TE.P) (control T);
void JointPhylogenyPartials(double* v);
void JointPhylogenyPartials(double* v, const JointConstantSides& constant);
// r(XE.R), r(TE.R), r(XT.R) and r(XE.TR) = partial of r(XE.R), r(XT.R),
// r(TE.R) (control T).
void JointRaoPartials(double* v);
void JointRaoPartials(double* v, const JointConstantSides& constant);

// Equivalent number of OTUs 1 / (1 - Q) of a Rao entropy.
inline double RaoEquivalentNumber(double q) { return 1.0 / (1.0 - q); }

namespace joint_detail {
// The random passes of the joint test that formed their statistics on T
// together over the pairs among the communities with T (Mantel, where some
// community has no value of T) since the program started, by every worker.
std::uint64_t PassesOfTTogether();
}  // namespace joint_detail
