// The question for a level of the trait hierarchy (1-based).
#pragma once

// *level = 1, or, when nch >= 2, poolCSTopt is 1 and isHierarchical is 1,
// the answer to "Specify hierarchical level: " (1 to nch). Returns the level.
int SettingWhichLevel(int* level);
