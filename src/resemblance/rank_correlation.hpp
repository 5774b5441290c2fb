// The Spearman rank correlation of two vectors: the midranks of both
// (resemblance/ranks.hpp) and the squared Euclidean distance between them
// (resemblance/distances.hpp). The Pearson kernels are in
// numeric/correlation.hpp.
//
// Conventions: inputs are never modified; -999 is a number here.
#pragma once

// 1 - 6 d^2 / (n^3 - n), d^2 the squared Euclidean distance between the
// midranks of x and of y (ties get mean ranks, no further correction; -999 is
// ranked as a number). n = 1 divides by 0.
float Spearman2Vec(int n, float* x, float* y);
double Spearman2Vec(int n, double* x, double* y);
