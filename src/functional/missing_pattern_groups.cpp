#include "functional/missing_pattern_groups.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "base/combinatorics.hpp"
#include "base/missing.hpp"
#include "base/printing.hpp"
#include "numeric/random.hpp"

MissingPatternGroups GroupOtusByMissingTraits(int nOTU, int nTraits, const float* const* B, const int* selection,
                                              const int* nesting) {
  MissingPatternGroups out;
  if (nOTU < 1) return out;
  const std::size_t n = static_cast<std::size_t>(nOTU);
  // Each OTU's pattern: one flag per selected trait, 1 where it is missing.
  std::vector<int> columns;
  if (B)
    for (int j = 0; j < nTraits; ++j)
      if (!selection || selection[j] == 1) columns.push_back(j);
  const std::size_t m = columns.size();
  std::vector<unsigned char> flags(n * m);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t c = 0; c < m; ++c) flags[k * m + c] = IsMissing(B[k][columns[c]]) ? 1 : 0;
  auto pattern = [&](int k) { return flags.data() + static_cast<std::size_t>(k) * m; };
  auto samePattern = [&](int a, int b) { return m == 0 || std::memcmp(pattern(a), pattern(b), m) == 0; };

  // Each OTU's pattern named by its first OTU.
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return m > 0 && std::memcmp(pattern(a), pattern(b), m) < 0;
  });
  std::vector<int> first(n);
  for (std::size_t t = 0; t < n; ++t) {
    const bool opens = t == 0 || !samePattern(order[t - 1], order[t]);
    out.patterns += opens;
    first[order[t]] = opens ? order[t] : first[order[t - 1]];
  }

  // Groups: the user's label, then the pattern.
  auto label = [&](int k) { return nesting ? nesting[k] : 0; };
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (label(a) != label(b)) return label(a) < label(b);
    return first[a] < first[b];
  });
  out.labels.assign(n, 0);
  std::size_t size = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const int k = order[t];
    const bool opens = t == 0 || label(order[t - 1]) != label(k) || first[order[t - 1]] != first[k];
    if (opens) {
      out.alone += size == 1;
      size = 0;
      ++out.groups;
    }
    ++size;
    out.labels[static_cast<std::size_t>(k)] = out.groups - 1;
  }
  out.alone += size == 1;
  return out;
}

MissingPatternGroups JointTestGroups(const PermTest_FunctionalPhyl_Correl_Input& in) {
  const bool nested = in.restrictPermutation == 1 && !in.weightedNullModel;
  // Across the patterns every OTU is exchangeable: one pattern, so that only
  // the user's groups restrict the permutations.
  const float* const* B = in.permuteAcrossPatterns ? nullptr : in.B;
  return GroupOtusByMissingTraits(in.nOTU, in.nTraits, B, nullptr, nested ? in.nesting : nullptr);
}

namespace {

// The sizes of the groups of nOTU labels (any values), in ascending order of label.
std::vector<int> LabelGroupSizes(int nOTU, const int* labels) {
  std::vector<int> sorted(labels, labels + std::max(nOTU, 0));
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> sizes;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    if (k == 0 || sorted[k] != sorted[k - 1]) sizes.push_back(0);
    ++sizes.back();
  }
  return sizes;
}

