// TEMPORARY: routines that other units provide (the community resemblance of
// a plain matrix with the functional analysis), until those units are in this
// branch. Removed then.
#pragma once

void NominalReseNonHier(int nComm, int nVar, double** X, double** D, int opt);
