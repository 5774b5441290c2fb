// The contingency-table printers, byte for byte on small fixtures. The
// layouts are worked out by hand from the layout rules (row head 7 columns,
// a trait 2 or 4, a community W = the widest "%.*g" cell, at least 3, plus a
// tab each; trait columns wrap past half the line width, communities past the
// whole of it). Summary orders: tests/reference/functional_contingency_tables.R.
#include "functional/contingency_tables.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../common/row_pointers.hpp"
#include "base/recovery.hpp"
#include "common/temp_folder.hpp"

namespace functional_contingency_tables_test {

namespace {

using test_common::RowPointers;

// Runs the writer on a temporary file, rewinds it and reads back every byte. Tabs, padding and
// trailing newlines all take part in the comparison.
std::string Capture(const std::function<void(std::FILE*)>& write) {
  std::FILE* f = std::tmpfile();
  write(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(f);
  return text;
}

// Two types over two communities: codes "0105" and "0203", X[c1] = (1, 2.5),
// X[c2] = (0, 3), traits A and B.
struct Fixture {
  // The two-digit fields of each code are the trait values the non-pooled printers show: "0105"
  // gives 1 and 5, "0203" gives 2 and 3. pooled holds the same values as ints for
  // PrintTablesCsmInt.
  std::vector<std::string> codes{"0105", "0203"};
  std::vector<std::vector<float>> X{{1, 2.5f}, {0, 3}};
  std::vector<std::string> comm{"c1", "c2"};
  std::vector<std::string> typeLabels{"t1", "t2"};
  std::vector<std::string> commGroupLabels{"g1", "g2"};
  std::vector<std::string> typeGroupLabels{"a", "b"};
  // Community c1 is in group 2 and c2 in group 1, which is why the option-1 group line reads g2
  // then g1.
  std::vector<int> commGroups{2, 1};
  std::vector<int> typeGroups{1, 2};
  std::vector<std::vector<int>> pooled{{1, 5}, {2, 3}};
  std::vector<char*> codeRows = RowPointers(codes);
  std::vector<float*> xRows = RowPointers(X);
  std::vector<char*> commRows = RowPointers(comm);
  std::vector<char*> typeLabelRows = RowPointers(typeLabels);
  std::vector<char*> commGroupRows = RowPointers(commGroupLabels);
  std::vector<char*> typeGroupRows = RowPointers(typeGroupLabels);
  std::vector<int*> pooledRows = RowPointers(pooled);

  // With labelled false, typeLabels is null and rows are numbered 1, 2. Otherwise they read t1,
  // t2. The groups pair each label list with its count of 2 and the memberships.
  TypeTable Table(TableGroupOption option, bool labelled) {
    TypeTable t;
    t.nTraits = 2;
    t.nComm = 2;
    t.nTypes = 2;
    t.codes = codeRows.data();
    t.pooled = pooledRows.data();
    t.X = xRows.data();
    t.communityLabels = commRows.data();
    t.typeLabels = labelled ? typeLabelRows.data() : nullptr;
    t.groups = TableGroups{option,         commGroupRows.data(), 2, typeGroupRows.data(), 2,
                           commGroups.data(), typeGroups.data()};
    return t;
  }
};

// Defaults: traits A and B, not hierarchical, and maxColumns INT_MAX so that nothing wraps.
TypeTablePrinting Printing(std::FILE* f, std::vector<std::string> traits = {"A", "B"}, bool hierarchical = false,
                           int maxColumns = INT_MAX) {
  TypeTablePrinting p;
  p.fp = f;
  p.print.maxColumns = maxColumns;
  p.hierarchical = hierarchical;
  p.traitLabels = std::move(traits);
  return p;
}

enum class Printer { kNew, kOlder, kPooled };

struct TableCase {
  const char* name;
  Printer printer;
  TableGroupOption option;
  bool labelled;
  bool hierarchical;
  const char* expected;
};

// Worked widths: community columns are 3 wide because "2.5" is the widest cell, so "c1" prints as
// " c1" and 1 as "  1". Trait columns are 2 wide, so a code field prints as " 1" and the label as
// "A ". The pooled printer writes its ints unpadded ("1\t5").
const TableCase kTableCases[] = {
    {"golden", Printer::kNew, TableGroupOption::kPlain, false, false,
     "\nContingency table: \nPFT\t  \tA \tB \t c1\t c2\t\n---\t  \t--\t--\t---\t---\t\n"
     "1  \t  \t 1\t 5\t  1\t  0\t\n2  \t  \t 2\t 3\t2.5\t  3\t\n\n"},
    {"hierarchy names the level", Printer::kNew, TableGroupOption::kPlain, false, true,
     "\nContingency table level 1: \nPFT\t  \tA \tB \t c1\t c2\t\n---\t  \t--\t--\t---\t---\t\n"
     "1  \t  \t 1\t 5\t  1\t  0\t\n2  \t  \t 2\t 3\t2.5\t  3\t\n\n"},
    {"type labels alone head the row", Printer::kNew, TableGroupOption::kPlain, true, false,
     "\nContingency table: \nPFT\t  \tA \tB \t c1\t c2\t\n---\t  \t--\t--\t---\t---\t\n"
     "t1 \t 1\t 5\t  1\t  0\t\nt2 \t 2\t 3\t2.5\t  3\t\n\n"},
    {"option 1: community groups line, no heading", Printer::kNew, TableGroupOption::kCommunityGroups, true, false,
     "OTU\tGr\tA \tB \t c1\t c2\t\n   \t  \t  \t  \t g2\t g1\t\n---\t--\t--\t--\t---\t---\t\n"
     "t1 \ta \t 1\t 5\t  1\t  0\t\nt2 \tb \t 2\t 3\t2.5\t  3\t\n\n"},
    {"option 2", Printer::kNew, TableGroupOption::kGroupRows, true, false,
     "\nContingency table: \nGr \t  \tA \tB \t c1\t c2\t\n---\t  \t--\t--\t---\t---\t\n"
     "t1 \t  \t 1\t 5\t  1\t  0\t\nt2 \t  \t 2\t 3\t2.5\t  3\t\n\n"},
    {"option 3, numbered", Printer::kNew, TableGroupOption::kTypeGroups, false, false,
     "\nContingency table: \nOTU\tGr\tA \tB \t c1\t c2\t\n---\t--\t--\t--\t---\t---\t\n"
     "1  \ta \t 1\t 5\t  1\t  0\t\n2  \tb \t 2\t 3\t2.5\t  3\t\n\n"},
    {"older: no leading newline, CST", Printer::kOlder, TableGroupOption::kPlain, true, false,
     "Contingency table: \nCST\t  \tA \tB \t c1\t c2\t\n---\t  \t--\t--\t---\t---\t\n"
     "1  \t  \t 1\t 5\t  1\t  0\t\n2  \t  \t 2\t 3\t2.5\t  3\t\n\n"},
    {"older: option 3 has no row head", Printer::kOlder, TableGroupOption::kTypeGroups, true, true,
     "Contingency table level 1: \nOTU\tGr\tA \tB \t c1\t c2\t\n---\t--\t--\t--\t---\t---\t\n"
     " 1\t 5\t  1\t  0\t\n 2\t 3\t2.5\t  3\t\n\n"},
    {"older: option 2, labelled rows", Printer::kOlder, TableGroupOption::kGroupRows, true, false,
     "Contingency table: \nGr \t  \tA \tB \t c1\t c2\t\n---\t  \t--\t--\t---\t---\t\n"
     "t1 \t  \t 1\t 5\t  1\t  0\t\nt2 \t  \t 2\t 3\t2.5\t  3\t\n\n"},
    {"older: option 1 labels with groups", Printer::kOlder, TableGroupOption::kCommunityGroups, true, false,
     "OTU\tGr\tA \tB \t c1\t c2\t\n   \t  \t  \t  \t g2\t g1\t\n---\t--\t--\t--\t---\t---\t\n"
     "t1 \ta \t 1\t 5\t  1\t  0\t\nt2 \tb \t 2\t 3\t2.5\t  3\t\n\n"},
    {"pooled: level always named", Printer::kPooled, TableGroupOption::kPlain, false, false,
     "Contingency table level 1: \nPFT\t  \tA \tB \t c1\t c2\t\n---\t  \t--\t--\t---\t---\t\n"
     "1  \t  \t1\t5\t  1\t  0\t\n2  \t  \t2\t3\t2.5\t  3\t\n\n"},
    {"pooled: option 1", Printer::kPooled, TableGroupOption::kCommunityGroups, true, false,
     "PFT\tGr\tA \tB \t c1\t c2\t\n   \t  \t  \t  \t g2\t g1\t\n---\t--\t--\t--\t---\t---\t\n"
     "t1 \ta \t1\t5\t  1\t  0\t\nt2 \tb \t2\t3\t2.5\t  3\t\n\n"},
    {"pooled: option 2, level named, labelled rows", Printer::kPooled, TableGroupOption::kGroupRows, true, false,
     "Contingency table level 1: \nGr \t  \tA \tB \t c1\t c2\t\n---\t  \t--\t--\t---\t---\t\n"
     "t1 \t  \t1\t5\t  1\t  0\t\nt2 \t  \t2\t3\t2.5\t  3\t\n\n"},
    {"pooled: option 3, no heading, numbered", Printer::kPooled, TableGroupOption::kTypeGroups, false, false,
     "PFT\tGr\tA \tB \t c1\t c2\t\n---\t--\t--\t--\t---\t---\t\n"
     "1  \t  \t1\t5\t  1\t  0\t\n2  \t  \t2\t3\t2.5\t  3\t\n\n"},
};

TEST(ContingencyTables, GenerationsAndGroupOptions) {
  for (const TableCase& c : kTableCases) {
    // A fresh Fixture per case, so every table points into new pointer vectors.
    Fixture fx;
    const std::string text = Capture([&](std::FILE* f) {
      // Both p and t are built inside the writer, so p.fp is the temporary file of this capture.
      const TypeTablePrinting p = Printing(f, {"A", "B"}, c.hierarchical);
      const TypeTable t = fx.Table(c.option, c.labelled);
      switch (c.printer) {
        case Printer::kNew: PrintTables_iNEW(p, t); break;
        case Printer::kOlder: PrintTables_i(p, t); break;
        case Printer::kPooled: PrintTablesCsmInt(p, t); break;
      }
    });
    EXPECT_EQ(text, c.expected) << c.name;
  }
}

TEST(ContingencyTables, LevelsShowFewerTraitsAndNoTypeEndsTheTable) {
  Fixture fx;
  TypeTable t = fx.Table(TableGroupOption::kPlain, false);
  // Level 1 heads the table "level 2" and drops trait B, leaving one trait column.
  t.level = 1;
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintTables_iNEW(Printing(f, {"A", "B"}, true), t); }),
            "\nContingency table level 2: \nPFT\t  \tA \t c1\t c2\t\n---\t  \t--\t---\t---\t\n"
            "1  \t  \t 1\t  1\t  0\t\n2  \t  \t 2\t2.5\t  3\t\n\n");
  t.level = 0;
  // With no types, the heading and both rule rows are printed but no table rows, followed by the
  // closing blank line.
  t.nTypes = 0;
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintTables_iNEW(Printing(f), t); }),
            "\nContingency table: \nPFT\t  \tA \tB \t c1\t c2\t\n---\t  \t--\t--\t---\t---\t\n\n");
}