template <class T>
std::uint64_t OccurrenceArrangements(int nComm, int nOTU, const T* const* W, const int* labels, std::uint64_t cap) {
  if (nOTU < 1) return std::min<std::uint64_t>(1, std::max<std::uint64_t>(cap, 1));
  if (!W || nComm < 1) return 0;
  const std::size_t n = static_cast<std::size_t>(nOTU);
  std::vector<int> occurrences(n, 0);
  for (int i = 0; i < nComm; ++i)
    for (std::size_t k = 0; k < n; ++k) occurrences[k] += W[i][k] > 0;
  const bool grouped = labels && LabelGroupSizes(nOTU, labels).size() > 1;
  if (!grouped) return DistinctDraws(nOTU, occurrences, cap);
  // Per group (ascending label): its OTUs' occurrences; the takers are its
  // OTUs with one.
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return labels[a] < labels[b]; });
  std::uint64_t count = 1;
  std::vector<int> copies;
  for (std::size_t t = 0; t < n;) {
    copies.clear();
    const int label = labels[order[t]];
    for (; t < n && labels[order[t]] == label; ++t) {
      const int m = occurrences[static_cast<std::size_t>(order[t])];
      if (m > 0) copies.push_back(m);
    }
    count = SaturatingProduct(count, DistinctDraws(static_cast<int>(copies.size()), copies, cap), cap);
    if (count >= cap) return cap;
  }
  return count;
}

}  // namespace

std::uint64_t PlainListArrangements(int nOTU, const int* labels, std::uint64_t cap) {
  if (!labels) return PermutationsWithinGroups({std::max(nOTU, 0)}, cap);
  return PermutationsWithinGroups(LabelGroupSizes(nOTU, labels), cap);
}

std::uint64_t OccurrenceListArrangements(int nComm, int nOTU, const double* const* W, const int* labels,
                                         std::uint64_t cap) {
  return OccurrenceArrangements(nComm, nOTU, W, labels, cap);
}

std::uint64_t OccurrenceListArrangements(int nComm, int nOTU, const float* const* W, const int* labels,
                                         std::uint64_t cap) {
  return OccurrenceArrangements(nComm, nOTU, W, labels, cap);
}

namespace {

// Whether exchanging OTUs a and b leaves the n x n resemblance matrix m as it
// is (its upper triangle and diagonal, which is what is read of it).
template <class T>
bool SwapKeepsResemblance(int n, const T* const* m, int a, int b) {
  if (!m) return false;
  auto at = [m](int i, int j) { return i <= j ? m[i][j] : m[j][i]; };
  if (!(at(a, a) == at(b, b))) return false;
  for (int c = 0; c < n; ++c)
    if (c != a && c != b && !(at(a, c) == at(b, c))) return false;
  return true;
}

template <class T>
bool EqualRows(int cols, const T* const* m, int a, int b) {
  if (!m) return cols < 1;
  for (int j = 0; j < cols; ++j)
    if (!(m[a][j] == m[b][j])) return false;
  return true;
}

// A belonging that exchanging a and b leaves alone up to the order of its
// columns.
template <class T>
bool SwapKeepsBelonging(int nOTU, int cols, const T* const* m, int a, int b) {
  if (!m) return cols < 1;
  if (EqualRows(cols, m, a, b)) return true;
  if (cols != nOTU) return false;
  if (!(m[a][a] == m[b][b]) || !(m[a][b] == m[b][a])) return false;
  for (int c = 0; c < nOTU; ++c)
    if (c != a && c != b && (!(m[a][c] == m[b][c]) || !(m[c][a] == m[c][b]))) return false;
  return true;
}

// Whether the n x n resemblance matrix m (its upper triangle and diagonal)
// holds the same row for a and b, the pair itself included: a list that
// names a where it named b, or the reverse, reads the same values.
template <class T>
bool SameResemblanceRows(int n, const T* const* m, int a, int b) {
  if (!m) return false;
  auto at = [m](int i, int j) { return i <= j ? m[i][j] : m[j][i]; };
  for (int c = 0; c < n; ++c)
    if (!(at(a, c) == at(b, c))) return false;
  return true;
}

}  // namespace

