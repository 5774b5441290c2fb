// The session track file: the full form with and without partitions read
// field by field and written back byte for byte, the short form, the stamp
// of another version, and corrupted files. The track fixtures belong to the
// data set of current_full.txt (3 traits, 4 communities, 5 OTUs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "session/track_file.hpp"

namespace session_track_file_test {

using namespace session_test;

namespace {

template <class T>
std::vector<T> Row(T* row, int n) {
  return std::vector<T>(row, row + n);
}

class TrackFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("fixFormda.txt", Fixture("current_full.txt"));
    whichFormda = "fixFormda.txt";
    OpenFormda(1);
    whichTrack = "fixTrk.txt";
  }
  void ReadText(const std::string& text) {
    folder_.Write("fixTrk.txt", text);
    ReadTrack();
  }
  SessionFolder folder_;
};

TEST_F(TrackFile, FullFormLoadsFieldByField) {
  whichFormda = "something else";
  ReadText(Fixture("track_full.txt"));
  EXPECT_EQ(whichFormda, "fixFormda.txt");
  EXPECT_EQ(whichHier, "fixHie.txt");
  EXPECT_EQ(whichNRese, "fixNRe.txt");
  EXPECT_EQ(whichRoVelComplex, "NULL");
  EXPECT_EQ(traitBasedOpt, 1);
  EXPECT_EQ(hasHier, 1);
  EXPECT_EQ(hasNRese, 1);
  EXPECT_EQ(hasCstRese, 0);
  EXPECT_EQ(rese_opt, 6);
  EXPECT_EQ(part, 1);
  EXPECT_EQ(Row(nchor.get(), 3), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(Row(rcst.get(), 3), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(Row(nGrPoly.get(), 3), (std::vector<int>{3, 2, 2}));
  EXPECT_EQ(fuzzy, 3);
  EXPECT_EQ(fuzziness, 1.0f);
  EXPECT_EQ(reseTypeOrd, 1);
  EXPECT_EQ(cohe, 2);
  EXPECT_EQ(keepRichness, 0);

  ASSERT_EQ(nPart, 2);
  EXPECT_EQ(whichPart, 1);
  EXPECT_STREQ(partLabel[0], "wet/dry");
  EXPECT_STREQ(partLabel[1], "region");
  EXPECT_EQ(Row(nGroupsP.get(), 2), (std::vector<int>{2, 3}));
  EXPECT_STREQ(grLabelP[0][1], "dry");
  EXPECT_STREQ(grLabelP[1][2], "E");
  EXPECT_EQ(Row(groupRelP[0], 4), (std::vector<int>{1, 2, 2, 1}));
  // The partition in use is slot whichPart.
  EXPECT_EQ(nGroups, 3);
  EXPECT_EQ(groupRel, groupRelP[1]);
  EXPECT_EQ(grLabel, grLabelP[1]);
  EXPECT_EQ(Row(groupRel, 4), (std::vector<int>{3, 1, 2, 3}));

  EXPECT_EQ(whichLevelGrCST, 2);
  ASSERT_EQ(nPartCst, 1);
  EXPECT_EQ(whichCstPart, 0);
  EXPECT_STREQ(partCstLabel[0], "tall");
  EXPECT_STREQ(grCstLabelP[0][1], "sml");
  EXPECT_EQ(whichLevelGrCstP[0], 1);
  EXPECT_EQ(Row(groupCstP[0], 3), (std::vector<int>{1, 2, 2}));  // rcst[0] = 3 types
  EXPECT_EQ(nCstGroups, 2);
  EXPECT_EQ(groupCst, groupCstP[0]);

  EXPECT_EQ(Row(relSelect.get(), 4), (std::vector<int>{1, 1, 0, 1}));
  EXPECT_EQ(doDistrib, 0);
  EXPECT_EQ(whichLevelCst, 1);
  EXPECT_EQ(poolCSTopt, 2);
  EXPECT_EQ(clusMethPoolCSTs, 0);
  EXPECT_EQ(SMWSize, 1);
}

class TrackRoundTrip : public TrackFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(TrackRoundTrip, WritingTheReadFileGivesItsBytesBack) {
  const std::string fixture = Fixture(GetParam());
  ReadText(fixture);
  WriteTrack(1);
  EXPECT_EQ(folder_.Read("fixTrk.txt"), fixture);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TrackRoundTrip, ::testing::Values("track_full.txt", "track_no_partitions.txt"));

TEST_F(TrackFile, WithoutPartitionsTheEmptySlotZeroIsInUse) {
  ReadText(Fixture("track_no_partitions.txt"));
  EXPECT_EQ(nPart, 0);
  EXPECT_EQ(nGroups, 0);
  EXPECT_EQ(grLabel, grLabelP[0]);
  EXPECT_EQ(nPartCst, 0);
  EXPECT_EQ(groupCst, groupCstP[0]);
}

TEST_F(TrackFile, ShortFormWrittenAndReadChangesNoOption) {
  WriteTrack(0);
  EXPECT_EQ(folder_.Read("fixTrk.txt"), "fixFormda.txt\n07Jul17\n");
  rese_opt = 4;
  nPart = 0;
  whichHier = "kept.txt";
  whichFormda = "other";
  ReadTrack();
  EXPECT_EQ(whichFormda, "fixFormda.txt");
  EXPECT_EQ(rese_opt, 4);
  EXPECT_EQ(whichHier, "kept.txt");
  ReadText("fixFormda.txt\n07Jul17\n   \n\n");  // white space only after the stamp
  EXPECT_EQ(rese_opt, 4);
}

TEST_F(TrackFile, OtherStampPrintsTheMessageAndReadsNoFurther) {
  rese_opt = 4;
  const std::string text = ReplaceOnce(Fixture("track_full.txt"), "07Jul17", "06Jun06");
  const Raised r = RunExpectingRecovery([&] { ReadText(text); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "\n\aFormda file is compatible, but other files of the session are not compatible with this program "
            "version." +
                std::string(53, ' ') + "\n");
  EXPECT_EQ(rese_opt, 4);
  EXPECT_EQ(nPart, 0);
}

TEST_F(TrackFile, MissingFileIsCodeFour) {
  whichTrack = "absentTrk.txt";
  const Raised r = RunExpectingRecovery([] { ReadTrack(); });
  EXPECT_EQ(r.code, kRecoverFailToOpen);
  EXPECT_EQ(r.err, "\ncan't open absentTrk.txt \n");
}

struct Corruption {
  const char* what;
  std::string from;
  std::string to;
};

// Lines of track_full.txt from the stored partitions on.
const std::string kParts = "2\n1\nwet/dry region \n2 3 \nwet dry \nN S E \n1 2 2 1 \n3 1 2 3 \n0 0 \n2\n";

const Corruption kCorruptions[] = {
    {"11 community partitions", kParts, "11\n1\nwet/dry region \n2 3 \nwet dry \nN S E \n1 2 2 1 \n3 1 2 3 \n0 0 \n2\n"},
    {"community partition in use 10", kParts, "2\n10\nwet/dry region \n2 3 \nwet dry \nN S E \n1 2 2 1 \n3 1 2 3 \n0 0 \n2\n"},
    {"negative partition count", kParts, "-1\n1\nwet/dry region \n2 3 \nwet dry \nN S E \n1 2 2 1 \n3 1 2 3 \n0 0 \n2\n"},
    {"more groups than communities", "2 3 \nwet dry \nN S E \n", "2 5 \nwet dry \nN S E \n"},
    {"membership 0", "1 2 2 1 \n", "1 0 2 1 \n"},
    {"membership beyond the group count", "1 2 2 1 \n", "1 3 2 1 \n"},
    {"5-character group label", "wet dry \n", "wetty dry \n"},
    {"21-character partition name", "wet/dry region", "wet/dry/wet/dry/wet/d region"},
    {"analysis partition 10", "0 0 \n2\n", "0 10 \n2\n"},
    {"level of the type partition 0", "big sml \n1 \n", "big sml \n0 \n"},
    {"level of the type partition beyond the traits", "big sml \n1 \n", "big sml \n4 \n"},
    {"11 type partitions", "2\n1\n0\ntall", "2\n11\n0\ntall"},
    {"type partition in use 10", "2\n1\n0\ntall", "2\n1\n10\ntall"},
    {"more type groups than types of the level", "tall \n2 \nbig sml \n", "tall \n4 \nbig sml a b \n"},
    {"type membership 3 of 2 groups", "1 \n1 2 2 \n", "1 \n1 2 3 \n"},
    {"trait priority 0", "2 1 3 \n", "2 0 3 \n"},
    {"trait priority beyond the traits", "2 1 3 \n", "2 4 3 \n"},
    {"more types than OTUs", "3 2 1 \n3 2 2", "6 2 1 \n3 2 2"},
    {"resemblance option 11", "\n6\n0\n1\n2 1 3", "\n11\n0\n1\n2 1 3"},
    {"fuzzy option 4", "\n3\n1.000000\n", "\n4\n1.000000\n"},
    {"flag 2 (hasHier, the sixth integer)", "NULL\n0\n1\n0\n0\n0\n1\n", "NULL\n0\n1\n0\n0\n0\n2\n"},
    {"window size 0", "2\n0\n1\n", "2\n0\n0\n"},
    {"a word where a number is due", "1 1 0 1 \n", "1 1 x 1 \n"},
    {"file name of 4096 characters", "fixHie.txt", std::string(4096, 'h')},
    {"file that ends early", "3 1 2 3 \n0 0 \n2\n1\n0\ntall \n2 \nbig sml \n1 \n1 2 2 \n1 1 0 1 \n0\n0\n1\n2\n0\n1\n",
     "3 1 2 3 \n"},
};

TEST_F(TrackFile, EachCorruptionIsCodeTwoNamingTheFile) {
  for (const Corruption& c : kCorruptions) {
    SCOPED_TRACE(c.what);
    const std::string text = ReplaceOnce(Fixture("track_full.txt"), c.from, c.to);
    const Raised r = RunExpectingRecovery([&] { ReadText(text); });
    EXPECT_EQ(r.code, kRecoverEndOfFile);
    EXPECT_NE(r.err.find("\nfile fixTrk.txt "), std::string::npos) << r.err;
  }
}

}  // namespace

}  // namespace session_track_file_test
