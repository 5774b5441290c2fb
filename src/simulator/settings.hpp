// The settings of one run of the community assembly simulator, and the input
// matrices the dialogue has read for it. The console dialogue (ui/) fills one
// SimulatorSettings; the simulator itself (this folder) never reads the
// console, so tests and benchmarks build a SimulatorSettings directly.
//
// Conventions
// - Matrices are 0-based row-pointer matrices (base/arrays.hpp); rows first.
// - Predictors: the f factors, then with interactions (and f >= 2) one
//   product row per pair of factors i < j in the order (1,2), (1,3), ...,
//   (1,f), (2,3), ..., (f-1,f). Pair numbers in texts count from 1.
// - Counts that can outgrow int (predictors, capacity) are 64-bit.
// - Data files are complete: -999 has no special meaning here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "base/arrays.hpp"

// Options of the joint permutation test of each simulated data set, as the
// functional-analysis settings dialog leaves them (evaluation mode only). Of
// the shared trait-based options the test reads fuzzy (crisp: identity
// belonging; kBelonging: fuzzy belonging), correlation, communityResemblance,
// overfitFactor and bealsIncludeTarget.
struct SimulatorTestOptions : TraitOptions {
  SimulatorTestOptions() {
    bealsIncludeTarget = false;
    overfitFactor = 5;
  }
  PermutationRestriction restriction = PermutationRestriction::kNone;  // optRestrictPermutNullModel
  std::vector<int> nesting;          // [OTUs] nesting group of each OTU (kWithinNesting)
  int nTaxa = 0;                     // the session's nTaxa, passed on to the test
  std::vector<float> traitWeights;   // [traits] `weight`: selection (integer part) and Gower weights
  bool printDetail = false;          // printDetail == 1: per-data-set blocks in the report
  bool twoTailed = false;            // twoTailedTestMantel
};

struct SimulatorSettings {
  int sites = 1;
  int otus = 1;
  int traits = 1;
  bool traitsFromFile = true;        // t: trait file; c: trait correlation file
  char traitDistribution = 'n';      // 'u' uniform, 'n' normal (n with a trait file)
  int factors = 1;
  bool envFromFile = true;           // e: file of initial conditions; c: factor correlation file
  char envDistribution = 'n';
  bool interactions = false;
  int nmax = 1;                      // maximum average number of individuals per community
  double threshold = 0;              // recording threshold (0-1)
  double dispersalWeight = 0;        // local dispersal or clonality (0-1)
  double densityWeight = 0;          // density-dependent survival or mortality (0-1)
  int maxIter = 1;                   // maximum number of iterations
  bool evaluate = false;             // evaluation mode (type I error or power)
  int dataSets = 1;                  // 1 in simulation mode
  int permutations = 0;              // `niter`; 0 in simulation mode
  double alpha = 0;                  // 0 in simulation mode
  std::vector<int> predictorSelection;  // [predictors] 0 or 1 (evaluation mode)
  bool saveIntermediate = false;     // simulation mode: "Save intermediate results?" answered y
  std::uint32_t seed = 0;            // `rseed`
  int digits = 6;                    // significant digits of printed matrices (sDigits)
  SimulatorTestOptions test;

  // Inputs, read whole when the dialogue opened their files.
  std::string traitFileName;         // trait file or trait correlation file
  std::string envFileName;           // ecosystem file or factor correlation file
  std::string responseFileName;
  std::string effectFileName;
  OwnedMatrix<float> traitData;         // [OTUs][traits] (trait file)
  OwnedMatrix<float> traitCorrelation;  // [traits][traits] (trait correlation file)
  OwnedMatrix<double> envData;          // [factors][sites] (ecosystem file), as read
  OwnedMatrix<double> factorCorrelation;  // [factors][factors] (factor correlation file)
  OwnedMatrix<double> response;         // [traits][predictors] responses to the predictors
  OwnedMatrix<double> effect;           // [factors][traits] effects on the factors

  // No intermediate files: evaluation mode, or simulation mode without saving.
  bool NoIntermediateFiles() const { return evaluate || !saveIntermediate; }
  // Evaluation mode whose report leaves out the per-data-set blocks.
  bool Quiet() const { return evaluate && !test.printDetail; }
  long long Predictors() const;
  long long Capacity() const { return static_cast<long long>(nmax) * sites; }
};

// The ceiling of the counts typed in the dialogue: no matrix of a run may
// hold more than kMaxSimulatorCells cells (2^26 = 67,108,864; 512 MiB of
// doubles), so that a count too large is refused at its prompt, before
// anything is allocated, rather than failing in allocation half-way. Each
// bound below is the largest count that keeps every matrix it sizes, with
// the counts already given, within the ceiling (at least 1 when those counts
// are themselves within it).
inline constexpr long long kMaxSimulatorCells = 1LL << 26;
// Sites: the community matrix has sites + 1 rows.
int MaxSimulatorSites();
// OTUs: (sites + 1) x OTUs.
int MaxSimulatorOtus(int sites);
// Traits: OTUs x traits, traits x sites, traits x traits (the correlation).
int MaxSimulatorTraits(int sites, int otus);
// Factors: the predictors with interactions, f + f(f-1)/2, times sites and
// times traits; factors x traits; factors x factors (the correlation). The
// interactions are asked later, so their room is kept in any case.
int MaxSimulatorFactors(int sites, int traits);

// The ceiling of a whole run: the matrices a run of any simulator mode holds
// at once (inputs, the assembly, with evaluation the test of each data set,
// the earlier simulators' results) may hold at most kMaxSimulatorRunValues
// values (2^28 = 268,435,456; 2 GiB of doubles). The run is checked once its
// counts are known and before its matrices are made; a run beyond the ceiling
// is refused, naming the count whose lowering frees the most.
inline constexpr long long kMaxSimulatorRunValues = 1LL << 28;
enum class SimulatorMode {
  kAssembly,      // the assembly simulator (A), simulation mode
  kEvaluation,    // the same in evaluation mode (type I error or power)
  kFeedbackOnly,  // the earlier simulator of environmental feedback only
  kFiltering,     // the earlier simulator of filtering and assembly rules
};
struct SimulatorRunCounts {
  long long sites = 1, otus = 1, traits = 1, factors = 1;
  bool interactions = false;  // the assembly simulator's double interactions
};
// The values the run's matrices hold at once (a double: the counts typed may
// make it pass any integer type).
double SimulatorRunValues(SimulatorMode mode, const SimulatorRunCounts& counts);
// Empty when the run fits the ceiling; otherwise the refusal, for example
// "\nThis run would hold 801520032 values at once, more than the 268435456
// allowed (2 GiB of doubles): lower the number of OTUs (20000).\n".
std::string SimulatorRunRefusal(SimulatorMode mode, const SimulatorRunCounts& counts);

// f, or f + f(f-1)/2 with interactions (integer halving), in 64 bits.
long long PredictorCount(int factors, bool interactions);
// The number of interaction pairs (0 without interactions or with f < 2).
long long InteractionPairCount(int factors, bool interactions);
// The 0-based factors (i, j), i < j, of pair number k (0-based) in the
// order (0,1), (0,2), ..., (f-2,f-1).
void InteractionPair(int factors, long long k, int& i, int& j);