IdenticalOtus& IdenticalOtus::Rows(int cols, const float* const* m) {
  matrices_.push_back({Matrix::kRows, cols, m, nullptr});
  return *this;
}
IdenticalOtus& IdenticalOtus::Rows(int cols, const double* const* m) {
  matrices_.push_back({Matrix::kRows, cols, nullptr, m});
  return *this;
}
IdenticalOtus& IdenticalOtus::Belonging(int cols, const float* const* m) {
  matrices_.push_back({Matrix::kBelonging, cols, m, nullptr});
  return *this;
}
IdenticalOtus& IdenticalOtus::Belonging(int cols, const double* const* m) {
  matrices_.push_back({Matrix::kBelonging, cols, nullptr, m});
  return *this;
}
IdenticalOtus& IdenticalOtus::Resemblance(const float* const* m) {
  matrices_.push_back({Matrix::kResemblance, n_, m, nullptr});
  return *this;
}
IdenticalOtus& IdenticalOtus::Resemblance(const double* const* m) {
  matrices_.push_back({Matrix::kResemblance, n_, nullptr, m});
  return *this;
}

bool IdenticalOtus::Same(const Matrix& m, int a, int b) const {
  switch (m.kind) {
    case Matrix::kRows:
      return m.f ? EqualRows(m.cols, m.f, a, b) : EqualRows(m.cols, m.d, a, b);
    case Matrix::kBelonging:
      if (strict_) return m.f ? EqualRows(m.cols, m.f, a, b) : EqualRows(m.cols, m.d, a, b);
      return m.f ? SwapKeepsBelonging(n_, m.cols, m.f, a, b) : SwapKeepsBelonging(n_, m.cols, m.d, a, b);
    case Matrix::kResemblance:
      if (strict_) return m.f ? SameResemblanceRows(n_, m.f, a, b) : SameResemblanceRows(n_, m.d, a, b);
      return m.f ? SwapKeepsResemblance(n_, m.f, a, b) : SwapKeepsResemblance(n_, m.d, a, b);
  }
  return false;
}

namespace {

// Fingerprints of cells: a cell's value at its column, mixed (SplitMix64's
// finaliser), summed over a row in any order. Values equal by == give equal
// fingerprints (-0 is read as 0), so rows with a different sum differ;
// the sum less some cells is that of the other cells.
std::uint64_t MixedBits(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

template <class T>
std::uint64_t CellPrint(int column, T v) {
  if (v == 0) v = 0;
  std::uint64_t bits = 0;
  if constexpr (sizeof(T) == sizeof(std::uint32_t)) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    bits = b;
  } else {
    std::memcpy(&bits, &v, sizeof bits);
  }
  return MixedBits(bits + 0x9e3779b97f4a7c15ULL * (static_cast<std::uint64_t>(column) + 1));
}

// Per row of the rows x cols matrix m, the sum of its cells' prints.
template <class T>
void RowPrints(int rows, int cols, const T* const* m, std::uint64_t* row) {
  for (int a = 0; a < rows; ++a)
    for (int c = 0; c < cols; ++c) row[a] += CellPrint(c, m[a][c]);
}

// Per row of the n x n resemblance matrix m as it is read (its upper
// triangle and diagonal), the sum of its cells' prints.
template <class T>
void ResemblancePrints(int n, const T* const* m, std::uint64_t* row) {
  for (int a = 0; a < n; ++a)
    for (int c = a; c < n; ++c) {
      row[a] += CellPrint(c, m[a][c]);
      if (c != a) row[c] += CellPrint(a, m[a][c]);
    }
}

}  // namespace

// What cannot tell two OTUs identical: a row print that differs (an equal
// row is needed) sorts them apart; where the exchange of the pair's own
// entries is allowed, the prints less those entries must agree. Only the
// OTUs left then are compared cell by cell, with the first OTU of each class
// of the same prints in ascending order, as every earlier class would be:
// the classes are those of comparing each OTU with every earlier class.
struct IdenticalOtus::Prints {
  const Matrix* m;
  std::vector<std::uint64_t> row;
};

bool IdenticalOtus::Keyed(const Matrix& m) const {
  if (m.kind == Matrix::kRows || strict_) return true;
  return m.kind == Matrix::kBelonging && m.cols != n_;
}

