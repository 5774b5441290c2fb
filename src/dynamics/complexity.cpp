/*
 * Turns an abundance vector into whole counts in millionths of its positive total, builds a
 * Huffman code on those counts, and returns the code's mean length weighted by the relative counts
 * (L, in bits). hufmak builds the tree from a 1-based min-heap of symbol indices that hufapp sifts
 * down. It then records each symbol's code by walking signed parent links up to the root.
 * ComplexityOfCommunities does this for every row of a table beside the Renyi entropy.
 * IFComplexity reads the level table and alpha, computes, appends the report and writes the three
 * result rows to a side file before committing both writers together.
 */
#include "dynamics/complexity.hpp"

#include <cmath>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/printing.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "numeric/totals.hpp"
#include "resemblance/valence.hpp"

namespace {

// Single-bit masks for positions 0..31: setbit[s] marks step s of a code path, so a path longer
// than 32 steps keeps its full length but not its later bits.
constexpr unsigned long setbit[32] = {
    0x1UL,       0x2UL,       0x4UL,       0x8UL,       0x10UL,      0x20UL,       0x40UL,       0x80UL,
    0x100UL,     0x200UL,     0x400UL,     0x800UL,     0x1000UL,    0x2000UL,     0x4000UL,     0x8000UL,
    0x10000UL,   0x20000UL,   0x40000UL,   0x80000UL,   0x100000UL,  0x200000UL,   0x400000UL,   0x800000UL,
    0x1000000UL, 0x2000000UL, 0x4000000UL, 0x8000000UL, 0x10000000UL, 0x20000000UL, 0x40000000UL, 0x80000000UL};

constexpr double kMillion = 1000000.0;

// Counts in millionths of the positive total; the product in T.
template <class T>
void Counts(int n, const T* x, unsigned long* c) {
  double total = 0;
  for (int i = 0; i < n; ++i)
    if (x[i] > 0) total += x[i];
  // A vector with no positive value gets total 1, so the division below stays defined and every
  // count stays 0.
  if (total == 0) total = 1;
  for (int i = 0; i < n; ++i) {
    c[i + 1] = 0;
    if (!(x[i] > 0)) continue;
    // The product is rounded to T before the double division. Example: x = {2, 1, 1} gives total 4
    // and counts c[1] = 500000, c[2] = c[3] = 250000.
    const T prod = x[i] * static_cast<T>(kMillion);
    const double q = static_cast<double>(prod) / total;
    // Quotients at or above 2^32 - 1 are clamped to it; a NaN quotient fails both tests and leaves
    // the count 0.
    if (q >= 4294967295.0)
      c[i + 1] = 4294967295UL;
    else if (q >= 0)
      c[i + 1] = static_cast<unsigned long>(q);
  }
}

template <class T>
double ComplexityT(int n, const T* x, unsigned long* lengthsOut) {
  if (n <= 0) return 0;
  int positive = 0;
  for (int i = 0; i < n; ++i)
    if (x[i] > 0) ++positive;
  // This exit comes before any code is built, so lengthsOut is left untouched when it returns 0.
  if (positive < 3) return 0;
  // 4n slots cover symbols 1..n and internal nodes n+1..2n-1 with room to spare; index 0 is never
  // used.
  const std::size_t size = 4 * static_cast<std::size_t>(n);
  std::vector<unsigned long> c(n + 1, 0), codes(size, 0), lengths(size, 0), left(size, 0), right(size, 0);
  Counts(n, x, c.data());
  huffcode code{codes.data(), lengths.data(), left.data(), right.data(), 0, 0};
  unsigned long longestSymbol = 0, longestLength = 0;
  // All n symbols are passed; zero counts stay out of the heap and keep length 0.
  hufmak(c.data(), static_cast<unsigned long>(n), &longestSymbol, &longestLength, &code);
  double L = 0;
  // Tracing x = {2, 1, 1}: code lengths 1, 2, 2 give L = 1*0.5 + 2*0.25 + 2*0.25 = 1.5 bits.
  // Truncated counts make the weights sum to slightly under 1.
  for (int j = 1; j <= n; ++j) L += lengths[j] * (c[j] / kMillion);
  if (lengthsOut)
    for (int j = 1; j <= n; ++j) lengthsOut[j - 1] = lengths[j];
  return L;
}

}  // namespace

