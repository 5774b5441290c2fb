// The session's ordinations: the settings, data and hierarchy tables of the
// session handed to the ordination front ends (groups/ordination_front_ends.hpp),
// and the session flags they leave.
#pragma once

// Principal coordinates of rese over the levels in use (rese is overwritten
// by the centred matrices); sets hasVegOrdiCorrel and, with the correlations
// with types, rcst from the hierarchy tables file.
void Ordination();
// Principal coordinates of the ecosystem dissimilarity in rese[0]; sets
// hasEnvOrdiCorrel.
void OrdinationEnv();
// The analysis of concentration of the current partitions at level
// whichLevelGrCST; false when it could not be computed (nothing written).
bool ConcentrationAn();
