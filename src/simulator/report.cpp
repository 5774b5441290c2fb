/*
 * Writes the simulator's report, its raw matrix files and the intermediate files of every step.
 * Each write goes through a SimulatorFile: inside the innermost SimulatorOutputs scope (tracked by
 * gCurrentOutputs) it borrows that run's SafeFileWriter for the name, so "a" opens keep appending
 * to the same writer and Close only flushes until the scope's Commit; outside any scope it owns a
 * writer that Close commits at once. The report is begun by WriteReportHeader with "w", and every
 * later block (data set, test, final results) opens it with "a", so the header must come first in
 * a run. Row helpers print non-finite values as "NA".
 */
#include "simulator/report.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/file_access.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/option_text.hpp"

namespace {

// Innermost live SimulatorOutputs, or null outside any run; each scope links to the one it hides
// through outer_, forming a stack.
SimulatorOutputs* gCurrentOutputs = nullptr;

// Only the first character counts: any mode starting with 'a' appends, anything else ("w"
// included) replaces.
SafeFileWriter::Mode ModeOf(const char* mode) {
  return mode[0] == 'a' ? SafeFileWriter::kAppend : SafeFileWriter::kReplace;
}

}  // namespace

// Pushes this scope as current; the destructor pops it, so scopes must end in reverse order of
// creation or gCurrentOutputs would be left pointing at a destroyed scope.
SimulatorOutputs::SimulatorOutputs() : outer_(gCurrentOutputs) { gCurrentOutputs = this; }

SimulatorOutputs::~SimulatorOutputs() { gCurrentOutputs = outer_; }

// An append reuses the run's existing writer for the name, so a file built over several steps
// grows in one temporary file. A "w" open, or the first open of a name, puts a new writer in the
// map under that name. std::map keeps element references valid across later inserts, so the
// reference returned stays usable until Commit clears the map.
SafeFileWriter& SimulatorOutputs::Open(const char* name, const char* mode) {
  if (ModeOf(mode) == SafeFileWriter::kAppend) {
    // Only appends look up an existing writer; a "w" open always falls through to build a new one.
    if (const auto found = files_.find(name); found != files_.end()) return found->second;
  }
  // insert_or_assign overwrites an existing entry in place, so a second "w" open of a name within
  // a run starts that file over.
  return files_.insert_or_assign(name, SafeFileWriter(name, ModeOf(mode))).first->second;
}

// Collects a pointer to every writer of the run and hands them to CommitAll together, so the old
// files are replaced as one step at the end of the run.
void SimulatorOutputs::Commit() {
  std::vector<SafeFileWriter*> writers;
  for (auto& [name, writer] : files_) writers.push_back(&writer);
  CommitAll(writers);
  // Clearing destroys the writers, so no SimulatorFile of this run may still be open here; a later
  // open of a name starts a fresh writer.
  files_.clear();
}

// Inside a run the writer belongs to the scope; outside, own_ holds one whose lifetime is this
// object's. fp_ is cached from whichever writer was chosen.
SimulatorFile::SimulatorFile(const char* name, const char* mode) {
  if (gCurrentOutputs) {
    writer_ = &gCurrentOutputs->Open(name, mode);
  } else {
    writer_ = &own_.emplace(name, ModeOf(mode));
  }
  fp_ = writer_->fp();
}

// fp_ is cleared first, so fp() returns null after Close. An owned writer is committed now and
// replaces the old file. A borrowed writer is only flushed, and its replacement waits for the
// scope's Commit.
void SimulatorFile::Close() {
  fp_ = nullptr;
  if (own_) {
    own_->Commit();
  } else {
    writer_->Flush();
  }
}

// The heading is a format whose two integer conversions receive otus and traits, in that order.
// The matrix is otus rows by traits columns, followed by the per-trait means and standard
// deviations.
template <class T>
void WriteStandardizedTraits(std::FILE* fp, const char* heading, int otus, int traits, T** B, double* mean,
                             double* sd, int digits) {
  std::fprintf(fp, heading, otus, traits);
  PrintMatrixTab(fp, otus, traits, B, digits);
  std::fprintf(fp, "\nTrait means (%d traits):\n", traits);
  PrintVectorTab(fp, traits, mean, digits, nullptr);
  std::fprintf(fp, "\nTrait standard deviations (%d traits):\n", traits);
  PrintVectorTab(fp, traits, sd, digits, nullptr);
}
// The template is defined in this file, so the float and double forms that other files call are
// instantiated here explicitly.
template void WriteStandardizedTraits<float>(std::FILE*, const char*, int, int, float**, double*, double*, int);
template void WriteStandardizedTraits<double>(std::FILE*, const char*, int, int, double**, double*, double*, int);

// Writes one line with "3\t" for each trait and no newline; with zero traits the file is left
// empty.
void WriteTraitTypesFile(int traits) {
  SimulatorFile f(kTraitTypesFile, "w");
  for (int t = 0; t < traits; ++t) std::fputs("3\t", f.fp());
  f.Close();
}

