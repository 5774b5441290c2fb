/*
 * Runs two community-assembly simulators from console answers and writes their results as text
 * files. The filtering simulator draws random traits and builds a site gradient. It reads
 * regression coefficients from two fixed files, gives each site a random arrival order and writes
 * every predicted matrix. The feedback simulator reads its inputs through a dialogue and prepares
 * traits and environment. It then runs a FeedbackOnlyAssembly, whose observer appends each step's
 * matrices to the step files when saving is asked. After the run it writes the report and the
 * final matrices and commits the outputs. Each simulator can be seeded from the clock or with a
 * given seed.
 */
#include "ui/earlier_simulators.hpp"

#include <gsl/gsl_rng.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "resemblance/simulated_data.hpp"
#include "session/globals.hpp"
#include "session/raw_matrix_reader.hpp"
#include "simulator/feedback_only.hpp"
#include "simulator/filtering_assembly.hpp"
#include "simulator/generation.hpp"
#include "simulator/input_files.hpp"
#include "simulator/report.hpp"
#include "simulator/settings.hpp"
#include "ui/menu_header.hpp"
#include "ui/simulator_dialog.hpp"

namespace {

// Row pointers over a nested matrix, for the printing routines.
void WriteMatrix(std::FILE* fp, SimMatrix m) {
  // The matrix is taken by value so its rows can be handed out as non-const pointers; an empty
  // matrix or an empty first row writes nothing.
  if (m.empty() || m[0].empty()) return;
  std::vector<double*> rows;
  for (auto& row : m) rows.push_back(row.data());
  PrintMatrixTab(fp, static_cast<int>(m.size()), static_cast<int>(m[0].size()), rows.data(), 10);
}

void WriteFile(const char* name, const SimMatrix& m, const char* note) {
  SimulatorFile f(name, "w");
  WriteMatrix(f.fp(), m);
  f.Close();
  // The note is a format with one %s, filled with the file name, and is printed only when given.
  if (note) std::fprintf(out, note, name);
}

void WritePerTrait(const char* name, const std::vector<SimMatrix>& perTrait, const char* heading) {
  SimulatorFile f(name, "w");
  for (std::size_t u = 0; u < perTrait.size(); ++u) {
    // Each trait's block is headed with its 1-based number and followed by a blank line.
    std::fprintf(f.fp(), heading, static_cast<int>(u) + 1);
    WriteMatrix(f.fp(), perTrait[u]);
    std::fprintf(f.fp(), "\n");
  }
  f.Close();
}

// rows x cols coefficients of a fixed file; a file that does not open is
// code 4, a refused one code 2 (its message given by the reader).
SimMatrix ReadCoefficients(const char* name, int rows, int cols) {
  std::FILE* fp = OpenRawFile(name);
  if (!fp) RaiseRecovery(kRecoverFailToOpen);
  RawDataFile file(fp, name);
  OwnedMatrix<double> m;
  ReadSimulatorMatrix(file, rows, cols, m, false);
  SimMatrix out(rows, std::vector<double>(cols));
  for (int i = 0; i < rows; ++i) std::copy(m[i], m[i] + cols, out[i].begin());
  return out;
}

}  // namespace

void IFAssemblyRulesSimulation() { IFAssemblyRulesSimulation(static_cast<unsigned long>(std::time(nullptr))); }

