/*
 * Runs permutation tests of group differences in two forms. One is an analysis of variance on a
 * dissimilarity matrix, with statistics for each factor, each pair, the combination of all factors
 * and each contrast. The other tests one statistic chosen by number: 1 and 2 work on the data, 3
 * and 4 on the dissimilarities. Each constructor checks the record, copies it into the object,
 * builds the partitions and owned arrays, and computes the observed statistics. RunOrdered then
 * draws the lists in order, lets workers evaluate them into slots, and counts the slots in order.
 * Counts start at 1 for the observed set and are divided by nIterations.
 */
#include "groups/permutation_manova.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/parallel_permutations.hpp"
#include "base/progress.hpp"
#include "base/rounding.hpp"
#include "groups/randomization_support.hpp"
#include "numeric/random.hpp"
#include "numeric/totals.hpp"
#include "resemblance/ranks.hpp"

namespace {


// Permutations per worker in one batch of the driver: a batch then lasts
// long beside the start of the workers.
constexpr int kManovaSlotsPerWorker = 32;

// Every refusal is a std::invalid_argument whose message starts with the method's name, thrown
// before any array is allocated.
[[noreturn]] void Refuse(const std::string& why) {
  throw std::invalid_argument("RandomizationTestManova: " + why);
}

// The bundle step runs inside the nesting groups only when both restrictions
// are asked for.
bool BundlesInsideNesting(const manovaInput* in) {
  // All three flags must be set. A record with bundles but without withinNesting has its bundles
  // drawn on their own.
  return in->bundles && in->withinNesting && in->bundlesWithinNesting;
}

// The checks of the record, made before anything is drawn or written.
// statistic 0: the analysis of variance; 1..4 (or any other number): the
// statistic-choice test.
void CheckRecord(const manovaInput* in, bool statisticTest, int statistic) {
  if (!in) Refuse("no input record");
  const int n = in->nUnits;
  if (n < 1) Refuse("nUnits must be at least 1");
  if (in->nFactors < 1) Refuse("nFactors must be at least 1");
  if (in->nIterations < 1) Refuse("nIterations must be at least 1");
  if (in->nVariables < 0) Refuse("nVariables must not be negative");
  if (!in->factors) Refuse("factors missing");
  for (int k = 0; k < in->nFactors; ++k)
    if (!in->factors[k]) Refuse("a factor row is missing");
  if (in->withinNesting && !in->nestingGroups) Refuse("withinNesting without nestingGroups");
  if (in->bundles && !in->bundleLabels) Refuse("bundles without bundleLabels");
  // The analysis of variance, MRPP (3) and ANOSIM (4) all read dissim, so only statistics 1 and 2
  // may run without it.
  const bool needDissim = !statisticTest || statistic == 3 || statistic == 4;
  if (needDissim && !in->dissim) Refuse("dissim missing");
  if (in->dissim) {
    for (int i = 0; i < n; ++i)
      if (!in->dissim[i]) Refuse("a row of dissim is missing");
    // Each pair of cells is compared across the two halves. Two NaN cells count as equal even
    // though NaN != NaN, so a matrix with matching gaps passes.
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const double a = in->dissim[i][j], b = in->dissim[j][i];
        if (!(a == b || (std::isnan(a) && std::isnan(b)))) Refuse("dissim is not symmetric");
      }
  }
  // F_SUM (1) and LR_IND (2) read the rows of data. A record with nVariables 0 may leave its rows
  // null.
  if (statisticTest && (statistic == 1 || statistic == 2) && !in->data) Refuse("data missing");
  if (in->data)
    for (int i = 0; i < n; ++i)
      if (!in->data[i] && in->nVariables > 0) Refuse("a row of data is missing");
  if (in->printEachPermutation || in->printIntermediate)
    if (!in->out) Refuse("reports asked for without a stream");
  // residualOrder 1 or 2 is the number of entries read from removedFactors, and each entry is a
  // 1-based factor number.
  if (!statisticTest && (in->residualOrder == 1 || in->residualOrder == 2)) {
    if (!in->removedFactors) Refuse("removedFactors missing");
    for (int t = 0; t < in->residualOrder; ++t)
      if (in->removedFactors[t] < 1 || in->removedFactors[t] > in->nFactors) Refuse("removed factor out of range");
  }
  if (in->hasContrasts) {
    if (!in->nContrasts || !in->contrastCoef) Refuse("contrasts without nContrasts or contrastCoef");
    for (int k = 0; k < in->nFactors; ++k) {
      if (in->nContrasts[k] < 0) Refuse("negative number of contrasts");
      if (in->nContrasts[k] > 0 && !in->contrastCoef[k]) Refuse("contrast coefficients missing");
      for (int c = 0; c < in->nContrasts[k]; ++c)
        if (!in->contrastCoef[k][c]) Refuse("contrast coefficients missing");
    }
  }
  // Restrictions that cannot be drawn are refused here rather than met
  // half-way through the permutations.
  // The statistic-choice test uses the labels as group numbers: 1..g.
  if (statisticTest)
    for (int k = 0; k < in->nFactors; ++k) {
      // seen is indexed by label, so it has n + 1 entries. Labels {2,1,2} give top 2 and distinct
      // 2 and are accepted. Labels {1,3,3} give top 3 and distinct 2 and are refused, because
      // group 2 would be empty.
      std::vector<char> seen(static_cast<std::size_t>(n) + 1, 0);
      int top = 0, distinct = 0;
      for (int i = 0; i < n; ++i) {
        const int label = in->factors[k][i];
        if (label < 1 || label > n) Refuse("factor labels must be 1..g for this test");
        if (!seen[label]) ++distinct;
        seen[label] = 1;
        top = std::max(top, label);
      }
      if (top != distinct) Refuse("factor labels must be 1..g for this test");
    }
  if (!statisticTest && in->synchronized) {
    if (!in->withinNesting) Refuse("synchronized permutations need withinNesting");
    // Synchronized permutations give every nesting group the arrangement of the first one, so all
    // nesting groups must have the same size.
    const NestedPermutationPlan nesting(n, in->nestingGroups);
    if (!nesting.balanced()) Refuse("synchronized permutations need nesting groups of equal size");
  }
  if (in->bundles) {
    // Bundles must have equal sizes, or the drawer cannot exchange them. When they are drawn
    // inside nesting groups, each bundle must lie in one nesting group: every position in it is
    // compared with its first position.
    const NestedPermutationPlan blocks(n, in->bundleLabels);
    if (!blocks.balanced()) Refuse(kUnbalancedDesignMessage);
    if (BundlesInsideNesting(in))
      for (int b = 0; b < blocks.groups(); ++b)
        for (int t = 1; t < blocks.groupSize(b); ++t)
          if (in->nestingGroups[blocks.positions(b)[t]] != in->nestingGroups[blocks.positions(b)[0]])
            Refuse("a bundle spreads over several nesting groups");
  }
}

// True when the permuted value is at least as extreme as the observed one on
// the tail's side. An observed value that is not finite is never reached: its
// probability is NaN.
bool ReachesFinite(double permuted, double observed, Tail tail = Tail::kUpper) {
  // Ties within one unit in the last place count as reaching the observed value
  // (TieRule::kSingleUlp).
  return std::isfinite(observed) && ReachesObserved(permuted, observed, tail, TieRule::kSingleUlp);
}

// Fills a 1-based identity list: position i holds unit i + 1.
void Identity(int n, int* list) {
  for (int i = 0; i < n; ++i) list[i] = i + 1;
}

// A cell of the lower half for the units of positions i and j.
template <class T>
T LowerCell(T** d, const int* list, int i, int j) {
  // The list holds 1-based unit numbers, and only the lower half of d is read. For example, list
  // {3,1} with i = 0 and j = 1 reads d[2][0].
  const int a = list[i], b = list[j];
  return a > b ? d[a - 1][b - 1] : d[b - 1][a - 1];
}

template <class T>
double Term(T cell, bool squared) {
  // With squared set, the cell is taken as already squared. Otherwise it is squared here, so a
  // cell of 2 gives 4.
  return static_cast<double>(squared ? cell : cell * cell);
}

// Sums the terms of every pair inside both mask and selection, then divides by the number of such
// units. Three members with pair terms 1, 2 and 3 give 6 / 3 = 2. Fewer than two units give 0.
template <class T, class Cell>
double SetSum(int n, const bool* mask, const bool* selection, bool squared, Cell cell) {
  if (n < 2) return 0;
  double sum = 0;
  int members = 0;
  for (int i = 0; i < n; ++i) {
    if (!mask[i] || !selection[i]) continue;
    ++members;
    for (int j = i + 1; j < n; ++j)
      if (mask[j] && selection[j]) sum += Term<T>(cell(i, j), squared);
  }
  return members ? sum / members : sum;
}

}  // namespace

