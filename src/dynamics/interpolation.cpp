/*
 * Linearly interpolates each column of a table of sampling units onto grid times, either a regular
 * grid from a whole step or one the caller gives, and writes the result with both time scales.
 * UsableTimes and WholeStep gate every entry point. StepGridT builds the regular grid, and
 * InterpolateOnGridT walks each column one time unit at a time. InterpolateClassAverages is a
 * separate float method that averages the unit-by-unit line within classes cut by ClassesMV, and
 * IFInterpolation is the console dialog for the step form.
 */
#include "dynamics/interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/missing.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/safe_writer.hpp"
#include "numeric/classes.hpp"

namespace {

constexpr double kTimeLimit = 16777216.0;  // 2^24: every whole time is exact in float
// Both methods set results below this to 0, negative ones included; the missing value is left as
// it is.
constexpr double kClip = 0.00001;

// A step must be finite, whole and from 1 to twice the time bound, so it can cover the widest
// usable range of times.
template <class T>
bool WholeStep(T step) {
  return std::isfinite(step) && step >= 1 && step == std::trunc(step) && step <= 2 * kTimeLimit;
}

// For times 3 .. 10 and step 2, m = trunc(7 / 2 + 1) = trunc(4.5) = 4 points: 3, 5, 7, 9; the last
// point never passes t[n - 1].
template <class T>
std::vector<T> StepGridT(int n, const T* t, T step) {
  if (!UsableTimes(n, t) || !WholeStep(step)) return {};
  const T span = t[n - 1] - t[0];
  const int m = static_cast<int>(std::trunc(span / step + 1));
  std::vector<T> g(m);
  const T start = std::trunc(t[0]);
  for (int k = 0; k < m; ++k) g[k] = start + static_cast<T>(k) * step;
  return g;
}

// Each column is walked from knot to knot, one time unit per step, adding the slope between two
// non-missing knots. Each whole time goes to emit, which fills the sorted grid up to it. A grid
// time between whole times matches no emit call and gets 0. Example: knots 1 at time 0 and 3 at
// time 2 give 2 at time 1, while a grid point at 0.5 gets 0.
template <class T>
OwnedMatrix<T> InterpolateOnGridT(int n, int p, T** X, const T* t, int m, const T* g) {
  if (!UsableTimes(n, t) || p < 0 || m < 0) return {};
  for (int k = 0; k < m; ++k)
    if (!std::isfinite(g[k])) return {};
  OwnedMatrix<T> Y(m, p);
  // Sorting the grid indices by time lets one forward pass per column fill Y in the caller's
  // order, even when the grid is unsorted or has duplicates.
  std::vector<int> order(m);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [g](int a, int b) { return g[a] < g[b]; });
  const T missing = kMissing<T>;
  for (int j = 0; j < p; ++j) {
    int gi = 0;
    // Grid points before the value u (inside the span): no whole time, 0;
    // grid points at u take the value.
    auto emit = [&](T u, T value) {
      while (gi < m && g[order[gi]] < u) Y[order[gi++]][j] = 0;
      while (gi < m && g[order[gi]] == u) Y[order[gi++]][j] = value;
    };
    // A column with no knot leaves a == n and goes straight to the trailing fill, so all its grid
    // points are missing.
    int a = 0;
    while (a < n && X[a][j] == missing) ++a;
    if (a < n) {
      while (gi < m && g[order[gi]] < t[a]) Y[order[gi++]][j] = missing;
      T value = X[a][j], u = t[a];
      emit(u, value);
      for (int b = a + 1; b < n; ++b) {
        if (X[b][j] == missing) continue;
        const T dt = t[b] - t[a];
        const T slope = (X[b][j] - X[a][j]) / dt;
        // Whole, strictly increasing times make dt a whole number of at least 1, so the loop ends
        // with u equal to t[b].
        for (T c = 0; c < dt; c += 1) {
          value += slope;
          u += 1;
          emit(u, value);
        }
        a = b;
      }
    }
    while (gi < m) Y[order[gi++]][j] = missing;
  }
  // Clipping runs only after the walk, so missing cells are skipped here.
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < p; ++j)
      if (Y[k][j] != missing && Y[k][j] < kClip) Y[k][j] = 0;
  return Y;
}

