/*
 * Stops the process with a message on stderr when a ulp bound is out of range.
 */
#include "base/rounding.hpp"

#include <cstdio>
#include <cstdlib>

namespace rounding_detail {
void UlpsOutOfRange() {
  std::fprintf(stderr, "AlmostEqual2sComplement: assertion failed: maxUlps > 0 && maxUlps < 4 * 1024 * 1024\n");
  std::abort();
}
}  // namespace rounding_detail
