// TEMPORARY: declarations of routines that other units provide (trait ranges
// with the data checks), until
// those units are in this branch. Removed then.
#pragma once

void RangeStates(int nTraits, int nOTUs, float** B, const int* types, float* ranges);
