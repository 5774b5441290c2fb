// The formatted-data file: the session's data set (B, W, E, species, phylogeny,
// trait groups) in the program's own text layout, and the readers that build
// the data part of the session state from it.
//
// Layouts, told apart by a stamp word:
// - current ("25Jun2016" after the header): written by the five-argument
//   WriteFormda, read by OpenFormda(int);
// - 2008 ("18Jan2008"): read by OpenFormda(int), also without the rows of
//   the split moving window and the phylogeny;
// - coded (no stamp: the word after the header is the first OTU's row of
//   two-character trait codes): written by WriteFormda_OLD, read by
//   OpenFormda(int) (codes turned into B) and OpenFormda_OLD (codes kept in csm);
// - sectioned ("07Jul2011" first): written and read by the veldraInput forms.
//
// Conventions:
// - Arrays are 0-based; B and W are OTUs by traits and OTUs by communities;
//   E is held communities by variables but stored transposed (line k of the
//   file holds variable k in every community); -999 is the missing value and
//   is stored as it is.
// - Data values are stored with 6 significant digits ("%.6g" for B and W,
//   "%6g" for E: kStoredDigits of session/stored_precision.hpp, which tells
//   the variables this coarsens; "%g" for the phylogeny), whatever the
//   printing preference; the sectioned writer uses sDigits.
// - Every count, type and field read is checked before it sizes or indexes
//   anything (limits below); a violation, an unreadable value or an early end
//   is recovery code 2 after "\nfile %s " with the file's name. A file that
//   cannot be opened is code 4 after fopenck's message.
// - A load first releases any data set already loaded, then allocates every
//   session array anew (the ten partition slots included) and sets dirtyOrig
//   to 0. The writers change no session state and go through SafeFileWriter
//   (a failed write is code 3 and leaves the old file whole).
#pragma once

#include <cstddef>
#include <string>

#include "base/state_codes.hpp"  // CodePairValue
#include "session/globals.hpp"

inline constexpr char kFormdaStamp[] = "25Jun2016";           // current layout
inline constexpr char kFormdaStamp2008[] = "18Jan2008";       // 2008 layout
inline constexpr char kFormdaStampSectioned[] = "07Jul2011";  // sectioned layout

// Limits of the text fields of the session files, in characters.
inline constexpr std::size_t kDataNameLength = 319;        // data-set name and E-file name
inline constexpr std::size_t kSpeciesFileNameLength = 41;  // species file name
inline constexpr std::size_t kFileNameLength = 4095;       // file names in the track file
inline constexpr std::size_t kRawFileNameLength = 1023;    // raw file names of the sectioned layout

// Reads whichFormda (prefix volumeName) into the session state. Mode 1 loads
// everything; any other mode stops after the header (counts, labels, types,
// and the arrays sized by them).
void OpenFormda(int mode);

// Writes the current layout to volumeName + path: the OTU count, the
// data-set name and B (nOTUs x nch) and W (nOTUs x ncsm) from the arguments,
// everything else from the session state. Every per-OTU row of the file
// (species map, phylogeny) has nOTUs rows.
void WriteFormda(int nOTUs, const std::string& path, const std::string& name, float** B, float** W);

// Writes the coded layout: codes holds one row of 2 x nch characters for
// each OTU (a terminator is not needed).
void WriteFormda_OLD(int nOTUs, const std::string& path, const std::string& name, char** codes, float** W);

// Reads a coded-layout whichFormda, keeping each OTU's code row in csm (rows
// of 10 x nch + 1 characters) instead of converting it. No phylogeny, no
// trait groups.
void OpenFormda_OLD(int mode);

// Writes the sectioned layout of the record to whichFormda (no prefix).
void WriteFormda(const veldraInput* record);

// Reads the sectioned file named by record->path into the record and the
// session state: the session arrays are allocated as OpenFormda(int) does and
// the record's arrays are views of them. A file of another layout is closed
// and whichFormda is loaded with OpenFormda(1) instead.
void OpenFormda(veldraInput* record, int unused);

// Allocates, zero-filled, the arrays sized by nch, ncsm and tcst that every
// load allocates besides the data: the hierarchy rows (nchor, weight, rcst,
// nGrPoly, cstTrack), the ten slots of both kinds of partition with their
// labels, relSelect, partition_OTUs and ncst; groupCst and grCstLabel view
// slot 0.
void AllocateSessionArrays();

// FreeGlobals2, except that the data-set record sy, if any, survives with its
// views cleared (a reader may be filling it).
void ReleaseLoadedSession();
