// Two-character state codes: the coded layout keeps one string per OTU (or
// per type) holding two characters per trait, trait j at characters 2j and
// 2j + 1. The value of a pair, and the distinct codes of one trait with
// their frequencies.
//
// A found list is an array of entries of at least 3 characters; an entry is
// free while its first character is NUL (pass a zero-filled list).
#pragma once

// The value of one two-character trait code: the decimal number its
// characters spell from the start ("07" gives 7, "5A" gives 5, a pair that
// starts with no digit gives 0; a leading sign is taken).
int CodePairValue(char first, char second);

// Distinct codes of the trait over all nOTUs OTUs into the found list
// (searched up to nOTUs entries); *count their number.
void CountStatesChar(int trait, int nOTUs, int* count, char** codes, char** found);
// The same with frequencies (cleared over nOTUs entries first).
void CountStatesFreqChar(int trait, int nOTUs, int* count, char** codes, char** found, int* frequencies);
// The same over the OTUs whose group is `group` only; frequencies cleared
// over freqLength entries first; the list is searched up to the current count
// (so it needs one entry more than the codes it will hold, at most nOTUs).
void CountStatesFreqGroup(int trait, int nOTUs, int* count, char** codes, char** found, int* frequencies,
                          int freqLength, const int* groupOf, int group);
