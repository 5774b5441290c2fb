// Renyi entropy of a vector and the valence, distinctiveness and florula
// measures. One template per family for the float and double members.
#include "resemblance/valence.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/arrays.hpp"
#include "base/missing.hpp"

namespace {


// Renyi entropy of the shares of f; with a non-null len and alpha = 1 the
// code lengths of the positive shares. No positive share: 0.
template <class T>
double Entropy(int n, const T* f, double alpha, T* len) {
  // Shares divide by the plain sum of all entries, so zeros and negative entries change the total
  // although they never count as classes.
  double total = 0;
  for (int k = 0; k < n; ++k) total += static_cast<double>(f[k]);
  const bool shannon = alpha == 1.0;
  double sum = 0;
  int positive = 0;
  for (int k = 0; k < n; ++k) {
    const double share = static_cast<double>(f[k]) / total;
    // The negated test also skips NaN shares, which 0/0 gives when every entry is 0.
    if (!(share > 0)) continue;
    ++positive;
    if (shannon) {
      // In the Shannon form, sum gathers share·ln(share), which is never positive, and fabs
      // returns its negation. For f = {1, 1} the sum is 2·0.5·ln 0.5 = -0.693, giving ln 2.
      const double logShare = std::log(share);
      sum += share * logShare;
      if (len) len[k] = static_cast<T>(-logShare);
    } else {
      // For alpha = 2 and f = {1, 1}: sum = 0.5 and ln(0.5)/(1 - 2) = 0.693, the Shannon value, as
      // for any even distribution.
      sum += std::pow(share, alpha);
    }
  }
  // Returning here keeps the log of an empty sum out of the Renyi branch.
  if (positive == 0) return 0;
  return shannon ? std::fabs(sum) : std::log(sum) / (1.0 - alpha);
}

// r[i] = presences of species i (rows), c[j] = species present in community j
// (columns); false after the message of the first species present nowhere,
// or (checkCommunities) of the first community without species.
template <class C>
bool CountPresences(int n, int p, float** x, C* r, C* c, bool checkCommunities) {
  // r and c are added to, not assigned, so every entry must be 0 on entry.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j)
      if (x[i][j] > 0) {
        r[i] += 1;
        // c may be null only when checkCommunities is false.
        if (c) c[j] += 1;
      }
  for (int i = 0; i < n; ++i)
    if (r[i] == 0) {
      std::printf("\nCheck species in row %d. It is completely absent!\n", i + 1);
      return false;
    }
  if (checkCommunities)
    for (int j = 0; j < p; ++j)
      if (c[j] == 0) {
        std::printf("\nCheck community in column %d. It is completely empty!\n", j + 1);
        return false;
      }
  return true;
}

template <class Out>
int ValenceInvalenceT(int n, int p, float** x, Out* localVal, Out* floristicVal, Out* localInval,
                      Out* floristicInval, double alpha) {
  OwnedVector<float> r(n), c(p);
  if (!CountPresences<float>(n, p, x, r.get(), c.get(), true)) return 0;
  const float pf = static_cast<float>(p);
  *localVal = static_cast<Out>(Entropy<float>(n, r, alpha, nullptr));
  // Presences turn into absences. With p = 3 and r = {1, 3}, the shares .25/.75 give the valence.
  // r = {2, 0} then leaves one positive share, so the invalence is 0.
  for (int i = 0; i < n; ++i) r[i] = pf - r[i];
  *localInval = static_cast<Out>(Entropy<float>(n, r, alpha, nullptr));
  *floristicVal = static_cast<Out>(Entropy<float>(p, c, alpha, nullptr)) / static_cast<Out>(p);
  for (int j = 0; j < p; ++j) c[j] = static_cast<float>(n) - c[j];
  *floristicInval = static_cast<Out>(Entropy<float>(p, c, alpha, nullptr)) / static_cast<Out>(p);
  return 1;
}

// The enumerators 0 to 3 index v in OneMeasure, so their order must follow the output order of
// ValenceInvalence.
enum class ValenceMeasure { kLocalVal, kFloristicVal, kLocalInval, kFloristicInval };

double OneMeasure(int n, int p, float** x, float alpha, ValenceMeasure which) {
  double v[4];
  // Goes through the double overload, so these measures are not rounded to float.
  if (!ValenceInvalence(n, p, x, &v[0], &v[1], &v[2], &v[3], alpha)) return kNaN;
  return v[static_cast<int>(which)];
}

}  // namespace