template <class T>
bool IdenticalOtus::PairPrintsAgree(const Prints& p, const T* const* m, int a, int b) const {
  if (p.m->kind == Matrix::kResemblance) {
    auto at = [m](int i, int j) { return i <= j ? m[i][j] : m[j][i]; };
    const T x = at(a, b);
    if (!(at(a, a) == at(b, b))) return false;
    return p.row[a] - CellPrint(a, at(a, a)) - CellPrint(b, x) == p.row[b] - CellPrint(a, x) - CellPrint(b, at(b, b));
  }
  if (p.row[a] == p.row[b]) return true;  // perhaps equal rows
  if (!(m[a][a] == m[b][b]) || !(m[a][b] == m[b][a])) return false;
  return p.row[a] - CellPrint(a, m[a][a]) - CellPrint(b, m[a][b]) ==
         p.row[b] - CellPrint(a, m[b][a]) - CellPrint(b, m[b][b]);
}

std::vector<int> IdenticalOtus::Classes(const int* labels) const {
  const std::size_t n = static_cast<std::size_t>(n_);
  std::vector<int> cls(n);
  std::iota(cls.begin(), cls.end(), 0);
  // Per OTU the prints of what must be equal, and of the others.
  std::vector<std::uint64_t> key(n, 0);
  std::vector<Prints> pairs;
  for (const Matrix& m : matrices_) {
    const bool absent = !m.f && !m.d;
    if (absent && m.kind != Matrix::kResemblance && m.cols < 1) continue;  // nothing to compare
    if (absent) return cls;  // no two OTUs identical
    if (m.kind != Matrix::kResemblance && m.cols < 1) continue;
    std::vector<std::uint64_t> row(n, 0);
    if (m.kind == Matrix::kResemblance) {
      if (m.f) ResemblancePrints(n_, m.f, row.data());
      else ResemblancePrints(n_, m.d, row.data());
    } else if (m.f) {
      RowPrints(n_, m.cols, m.f, row.data());
    } else {
      RowPrints(n_, m.cols, m.d, row.data());
    }
    if (Keyed(m)) {
      for (std::size_t k = 0; k < n; ++k) key[k] = MixedBits(key[k] ^ row[k]);
    } else {
      pairs.push_back({&m, std::move(row)});
    }
  }
  if (labels)
    for (std::size_t k = 0; k < n; ++k) key[k] = MixedBits(key[k] ^ static_cast<std::uint64_t>(labels[k]));
  auto identical = [&](int a, int b) {
    if (labels && labels[a] != labels[b]) return false;
    for (const Prints& p : pairs)
      if (p.m->f ? !PairPrintsAgree(p, p.m->f, a, b) : !PairPrintsAgree(p, p.m->d, a, b)) return false;
    return std::all_of(matrices_.begin(), matrices_.end(), [&](const Matrix& m) { return Same(m, a, b); });
  };
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return key[a] != key[b] ? key[a] < key[b] : a < b; });
  std::vector<int> firsts;  // the classes opened among OTUs of the same key
  for (std::size_t t = 0; t < n;) {
    firsts.clear();
    const std::uint64_t k = key[static_cast<std::size_t>(order[t])];
    for (; t < n && key[static_cast<std::size_t>(order[t])] == k; ++t) {
      const int b = order[t];
      const auto first = std::find_if(firsts.begin(), firsts.end(), [&](int a) { return identical(a, b); });
      if (first != firsts.end()) cls[static_cast<std::size_t>(b)] = *first;
      else firsts.push_back(b);
    }
  }
  return cls;
}

std::vector<int> JointTestIdenticalOtus(const PermTest_FunctionalPhyl_Correl_Input& in, const int* labels) {
  IdenticalOtus identical(in.nOTU, in.weightedNullModel);
  identical.Rows(in.nTraits, in.B).Belonging(in.nTypes, in.U).Resemblance(in.Sb);
  // The phylogeny as the user gave it: the taxa and Sf. Its principal
  // coordinates follow Sf (OTUs exchangeable in Sf have them equal up to
  // rounding, or up to a rotation that RV and Procrustes do not see), so
  // they are not compared bit for bit: the count is the same under every
  // measure.
  if (in.phylogeny) identical.Belonging(in.nTaxa, in.Q).Resemblance(in.Sf);
  return identical.Classes(labels);
}

