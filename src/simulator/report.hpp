// The simulator's report and files, all under fixed names in the current
// folder (no session prefix):
//   "FinalSimulatedData.txt"  the report (header "w", then "a")
//   "B_Simulated.txt", "W_Simulated.txt", "E_Simulated.txt",
//   "TraitTypes_Simulated.txt"  the last data set, when there are at most 2
//   "OTUs_Simulated.txt"      the OTU numbers, after every data set
//   "TraitData.txt", "EnvData.txt", "CWM_Expected.txt", "Distances.txt",
//   "Prob.txt", "CommunityData.txt", "CWM.txt"  the intermediate files of
//   every step (simulation mode with saving)
// A file that exists is replaced. Every file is opened, written and closed
// at each use. An open failure is reported by fopenck's message and raises
// recovery code 4; a write or close failure raises code 3.
//
// Every file goes to a temporary file first (base/safe_writer.hpp). During a
// run (a SimulatorOutputs scope) a file opened "w" starts a new temporary
// file, a file opened "a" goes on with the run's temporary file (the first
// time, a copy of the old file), and closing only flushes it; the scope's
// Commit replaces all the old files at the end of the run. A run that fails
// or is interrupted leaves every old file whole. Outside a run each file
// replaces the old one when it is closed.
//
// Matrices are written one row a line, each value "%.*g" with the settings'
// digits and a tab; integer vectors "%d\t" (counts of 64 bits "%lld\t").
// Statistics, weights and rates are "%g"; a value without a probability,
// and a rate without any, is "NA". Each rate is followed by "\tn=\t" and the
// number of data sets that gave its statistic a probability. A statistic
// that is not testable (crisp types) has the probability and the rate "NA"
// and a line saying why; a site left out of a test has "NA" for its T and R.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "base/safe_writer.hpp"

#include "simulator/assembly.hpp"
#include "simulator/evaluation.hpp"
#include "simulator/generation.hpp"
#include "simulator/settings.hpp"

inline constexpr char kReportFile[] = "FinalSimulatedData.txt";
inline constexpr char kTraitDataFile[] = "TraitData.txt";
inline constexpr char kEnvDataFile[] = "EnvData.txt";
inline constexpr char kExpectedCwmFile[] = "CWM_Expected.txt";
inline constexpr char kDistancesFile[] = "Distances.txt";
inline constexpr char kProbFile[] = "Prob.txt";
inline constexpr char kCommunityDataFile[] = "CommunityData.txt";
inline constexpr char kCwmFile[] = "CWM.txt";
inline constexpr char kBSimulatedFile[] = "B_Simulated.txt";
inline constexpr char kWSimulatedFile[] = "W_Simulated.txt";
inline constexpr char kESimulatedFile[] = "E_Simulated.txt";
inline constexpr char kTraitTypesFile[] = "TraitTypes_Simulated.txt";
// How the captions after the matrices of B_Simulated.txt and E_Simulated.txt
// begin: the lines a simulator input file may hold after its values, so that
// these files read back.
inline constexpr char kBSimulatedCaption[] = "Trait data (standardized to Z scores, ";
inline constexpr char kESimulatedCaption[] = "Ecosystem data matrix at final step ";
inline constexpr char kOTUsFile[] = "OTUs_Simulated.txt";

// The output files of one run, replaced together when it ends well. One
// scope is current at a time (the innermost); its destructor discards what
// was not committed.
class SimulatorOutputs {
 public:
  SimulatorOutputs();
  ~SimulatorOutputs();
  SimulatorOutputs(const SimulatorOutputs&) = delete;
  SimulatorOutputs& operator=(const SimulatorOutputs&) = delete;
  // The run's writer of `name`: a new one for mode "w", the current one (or
  // a new one appending to the old file) for mode "a".
  SafeFileWriter& Open(const char* name, const char* mode);
  // Every file complete, then renamed over the old one.
  void Commit();

 private:
  std::map<std::string, SafeFileWriter> files_;
  SimulatorOutputs* outer_;
};

// An output file, mode "w" or "a" (failure to open: code 4). Close() checks
// the stream (failure: code 3); a file the object leaves unclosed (an
// exception on its way) never replaces the old one.
class SimulatorFile {
 public:
  SimulatorFile(const char* name, const char* mode);
  SimulatorFile(const SimulatorFile&) = delete;
  SimulatorFile& operator=(const SimulatorFile&) = delete;
  std::FILE* fp() const { return fp_; }
  void Close();

 private:
  std::optional<SafeFileWriter> own_;  // outside a run
  SafeFileWriter* writer_;
  std::FILE* fp_;
};

// "TraitData.txt" created with the trait input as read (simulation mode
// with saving), and the standardised traits appended after each trait
// preparation with the console note.
void CreateTraitDataFile(const SimulatorSettings& settings);
void AppendStandardizedTraits(const SimulatorSettings& settings, const SimulatorData& data);

// The other intermediate files created before the first step.
void CreateIntermediateFiles(const SimulatorSettings& settings);

// Writes the intermediate files of every step.
class IntermediateFilesObserver : public AssemblyObserver {
 public:
  explicit IntermediateFilesObserver(const SimulatorSettings& settings) : settings_(settings) {}
  void AfterColonisation(const Assembly& a) override;
  void AfterDeaths(const Assembly& a) override;
  void AfterMortality(const Assembly& a) override;
  void AfterCommunityMeans(const Assembly& a) override;

 private:
  void CommunityBlock(const Assembly& a, const char* when);
  const SimulatorSettings& settings_;
};

// The console list of the intermediate files at the end of a data set; the
// feedback-only simulator names the conditions "Environmental data".
void ListIntermediateFiles(const char* firstLine = "\n\nEcosystem data at every step saved on file %s\n");

// The standardised traits (OTUs x traits, float or double) under `heading`
// (a format taking OTUs and traits), then their means and deviations.
template <class T>
void WriteStandardizedTraits(std::FILE* fp, const char* heading, int otus, int traits, T** B, double* mean,
                             double* sd, int digits);
// "TraitTypes_Simulated.txt" (every trait of type 3) and "OTUs_Simulated.txt"
// (the OTU numbers 1..n, one a line).
void WriteTraitTypesFile(int traits);
void WriteOTUsFile(int otus);

// The report: header and settings (before the first data set); the block of
// one data set after its last step; the block of its test; the final
// results after the last data set (evaluation mode).
void WriteReportHeader(const SimulatorSettings& settings, const SimulatorData& data);
void WriteDataSetBlock(const SimulatorSettings& settings, const SimulatorData& data, const Assembly& a,
                       int dataSet);
// T (sites x traits) and R (sites) as the test returned them; ro and prob in
// record order.
void WriteTestBlock(const SimulatorSettings& settings, const Assembly& a, double** T, const double* R,
                    const double* ro, const double* prob);
// The head of the rates names the permutations of the tests, or the
// arrangements where tests enumerated them (each P exact), and the exact
// level of the tests that ran (a range where it differs between data sets);
// where no P of a test can reach alpha a line says so before the rates.
void WriteFinalResults(const SimulatorSettings& settings, const SimulatorData& data, const RejectionTally& tally,
                       const TestLevelTally& levels, const EmptySiteTally& emptySites, double elapsedSeconds,
                       long long calls);

// The raw matrices of a data set: the four matrix files when there are at
// most 2 data sets, "OTUs_Simulated.txt" always.
void WriteRawMatrices(const SimulatorSettings& settings, const SimulatorData& data, const Assembly& a);
