// Checks of two-character coded trait data (csm), the counterparts for the
// oldest importer of the numeric checks of session/data_checks.hpp.
//
// Conventions:
// - csm row i is OTU i; trait j (from 0) is characters 2j and 2j + 1. A code
//   whose first character is NUL is unset: it is never a state and holds no
//   number. The importer allocates each row with room for 10 nch + 11
//   characters, zero-filled.
// - Species code of species (or OTU) number s from 0: IntToAlpha, two
//   base-62 digits (0-9, A-Z, a-z): 10 -> "0A", 63 -> "11", 3843 -> "zz".
//   kMaxCodedNumbers numbers have a code; more species or OTUs than that stop
//   the import (a message naming the limit and the data file, recovery 2)
//   before anything is written.
// - Everything else as in session/data_checks.hpp: session globals, 0-based,
//   map cells '1' or '0', absent OTU when every W value is within 1e-13 of 0.
#pragma once

#include "session/raw_matrix_reader.hpp"

inline constexpr int kMaxCodedNumbers = 62 * 62;

// One alphanumeric state code: the next word of the file (the reader's token
// rules). Two characters become the code, one character c the code "0c"
// (each followed by NUL at destination[2]). Longer: "\nInspect file %s.\nA
// trait state code must not be longer than %d alphanumeric digits.\n" (the
// file, 2) on stderr and the bell; the destination is left unchanged.
void ReadCharStateOLD(RawDataFile& file, char* destination);

// One numeric state code: the next value of the file (the reader's rules),
// a whole number from 0 to 99, stored as two digits ("07", "42") followed by
// NUL. Any other value is refused naming the file, its line and the value
// (recovery code 2).
void ReadCharState(RawDataFile& file, char* destination);

// onsta[j] = number of distinct set codes of trait j over the first n rows.
void CountStates_OLD(int nch, int n, int* onsta, char** codes);

// For each trait of type 3: range[j] = the largest minus the smallest whole
// number read ("%2f") from the codes of the first n rows that hold a number;
// 0 when none does. Other traits keep their range.
void RangeStates_OLD(int nch, int n, char** codes, const int* types, float* range);

// Species of equal names become one: the later one's OTUs join the earlier,
// the last species takes its place (the order is not kept). opt 2 then
// creates species labels as CheckSpecies(2) does.
void CheckSpecies_OLD(int opt);

// The trait labelled exactly "sp" (the last one so labelled) gets, for each
// OTU, the code of its own number, then the code of the latest earlier OTU
// sharing a species with it: all OTUs of a species carry the code of the
// first of them. Nothing when there is no such trait or no OTU.
void CheckCSTsSameSpecies_OLD();

// The species of each OTU appended as a last coded trait "sp" (type 2): the
// code of each species the OTU belongs to, after its codes.
void AddSpeciesChar_OLD();

// The per-community OTU counts (ncst, emptyReleves); option 1 the states of
// every trait (onsta); the ranges of type-3 traits (chrange). Drops and pools
// nothing: what a coded file holds when its OTUs are not pooled.
void RecountCodedData(int opt);

// The data check of coded data: OTUs absent everywhere dropped (order kept;
// the first row of cstTrack follows), with species CheckSpeciesMerge and
// CheckCSTsSameSpecies_OLD, OTUs of identical code strings pooled into the
// first of them (W summed; the first row of cstTrack gets, for each OTU
// before pooling, the 1-based number of the first OTU of its code string),
// RecountCodedData(opt), and with species MatchSpeciesCST and TrimSpecies.
void CheckData_OLD(int opt);