// The sums of squares of every partition in one pass over the pairs: each pair
// adds its term to the total and to its group's sum in every partition where
// both units fall in one group. Per group the terms arrive in the order of
// the pairs, as in one pass per group, so the sums are the same to the bit.
struct RandomizationTestManova::Engine {
  // The object whose partitions, group masks and group counts the engine reads. They must already
  // be filled when the engine is built.
  RandomizationTestManova& m;
  // parts is the number of partition rows: the factors, the combination of all factors, then the
  // pairs.
  int n, parts;
  OwnedMatrix<double> delta;    // n x n: the term of every pair of units, both halves
  std::vector<int> groupOf;     // n x parts: group index of each position in each partition
  // The work arrays of one evaluation: one per worker.
  struct Scratch {
    std::vector<double> sums;  // parts x maxGroups
    std::vector<int> counts;   // parts x maxGroups
    std::vector<double> qb;    // parts
  };
  // The scratch of the calling thread, used by the Statistics overload without a Scratch argument.
  Scratch own;

  // Only the lower half of dissim is read, and each term is mirrored into both halves of delta.
  // groupOf comes from groupMasks, so MarkGroupsAndContrasts must run before the engine is built.
  Engine(RandomizationTestManova& object, double** dissim, bool squared, int builtParts)
      : m(object), n(object.nUnits), parts(builtParts), delta(n, n) {
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < a; ++b) {
        const double cell = dissim[a][b];
        delta[a][b] = delta[b][a] = squared ? cell : cell * cell;
      }
    groupOf.assign(static_cast<std::size_t>(n) * parts, -1);
    for (int p = 0; p < parts; ++p)
      for (int grp = 0; grp < m.nGroups[p]; ++grp)
        for (int i = 0; i < n; ++i)
          if (m.groupMasks[p][grp][i]) groupOf[static_cast<std::size_t>(i) * parts + p] = grp;
    own = NewScratch();
  }

  Scratch NewScratch() const {
    // At least one group column per partition, so a partition with no groups still gets valid
    // offsets.
    const std::size_t g = static_cast<std::size_t>(std::max(1, m.maxGroups));
    Scratch w;
    w.sums.assign(static_cast<std::size_t>(parts) * g, 0.0);
    w.counts.assign(static_cast<std::size_t>(parts) * g, 0);
    w.qb.assign(static_cast<std::size_t>(parts), 0.0);
    return w;
  }

  // Every partition coarsens the all-factor combination (row parts - ...):
  // a pair's cells tell in which partitions it falls in one group.
  int cellRow = -1, cells = 0;
  std::vector<int> cellOf;               // n: cell of each position
  std::vector<int> cellGroup;            // cells x parts: group of each cell in each partition
  std::vector<std::uint64_t> sameGroup;  // cells x cells: partitions where two cells share a group

  // Fills the cell tables, keyed to the row of the all-factor combination, and sets cellRow;
  // cellRow stays -1 if this is skipped. It is skipped when there are more than 64 partitions,
  // because sameGroup holds one bit per partition in 64 bits, and when the row is out of range.
  // Either way, Partitions then compares groups partition by partition.
  void PrepareCells(int combinationRow) {
    if (parts > 64 || combinationRow < 0 || combinationRow >= parts) return;
    cellRow = combinationRow;
    cells = m.nGroups[cellRow];
    cellOf.assign(static_cast<std::size_t>(n), -1);
    cellGroup.assign(static_cast<std::size_t>(cells) * parts, -1);
    for (int i = 0; i < n; ++i) {
      const int c = groupOf[static_cast<std::size_t>(i) * parts + cellRow];
      cellOf[i] = c;
      if (c < 0) continue;
      // Every partition coarsens the combination, so all units of one cell share their groups.
      // Copying from whichever unit comes last gives the same row.
      for (int p = 0; p < parts; ++p) cellGroup[static_cast<std::size_t>(c) * parts + p] = groupOf[static_cast<std::size_t>(i) * parts + p];
    }
    // Bit p of cell pair (a, b) is set when both cells fall in one group of partition p. A cell
    // paired with itself gets every partition in which it has a group.
    sameGroup.assign(static_cast<std::size_t>(cells) * cells, 0);
    for (int a = 0; a < cells; ++a)
      for (int b = 0; b < cells; ++b)
        for (int p = 0; p < parts; ++p) {
          const int ga = cellGroup[static_cast<std::size_t>(a) * parts + p];
          if (ga >= 0 && ga == cellGroup[static_cast<std::size_t>(b) * parts + p])
            sameGroup[static_cast<std::size_t>(a) * cells + b] |= std::uint64_t{1} << p;
        }
  }

  // Qt, and Qb of every partition, of the selected positions under `list`.
  double Partitions(const int* list, const bool* selection, Scratch& w) {
    // Fills the per-group sums and counts from scratch, so one Scratch can be reused across
    // permutations but not shared by two workers at once.
    const int g = std::max(1, m.maxGroups);
    std::vector<double>& sums = w.sums;
    std::vector<int>& counts = w.counts;
    std::fill(sums.begin(), sums.end(), 0.0);
    std::fill(counts.begin(), counts.end(), 0);
    double total = 0;
    int members = 0;
    for (int i = 0; i < n; ++i) {
      if (!selection[i]) continue;
      ++members;
      // Groups are read by position i, while the term comes from the unit list[i]. Permuting the
      // list therefore moves units between fixed group positions.
      const int* gi = groupOf.data() + static_cast<std::size_t>(i) * parts;
      for (int p = 0; p < parts; ++p)
        if (gi[p] >= 0) ++counts[static_cast<std::size_t>(p) * g + gi[p]];
      const double* row = delta[list[i] - 1];
      if (cellRow >= 0) {
        const int ci = cellOf[i];
        const std::uint64_t* same = sameGroup.data() + static_cast<std::size_t>(ci) * cells;
        for (int j = i + 1; j < n; ++j) {
          if (!selection[j]) continue;
          const double term = row[list[j] - 1];
          total += term;
          // Each pass handles one partition in which the two cells share a group. bits &= bits - 1
          // clears the lowest set bit, and countr_zero gives its partition index.
          for (std::uint64_t bits = same[cellOf[j]]; bits; bits &= bits - 1) {
            const int p = std::countr_zero(bits);
            sums[static_cast<std::size_t>(p) * g + gi[p]] += term;
          }
        }
        continue;
      }
      for (int j = i + 1; j < n; ++j) {
        if (!selection[j]) continue;
        const double term = row[list[j] - 1];
        total += term;
        const int* gj = groupOf.data() + static_cast<std::size_t>(j) * parts;
        for (int p = 0; p < parts; ++p)
          if (gi[p] >= 0 && gi[p] == gj[p]) sums[static_cast<std::size_t>(p) * g + gi[p]] += term;
      }
    }
    // Qt is the sum over selected pairs divided by the number of selected units. For example, 4
    // units whose pair terms total 8 give Qt = 2.
    const double qt = n < 2 ? 0 : (members ? total / members : total);
    for (int p = 0; p < parts; ++p) {
      double b = qt;
      for (int grp = 0; grp < m.nGroups[p]; ++grp) {
        const std::size_t at = static_cast<std::size_t>(p) * g + grp;
        // Qb = Qt minus each group's own sum divided by its size. With Qt = 2 and two groups of 2
        // whose single pairs give 1 each, Qb = 2 - 0.5 - 0.5 = 1.
        b -= counts[at] ? sums[at] / counts[at] : sums[at];
      }
      w.qb[p] = b;
    }
    return qt;
  }

  // The statistics of one data set, laid out as SumOfSquaresStats lays them.
  void Statistics(const int* list, const bool* selection, double** st, double* other, double* qw) {
    Statistics(list, selection, st, other, qw, own);
  }
  // Fills st as follows: factor k's Qb at [k][k], the combination's Qb at [nf][nf], Qt at
  // [nf+1][nf+1], and each pair's interaction at [k][l] (k < l).
  void Statistics(const int* list, const bool* selection, double** st, double* other, double* qw, Scratch& w) {
    const int nf = m.nFactors;
    const double qt = Partitions(list, selection, w);
    const std::vector<double>& qb = w.qb;
    st[nf + 1][nf + 1] = qt;
    for (int k = 0; k < nf; ++k) st[k][k] = qb[k];
    st[nf][nf] = qb[nf];
    for (int k = 0; k < nf; ++k)
      for (int l = k + 1; l < nf; ++l) {
        // The pair's Qb minus both main effects leaves the interaction of the two factors.
        st[k][l] = qb[m.PairRow(k, l)];
        st[k][l] -= st[k][k];
        st[k][l] -= st[l][l];
      }
    // ShapeWithin then derives the three-way remainder and the within sum from the filled cells.
    m.ShapeWithin(st, other, qw);
  }

  // A - (B + C) of the three contrast masks within the selection.
  double Contrast(const int* list, bool** masks, const bool* selection, double* within) {
    // masks[0] holds the groups with a nonzero coefficient. masks[1] and masks[2] are the positive
    // and negative sides, both inside masks[0].
    double a = 0, b = 0, c = 0;
    int na = 0, nb = 0, nc = 0;
    for (int i = 0; i < n; ++i) {
      if (!masks[0][i] || !selection[i]) continue;
      ++na;
      if (masks[1][i]) ++nb;
      if (masks[2][i]) ++nc;
      const double* row = delta[list[i] - 1];
      for (int j = i + 1; j < n; ++j) {
        if (!masks[0][j] || !selection[j]) continue;
        const double term = row[list[j] - 1];
        a += term;
        if (masks[1][i] && masks[1][j]) b += term;
        if (masks[2][i] && masks[2][j]) c += term;
      }
    }
    // Sides outside masks[0] (coefficients 0 never reach them) add nothing.
    if (n < 2) a = b = c = 0;
    // Each side's sum is divided by its own size. With qa = 10, qb = 3 and qc = 4, the result is 3
    // and *within is 7.
    const double qa = na ? a / na : a, qbSide = nb ? b / nb : b, qc = nc ? c / nc : c;
    *within = qbSide + qc;
    return qa - (qbSide + qc);
  }
};

