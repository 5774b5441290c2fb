#include "groups/null_models.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <numeric>

#include "base/arrays.hpp"
#include "base/recovery.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/pooling.hpp"
#include "numeric/random.hpp"
#include "resemblance/distances.hpp"

namespace {

// u = rand() / 2147483647 in [0, 1): 1 is drawn again.
double UniformBelowOne() {
  double u;
  do u = static_cast<double>(std::rand()) / 2147483647.0;
  while (u >= 1.0);
  return u;
}

// u = rand() / 2147483647 in [0, 1].
double UniformClosed() { return static_cast<double>(std::rand()) / 2147483647.0; }

int NonzeroCount(float* row, int nCols, int start, int step) {
  int c = 0;
  for (int j = start; j < nCols; j += step > 0 ? step : 1)
    if (row[j] != 0) ++c;
  return c;
}

}  // namespace

bool ReorderRnd(int nch, int rows, const int* order, int** lists) {
  for (int t = 0; t < nch; ++t)
    if (order[t] < 1 || order[t] > nch) return false;
  std::vector<int> old(nch > 0 ? nch : 0);
  for (int i = 0; i < rows; ++i) {
    std::copy(lists[i], lists[i] + nch, old.begin());
    for (int t = 0; t < nch; ++t) lists[i][t] = old[order[t] - 1];
  }
  return true;
}

void SortByPresenceSMW(int n, int nCols, int* order, float** data, int start, int step) {
  if (n < 1) return;
  std::vector<std::pair<int, int>> pairs(n);
  for (int i = 0; i < n; ++i) pairs[i] = {NonzeroCount(data[i], nCols, start, step), order[i]};
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (int i = 0; i < n; ++i) order[i] = pairs[i].second;
}

void SortByPresence(int n, int nCols, CodeStrings& codes, float** data, std::vector<std::string>& labels) {
  if (n < 2) return;
  std::vector<int> count(n);
  for (int i = 0; i < n; ++i) count[i] = NonzeroCount(data[i], nCols, 0, 1);
  for (int i = 0; i < n - 1; ++i)
    for (int j = i + 1; j < n; ++j)
      if (count[j] > count[i]) {
        std::swap(count[i], count[j]);
        std::swap(codes[i], codes[j]);
        std::swap(data[i], data[j]);
        std::swap(labels[i], labels[j]);
      }
}

namespace {

// Where the presence records of one random composition lie: where[k] is
// record k's community (-1 while unplaced); with keepRichness 1 held[o][c]
// says whether OTU o is in community c (an OTU at most once per community).
class CompositionTable {
 public:
  CompositionTable(float** records, int nOTU, int nRecords, int nComm, const int* richness, bool distinct)
      : CompositionTable(RecordOtus(records, nRecords), nOTU, nComm, richness, distinct) {}
  // Record k of OTU otus[k] (0 <= otus[k] < nOTU).
  CompositionTable(std::vector<int> otus, int nOTU, int nComm, const int* richness, bool distinct)
      : nComm_(nComm), richness_(richness), distinct_(distinct),
        held_(distinct ? static_cast<std::size_t>(nOTU) * static_cast<std::size_t>(nComm) : 0, 0),
        received_(nComm, 0), where_(otus.size(), -1), otu_(std::move(otus)) {}

  int Otu(int k) const { return otu_[k]; }
  bool Holds(int o, int c) const { return distinct_ && held_[Cell(o, c)] != 0; }
  int Room(int c) const { return richness_[c] - received_[c]; }
  bool Takes(int o, int c) const { return Room(c) > 0 && !Holds(o, c); }
  int Community(int k) const { return where_[k]; }
  void Place(int k, int c) {
    where_[k] = c;
    Enter(Otu(k), c);
  }
  // Record k, placed, goes to community c (which lacks its OTU).
  void Move(int k, int c) {
    Leave(Otu(k), where_[k]);
    Place(k, c);
  }
  // The records of `same` (one OTU's) exchange their communities at random.
  void ShuffleCells(const std::vector<int>& same, std::vector<int>& cells) {
    cells.clear();
    for (int k : same) cells.push_back(where_[k]);
    RndListSpecified(static_cast<int>(cells.size()), cells.data());
    for (std::size_t i = 0; i < same.size(); ++i) where_[same[i]] = cells[i];
  }
  // Every record unplaced: a fresh start.
  void Clear() {
    for (std::size_t k = 0; k < where_.size(); ++k)
      if (where_[k] >= 0) {
        Leave(Otu(static_cast<int>(k)), where_[k]);
        where_[k] = -1;
      }
  }

