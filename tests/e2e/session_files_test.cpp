// The session files through the menus: attaching an old session loads its
// formatted data and track, the failures end at the recovery point, and the
// preferences dialog of the main menu writes VELDRA.prf, which start-up reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "e2e/run_binary.hpp"
#include "session/session_files_helpers.hpp"

namespace e2e_session_files_test {

namespace {

using session_test::Fixture;
using session_test::kDefaultPreferenceLines;
using session_test::ReplaceOnce;

std::string PreferenceLines(const e2e::Session& s) {
  return session_test::WithoutLastLine(s.Read("VELDRA.prf"));
}

// A session "fix" whose track file names fixFormda.txt.
void PlaceSession(const e2e::Session& s, const std::string& formda, const std::string& track) {
  s.Write("fixFormda.txt", formda);
  s.Write("fixTrk.txt", track);
}

TEST(E2ESessionFiles, AttachedSessionLoadsAndShowsItsMenus) {
  e2e::Session s;
  PlaceSession(s, Fixture("current_full.txt"), Fixture("track_full.txt"));
  const e2e::RunResult r = s.Run("O\nfix\nV\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::size_t session = r.out.find("SESSION MENU");
  ASSERT_NE(session, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ANALYSIS OF COMMUNITY STRUCTURES", session), std::string::npos);
  EXPECT_EQ(s.Read("fixFormda.txt"), Fixture("current_full.txt"));  // loading changes no file
  EXPECT_EQ(s.Read("fixTrk.txt"), Fixture("track_full.txt"));
}

TEST(E2ESessionFiles, MissingFormattedDataFileIsCodeFour) {
  e2e::Session s;
  s.Write("fixTrk.txt", "absentFormda.txt\n07Jul17\n");
  const e2e::RunResult r = s.Run("O\nfix\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\ncan't open absentFormda.txt \n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nFAIL TO OPEN FILE !!!\n\nQuit and restart VELDRA.\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("SESSION MENU"), std::string::npos);
}

TEST(E2ESessionFiles, CorruptFormattedDataFileIsCodeTwo) {
  e2e::Session s;
  PlaceSession(s, ReplaceOnce(Fixture("current_full.txt"), "SMW 1\n1\n3\n", "SMW 1\n1\n7\n"),
               Fixture("track_full.txt"));
  const e2e::RunResult r = s.Run("O\nfix\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\nfile fixFormda.txt "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nEND OF FILE !!!\n\nQuit and restart VELDRA.\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("SESSION MENU"), std::string::npos);
}

// A damaged 0/1 map is refused with the file, the line and the character:
// the run ends as code 2 does (status 1), without "END OF FILE !!!" (the
// file did not end) nor the file named a second time.
TEST(E2ESessionFiles, ADamagedMapEndsWithItsOwnMessage) {
  e2e::Session s;
  const std::string damaged = ReplaceOnce(Fixture("current_full.txt"), "1111\n1001\n", "1111\n1x001\n");
  const std::size_t at = damaged.find("1x001");
  const auto line = std::count(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
  PlaceSession(s, damaged, Fixture("track_full.txt"));
  const e2e::RunResult r = s.Run("O\nfix\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\nFile fixFormda.txt, line " + std::to_string(line) +
                       ": \"x\" is not one of 0 1.\n\nQuit and restart VELDRA.\n\a");
  EXPECT_EQ(r.out.find("SESSION MENU"), std::string::npos);
  EXPECT_EQ(s.Read("fixFormda.txt"), damaged);
}

TEST(E2ESessionFiles, TrackOfAnotherVersionPrintsTheMessageThenTheSessionMenu) {
  e2e::Session s;
  PlaceSession(s, Fixture("current_full.txt"), ReplaceOnce(Fixture("track_full.txt"), "07Jul17", "06Jun06"));
  const e2e::RunResult r = s.Run("O\nfix\nC\nX\n");
  EXPECT_EQ(r.status, 0);
  const std::size_t message = r.out.find(
      "\n\aFormda file is compatible, but other files of the session are not compatible with this program version." +
      std::string(53, ' ') + "\n");
  ASSERT_NE(message, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SESSION MENU", message), std::string::npos);
}

TEST(E2ESessionFiles, PreferencesSetFromTheMainMenuAreWrittenAndReadBack) {
  e2e::Session s;
  e2e::RunResult r = s.Run("S\nT\nn\nC\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(PreferenceLines(s), ReplaceOnce(kDefaultPreferenceLines, "\n2\n1\n0\n", "\n2\n0\n0\n"));
  // The next run reads line 24 back and writes it again.
  r = s.Run("S\nC\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(PreferenceLines(s), ReplaceOnce(kDefaultPreferenceLines, "\n2\n1\n0\n", "\n2\n0\n0\n"));
}

TEST(E2ESessionFiles, TruncatedPreferenceFileIsReportedBeforeTheFirstMenu) {
  e2e::Session s;
  s.Write("VELDRA.prf", "18Nov2016\n0\n0.000000\n");
  const e2e::RunResult r = s.Run("\n");
  EXPECT_EQ(r.status, 1);  // the input ends at the main menu
  EXPECT_EQ(r.err.find("VELDRA.prf: line 4 (scatterVSize) holds no value; the default preferences are used.\n"), 0u)
      << r.err;
  EXPECT_NE(r.out.find("Main menu:"), std::string::npos) << r.out;
  EXPECT_EQ(s.Read("VELDRA.prf"), "18Nov2016\n0\n0.000000\n");
}

TEST(E2ESessionFiles, SignificantDigitsRefuseEighteen) {
  e2e::Session s;
  const e2e::RunResult r = s.Run("S\nF\n18\n7\nn\nC\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("\nIncorrect input = 18. Reenter.\nAccepted input: 0 to 17\n"), std::string::npos) << r.err;
  EXPECT_EQ(PreferenceLines(s), ReplaceOnce(kDefaultPreferenceLines, "\n6\n2147483647\n", "\n7\n2147483647\n"));
}

// A session of one OTU: H stops before the statistics and rewrites the track
// file in full, with the OTU group counts of every level within the one OTU,
// so that the session opens again (and opening it changes no file).
TEST(E2ESessionFiles, ASessionOfOneOtuOpensAgainAfterH) {
  e2e::Session s;
  s.Write("B.txt", "7.1125 13.4699\nt1 t2\n");
  s.Write("W.txt", "1 0 1 1 0 4\nc1 c2 c3 c4 c5 c6\n");
  s.Write("E.txt", "1.22041\n1.30583\n0.66531\n1.13174\n1.0154\n-0.46718\n");
  // The wizard: 1 OTU, 2 quantitative traits, 6 communities as columns, one
  // quantitative variable.
  e2e::RunResult r = s.Run(
      "N\nf\n1\nB.txt\n0\nW.txt\n0\n1\nE.txt\n1\n2\n2\n2\nk\n3 3\ny\n0\n6\n2\n2\n1\n1\n2\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(s.Read("fTrk.txt"), "fFormda.txt\n07Jul17\n");
  // H: the OTU its own type, crisp, 20 iterations, Mantel, all traits.
  r = s.Run("O\nf\nV\nH\nk\n1\n0\n20\n0\n2\n12345\n1\n6\n1\nn\nn\n\nC\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nThere is only one OTU: no type composition and no statistic are computed"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n\nResults on file fPrinda.txt\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("END OF FILE"), std::string::npos) << r.out;
  const std::string track = s.Read("fTrk.txt");
  // Rows 46 to 48: nchor, rcst and nGrPoly of the two traits.
  EXPECT_NE(track.find("\n1 2 \n1 1 \n1 1 \n"), std::string::npos) << track;
  r = s.Run("O\nf\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("END OF FILE"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SESSION MENU"), std::string::npos) << r.out;
  EXPECT_EQ(s.Read("fTrk.txt"), track);
}

}  // namespace

}  // namespace e2e_session_files_test