void IFAssemblyRulesSimulation(unsigned long seed) {
  std::fputs("Specify the number of communities, traits, OTUs and factors\n", out);
  // The four counts are read in the prompt's order (communities n, traits t, OTUs m, factors f),
  // each from 1 up to the largest int.
  const int n = ReadIntIn("%d\n", "-", 1, 2147483647);
  const int t = ReadIntIn("%d\n", "-", 1, 2147483647);
  const int m = ReadIntIn("%d\n", "-", 1, 2147483647);
  const int f = ReadIntIn("%d\n", "-", 1, 2147483647);
  // The refusal check takes the counts in the order n, m, t, f. Its message is printed and nothing
  // is written or drawn, because the generator is seeded only after this check.
  const std::string refusal = SimulatorRunRefusal(SimulatorMode::kFiltering, {n, m, t, f});
  if (!refusal.empty()) {
    std::fputs(refusal.c_str(), out);
    return;
  }
  InitRndNumberGenerator(seed);

  FilteringAssemblyInput in;
  // Trait data are m OTUs by t traits of uniform draws from the seeded generator r.
  in.B.assign(m, std::vector<double>(t));
  for (auto& row : in.B)
    for (double& v : row) v = gsl_rng_uniform(r);
  WriteFile("TraitData.txt", in.B, "\n\nTrait data saved on file %s\n");

  // The first factor of site s is s, the others 0; each column scaled to unit
  // sum (a column summing to 0 stays 0).
  in.E.assign(n, std::vector<double>(f, 0.0));
  // Only factor column 0 varies. With n 4 it holds 1,2,3,4, summing to 10, and scales to
  // 0.1,0.2,0.3,0.4. The other f - 1 columns stay all zero.
  for (int s = 0; s < n; ++s) in.E[s][0] = s + 1;
  UnitSumColumns(in.E);
  WriteFile("E.txt", in.E, "\n\nEnvironmental data saved on file %s\n");

  // Both coefficient files must hold t rows, with one column plus QuadraticTerms of the factor or
  // trait count; a missing file raises recovery code 4.
  in.filtering = ReadCoefficients("RegressionCoeff_Filtering.txt", t, 1 + QuadraticTerms(f));
  in.interaction = ReadCoefficients("RegressionCoeff_Interaction.txt", t, 1 + QuadraticTerms(t));
  in.arrivals.assign(n, std::vector<int>(m));
  for (auto& order : in.arrivals) {
    // Each site gets its own random arrival order of the m OTUs, and every entry RndList writes is
    // lowered by one.
    RndList(m, order.data());
    for (int& i : order) --i;
  }

  // The arrival log starts empty at every run.
  SimulatorFile log("T_OTU.txt", "w");
  const FilteringAssemblyResult res = PredictComposition(in, log.fp());
  log.Close();

  WriteFile("E_expanded.txt", res.predictors, "\n\nExpanded matrix with environmental predictors saved on file %s\n");
  WriteFile("CWM.txt", res.cwm, "\n\nCWM data saved on file %s\n");
  WritePerTrait("CWMDeviations.txt", res.deviations, "Deviations between trait %d and expected CWM\n");
  std::fprintf(out, "\n\nCWMDeviations data saved on file %s\n", "CWMDeviations.txt");
  WriteFile("X_Filtering.txt", res.xFiltering,
            "\n\nPredicted fuzzy community matrix based on filtering only saved on file %s\n");
  WriteFile("W_Filtering.txt", res.wFiltering, "\n\nPredicted community matrix based on filtering only saved on file %s\n");
  {
    // One Gower similarity block per trait, each headed with its 1-based number and with no blank
    // line between blocks.
    SimulatorFile g("GowerSimilarityMatrix.txt", "w");
    for (std::size_t u = 0; u < res.similarities.size(); ++u) {
      std::fprintf(g.fp(), "Gower similarity matrix for trait %d\n", static_cast<int>(u) + 1);
      WriteMatrix(g.fp(), res.similarities[u]);
    }
    g.Close();
  }
  WritePerTrait("CWMDeviations_AssemblyRules.txt", res.ruleDeviations,
                "Deviations between trait %d and expected CWM based on assembly rules\n");
  std::fprintf(out, "\n\nCWMDeviations data based on assembly saved on file %s\n", "CWMDeviations_AssemblyRules.txt");
  WriteFile("X_AssemblyRules.txt", res.xRules,
            "\n\nPredicted fuzzy community matrix based on assembly rules only saved on file %s\n");
  WriteFile("W_AssemblyRules.txt", res.wRules,
            "\n\nPredicted community matrix based on assembly rules only saved on file %s\n");
  WriteFile("W_Filtering_and_Assembly.txt", res.wCombined,
            "\n\nPredicted community matrix based on filtering and assembly rules saved on file %s\n");
}

