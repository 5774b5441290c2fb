/*
 * Runs the console dialogue of an assembly simulation and starts it. Counts of sites, OTUs, traits
 * and factors come first, each bounded by a maximum computed from the earlier answers. Then come
 * the matrix files: each is asked again until it holds exactly rows x cols values, none missing,
 * followed by a simulator caption, and, for a correlation matrix, one that is positive definite.
 * Weights and limits follow. SimulatorRunRefusal may stop the run before the session arrays are
 * allocated. The mode then decides the remaining questions: permutation-test settings copied from
 * session globals, or a single simulated data set with a seed.
 */
#include "ui/simulator_dialog.hpp"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/recovery.hpp"
#include "session/globals.hpp"
#include "base/data_file_reader.hpp"
#include "session/owned_arrays.hpp"
#include "session/raw_matrix_reader.hpp"
#include "simulator/input_files.hpp"
#include "base/missing.hpp"
#include "functional/joint_permutation.hpp"
#include "simulator/joint_test_stage.hpp"
#include "simulator/report.hpp"
#include "simulator/run.hpp"
#include "ui/analysis_dialogs.hpp"
#include "ui/analysis_inputs.hpp"
#include "ui/menu_header.hpp"

namespace {

// A count whose macro echo is "%g".
int AskTruncated(const char* prompt) {
  std::fputs(prompt, out);
  // Accepts a whole count from 1 to 2147483647; the macro echo is written with "%g".
  return ReadIntIn("%g\n", "-", 1, 2147483647);
}

double AskProportion(const char* prompt) {
  std::fputs(prompt, out);
  // Accepts a value from 0 to 1 inclusive.
  return ReadNumberIn("%g\n", "-", 0, 1);
}

int AskLetter(const char* accepted) { return ReadCharIn(accepted); }

void AskSeed() {
  std::fputs(
      "\nInitialization of the random number generator: \n"
      "   1  automatic (taken from the clock)\n"
      "   2  specified by the user\n"
      "Type option no.: ",
      out);
  seedOpt = ReadIntIn("%d\n", "1 2");
  if (seedOpt == 1) {
    // The clock's seconds are converted to 32 unsigned bits, that is, reduced modulo 2^32.
    rseed = static_cast<std::uint32_t>(std::time(nullptr));
  } else {
    std::fprintf(out, "\nEnter seed (integer in the 0 to %u interval):\n", 4294967295u);
    // The value is read as a whole number within 0 to 4294967295, so the cast to 32 bits keeps it
    // unchanged.
    rseed = static_cast<std::uint32_t>(ReadWholeNumberIn("%u\n", "-", 0, 4294967295.0));
  }
}

void AskPredictorSelection(SimulatorSettings& s) {
  const int predictors = static_cast<int>(s.Predictors());
  // Every predictor starts included, so option 1 returns with all entries at 1.
  s.predictorSelection.assign(predictors, 1);
  std::fputs(
      "\nEcosystem variables in matrix E to be used in the analysis of the simulated data:\n"
      "   1  all variables \n"
      "   2  select variables \n"
      "Type option no.: ",
      out);
  if (ReadIntIn("%d\n", "1 2") == 1) return;
  for (;;) {
    std::fputs("Select variables (and their interactions if included):\n(enter 0 for exclusion or 1 for inclusion)\n",
               out);
    // The header labels the columns to type: with 3 factors and interactions it reads "1 2 3 1x2
    // 1x3 2x3".
    for (int k = 1; k <= s.factors; ++k) std::fprintf(out, "%d ", k);
    if (s.interactions) {
      for (int i = 1; i <= s.factors; ++i)
        for (int j = i + 1; j <= s.factors; ++j) std::fprintf(out, "%dx%d ", i, j);
    }
    std::fputc('\n', out);
    int selected = 0;
    for (int k = 0; k < predictors; ++k) {
      s.predictorSelection[k] = ReadIntIn("%d\n", "0 1");
      selected += s.predictorSelection[k];
    }
    // A selection of all zeros asks the whole row again.
    if (selected > 0) return;
  }
}

void CopyTestOptions(SimulatorSettings& s) {
  s.permutations = niter;
  // Only the TraitOptions part of s.test is replaced; restriction, nesting and the other fields
  // are set below.
  static_cast<TraitOptions&>(s.test) = SessionTraitOptions();
  s.test.restriction = static_cast<PermutationRestriction>(optRestrictPermutNullModel);
  s.test.nesting.assign(s.otus, 0);
  // The nesting stays all zeros unless the session's membership array holds at least one entry per
  // OTU.
  if (nestingMembershipOTUs.get() && nestingMembershipOTUs.size() >= s.otus)
    for (int i = 0; i < s.otus; ++i) s.test.nesting[i] = nestingMembershipOTUs[i];
  s.test.nTaxa = nTaxa;
  s.test.traitWeights.assign(s.traits, 0.0f);
  // Traits beyond the session's weight array keep weight 0.
  for (int t = 0; t < s.traits && t < weight.size(); ++t) s.test.traitWeights[t] = weight[t];
  s.test.printDetail = printDetail == 1;
  s.test.twoTailed = twoTailedTestMantel;
  // The session's chtype is overwritten for at most s.traits entries, bounded by its own size.
  for (int t = 0; t < s.traits && t < chtype.size(); ++t) chtype[t] = 3;
}

void AskEvaluationSettings(SimulatorSettings& s) {
  s.dataSets = AskPromptedCount("Specify the number of simulated data sets: ");
  // These session globals are set to the simulated data's shape before
  // SettingsHierarchyForSimulator runs, so its questions see OTUs = s.otus, traits = s.traits and
  // no species, trait groups or phylogeny.
  optmain = 'H';
  tcst = s.otus;
  nch = s.traits;
  nSpp = 0;
  hasTraitGroups = false;
  temEnvQual = 0;
  hasPhylogeny = false;
  SettingsHierarchyForSimulator();
  AskPredictorSelection(s);
  s.alpha = AskProportion("Specify the alpha threshold for Ho rejection: ");
  CopyTestOptions(s);
  // printDetail is read here, after the test settings have been asked and copied.
  s.saveIntermediate = printDetail == 1;
}

void AskSimulationSettings(SimulatorSettings& s) {
  AskSeed();
  std::fputs("Save intermediate results? y/n ", out);
  s.saveIntermediate = AskLetter("y n") == 'y';
  // A plain simulation builds one data set and runs no permutation test, so permutations and alpha
  // are 0.
  s.dataSets = 1;
  s.permutations = 0;
  s.alpha = 0;
}

}  // namespace