// A trait labelled "sp" is 4 wide and lists the first 4 characters of the
// type's species; the older printer shows its code.
TEST(ContingencyTables, SpeciesColumns) {
  std::vector<std::string> codes{"0100", "0201"};
  // One community, holding 12.5 for type 1 and 0 for type 2.
  std::vector<std::vector<float>> X{{12.5f, 0}};
  std::vector<std::string> comm{"plot"};
  std::vector<std::string> species{"Abies alba", "Picea", "Pinus"};
  // One string per type; a '1' at position s puts species s in the type. Type 1 holds Abies alba
  // and Pinus; type 2 holds Picea.
  std::vector<std::string> rows{"101", "010"};
  auto codeRows = RowPointers(codes);
  auto xRows = RowPointers(X);
  auto commRows = RowPointers(comm);
  auto speciesRows = RowPointers(species);
  auto mapRows = RowPointers(rows);
  TypeTable t;
  t.nTraits = 2;
  t.nComm = 1;
  t.nTypes = 2;
  t.codes = codeRows.data();
  t.X = xRows.data();
  t.communityLabels = commRows.data();
  // The species map that the "sp" column reads.
  t.speciesRows = mapRows.data();
  auto print = [&](std::FILE* f) {
    TypeTablePrinting p = Printing(f, {"sp", "B"});
    p.nSpecies = 3;
    p.species = speciesRows.data();
    return p;
  };
  // The "sp" cell lists the first four characters of each of the type's species in turn, and trait
  // B follows the last of them: type 1 gives "Abie", "Pinu", then its B field 0. The community
  // column is 4 wide because of "12.5", so its rule is " ---".
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintTables_iNEW(print(f), t); }),
            "\nContingency table: \nPFT\t  \tsp  \tB \tplot\t\n---\t  \t--  \t--\t ---\t\n"
            "1  \t  \tAbie\tPinu\t 0\t12.5\t\n2  \t  \tPice\t 1\t   0\t\n\n");
  // The older printer treats "sp" as a 2-wide code field like any trait, so it shows 1 and 2, the
  // first fields of "0100" and "0201".
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintTables_i(print(f), t); }),
            "Contingency table: \nCST\t  \tsp\tB \tplot\t\n---\t  \t--\t--\t ---\t\n"
            "1  \t  \t 1\t 0\t12.5\t\n2  \t  \t 2\t 1\t   0\t\n\n");
}

