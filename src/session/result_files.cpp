/*
 * Reads the result files that analyses leave beside the session files, each through a
 * DataFileReader from OpenDataFile. Every reader calls CheckFits with the counts it is about to
 * read before its loops. Resemblance files hold n(n+1)/2 values per level (an upper triangle with
 * its diagonal), and their readers either mirror each value or keep only the cells they need.
 * ReadScatterScores fills nested vectors, and View then builds pointer tables into them for the
 * chart routines.
 */
#include "session/result_files.hpp"

#include <algorithm>
#include <limits>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/progress.hpp"
#include "base/data_file_reader.hpp"
#include "session/globals.hpp"

void ReadResemblance(int selector, bool lowerOnly) {
  // Only selectors 1 to 3 name a file; any other leaves name null, and the next line throws.
  const std::string* name = selector == 1 ? &whichNRese : selector == 2 ? &whichPRese : selector == 3 ? &whichProbN
                                                                                                      : nullptr;
  if (!name) throw std::invalid_argument("ReadResemblance: file selector outside 1..3");
  // When not hierarchical there is exactly one level, whatever nlev is. A negative nlev gives zero
  // levels, so nothing is read.
  const int levels = isHierarchical == 0 ? 1 : std::max(nlev, 0);
  const int n = ncsm;
  // The size check is skipped when there are no levels or no communities, because then nothing is
  // stored.
  if (levels > 0 && n > 0 && (rese.extent1() < levels || rese.extent2() < n || rese.extent3() < n))
    throw std::invalid_argument("ReadResemblance: the resemblance cube is smaller than the file");

  DataFileReader f = OpenDataFile(*name, volumeName);
  // Computed in 64 bits so that a large n does not overflow int. For example, n = 4 gives 10
  // values per level.
  const std::int64_t perLevel = static_cast<std::int64_t>(n) * (n + 1) / 2;
  f.CheckFits(levels, perLevel);
  for (int l = 0; l < levels; ++l) {
    double** r = rese[l];
    for (int i = 0; i < n; ++i) {
      HandleEventInfoWhere("ReadResemblance");
      for (int j = i; j < n; ++j) {
        const double v = f.Double();
        // The lower cell is always written; with lowerOnly, the upper cell keeps what it held.
        r[j][i] = v;
        if (!lowerOnly) r[i][j] = v;
      }
    }
  }
}

OrdinationScores ReadOrdinationScores(const std::string& name, const std::string& prefix, int levels, int ncsm,
                                      bool hasCorrelations, const int* typeCounts) {
  OrdinationScores out;
  const int nLevels = std::max(levels, 0);
  const int n = std::max(ncsm, 0);
  DataFileReader f = OpenDataFile(name, prefix);
  out.axes.resize(nLevels);
  // All the axis counts come first, before any scores, and each must lie in 0..n.
  for (int l = 0; l < nLevels; ++l) out.axes[l] = f.Int(0, n);
  out.scores.resize(nLevels);
  for (int l = 0; l < nLevels; ++l) {
    // When there are no correlations or typeCounts is null, nothing is passed over. A negative
    // count is refused on the next line.
    const int skip = hasCorrelations && typeCounts ? typeCounts[l] : 0;
    if (skip < 0) f.Fail();
    f.CheckFits(out.axes[l], static_cast<std::int64_t>(n) + skip);
    out.scores[l].assign(out.axes[l], std::vector<double>(n));
    for (int a = 0; a < out.axes[l]; ++a) {
      for (int i = 0; i < n; ++i) out.scores[l][a][i] = f.Double();
      // Passed-over values are still read as numbers, so text there fails as well.
      for (int k = 0; k < skip; ++k) f.Double();
    }
  }
  return out;
}

// The pointers stay valid only while scores and axisRows are left unresized. Each block gets
// axesAllocated pointers, including the zero rows of axes that were not read.
double*** ScatterScores::View() {
  axisRows.assign(scores.size(), {});
  blockRows.assign(scores.size(), nullptr);
  for (std::size_t b = 0; b < scores.size(); ++b) {
    for (auto& row : scores[b]) axisRows[b].push_back(row.data());
    blockRows[b] = axisRows[b].data();
  }
  return blockRows.data();
}

