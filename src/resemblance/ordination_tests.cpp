// Permutation tests of ordination dimensions. One template per test for the
// float and double members; the element type selects the transformation and
// resemblance members. Work storage is allocated once per call.
#include "resemblance/ordination_tests.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/file_access.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/rounding.hpp"
#include "numeric/eigenvalue_tests.hpp"
#include "numeric/random.hpp"
#include "resemblance/dispatcher.hpp"
#include "resemblance/ordination.hpp"
#include "resemblance/transformations.hpp"

namespace {


// The random value r reaches the observed o: r > o, r == o within one float
// ulp, or r not finite.
bool Reaches(double r, double o) { return !std::isfinite(r) || IsLargerThanOrEqual(r, o, 1, false); }

// Pseudo-F of axis a among K eigenvalues; axis K - 1 (and beyond) gives 0.
template <class E>
double AxisPseudoF(int K, int a, const E* e) {
  // PseudoF_eig takes the 1-based axis, hence a + 1. With K = 4, axes 0 to 2 get a pseudo-F and
  // axis 3 gets 0.
  return a <= K - 2 ? PseudoF_eig(K, a + 1, e) : 0.0;
}

// The detail report appended to "Prinda.txt"; every call does nothing when
// it was not asked for or could not be opened.
class DetailReport {
 public:
  explicit DetailReport(char detail) {
    // The file is opened for appending, so each test adds to what earlier runs left. Any detail
    // other than 'y' leaves file_ empty, and every member below then returns without writing.
    if (detail == 'y') file_.reset(fopenck("Prinda.txt", nullptr, "a"));
  }
  explicit operator bool() const { return file_ != nullptr; }
  std::FILE* get() const { return file_.get(); }

  // Argument positions count the implicit this as 1, so format is argument 2. The compiler then
  // checks each call's arguments against its format.
  [[gnu::format(printf, 2, 3)]] void Printf(const char* format, ...) {
    if (!file_) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file_.get(), format, args);
    va_end(args);
  }
  void Rule() { Printf("\n%s\n", kRule); }
  // ctime's line with "%s\n": the stamp, then an empty line.
  void Stamp() {
    if (!file_) return;
    TimeStamp(file_.get());
    Printf("\n");
  }
  template <class T>
  void Matrix(int rows, int cols, T** a, int digits) {
    if (file_) PrintMatrixTab(file_.get(), rows, cols, a, digits);
  }
  template <class T>
  void Line(int n, const T* v, int digits) {
    if (file_) PrintVectorTab(file_.get(), n, v, digits, nullptr);
  }

  template <class T>
  void Header(int nPerm, const char* criterion, int n, int p, T** X, int digits) {
    Rule();
    Printf("RANDOMIZATION TEST: Data and results of each permutation\n");
    Printf("%s\n", kRule);
    Stamp();
    Printf("Number of permutations: %d\n", nPerm);
    Printf("%s", criterion);
    Rule();
    Printf("Permutation 1:\n");
    Matrix(n, p, X, digits);
  }
  void FinalHeader(std::clock_t start) {
    Rule();
    Printf("RANDOMIZATION TEST");
    Printf(": Final results");
    Rule();
    Stamp();
    // The elapsed time runs from the clock() value taken when the test began.
    Printf("Elapsed time: %g seconds\n", static_cast<double>(difftime_Clock(start)));
  }
  // title is itself a format that takes n and then nAxes. One line is printed per axis, because
  // the dispatcher fills scores one row per retained axis.
  void Scores(int n, int nAxes, double** scores, const char* title) {
    Printf(title, n, nAxes);
    for (int c = 0; c < nAxes; ++c) {
      Printf("Axis %d:       \t", c + 1);
      for (int i = 0; i < n; ++i) Printf("%g\t", scores[c][i]);
      Printf("\n");
    }
  }

  // Checked close of the report: a write or close that failed is recovery
  // code 3.
  void Close() {
    if (!file_) return;
    // The error flag is read before fclose, because the stream cannot be queried after it is
    // closed. release() hands the handle over so that UniqueFile does not close it again.
    const bool failed = std::ferror(file_.get()) != 0;
    if (std::fclose(file_.release()) != 0 || failed) RaiseRecovery(kRecoverFailToPrint);
  }

