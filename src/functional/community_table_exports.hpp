// Exports of the community-by-type table of one level of the hierarchy-tables
// file (functional/hierarchy_tables.hpp), or of a resemblance matrix between
// communities, as plain text for other programs: the Kepra5 layout, the
// Tarvix layout (data first, labels after), a bare matrix with a trailer,
// and the upper half of a resemblance matrix on one line.
//
// The table exports read the file up to level lambda (only its first block
// when the session is not hierarchical: a later level then keeps the
// session's type count and a table of zeros) and return the type counts read
// (rcst). Every count read is checked (functional/hierarchy_tables.hpp);
// with species-only data (one trait labelled "sp"), a type with no row in the
// OTU-by-species map, or a species number beyond the names, is a failed read
// of the hierarchy-tables file: code 2 naming it. A species entry may start
// with a 4-character label and a blank: the name is the text from the sixth
// character on (empty for an entry of 5 characters or fewer), the label its
// first 4 characters. Values are written "%.12g"; files go through the
// safe writer (base/safe_writer.hpp).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "functional/community_data.hpp"

struct ExportSettings {
  std::string folder;         // volumeName
  std::string hierarchyFile;  // whichHier
  std::string output;         // whichKepra, whichTarvix or whichRelReseNoDiag
  bool hierarchical = true;   // isHierarchical
};

// The session's types: rcst, and cstSppMap ([tcst][nSpp], '1' where the OTU
// (the type, with species-only data) belongs to the species).
struct ExportTypes {
  std::span<const int> typeCounts;
  char** typeSpecies = nullptr;
};

std::vector<int> PrintKepraFormat(const ExportSettings& settings, const CommunityDataView& data,
                                  const ExportTypes& types, int level);
std::vector<int> PrintTarvixFormat(const ExportSettings& settings, const CommunityDataView& data,
                                   const ExportTypes& types, int level);
std::vector<int> PrintMatrixFormat(const ExportSettings& settings, const CommunityDataView& data,
                                   const ExportTypes& types, int level);
// R (nComm x nComm): the cells j > i, "%g\t" each, on one line, no end of line.
void PrintReseRowFormat(const ExportSettings& settings, int nComm, double** R);

// The name of a species entry: from its sixth character on.
std::string SpeciesName(const char* entry);
