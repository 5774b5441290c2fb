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

// Sets reseTypeRnd, empir_opt (1 for test 1, 4 for test 3, else as it was),
// keepRichness, keepReleveTotal, chDependency, whatRndCh (allocated here with
// nch entries when the caller has not), SMWSize and adjacentRelOpt (1),
// niter (1..2147483647), seedOpt and rseed (0..4294967295), doMeanStOpt and
// doDistrib. Returns true.
bool SettingsRnd();
