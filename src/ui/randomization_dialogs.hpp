// Settings of the randomization tests of community resemblances (rndTestOpt
// 1) and of the structure-evaluation function (rndTestOpt 3): the null
// model's restrictions, the traits randomized, the iterations, the seed and
// what is kept besides the probabilities.
//
// Conventions: whatRndCh has one entry per position of the trait hierarchy
// (its first entry first holds the answer 1 all traits / 2 some traits);
// traits are shown by hierarchy position through nchor (1-based trait
// numbers), or in their own order when nchor is not a permutation of 1..nch.
#pragma once

#include <functional>

// Sets reseTypeRnd, empir_opt (1 for test 1, 4 for test 3, else as it was),
// keepRichness, keepReleveTotal, chDependency, whatRndCh (allocated here with
// nch entries when the caller has not), SMWSize and adjacentRelOpt (1),
// niter (1..2147483647), seedOpt and rseed (0..4294967295), doMeanStOpt and
// doDistrib. Returns true.
bool SettingsRnd();

// The randomization test of rndTestOpt (1 community resemblances, 3 the
// structure-evaluation function, any other value no test) on the nominal
// resemblances of whichNRese: SettingsRnd, the resemblances read, the test,
// the track saved, dirtyOrig 1. The probability flags and names are set only
// for a test that ran and wrote them; with no test nothing is announced.
void IFRandomization();
// The same with the tests given (tests pass their own).
struct RandomizationTests {
  std::function<void()> resemblances;  // Randomization
  std::function<void()> sef;           // RandomizationSEF on the session
};
RandomizationTests DefaultRandomizationTests();
void IFRandomization(const RandomizationTests& tests);
