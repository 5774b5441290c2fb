// Under an address-space limit (`ulimit -v`) just above what a run on one
// worker needs, the run on 8 workers finishes too and writes the same files:
// the memory it spends to learn how many workers fit never goes beyond what
// the workers it then uses need. The limit is found from the data: the lowest
// limit (within 2 MB) at which the one-worker run finishes, by bisection.
// Trait ranking criterion 1 under Mantel, subsets of 1 and 2 of 4 traits, on
// 1,000 OTUs each a type of its own in 60 communities: one worker's storage
// grows with the OTUs squared (about 14 MB), far beyond the 2 MB the limit
// leaves above the one-worker run.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "e2e/run_binary.hpp"
#include "e2e/worker_runs.hpp"

namespace e2e_worker_memory_limit_test {

namespace {

namespace fs = std::filesystem;

constexpr int kOtus = 1000, kCommunities = 60, kTraits = 4, kVariables = 3;
constexpr std::uint64_t kMB = std::uint64_t{1} << 20;

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

// B, W and E of the session; W holds 50 OTUs in each community (abundances
// 1 to 9).
void PlaceData(const e2e::Session& s) {
  std::string b, w, e;
  for (int i = 0; i < kOtus; ++i) {
    for (int j = 0; j < kTraits; ++j) b += Number(10 * std::sin(0.37 * i + 1.3 * j) + j) + (j + 1 < kTraits ? " " : "\n");
    for (int c = 0; c < kCommunities; ++c)
      w += std::to_string((i * 7 + c * 13) % 24 == 0 ? 1 + (i + c) % 9 : 0) + (c + 1 < kCommunities ? " " : "\n");
  }
  for (int c = 0; c < kCommunities; ++c)
    for (int v = 0; v < kVariables; ++v) e += Number(std::cos(0.7 * c + 2.1 * v)) + (v + 1 < kVariables ? " " : "\n");
  s.Write("B.txt", b);
  s.Write("W.txt", w);
  s.Write("E.txt", e);
}

// The session "s" made from those files, then criterion 1 with every OTU a
// type of its own, fuzzy, Mantel on Euclidean distances, subsets of 1 and 2
// traits, no intermediate lines.
std::string Script() {
  std::string script = "N\ns\n1\nB.txt\n0\nW.txt\n0\n1\nE.txt\n" + std::to_string(kOtus) + "\n" +
                       std::to_string(kTraits) + "\n1\n2\nk\n3 3 3 3\ny\n0\n" + std::to_string(kCommunities) +
                       "\n1\n2\n" + std::to_string(kVariables) + "\n1\n2\nN\nV\nK\n1\nk\n";
  for (int i = 1; i <= kOtus; ++i) script += std::to_string(i) + (i < kOtus ? " " : "\n");
  return script + "1\n1\n6\n1\nn\n1\n2\nn\n\nC\nC\nX\n";
}

// Every file the run leaves in its folder, the lines of the clock masked;
// empty when the search wrote no finished report.
std::map<std::string, std::string> RunFiles(int workers, std::uint64_t limit) {
  e2e::Session s;
  PlaceData(s);
  s.LimitAddressSpace(limit);
  e2e::WorkersInEnvironment env(workers);
  const e2e::RunResult r = s.Run(Script(), 120);
  std::map<std::string, std::string> files;
  if (r.status != 0 || !s.Exists("sChRank_TDAP_TCAP.txt")) return files;
  for (const auto& entry : fs::directory_iterator(s.dir())) {
    if (!entry.is_regular_file()) continue;
    files[entry.path().filename().string()] = e2e::MaskedClock(s.Read(entry.path().filename().string()));
  }
  if (files["sChRank_TDAP_TCAP.txt"].find("<elapsed time>") == std::string::npos) files.clear();
  return files;
}

}  // namespace

TEST(WorkerMemoryLimit, EightWorkersFinishWhereOneWorkerJustFitsWithItsFiles) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit leaves";
#endif
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) != 0 || (space.rlim_max != RLIM_INFINITY && space.rlim_max < (rlim_t{256} << 20)))
    GTEST_SKIP() << "the address space cannot be limited here";
  // The one-worker run without a limit, then the lowest limit it finishes
  // under: `low` fails, `high` finishes.
  const std::map<std::string, std::string> one = RunFiles(1, 0);
  ASSERT_FALSE(one.empty()) << "the one-worker run wrote no finished report";
  std::uint64_t low = 16 * kMB, high = 256 * kMB;
  ASSERT_TRUE(RunFiles(1, low).empty()) << "one worker finishes under 16 MB: no limit to find";
  ASSERT_EQ(RunFiles(1, high), one) << "one worker does not finish under 256 MB";
  while (high - low > 2 * kMB) {
    const std::uint64_t middle = low + (high - low) / 2;
    (RunFiles(1, middle).empty() ? low : high) = middle;
  }
  SCOPED_TRACE(testing::Message() << "one worker finishes under " << high / 1024 << " KB");
  const std::map<std::string, std::string> eight = RunFiles(8, high + 2 * kMB);
  ASSERT_FALSE(eight.empty()) << "8 workers ran out of memory where one worker finishes";
  EXPECT_EQ(eight.size(), one.size());
  for (const auto& [name, text] : one) {
    EXPECT_TRUE(eight.count(name)) << name;
    if (eight.count(name)) {
      EXPECT_TRUE(eight.at(name) == text) << name << " differs from the one-worker run";
    }
  }
}

}  // namespace e2e_worker_memory_limit_test
