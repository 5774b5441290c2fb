// The trait-subset search where every subset leaves other communities
// without a typed OTU: 18 quantitative traits; for each trait a community
// of 6 OTUs that have a value of that trait alone; 200 other communities of
// about 45 of 60 OTUs with every value; E of 10 variables. Each subset of 1
// or 2 traits (171) empties the communities of the traits it lacks, so the
// ecosystem side over the communities left changes at every subset.
// Criteria 1 (fuzzy, user types) and 10, under Mantel and RV, with E in its
// own units (optEnvVarType 1) and standardised (2). On one worker.
//
// Instructions (callgrind, Release, one worker, the 3 searches of a row)
// against 5b35356, before which E was standardised over every community;
// 04d1b00 formed E, DE and DE's whole fixed side again in the storage each
// worker keeps; now a row's pairs without a common trait are marked from its
// first trait present, DE over the communities kept is formed for several
// pairs side by side, its fixed side holds its values alone (each statistic
// then reads the pairs present on both sides), X over the OTUs a subset
// types is formed from W0's columns of them (no copy of W0 over them is
// held), and the roots of a block of float pairs are taken side by side. Every
// result file is that of 04d1b00 (cc26bb1's values):
//                                      5b35356   04d1b00    now   now/5b35356
//   criterion 1 Mantel, E as it is:    2,658 M   2,639 M  2,443 M  0.92x
//   criterion 1 RV, E as it is:        2,171 M   2,153 M  1,977 M  0.91x
//   criterion 10 Mantel, E as it is:   7,588 M   7,712 M  2,990 M  0.39x
//   criterion 10 RV, E as it is:       2,467 M   2,620 M  1,389 M  0.56x
//   criterion 1 Mantel, standardised:  2,658 M   5,221 M  2,581 M  0.97x
//   criterion 1 RV, standardised:      2,171 M   2,200 M  2,026 M  0.93x
//   criterion 10 Mantel, standardised: 7,593 M  10,396 M  2,885 M  0.38x
//   criterion 10 RV, standardised:     2,467 M   2,668 M  1,436 M  0.58x
// (criterion 10 spent 72 % of 5b35356's run marking the pairs of
// communities without a trait of T in common, at every row formed.)
//
// Where DE over the communities kept would pass 1 MB, a worker holds no DE:
// its rows are formed from E as the fixed side reads them. The peaks (the
// largest resident set, no memory limit) of K at 1,000 communities of 1 to 3
// of 60 OTUs, 5 of 6 traits missing in about 40 % of the OTUs, E of 4
// variables in different units, every subset of the 6 traits, the same
// reports on one worker and on every core (8):
//                                 5b35356   8bcb742    now   now/5b35356
//   criterion 1, one worker:       40.3 MB   67.2 MB  40.9 MB  1.01x
//   criterion 1, every core:      104.1 MB  321.0 MB 106.4 MB  1.02x
//   criterion 10, one worker:      32.2 MB   61.8 MB  32.3 MB  1.00x
//   criterion 10, every core:      32.2 MB  276.7 MB  32.9 MB  1.02x
// Their instructions on one worker: criterion 1 4,973 M against 4,567 M
// (1.09x: the correlation forms each row of DE once per pass, where 5b35356
// held DE over every community), criterion 10 8,482 M against 13,551 M
// (0.63x).
// Criteria 9 (RV), 16 and 17 (Mantel) on the same data, where each worker
// held E, DE, DE's whole fixed side and the block of the communities kept
// (e3d3e14), and now forms only what it reads (E alone under RV; DE's rows
// as the correlations read them, in double side by side from E's columns):
//                                 5b35356   e3d3e14    now   now/5b35356
//   criterion 9 RV, one worker:    72.5 MB  111.2 MB  72.6 MB  1.00x
//   criterion 9 RV, every core:   313.9 MB  615.9 MB 310.5 MB  0.99x
//   criterion 16, one worker:      72.3 MB  110.6 MB  72.5 MB  1.00x
//   criterion 16, every core:     327.2 MB  631.7 MB 327.6 MB  1.00x
//   criterion 17, one worker:      97.8 MB  136.3 MB  97.7 MB  1.00x
//   criterion 17, every core:     506.1 MB  809.9 MB 507.9 MB  1.00x
// (E standardised; with E as it is the same within 3 MB). Instructions on
// one worker against 7c13be7, E standardised: criterion 9 Mantel 11,388 M
// against 15,329 M, RV 3,637 M against 9,684 M, criterion 16 6,993 M
// against 10,237 M, criterion 17 17,502 M against 20,572 M.
#include <gsl/gsl_rng.h>

