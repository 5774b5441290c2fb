/*
 * Computes naive-Bayes group-membership probabilities for new objects, either from nominal
 * training data or from a ready count table. Training tallies the members whose value names each
 * state, per variable and group. BayesContT and BayesT turn those counts into conditional
 * probabilities and per-group priors. Classify then multiplies the probabilities over the present
 * states of each new object, weights by the prior and normalises over the groups. BayesRawT builds
 * the counts and passes them to the public BayesCont, so both routes share one classifier; each
 * public overload reports its name to HandleEventInfoWhere first.
 */
#include "numeric/bayes.hpp"

#include <cfloat>
#include <cmath>
#include <limits>

#include "base/arrays.hpp"
#include "base/progress.hpp"

namespace {

// The state a value names, or 0 when it is missing (not finite, outside int,
// or below 1 once truncated).
int StateOf(float x) {
  // 2147483648 is the first float past the int range, so the cast below is only reached for values
  // it can hold. For example, 3.7 gives state 3, while 0.9 and -999 give 0 (missing).
  if (!std::isfinite(x) || x < 1.0f || x >= 2147483648.0f) return 0;
  return static_cast<int>(x);
}

// V x G x S single-precision table released with its owner.
class Table3 {
 public:
  // V_ and G_ are clamped to non-negative values and kept because free3D needs the first two
  // dimensions to release the table.
  Table3(int V, int G, int S) : t_(dim3<float>(V, G, S)), V_(V > 0 ? V : 0), G_(G > 0 ? G : 0) {}
  ~Table3() { free3D(t_, V_, G_); }
  // Copying is deleted because the destructor frees t_, and a copy would free the same table
  // twice.
  Table3(const Table3&) = delete;
  Table3& operator=(const Table3&) = delete;
  float*** get() const { return t_; }

