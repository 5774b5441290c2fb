// Checks of two-character coded trait data. Expected values worked out by
// hand from the rules (tests/reference/coded_checks.py replays the base-62
// codes, the species merge and the pooling).
#include "session/coded_data_checks.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "session/data_checks.hpp"
#include "session/globals.hpp"

namespace session_coded_data_checks_test {

namespace {

using Texts = std::vector<std::string>;
using Rows = std::vector<std::vector<float>>;

// Fixture that fills the session globals with small coded data sets. InitGlobals runs before and
// after each test, so arrays set by one test never reach the next.
class CodedChecks : public testing::Test {
 protected:
  void SetUp() override { InitGlobals(); }
  void TearDown() override { InitGlobals(); }

  // Code strings (one per OTU) and W rows; traits of the given types.
  void SetData(const Texts& codes, const Rows& W, int traits, std::vector<int> types = {}) {
    // Each code string holds two characters per trait for one OTU, and each W row holds that OTU's
    // weights across communities. The width of the first W row sets ncsm, so an empty W gives no
    // communities.
    tcst = static_cast<int>(codes.size());
    nch = traits;
    ncsm = W.empty() ? 0 : static_cast<int>(W[0].size());
    // Rows get 10*nch+11 characters, well above the two per trait, and max(tcst,1) keeps one row
    // when no codes are given. memcpy copies every byte of each string, so codes holding NULs such
    // as "\0\0" "01" keep their later characters.
    csm = OwnedMatrix<char>(std::max(tcst, 1), 10 * nch + 11);
    for (int i = 0; i < tcst; ++i) std::memcpy(csm[i], codes[i].data(), codes[i].size());
    cadat = OwnedMatrix<float>(std::max(tcst, 1), std::max(ncsm, 1));
    for (int i = 0; i < tcst; ++i)
      for (int c = 0; c < ncsm; ++c) cadat[i][c] = W[i][c];
    chtype = OwnedVector<int>(nch);
    // With no types given, every trait is of type 2, the type whose range RangeStates_OLD leaves
    // as it was.
    for (int k = 0; k < nch; ++k) chtype[k] = types.empty() ? 2 : types[k];
    chrange = OwnedVector<float>(nch);
    onsta = OwnedVector<int>(nch);
    chLabel = MakeLabels(nch, kLabelLength);
    // Labels are t1, t2 and so on, so no trait is "sp" unless a test relabels it.
    for (int k = 0; k < nch; ++k) SetLabel(chLabel, k, std::string("t").append(std::to_string(k + 1)));
    ncst = OwnedVector<int>(std::max(ncsm, 1));
  }
  // nSpp species; OTU i belongs to species of[i] (-1: none).
  void SetSpecies(const Texts& names, const std::vector<int>& of) {
    nSpp = static_cast<int>(names.size());
    spp = MakeLabels(std::max(nSpp, 1), kSpeciesNameLength);
    for (int s = 0; s < nSpp; ++s) SetLabel(spp, s, names[s]);
    // Each OTU row of cstSppMap is '0' except in the column of its species, and -1 leaves the row
    // all '0'. sppRelMap marks each species in every community.
    cstSppMap = OwnedMatrix<char>(std::max(tcst, 1), std::max(nSpp, 1));
    for (int i = 0; i < tcst; ++i) {
      std::memset(cstSppMap[i], '0', static_cast<std::size_t>(std::max(nSpp, 1)));
      if (of[i] >= 0) cstSppMap[i][of[i]] = '1';
    }
    sppRelMap = OwnedMatrix<char>(std::max(nSpp, 1), std::max(ncsm, 1));
    for (int s = 0; s < nSpp; ++s) std::memset(sppRelMap[s], '1', static_cast<std::size_t>(std::max(ncsm, 1)));
  }
  // Reads the two characters of one trait by explicit length, so a NUL inside a code is returned
  // rather than ending the string.
  std::string Code(int otu, int trait) { return std::string(csm[otu] + 2 * trait, 2); }
  Texts Names() {
    Texts t;
    for (int s = 0; s < nSpp; ++s) t.emplace_back(spp[s]);
    return t;
  }
};

TEST_F(CodedChecks, CheckDataDropsAbsentAndPoolsIdenticalCodes) {
  // OTU 2 weighs 0 in both communities and is dropped. OTUs 0 and 1 share "0102" and pool into one
  // OTU whose weights add: 1+2 = 3 and 0+3 = 3. With one OTU left, each trait has one state and
  // each community one OTU.
  SetData({"0102", "0102", "0201"}, {{1, 0}, {2, 3}, {0, 0}}, 2);
  CheckData_OLD(1);
  ASSERT_EQ(tcst, 1);
  EXPECT_EQ(std::string(csm[0]), "0102");
  EXPECT_FLOAT_EQ(cadat[0][0], 3);
  EXPECT_FLOAT_EQ(cadat[0][1], 3);
  EXPECT_EQ(ncst[0], 1);
  EXPECT_EQ(ncst[1], 1);
  EXPECT_EQ(emptyReleves, 0);
  EXPECT_EQ(onsta[0], 1);
  EXPECT_EQ(onsta[1], 1);
}

TEST_F(CodedChecks, CheckDataKeepsOrderAndTracksRepresentatives) {
  // 0: A1, 1: absent, 2: B1, 3: A1 again, 4: C1.
  SetData({"A1", "B1", "B1", "A1", "C1"}, {{1, 0}, {0, 0}, {0, 2}, {4, 0}, {0, 5}}, 1);
  // OTU 1 (all zero) is dropped and the two A1 OTUs pool, giving 1+4 = 5 in community 0, while B1
  // and C1 keep their rows. Community 1 then holds B1 and C1, so ncst[1] is 2.
  CheckData_OLD(1);
  ASSERT_EQ(tcst, 3);
  EXPECT_EQ(Code(0, 0), "A1");
  EXPECT_EQ(Code(1, 0), "B1");
  EXPECT_EQ(Code(2, 0), "C1");
  EXPECT_FLOAT_EQ(cadat[0][0], 5);
  EXPECT_FLOAT_EQ(cadat[1][1], 2);
  EXPECT_FLOAT_EQ(cadat[2][1], 5);
  // OTUs after the drop: A1 B1 A1 C1 -> representatives 1 2 1 4.
  EXPECT_EQ((std::vector<int>(cstTrack[0], cstTrack[0] + 4)), (std::vector<int>{1, 2, 1, 4}));
  EXPECT_EQ(ncst[0], 1);
  EXPECT_EQ(ncst[1], 2);
}

TEST_F(CodedChecks, CheckDataPoolsOnEveryCodeByteAndSumsInDouble) {
  // An unset first trait ("\0\0") does not hide the second: the codes differ
  // after the NUL, so the first two OTUs stay apart (a comparison that stops
  // at the NUL would pool them). 2^24 + 1 + 1 summed in float stays 2^24.
  SetData({std::string("\0\0" "01", 4), std::string("\0\0" "02", 4), "0303", "0303", "0303"},
          {{1}, {1}, {16777216}, {1}, {1}}, 2);
  CheckData_OLD(1);
  // The three "0303" OTUs pool, so three OTUs remain.
  ASSERT_EQ(tcst, 3);
  EXPECT_EQ(Code(0, 1), "01");
  EXPECT_EQ(Code(1, 1), "02");
  // EXPECT_EQ rather than EXPECT_FLOAT_EQ: at 2^24 one float step is 2, so 16777216 and 16777218
  // lie within EXPECT_FLOAT_EQ's four-step tolerance, and it would pass even if the sum were taken
  // in float.
  EXPECT_EQ(cadat[2][0], 16777218.0f);
}

TEST_F(CodedChecks, CheckDataWithSpeciesMergesTheirMaps) {
  // Two OTUs of equal codes but different species pool into one OTU of both.
  SetData({"01", "01", "02"}, {{1}, {1}, {1}}, 1);
  SetSpecies({"a", "b", "c"}, {0, 1, 2});
  // OTUs 0 and 1 pool into row 0, which then marks species a and b. OTU 2 moves to row 1 with c.
  // No species is left without an OTU, so nSpp stays 3.
  CheckData_OLD(1);
  ASSERT_EQ(tcst, 2);
  EXPECT_EQ(cstSppMap[0][0], '1');
  EXPECT_EQ(cstSppMap[0][1], '1');
  EXPECT_EQ(cstSppMap[1][2], '1');
  EXPECT_EQ(nSpp, 3);
}

TEST_F(CodedChecks, CountStatesLeavesUnsetCodesOut) {
  SetData({"01", "02", "01", std::string("\0\0", 2)}, {{1}, {1}, {1}, {1}}, 1);
  // Codes 01 and 02 give two states; the all-NUL code of OTU 3 is not a third.
  CountStates_OLD(nch, tcst, onsta, csm);
  EXPECT_EQ(onsta[0], 2);
}

struct RangeCase {
  Texts codes;
  float range;
};

TEST_F(CodedChecks, RangeStatesOverCodesHoldingANumber) {
  const std::vector<RangeCase> cases = {
      {{"03", "12", "07"}, 9},
      {{"ab", "03", "xx", "12"}, 9},  // codes without a number take no part
      {{"zz", "05"}, 0},              // no earlier number carried into the first code
      {{"ab", "cd"}, 0},              // none holds a number
      {{"50"}, 0},
  };
  for (const RangeCase& c : cases) {
    // Trait 0 is of type 3 and gets its range from the codes. chrange[1] is preset to 42 to show
    // that trait 1, of type 2, is not written.
    SetData(c.codes, Rows(c.codes.size(), std::vector<float>{1}), 2, {3, 2});
    chrange[1] = 42;
    RangeStates_OLD(nch, tcst, csm, chtype, chrange);
    EXPECT_FLOAT_EQ(chrange[0], c.range) << c.codes[0];
    EXPECT_FLOAT_EQ(chrange[1], 42) << "a trait of type 2 keeps its range";
  }
}

TEST_F(CodedChecks, AddSpeciesCharAppendsBase62Codes) {
  SetData({"01", "02", "03"}, {{1}, {1}, {1}}, 1);
  Texts names(64);
  for (int s = 0; s < 64; ++s) names[s] = std::string("s").append(std::to_string(s));
  // Species 63 becomes "11" (1*62 + 1) and species 10 becomes "0A", so digits come before letters.
  // OTU 2 has no species and gets nothing appended, so its code stays "03".
  SetSpecies(names, {63, 10, -1});
  AddSpeciesChar_OLD();
  ASSERT_EQ(nch, 2);
  EXPECT_EQ(std::string(csm[0]), "0111");
  EXPECT_EQ(std::string(csm[1]), "020A");
  EXPECT_EQ(std::string(csm[2]), "03");
  EXPECT_EQ(chtype[1], 2);
  EXPECT_STREQ(chLabel[1], "sp");
}

TEST_F(CodedChecks, MoreSpeciesOrOTUsThanCodesStopBeforeAnyChange) {
  SetData({"01"}, {{1}}, 1);
  // kMaxCodedNumbers + 1 species are one more than the codes allow. The call ends at the recovery
  // point with kRecoverEndOfFile and leaves nch and the codes as they were.
  SetSpecies(Texts(kMaxCodedNumbers + 1, "x"), {kMaxCodedNumbers});
  dataName = "traits.txt";
  try {
    AddSpeciesChar_OLD();
    FAIL() << "no recovery";
  } catch (const RecoveryError& e) {
    EXPECT_EQ(e.code(), kRecoverEndOfFile);
  }
  EXPECT_EQ(nch, 1);
  EXPECT_EQ(std::string(csm[0]), "01");

  const int n = kMaxCodedNumbers + 1;
  // Next come kMaxCodedNumbers + 1 OTUs of one species. CheckCSTsSameSpecies_OLD also throws
  // before writing, so the "sp" code of OTU 0 stays "01".
  SetData(Texts(n, "01"), Rows(n, std::vector<float>{1}), 1);
  SetLabel(chLabel, 0, "sp");
  SetSpecies({"a"}, std::vector<int>(n, 0));
  EXPECT_THROW(CheckCSTsSameSpecies_OLD(), RecoveryError);
  EXPECT_EQ(Code(0, 0), "01");
}

TEST_F(CodedChecks, SameSpeciesCarryTheCodeOfTheirFirstOTU) {
  SetData({"xx", "xx", "xx", "xx"}, {{1}, {1}, {1}, {1}}, 1);
  SetLabel(chLabel, 0, "sp");
  // Each OTU gets the index of the first OTU of its species: OTU 2 shares species a with OTU 0 and
  // takes "00". OTU 3 has no species and is given its own index, "03".
  SetSpecies({"a", "b"}, {0, 1, 0, -1});
  CheckCSTsSameSpecies_OLD();
  EXPECT_EQ(Code(0, 0), "00");
  EXPECT_EQ(Code(1, 0), "01");
  EXPECT_EQ(Code(2, 0), "00");
  EXPECT_EQ(Code(3, 0), "03");
}

TEST_F(CodedChecks, CheckSpeciesMergesWithoutKeepingOrder) {
  const std::vector<std::pair<Texts, Texts>> cases = {
      {{"a", "b", "a", "c"}, {"a", "b", "c"}},
      {{"a", "b", "a", "c", "d"}, {"a", "b", "d", "c"}},
  };
  // The merge fills the place of the later duplicate with the last species. In a b a c d, d moves
  // into index 2 and c stays at 3; in a b a c, c is itself last and moves into index 2.
  for (const auto& [names, merged] : cases) {
    std::vector<int> of(names.size());
    // OTU i starts as the only OTU of species i, so any merge shows up in cstSppMap.
    for (std::size_t i = 0; i < of.size(); ++i) of[i] = static_cast<int>(i);
    SetData(Texts(names.size(), "01"), Rows(names.size(), std::vector<float>{1}), 1);
    SetSpecies(names, of);
    CheckSpecies_OLD(1);
    EXPECT_EQ(Names(), merged);
    EXPECT_EQ(cstSppMap[2][0], '1') << "the OTU of the second a belongs to the first";
  }
  // a b a c d: c (index 3) keeps its OTU 3, d moved to index 2 keeps OTU 4.
  EXPECT_EQ(cstSppMap[3][3], '1');
  EXPECT_EQ(cstSppMap[4][2], '1');
}

TEST_F(CodedChecks, CheckSpeciesLabelsLikeTheNumericCheck) {
  const Texts names = {"Carex nigra", "Carex nitida", "Poa annua"};
  SetData(Texts(3, "01"), Rows(3, std::vector<float>{1}), 1);
  SetSpecies(names, {0, 1, 2});
  // Option 2 puts a label before each name.
  CheckSpecies_OLD(2);
  const Texts coded = Names();
  // Globals are reset so the numeric CheckSpecies starts from the same three names, given here
  // without species maps.
  InitGlobals();
  SetData(Texts(3, "01"), Rows(3, std::vector<float>{1}), 1);
  spp = MakeLabels(3, kSpeciesNameLength);
  for (int s = 0; s < 3; ++s) SetLabel(spp, s, names[s]);
  CheckSpecies(2);
  EXPECT_EQ(coded, Names());
  EXPECT_EQ(coded[0], "Cani Carex nigra");
  EXPECT_EQ(coded[1], "CAni Carex nitida");
}

TEST_F(CodedChecks, UnpooledRecountFillsStatesRangesAndCounts) {
  SetData({"0105", "0112", "0203"}, {{1, 0, 0}, {1, 0, 0}, {0, 2, 0}}, 2, {2, 3});
  // Codes 01, 01, 02 give trait 0 two states; 05, 12, 03 give trait 1 three states, with range 12
  // - 3 = 9 because it is of type 3. Community 0 holds OTUs 0 and 1, community 1 holds OTU 2 and
  // community 2 none, hence one empty community.
  RecountCodedData(1);
  EXPECT_EQ(tcst, 3) << "nothing pooled";
  EXPECT_EQ(onsta[0], 2);
  EXPECT_EQ(onsta[1], 3);
  EXPECT_FLOAT_EQ(chrange[1], 9);
  EXPECT_EQ(ncst[0], 2);
  EXPECT_EQ(ncst[1], 1);
  EXPECT_EQ(ncst[2], 0);
  EXPECT_EQ(emptyReleves, 1);
}

TEST(ReadCharStateOLD, OneOrTwoCharactersMakeACodeLongerWordsAreReported) {
  // "A" is padded to "0A" and "B7" is kept. "C12" has three characters and is reported with the
  // code left at "B7". The next read yields "0x" from the text after ';'.
  std::FILE* fp = std::tmpfile();
  const std::string text = "A B7\nC12;x";
  std::fwrite(text.data(), 1, text.size(), fp);
  std::rewind(fp);
  RawDataFile file(fp, "codes.txt");
  // Starting at "qq" shows that the first read writes both characters.
  char code[3] = {'q', 'q', '\0'};
  ReadCharStateOLD(file, code);
  EXPECT_STREQ(code, "0A");
  ReadCharStateOLD(file, code);
  EXPECT_STREQ(code, "B7");
  testing::internal::CaptureStderr();
  ReadCharStateOLD(file, code);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\nInspect file codes.txt.\nA trait state code must not be longer than 2 alphanumeric digits.\n"),
            std::string::npos);
  EXPECT_STREQ(code, "B7");
  ReadCharStateOLD(file, code);
  EXPECT_STREQ(code, "0x");
  // The four reads consume the whole file.
  file.ExpectEnd();
}

}  // namespace

}  // namespace session_coded_data_checks_test
