// Rao's quadratic entropy. The six members come from one template over the
// element types of x and M; the conversion of a resemblance into a
// dissimilarity (1 - s in M's element type, optional root) is shared with the
// prepared form.
#include "resemblance/rao.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "base/vector_kernels.hpp"
#include "numeric/missing.hpp"

using resemblance::IsMissing;
using resemblance::MirrorUpper;

namespace {

template <class M>
double Dissimilarity(M v, bool dissim, bool sqrtOpt) {
  double d = dissim ? static_cast<double>(v) : static_cast<double>(static_cast<M>(1 - v));
  return sqrtOpt ? std::sqrt(d) : d;
}

template <class X>
double PresentTotal(int n, const X* x) {
  double total = 0;
  for (int i = 0; i < n; ++i)
    if (!IsMissing(x[i])) total += x[i];
  return total;
}

// The OTUs whose abundance is present and not 0, in ascending order, and
// their shares x / total; false when a share is not finite. A pair with a
// zero abundance then adds a term that is +0 or -0 (a finite factor times a
// zero), which leaves every sum unchanged (a sum started at +0 is never -0):
// the loops below visit the listed OTUs only, and keep the order of the terms
// that are not zero.
template <class X>
bool NonZeroShares(int n, const X* x, double total, std::vector<int>& list, double& largest) {
  list.clear();
  largest = 0;
  for (int i = 0; i < n; ++i) {
    if (IsMissing(x[i]) || x[i] == 0) continue;
    const double share = x[i] / total;
    if (!std::isfinite(share)) return false;
    largest = std::max(largest, std::fabs(share));
    list.push_back(i);
  }
  return true;
}

// Sum over ordered pairs i != j of present abundances of p_i p_j.
template <class X>
double GiniSimpson(int n, const X* x, double total) {
  std::vector<int> list;
  double largest = 0;
  double q = 0;
  if (NonZeroShares(n, x, total, list, largest)) {
    for (int i : list)
      for (int j : list)
        if (j != i) q += (x[i] / total) * (x[j] / total);
    return q;
  }
  for (int i = 0; i < n; ++i) {
    if (IsMissing(x[i])) continue;
    for (int j = 0; j < n; ++j)
      if (j != i && !IsMissing(x[j])) q += (x[i] / total) * (x[j] / total);
  }
  return q;
}

template <class T>
bool SameBits(T a, T b) {
  if constexpr (sizeof(T) == 4) return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  else return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Copies the upper triangle of m onto the lower one, as MirrorUpper does, tile
// by tile and writing only the cells that differ (a matrix mirrored by an
// earlier call is only read); returns a bound on |d| over the present cells
// of the upper triangle and the diagonal, infinity when some d is not
// finite. From the present values v alone: d is finite exactly when v is
// (1 - v of a finite v stays finite), |d| <= 1 + |v|, and under the root d
// must not be below 0 (v <= 1 for similarities, v >= 0 for dissimilarities),
// where |sqrt(d)| <= max(1, d). The tile rows go to the workers in turn: a
// tile row writes only the lower cells of its own columns, and the bound
// does not depend on the order. A short step: it starts no pool thread
// where a thread's reservation would count (WorkerPool::ShortStepWorkers).
template <class M>
double MirrorAndBound(int n, M** m, bool dissim, bool sqrtOpt) {
  constexpr int kTile = 64;
  const int tileRows = (n + kTile - 1) / kTile;
  WorkerPool& pool = WorkerPool::Shared();
  const int workers = n >= 8 * kTile ? pool.ShortStepWorkers(tileRows) : 1;
  std::vector<double> lowest(workers), highest(workers);
  std::vector<char> nan(workers);
  pool.Run(workers, [&](int w) {
    const M missing = kMissing<M>;
    M lo = std::numeric_limits<M>::infinity(), hi = -lo;
    bool notANumber = false;
    for (int i0 = w * kTile; i0 < n; i0 += workers * kTile) {
      const int i1 = std::min(n, i0 + kTile);
      for (int j0 = i0; j0 < n; j0 += kTile) {
        const int j1 = std::min(n, j0 + kTile);
        for (int i = i0; i < i1; ++i)
          for (int j = std::max(i + 1, j0); j < j1; ++j)
            if (!SameBits(m[j][i], m[i][j])) m[j][i] = m[i][j];
      }
      for (int i = i0; i < i1; ++i) {
        const M* row = m[i];
        for (int j = i; j < n; ++j) {
          const M v = row[j];
          const bool present = v != missing;
          notANumber |= v != v;
          lo = std::min(lo, present ? v : lo);
          hi = std::max(hi, present ? v : hi);
        }
      }
    }
    lowest[w] = lo;
    highest[w] = hi;
    nan[w] = notANumber;
  });
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (int w = 0; w < workers; ++w) {
    if (nan[w]) return std::numeric_limits<double>::infinity();
    lo = std::min(lo, lowest[w]);
    hi = std::max(hi, highest[w]);
  }
  if (hi < lo) return 0;  // no present cell
  if (!std::isfinite(lo) || !std::isfinite(hi)) return std::numeric_limits<double>::infinity();
  if (sqrtOpt && (dissim ? lo < 0 : hi > 1)) return std::numeric_limits<double>::infinity();
  const double bound = 1 + std::max(std::fabs(lo), std::fabs(hi));
  return sqrtOpt ? std::max(1.0, bound) : bound;
}

// Rao's entropy of x against a matrix already mirrored whose present d are
// at most bound in size (infinity: some d is not finite).
template <class X, class M>
double RaoMirrored(int n, const X* x, M** m, bool dissim, bool sqrtOpt, double bound) {
  const double total = PresentTotal(n, x);
  if (!(total > 0)) return 0;
  double q = 0;
  std::vector<int> list;
  double largest = 0;
  // With every share and every d finite and no product share * d beyond the
  // range, a term with a zero abundance is +0 or -0.
  if (NonZeroShares(n, x, total, list, largest) && std::isfinite(bound) && std::isfinite(largest * bound)) {
    for (int i : list)
      for (int j : list) {
        if (IsMissing(m[i][j])) continue;
        const double d = Dissimilarity(m[i][j], dissim, sqrtOpt);
        q += (x[i] / total) * d * (x[j] / total);
      }
    return q;
  }
  for (int i = 0; i < n; ++i) {
    if (IsMissing(x[i])) continue;
    for (int j = 0; j < n; ++j) {
      if (IsMissing(m[i][j]) || IsMissing(x[j])) continue;
      const double d = Dissimilarity(m[i][j], dissim, sqrtOpt);
      q += (x[i] / total) * d * (x[j] / total);
    }
  }
  return q;
}

template <class X, class M>
double RaoT(int n, const X* x, M** m, bool dissim, bool sqrtOpt, bool simpson) {
  if (n < 1) return 0;
  if (simpson || m == nullptr) {
    const double total = PresentTotal(n, x);
    return total > 0 ? GiniSimpson(n, x, total) : 0.0;
  }
  return RaoMirrored(n, x, m, dissim, sqrtOpt, MirrorAndBound(n, m, dissim, sqrtOpt));
}

// The communities (rows of W) in turn on the workers, the matrix mirrored
// once; each result is that of RaoT for its row. A short step, as
// MirrorAndBound.
template <class M>
void RaoRowsT(int nComm, int n, double** W, M** m, bool dissim, bool sqrtOpt, double* out) {
  if (nComm < 1) return;
  if (n < 1) {
    std::fill(out, out + nComm, 0.0);
    return;
  }
  const double bound = MirrorAndBound(n, m, dissim, sqrtOpt);
  WorkerPool& pool = WorkerPool::Shared();
  const int workers = pool.ShortStepWorkers(nComm);
  pool.Run(workers, [&](int w) {
    for (int i = w; i < nComm; i += workers) out[i] = RaoMirrored(n, W[i], m, dissim, sqrtOpt, bound);
  });
}

}  // namespace

// clang-format off
double RaoIndex(int n, double* x, double** M, bool dissim, bool sqrtOpt) { return RaoT(n, x, M, dissim, sqrtOpt, false); }
double RaoIndex(int n, double* x, float** M, bool dissim, bool sqrtOpt) { return RaoT(n, x, M, dissim, sqrtOpt, false); }
double RaoIndex(int n, double* x, float** M, bool dissim, bool sqrtOpt, bool simpson) { return RaoT(n, x, M, dissim, sqrtOpt, simpson); }
double RaoIndex(int n, double* x, double** M, bool dissim) { return RaoT(n, x, M, dissim, !dissim, false); }
double RaoIndex(int n, double* x, float** M, bool dissim) { return RaoT(n, x, M, dissim, !dissim, false); }
double RaoIndex(int n, float* x, double** M, bool dissim) { return RaoT(n, x, M, dissim, !dissim, false); }
void RaoIndices(int nComm, int n, double** W, double** M, bool dissim, bool sqrtOpt, double* out) { RaoRowsT(nComm, n, W, M, dissim, sqrtOpt, out); }
void RaoIndices(int nComm, int n, double** W, float** M, bool dissim, bool sqrtOpt, double* out) { RaoRowsT(nComm, n, W, M, dissim, sqrtOpt, out); }
// clang-format on

RaoPrepared::RaoPrepared(int n, double** M, bool dissim, bool sqrtOpt) : RaoPrepared(n) {
  if (M) PrepareT(M, dissim, sqrtOpt);
}

RaoPrepared::RaoPrepared(int n, float** M, bool dissim, bool sqrtOpt) : RaoPrepared(n) {
  if (M) PrepareT(M, dissim, sqrtOpt);
}

RaoPrepared::RaoPrepared(int n)
    : n_(n > 0 ? n : 0), present_(n_), share_(n_), value_(n_), bits_((n_ + 63) / 64) {}

RaoPrepared RaoPrepared::Widened(int n, float** M, bool dissim, bool sqrtOpt) {
  RaoPrepared widened(n);
  if (M) widened.PrepareT<float, double>(M, dissim, sqrtOpt);
  return widened;
}

RaoPrepared RaoPrepared::Sharing(const RaoPrepared& source) {
  RaoPrepared shared(source.n_);
  shared.simpson_ = source.simpson_;
  shared.source_ = source.source_ ? source.source_ : &source;
  return shared;
}

template <class M, class V>
void RaoPrepared::PrepareT(M** m, bool dissim, bool sqrtOpt) {
  simpson_ = false;
  source_ = nullptr;
  MirrorUpper(n_, m);
  if (d_.rows() != n_) d_ = OwnedMatrix<double>(n_, n_);
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j)
      d_[i][j] = IsMissing(m[i][j]) ? 0.0 : Dissimilarity(static_cast<V>(m[i][j]), dissim, sqrtOpt);
}

