// The community-resemblance reader at the size of a deep hierarchy:
// 20 levels x 1,000 communities, about 10 million values of the upper
// triangle with its diagonal ("%g" text, as the analyses write them).
//   ReadResemblance/20/1000
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "session/globals.hpp"
#include "session/result_files.hpp"

namespace {

std::string TempName() {
  char name[] = "/tmp/veldra-bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

void ReadResemblanceBench(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  InitGlobals();
  const std::string path = TempName();
  std::FILE* fp = std::fopen(path.c_str(), "w");
  std::uint64_t s = 12345;
  for (int l = 0; l < levels; ++l)
    for (int i = 0; i < n; ++i) {
      for (int j = i; j < n; ++j) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        std::fprintf(fp, "%g ", static_cast<double>(s >> 11) / 9007199254740992.0);
      }
      std::fputc('\n', fp);
    }
  std::fclose(fp);
  ncsm = n;
  nlev = levels;
  isHierarchical = 1;
  whichNRese = path;
  rese = OwnedArray3<double>(levels, n, n);
  for (auto _ : state) {
    ReadResemblance(1, false);
    benchmark::DoNotOptimize(rese.get());
  }
  state.SetItemsProcessed(state.iterations() * levels * (static_cast<std::int64_t>(n) * (n + 1) / 2));
  std::remove(path.c_str());
  InitGlobals();
}

}  // namespace

BENCHMARK(ReadResemblanceBench)->Name("ReadResemblance")->Args({20, 1000})->Unit(benchmark::kMillisecond);
