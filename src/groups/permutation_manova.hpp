// Permutation analysis of variance from dissimilarities (RandomizationTestManova):
// sums of squares between the groups of each factor, two-factor interactions,
// the all-factor combination and within groups, optional contrasts and pseudo-F,
// each compared with its values under random permutations of the sampling
// units (free, within nesting groups, as bundles, synchronized, balanced by
// subsampling); the report writers of the test; and the simpler test of one
// group-difference statistic per factor (groups/group_difference.hpp).
//
// Conventions
// - Units, positions and groups count from 0 in arrays; permutation lists hold
//   unit numbers from 1 (entry i names the unit whose data sit at position i).
//   Group labels stay with the positions; the data move.
// - `dissim` is n x n and symmetric. Sums of squares read the lower half
//   through the permutation list: the pair of positions i < j reads
//   dissim[max(a, b) - 1][min(a, b) - 1] with a = list[i], b = list[j]; each
//   cell is squared first unless `squared` is set.
// - Counts start at 1 (the observed data set) and are divided by
//   nIterations. A permuted value reaches the observed one when it is larger
//   or equal within one unit in the last place of single precision, or NaN
//   (smaller or equal for MRPP). An observed statistic that is NaN or
//   infinite cannot be tested: its probability is NaN and reports print "NA".
// - -999 in `data` is a missing value, skipped by the mean vectors and by the
//   F_SUM and LR_IND criteria.
// - The record is checked before anything is drawn or written; a violation
//   is std::invalid_argument with the caller's arrays untouched. A restricted
//   permutation that cannot be drawn during the run is std::runtime_error
//   with kUnbalancedDesignMessage. A report that cannot be written raises the
//   recovery code 3.
#pragma once

#include <cstdio>
#include <ctime>
#include <vector>

#include "groups/group_difference.hpp"

class WorkerPool;

// The caller's description of one test; the arrays must stay valid for the
// object's life (the object keeps the pointers).
struct manovaInput {
  int nUnits = 0;
  int nVariables = 0;
  int nIterations = 0;  // random permutations plus the observed data set
  double** dissim = nullptr;
  double*** contrastCoef = nullptr;  // [factor][contrast][group in ascending label order]
  double** data = nullptr;           // n x p, may be null
  bool squared = false;
  bool hasContrasts = false;
  bool initRandom = false;
  bool withinNesting = false;
  bool bundles = false;
  bool bundlesWithinNesting = false;
  bool blockDesign = false;
  bool synchronized = false;
  bool meanVectors = false;
  bool fCriterion = false;
  int nFactors = 0;
  int** factors = nullptr;  // nf rows of n labels
  int* nContrasts = nullptr;
  int blockFactor = 1;
  int* nestingGroups = nullptr;
  int* bundleLabels = nullptr;
  char** factorNames = nullptr;
  char** unitLabels = nullptr;
  unsigned int seed = 0;
  int language = 0;  // 0 English, any other value Portuguese
  int digits = 6;
  bool printEachPermutation = false;
  int residualOrder = 0;
  int* removedFactors = nullptr;
  bool printIntermediate = false;
  bool balancing = false;
  bool balanceAlways = false;
  int nTests = 1;
  int testNumber = 1;
  bool showProgress = false;
  bool mrppSquared = false;
  std::FILE* out = nullptr;
};

// What GetManovaResults hands out: the object's own arrays, not copies.
struct manovaResults {
  double** stats = nullptr;
  double** probs = nullptr;
  double otherInteractions = 0;
  double otherProbability = 0;
  double*** contrastResults = nullptr;  // null without contrasts
  double*** groupMeans = nullptr;
  double elapsedTime = 0;
};

class RandomizationTestManova {
 public:
  // Runs the whole test on the record. The permutations are evaluated by the
  // workers of `pool` (the process's pool without it); every result, report
  // and draw is the same for any number of workers.
  explicit RandomizationTestManova(manovaInput* input);
  RandomizationTestManova(manovaInput* input, WorkerPool& pool);
  // The test of one group-difference statistic per factor: 1 F_SUM, 2 LR_IND,
  // 3 MRPP (extreme when small), 4 ANOSIM. Labels 1..g in every factor.
  RandomizationTestManova(manovaInput* input, int statistic);
  RandomizationTestManova(manovaInput* input, int statistic, WorkerPool& pool);
  ~RandomizationTestManova();
  RandomizationTestManova(const RandomizationTestManova&) = delete;
  RandomizationTestManova& operator=(const RandomizationTestManova&) = delete;

