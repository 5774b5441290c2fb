#include "numeric/pooling.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/missing.hpp"

namespace {

int Clamp(int n) { return n > 0 ? n : 0; }

// A double result rounded into the element type; beyond its range it becomes
// an infinity of the same sign (a plain conversion would be undefined).
template <class T>
T Narrow(double x) {
  if (std::isfinite(x) && std::fabs(x) > static_cast<double>(std::numeric_limits<T>::max()))
    return x > 0 ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
  return static_cast<T>(x);
}

// Throws unless every one of the n labels lies in 1..g.
void CheckLabels(int n, const int* labels, int g, const char* what) {
  if (n < 1) return;
  if (!labels) throw std::invalid_argument(std::string("pooling: no ") + what + " labels");
  for (int i = 0; i < n; ++i)
    if (labels[i] < 1 || labels[i] > g)
      throw std::invalid_argument(std::string("pooling: ") + what + " label " + std::to_string(labels[i]) +
                                  " at position " + std::to_string(i + 1) + " is outside 1.." +
                                  std::to_string(g));
}

// Pools A (n x p) into B (g x h); the labels have been checked. A null label
// array stands for each row (column) as its own group, g == n (h == p).
// Forms other than 1 and 2 give sums when otherFormSums is true, means
// otherwise.
template <class T>
void Pool(int n, int p, T** A, T** B, int g, const int* rowLabels, int h, const int* colLabels, int form,
          bool otherFormSums) {
  n = Clamp(n);
  p = Clamp(p);
  g = Clamp(g);
  h = Clamp(h);
  if (g == 0 || h == 0) return;

  const std::size_t cells = static_cast<std::size_t>(g) * static_cast<std::size_t>(h);
  std::vector<double> sum(cells, 0.0);
  std::vector<int> count(cells, 0);
  for (int i = 0; i < n; ++i) {
    const std::size_t r = static_cast<std::size_t>(rowLabels ? rowLabels[i] - 1 : i) * h;
    const T* a = A[i];
    for (int j = 0; j < p; ++j) {
      if (IsMissing(a[j])) continue;
      const std::size_t k = r + static_cast<std::size_t>(colLabels ? colLabels[j] - 1 : j);
      sum[k] += static_cast<double>(a[j]);
      ++count[k];
    }
  }

  const bool sums = form != 1 && form != 2 && otherFormSums;
  double scale = 1.0;
  if (form == 1) {
    double S = 0.0, M = 0.0;
    for (std::size_t k = 0; k < cells; ++k)
      if (count[k] > 0) {
        S += sum[k];
        M += sum[k] / count[k];
      }
    if (M != 0.0) scale = S / M;
  }
  for (int r = 0; r < g; ++r)
    for (int c = 0; c < h; ++c) {
      const std::size_t k = static_cast<std::size_t>(r) * h + c;
      if (count[k] == 0)
        B[r][c] = kMissing<T>;
      else if (sums)
        B[r][c] = Narrow<T>(sum[k]);
      else
        B[r][c] = Narrow<T>(sum[k] / count[k] * scale);
    }
}

template <class T>
void Change(int n, T** A, T** B, int rows, int g, const int* labels) {
  if (!labels) return;
  for (int j = 0; j < n; ++j) {
    if (labels[j] < 1 || labels[j] > g) continue;
    const int c = labels[j] - 1;
    for (int r = 0; r < rows; ++r) {
      const T a = A[r][j], b = B[r][c];
      B[r][c] = IsMissing(a) || IsMissing(b) ? kMissing<T> : static_cast<T>(a - b);
    }
  }
}

template <class T>
void Nominal(int n, T* x) {
  for (int i = 0; i < n; ++i)
    if (!IsMissing(x[i]) && x[i] != T(0)) x[i] = T(1);
}

// The present values of a window that slides by one cell, in a compensated
// running sum (Neumaier), so that a large value leaving the window takes no
// small one with it. A NaN, an infinity or an overflow makes the running sum
// useless; the caller then rebuilds it from the window's cells (Reset,
// Enter), so that such a value spoils only the windows that hold it.
class WindowSum {
 public:
  template <class T>
  void Enter(T v) {
    if (!IsMissing(v)) Update(static_cast<double>(v), +1);
  }
  template <class T>
  void Leave(T v) {
    if (!IsMissing(v)) Update(-static_cast<double>(v), -1);
  }
  void Reset() { *this = WindowSum(); }
  bool NotFinite() const { return !std::isfinite(sum_); }
  template <class T>
  T Mean() const {
    if (present_ == 0) return kMissing<T>;
    if (NotFinite()) return Narrow<T>(sum_);
    return Narrow<T>((sum_ + comp_) / present_);
  }