// Check follows the matrix, and Commit comes only after the sizes and both time scales are
// printed.
template <class T>
void WriteInterpolated(int n, int p, T** Y, int m, const T* g, const T* t, int digits) {
  SafeFileWriter file(kInterpolatedFile);
  PrintMatrixTab(file.fp(), m, p, Y, digits);
  file.Check();
  file.Printf("\nAbove matrix (Rows= %d sampling units, columns= %d variables)\ncontains interpolated data obtained "
              "from data originally with %d sampling units.\n",
              m, p, n);
  file.Printf("New time (or spatial) scale of interpolated data:\n");
  for (int k = 0; k < m; ++k) file.Printf("%.*g\t", digits, static_cast<double>(g[k]));
  file.Printf("\n");
  file.Printf("\nSpecified time (or spatial) scale of original data:\n");
  for (int i = 0; i < n; ++i) file.Printf("%.*g\t", digits, static_cast<double>(t[i]));
  file.Printf("\n");
  file.Commit();
}

// Returns 0 when no matrix comes back for a nonempty grid; an empty grid (m = 0) still goes on to
// write.
template <class T>
int InterpolateGridT(int n, int p, T** X, T* t, int m, T* g, int digits) {
  if (!UsableTimes(n, t) || p < 0 || m < 0) return 0;
  OwnedMatrix<T> Y = InterpolateOnGridT(n, p, X, t, m, g);
  if (!Y.get() && m > 0) return 0;
  WriteInterpolated(n, p, Y.get(), m, g, t, digits);
  return 1;
}

template <class T>
int InterpolateStepT(int n, int p, T** X, T* t, T step, int digits) {
  std::vector<T> g = StepGridT(n, t, step);
  if (g.empty()) return 0;
  return InterpolateGridT(n, p, X, t, static_cast<int>(g.size()), g.data(), digits);
}

}  // namespace

// Needs at least one time and a non-null array. Each time must be finite, whole and within 2^24 in
// magnitude, and must exceed the one before, so duplicates fail.
template <class T>
bool UsableTimes(int n, const T* t) {
  if (n < 1 || !t) return false;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(t[i]) || t[i] != std::trunc(t[i]) || std::fabs(t[i]) > kTimeLimit) return false;
    if (i > 0 && !(t[i] > t[i - 1])) return false;
  }
  return true;
}
// The template is defined in this file, so only these two types can be used elsewhere.
template bool UsableTimes(int, const float*);
template bool UsableTimes(int, const double*);

std::vector<float> StepGrid(int n, const float* t, float step) { return StepGridT(n, t, step); }
std::vector<double> StepGrid(int n, const double* t, double step) { return StepGridT(n, t, step); }

OwnedMatrix<float> InterpolateOnGrid(int n, int p, float** X, const float* t, int m, const float* g) {
  return InterpolateOnGridT(n, p, X, t, m, g);
}
OwnedMatrix<double> InterpolateOnGrid(int n, int p, double** X, const double* t, int m, const double* g) {
  return InterpolateOnGridT(n, p, X, t, m, g);
}

int Interpolate(int n, int p, float** X, float* t, float step, int digits) {
  return InterpolateStepT(n, p, X, t, step, digits);
}
int Interpolate(int n, int p, float** X, float* t, int m, float* g, int digits) {
  return InterpolateGridT(n, p, X, t, m, g, digits);
}
int Interpolate(int n, int p, double** X, double* t, double step, int digits) {
  return InterpolateStepT(n, p, X, t, step, digits);
}
int Interpolate(int n, int p, double** X, double* t, int m, double* g, int digits) {
  return InterpolateGridT(n, p, X, t, m, g, digits);
}

