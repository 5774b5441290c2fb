// Readers of the result files that the analyses leave beside the session
// files, for the analyses that use them again.
//
// Community-resemblance files (NRe, PRe, probabilities of nominal
// resemblances): white-space separated real numbers; for each level in turn
// the upper triangle of the ncsm x ncsm matrix with its diagonal, row by row
// (row i holds columns i..ncsm-1). Levels and rows are 0-based.
#pragma once

#include <string>
#include <vector>

#include "base/data_file_reader.hpp"

// Reads the community-resemblance file named by `selector` (1 whichNRese,
// 2 whichPRese, 3 whichProbN) into the session cube `rese`, which the caller
// has allocated with at least nlev levels of ncsm x ncsm. Levels 0..nlev-1
// are read when isHierarchical is 1, level 0 alone otherwise (whatever nlev). Each value
// goes to rese[l][i][j] and its mirror rese[l][j][i]; with lowerOnly to
// rese[l][j][i] alone (the upper cells are left as they were).
// A file that cannot be opened: recovery code 4. A file too short for its
// levels, or a value that is not a number: code 2 naming the file.
// A selector outside 1..3 or a cube smaller than that: std::invalid_argument.
void ReadResemblance(int selector, bool lowerOnly);

// Community ordination scores file (session name followed by "Sco.txt"):
// the number of axes of each level, then per level and axis the scores of
// the ncsm communities; when the file holds the correlations of the axes
// with the types (hasCorrelations), each axis is followed by typeCounts[l]
// values, which are passed over. Levels 0..levels-1.
struct OrdinationScores {
  std::vector<int> axes;                                  // per level
  std::vector<std::vector<std::vector<double>>> scores;   // [level][axis][community]
};
// A file that cannot be opened: code 4. An axis count outside 0..ncsm, a
// value that is not a number, a file too short: code 2 naming the file.
OrdinationScores ReadOrdinationScores(const std::string& name, const std::string& prefix, int levels, int ncsm,
                                      bool hasCorrelations, const int* typeCounts);

// ---------------------------------------------------------------------------
// Readers behind the chart and further-analysis handlers. Each reads one
// file with every count checked against what the caller can hold: a count
// out of range, a value that is not a number or a file too short ends with
// recovery code 2 naming the file; a file that cannot be opened, code 4.

// Scores file of a scattergram: one axis count per block, then per block and
// axis one row. Counts lie in 0..rowWidth. The scores are blocks x
// max(2, largest count) x rowWidth, zero-filled; each row read holds
// rowLength[b] values (rowWidth when rowLength is empty), at most rowWidth.
// minRank is the smallest count of at least 1, raised to 2 when it is 1;
// 0 when no block has an axis.
struct ScatterScores {
  std::vector<int> rank;
  int minRank = 0;
  int axesAllocated = 0;
  std::vector<std::vector<std::vector<double>>> scores;  // [block][axis][point]
  // Row pointers into `scores` for the chart routines: [block][axis].
  std::vector<std::vector<double*>> axisRows;
  std::vector<double**> blockRows;
  double*** View();
};
ScatterScores ReadScatterScores(const std::string& name, const std::string& prefix, int blocks, int rowWidth,
                                const std::vector<int>& rowLength = {});

// Ranking file of the ecosystem variables ("ERk.txt"): the level count k
// (at least 1), then k blocks of nenv values and k blocks of nenv labels
// (words of at most 10 characters); a value "nan" (a size without a
// computable best) is read as NaN, a gap. With k >= 2 chooseLevel(k) picks the
// level L in 1..k; the values and labels of level L are kept.
struct EnvRankingProfile {
  int levels = 0;  // k
  int level = 1;   // L
  std::vector<double> values;
  std::vector<std::string> labels;
};
template <class Choose>
EnvRankingProfile ReadEnvRankingProfile(const std::string& name, const std::string& prefix, int nenv,
                                        Choose chooseLevel);

// Null frequency distributions (".Rnd"): the class count k (at least 1),
// then records of k frequencies and k + 4 values. A block holds
// levelsPerBlock records per level set: the whole-group block one record per
// level; a pair block, level by level, one record per pair (i, m), i < m, in
// the order (1, 2), (1, 3), ..., (2, 3), ... The record of `level` (1-based)
// is taken from the whole-group block (source 1), from the pair block of
// nGroups groups after the whole-group block (source 2), or from the pair
// block of ncsm communities (source 3); a pair matches in either order.
// A request that names no record (a source outside 1..3, a level or pair out
// of range) is std::invalid_argument; a record the file does not hold is
// code 2. Records before it are passed over without conversion.
struct HistogramRequest {
  int source = 1;
  int level = 1;
  int levelsPerBlock = 1;
  int nGroups = 0, ncsm = 0;
  int pair[2] = {1, 2};
};
struct HistogramRecord {
  int classes = 0;
  std::vector<int> freq;        // truncated to integers
  std::vector<double> values;   // k class values, then the four summary values
};
// The 0-based index of the record the request names among the file's records.
long long HistogramRecordIndex(const HistogramRequest& request);
HistogramRecord ReadHistogramRecord(const std::string& name, const std::string& prefix,
                                    const HistogramRequest& request);

// The type-resemblance level a cluster analysis of types reads: the level
// (1-based) must lie in 1..nch and its type count be at least 1, else code 2
// naming the track file they came from.
void CheckTypeResemblanceLevel(int level, int nch, int types, const std::string& trackName);
// One n x n level of the type-resemblance file: the upper triangle with its
// diagonal, row by row, each value mirrored.
std::vector<std::vector<double>> ReadTypeResemblance(const std::string& name, const std::string& prefix, int n);

// The profile of resemblances between neighbours in a series: from level
// `level` (1-based, of `levels` levels in the file) of a community-resemblance
// file, point i is the value of row i and column i + step (step >= 1); the
// last `step` points stay 0 (all of them when step >= ncsm).
std::vector<double> ReadResemblanceProfile(const std::string& name, const std::string& prefix, int ncsm,
                                           int levels, int level, int step);

// ---- the steps of ReadEnvRankingProfile around the dialog -----------------

EnvRankingProfile ReadEnvRankingHead(DataFileReader& f);
void ReadEnvRankingLevels(DataFileReader& f, int nenv, EnvRankingProfile& out);

template <class Choose>
EnvRankingProfile ReadEnvRankingProfile(const std::string& name, const std::string& prefix, int nenv,
                                        Choose chooseLevel) {
  DataFileReader f = OpenDataFile(name, prefix);
  EnvRankingProfile out = ReadEnvRankingHead(f);
  if (out.levels >= 2) {
    out.level = chooseLevel(out.levels);
    if (out.level < 1 || out.level > out.levels) f.Fail();
  }
  ReadEnvRankingLevels(f, nenv, out);
  return out;
}