ScatterScores ReadScatterScores(const std::string& name, const std::string& prefix, int blocks, int rowWidth,
                                const std::vector<int>& rowLength) {
  if (blocks < 1 || rowWidth < 1) throw std::invalid_argument("ReadScatterScores: no block or no point");
  if (!rowLength.empty() && static_cast<int>(rowLength.size()) < blocks)
    throw std::invalid_argument("ReadScatterScores: one row length per block expected");
  for (int length : rowLength)
    if (length < 0 || length > rowWidth) throw std::invalid_argument("ReadScatterScores: row longer than its width");
  ScatterScores out;
  DataFileReader f = OpenDataFile(name, prefix);
  out.rank.resize(blocks);
  int smallest = 0, largest = 0;
  for (int b = 0; b < blocks; ++b) {
    out.rank[b] = f.Int(0, rowWidth);
    // Blocks with no axis are ignored. For example, ranks {0, 1, 3} give smallest 1, so minRank is
    // 2 and axesAllocated is 3; ranks {0, 0} give minRank 0 and axesAllocated 2.
    if (out.rank[b] >= 1 && (smallest == 0 || out.rank[b] < smallest)) smallest = out.rank[b];
    largest = std::max(largest, out.rank[b]);
  }
  out.minRank = smallest == 1 ? 2 : smallest;
  out.axesAllocated = std::max(2, largest);
  out.scores.assign(blocks, std::vector<std::vector<double>>(out.axesAllocated, std::vector<double>(rowWidth, 0.0)));
  for (int b = 0; b < blocks; ++b) {
    // Points after `length` in each row keep the zero they were filled with.
    const int length = rowLength.empty() ? rowWidth : rowLength[b];
    f.CheckFits(out.rank[b], length);
    for (int a = 0; a < out.rank[b]; ++a) {
      HandleEventInfoWhere("ReadingScores");
      for (int i = 0; i < length; ++i) out.scores[b][a][i] = f.Double();
    }
  }
  return out;
}

EnvRankingProfile ReadEnvRankingHead(DataFileReader& f) {
  EnvRankingProfile out;
  out.levels = f.Int(1, std::numeric_limits<int>::max());
  return out;
}

void ReadEnvRankingLevels(DataFileReader& f, int nenv, EnvRankingProfile& out) {
  if (nenv < 0) throw std::invalid_argument("ReadEnvRankingProfile: negative variable count");
  constexpr std::size_t kLabelLimit = 10;
  out.values.assign(nenv, 0.0);
  out.labels.assign(nenv, std::string());
  f.CheckFits(2LL * out.level, nenv);
  // Each block overwrites the one before, so the values of block `level` are what remain.
  for (int l = 0; l < out.level; ++l)
    for (int v = 0; v < nenv; ++v) out.values[v] = f.DoubleOrNan();  // "nan": a step without a best
  for (int l = 0; l < out.level; ++l)
    for (int v = 0; v < nenv; ++v) out.labels[v] = std::string(f.Word(kLabelLimit));
}

namespace {

long long Pairs(long long n) { return n * (n - 1) / 2; }

// The 0-based position of pair (i, m), 1 <= i < m <= n, in the order
// (1, 2), (1, 3), ..., (1, n), (2, 3), ...
long long PairIndex(long long i, long long m, long long n) { return (i - 1) * n - i * (i - 1) / 2 + (m - i - 1); }

}  // namespace

// Worked example: source 2, levelsPerBlock 3, level 2, nGroups 4 and pair (3, 1). The pair is
// ordered to (1, 3), before is 3, (2 − 1) × Pairs(4) is 6, and PairIndex(1, 3, 4) is 1, so the
// index is 10.
long long HistogramRecordIndex(const HistogramRequest& r) {
  if (r.levelsPerBlock < 1 || r.level < 1 || r.level > r.levelsPerBlock)
    throw std::invalid_argument("ReadHistogramRecord: level out of range");
  if (r.source == 1) return r.level - 1;
  if (r.source != 2 && r.source != 3) throw std::invalid_argument("ReadHistogramRecord: source outside 1..3");
  const long long n = r.source == 2 ? r.nGroups : r.ncsm;
  long long i = std::min(r.pair[0], r.pair[1]), m = std::max(r.pair[0], r.pair[1]);
  if (i < 1 || i == m || m > n) throw std::invalid_argument("ReadHistogramRecord: no such pair");
  // Only source 2 follows the whole-group block; source 3 counts from the file's first record.
  const long long before = r.source == 2 ? r.levelsPerBlock : 0;
  return before + (r.level - 1) * Pairs(n) + PairIndex(i, m, n);
}

