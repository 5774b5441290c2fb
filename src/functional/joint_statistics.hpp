// The statistics of the joint permutation test (functional/joint_permutation.hpp)
// by position: the values it forms, the ones it counts and reports, and how
// they line up with the record's trait and phylogenetic statistics. The
// report writers (functional/permutation_test_report.hpp) index with them too.
#pragma once

#include "functional/permutation_test_record.hpp"

// Every statistic the test forms: the eleven trait statistics (the order of
// the record's ro), the eleven phylogenetic ones (the order of roPhyl), then
// the working values that feed the partials and the intermediate results.
enum JointStatistic : int {
  kJXE = 0, kJTE, kJXE_T, kJRE, kJXE_TR, kJTY, kJTZ, kJXY, kJXZ, kJXY_T, kJXZ_T,
  kJBF, kJFE, kJPE, kJPT, kJPX, kJPX_T, kJTE_P, kJXE_P, kJXE_TP, kJPE_T, kJPE_X,
  kJXT, kJXR, kJTR, kJXT_P, kJXE_R, kJTE_R, kJXT_R,
  kJointStatistics
};
// The 22 statistics that are counted and reported (the others are working values).
inline constexpr int kJointCounted = static_cast<int>(kTraitStatistics) + static_cast<int>(kPhylStatistics);

// The statistics of the record and of the test name the same values: the
// trait statistics first, in the record's order, then the phylogenetic ones.
constexpr bool JointTraitPosition(JointStatistic j, JointTraitStatistic r) { return static_cast<int>(j) == r; }
constexpr bool JointPhylPosition(JointStatistic j, JointPhylStatistic r) {
  return static_cast<int>(j) == static_cast<int>(kTraitStatistics) + r;
}
static_assert(JointTraitPosition(kJXE, kRoXE) && JointTraitPosition(kJTE, kRoTE) &&
              JointTraitPosition(kJXE_T, kRoXE_T) && JointTraitPosition(kJRE, kRoRE) &&
              JointTraitPosition(kJXE_TR, kRoXE_TR) && JointTraitPosition(kJTY, kRoTY) &&
              JointTraitPosition(kJTZ, kRoTZ) && JointTraitPosition(kJXY, kRoXY) && JointTraitPosition(kJXZ, kRoXZ) &&
              JointTraitPosition(kJXY_T, kRoXY_T) && JointTraitPosition(kJXZ_T, kRoXZ_T));
static_assert(JointPhylPosition(kJBF, kRoBF) && JointPhylPosition(kJFE, kRoFE) && JointPhylPosition(kJPE, kRoPE) &&
              JointPhylPosition(kJPT, kRoPT) && JointPhylPosition(kJPX, kRoPX) &&
              JointPhylPosition(kJPX_T, kRoPX_T) && JointPhylPosition(kJTE_P, kRoTE_P) &&
              JointPhylPosition(kJXE_P, kRoXE_P) && JointPhylPosition(kJXE_TP, kRoXE_TP) &&
              JointPhylPosition(kJPE_T, kRoPE_T) && JointPhylPosition(kJPE_X, kRoPE_X));
static_assert(static_cast<int>(kJXT) == kJointCounted, "the working values follow the counted statistics");
