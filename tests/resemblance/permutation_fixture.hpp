// The 6 x 3 data matrix of the permutation-test replays
// (tests/reference/resemblance4_permutation_replays.py).
#pragma once

#include "fixtures.hpp"

namespace rtest {

template <class T>
OwnedMatrix<T> ReplayX() {
  return Matrix<T>({{3.1, 2.7, 1.4}, {4.1, 1.8, 4.2}, {5.9, 2.8, 1.3}, {2.6, 4.5, 5.6}, {5.3, 9.0, 2.3},
                    {8.9, 7.1, 7.3}});
}

}  // namespace rtest