// Sift-down on the min-heap index[1..m]: entry k at position i trades places with its smaller
// child until no child is smaller. Only positions up to m/2 have a child.
void hufapp(unsigned long* index, const unsigned long* w, unsigned long m, unsigned long i) {
  const unsigned long k = index[i];
  while (i <= m / 2) {
    unsigned long j = 2 * i;
    if (j < m && w[index[j]] > w[index[j + 1]]) ++j;
    if (w[k] <= w[index[j]]) break;
    index[i] = index[j];
    i = j;
  }
  index[i] = k;
}

void hufmak(const unsigned long* c, unsigned long n, unsigned long* longestSymbol, unsigned long* longestLength,
            huffcode* code) {
  code->nSymbols = n;
  *longestSymbol = 0;
  *longestLength = 0;
  // An empty alphabet builds nothing: both outputs stay 0 and topNode is 0.
  if (n == 0) {
    code->topNode = 0;
    return;
  }
  const std::size_t size = 2 * static_cast<std::size_t>(n);
  std::vector<unsigned long> index(size, 0), w(size, 0);
  std::vector<long> up(size, 0);
  unsigned long m = 0;
  for (unsigned long j = 1; j <= n; ++j) {
    w[j] = c[j];
    code->codes[j] = code->lengths[j] = 0;
    // Only nonzero counts enter the heap, so m is the number of coded symbols and index[1..m]
    // lists them in symbol order.
    if (c[j] != 0) index[++m] = j;
  }
  // Bottom-up heapify; positions above m/2 are leaves, and hufapp returns on them at once.
  for (unsigned long i = m; i >= 1; --i) hufapp(index.data(), w.data(), m, i);
  unsigned long k = n;
  // Each round pops the two smallest, a then b, and pushes their sum as node k+1, so the last node
  // is n + m - 1. With counts {500000, 250000, 250000}, symbols 2 and 3 become node 4, then node 4
  // and symbol 1 become root 5.
  while (m > 1) {
    const unsigned long a = index[1];
    index[1] = index[m--];
    hufapp(index.data(), w.data(), m, 1);
    const unsigned long b = index[1];
    w[k + 1] = w[a] + w[b];
    code->left[k + 1] = a;
    code->right[k + 1] = b;
    // up holds each child's parent, negative for the right child b. The root's 0 ends the walk
    // below.
    up[b] = -static_cast<long>(k + 1);
    up[a] = static_cast<long>(k + 1);
    // The new node takes b's place at the top, which serves as both the second pop and the push.
    index[1] = k + 1;
    hufapp(index.data(), w.data(), m, 1);
    ++k;
  }
  // With one coded symbol no round runs, k stays n and that symbol's code has length 0.
  code->topNode = k;
  up[k] = 0;
  for (unsigned long j = 1; j <= n; ++j) {
    if (w[j] == 0) continue;
    unsigned long bits = 0, steps = 0;
    // Walks from leaf to root, adding one step per link and setting that step's bit when the link
    // is negative. Symbol 3 above is the right child of 4, which is the left child of 5: code 1,
    // length 2.
    for (long node = up[j]; node != 0; ++steps) {
      if (node < 0) {
        if (steps < 32) bits |= setbit[steps];
        node = -node;
      }
      node = up[node];
    }
    code->codes[j] = bits;
    code->lengths[j] = steps;
  }
  // Strict > keeps the first symbol among equal lengths; the symbol is reported 0-based.
  for (unsigned long j = 1; j <= n; ++j)
    if (code->lengths[j] > *longestLength) {
      *longestLength = code->lengths[j];
      *longestSymbol = j - 1;
    }
}

double ComplexityVector(int n, float* x) { return ComplexityT(n, x, nullptr); }
double ComplexityVector(int n, double* x) { return ComplexityT(n, x, nullptr); }
double ComplexityVectorHuffCode(int n, float* x, unsigned long* lengthsOut) { return ComplexityT(n, x, lengthsOut); }
double ComplexityVectorHuffCode(int n, double* x, unsigned long* lengthsOut) { return ComplexityT(n, x, lengthsOut); }

double ComplexityRows(int nRows, int nCols, float** m) {
  if (nRows <= 0) return 0;
  std::vector<float> totals(nRows, 0.0f);
  RowTotals(nRows, nCols, m, totals.data());
  return ComplexityVector(nRows, totals.data());
}