// Pair rows follow the factor rows and the combination row, in the order (0,1), (0,2), ..., (1,2),
// .... With three factors, (0,1) gives 4, (0,2) gives 5 and (1,2) gives 4 + 2 + 0 = 6.
int RandomizationTestManova::PairRow(int k, int l) const {
  int row = nFactors + 1;
  for (int a = 0; a < k; ++a) row += nFactors - 1 - a;
  return row + (l - k - 1);
}

// With three factors, the remainder is the combination's Qb minus the three main effects and the
// three two-way interactions. The within sum is always Qt minus the combination's Qb.
void RandomizationTestManova::ShapeWithin(double** st, double* other, double* qw) const {
  const int nf = nFactors;
  if (nf == 3) {
    double interactions = 0;
    for (int k = 0; k < 3; ++k)
      for (int l = k; l < 3; ++l) interactions += st[k][l];
    *other = st[3][3] - interactions;
  }
  *qw = st[nf + 1][nf + 1] - st[nf][nf];
  // In a block design, factor 0's interactions, and with three factors the remainder too, go into
  // the within sum. For two factors this makes qw = Qt - Qcomb + st[0][1].
  if (blockDesign && nf >= 2) {
    for (int l = 1; l < nf; ++l) *qw += st[0][l];
    if (nf == 3) *qw += *other;
  }
}

// Stores the record's pointers, not copies of its arrays, so the record must stay alive while the
// object reads them. allFields false clears the fields that only the analysis of variance uses.
void RandomizationTestManova::CopyRecord(const manovaInput* in, bool allFields) {
  input_ = const_cast<manovaInput*>(in);
  nUnits = in->nUnits;
  nVariables = in->nVariables;
  nFactors = in->nFactors;
  nIterations = in->nIterations;
  seed = in->seed;
  withinNesting = in->withinNesting;
  bundles = in->bundles;
  bundlesWithinNesting = in->bundlesWithinNesting;
  language = in->language;
  // Only language 0 selects the English progress messages.
  english = language == 0 ? 1 : 0;
  meanVectors = in->meanVectors;
  squared = in->squared;
  blockDesign = in->blockDesign;
  digits = in->digits;
  printEachPermutation = in->printEachPermutation;
  hasContrasts = in->hasContrasts;
  nContrasts = hasContrasts ? in->nContrasts : nullptr;
  contrastCoef = hasContrasts ? in->contrastCoef : nullptr;
  data = in->data;
  factorNames = in->factorNames;
  unitLabels = in->unitLabels;
  nestingGroups = in->nestingGroups;
  bundleLabels = in->bundleLabels;
  out = in->out;
  showProgress = in->showProgress;
  blockFactor = in->blockFactor;
  otherInteractions = 0;
  otherProbability = 0;
  Qw = permQw = permOther = 0;
  elapsedTime = 0;
  doBalance = false;
  dfOther = 0;
  if (allFields) {
    printIntermediate = in->printIntermediate;
    residualOrder = in->residualOrder;
    synchronized = in->synchronized;
    balancing = in->balancing;
    balanceAlways = in->balanceAlways;
    nTests = in->nTests;
    testNumber = in->testNumber;
    removedFactors = in->removedFactors;
    fCriterion = in->fCriterion;
  } else {
    printIntermediate = false;
    residualOrder = 0;
    synchronized = balancing = balanceAlways = false;
    nTests = testNumber = 0;
    removedFactors = nullptr;
    fCriterion = false;
  }
}

// Groups of units that agree in every factor of `which`, labelled by the
// number (from 1) of their first unit.
static void LabelCombinations(int n, int** factors, const int* which, int count, int* row) {
  // Labels each unit with the 1-based number of the first unit that agrees with it on every listed
  // factor. For example, factors A {1,1,2} and B {1,2,1} give {1,1,3} for A alone and {1,2,3} for
  // A and B.
  for (int i = 0; i < n; ++i) row[i] = 0;
  for (int i = 0; i < n; ++i) {
    if (row[i]) continue;
    for (int j = i; j < n; ++j) {
      if (row[j]) continue;
      bool agree = true;
      for (int t = 0; t < count && agree; ++t) agree = factors[which[t]][j] == factors[which[t]][i];
      if (agree) row[j] = i + 1;
    }
  }
}

// Rows 0..nf-1 copy the factors. Row nf is the combination of all factors, and the pair rows
// follow it only when combinations is set.
void RandomizationTestManova::BuildPartitions(const manovaInput* in, bool combinations) {
  const int n = nUnits, nf = nFactors, parts = Parts();
  partitions = dim2<int>(parts, n);
  nGroups = dim1<int>(parts);
  groupLabels = dim2<int>(parts, n);
  allocParts_ = parts;
  allocUnits_ = n;
  for (int k = 0; k < nf; ++k) {
    std::copy(in->factors[k], in->factors[k] + n, partitions[k]);
    CountGroups(n, partitions[k], &nGroups[k], groupLabels[k]);
  }
  std::vector<int> all(static_cast<std::size_t>(nf));
  for (int k = 0; k < nf; ++k) all[k] = k;
  if (combinations) {
    LabelCombinations(n, in->factors, all.data(), nf, partitions[nf]);
    CountGroups(n, partitions[nf], &nGroups[nf], groupLabels[nf]);
  }
  // One contrast slot is the size used when the record has no contrasts. DimensionArrays
  // recomputes it when there are contrasts.
  maxContrasts = 1;
  // The arrays are sized from the group counts of rows 0..nf, so they must be counted before this
  // call. The pair rows are counted afterwards, into arrays it creates.
  DimensionArrays();
  if (!combinations) return;
  for (int k = 0; k < nf; ++k)
    for (int l = k + 1; l < nf; ++l) {
      const int row = PairRow(k, l);
      const int pair[2] = {k, l};
      LabelCombinations(n, in->factors, pair, 2, partitions[row]);
      CountGroups(n, partitions[row], &nGroups[row], groupLabels[row]);
      // Each group of the pair is described by the two factor levels of its first unit.
      for (int g = 0; g < nGroups[row]; ++g) {
        const int first = groupLabels[row][g] - 1;
        pairLevels[k][l][g][0] = in->factors[k][first];
        pairLevels[k][l][g][1] = in->factors[l][first];
      }
      // Set to 1 when the pair has every level combination. For example, 3 levels by 2 levels give
      // 6 groups.
      allCombinations[k][l] = static_cast<float>(nGroups[row]) ==
                                      static_cast<float>(nGroups[k]) * static_cast<float>(nGroups[l])
                                  ? 1
                                  : 0;
    }
}

// Records the sizes it allocates in the alloc fields, so ReleaseArrays frees with these dimensions
// even if the counted fields change later. The return value is always 1.
int RandomizationTestManova::DimensionArrays() {
  const int n = nUnits, nf = nFactors, p = nVariables > 0 ? nVariables : 0;
  const int parts = Parts();
  maxGroups = 0;
  for (int k = 0; k <= nf; ++k) maxGroups = std::max(maxGroups, nGroups[k]);
  const int g = std::max(1, maxGroups);
  pairLevels = dim4<int>(nf, nf, n, 2);
  if (hasContrasts) {
    maxContrasts = 1;
    for (int k = 0; k < nf; ++k) maxContrasts = std::max(maxContrasts, nContrasts[k]);
    contrastResults = dim3<double>(nf, maxContrasts, 3);
    permContrastResults = dim3<double>(nf, maxContrasts, 3);
    contrastMasks = dim4<bool>(nf, maxContrasts, 3, n);
    contrastSelection = dim3<bool>(nf, maxContrasts, n);
    allocContrastTables_ = true;
  }
  stats = dim2<double>(nf + 2, nf + 2);
  probs = dim2<double>(nf + 1, nf + 1);
  degreesOfFreedom = dim2<int>(nf + 2, nf + 2);
  allCombinations = dim2<int>(nf, nf);
  groupMeans = dim3<double>(parts, g, p);
  groupSizes = dim2<int>(parts, n);
  nonMissing = dim3<int>(parts, n, p);
  groupMasks = dim3<bool>(parts, g, n);
  allUnits = dim1<bool>(n);
  permuteSelection = dim1<bool>(n);
  if (balancing) {
    balancingSizes = dim2<int>(parts, g);
    minGroupSize = dim1<int>(parts);
    if (hasContrasts) {
      balancedContrastCounts = dim3<double>(nf, maxContrasts, 3);
      contrastSideSizes = dim3<int>(nf, maxContrasts, 3);
      minSideSize = dim2<int>(nf, maxContrasts);
    }
    allocBalancing_ = true;
  }
  permStats = dim2<double>(nf + 2, nf + 2);
  list = dim1<int>(n);
  sampleList = dim1<int>(n);
  positionList = dim1<int>(n);
  drawList = dim1<int>(n);
  if (synchronized) {
    syncIndex = dim1<int>(n);
    allocSync_ = true;
  }
  // Each array allocated here is owned by the object, and ReleaseArrays frees it.
  results = new manovaResults();
  allocFactors_ = nf;
  allocGroups_ = g;
  allocContrasts_ = maxContrasts;
  allocVariables_ = p;
  return 1;
}

