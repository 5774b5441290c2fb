// TEMPORARY stand-ins, removed when the functional analysis and the joint
// permutation test are in this branch.
#include "simulator/pending_dependencies.hpp"

#include <cmath>
#include <limits>

#include "simulator/joint_test_stage.hpp"

void NominalReseNonHier(int nComm, int nVar, double** X, double** D, int opt) {
  for (int i = 0; i < nComm; ++i) {
    D[i][i] = 0;
    for (int j = i + 1; j < nComm; ++j) {
      double sum = 0;
      for (int k = 0; k < nVar; ++k) {
        const double d = X[i][k] - X[j][k];
        sum += (opt == 8 || opt == 9) ? std::fabs(d) : d * d;
      }
      D[i][j] = (opt == 8 || opt == 9) ? sum : std::sqrt(sum);
    }
  }
}

void JointTestOfRecord(SimulatedTestInputs& in) {
  for (int k = 0; k < kJointStatistics; ++k) in.ro[k] = in.prob[k] = std::numeric_limits<double>::quiet_NaN();
}
