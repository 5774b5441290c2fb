#include "simulator/settings.hpp"

#include <algorithm>
#include <cstdio>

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

namespace {

double AssemblyValues(bool evaluate, const SimulatorRunCounts& c) {
  const double s = static_cast<double>(c.sites), o = static_cast<double>(c.otus), t = static_cast<double>(c.traits),
               f = static_cast<double>(c.factors);
  const double p = c.interactions ? f + f * (f - 1) / 2 : f;
  // The inputs: trait data or correlation, ecosystem data or correlation,
  // responses and effects.
  double v = std::max(o * t, t * t) + std::max(f * s, f * f) + t * p + f * t;
  // The data of a data set: standardised traits, E as prepared and as used,
  // generated conditions.
  v += o * t + 2 * p * s + s * f;
  // The assembly: W with its extra row, distances, probabilities and relative
  // abundances, the six trait-by-site matrices, the changes of the factors,
  // the considered traits of the OTUs.
  v += (s + 1) * o + 3 * s * o + 6 * t * s + f * s + o * t;
  // The test of each data set: the OTUs' similarities (two), Y, Z and X,
  // the selected predictors, three site distances, T.
  if (evaluate) v += 2 * o * o + 3 * s * o + s * p + 3 * s * s + s * t;
  return v;
}

double FeedbackOnlyValues(const SimulatorRunCounts& c) {
  const double s = static_cast<double>(c.sites), o = static_cast<double>(c.otus), t = static_cast<double>(c.traits),
               f = static_cast<double>(c.factors);
  // Inputs (traits or their correlation, ecosystem, responses, effects), the
  // traits, then the assembly: W, distances, probabilities, relative
  // abundances, the trait-by-site matrices, the changes, B transposed.
  return std::max(o * t, t * t) + f * s + 2 * t * f + o * t + o * (s + 1) + 3 * o * s + 2 * t * s + f * s + t * o;
}

double FilteringValues(const SimulatorRunCounts& c) {
  const double n = static_cast<double>(c.sites), m = static_cast<double>(c.otus), t = static_cast<double>(c.traits),
               f = static_cast<double>(c.factors);
  const double qf = 2 * f + f * (f - 1) / 2, qt = 2 * t + t * (t - 1) / 2;
  // Traits, ecosystem, arrivals, the coefficients, predictors, CWM, the
  // deviations of each trait (two), the similarities of each trait, the
  // predicted matrices (five) and the work matrices.
  return m * t + n * f + n * m + t * (1 + qf) + t * (1 + qt) + n * qf + n * t + 2 * t * m * n + t * m * m + 5 * m * n +
         2 * m * m;
}

}  // namespace

double SimulatorRunValues(SimulatorMode mode, const SimulatorRunCounts& counts) {
  switch (mode) {
    case SimulatorMode::kAssembly: return AssemblyValues(false, counts);
    case SimulatorMode::kEvaluation: return AssemblyValues(true, counts);
    case SimulatorMode::kFeedbackOnly: return FeedbackOnlyValues(counts);
    case SimulatorMode::kFiltering: return FilteringValues(counts);
  }
  return 0;
}

std::string SimulatorRunRefusal(SimulatorMode mode, const SimulatorRunCounts& counts) {
  const double values = SimulatorRunValues(mode, counts);
  if (values <= static_cast<double>(kMaxSimulatorRunValues)) return "";
  // The count whose lowering to 1 leaves the fewest values.
  struct Count {
    const char* name;
    long long SimulatorRunCounts::*field;
  };
  const Count kCounts[] = {{"communities (sites)", &SimulatorRunCounts::sites},
                           {"OTUs", &SimulatorRunCounts::otus},
                           {"traits", &SimulatorRunCounts::traits},
                           {"factors", &SimulatorRunCounts::factors}};
  const Count* lower = &kCounts[0];
  double fewest = values;
  for (const Count& k : kCounts) {
    SimulatorRunCounts one = counts;
    one.*k.field = 1;
    const double left = SimulatorRunValues(mode, one);
    if (left < fewest) {
      fewest = left;
      lower = &k;
    }
  }
  char text[256];
  std::snprintf(text, sizeof text,
                "\nThis run would hold %.0f values at once, more than the %lld allowed (2 GiB of doubles): lower the "
                "number of %s (%lld).\n",
                values, kMaxSimulatorRunValues, lower->name, counts.*(lower->field));
  return text;
}