 private:
  static constexpr char kRule[] = "-------------------------------------------------------------------------------";
  UniqueFile file_;
};

// The members of the transformation and resemblance dispatchers for the
// element type.
void TransformData(int n, int p, double** x, int scalarOpt, int colOpt, int rowOpt) {
  // n and p are passed a second time as the class counts, n for columns and p for rows. The float
  // member's trailing true asks for includeTarget.
  DataTransformationsLib_D(n, p, x, scalarOpt, colOpt, rowOpt, n, p);
}
void TransformData(int n, int p, float** x, int scalarOpt, int colOpt, int rowOpt) {
  DataTransformationsLib(n, p, x, scalarOpt, colOpt, rowOpt, n, p, true);
}

// Everything the dispatchers need besides the data.
struct OrdinationSettings {
  int method, orientation, code;
  int* types;
  double alpha, kVC;
  int gowerOpt;
};

// Work storage of one ordination of m objects described by m' values.
template <class T>
struct OrdinationTestWork {
  // scores gets as many columns as the largest of n, p, m and m'. Method 1 writes m coordinates
  // per axis and methods 2 and 3 write m' object scores, so any retained axis fits whatever the
  // orientation.
  OrdinationTestWork(int n, int p, int m, int mPrime)
      : m(m), mPrime(mPrime), R(m, m), V(m, m), scores(m, std::max({n, p, m, mPrime})), e(m) {}
  // Resemblance with `reseCode`, then the ordination; returns the axes kept.
  int Run(int n, int p, T** data, T** ordinated, int reseCode, const OrdinationSettings& s) {
    // data feeds the resemblance and ordinated feeds the ordination; they differ only for method 3
    // of the eigenvalue test. Each call overwrites e and scores, so values must be read before the
    // next Run.
    ResemblanceLib(n, p, data, R.get(), s.orientation, reseCode, 0, s.types, s.alpha, s.kVC, s.gowerOpt, false);
    int nAxes = 0;
    bool ok = false;
    OrdinationLib_D(m, mPrime, ordinated, R.get(), V.get(), scores.get(), &nAxes, e.get(), &ok, s.method, s.code,
                    s.orientation);
    return nAxes;
  }
  int m, mPrime;
  OwnedMatrix<T> R;
  OwnedMatrix<double> V, scores;
  OwnedVector<double> e;
};

// format takes nPerm and then t. snprintf cuts the text to the 64-byte buffer.
void ShowProgress(const char* format, int nPerm, int t) {
  char text[64];
  std::snprintf(text, sizeof text, format, nPerm, t);
  HandleEventInfoWhere2(text);
}

