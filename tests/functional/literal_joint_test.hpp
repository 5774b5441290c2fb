// The joint permutation test computed the literal way, as the oracle of the
// fast path: every matrix of every iteration is formed in full (Brnd, Urnd,
// Qrnd, Srnd, Sf_rnd, the permuted phylogenetic variables) and every
// statistic by the library routine the description names (MatrixCorr,
// PartialCorrelation, RaoIndex, RVcoeff, ProcrustesCoeff,
// PartialMatrixCorrelation, the resemblance dispatcher), with the same draws
// and the same rules for values that cannot be computed. It fills ro, roPhyl,
// prob and probPhyl of the record; nothing else.
#pragma once

#include "functional/permutation_test_record.hpp"

void LiteralJointTest(PermTest_FunctionalPhyl_Correl_Input* in);