// maxColsPrint 16: traits wrap past 8, communities past 16. Header: A ends
// at 10; B and C each restart (row-head cells) at 7 and end at 10; the filler
// brings the counter back to 8; c1..c3 end at 12, 16, 20; c4 wraps onto a
// new line (row head, one 3-column filler cell, counter 8). The rule line
// stops once the counter passes its limit.
TEST(ContingencyTables, WrapsAtASmallLineWidth) {
  // The single code gives trait values 1, 2 and 3. X has one row per community, so the type has
  // covers 1 to 4.
  std::vector<std::string> codes{"010203"};
  std::vector<std::vector<float>> X{{1}, {2}, {3}, {4}};
  std::vector<std::string> comm{"c1", "c2", "c3", "c4"};
  auto codeRows = RowPointers(codes);
  auto xRows = RowPointers(X);
  auto commRows = RowPointers(comm);
  TypeTable t;
  t.nTraits = 3;
  t.nComm = 4;
  t.nTypes = 1;
  t.codes = codeRows.data();
  t.X = xRows.data();
  t.communityLabels = commRows.data();
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintTables_iNEW(Printing(f, {"A", "B", "C"}, false, 16), t); }),
            "\nContingency table: \n"
            "PFT\t  \tA \t   \t  \tB \t   \t  \tC \t c1\t c2\t c3\t\n   \t  \t  \t c4\t\n"
            "---\t  \t--\t---\t---\t\n"
            "1  \t  \t 1\t   \t  \t 2\t   \t  \t 3\t  1\t  2\t  3\t\n   \t  \t  \t  4\t\n\n");
  // The pooled printer never wraps.
  std::vector<std::vector<int>> pooled{{1, 2, 3}};
  auto pooledRows = RowPointers(pooled);
  // Pooled trait values for the one type. The pooled printer reads these, not the code.
  t.pooled = pooledRows.data();
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintTablesCsmInt(Printing(f, {"A", "B", "C"}, false, 16), t); }),
            "Contingency table level 1: \nPFT\t  \tA \tB \tC \t c1\t c2\t c3\t c4\t\n"
            "---\t  \t--\t--\t--\t---\t---\t---\t---\t\n1  \t  \t1\t2\t3\t  1\t  2\t  3\t  4\t\n\n");
}

