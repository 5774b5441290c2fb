// Species, label and trait checks: they bring a freshly imported, merged or
// derived data set into a consistent state before it is written as formatted
// data. Species of equal names become one species, species get labels of at
// most 4 characters, the species-by-community map is built, the distinct
// states and the ranges of the traits are counted, OTUs that occur in no
// community are dropped, and species left without OTUs or communities are
// trimmed. Also the checks of two-character coded states (csm) of the older
// importers.
//
// Conventions:
// - Everything works on the session state (globals.hpp), 0-based: OTU i is
//   row i of csm_Float (B), cadat (W) and cstSppMap; species s is row s of
//   spp and sppRelMap and column s of cstSppMap. Map cells are '1' or '0'.
// - Presence: an OTU is present in a community when its W value is not 0
//   (-999, the missing value, counts as present). Only CheckData drops an
//   OTU, when every one of its W values is at most 1e-13 in absolute value.
// - Species names compare as exact strings.
// - Removing an OTU or a species keeps the arrays: the removed rows move
//   behind the kept ones (row pointers are exchanged) and the count falls;
//   their storage is released with the session arrays.
// - Work grows with the data, not with its square: a sort per trait for the
//   states, a hash of names for merging species, one compaction pass per
//   removal, one scan for the species identity trait.
#pragma once

#include <vector>

#include "base/input_stream.hpp"
#include "base/state_codes.hpp"
#include "base/states.hpp"  // RangeStates

// A W value at most this in absolute value counts as no occurrence when an
// OTU's occurrences are checked.
inline constexpr double kAbsentW = 1e-13;

// A cell of a species map that marks membership.
inline bool IsMark(char c) { return c == '1'; }

// The species of the wizard: cstSppMap (tcst x tcst) becomes the identity,
// nSpp = tcst, species of equal names are merged into the first of them.
// labelOption 1: the names begin with their labels already. labelOption 2:
// each species gets a created label, unique over the species and at most 4
// characters, and its entry becomes the label, a blank and at most 65
// characters of the name. Created label: the first 2 characters of the name,
// then up to 2 characters from the first position (counted from 1, from 3 on)
// that follows a blank and is not one ("Carex nigra" -> "Cani"; "P annua" ->
// "P an"). While it equals an earlier label: characters 1 to 4 are turned to
// upper case in turn, then raised by one code in turn; if it still collides,
// its characters are stepped through "!".."~" from the last one back (and
// the label lengthened up to 4) until it is free.
void CheckSpecies(int labelOption);

// The labels of option 2 above, for the nSpp species as they stand.
void CreateSpeciesLabels();

// chLabel, chtype, onsta and chrange grown (contents kept) to hold at least
// `traits` traits.
void GrowTraitTables(int traits);

// sppRelMap: '1' where some OTU of the species is present in the community.
void SpeciesReleveMap();

// onsta-style counts: states[j] = the number of distinct values of trait j
// over the first nOTUs rows of B, compared exactly; -999 is a state like any
// other value, NaNs together are one state. (Not the count of codes of
// base/states.hpp, which leaves out missing values.)
void CountStates(int nTraits, int nOTUs, int* states, float** B);


// Appends the species identity as a nominal trait labelled "sp": each OTU
// gets s + 1 for the (last) species s it belongs to, -999 when none; B,
// chtype and chLabel grow when they have no room for the trait.
void AddSpeciesChar();

// The data check. Drops OTUs absent from every community (their rows of B,
// W, cstSppMap and, with a phylogeny, the rows and columns of phylogenyRese
// and the rows of phylogenyData go behind the kept ones); with species, runs
// CheckSpeciesMerge and CheckCSTsSameSpecies; recounts ncst and
// emptyReleves; option 1 also recounts onsta; computes chrange when some
// trait has type 3; with species, TrimSpecies(tcst).
void CheckData(int option);

// keep[o] (o below n, keep zero-filled) becomes 1 when OTU o is present in
// some community (some W value beyond 1e-13 in absolute value); returns how
// many are.
int MarkPresentOTUs(int n, std::vector<char>& keep);

// Removes the species that none of the first nOTUs OTUs belongs to and the
// species present in no community, then clears each link of an OTU to a
// species with which it shares no community.
void TrimSpecies(int nOTUs);

// Species of equal names (after the merge of two sessions) become one: the
// first keeps its place and takes the OTU and community marks of the others.
void CheckSpeciesMerge();

// The trait labelled exactly "sp" (the last one of that label) becomes the
// species identity: each OTU gets the value of the latest earlier OTU that
// shares a species with it, else its own number from 0, so that OTUs of one
// species carry the number of its first OTU.
void CheckCSTsSameSpecies();

// 1 when the first 4 characters of label (fewer up to its end) equal those of
// one of the first n labels; 0 otherwise and when n < 1.
int CheckIdenticalLabels(const char* label, char** labels, int n);

// Rows of a row-by-species map (nSpp columns) with equal ids become one row
// (the first), which takes the marks of the others; the ids are compacted in
// the same way. Returns the number of rows left.
int MatchSpeciesCST(int n, char** map, int* ids);

// groupMap row g - 1 (groups numbered 1 to nGroups) = the OR of the otuMap
// rows of the OTUs whose group is g, over nSpp columns; other groups ignored.
void MatchSpeciesCSTPooled(int nOTUs, int nGroups, char** otuMap, char** groupMap, const int* groupOf);

// ---- two-character coded states (csm rows, trait j at characters 2j, 2j+1)
// A found list is an array of entries of at least 3 characters; an entry is
// free while its first character is NUL.

// One state 0 to 99 read as a number and stored as two characters ("07", "42").
void ReadCharState(InputStream& s, char* destination, const char* name);
// The distinct codes of a trait (CountStatesChar, CountStatesFreqChar,
// CountStatesFreqGroup) are in base/state_codes.hpp.