  // Runs the analysis of variance again on this object, its per-permutation
  // state kept in the object; the earlier run's arrays are released first.
  void RandomizationTestManova_NotThreadSafe(manovaInput* input);
  void RandomizationTestManova_NotThreadSafe(manovaInput* input, WorkerPool& pool);

  int DimensionArrays();
  // Statistics of one data set: identity order, or the permutation `list`.
  void SumOfSquaresStats(manovaInput* input, double** stats, double* other, double* Qw, bool*** groupMasks,
                         bool* selection);
  void SumOfSquaresStats(manovaInput* input, double** stats, double* other, double* Qw, bool*** groupMasks,
                         bool* selection, int* list);
  // Qb (and Qt) of one partition given by its group masks.
  void GroupSqDissim(manovaInput* input, int nGroups, bool** groupMasks, bool* selection, double* Qb, double* Qt);
  void GroupSqDissim(manovaInput* input, int nGroups, bool** groupMasks, bool* selection, double* Qb, double* Qt,
                     int* list);
  // Sum of squares of the units in mask and selection; the plain forms read
  // d[i][j] (upper half), the list forms the lower cell of the listed units.
  double WithinGrSqDissim(int n, double** d, bool* mask, bool* selection, bool squared);
  double WithinGrSqDissim(int n, float** d, bool* mask, bool* selection, bool squared);
  double WithinGrSqDissim(int n, double** d, bool* mask, bool* selection, int* list, bool squared);
  double WithinGrSqDissim(int n, float** d, bool* mask, bool* selection, int* list, bool squared);
  // A - (B + C) of masks[0..2] within the selection; *within = B + C.
  double GrContrastSS(int n, double** d, bool** masks, bool* selection, double* within);
  double GrContrastSS(int n, float** d, bool** masks, bool* selection, double* within);
  double GrContrastSS(int n, double** d, bool** masks, bool* selection, double* within, int* list);
  double GrContrastSS(int n, float** d, bool** masks, bool* selection, double* within, int* list);
  void SampleObjSelect();
  void SampleObjSelect_Contrasts();
  // Permutes the masked positions among themselves (unmasked ones keep their
  // own numbers); the same draws as RndListSelect.
  void RndListSelect_(int n, int* list, bool* mask);
  void RndListTwoSelect_(int n, int* list, bool* a, bool* b);
  void SetElapsedTime(float seconds);
  manovaResults* GetManovaResults();
  bool ReplaceProbabilities(double** probs, double** contrastProbs);

  // Reports; each makes `out` the object's stream and returns 1.
  int PrintManovaResults(std::FILE* out, char** unitLabels, int digits, int residualOrder, int* removedFactors,
                         bool combined, bool intermediate, int permutation);
  int PrintManovaResults(std::FILE* out, char** unitLabels, int digits);
  int PrintManovaResults(std::FILE* out, int digits, int residualOrder, int* removedFactors, char** unitLabels);
  int PrintManovaResults(std::FILE* out, char** unitLabels, int digits, int residualOrder, int* removedFactors,
                         bool combined);
  int PrintManovaIntermResults(std::FILE* out, int digits, int permutation);
  // The report of the statistic-choice test.
  int PrintManovaResults(std::FILE* out, char** unitLabels, int digits, bool intermediate, int permutation);

