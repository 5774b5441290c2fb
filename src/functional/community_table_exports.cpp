/*
 * Writes the community-by-type table of one level of the hierarchy-tables file, or a resemblance
 * matrix, to a text file in one of several layouts. Each table export first calls ReadLevel, which
 * reads the file only up to the requested level. With species-only data it then looks up every
 * type's species, and only after that opens the safe writer, writes its layout and calls Commit
 * last. The type counts read go back to the caller, with the session's counts kept for any level
 * that was not read.
 */
#include "functional/community_table_exports.hpp"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "base/arrays.hpp"
#include "base/data_file_reader.hpp"
#include "base/file_access.hpp"
#include "base/printing.hpp"
#include "functional/hierarchy_tables.hpp"
#include "base/safe_writer.hpp"

namespace {

// The table of level lambda and its type count.
struct LevelTable {
  std::vector<int> typeCounts;
  OwnedMatrix<float> X;  // [community][type]
  int n = 0;
};

enum class RowLimit { kSessionTypes, kOtus };

// Levels are 1-based and must lie within the session's type counts; a level past them is refused
// before any read.
LevelTable ReadLevel(const ExportSettings& s, const CommunityDataView& d, const ExportTypes& types, int level,
                     RowLimit limit) {
  if (level < 1 || level > static_cast<int>(types.typeCounts.size()))
    throw std::invalid_argument("export: level outside the hierarchy");
  // Example: level 3 with nTraits 5 reads 3 blocks, and a non-hierarchical session then reads only
  // 1.
  int nBlocks = level < d.nTraits ? level : d.nTraits;
  if (!s.hierarchical && nBlocks > 1) nBlocks = 1;
  // Only the exported block sizes a table: the others are read and dropped.
  std::vector<int> rowLimit(static_cast<std::size_t>(nBlocks), INT_MAX);
  // The exported block is capped at nOTU or at the session's count for that level; the other
  // blocks have no cap.
  if (level - 1 < nBlocks) rowLimit[level - 1] = limit == RowLimit::kOtus ? d.nOTU : types.typeCounts[level - 1];
  HierarchyReadRequest request{s.folder, s.hierarchyFile, nBlocks, d.nComm, rowLimit, level - 1};
  HierarchyTables tables = ReadHierarchyTables(request);
  LevelTable t;
  t.typeCounts.assign(types.typeCounts.begin(), types.typeCounts.end());
  // The counts of the blocks read replace the session's, and later levels keep the session's
  // values.
  for (int L = 0; L < nBlocks; ++L) t.typeCounts[L] = tables.rows[L];
  t.n = t.typeCounts[level - 1];
  // When the level's block is not read (level beyond nTraits, or not hierarchical), X is a new
  // table of nComm rows and at least one column, even when n is 0.
  if (level - 1 < nBlocks) {
    t.X = std::move(tables.tables[level - 1]);
  } else {
    t.X = OwnedMatrix<float>(d.nComm, t.n > 0 ? t.n : 1);
  }
  return t;
}

bool SpeciesOnly(const CommunityDataView& d) {
  return d.nTraits == 1 && d.traitLabels && std::strcmp(d.traitLabels[0], "sp") == 0;
}

// A type or species the tables name but the session does not have.
[[noreturn]] void FailTypeLookup(const ExportSettings& s) {
  std::FILE* none = nullptr;
  FailReading(none, s.folder + s.hierarchyFile);
}

// The species of type t (its row of the OTU-by-species map).
std::vector<int> SpeciesOfType(const ExportSettings& s, const CommunityDataView& d, const ExportTypes& types, int t) {
  // A type beyond the OTU rows, or a missing map, fails as a read of the hierarchy-tables file.
  if (t >= d.nOTU || !types.typeSpecies) FailTypeLookup(s);
  std::vector<int> list;
  for (int k = 0; k < d.nSpecies; ++k) {
    if (types.typeSpecies[t][k] == '1') list.push_back(k);
  }
  return list;
}

// The species of the types 0 .. n - 1, checked before a file is written.
std::vector<std::vector<int>> SpeciesOfTypes(const ExportSettings& s, const CommunityDataView& d,
                                             const ExportTypes& types, int n) {
  // Every lookup runs before the caller opens its output, so a failing type leaves no output file
  // begun.
  std::vector<std::vector<int>> members;
  for (int t = 0; t < n; ++t) members.push_back(SpeciesOfType(s, d, types, t));
  return members;
}

}  // namespace

std::string SpeciesName(const char* entry) {
  const std::size_t length = std::strlen(entry);
  // Example: "ABCD Quercus" gives "Quercus", while "ABCDE" gives an empty name.
  return length <= 5 ? std::string() : std::string(entry + 5);
}