const int* JointTestListLabels(const PermTest_FunctionalPhyl_Correl_Input& in, const MissingPatternGroups& g) {
  return g.Restricting() ? g.labels.data() : in.restrictPermutation == 1 ? in.nesting : nullptr;
}

bool JointTestListsLeaveXUnchanged(const PermTest_FunctionalPhyl_Correl_Input& in) {
  if (in.weightedNullModel || !in.U || in.nOTU < 2) return false;
  const MissingPatternGroups g = JointTestGroups(in);
  const int* labels = JointTestListLabels(in, g);
  if (PlainListArrangements(in.nOTU, labels, 2) < 2) return false;  // nothing moves: a note of its own
  const std::vector<int> byU = IdenticalOtus(in.nOTU).Belonging(in.nTypes, in.U).Classes(labels);
  return GroupArrangements(in.nOTU, labels, byU.data()).Count(2) == 1;
}

namespace {

// The occurrence-weighted lists within the groups of labels (null: one group
// in which every OTU takes one of all the occurrences), the OTUs of cls
// counted once.
PooledDraws OccurrenceDrawsOf(const PermTest_FunctionalPhyl_Correl_Input& in, const int* labels,
                              const std::vector<int>& cls) {
  const int n = std::max(in.nOTU, 0);
  std::vector<int> copies(static_cast<std::size_t>(n), 0), takes(static_cast<std::size_t>(n), 1);
  if (in.W)
    for (int i = 0; i < in.nComm; ++i)
      for (int k = 0; k < n; ++k) copies[static_cast<std::size_t>(k)] += in.W[i][k] > 0;
  if (labels)
    for (int k = 0; k < n; ++k) takes[static_cast<std::size_t>(k)] = copies[static_cast<std::size_t>(k)] > 0;
  return PooledDraws(n, labels, cls.data(), copies.data(), takes.data());
}

}  // namespace

PooledDraws JointTestOccurrenceDraws(const PermTest_FunctionalPhyl_Correl_Input& in) {
  const MissingPatternGroups g = JointTestGroups(in);
  const int* labels = g.RestrictingLabels();
  return OccurrenceDrawsOf(in, labels, JointTestIdenticalOtus(in, labels));
}

JointTestLists FindJointTestLists(const PermTest_FunctionalPhyl_Correl_Input& in, std::uint64_t cap) {
  JointTestLists out;
  const MissingPatternGroups g = JointTestGroups(in);
  if (in.weightedNullModel) {
    const int* labels = g.RestrictingLabels();
    out.pooled = OccurrenceDrawsOf(in, labels, JointTestIdenticalOtus(in, labels));
    out.count = in.nOTU < 1 ? 1 : !in.W || in.nComm < 1 ? 0 : out.pooled.Count(cap);
  } else {
    const int* labels = JointTestListLabels(in, g);
    const std::vector<int> cls = JointTestIdenticalOtus(in, labels);
    out.plain = GroupArrangements(in.nOTU, labels, cls.data());
    out.count = out.plain.Count(cap);
  }
  return out;
}

double JointTestLists::SmallestP(bool weighted) const {
  if (weighted) return pooled.Smallest();
  return 1.0 / static_cast<double>(std::max<std::uint64_t>(count, 1));
}

double JointTestSmallestP(const PermTest_FunctionalPhyl_Correl_Input& in, std::uint64_t lists) {
  if (!in.weightedNullModel) return 1.0 / static_cast<double>(std::max<std::uint64_t>(lists, 1));
  if (in.listsFound.counted && !std::isnan(in.listsFound.smallest)) return in.listsFound.smallest;
  return JointTestOccurrenceDraws(in).Smallest();
}

std::uint64_t JointTestArrangements(const PermTest_FunctionalPhyl_Correl_Input& in, std::uint64_t cap) {
  return FindJointTestLists(in, cap).count;
}

