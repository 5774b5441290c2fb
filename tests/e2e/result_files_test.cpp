// Result files are replaced only when complete: an H run whose random-data
// file cannot be created, an H run killed half-way and a K run whose result
// file cannot be written each leave the old files byte for byte as they were,
// and no temporary file is left but by the killed run (named "….incomplete").
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/example_session.hpp"
#include "e2e/run_binary.hpp"

namespace e2e_result_files_test {

namespace {

namespace fs = std::filesystem;

// The names in the folder (the runner's own .e2e folder left out).
std::vector<std::string> Names(const e2e::Session& s) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(s.dir())) {
    const std::string name = e.path().filename().string();
    if (name != ".e2e") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Incomplete(const e2e::Session& s) {
  std::vector<std::string> found;
  for (const std::string& name : Names(s)) {
    if (name.ends_with(".incomplete")) found.push_back(name);
  }
  return found;
}

// H as far as the question about the old report, which `mode` answers, with
// `iterations` permutations.
std::string FunctionalRun(const std::string& mode, const std::string& iterations = "99") {
  return "O\ngrassland\nV\nH\ny\n1\n" + iterations + "\n0\n2\n12345\n1\n6\n1\nn\nn\n" + mode + "\n";
}

const std::string kOldReport = "an earlier report\nwith its last line\n";

// The random-data file cannot be created (a folder holds its name): code 4
// with the name of the file, the report left as it was whether it was to be
// replaced or appended to, the track file unchanged, nothing left behind.
TEST(ResultFiles, ARandomDataFileThatCannotBeCreatedLeavesTheOldReportWhole) {
  e2e::Session s;
  e2e::ImportExamples(s);
  fs::create_directory(s.dir() / "grasslandRDa.txt");
  const std::string track = s.Read("grasslandTrk.txt");
  for (const char* mode : {"w", "a"}) {
    SCOPED_TRACE(mode);
    s.Write("grasslandPrinda.txt", kOldReport);
    const std::vector<std::string> before = Names(s);
    const e2e::RunResult r = s.Run(FunctionalRun(mode) + "x\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\ncan't open grasslandRDa.txt \n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nFAIL TO OPEN FILE !!!\n\nQuit and restart VELDRA.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Results on file"), std::string::npos);
    EXPECT_EQ(s.Read("grasslandPrinda.txt"), kOldReport);
    EXPECT_EQ(s.Read("grasslandTrk.txt"), track);
    EXPECT_EQ(Names(s), before);
  }
}

// Killed during the permutations: the old report and random-data file stay
// whole; the temporary files the run was writing say what they are.
TEST(ResultFiles, AnHRunKilledHalfWayLeavesTheOldReportWhole) {
  e2e::Session s;
  e2e::ImportExamples(s);
  s.Write("grasslandPrinda.txt", kOldReport);
  s.Write("grasslandRDa.txt", "earlier random data\n");
  const e2e::RunResult r = s.RunUntil(FunctionalRun("w", "9999999"), "Permutation test: ");
  EXPECT_TRUE(r.killed);
  EXPECT_EQ(s.Read("grasslandPrinda.txt"), kOldReport);
  EXPECT_EQ(s.Read("grasslandRDa.txt"), "earlier random data\n");
  const std::vector<std::string> left = Incomplete(s);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].rfind("grasslandPrinda.txt.", 0), 0u) << left[0];
  EXPECT_EQ(left[1].rfind("grasslandRDa.txt.", 0), 0u) << left[1];
  // What the killed run had written of its report begins as a report does.
  EXPECT_NE(s.Read(left[0]).find("EXPLORATION OF COMMUNITY DATA STRUCTURES"), std::string::npos);
  // The next start says they are there and may be deleted, and leaves them.
  const std::string notice =
      "\nFiles left by a run that was stopped: 2 (*.incomplete) in this folder; they may be deleted.\n";
  const e2e::RunResult next = s.Run("X\n");
  EXPECT_EQ(next.status, 0);
  const std::size_t at = next.out.find(notice);
  EXPECT_NE(at, std::string::npos) << next.out;
  EXPECT_LT(at, next.out.find("Main menu:\n")) << next.out;
  EXPECT_EQ(Incomplete(s), left);
  // Without them, not a word.
  for (const std::string& name : left) fs::remove(s.dir() / name);
  EXPECT_EQ(s.Run("X\n").out.find("*.incomplete"), std::string::npos);
}

// The old result file of K is read-only (the binary runs without the
// capabilities that let root write anyway): code 4, the old file whole.
TEST(ResultFiles, AKRunWhoseResultFileCannotBeWrittenLeavesTheOldOneWhole) {
  e2e::Session s;
  e2e::ImportExamples(s);
  const std::string result = "grasslandChRank_AlphaDivergence.txt";
  s.Write(result, kOldReport);
  ASSERT_EQ(chmod((s.dir() / result).c_str(), 0444), 0);
  const std::vector<std::string> before = Names(s);
  const e2e::RunResult r = s.Run("O\ngrassland\nV\nK\n16\ny\n0\n1\n1\nn\n1\n2\nn\n\nx\n", 60, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\ncan't open " + result + " \n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nFAIL TO OPEN FILE !!!\n"), std::string::npos) << r.err;
  EXPECT_EQ(s.Read(result), kOldReport);
  EXPECT_EQ(s.Read("grasslandTrk.txt"), "grasslandFormda.txt\n07Jul17\n");
  EXPECT_EQ(Names(s), before);
}

// A complete run replaces the old report and leaves no temporary file.
TEST(ResultFiles, ACompleteRunReplacesTheOldReport) {
  e2e::Session s;
  e2e::ImportExamples(s);
  s.Write("grasslandPrinda.txt", kOldReport);
  const e2e::RunResult r = s.Run(FunctionalRun("a") + "\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("grasslandPrinda.txt");
  EXPECT_EQ(report.rfind(kOldReport, 0), 0u);
  EXPECT_NE(report.find("EXPLORATION OF COMMUNITY DATA STRUCTURES", kOldReport.size()), std::string::npos);
  EXPECT_TRUE(Incomplete(s).empty());
}

}  // namespace

}  // namespace e2e_result_files_test
