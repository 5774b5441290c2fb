// Loading a large formatted-data file, as every session start and every
// reload after an analysis does: 2,000 OTUs x 500 communities (W), 10 traits
// (B) and a 2,000 x 2,000 phylogeny, about 5 million values.
//   OpenFormda/2000/500     the whole load (items/s: values per second)
//   WriteFormda/2000/500    writing the same file
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "session/formatted_data.hpp"
#include "session/globals.hpp"

namespace {

constexpr int kTraits = 10;

// A fixed pseudo-random sequence in [0, 1), so that every run writes the same file.
double Uniform(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state >> 11) / 9007199254740992.0;
}

// Fills the session state with a data set of the given size.
void BuildDataSet(int otus, int communities) {
  InitGlobals();
  std::uint64_t state = 12345;
  nch = kTraits;
  ncsm = communities;
  tcst = otus;
  chLabel = MakeLabels(nch, kLabelLength);
  chtype = OwnedVector<int>(nch);
  onsta = OwnedVector<int>(nch);
  for (int k = 0; k < nch; ++k) {
    char label[16];
    std::snprintf(label, sizeof label, "trait%d", k);
    SetLabel(chLabel, k, label);
    chtype[k] = 3;
    onsta[k] = otus;
  }
  reLabel = MakeLabels(ncsm, kLabelLength);
  for (int c = 0; c < ncsm; ++c) {
    char label[16];
    std::snprintf(label, sizeof label, "c%d", c);
    SetLabel(reLabel, c, label);
  }
  csm_Float = OwnedMatrix<float>(tcst, nch);
  cadat = OwnedMatrix<float>(tcst, ncsm);
  for (int t = 0; t < tcst; ++t) {
    for (int k = 0; k < nch; ++k) csm_Float[t][k] = static_cast<float>(100 * Uniform(state));
    for (int c = 0; c < ncsm; ++c) {
      const double u = Uniform(state);
      cadat[t][c] = u < 0.6 ? 0.0f : static_cast<float>(50 * u);
    }
  }
  hasPhylogeny = true;
  phylogenyMatrixType = 3;
  phylogenyRese = OwnedMatrix<double>(tcst, tcst);
  for (int i = 0; i < tcst; ++i)
    for (int j = 0; j < i; ++j) phylogenyRese[i][j] = phylogenyRese[j][i] = Uniform(state);
  SMWSize = 1;
}

std::string TempName() {
  char name[] = "/tmp/veldra-bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

double Values(int otus, int communities) {
  return static_cast<double>(otus) * (kTraits + communities + otus);
}

void OpenFormdaBench(benchmark::State& state) {
  const int otus = static_cast<int>(state.range(0));
  const int communities = static_cast<int>(state.range(1));
  BuildDataSet(otus, communities);
  const std::string path = TempName();
  WriteFormda(tcst, path, "bench data", csm_Float, cadat);
  whichFormda = path;
  for (auto _ : state) {
    OpenFormda(1);
    benchmark::DoNotOptimize(cadat.get());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Values(otus, communities)));
  std::remove(path.c_str());
  InitGlobals();
}

void WriteFormdaBench(benchmark::State& state) {
  const int otus = static_cast<int>(state.range(0));
  const int communities = static_cast<int>(state.range(1));
  BuildDataSet(otus, communities);
  const std::string path = TempName();
  for (auto _ : state) WriteFormda(tcst, path, "bench data", csm_Float, cadat);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Values(otus, communities)));
  std::remove(path.c_str());
  InitGlobals();
}

}  // namespace

BENCHMARK(OpenFormdaBench)->Name("OpenFormda")->Args({2000, 500})->Unit(benchmark::kMillisecond);
BENCHMARK(WriteFormdaBench)->Name("WriteFormda")->Args({2000, 500})->Unit(benchmark::kMillisecond);
