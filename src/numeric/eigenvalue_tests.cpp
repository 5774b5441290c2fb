/*
 * Computes statistics for choosing how many ordination axes to keep, from eigenvalues stored
 * 0-based in descending order: the broken-stick expectation, Bartlett's statistic and its
 * chi-square tail probability, the RVDIM share and one axis's pseudo-F. Each public overload
 * forwards to a template, so the float and double inputs share one body and compute in double. An
 * out-of-range axis number or a degenerate sum gives a quiet NaN.
 */
#include "numeric/eigenvalue_tests.hpp"

#include <gsl/gsl_cdf.h>

#include <cmath>
#include <limits>

namespace {
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

template <class T>
double BartlettStatistic(int k, const T* e, int n, int p) {
  if (k < 1 || k > p) return kNotANumber;
  // q counts the tested eigenvalues k..p; for example p = 5 and k = 3 give q = 3.
  const double q = static_cast<double>(p) - k + 1;
  double sum = 0, logSum = 0;
  for (long long i = k; i <= p; ++i) {
    const double value = static_cast<double>(e[i - 1]);
    sum += value;
    if (value > 0) {
      logSum += std::log(value);
    } else {
      // A non-positive eigenvalue has no logarithm, so this branch adds 1e-10 to the sum and a
      // fixed negative constant to the log sum instead.
      sum += 1e-10;
      logSum += -23.025850929940457;
    }
  }
  const double mean = sum / q;
  if (!(mean > 0)) return kNotANumber;
  return (q * std::log(mean) - logSum) * (n - (2.0 * p + 11.0) / 6.0);
}

template <class T>
double BartlettProbability(int a, int k, const T* e, int n, int p) {
  const double u = BartlettStatistic(k, e, n, p);
  const long long diff = static_cast<long long>(a) - k;
  // With d = a - k, df = d(d+3)/2; for example a = 4 and k = 2 give d = 2 and df = 5, while a = k
  // gives df = 0 and a NaN result.
  const long long df = diff * (diff + 3) / 2;
  if (df < 1 || std::isnan(u)) return kNotANumber;
  return gsl_cdf_chisq_Q(u, static_cast<double>(df));
}

template <class T>
double AxisShare(int p, int k, const T* e) {
  if (k < 1 || k > p) return kNotANumber;
  double sum = 0;
  for (long long i = k; i <= p; ++i) {
    const T square = e[i - 1] * e[i - 1];
    sum += static_cast<double>(square);
  }
  return static_cast<double>(e[k - 1]) / std::sqrt(sum);
}

template <class T>
double AxisPseudoF(int n, int k, const T* e) {
  if (k < 1 || k >= static_cast<long long>(n) - 1) return kNotANumber;
  double rest = 0;
  // Sums e[k] through e[n-2], which are eigenvalues k+1 to n-1; for example n = 5 and k = 2 sum
  // e[2] and e[3].
  for (long long i = k; i <= static_cast<long long>(n) - 2; ++i) rest += static_cast<double>(e[i]);
  return static_cast<double>(e[k - 1]) / rest;
}
}  // namespace

double BrokenStick(int j, int p) {
  if (j < 1 || p < 1) return kNotANumber;
  double sum = 0;
  for (long long i = j; i <= p; ++i) sum += 1.0 / static_cast<double>(i);
  return sum / p;
}

double Bartlett_u(int, int k, const double* e, int n, int p) { return BartlettStatistic(k, e, n, p); }
double Bartlett_u(int, int k, const float* e, int n, int p) { return BartlettStatistic(k, e, n, p); }
double Bartlett_uProb(int a, int k, const double* e, int n, int p) { return BartlettProbability(a, k, e, n, p); }
double Bartlett_uProb(int a, int k, const float* e, int n, int p) { return BartlettProbability(a, k, e, n, p); }
double RVDIM(int p, int k, const float* e) { return AxisShare(p, k, e); }
double RVDIM(int p, int k, const double* e) { return AxisShare(p, k, e); }
double PseudoF_eig(int n, int k, const float* e) { return AxisPseudoF(n, k, e); }
double PseudoF_eig(int n, int k, const double* e) { return AxisPseudoF(n, k, e); }
