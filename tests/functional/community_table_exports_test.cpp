// Exports of community tables: golden files written by hand from the layouts
// on a two-level hierarchy-tables file (3 and 2 types, 3 communities) and on
// species-only data ("Cani Carex nigra", "Poan Poa annua").
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "common/row_pointers.hpp"
#include "common/temp_folder.hpp"
#include "functional/community_table_exports.hpp"

namespace functional_community_table_exports_test {

namespace {

// Owns the strings and the char* row vectors that each CommunityDataView and ExportTypes points
// into. Each call to View or Types rebuilds those vectors, so a view or types value is only good
// until the next call and while the fixture lives.
class Exports : public ::testing::Test {
 public:
  // speciesOnly picks a single trait labelled "sp"; otherwise two traits, "a" and "b". The
  // expected layouts differ on this: with "sp" the Kepra rows carry a species-name column and the
  // header has one more leading tab.
  CommunityDataView View(bool speciesOnly) {
    traitNames_ = speciesOnly ? std::vector<std::string>{"sp"} : std::vector<std::string>{"a", "b"};
    traits_ = test_common::RowPointers(traitNames_);
    comms_ = test_common::RowPointers(commNames_);
    species_ = test_common::RowPointers(speciesNames_);
    CommunityDataView d;
    d.nOTU = 2;
    d.nTraits = static_cast<int>(traitNames_.size());
    d.nComm = 3;
    d.traitLabels = traits_.data();
    d.communityLabels = comms_.data();
    d.nSpecies = 2;
    d.species = species_.data();
    return d;
  }
  // Reads typeCounts (one count per hierarchy level) at the moment of the call, so a test that
  // changes typeCounts must do it before calling Types. Map row "10" puts species 1 in type 1, and
  // row "01" puts species 2 in type 2.
  ExportTypes Types() {
    map_ = test_common::RowPointers(mapText_);
    return ExportTypes{typeCounts, map_.data()};
  }
  // "SHie.txt" names the hierarchy-tables file that every export reads; output names the file it
  // writes. hierarchical defaults to true.
  static ExportSettings Settings(const char* output, bool hierarchical = true) {
    return ExportSettings{"", "SHie.txt", output, hierarchical};
  }

  // SHie.txt is written here and the outputs are read back from here. The failure test relies on
  // Files listing only what actually exists.
  test_common::TempFolder folder_;
  std::vector<int> typeCounts{2, 2};
  std::vector<std::string> mapText_{"10", "01"};

