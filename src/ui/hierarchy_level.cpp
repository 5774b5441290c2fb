/*
 * Asks for a trait hierarchy level only when pooled hierarchical traits have two or more levels;
 * otherwise it chooses level 1.
 */
#include "ui/hierarchy_level.hpp"

#include <cstdio>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "session/globals.hpp"

int SettingWhichLevel(int* level) {
  int chosen = 1;
  if (nch >= 2 && poolCSTopt == 1 && isHierarchical == 1) {
    std::fputs("Specify hierarchical level: ", out);
    chosen = static_cast<int>(ReadNumberIn("%d\n", "-", 1, nch));
  }
  if (level) *level = chosen;
  return chosen;
}