template <class T>
bool ReadSimulatorMatrix(RawDataFile& file, long long rows, long long cols, OwnedMatrix<T>& matrix,
                         bool correlation) {
  const std::uint64_t r = static_cast<std::uint64_t>(rows), c = static_cast<std::uint64_t>(cols);
  // The product saturates at UINT64_MAX instead of wrapping, so a huge pair of counts can never
  // pass the size check as a small number.
  const std::uint64_t needed = c != 0 && r > UINT64_MAX / c ? UINT64_MAX : r * c;
  if (!file.MayHold(needed)) file.RefuseTooShort(needed, "values");
  // Counts that an int or a size_t cannot hold raise code 1 here, before any allocation.
  if (rows > INT_MAX || cols > INT_MAX || needed > SIZE_MAX) RaiseRecovery(kRecoverOutOfMemory);
  file.SetNotNumberHint("the simulator takes complete data, with no missing value.");
  // A matrix of one column may stand as a column, one value per line: a
  // line holding two values or none is then named by its own line.
  const RawDataFile::RowShape column =
      cols == 1 && rows >= 2 ? RawDataFile::RowShape{r, 1, "a matrix of one column"} : RawDataFile::RowShape{};
  const std::vector<T> values = file.template Values<T>(needed, "values", column);
  const std::string_view captions[] = {kBSimulatedCaption, kESimulatedCaption};
  // The caption of B_Simulated or E_Simulated may follow the values, so the simulator's own output
  // files can be read back.
  file.ExpectCaptionAndEnd(captions, c);
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (IsMissing(values[k]))
      RefuseRawValue(file.Name(), file.LastValueLines().LineOf(k),
                     "-999 (row %llu, column %llu): the simulator takes complete data, with no missing value.",
                     static_cast<unsigned long long>(k / c + 1), static_cast<unsigned long long>(k % c + 1));
  }
  // The matrix is allocated only after every value has been read and checked.
  matrix = OwnedMatrix<T>(static_cast<int>(rows), static_cast<int>(cols));
  for (std::size_t k = 0; k < values.size(); ++k) matrix[k / c][k % c] = values[k];
  // The test treats the matrix as rows x rows, so correlation files are read with equal counts; a
  // failure returns false and the file is asked again.
  if (correlation && !IsPositiveDefiniteCorrelation(static_cast<int>(rows), matrix.get())) {
    std::fprintf(stderr, "Matrix in file %s is not a positive definite correlation matrix.\n", file.Name().c_str());
    return false;
  }
  return true;
}
template bool ReadSimulatorMatrix<float>(RawDataFile&, long long, long long, OwnedMatrix<float>&, bool);
template bool ReadSimulatorMatrix<double>(RawDataFile&, long long, long long, OwnedMatrix<double>&, bool);

