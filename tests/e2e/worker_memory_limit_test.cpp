// Under an address-space limit (`ulimit -v`) at which a run on one worker
// just finishes, the run on 8 workers finishes too and writes the same files:
// the memory it spends to learn how many workers fit never goes beyond what
// the workers it then uses need, and where it settles on one worker it has
// allocated what the run on one worker allocates, block for block (the
// question reads the limits into buffers of its own), so it needs no more
// address space. The limit is found from the data: the lowest limit (within
// 16 KB) at which the one-worker run finishes, by bisection; the 8 workers
// run under that limit itself.
// Trait ranking criterion 1 under Mantel, subsets of 1 and 2 of 4 traits, on
// 1,000 OTUs each a type of its own in 60 communities: one worker's storage
// grows with the OTUs squared (about 14 MB), far beyond what the limit
// leaves above the one-worker run. Criterion 9 under RV with E taken as it
// is, every subset of 6 traits, on 600 communities of 1 to 3 of 60 OTUs
// (most lacking 5 of the traits), whose subsets empty many different sets
// of communities: a worker holds matrices between communities.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "e2e/worker_runs.hpp"

namespace e2e_worker_memory_limit_test {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMB = std::uint64_t{1} << 20;

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

// The answers that make the session "s" from B.txt (OTUs x quantitative
// traits), W.txt (OTUs x communities) and E.txt (communities x variables,
// of type `kind`: 1 the same units, 2 different units), then V and K.
std::string SessionScript(int otus, int traits, int communities, int variables, int kind) {
  std::string types;
  for (int j = 0; j < traits; ++j) types += j ? " 3" : "3";
  return "N\ns\n1\nB.txt\n0\nW.txt\n0\n1\nE.txt\n" + std::to_string(otus) + "\n" + std::to_string(traits) +
         "\n1\n2\nk\n" + types + "\ny\n0\n" + std::to_string(communities) + "\n1\n2\n" +
         std::to_string(variables) + "\n1\n" + std::to_string(kind) + "\nN\nV\nK\n";
}

// The line of the user's types: OTU i (from 0) in type i mod `types` + 1.
std::string TypesLine(int otus, int types) {
  std::string line;
  for (int i = 0; i < otus; ++i) line += std::to_string(i % types + 1) + (i + 1 < otus ? " " : "\n");
  return line;
}

// The texts of B.txt, W.txt and E.txt.
struct DataFiles {
  std::string B, W, E;
};

// A search: its data, the answers that make the session "s" from them and
// run it, and the report it writes.
struct Search {
  const char* name;
  std::function<DataFiles()> data;
  std::string script;
  const char* report;
};

// Criterion 1: B, W and E of 1,000 OTUs (4 traits) in 60 communities (50
// OTUs in each, abundances 1 to 9), 3 variables; every OTU a type of its own,
// fuzzy, Mantel on Euclidean distances, subsets of 1 and 2 traits.
Search CompositionSearch() {
  constexpr int kOtus = 1000, kCommunities = 60, kTraits = 4, kVariables = 3;
  const auto data = [] {
    std::string b, w, e;
    for (int i = 0; i < kOtus; ++i) {
      for (int j = 0; j < kTraits; ++j)
        b += Number(10 * std::sin(0.37 * i + 1.3 * j) + j) + (j + 1 < kTraits ? " " : "\n");
      for (int c = 0; c < kCommunities; ++c)
        w += std::to_string((i * 7 + c * 13) % 24 == 0 ? 1 + (i + c) % 9 : 0) + (c + 1 < kCommunities ? " " : "\n");
    }
    for (int c = 0; c < kCommunities; ++c)
      for (int v = 0; v < kVariables; ++v)
        e += Number(std::cos(0.7 * c + 2.1 * v)) + (v + 1 < kVariables ? " " : "\n");
    return DataFiles{b, w, e};
  };
  const std::string script = SessionScript(kOtus, kTraits, kCommunities, kVariables, 2) + "1\nk\n" +
                             TypesLine(kOtus, kOtus) + "1\n1\n6\n1\nn\n1\n2\nn\n\nC\nC\nX\n";
  return {"criterion 1", data, script, "sChRank_TDAP_TCAP.txt"};
}

// Criterion 9: 60 OTUs with 6 traits, two in five keeping one value alone
// (the others -999); 600 communities of 1 to 3 OTUs (abundances 1 to 9); 4
// variables in units from 1 to 1,000, taken as they are; 20 user types,
// fuzzy, RV, every subset of the traits.
Search DivergenceSearch() {
  constexpr int kOtus = 60, kCommunities = 600, kTraits = 6, kVariables = 4, kTypes = 20;
  const auto data = [] {
    std::mt19937 draw(89);
    const auto value = [&draw] { return static_cast<double>(draw() % 20001) / 10000.0 - 1.0; };
    std::string b, w, e;
    for (int i = 0; i < kOtus; ++i) {
      const int kept = i % 5 < 2 ? static_cast<int>(draw() % kTraits) : -1;
      for (int j = 0; j < kTraits; ++j)
        b += (kept < 0 || j == kept ? Number(value()) : std::string("-999")) + (j + 1 < kTraits ? " " : "\n");
    }
    std::vector<std::vector<int>> cells(kOtus, std::vector<int>(kCommunities, 0));
    for (int c = 0; c < kCommunities; ++c)
      for (int k = 1 + static_cast<int>(draw() % 3); k > 0;) {
        int& cell = cells[draw() % kOtus][c];
        if (cell == 0) {
          cell = 1 + static_cast<int>(draw() % 9);
          --k;
        }
      }
    for (int i = 0; i < kOtus; ++i)
      for (int c = 0; c < kCommunities; ++c) w += std::to_string(cells[i][c]) + (c + 1 < kCommunities ? " " : "\n");
    for (int c = 0; c < kCommunities; ++c)
      for (int v = 0; v < kVariables; ++v)
        e += Number(std::pow(10.0, v) * (value() + v)) + (v + 1 < kVariables ? " " : "\n");
    return DataFiles{b, w, e};
  };
  const std::string script = SessionScript(kOtus, kTraits, kCommunities, kVariables, 1) + "9\nk\n" +
                             TypesLine(kOtus, kTypes) + "1\n3\n1\nn\n1\n6\nn\n\nC\nC\nX\n";
  return {"criterion 9", data, script, "sChRank_TDAP.txt"};
}

// Every file the run leaves in its folder, the lines of the clock masked;
// empty when the search wrote no finished report.
std::map<std::string, std::string> RunFiles(const Search& search, int workers, std::uint64_t limit) {
  e2e::Session s;
  const DataFiles data = search.data();
  s.Write("B.txt", data.B);
  s.Write("W.txt", data.W);
  s.Write("E.txt", data.E);
  s.LimitAddressSpace(limit);
  e2e::WorkersInEnvironment env(workers);
  const e2e::RunResult r = s.Run(search.script, 120);
  std::map<std::string, std::string> files;
  if (r.status != 0 || !s.Exists(search.report)) return files;
  for (const auto& entry : fs::directory_iterator(s.dir())) {
    if (!entry.is_regular_file()) continue;
    files[entry.path().filename().string()] = e2e::MaskedClock(s.Read(entry.path().filename().string()));
  }
  if (files[search.report].find("<elapsed time>") == std::string::npos) files.clear();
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
  for (const Search& search : {CompositionSearch(), DivergenceSearch()}) {
    SCOPED_TRACE(search.name);
    // The one-worker run without a limit, then the lowest limit it finishes
    // under: `low` fails, `high` finishes.
    const std::map<std::string, std::string> one = RunFiles(search, 1, 0);
    ASSERT_FALSE(one.empty()) << "the one-worker run wrote no finished report";
    std::uint64_t low = 16 * kMB, high = 256 * kMB;
    ASSERT_TRUE(RunFiles(search, 1, low).empty()) << "one worker finishes under 16 MB: no limit to find";
    ASSERT_EQ(RunFiles(search, 1, high), one) << "one worker does not finish under 256 MB";
    while (high - low > 16 * 1024) {
      const std::uint64_t middle = (low + (high - low) / 2) / 4096 * 4096;
      (RunFiles(search, 1, middle).empty() ? low : high) = middle;
    }
    SCOPED_TRACE(testing::Message() << "one worker finishes under " << high / 1024 << " KB");
    const std::map<std::string, std::string> eight = RunFiles(search, 8, high);
    ASSERT_FALSE(eight.empty()) << "8 workers ran out of memory where one worker finishes";
    EXPECT_EQ(eight.size(), one.size());
    for (const auto& [name, text] : one) {
      EXPECT_TRUE(eight.count(name)) << name;
      if (eight.count(name)) {
        EXPECT_TRUE(eight.at(name) == text) << name << " differs from the one-worker run";
      }
    }
  }
}

}  // namespace e2e_worker_memory_limit_test
