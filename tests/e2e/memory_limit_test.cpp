// Under an address-space limit (`ulimit -v`) just above what a run on one
// worker needs, the same run on every core (VELDRA_THREADS=8) finishes too,
// with the same report: where the memory left holds one worker, nothing is
// made beside it to measure a second. The joint test H under RV with the
// OTUs as types, whose workers' storage grows with communities x OTUs. The
// limit is chosen from the data: the least limit (to 1 MB) at which the run
// on one worker finishes, found by doubling and halving, plus 1 MB; a
// worker's storage is about 8 MB here.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"

namespace e2e_memory_limit_test {

namespace {

constexpr int kSites = 60, kOtus = 800, kTraits = 6, kVariables = 4, kPresent = 50;

// B (OTUs x traits), W (OTUs x communities, kPresent OTUs in each, abundances
// 1-9) and E (communities x variables), from a fixed stream of numbers.
void PlaceData(const e2e::Session& s) {
  std::mt19937 draw(7);
  auto value = [&draw] { return static_cast<double>(draw() % 20001) / 1000.0 - 10.0; };
  std::ostringstream B, W, E;
  for (int k = 0; k < kOtus; ++k) {
    for (int j = 0; j < kTraits; ++j) B << (j ? " " : "") << value();
    B << "\n";
  }
  std::vector<std::vector<int>> w(kOtus, std::vector<int>(kSites, 0));
  for (int i = 0; i < kSites; ++i)
    for (int placed = 0; placed < kPresent;) {
      int& cell = w[draw() % kOtus][i];
      if (cell == 0) {
        cell = 1 + static_cast<int>(draw() % 9);
        ++placed;
      }
    }
  for (int k = 0; k < kOtus; ++k) {
    for (int i = 0; i < kSites; ++i) W << (i ? " " : "") << w[k][i];
    W << "\n";
  }
  for (int i = 0; i < kSites; ++i) {
    for (int v = 0; v < kVariables; ++v) E << (v ? " " : "") << value();
    E << "\n";
  }
  s.Write("B.txt", B.str());
  s.Write("W.txt", W.str());
  s.Write("E.txt", E.str());
}

// Session "s" made from those files by the wizard, then H: the OTUs as
// types (OTU k in type k), 9 iterations, unrestricted, seed 12345, RV, all
// traits, no detail.
std::string Answers() {
  std::ostringstream a;
  a << "N\ns\n1\nB.txt\n0\nW.txt\n0\n1\nE.txt\n" << kOtus << "\n" << kTraits << "\n1\n2\nk\n";
  for (int j = 0; j < kTraits; ++j) a << (j ? " 3" : "3");
  a << "\ny\n0\n" << kSites << "\n1\n2\n" << kVariables << "\n1\n2\nN\nV\nH\nk\n";
  for (int k = 1; k <= kOtus; ++k) a << (k > 1 ? " " : "") << k;
  a << "\n1\n9\n0\n2\n12345\n3\n1\nn\nn\n\nC\nC\nX\n";
  return a.str();
}

// The report without its date-and-time and elapsed-time lines.
std::string Report(const e2e::Session& s) {
  std::istringstream in(e2e::MaskTimes(s.Read("sPrinda.txt")));
  std::string kept, line;
  while (std::getline(in, line))
    if (line.find("lapsed time") == std::string::npos) kept += line + "\n";
  return kept;
}

// One run of the answers in the session's folder, the session's files of an
// earlier run removed, under `ulimit -v` limitKB (0: none) with `workers`
// workers; true when it ends with status 0 and a report.
bool RunUnder(const e2e::Session& s, std::uint64_t limitKB, int workers) {
  for (const auto& e : std::filesystem::directory_iterator(s.dir()))
    if (e.is_regular_file() && e.path().filename().string()[0] == 's') std::filesystem::remove(e.path());
  const std::string limit = limitKB > 0 ? "ulimit -v " + std::to_string(limitKB) + " && " : "";
  const std::string command = "cd '" + s.dir().string() + "' && " + limit + "VELDRA_THREADS=" +
                              std::to_string(workers) + " exec timeout 240 '" VELDRA_BINARY
                              "' < answers.txt > out.txt 2>&1";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && s.Exists("sPrinda.txt");
}

}  // namespace

TEST(MemoryLimit, EveryCoreFinishesWhereOneWorkerDoesWithTheSameReport) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit leaves";
#endif
  e2e::Session s;
  PlaceData(s);
  s.Write("answers.txt", Answers());
  ASSERT_TRUE(RunUnder(s, 0, 1)) << s.Read("out.txt");
  const std::string one = Report(s);
  ASSERT_NE(one.find("RV"), std::string::npos) << one;
  // The least limit to 1 MB at which one worker finishes: `low` does not
  // hold the run, `high` does.
  std::uint64_t low = 0, high = 128 << 10;
  while (!RunUnder(s, high, 1)) {
    if (high >= 4 << 20) GTEST_SKIP() << "one worker does not finish under 4 GB of address space here";
    low = high;
    high *= 2;
  }
  while (high - low > 1024) {
    const std::uint64_t middle = low + (high - low) / 2;
    (RunUnder(s, middle, 1) ? high : low) = middle;
  }
  ASSERT_TRUE(RunUnder(s, high + 1024, 1)) << s.Read("out.txt");
  EXPECT_EQ(Report(s), one);
  ASSERT_TRUE(RunUnder(s, high + 1024, 8)) << "limit " << high + 1024 << " KB:\n" << s.Read("out.txt");
  EXPECT_EQ(Report(s), one);
  const std::string screen = s.Read("out.txt");
  EXPECT_NE(screen.find("Using 1 of 8 workers: "), std::string::npos) << screen;
}

}  // namespace e2e_memory_limit_test
