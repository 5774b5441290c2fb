// Merging two sessions' formatted data: the joined data set (reference:
// tests/reference/wizard_merge.py), the file written, and each refusal.
#include "session/merge.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "session/wizard_fixtures.hpp"

namespace session_merge_test {

namespace {

using session_test::ReplaceOnce;
using session_test::RunExpectingRecovery;
using session_test::SessionFolder;
using session_test::WithoutLastLine;

// The second session comes in two spellings, kSecond and kSecondCoded; the first test's loop
// expects both to merge into the same kMerged.
const std::string kFirst = wizard_test::MergeFirst();
const std::string kSecond = wizard_test::MergeSecond();
const std::string kSecondCoded = wizard_test::MergeSecondCoded();
// Written by hand from the merge rules; the time line is left out.
const std::string kMerged = wizard_test::MergeExpected();

// Each test writes its Formda files into this fixture's SessionFolder and reads mFormda.txt back
// from it.
class Merge : public testing::Test {
 protected:
  // Loads aFormda.txt as the first session of the new session "m" and merges
  // bFormda.txt into it.
  int Run(const std::string& first, const std::string& second, std::string* printed = nullptr) {
    folder_.Write("aFormda.txt", first);
    folder_.Write("bFormda.txt", second);
    SetSessionName("m");
    // whichFormda must name the first file before OpenFormda(1) loads it; dataName then starts as
    // that one name, so the merge can append the second.
    whichFormda = "aFormda.txt";
    OpenFormda(1);
    dataName = whichFormda;
    // Stays -1 when MergeFormda does not return normally, so a recovery can never pass as the 0 of
    // a refusal or the 1 of a merge.
    int result = -1;
    const auto r = RunExpectingRecovery([&] { result = MergeFormda("bFormda.txt"); });
    // Code 0 here holds for refusals too: a refusal returns 0 and prints its message, unlike the
    // bad counts below, which end in recovery codes 2 and 4.
    EXPECT_EQ(r.code, 0) << r.err;
    if (printed) *printed = r.out;
    return result;
  }
  SessionFolder folder_;
};

TEST_F(Merge, BlockDiagonalJoinWrittenAsThisSessionsData) {
  for (const std::string& second : {kSecond, kSecondCoded}) {
    std::string printed;
    ASSERT_EQ(Run(kFirst, second, &printed), 1);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(whichFormda, "mFormda.txt");
    // WithoutLastLine drops the time line that kMerged leaves out.
    EXPECT_EQ(WithoutLastLine(folder_.Read("mFormda.txt")), kMerged);
    // The session state holds the merged, checked data.
    EXPECT_EQ(tcst, 3);
    // The merged sizes are sums: the first session alone has tcst 2 and ncsm 2, as the refusal
    // test checks, and the second adds 1 and 2.
    EXPECT_EQ(ncsm, 4);
    EXPECT_EQ(nSpp, 2);
    EXPECT_EQ(emptyReleves, 1);
    EXPECT_EQ((std::vector<int>{ncst[0], ncst[1], ncst[2], ncst[3]}), (std::vector<int>{2, 1, 1, 0}));
    EXPECT_EQ(chrange[0], 1.5f);
    EXPECT_EQ(csm_Float[2][1], 0);  // "sp": the second session's OTU of species Aa takes OTU 0's number
    EXPECT_EQ(dirtyOrig, 0);
    EXPECT_EQ(groupRelP.cols(), 4);  // partition slots of the merged sizes
    EXPECT_EQ(groupCstP.cols(), 4);
  }
}

TEST_F(Merge, TheSmallCaseOfThreeCommunities) {
  const std::string first =
      "x \n1 \nt\t\n 3\t\n0\t\n 2\t\n2 \nc1\tc2\t\n2 \n0\t0\t\n0\t0\t0\t0\t0\t0\t0\t\n\n25Jun2016 \n1\t\n2\t\n\n"
      "1\t0\t\n2\t3\t\n\n0 \n0 \nSMW 1\n0\n0\nMon Dec 14 06:13:57 2026\n";
  const std::string second =
      "y \n1 \nt\t\n 3\t\n0\t\n 1\t\n1 \nc1\t\n1 \n0\t\n0\t0\t0\t0\t0\t0\t0\t\n\n25Jun2016 \n5\t\n\n4\t\n\n"
      "0 \n0 \nSMW 1\n0\n0\nMon Dec 14 06:13:57 2026\n";
  ASSERT_EQ(Run(first, second), 1);
  // scipy: block_diag([[1, 0], [2, 3]], [[4]]); labels c1 c2 c1b.
  const std::vector<std::vector<float>> W = {{1, 0, 0}, {2, 3, 0}, {0, 0, 4}};
  // Cell by cell, so a value landing in an off-diagonal block fails with its coordinates.
  for (int t = 0; t < 3; ++t)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(cadat[t][c], W[t][c]) << t << "," << c;
  // The second session's c1 clashes with the first's c1 and takes the suffix b.
  EXPECT_STREQ(reLabel[2], "c1b");
  EXPECT_EQ(dataName, "aFormda.txt bFormda.txt");
}

TEST_F(Merge, EachMismatchIsRefusedWithItsMessage) {
  for (const wizard_test::MergeRefusal& c : wizard_test::MergeRefusals()) {
    // Globals are reset for each row, since the previous row's Run loaded a session and set the
    // names.
    InitGlobals();
    std::string printed;
    EXPECT_EQ(Run(kFirst, ReplaceOnce(kSecond, c.from, c.to), &printed), 0) << c.to;
    EXPECT_EQ(printed, c.message) << c.to;
    // The loaded session is as it was, apart from the names.
    EXPECT_EQ(tcst, 2);
    EXPECT_EQ(ncsm, 2);
    EXPECT_EQ(dataName, "aFormda.txt bFormda.txt");
    // A refusal writes no merged file.
    EXPECT_FALSE(std::filesystem::exists("mFormda.txt")) << c.to;
  }
}

TEST_F(Merge, SpeciesInTheSecondSessionOnlyIsRefusedToo) {
  // Cuts the first session's species block down to a count of 0, so only the second session has
  // species names.
  const std::string firstWithout = ReplaceOnce(kFirst, "2 \na_S.txt \nAa a\nBb b\n10\n11\n10\n01\n", "0 \n");
  std::string printed;
  EXPECT_EQ(Run(firstWithout, kSecond, &printed), 0);
  EXPECT_EQ(printed,
            "\nOne session has species names and the other not.\nBoth files must have or not have species names.\n\n");
}

TEST_F(Merge, ThePhylogenyOfEitherSessionIsDroppedAndSaid) {
  const std::string withPhylogeny = "SMW 1\n1\n3\n0\t0.5\t\n0.5\t0\t\n0\n";
  for (int which = 0; which < 2; ++which) {
    InitGlobals();
    // which 0 puts the phylogeny in the first session, which 1 in the second; either way the merge
    // succeeds without it and writes the same kMerged.
    const std::string first = which == 0 ? ReplaceOnce(kFirst, "SMW 1\n0\n0\n", withPhylogeny) : kFirst;
    const std::string second = which == 1 ? ReplaceOnce(kSecond, "SMW 1\n0\n0\n", withPhylogeny) : kSecond;
    std::string printed;
    ASSERT_EQ(Run(first, second, &printed), 1);
    EXPECT_EQ(printed,
              "\nThe merged session has no phylogeny: the phylogenetic resemblances of one session do not cover the "
              "OTUs of the other.\n");
    EXPECT_FALSE(hasPhylogeny);
    EXPECT_EQ(WithoutLastLine(folder_.Read("mFormda.txt")), kMerged);
  }
}

TEST_F(Merge, JoinedNamesKeepAtMost319Characters) {
  const std::string longName(300, 'n');
  folder_.Write(longName.substr(0, 200) + "Formda.txt", kFirst);
  folder_.Write("bFormda.txt", kSecond);
  SetSessionName("m");
  whichFormda = longName.substr(0, 200) + "Formda.txt";
  OpenFormda(1);
  // 210 characters of file name, a space and 100 x make 311 characters before the merge appends
  // anything.
  dataName = whichFormda + " " + std::string(100, 'x');
  const auto r = RunExpectingRecovery([] { MergeFormda("bFormda.txt"); });
  EXPECT_EQ(r.code, 0);
  // The appended " bFormda.txt" is cut to its first 8 characters, " bFormda", to reach 319 = 311 +
  // 8.
  EXPECT_EQ(dataName.size(), 319u);
  EXPECT_EQ(dataName.substr(311), " bFormda");
}

TEST_F(Merge, BadCountsOfTheSecondFileAreCodeTwoNamingIt) {
  // Three damages to the second file: a community count of -1, a count of 2147483647, and a 9 in a
  // row of zeros.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"2 \nc1\tc3", "-1 \nc1\tc3"}, {"c1\tc3\t\n2 \n", "c1\tc3\t\n2147483647 \n"}, {"\n0\t0\t\n0\t0\t0", "\n0\t9\t\n0\t0\t0"}}) {
    InitGlobals();
    folder_.Write("aFormda.txt", kFirst);
    folder_.Write("bFormda.txt", ReplaceOnce(kSecond, from, to));
    SetSessionName("m");
    whichFormda = "aFormda.txt";
    OpenFormda(1);
    // The recovery's message names only the file; code 2 marks bad content.
    const auto r = RunExpectingRecovery([] { MergeFormda("bFormda.txt"); });
    EXPECT_EQ(r.code, 2) << to;
    EXPECT_EQ(r.err, "\nfile bFormda.txt ") << to;
  }
  // After the loop, a file that does not exist gives code 4 and a can't-open message.
  const auto missing = RunExpectingRecovery([] { MergeFormda("cFormda.txt"); });
  EXPECT_EQ(missing.code, 4);
  EXPECT_EQ(missing.err, "\ncan't open cFormda.txt \n");
}

}  // namespace

}  // namespace session_merge_test