std::uint64_t JointTestListsCap(const PermTest_FunctionalPhyl_Correl_Input& in) {
  return static_cast<std::uint64_t>(std::max(in.nIter, 1)) + 1;
}

std::uint64_t JointTestListsUpToIterations(const PermTest_FunctionalPhyl_Correl_Input& in) {
  if (in.listsFound.counted) return in.listsFound.count;
  return JointTestArrangements(in, JointTestListsCap(in));
}

bool JointTestEnumerates(const PermTest_FunctionalPhyl_Correl_Input& in, std::uint64_t lists) {
  return lists >= 2 && lists <= static_cast<std::uint64_t>(std::max(in.nIter, 0));
}

namespace {

void PrintNestingLabels(std::FILE* fp, const PermTest_FunctionalPhyl_Correl_Input& in) {
  std::fprintf(fp, "Nesting groups for %d OTUs:\t", in.nOTU);
  if (in.nesting) PrintVectorTab(fp, in.nOTU, in.nesting, nullptr);
  else std::fputs("\n", fp);
}

// "; kept in place: OTU 8", "...: OTUs 2 5", or "...: none": the OTUs alone
// in their group, by their numbers.
void PrintKeptInPlace(std::FILE* fp, const MissingPatternGroups& g, const int* otuNumbers) {
  std::vector<int> size(static_cast<std::size_t>(g.groups), 0);
  for (int label : g.labels) ++size[static_cast<std::size_t>(label)];
  std::fputs(g.alone == 0   ? "; kept in place: none"
             : g.alone == 1 ? "; kept in place: OTU"
                            : "; kept in place: OTUs",
             fp);
  for (std::size_t k = 0; k < g.labels.size(); ++k)
    if (size[static_cast<std::size_t>(g.labels[k])] == 1)
      std::fprintf(fp, " %d", otuNumbers ? otuNumbers[k] : static_cast<int>(k) + 1);
  std::fputc('\n', fp);
}

}  // namespace

void PrintPermutationRule(std::FILE* fp, const PermTest_FunctionalPhyl_Correl_Input& in) {
  const bool userGroups = in.restrictPermutation == 1;
  const bool nested = userGroups && !in.weightedNullModel && in.nesting;
  const bool severalPatterns = GroupOtusByMissingTraits(in.nOTU, in.nTraits, in.B, nullptr, nullptr).patterns > 1;
  const MissingPatternGroups g = JointTestGroups(in);
  if (severalPatterns && in.permuteAcrossPatterns) {
    if (nested) {
      std::fputs("Permutations of OTUs: Restricted within the following groups, across the patterns of missing "
                 "traits (the OTUs of a group exchangeable):\n",
                 fp);
      PrintNestingLabels(fp, in);
    } else {
      std::fputs("Permutations of OTUs: across the patterns of missing traits (every OTU exchangeable)\n", fp);
    }
  } else if (g.Restricting()) {
    std::fprintf(fp,
                 nested ? "Permutations of OTUs: within %d groups of the same nesting group and missing traits"
                        : "Permutations of OTUs: within %d groups of the same missing traits",
                 g.groups);
    PrintKeptInPlace(fp, g, in.otuNumbers);
    if (nested) PrintNestingLabels(fp, in);
  } else if (userGroups) {
    std::fputs("Permutations of OTUs: Restricted within the following groups:\n", fp);
    PrintNestingLabels(fp, in);
  } else {
    std::fputs("Permutations of OTUs: Unrestricted\n", fp);
  }
  const std::uint64_t lists = JointTestListsUpToIterations(in);
  const unsigned long long a = static_cast<unsigned long long>(lists);
  if (lists == 1 && in.nIter > 1)
    std::fputs("Distinct arrangements of the OTUs: 1; no OTU can move\n", fp);
  else if (JointTestEnumerates(in, lists) && in.weightedNullModel)
    std::fprintf(fp,
                 "Distinct arrangements of the OTUs: %llu, no more than the iterations: all %llu enumerated, each P "
                 "exact (the probability that the occurrence-weighted draw gives an arrangement reaching the observed "
                 "value, the arrangements not equally likely); smallest P they allow: %g\n",
                 a, a, JointTestSmallestP(in, lists));
  else if (JointTestEnumerates(in, lists))
    std::fprintf(fp,
                 "Distinct arrangements of the OTUs: %llu, no more than the iterations: all %llu enumerated, each P "
                 "exact (arrangements reaching the observed value / %llu); smallest P they allow: %g\n",
                 a, a, a, 1.0 / static_cast<double>(lists));
  else if (lists >= 1 && lists < static_cast<std::uint64_t>(std::max(in.nIter, 0)))
    std::fprintf(fp, "Distinct arrangements of the OTUs: %llu, fewer than the iterations; smallest P they allow: %g\n",
                 a, 1.0 / static_cast<double>(lists));
}

