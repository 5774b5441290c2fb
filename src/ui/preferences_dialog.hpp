// The preferences dialog (letter S of the main and session menus) and the
// chart-size question it would ask. Answers come from the console readers
// (base/console_input.hpp), prompts go to `out`; leaving the dialog with C
// writes the preference file (session/preferences.hpp).
#pragma once

// The dialog, repeated until C: F output files (significant digits 0..17,
// 0 giving the default 6; saving of randomized data), G Gower index, R Rao
// entropy, B Beals smoothing, O PCA regression, T Mantel tail, V permutations
// of OTUs across or within their patterns of missing trait values; M is
// accepted and ignored. C writes the preference file and returns.
void SetPreferences();

// Asks a chart size in millimetres and stores it in inches: the height
// within the screen height less the vertical margin and 0.6 inch, then (unless
// square, when the width is the height) the width within the screen width
// less the horizontal margin. A height of 0 means the defaults: both 0.
void GetDrawSizes(float* width, float* height, float defaultWidth, float defaultHeight, float marginH,
                  float marginV, bool square);
