/*
 * Runs one simulation from a settings struct. It checks that the settings fit together, seeds the
 * generator and prepares the trait, ecosystem and report files. Then, for each data set, it
 * generates traits and conditions, runs the reused Assembly and writes its blocks, and in
 * evaluation mode tests it and adds the results to the summary tallies. StepObservers passes each
 * step first to the intermediate-file observer, only when such files are kept, and then to the
 * caller's observer.
 */
#include "simulator/run.hpp"

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "base/parallel_permutations.hpp"
#include "base/progress.hpp"
#include "numeric/random.hpp"
#include "simulator/report.hpp"

namespace {

// Passes every step to the intermediate files and to the caller's observer.
class StepObservers : public AssemblyObserver {
 public:
  // Either pointer may be null; Each skips a null one.
  StepObservers(AssemblyObserver* files, AssemblyObserver* other) : files_(files), other_(other) {}
  void AfterColonisation(const Assembly& a) override { Each([&](AssemblyObserver* o) { o->AfterColonisation(a); }); }
  void AfterDeaths(const Assembly& a) override { Each([&](AssemblyObserver* o) { o->AfterDeaths(a); }); }
  void AfterMortality(const Assembly& a) override { Each([&](AssemblyObserver* o) { o->AfterMortality(a); }); }
  void AfterCommunityMeans(const Assembly& a) override {
    Each([&](AssemblyObserver* o) { o->AfterCommunityMeans(a); });
  }

 private:
  template <class F>
  void Each(F f) {
    // Intermediate files see each step before the caller's observer does.
    if (files_) f(files_);
    if (other_) f(other_);
  }
  AssemblyObserver* files_;
  AssemblyObserver* other_;
};

template <class T>
bool Shaped(const OwnedMatrix<T>& m, int rows, int cols) {
  // A null matrix fails whatever dimensions it reports.
  return m.get() && m.rows() == rows && m.cols() == cols;
}

// The struct as the dialogue fills it; a caller that builds it otherwise
// gets std::invalid_argument rather than reads beyond an array.
void CheckSettings(const SimulatorSettings& s, DataSetTest* test) {
  // Predictors is computed in 64 bits so the bound catches overflow before the int cast below. For
  // example, 65536 factors with interactions give 65536 + 65536·65535/2 = 2,147,516,416, which is
  // refused.
  const long long predictors = s.Predictors();
  bool ok = s.sites >= 1 && s.otus >= 1 && s.traits >= 1 && s.factors >= 1 && s.nmax >= 1 && s.maxIter >= 1 &&
            s.dataSets >= 1 && predictors <= 2147483647LL;
  ok = ok && (s.traitsFromFile ? Shaped(s.traitData, s.otus, s.traits)
                               : Shaped(s.traitCorrelation, s.traits, s.traits));
  ok = ok && (s.envFromFile ? Shaped(s.envData, s.factors, s.sites)
                            : Shaped(s.factorCorrelation, s.factors, s.factors));
  ok = ok && Shaped(s.response, s.traits, static_cast<int>(predictors)) && Shaped(s.effect, s.factors, s.traits);
  if (s.evaluate) {
    // Evaluation needs a test object and vectors sized per predictor and per trait, plus per OTU
    // when permutations are restricted within nesting groups.
    ok = ok && test != nullptr && static_cast<long long>(s.predictorSelection.size()) == predictors &&
         static_cast<int>(s.test.traitWeights.size()) == s.traits &&
         (s.test.restriction != PermutationRestriction::kWithinNesting || static_cast<int>(s.test.nesting.size()) == s.otus);
  }
  if (!ok) throw std::invalid_argument("simulator settings do not fit together");
}

void GenerationFailed() { throw std::invalid_argument("simulator correlation matrix is not positive definite"); }

}  // namespace