// Needs two knots, because the running value starts from the first slope. Unit time 0 is class 1,
// and times 1 .. R take the ClassesMV classes shifted up by 1. Example: times 0 and 4 with step 2
// give R = 4 and m = trunc(4 / 2 + 1) = 3.
OwnedMatrix<float> InterpolateClassAverages(int n, int p, float** X, const float* t, float step,
                                            std::vector<float>* times) {
  if (n < 2 || p < 0 || !UsableTimes(n, t) || !WholeStep(step)) return {};
  const long ts = static_cast<long>(t[0]), te = static_cast<long>(t[n - 1]);
  const long R = te - ts;
  const int m = static_cast<int>(std::trunc(static_cast<float>(R) / step + 1));
  // Class of each unit time u = 0 .. R (1-based classes).
  std::vector<float> units(R), cls(R);
  for (long u = 1; u <= R; ++u) units[u - 1] = static_cast<float>(ts + u);
  if (m >= 2) {
    ClassesMV(static_cast<int>(R), units.data(), cls.data(), m - 1);
    for (float& c : cls) c += 1;
  } else {
    std::fill(cls.begin(), cls.end(), 1.0f);
  }
  auto classOf = [&](long u) { return u == 0 ? 1 : static_cast<int>(cls[u - 1]); };
  // Indexed by class 1 .. m, with slot 0 unused; an empty class keeps count 0 and gets time 0.
  std::vector<double> timeSum(m + 1, 0);
  std::vector<int> count(m + 1, 0);
  for (long u = 0; u <= R; ++u) {
    timeSum[classOf(u)] += static_cast<double>(ts + u);
    ++count[classOf(u)];
  }
  if (times) {
    times->assign(m, 0);
    for (int c = 1; c <= m; ++c) (*times)[c - 1] = count[c] ? static_cast<float>(timeSum[c] / count[c]) : 0;
  }
  OwnedMatrix<float> Y(m, p);
  for (int j = 0; j < p; ++j) {
    int interval = 0;
    auto slope = [&](int i) { return (X[i + 1][j] - X[i][j]) / (t[i + 1] - t[i]); };
    // Starting one slope below X[0][j] makes the first addition, at u = 0, give exactly X[0][j].
    // interval stops at n - 2, so slope(interval) always has a following knot.
    float running = X[0][j] - slope(0);
    double sum = 0;
    int inClass = 0;
    for (long u = 0; u <= R; ++u) {
      while (interval < n - 2 && static_cast<float>(ts + u) > t[interval + 1]) ++interval;
      running += slope(interval);
      sum += running;
      ++inClass;
      const int c = classOf(u);
      // A class closes when the next unit belongs to another class or the range ends, so each
      // class must be one contiguous run of u.
      if (u == R || classOf(u + 1) != c) {
        float v = static_cast<float>(sum / inClass);
        if (v < kClip) v = 0;
        Y[c - 1][j] = v;
        sum = 0;
        inClass = 0;
      }
    }
  }
  return Y;
}

int InterpolateOLD(int n, int p, float** X, float* t, float step, int digits) {
  std::vector<float> times;
  OwnedMatrix<float> Y = InterpolateClassAverages(n, p, X, t, step, &times);
  if (!Y.get()) return 0;
  WriteInterpolated(n, p, Y.get(), static_cast<int>(times.size()), times.data(), t, digits);
  return 1;
}

// Asks again until the time variable passes UsableTimes and the step passes WholeStep, so
// Interpolate only sees usable input.
void IFInterpolation(const DynamicsSession& session) {
  if (RefuseWithoutTimeVariable(session)) return;
  const int level = SettingWhichLevel(nullptr, session.nch, OptionCode(session.pooling), session.isHierarchical);
  DynamicsOutcome outcome;
  OwnedMatrix<float> X = ReadLevelTable(session, level, outcome.typeCounts);
  const int p = outcome.typeCounts.empty() ? 0 : outcome.typeCounts.back();
  const int n = session.ncsm;
  std::vector<float> t(n);
  for (;;) {
    outcome.whichEnv = AskTimeVariable(session, "\nThe following environmental variables are available: ",
                                       "\nEnter variable (label) to be taken as time (or spatial) scale for "
                                       "interpolation: ");
    for (int i = 0; i < n; ++i) t[i] = session.env[i][outcome.whichEnv];
    if (UsableTimes(n, t.data())) break;
    std::fputs(kEnterAgain, stderr);
  }
  float step;
  for (;;) {
    std::fputs("Enter the time (or spatial) interval between new interpolated sampling units:  ", out);
    step = static_cast<float>(ReadNumberIn("%g\n", "-", 0, 3.4028234663852886e38));
    if (WholeStep(step)) break;
    std::fputs(kEnterAgain, stderr);
  }
  Interpolate(n, p, X.get(), t.data(), step, session.sDigits);
  if (session.commit) session.commit(outcome);
  ClearLine();
  std::fprintf(out, "\n\nInterpolated data exported on file %s\n", kInterpolatedFile);
}
