/*
 * These tests check the 70-column menu header and the session loop IFSession on scripted answers.
 * Leaving the session, whether by C or by a recovery code, resets the report name to "NULL" and
 * clears the result flags. A blank track file returns before loading or resetting anything, and a
 * missing track file gives kRecoverFailToOpen. The session files live in a temporary
 * SessionFolder, and the session name is set in SetUp and cleared in TearDown.
 */
#include "ui/menus.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/test_streams.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "ui/menu_header.hpp"
#include "ui/recovery_point.hpp"

namespace ui_menus_test {

namespace {

const std::string kRule(70, '-');

TEST(Menu, HeaderPadsTitleAndRightAlignsTheSessionName) {
  TextInput keyboard("");
  ConsoleOn console(keyboard);
  sessionShortName.clear();
  // The title fills 14 + 56 columns. With a 21-character name the padding is 47-32+2 = 17, so 32 +
  // 17 + 21 = 70 columns and the name ends at the right edge.
  Menu("SET MACRO MODE");
  sessionShortName = "abcdefghijklmnopqrstu";
  Menu("ANALYSIS OF COMMUNITY STRUCTURES");
  sessionShortName.clear();
  EXPECT_EQ(console.Prompts(), "\n\nSET MACRO MODE" + std::string(47 - 14 + 23, ' ') + "\n" + kRule + "\n" +
                                   "\n\nANALYSIS OF COMMUNITY STRUCTURES" + std::string(47 - 32 + 2, ' ') +
                                   "abcdefghijklmnopqrstu\n" + kRule + "\n");
}

// What leaving a session resets: the report name and the result flags.
void MarkSessionResults() {
  // Sets values that differ from the reset state, so SessionResultsReset can tell whether leaving
  // actually reset them.
  whichPrinda = "fooPrinda.txt";
  hasHier = 1;
  nPart = 3;
}
bool SessionResultsReset() { return whichPrinda == "NULL" && hasHier == 0 && nPart == 0; }

// The session "foo" in a temporary folder, its formatted data from a fixture.
class SessionLoop : public testing::Test {
 protected:
  void SetUp() override {
    sessionShortName = "foo";
    SetSessionName("foo");
    // IFSession reads the track file named here, and the track in turn names fooFormda.txt.
    whichTrack = "fooTrk.txt";
  }
  void TearDown() override { sessionShortName.clear(); }
  // fooFormda.txt and a track file naming it.
  void PlaceSession(const std::string& track) const {
    folder_.Write("fooFormda.txt", session_test::Fixture("current_full.txt"));
    folder_.Write("fooTrk.txt", track);
  }
  // The full track fixture, pointed at fooFormda.txt.
  static std::string FullTrack() {
    // The fixture names fixFormda.txt, so the name is swapped to match the file written by
    // PlaceSession.
    return session_test::ReplaceOnce(session_test::Fixture("track_full.txt"), "fixFormda.txt\n", "fooFormda.txt\n");
  }
  // IFSession on `typed`; the recovery code that ended it, if any.
  std::optional<int> RunSession(const std::string& typed, std::string* prompts = nullptr) {
    TextInput keyboard(typed, "input");
    ConsoleOn console(keyboard);
    CapturedStd std;
    // An empty optional means IFSession returned normally. Otherwise it holds the recovery code
    // that ended it.
    const std::optional<int> code = RecoveryCodeOf([] { IFSession(); });
    std.Stop();
    if (prompts) *prompts = console.Prompts();
    return code;
  }
  session_test::SessionFolder folder_;
};

TEST_F(SessionLoop, LeavingWithCReleasesTheSession) {
  PlaceSession(FullTrack());
  MarkSessionResults();
  EXPECT_EQ(RunSession("V\nC\nC\n"), std::nullopt);
  EXPECT_EQ(whichFormda, "fooFormda.txt");
  EXPECT_EQ(optmain1, 'C');
  EXPECT_EQ(optmain, 'C');
  EXPECT_TRUE(SessionResultsReset());
}

TEST_F(SessionLoop, ARecoveryCodeInsideTheSessionLeavesIt) {
  PlaceSession("  fooFormda.txt\t07Jul17 \n");  // the short form: the name and the stamp
  MarkSessionResults();
  // The script ends after H, so the next read hits end of input. The session is still left and its
  // results reset.
  EXPECT_EQ(RunSession("V\nH\n"), kRecoverEndOfFile);
  EXPECT_EQ(whichFormda, "fooFormda.txt");
  EXPECT_EQ(optmain, 'H');
  EXPECT_TRUE(SessionResultsReset());
}

TEST_F(SessionLoop, EmptyTrackFileReturnsWithoutLoadingOrReleasing) {
  folder_.Write("fooTrk.txt", "\n \t\n");
  MarkSessionResults();
  std::string prompts;
  // Only the DATA FOR SESSION menu is shown. whichFormda stays "NULL" and the marked results stay
  // as they were.
  EXPECT_EQ(RunSession("4\n", &prompts), std::nullopt);
  EXPECT_NE(prompts.find("DATA FOR SESSION"), std::string::npos);
  EXPECT_EQ(whichFormda, "NULL");
  EXPECT_FALSE(SessionResultsReset());
}

TEST_F(SessionLoop, TrackFileGoneIsCodeFour) {
  // No track file is written, so opening it fails with kRecoverFailToOpen.
  EXPECT_EQ(RunSession("V\n"), kRecoverFailToOpen);
}

TEST_F(SessionLoop, StructuresFileNamedWhenKept) {
  PlaceSession("fooFormda.txt\n07Jul17\n");
  saveStruct = 'y';
  EXPECT_EQ(RunSession("C\n"), std::nullopt);
  // With saveStruct 'y' the structures file is named from the session name plus "Str.txt".
  EXPECT_EQ(whichStructures, "fooStr.txt");
}

}  // namespace

}  // namespace ui_menus_test
