// Zero-filled arrays of one to five dimensions in the row-pointer layout used
// by every routine of the program (0-based; a matrix is an array of row
// pointers). Every family comes from one template:
//   dim1<T>(n), dim2<T>(a, b), dim3<T>(a, b, c), dim4<T>, dim5<T>,
//   dim2T<T>(a) (triangular: row i holds i + 1 elements), dim3T<T>(a, b),
// and the named forms (dim2Double, dim1Dint, ...) are thin wrappers.
//
// The rows of a matrix made by dim2/dim2T live in one contiguous block behind
// the row pointers: rows may be exchanged by swapping pointers, but a single
// row must never be freed or reallocated. A pointer array made by dim1Dptr
// and filled row by row with dim1* allocations is released row by row by
// free2D. Negative extents count as 0. Allocation failure raises recovery
// code 1.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace arrays_detail {
// Zero-filled storage with a hidden header; throws RecoveryError(1) on failure.
void* Allocate(std::size_t bytes);
// Releases storage from Allocate; nullptr is allowed.
void Release(void* p);
// The contiguous block that holds the rows behind a pointer array (or nullptr).
void SetBlock(void* pointerArray, void* block);
void* Block(void* pointerArray);
inline std::size_t Extent(long n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }
std::size_t Product(std::size_t a, std::size_t b);  // overflow raises code 1
}  // namespace arrays_detail

template <class T>
T* dim1(long n) {
  using namespace arrays_detail;
  return static_cast<T*>(Allocate(Product(Extent(n), sizeof(T))));
}

template <class T>
T** dim2(long a, long b) {
  using namespace arrays_detail;
  const std::size_t na = Extent(a), nb = Extent(b);
  T** rows = static_cast<T**>(Allocate(Product(na, sizeof(T*))));
  T* block = static_cast<T*>(Allocate(Product(Product(na, nb), sizeof(T))));
  SetBlock(rows, block);
  for (std::size_t i = 0; i < na; ++i) rows[i] = block + i * nb;
  return rows;
}

// Triangular: row i (from 0) holds i + 1 elements.
template <class T>
T** dim2T(long a) {
  using namespace arrays_detail;
  const std::size_t na = Extent(a);
  T** rows = static_cast<T**>(Allocate(Product(na, sizeof(T*))));
  T* block = static_cast<T*>(Allocate(Product(Product(na, na + 1) / 2, sizeof(T))));
  SetBlock(rows, block);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < na; ++i) {
    rows[i] = block + offset;
    offset += i + 1;
  }
  return rows;
}

template <class T>
T*** dim3(long a, long b, long c) {
  T*** x = dim1<T**>(a);
  for (long i = 0; i < a; ++i) x[i] = dim2<T>(b, c);
  return x;
}

template <class T>
T*** dim3T(long a, long b) {
  T*** x = dim1<T**>(a);
  for (long i = 0; i < a; ++i) x[i] = dim2T<T>(b);
  return x;
}

template <class T>
T**** dim4(long a, long b, long c, long d) {
  T**** x = dim1<T***>(a);
  for (long i = 0; i < a; ++i) x[i] = dim3<T>(b, c, d);
  return x;
}

template <class T>
T***** dim5(long a, long b, long c, long d, long e) {
  T***** x = dim1<T****>(a);
  for (long i = 0; i < a; ++i) x[i] = dim4<T>(b, c, d, e);
  return x;
}

template <class T>
void free1D(T* p) {
  arrays_detail::Release(const_cast<void*>(static_cast<const void*>(p)));
}

template <class T>
void free2D(T** m, long a) {
  if (!m) return;
  if (void* block = arrays_detail::Block(m)) {
    arrays_detail::Release(block);
  } else {
    for (long i = 0; i < a; ++i) free1D(m[i]);
  }
  free1D(m);
}

template <class T>
void free3D(T*** x, long a, long b) {
  if (!x) return;
  for (long i = 0; i < a; ++i) free2D(x[i], b);
  free1D(x);
}

template <class T>
void free4D(T**** x, long a, long b, long c) {
  if (!x) return;
  for (long i = 0; i < a; ++i) free3D(x[i], b, c);
  free1D(x);
}

template <class T>
void free5D(T***** x, long a, long b, long c, long d) {
  if (!x) return;
  for (long i = 0; i < a; ++i) free4D(x[i], b, c, d);
  free1D(x);
}

// Element-size forms (size in bytes).
void* dim1D(int size, int n);
void* dim1D_Clear(int size, int n);
void** dim2D(int size, int a, int b);
void*** dim3D(int size, int a, int b, int c);
void**** dim4D(int size, int a, int b, int c, int d);
void***** dim5D(int size, int a, int b, int c, int d, int e);
void** dim2DT(int size, int a);
void*** dim3DT(int size, int a, int b);

// Generic forms: nDims levels, the extents given in order (nDims of them for
// dim; nDims - 1 for dimT, whose last extent is the side of a triangular
// matrix). More than 20 dimensions, fewer than 1 (2 for dimT) or a count of
// extents that does not match end the process with status 1 after
// "Error!!! No more than 20 dimensions is allowed in an array" (more than 20,
// dim) or "Error in array allocation !!!" (every other refusal).
void* dim(int nDims, int size, std::initializer_list<int> extents);
void* dimT(int nDims, int size, std::initializer_list<int> extents);