// Frees with the sizes recorded at allocation, then resets every pointer and size. ReleaseArrays
// runs again from the destructor after a failed constructor, and before a rerun through
// RandomizationTestManova_NotThreadSafe.
void RandomizationTestManova::ReleaseArrays() {
  const int parts = allocParts_, nf = allocFactors_, n = allocUnits_, g = allocGroups_, c = allocContrasts_;
  free2D(partitions, parts);
  free1D(nGroups);
  free2D(groupLabels, parts);
  free4D(pairLevels, nf, nf, n);
  if (allocContrastTables_) {
    free3D(contrastResults, nf, c);
    free3D(permContrastResults, nf, c);
    free4D(contrastMasks, nf, c, 3);
    free3D(contrastSelection, nf, c);
  }
  free2D(stats, nf + 2);
  free2D(probs, nf + 1);
  free2D(degreesOfFreedom, nf + 2);
  free2D(allCombinations, nf);
  free3D(groupMeans, parts, g);
  free2D(groupSizes, parts);
  free3D(nonMissing, parts, n);
  free3D(groupMasks, parts, g);
  free1D(allUnits);
  free1D(permuteSelection);
  if (allocBalancing_) {
    free2D(balancingSizes, parts);
    free1D(minGroupSize);
    free3D(balancedContrastCounts, nf, c);
    free3D(contrastSideSizes, nf, c);
    free2D(minSideSize, nf);
  }
  free2D(permStats, nf + 2);
  free1D(list);
  free1D(sampleList);
  free1D(positionList);
  free1D(drawList);
  if (allocSync_) free1D(syncIndex);
  free2D(permutedData, n);
  delete results;
  partitions = groupLabels = groupSizes = allCombinations = degreesOfFreedom = balancingSizes = minSideSize = nullptr;
  nGroups = nullptr;
  pairLevels = nullptr;
  contrastResults = permContrastResults = balancedContrastCounts = groupMeans = nullptr;
  contrastMasks = nullptr;
  contrastSelection = groupMasks = nullptr;
  stats = probs = permStats = permutedData = nullptr;
  nonMissing = contrastSideSizes = nullptr;
  allUnits = permuteSelection = nullptr;
  minGroupSize = list = sampleList = positionList = drawList = syncIndex = nullptr;
  results = nullptr;
  allocParts_ = allocFactors_ = allocUnits_ = allocGroups_ = allocContrasts_ = allocVariables_ = 0;
  allocContrastTables_ = allocBalancing_ = allocSync_ = false;
  ranks_.clear();
}

RandomizationTestManova::~RandomizationTestManova() { ReleaseArrays(); }

// ---- The sums of squares as the record describes them, one pass per set ----

double RandomizationTestManova::WithinGrSqDissim(int n, double** d, bool* mask, bool* selection, bool sq) {
  // Without a list, the pairs are read from the upper half, as d[i][j] with i < j. The list
  // overloads read the lower half through LowerCell.
  return SetSum<double>(n, mask, selection, sq, [d](int i, int j) { return d[i][j]; });
}
double RandomizationTestManova::WithinGrSqDissim(int n, float** d, bool* mask, bool* selection, bool sq) {
  return SetSum<float>(n, mask, selection, sq, [d](int i, int j) { return d[i][j]; });
}
double RandomizationTestManova::WithinGrSqDissim(int n, double** d, bool* mask, bool* selection, int* lst,
                                                 bool sq) {
  return SetSum<double>(n, mask, selection, sq, [d, lst](int i, int j) { return LowerCell(d, lst, i, j); });
}
double RandomizationTestManova::WithinGrSqDissim(int n, float** d, bool* mask, bool* selection, int* lst,
                                                 bool sq) {
  return SetSum<float>(n, mask, selection, sq, [d, lst](int i, int j) { return LowerCell(d, lst, i, j); });
}

// A - (B + C) from the sums of squares of the three contrast masks.
template <class SetQ>
static double Contrast(SetQ q, bool** masks, double* within) {
  // Has the same A - (B + C) form as Engine::Contrast, but makes one SetSum pass per mask.
  const double a = q(masks[0]), b = q(masks[1]), c = q(masks[2]);
  *within = b + c;
  return a - (b + c);
}

double RandomizationTestManova::GrContrastSS(int n, double** d, bool** masks, bool* selection, double* within) {
  return Contrast([&](bool* mask) { return WithinGrSqDissim(n, d, mask, selection, squared); }, masks, within);
}
double RandomizationTestManova::GrContrastSS(int n, float** d, bool** masks, bool* selection, double* within) {
  return Contrast([&](bool* mask) { return WithinGrSqDissim(n, d, mask, selection, squared); }, masks, within);
}
double RandomizationTestManova::GrContrastSS(int n, double** d, bool** masks, bool* selection, double* within,
                                             int* lst) {
  return Contrast([&](bool* mask) { return WithinGrSqDissim(n, d, mask, selection, lst, squared); }, masks, within);
}
double RandomizationTestManova::GrContrastSS(int n, float** d, bool** masks, bool* selection, double* within,
                                             int* lst) {
  return Contrast([&](bool* mask) { return WithinGrSqDissim(n, d, mask, selection, lst, squared); }, masks, within);
}

void RandomizationTestManova::GroupSqDissim(manovaInput* in, int groups, bool** masks, bool* selection, double* Qb,
                                            double* Qt) {
  const int n = in->nUnits;
  // Qt uses the selection as its own mask. Each call writes *Qt again with the same value.
  const double qt = WithinGrSqDissim(n, in->dissim, selection, selection, in->squared);
  *Qt = *Qb = qt;
  // Qb is Qt minus each group's within sum, as in Engine::Partitions.
  for (int g = 0; g < groups; ++g) *Qb -= WithinGrSqDissim(n, in->dissim, masks[g], selection, in->squared);
}

void RandomizationTestManova::GroupSqDissim(manovaInput* in, int groups, bool** masks, bool* selection, double* Qb,
                                            double* Qt, int* lst) {
  const int n = in->nUnits;
  const double qt = WithinGrSqDissim(n, in->dissim, selection, selection, lst, in->squared);
  *Qt = *Qb = qt;
  for (int g = 0; g < groups; ++g) *Qb -= WithinGrSqDissim(n, in->dissim, masks[g], selection, lst, in->squared);
}

void RandomizationTestManova::SumOfSquaresStats(manovaInput* in, double** st, double* other, double* qw,
                                                bool*** masks, bool* selection) {
  const int n = in->nUnits;
  // Without a list, each unit stays at its own position.
  std::vector<int> identity(static_cast<std::size_t>(n));
  Identity(n, identity.data());
  SumOfSquaresStats(in, st, other, qw, masks, selection, identity.data());
}

void RandomizationTestManova::SumOfSquaresStats(manovaInput* in, double** st, double* other, double* qw,
                                                bool*** masks, bool* selection, int* lst) {
  const int nf = nFactors;
  // Builds the same layout of st as Engine::Statistics, but with one pass per group.
  for (int k = 0; k < nf; ++k) GroupSqDissim(in, nGroups[k], masks[k], selection, &st[k][k], &st[nf + 1][nf + 1], lst);
  GroupSqDissim(in, nGroups[nf], masks[nf], selection, &st[nf][nf], &st[nf + 1][nf + 1], lst);
  for (int k = 0; k < nf; ++k)
    for (int l = k + 1; l < nf; ++l) {
      const int row = PairRow(k, l);
      // The pair's Qb minus the two main effects, which are already stored, gives the interaction.
      GroupSqDissim(in, nGroups[row], masks[row], selection, &st[k][l], &st[nf + 1][nf + 1], lst);
      st[k][l] -= st[k][k];
      st[k][l] -= st[l][l];
    }
  ShapeWithin(st, other, qw);
}

// ---- Random selections ----

void RandomizationTestManova::RndListSelect_(int n, int* lst, bool* mask) {
  // Only the positions in mask are shuffled among themselves, and all others keep their own unit.
  // For mask positions {2,4,5} and drawList {3,1,2}, lst becomes 5 at position 2, 2 at position 4
  // and 4 at position 5.
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (mask[i]) positionList[m++] = i + 1;
  // drawList is read as a 1-based order of the m marked positions.
  RndList(m, drawList);
  for (int i = 0; i < n; ++i) lst[i] = i + 1;
  for (int k = 0; k < m; ++k) lst[positionList[k] - 1] = positionList[drawList[k] - 1];
}

// Same shuffle as RndListSelect_, over the positions marked in both a and b.
void RandomizationTestManova::RndListTwoSelect_(int n, int* lst, bool* a, bool* b) {
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (a[i] && b[i]) positionList[m++] = i + 1;
  RndList(m, drawList);
  for (int i = 0; i < n; ++i) lst[i] = i + 1;
  for (int k = 0; k < m; ++k) lst[positionList[k] - 1] = positionList[drawList[k] - 1];
}

