// What the community-dynamics analyses take from the session and hand back,
// and the pieces they share: the time-variable question, the read of one
// level of the hierarchy-tables file, the reading of side-file rows, "NA"
// for values that cannot be computed, and the closing message.
//
// The analyses read no session global: the ui adapter fills a
// DynamicsSession and receives, through `commit`, the flags and choices to
// store and save in the track file (called where the analysis is done, before
// its closing message).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/input_stream.hpp"
#include "base/safe_writer.hpp"
#include "groups/analysis_questions.hpp"

// Flags and choices an analysis leaves for the session (-1: unchanged).
struct DynamicsOutcome {
  int hasComplexity = -1;
  int hasVelocity = -1;
  int hasRoVelComplex = -1;
  int hasRoVelComplexPROB = -1;
  int whichEnv = -1;            // the time variable chosen
  int reseTypeOrd = -1;         // the resemblances chosen
  long rseed = -1;              // the seed drawn from the clock (seedOpt 1)
  std::vector<int> typeCounts;  // rcst of the levels read, level 1 first
  int roFrom = -1;              // the profile series chosen
  int whichScale = -1;          // the profile's vertical scale: 1 data, 2 user
  double minRoFix = 0, maxRoFix = 0;
};

struct DynamicsSession {
  std::string folder;       // volumeName: prefix of every session file
  std::string sessionName;
  std::string hierFile;     // whichHier (session name + "Hie.txt")
  int ncsm = 0, nch = 1, nenv = 0;
  OtuPooling pooling = OtuPooling::kMonothetic;  // poolCSTopt
  int isHierarchical = 0;
  int sDigits = 6;
  float** env = nullptr;    // ncsm x nenv
  std::vector<std::string> envLabels, communityLabels;
  int whichEnv = 0;
  ResemblanceUse resemblance;           // for SettingsVegOrdination
  int seedOpt = 0;                      // 1: the seed is the clock
  long rseed = 0;
  // Side files present (velocity and profiles).
  int hasComplexity = 0, hasVelocity = 0, hasRoVelComplex = 0, hasRoVelComplexPROB = 0;
  void (*menu)(const char*) = nullptr;  // the menu header
  // The resemblances between communities of a level (1-based), for the
  // selector of SettingsVegOrdination: an n x n matrix read in its upper
  // triangle.
  std::function<OwnedMatrix<double>(int selector, int level)> loadResemblance;
  std::function<void(const DynamicsOutcome&)> commit;
  // Chart settings of the profile (session preferences).
  float profileHSize = 0, profileVSize = 0;
  int profileType = 1, drawProfPtsOpt = 'n', profilePointSize = 0;
  std::string resemblanceText;  // rese_optInfo of rese_opt
  char optmain1 = ' ';
  std::string formattedDataFile;  // whichFormda

  std::string File(const char* suffix) const { return sessionName + suffix; }
  std::string Path(const char* suffix) const { return folder + sessionName + suffix; }
};

inline constexpr char kPrindaSuffix[] = "Prinda.txt";
inline constexpr char kComplexitySuffix[] = "Complexity.txt";
inline constexpr char kVelocitySuffix[] = "Velocity.txt";
inline constexpr char kRoVelComplexSuffix[] = "RoVelComplex.txt";
inline constexpr char kEnterAgain[] = "\nError!! Enter again. \n";

// "\nThe following environmental variables are available<listIntro>", each
// label "%3s\t", then `prompt` and one whole word, until it names a label
// (full match) or is "end" with a current variable below nenv. Returns the
// chosen 0-based variable.
int AskTimeVariable(const DynamicsSession& session, const char* listIntro, const char* prompt);

// True, after "\nNo environmental variable to take as time scale.\n", when
// the session has no environmental variable to take as time.
bool RefuseWithoutTimeVariable(const DynamicsSession& session);

// The table of one level (1-based) of the hierarchy-tables file: levels
// 1 .. level are read (only the first when isHierarchical is 0), the chosen
// one kept ([community][type]). typeCounts receives the row count of each
// level read.
OwnedMatrix<float> ReadLevelTable(const DynamicsSession& session, int level, std::vector<int>& typeCounts);

// Reads n values ("%f" or "%lf" by the type) from a side file; a missing or
// unreadable value raises code 2 naming the file.
void ReadSideValues(InputStream& s, int n, float* v);
void ReadSideValues(InputStream& s, int n, double* v);
// The side file folder + name opened for reading, or code 4 after fopenck's
// message.
InputStream OpenSideFile(const DynamicsSession& session, const std::string& name);

// "%.*g" of v into format's single "%s"-free "%g" slot, or "NA" when the
// value cannot be computed (NaN): prints format with "%g" replaced.
void PrintValueOrNA(std::FILE* fp, const char* before, double v, const char* after);
// Values "%.*g\t" (NaN as "NA\t"), then an end of line.
void PrintVectorTabNA(std::FILE* fp, int n, const double* v, int digits);

// The report folder + file to append to (base/safe_writer.hpp: code 4 after
// fopenck's message when it cannot be written); the old report stays whole
// until the writer is committed (code 3 on a failed write).
SafeFileWriter OpenReportAppend(const DynamicsSession& session, const std::string& file);

// Clears the progress line, "\n\nResults appended to file %s%s\n" and the
// wait for the user unless a macro runs.
void ShowResultsAppended(const DynamicsSession& session, const std::string& file);