namespace {

// Per-site abundances on one tab-separated line, then their total, both as long long counts.
void WriteAbundances(std::FILE* fp, const FeedbackOnlyAssembly& a) {
  const FeedbackOnlyModel& m = a.model();
  std::fputs("\nAbundance in each community:\n", fp);
  for (int s = 0; s < m.sites; ++s) std::fprintf(fp, "%lld\t", a.N()[s]);
  std::fprintf(fp, "\nTotal abundance:\t%lld\n", a.total());
}

// W (OTUs x sites) under its heading, then the abundances.
void WriteCommunityBlock(std::FILE* fp, const FeedbackOnlyAssembly& a, const char* heading, int digits) {
  const FeedbackOnlyModel& m = a.model();
  std::fprintf(fp, heading, a.step(), m.otus, m.sites);
  PrintMatrixTab(fp, m.otus, m.sites, a.W(), digits);
  WriteAbundances(fp, a);
}

// The headings of the step matrices, in the files of every step and in the
// report.
constexpr char kEnvHeading[] =
    "\nEnvironmental data matrix at step %d (%d environmental variables in rows and %d community sites in columns):\n";
constexpr char kExpectedHeading[] =
    "\nExpected community weighted means (CWM) at step %d, standardized to Z scores according to mean and standard "
    "deviations in the trait matrix, for %d traits in rows and %d community sites in columns:\n";
constexpr char kDistancesHeading[] =
    "\nDistances between OTU trait value and expected value at the community site, at step %d, for %d OTUs in rows "
    "and %d community sites in columns:\n";
constexpr char kProbHeading[] =
    "\nProbabilities of survival of OTUs at the community sites, at step %d, for %d OTUs in rows and %d community "
    "sites in columns:\n";
constexpr char kCwmHeading[] = "\nCommunity weighted means at step %d, for %d traits in rows and %d community sites in columns:\n";
constexpr char kCommunityHeading[] =
    "\nCommunity data matrix at step %d, for %d OTUs in rows and %d community sites in columns:\n";

// Opens in append mode at each call, so every step adds a block; the step files are emptied once
// before the run so a run starts them afresh.
void AppendMatrix(const char* name, const char* heading, int step, int rows, int cols, double** m, int digits) {
  SimulatorFile f(name, "a");
  std::fprintf(f.fp(), heading, step, rows, cols);
  PrintMatrixTab(f.fp(), rows, cols, m, digits);
  f.Close();
}

// The observer that the run calls when saving is asked. After colonisation and after deaths it
// appends the community matrix to the community file. Before feedback it appends the environment,
// expected CWM, distances, probabilities and CWM of that step to their own files.
class FeedbackOnlyFiles : public FeedbackOnlyObserver {
 public:
  explicit FeedbackOnlyFiles(int digits) : digits_(digits) {}
  void AfterColonisation(const FeedbackOnlyAssembly& a) override {
    Community(a, "\nCommunity data matrix at step %d, BEFORE mortality, for %d OTUs in rows and %d community sites in "
                 "columns:\n");
  }
  void AfterDeaths(const FeedbackOnlyAssembly& a) override {
    Community(a, "\nCommunity data matrix at step %d, AFTER mortality, for %d OTUs in rows and %d community sites in "
                 "columns:\n");
  }
  void BeforeFeedback(const FeedbackOnlyAssembly& a) override {
    const FeedbackOnlyModel& m = a.model();
    AppendMatrix(kEnvDataFile, kEnvHeading, a.step(), m.factors, m.sites, a.E(), digits_);
    AppendMatrix(kExpectedCwmFile, kExpectedHeading, a.step(), m.traits, m.sites, a.M(), digits_);
    AppendMatrix(kDistancesFile, kDistancesHeading, a.step(), m.otus, m.sites, a.D(), digits_);
    AppendMatrix(kProbFile, kProbHeading, a.step(), m.otus, m.sites, a.P(), digits_);
    AppendMatrix(kCwmFile, kCwmHeading, a.step(), m.traits, m.sites, a.CWM(), digits_);
  }

