// One run of the community assembly simulator, driven by a settings struct:
// seeding, preparation, the data sets (assembly, report blocks, raw files,
// and in evaluation mode the test of each data set), the final results.
// Reads no console and no session file; writes its files in the current
// folder (simulator/report.hpp). Failures to open or write a file raise the
// recovery codes 4 and 3.
//
// Draw order: the generator `r` is seeded once with settings.seed; each data
// set draws its traits (correlation source), then its conditions
// (correlation source), then the assembly, then its test.
#pragma once

#include <cstdint>

#include "simulator/assembly.hpp"
#include "simulator/evaluation.hpp"
#include "simulator/generation.hpp"
#include "simulator/settings.hpp"

// Analyses the final state of one data set (evaluation mode).
class DataSetTest {
 public:
  virtual ~DataSetTest() = default;
  // traitsChanged: B differs from the previous data set's (generated traits).
  virtual void Evaluate(const SimulatorData& data, const Assembly& assembly, bool traitsChanged) = 0;
  // The results of the last Evaluate: ro and prob in record order (eleven
  // each), T (sites x traits) and R (sites).
  virtual const double* ro() const = 0;
  virtual const double* prob() const = 0;
  virtual double** T() const = 0;
  virtual const double* R() const = 0;
  // Sites of the last data set left out of its test (empty at the final step).
  virtual int sitesLeftOut() const { return 0; }
  // The distinct arrangements of the OTUs that the last test enumerated,
  // each once (no more than the permutations: each P exact); 0 when it drew
  // them at random or was not run.
  virtual std::uint64_t enumeratedArrangements() const { return 0; }
};

// The assembly's view of the run's settings and prepared data.
AssemblyModel ModelOf(const SimulatorSettings& settings, const SimulatorData& data);

struct SimulationSummary {
  RejectionTally tally;       // evaluation mode
  EmptySiteTally emptySites;  // evaluation mode
  TestLevelTally levels;      // evaluation mode
  long long calls = 0;        // evaluations of the chi-square distribution
  double elapsedSeconds = 0;  // processor time from the first data set on
  int lastStep = 0;           // of the last data set
};

// Runs the simulation. `test` is required in evaluation mode; `observer`
// (may be null) is told about every step besides the intermediate files.
SimulationSummary RunAssemblySimulation(const SimulatorSettings& settings, DataSetTest* test,
                                        AssemblyObserver* observer = nullptr);
