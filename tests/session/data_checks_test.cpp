// Species, label and trait checks on small data sets. Reference values:
// tests/reference/wizard_checks.R (states, ranges, species map, "sp" trait);
// the created labels follow from the labelling rules by hand.
#include "session/data_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/test_streams.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"

namespace session_data_checks_test {

namespace {

using Rows = std::vector<std::vector<float>>;
using Texts = std::vector<std::string>;

// Copies equal-length rows into an OwnedMatrix. The width comes from the first row, and no rows
// gives a 0 by 0 matrix.
template <class T>
OwnedMatrix<T> MatrixOf(const std::vector<std::vector<T>>& rows) {
  OwnedMatrix<T> m(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j) m[static_cast<int>(i)][j] = rows[i][j];
  return m;
}

// std::string::copy writes no terminator, so each row holds just the given characters, and columns
// past them stay as OwnedMatrix left them.
OwnedMatrix<char> CharRows(const Texts& rows, int cols) {
  OwnedMatrix<char> m(static_cast<int>(rows.size()), cols);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].copy(m[static_cast<int>(i)], rows[i].size());
  return m;
}

// Reads exactly cols characters per row, so a map compares as fixed-width text whether or not its
// rows are terminated.
Texts TextRows(char** m, int rows, int cols) {
  Texts t;
  for (int i = 0; i < rows; ++i) t.emplace_back(m[i], static_cast<std::size_t>(cols));
  return t;
}

// Returns the first n species names, each read up to its terminator.
Texts Names(int n) {
  Texts t;
  for (int s = 0; s < n; ++s) t.emplace_back(spp[s]);
  return t;
}

// Fixture for the numeric checks. InitGlobals runs before and after each test, so no global array
// outlives its test.
class DataChecks : public testing::Test {
 protected:
  void SetUp() override { InitGlobals(); }
  void TearDown() override { InitGlobals(); }

