/*
 * Backs the row-pointer arrays with zero-filled storage that carries a hidden 16-byte header in
 * front of each allocation. The header of a pointer array records the contiguous block that holds
 * its rows, so free2D can release that block in one call. A pointer array filled row by row keeps
 * the zero header it got from calloc, and so it is freed row by row. The byte-size forms turn each
 * element size into a byte array of size times the last extent. dim and dimT build nested pointer
 * levels recursively over a list of extents, and they end the process on a bad dimension count.
 */
#include "base/arrays.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/recovery.hpp"

namespace arrays_detail {
namespace {
// Kept 16 bytes wide so that the storage after it stays suitably aligned.
struct alignas(16) Header {
  void* block;
};

Header* HeaderOf(void* p) { return reinterpret_cast<Header*>(static_cast<char*>(p) - sizeof(Header)); }
}  // namespace

void* Allocate(std::size_t bytes) {
  // Guards the header addition against wrapping; a request that large raises code 1, like a failed
  // calloc.
  if (bytes > std::numeric_limits<std::size_t>::max() - sizeof(Header)) throw RecoveryError(kRecoverOutOfMemory);
  // calloc zero-fills both the data and the header, so block stays nullptr until SetBlock sets it.
  void* raw = std::calloc(1, sizeof(Header) + bytes);
  if (!raw) throw RecoveryError(kRecoverOutOfMemory);
  return static_cast<char*>(raw) + sizeof(Header);
}

void Release(void* p) {
  if (p) std::free(HeaderOf(p));
}

void SetBlock(void* pointerArray, void* block) { HeaderOf(pointerArray)->block = block; }

void* Block(void* pointerArray) { return HeaderOf(pointerArray)->block; }

std::size_t Product(std::size_t a, std::size_t b) {
  // Checked before multiplying; when a is 0 the product is 0 and cannot overflow.
  if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) throw RecoveryError(kRecoverOutOfMemory);
  return a * b;
}
}  // namespace arrays_detail

namespace {
using Byte = unsigned char;
// Element size times count in bytes, with negatives counted as 0: size 8 and n 3 give 24.
long Width(int size, long n) { return static_cast<long>(arrays_detail::Product(arrays_detail::Extent(size), arrays_detail::Extent(n))); }
}  // namespace

void* dim1D(int size, int n) { return dim1<Byte>(Width(size, n)); }
void* dim1D_Clear(int size, int n) { return dim1D(size, n); }
void** dim2D(int size, int a, int b) { return reinterpret_cast<void**>(dim2<Byte>(a, Width(size, b))); }
void*** dim3D(int size, int a, int b, int c) { return reinterpret_cast<void***>(dim3<Byte>(a, b, Width(size, c))); }
void**** dim4D(int size, int a, int b, int c, int d) {
  return reinterpret_cast<void****>(dim4<Byte>(a, b, c, Width(size, d)));
}
void***** dim5D(int size, int a, int b, int c, int d, int e) {
  return reinterpret_cast<void*****>(dim5<Byte>(a, b, c, d, Width(size, e)));
}
void** dim2DT(int size, int a) {
  // Rows of i + 1 elements of the given size, in one block.
  using namespace arrays_detail;
  const std::size_t na = Extent(a), es = Extent(size);
  Byte** rows = static_cast<Byte**>(Allocate(Product(na, sizeof(Byte*))));
  // Rows of 1, 2, ..., na elements need na(na+1)/2 elements in all; for na 3 the rows start at
  // elements 0, 1 and 3 of a block of 6.
  Byte* block = static_cast<Byte*>(Allocate(Product(Product(na, na + 1) / 2, es)));
  SetBlock(rows, block);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < na; ++i) {
    rows[i] = block + offset * es;
    offset += i + 1;
  }
  return reinterpret_cast<void**>(rows);
}
void*** dim3DT(int size, int a, int b) {
  void*** x = dim1<void**>(a);
  for (int i = 0; i < a; ++i) x[i] = dim2DT(size, b);
  return x;
}

namespace {
constexpr int kMaxDimensions = 20;

[[noreturn]] void RefuseDimensions(bool tooMany) {
  if (tooMany) std::fprintf(stderr, "Error!!! No more than %d dimensions is allowed in an array", kMaxDimensions);
  else std::fprintf(stderr, "Error in array allocation !!!");
  std::exit(1);
}

// levels pointer levels over ext[0..levels-1], then the leaves made by leaf.
template <class Leaf>
void* DimLevels(const int* ext, int levels, Leaf leaf) {
  if (levels == 0) return leaf();
  const int n = ext[0] > 0 ? ext[0] : 0;
  void** p = dim1<void*>(n);
  for (int i = 0; i < n; ++i) p[i] = DimLevels(ext + 1, levels - 1, leaf);
  return p;
}
}  // namespace

// Each leaf is its own allocation, so the deepest rows do not share one block: dim(3, 8, {2, 4,
// 5}) gives 2 pointers, each to an array of 4 pointers, each to a 40-byte row.
void* dim(int nDims, int size, std::initializer_list<int> extents) {
  if (nDims > kMaxDimensions) RefuseDimensions(true);
  if (nDims < 1 || static_cast<int>(extents.size()) != nDims) RefuseDimensions(false);
  const int* ext = extents.begin();
  const int last = ext[nDims - 1];
  return DimLevels(ext, nDims - 1, [&] { return dim1D(size, last); });
}

void* dimT(int nDims, int size, std::initializer_list<int> extents) {
  // dimT takes one extent fewer than nDims because its last two levels form one triangular matrix
  // of the given side.
  if (nDims < 2 || nDims > kMaxDimensions || static_cast<int>(extents.size()) != nDims - 1) RefuseDimensions(false);
  const int* ext = extents.begin();
  const int side = ext[nDims - 2];
  return DimLevels(ext, nDims - 2, [&] { return static_cast<void*>(dim2DT(size, side)); });
}