 private:
  std::vector<std::string> traitNames_, commNames_{"c1", "c2", "c3"}, speciesNames_{"Cani Carex nigra", "Poan Poa annua"};
  std::vector<char*> traits_, comms_, species_, map_;
};

TEST_F(Exports, SpeciesOnlyLayouts) {
  // A single block: the header "2\t3" gives 2 type rows by 3 communities, followed by the rows,
  // each with a trailing tab.
  folder_.Write("SHie.txt", "2\t3\n1\t0\t2\t\n0\t3\t1\t\n");
  const CommunityDataView d = View(true);
  // In the Kepra layout each row is the type number, then the species name, then the covers. The
  // name is the species entry from its sixth character on.
  PrintKepraFormat(Settings("K.txt"), d, Types(), 1);
  EXPECT_EQ(folder_.Read("K.txt"), "\t\tc1\tc2\tc3\n1\tCarex nigra\t1\t0\t2\n2\tPoa annua\t0\t3\t1\n");
  // The Tarvix layout is the table rows, a blank line, the community labels, the codes before the
  // first space of each species entry, a blank line, then the full names.
  PrintTarvixFormat(Settings("T.txt"), d, Types(), 1);
  EXPECT_EQ(folder_.Read("T.txt"), "1\t0\t2\t\n0\t3\t1\t\n\nc1\tc2\tc3\t\nCani\tPoan\t\n\nCarex nigra\nPoa annua\n");
  // Every row of the matrix layout opens with a tab. The footer text, including its spelling, is
  // compared byte for byte.
  PrintMatrixFormat(Settings("M.txt"), d, Types(), 1);
  EXPECT_EQ(folder_.Read("M.txt"),
            "\t1\t0\t2\n\t0\t3\t1\n\nCarex nigra\nPoa annua\n\n"
            "\nData matrix: 2 PFTs or species (rows) by 3 communities (columns)\n"
            "The list of 2 species (if it is the case) folows.\n\nReleve labels:\tc1\tc2\tc3\t\n");
}

// One block per level: level 1 has 3 types, level 2 has 2 types with a fractional cover of 0.25.
// Asking for level 2 reads past block 1 and writes only block 2. The returned counts are the types
// per level as read.
TEST_F(Exports, LevelTwoReadsAndDropsLevelOne) {
  folder_.Write("SHie.txt", "3\t3\n1 0 2\n0 3 1\n4 1 0\n2\t3\n1 3 2\n4 1 0.25\n");
  typeCounts = {3, 2};
  const std::vector<int> counts = PrintKepraFormat(Settings("K.txt"), View(false), Types(), 2);
  EXPECT_EQ(counts, (std::vector<int>{3, 2}));
  // With no "sp" trait the name column is gone, so the header opens with one tab instead of two.
  EXPECT_EQ(folder_.Read("K.txt"), "\tc1\tc2\tc3\n1\t1\t3\t2\n2\t4\t1\t0.25\n");
  PrintTarvixFormat(Settings("T.txt"), View(false), Types(), 2);
  EXPECT_EQ(folder_.Read("T.txt"), "1\t3\t2\t\n4\t1\t0.25\t\n\nc1\tc2\tc3\t\n1\t2\t\n");
  // Not hierarchical: only block 1 is read, level 2 keeps the session's count and zeros.
  typeCounts = {3, 2};
  // With hierarchical false, level 2 is never read from the file. It is written with the session's
  // count of 2 and all covers 0.
  PrintKepraFormat(Settings("K.txt", false), View(false), Types(), 2);
  EXPECT_EQ(folder_.Read("K.txt"), "\tc1\tc2\tc3\n1\t0\t0\t0\n2\t0\t0\t0\n");
}

TEST_F(Exports, ResemblanceRowWithoutNewline) {
  // The 9s below the diagonal are there to show that only the strict upper triangle is exported.
  std::vector<std::vector<double>> r = {{0, 1, 2}, {9, 0, 3}, {9, 9, 0}};
  auto rows = test_common::RowPointers(r);
  PrintReseRowFormat(Settings("R.txt"), 3, rows.data());
  // The row is 1, 2, 3, taken row by row from above the diagonal. It ends in a tab with no
  // newline.
  EXPECT_EQ(folder_.Read("R.txt"), "1\t2\t3\t");
}

// Each case gives SHie.txt a table that disagrees with the session's view or counts. The export
// must throw RecoveryError with kRecoverEndOfFile, name SHie.txt on stderr, and leave no output
// file in the folder.
TEST_F(Exports, TypesTheSessionDoesNotHaveFailNamingTheFile) {
  struct Case {
    const char* name;
    std::string hie;
    std::vector<int> counts;
    std::function<void(Exports&)> run;
  };
  const std::vector<Case> cases = {
      {"Kepra: a type with no row of the species map", "3\t3\n1 0 2\n0 3 1\n4 1 0\n", {3},
       [](Exports& t) { PrintKepraFormat(Settings("K.txt"), t.View(true), t.Types(), 1); }},
      {"Kepra: more rows than the session's types", "3\t3\n1 0 2\n0 3 1\n4 1 0\n", {2},
       [](Exports& t) { PrintKepraFormat(Settings("K.txt"), t.View(false), t.Types(), 1); }},
      {"Tarvix: more rows than OTUs", "3\t3\n1 0 2\n0 3 1\n4 1 0\n", {3},
       [](Exports& t) { PrintTarvixFormat(Settings("T.txt"), t.View(true), t.Types(), 1); }},
      {"Matrix: communities other than the session's", "2\t2\n1 0\n0 3\n", {2},
       [](Exports& t) { PrintMatrixFormat(Settings("M.txt"), t.View(false), t.Types(), 1); }},
  };
  for (const Case& c : cases) {
    folder_.Write("SHie.txt", c.hie);
    typeCounts = c.counts;
    ::testing::internal::CaptureStderr();
    // Stays 0 if nothing throws, so the code check below then fails.
    int code = 0;
    try {
      c.run(*this);
    } catch (const RecoveryError& e) {
      code = e.code();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kRecoverEndOfFile) << c.name;
    EXPECT_NE(err.find("SHie.txt"), std::string::npos) << c.name;
    // Only the input may remain, so a failed export must not leave even a partly written output.
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"SHie.txt"}) << c.name;
  }
}

// The four-letter code and the following space are skipped. Any entry of five characters or fewer,
// the empty one included, gives an empty name.
TEST(SpeciesName, FromTheSixthCharacter) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"Cani Carex nigra", "Carex nigra"}, {"Cani X", "X"}, {"Cani ", ""}, {"Ca", ""}, {"", ""}};
  for (const auto& [entry, name] : cases) EXPECT_EQ(SpeciesName(entry), name) << entry;
}

}  // namespace

}  // namespace functional_community_table_exports_test