GroupedOccurrences::GroupedOccurrences(int nComm, int nOTU, const double* const* W, const int* labels) {
  Build(nComm, nOTU, W, labels);
}

GroupedOccurrences::GroupedOccurrences(int nComm, int nOTU, const float* const* W, const int* labels) {
  Build(nComm, nOTU, W, labels);
}

template <class T>
void GroupedOccurrences::Build(int nComm, int nOTU, const T* const* W, const int* labels) {
  nOTU_ = nOTU > 0 ? nOTU : 0;
  int groups = 0;
  for (int k = 0; k < nOTU_; ++k) groups = std::max(groups, labels[k] + 1);
  // The occurrences of each group in the order of the occurrence list
  // (communities, then OTUs), and the OTUs with one.
  std::vector<int> pooled(static_cast<std::size_t>(groups), 0), taking(static_cast<std::size_t>(groups), 0);
  std::vector<char> occurs(static_cast<std::size_t>(nOTU_), 0);
  for (int i = 0; i < nComm; ++i)
    for (int k = 0; k < nOTU_; ++k)
      if (W[i][k] > 0) {
        ++pooled[static_cast<std::size_t>(labels[k])];
        occurs[static_cast<std::size_t>(k)] = 1;
      }
  for (int k = 0; k < nOTU_; ++k) taking[static_cast<std::size_t>(labels[k])] += occurs[static_cast<std::size_t>(k)];
  poolStart_.assign(static_cast<std::size_t>(groups) + 1, 0);
  takerStart_.assign(static_cast<std::size_t>(groups) + 1, 0);
  for (int g = 0; g < groups; ++g) {
    poolStart_[g + 1] = poolStart_[g] + pooled[g];
    takerStart_[g + 1] = takerStart_[g] + taking[g];
  }
  pool_.assign(static_cast<std::size_t>(poolStart_[groups]), 0);
  takers_.assign(static_cast<std::size_t>(takerStart_[groups]), 0);
  std::vector<int> next(poolStart_.begin(), poolStart_.end() - 1);
  for (int i = 0; i < nComm; ++i)
    for (int k = 0; k < nOTU_; ++k)
      if (W[i][k] > 0) pool_[next[labels[k]]++] = k + 1;
  next.assign(takerStart_.begin(), takerStart_.end() - 1);
  for (int k = 0; k < nOTU_; ++k)
    if (occurs[k]) takers_[next[labels[k]]++] = k;
}

void GroupedOccurrences::Draw(int* list) {
  for (int k = 0; k < nOTU_; ++k) list[k] = k + 1;
  const int groups = static_cast<int>(poolStart_.size()) - 1;
  for (int g = 0; g < groups; ++g) {
    int* pool = pool_.data() + poolStart_[g];
    RndListSpecified(poolStart_[g + 1] - poolStart_[g], pool);
    for (int t = takerStart_[g]; t < takerStart_[g + 1]; ++t) list[takers_[t]] = pool[t - takerStart_[g]];
  }
}
