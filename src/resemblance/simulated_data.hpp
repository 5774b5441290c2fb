// Artificial data sets of n observations (rows) by p variables (columns)
// drawn from the shared generator `r` (numeric/random.hpp): with a target
// correlation matrix (CorrToData_New, CorrToData), exactly uncorrelated
// (SimZeroCorrData), or with target eigenvalues of the correlation matrix
// (the EigenToData family); and the generalised beta response of an organism
// along one or several gradients.
//
// Conventions
// - 0-based row-pointer matrices allocated by the caller; R and the
//   correlation outputs are p x p, data outputs n (or nOut) x p.
// - Cells are drawn observation by observation, variable by variable, one
//   draw per cell. Distribution codes: 1 uniform [0, 1) - 0.5; 2 Gaussian
//   (sd 1); 5 lognormal (0, 1); 7 exponential (mean 1); 8 the cube of an
//   exponential draw; any other code is Gaussian in CorrToData_New and uniform
//   - 0.5 in the EigenToData family. CorrToData draws Gaussian for code 2,
//   uniform - 0.5 otherwise; SimZeroCorrData uniform [0, 1).
// - R must be positive definite (it is factored by choldc, which reads its
//   upper triangle). When it is not, choldc prints "\ncholdc failed" and the
//   generator returns 0 with out unwritten; it never ends the process.
// - The EigenToData family iterates until the sum of |eigenvalue - target|
//   is within the tolerance (float members 1e-4; double members 1e-5, relaxed
//   tenfold twice after 30 passes with "\n\nLack of convergence. Bias
//   threshold REDUCED TO %g\n" on standard output). At the final tolerance at
//   most kEigenToDataMaxPasses passes are made; reaching that bound (a target
//   the data cannot have, e.g. n <= p) or a not-a-number deviation returns 0,
//   with the outputs of the last pass written. Otherwise 1.
// - Negative sizes, or nOut > n where out takes rows of the iterated data,
//   return 0 and write nothing.
// - -999 has no special meaning here.
#pragma once

inline constexpr int kEigenToDataMaxPasses = 1000;

// out = Y U, Y the n x p draws, R = U^T U (U upper triangular, Cholesky).
int CorrToData_New(int n, int p, float** R, float** out, int code);
int CorrToData_New(int n, int p, double** R, double** out, int code);

// The draws whitened (centred, unit length, uncorrelated components of the
// eigenvalues above one millionth of their sum), then times U: the sample
// correlation of out's columns is R when n > p.
int CorrToData(int n, int p, float** R, float** out, int code);
// Reseeds `r` from the calendar time, draws uniform values and whitens them:
// columns centred, of unit length and exactly uncorrelated.
int SimZeroCorrData(int n, int p, float** out);

// Target eigenvalues target[0..p-1] (descending, summing to p). `ignored` is
// not used. out receives the first nOut observations; obtained the
// eigenvalues reached.
// Eight arguments: in-house eigen routine; obtained from the first nOut
// observations, diagonal as computed.
int EigenToData(int n, int nOut, int p, int ignored, float* target, float** out, float* obtained, int code);
// Ten arguments: GSL eigen routine; dataOut (all n observations, may be
// null) and corrOut (correlation of all n observations, diagonal 1).
int EigenToData(int n, int nOut, int p, int ignored, float* target, float** out, float* obtained, int code,
                float** dataOut, float** corrOut);
int EigenToData_D(int n, int nOut, int p, int ignored, double* target, double** out, double* obtained, int code,
                  double** dataOut, double** corrOut);
// As EigenToData_D; vectorsOut (p x p) receives the final eigenvectors as
// rows; when noise > 0, out = data plus Gaussian noise of that standard
// deviation, drawn cell by cell after the iteration (dataOut without noise).
int EigenToData_D_Noise(int n, int nOut, int p, int ignored, double* target, double** out, double* obtained,
                        double** vectorsOut, int code, double** dataOut, double** corrOut, double noise);
// Iterates as the eight-argument form on n observations, puts their
// correlation matrix (diagonal 1) into corrOut, then generates out (nOut x p)
// afresh with CorrToData_New on it; obtained are the eigenvalues of the
// correlation matrix of out.
int EigenToData_MixedProc(int n, int nOut, int p, int ignored, float* target, float** out, float* obtained,
                          float** corrOut, int code);

// Beta response at x: k u^alpha (1-u)^gamma / (b^alpha (1-b)^gamma), b =
// alpha / (alpha + gamma), u = (x - m) / r + b; 0 outside [m - b r, m + (1-b) r].
// Single precision, powers in double.
float BetaFunction_OneGradient(float x, float k, float m, float r, float alpha, float gamma);
// The product of the g gradient terms times k; 0 when any x[j] lies outside
// its range; k when g = 0.
float BetaFunction(int g, float* x, float k, float* m, float* r, float* alpha, float* gamma);
