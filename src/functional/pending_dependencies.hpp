// TEMPORARY: declarations of routines that other units provide (trait ranges
// with the data checks, Beals smoothing with the resemblance library), until
// those units are in this branch. Removed then.
#pragma once

void RangeStates(int nTraits, int nOTUs, float** B, const int* types, float* ranges);
void BealsSmoothing(int nSites, int nSp, double** X, double** Xco, double** S, bool includeTarget, int mode,
                    bool flag);