TEST(ContingencyTables, PrintTablesEveryLevelOnlyWithAHierarchy) {
  Fixture fx;
  // Level 2 has one trait per code ("01", "02") and one table column per type, with covers 3.5 and
  // 3.
  std::vector<std::string> level2{"01", "02"};
  auto level2Rows = RowPointers(level2);
  std::vector<std::vector<float>> X2{{3.5f}, {3}};
  auto x2Rows = RowPointers(X2);
  // Types per level: 2 at level 1 and 1 at level 2.
  int rcst[] = {2, 1};
  // codes and tables are indexed by level, level 1 first.
  char** codes[] = {fx.codeRows.data(), level2Rows.data()};
  float** tables[] = {fx.xRows.data(), x2Rows.data()};
  const std::string first =
      "PFT\t  \tA \tB \t c1\t c2\t\n---\t  \t--\t--\t---\t---\t\n1  \t  \t 1\t 5\t  1\t  0\t\n"
      "2  \t  \t 2\t 3\t2.5\t  3\t\n\n";
  EXPECT_EQ(Capture([&](std::FILE* f) {
              // Without a hierarchy only level 1 is printed, under the unnumbered heading, even
              // though a level 2 is passed.
              PrintTables(Printing(f), 2, 2, rcst, codes, tables, fx.commRows.data(), nullptr);
            }),
            "\nContingency table: \n" + first);
  EXPECT_EQ(Capture([&](std::FILE* f) {
              // With a hierarchy every level is printed under its own numbered heading. Level 2
              // shows only trait A, and "3.5" sets its column width to 3.
              PrintTables(Printing(f, {"A", "B"}, true), 2, 2, rcst, codes, tables, fx.commRows.data(), nullptr);
            }),
            "\nContingency table level 1: \n" + first +
                "\nContingency table level 2: \nPFT\t  \tA \t c1\t c2\t\n---\t  \t--\t---\t---\t\n"
                "1  \t  \t 1\t3.5\t  3\t\n\n");
}