template <class T>
void RVDIMTest(int n, int p, int k, int nPerm, T** X, T** F, T** G, T* eig, const OrdinationSettings& s,
               double* rvdim, double* prob, char detail, int digits) {
  const std::clock_t start = std::clock();
  // With orientation 2 the ordination compares the p columns, each described by n values;
  // otherwise it compares the n rows by their p values.
  const int m = s.orientation == 2 ? p : n, mPrime = s.orientation == 2 ? n : p;
  DetailReport report(detail);
  report.Header(nPerm, "Test criterion: RVDIM (Fenwold 2008)\n", n, p, X, digits);
  report.Printf("\nObserved RVDIM in the data (axes 1 to %d):\t", k);
  for (int a = 0; a < k; ++a) {
    // RVDIM of axis a (1-based a + 1) is taken among the first k observed eigenvalues.
    rvdim[a] = RVDIM(k, a + 1, eig);
    report.Printf("%g\t", rvdim[a]);
  }

  // nk keeps the vector sizes from going negative; when k is below 1 every loop over a < k simply
  // does not run.
  const int nk = std::max(k, 0);
  std::vector<OwnedMatrix<T>> layer, resid;
  for (int a = 0; a < nk; ++a) {
    layer.emplace_back(n, p);
    resid.emplace_back(n, p);
  }
  // Layer a is the outer product of the n scores G[a] and the p loadings F[a]; for example G[a][i]
  // = 2 and F[a][j] = 3 give 6.
  for (int a = 0; a < k; ++a)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < p; ++j) layer[a][i][j] = G[a][i] * F[a][j];
  // The residual of axis a is what remains once axes 0..a-1 are removed. With k = 3, resid[0] is
  // layers 0 + 1 + 2 and resid[2] is layer 2 alone.
  for (int a = 0; a < k; ++a)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < p; ++j) {
        T sum = 0;
        for (int b = a; b < k; ++b) sum += layer[b][i][j];
        resid[a][i][j] = sum;
      }
  for (int a = 0; a < k; ++a) {
    report.Rule();
    report.Printf("Data matrix layer corresponding to dimension %d:\n", a + 1);
    report.Matrix(n, p, layer[a].get(), digits);
  }
  for (int a = 0; a < k; ++a) {
    report.Rule();
    report.Printf("Matrix of residuals corresponding to dimension %d:\n", a + 1);
    report.Matrix(n, p, resid[a].get(), digits);
  }

  OwnedVector<int> effective(nk), list(n);
  OwnedVector<double> random(nk);
  // The observed data are arrangement 1, so each probability starts at 1 and the permutation loop
  // starts at t = 2.
  for (int a = 0; a < k; ++a) prob[a] = 1;
  OwnedMatrix<T> permuted(n, p);
  OrdinationTestWork<T> work(n, p, m, mPrime);
  for (int t = 2; t <= nPerm; ++t) {
    ShowProgress("Permutation RVDIM: %d %d", nPerm, t);
    int nAxes = 0;
    for (int a = 0; a < k; ++a) {
      for (int j = 0; j < p; ++j) {
        RndList(n, list.get());
        // Each column draws its own list, so rows are shuffled independently within columns.
        // RndList gives 1-based positions, hence - 1.
        for (int i = 0; i < n; ++i) permuted[i][j] = resid[a][list[i] - 1][j];
      }
      report.Rule();
      report.Printf("Iteration: %d\n", t);
      report.Printf("Permuted residual matrix, for testing dimension %d:\n", a + 1);
      report.Matrix(n, p, permuted.get(), digits);
      // The RVDIM test always takes resemblance code 1 (cross products) here, whatever s.code is.
      // The permuted residual is both the data and the ordinated matrix.
      nAxes = work.Run(n, p, permuted.get(), permuted.get(), 1, s);
      // Only the first RVDIM of the permuted residual is kept, since axis a is the leading
      // dimension of that residual.
      random[a] = RVDIM(nAxes, 1, work.e.get());
      report.Printf("Eigenvalues (first %d): ", nAxes);
      for (int c = 0; c < nAxes; ++c) report.Printf("%g ", work.e[c]);
      report.Printf("\n");
      report.Scores(n, nAxes, work.scores.get(),
                    "\nScores of %d sampling units on the first %d permuted ordination axis(es) of permuted "
                    "sample: \n");
      report.Printf("RVDIM 1, computed with permuted residual matrix, for testing dimension %d:\t%g\n", a + 1,
                    random[a]);
    }
    // nAxes comes from the last tested axis only. With k = 3 and nAxes = 2, axes 0 and 1 count
    // this permutation and axis 2 does not.
    for (int a = 0; a < std::min(k, nAxes); ++a) {
      ++effective[a];
      if (Reaches(random[a], rvdim[a])) prob[a] += 1;
    }
  }
  // The + 1 counts the observed arrangement. With 99 effective permutations and 4 reaches, prob =
  // (1 + 4) / 100 = 0.05.
  for (int a = 0; a < k; ++a) prob[a] = std::isfinite(rvdim[a]) ? prob[a] / (effective[a] + 1) : kNaN;

  if (report) {
    report.FinalHeader(start);
    report.Printf("Number of effective permutations for each axis (specified number = %d permutations):\n", nPerm);
    // effective + 1 is printed so that the observed data are included in the count.
    for (int a = 0; a < k; ++a) report.Printf("Axis %d:\t%d\n", a + 1, effective[a] + 1);
    report.Printf("RVDIM and corresponding probabilities p(RVDIM_rnd >= RVDIM_obs) (Fenwold 2008)\n");
    report.Line(k, rvdim, digits);
    report.Line(k, prob, digits);
    report.Close();
  }
  ClearLine();
}

