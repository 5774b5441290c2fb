// Randomization test of a structure evaluation function (SEF): the
// communities of the resemblance matrices are relabelled at random (the
// random community location model) and the SEF of each random data set is
// counted against the observed one, level by level and, for the divergence
// of community groups, for every pair of groups.
//
// Conventions: resemblances per level are n x n double matrices used in their
// upper triangle; levels 0..levels-1 (the first only unless the hierarchy is
// analysed). Congruence and redundancy are two-sided tests: a random SEF
// counts when its absolute value reaches the observed one's (report
// "P(|Xo| >= |X|)"); the divergence of community groups and its group pairs
// are lower-tail tests (the random values at most the observed one, counted
// with the observed data). Counts start at 1; NaN values follow
// groups/randomization_support.hpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "groups/randomization_support.hpp"
#include "groups/structure_evaluation.hpp"
#include "resemblance/ecosystem_dissimilarity.hpp"
#include "resemblance/matrix_comparison.hpp"

// The relabelling: for each window offset s < step the positions s, s + step,
// ... < n are permuted at random (RndList) and map[position] = the class
// position of its permutation entry. Then for each level and i < j:
// out[l][i][j] = in[l][a][b] with a, b = map[i], map[j] in increasing order.
void RndRelLocationSMW(double*** in, double*** out, int n, int step, int levels);

// The SEF of every level of one data set, with the observed values it is
// counted against.
class SefEvaluation {
 public:
  // env: the ecosystem dissimilarity (congruence only; its side of the
  // correlation is prepared once). selection: the communities that take part
  // in the group SEF (relSelect).
  SefEvaluation(const SefContext& ctx, int n, int levels, int nGroups, double** env, const int* selection);

  int levels() const { return levels_; }
  int groups() const { return nGroups_; }
  // Observed data: SEFs and group-pair SEFs stored, every count set to 1.
  void Observe(double*** rese);
  // A random data set: its SEFs (and pair SEFs) stored as the random values
  // and counted.
  void Count(double*** rese);
  // The same in two steps: the SEFs into sef (levels()) and the pair SEFs
  // into pair (pairCells(), laid out as the object keeps them), nothing
  // stored; then those values stored and counted.
  void Values(double*** rese, double* sef, double* pair);
  void Count(const double* sef, const double* pair);
  std::size_t pairCells() const { return rndPair_.size(); }

  double observed(int l) const { return observed_[l]; }
  double random(int l) const { return random_[l]; }
  double count(int l) const { return counts_[l]; }
  // Group pairs i < j (0-based): observed (rounded to six decimals), random,
  // count.
  double observedPair(int l, int i, int j) const { return obsPair_[Cell(l, i, j)]; }
  double randomPair(int l, int i, int j) const { return rndPair_[Cell(l, i, j)]; }
  double pairCount(int l, int i, int j) const { return pairCounts_[Cell(l, i, j)]; }
  // count / niter; NaN when the observed value is NaN.
  double Probability(int l, int niter) const;
  double PairProbability(int l, int i, int j, int niter) const;
  Tail tail() const;

 private:
  std::size_t Cell(int l, int i, int j) const {
    return (static_cast<std::size_t>(l) * nGroups_ + i) * nGroups_ + j;
  }
  void Tally();
  double Level(double*** rese, int l);
  void Pairs(double** d, int l, double* pair);

  SefContext ctx_;
  int n_, levels_, nGroups_;
  double** env_;
  const int* selection_;
  std::unique_ptr<MatrixCorrFixedSide> envSide_;
  std::vector<double> observed_, random_, counts_;
  std::vector<double> obsPair_, rndPair_, pairCounts_;
  std::vector<int> mark_;
};

// The pair SEFs of one data set: for i < j (groups 1..nGroups) the SEF of the
// communities of groups i and j, rounded to six decimals, into rnd[i-1][j-1];
// counts[i-1][j-1] grows by 1 when it is at most the observed value (also
// rounded) or NaN.
void RndPairwiseGrComp(const SefContext& ctx, int n, int nGroups, const int* groups, double** diss, double** observed,
                       double** rnd, double** counts);

// ---------------------------------------------------------------------------
// The randomization test of an SEF (congruence 1, divergence 3, redundancy 4;
// any other function evaluates nothing).

struct SefRandomizationSettings {
  SefContext sef;                  // function (cohe), groupMethod, correlations
  NullModel nullModel = NullModel::kRandomLocation;  // empir_opt: only random community location makes random data sets
  int niter = 1;                   // data sets, the observed one included
  bool seedFromClock = false;      // seedOpt 1
  unsigned seed = 0;               // rseed
  bool distributions = false;      // doDistrib 2
  bool allPairs = true;            // adjacentRelOpt 1: the random data sets are evaluated
  int windowStep = 1;              // SMWSize
  bool saveRandomData = false;     // saveRndData 'y'
  bool hierarchical = false;       // isHierarchical
  OtuPooling pooling = OtuPooling::kMonothetic;  // poolCSTopt
  EcosystemRule ecosystem;         // optEnvVarType, temEnvQual, countDoubleAbsence
  bool keepRichness = true, keepReleveTotal = true;
  std::vector<std::string> randomizedTraits;  // labels of the randomized traits, priority order (null model 2)
};

// The data: nlev levels of ncsm x ncsm resemblances (upper triangle), the
// ecosystem variables (read, copied before they are standardised), the
// partition of the communities.
struct SefRandomizationData {
  int nlev = 1, ncsm = 0, nenv = 0;
  double*** rese = nullptr;
  float** env = nullptr;
  int* envTypes = nullptr;
  int nGroups = 0;
  const int* groups = nullptr;     // groupRel (1-based)
  const int* selection = nullptr;  // relSelect
  std::vector<std::string> groupLabels;
};

// Files: the report (appended), and, when named, the probability file, the
// frequency-distribution file and the random-data file (written afresh).
struct SefRandomizationFiles {
  std::string report, probabilities, distributions, randomData;
};

struct SefRandomizationResult {
  unsigned seed = 0;
  std::vector<double> sef, probability;  // per level in use; probability NaN when not tested
};

// A file that cannot be written raises code 4 after fopenck's message, a
// failed write code 3; the report and the probability, distribution and
// random-data files replace their old files only together, when the test has
// ended well.
// The random data sets are drawn in order and evaluated by the workers of
// `pool` (the process's pool without it): the same results and files for any
// number of workers.
SefRandomizationResult RandomizationSEF(const SefRandomizationSettings& settings, const SefRandomizationData& data,
                                        const SefRandomizationFiles& files, int digits, int maxColsPrint);
class WorkerPool;
SefRandomizationResult RandomizationSEF(const SefRandomizationSettings& settings, const SefRandomizationData& data,
                                        const SefRandomizationFiles& files, int digits, int maxColsPrint,
                                        WorkerPool& pool);
