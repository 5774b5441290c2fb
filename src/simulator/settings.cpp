#include "simulator/settings.hpp"

#include <algorithm>

namespace {

int AtLeastOne(long long n) { return static_cast<int>(std::max(1LL, std::min(n, kMaxSimulatorCells))); }

// The largest n with n * n <= kMaxSimulatorCells (2^13 for 2^26 cells).
constexpr long long kSquareBound = 1LL << 13;
static_assert(kSquareBound * kSquareBound == kMaxSimulatorCells);

}  // namespace

int MaxSimulatorSites() { return static_cast<int>(kMaxSimulatorCells - 1); }

int MaxSimulatorOtus(int sites) { return AtLeastOne(kMaxSimulatorCells / (std::max(sites, 0) + 1LL)); }

int MaxSimulatorTraits(int sites, int otus) {
  const long long widest = std::max({sites, otus, 1});
  return AtLeastOne(std::min(kMaxSimulatorCells / widest, kSquareBound));
}

int MaxSimulatorFactors(int sites, int traits) {
  const long long widest = std::max({sites, traits, 1});
  long long lo = 1, hi = kSquareBound;  // factors x factors bounds f
  while (lo < hi) {
    const long long f = (lo + hi + 1) / 2;
    if (PredictorCount(static_cast<int>(f), true) * widest <= kMaxSimulatorCells && f * traits <= kMaxSimulatorCells)
      lo = f;
    else
      hi = f - 1;
  }
  return static_cast<int>(lo);
}

long long PredictorCount(int factors, bool interactions) {
  const long long f = factors > 0 ? factors : 0;
  return interactions ? f + f * (f - 1) / 2 : f;
}

long long InteractionPairCount(int factors, bool interactions) {
  return PredictorCount(factors, interactions) - (factors > 0 ? factors : 0);
}

long long SimulatorSettings::Predictors() const { return PredictorCount(factors, interactions); }

void InteractionPair(int factors, long long k, int& i, int& j) {
  i = 0;
  long long rowLength = factors - 1;
  while (k >= rowLength && rowLength > 0) {
    k -= rowLength;
    ++i;
    --rowLength;
  }
  j = i + 1 + static_cast<int>(k);
}