 private:
  static std::vector<int> RecordOtus(float** records, int nRecords) {
    std::vector<int> otus(static_cast<std::size_t>(nRecords));
    for (int k = 0; k < nRecords; ++k) otus[k] = static_cast<int>(records[k][0]);
    return otus;
  }
  std::size_t Cell(int o, int c) const {
    return static_cast<std::size_t>(o) * static_cast<std::size_t>(nComm_) + static_cast<std::size_t>(c);
  }
  void Enter(int o, int c) {
    ++received_[c];
    if (distinct_) held_[Cell(o, c)] = 1;
  }
  void Leave(int o, int c) {
    --received_[c];
    if (distinct_) held_[Cell(o, c)] = 0;
  }

  int nComm_;
  const int* richness_;
  bool distinct_;
  std::vector<char> held_;
  std::vector<int> received_, where_, otu_;
};

// The communities s, s + step, ... < nComm of window offset s.
void OffsetCommunities(int s, int step, int nComm, std::vector<int>& candidates) {
  candidates.clear();
  for (int c = s; c < nComm; c += step) candidates.push_back(c);
}

// One random placement of every record, offset by offset: each record goes
// to a community drawn uniformly among the candidates of its offset, drawn
// again while the community cannot take it; after 10 x nComm refusals it is
// drawn among those that can, which keeps the law (uniform over the
// communities that can take it). False at the first record that no
// candidate can take: a dead end. uniform() gives the draws u in [0, 1).
template <class Uniform>
bool PlaceRecordsAtRandom(CompositionTable& t, int step, const int* perStep, int nComm, Uniform&& uniform) {
  std::vector<int> candidates, open;
  int k = 0;
  for (int s = 0; s < step; ++s) {
    OffsetCommunities(s, step, nComm, candidates);
    const int m = static_cast<int>(candidates.size());
    for (int q = 0; q < perStep[s]; ++q, ++k) {
      const int otu = t.Otu(k);
      int chosen = -1;
      for (int rejections = 0; rejections <= 10 * nComm; ++rejections) {
        const int c = candidates[static_cast<int>(uniform() * m)];
        if (t.Takes(otu, c)) {
          chosen = c;
          break;
        }
      }
      if (chosen < 0) {
        open.clear();
        for (int c : candidates)
          if (t.Takes(otu, c)) open.push_back(c);
        if (open.empty()) return false;
        chosen = open[static_cast<int>(uniform() * static_cast<double>(open.size()))];
      }
      t.Place(k, chosen);
    }
  }
  return true;
}

// The records of window offset s (first..first + count - 1) grouped by OTU,
// OTUs in the order of their first record.
std::vector<std::vector<int>> RecordsByOtu(const CompositionTable& t, int first, int count) {
  std::vector<int> byOtu(static_cast<std::size_t>(count));
  std::iota(byOtu.begin(), byOtu.end(), first);
  std::stable_sort(byOtu.begin(), byOtu.end(), [&](int a, int b) { return t.Otu(a) < t.Otu(b); });
  std::vector<std::vector<int>> groups;
  std::vector<int> firstOf;
  for (std::size_t i = 0; i < byOtu.size(); ++i) {
    if (i == 0 || t.Otu(byOtu[i]) != t.Otu(byOtu[i - 1])) {
      groups.emplace_back();
      firstOf.push_back(byOtu[i]);
    }
    groups.back().push_back(byOtu[i]);
  }
  std::vector<int> rank(groups.size());
  std::iota(rank.begin(), rank.end(), 0);
  std::sort(rank.begin(), rank.end(), [&](int a, int b) { return firstOf[a] < firstOf[b]; });
  std::vector<std::vector<int>> ordered;
  ordered.reserve(groups.size());
  for (int g : rank) ordered.push_back(std::move(groups[g]));
  return ordered;
}

// A table that keeps every constraint, to start the trades from: the records'
// own communities when they keep them (the observed table), else, offset by
// offset, each OTU in turn placed in the communities of its offset with the
// most room left (such a greedy table exists exactly when some table does).
// False, the table left empty, when no table keeps the constraints.
bool StartTable(CompositionTable& t, int step, const int* perStep, int nComm, float** records) {
  bool own = true;
  for (int s = 0, k = 0; s < step && own; ++s)
    for (int q = 0; q < perStep[s] && own; ++q, ++k) {
      const int c = static_cast<int>(records[k][1]);
      own = c % step == s && t.Takes(t.Otu(k), c);
      if (own) t.Place(k, c);
    }
  if (own) return true;
  t.Clear();
  std::vector<int> candidates;
  for (int s = 0, first = 0; s < step; first += perStep[s], ++s) {
    OffsetCommunities(s, step, nComm, candidates);
    for (const std::vector<int>& same : RecordsByOtu(t, first, perStep[s])) {
      const std::size_t need = same.size();
      if (need > candidates.size()) {
        t.Clear();
        return false;
      }
      std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(need), candidates.end(),
                        [&](int a, int b) { return t.Room(a) != t.Room(b) ? t.Room(a) > t.Room(b) : a < b; });
      for (std::size_t i = 0; i < need; ++i) {
        if (t.Room(candidates[i]) < 1) {
          t.Clear();
          return false;
        }
        t.Place(same[i], candidates[i]);
      }
    }
  }
  return true;
}