// Asks the file name until a file opens and holds a good matrix; returns the
// name. A refused file (its reader has said why, ending with "\nfile %s ")
// is asked again.
template <class T>
std::string AskMatrixFile(long long rows, long long cols, bool correlation, OwnedMatrix<T>& matrix) {
  for (;;) {
    std::fputs("Enter data file name: ", out);
    std::string name;
    if (!ReadFileNameIn(name)) continue;
    std::FILE* fp = OpenRawFile(name);
    if (!fp) continue;
    try {
      RawDataFile file(fp, name);
      if (ReadSimulatorMatrix(file, rows, cols, matrix, correlation)) return name;
    } catch (const RecoveryError& e) {
      // Refusals by the reader arrive as code 2 and lead to another name; any other code goes on
      // to the caller.
      if (e.code() != kRecoverEndOfFile) throw;
    }
  }
}

template <class T>
bool AskTraitFile(int otus, int traits, std::string& name, OwnedMatrix<T>& data, OwnedMatrix<T>& correlation) {
  std::fprintf(out, "Input is a %d OTUs x %d traits matrix (t) or a trait x traits correlation matrix (c)? t/c ",
               otus, traits);
  // Answer t fills `data` (OTUs x traits), answer c fills `correlation` (traits x traits); the
  // return value tells the caller which one was filled.
  if (ReadCharIn("t c") == 't') {
    std::fprintf(out, "Name of the file with trait data matrix (%d OTUs x %d traits): ", otus, traits);
    name = AskMatrixFile(otus, traits, false, data);
    return true;
  }
  std::fprintf(out, "Name of the file with full trait correlation matrix (%d traits x %d traits): ", traits, traits);
  name = AskMatrixFile(traits, traits, true, correlation);
  return false;
}
template bool AskTraitFile<float>(int, int, std::string&, OwnedMatrix<float>&, OwnedMatrix<float>&);
template bool AskTraitFile<double>(int, int, std::string&, OwnedMatrix<double>&, OwnedMatrix<double>&);

template std::string AskMatrixFile<float>(long long, long long, bool, OwnedMatrix<float>&);
template std::string AskMatrixFile<double>(long long, long long, bool, OwnedMatrix<double>&);

SimulatorSessionArrays::~SimulatorSessionArrays() {
  // Also resets nestingMembershipOTUs and partition_OTUs_Phyl, which Allocate does not create, so
  // every array the dialogue or run put into these globals is released when the object leaves
  // scope.
  chtype.reset();
  chLabel.reset();
  weight.reset();
  nchor.reset();
  partition_OTUs.reset();
  nGrPoly.reset();
  nestingMembershipOTUs.reset();
  partition_OTUs_Phyl.reset();
}

void SimulatorSessionArrays::Allocate(int otus, int traits) {
  chtype = OwnedVector<int>(traits);
  // Each label row has kLabelLength + 1 chars, leaving room for the terminating NUL.
  chLabel = OwnedMatrix<char>(traits, kLabelLength + 1);
  weight = OwnedVector<float>(traits);
  nchor = OwnedVector<int>(traits);
  partition_OTUs = OwnedVector<int>(otus);
  nGrPoly = OwnedVector<int>(traits);
}

namespace {

// Where a run that ended well left its files.
void SayWhereResultsWent(const SimulatorSettings& s) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  // When the current folder cannot be read, "." is printed in its place.
  std::fprintf(out, "\nResults saved in the folder %s:\n   %s (the report)\n", error ? "." : folder.c_str(),
               kReportFile);
  if (s.dataSets <= 2)
    std::fprintf(out, "   %s, %s, %s, %s (the last data set)\n", kBSimulatedFile, kWSimulatedFile, kESimulatedFile,
                 kTraitTypesFile);
  std::fprintf(out, "   %s (the OTU numbers)\n", kOTUsFile);
  if (!s.NoIntermediateFiles()) std::fputs("   and the files of every step listed above\n", out);
}

}  // namespace

void IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error() {
  SimulatorSessionArrays arrays;
  SimulatorSettings settings;
  // A refused or abandoned dialogue ends here with nothing run.
  if (!SimulatorDialogue(settings, arrays)) return;
  JointTestStage stage(settings, PermTest_FunctionalPhyl_Correl);
  RunAssemblySimulation(settings, settings.evaluate ? &stage : nullptr);
  SayWhereResultsWent(settings);
}