// The subsample size of a partition: its smallest group; with balanceAlways
// also when the groups are of equal size (then every unit is kept).
int RandomizationTestManova::BalanceSize(int p) const {
  // minGroupSize is nonzero only when the partition's groups differ in size. Sizes {4,6,5} give 4.
  if (minGroupSize[p] > 0) return minGroupSize[p];
  if (!balanceAlways) return 0;
  int smallest = 0;
  for (int g = 0; g < nGroups[p]; ++g)
    if (g == 0 || balancingSizes[p][g] < smallest) smallest = balancingSizes[p][g];
  return smallest;
}

// Has the same rule as BalanceSize, applied to the positive and negative sides of one contrast.
int RandomizationTestManova::ContrastBalanceSize(int k, int c) const {
  if (minSideSize[k][c] > 0) return minSideSize[k][c];
  if (!balanceAlways) return 0;
  return std::min(contrastSideSizes[k][c][1], contrastSideSizes[k][c][2]);
}

// Draws a subsample of the combination's groups in which each group keeps only as many units as
// the balanced size.
void RandomizationTestManova::SampleObjSelect() {
  const int n = nUnits, nf = nFactors;
  std::fill(permuteSelection, permuteSelection + n, false);
  // When the design is already balanced and balanceAlways is off, every unit is kept.
  if (minGroupSize[nf] < 1 && !balanceAlways) {
    std::fill(permuteSelection, permuteSelection + n, true);
    return;
  }
  const int target = BalanceSize(nf);
  Identity(n, sampleList);
  for (int g = 0; g < nGroups[nf]; ++g) {
    const bool* members = groupMasks[nf][g];
    // Groups that already have the smallest size are kept whole. With balanceAlways every group
    // goes through the draw, so the kept units of equal groups are reshuffled.
    if (balancingSizes[nf][g] <= minGroupSize[nf] && !balanceAlways) {
      for (int i = 0; i < n; ++i)
        if (members[i]) permuteSelection[i] = true;
      continue;
    }
    RndListSelect_(n, sampleList, groupMasks[nf][g]);
    int chosen = 0;
    // sampleList permutes the group's members among themselves, so marking the units at its first
    // target member positions picks a random subset. Groups of 3 and 5 with target 3 keep all 3
    // and 3 of the 5.
    for (int i = 0; i < n && chosen < target; ++i)
      if (members[i]) {
        permuteSelection[sampleList[i] - 1] = true;
        ++chosen;
      }
  }
}

// Each contrast gets its own subsample: target units from the positive side and target units from
// the negative side. Groups with coefficient 0 never enter.
void RandomizationTestManova::SampleObjSelect_Contrasts() {
  const int n = nUnits;
  for (int k = 0; k < nFactors; ++k)
    for (int c = 0; c < nContrasts[k]; ++c) {
      bool* chosenUnits = contrastSelection[k][c];
      std::fill(chosenUnits, chosenUnits + n, false);
      // With equal sides and balanceAlways off, the whole of both sides is kept.
      if (minSideSize[k][c] < 1 && !balanceAlways) {
        for (int i = 0; i < n; ++i) chosenUnits[i] = contrastMasks[k][c][1][i] || contrastMasks[k][c][2][i];
        continue;
      }
      const int target = ContrastBalanceSize(k, c);
      for (int s = 1; s <= 2; ++s) {
        bool* side = contrastMasks[k][c][s];
        RndListSelect_(n, sampleList, side);
        int chosen = 0;
        for (int i = 0; i < n && chosen < target; ++i)
          if (side[i]) {
            chosenUnits[sampleList[i] - 1] = true;
            ++chosen;
          }
      }
    }
}

void RandomizationTestManova::SetElapsedTime(float seconds) { elapsedTime = seconds; }

// The result holds pointers into the object's arrays, so it stays valid only until ReleaseArrays
// runs.
manovaResults* RandomizationTestManova::GetManovaResults() {
  results->stats = stats;
  results->probs = probs;
  results->otherInteractions = otherInteractions;
  results->otherProbability = otherProbability;
  results->contrastResults = hasContrasts ? contrastResults : nullptr;
  results->groupMeans = groupMeans;
  results->elapsedTime = elapsedTime;
  return results;
}

// Copies the upper triangle of newProbs, including the pair cells, and the contrast probabilities
// into slot 1 of each contrast. The return value is always true.
bool RandomizationTestManova::ReplaceProbabilities(double** newProbs, double** contrastProbs) {
  const int nf = nFactors;
  for (int k = 0; k <= nf; ++k)
    for (int l = k; l <= nf; ++l) probs[k][l] = newProbs[k][l];
  if (hasContrasts && contrastProbs)
    for (int k = 0; k < nf; ++k)
      for (int c = 0; c < nContrasts[k]; ++c) contrastResults[k][c][1] = contrastProbs[k][c];
  return true;
}

// For each group of each partition, computes the group's size and, per variable, the mean of its
// non-missing values. A variable with no value in the group gets the missing marker.
void RandomizationTestManova::MeanVectors() {
  if (!meanVectors || !data) return;
  const int n = nUnits, p = allocVariables_;
  for (int part = 0; part < allocParts_; ++part)
    for (int g = 0; g < nGroups[part]; ++g) {
      int size = 0;
      for (int i = 0; i < n; ++i)
        if (partitions[part][i] == groupLabels[part][g]) ++size;
      groupSizes[part][g] = size;
      for (int j = 0; j < p; ++j) {
        double sum = 0;
        int used = 0;
        for (int i = 0; i < n; ++i)
          if (partitions[part][i] == groupLabels[part][g] && !IsMissing(data[i][j])) {
            sum += data[i][j];
            ++used;
          }
        nonMissing[part][g][j] = used;
        groupMeans[part][g][j] = used ? sum / used : kMissing<double>;
      }
    }
}

// ---- The analysis of variance ----

RandomizationTestManova::RandomizationTestManova(manovaInput* input)
    : RandomizationTestManova(input, WorkerPool::Shared()) {}

// The record is checked before anything is allocated. On any error the arrays are released, then
// the error is rethrown.
RandomizationTestManova::RandomizationTestManova(manovaInput* input, WorkerPool& pool) {
  CheckRecord(input, false, 0);
  try {
    RunTest(input, false, pool);
  } catch (...) {
    ReleaseArrays();
    throw;
  }
}

void RandomizationTestManova::RandomizationTestManova_NotThreadSafe(manovaInput* input) {
  RandomizationTestManova_NotThreadSafe(input, WorkerPool::Shared());
}

// Releases the arrays of an earlier run first. This form counts into the object's own tables
// (inObject), which a second thread must not share.
void RandomizationTestManova::RandomizationTestManova_NotThreadSafe(manovaInput* input, WorkerPool& pool) {
  CheckRecord(input, false, 0);
  ReleaseArrays();
  try {
    RunTest(input, true, pool);
  } catch (...) {
    ReleaseArrays();
    throw;
  }
}

// The order of steps matters. The masks must exist before the engine, which reads them. The
// observed statistics must exist before Permute, which compares against them. Conclude turns the
// counts into probabilities last.
void RandomizationTestManova::RunTest(manovaInput* input, bool inObject, WorkerPool& pool) {
  CopyRecord(input, true);
  statistic = 0;
  BuildPartitions(input, true);
  const int n = nUnits;
  // syncIndex must exist before the drawer reads it in Permute.
  if (synchronized) OrderSynchronizedGroup(input);
  if (input->initRandom) {
    // A seed of 0 is replaced by the clock's time and stored back in seed.
    if (seed == 0) seed = static_cast<unsigned int>(std::time(nullptr));
    InitRndNumberGenerator(seed);
  }
  startClock = std::clock();
  Identity(n, list);
  MarkGroupsAndContrasts();
  if (balancing) SizeBalancing();
  Engine engine(*this, input->dissim, squared, Parts());
  // Row nFactors is the all-factor combination, which every other partition coarsens.
  engine.PrepareCells(nFactors);
  Observe(engine);
  if (printEachPermutation && !Balancing())
    PrintManovaResults(out, unitLabels, digits, residualOrder, removedFactors, false, true, 0);
  if (printIntermediate) PrintManovaIntermResults(out, digits, 0);

  // The permutations reuse the engine's delta and group tables.
  Permute(input, engine, inObject, pool);
  Conclude(input);
}

// Synchronized permutations give every nesting group the arrangement of the
// first one; the order inside a group follows the first factor that varies
// there.
void RandomizationTestManova::OrderSynchronizedGroup(const manovaInput* input) {
  const int n = nUnits, nf = nFactors;
  // The first nesting group is the one with the smallest label.
  int first = nestingGroups[0];
  for (int i = 1; i < n; ++i) first = std::min(first, nestingGroups[i]);
  std::vector<int> members;
  for (int i = 0; i < n; ++i)
    if (nestingGroups[i] == first) members.push_back(i);
  // Factor 0 is used when no factor varies inside the first nesting group.
  int factor = 0;
  for (int k = 0; k < nf; ++k) {
    bool varies = false;
    for (int u : members) varies = varies || input->factors[k][u] != input->factors[k][members[0]];
    if (varies) {
      factor = k;
      break;
    }
  }
  std::vector<int> labels(members.size());
  for (std::size_t t = 0; t < members.size(); ++t) labels[t] = input->factors[factor][members[t]];
  IndexVector(static_cast<int>(labels.size()), labels.data(), syncIndex);
}

