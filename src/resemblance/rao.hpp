// Rao's quadratic entropy of one community: the expected dissimilarity
// between two individuals drawn with replacement from the abundances x of n
// OTUs, given an n x n resemblance matrix M between the OTUs; and the
// Gini-Simpson index (every pair of distinct OTUs at dissimilarity 1).
//
// Conventions: indices from 0. -999 marks a missing abundance or resemblance
// (exact equality; NaN counts as present and propagates): a missing abundance
// is left out of the total and of every pair, a missing resemblance removes
// its pair. Only the upper triangle (j > i) and the diagonal of M are read:
// when n >= 2 the routine first copies the upper triangle into the lower one,
// in the caller's matrix. Similarities are turned into d = 1 - s (taken in
// single precision when M is float) and, with the square-root option, d is
// replaced by sqrt(d). A null M (or the simpson flag) gives Gini-Simpson and
// leaves M alone. n < 1 or a total of present abundances that is not > 0
// gives 0.
#pragma once

#include "base/arrays.hpp"

// Five-argument members: dissim says whether M holds dissimilarities; sqrtOpt
// takes the square root of d.
double RaoIndex(int n, double* x, double** M, bool dissim, bool sqrtOpt);
double RaoIndex(int n, double* x, float** M, bool dissim, bool sqrtOpt);
// simpson true: Gini-Simpson, M neither read nor mirrored.
double RaoIndex(int n, double* x, float** M, bool dissim, bool sqrtOpt, bool simpson);
// Four-argument members: d = M for dissimilarities, d = sqrt(1 - s) for
// similarities (the root always taken for similarities, never for
// dissimilarities).
double RaoIndex(int n, double* x, double** M, bool dissim);
double RaoIndex(int n, double* x, float** M, bool dissim);
double RaoIndex(int n, float* x, double** M, bool dissim);
// The five-argument entropy of each of nComm communities, the rows of W, in
// out[0 .. nComm - 1], bit for bit that of RaoIndex for the row: M is
// mirrored and checked once, the communities go to the worker pool.
void RaoIndices(int nComm, int n, double** W, double** M, bool dissim, bool sqrtOpt, double* out);
void RaoIndices(int nComm, int n, double** W, float** M, bool dissim, bool sqrtOpt, double* out);

// The same entropy for many communities against one matrix, as a permutation
// test needs it: the matrix is mirrored (in the caller's M, as RaoIndex does)
// and converted to dissimilarities once, by the rules of the member with the
// same arguments (a missing resemblance stored as a pair contributing 0);
// Index then sums over the OTUs present in the community only (abundance
// neither -999 nor 0) and allocates nothing. The four-argument rules are
// those of dissim with sqrtOpt = !dissim. Results equal RaoIndex's within
// rounding (about 1e-15 relative); an OTU of abundance 0 is skipped, which
// differs from RaoIndex only when one of its dissimilarities is not finite.
class RaoPrepared {
 public:
  RaoPrepared() = default;
  RaoPrepared(int n, double** M, bool dissim, bool sqrtOpt);
  RaoPrepared(int n, float** M, bool dissim, bool sqrtOpt);
  // Gini-Simpson of n OTUs.
  explicit RaoPrepared(int n);
  // A float matrix by the rules of the double members (each resemblance
  // widened to double before d = 1 - s): bit for bit the double members on a
  // double copy of M, without the copy (M is mirrored as by the others).
  static RaoPrepared Widened(int n, float** M, bool dissim, bool sqrtOpt);
  // Work storage of its own reading the prepared matrix of `source`, which
  // must outlive it unchanged: threads that form indices at once each take
  // one instead of a copy of the n x n matrix.
  static RaoPrepared Sharing(const RaoPrepared& source);

  // Prepares again from another matrix of the same n OTUs (a search that
  // changes the resemblance for every trait subset); reuses the storage.
  void Prepare(double** m, bool dissim, bool sqrtOpt);
  void Prepare(float** m, bool dissim, bool sqrtOpt);

  double Index(const double* x);
  double Index(const float* x);
  // Index(y) of the abundances rearranged by a permutation list, y[list[k] -
  // 1] = x[k] (list: the n OTU numbers from 1, each once), bit for bit,
  // without forming y: present (count entries) lists the OTUs k whose x[k]
  // is neither 0 nor -999, in any order.
  double IndexRearranged(const double* x, const int* present, int count, const int* list);
  // Index of the community whose OTU k (each present one, `present`
  // ascending) takes the resemblances of OTU list[k] (from 1; a list may
  // name an OTU more than once): the entropy of a list that is not a
  // permutation. The identity list gives Index bit for bit.
  double IndexListed(const double* x, const int* present, int count, const int* list);
  int size() const { return n_; }

 private:
  template <class M, class V = M>  // V: the type a resemblance is taken in
  void PrepareT(M** m, bool dissim, bool sqrtOpt);
  template <class X>
  double IndexT(const X* x);
  double FromPresent(int count);

  int n_ = 0;
  bool simpson_ = true;
  OwnedMatrix<double> d_;
  const RaoPrepared* source_ = nullptr;  // whose d_ is read (Sharing)
  OwnedVector<int> present_;
  OwnedVector<double> share_;
  OwnedVector<double> value_;            // y at the rearranged present OTUs
  OwnedVector<unsigned long long> bits_;  // which positions of y are present
};