HistogramRecord ReadHistogramRecord(const std::string& name, const std::string& prefix, const HistogramRequest& r) {
  const long long index = HistogramRecordIndex(r);
  DataFileReader f = OpenDataFile(name, prefix);
  HistogramRecord out;
  // Records are 2k + 4 numbers: k must leave room for at least one.
  out.classes = f.Int(1, (std::numeric_limits<int>::max() - 4) / 2);
  // For example, k = 5 gives 14 numbers per record.
  const long long perRecord = 2LL * out.classes + 4;
  // index + 1 records must fit, because the requested record is read whole.
  f.CheckFits(index + 1, perRecord);
  constexpr std::size_t kNumberLimit = 64;
  // Records before the requested one are read as words of up to 64 bytes and never converted.
  for (long long skip = index * perRecord; skip > 0; --skip) f.Word(kNumberLimit);
  out.freq.resize(out.classes);
  // Frequencies are counts written "%d": one outside 0..INT_MAX is no count
  // (and could not be converted).
  for (int c = 0; c < out.classes; ++c) {
    const double v = f.Double();
    // A NaN also fails here, since both comparisons are false for it.
    if (!(v >= 0 && v <= std::numeric_limits<int>::max())) f.Fail();
    out.freq[c] = static_cast<int>(v);
  }
  out.values.resize(out.classes + 4);
  for (double& v : out.values) v = f.Double();
  return out;
}

void CheckTypeResemblanceLevel(int level, int nch, int types, const std::string& trackName) {
  if (level >= 1 && level <= nch && types >= 1) return;
  // Refused through FailReading with no open file, naming the track file.
  std::FILE* none = nullptr;
  FailReading(none, trackName);
}

std::vector<std::vector<double>> ReadTypeResemblance(const std::string& name, const std::string& prefix, int n) {
  if (n < 1) throw std::invalid_argument("ReadTypeResemblance: no types");
  DataFileReader f = OpenDataFile(name, prefix);
  f.CheckFits(static_cast<std::int64_t>(n) * (n + 1) / 2);
  std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) {
    HandleEventInfoWhere("ReadResemblance");
    // Both cells are written, so the matrix comes out symmetric.
    for (int j = i; j < n; ++j) m[i][j] = m[j][i] = f.Double();
  }
  return m;
}

std::vector<double> ReadResemblanceProfile(const std::string& name, const std::string& prefix, int ncsm, int levels,
                                           int level, int step) {
  if (ncsm < 1 || levels < 1 || level < 1 || level > levels || step < 1)
    throw std::invalid_argument("ReadResemblanceProfile: level or step out of range");
  std::vector<double> points(ncsm, 0.0);
  DataFileReader f = OpenDataFile(name, prefix);
  const std::int64_t perLevel = static_cast<std::int64_t>(ncsm) * (ncsm + 1) / 2;
  f.CheckFits(levels, perLevel);
  // Every level is read through to the end, so the file must hold all the levels even when an
  // early one is wanted.
  for (int l = 0; l < levels; ++l)
    for (int i = 0; i < ncsm; ++i) {
      HandleEventInfoWhere("ReadResemblance");
      for (int j = i; j < ncsm; ++j) {
        const double v = f.Double();
        // Worked example: step 2 and ncsm 5 set points 0 to 2 from columns 2 to 4, while points 3
        // and 4 stay 0. The widening keeps i + step from overflowing.
        if (l == level - 1 && j == i + static_cast<long long>(step)) points[i] = v;
      }
    }
  return points;
}