// Puts the records of `stretch` whose OTU `other` holds too first (without
// branches: the test is a coin toss for the processor); returns their count.
int KeepShared(const CompositionTable& t, int* stretch, int n, int other) {
  int kept = 0;
  for (int x = 0; x < n; ++x) {
    const int k = stretch[x];
    const int shared = t.Holds(t.Otu(k), other) ? 1 : 0;
    stretch[x] = stretch[kept];
    stretch[kept] = k;
    kept += shared;
  }
  return kept;
}

// The uniform law over the tables with the start table's counts: with each
// OTU's records exchanging their cells at random (so that values that travel
// with their records are dealt at random), kCompositionTradesPerCommunity x m
// trades per window offset of m >= 2 communities. A trade draws two distinct
// communities a and b of the offset; of the OTUs that only one of them holds,
// a takes a uniform random subset of as many as it held, b the rest (a curveball
// trade: every OTU and every community keeps its number of presences, and the
// chain's stationary law is uniform over the tables with those numbers).
void TradeCommunities(CompositionTable& t, int step, const int* perStep, int nComm, bool shuffleCells) {
  std::vector<int> candidates, cells, members, first(nComm + 1, 0), filled(nComm, 0);
  for (int s = 0, begin = 0; s < step; begin += perStep[s], ++s) {
    const int end = begin + perStep[s];
    if (shuffleCells)
      for (const std::vector<int>& same : RecordsByOtu(t, begin, perStep[s])) t.ShuffleCells(same, cells);
    // The records of each community side by side: a trade rewrites both
    // communities' stretches in place (their lengths never change).
    std::fill(first.begin(), first.end(), 0);
    for (int k = begin; k < end; ++k) ++first[t.Community(k) + 1];
    for (int c = 0; c < nComm; ++c) first[c + 1] += first[c];
    members.assign(static_cast<std::size_t>(perStep[s]), 0);
    std::fill(filled.begin(), filled.end(), 0);
    for (int k = begin; k < end; ++k) {
      const int c = t.Community(k);
      members[first[c] + filled[c]++] = k;
    }
    OffsetCommunities(s, step, nComm, candidates);
    const int m = static_cast<int>(candidates.size());
    if (m < 2) continue;
    const long trades = static_cast<long>(kCompositionTradesPerCommunity) * m;
    for (long q = 0; q < trades; ++q) {
      const int i = RndIntegers(0, m - 1);
      int j = RndIntegers(0, m - 2);
      if (j >= i) ++j;
      const int a = candidates[i], b = candidates[j];
      int* A = members.data() + first[a];
      int* B = members.data() + first[b];
      const int na = first[a + 1] - first[a], nb = first[b + 1] - first[b];
      // Each side's OTUs that the other lacks to the end of its stretch.
      const int ka = KeepShared(t, A, na, b), kb = KeepShared(t, B, nb, a);
      const int onlyA = na - ka, n = onlyA + nb - kb;
      if (onlyA == 0 || onlyA == n) continue;
      // Position p of the pool: a's stretch first, then b's.
      auto slot = [&](int p) -> int& { return p < onlyA ? A[ka + p] : B[kb + p - onlyA]; };
      if (onlyA <= n - onlyA) {
        for (int p = 0; p < onlyA; ++p) std::swap(slot(p), slot(p + RndIntegers(0, n - p - 1)));
      } else {
        for (int p = n - 1; p >= onlyA; --p) std::swap(slot(p), slot(RndIntegers(0, p)));
      }
      for (int x = ka; x < na; ++x)
        if (t.Community(A[x]) != a) t.Move(A[x], a);
      for (int x = kb; x < nb; ++x)
        if (t.Community(B[x]) != b) t.Move(B[x], b);
    }
  }
}

