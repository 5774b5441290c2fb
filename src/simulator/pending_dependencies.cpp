// TEMPORARY stand-in, removed when the joint permutation test is in this
// branch: every statistic and probability not computable.
#include "simulator/pending_dependencies.hpp"

#include <limits>

#include "simulator/joint_test_stage.hpp"

void JointTestOfRecord(SimulatedTestInputs& in) {
  for (int k = 0; k < kJointStatistics; ++k) in.ro[k] = in.prob[k] = std::numeric_limits<double>::quiet_NaN();
}