// Types over four communities: t1 (1, 0, 2, 0), t2 all 0, t3 (5, 5, 0, 0).
// Presence 50, 0, 50; averages 1.5, 0, 5. With a -1 in t1, the newer summary
// counts it (75, average 2/3), the older one does not (50).
TEST(ContingencySummaries, PresenceAndDominanceOrders) {
  // Rows are communities and columns are types. Type 1 is nonzero in 2 of 4 communities: presence
  // 50 and average (1 + 2) / 2 = 1.5. Type 3 gives 50 and (5 + 5) / 2 = 5.
  std::vector<std::vector<float>> X{{1, 0, 5}, {0, 0, 5}, {2, 0, 0}, {0, 0, 0}};
  auto rows = RowPointers(X);
  const std::string head =
      "Presence(%) and dominance (average peformance when PFT is present):\n"
      "PFT\t\tPresence(%)\t\tAvg.perf.\n---\t\t-----------\t\t---------\n";
  // The newer summary orders by presence and, among equal presences, by average, both descending.
  // Type 3 (50, 5) therefore leads type 1 (50, 1.5).
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintSummaryNEW(Printing(f), 4, 3, rows.data(), nullptr); }),
            head + "  3\t         50\t\t        5\n  1\t         50\t\t      1.5\n  2\t          0\t\t        0\n\n");
  // The older summary keeps the type order among equal presences.
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintSummary(Printing(f), 4, 3, rows.data()); }),
            head + "  1\t\t         50\t\t      1.5\n  3\t\t         50\t\t        5\n  2\t\t          0\t\t        0\n\n");
  // Type 1 now has a -1 in community 2. The newer summary counts it as present: presence 75 and
  // average (1 - 1 + 2) / 3 = 0.666667.
  X[1][0] = -1;
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintSummaryNEW(Printing(f), 4, 3, rows.data(), nullptr); }),
            head + "  1\t         75\t\t 0.666667\n  3\t         50\t\t        5\n  2\t          0\t\t        0\n\n");
  // The older summary gives the same lines as before the -1, so it counts only the two positive
  // cells.
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintSummary(Printing(f), 4, 3, rows.data()); }),
            head + "  1\t\t         50\t\t      1.5\n  3\t\t         50\t\t        5\n  2\t\t          0\t\t        0\n\n");
  // Ties on presence and average keep the type order.
  std::vector<std::vector<float>> T{{2, 2}, {0, 0}};
  auto tied = RowPointers(T);
  // Both types are tied at presence 50 and average 2, and type 1 still comes first.
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintSummaryNEW(Printing(f), 2, 2, tied.data(), nullptr); }),
            head + "  1\t         50\t\t        2\n  2\t         50\t\t        2\n\n");
}

TEST(ContingencySummaries, SingleSpeciesTraitHeadsLinesWithTheSpecies) {
  std::vector<std::vector<float>> X{{1, 3}};
  auto rows = RowPointers(X);
  std::vector<std::string> species{"Quercus", "Fagus"};
  // Type 1's map row "01" holds Fagus and type 2's row "10" holds Quercus.
  std::vector<std::string> map{"01", "10"};
  auto names = RowPointers(species);
  auto mapRows = RowPointers(map);
  // Each line is headed by the first four letters of the type's species instead of its number.
  // Type 2 (average 3) leads, so "Quer" comes before "Fagu".
  EXPECT_EQ(Capture([&](std::FILE* f) {
              TypeTablePrinting p = Printing(f, {"sp"});
              p.nSpecies = 2;
              p.species = names.data();
              PrintSummaryNEW(p, 1, 2, rows.data(), mapRows.data());
            }),
            "Presence(%) and dominance (average peformance when PFT is present):\n"
            "PFT\t\tPresence(%)\t\tAvg.perf.\n---\t\t-----------\t\t---------\n"
            "Quer\t        100\t\t        3\nFagu\t        100\t\t        1\n\n");
}