// Whether the records, the richness and the per-offset counts fit the sizes:
// every count non-negative, no more records placed than listed, every
// record's OTU and community in range. *placed: the records placed.
bool CompositionFits(float** records, int nOTU, int nRecords, int nComm, const int* richness, int step,
                     const int* perStep, long* placed) {
  if (nOTU < 0 || nComm < 1 || nRecords < 0 || step < 1) return false;
  for (int c = 0; c < nComm; ++c)
    if (richness[c] < 0) return false;
  long perStepTotal = 0;
  for (int s = 0; s < step; ++s) {
    if (perStep[s] < 0) return false;
    perStepTotal += perStep[s];
  }
  if (perStepTotal > nRecords) return false;
  for (int k = 0; k < nRecords; ++k) {
    const float o = records[k][0], c = records[k][1];
    if (!(o >= 0 && o < nOTU && c >= 0 && c < nComm)) return false;
  }
  *placed = perStepTotal;
  return true;
}

// The draws of the trial placements: a generator of their own (the
// splitmix64 sequence), started from the same state for every table, so that
// a table's law does not depend on the seed of the test and the program's
// generators are left as they stand.
class TrialStream {
 public:
  double operator()() {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;  // 53 bits: below 1
  }

 private:
  std::uint64_t state_ = 20260515;
};

// What the trial placements read of a table whose records fit, in the form
// that every listing of the same table shares: the sizes, the per-offset
// counts, per window offset the communities' richness in decreasing order,
// and the placed records' OTUs numbered 0, 1, ... in the order of their
// first record. A placement reads a community only through its richness and
// the OTUs it has received, and an OTU only through its records, so it makes
// the same placements, dead ends included, on the table in this form as on
// the table listed in any order of its communities (communities of equal
// richness are alike to it: no further rule orders them) or under any
// numbering of its OTUs. The order of the records stays: the placement's own
// law depends on it.
struct TrialTable {
  TrialTable(float** records, int nOTU, int placed, int nComm, const int* richness, int step, const int* perStep)
      : nComm(nComm), step(step), perStep(perStep, perStep + step), richness(richness, richness + nComm),
        otus(static_cast<std::size_t>(placed)) {
    std::vector<int> offset;
    for (int s = 0; s < step; ++s) {
      offset.clear();
      for (int c = s; c < nComm; c += step) offset.push_back(richness[c]);
      std::sort(offset.begin(), offset.end(), std::greater<int>());
      for (std::size_t i = 0; i < offset.size(); ++i) this->richness[s + static_cast<int>(i) * step] = offset[i];
    }
    std::vector<int> number(static_cast<std::size_t>(nOTU), -1);
    for (int k = 0; k < placed; ++k) {
      int& n = number[static_cast<int>(records[k][0])];
      if (n < 0) n = nOTUs++;
      otus[k] = n;
    }
  }
  bool operator==(const TrialTable&) const = default;

  int nComm, step;
  std::vector<int> perStep, richness, otus;
  int nOTUs = 0;
};

// The number of the kCompositionTrials trial placements of t that meet no
// dead end, on the trial stream; with decide it stops as soon as the law
// they choose is known (the count then decides as the full one does).
int TrialSuccesses(const TrialTable& t, bool decide) {
  CompositionTable table(t.otus, t.nOTUs, t.nComm, t.richness.data(), true);
  TrialStream stream;
  int successes = 0;
  for (int trial = 1; trial <= kCompositionTrials; ++trial) {
    if (PlaceRecordsAtRandom(table, t.step, t.perStep.data(), t.nComm, stream)) ++successes;
    if (decide && (successes >= kCompositionTrialSuccesses ||
                   trial - successes > kCompositionTrials - kCompositionTrialSuccesses))
      break;
    table.Clear();
  }
  return successes;
}