double EntropyVector(int n, float* f, float alpha) { return Entropy<float>(n, f, alpha, nullptr); }
double EntropyVector(int n, double* f, double alpha) { return Entropy<double>(n, f, alpha, nullptr); }
double EntropyVectorCodeLength(int n, float* f, float alpha, float* len) { return Entropy<float>(n, f, alpha, len); }
double EntropyVectorCodeLength(int n, double* f, double alpha, double* len) {
  return Entropy<double>(n, f, alpha, len);
}

int ValenceInvalence(int n, int p, float** x, float* localVal, float* floristicVal, float* localInval,
                     float* floristicInval, float alpha) {
  return ValenceInvalenceT(n, p, x, localVal, floristicVal, localInval, floristicInval, alpha);
}
int ValenceInvalence(int n, int p, float** x, double* localVal, double* floristicVal, double* localInval,
                     double* floristicInval, float alpha) {
  return ValenceInvalenceT(n, p, x, localVal, floristicVal, localInval, floristicInval, alpha);
}

double LocalValence(int n, int p, float** x, float alpha) { return OneMeasure(n, p, x, alpha, ValenceMeasure::kLocalVal); }
double FloristicValence(int n, int p, float** x, float alpha) {
  return OneMeasure(n, p, x, alpha, ValenceMeasure::kFloristicVal);
}
double LocalInvalence(int n, int p, float** x, float alpha) {
  return OneMeasure(n, p, x, alpha, ValenceMeasure::kLocalInval);
}
double FloristicInvalence(int n, int p, float** x, float alpha) {
  return OneMeasure(n, p, x, alpha, ValenceMeasure::kFloristicInval);
}

double LocalDistinctiveness(int n, int p, float** x, float alpha) {
  OwnedVector<double> r(n);
  if (!CountPresences<double>(n, p, x, r.get(), static_cast<double*>(nullptr), false)) return 0;
  if (n < 1) return 0;
  double sum = 0;
  float pair[2];
  for (int i = 0; i < n; ++i) {
    pair[0] = static_cast<float>(r[i]);
    // Entropy of presences against absences: p = 4 with one presence gives shares .25/.75 and
    // 0.562. A species present everywhere has no absence and adds 0.
    pair[1] = static_cast<float>(p - r[i]);
    sum += Entropy<float>(2, pair, alpha, nullptr);
  }
  return sum;
}

int FlorulaFrequencies(int n, int p, float** x, int* nFlorulas, float* freq) {
  *nFlorulas = 0;
  if (p < 1) return 1;
  OwnedMatrix<float> t(p, n);
  OwnedVector<bool> counted(p);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) t[j][i] = x[i][j] > 0 ? 1.0f : x[i][j];
  for (int j = 0; j < p; ++j) {
    // freq[j] is cleared before the skip, so the later members of a composition read 0.
    freq[j] = 0;
    if (counted[j]) continue;
    int same = 0;
    // k starts at j, so j counts itself: communities A, B, A give freq {2, 1, 0} and nFlorulas =
    // 2. A column holding NaN matches nothing, itself included, and gets 0.
    for (int k = j; k < p; ++k)
      if (!counted[k] && CompareVector(n, t[j], t[k])) {
        ++same;
        counted[k] = true;
      }
    freq[j] = static_cast<float>(same);
    if (same > 0) ++*nFlorulas;
  }
  return 1;
}

double FlorulaDiversity(int n, int p, float** x, float alpha) {
  OwnedVector<float> freq(p);
  int nFlorulas = 0;
  FlorulaFrequencies(n, p, x, &nFlorulas, freq.get());
  // Zero frequencies are not positive shares, so each composition enters once: {2, 1, 0} gives
  // shares 2/3 and 1/3.
  return EntropyVector(p, freq.get(), alpha);
}

int CompareVector(int n, float* a, float* b) {
  for (int k = 0; k < n; ++k)
    if (!(a[k] == b[k])) return 0;
  return 1;
}
