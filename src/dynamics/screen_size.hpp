// The size of the screen that chart sizes are bounded by, in inches. There is
// no window system: the drawing layer draws nothing, so the size is fixed.
#pragma once

constexpr float ScreenWidth() { return 10.0f; }
constexpr float ScreenHeight() { return 7.0f; }
