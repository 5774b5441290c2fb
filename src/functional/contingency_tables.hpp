// Contingency tables of communities by types in the fixed text layout of the
// older exploration procedures: one row per type with its trait states, one
// column per community, wrapped to the line width of the preferences; the
// presence and dominance of each type; the species of each type; and the
// ecosystem variables of the communities.
//
// Conventions: tables are 0-based row-pointer matrices indexed
// [community][type]. Type codes hold two characters per trait (trait i at
// characters 2i and 2i + 1, a leading '0' printed as a blank); at level L
// (0-based) a table has nTraits - L trait columns. A trait labelled "sp" is a
// species column (4 wide): it lists the first 4 characters of every species
// flagged '1' in the type's species row. Group numbers are 1-based; a label
// that is missing or a group outside its labels prints as an empty cell, so
// no label is read out of bounds.
//
// Row head: two cells "%-3s\t%-2s\t" counted as 7 columns; a trait takes 2
// columns (4 for "sp"), a community W, the longest "%.*g" text of any cell
// (at least 3), each cell one more for its tab. Trait columns wrap past half
// the line width, community columns past the whole of it; the default line
// width never wraps.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "functional/community_data.hpp"

// What every printer reads besides its table: the stream, the printing
// preferences (sDigits, maxColsPrint), the session's isHierarchical, the
// trait labels in order of priority (chLabel of nchor[i]) and the species
// names (spp, nSpp).
struct TypeTablePrinting {
  std::FILE* fp = nullptr;
  PrintPreferences print;
  bool hierarchical = false;
  std::vector<std::string> traitLabels;
  int nSpecies = 0;
  char** species = nullptr;
};

// The layouts of the rows and their heads (group option).
enum class TableGroupOption {
  kPlain = 0,             // "PFT" and the type number
  kCommunityGroups = 1,   // a line of community group labels; types with their group
  kGroupRows = 2,         // "Gr ": rows labelled
  kTypeGroups = 3         // "OTU" / "Gr": types with their group
};

// The labels and groups of a grouped layout (options 1 to 3).
struct TableGroups {
  TableGroupOption option = TableGroupOption::kPlain;
  char** communityGroupLabels = nullptr;  // [group - 1]
  int nCommunityGroupLabels = 0;
  char** typeGroupLabels = nullptr;       // [group - 1]
  int nTypeGroupLabels = 0;
  const int* communityGroups = nullptr;   // 1-based group of each community
  const int* typeGroups = nullptr;        // 1-based group of each type
};

// Labels "%-d" of numbers (group or type numbers), held with the row
// pointers the printers take.
class NumberLabels {
 public:
  explicit NumberLabels(const std::vector<int>& numbers);
  // Moving keeps the strings (and the row pointers into them) in place.
  NumberLabels(NumberLabels&&) = default;
  NumberLabels& operator=(NumberLabels&&) = default;
  NumberLabels(const NumberLabels&) = delete;
  NumberLabels& operator=(const NumberLabels&) = delete;
  // 1, 2, ..., n.
  static NumberLabels UpTo(int n);
  char** get() { return rows_.data(); }
  int size() const { return static_cast<int>(rows_.size()); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> rows_;
};

// One table: nComm communities by nTypes types of level `level` (0-based).
struct TypeTable {
  int level = 0;
  int nTraits = 0;  // nch: the level shows nTraits - level trait columns
  int nComm = 0;
  int nTypes = 0;
  char** codes = nullptr;         // type codes (PrintTables_iNEW, PrintTables_i)
  int** pooled = nullptr;         // [type][trait] pooled states (PrintTablesCsmInt)
  float** X = nullptr;            // [community][type]
  char** communityLabels = nullptr;
  char** typeLabels = nullptr;    // or none: types are numbered from 1
  char** speciesRows = nullptr;   // [type]: nSpecies '0'/'1' flags, for "sp" columns; or none
  TableGroups groups;
};

// The table of one level. Heading "\nContingency table level %d: \n" (a
// hierarchy) or "\nContingency table: \n", none for group option 1.
void PrintTables_iNEW(const TypeTablePrinting& out, const TypeTable& table);
// The older layout: headings without the leading newline, "CST" for "PFT",
// every trait 2 wide, numbered rows unless labelled (options 1 and 2), no
// row head for option 3.
void PrintTables_i(const TypeTablePrinting& out, const TypeTable& table);
// Polythetic groups with their pooled states: the heading always names the
// level ("Contingency table level %d: \n", options 0 and 2), nothing wraps.
void PrintTablesCsmInt(const TypeTablePrinting& out, const TypeTable& table);

// PrintTables_iNEW for every level (the first only without a hierarchy), with
// the given community labels, no type labels and group option 0.
// speciesRowsByLevel may be null, as may any of its entries.
void PrintTables(const TypeTablePrinting& out, int nLevels, int nComm, const int* rcst, char*** codes,
                 float*** tables, char** communityLabels, char*** speciesRowsByLevel);

// Presence (per cent of the communities where the type is not 0) and
// dominance (average of those values) per type, by decreasing presence then
// decreasing average; ties keep the type order. With a single trait labelled
// "sp", each line begins with the first species of the type (speciesRows).
void PrintSummaryNEW(const TypeTablePrinting& out, int nComm, int nTypes, float** X, char** speciesRows);
// The older summary: values > 0 only, by decreasing presence alone (ties keep
// the type order).
void PrintSummary(const TypeTablePrinting& out, int nComm, int nTypes, float** X);

// The species of each type: map[t] holds out.nSpecies '0'/'1' flags; names
// are the species names. Each species as its first 4 characters, wrapped at
// the line width; typeLabels or none (numbered).
void PrintSpp(const TypeTablePrinting& out, int nTypes, char** map, char** names, char** typeLabels);
// As PrintSpp; with fullNames the whole names, never wrapped.
void PrintSppNEW(const TypeTablePrinting& out, int nTypes, char** map, char** names, char** typeLabels,
                 int fullNames);

// The report file that PrintEnvMatrix opens itself.
struct ReportFile {
  std::string folder;        // volumeName
  std::string name;          // whichPrinda
  bool append = true;        // prindaMode "a" (else "w")
};
// "\n\nENVIRONMENTAL VARIABLES \n", the community labels, one line per
// variable; E is [community][variable]. A report that does not open: code 4;
// a failed write: code 3.
void PrintEnvMatrix(const ReportFile& report, int nVars, int nComm, float** E, char** varLabels,
                    char** communityLabels);
