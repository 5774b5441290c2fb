/*
 * Finds the distinct two-character codes of one trait by a linear scan of the found list, claiming
 * the first free entry for each new code, and reads the number a code pair spells. The three
 * public counters differ only in their frequencies, their group filter and how far the list is
 * searched.
 */
#include "base/state_codes.hpp"

namespace {

// Distinct two-character codes of a trait, with or without frequencies and
// group; the list is searched up to `limit(count)` entries.
template <class Limit>
void CountCodes(int trait, int nOTUs, int* count, char** codes, char** found, int* frequencies, int freqLength,
                const int* groupOf, int group, const Limit& limit) {
  *count = 0;
  if (frequencies)
    for (int k = 0; k < freqLength; ++k) frequencies[k] = 0;
  for (int o = 0; o < nOTUs; ++o) {
    if (groupOf && groupOf[o] != group) continue;
    const char c0 = codes[o][2 * trait];
    const char c1 = codes[o][2 * trait + 1];
    // For the ungrouped counters the limit is nOTUs; for the grouped one it is count + 1, so a new
    // code always lands just past the last filled entry.
    const int end = limit(*count);
    for (int k = 0; k < end; ++k) {
      char* entry = found[k];
      const bool isFree = entry[0] == '\0';
      if (isFree) {
        entry[0] = c0;
        entry[1] = c1;
        entry[2] = '\0';
        ++*count;
      }
      if (isFree || (entry[0] == c0 && entry[1] == c1)) {
        // A code found at an index past freqLength is kept in the list but not counted.
        if (frequencies && k < freqLength) ++frequencies[k];
        break;
      }
    }
  }
}

}  // namespace

int CodePairValue(char first, char second) {
  const char pair[2] = {first, second};
  int i = 0;
  bool negative = false;
  if (pair[0] == '-' || pair[0] == '+') {
    negative = pair[0] == '-';
    i = 1;
  }
  int v = 0;
  // At most two digits are read, stopping at the first non-digit: '-' '4' gives -4, and '+'
  // followed by a letter gives 0.
  for (; i < 2 && pair[i] >= '0' && pair[i] <= '9'; ++i) v = v * 10 + (pair[i] - '0');
  return negative ? -v : v;
}

void CountStatesChar(int trait, int nOTUs, int* count, char** codes, char** found) {
  CountCodes(trait, nOTUs, count, codes, found, nullptr, 0, nullptr, 0, [nOTUs](int) { return nOTUs; });
}

void CountStatesFreqChar(int trait, int nOTUs, int* count, char** codes, char** found, int* frequencies) {
  CountCodes(trait, nOTUs, count, codes, found, frequencies, nOTUs, nullptr, 0, [nOTUs](int) { return nOTUs; });
}

void CountStatesFreqGroup(int trait, int nOTUs, int* count, char** codes, char** found, int* frequencies,
                          int freqLength, const int* groupOf, int group) {
  CountCodes(trait, nOTUs, count, codes, found, frequencies, freqLength, groupOf, group,
             [](int counted) { return counted + 1; });
}