std::vector<int> PrintKepraFormat(const ExportSettings& s, const CommunityDataView& d, const ExportTypes& types,
                                  int level) {
  // Unlike the other layouts, the level's rows are capped at the session's type count, not at
  // nOTU.
  LevelTable t = ReadLevel(s, d, types, level, RowLimit::kSessionTypes);
  const bool species = SpeciesOnly(d);
  std::vector<std::vector<int>> members;
  if (species) members = SpeciesOfTypes(s, d, types, t.n);
  SafeFileWriter file(s.folder + s.output);
  std::FILE* fp = file.fp();
  // The extra leading tab sits above the type-number column.
  if (species) std::fputs("\t", fp);
  for (int c = 0; c < d.nComm; ++c) std::fprintf(fp, "\t%s", d.communityLabels[c]);
  std::fputs("\n", fp);
  for (int k = 1; k <= t.n; ++k) {
    std::fprintf(fp, "%d", k);
    if (species) {
      // A type's species names follow its 1-based number, one column each, before its community
      // values.
      for (int sp : members[k - 1]) std::fprintf(fp, "\t%s", SpeciesName(d.species[sp]).c_str());
    }
    for (int c = 0; c < d.nComm; ++c) std::fprintf(fp, "\t%.12g", static_cast<double>(t.X[c][k - 1]));
    std::fputs("\n", fp);
  }
  file.Commit();
  return t.typeCounts;
}

std::vector<int> PrintTarvixFormat(const ExportSettings& s, const CommunityDataView& d, const ExportTypes& types,
                                   int level) {
  LevelTable t = ReadLevel(s, d, types, level, RowLimit::kOtus);
  const bool species = SpeciesOnly(d);
  std::vector<std::vector<int>> members;
  if (species) members = SpeciesOfTypes(s, d, types, t.n);
  SafeFileWriter file(s.folder + s.output);
  std::FILE* fp = file.fp();
  for (int k = 0; k < t.n; ++k) {
    for (int c = 0; c < d.nComm; ++c) std::fprintf(fp, "%.12g\t", static_cast<double>(t.X[c][k]));
    std::fputs("\n", fp);
  }
  std::fputs("\n", fp);
  for (int c = 0; c < d.nComm; ++c) std::fprintf(fp, "%s\t", d.communityLabels[c]);
  std::fputs("\n", fp);
  if (species) {
    // The 4-character labels of every type's species go on one line, and the full names follow one
    // per line after a blank line.
    for (const auto& list : members)
      for (int sp : list) std::fprintf(fp, "%4s\t", std::string(CutAtCharacter(d.species[sp], 4)).c_str());
    std::fputs("\n\n", fp);
    for (const auto& list : members)
      for (int sp : list) std::fprintf(fp, "%s\n", SpeciesName(d.species[sp]).c_str());
  } else {
    for (int k = 1; k <= t.n; ++k) std::fprintf(fp, "%d\t", k);
    std::fputs("\n", fp);
  }
  file.Commit();
  return t.typeCounts;
}

std::vector<int> PrintMatrixFormat(const ExportSettings& s, const CommunityDataView& d, const ExportTypes& types,
                                   int level) {
  LevelTable t = ReadLevel(s, d, types, level, RowLimit::kOtus);
  const bool species = SpeciesOnly(d);
  // Row k is named by species k directly, so more rows than species fails before the file is
  // opened.
  if (species && t.n > d.nSpecies) FailTypeLookup(s);
  SafeFileWriter file(s.folder + s.output);
  std::FILE* fp = file.fp();
  for (int k = 0; k < t.n; ++k) {
    for (int c = 0; c < d.nComm; ++c) std::fprintf(fp, "\t%.12g", static_cast<double>(t.X[c][k]));
    std::fputs("\n", fp);
  }
  std::fputs("\n", fp);
  if (species) {
    for (int k = 0; k < t.n; ++k) std::fprintf(fp, "%s\n", SpeciesName(d.species[k]).c_str());
    std::fputs("\n", fp);
  }
  std::fprintf(fp, "\nData matrix: %d PFTs or species (rows) by %d communities (columns)\n", t.n, d.nComm);
  std::fprintf(fp, "The list of %d species (if it is the case) folows.\n", t.n);
  std::fputs("\nReleve labels:\t", fp);
  for (int c = 0; c < d.nComm; ++c) std::fprintf(fp, "%s\t", d.communityLabels[c]);
  std::fputs("\n", fp);
  file.Commit();
  return t.typeCounts;
}

void PrintReseRowFormat(const ExportSettings& s, int nComm, double** R) {
  SafeFileWriter file(s.folder + s.output);
  PrintHalfMatrix_row(file.fp(), nComm, R, 1);
  file.Commit();
}