bool SimulatorDialogue(SimulatorSettings& s, SimulatorSessionArrays& arrays) {
  s.sites = AskPromptedCount("Specify the number of communities (sites): ", MaxSimulatorSites());
  s.otus = AskPromptedCount("Specify the number of OTUs: ", MaxSimulatorOtus(s.sites));
  // Each maximum depends on the answers before it, so the counts must be asked in this order.
  s.traits = AskPromptedCount("Specify the number of traits: ", MaxSimulatorTraits(s.sites, s.otus));
  s.traitsFromFile = AskTraitFile(s.otus, s.traits, s.traitFileName, s.traitData, s.traitCorrelation);
  if (s.traitsFromFile) {
    // Traits given in a file skip the distribution question and record 'n'.
    s.traitDistribution = 'n';
  } else {
    std::fputs(
        "Generate OTUs x traits matrix with uniform (u) or normal (n) distribution of values in each trait? u/n ",
        out);
    s.traitDistribution = static_cast<char>(AskLetter("u n"));
  }
  s.factors = AskPromptedCount("Specify the number of factors: ", MaxSimulatorFactors(s.sites, s.traits));
  std::fprintf(out,
               "Specify the environmental data as a %d factors x %d sites matrix (e) or generate the data based on a "
               "factor x factor correlation matrix (c)? e/c ",
               s.factors, s.sites);
  s.envFromFile = AskLetter("e c") == 'e';
  if (s.envFromFile) {
    std::fprintf(out, "Name of the file with matrix of %d factors x %d sites with initial ecosystem conditions: ",
                 s.factors, s.sites);
    s.envFileName = AskMatrixFile(s.factors, s.sites, false, s.envData);
    s.envDistribution = 'n';
  } else {
    std::fprintf(out, "Name of the file with full factor correlation matrix (%d factors x %d factors): ", s.factors,
                 s.factors);
    s.envFileName = AskMatrixFile(s.factors, s.factors, true, s.factorCorrelation);
    std::fputs(
        "Generate factors x sites matrix with uniform (u) or normal (n) distribution of values in each factor? u/n ",
        out);
    s.envDistribution = static_cast<char>(AskLetter("u n"));
  }
  std::fputs("Consider double interactions between factors? y/n ", out);
  s.interactions = AskLetter("y n") == 'y';
  // The predictor count is taken after the interaction answer; the response file must then hold
  // traits x predictors values.
  const long long predictors = s.Predictors();
  if (s.interactions) {
    std::fprintf(out,
                 "Name of the file with matrix of parameters for linear models of community responses to ecosystem "
                 "conditions (%d traits by %lld ecosystem predictor variables and their double interactions): ",
                 s.traits, predictors);
  } else {
    std::fprintf(out,
                 "Name of the file with matrix of parameters for linear models of community responses to ecosystem "
                 "conditions (%d traits by %d ecosystem predictor variables): ",
                 s.traits, s.factors);
  }
  s.responseFileName = AskMatrixFile(s.traits, predictors, false, s.response);
  std::fprintf(out,
               "Name of the file with matrix of parameters for linear models of community effects on ecosystem "
               "conditions (%d ecosystem variables by %d predictor traits): ",
               s.factors, s.traits);
  s.effectFileName = AskMatrixFile(s.factors, s.traits, false, s.effect);
  s.nmax = AskTruncated("Specify the maximum average number of individuals per community: ");
  s.threshold = AskProportion(
      "Specify the threshold (proportion) of the maximum average number of individuals per community after which "
      "OTU richness and number of OTU colonizations and extinctions are recorded: ");
  s.dispersalWeight = AskProportion("Specify the weight for local dispersal (or clonality) (0-1): ");
  s.densityWeight = AskProportion("Specify the weight for density dependent survival or mortality (0-1): ");
  s.maxIter = AskTruncated("Specify the maximum number of iterations: ");
  std::fputs("Evaluate type I error or power? y/n ", out);
  s.evaluate = AskLetter("y n") == 'y';
  // The check runs only after every file has been read; a non-empty refusal is printed and nothing
  // is allocated.
  const std::string refusal = SimulatorRunRefusal(s.evaluate ? SimulatorMode::kEvaluation : SimulatorMode::kAssembly,
                                                  {s.sites, s.otus, s.traits, s.factors, s.interactions});
  if (!refusal.empty()) {
    std::fputs(refusal.c_str(), out);
    return false;
  }
  // The arrays are sized only once the counts have passed SimulatorRunRefusal.
  arrays.Allocate(s.otus, s.traits);
  if (s.evaluate) AskEvaluationSettings(s);
  else AskSimulationSettings(s);
  // rseed is read after the mode's questions; in a plain simulation AskSeed has just set it.
  s.seed = rseed;
  s.digits = sDigits;
  return true;
}
