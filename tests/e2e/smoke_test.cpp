/*
 * Checks that the program exits on input "X" without timing out, and that MaskTimes replaces each
 * date-and-time stamp with "<time>".
 */
#include <gtest/gtest.h>

#include "e2e/run_binary.hpp"

namespace e2e_smoke_test {

TEST(E2E, BinaryStartsAndEnds) {
  e2e::Session s;
  auto r = s.Run("X\n");
  EXPECT_FALSE(r.timedOut);
  EXPECT_GE(r.status, 0);
}

TEST(E2E, MaskTimesHidesCtimeStamps) {
  // Masks a stamp both on its own line and after other text on the same line.
  EXPECT_EQ(e2e::MaskTimes("a\nMon Dec  7 06:13:57 2026\nb Tue Jan 14 10:00:00 2025"), "a\n<time>\nb <time>");
}

}  // namespace e2e_smoke_test