ComplexityRowsResult ComplexityOfCommunities(int nComm, int nTypes, float** table, float alpha) {
  ComplexityRowsResult r;
  r.entropyNats.assign(nComm, 0);
  r.entropyBits.assign(nComm, 0);
  r.total.assign(nComm, 0);
  r.structural.assign(nComm, 0);
  std::vector<float> row(nTypes > 0 ? nTypes : 0);
  for (int i = 0; i < nComm; ++i) {
    // Negative cells, missing-value codes included, become 0, so they take no part in the entropy
    // or the code.
    for (int k = 0; k < nTypes; ++k) row[k] = table[i][k] > 0 ? table[i][k] : 0.0f;
    r.entropyNats[i] = EntropyVector(nTypes, row.data(), alpha);
    r.total[i] = ComplexityVector(nTypes, row.data());
  }
  for (int i = 0; i < nComm; ++i) {
    // Dividing by ln 2 turns nats into bits, so H and L share a unit.
    r.entropyBits[i] = r.entropyNats[i] / 0.6931471805599453;
    // Fewer than three types force S to 0, and values up to 1e-6 are zeroed as rounding. In the
    // {2, 1, 1} row, L = 1.5, so an H of 1.5 bits would give S = 0.
    double s = nTypes >= 3 ? r.total[i] - r.entropyBits[i] : 0;
    if (s <= 0.000001) s = 0;
    r.structural[i] = s;
  }
  return r;
}

void IFComplexity(const DynamicsSession& session) {
  const int level = SettingWhichLevel(nullptr, session.nch, OptionCode(session.pooling), session.isHierarchical);
  DynamicsOutcome outcome;
  OwnedMatrix<float> table = ReadLevelTable(session, level, outcome.typeCounts);
  // For level 1 or more, the last level read is the one kept, so its row count is the number of
  // types. No level read gives 0 types.
  const int nTypes = outcome.typeCounts.empty() ? 0 : outcome.typeCounts.back();
  std::fputs("Alpha value for Renyi entropy functions: ", out);
  const double alpha = ReadNumberIn("%g\n", "-", 0, 20);
  const int n = session.ncsm, digits = session.sDigits;
  const ComplexityRowsResult r = ComplexityOfCommunities(n, nTypes, table.get(), static_cast<float>(alpha));

  const std::string report = session.File(kPrindaSuffix);
  SafeFileWriter reportFile = OpenReportAppend(session, report);
  std::FILE* fp = reportFile.fp();
  std::fputs("\n", fp);
  WriteReportBanner(fp, "DIVERSITY AND COMPLEXITY");
  const std::string* labels = session.communityLabels.data();
  // Labels are printed for at most n communities, and for fewer when the session holds fewer
  // labels.
  const int nLabels = std::min<int>(n, static_cast<int>(session.communityLabels.size()));
  std::fprintf(fp, "\nRenyi general entropy of order %g in sampling units (nats):\n", alpha);
  std::fputs("Sampling units:    \t", fp);
  PrintStringVectorTab(fp, nLabels, labels, nullptr);
  std::fputs("Entropy (nats):    \t", fp);
  PrintVectorTab(fp, n, r.entropyNats.data(), digits, nullptr);
  std::fprintf(fp, "\nRenyi general entropy (H) of order %g in sampling units (bits):\n", alpha);
  std::fputs("Sampling units:    \t", fp);
  PrintStringVectorTab(fp, nLabels, labels, nullptr);
  std::fputs("Entropy (bits):    \t", fp);
  PrintVectorTab(fp, n, r.entropyBits.data(), digits, nullptr);
  std::fputs("\nKolmogorov complexity (Irvash & Zelnik 1996) in sampling units:\n", fp);
  std::fputs("Sampling units:     \t       \t", fp);
  PrintStringVectorTab(fp, nLabels, labels, nullptr);
  std::fputs("Total complexity (L):       \t", fp);
  PrintVectorTab(fp, n, r.total.data(), digits, nullptr);
  std::fputs("Structural complexity (L-H):\t", fp);
  PrintVectorTab(fp, n, r.structural.data(), digits, nullptr);

  // The side file holds three rows of n tab-ended values: H in bits, then L, then S.
  SafeFileWriter side(session.Path(kComplexitySuffix));
  for (const std::vector<double>* row : {&r.entropyBits, &r.total, &r.structural}) {
    for (int i = 0; i < n; ++i) side.Printf("%.*g\t", digits, (*row)[i]);
    side.Printf("\n");
  }
  // Both writers are committed only after all output is written, so a failed write leaves the old
  // report whole.
  CommitAll({&side, &reportFile});
  outcome.hasComplexity = 1;
  // commit is optional and runs before the closing message.
  if (session.commit) session.commit(outcome);
  ShowResultsAppended(session, report);
}
