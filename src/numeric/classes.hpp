// Division of the range of one variable into k classes of equal width: each
// value replaced by its class number (Classes, ClassesMV and the
// ClassesDefinition routines they call) or counted per class with the upper
// class limits (FreqDistribution).
//
// Conventions: 0-based vectors of n values; cls receives whole class numbers
// 1..k in x's element type. Class c holds min + (c-1)w < v <= min + cw,
// w = (max - min)/k; min belongs to class 1, max to class k. In the MV forms a
// value equal to -999 is missing, is left out of the range and keeps -999 as
// its class; elsewhere -999 is an ordinary value. A not-a-number value takes
// no part in the range, gets a not-a-number class and is not counted. A
// computed class is clamped to 1..k (an infinite limit would put it outside).
// k < 1 and n < 1 write nothing (FreqDistribution with n < 1 still zeroes
// freq; its limits are not-a-number when no value took part in the range).
#pragma once

#include "base/missing.hpp"

void Classes(int n, float* x, float* cls, int k);
void Classes(int n, double* x, double* cls, int k);
void ClassesDefinition(int n, float* x, float* cls, int k, float min, float max);
void ClassesDefinition(int n, double* x, double* cls, int k, double min, double max);
void ClassesMV(int n, float* x, float* cls, int k);
void ClassesMV(int n, double* x, double* cls, int k);
void ClassesDefinitionMV(int n, float* x, float* cls, int k, float min, float max);
void ClassesDefinitionMV(int n, double* x, double* cls, int k, double min, double max);

// freq[0..k-1] = counts per class; when limits is not null, limits[c] = the
// upper limit of class c + 1, (c+1)(max-min)/k + min.
void FreqDistribution(int n, float* x, int* freq, int k, float* limits);
void FreqDistribution(int n, double* x, int* freq, int k, double* limits);