 private:
  void Update(double x, int step) {
    present_ += step;
    if (present_ == 0) {
      Reset();
      return;
    }
    const double t = sum_ + x;
    comp_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
    sum_ = t;
  }

  double sum_ = 0.0, comp_ = 0.0;
  int present_ = 0;
};

template <class T>
void Window(int n, int p, T** A, T** B, int w, int* nWindows, bool alongRows) {
  n = Clamp(n);
  p = Clamp(p);
  const int count = w < 1 ? 0 : (alongRows ? n : p) - w + 1;
  if (nWindows) *nWindows = count;
  if (count < 1) return;

  if (!alongRows) {
    for (int i = 0; i < n; ++i) {
      const T* a = A[i];
      WindowSum s;
      for (int j = 0; j < w - 1; ++j) s.Enter(a[j]);
      for (int k = 0; k < count; ++k) {
        s.Enter(a[k + w - 1]);
        if (s.NotFinite()) {
          s.Reset();
          for (int j = k; j < k + w; ++j) s.Enter(a[j]);
        }
        B[i][k] = s.template Mean<T>();
        s.Leave(a[k]);
      }
    }
    return;
  }

  std::vector<WindowSum> s(static_cast<std::size_t>(p));
  for (int i = 0; i < w - 1; ++i)
    for (int j = 0; j < p; ++j) s[j].Enter(A[i][j]);
  for (int k = 0; k < count; ++k) {
    const T* enter = A[k + w - 1];
    for (int j = 0; j < p; ++j) {
      s[j].Enter(enter[j]);
      if (s[j].NotFinite()) {
        s[j].Reset();
        for (int i = k; i < k + w; ++i) s[j].Enter(A[i][j]);
      }
      B[k][j] = s[j].template Mean<T>();
    }
    const T* leave = A[k];
    for (int j = 0; j < p; ++j) s[j].Leave(leave[j]);
  }
}

template <class T>
void Groups(int n, int p, T** A, T** B, int g, const int* rowLabels, int h, const int* colLabels, int form) {
  CheckLabels(Clamp(n), rowLabels, Clamp(g), "row");
  CheckLabels(Clamp(p), colLabels, Clamp(h), "column");
  Pool(n, p, A, B, g, rowLabels, h, colLabels, form, false);
}

template <class T>
void RowGroups(int n, int p, T** A, T** B, int g, const int* rowLabels, int form) {
  CheckLabels(Clamp(n), rowLabels, Clamp(g), "row");
  Pool(n, p, A, B, g, rowLabels, p, nullptr, form, true);
}

template <class T>
void ColGroups(int n, int p, T** A, T** B, int g, const int* colLabels, int form) {
  CheckLabels(Clamp(p), colLabels, Clamp(g), "column");
  Pool(n, p, A, B, n, nullptr, g, colLabels, form, true);
}

}  // namespace

void ConcentrateGroups(int n, int p, float** A, float** B, int g, const int* rowLabels, int h,
                       const int* colLabels, int form) {
  Groups(n, p, A, B, g, rowLabels, h, colLabels, form);
}
void ConcentrateGroups(int n, int p, double** A, double** B, int g, const int* rowLabels, int h,
                       const int* colLabels, int form) {
  Groups(n, p, A, B, g, rowLabels, h, colLabels, form);
}

void ConcentrateRowGroups(int n, int p, float** A, float** B, int g, const int* rowLabels, int form) {
  RowGroups(n, p, A, B, g, rowLabels, form);
}
void ConcentrateRowGroups(int n, int p, double** A, double** B, int g, const int* rowLabels, int form) {
  RowGroups(n, p, A, B, g, rowLabels, form);
}

void ConcentrateColGroups(int n, int p, float** A, float** B, int g, const int* colLabels, int form) {
  ColGroups(n, p, A, B, g, colLabels, form);
}
void ConcentrateColGroups(int n, int p, double** A, double** B, int g, const int* colLabels, int form) {
  ColGroups(n, p, A, B, g, colLabels, form);
}

void ReleveChange(int n, float** A, float** B, int rows, int g, const int* colLabels) {
  Change(n, A, B, rows, g, colLabels);
}
void ReleveChange(int n, double** A, double** B, int rows, int g, const int* colLabels) {
  Change(n, A, B, rows, g, colLabels);
}

void NominalChange(int n, float* x) { Nominal(n, x); }
void NominalChange(int n, double* x) { Nominal(n, x); }

void SplitMovingWinPool(int n, int p, float** A, float** B, int w, int* nWindows, bool alongRows) {
  Window(n, p, A, B, w, nWindows, alongRows);
}
void SplitMovingWinPool(int n, int p, double** A, double** B, int w, int* nWindows, bool alongRows) {
  Window(n, p, A, B, w, nWindows, alongRows);
}