template <class T>
bool EigenTest(int n, int p, int m, int mPrime, int k, int nPerm, T** X, T* eig, int scalarOpt, int colOpt,
               int rowOpt, const OrdinationSettings& s, double* probEig, double* probF, double* flags, char detail,
               int digits) {
  const bool rows = s.orientation != 2;
  // m and m' must match the orientation. Otherwise all k outputs become NaN and nothing else runs,
  // not even the report.
  if (m != (rows ? n : p) || mPrime != (rows ? p : n)) {
    for (int a = 0; a < k; ++a) probEig[a] = probF[a] = flags[a] = kNaN;
    return false;
  }
  const std::clock_t start = std::clock();
  const int nk = std::max(k, 0);
  DetailReport report(detail);
  report.Header(nPerm, "Test criterion: eigenvalue itself (Moltre 1988), pseudo-F ratio (Moltre 1988)\n", n, p,
                X, digits);
  report.Printf("\nObserved eigenvalue in the data (axes 1 to %d):\t", k);
  // A permutation can retain up to m axes, more than k, so sums and randomF are sized for m.
  OwnedVector<double> observedF(nk), sums(std::max(nk, m)), randomF(m);
  for (int a = 0; a < k; ++a) {
    observedF[a] = AxisPseudoF(k, a, eig);
    // Axis k - 1 always has pseudo-F 0, so only axes up to k - 2 are printed.
    if (a <= k - 2) report.Printf("%g\t", observedF[a]);
  }
  for (int a = 0; a < k; ++a) probEig[a] = probF[a] = 1;

  OwnedMatrix<T> transformed(n, p), raw(n, p);
  OwnedVector<int> list(n);
  OrdinationTestWork<T> work(n, p, m, mPrime);
  for (int t = 2; t <= nPerm; ++t) {
    for (int j = 0; j < p; ++j) {
      RndList(n, list.get());
      // Both matrices receive the same permuted copy. The transformation then overwrites
      // transformed, while raw keeps the permuted values for method 3.
      for (int i = 0; i < n; ++i) transformed[i][j] = raw[i][j] = X[list[i] - 1][j];
    }
    report.Rule();
    report.Printf("Iteration: %d\n", t);
    report.Printf("Random data:\n");
    report.Matrix(n, p, transformed.get(), digits);
    TransformData(n, p, transformed.get(), scalarOpt, colOpt, rowOpt);
    const int nAxes =
        work.Run(n, p, transformed.get(), s.method == 3 ? raw.get() : transformed.get(), s.code, s);
    const double* e = work.e.get();
    // Only retained axes add to sums, so an axis a permutation does not retain counts as 0 in the
    // mean below.
    for (int a = 0; a < nAxes; ++a) sums[a] += e[a];
    report.Printf("Eigenvalues (first %d): ", nAxes);
    for (int c = 0; c < nAxes; ++c) report.Printf("%g ", e[c]);
    report.Printf("\nSampling units:\t");
    for (int i = 0; i < n; ++i) report.Printf("%d\t", list[i]);
    report.Printf("\n");
    report.Scores(n, nAxes, work.scores.get(),
                  "\nScores of %d sampling units on the first %d bootstrap sample ordination axis(es): \n");
    report.Printf("\nEigenvalue in the permuted data (axes 1 to %d):\t", nAxes);
    for (int a = 0; a < nAxes; ++a) {
      randomF[a] = AxisPseudoF(nAxes, a, e);
      if (a <= nAxes - 2) report.Printf("%g\t", randomF[a]);
    }
    // Only axes that are both tested and retained in this permutation can reach the observed
    // value.
    for (int a = 0; a < std::min(k, nAxes); ++a) {
      if (Reaches(e[a], eig[a])) probEig[a] += 1;
      if (Reaches(randomF[a], observedF[a])) probF[a] += 1;
    }
  }
  for (int a = 0; a < k; ++a) {
    // The denominator nPerm covers the observed data plus nPerm - 1 permutations: with nPerm = 100
    // and 4 reaches, (1 + 4) / 100 = 0.05. When nPerm < 2 the probabilities stay 1.
    if (nPerm >= 2) {
      probEig[a] /= nPerm;
      probF[a] /= nPerm;
    }
    if (!std::isfinite(static_cast<double>(eig[a]))) probEig[a] = kNaN;
    if (!std::isfinite(observedF[a])) probF[a] = kNaN;
    // Example: with nPerm = 3 and sums[a] = 1.2, the mean is 0.6, and the flag is 1 when eig[a] <=
    // 0.6.
    flags[a] = nPerm >= 2 && sums[a] / (nPerm - 1) >= eig[a] ? 1 : 0;
  }

  if (report) {
    report.FinalHeader(start);
    report.Printf("Number of permutations: %d\n", nPerm);
    report.Printf("Eigenvalues and corresponding probabilities p(Eig_rnd >= Eig_obs) (Moltre 1998)\n");
    report.Printf("Results:\n");
    report.Line(k, eig, digits);
    report.Line(k, probEig, digits);
    report.Printf("Pseudo-F ratios and corresponding probabilities p(Pseudo-F_rnd >= Pseudo-F_obs) (Moltre 1998)\n");
    report.Printf("Results:\n");
    report.Line(k, observedF.get(), digits);
    report.Line(k, probF, digits);
    report.Close();
  }
  ClearLine();
  return true;
}

}  // namespace