// The group masks of every partition, and the three masks of every contrast
// (the groups with a coefficient, the positive side, the negative side).
void RandomizationTestManova::MarkGroupsAndContrasts() {
  // Group masks compare each unit's label with the group's label, so a unit belongs to exactly one
  // group per partition.
  const int n = nUnits, nf = nFactors, parts = Parts();
  for (int p = 0; p < parts; ++p)
    for (int g = 0; g < nGroups[p]; ++g)
      for (int i = 0; i < n; ++i) groupMasks[p][g][i] = partitions[p][i] == groupLabels[p][g];
  std::fill(allUnits, allUnits + n, true);
  std::fill(permuteSelection, permuteSelection + n, true);

  // Coefficients {1, -1, 0} over three groups put groups 1 and 2 on side 0, group 1 on side 1 and
  // group 2 on side 2.
  if (hasContrasts)
    for (int k = 0; k < nf; ++k)
      for (int c = 0; c < nContrasts[k]; ++c)
        for (int g = 0; g < nGroups[k]; ++g) {
          const double coef = contrastCoef[k][c][g];
          for (int i = 0; i < n; ++i) {
            if (!groupMasks[k][g][i]) continue;
            if (coef != 0) contrastMasks[k][c][0][i] = true;
            if (coef > 0) contrastMasks[k][c][1][i] = true;
            if (coef < 0) contrastMasks[k][c][2][i] = true;
          }
        }
}

// The group sizes for the subsamples of the balanced analysis.
void RandomizationTestManova::SizeBalancing() {
  const int n = nUnits, nf = nFactors, parts = Parts();
  for (int p = 0; p < parts; ++p) {
    bool equal = true;
    int smallest = 0;
    for (int g = 0; g < nGroups[p]; ++g) {
      int size = 0;
      for (int i = 0; i < n; ++i) size += groupMasks[p][g][i] ? 1 : 0;
      balancingSizes[p][g] = size;
      if (g == 0 || size < smallest) smallest = size;
      if (g > 0 && size != balancingSizes[p][0]) equal = false;
    }
    // minGroupSize is 0 when a partition has fewer than two groups or all its groups have equal
    // size. Otherwise it is the smallest size.
    minGroupSize[p] = nGroups[p] < 2 || equal ? 0 : smallest;
    if (minGroupSize[p] > 0) doBalance = true;
  }
  if (balanceAlways) doBalance = true;
  if (hasContrasts)
    for (int k = 0; k < nf; ++k)
      for (int c = 0; c < nContrasts[k]; ++c) {
        for (int s = 0; s < 3; ++s) {
          int size = 0;
          for (int i = 0; i < n; ++i) size += contrastMasks[k][c][s][i] ? 1 : 0;
          contrastSideSizes[k][c][s] = size;
        }
        const int a = contrastSideSizes[k][c][1], b = contrastSideSizes[k][c][2];
        // Equal sides need no balancing, so minSideSize stays 0 for them.
        minSideSize[k][c] = a == b ? 0 : std::min(a, b);
      }
}

// The statistics of the observed data set, every count set to 1, and under
// the F criterion the values divided by Qw.
void RandomizationTestManova::Observe(Engine& engine) {
  const int nf = nFactors;
  engine.Statistics(list, allUnits, stats, &otherInteractions, &Qw);
  if (hasContrasts)
    for (int k = 0; k < nf; ++k)
      for (int c = 0; c < nContrasts[k]; ++c)
        contrastResults[k][c][0] = engine.Contrast(list, contrastMasks[k][c], allUnits, &contrastResults[k][c][2]);
  // The observed set counts as one of the nIterations arrangements. With 1000 iterations and 49
  // permuted values that reach it, the probability is (1 + 49) / 1000 = 0.05.
  for (int k = 0; k <= nf; ++k)
    for (int l = k; l <= nf; ++l) probs[k][l] = 1;
  otherProbability = 1;
  if (hasContrasts)
    for (int k = 0; k < nf; ++k)
      for (int c = 0; c < nContrasts[k]; ++c) contrastResults[k][c][1] = 1;

  // Under the F criterion, every degree of freedom is 1 and each statistic is divided by the
  // within sum.
  if (fCriterion) {
    for (int k = 0; k < nf + 2; ++k)
      for (int l = k; l < nf + 2; ++l)
        if (l < nf || (k == l)) degreesOfFreedom[k][l] = 1;
    dfOther = 1;
    // The observed Qw decides whether any division happens, and the set's own Qw is the divisor.
    DivideByWithin(stats, &otherInteractions, &Qw, Qw);
    if (hasContrasts)
      for (int k = 0; k < nf; ++k)
        for (int c = 0; c < nContrasts[k]; ++c)
          if (contrastResults[k][c][2] > 0) contrastResults[k][c][0] /= contrastResults[k][c][2];
  }
}

// Runs only when the observed within sum is positive. Each factor, interaction and combination
// statistic, and with three factors the remainder, is then divided by this set's own within sum.
void RandomizationTestManova::DivideByWithin(double** st, double* other, double* qw, double observedQw) const {
  const int nf = nFactors;
  *qw /= 1;
  for (int k = 0; k < nf; ++k)
    for (int l = k; l < nf; ++l) {
      st[k][l] /= 1;
      if (observedQw > 0) st[k][l] /= *qw;
    }
  st[nf][nf] /= 1;
  if (observedQw > 0) st[nf][nf] /= *qw;
  if (nf == 3 && observedQw > 0) *other /= *qw;
}

