// TEMPORARY: the joint permutation test of the functional analysis is not in
// this branch yet; until it is, JointTestOfRecord (simulator/joint_test_stage.hpp)
// is defined in pending_dependencies.cpp and gives no probability. Removed then.
#pragma once