// The laws of the last tables met, so that a caller that keeps no diagnosis
// from one random set to the next (calling the routine one set at a time)
// makes a table's trial placements once. A table is known by every number
// its law depends on (its trial form), compared in full.
class LawMemory {
 public:
  CompositionLaw LawOf(const TrialTable& t) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const Entry& e : entries_)
        if (e.table == t) return e.law;
    }
    const CompositionLaw law = CompositionLawOfTrials(TrialSuccesses(t, true));
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() < kEntries)
      entries_.push_back({t, law});
    else
      entries_[next_++ % kEntries] = {t, law};
    return law;
  }

 private:
  struct Entry {
    TrialTable table;
    CompositionLaw law;
  };
  static constexpr std::size_t kEntries = 4;
  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
};

LawMemory& RememberedLaws() {
  static LawMemory memory;
  return memory;
}

}  // namespace

const char* const kCompositionRichness = "the communities' richness cannot take every presence";
const char* const kCompositionDistinct =
    "no table keeps every community's richness with each OTU at most once in a community";
const char* const kCompositionNoEnd = "the random placement met a dead end in 1000000 restarts in a row";

CompositionLaw CompositionLawOf(float** records, int nOTU, int nRecords, int nComm, const int* richness, int step,
                                const int* perStep, int keepRichness) {
  long placed = 0;
  if (!CompositionFits(records, nOTU, nRecords, nComm, richness, step, perStep, &placed))
    return CompositionLaw::kUndecided;
  if (keepRichness != 1) return CompositionLaw::kPlacement;
  const TrialTable t(records, nOTU, static_cast<int>(placed), nComm, richness, step, perStep);
  return CompositionLawOfTrials(TrialSuccesses(t, true));
}

int CompositionTrialSuccesses(float** records, int nOTU, int nRecords, int nComm, const int* richness, int step,
                              const int* perStep) {
  long placed = 0;
  if (!CompositionFits(records, nOTU, nRecords, nComm, richness, step, perStep, &placed)) return -1;
  return TrialSuccesses(TrialTable(records, nOTU, static_cast<int>(placed), nComm, richness, step, perStep), false);
}

CompositionLaw CompositionLawOfTrials(int successes) {
  return successes >= kCompositionTrialSuccesses ? CompositionLaw::kPlacement : CompositionLaw::kUniformTables;
}

