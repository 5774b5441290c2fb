// The random composition null model on random tables of 200 OTUs x 400
// communities (abundances 1-9), records listed as the randomization test
// lists them. At 50 % presences (goal: at most 0.1 s per random set through
// the routine's own signature, one set at a time): per random set with the
// law given, per random set through the signature (the table's law chosen
// once and remembered), and the choice of the law itself (the trial
// placements, made once per table). At 2 % presences, where the table's law
// is the placement (from 5 % on dead ends are the rule there), the same
// through the signature and the choice.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/arrays.hpp"
#include "groups/null_models.hpp"
#include "numeric/random.hpp"

namespace {

constexpr int kOtus = 200, kCommunities = 400;

struct RandomTable {
  OwnedMatrix<float> records{kOtus * kCommunities, 3};
  std::vector<int> richness = std::vector<int>(kCommunities, 0);
  int nRecords = 0;
  explicit RandomTable(double presence) {
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 5);
    OwnedMatrix<float> w(kOtus, kCommunities);
    std::vector<int> count(kOtus, 0), order(kOtus);
    for (int i = 0; i < kOtus; ++i)
      for (int j = 0; j < kCommunities; ++j)
        if (gsl_rng_uniform(rng) < presence) {
          w[i][j] = static_cast<float>(1 + gsl_rng_uniform_int(rng, 9));
          ++count[i];
          ++richness[j];
        }
    gsl_rng_free(rng);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count[a] > count[b]; });
    for (int i : order)
      for (int j = 0; j < kCommunities; ++j)
        if (w[i][j] > 0) {
          records[nRecords][0] = static_cast<float>(i);
          records[nRecords][1] = static_cast<float>(j);
          records[nRecords][2] = w[i][j];
          ++nRecords;
        }
  }
};

// One random set per iteration; with `given` kUndecided no diagnosis is kept
// (the routine's own signature), else the law is given.
void Draw(benchmark::State& state, double presence, CompositionLaw given) {
  RandomTable t(presence);
  OwnedMatrix<float> out(kOtus, kCommunities);
  const int perStep[1] = {t.nRecords};
  InitRndNumberGenerator(1);
  for (auto _ : state) {
    if (given == CompositionLaw::kUndecided) {
      benchmark::DoNotOptimize(RndCompositionGeneral(out.get(), t.records.get(), kOtus, t.nRecords, kCommunities,
                                                     t.richness.data(), 1, perStep, 1, 1));
    } else {
      RandomCompositionDiagnosis why;
      why.law = given;
      benchmark::DoNotOptimize(RndCompositionGeneral(out.get(), t.records.get(), kOtus, t.nRecords, kCommunities,
                                                     t.richness.data(), 1, perStep, 1, 1, &why));
    }
  }
}

void Choose(benchmark::State& state, double presence) {
  RandomTable t(presence);
  const int perStep[1] = {t.nRecords};
  CompositionLaw law = CompositionLaw::kUndecided;
  for (auto _ : state) {
    law = CompositionLawOf(t.records.get(), kOtus, t.nRecords, kCommunities, t.richness.data(), 1, perStep, 1);
    benchmark::DoNotOptimize(law);
  }
  state.SetLabel(law == CompositionLaw::kPlacement ? "placement" : "uniform law");
}

void BM_HalfPresentUniformLawGiven(benchmark::State& state) { Draw(state, 0.5, CompositionLaw::kUniformTables); }
BENCHMARK(BM_HalfPresentUniformLawGiven)->Unit(benchmark::kMillisecond);

void BM_HalfPresentThroughTheSignature(benchmark::State& state) { Draw(state, 0.5, CompositionLaw::kUndecided); }
BENCHMARK(BM_HalfPresentThroughTheSignature)->Unit(benchmark::kMillisecond);

void BM_HalfPresentChoosingTheLaw(benchmark::State& state) { Choose(state, 0.5); }
BENCHMARK(BM_HalfPresentChoosingTheLaw)->Unit(benchmark::kMillisecond);

void BM_TwoPercentThroughTheSignature(benchmark::State& state) { Draw(state, 0.02, CompositionLaw::kUndecided); }
BENCHMARK(BM_TwoPercentThroughTheSignature)->Unit(benchmark::kMillisecond);

void BM_TwoPercentChoosingTheLaw(benchmark::State& state) { Choose(state, 0.02); }
BENCHMARK(BM_TwoPercentChoosingTheLaw)->Unit(benchmark::kMillisecond);

}  // namespace