 private:
  void Community(const FeedbackOnlyAssembly& a, const char* heading) const {
    SimulatorFile f(kCommunityDataFile, "a");
    WriteCommunityBlock(f.fp(), a, heading, digits_);
    f.Close();
  }
  int digits_;
};

// Counts default to 0 and the step limits to 1; traitsFromFile tells whether traitInput holds
// trait data or a correlation matrix.
struct FeedbackOnlyAnswers {
  int sites = 0, otus = 0, traits = 0, factors = 0, nmax = 1, maxIter = 1;
  bool traitsFromFile = true, save = false;
  double densityWeight = 0;
  std::string traitFile, envFile, responseFile, effectFile;
  OwnedMatrix<double> traitInput, env, response, effect;  // traitInput: data or correlation
};

// Prompts come in order: sites, OTUs, traits, the trait file, factors, then the environment,
// response and effect matrix files. Each matrix is read at the size given by the counts already
// typed. The run limits and the saving answer come last.
FeedbackOnlyAnswers FeedbackOnlyDialogue() {
  FeedbackOnlyAnswers a;
  a.sites = AskPromptedCount("Specify the number of communities (sites): ");
  a.otus = AskPromptedCount("Specify the number of OTUs: ");
  a.traits = AskPromptedCount("Specify the number of traits: ");
  // The trait file answer decides whether traitInput holds OTU trait data or a trait correlation
  // matrix.
  a.traitsFromFile = AskTraitFile(a.otus, a.traits, a.traitFile, a.traitInput, a.traitInput);
  a.factors = AskPromptedCount("Specify the number of factors: ");
  std::fprintf(out, "Name of the file with matrix of %d factors x %d sites with initial environmental conditions: ",
               a.factors, a.sites);
  a.envFile = AskMatrixFile(a.factors, a.sites, false, a.env);
  std::fprintf(out,
               "Name of the file with matrix of parameters for linear models of community responses to environmental "
               "conditions (%d traits by %d environmental predictor variables): ",
               a.traits, a.factors);
  a.responseFile = AskMatrixFile(a.traits, a.factors, false, a.response);
  std::fprintf(out,
               "Name of the file with matrix of parameters for linear models of community effects on environmental "
               "conditions (%d environmental variables by %d predictor traits): ",
               a.factors, a.traits);
  a.effectFile = AskMatrixFile(a.factors, a.traits, false, a.effect);
  a.nmax = AskPromptedCount("Specify the maximum average number of individuals per community: ");
  std::fputs("Specify the weight for density dependent survival or mortality (0-1): ", out);
  // The density weight is accepted only from 0 to 1.
  a.densityWeight = ReadNumberIn("%g\n", "-", 0, 1);
  a.maxIter = AskPromptedCount("Specify the maximum number of iterations: ");
  std::fputs("Save intermediate results at each community assembly step? y/n ", out);
  a.save = ReadCharIn("y n") == 'y';
  return a;
}

// Rewrites the report in full each run. The last community and its abundances come first, then the
// number of sites left uncolonised at the last step. The inputs follow; the initial environment is
// named by file only. The last step's E, M, D and P close the report.
void WriteFeedbackOnlyReport(const FeedbackOnlyAnswers& q, const FeedbackOnlyAssembly& a, int digits) {
  SimulatorFile f(kReportFile, "w");
  std::FILE* fp = f.fp();
  WriteCommunityBlock(fp, a, kCommunityHeading, digits);
  std::fprintf(fp, "Sites where no OTU could colonise at the last step:\t%d\n", a.skippedSites());
  // The correlation matrix is reported only when traits were drawn from it; trait data read from
  // file are not repeated.
  if (!q.traitsFromFile) {
    std::fprintf(fp, "\nSpecified trait correlation matrix (%d traits x %d traits, file %s): \n", q.traits, q.traits,
                 q.traitFile.c_str());
    PrintMatrixTab(fp, q.traits, q.traits, q.traitInput.get(), digits);
  }
  std::fprintf(fp, "\nInitial environmental conditions (%d factors x %d sites, file %s).\n", q.factors, q.sites,
               q.envFile.c_str());
  std::fprintf(fp,
               "\nParameters for linear models of community responses to environmental conditions (%d traits by %d "
               "environmental predictor variables, file %s): \n",
               q.traits, q.factors, q.responseFile.c_str());
  PrintMatrixTab(fp, q.traits, q.factors, q.response.get(), digits);
  std::fprintf(fp,
               "\nParameters for linear models of community effects on environmental conditions (%d environmental "
               "variables by %d predictor traits, %s): \n",
               q.factors, q.traits, q.effectFile.c_str());
  PrintMatrixTab(fp, q.factors, q.traits, q.effect.get(), digits);
  std::fprintf(fp, "\nSpecified weight for density dependent survival or mortality of individuals:\t%g\n",
               q.densityWeight);
  const int step = a.step();
  std::fprintf(fp, kEnvHeading, step, q.factors, q.sites);
  PrintMatrixTab(fp, q.factors, q.sites, a.E(), digits);
  std::fprintf(fp, kExpectedHeading, step, q.traits, q.sites);
  PrintMatrixTab(fp, q.traits, q.sites, a.M(), digits);
  std::fprintf(fp, kDistancesHeading, step, q.otus, q.sites);
  PrintMatrixTab(fp, q.otus, q.sites, a.D(), digits);
  std::fprintf(fp, kProbHeading, step, q.otus, q.sites);
  PrintMatrixTab(fp, q.otus, q.sites, a.P(), digits);
  f.Close();
}

// Each of the three files holds its matrix first and its heading after it. The community file also
// ends with the abundances and the density weight. The OTU and trait-type files are written for
// the given counts.
void WriteFeedbackOnlyRawMatrices(const FeedbackOnlyAnswers& q, const FeedbackOnlyAssembly& a, double** B,
                                  int digits) {
  {
    SimulatorFile f(kBSimulatedFile, "w");
    PrintMatrixTab(f.fp(), q.otus, q.traits, B, digits);
    std::fprintf(f.fp(), "Trait data (standardized to Z scores, %d OTUs in rows and %d traits in columns):\n", q.otus,
                 q.traits);
    f.Close();
  }
  {
    SimulatorFile f(kWSimulatedFile, "w");
    PrintMatrixTab(f.fp(), q.otus, q.sites, a.W(), digits);
    std::fprintf(f.fp(), kCommunityHeading, a.step(), q.otus, q.sites);
    WriteAbundances(f.fp(), a);
    std::fprintf(f.fp(), "Specified weight for density dependent survival or mortality of individuals:\t%g\n",
                 q.densityWeight);
    f.Close();
  }
  {
    SimulatorFile f(kESimulatedFile, "w");
    PrintMatrixTab(f.fp(), q.factors, q.sites, a.E(), digits);
    std::fprintf(f.fp(), kEnvHeading, a.step(), q.factors, q.sites);
    f.Close();
  }
  WriteOTUsFile(q.otus);
  WriteTraitTypesFile(q.traits);
}

}  // namespace

