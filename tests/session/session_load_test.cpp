// Loading a session from its two files, and the reload that puts back the
// data and options on disk after an analysis has changed them.
#include <gtest/gtest.h>

#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "session/session_load.hpp"

namespace session_session_load_test {

using namespace session_test;

namespace {

class SessionLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("fixFormda.txt", Fixture("current_full.txt"));
    folder_.Write("fixTrk.txt", Fixture("track_full.txt"));
    whichTrack = "fixTrk.txt";
    whichFormda = "fixFormda.txt";
  }
  SessionFolder folder_;
};

TEST_F(SessionLoad, LoadsTheDataAndThenTheTrack) {
  LoadSessionFiles();
  EXPECT_EQ(cadat[0][2], 2.5f);
  EXPECT_EQ(rese_opt, 6);
  EXPECT_EQ(nGroups, 3);
  EXPECT_EQ(dirtyOrig, 0);
}

TEST_F(SessionLoad, ReloadRestoresWhatAnAnalysisChanged) {
  LoadSessionFiles();
  // An analysis changes the arrays and an option, and marks the session.
  cadat[0][2] = 42.0f;
  rese_opt = 1;
  groupRel[0] = 2;
  dirtyOrig = 1;
  EXPECT_TRUE(ReloadSessionIfDirty());
  EXPECT_EQ(cadat[0][2], 2.5f);
  EXPECT_EQ(rese_opt, 6);
  EXPECT_EQ(groupRel[0], 3);
  EXPECT_EQ(dirtyOrig, 0);
}

TEST_F(SessionLoad, NoReloadWhenNothingChangedTheSession) {
  LoadSessionFiles();
  cadat[0][2] = 42.0f;
  EXPECT_FALSE(ReloadSessionIfDirty());
  EXPECT_EQ(cadat[0][2], 42.0f);
}

}  // namespace

}  // namespace session_session_load_test
