// The session of the trait-subset search benchmarks: 50 communities x 100
// OTUs, 15 traits, 3 ecosystem variables, user types; fixed-seed data
// (MT19937): mixed traits (quantitative, binary, nominal, ordinal) with 3 %
// -999, a sparse W. Intermediate lines and the structures file are off; the
// result file goes to a temporary folder.
#pragma once

#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "session/globals.hpp"
#include "session/owned_arrays.hpp"

namespace trait_search_bench {

inline constexpr int kCommunities = 50, kOtus = 100, kTraits = 15, kTypes = 10, kVariables = 3;

// `types` user types (OTU i in type 1 + i % types), `traits` traits,
// `communities` communities, `otus` OTUs.
inline void InstallSession(int criterion, int measure, int types = kTypes, int traits = kTraits,
                           int communities = kCommunities, int otus = kOtus) {
  InitGlobals();
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 2024);
  tcst = otus;
  nch = traits;
  ncsm = communities;
  nenv = kVariables;
  csm_Float = OwnedMatrix<float>(tcst, nch);
  chtype = OwnedVector<int>(nch);
  onsta = OwnedVector<int>(nch);
  chrange = OwnedVector<float>(nch);
  weight = OwnedVector<float>(nch);
  chLabel = MakeLabels(nch, kLabelLength);
  for (int j = 0; j < nch; ++j) {
    const int type = j % 5 == 1 ? 1 : j % 5 == 3 ? 4 : j % 5 == 4 ? 2 : 3;  // 6 quantitative, 3 of each other type
    chtype[j] = type;
    weight[j] = 1;
    SetLabel(chLabel, j, std::string("t").append(std::to_string(j + 1)));
    for (int i = 0; i < tcst; ++i) {
      float v = type == 1   ? static_cast<float>(gsl_rng_uniform_int(rng, 2))
                : type == 2 ? static_cast<float>(1 + gsl_rng_uniform_int(rng, 4))
                : type == 4 ? static_cast<float>(1 + gsl_rng_uniform_int(rng, 5))
                            : static_cast<float>(100 * gsl_rng_uniform(rng));
      if (gsl_rng_uniform(rng) < 0.03) v = -999;
      csm_Float[i][j] = v;
    }
    onsta[j] = type == 1 ? 2 : type == 2 ? 4 : type == 4 ? 5 : tcst;
  }
  cadat = OwnedMatrix<float>(tcst, ncsm);
  for (int i = 0; i < tcst; ++i)
    for (int c = 0; c < ncsm; ++c)
      cadat[i][c] = gsl_rng_uniform(rng) < 0.3 ? static_cast<float>(1 + gsl_rng_uniform_int(rng, 20)) : 0.0f;
  env = OwnedMatrix<float>(ncsm, nenv);
  envVarType = OwnedVector<int>(nenv);
  for (int v = 0; v < nenv; ++v) {
    envVarType[v] = 3;
    for (int c = 0; c < ncsm; ++c) env[c][v] = static_cast<float>(10 * gsl_rng_uniform(rng));
  }
  optEnvVarType = 2;
  partition_OTUs = OwnedVector<int>(tcst);
  for (int i = 0; i < tcst; ++i) partition_OTUs[i] = 1 + i % types;
  gsl_rng_free(rng);

  sessionName = "bench";
  whichFormda = "benchFormda.txt";
  whichChorder = "benchChRank.txt";
  opt_struct = criterion;
  opt_ro = measure;
  rankingAlgorithm = 2;
  optUnitTotalAdjust1 = true;
  rese_opt = 6;
  part = 1;
  printRankIntermedResults = 'n';
  saveStruct = 'n';
  nMinTraitsChRank = 1;
  nMaxTraitsChRank = nch;
  traitBasedOpt = criterion == 10 ? 2 : 1;
  poolCSTopt = criterion == 10 ? 0 : 2;
  reseCSTopt = 1;
  fuzzy = 3;
  fuzziness = 1;
  clusMethPoolCSTs = 0;
  nMinCSTGroupsChRank = nMaxCSTGroupsChRank = std::min(types, tcst);
}

class InTemporaryFolder {
 public:
  InTemporaryFolder() : previous_(std::filesystem::current_path()) {
    std::string t = (std::filesystem::temp_directory_path() / "veldra-bench-XXXXXX").string();
    if (mkdtemp(t.data())) {
      dir_ = t;
      std::filesystem::current_path(dir_);
    }
  }
  ~InTemporaryFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path previous_, dir_;
};

// Runs `search` with the progress line going to /dev/null.
template <class Search>
void RunQuietly(Search&& search) {
  std::fflush(stdout);
  const int console = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 1);
  search();
  std::fflush(stdout);
  if (console >= 0) {
    dup2(console, 1);
    close(console);
  }
  if (null >= 0) close(null);
}

// The counters of a search over every subset of kTraits traits.
inline void SetSubsetCounters(benchmark::State& state, int traits = kTraits) {
  const double subsets = (1 << traits) - 1;
  state.counters["subsets"] = subsets;
  state.counters["per_subset"] =
      benchmark::Counter(subsets * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                               benchmark::Counter::kInvert);
}

}  // namespace trait_search_bench