#include "../peak_memory.hpp"
#include "base/parallel_permutations.hpp"
#include "traitrank/search.hpp"
#include "trait_search_session.hpp"
#include "ui/ranking_dispatch.hpp"  // the searches on the session

namespace {

using namespace trait_search_bench;

constexpr int kEmptyingTraits = 18, kOwnOtus = 6, kCompleteOtus = 60, kOtherCommunities = 200, kEnvVariables = 10;

void InstallEmptiedSession(int criterion, int measure, int envKind) {
  InstallSession(criterion, measure, kTypes, kEmptyingTraits, kEmptyingTraits + kOtherCommunities,
                 kEmptyingTraits * kOwnOtus + kCompleteOtus);
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 89);
  for (int j = 0; j < nch; ++j) {
    chtype[j] = 3;
    onsta[j] = tcst;
  }
  // OTU i < 18 x 6 has a value of trait i / 6 alone, and sits in community
  // i / 6 alone; the others have every value.
  for (int i = 0; i < tcst; ++i)
    for (int j = 0; j < nch; ++j) {
      const bool own = i < kEmptyingTraits * kOwnOtus;
      csm_Float[i][j] =
          own && i / kOwnOtus != j ? -999.0f : static_cast<float>(100 * gsl_rng_uniform(rng));
    }
  for (int i = 0; i < tcst; ++i)
    for (int c = 0; c < ncsm; ++c) {
      const bool own = i < kEmptyingTraits * kOwnOtus;
      float w = 0;
      if (own) w = c == i / kOwnOtus ? static_cast<float>(1 + gsl_rng_uniform_int(rng, 9)) : 0.0f;
      else if (c >= kEmptyingTraits && gsl_rng_uniform(rng) < 0.75)
        w = static_cast<float>(1 + gsl_rng_uniform_int(rng, 20));
      cadat[i][c] = w;
    }
  nenv = kEnvVariables;
  env = OwnedMatrix<float>(ncsm, nenv);
  envVarType = OwnedVector<int>(nenv);
  for (int v = 0; v < nenv; ++v) {
    envVarType[v] = 3;
    for (int c = 0; c < ncsm; ++c) env[c][v] = static_cast<float>((v + 1) * 10 * gsl_rng_uniform(rng));
  }
  optEnvVarType = envKind;
  nMaxTraitsChRank = 2;
  gsl_rng_free(rng);
}

void BM_EmptiedCommunitiesSearch(benchmark::State& state) {
  const int criterion = static_cast<int>(state.range(0));
  const int measure = static_cast<int>(state.range(1));
  const int envKind = static_cast<int>(state.range(2));
  InTemporaryFolder folder;
  InstallEmptiedSession(criterion, measure, envKind);
  WorkerPool pool(1);
  SearchPoolScope scope(pool);
  for (auto _ : state) RunQuietly([&] { criterion == 1 ? ChRankTDAP_TCAP() : ChRankTCAP(); });
  state.SetLabel("criterion " + std::to_string(criterion) + (measure == 1 ? " Mantel" : " RV") +
                 (envKind == 1 ? ", E as it is" : ", E standardised"));
}
BENCHMARK(BM_EmptiedCommunitiesSearch)
    ->Args({1, 1, 1})
    ->Args({1, 3, 1})
    ->Args({10, 1, 1})
    ->Args({10, 3, 1})
    ->Args({1, 1, 2})
    ->Args({1, 3, 2})
    ->Args({10, 1, 2})
    ->Args({10, 3, 2})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The peak of criterion 1 (Mantel) on one worker at 1,000 communities x
// 2,000 OTUs, 4 traits (15 subsets), where nothing is emptied: W0, in
// double, is the only copy of the community data the preparation makes
// beside the session's, and X over the OTUs a subset types reads W0's
// columns of them where no copy is held. 111 MB, against 131 MB for
// ed72e65 (which held W0 over the typed OTUs, in double) and 116 MB for
// 5b35356 (W0 and its copy over the typed OTUs in float).
void BM_CompositionSearchPeak(benchmark::State& state) {
  double peak = 0;
  for (auto _ : state) {
    peak = peak_memory_bench::PeakMegabytes([] {
      InTemporaryFolder folder;
      InstallSession(1, 1, kTypes, 4, 1000, 2000);
      WorkerPool pool(1);
      SearchPoolScope scope(pool);
      ChRankTDAP_TCAP();
    });
  }
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_CompositionSearchPeak)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
