#include "groups/null_models.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// The placement of the presence records of one random composition: where[k]
// is record k's community; with keepRichness 1 held[o][c] says whether OTU o
// is in community c (an OTU at most once per community).
class CompositionPlacement {
 public:
  CompositionPlacement(float** records, int nOTU, int nComm, const int* richness, bool distinct)
      : records_(records), nComm_(nComm), richness_(richness), distinct_(distinct),
        held_(distinct ? static_cast<std::size_t>(nOTU) * static_cast<std::size_t>(nComm) : 0, 0),
        received_(nComm, 0), from_(nComm), via_(nComm) {}

  int Otu(int k) const { return static_cast<int>(records_[k][0]); }
  bool Holds(int o, int c) const { return distinct_ && held_[Cell(o, c)] != 0; }
  bool Takes(int o, int c) const { return received_[c] < richness_[c] && !Holds(o, c); }
  void Place(int k, int c) {
    where_.push_back(c);
    Enter(Otu(k), c);
  }
  int Community(int k) const { return where_[k]; }

  // No candidate takes record k's OTU o, although the candidates have room
  // for it: a breadth-first search for a chain of moves of placed records
  // (o into c1, an OTU p1 of c1 into c2, ..., the last into a community with
  // room) keeps every count and places k. False when no chain exists: then
  // no table with the placed records and this one keeps the constraints.
  bool PlaceByMoves(int k, const std::vector<int>& candidates, std::vector<std::vector<int>>& members) {
    const int o = Otu(k);
    std::fill(from_.begin(), from_.end(), -2);
    std::vector<int> queue;
    for (int c : candidates)
      if (!Holds(o, c)) from_[c] = -1, queue.push_back(c);
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int c = queue[head];
      if (received_[c] < richness_[c]) return Apply(k, c, members);
      for (int r : members[c]) {
        const int p = Otu(r);
        for (int e : candidates)
          if (from_[e] == -2 && !Holds(p, e)) {
            from_[e] = c;
            via_[e] = r;
            queue.push_back(e);
          }
      }
    }
    return false;
  }

 private:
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
  bool Apply(int k, int e, std::vector<std::vector<int>>& members) {
    while (from_[e] >= 0) {
      const int c = from_[e], r = via_[e];
      Leave(Otu(r), c);
      Enter(Otu(r), e);
      where_[r] = e;
      auto& m = members[c];
      m.erase(std::find(m.begin(), m.end(), r));
      members[e].push_back(r);
      e = c;
    }
    Place(k, e);
    members[e].push_back(k);
    return true;
  }

  float** records_;
  int nComm_;
  const int* richness_;
  bool distinct_;
  std::vector<char> held_;
  std::vector<int> received_, where_, from_, via_;
};

}  // namespace

const char* const kCompositionRichness = "the communities' richness cannot take every presence";
const char* const kCompositionDistinct =
    "no table keeps every community's richness with each OTU at most once in a community";

int RndCompositionGeneral(float** out, float** records, int nOTU, int nRecords, int nComm, const int* richness,
                          int step, const int* perStep, int keepRichness, int keepTotal,
                          RandomCompositionDiagnosis* diagnosis) {
  RandomCompositionDiagnosis local;
  RandomCompositionDiagnosis& why = diagnosis ? *diagnosis : local;
  why = {};
  if (nOTU < 0 || nComm < 1 || nRecords < 0 || step < 1) return 0;
  for (int i = 0; i < nOTU; ++i) std::fill(out[i], out[i] + nComm, 0.0f);
  long totalRichness = 0;
  for (int c = 0; c < nComm; ++c) {
    if (richness[c] < 0) return 0;
    totalRichness += richness[c];
  }
  long perStepTotal = 0;
  for (int s = 0; s < step; ++s) {
    if (perStep[s] < 0) return 0;
    perStepTotal += perStep[s];
  }
  if (perStepTotal > nRecords) return 0;
  for (int k = 0; k < nRecords; ++k) {
    const float o = records[k][0], c = records[k][1];
    if (!(o >= 0 && o < nOTU && c >= 0 && c < nComm)) return 0;
  }
  // Per community the values it deals out (keepTotal 1), in permuted order.
  std::vector<int> start(nComm + 1, 0);
  std::vector<float> values;
  if (keepTotal == 1) {
    for (int c = 0; c < nComm; ++c) start[c + 1] = start[c] + richness[c];
    values.assign(static_cast<std::size_t>(totalRichness), 0.0f);
    std::vector<int> seen(nComm, 0), perm;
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
  // Each record goes to a community drawn at random among the candidates of
  // its offset, drawn again while the community cannot take it; after
  // 10 x nComm refusals it is drawn among those that can, and when none can,
  // placed records are moved to make room (PlaceByMoves).
  CompositionPlacement placed(records, nOTU, nComm, richness, keepRichness == 1);
  std::vector<std::vector<int>> members(keepRichness == 1 ? nComm : 0);
  std::vector<int> candidates, open;
  candidates.reserve(nComm);
  int k = 0;
  for (int s = 0; s < step; ++s) {
    candidates.clear();
    for (int c = s; c < nComm; c += step) candidates.push_back(c);
    const int m = static_cast<int>(candidates.size());
    long room = 0;
    for (int c : candidates) room += richness[c];
    if (perStep[s] > 0 && (m < 1 || room < perStep[s])) {
      why.constraint = kCompositionRichness;
      return 0;
    }
    for (int q = 0; q < perStep[s]; ++q, ++k) {
      const int otu = placed.Otu(k);
      int chosen = -1;
      for (int rejections = 0; rejections <= 10 * nComm; ++rejections) {
        const int c = candidates[static_cast<int>(UniformBelowOne() * m)];
        if (placed.Takes(otu, c)) {
          chosen = c;
          break;
        }
      }
      if (chosen < 0) {
        open.clear();
        for (int c : candidates)
          if (placed.Takes(otu, c)) open.push_back(c);
        if (!open.empty()) chosen = open[static_cast<int>(UniformBelowOne() * static_cast<double>(open.size()))];
      }
      if (chosen >= 0) {
        placed.Place(k, chosen);
        if (keepRichness == 1) members[chosen].push_back(k);
        continue;
      }
      if (keepRichness != 1) {  // every community of the offset is full
        why.constraint = kCompositionRichness;
        return 0;
      }
      ++why.moves;
      if (!placed.PlaceByMoves(k, candidates, members)) {
        why.constraint = kCompositionDistinct;
        return 0;
      }
    }
  }
  // The values, record by record in the order of placement.
  std::vector<int> dealt(nComm, 0);
  for (int r = 0; r < k; ++r) {
    const int c = placed.Community(r);
    out[placed.Otu(r)][c] += keepTotal == 1 ? values[start[c] + dealt[c]++] : records[r][2];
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