namespace {

// Q = sum_a p_a (d_aa p_a + 2 sum_{b > a} d_ab p_b) over the present OTUs:
// each unordered pair once, with four partial sums (the b = a + 1 + u + 4t
// terms in sum u, the last few in sum 0) so that the adds do not wait on
// each other.
VELDRA_VECTOR_KERNEL double PresentPairs(int count, double** d, const int* present, const double* share) {
  double q = 0;
  for (int a = 0; a < count; ++a) {
    const double* row = d[present[a]];
    double r[4] = {0, 0, 0, 0};
    int b = a + 1;
    for (; b + 3 < count; b += 4)
      for (int u = 0; u < 4; ++u) r[u] += row[present[b + u]] * share[b + u];
    for (; b < count; ++b) r[0] += row[present[b]] * share[b];
    q += share[a] * (row[present[a]] * share[a] + 2 * ((r[0] + r[1]) + (r[2] + r[3])));
  }
  return q;
}

}  // namespace

// The present OTUs are gathered without a branch; their total is the total
// of every present abundance, since adding the zeros left out changes no sum.
template <class X>
double RaoPrepared::IndexT(const X* x) {
  int count = 0;
  for (int i = 0; i < n_; ++i) {
    present_[count] = i;
    count += !(IsMissing(x[i]) || x[i] == 0);
  }
  double total = 0;
  for (int c = 0; c < count; ++c) total += x[present_[c]];
  if (!(total > 0)) return 0;
  for (int c = 0; c < count; ++c) share_[c] = x[present_[c]] / total;
  return FromPresent(count);
}

