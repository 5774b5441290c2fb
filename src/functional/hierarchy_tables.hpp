// The hierarchy-tables file (session name + "Hie.txt"), in which an analysis
// leaves its community-by-type tables for the later procedures.
//
// Layout: blocks, one per level of the hierarchy (level 1 first). A block is
// the line "R\tC\n" (rows, communities), then R lines, line r holding the C
// values of row r in the community order, each "%g\t", then "\n". Rows are
// types; some writers put OTUs or traits there. Readers ignore the separators
// (white space of any kind).
//
// Reading: every count comes from the file and is checked before it sizes a
// table: R must be 0 or more and at most the caller's limit for the level, C
// must be the session's community count, and R x C values must fit in what is
// left of the file. A violation, a word that is not a number or a file cut
// short raises code 2 after "\nfile %s " with the file's name; a file that
// does not open, fopenck's message and code 4. Tables are indexed
// [community][row].
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/arrays.hpp"

struct HierarchyReadRequest {
  std::string folder;         // the prefix of the file name (volumeName)
  std::string name;           // whichHier
  int nBlocks = 1;            // blocks to read (fewer when the file's levels are fewer is a short file)
  int nComm = 0;              // ncsm: the community count every block must have
  std::span<const int> maxRows;  // the most rows block L may have (no limit where the span ends)
  int keepOnly = -1;          // >= 0: only that block is kept, the others are read and dropped
};

struct HierarchyTables {
  std::vector<int> rows;                   // R of each block read
  std::vector<OwnedMatrix<float>> tables;  // [L]: nComm x R ([c][r]); empty where dropped
  float** table(int L) const { return tables[L].get(); }
};

HierarchyTables ReadHierarchyTables(const HierarchyReadRequest& request);

// How the matrix given to the writer is laid out.
enum class TableLayout {
  kRowsByCommunities,  // a[r][c] (the session's OTUs by communities, cadat)
  kCommunitiesByRows   // a[c][r] (a community-level matrix such as T)
};

// Writes one block of nRows rows and nComm communities from a, through the
// safe writer (base/safe_writer.hpp: the old file stays whole when a write
// fails, code 3).
void WriteHierarchyTablesFile(const std::string& folder, const std::string& name, int nRows, int nComm, float** a,
                              TableLayout layout);

// One block of a file of several.
struct HierarchyBlock {
  int nRows = 0;
  float** a = nullptr;
};
// The blocks one after the other, each value written with cellFormat (a
// printf format of one double, "%g\t" for the writer above).
void WriteHierarchyTablesBlocks(const std::string& folder, const std::string& name, int nComm,
                                std::span<const HierarchyBlock> blocks, TableLayout layout, const char* cellFormat);
