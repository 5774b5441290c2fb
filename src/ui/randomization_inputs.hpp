// The console edge of the randomization tests and of the evaluation of
// structures: parameterless entry points
// that fill the settings and the data from the session state, run the test,
// and store what the run leaves in the session. The handlers that set the
// options and file names and read the observed resemblances call them.
#pragma once

// The test of the community resemblances: rese (levels in use) receives the
// rounded observed resemblances above the diagonal and their probabilities
// below it; rseed the seed used.
void Randomization();

// The test of the structure-evaluation function (cohe) on the resemblances
// held in rese: rseed receives the seed used.
void RandomizationSEF();

// The evaluation of structures (cohe) on the resemblances held in rese, the
// ordination scores file (whichScores: cohe 2 and 5) or the hierarchy-tables
// file (whichHier: cohe 6). The ecosystem variables (env) are standardised in
// place when their kind calls for it; rcst receives the type counts read
// (cohe 6); cohe 7 clusters the groups of level whichLevelRel and leaves
// whichObj 'r' and clusMeth 2 (complete linkage).
void Evaluation();
