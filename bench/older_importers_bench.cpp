// The gathering of data-format-1 records into OTUs by the older importer of
// numeric traits, pooling records of one OTU found in different communities:
// 20,000 records x 20 traits (100 communities of 200 records drawn from
// 2,000 distinct OTUs), read from the data file, gathered, checked and
// written.
//   BlockImportPooled/20000   the whole import (items/s: records per second)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/console.hpp"
#include "base/input_stream.hpp"
#include "session/globals.hpp"
#include "ui/older_importers.hpp"

namespace {

constexpr int kTraits = 20;
constexpr int kCommunities = 100;
constexpr int kDistinct = 2000;

std::uint64_t Next(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 33;
}

// The data file (record by record, traits then quantity) and the answers.
std::string WriteData(const std::filesystem::path& dir, int records) {
  const int perCommunity = records / kCommunities;
  std::FILE* fp = std::fopen((dir / "d.txt").c_str(), "w");
  std::uint64_t state = 7;
  for (int r = 0; r < perCommunity * kCommunities; ++r) {
    const std::uint64_t otu = Next(state) % kDistinct;
    for (int k = 0; k < kTraits; ++k) std::fprintf(fp, "%d ", static_cast<int>(((otu + 1) * 2654435761ULL + k * 40503ULL) >> 7) % 1000);
    std::fprintf(fp, "%d\n", static_cast<int>(1 + Next(state) % 9));
  }
  std::fclose(fp);
  std::string answers = "d.txt\n1\n2\n2\n20\n1\nk\n";
  for (int k = 0; k < kTraits; ++k) answers += "3 ";
  answers += "\ny\n100\n1\nk\n";
  for (int c = 0; c < kCommunities; ++c) answers += std::to_string(perCommunity) + " ";
  answers += "\ny\nn\nn\ny\n";
  return answers;
}

void BlockImportPooled(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "veldra-bench-older";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::string answers = WriteData(dir, records);
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    InitGlobals();
    whichFormda = "benchFormda.txt";
    std::FILE* fp = fmemopen(answers.data(), answers.size(), "r");
    InputStream typed(fp, "input", InputStream::kOwnsFile);
    SetStandardInput(&typed);
    ResetConsoleStreams();
    out = sink;
    IFFormat_OLD_08Mar2009();
    SetStandardInput(nullptr);
    ResetConsoleStreams();
  }
  std::fclose(sink);
  // The OTUs gathered (row 9 of the file written): about 2,000.
  if (std::FILE* written = std::fopen("benchFormda.txt", "r")) {
    char line[4096];
    for (int row = 0; row < 9 && std::fgets(line, sizeof line, written); ++row)
      if (row == 8) state.counters["otus"] = std::atof(line);
    std::fclose(written);
  }
  state.SetItemsProcessed(state.iterations() * records);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}

BENCHMARK(BlockImportPooled)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
