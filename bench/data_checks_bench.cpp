// The data checks and the raw read at the size of a large import: 5,000 OTUs
// x 1,000 communities (W), 20 traits (B), a 5,000 x 5,000 phylogeny and
// species names that come in pairs (2,500 species).
//   RawRead/5000/1000        reading W's 5 million values from a raw file
//   CheckSpecies/5000/1000   merging equal names, creating labels, the species map
//   CountStates/5000/1000    distinct values of the 20 traits
//   CheckData/5000/1000      dropping 10% absent OTUs (with F), species merge and
//                            identity trait, counts, states, ranges, trimming
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "session/data_checks.hpp"
#include "session/globals.hpp"
#include "session/raw_matrix_reader.hpp"

namespace {

constexpr int kTraits = 20;

double Uniform(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state >> 11) / 9007199254740992.0;
}

std::string SpeciesName(int t) { return "Genus" + std::to_string(t / 20) + " species" + std::to_string(t / 2); }

// B, W, F and the wizard's species arrays (before CheckSpecies); every tenth
// OTU occurs in no community.
void BuildDataSet(int otus, int communities) {
  InitGlobals();
  std::uint64_t state = 12345;
  tcst = otus;
  nch = kTraits;
  ncsm = communities;
  csm_Float = OwnedMatrix<float>(tcst, nch);
  cadat = OwnedMatrix<float>(tcst, ncsm);
  chtype = OwnedVector<int>(nch);
  chrange = OwnedVector<float>(nch);
  onsta = OwnedVector<int>(nch);
  chLabel = MakeLabels(nch, kLabelLength);
  ncst = OwnedVector<int>(ncsm);
  for (int k = 0; k < nch; ++k) chtype[k] = k % 2 == 0 ? 3 : 2;
  SetLabel(chLabel, nch - 1, "sp");
  for (int t = 0; t < tcst; ++t) {
    for (int k = 0; k < nch; ++k)
      csm_Float[t][k] = chtype[k] == 3 ? static_cast<float>(100 * Uniform(state)) : static_cast<float>(t % 7);
    for (int c = 0; c < ncsm; ++c) {
      const double u = Uniform(state);
      cadat[t][c] = (t % 10 == 9 || u < 0.6) ? 0.0f : static_cast<float>(50 * u);
    }
  }
  hasPhylogeny = true;
  phylogenyMatrixType = 3;
  phylogenyRese = OwnedMatrix<double>(tcst, tcst);
  for (int i = 0; i < tcst; ++i)
    for (int j = 0; j < i; ++j) phylogenyRese[i][j] = phylogenyRese[j][i] = Uniform(state);
  spp = MakeLabels(tcst, kSpeciesNameLength);
  for (int t = 0; t < tcst; ++t) SetLabel(spp, t, SpeciesName(t));
  sppRelMap = OwnedMatrix<char>(tcst, ncsm);
  cstSppMap = OwnedMatrix<char>(tcst, tcst);
}

void RawReadBench(benchmark::State& state) {
  const int otus = static_cast<int>(state.range(0));
  const int communities = static_cast<int>(state.range(1));
  char name[] = "/tmp/veldra-bench-raw-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  {
    std::FILE* fp = std::fopen(name, "w");
    std::uint64_t s = 7;
    for (int t = 0; t < otus; ++t) {
      for (int c = 0; c < communities; ++c) {
        const double u = Uniform(s);
        std::fprintf(fp, u < 0.6 ? "0\t" : "%.3g\t", 50 * u);
      }
      std::fputc('\n', fp);
    }
    std::fclose(fp);
  }
  const std::size_t count = static_cast<std::size_t>(otus) * static_cast<std::size_t>(communities);
  for (auto _ : state) {
    RawDataFile f(std::fopen(name, "r"), name);
    benchmark::DoNotOptimize(f.Values<float>(count, "values").data());
    f.ExpectEnd();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
  std::remove(name);
}

void CheckSpeciesBench(benchmark::State& state) {
  const int otus = static_cast<int>(state.range(0));
  BuildDataSet(otus, static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    for (int t = 0; t < tcst; ++t) SetLabel(spp, t, SpeciesName(t));
    state.ResumeTiming();
    CheckSpecies(2);
    SpeciesReleveMap();
    benchmark::DoNotOptimize(nSpp);
  }
  InitGlobals();
}

void CountStatesBench(benchmark::State& state) {
  BuildDataSet(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    CountStates(nch, tcst, onsta, csm_Float);
    benchmark::DoNotOptimize(onsta[0]);
  }
  InitGlobals();
}

void CheckDataBench(benchmark::State& state) {
  const int otus = static_cast<int>(state.range(0));
  const int communities = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    BuildDataSet(otus, communities);
    CheckSpecies(2);
    SpeciesReleveMap();
    state.ResumeTiming();
    CheckData(1);
    benchmark::DoNotOptimize(tcst);
  }
  InitGlobals();
}

}  // namespace

BENCHMARK(RawReadBench)->Name("RawRead")->Args({5000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(CheckSpeciesBench)->Name("CheckSpecies")->Args({5000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(CountStatesBench)->Name("CountStates")->Args({5000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(CheckDataBench)->Name("CheckData")->Args({5000, 1000})->Unit(benchmark::kMillisecond)->Iterations(3);
