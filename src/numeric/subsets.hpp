// Complete enumeration of the subsets of k out of n, one per call, in
// lexicographic order, for searches over every subset of traits.
//
// Conventions
// - The arrangement (n entries) receives the chosen numbers (counted from 1)
//   ascending in its first k entries and the others ascending after them.
// - The enumerator is process-wide: one enumeration at a time. Idle, it holds
//   nothing; a call with start true (always) begins a new enumeration and hands
//   out {1..k}; each call with start false hands out the next subset; the
//   call that hands out the last of the C(n, k) subsets returns it to idle.
// - The count is the exact Binomial of base/combinatorics.hpp, the one the
//   callers must use for their loop bound and totals.
#pragma once

#include <cstdint>

// Returns the number of subsets handed out so far in this enumeration (1 for
// the first). Returns 0 and writes nothing when start is false while idle, or
// when start is true with k < 0, k > n or C(n, k) beyond int64 (the
// enumerator then stays idle). While enumerating, n and k of the start call
// are used.
std::int64_t PermuteArray(int n, int k, int* arrangement, bool start);

// True when no enumeration is under way.
bool PermuteArrayIdle();
// Drops any enumeration under way (for tests).
void PermuteArrayReset();