void RVDIMPermutation_D(int n, int p, int k, int nPerm, double** X, double** F, double** G, double* eig, int method,
                        int, int, int, int orientation, int code, int* types, double alpha, double kVC,
                        bool gowerOpt, double* rvdim, double* prob, char detail, int digits) {
  // The three unnamed integers are not read. gowerOpt becomes the int of the settings.
  const OrdinationSettings s{method, orientation, code, types, alpha, kVC, gowerOpt};
  RVDIMTest(n, p, k, nPerm, X, F, G, eig, s, rvdim, prob, detail, digits);
}

void RVDIMPermutation(int n, int p, int k, int nPerm, float** X, float** F, float** G, float* eig, int method, int,
                      int, int, int orientation, int code, int* types, float alpha, float kVC, bool gowerOpt,
                      double* rvdim, double* prob, char detail, int digits) {
  // The float alpha and kVC widen to double in the settings; X, F, G and eig stay float for the
  // float members.
  const OrdinationSettings s{method, orientation, code, types, alpha, kVC, gowerOpt};
  RVDIMTest(n, p, k, nPerm, X, F, G, eig, s, rvdim, prob, detail, digits);
}

// The unnamed matrix after X is not read.
bool EigenPermutation_D(int n, int p, int m, int mPrime, int k, int nPerm, double** X, double**, double* eig,
                        int method, int scalarOpt, int colOpt, int rowOpt, int orientation, int code, int* types,
                        double alpha, double kVC, bool gowerOpt, double* probEig, double* probF, double* flags,
                        char detail, int digits) {
  const OrdinationSettings s{method, orientation, code, types, alpha, kVC, gowerOpt};
  return EigenTest(n, p, m, mPrime, k, nPerm, X, eig, scalarOpt, colOpt, rowOpt, s, probEig, probF, flags, detail,
                   digits);
}

bool EigenPermutation(int n, int p, int m, int mPrime, int k, int nPerm, float** X, float**, float* eig, int method,
                      int scalarOpt, int colOpt, int rowOpt, int orientation, int code, int* types, float alpha,
                      float kVC, bool gowerOpt, double* probEig, double* probF, double* flags, char detail,
                      int digits) {
  const OrdinationSettings s{method, orientation, code, types, alpha, kVC, gowerOpt};
  return EigenTest(n, p, m, mPrime, k, nPerm, X, eig, scalarOpt, colOpt, rowOpt, s, probEig, probF, flags, detail,
                   digits);
}