// Named forms.
inline char* dim1Dchar(int n) { return dim1<char>(n); }
inline char** dim2Dchar(int a, int b) { return dim2<char>(a, b); }
inline char*** dim3Dchar(int a, int b, int c) { return dim3<char>(a, b, c); }
inline short* dim1Dshort(int n) { return dim1<short>(n); }
inline short** dim2Dshort(int a, int b) { return dim2<short>(a, b); }
inline short*** dim3Dshort(int a, int b, int c) { return dim3<short>(a, b, c); }
inline int* dim1Dint(int n) { return dim1<int>(n); }
inline int** dim2Dint(int a, int b) { return dim2<int>(a, b); }
inline int*** dim3Dint(int a, int b, int c) { return dim3<int>(a, b, c); }
inline long* dim1Dlong(int n) { return dim1<long>(n); }
inline long** dim2Dlong(int a, int b) { return dim2<long>(a, b); }
inline long*** dim3Dlong(int a, int b, int c) { return dim3<long>(a, b, c); }
inline long**** dim4Dlong(int a, int b, int c, int d) { return dim4<long>(a, b, c, d); }
inline float* dim1Dfloat(int n) { return dim1<float>(n); }
inline float** dim2Dfloat(int a, int b) { return dim2<float>(a, b); }
inline float*** dim3Dfloat(int a, int b, int c) { return dim3<float>(a, b, c); }
inline float**** dim4Dfloat(int a, int b, int c, int d) { return dim4<float>(a, b, c, d); }
inline double* dim1Double(int n) { return dim1<double>(n); }
inline double** dim2Double(int a, int b) { return dim2<double>(a, b); }
inline double*** dim3Double(int a, int b, int c) { return dim3<double>(a, b, c); }
inline double**** dim4Double(int a, int b, int c, int d) { return dim4<double>(a, b, c, d); }
inline void** dim1Dptr(int n) { return dim1<void*>(n); }
inline void*** dim2Dptr(int a, int b) { return dim2<void*>(a, b); }
inline void**** dim3Dptr(int a, int b, int c) { return dim3<void*>(a, b, c); }

// Owning forms for arrays that must outlive a scope or know their extents
// (the session arrays). They hand out the raw row-pointer view.
template <class T>
class OwnedVector {
 public:
  OwnedVector() = default;
  explicit OwnedVector(int n) : p_(dim1<T>(n)), n_(n > 0 ? n : 0) {}
  ~OwnedVector() { free1D(p_); }
  OwnedVector(const OwnedVector&) = delete;
  OwnedVector& operator=(const OwnedVector&) = delete;
  OwnedVector(OwnedVector&& o) noexcept : p_(std::exchange(o.p_, nullptr)), n_(std::exchange(o.n_, 0)) {}
  OwnedVector& operator=(OwnedVector&& o) noexcept {
    if (this != &o) {
      free1D(p_);
      p_ = std::exchange(o.p_, nullptr);
      n_ = std::exchange(o.n_, 0);
    }
    return *this;
  }
  T* get() const { return p_; }
  operator T*() const { return p_; }
  int size() const { return n_; }
  void reset() { *this = OwnedVector(); }

 private:
  T* p_ = nullptr;
  int n_ = 0;
};

template <class T>
class OwnedMatrix {
 public:
  OwnedMatrix() = default;
  OwnedMatrix(int rows, int cols) : p_(dim2<T>(rows, cols)), rows_(rows > 0 ? rows : 0), cols_(cols > 0 ? cols : 0) {}
  ~OwnedMatrix() { free2D(p_, rows_); }
  OwnedMatrix(const OwnedMatrix&) = delete;
  OwnedMatrix& operator=(const OwnedMatrix&) = delete;
  OwnedMatrix(OwnedMatrix&& o) noexcept
      : p_(std::exchange(o.p_, nullptr)), rows_(std::exchange(o.rows_, 0)), cols_(std::exchange(o.cols_, 0)) {}
  OwnedMatrix& operator=(OwnedMatrix&& o) noexcept {
    if (this != &o) {
      free2D(p_, rows_);
      p_ = std::exchange(o.p_, nullptr);
      rows_ = std::exchange(o.rows_, 0);
      cols_ = std::exchange(o.cols_, 0);
    }
    return *this;
  }
  T** get() const { return p_; }
  operator T**() const { return p_; }
  T* operator[](int i) const { return p_[i]; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  void reset() { *this = OwnedMatrix(); }

 private:
  T** p_ = nullptr;
  int rows_ = 0;
  int cols_ = 0;
};

// Work storage reused across calls: a matrix (vector) of at least the size
// asked for whose leading rows x cols block (n entries) is zero, as a freshly
// allocated one would be. It is allocated only when the one held is smaller.
template <class T>
T** ZeroedWork(OwnedMatrix<T>& m, int rows, int cols) {
  if (!m.get() || m.rows() < rows || m.cols() < cols) {
    m = OwnedMatrix<T>(rows, cols);
  } else {
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) m[i][j] = T{};
  }
  return m.get();
}
template <class T>
T* ZeroedWork(OwnedVector<T>& v, int n) {
  if (!v.get() || v.size() < n) {
    v = OwnedVector<T>(n);
  } else {
    for (int i = 0; i < n; ++i) v[i] = T{};
  }
  return v.get();
}