// The positions of y that receive a present abundance are marked in a bit
// set and read back in ascending order, which is the order of IndexT.
double RaoPrepared::IndexRearranged(const double* x, const int* present, int count, const int* list) {
  for (int c = 0; c < count; ++c) {
    const int k = present[c];
    const int at = list[k] - 1;
    value_[at] = x[k];
    bits_[at >> 6] |= 1ULL << (at & 63);
  }
  int found = 0;
  for (int w = 0; w < bits_.size(); ++w) {
    for (unsigned long long word = bits_[w]; word != 0; word &= word - 1)
      present_[found++] = w * 64 + __builtin_ctzll(word);
    bits_[w] = 0;
  }
  double total = 0;
  for (int c = 0; c < found; ++c) total += value_[present_[c]];
  if (!(total > 0)) return 0;
  for (int c = 0; c < found; ++c) share_[c] = value_[present_[c]] / total;
  return FromPresent(found);
}

double RaoPrepared::IndexListed(const double* x, const int* present, int count, const int* list) {
  double total = 0;
  for (int c = 0; c < count; ++c) total += x[present[c]];
  if (!(total > 0)) return 0;
  for (int c = 0; c < count; ++c) {
    present_[c] = list[present[c]] - 1;
    share_[c] = x[present[c]] / total;
  }
  return FromPresent(count);
}

// Q from the present OTUs (present_) and their shares (share_).
double RaoPrepared::FromPresent(int count) {
  if (simpson_) {  // 2 sum over a < b of p_a p_b, without cancellation
    double q = 0, before = 0;
    for (int a = 0; a < count; ++a) {
      q += share_[a] * before;
      before += share_[a];
    }
    return 2 * q;
  }
  return PresentPairs(count, (source_ ? source_->d_ : d_).get(), present_.get(), share_.get());
}

void RaoPrepared::Prepare(double** m, bool dissim, bool sqrtOpt) { PrepareT(m, dissim, sqrtOpt); }
void RaoPrepared::Prepare(float** m, bool dissim, bool sqrtOpt) { PrepareT(m, dissim, sqrtOpt); }

double RaoPrepared::Index(const double* x) { return IndexT(x); }
double RaoPrepared::Index(const float* x) { return IndexT(x); }
