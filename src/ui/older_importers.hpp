// The older raw-data importers, kept beside the wizard (ui/raw_data_wizard.hpp)
// for raw files of the earlier kinds; no menu offers them. Each reads the raw
// matrices of one data file, fills the data part of the session state, runs
// the data check and writes whichFormda (with the folder prefix volumeName),
// then releases what it filled: the session is loaded from the file after.
//
// - IFFormat_OLD: traits as two-character state codes (csm), written in the
//   coded layout; IFFormat_OLD_08Mar2009: traits as numbers, written in the
//   current layout. One data file in data format 1 (a block of records per
//   community), 2 (a trait table followed by a quantity table) or 3 (the
//   quantity table alone); quantities may be cover-abundance codes; records
//   of one OTU in different communities may be pooled. Both run the same
//   steps (BlockImport), told apart by the kind of trait matrix.
// - IFFormat_OLD_04Jul2011: B followed by W in one data file, species names,
//   E and a phylogeny (resemblances or nominal variables) from files of
//   their own.
//
// - IFFormat_NEW_07Jul2011: each of B, F, W, species names and E optional,
//   from a file of its own, gathered in the data-set record sy and written
//   in the sectioned layout to `path` (whichFormda is set to it). The
//   session arrays own the data; the record only views them, and both go
//   with FreeGlobals2 at the end (or at the next load after a failure).
//
// Conventions: arrays 0-based, B and W OTUs as rows, -999 the missing value.
// Every matrix, label and name of a raw file is read by the raw-matrix
// reader's rules (session/raw_matrix_reader.hpp): a value that does not
// parse, a file that ends early, or anything but separators after what the
// answers ask for (the species names at the end of the data file included)
// stops the import with recovery code 2 naming the file, the line and the
// token, before anything is written.
#pragma once

#include <string>

// The kind of trait matrix a block importer builds.
enum class TraitMatrixKind {
  kCodes,    // csm: two characters per trait, states 0 to 99
  kNumbers,  // csm_Float
};

// The block importer for either kind of trait matrix.
void BlockImport(TraitMatrixKind kind);

void IFFormat_OLD();
void IFFormat_OLD_08Mar2009();
void IFFormat_OLD_04Jul2011();
void IFFormat_NEW_07Jul2011(const std::string& path);