// maxColsPrint 12: the running width starts at 4 and a species that would
// take it past 12 starts a new line.
TEST(ContingencySpecies, ListsWrapAndFullNames) {
  std::vector<std::string> species{"alpha", "beta", "gamma"};
  std::vector<std::string> map{"111", "000"};
  std::vector<std::string> labels{"x", "y"};
  auto names = RowPointers(species);
  auto mapRows = RowPointers(map);
  auto labelRows = RowPointers(labels);
  // The header is followed by a rule of 43 dashes.
  const std::string head = std::string("PFT#\tSpecies\n----\t").append(43, '-').append("\n");
  auto printing = [&](std::FILE* f, int width) {
    TypeTablePrinting p = Printing(f, {"A"}, false, width);
    // nSpecies 3 is the length of every map row.
    p.nSpecies = 3;
    return p;
  };
  // Each species name is cut to four characters. At width 12 each one after the first wraps onto a
  // continuation line whose head is blank. Type 2 has no species and gets a line with its number
  // only.
  EXPECT_EQ(Capture([&](std::FILE* f) { PrintSpp(printing(f, 12), 2, mapRows.data(), names.data(), nullptr); }),
            head + "1   \talph\t\n    \tbeta\t\n    \tgamm\t\n2   \t\n");
  EXPECT_EQ(Capture([&](std::FILE* f) {
              // The labels x and y replace the type numbers. At INT_MAX all the names of type 1
              // stay on one line.
              PrintSpp(printing(f, INT_MAX), 2, mapRows.data(), names.data(), labelRows.data());
            }),
            head + "x   \talph\tbeta\tgamm\t\ny   \t\n");
  EXPECT_EQ(Capture([&](std::FILE* f) {
              // With the last argument 1, full names are printed on one line even at width 12.
              PrintSppNEW(printing(f, 12), 2, mapRows.data(), names.data(), nullptr, 1);
            }),
            head + "1   \talpha\tbeta\tgamma\t\n2   \t\n");
  EXPECT_EQ(Capture([&](std::FILE* f) {
              // With the last argument 0 the output matches PrintSpp at the same width: cut names,
              // one per line.
              PrintSppNEW(printing(f, 12), 2, mapRows.data(), names.data(), nullptr, 0);
            }),
            head + "1   \talph\t\n    \tbeta\t\n    \tgamm\t\n2   \t\n");
}

// The ecosystem variables go to the report, which the printer opens itself
// (appended, or written anew) and closes; a folder that does not exist
// cannot take it (code 4).
TEST(ContingencyEnvironment, PrintEnvMatrixAppendsToTheReport) {
  test_common::TempFolder folder;
  folder.Write("SPrinda.txt", "before\n");
  // E has one row per community and one column per variable. The printer writes it transposed, one
  // line per variable, and writes -999 as it stands.
  std::vector<std::vector<float>> E{{1, 0.5f}, {2, -999}};
  std::vector<std::string> vars{"pH", "N"};
  std::vector<std::string> comm{"r1", "r2"};
  auto e = RowPointers(E);
  auto v = RowPointers(vars);
  auto c = RowPointers(comm);
  // true appends to the existing report, so "before" stays. Two blank lines precede the heading,
  // then the "Relevs:" line of community labels.
  PrintEnvMatrix(ReportFile{"", "SPrinda.txt", true}, 2, 2, e.data(), v.data(), c.data());
  EXPECT_EQ(folder.Read("SPrinda.txt"),
            "before\n\n\nENVIRONMENTAL VARIABLES \nRelevs:\tr1\tr2\npH\t1\t2\nN\t0.5\t-999\n\n");
  // false rewrites the report, dropping the earlier text. With one variable and one community only
  // pH at r1 is printed.
  PrintEnvMatrix(ReportFile{"", "SPrinda.txt", false}, 1, 1, e.data(), v.data(), c.data());
  EXPECT_EQ(folder.Read("SPrinda.txt"), "\n\nENVIRONMENTAL VARIABLES \nRelevs:\tr1\npH\t1\n\n");
  int code = 0;
  try {
    // The prefix names a folder that does not exist, so the report cannot be opened and a
    // RecoveryError with kRecoverFailToOpen is thrown.
    PrintEnvMatrix(ReportFile{"missing/", "SPrinda.txt", true}, 1, 1, e.data(), v.data(), c.data());
  } catch (const RecoveryError& error) {
    code = error.code();
  }
  EXPECT_EQ(code, kRecoverFailToOpen);
}

}  // namespace

}  // namespace functional_contingency_tables_test