void IFAssemblyRulesSimulation_EnvFeedback() {
  IFAssemblyRulesSimulation_EnvFeedback(static_cast<unsigned long>(std::time(nullptr)));
}

void IFAssemblyRulesSimulation_EnvFeedback(unsigned long seed) {
  FeedbackOnlyAnswers q = FeedbackOnlyDialogue();
  // The whole dialogue, with every input file read, comes before the refusal check; a refused run
  // prints the message and writes nothing.
  const std::string refusal = SimulatorRunRefusal(SimulatorMode::kFeedbackOnly, {q.sites, q.otus, q.traits, q.factors});
  if (!refusal.empty()) {
    std::fputs(refusal.c_str(), out);
    return;
  }
  // The generator is seeded after the dialogue and the check, so the same seed and answers repeat
  // the same run.
  InitRndNumberGenerator(seed);
  const int digits = sDigits;
  SimulatorOutputs outputs;  // every file replaced when the run ends well

  // The traits as read, or drawn (uniform values minus 0.5) with the
  // correlation matrix, which was factored when its file was read.
  OwnedMatrix<double> B(q.otus, q.traits);
  // Traits from file are copied as read; drawn traits need CorrToData_New to return 1, and any
  // other result raises the end-of-file recovery.
  if (q.traitsFromFile) {
    for (int i = 0; i < q.otus; ++i)
      for (int t = 0; t < q.traits; ++t) B[i][t] = q.traitInput[i][t];
  } else if (CorrToData_New(q.otus, q.traits, q.traitInput.get(), B.get(), 1) != 1) {
    RaiseRecovery(kRecoverEndOfFile);
  }
  // When saving, the trait file is started fresh with the unstandardized traits; the standardized
  // ones are appended after PrepareTraits.
  if (q.save) {
    SimulatorFile f(kTraitDataFile, "w");
    std::fprintf(f.fp(), "Trait data (not standardized, %d OTUs in rows and %d traits in columns):\n", q.otus,
                 q.traits);
    PrintMatrixTab(f.fp(), q.otus, q.traits, B.get(), digits);
    f.Close();
  }
  OwnedVector<double> mean(q.traits), sd(q.traits), lo(q.traits), hi(q.traits);
  PrepareTraits(q.otus, q.traits, B.get(), mean.get(), sd.get(), lo.get(), hi.get());
  OwnedMatrix<double> E(q.factors, q.sites);
  // The environment is worked on as a copy, so q.env keeps the initial conditions as read.
  CopyMatrix(q.factors, q.sites, q.env.get(), E.get());
  StandardizeFactorRows(q.factors, q.sites, E.get());
  if (q.save) {
    SimulatorFile f(kTraitDataFile, "a");
    WriteStandardizedTraits(f.fp(), "\nTrait data (standardized to Z scores, %d OTUs in rows and %d traits in columns):\n",
                            q.otus, q.traits, B.get(), mean.get(), sd.get(), digits);
    f.Close();
    std::fprintf(out, "\n\nTrait data (standardized to Z scores) saved on file %s\n", kTraitDataFile);
    // Each of the six step files is emptied now, because the observer only appends to them.
    for (const char* name : {kEnvDataFile, kExpectedCwmFile, kDistancesFile, kProbFile, kCommunityDataFile, kCwmFile}) {
      SimulatorFile empty(name, "w");
      empty.Close();
    }
  }

  // The model holds only pointers to B, the trait means and deviations, and the response and
  // effect matrices. All of them live until the end of this function, after the run and the
  // reports.
  FeedbackOnlyModel model;
  model.sites = q.sites;
  model.otus = q.otus;
  model.traits = q.traits;
  model.factors = q.factors;
  model.nmax = q.nmax;
  model.densityWeight = q.densityWeight;
  model.maxIter = q.maxIter;
  model.B = B.get();
  model.traitMean = mean.get();
  model.traitSd = sd.get();
  model.response = q.response.get();
  model.effect = q.effect.get();
  FeedbackOnlyAssembly assembly(model);
  FeedbackOnlyFiles files(digits);
  // Without saving, no observer is passed, so no step file is touched during the run.
  assembly.Run(E.get(), q.save ? &files : nullptr);
  ClearLine();
  if (q.save) ListIntermediateFiles("\n\nEnvironmental data at every step saved on file %s\n");
  // The report and the final matrices are written from the assembly's state after its last step.
  WriteFeedbackOnlyReport(q, assembly, digits);
  WriteFeedbackOnlyRawMatrices(q, assembly, B.get(), digits);
  // The outputs are committed last, after every file of the run has been written.
  outputs.Commit();
}