 private:
  float*** t_;
  int V_, G_;
};

// Gives the largest entry, or 0 when V is not positive or no entry is positive; this becomes the S
// dimension of the tables.
int LargestStates(int V, const int* nStates) {
  int S = 0;
  for (int v = 0; v < V; ++v)
    if (nStates[v] > S) S = nStates[v];
  return S;
}

// Training counts: nStates[v] the largest state of variable v (0 when none is
// present), counts[v][g][s] the members of g whose state on v is s + 1.
struct Training {
  // Largest fills nStates from the mem-initialiser list, so nStates must stay declared before
  // counts or it would not exist yet.
  Training(int G, int V, int N, float** membership, float** data)
      : nStates(V), counts(V, G, Largest(V, N, data, nStates)) {
    for (int v = 0; v < V; ++v)
      for (int o = 0; o < N; ++o) {
        const int s = StateOf(data[v][o]);
        if (s == 0) continue;
        for (int g = 0; g < G; ++g)
          if (membership[g][o] == 1.0f) counts.get()[v][g][s - 1] += 1.0f;
      }
  }
  // Static because it runs before counts is built. It makes a first pass over the data only to
  // size the table.
  static int Largest(int V, int N, float** data, int* nStates) {
    for (int v = 0; v < V; ++v)
      for (int o = 0; o < N; ++o) {
        const int s = StateOf(data[v][o]);
        if (s > nStates[v]) nStates[v] = s;
      }
    return LargestStates(V, nStates);
  }
  OwnedVector<int> nStates;
  Table3 counts;
};

// result[g][t] = L_g pi_g / sum over groups of L pi, L_g the product of the
// conditional probabilities of the object's present states; `unseen` stands
// for a state above nStates[v]. A zero sum gives NaN for every group.
template <class R>
void Classify(int G, int V, int T, const int* nStates, float*** P, const R* prior, float unseen, float** newData,
              R** result) {
  // lp[g] holds likelihood times prior of group g for the current object, and is kept until the
  // sum over groups is known.
  OwnedVector<R> lp(G);
  for (int t = 0; t < T; ++t) {
    R sum = 0;
    for (int g = 0; g < G; ++g) {
      R L = 1;
      for (int v = 0; v < V; ++v) {
        const int s = StateOf(newData[v][t]);
        if (s == 0) continue;
        // For example, with nStates[v] = 3, a state of 5 uses `unseen` instead of reading past the
        // table.
        L *= static_cast<R>(s <= nStates[v] ? P[v][g][s - 1] : unseen);
      }
      lp[g] = L * prior[g];
      sum += lp[g];
    }
    // For example, lp values of 0.02 and 0.06 give probabilities 0.25 and 0.75.
    for (int g = 0; g < G; ++g) result[g][t] = sum == 0 ? std::numeric_limits<R>::quiet_NaN() : lp[g] / sum;
  }
}

template <class R>
void BayesContT(int G, int V, int T, int* nStatesIn, float*** counts, float** newData, R** result) {
  // With no group there is no result row, so nothing is written.
  if (G < 1) return;
  if (V < 0) V = 0;
  OwnedVector<int> nStates(V);
  for (int v = 0; v < V; ++v) nStates[v] = nStatesIn[v] > 0 ? nStatesIn[v] : 0;
  const int S = LargestStates(V, nStates);
  Table3 P(V, G, S);
  OwnedVector<R> product(G);  // over the variables of w[v][g]
  OwnedVector<R> weight(G);
  for (int g = 0; g < G; ++g) product[g] = 1;
  for (int v = 0; v < V; ++v) {
    const int Sv = nStates[v];
    for (int g = 0; g < G; ++g) {
      float ng = 0;
      for (int s = 0; s < Sv; ++s) ng += counts[v][g][s];
      for (int s = 0; s < Sv; ++s) {
        const float pr = ng == 0 ? 0.0f : counts[v][g][s] / ng;
        // Zeros are replaced by FLT_MIN so that one unseen group-state pair cannot zero a whole
        // likelihood. For example, counts (3, 0, 1) give 0.75, FLT_MIN and 0.25, and a group with
        // ng = 0 gets FLT_MIN on every state.
        P.get()[v][g][s] = pr == 0 ? FLT_MIN : pr;
      }
    }
    R all = 0;
    for (int g = 0; g < G; ++g) weight[g] = 0;
    // weight[g] sums group g's share of each state's count, and all adds those shares up. For
    // example, with group A counts (2, 0) and group B counts (2, 3), A gets 0.5 and B gets 1.5, so
    // all = 2 and the factors are 0.25 and 0.75.
    for (int s = 0; s < Sv; ++s) {
      float ms = 0;
      for (int g = 0; g < G; ++g) ms += counts[v][g][s];
      // With ms = 0 every count of the state is 0, so each Q becomes 0 rather than 0/0.
      if (ms == 0) ms = FLT_MIN;
      for (int g = 0; g < G; ++g) {
        const float Q = counts[v][g][s] / ms;
        weight[g] += static_cast<R>(Q);
        all += static_cast<R>(Q);
      }
    }
    // A variable on which no state was counted says nothing of the groups.
    if (all == 0) continue;
    for (int g = 0; g < G; ++g) product[g] *= weight[g] / all;
  }
  OwnedVector<R> prior(G);
  // Classify divides by the sum over groups, so these priors need not add up to 1.
  for (int g = 0; g < G; ++g) prior[g] = std::sqrt(product[g]);
  Classify<R>(G, V, T, nStates, P.get(), prior, FLT_MIN, newData, result);
}

template <class R>
void BayesT(int G, int V, int N, float** membership, float** data, int T, float** newData, R** result) {
  if (G < 1) return;
  if (V < 0) V = 0;
  if (N < 0) N = 0;
  Training training(G, V, N, membership, data);
  const int* nStates = training.nStates;
  Table3 P(V, G, LargestStates(V, nStates));
  OwnedVector<R> product(G);
  for (int g = 0; g < G; ++g) product[g] = 1;
  for (int v = 0; v < V; ++v)
    for (int g = 0; g < G; ++g) {
      float ng = 0;
      for (int s = 0; s < nStates[v]; ++s) ng += training.counts.get()[v][g][s];
      // No zero replacement here: a state a group never showed makes that group's likelihood 0 for
      // any object having it.
      for (int s = 0; s < nStates[v]; ++s) P.get()[v][g][s] = ng == 0 ? 0.0f : training.counts.get()[v][g][s] / ng;
      // The group's share on this variable counts only members with a present state. For example,
      // N = 10 and 4 such members give 0.4. N = 0 gives 0 instead of a division by zero.
      product[g] *= N == 0 ? R(0) : static_cast<R>(ng) / static_cast<R>(N);
    }
  OwnedVector<R> prior(G);
  for (int g = 0; g < G; ++g) prior[g] = std::sqrt(product[g]);
  Classify<R>(G, V, T, nStates, P.get(), prior, 0.0f, newData, result);
}

template <class R>
void BayesRawT(int G, int V, int N, float** membership, float** data, int T, float** newData, R** result) {
  if (G < 1) return;
  if (V < 0) V = 0;
  if (N < 0) N = 0;
  Training training(G, V, N, membership, data);
  // N goes into BayesCont's unread parameter. The overload is picked by R, and training outlives
  // the call because it is local.
  BayesCont(G, V, N, T, training.nStates, training.counts.get(), newData, result);
}

}  // namespace

void BayesRaw(int G, int V, int N, float** membership, float** data, int T, float** newData, float** result) {
  HandleEventInfoWhere("BayesRaw");
  BayesRawT(G, V, N, membership, data, T, newData, result);
}
void BayesRaw(int G, int V, int N, float** membership, float** data, int T, float** newData, double** result) {
  HandleEventInfoWhere("BayesRaw");
  BayesRawT(G, V, N, membership, data, T, newData, result);
}

// The unnamed third parameter is not read.
void BayesCont(int G, int V, int, int T, int* nStates, float*** counts, float** newData, float** result) {
  HandleEventInfoWhere("BayesCont");
  BayesContT(G, V, T, nStates, counts, newData, result);
}
void BayesCont(int G, int V, int, int T, int* nStates, float*** counts, float** newData, double** result) {
  HandleEventInfoWhere("BayesCont");
  BayesContT(G, V, T, nStates, counts, newData, result);
}

void Bayes(int G, int V, int N, float** membership, float** data, int T, float** newData, float** result) {
  HandleEventInfoWhere("Bayes");
  BayesT(G, V, N, membership, data, T, newData, result);
}
void Bayes(int G, int V, int N, float** membership, float** data, int T, float** newData, double** result) {
  HandleEventInfoWhere("Bayes");
  BayesT(G, V, N, membership, data, T, newData, result);
}
