// Velocity of community change between consecutive sampling units, and the
// correlation of diversity, total and structural complexity with it, over
// the whole series and in sliding windows, with a permutation test that
// shuffles the order of the velocities.
//
// Conventions: 0-based series; n units give n - 1 velocities. A velocity
// that cannot be computed (no time between the units) is FLT_MAX, written as
// it is to the velocity side file and the report; every correlation, the
// observed and the permuted ones, uses only the pairs whose velocity is
// present (below 3e38). Correlations follow Correlation2Vec bit for bit (in
// float, 0 for a constant side); a correlation over fewer than two pairs or
// with a constant side is not computable (reported "NA", kept as 0 in the
// side file). Probabilities count the observed order among the N orders.
#pragma once

#include <cstdint>
#include <vector>

#include "dynamics/dynamics_session.hpp"

// True for a velocity read back that stands for "not computable".
inline bool VelocityMissing(double v) { return !(v < 3e38); }

// v[i] = d[i][i+1] / |t[i+1] - t[i]| (the time step in float), FLT_MAX when
// the step is not positive; d read in its upper triangle.
std::vector<double> Velocities(int n, const float* t, double** d);

// 1 velocity ahead, 2 velocity behind, 3 average of units i and i + 1.
enum class VelocityAlignment { kAhead = 1, kBehind = 2, kAverage = 3 };

struct VelocityCorrelationInput {
  int n = 0;                // units
  const float* velocity = nullptr;  // n - 1
  const float* time = nullptr;      // n
  const float* series[3] = {nullptr, nullptr, nullptr};  // H, L, S (n each)
  VelocityAlignment alignment = VelocityAlignment::kAhead;
  int window = 0;           // 0: whole series only; else 3 .. n - 1
  long long permutations = 0;  // N; below 1: no test
};

struct VelocityCorrelations {
  double whole[3] = {0, 0, 0};
  bool wholeDefined[3] = {false, false, false};
  std::vector<double> meanTime;        // per window
  std::vector<double> windows[3];      // per series, per window
  std::vector<char> windowDefined[3];
  double wholeP[3] = {0, 0, 0};        // 0 without a test
  std::vector<double> windowP[3];
};

// The correlations and, with N >= 1, the test (N - 1 permutations drawn with
// RndList from the generator as the caller seeded it). Option 3 averages
// copies of the series. Buffers are allocated once.
VelocityCorrelations CorrelateVelocity(const VelocityCorrelationInput& in);

// The analyses.
void IFVelocity(const DynamicsSession& session);
void IFComplexityVelocity(const DynamicsSession& session);
