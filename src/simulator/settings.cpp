#include "simulator/settings.hpp"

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