// OTUs are numbered from 1: for 3 OTUs the lines are 1, 2 and 3.
void WriteOTUsFile(int otus) {
  SimulatorFile f(kOTUsFile, "w");
  for (int i = 1; i <= otus; ++i) std::fprintf(f.fp(), "%d\n", i);
  f.Close();
}

namespace {

// "%g", or "NA" for a value that is not a finite number.
std::string Value(double x) {
  // isfinite is false for NaN and for both infinities, so all three become "NA".
  if (!std::isfinite(x)) return "NA";
  // The default "%g" has six significant digits, so even an extreme double such as "-1.23457e+308"
  // fits well within the buffer.
  char text[40];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

// One row of "%.*g\t" values, "NA\t" for a value that is not a finite number.
template <class Get>
void PrintRow(std::FILE* fp, int n, int digits, Get value) {
  // The requested digits are passed through ClampDigits before being used as the "%.*g" precision.
  const int d = ClampDigits(digits);
  for (int i = 0; i < n; ++i) {
    // The callback chooses the element, so a caller can print a column of a row-major array as a
    // row, as WriteTestBlock does with T.
    const double x = value(i);
    if (std::isfinite(x)) std::fprintf(fp, "%.*g\t", d, x);
    else std::fputs("NA\t", fp);
  }
  std::fputc('\n', fp);
}

// 64-bit counts such as abundances need "%lld"; PrintFlags covers the int vectors.
void PrintCounts(std::FILE* fp, int n, const long long* v) {
  for (int i = 0; i < n; ++i) std::fprintf(fp, "%lld\t", v[i]);
  std::fputc('\n', fp);
}

void PrintFlags(std::FILE* fp, int n, const int* v) { PrintVectorTab(fp, n, v, nullptr); }

// The heading of the response parameters; `kind` is "interactions" in the
// header and "double interactions" in the final results.
void ResponseHeading(std::FILE* fp, const SimulatorSettings& s, const char* kind) {
  // The two headings differ only in "(and their %s)"; without interactions, `kind` is not printed.
  if (s.interactions) {
    std::fprintf(fp,
                 "\nParameters for linear models of community responses to ecosystem conditions (%d traits by %d "
                 "ecosystem predictor variables (and their %s), file %s): \n",
                 s.traits, s.factors, kind, s.responseFileName.c_str());
  } else {
    std::fprintf(fp,
                 "\nParameters for linear models of community responses to ecosystem conditions (%d traits by %d "
                 "ecosystem predictor variables, file %s): \n",
                 s.traits, s.factors, s.responseFileName.c_str());
  }
}

// The response matrix is traits by d.predictors columns, while the effect matrix is factors by
// traits. The flag vector comes from the data, not the settings, because it marks the traits whose
// response parameters are non-zero.
void ParameterBlocks(std::FILE* fp, const SimulatorSettings& s, const SimulatorData& d, const char* kind) {
  ResponseHeading(fp, s, kind);
  PrintMatrixTab(fp, s.traits, d.predictors, s.response.get(), s.digits);
  std::fprintf(fp,
               "\nParameters for linear models of community effects on ecosystem conditions (%d ecosystem variables "
               "by %d predictor traits, %s): \n",
               s.factors, s.traits, s.effectFileName.c_str());
  PrintMatrixTab(fp, s.factors, s.traits, s.effect.get(), s.digits);
  std::fputs(
      "\nTraits that were considered to compute distances between each OTU trait value and expected value at the "
      "community site (traits with non-zero parameters for community responses to ecosystem conditions): \n",
      fp);
  PrintFlags(fp, s.traits, d.considered);
}

void StandardizedTraits(std::FILE* fp, const SimulatorSettings& s, const SimulatorData& d, const char* heading) {
  // The data's owning pointers are passed as raw pointers; the standardised traits must already be
  // prepared in d.
  WriteStandardizedTraits(fp, heading, s.otus, s.traits, d.B.get(), d.mean.get(), d.sd.get(), s.digits);
}

// The traits, trait weights, ecosystem variables and their selection.
void SelectionLines(std::FILE* fp, const SimulatorSettings& s, int predictors) {
  std::fputs("\nTraits:       ", fp);
  // Traits and ecosystem variables are labelled from 1, while their weights are indexed from 0.
  for (int t = 1; t <= s.traits; ++t) std::fprintf(fp, "\t%d", t);
  std::fputs("\nTrait weights:", fp);
  // A trait with no entry in traitWeights shows weight 0, so the row has exactly s.traits columns
  // even when the vector is shorter.
  for (int t = 0; t < s.traits; ++t)
    std::fprintf(fp, "\t%g", t < static_cast<int>(s.test.traitWeights.size()) ? s.test.traitWeights[t] : 0.0f);
  std::fputs("\nEcosystem variables (and their interactions if included): ", fp);
  for (int k = 1; k <= s.factors; ++k) std::fprintf(fp, "\t%d", k);
  // Each pair i<j is labelled once: with 3 factors the extra labels are 1x2, 1x3 and 2x3, giving 6
  // columns in all.
  if (s.interactions) {
    for (int i = 1; i <= s.factors; ++i)
      for (int j = i + 1; j <= s.factors; ++j) std::fprintf(fp, "\t%dx%d ", i, j);
  }
  std::fputs("\nEcosystem variable weights:                              ", fp);
  // predictorSelection is padded with 0 up to `predictors`, which the caller passes so that it
  // matches the response matrix's column count.
  for (int k = 0; k < predictors; ++k)
    std::fprintf(fp, "\t%d", k < static_cast<int>(s.predictorSelection.size()) ? s.predictorSelection[k] : 0);
}

// The heading takes the recording step, then the threshold twice, because both of its %g
// conversions show the same value. One int is printed per site.
void CountsBlock(std::FILE* fp, const char* heading, const Assembly& a, const SimulatorSettings& s, const int* v) {
  std::fprintf(fp, heading, a.recordingStep(), s.threshold, s.threshold);
  PrintFlags(fp, s.sites, v);
}

}  // namespace

void CreateTraitDataFile(const SimulatorSettings& s) {
  // Opened "w" so that it replaces any earlier trait file. It holds either the trait matrix read
  // from file (OTUs x traits) or the correlation matrix the traits are generated from.
  SimulatorFile f(kTraitDataFile, "w");
  if (s.traitsFromFile) {
    std::fprintf(f.fp(), "Trait data (not standardized, %d OTUs in rows and %d traits in columns):\n", s.otus,
                 s.traits);
    PrintMatrixTab(f.fp(), s.otus, s.traits, s.traitData.get(), s.digits);
  } else {
    std::fprintf(f.fp(), "Trait correlation matrix (%d traits):\n", s.traits);
    PrintMatrixTab(f.fp(), s.traits, s.traits, s.traitCorrelation.get(), s.digits);
  }
  f.Close();
}

void AppendStandardizedTraits(const SimulatorSettings& s, const SimulatorData& d) {
  // Appends after the block written by CreateTraitDataFile, so that must run first.
  SimulatorFile f(kTraitDataFile, "a");
  StandardizedTraits(f.fp(), s, d, "\nTrait data (standardized to Z scores, %d OTUs in rows and %d traits in columns):\n");
  f.Close();
  // The console note comes after Close; within a run the file on disk is replaced only at the
  // scope's Commit.
  std::fprintf(out, "\n\nTrait data (standardized to Z scores) saved on file %s\n", kTraitDataFile);
}

// Every intermediate file is opened "w" here, so each run's per-step appends start from just these
// headers. The braces let each block reuse the name f.
void CreateIntermediateFiles(const SimulatorSettings& s) {
  {
    SimulatorFile f(kEnvDataFile, "w");
    std::fprintf(f.fp(),
                 "Ecosystem data matrix (simulation steps and community sites in rows, %d environmental variables "
                 "in columns):\n",
                 s.factors);
    f.Close();
  }
  {
    SimulatorFile f(kExpectedCwmFile, "w");
    std::fprintf(f.fp(),
                 "Expected community weighted means (CWM), standardized to Z scores according to mean and standard "
                 "deviations in the trait matrix matrix (simulation steps and community sites in rows, %d traits in "
                 "columns):\n",
                 s.traits);
    f.Close();
  }
  // These three files get no header, because their per-step blocks carry their own headings;
  // opening them "w" still empties them.
  for (const char* name : {kDistancesFile, kProbFile, kCommunityDataFile}) {
    SimulatorFile f(name, "w");
    f.Close();
  }
  SimulatorFile f(kCwmFile, "w");
  std::fprintf(f.fp(),
               "Community weighted means (CWM), (simulation steps and community sites in rows, %d traits in "
               "columns):\n",
               s.traits);
  f.Close();
}

// W is printed sites by OTUs, followed by the per-site abundances and their total. `when` places
// the block before or after mortality.
void IntermediateFilesObserver::CommunityBlock(const Assembly& a, const char* when) {
  const AssemblyModel& m = a.model();
  SimulatorFile f(kCommunityDataFile, "a");
  std::fprintf(f.fp(),
               "\nCommunity data matrix at step %d, %s mortality, for %d community sites in rows and %d OTUs in "
               "columns:\n",
               a.step(), when, m.sites, m.otus);
  PrintMatrixTab(f.fp(), m.sites, m.otus, a.W(), settings_.digits);
  std::fputs("\nAbundance in each community:\n", f.fp());
  PrintCounts(f.fp(), m.sites, a.N());
  std::fprintf(f.fp(), "Total abundance:\t%lld\n", a.total());
  f.Close();
}

// The same block is written after colonisation ("BEFORE") and after deaths ("AFTER"), so each step
// leaves two community matrices.
void IntermediateFilesObserver::AfterColonisation(const Assembly& a) { CommunityBlock(a, "BEFORE"); }

void IntermediateFilesObserver::AfterDeaths(const Assembly& a) { CommunityBlock(a, "AFTER"); }

// Appends one step to each of four files. Rows of the environment and expected-CWM files are step,
// site (counted from 1), then values, matching the "steps and sites in rows" headers written by
// CreateIntermediateFiles.
void IntermediateFilesObserver::AfterMortality(const Assembly& a) {
  const AssemblyModel& m = a.model();
  {
    SimulatorFile f(kEnvDataFile, "a");
    for (int s = 0; s < m.sites; ++s) {
      std::fprintf(f.fp(), "%d\t%d\t", a.step(), s + 1);
      // E is indexed [factor][site], so writing one line per site transposes it to sites by
      // factors.
      for (int k = 0; k < m.factors; ++k) std::fprintf(f.fp(), "%g\t", a.E()[k][s]);
      std::fputc('\n', f.fp());
    }
    f.Close();
  }
  {
    SimulatorFile f(kExpectedCwmFile, "a");
    for (int s = 0; s < m.sites; ++s) {
      std::fprintf(f.fp(), "%d\t%d\t", a.step(), s + 1);
      // M is also indexed [trait][site] and is transposed the same way. These values use plain
      // "%g", not the settings' digits.
      for (int t = 0; t < m.traits; ++t) std::fprintf(f.fp(), "%g\t", a.M()[t][s]);
      std::fputc('\n', f.fp());
    }
    f.Close();
  }
  {
    SimulatorFile f(kDistancesFile, "a");
    std::fprintf(f.fp(),
                 "\nDistances between OTU trait value and expected value at the community site, at step %d, %d "
                 "community sites in rows and for %d OTUs in columns:\n",
                 a.step(), m.sites, m.otus);
    std::fputs(
        "Traits that were considered to compute these distances (traits with non-zero parameters for community "
        "responses to ecosystem conditions): \t",
        f.fp());
    // The flags for the considered traits come before D, so that each distance block states which
    // traits it was computed from.
    PrintFlags(f.fp(), m.traits, m.considered);
    std::fputc('\n', f.fp());
    PrintMatrixTab(f.fp(), m.sites, m.otus, a.D(), settings_.digits);
    f.Close();
  }
  SimulatorFile f(kProbFile, "a");
  std::fprintf(f.fp(),
               "\nProbabilities of survival of OTUs at the community sites, at step %d, for %d community sites in "
               "rows and %d OTUs in columns:\n",
               a.step(), m.sites, m.otus);
  PrintMatrixTab(f.fp(), m.sites, m.otus, a.P(), settings_.digits);
  f.Close();
}

void IntermediateFilesObserver::AfterCommunityMeans(const Assembly& a) {
  const AssemblyModel& m = a.model();
  SimulatorFile f(kCwmFile, "a");
  for (int s = 0; s < m.sites; ++s) {
    std::fprintf(f.fp(), "%d\t%d\t", a.step(), s + 1);
    // CWM is already indexed [site][trait], so no transposition is needed here.
    for (int t = 0; t < m.traits; ++t) std::fprintf(f.fp(), "%g\t", a.CWM()[s][t]);
    std::fputc('\n', f.fp());
  }
  f.Close();
}

void ListIntermediateFiles(const char* firstLine) {
  // firstLine is a format with one %s, which receives the environment file's name. It lists the
  // six per-step files; the trait data file is not listed.
  std::fprintf(out, firstLine, kEnvDataFile);
  std::fprintf(out, "Expected CWM at every step saved on file %s\n", kExpectedCwmFile);
  std::fprintf(out,
               "Distances between OTU trait and expected community mean traits at each site, at every step saved on "
               "file %s\n",
               kDistancesFile);
  std::fprintf(out, "Probabilities of survival of each OTU at each site, at every step saved on file %s\n", kProbFile);
  std::fprintf(out, "Community data at every step saved on file %s\n", kCommunityDataFile);
  std::fprintf(out, "Community weighted means (CWM) at every step saved on file %s\n", kCwmFile);
}

void WriteReportHeader(const SimulatorSettings& s, const SimulatorData& d) {
  // "w" replaces the report, so this must run before any of the blocks that append to it.
  SimulatorFile f(kReportFile, "w");
  std::FILE* fp = f.fp();
  std::fprintf(fp, "%s\nSIMULATION OF COMMUNITY ASSEMBLY\n%s\n", lineL, version);
  TimeStamp(fp);
  std::fprintf(fp, "%s\n", lineL);
  // Traits read from file are shown standardised, so d must already hold them. Generated traits
  // are shown by their correlation matrix instead.
  if (s.traitsFromFile) {
    StandardizedTraits(fp, s, d,
                       "\nSpecified trait data (standardized to Z scores, %d OTUs in rows and %d traits in columns):\n");
  } else {
    std::fprintf(fp, "\nSpecified trait correlation matrix (%d traits x %d traits, file %s): \n", s.traits, s.traits,
                 s.traitFileName.c_str());
    // Only 'u' selects the UNIFORM text; any other character prints NORMAL. The environment line
    // below follows the same rule.
    std::fputs(s.traitDistribution == 'u' ? "Trait data generated with UNIFORM distribution\n"
                                          : "Trait data generated with NORMAL distribution\n",
               fp);
    PrintMatrixTab(fp, s.traits, s.traits, s.traitCorrelation.get(), s.digits);
  }
  if (s.envFromFile) {
    std::fprintf(fp, "\nInitial ecosystem conditions (%d factors x %d sites, file %s):\n", s.factors, s.sites,
                 s.envFileName.c_str());
    PrintMatrixTab(fp, s.factors, s.sites, s.envData.get(), s.digits);
  } else {
    std::fprintf(fp,
                 "\nSpecified correlation matrix between environmental factors (%d factors x %d factors, file %s): \n",
                 s.factors, s.factors, s.envFileName.c_str());
    std::fputs(s.envDistribution == 'u' ? "Environmental data generated with UNIFORM distribution\n"
                                        : "Environmental data generated with NORMAL distribution\n",
               fp);
    PrintMatrixTab(fp, s.factors, s.factors, s.factorCorrelation.get(), s.digits);
  }
  ParameterBlocks(fp, s, d, "interactions");
  std::fprintf(fp, "\nSpecified weight for local dispersal or clonality:\t%g\n", s.dispersalWeight);
  std::fprintf(fp, "\nSpecified weight for density dependent survival or mortality of individuals:\t%g\n",
               s.densityWeight);
  std::fprintf(fp, "Specified maximum number of colonization/extinction iterations:\t%d\n", s.maxIter);
  std::fprintf(fp, "Specified maximum average number of individuals per community:\t%d\n", s.nmax);
  std::fprintf(fp,
               "Specified threshold (proportion) of maximum average number of individuals per community after which "
               "OTU richness is recorded and colonization/extinction events are recorded:\t%g\n",
               s.threshold);
  f.Close();
}

// Appends one data set's results: the community at its current step, the counts recorded at the
// threshold, and E, M and X for that step.
void WriteDataSetBlock(const SimulatorSettings& s, const SimulatorData& d, const Assembly& a, int dataSet) {
  SimulatorFile f(kReportFile, "a");
  std::FILE* fp = f.fp();
  const int step = a.step();
  std::fprintf(fp, "\n\nSIMULATED DATA %d", dataSet);
  // Traits read from file were already printed in the header, so only generated traits, which can
  // change between data sets, are printed here.
  if (!s.traitsFromFile)
    StandardizedTraits(fp, s, d, "\n\nTrait data (standardized to Z scores, %d OTUs in rows and %d traits in columns):\n");
  std::fprintf(fp, "\nCommunity data matrix at step %d, for %d community sites in rows and %d OTUs in columns:\n",
               step, s.sites, s.otus);
  PrintMatrixTab(fp, s.sites, s.otus, a.W(), s.digits);
  std::fputs("\nAbundance in each community:\n", fp);
  PrintCounts(fp, s.sites, a.N());
  std::fprintf(fp, "Total abundance:\t%lld\n", a.total());
  CountsBlock(fp,
              "\nOTU richness in each community (at step %d, when either %g of the average maximum number of "
              "individuals per community or %g of the specified maximum number of colonization/extinction "
              "iterations were reached):\n",
              a, s, a.richness());
  CountsBlock(fp,
              "\nTotal number of OTU extinctions in each community (after step %d, when either %g of the average "
              "maximum number of individuals per community or %g of the specified maximum number of "
              "colonization/extinction iterations were reached):\n",
              a, s, a.extinctions());
  CountsBlock(fp,
              "\nTotal number of OTU colonizations in each community (after step %d, when either %g of the average "
              "maximum number of individuals per community or %g of the specified maximum number of "
              "colonization/extinction iterations were reached):\n",
              a, s, a.colonisations());
  std::fprintf(fp,
               "\nEcosystem data matrix at step %d (%d ecosystem variables in rows and %d community sites in "
               "columns):\n",
               step, s.factors, s.sites);
  // E is taken from the data, while M and X come from the assembly.
  PrintMatrixTab(fp, s.factors, s.sites, d.E.get(), s.digits);
  std::fprintf(fp,
               "\nExpected community weighted means (CWM) at step %d, standardized to Z scores according to mean and "
               "standard deviations in the trait matrix, for %d traits in rows and %d community sites in columns:\n",
               step, s.traits, s.sites);
  PrintMatrixTab(fp, s.traits, s.sites, a.M(), s.digits);
  std::fprintf(fp,
               "\nAmount of extrapolation (if any, when positive was larger than the maximum, when negative was "
               "smaller than the minimum trait value) at step %d, based on standardized to Z scores according to "
               "mean and standard deviations in the trait matrix, for %d traits in rows and %d community sites in "
               "columns:\n",
               step, s.traits, s.sites);
  PrintMatrixTab(fp, s.traits, s.sites, a.X(), s.digits);
  f.Close();
}

// T arrives as sites by traits, but it is printed with traits in rows, by reading T[c][t] column
// by column. A non-finite T or R prints as "NA".
void WriteTestBlock(const SimulatorSettings& s, const Assembly& a, double** T, const double* R, const double* ro,
                    const double* prob) {
  SimulatorFile f(kReportFile, "a");
  std::FILE* fp = f.fp();
  std::fprintf(fp, "\nCommunity weighted means at final step %d, for %d traits in rows and %d community sites in columns:\n",
               a.step(), s.traits, s.sites);
  for (int t = 0; t < s.traits; ++t) PrintRow(fp, s.sites, s.digits, [&](int c) { return T[c][t]; });
  std::fprintf(fp, "\nRao entropy at final step %d, for %d community sites:\n", a.step(), s.sites);
  PrintRow(fp, s.sites, s.digits, [&](int c) { return R[c]; });
  SelectionLines(fp, s, a.model().predictors);
  // Value and probability, both "NA" when the test gave no probability; the
  // probability "NA" when the statistic is not testable.
  auto line = [&](const char* label, int k) {
    // The statistic is printed only when its probability exists. The probability needs that and
    // also a testable statistic, so an untestable one with a probability shows its value and "P=
    // NA".
    const bool has = HasProbability(prob[k]);
    const bool testable = !NotTestable(s.test, k);
    std::fprintf(fp, "%s=\t%s\tP=\t%s\n", label, has ? Value(ro[k]).c_str() : "NA",
                 has && testable ? Value(prob[k]).c_str() : "NA");
  };
  std::fputs("\n\nStatistics and probabilities:\n", fp);
  line("Convergence (TCAP): r(TE)", kRoTE);
  line("Both TCAP and Divergence (TDAP): r(XE)", kRoXE);
  line("TDAP: r(XE.T)", kRoXE_T);
  line("Alpha divergence (correlation between ecosystem variables and Rao entropy): r(RE)", kRoRE);
  line("Beta divergence: r(XE.TR)", kRoXE_TR);
  std::fputs(
      "\nCorrelations with Beals smoothed community matrix (Y) considering OTU's co-occurences weighted by their "
      "abundances:\n",
      fp);
  line("r(TY)", kRoTY);
  line("r(XY)", kRoXY);
  line("r(XY_T)", kRoXY_T);
  std::fputs(
      "\nCorrelations with fuzzy-weighted smoothed community matrix (Z) considering OTU's cross-products based on "
      "their abundances:\n",
      fp);
  line("r(TZ)", kRoTZ);
  line("r(XZ)", kRoXZ);
  line("r(XZ_T)", kRoXZ_T);
  f.Close();
}

namespace {

// The permutations or arrangements of the tests, their exact level and,
// where no P can reach alpha, the line that says so. Where no test
// enumerated, every level is that of the permutations.
void LevelLines(std::FILE* fp, const SimulatorSettings& s, const TestLevelTally& levels) {
  // There are three cases. If no test enumerated, every level comes from the permutations. If all
  // tests enumerated the same count, N is that count. Otherwise the text gives a range of counts
  // and of levels.
  const unsigned long long fewest = levels.fewestArrangements(), most = levels.mostArrangements();
  if (levels.enumerated() == 0) {
    std::fprintf(fp, "using %d permutations each:", s.permutations);
    // Every test has the same exact level: its probabilities are multiples
    // of 1 / permutations.
    std::fprintf(fp, "\nAlpha:\t%g\tExact level of each test (floor(alpha x %d) / %d):\t%s", s.alpha,
                 s.permutations, s.permutations, Value(ExactTestLevel(s.permutations, s.alpha)).c_str());
  } else if (levels.drawn() == 0 && fewest == most) {
    std::fprintf(fp,
                 "each test enumerating all %llu distinct arrangements of the OTUs (no more than the %d permutations), "
                 "each P exact:",
                 most, s.permutations);
    std::fprintf(fp, "\nAlpha:\t%g\tExact level of each test (floor(alpha x %llu) / %llu):\t%s", s.alpha, most, most,
                 Value(levels.lowestLevel()).c_str());
  } else {
    // Mixed or differing counts: the text either names a range of enumerated counts or names the
    // permutations and how many data sets enumerated.
    if (levels.drawn() == 0) {
      std::fprintf(fp,
                   "each test enumerating all the distinct arrangements of the OTUs, %llu to %llu (no more than the %d "
                   "permutations), each P exact:",
                   fewest, most, s.permutations);
    } else {
      std::fprintf(fp,
                   "using %d permutations each, except %d data sets whose tests enumerated all the distinct "
                   "arrangements of the OTUs, %llu to %llu (no more than the permutations), each P exact:",
                   s.permutations, levels.enumerated(), fewest, most);
    }
    std::fprintf(fp,
                 "\nAlpha:\t%g\tExact level of each test (floor(alpha x N) / N, N its permutations or "
                 "arrangements):\t%s",
                 s.alpha, Value(levels.lowestLevel()).c_str());
    // The upper bound is added only when the levels differ, so equal levels print as a single
    // value.
    if (levels.highestLevel() > levels.lowestLevel()) std::fprintf(fp, " to %s", Value(levels.highestLevel()).c_str());
  }
  // The lines below appear only when some data sets can never reach alpha.
  if (levels.unreachable() == 0) return;
  // One N for every test: the permutations, or the one A enumerated.
  const bool oneN = levels.enumerated() == 0 || (levels.drawn() == 0 && fewest == most);
  // If only some data sets are unreachable, they are counted; if all are, the wording depends on
  // whether one N covers every test.
  if (levels.unreachable() < levels.tests()) {
    std::fprintf(fp,
                 "\nNo P can reach alpha in the tests of %d of the %d data sets tested (the smallest P they allow, "
                 "1 / N, is above alpha): they reject nothing.",
                 levels.unreachable(), levels.tests());
  } else if (oneN) {
    // N is the permutations when nothing enumerated, else the single enumerated count: for
    // example, 9 permutations give 1/9 ≈ 0.111, which is above an alpha of 0.05.
    const unsigned long long n = levels.enumerated() == 0 ? static_cast<unsigned long long>(s.permutations) : most;
    std::fprintf(fp,
                 "\nNo P of any test can reach alpha (the smallest P a test allows, 1 / %llu = %s, is above alpha): "
                 "no test can reject Ho.",
                 n, Value(1.0 / static_cast<double>(n)).c_str());
  } else {
    std::fputs("\nNo P of any test can reach alpha (the smallest P a test allows, 1 / N, is above alpha): no test can "
               "reject Ho.",
               fp);
  }
}

}  // namespace

void WriteFinalResults(const SimulatorSettings& s, const SimulatorData& d, const RejectionTally& tally,
                       const TestLevelTally& levels, const EmptySiteTally& empty, double elapsedSeconds,
                       long long calls) {
  // Appends to the report, so WriteReportHeader must have created it earlier in the run.
  SimulatorFile f(kReportFile, "a");
  std::FILE* fp = f.fp();
  std::fprintf(fp, "\n%s\nSIMULATION OF COMMUNITY ASSEMBLY\nFINAL RESULTS\n%s\n", lineL, version);
  TimeStamp(fp);
  std::fprintf(fp, "%s\n", lineL);
  // In quiet mode the echo of the settings is skipped, and the rates and counts follow the header
  // directly.
  if (!s.Quiet()) {
    if (!s.traitsFromFile) {
      std::fprintf(fp, "\nSpecified trait correlation matrix (%d traits x %d traits, file %s): \n", s.traits,
                   s.traits, s.traitFileName.c_str());
      PrintMatrixTab(fp, s.traits, s.traits, s.traitCorrelation.get(), s.digits);
    }
    std::fprintf(fp, "\nInitial ecosystem conditions (%d factors x %d sites, file %s).\n", s.factors, s.sites,
                 s.envFromFile ? s.envFileName.c_str() : "");
    ParameterBlocks(fp, s, d, "double interactions");
    std::fprintf(fp, "\nSpecified weight for local dispersal:\t%g\n", s.dispersalWeight);
    std::fprintf(fp, "\nSpecified weight for density dependent survival or mortality of individuals:\t%g\n",
                 s.densityWeight);
    std::fprintf(fp, "Specified maximum average number of individuals per community:\t%d\n", s.nmax);
    std::fprintf(fp, "Number of simulated data sets:\t%d\n", s.dataSets);
    std::fprintf(fp, "Number of random permutations in each test:\t%d\n", s.permutations);
    std::fprintf(fp, "Alpha threshold for Ho rejection:\t%g\n", s.alpha);
    std::fprintf(fp, "Random generator seed: %u\n", static_cast<unsigned>(s.seed));
    std::fprintf(fp, "Elapsed time (seconds): %g\n", elapsedSeconds);
    SelectionLines(fp, s, d.predictors);
  }
  // The rate and the number of tests it is based on; "NA" alone for a
  // statistic that is not testable.
  auto rate = [&](int k) {
    // An untestable statistic gets "NA" with no count. Otherwise the rate, or "NA" when Rate gives
    // no value, is followed by the number of data sets that gave that statistic a probability.
    if (NotTestable(s.test, k)) return std::string("NA");
    const std::optional<double> r = tally.Rate(k);
    return (r ? Value(*r) : std::string("NA")) + "\tn=\t" + std::to_string(tally.withProbability(k));
  };
  // The number tested is the data sets simulated minus those with too few non-empty sites.
  std::fprintf(fp,
               "\n\nPROBABILITIES OF Ho REJECTION (type I error or power depending on the specified model context) "
               "based on %d data sets simulated, %d tested, ",
               tally.dataSets(), tally.dataSets() - empty.untestedDataSets);
  LevelLines(fp, s, levels);
  std::fprintf(fp,
               "\nConvergence (TCAP): r(TE)\trate=\t%s\nBoth TCAP and Divergence (TDAP): r(XE)\trate=\t%s\nTDAP: "
               "r(XE.T)\trate=\t%s\n",
               rate(kRoTE).c_str(), rate(kRoXE).c_str(), rate(kRoXE_T).c_str());
  // The index passed to OptionText is OptionCode's value minus one.
  std::fprintf(fp, "Correlation function between matrices: \t%s\n", OptionText(opt_roInfo, OptionCode(s.test.correlation) - 1));
  // The overfit factor is printed only for the Procrustes and RV measures.
  if (s.test.correlation == CorrelationMeasure::kProcrustes || s.test.correlation == CorrelationMeasure::kRV) {
    std::fprintf(fp,
                 "Factor (f) for limiting the number of predictors in PCA regression in relation to sample size n "
                 "(number of predictors = n/f): %g\n",
                 s.test.overfitFactor);
  }
  std::fprintf(fp,
               "Alpha divergence (correlation between ecosystem variables and Rao entropy): r(RE)\trate=\t%s\nBeta "
               "divergence: r(XE.TR)\trate=\t%s\n",
               rate(kRoRE).c_str(), rate(kRoXE_TR).c_str());
  // One suffix serves both the Y heading and the Z heading.
  const char* own = s.test.bealsIncludeTarget ? "(abundance of target OTU included in its own estimation):\n"
                                              : "(abundance of target OTU NOT included in its own estimation):\n";
  std::fprintf(fp,
               "\nCorrelations with Beals smoothed community matrix (Y) considering OTU's co-occurences weighted by "
               "their abundances %s",
               own);
  std::fprintf(fp, "r(TY)\trate=\t%s\n", rate(kRoTY).c_str());
  std::fprintf(fp, "r(XY)\trate=\t%s\n", rate(kRoXY).c_str());
  std::fprintf(fp, "r(XY_T)\trate=\t%s\n", rate(kRoXY_T).c_str());
  std::fprintf(fp,
               "\nCorrelations with fuzzy-weighted smoothed community matrix (Z) considering OTU's cross-products "
               "based on their abundances %s",
               own);
  std::fprintf(fp, "r(TZ)\trate=\t%s\n", rate(kRoTZ).c_str());
  std::fprintf(fp, "r(XZ)\trate=\t%s\n", rate(kRoXZ).c_str());
  std::fprintf(fp, "r(XZ_T)\trate=\t%s\n", rate(kRoXZ_T).c_str());
  if (s.test.fuzzy == FuzzyMode::kCrisp) {
    std::fputs(
        "With crisp types X is the community matrix itself, which the permutations of traits leave unchanged: "
        "r(XE), r(XY) and r(XZ) are not testable (NA).\n",
        fp);
  }
  // For each testable statistic in report order, a note is printed when some data sets gave it no
  // probability: with 100 data sets and 97 probabilities, the note reads "no probability in 3 of
  // 100".
  for (const ReportedStatistic& st : kReportOrder) {
    if (NotTestable(s.test, st.index)) continue;
    const int missing = tally.dataSets() - tally.withProbability(st.index);
    if (missing > 0)
      std::fprintf(fp, "r(%s): no probability in %d of %d data sets.\n", st.name, missing, tally.dataSets());
  }
  std::fprintf(fp, "Data sets with empty community sites at the final step:\t%d of %d\n", empty.dataSetsWithEmptySites,
               tally.dataSets());
  std::fprintf(fp, "Empty community sites left out of the tests, in all:\t%lld\n", empty.sitesLeftOut);
  std::fprintf(fp, "Data sets with fewer than %d non-empty community sites (not tested):\t%d\n", kMinTestedSites,
               empty.untestedDataSets);
  std::fprintf(fp, "Number of calls to gsl_cdf_chisq_Q (critical for speed)\t%lld\n", calls);
  f.Close();
}

void WriteRawMatrices(const SimulatorSettings& s, const SimulatorData& d, const Assembly& a) {
  // These files are opened "w", so with two data sets the second replaces the first and the files
  // end up holding the last data set.
  if (s.dataSets <= 2) {
    {
      SimulatorFile f(kBSimulatedFile, "w");
      PrintMatrixTab(f.fp(), s.otus, s.traits, d.B.get(), s.digits);
      // The caption follows the matrix, beginning with kBSimulatedCaption, so that the values come
      // first and the file reads back as simulator input.
      std::fprintf(f.fp(), "%s%d OTUs in rows and %d traits in columns):\n", kBSimulatedCaption, s.otus, s.traits);
      f.Close();
    }
    {
      SimulatorFile f(kWSimulatedFile, "w");
      PrintMatrixTab(f.fp(), s.sites, s.otus, a.W(), s.digits);
      std::fprintf(f.fp(),
                   "\nCommunity data matrix at final step %d, for %d community sites in rows and %d OTUs in columns:\n",
                   a.step(), s.sites, s.otus);
      std::fputs("\nAbundance in each community:\n", f.fp());
      PrintCounts(f.fp(), s.sites, a.N());
      std::fprintf(f.fp(), "Total abundance:\t%lld\n", a.total());
      std::fprintf(f.fp(), "Specified weight for local dispersal:\t%g\n", s.dispersalWeight);
      std::fprintf(f.fp(), "Specified weight for density dependent survival or mortality of individuals:\t%g\n",
                   s.densityWeight);
      f.Close();
    }
    {
      SimulatorFile f(kESimulatedFile, "w");
      PrintMatrixTab(f.fp(), s.factors, s.sites, d.E.get(), s.digits);
      std::fprintf(f.fp(), "\n%s%d (%d ecosystem variables in rows and %d community sites in columns):\n",
                   kESimulatedCaption, a.step(), s.factors, s.sites);
      f.Close();
    }
    WriteTraitTypesFile(s.traits);
  }
  // The OTU list is rewritten after every data set, whatever their number.
  WriteOTUsFile(s.otus);
}