// The random permutations, counted against the observed statistics; the
// reports of each permutation are written from its own tables.
void RandomizationTestManova::Permute(const manovaInput* input, Engine& engine, bool inObject, WorkerPool& pool) {
  // Draws nIterations - 1 arrangements, evaluates their statistics and counts those that reach the
  // observed values.
  const int n = nUnits, nf = nFactors;
  // Working tables: in the object for the second form, local otherwise.
  OwnedMatrix<double> localStats(nf + 2, nf + 2), localCounts(nf + 1, nf + 1);
  OwnedMatrix<double> localContrasts(nf * std::max(1, maxContrasts), 3), localContrastCounts(nf, maxContrasts);
  // With inObject, the permuted statistics go to permStats and the counts go straight into probs.
  // Otherwise local tables are used and added to probs after the run.
  double** work = inObject ? permStats : localStats.get();
  double** counts = inObject ? probs : localCounts.get();
  double localOther = 0, localQw = 0, otherCount = 0;
  double* workOther = inObject ? &permOther : &localOther;
  double* workQw = inObject ? &permQw : &localQw;
  auto workContrast = [&](int k, int c) -> double* {
    return inObject ? permContrastResults[k][c] : localContrasts[k * maxContrasts + c];
  };
  // With balancing, contrast counts go to balancedContrastCounts, which Conclude adds in.
  auto contrastCount = [&](int k, int c) -> double& {
    if (Balancing()) return balancedContrastCounts[k][c][1];
    return inObject ? contrastResults[k][c][1] : localContrastCounts[k][c];
  };
  // The tables a report of one permutation shows: its statistics, beside
  // the object's counts.
  std::vector<double> shownContrasts(static_cast<std::size_t>(nf) * std::max(1, maxContrasts) * 3);
  // Each report shows this permutation's statistic and within sum beside the object's running
  // count.
  auto permutationTables = [&]() {
    ShownTables shown{work, *workOther, *workQw, {}};
    if (!hasContrasts) return shown;
    shown.contrasts.assign(static_cast<std::size_t>(nf) * maxContrasts, nullptr);
    for (int k = 0; k < nf; ++k)
      for (int c = 0; c < nContrasts[k]; ++c) {
        const std::size_t cell = static_cast<std::size_t>(k) * maxContrasts + c;
        double* row = &shownContrasts[cell * 3];
        row[0] = workContrast(k, c)[0];
        row[1] = contrastResults[k][c][1];
        row[2] = workContrast(k, c)[2];
        shown.contrasts[cell] = row;
      }
    return shown;
  };
  const bool bundleInside = BundlesInsideNesting(input);
  const bool restricted = withinNesting || bundles;
  // Restricted permutations: the groups and bundles are found once.
  NestedPermutationDrawer drawer(restricted ? n : 0, withinNesting, nestingGroups, bundles, bundleLabels,
                                 bundleInside);
  // Each contrast is drawn within its own selection, which Select sets before each Draw.
  NestedPermutationDrawer contrastDrawer(restricted && hasContrasts ? n : 0, withinNesting, nestingGroups, bundles,
                                         bundleLabels, bundleInside);
  char progress[96];

  // The permutations in the order of the driver (base/parallel_permutations.hpp):
  // the lists and subsamples are drawn in order on the calling thread, each
  // worker evaluates them with its own work arrays into the slot's tables,
  // and the counts and reports are made in order from the slots.
  const std::int64_t count = nIterations - 1;
  // Each worker needs one scratch from engine.NewScratch, and WorkersForStorage decides how many
  // workers are used.
  const int workers = WorkersForStorage(count, pool, [&] { return engine.NewScratch(); });
  const int slots = workers * kManovaSlotsPerWorker;
  const int contrastCells = hasContrasts ? nf * maxContrasts : 0;
  const std::size_t units = static_cast<std::size_t>(n);
  const bool balanced = Balancing();
  // Each slot keeps its own lists and selections, because the next draw overwrites
  // permuteSelection and contrastSelection before a worker evaluates the slot.
  std::vector<int> slotLists(static_cast<std::size_t>(slots) * units);
  std::vector<int> slotContrastLists(static_cast<std::size_t>(slots) * contrastCells * units);
  // The selection buffers are empty when balancing is off, since evaluate then reads
  // permuteSelection or allUnits.
  std::unique_ptr<bool[]> slotSelections(new bool[balanced ? static_cast<std::size_t>(slots) * units : 0]);
  std::unique_ptr<bool[]> slotContrastSelections(
      new bool[balanced ? static_cast<std::size_t>(slots) * contrastCells * units : 0]);
  std::vector<OwnedMatrix<double>> slotStats;
  for (int s = 0; s < slots; ++s) slotStats.emplace_back(nf + 2, nf + 2);
  std::vector<double> slotOther(static_cast<std::size_t>(slots)), slotQw(static_cast<std::size_t>(slots));
  std::vector<double> slotContrasts(static_cast<std::size_t>(slots) * contrastCells * 3);
  std::vector<Engine::Scratch> scratch;
  for (int w = 0; w < workers; ++w) scratch.push_back(engine.NewScratch());
  // Offset of one contrast's list or selection within one slot: slot by contrast cell by unit.
  auto at = [&](int slot, int cell) {
    return (static_cast<std::size_t>(slot) * contrastCells + static_cast<std::size_t>(cell)) * units;
  };
  // Once a draw fails, every later draw returns false at once, and the error is thrown after the
  // run.
  bool unbalanced = false;

  auto draw = [&](std::int64_t index, int slot) {
    const int t = static_cast<int>(index) + 1;
    if (showProgress) {
      // The inObject form shows the count one higher.
      const int shown = inObject ? t + 1 : t;
      if (nTests == 1)
        std::snprintf(progress, sizeof progress, english ? "Permutation: %d %d" : "Permutacao: %d %d", nIterations,
                      shown);
      else
        std::snprintf(progress, sizeof progress,
                      english ? "Test: %d %d Permutation: %d %d" : "Teste: %d %d Permutacao: %d %d", nTests,
                      testNumber, nIterations, shown);
      HandleEventInfoWhere2(progress);
    }
    // With balancing, each permutation draws a fresh subsample before its list.
    if (balanced) SampleObjSelect();
    int* drawn = &slotLists[static_cast<std::size_t>(slot) * units];
    // Unrestricted lists shuffle only the units kept in permuteSelection, and all others stay in
    // place.
    if (!restricted) RndListSelect_(n, drawn, permuteSelection);
    else if (!drawer.Draw(drawn, synchronized, syncIndex)) unbalanced = true;
    if (unbalanced) return false;
    if (balanced) std::copy(permuteSelection, permuteSelection + n, &slotSelections[static_cast<std::size_t>(slot) * units]);
    if (!hasContrasts) return true;
    if (balanced) SampleObjSelect_Contrasts();
    for (int k = 0; k < nf; ++k)
      for (int c = 0; c < nContrasts[k]; ++c) {
        bool* selection = balanced ? contrastSelection[k][c] : contrastMasks[k][c][0];
        int* contrastList = &slotContrastLists[at(slot, k * maxContrasts + c)];
        if (!restricted) {
          RndListSelect_(n, contrastList, selection);
        } else {
          // The contrast's selection replaces the drawer's set before the list is drawn.
          contrastDrawer.Select(selection);
          if (!contrastDrawer.Draw(contrastList)) {
            unbalanced = true;
            return false;
          }
        }
        if (balanced) std::copy(selection, selection + n, &slotContrastSelections[at(slot, k * maxContrasts + c)]);
      }
    return true;
  };

  // Runs on a worker with that worker's own scratch, and writes only into its slot.
  auto evaluate = [&](int worker, int slot) {
    const std::size_t s = static_cast<std::size_t>(slot);
    double** st = slotStats[s].get();
    const bool* selection = balanced ? &slotSelections[s * units] : permuteSelection;
    engine.Statistics(&slotLists[s * units], selection, st, &slotOther[s], &slotQw[s], scratch[worker]);
    // Division uses the observed Qw as the gate, as in Observe.
    if (fCriterion) DivideByWithin(st, &slotOther[s], &slotQw[s], Qw);
    if (!hasContrasts) return;
    for (int k = 0; k < nf; ++k)
      for (int c = 0; c < nContrasts[k]; ++c) {
        const int cell = k * maxContrasts + c;
        double* w = &slotContrasts[(s * contrastCells + cell) * 3];
        w[0] = engine.Contrast(&slotContrastLists[at(slot, cell)], contrastMasks[k][c],
                               balanced ? &slotContrastSelections[at(slot, cell)] : allUnits, &w[2]);
        // A contrast is divided by its within sum only when the observed within sum is positive.
        if (fCriterion && contrastResults[k][c][2] > 0) w[0] /= w[2];
      }
  };

  // Runs in index order on the calling thread. It copies the slot into the working tables and the
  // object's list and selections, so reports and the object show the last permutation, then adds
  // the counts.
  auto take = [&](std::int64_t index, int slot) {
    const int t = static_cast<int>(index) + 1;
    const std::size_t s = static_cast<std::size_t>(slot);
    for (int k = 0; k < nf + 2; ++k) std::copy(slotStats[s][k], slotStats[s][k] + nf + 2, work[k]);
    *workOther = slotOther[s];
    *workQw = slotQw[s];
    // The list last drawn stays in the object: the last contrast's, if any.
    const int* last = &slotLists[s * units];
    if (balanced) std::copy(&slotSelections[s * units], &slotSelections[s * units] + n, permuteSelection);
    if (hasContrasts)
      for (int k = 0; k < nf; ++k)
        for (int c = 0; c < nContrasts[k]; ++c) {
          const int cell = k * maxContrasts + c;
          const double* w = &slotContrasts[(s * contrastCells + cell) * 3];
          workContrast(k, c)[0] = w[0];
          workContrast(k, c)[2] = w[2];
          // The list the object keeps is that of the last contrast, if there is one.
          last = &slotContrastLists[at(slot, cell)];
          if (balanced)
            std::copy(&slotContrastSelections[at(slot, cell)], &slotContrastSelections[at(slot, cell)] + n,
                      contrastSelection[k][c]);
        }
    std::copy(last, last + n, list);

    // Every comparison uses the upper tail: a permuted value counts when it is at least as large
    // as the observed one.
    for (int k = 0; k < nf; ++k)
      if (ReachesFinite(work[k][k], stats[k][k])) counts[k][k] += 1;
    if (hasContrasts)
      for (int k = 0; k < nf; ++k)
        for (int c = 0; c < nContrasts[k]; ++c)
          if (ReachesFinite(workContrast(k, c)[0], contrastResults[k][c][0])) contrastCount(k, c) += 1;
    // With one factor the combination is that factor: it is counted too.
    if (ReachesFinite(work[nf][nf], stats[nf][nf])) counts[nf][nf] += 1;
    // Only pair cells with k < l hold interactions.
    for (int k = 0; k < nf; ++k)
      for (int l = k + 1; l < nf; ++l)
        if (ReachesFinite(work[k][l], stats[k][l])) counts[k][l] += 1;
    // The remainder exists only with three factors.
    if (nf == 3 && ReachesFinite(*workOther, otherInteractions)) {
      if (inObject) otherProbability += 1;
      else otherCount += 1;
    }

    if (printEachPermutation || printIntermediate) {
      const ShownTables shown = permutationTables();
      if (printEachPermutation) {
        if (balanced) WriteResults(shown, out, unitLabels, digits, residualOrder, removedFactors, false, true, 0);
        WriteResults(shown, out, unitLabels, digits, residualOrder, removedFactors, false, true, t);
      }
      if (printIntermediate) WriteIntermediateRow(shown, out, digits, t);
    }
  };

  if (count > 0) RunOrdered({count, workers, slots, false}, draw, evaluate, take, pool);
  if (unbalanced) throw std::runtime_error(kUnbalancedDesignMessage);
  // The local counts are added to the cells that hold statistics: the diagonal and the pairs.
  if (!inObject) {
    for (int k = 0; k <= nf; ++k)
      for (int l = k; l <= nf; ++l)
        if (k == l || l < nf) probs[k][l] += counts[k][l];
    otherProbability += otherCount;
    // With balancing, contrast counts were kept in balancedContrastCounts and are added by
    // Conclude.
    if (hasContrasts && !Balancing())
      for (int k = 0; k < nf; ++k)
        for (int c = 0; c < nContrasts[k]; ++c) contrastResults[k][c][1] += localContrastCounts[k][c];
  }
}

