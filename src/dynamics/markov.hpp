// Markov fitting of successions: average transition matrices between the
// populations of a series of releves for each time lag, the series of Markov
// releves they carry forward, its instability levels, and a randomization
// test of Markovity by Kruskal's stress between the distances among the
// observed releves and among the fitted ones.
//
// Conventions: releves are rows (n), populations columns (p), 0-based, from
// past to present; T[L - 1] is the p x p matrix of lag L, rows summing to 1
// (a row of zeros stays zero). The Markov table M has max(n, N) rows; the
// lags extend it in turn, so rows 0 .. L - 1 hold what the earlier lags left.
// Abundances must be 0 or more (-999 is refused by the analysis).
#pragma once

#include <cstdint>
#include <vector>

#include "base/arrays.hpp"
#include "dynamics/dynamics_session.hpp"

// Fills T[L - 1] for L = 1 .. maxLag; nothing with maxLag < 1. A lag with no
// pair (maxLag >= n) gets a zero matrix.
void FitMarkov(int n, int p, int maxLag, double** X, double*** T);

// M[i + L] = M[i] T[L - 1] for each start s = 0 .. L - 1 and i = s, s + L,
// ... while i < N - L.
void ExtendMarkovReleves(int N, int p, int L, double** M, double** T);

// Instability D[j][j+1] between consecutive rows j = 0 .. N - 2.
std::vector<double> ConsecutiveDistances(int N, int p, double** M);

struct MarkovityTest {
  std::vector<double> kObserved;      // per lag; -1 when the stress is not defined
  std::vector<std::int64_t> count;    // orders with Kobs >= K, the observed one included
  std::vector<double> kSum;           // sum of the random stresses
};

// The test over I orders: the first the observed one, the others drawn with
// RndList from the generator as the caller seeded it. Needs n >= 2.
MarkovityTest TestMarkovity(int n, int p, int maxLag, double** X, long long iterations);

// The bounds of the tables, checked before they are made: at most
// kMaxMarkovTypes populations (the types of the level read), and the
// transition matrices of all lags, maxLag of p x p, within kMaxMarkovCells
// values (80 MB of doubles).
inline constexpr int kMaxMarkovTypes = 1000;
inline constexpr long long kMaxMarkovCells = 10000000;
// The largest lag whose transition matrices fit with p populations
// (1 .. kMaxMarkovTypes): 10 for 1,000 populations.
int MaxMarkovLag(int p);

// The analysis: dialog, level, data, fit, report.
void Markov(const DynamicsSession& session);
