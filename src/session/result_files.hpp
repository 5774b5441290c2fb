// Readers of the result files that the analyses leave beside the session
// files, for the analyses that use them again.
//
// Community-resemblance files (NRe, PRe, probabilities of nominal
// resemblances): white-space separated real numbers; for each level in turn
// the upper triangle of the ncsm x ncsm matrix with its diagonal, row by row
// (row i holds columns i..ncsm-1). Levels and rows are 0-based.
#pragma once

// Reads the community-resemblance file named by `selector` (1 whichNRese,
// 2 whichPRese, 3 whichProbN) into the session cube `rese`, which the caller
// has allocated with at least nlev levels of ncsm x ncsm. Levels 0..nlev-1
// are read when isHierarchical is 1, level 0 alone otherwise (whatever nlev). Each value
// goes to rese[l][i][j] and its mirror rese[l][j][i]; with lowerOnly to
// rese[l][j][i] alone (the upper cells are left as they were).
// A file that cannot be opened: recovery code 4. A file too short for its
// levels, or a value that is not a number: code 2 naming the file.
// A selector outside 1..3 or a cube smaller than that: std::invalid_argument.
void ReadResemblance(int selector, bool lowerOnly);
