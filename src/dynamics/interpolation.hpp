// Linear interpolation of a series of sampling units (rows) by variables
// (columns) onto a regular grid of times, exported to "Interpolated.txt" in
// the current folder, and the older method by class averages.
//
// Conventions: rows in time order, 0-based. The routines work at a
// resolution of one time unit: times must be whole numbers, strictly
// increasing and within +-2^24, a step a whole number of at least 1; other
// input returns 0 and writes nothing. A -999 value leaves its unit out of
// that variable's knots; grid points outside the span of a variable's knots
// are -999, grid points inside it that fall on no whole time are 0. Results
// below 0.00001 (the -999 cells excepted) become 0.
#pragma once

#include "base/arrays.hpp"
#include "dynamics/dynamics_session.hpp"

inline constexpr char kInterpolatedFile[] = "Interpolated.txt";

// True when the n times are whole, strictly increasing and within +-2^24.
template <class T>
bool UsableTimes(int n, const T* t);

// The grid of a step: m = trunc((t[n-1] - t[0]) / step + 1) times from
// trunc(t[0]) by step. Empty when the input is not usable.
std::vector<float> StepGrid(int n, const float* t, float step);
std::vector<double> StepGrid(int n, const double* t, double step);

// Y (m x p) on the grid g; empty when the input is not usable.
OwnedMatrix<float> InterpolateOnGrid(int n, int p, float** X, const float* t, int m, const float* g);
OwnedMatrix<double> InterpolateOnGrid(int n, int p, double** X, const double* t, int m, const double* g);

// Interpolate and write "Interpolated.txt" (code 4 when it cannot be
// written); 1, or 0 on input that is not usable.
int Interpolate(int n, int p, float** X, float* t, float step, int digits);
int Interpolate(int n, int p, float** X, float* t, int m, float* g, int digits);
int Interpolate(int n, int p, double** X, double* t, double step, int digits);
int Interpolate(int n, int p, double** X, double* t, int m, double* g, int digits);

// Class averages: the first whole time is class 1, the following ones are
// cut into m - 1 classes of equal width (m = trunc(R / step + 1), R the time
// range), each class the mean of the unit values in it, at the mean time of
// its units. Y receives the m x p result and times the class times when not
// null. Values are taken as they are (-999 included); n >= 2.
OwnedMatrix<float> InterpolateClassAverages(int n, int p, float** X, const float* t, float step,
                                            std::vector<float>* times);
// The same, written to "Interpolated.txt"; 1, or 0 on unusable input.
int InterpolateOLD(int n, int p, float** X, float* t, float step, int digits);

// The analysis: level, time variable, step; writes "Interpolated.txt".
void IFInterpolation(const DynamicsSession& session);