AssemblyModel ModelOf(const SimulatorSettings& s, const SimulatorData& data) {
  AssemblyModel model;
  model.sites = s.sites;
  model.otus = s.otus;
  model.traits = s.traits;
  model.factors = s.factors;
  model.predictors = data.predictors;
  model.interactions = s.interactions;
  model.nmax = s.nmax;
  model.threshold = s.threshold;
  model.dispersalWeight = s.dispersalWeight;
  model.densityWeight = s.densityWeight;
  model.maxIter = s.maxIter;
  model.B = data.B;
  model.traitMean = data.mean;
  model.traitSd = data.sd;
  model.traitMin = data.min;
  model.traitMax = data.max;
  model.response = s.response;
  model.effect = s.effect;
  model.considered = data.considered;
  return model;
}

SimulationSummary RunAssemblySimulation(const SimulatorSettings& s, DataSetTest* test, AssemblyObserver* observer) {
  CheckSettings(s, test);
  SimulatorOutputs outputs;  // every file replaced when the run ends well
  SimulationSummary summary;
  // Seeding comes before SimulatorData and every draw, so the same seed gives the same data sets.
  InitRndNumberGenerator(s.seed);
  SimulatorData data(s);
  const bool files = !s.NoIntermediateFiles();
  if (files) CreateTraitDataFile(s);
  if (s.traitsFromFile) {
    PrepareTraitFile(s, data);
    if (files) AppendStandardizedTraits(s, data);
  }
  FindConsideredTraits(s, data);
  if (files) CreateIntermediateFiles(s);
  WriteReportHeader(s, data);
  PrepareEcosystemFile(s, data);

  // One Assembly serves every data set, so calls() and step() after the loop describe the whole
  // run and the last data set.
  Assembly assembly(ModelOf(s, data));
  IntermediateFilesObserver fileObserver(s);
  StepObservers observers(files ? &fileObserver : nullptr, observer);

  // The tests of the data sets say once per run that they use fewer workers.
  const WorkersLineOnce workersLine;
  // The clock starts after preparation, so elapsedSeconds covers the data sets only.
  const double start = static_cast<double>(std::clock());
  for (int d = 1; d <= s.dataSets; ++d) {
    // Generation failure throws, so outputs.Commit() at the end is never reached and no file is
    // replaced.
    if (!DataSetTraits(s, data)) GenerationFailed();
    // Generated traits are appended for each data set; traits from a file were appended once
    // during preparation.
    if (files && !s.traitsFromFile) AppendStandardizedTraits(s, data);
    if (!DataSetEcosystem(s, data)) GenerationFailed();
    assembly.Run(data.E, d, s.dataSets, &observers);
    ClearLine();
    if (files) ListIntermediateFiles();
    if (!s.Quiet()) WriteDataSetBlock(s, data, assembly, d);
    WriteRawMatrices(s, data, assembly);
    if (s.evaluate) {
      // With a trait file B is the same for every data set, so the test is told of new traits only
      // for the first one.
      test->Evaluate(data, assembly, !s.traitsFromFile || d == 1);
      summary.tally.Add(test->prob(), s.alpha);
      // The level tally is told whether any of the kTraitStatistics probabilities holds a value.
      summary.levels.Add(std::any_of(test->prob(), test->prob() + kTraitStatistics, HasProbability),
                         test->enumeratedArrangements(), s.permutations, s.alpha);
      summary.emptySites.Add(s.sites, test->sitesLeftOut());
      if (!s.Quiet()) WriteTestBlock(s, assembly, test->T(), test->R(), test->ro(), test->prob());
    }
  }
  summary.elapsedSeconds = difftime_Clock(start);
  summary.calls = assembly.calls();
  summary.lastStep = assembly.step();
  if (s.evaluate)
    WriteFinalResults(s, data, summary.tally, summary.levels, summary.emptySites, summary.elapsedSeconds,
                      summary.calls);
  // Commit is reached only when no earlier step threw.
  outputs.Commit();
  return summary;
}
