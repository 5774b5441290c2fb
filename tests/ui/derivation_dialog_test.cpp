// The derivation dialogue's reading of the other session's track: whatever
// way the reading ends, this session's track and formatted-data names are
// its own again.
#include "ui/derivation_dialog.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/recovery.hpp"
#include "common/temp_folder.hpp"
#include "ui/fixture_f_session.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"

namespace {

TEST(DerivationDialog, AFailedTrackOfTheOtherSessionLeavesTheFileNamesAsTheyWere) {
  session_test::SessionFolder folder;
  test_common::WriteWholeFile("OFormda.txt", fixture_f::FormdaText());
  // The track names another file, carries the right stamp, and ends early.
  test_common::WriteWholeFile("OTrk.txt", "Elsewhere.txt \n07Jul17 \nONRe.txt \n");
  SetSessionName("A");
  tempSession = "O";
  whichFormda = "OFormda.txt";
  whichTrack = "ATrk.txt";
  const session_test::Raised raised = session_test::RunExpectingRecovery([] { PickSomeFormda(); });
  EXPECT_NE(raised.code, 0);
  EXPECT_EQ(whichTrack, "ATrk.txt");
  EXPECT_EQ(whichFormda, "OFormda.txt");
}

}  // namespace
