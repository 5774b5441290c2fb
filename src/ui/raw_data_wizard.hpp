// The raw-data wizard: it asks which raw files the user has (B traits of
// OTUs, F phylogenetic resemblances, W OTUs in communities, species names, E
// ecosystem variables of the communities), their sizes, layouts and label
// options, reads them through the raw-matrix reader (session/
// raw_matrix_reader.hpp), builds and checks the matrices with the wizard's
// data steps (session/raw_data_import.hpp), fills the data part of the
// session state and writes the session's formatted-data file (whichFormda).
//
// Conventions: arrays 0-based, B and W with OTUs as rows, E with communities
// as rows, F OTUs by OTUs; -999 is kept as the missing value. Every raw file
// is named and opened first and read when its turn comes; each must hold
// exactly what the answers ask for, or the import stops with recovery code 2
// before anything is written. Arrays are allocated only once the values that
// fill them have been read, so a count typed far too large fails on the file
// (in the vector layout of W, where the counts per community are typed, the
// community count is checked against the file's size first).
//
// Besides, the import stops, naming the file, the line and the value, when
// - a matrix laid out in lines (two or more lines of values, each with the
//   same number of them) does not have on each line one row of the layout
//   answered: a wrong orientation would otherwise scramble the data;
// - a value of B contradicts the type of its trait: a binary trait other
//   than 0 or 1, a nominal or ordinal trait not a whole number (the trait
//   types are then asked again before the name of B);
// - W holds a negative value, or a full distance matrix F a negative value
//   or two distances of one pair that differ by more than 1e-6 of its
//   largest value. -999 stays the missing value everywhere.
// A first line without a number is refused as a header line of column names.
// After the values of B, W and E, the caption line that the simulator writes
// after each of these matrices, and everything after it, is left unread: the
// simulator's B_Simulated.txt, W_Simulated.txt and E_Simulated.txt import as
// they are.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "base/arrays.hpp"
#include "base/console_input.hpp"

// "Enter data file name: ", a whole line into `name` (ReadFileNameIn: a name
// longer than maxLength, the field the session files keep it in, or a folder
// is refused), asked again until the file opens (fopenck reports each
// failure). Returns the open stream; the caller closes it.
std::FILE* ReadDataFileName(std::string& name, std::size_t maxLength = kMaxPathLength);

// Prompts the importers share. The width and precision of the labels shown
// in prompts; a count from 1 to `highest`; the label option of a section
// (the title, the default option's line, then "   2  read labels at the end
// of file <fileName>" and an option number, 1 or 2).
inline constexpr int kLabelField = 10;
int AskCount(int highest = 2147483647);
int AskLabelOption(const char* title, const char* byDefault, const std::string& fileName);

// The wizard. Reads the raw files, writes whichFormda with WriteFormda and
// releases the arrays it filled (FreeGlobals2). No data checks run: OTUs
// absent from every community stay. Before writing, a line names each trait
// of B, community of W and variable of E that the file's 6 significant
// digits coarsen (session/stored_precision.hpp); none when there is none.
void IFFormat();

// A matrix E for the older importers: the number of variables, their labels
// (default or typed), the file (asked until it opens), the values (by
// communities or by variables when there are two or more), then the kind of
// matrix and the variable types as the wizard asks them. Sets envLabel,
// envVarType, optEnvVarType and the kind flags; `matrix` receives
// `communities` rows of *nVariables values; `name` the file's name.
void OpenEnv(std::string& name, int communities, int* nVariables, OwnedMatrix<float>& matrix);