int RndCompositionGeneral(float** out, float** records, int nOTU, int nRecords, int nComm, const int* richness,
                          int step, const int* perStep, int keepRichness, int keepTotal,
                          RandomCompositionDiagnosis* diagnosis) {
  RandomCompositionDiagnosis local;
  RandomCompositionDiagnosis& why = diagnosis ? *diagnosis : local;
  why.constraint = nullptr;
  why.restarts = 0;
  if (nOTU < 0 || nComm < 1 || nRecords < 0 || step < 1) return 0;
  for (int i = 0; i < nOTU; ++i) std::fill(out[i], out[i] + nComm, 0.0f);
  long perStepTotal = 0;
  if (!CompositionFits(records, nOTU, nRecords, nComm, richness, step, perStep, &perStepTotal)) return 0;
  long totalRichness = 0;
  for (int c = 0; c < nComm; ++c) totalRichness += richness[c];
  for (int s = 0; s < step; ++s) {
    long room = 0;
    for (int c = s; c < nComm; c += step) room += richness[c];
    if (perStep[s] > 0 && room < perStep[s]) {  // no offset beyond the communities has room
      why.constraint = kCompositionRichness;
      return 0;
    }
  }
  // Per community the values it deals out (keepTotal 1), in permuted order.
  std::vector<int> start(nComm + 1, 0);
  std::vector<float> values;
  if (keepTotal == 1) {
    for (int c = 0; c < nComm; ++c) start[c + 1] = start[c] + richness[c];
    values.assign(static_cast<std::size_t>(totalRichness), 0.0f);
    std::vector<int> seen(nComm, 0);
    std::vector<std::vector<int>> lists(nComm);
    for (int c = 0; c < nComm; ++c) {
      lists[c].resize(richness[c] > 0 ? richness[c] : 1);
      RndList(richness[c], lists[c].data());
    }
    for (int k = 0; k < nRecords; ++k) {
      const int c = static_cast<int>(records[k][1]);
      if (seen[c] >= richness[c]) {  // more records than the community's richness
        why.constraint = kCompositionRichness;
        return 0;
      }
      values[start[c] + lists[c][seen[c]] - 1] = records[k][2];
      ++seen[c];
    }
  }
  // The law: with keepRichness 0 a record always finds room, so no dead end
  // occurs; else the table's own (the trial placements, made once per table).
  const int placed = static_cast<int>(perStepTotal);
  if (keepRichness != 1)
    why.law = CompositionLaw::kPlacement;
  else if (why.law == CompositionLaw::kUndecided)
    why.law = RememberedLaws().LawOf(TrialTable(records, nOTU, placed, nComm, richness, step, perStep));
  CompositionTable table(records, nOTU, placed, nComm, richness, keepRichness == 1);
  if (why.law == CompositionLaw::kPlacement) {
    // Random placement from the program's generator, restarted after each
    // dead end.
    while (!PlaceRecordsAtRandom(table, step, perStep, nComm, UniformBelowOne)) {
      table.Clear();
      if (why.restarts == 0) {  // can any table keep the constraints?
        const bool exists = StartTable(table, step, perStep, nComm, records);
        table.Clear();
        if (!exists) {
          why.constraint = kCompositionDistinct;
          return 0;
        }
      }
      if (++why.restarts >= kCompositionRestartLimit) {
        why.constraint = kCompositionNoEnd;
        return 0;
      }
    }
  } else {
    if (!StartTable(table, step, perStep, nComm, records)) {
      why.constraint = kCompositionDistinct;
      return 0;
    }
    TradeCommunities(table, step, perStep, nComm, keepTotal != 1);
  }
  // The values, record by record.
  std::vector<int> dealt(nComm, 0);
  for (int r = 0; r < placed; ++r) {
    const int c = table.Community(r);
    out[table.Otu(r)][c] += keepTotal == 1 ? values[start[c] + dealt[c]++] : records[r][2];
  }
  return 1;
}

void RndRelLocationData(int nRows, int nCols, float** out, float** in, int step) {
  if (nRows < 1 || nCols < 1 || step < 1) return;
  OwnedMatrix<float> source(nRows, nCols);
  for (int i = 0; i < nRows; ++i) std::copy(in[i], in[i] + nCols, source[i]);
  std::vector<int> cls, perm(nCols);
  for (int s = 0; s < step && s < nCols; ++s) {
    cls.clear();
    for (int c = s; c < nCols; c += step) cls.push_back(c);
    const int m = static_cast<int>(cls.size());
    RndList(m, perm.data());
    for (int k = 0; k < m; ++k)
      for (int i = 0; i < nRows; ++i) out[i][cls[k]] = source[i][cls[perm[k] - 1]];
  }
}

bool RndTaxon(const CodeStrings& codes, CodeStrings& rndCodes, int** list, int n, int nch, const int* randomized,
              int dependency) {
  if (n < 1) return true;
  if (static_cast<int>(codes.size()) < n || static_cast<int>(rndCodes.size()) < n) return false;
  for (int k = 0; k < n; ++k)
    if (static_cast<int>(codes[k].size()) < 2 * nch || static_cast<int>(rndCodes[k].size()) < 2 * nch) return false;
  std::vector<char> used(static_cast<std::size_t>(n) + 1);
  for (int t = 0; t < nch; ++t) {
    if (randomized[t] != 1) continue;
    std::fill(used.begin(), used.end(), 0);
    if (dependency != 0)
      for (int k = 0; k < n; ++k)
        if (list[k][t] >= 1 && list[k][t] <= n) used[list[k][t]] = 1;
    for (int k = 0; k < n; ++k) {
      int d = list[k][t];
      if (dependency == 0 || !(d >= 1 && d <= n)) {
        do d = static_cast<int>(std::ceil(UniformClosed() * n));
        while (d == 0 || used[d]);
        used[d] = 1;
        list[k][t] = d;
      }
      rndCodes[k][2 * t] = codes[d - 1][2 * t];
      rndCodes[k][2 * t + 1] = codes[d - 1][2 * t + 1];
    }
  }
  return true;
}