  // Members in the order of the original class.
  int nUnits = 0, nVariables = 0, nFactors = 0, nIterations = 0;
  unsigned int seed = 0;
  bool withinNesting = false, bundles = false, bundlesWithinNesting = false;
  int language = 0;
  int english = 1;
  bool meanVectors = false, squared = false, blockDesign = false;
  int digits = 6;
  bool printEachPermutation = false, printIntermediate = false;
  int residualOrder = 0;
  bool synchronized = false, balancing = false, balanceAlways = false;
  int nTests = 1, testNumber = 1;
  int* nContrasts = nullptr;
  double*** contrastCoef = nullptr;
  double** data = nullptr;
  double** permutedData = nullptr;
  char** factorNames = nullptr;
  char** unitLabels = nullptr;
  int* nestingGroups = nullptr;
  int* bundleLabels = nullptr;
  int* syncIndex = nullptr;
  std::FILE* out = nullptr;
  bool showProgress = false;
  int* removedFactors = nullptr;
  double** stats = nullptr;
  double** probs = nullptr;
  double*** contrastResults = nullptr;
  double*** balancedContrastCounts = nullptr;
  int** allCombinations = nullptr;
  double*** groupMeans = nullptr;
  int blockFactor = 1;
  int** groupLabels = nullptr;
  int* nGroups = nullptr;
  int** groupSizes = nullptr;
  int** partitions = nullptr;
  int*** nonMissing = nullptr;
  bool*** groupMasks = nullptr;
  bool* allUnits = nullptr;
  bool**** contrastMasks = nullptr;
  bool* permuteSelection = nullptr;
  bool*** contrastSelection = nullptr;
  int** balancingSizes = nullptr;
  int*** contrastSideSizes = nullptr;
  int* minGroupSize = nullptr;
  int** minSideSize = nullptr;
  manovaResults* results = nullptr;
  int* list = nullptr;
  int* sampleList = nullptr;    // work lists of SampleObjSelect and RndListSelect_
  int* positionList = nullptr;
  int* drawList = nullptr;
  int statistic = 0;
  double otherInteractions = 0;
  double otherProbability = 0;
  std::clock_t startClock = 0;
  int maxContrasts = 1;
  double elapsedTime = 0;
  int maxGroups = 0;
  double Qw = 0;
  double permQw = 0;
  int** degreesOfFreedom = nullptr;
  int dfOther = 0;
  bool hasContrasts = false, fCriterion = false;
  double** permStats = nullptr;
  double*** permContrastResults = nullptr;
  double permOther = 0;
  bool doBalance = false;
  int**** pairLevels = nullptr;

 private:
  struct Engine;
  friend struct Engine;

  // The tables a report of the analysis of variance shows: the observed
  // ones, or those of one permutation (whose probability columns are still
  // the object's counts).
  struct ShownTables {
    double** stats = nullptr;
    double other = 0, qw = 0;
    std::vector<const double*> contrasts;  // [k * maxContrasts + c]: value, probability, within
  };
  ShownTables ObservedTables() const;
  int WriteResults(const ShownTables& shown, std::FILE* stream, char** labels, int nDigits, int order,
                   const int* removed, bool combined, bool intermediate, int permutation);
  int WriteIntermediateRow(const ShownTables& shown, std::FILE* stream, int nDigits, int permutation);

  // The stages of the analysis of variance, in the order RunTest runs them.
  void OrderSynchronizedGroup(const manovaInput* input);
  void MarkGroupsAndContrasts();
  void SizeBalancing();
  void Observe(Engine& engine);
  void Permute(const manovaInput* input, Engine& engine, bool inObject, WorkerPool& pool);
  void Conclude(manovaInput* input);
  // F = Qb / Qw of one data set (every degree of freedom is 1); nothing is
  // divided when the observed Qw is not positive.
  void DivideByWithin(double** st, double* other, double* qw, double observedQw) const;

  int Parts() const { return nFactors + nFactors * (nFactors - 1) / 2 + 1; }
  int PairRow(int k, int l) const;
  // From the partition statistics: the three-factor interaction and Qw.
  void ShapeWithin(double** st, double* other, double* qw) const;
  void CopyRecord(const manovaInput* input, bool allFields);
  void BuildPartitions(const manovaInput* input, bool combinations);
  void RunTest(manovaInput* input, bool inObject, WorkerPool& pool);
  void RunStatisticTest(manovaInput* input, WorkerPool& pool);
  void MeanVectors();
  void ReleaseArrays();
  bool Balancing() const { return balancing && doBalance; }
  int BalanceSize(int partition) const;
  int ContrastBalanceSize(int k, int c) const;
  const char* FactorName(int k) const;
  void PrintHeadingBlock(bool statisticForm, bool combined, int residualOrder, const int* removedFactors);
  void PrintRestrictions(bool statisticForm);
  void PrintMeanVectors(bool statisticForm);
  void CheckStream();

  // Extents of the arrays allocated by DimensionArrays.
  int allocParts_ = 0, allocFactors_ = 0, allocUnits_ = 0, allocGroups_ = 0, allocContrasts_ = 0,
      allocVariables_ = 0;
  bool allocContrastTables_ = false, allocBalancing_ = false, allocSync_ = false;
  manovaInput* input_ = nullptr;
  std::vector<double> ranks_;  // statistic-choice test: ranked dissimilarities
};