// The counts turned into probabilities; the caller's matrix made whole again.
void RandomizationTestManova::Conclude(manovaInput* input) {
  const int n = nUnits, nf = nFactors;
  // The balanced contrast counts are added before the division, so they share the observed set's
  // starting 1.
  if (balancing && hasContrasts)
    for (int k = 0; k < nf; ++k)
      for (int c = 0; c < nContrasts[k]; ++c) contrastResults[k][c][1] += balancedContrastCounts[k][c][1];
  const double iterations = nIterations;
  for (int k = 0; k <= nf; ++k)
    for (int l = k; l <= nf; ++l)
      if (k == l || l < nf) {
        // The counts include the observed set, so dividing by nIterations gives probabilities in 1
        // / nIterations .. 1.
        probs[k][l] /= iterations;
        // A statistic that is not finite was never reached, so its probability is NaN.
        if (!std::isfinite(stats[k][l])) probs[k][l] = kNaN;
      }
  if (hasContrasts)
    for (int k = 0; k < nf; ++k)
      for (int c = 0; c < nContrasts[k]; ++c) {
        contrastResults[k][c][1] /= iterations;
        if (!std::isfinite(contrastResults[k][c][0])) contrastResults[k][c][1] = kNaN;
      }
  if (nf == 3) {
    otherProbability /= iterations;
    if (!std::isfinite(otherInteractions)) otherProbability = kNaN;
  }
  // Computes the group means for the report, using every unit.
  MeanVectors();
  // Copies the lower half into the upper half of the caller's matrix, overwriting whatever the
  // upper half held.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) input->dissim[i][j] = input->dissim[j][i];
  elapsedTime = static_cast<double>(difftime_Clock(startClock));
}

// ---- The test of one group-difference statistic ----

RandomizationTestManova::RandomizationTestManova(manovaInput* input, int statisticNumber)
    : RandomizationTestManova(input, statisticNumber, WorkerPool::Shared()) {}

// The record is checked with the statistic number, so the test only asks for the inputs that
// number reads.
RandomizationTestManova::RandomizationTestManova(manovaInput* input, int statisticNumber, WorkerPool& pool) {
  CheckRecord(input, true, statisticNumber);
  try {
    statistic = statisticNumber;
    RunStatisticTest(input, pool);
  } catch (...) {
    ReleaseArrays();
    throw;
  }
}

void RandomizationTestManova::RunStatisticTest(manovaInput* input, WorkerPool& pool) {
  CopyRecord(input, false);
  // Only the factor rows are built, since this test has no combination or pair statistics.
  BuildPartitions(input, false);
  const int n = nUnits, nf = nFactors, p = allocVariables_;
  if (input->initRandom) {
    if (seed == 0) seed = static_cast<unsigned int>(std::time(nullptr));
    InitRndNumberGenerator(seed);
  }
  startClock = std::clock();
  // permutedData holds the permuted rows of worker 0, and the other workers get their own
  // matrices.
  permutedData = dim2<double>(n, p);
  Identity(n, list);
  double** dissim = input->dissim;
  // Statistics 3 and 4 read dissimilarities, and the others read data.
  const bool onDissimilarities = statistic == 3 || statistic == 4;

  // ANOSIM ranks the dissimilarities once: the ranks of a permuted matrix are
  // the permuted ranks. MRPP reads a matrix with both halves.
  OwnedMatrix<double> full;
  double rankTotal = 0;
  bool notANumber = false;
  if (onDissimilarities) {
    full = OwnedMatrix<double>(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) {
        full[i][j] = full[j][i] = dissim[i][j];
        // A single NaN cell makes ANOSIM's statistic NaN, so ranking is skipped.
        notANumber = notANumber || std::isnan(dissim[i][j]);
      }
  }
  if (statistic == 4 && !notANumber) {
    OwnedMatrix<double> ranked(n, n);
    RankReseAdj(n, full.get(), ranked.get());
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        full[i][j] = full[j][i] = ranked[i][j];
        // rankTotal sums the ranks of the upper half, once per pair.
        rankTotal += ranked[i][j];
      }
  }
  std::vector<WithinGroupPairs> pairs;
  // Within-group pairs are listed once per factor. MRPP also receives the number of groups, and
  // ANOSIM receives 0.
  if (onDissimilarities)
    for (int k = 0; k < nf; ++k) pairs.push_back(ListWithinGroupPairs(n, partitions[k], statistic == 3 ? nGroups[k] : 0));
  auto criterion = [&](int k, const int* order, double** values, GroupDifferenceWork& work) -> double {
    switch (statistic) {
      case 1: return F_SUM(n, p, partitions[k], values, work);
      case 2: return LR_IND(n, p, partitions[k], values, work);
      // MRPP and ANOSIM read the fixed matrix through the order, so they permute units without
      // moving data.
      case 3: return MRPP(pairs[k], full.get(), order, squared, input->mrppSquared, work);
      // ANOSIM's statistic is NaN when any dissimilarity is NaN, and its probability then becomes
      // NaN.
      case 4: return notANumber ? kNaN : ANOSIMRanked(pairs[k], full.get(), rankTotal, order);
      default: return 0;
    }
  };

  GroupDifferenceWork observedWork;
  for (int k = 0; k < nf; ++k) stats[k][k] = criterion(k, list, data, observedWork);
  // Includes probs[nf][nf], which ends as NaN.
  for (int k = 0; k <= nf; ++k) probs[k][k] = 1;
  if (printEachPermutation) PrintManovaResults(out, unitLabels, digits, true, 0);

  const bool bundleInside = BundlesInsideNesting(input);
  const bool restricted = withinNesting || bundles;
  NestedPermutationDrawer drawer(restricted ? n : 0, withinNesting, nestingGroups, bundles, bundleLabels,
                                 bundleInside);
  char progress[64];

  // The permutations in the order of the driver (base/parallel_permutations.hpp):
  // lists drawn in order, the criteria of each evaluated by a worker with its
  // own permuted data and work arrays, counted and reported in order.
  const std::int64_t count = nIterations - 1;
  // Each worker needs an n by p matrix for its permuted data.
  const int workers = WorkersForStorage(count, pool, [&] { return OwnedMatrix<double>(n, p); });
  const int slots = workers * kManovaSlotsPerWorker;
  const std::size_t units = static_cast<std::size_t>(n);
  // Data rows are copied in permuted order only for statistics 1 and 2.
  const bool movesData = data && !onDissimilarities;
  std::vector<int> slotLists(static_cast<std::size_t>(slots) * units);
  std::vector<double> slotValues(static_cast<std::size_t>(slots) * nf);
  std::vector<GroupDifferenceWork> works(static_cast<std::size_t>(workers));
  std::vector<OwnedMatrix<double>> workerData;
  // Worker 0 uses permutedData, so the other workers each get one matrix.
  for (int w = 1; w < workers; ++w) workerData.emplace_back(n, p);
  bool unbalanced = false;

  auto draw = [&](std::int64_t index, int slot) {
    if (showProgress) {
      // The observed set is number 1, so the first permutation shows as 2.
      std::snprintf(progress, sizeof progress, english ? "Permutation: %d %d" : "Permutacao: %d %d", nIterations,
                    static_cast<int>(index) + 2);
      HandleEventInfoWhere2(progress);
    }
    int* drawn = &slotLists[static_cast<std::size_t>(slot) * units];
    // Without restrictions, the list is a full shuffle of all n units.
    if (!restricted) RndList(n, drawn);
    else if (!drawer.Draw(drawn)) unbalanced = true;
    return !unbalanced;
  };
  auto evaluate = [&](int worker, int slot) {
    const int* order = &slotLists[static_cast<std::size_t>(slot) * units];
    // Each worker writes only its own data matrix and work record.
    double** values = worker == 0 ? permutedData : workerData[static_cast<std::size_t>(worker) - 1].get();
    if (movesData)
      for (int i = 0; i < n; ++i) std::copy(data[order[i] - 1], data[order[i] - 1] + p, values[i]);
    for (int k = 0; k < nf; ++k)
      slotValues[static_cast<std::size_t>(slot) * nf + k] = criterion(k, order, values, works[worker]);
  };
  auto take = [&](std::int64_t index, int slot) {
    const int* order = &slotLists[static_cast<std::size_t>(slot) * units];
    std::copy(order, order + n, list);
    for (int k = 0; k < nf; ++k) {
      permStats[k][k] = slotValues[static_cast<std::size_t>(slot) * nf + k];
      // MRPP counts the lower tail, where a smaller value is more extreme. The other statistics
      // count the upper tail.
      const bool reaches = ReachesFinite(permStats[k][k], stats[k][k], statistic == 3 ? Tail::kLower : Tail::kUpper);
      if (reaches) probs[k][k] += 1;
    }
    if (printEachPermutation) PrintManovaResults(out, unitLabels, digits, true, static_cast<int>(index) + 1);
  };
  if (count > 0) RunOrdered({count, workers, slots, false}, draw, evaluate, take, pool);
  // A failed restricted draw becomes a runtime error after the run.
  if (unbalanced) throw std::runtime_error(kUnbalancedDesignMessage);

  // Each probability includes the observed set's starting 1, so it lies in 1 / nIterations .. 1.
  for (int k = 0; k <= nf; ++k) probs[k][k] /= nIterations;
  for (int k = 0; k < nf; ++k)
    if (!std::isfinite(stats[k][k])) probs[k][k] = kNaN;
  // This test has no statistic of the whole model: no probability either.
  probs[nf][nf] = kNaN;
  MeanVectors();
  // Copies the lower half into the upper half of the caller's matrix, as the analysis of variance
  // does.
  if (onDissimilarities)
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) dissim[i][j] = dissim[j][i];
  elapsedTime = static_cast<double>(difftime_Clock(startClock));
  // permutedData is freed here, and the pointer reset, because the test allocated it itself.
  free2D(permutedData, n);
  permutedData = nullptr;
}