  // B and W with OTUs as rows; traits of type 3 unless given.
  void SetData(const Rows& B, const Rows& W, std::vector<int> types = {}) {
    // B gives the trait values (OTUs by traits, csm_Float) and W the weights (OTUs by communities,
    // cadat). nch and ncsm come from the first rows, so neither may be empty.
    tcst = static_cast<int>(B.size());
    nch = static_cast<int>(B[0].size());
    ncsm = static_cast<int>(W[0].size());
    csm_Float = MatrixOf(B);
    cadat = MatrixOf(W);
    chtype = OwnedVector<int>(nch);
    // Traits default to type 3, which RangeStates gives a range; type 2 traits keep theirs.
    for (int k = 0; k < nch; ++k) chtype[k] = types.empty() ? 3 : types[k];
    chrange = OwnedVector<float>(nch);
    onsta = OwnedVector<int>(nch);
    chLabel = MakeLabels(nch, kLabelLength);
    for (int k = 0; k < nch; ++k) SetLabel(chLabel, k, std::string("t").append(std::to_string(k + 1)));
    ncst = OwnedVector<int>(ncsm);
  }
  // Species names with their OTU marks (one text per OTU) and community marks.
  void SetSpecies(const Texts& names, const Texts& otuMarks, const Texts& communityMarks) {
    nSpp = static_cast<int>(names.size());
    spp = MakeLabels(nSpp, kSpeciesNameLength);
    for (int s = 0; s < nSpp; ++s) SetLabel(spp, s, names[s]);
    // cstSppMap has one row per OTU and one column per species; sppRelMap has one row per species
    // and one column per community.
    cstSppMap = CharRows(otuMarks, nSpp);
    sppRelMap = CharRows(communityMarks, ncsm);
  }
  // The wizard's species: one name per OTU, before CheckSpecies.
  void SetWizardSpecies(const Texts& names) {
    // Takes one name per OTU and sizes the maps for tcst species without filling them, so
    // CheckSpecies can reduce them to distinct names and fill them.
    spp = MakeLabels(tcst, kSpeciesNameLength);
    for (int s = 0; s < tcst; ++s) SetLabel(spp, s, names[s]);
    cstSppMap = OwnedMatrix<char>(tcst, tcst);
    sppRelMap = OwnedMatrix<char>(tcst, ncsm);
  }
};

// ---- CheckSpecies and SpeciesReleveMap ------------------------------------------

TEST_F(DataChecks, EqualNamesBecomeOneSpeciesAndTheMapMarksPresence) {
  SetData({{1}, {2}, {3}}, {{1, 0}, {0, -999}, {0, 0}});
  SetWizardSpecies({"Carex nigra", "Carex nigra", "Poa annua"});
  // Option 1 merges the two "Carex nigra" OTUs into one species without adding labels. The -999
  // weight of OTU 1 counts as presence, so that species is marked in both communities. Poa annua
  // weighs 0 everywhere and is marked in none.
  CheckSpecies(1);
  SpeciesReleveMap();
  EXPECT_EQ(nSpp, 2);
  EXPECT_EQ(Names(2), (Texts{"Carex nigra", "Poa annua"}));
  EXPECT_EQ(TextRows(cstSppMap, 3, 2), (Texts{"10", "10", "01"}));
  EXPECT_EQ(TextRows(sppRelMap, 2, 2), (Texts{"11", "00"}));  // R: t(M) %*% (W != 0) > 0
}

TEST_F(DataChecks, CreatedLabelsAreUniqueAndAtMostFourCharacters) {
  // The entries are the expected names after the check, each with its label first.
  struct Case {
    Texts names;
    Texts entries;
  };
  // Labels take two letters of the genus and two of the second word. A clash first turns letters
  // to capitals, as with Carex nitida's "CAni" after Carex nigra's "Cani". A name without a second
  // word gives a two-letter label such as "Po".
  const std::vector<Case> cases = {
      {{"Carex nigra", "Carex nitida"}, {"Cani Carex nigra", "CAni Carex nitida"}},
      // Positions count from 1: the second word of a one-letter genus starts at 3.
      {{"P annua", "Poa"}, {"P an P annua", "Po Poa"}},
      {{"Poa", "Poa x", "Po"}, {"Po Poa", "Pox Poa x", "PO Po"}},
      // Nine names that all start as "Cani": the eight changes, then stepping.
      {{"Carex nigra", "Carex nitida", "Carex nivalis", "Carex nidus", "Carex niger", "Carex nix", "Carex nimbus",
        "Carex nitens", "Carex nickel"},
       {"Cani Carex nigra", "CAni Carex nitida", "CANi Carex nivalis", "CANI Carex nidus", "DANI Carex niger",
        "DBNI Carex nix", "DBOI Carex nimbus", "DBOJ Carex nitens", "DBO! Carex nickel"}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.names.size());
    Rows b(static_cast<std::size_t>(n), std::vector<float>{1});
    SetData(b, Rows(static_cast<std::size_t>(n), std::vector<float>{1}));
    SetWizardSpecies(c.names);
    // Option 2 writes each label, a space and the name into spp.
    CheckSpecies(2);
    EXPECT_EQ(Names(nSpp), c.entries) << c.names[0];
  }
}

TEST_F(DataChecks, LabelsStayUniqueWhenEveryChangeCollides) {
  // 300 species whose names all give "Aa" (no second word): the changes and
  // the stepping must end with 300 different labels of at most 4 characters.
  const int n = 300;
  Texts names;
  for (int s = 0; s < n; ++s) names.push_back("Aa" + std::to_string(s));
  SetData(Rows(n, std::vector<float>{1}), Rows(n, std::vector<float>{1}));
  SetWizardSpecies(names);
  CheckSpecies(2);
  ASSERT_EQ(nSpp, n);
  std::set<std::string> labels;
  for (int s = 0; s < n; ++s) {
    const std::string entry(spp[s]);
    // The label is the text before the first space, and the name must follow after exactly that
    // one space, unchanged.
    const std::string label = entry.substr(0, entry.find(' '));
    EXPECT_LE(label.size(), 4u) << entry;
    EXPECT_EQ(entry.substr(label.size()), " " + names[s]);
    labels.insert(label);
  }
  // 300 distinct labels in the set means no two species share one.
  EXPECT_EQ(labels.size(), static_cast<std::size_t>(n));
}

TEST_F(DataChecks, LongNamesKeep65CharactersBehindTheLabel) {
  const std::string name = "Festuca " + std::string(80, 'r');
  SetData({{1}}, {{1}});
  SetWizardSpecies({name});
  CheckSpecies(2);
  // "Fe" and "rr" make the label, and only the first 65 characters of the 88-character name follow
  // it.
  EXPECT_EQ(std::string(spp[0]), "Ferr " + name.substr(0, 65));
}

// ---- CountStates and RangeStates ------------------------------------------------

TEST_F(DataChecks, CountStatesCountsDistinctValuesExactly) {
  // NaN is not equal to itself, so a count built on == would see each NaN as new; the expected 2
  // for the last trait (NaN, NaN, 1, 1) counts both NaNs as one state. In the other columns, 1, 1,
  // -999, 2 give 3; 1e8, 1e8, 5, -999 give 3; and all -999 gives 1.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // R: length(unique(x)), -999 a number like any other.
  SetData({{1, 1e8f, 0.5f, -999, nan}, {1, 1e8f, 0.25f, -999, nan}, {-999, 5, 0.5f, -999, 1}, {2, -999, 0.25f, -999, 1}},
          {{1}, {1}, {1}, {1}});
  std::vector<int> states(5, -1);
  CountStates(5, 4, states.data(), csm_Float);
  EXPECT_EQ(states, (std::vector<int>{3, 3, 2, 1, 2}));
  // With no OTUs, each count is written as 0, overwriting the earlier results.
  CountStates(5, 0, states.data(), csm_Float);
  EXPECT_EQ(states, (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(DataChecks, RangesSkipMissingValues) {
  SetData({{2, -5, -999, 7, 1}, {5, -2, 4, -999, 2}, {-999, -3, -999, -999, 9}, {8, -999, -999, -999, 3}},
          {{1}, {1}, {1}, {1}}, {3, 3, 3, 3, 2});
  std::vector<float> ranges = {-1, -1, -1, -1, -1};
  // Ranges ignore -999: (-5, -2, -3) gives 3, a single value gives 0, and the type 2 trait keeps
  // its preset -1.
  RangeStates(5, 4, csm_Float, chtype, ranges.data());
  // Range 6 of (2, 5, 8) gives daisy's Gower similarity 0.5 between OTUs 1 and 2.
  EXPECT_EQ(ranges, (std::vector<float>{6, 3, 0, 0, -1}));
}

// ---- CheckData and TrimSpecies ----------------------------------------------------

TEST_F(DataChecks, CheckDataDropsAbsentOTUsWithTheirPhylogenyAndSpecies) {
  // OTU 1 weighs 0 everywhere and OTU 3 only 1e-14; both are dropped, while OTU 2's -999 keeps it.
  // Rows 0 and 2 remain, which is why trait 1 reads 10 and 30.
  SetData({{1, 10}, {2, 20}, {3, 30}, {4, 40}}, {{1, 0}, {0, 0}, {0, -999}, {1e-14f, 0}}, {3, 2});
  // Species Bb b belongs only to OTUs 1 and 3, both of which are dropped.
  SetSpecies({"Aa a", "Bb b", "Cc c"}, {"100", "010", "001", "010"}, {"10", "00", "01"});
  hasPhylogeny = true;
  phylogenyMatrixType = 3;
  // Entry [i][j] holds 10i + j, so the kept rows and columns 0 and 2 read 0, 2, 20 and 22.
  phylogenyRese = OwnedMatrix<double>(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) phylogenyRese[i][j] = 10 * i + j;
  CheckData(1);
  ASSERT_EQ(tcst, 2);
  EXPECT_EQ(csm_Float[0][1], 10);
  EXPECT_EQ(csm_Float[1][1], 30);
  EXPECT_EQ(cadat[1][1], -999);
  EXPECT_EQ(phylogenyRese[0][0], 0);
  EXPECT_EQ(phylogenyRese[0][1], 2);
  EXPECT_EQ(phylogenyRese[1][0], 20);
  EXPECT_EQ(phylogenyRese[1][1], 22);
  EXPECT_EQ(ncst[0], 1);
  EXPECT_EQ(ncst[1], 1);
  EXPECT_EQ(emptyReleves, 0);
  EXPECT_EQ(onsta[0], 2);
  EXPECT_EQ(chrange[0], 2);  // 3 - 1
  EXPECT_EQ(chrange[1], 0);  // nominal: left as it was
  ASSERT_EQ(nSpp, 2);         // the species of the dropped OTU is gone
  EXPECT_EQ(Names(2), (Texts{"Aa a", "Cc c"}));
  EXPECT_EQ(TextRows(cstSppMap, 2, 2), (Texts{"10", "01"}));
  EXPECT_EQ(TextRows(sppRelMap, 2, 2), (Texts{"10", "01"}));
}

TEST_F(DataChecks, CheckDataCountsEmptyCommunities) {
  SetData({{1}, {2}}, {{1, 0, 0}, {2, 0, -999}});
  // Community 0 holds both OTUs, community 1 none, and community 2 holds OTU 1 through its -999
  // weight.
  CheckData(0);
  EXPECT_EQ(tcst, 2);
  EXPECT_EQ((std::vector<int>{ncst[0], ncst[1], ncst[2]}), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(emptyReleves, 1);
  EXPECT_EQ(onsta[0], 0);  // option 0 does not recount the states
}

TEST_F(DataChecks, TrimSpeciesRemovesSpeciesWithoutOTUsOrCommunitiesAndClearsLinks) {
  SetData({{1}, {2}, {3}}, {{1, 0}, {0, 1}, {1, 0}});
  // s0: OTUs 0, 2; s1: no OTU; s2: OTU 1 but no community mark; s3: OTUs 1, 2, marked in c1 only.
  SetSpecies({"s0", "s1", "s2", "s3"}, {"1000", "0011", "1001"}, {"10", "11", "00", "10"});
  // s1 has no OTU and s2 no community mark, so both go, leaving s0 and s3.
  TrimSpecies(3);
  ASSERT_EQ(nSpp, 2);
  EXPECT_EQ(Names(2), (Texts{"s0", "s3"}));
  // OTU 1 is present in c2 only, where s3 has no mark: its link to s3 goes.
  EXPECT_EQ(TextRows(cstSppMap, 3, 2), (Texts{"10", "00", "11"}));
  EXPECT_EQ(TextRows(sppRelMap, 2, 2), (Texts{"10", "10"}));
}

// ---- species merge and the "sp" trait -------------------------------------------------

TEST_F(DataChecks, SpeciesOfEqualNamesMergeWithTheMarksOfBoth) {
  // A appears at 0 and 2. The second A's slot goes to the last species, C, and OTU 2's mark moves
  // to A's column. A's community marks become the union 100 | 001 = 101.
  SetData({{0, 1}, {0, 1}, {0, 1}, {0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
  SetSpecies({"A", "B", "A", "C"}, {"1000", "0100", "0010", "0001"}, {"100", "010", "001", "111"});
  CheckSpeciesMerge();
  ASSERT_EQ(nSpp, 3);
  EXPECT_EQ(Names(3), (Texts{"A", "B", "C"}));
  EXPECT_EQ(TextRows(cstSppMap, 4, 3), (Texts{"100", "010", "100", "001"}));
  EXPECT_EQ(TextRows(sppRelMap, 3, 3), (Texts{"101", "010", "111"}));
}

TEST_F(DataChecks, SpeciesTraitTakesTheNumberOfTheFirstOTUOfEachSpecies) {
  // Trait 2 is written as the later "sp" trait. A's OTUs 0 and 2 take 0, the index of OTU 0; B's
  // OTU 1 takes 1; and C's OTU 3 takes 3. Trait 1 keeps 9 everywhere.
  SetData({{7, 9, 5}, {7, 9, 5}, {7, 9, 5}, {7, 9, 5}}, {{1}, {1}, {1}, {1}}, {3, 2, 2});
  SetLabel(chLabel, 1, "sp");
  SetLabel(chLabel, 2, "sp");  // the last trait of that label is the one
  SetSpecies({"A", "B", "C"}, {"100", "010", "100", "001"}, {"1", "1", "1"});
  CheckCSTsSameSpecies();
  std::vector<float> sp, other;
  for (int o = 0; o < 4; ++o) {
    sp.push_back(csm_Float[o][2]);
    other.push_back(csm_Float[o][1]);
  }
  EXPECT_EQ(sp, (std::vector<float>{0, 1, 0, 3}));  // R: match(sp, sp) - 1
  EXPECT_EQ(other, (std::vector<float>{9, 9, 9, 9}));
}

TEST_F(DataChecks, SpeciesTraitFollowsTheLatestSharedOTU) {
  // OTU 2 belongs to both species of OTUs 0 and 1: it takes OTU 1's value
  // (the latest), and OTU 3, of the first species, takes OTU 2's.
  SetData({{0}, {0}, {0}, {0}}, {{1}, {1}, {1}, {1}});
  SetLabel(chLabel, 0, "sp");
  SetSpecies({"A", "B"}, {"10", "01", "11", "10"}, {"1", "1"});
  CheckCSTsSameSpecies();
  EXPECT_EQ((std::vector<float>{csm_Float[0][0], csm_Float[1][0], csm_Float[2][0], csm_Float[3][0]}),
            (std::vector<float>{0, 1, 1, 1}));
}

TEST_F(DataChecks, AddSpeciesCharAppendsTheSpeciesAsANominalTrait) {
  // The "sp" trait holds 1-based species numbers: OTU 0 of A gets 1, OTU 1 with no species gets
  // -999, and OTU 2, marked for both, gets the later one, 2. Trait 0 keeps its values.
  SetData({{1}, {2}, {3}}, {{1}, {1}, {1}});
  SetSpecies({"A", "B"}, {"10", "00", "11"}, {"1", "1"});
  AddSpeciesChar();
  ASSERT_EQ(nch, 2);
  EXPECT_EQ(chtype[1], 2);
  EXPECT_STREQ(chLabel[1], "sp");
  EXPECT_EQ((std::vector<float>{csm_Float[0][1], csm_Float[1][1], csm_Float[2][1]}),
            (std::vector<float>{1, -999, 2}));
  EXPECT_EQ(csm_Float[2][0], 3);
}

// ---- label and row matching ----------------------------------------------------

TEST(CheckIdenticalLabels, ComparesTheFirstFourCharacters) {
  // Rows are 12 wide, and the name's first four characters are compared with each of the first n
  // entries. "Canis" matches "Cani Carex", "Po" fails against "Po P", and limiting the search to 2
  // or 0 entries misses "Ab".
  OwnedMatrix<char> list = CharRows({"Cani Carex", "Po Poa", "Ab"}, 12);
  EXPECT_EQ(CheckIdenticalLabels("Cani", list, 3), 1);
  EXPECT_EQ(CheckIdenticalLabels("Canis", list, 3), 1);
  EXPECT_EQ(CheckIdenticalLabels("Ca", list, 3), 0);
  EXPECT_EQ(CheckIdenticalLabels("Po", list, 3), 0);  // "Po P" is not "Po"
  EXPECT_EQ(CheckIdenticalLabels("Ab", list, 3), 1);
  EXPECT_EQ(CheckIdenticalLabels("Ab", list, 2), 0);
  EXPECT_EQ(CheckIdenticalLabels("Cani", list, 0), 0);
}

TEST_F(DataChecks, RowsOfEqualIdsBecomeOne) {
  nSpp = 3;
  OwnedMatrix<char> map = CharRows({"100", "010", "001", "000"}, 3);
  std::vector<int> ids = {3, 1, 3, 2};
  // Rows 0 and 2 share id 3 and combine as 100 | 001 = 101. Row 3 moves up into third place with
  // its id 2, and the count of rows left, 3, is returned.
  EXPECT_EQ(MatchSpeciesCST(4, map, ids.data()), 3);
  EXPECT_EQ(TextRows(map, 3, 3), (Texts{"101", "010", "000"}));
  EXPECT_EQ((std::vector<int>{ids[0], ids[1], ids[2]}), (std::vector<int>{3, 1, 2}));
}

TEST_F(DataChecks, PooledMapGathersTheOTUsOfEachGroup) {
  nSpp = 3;
  OwnedMatrix<char> otus = CharRows({"100", "010", "001", "100"}, 3);
  OwnedMatrix<char> groups = CharRows({"111", "111"}, 3);
  const std::vector<int> groupOf = {2, 1, 2, 7};
  // Group numbers are 1-based: group 1 gets OTU 1 and group 2 gets OTUs 0 and 2, replacing the
  // preset 111 rows. OTU 3's group 7 is beyond the two groups and adds nothing.
  MatchSpeciesCSTPooled(4, 2, otus, groups, groupOf.data());
  EXPECT_EQ(TextRows(groups, 2, 3), (Texts{"010", "101"}));
}

// ---- coded states ---------------------------------------------------------------

TEST(CodedStates, ReadCharStateStoresTwoDigits) {
  TextInput in("7 42 100 5", "codes.txt");
  char code[3] = {};
  // One-digit input is padded with a leading zero.
  ReadCharState(in.stream(), code, "codes.txt");
  EXPECT_STREQ(code, "07");
  ReadCharState(in.stream(), code, "codes.txt");
  EXPECT_STREQ(code, "42");
  // 100 is outside 0 to 99, so the prompt asks again and the next value, 5, is read; the recovery
  // run reports code 0.
  session_test::Raised r = session_test::RunExpectingRecovery([&] { ReadCharState(in.stream(), code, "codes.txt"); });
  EXPECT_EQ(r.code, 0);  // 100 refused, 5 taken
  EXPECT_STREQ(code, "05");
  EXPECT_EQ(r.err, "\nIncorrect input = 100. Reenter.\nAccepted input: 0 to 99\n");
}

TEST(CodedStates, CountersFindDistinctCodesAndFrequencies) {
  // Trait 1 (characters 2 and 3) of five OTUs: 07 03 07 11 03.
  OwnedMatrix<char> codes = CharRows({"0107", "0203", "0107", "0211", "0103"}, 5);
  // A fresh list for each call keeps codes found by one counter out of the next.
  const auto freshList = [] { return OwnedMatrix<char>(5, 3); };
  int count = -1;
  OwnedMatrix<char> found = freshList();
  // Trait 1 sits in characters 2 and 3, and distinct codes are listed in the order first seen.
  CountStatesChar(1, 5, &count, codes, found);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(TextRows(found, 3, 2), (Texts{"07", "03", "11"}));

  found = freshList();
  std::vector<int> freq(5, 9);
  // The frequencies follow that order: 07 twice, 03 twice, 11 once. The unused entries are set to
  // 0.
  CountStatesFreqChar(1, 5, &count, codes, found, freq.data());
  EXPECT_EQ(count, 3);
  EXPECT_EQ(freq, (std::vector<int>{2, 2, 1, 0, 0}));

  found = freshList();
  freq.assign(5, 9);
  const std::vector<int> groupOf = {1, 2, 1, 1, 2};
  // Only OTUs of group 1 (0, 2 and 3) count, giving 07 twice and 11 once. Four entries are
  // written, and the fifth keeps its preset 9.
  CountStatesFreqGroup(1, 5, &count, codes, found, freq.data(), 4, groupOf.data(), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(TextRows(found, 2, 2), (Texts{"07", "11"}));
  EXPECT_EQ(freq, (std::vector<int>{2, 1, 0, 0, 9}));

  found = freshList();
  // With no OTUs, nothing is found.
  CountStatesChar(1, 0, &count, codes, found);
  EXPECT_EQ(count, 0);
}

}  // namespace

}  // namespace session_data_checks_test
