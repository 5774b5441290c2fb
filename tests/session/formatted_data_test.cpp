// The formatted-data file: every layout the live reader accepts, field by
// field; write-read-write round trips; corrupted files; the forms that no
// menu reaches. Expected values are the fixtures' own numbers (written by
// hand, see tests/fixtures/session_files) and the C printf results of
// tests/reference/session_files_formats.py.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"

namespace session_formatted_data_test {

using namespace session_test;

namespace {

// Copies n zero-terminated rows into strings so whole label lists compare in one EXPECT_EQ.
std::vector<std::string> Labels(char** rows, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.emplace_back(rows[i]);
  return v;
}

// Takes exactly m bytes of each row, so 0/1 map rows are read whether or not a terminator follows
// them.
std::vector<std::string> CharRows(char** rows, int n, int m) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.emplace_back(rows[i], rows[i] + m);
  return v;
}

// Copies the first n elements of a raw row so it can be compared with a vector literal.
template <class T>
std::vector<T> Row(T* row, int n) {
  return std::vector<T>(row, row + n);
}

class FormattedData : public ::testing::Test {
 protected:
  // Places the text as "fixFormda.txt" and loads it.
  void Load(const std::string& text, int mode = 1) {
    folder_.Write("fixFormda.txt", text);
    whichFormda = "fixFormda.txt";
    OpenFormda(mode);
  }
  // Writes the loaded data set back as the current layout.
  std::string WriteBack(const std::string& name = "out.txt") {
    // Writes from the current globals, so whatever the last Load left is what lands in the file.
    WriteFormda(tcst, name, dataName, csm_Float, cadat);
    return folder_.Read(name);
  }
  SessionFolder folder_;
  StoppedClock clock_;
};

// B and W of the shared fixture header (5 OTUs, 3 traits, 4 communities).
void ExpectFixtureBAndW() {
  EXPECT_EQ(Row(csm_Float[0], 3), (std::vector<float>{12.5f, 1, 0}));
  EXPECT_EQ(Row(csm_Float[1], 3), (std::vector<float>{3.25f, 2, 1}));
  EXPECT_EQ(Row(csm_Float[2], 3), (std::vector<float>{-999, 3, 1}));
  EXPECT_EQ(Row(csm_Float[3], 3), (std::vector<float>{0.123457f, 2, 0}));
  EXPECT_EQ(Row(csm_Float[4], 3), (std::vector<float>{1234570, 1, 1}));
  EXPECT_EQ(Row(cadat[0], 4), (std::vector<float>{1, 0, 2.5f, 0}));
  EXPECT_EQ(Row(cadat[1], 4), (std::vector<float>{0, 3, 0, -999}));
  EXPECT_EQ(Row(cadat[2], 4), (std::vector<float>{4, 0, 0, 1}));
  EXPECT_EQ(Row(cadat[3], 4), (std::vector<float>{0, 0, 7, 0}));
  EXPECT_EQ(Row(cadat[4], 4), (std::vector<float>{2, 0, 0, 0.5f}));
}

// The E block of the fixtures: line k of the file is variable k, so
// env[c][k] is value c of line k (pH 5.5 6.1 7.25 4.8; soil 10 20 30 40).
void ExpectFixtureE() {
  ASSERT_EQ(nenv, 2);
  EXPECT_EQ(Labels(envLabel, 2), (std::vector<std::string>{"pH", "soil"}));
  EXPECT_EQ(envName, "E data.txt");
  EXPECT_EQ(env[0][0], 5.5f);
  EXPECT_EQ(env[1][0], 6.1f);
  EXPECT_EQ(env[2][0], 7.25f);
  EXPECT_EQ(env[3][0], 4.8f);
  EXPECT_EQ(env[0][1], 10.0f);
  EXPECT_EQ(env[2][1], 30.0f);  // community plotC, variable soil: third value of the second line
  EXPECT_EQ(env[3][1], 40.0f);
}

TEST_F(FormattedData, CurrentLayoutLoadsFieldByField) {
  // Set to 1 beforehand, so the final check shows that loading clears it.
  dirtyOrig = 1;
  Load(Fixture("current_full.txt"));
  EXPECT_EQ(dataName, "Test data set B.txt");  // the blank the writer adds is dropped
  ASSERT_EQ(nch, 3);
  EXPECT_EQ(Labels(chLabel, 3), (std::vector<std::string>{"height", "leaf", "seed"}));
  EXPECT_EQ(Row(chtype.get(), 3), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(Row(chrange.get(), 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(Row(onsta.get(), 3), (std::vector<int>{5, 3, 2}));
  ASSERT_EQ(ncsm, 4);
  EXPECT_EQ(Labels(reLabel, 4), (std::vector<std::string>{"plotA", "plotB", "plotC", "plotD"}));
  ASSERT_EQ(tcst, 5);
  EXPECT_EQ(Row(ncst.get(), 4), (std::vector<int>{0, 0, 0, 0}));
  // The current layout leaves all seven cover-abundance codes at zero.
  EXPECT_EQ(ca_code, (std::array<float, 7>{}));
  ExpectFixtureBAndW();

  ExpectFixtureE();
  EXPECT_EQ(optEnvVarType, 5);
  EXPECT_EQ(Row(envVarType.get(), 2), (std::vector<int>{3, 2}));
  EXPECT_EQ(temEnvQuant, 1);
  EXPECT_EQ(temEnvQual, 1);
  EXPECT_EQ(temEnvBin, 0);

  ASSERT_EQ(nSpp, 3);
  EXPECT_EQ(whichSpp, "species.txt");
  EXPECT_EQ(Labels(spp, 3),
            (std::vector<std::string>{"sp1 Quercus robur", "sp2 Fagus sylvatica", "sp3 Pinus sylvestris"}));
  EXPECT_EQ(CharRows(sppRelMap, 3, 4), (std::vector<std::string>{"1111", "1001", "1011"}));
  EXPECT_EQ(CharRows(cstSppMap, 5, 3), (std::vector<std::string>{"100", "100", "010", "001", "001"}));

  EXPECT_EQ(SMWSize, 1);
  EXPECT_TRUE(hasPhylogeny);
  EXPECT_EQ(phylogenyMatrixType, 3);
  EXPECT_EQ(Row(phylogenyRese[0], 5), (std::vector<double>{0, 0.2, 0.6, 0.8, 0.8}));
  EXPECT_EQ(Row(phylogenyRese[3], 5), (std::vector<double>{0.8, 0.8, 0.8, 0, 0.4}));
  EXPECT_TRUE(hasTraitGroups);
  EXPECT_EQ(Row(traitGroups.get(), 3), (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(dirtyOrig, 0);

  // The arrays the track file fills later: allocated, zero, ten slots each.
  EXPECT_EQ(nchor.size(), 3);
  EXPECT_EQ(groupRelP.rows(), 10);
  EXPECT_EQ(groupRelP.cols(), 4);
  EXPECT_EQ(grLabelP.extent2(), 4);
  EXPECT_EQ(groupCstP.cols(), 5);
  EXPECT_EQ(cstTrack.rows(), 3);
  EXPECT_EQ(cstTrack.cols(), 5);
  EXPECT_EQ(partition_OTUs.size(), 5);
  // The unsuffixed arrays are views of slot 0 of the slotted ones.
  EXPECT_EQ(groupCst, groupCstP[0]);
  EXPECT_EQ(grCstLabel, grCstLabelP[0]);
}

TEST_F(FormattedData, PhylogenyOfNominalVariablesWithoutEcosystemOrSpecies) {
  Load(Fixture("current_phylogeny2.txt"));
  ExpectFixtureBAndW();
  EXPECT_EQ(nenv, 0);
  // Blocks the file lacks stay unallocated rather than zero-sized.
  EXPECT_EQ(env.get(), nullptr);
  EXPECT_EQ(envLabel.get(), nullptr);
  EXPECT_EQ(envVarType.get(), nullptr);
  EXPECT_EQ(nSpp, 0);
  EXPECT_EQ(spp.get(), nullptr);
  EXPECT_EQ(SMWSize, 2);
  EXPECT_TRUE(hasPhylogeny);
  EXPECT_EQ(phylogenyMatrixType, 2);
  ASSERT_EQ(nClados, 2);
  EXPECT_EQ(Row(phylogenyVarType.get(), 2), (std::vector<int>{2, 4}));
  EXPECT_EQ(Row(phylogenyData[0], 2), (std::vector<float>{1, 0}));
  EXPECT_EQ(Row(phylogenyData[4], 2), (std::vector<float>{3, 0}));
  EXPECT_EQ(phylogenyRese.rows(), 5);  // allocated whatever the form
  EXPECT_FALSE(hasTraitGroups);
  // With no trait-group block, the group vector is still allocated, one zero per trait.
  EXPECT_EQ(Row(traitGroups.get(), 3), (std::vector<int>{0, 0, 0}));
}

TEST_F(FormattedData, NoEcosystemNoSpeciesNoPhylogeny) {
  Load(Fixture("current_minimal.txt"));
  ExpectFixtureBAndW();
  EXPECT_EQ(nenv, 0);
  EXPECT_EQ(nSpp, 0);
  EXPECT_FALSE(hasPhylogeny);
  EXPECT_EQ(phylogenyRese.get(), nullptr);
  EXPECT_FALSE(hasTraitGroups);
}

TEST_F(FormattedData, EcosystemBlockWithoutMarker) {
  Load(Fixture("current_env_without_marker.txt"));
  ExpectFixtureE();
  // Without the marker, every variable is read as type 3 and the kind of E is 2.
  EXPECT_EQ(optEnvVarType, 2);
  EXPECT_EQ(Row(envVarType.get(), 2), (std::vector<int>{3, 3}));
  EXPECT_EQ(temEnvQuant, 1);
  EXPECT_EQ(temEnvQual, 0);
  EXPECT_EQ(temEnvBin, 0);
}

TEST_F(FormattedData, Layout2008WithWindowAndPhylogeny) {
  Load(Fixture("layout2008.txt"));
  ExpectFixtureBAndW();
  ExpectFixtureE();
  EXPECT_EQ(nSpp, 3);
  EXPECT_EQ(SMWSize, 3);
  EXPECT_TRUE(hasPhylogeny);
  EXPECT_EQ(phylogenyMatrixType, 1);
  EXPECT_EQ(Row(phylogenyRese[4], 5), (std::vector<double>{0.2, 0.2, 0.2, 0.6, 1}));
  EXPECT_FALSE(hasTraitGroups);
  EXPECT_EQ(Row(traitGroups.get(), 3), (std::vector<int>{0, 0, 0}));
}

TEST_F(FormattedData, Layout2008WithoutWindowAndPhylogeny) {
  // The time line follows the species block: its first word is taken for the
  // window row and its second is no phylogeny flag (a skipping reader would
  // take the day of the month).
  Load(Fixture("layout2008_short.txt"));
  ExpectFixtureBAndW();
  EXPECT_EQ(CharRows(cstSppMap, 5, 3)[4], "001");
  EXPECT_EQ(SMWSize, 1);
  EXPECT_FALSE(hasPhylogeny);
  EXPECT_FALSE(hasTraitGroups);
}

// Each trait takes two characters of a code row. For example, "071201" gives 07, 12 and 01, the
// first row of B below.
TEST_F(FormattedData, CodedLayoutTurnsPairsIntoNumbers) {
  Load(Fixture("coded.txt"));
  EXPECT_EQ(dataName, "Coded data");
  EXPECT_EQ(Row(chrange.get(), 3), (std::vector<float>{12, 2, 1}));
  EXPECT_EQ(Row(ncst.get(), 4), (std::vector<int>{3, 2, 2, 2}));
  EXPECT_EQ(ca_code, (std::array<float, 7>{0.1f, 0.5f, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Row(csm_Float[0], 3), (std::vector<float>{7, 12, 1}));
  EXPECT_EQ(Row(csm_Float[2], 3), (std::vector<float>{0, 3, 1}));  // "A1" starts with no digit
  EXPECT_EQ(Row(csm_Float[4], 3), (std::vector<float>{99, 1, 0}));
  EXPECT_EQ(Row(cadat[1], 4), (std::vector<float>{0, 3, 0, -999}));
  EXPECT_EQ(Row(cadat[4], 4), (std::vector<float>{2, 0, 0, 0.5f}));
  EXPECT_FALSE(hasPhylogeny);
  EXPECT_FALSE(hasTraitGroups);
}

TEST_F(FormattedData, CodedRowLongerThanTheTraitsUsesItsStart) {
  // The extra "9999" beyond the 2 x 3 code characters is ignored.
  Load(ReplaceOnce(Fixture("coded.txt"), "071201\t", "0712019999\t"));
  EXPECT_EQ(Row(csm_Float[0], 3), (std::vector<float>{7, 12, 1}));
  EXPECT_EQ(Row(cadat[0], 4), (std::vector<float>{1, 0, 2.5f, 0}));
}

// The first character may be a digit or a minus sign, and reading stops at a non-digit. So '5','A'
// gives 5, 'A','1' gives 0, and '-','3' gives -3.
TEST(CodePairValue, ReadsTheNumberThePairSpells) {
  EXPECT_EQ(CodePairValue('0', '7'), 7);
  EXPECT_EQ(CodePairValue('1', '2'), 12);
  EXPECT_EQ(CodePairValue('5', 'A'), 5);
  EXPECT_EQ(CodePairValue('A', '1'), 0);
  EXPECT_EQ(CodePairValue('-', '3'), -3);
}

TEST_F(FormattedData, SpeciesNameTabsBecomeBlanks) {
  Load(ReplaceOnce(Fixture("current_full.txt"), "sp3 Pinus sylvestris", "sp3 Pinus\tsylvestris"));
  EXPECT_STREQ(spp[2], "sp3 Pinus sylvestris");
}

TEST_F(FormattedData, NamesWithBlanksReadBackWhole) {
  // The blanks inside the name survive, and only the trailing blank the writer adds is dropped.
  Load(ReplaceOnce(Fixture("current_full.txt"), "E data.txt \n", "E one.txt + E two.txt \n"));
  EXPECT_EQ(envName, "E one.txt + E two.txt");
}

TEST_F(FormattedData, HeaderModeStopsAfterTheCounts) {
  // Mode 0 reads the counts and sizes the track arrays, but leaves B and W unallocated.
  Load(Fixture("current_full.txt"), 0);
  EXPECT_EQ(tcst, 5);
  EXPECT_EQ(nchor.size(), 3);
  EXPECT_EQ(csm_Float.get(), nullptr);
  EXPECT_EQ(cadat.get(), nullptr);
  EXPECT_EQ(dirtyOrig, 0);
}

TEST_F(FormattedData, LoadingAgainGivesTheSameStateAndReleasesTheOld) {
  // Loading the minimal file must release the blocks it lacks. Loading the full file twice in a
  // row must give the same bytes as the first write, so nothing of an earlier load leaks into a
  // later one.
  Load(Fixture("current_full.txt"));
  const std::string first = WriteBack("a.txt");
  Load(Fixture("current_minimal.txt"));  // no E, species or phylogeny any more
  EXPECT_EQ(env.get(), nullptr);
  EXPECT_EQ(spp.get(), nullptr);
  EXPECT_EQ(phylogenyRese.get(), nullptr);
  Load(Fixture("current_full.txt"));
  Load(Fixture("current_full.txt"));
  EXPECT_EQ(dirtyOrig, 0);
  EXPECT_EQ(WriteBack("b.txt"), first);
}

// ---- round trips -----------------------------------------------------------

class CurrentRoundTrip : public FormattedData, public ::testing::WithParamInterface<const char*> {};

// The last line of both texts is left out of the comparison; everything before it must match byte
// for byte.
TEST_P(CurrentRoundTrip, WritingTheLoadedFileGivesItsBytesBack) {
  const std::string fixture = Fixture(GetParam());
  Load(fixture);
  EXPECT_EQ(WithoutLastLine(WriteBack()), WithoutLastLine(fixture));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CurrentRoundTrip,
                         ::testing::Values("current_full.txt", "current_phylogeny2.txt", "current_minimal.txt"));

class AnyLayoutRoundTrip : public FormattedData, public ::testing::WithParamInterface<const char*> {};

// The first write turns any layout into the current one. Reading that back and writing again must
// then change nothing.
TEST_P(AnyLayoutRoundTrip, WriteReadWriteGivesIdenticalBytes) {
  Load(Fixture(GetParam()));
  const std::string once = WriteBack("once.txt");
  Load(once);
  EXPECT_EQ(WriteBack("twice.txt"), once);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AnyLayoutRoundTrip,
                         ::testing::Values("current_full.txt", "current_phylogeny2.txt", "current_minimal.txt",
                                           "current_env_without_marker.txt", "layout2008.txt",
                                           "layout2008_short.txt", "coded.txt"));

TEST_F(FormattedData, ValuesAreStoredWithSixSignificantDigits) {
  Load(Fixture("current_minimal.txt"));
  sDigits = 3;  // the printing preference does not reach data files
  csm_Float[0][0] = 0.1234567f;
  cadat[0][0] = 1234567.0f;
  cadat[0][1] = -999.0f;
  const std::string text = WriteBack();
  // Values are written with six significant digits, each followed by a tab: 0.1234567 becomes
  // 0.123457 and 1234567 becomes 1.23457e+06.
  EXPECT_NE(text.find("\n0.123457\t1\t0\t\n"), std::string::npos);
  EXPECT_NE(text.find("\n1.23457e+06\t-999\t2.5\t0\t\n"), std::string::npos);
}

TEST_F(FormattedData, EcosystemValuesArePaddedToSixCharacters) {
  Load(Fixture("current_full.txt"));
  env[1][0] = -999.0f;
  const std::string text = WriteBack();
  // Each E value is right-aligned in six characters, so 5.5 becomes three blanks and 5.5, and -999
  // becomes two blanks and -999.
  EXPECT_NE(text.find("\n   5.5\t  -999\t  7.25\t   4.8\t\n"), std::string::npos);
}

TEST_F(FormattedData, MissingFileIsCodeFour) {
  whichFormda = "absentFormda.txt";
  const Raised r = RunExpectingRecovery([] { OpenFormda(1); });
  // A file that cannot be opened is its own recovery code, distinct from the end-of-file code used
  // for damaged contents.
  EXPECT_EQ(r.code, kRecoverFailToOpen);
  EXPECT_EQ(r.err, "\ncan't open absentFormda.txt \n");
}

// ---- corrupted files -------------------------------------------------------

struct Corruption {
  const char* what;
  const char* fixture;
  std::string from;
  std::string to;
};

// One character beyond the 319 that FieldsAtTheirLimitsStillLoad shows loading.
const std::string kLongName(320, 'n');

// Each row replaces the first occurrence of from with to in the named fixture. The size limits
// pair with the limits test: 10 versus 11 characters for labels, 41 versus 42 for the species-file
// name, and 70 versus 71 for species names.
const Corruption kCorruptions[] = {
    {"negative trait count", "current_full.txt", "\n3 \nheight", "\n-1 \nheight"},
    {"trait count that is no integer", "current_full.txt", "\n3 \nheight", "\n3.5 \nheight"},
    {"huge OTU count", "current_full.txt", "\n5 \n0\t0\t0\t0\t\n", "\n2000000000 \n0\t0\t0\t0\t\n"},
    {"huge community count", "current_full.txt", "4 \nplotA", "99999999 \nplotA"},
    {"huge trait count", "current_full.txt", "\n3 \nheight", "\n2147483647 \nheight"},
    {"huge ecosystem count", "current_full.txt", "2 \n97Sep08", "300000000 \n97Sep08"},
    {"huge species count", "current_full.txt", "3 \nspecies.txt", "400000000 \nspecies.txt"},
    {"negative species count", "current_full.txt", "3 \nspecies.txt", "-3 \nspecies.txt"},
    {"count beyond int", "current_full.txt", "4 \nplotA", "4294967300 \nplotA"},
    {"11-character label", "current_full.txt", "height\t", "heightheigh\t"},
    {"11-character ecosystem label", "current_full.txt", "pH\tsoil", "pH\tsoilsoilsoi"},
    {"11-character label in the marker's place", "current_env_without_marker.txt", "pH\tsoil", "pHpHpHpHpHp\tsoil"},
    {"trait type 5", "current_full.txt", " 3\t 2\t 1\t\n", " 5\t 2\t 1\t\n"},
    {"trait type 0", "current_full.txt", " 3\t 2\t 1\t\n", " 3\t 0\t 1\t\n"},
    {"more states than OTUs", "current_full.txt", " 5\t 3\t 2\t", " 6\t 3\t 2\t"},
    {"kind of E 6", "current_full.txt", "97Sep08 \n5 \n", "97Sep08 \n6 \n"},
    {"ecosystem variable type 7", "current_full.txt", "3\t2\t\npH", "3\t7\t\npH"},
    {"phylogeny form 7", "current_full.txt", "SMW 1\n1\n3\n", "SMW 1\n1\n7\n"},
    {"phylogeny form 0", "current_full.txt", "SMW 1\n1\n3\n", "SMW 1\n1\n0\n"},
    {"no phylogenetic variables", "current_phylogeny2.txt", "\n2\n2\n2\t4\t\n", "\n2\n0\n2\t4\t\n"},
    {"phylogenetic variable type 9", "current_phylogeny2.txt", "\n2\t4\t\n", "\n2\t9\t\n"},
    {"file that ends in the phylogenetic variables", "current_phylogeny2.txt", "2\t0\t\n3\t1\t\n", "2\t0\t\n"},
    {"window size 0", "current_full.txt", "SMW 1", "SMW 0"},
    {"a word where B holds a number", "current_full.txt", "3.25\t2\t1", "3.25\tx\t1"},
    {"a number followed by letters", "current_full.txt", "3.25\t2\t1", "3.25abc\t2\t1"},
    {"a float beyond float range", "current_full.txt", "3.25\t2\t1", "1e39\t2\t1"},
    {"a word where the phylogeny holds a number", "current_full.txt", "0.4\t0\t\n1\n", "0.4\tzero\t\n1\n"},
    {"data-set name of 320 characters", "current_full.txt", "Test data set B.txt \n", kLongName + " \n"},
    {"E-file name of 320 characters", "current_full.txt", "E data.txt \n", kLongName + " \n"},
    {"species-file name of 42 characters", "current_full.txt", "species.txt \n", std::string(42, 's') + " \n"},
    {"species name of 71 characters", "current_full.txt", "sp1 Quercus robur\n", std::string(71, 'q') + "\n"},
    {"short code row", "coded.txt", "071201\t", "0712\t"},
    {"code row longer than its buffer", "coded.txt", "071201\t", std::string(51, '0') + "\t"},
    {"OTUs per community beyond the OTUs", "coded.txt", "  3\t  2\t  2\t  2\t", "  3\t  2\t  9\t  2\t"},
    {"file that ends in the species maps", "current_full.txt", "1001\n1011\n100\n100\n010\n001\n001\nSMW 1", "1001\n"},
};

std::string Truncated(const Corruption& c) {
  // The last row cuts the file right after its replacement.
  std::string text = ReplaceOnce(Fixture(c.fixture), c.from, c.to);
  // Rows whose description contains "ends" also drop everything after the replacement, so the
  // reader meets end of file there.
  if (std::string(c.what).find("ends") != std::string::npos) text.resize(text.find(c.to) + c.to.size());
  return text;
}

TEST_F(FormattedData, EachCorruptionIsCodeTwoNamingTheFile) {
  for (const Corruption& c : kCorruptions) {
    SCOPED_TRACE(c.what);
    const std::string text = Truncated(c);
    const Raised r = RunExpectingRecovery([&] { Load(text); });
    // Every corruption gives the same code with a message naming the file. InitGlobals clears
    // whatever the failed load left before the next row.
    EXPECT_EQ(r.code, kRecoverEndOfFile);
    EXPECT_NE(r.err.find("\nfile fixFormda.txt "), std::string::npos) << r.err;
    InitGlobals();
  }
}

// Values that are not finite numbers, wherever a number is due: code 2
// naming the file, which stays as it was.
TEST_F(FormattedData, NonFiniteValuesAreCodeTwoNamingTheFile) {
  struct Row {
    const char* where;
    std::string from;
    const char* token;
  };
  const Row kRows[] = {
      {"B", "3.25\t2\t1", "nan"},          {"B", "3.25\t2\t1", "NaN"},
      {"B", "3.25\t2\t1", "inf"},          {"B", "3.25\t2\t1", "-inf"},
      {"B", "3.25\t2\t1", "infinity"},     {"B", "3.25\t2\t1", "nan(0x1)"},
      {"W", "4\t0\t0\t1", "INF"},          {"E", "   5.5\t   6.1", "nan"},
      {"phylogeny", "0\t0.2\t0.6", "inf"}, {"cover-abundance codes", "0\t0\t0\t0\t0\t0\t0\t", "nan"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.where) + " " + row.token);
    // The token replaces only the first field of from. For example, "3.25\t2\t1" with "inf"
    // becomes "inf\t2\t1".
    const std::string text = ReplaceOnce(Fixture("current_full.txt"), row.from, row.token + row.from.substr(row.from.find_first_of("\t")));
    const Raised r = RunExpectingRecovery([&] { Load(text); });
    EXPECT_EQ(r.code, kRecoverEndOfFile);
    EXPECT_EQ(r.err, "\nfile fixFormda.txt ");
    // A refused load must not rewrite or touch the file.
    EXPECT_EQ(folder_.Read("fixFormda.txt"), text);
    InitGlobals();
  }
}

TEST_F(FormattedData, FieldsAtTheirLimitsStillLoad) {
  std::string text = Fixture("current_full.txt");
  text = ReplaceOnce(text, "height\t", "heightheig\t");
  text = ReplaceOnce(text, "Test data set B.txt \n", std::string(319, 'd') + " \n");
  text = ReplaceOnce(text, "species.txt \n", std::string(41, 's') + " \n");
  text = ReplaceOnce(text, "sp1 Quercus robur\n", std::string(70, 'q') + "\n");
  Load(text);
  EXPECT_STREQ(chLabel[0], "heightheig");
  EXPECT_EQ(dataName, std::string(319, 'd'));
  EXPECT_EQ(whichSpp, std::string(41, 's'));
  EXPECT_EQ(std::string(spp[0]), std::string(70, 'q'));
}

// A character other than 0, 1 or white space in the 0/1 maps refuses the
// file at once, naming the file and the line of the character: code 2 with
// its cause named and one message, however long the damage (it was once
// "re-entered" one character at a time, a message for every byte).
TEST_F(FormattedData, AWrongMapCharacterRefusesTheFileAtItsLine) {
  struct Row {
    const char* what;
    std::string from, to, shown;
  };
  // One mebibyte of a non-map character, to show that a long run of damage still produces a single
  // message.
  const std::string junk(1 << 20, 'j');
  const Row kRows[] = {
      {"a letter in the species' communities", "1111\n1001\n", "1111\n1x001\n", "x"},
      {"a letter in the OTUs' species", "\n100\n010\n", "\n100\n01X\n", "X"},
      {"a byte of a UTF-8 letter", "1111\n1001\n", "1111\n10\xc3\xa9" "01\n", "\\xc3"},
      {"a 2 after the first row", "1111\n1001\n", "1111\n1201\n", "2"},
      {"1 MB of junk", "1111\n1001\n", "1111\n" + junk + "\n", "j"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    const std::string text = ReplaceOnce(Fixture("current_full.txt"), row.from, row.to);
    // Points at the first byte of the replacement that is not 0, 1 or a newline. Counting the
    // newlines before it and adding 1 gives the 1-based line named in the message.
    const std::size_t at = text.find(row.to) + row.to.find_first_not_of("01\n");
    const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
    const Raised r = RunExpectingRecovery([&] { Load(text); });
    EXPECT_EQ(r.code, kRecoverEndOfFile);
    EXPECT_EQ(r.err, "\nFile fixFormda.txt, line " + std::to_string(line) + ": \"" + row.shown +
                         "\" is not one of 0 1.\n");
    EXPECT_EQ(folder_.Read("fixFormda.txt"), text);
    InitGlobals();
  }
}

// ---- the forms that no menu reaches -----------------------------------------

TEST_F(FormattedData, CodedWriterAndReaderKeepTheCodes) {
  Load(Fixture("coded.txt"));
  // The codes as the importers hold them: two characters per trait.
  OwnedMatrix<char> codes(tcst, 2 * nch);
  // Six characters per row, two for each of the three traits, including the non-digit row
  // "A10301".
  const char* rows[] = {"071201", "120200", "A10301", "000201", "990100"};
  for (int t = 0; t < tcst; ++t) std::copy(rows[t], rows[t] + 6, codes[t]);
  WriteFormda_OLD(tcst, "old.txt", dataName, codes, cadat);
  const std::string once = folder_.Read("old.txt");
  EXPECT_EQ(WithoutLastLine(once), WithoutLastLine(Fixture("coded.txt")));

  whichFormda = "old.txt";
  OpenFormda_OLD(1);
  ASSERT_EQ(csm.rows(), 5);
  EXPECT_EQ(csm.cols(), 31);  // 10 x nch + 1
  EXPECT_STREQ(csm[2], "A10301");
  // The old reader keeps the codes as text in csm and leaves the numeric B unallocated.
  EXPECT_EQ(csm_Float.get(), nullptr);
  EXPECT_EQ(Row(cadat[4], 4), (std::vector<float>{2, 0, 0, 0.5f}));
  EXPECT_EQ(Row(chrange.get(), 3), (std::vector<float>{12, 2, 1}));
  WriteFormda_OLD(tcst, "old2.txt", dataName, csm, cadat);
  // Writing the codes read back gives the same bytes as the first write.
  EXPECT_EQ(folder_.Read("old2.txt"), once);
}

TEST_F(FormattedData, SectionedWriterAndReaderRoundTrip) {
  Load(Fixture("current_full.txt"));
  // A record over the loaded arrays, as the sectioned importer builds it.
  sy = std::make_unique<veldraInput>();
  veldraInput& v = *sy;
  v.hasB = v.hasF = v.hasW = v.hasSpp = v.hasE = 1;
  v.nameB = "raw B.txt";
  v.nameF = "phylo.txt";
  v.nameW = "W.txt";
  v.nameSpp = "species.txt";
  v.nameE = envName;
  v.nOTU = tcst;
  v.nTraits = nch;
  v.nComm = ncsm;
  v.nSpp = nSpp;
  v.nEnv = nenv;
  // The record takes the loaded arrays themselves; after the reload its B and species point at the
  // globals (see the checks below).
  v.B = csm_Float;
  v.W = cadat;
  v.E = env;
  v.F = phylogenyRese;
  v.species = spp;
  v.traitLabels = chLabel;
  v.commLabels = reLabel;
  v.envLabels = envLabel;
  v.traitTypes = chtype;
  v.envTypes = envVarType;
  v.optEnvVarType = optEnvVarType;
  v.sppRelMap = sppRelMap;
  v.cstSppMap = cstSppMap;
  whichFormda = "sectioned.txt";
  WriteFormda(&v);
  const std::string once = folder_.Read("sectioned.txt");
  // rfind with position 0 can match only at the start, so this checks that the file begins with
  // the date, counts and names.
  EXPECT_EQ(once.rfind("07Jul2011\n5\n\n1\nraw B.txt\n3\nheight\tleaf\tseed\t\n3\t2\t1\t\n", 0), 0u) << once;

  // Globals and record start fresh, and dirtyOrig is set to 1 so the read can be shown to clear
  // it.
  InitGlobals();
  sy = std::make_unique<veldraInput>();
  sy->path = "sectioned.txt";
  whichFormda = "sectioned.txt";
  dirtyOrig = 1;
  OpenFormda(sy.get(), 0);
  EXPECT_EQ(sy->nameB, "raw B.txt");
  EXPECT_EQ(sy->nSpp, 3);
  EXPECT_EQ(sy->B, csm_Float.get());
  EXPECT_EQ(sy->species, spp.get());
  ExpectFixtureBAndW();
  ExpectFixtureE();
  EXPECT_EQ(optEnvVarType, 5);
  EXPECT_EQ(Labels(spp, 3)[2], "sp3 Pinus sylvestris");
  EXPECT_EQ(CharRows(cstSppMap, 5, 3)[3], "001");
  EXPECT_TRUE(hasPhylogeny);
  EXPECT_EQ(phylogenyRese[1][2], 0.6);
  // Allocated as a load of the current layout allocates.
  EXPECT_EQ(groupCstP.cols(), 5);
  EXPECT_EQ(cstTrack.rows(), 3);
  EXPECT_EQ(traitGroups.size(), 3);
  EXPECT_EQ(dirtyOrig, 0);
  // Writing from the record just read must reproduce the first sectioned file exactly.
  WriteFormda(sy.get());
  EXPECT_EQ(folder_.Read("sectioned.txt"), once);
}

TEST_F(FormattedData, SectionedReaderSizesSpeciesBySpeciesCount) {
  // More species than OTUs: the rows and maps are sized by the species count.
  const std::string text =
      "07Jul2011\n2\n\n0\n\n0\n\n1\nW.txt\n1\nc1\t\n1\t\n0\t\n\n1\nsp.txt\n3\na\nb\nc\n1\t\n0\t\n1\t\n"
      "1\t0\t0\t\n0\t1\t1\t\n\n0\nMon Dec 14 06:13:57 2026\n";
  folder_.Write("s.txt", text);
  veldraInput record;
  record.path = "s.txt";
  OpenFormda(&record, 0);
  EXPECT_EQ(nSpp, 3);
  EXPECT_EQ(CharRows(sppRelMap, 3, 1), (std::vector<std::string>{"1", "0", "1"}));
  EXPECT_EQ(CharRows(cstSppMap, 2, 3), (std::vector<std::string>{"100", "011"}));
  EXPECT_EQ(Labels(spp, 3), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(nch, 0);
  EXPECT_EQ(nenv, 0);
}

TEST_F(FormattedData, SectionedReaderHandsOtherLayoutsToTheLiveReader) {
  // The sectioned reader, given a file in the current layout, loads the globals through the live
  // reader and leaves the record's B unset.
  folder_.Write("fixFormda.txt", Fixture("current_full.txt"));
  whichFormda = "fixFormda.txt";
  veldraInput record;
  record.path = "fixFormda.txt";
  OpenFormda(&record, 0);
  ExpectFixtureBAndW();
  EXPECT_EQ(record.B, nullptr);
}

}  // namespace

}  // namespace session_formatted_data_test