void RndComposition(const CodeStrings& src, CodeStrings& dst, int n) {
  if (n < 1) return;
  std::vector<int> p(n);
  RndList(n, p.data());
  for (int k = 0; k < n; ++k) dst[k] = src[p[k] - 1];
}

bool RndCompositionSMW(const CodeStrings& src, CodeStrings& dst, int n, int nBlocks, const int* sizes) {
  long total = 0;
  for (int b = 0; b < nBlocks; ++b) {
    if (sizes[b] < 0) return false;
    total += sizes[b];
  }
  if (total > n) return false;
  std::vector<int> p(n > 0 ? n : 1);
  int first = 0;
  for (int b = 0; b < nBlocks; ++b) {
    RndList(sizes[b], p.data());
    for (int k = 0; k < sizes[b]; ++k) dst[first + k] = src[first + p[k] - 1];
    first += sizes[b];
  }
  return true;
}

void RndCompositionSMWNew(float** in, float** out, int rows, int cols, int step, int restricted, const int* limits) {
  if (rows < 1 || cols < 1 || step < 1) return;
  std::vector<int> placed(cols, 0), cls, perm(cols);
  for (int s = 0; s < step && s < cols; ++s) {
    cls.clear();
    for (int c = s; c < cols; c += step) cls.push_back(c);
    const int m = static_cast<int>(cls.size());
    for (int r = 0; r < rows; ++r) {
      RndList(m, perm.data());
      for (int k = 0; k < m; ++k) {
        const int target = cls[k];
        if (restricted == 1) {
          int redraws = 0;
          while (in[r][cls[perm[k] - 1]] > 0 && placed[target] == limits[target]) {
            if (m - k < 2) {
              std::printf("ERROR!!!");
              break;
            }
            RndListPartial(m - k, perm.data() + k);
            if (++redraws == 1001) {
              std::printf("ERROR!!!");
              break;
            }
          }
        }
        out[r][target] = in[r][cls[perm[k] - 1]];
        ++placed[target];
      }
    }
  }
}

namespace {

// Places src[first..first+count-1] into the empty slots first..first+count-1.
bool PlaceRestricted(const CodeStrings& src, CodeStrings& dst, int** pairs, int nA, int nB, int first, int count,
                     std::vector<char>& received) {
  std::vector<char> empty(count, 1);
  for (int k = 0; k < count; ++k) {
    const int otu = pairs[first + k][0];
    bool placed = false;
    for (long tries = 0; tries < 100L * count && !placed; ++tries) {
      const int d = static_cast<int>(std::ceil(UniformClosed() * count)) - 1;
      if (d < 0 || !empty[d]) continue;
      const int comm = pairs[first + d][1];
      char& flag = received[static_cast<std::size_t>(otu) * nB + comm];
      if (flag) continue;
      flag = 1;
      empty[d] = 0;
      dst[first + d] = src[first + k];
      placed = true;
    }
    if (!placed) return false;
  }
  (void)nA;
  return true;
}

bool PairsInRange(int** pairs, int n, int nA, int nB) {
  for (int k = 0; k < n; ++k)
    if (pairs[k][0] < 0 || pairs[k][0] >= nA || pairs[k][1] < 0 || pairs[k][1] >= nB) return false;
  return true;
}

}  // namespace

bool RndCompositionRestricted(const CodeStrings& src, CodeStrings& dst, int** pairs, int nA, int n, int nB) {
  if (n < 1) return true;
  if (nA < 1 || nB < 1 || !PairsInRange(pairs, n, nA, nB)) return false;
  for (int k = 0; k < n; ++k) dst[k].clear();
  std::vector<char> received(static_cast<std::size_t>(nA) * nB, 0);
  return PlaceRestricted(src, dst, pairs, nA, nB, 0, n, received);
}

