/*
 * Reads and writes the hierarchy-tables file. The reader checks each block's header against the
 * request before sizing a table. It then reads every value, even of blocks it drops, so the next
 * block's header is reached, and it transposes file rows into [community][row]. The writers send
 * every block through one SafeFileWriter and commit only after the last block.
 */
#include "functional/hierarchy_tables.hpp"

#include <algorithm>

#include "base/data_file_reader.hpp"
#include "base/safe_writer.hpp"

HierarchyTables ReadHierarchyTables(const HierarchyReadRequest& request) {
  DataFileReader reader = OpenDataFile(request.name, request.folder);
  HierarchyTables result;
  for (int L = 0; L < request.nBlocks; ++L) {
    const int rows = reader.Int();
    const int comms = reader.Int();
    const bool limited = L < static_cast<int>(request.maxRows.size());
    // Blocks past the end of maxRows have no row limit; a failure here stops before anything is
    // allocated.
    if (rows < 0 || comms != request.nComm || (limited && rows > request.maxRows[L])) reader.Fail();
    reader.CheckFits(rows, comms);
    result.rows.push_back(rows);
    const bool keep = request.keepOnly < 0 || request.keepOnly == L;
    OwnedMatrix<float> table;
    // At least one column, so a block with 0 rows still gets a matrix; a dropped block's table
    // stays default.
    if (keep) table = OwnedMatrix<float>(comms, std::max(rows, 1));
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < comms; ++c) {
        const float value = reader.Float();
        // File row r lists communities, so the value lands at table[c][r].
        if (keep) table[c][r] = value;
      }
    }
    result.tables.push_back(std::move(table));
  }
  return result;
}

void WriteHierarchyTablesFile(const std::string& folder, const std::string& name, int nRows, int nComm, float** a,
                              TableLayout layout) {
  const HierarchyBlock block{nRows, a};
  WriteHierarchyTablesBlocks(folder, name, nComm, std::span<const HierarchyBlock>(&block, 1), layout, "%g\t");
}

void WriteHierarchyTablesBlocks(const std::string& folder, const std::string& name, int nComm,
                                std::span<const HierarchyBlock> blocks, TableLayout layout, const char* cellFormat) {
  SafeFileWriter file(folder + name);
  std::FILE* fp = file.fp();
  for (const HierarchyBlock& b : blocks) {
    std::fprintf(fp, "%d\t%d\n", b.nRows, nComm);
    for (int r = 0; r < b.nRows; ++r) {
      for (int c = 0; c < nComm; ++c) {
        // Whatever the layout, every output line is one row r across all communities.
        const float value = layout == TableLayout::kRowsByCommunities ? b.a[r][c] : b.a[c][r];
        std::fprintf(fp, cellFormat, static_cast<double>(value));
      }
      std::fputs("\n", fp);
    }
  }
  // Commits only after every block is written.
  file.Commit();
}
