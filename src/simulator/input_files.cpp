#include "simulator/input_files.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/missing.hpp"
#include "numeric/decompositions.hpp"

template <class T>
bool IsPositiveDefiniteCorrelation(int n, T** a) {
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (!(std::fabs(static_cast<double>(a[i][j]) - static_cast<double>(a[j][i])) <= 1e-6)) {
        std::fputs("\ncholdc failed", stdout);
        return false;
      }
    }
  }
  OwnedMatrix<T> copy(n, n);
  OwnedVector<T> diagonal(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) copy[i][j] = a[i][j];
  return choldc(copy.get(), n, diagonal.get()) == 1;
}

template <class T>
MatrixFileStatus ReadSimulatorMatrix(InputStream& s, const std::string& name, int rows, int cols, T** out,
                                     bool correlation) {
  const long long needed = static_cast<long long>(rows > 0 ? rows : 0) * (cols > 0 ? cols : 0);
  long long read = 0;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      double x = 0;
      if (freadck1(s, "%lf", &x, name.c_str()) != 1) {
        std::fprintf(stderr, "File %s holds %lld of the %lld numbers needed.\n", name.c_str(), read, needed);
        return MatrixFileStatus::kTooShort;
      }
      ++read;
      // Not a number, infinite, beyond the element type or missing.
      const bool fits = std::fabs(x) <= static_cast<double>(std::numeric_limits<T>::max());
      const T value = fits ? static_cast<T>(x) : T(0);
      if (!fits || IsMissing(value)) {
        std::fprintf(stderr, "File %s: value %lld is not a finite number or is -999.\n", name.c_str(), read);
        return MatrixFileStatus::kBadValue;
      }
      out[i][j] = value;
    }
  }
  if (correlation && !IsPositiveDefiniteCorrelation(rows, out)) {
    std::fprintf(stderr, "Matrix in file %s is not a positive definite correlation matrix.\n", name.c_str());
    return MatrixFileStatus::kNotPositiveDefinite;
  }
  return MatrixFileStatus::kOk;
}

template bool IsPositiveDefiniteCorrelation<float>(int, float**);
template bool IsPositiveDefiniteCorrelation<double>(int, double**);
template MatrixFileStatus ReadSimulatorMatrix<float>(InputStream&, const std::string&, int, int, float**, bool);
template MatrixFileStatus ReadSimulatorMatrix<double>(InputStream&, const std::string&, int, int, double**, bool);