bool RndCompositionRestrictedSMW(const CodeStrings& src, CodeStrings& dst, int** pairs, int nA, int nB, int nBlocks,
                                 const int* sizes) {
  int n = 0;
  for (int b = 0; b < nBlocks; ++b) {
    if (sizes[b] < 0) return false;
    n += sizes[b];
  }
  if (n > static_cast<int>(src.size()) || n > static_cast<int>(dst.size())) return false;
  if (n < 1) return true;
  if (nA < 1 || nB < 1 || !PairsInRange(pairs, n, nA, nB)) return false;
  for (int k = 0; k < n; ++k) dst[k].clear();
  std::vector<char> received(static_cast<std::size_t>(nA) * nB, 0);
  int first = 0;
  for (int b = 0; b < nBlocks; ++b) {
    if (!PlaceRestricted(src, dst, pairs, nA, nB, first, sizes[b], received)) return false;
    first += sizes[b];
  }
  return true;
}

void RndPartition(const int* a, int* aOut, const int* b, int* bOut, int n) {
  if (n < 1) return;
  std::vector<int> p(n);
  RndList(n, p.data());
  for (int k = 0; k < n; ++k) {
    aOut[k] = a[p[k] - 1];
    bOut[k] = b[p[k] - 1];
  }
}

namespace {

void ReorderUpper(double*** in, double*** out, int n, int levels, const int* p, int offset) {
  for (int l = 0; l < levels; ++l)
    for (int i = 0; i < n; ++i)
      for (int j = i + offset; j < n; ++j) {
        const int a = std::min(p[i], p[j]) - 1, b = std::max(p[i], p[j]) - 1;
        out[l][i][j] = in[l][a][b];
      }
}

}  // namespace

void RndPartitionManova(int n, int nBlocks, const int* a, const int* b, int** c, double*** in, double*** out,
                        int levels) {
  if (n < 1) return;
  std::vector<int> p(n);
  std::iota(p.begin(), p.end(), 1);
  if (nBlocks == 1) RndList(n, p.data());
  else RndListNested(n, nBlocks, b, a, nullptr, c, p.data());
  for (int i = 0; i < n; ++i)
    if (p[i] < 1 || p[i] > n) return;
  ReorderUpper(in, out, n, levels, p.data(), 1);
}

void RndRelLocation(double*** in, double*** out, int n, int levels) {
  if (n < 1) return;
  std::vector<int> p(n);
  RndList(n, p.data());
  ReorderUpper(in, out, n, levels, p.data(), 0);
}

bool CreateData(int n, int* nOut, int window, int shift, float** pooled, double** dist, float** records) {
  constexpr int kCols = 100;
  if (n < 1 || window < 1 || window > kCols) return false;
  OwnedMatrix<float> data(n, kCols);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < kCols; ++j) {
      float v = static_cast<float>(UniformClosed() * 20);
      if (j >= 33 && j <= 65) v += static_cast<float>(shift);
      if (j >= 66) v += static_cast<float>(2 * shift);
      data[i][j] = v;
    }
  SplitMovingWinPool(n, kCols, data.get(), pooled, window, nOut, false);
  OwnedMatrix<float> columns(*nOut, n);
  TransposeMatrix(n, *nOut, pooled, columns.get());
  EucliDistSq(*nOut, n, columns.get(), dist);
  int k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < kCols; ++j) {
      pooled[i][j] = data[i][j];
      if (data[i][j] > 0) records[k++][2] = data[i][j];
    }
  return true;
}

long CheckPresenceCounts(int nOTU, int nComm, float** W, const int* richness, const std::string& dataFile) {
  long total = 0;
  for (int c = 0; c < nComm; ++c) {
    int present = 0;
    for (int i = 0; i < nOTU; ++i) present += W[i][c] > 0;
    if (richness[c] != present) {
      std::fprintf(stderr, "\nfile %s ", dataFile.c_str());
      std::putchar(7);
      std::fflush(stdout);
      RaiseRecovery(kRecoverEndOfFile);
    }
    total += present;
  }
  return total;
}

std::string CompositionLawReport(CompositionLaw law, long restarts) {
  char line[320];
  if (law == CompositionLaw::kUniformTables)
    std::snprintf(line, sizeof line,
                  "Random compositions: uniform over the tables that keep every OTU's and every community's "
                  "number of presences (fewer than %d of %d trial placements, the same for every seed, met no "
                  "dead end; each table made by %d curveball trades per community from the observed one)\n",
                  kCompositionTrialSuccesses, kCompositionTrials, kCompositionTradesPerCommunity);
  else if (restarts > 0)
    std::snprintf(line, sizeof line,
                  "Random compositions: random placement, restarted after each dead end (%ld restarts)\n", restarts);
  else
    return "";
  return line;
}
