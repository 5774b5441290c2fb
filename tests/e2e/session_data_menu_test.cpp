// The session-data menu through the real binary: data of another session as
// it is, going back, and the merge of two sessions
// with its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "session/wizard_fixtures.hpp"

namespace e2e_session_data_menu_test {

namespace {

using session_test::ReplaceOnce;

// The menu title with the two newlines printed before it; counting it tells how many times the
// data menu was shown in a run.
const std::string kMenuTitle = "\n\nDATA FOR SESSION";

// Counts occurrences of `what` in `text`, with overlaps, because each search restarts one
// character after the last match: Count("aaaa", "aa") is 3.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A formatted-data file of a session "src" (the merge fixture's first file).
void PlaceSource(const e2e::Session& s, const std::string& name = "src") {
  s.Write(name + "Formda.txt", wizard_test::MergeFirst());
}

TEST(SessionDataMenu, DataOfAnotherSessionAsItIs) {
  e2e::Session s;
  PlaceSource(s);
  // New session "use", option 2 with source "src", option 1 (as it is), then C and X to leave the
  // session and main menus.
  const e2e::RunResult r = s.Run("N\nuse\n2\nsrc\n1\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\nEnter name of the session from which data is to be extracted: "
                       "\nUse file srcFormda.txt:\n   1  as it is \n   2  modified \n   3  return to main menu \n"
                       "Type option no.: \n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("SESSION MENU"), std::string::npos);
  // The track file names the source's formatted-data file; the session gets no formatted-data file
  // of its own, and the source stays unchanged.
  EXPECT_EQ(s.Read("useTrk.txt"), "srcFormda.txt\n07Jul17\n");
  EXPECT_FALSE(s.Exists("useFormda.txt"));
  EXPECT_EQ(s.Read("srcFormda.txt"), wizard_test::MergeFirst());

  // Reopening "use" with O goes straight to the session menu: the data menu is never shown, so the
  // title count is 0.
  const e2e::RunResult again = s.Run("O\nuse\nC\nX\n");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(Count(again.out, kMenuTitle), 0u);
  EXPECT_NE(again.out.find("SESSION MENU"), std::string::npos);
  // A session that uses another's data as it is has no file to offer.
  const e2e::RunResult third = s.Run("N\nthird\n2\nuse\n4\nX\n");
  EXPECT_EQ(third.err, "\ncan't open useFormda.txt \n");
  EXPECT_EQ(Count(third.out, kMenuTitle), 2u);
}

TEST(SessionDataMenu, SourceNamesKeep31Characters) {
  e2e::Session s;
  const std::string name31 = "abcdefghijklmnopqrstuvwxyz01234";
  PlaceSource(s, name31);
  // The typed name is 36 characters long; only its first 31 reach the track file.
  const e2e::RunResult r = s.Run("N\nlong\n2\n" + name31 + "56789\n1\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.Read("longTrk.txt"), name31 + "Formda.txt\n07Jul17\n");
}

TEST(SessionDataMenu, ReturnGoesBack) {
  e2e::Session s;
  PlaceSource(s);
  // Option 3 of the "use file" menu leaves the wizard. The title was printed once, the track file
  // is empty and no session menu follows.
  const e2e::RunResult r = s.Run("N\nw\n2\nsrc\n3\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Count(r.out, kMenuTitle), 1u);
  EXPECT_EQ(s.Read("wTrk.txt"), "");  // 3 went back to the main menu
  EXPECT_EQ(r.out.find("SESSION MENU"), std::string::npos);
}

TEST(SessionDataMenu, ANameThatDoesNotOpenShowsTheMenuAgain) {
  e2e::Session s;
  PlaceSource(s);
  // Three scripts: option 2 with an unknown source; option 3 with an unknown first session; option
  // 3 with a known first session and an unknown second. Each prints one "can't open" error, then
  // the menu again.
  for (const char* script : {"2\nnone\n4\n", "3\nnone\n4\n", "3\nsrc\nnone\n4\n"}) {
    const e2e::RunResult r = s.Run(std::string("N\nw\n") + script + "X\n");
    EXPECT_EQ(r.status, 0) << script;
    EXPECT_EQ(r.err, "\ncan't open noneFormda.txt \n") << script;
    EXPECT_EQ(Count(r.out, kMenuTitle), 2u) << script;
    EXPECT_EQ(s.Read("wTrk.txt"), "") << script;
  }
}

TEST(SessionDataMenu, MergeOfTwoSessions) {
  e2e::Session s;
  s.Write("aFormda.txt", wizard_test::MergeFirst());
  s.Write("bFormda.txt", wizard_test::MergeSecond());
  // Option 3 merges the sessions named "a" and "b" into the new session "m".
  const e2e::RunResult r = s.Run("N\nm\n3\na\nb\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\nEnter names of the sessions from which data is to be merged:\nFirst session name: "
                       "Second session name: "),
            std::string::npos);
  // MaskTimes turns the date-and-time line at the end of the merged file into "<time>", so the
  // comparison does not depend on when the test runs.
  EXPECT_EQ(e2e::MaskTimes(s.Read("mFormda.txt")), wizard_test::MergeExpected() + "<time>\n");
  EXPECT_EQ(s.Read("mTrk.txt"), "mFormda.txt\n07Jul17\n");
  const e2e::RunResult again = s.Run("O\nm\nC\nX\n");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(Count(again.out, kMenuTitle), 0u);
  EXPECT_NE(again.out.find("SESSION MENU"), std::string::npos);
}

TEST(SessionDataMenu, RefusedMergesShowTheMenuAgain) {
  // Each case changes one piece of the second file. Its message must come right after the
  // second-name prompt and right before the menu title, and the merge must leave no file behind.
  for (const wizard_test::MergeRefusal& c : wizard_test::MergeRefusals()) {
    e2e::Session s;
    s.Write("aFormda.txt", wizard_test::MergeFirst());
    s.Write("bFormda.txt", ReplaceOnce(wizard_test::MergeSecond(), c.from, c.to));
    const e2e::RunResult r = s.Run("N\nm\n3\na\nb\n4\nX\n");
    EXPECT_EQ(r.status, 0) << c.to;
    EXPECT_NE(r.out.find("Second session name: " + c.message + kMenuTitle), std::string::npos) << c.to << r.out;
    EXPECT_FALSE(s.Exists("mFormda.txt")) << c.to;
    EXPECT_EQ(s.Read("mTrk.txt"), "") << c.to;
  }
}

TEST(SessionDataMenu, MergeDropsAPhylogenyAndSaysSo) {
  e2e::Session s;
  // Gives only the first session phylogenetic resemblances. The merged file is still the plain
  // expected merge, with no phylogeny.
  s.Write("aFormda.txt", ReplaceOnce(wizard_test::MergeFirst(), "SMW 1\n0\n0\n", "SMW 1\n1\n3\n0\t0.5\t\n0.5\t0\t\n0\n"));
  s.Write("bFormda.txt", wizard_test::MergeSecond());
  const e2e::RunResult r = s.Run("N\nm\n3\na\nb\nC\nX\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nThe merged session has no phylogeny: the phylogenetic resemblances of one session do not "
                       "cover the OTUs of the other.\n"),
            std::string::npos);
  EXPECT_EQ(e2e::MaskTimes(s.Read("mFormda.txt")), wizard_test::MergeExpected() + "<time>\n");
}

TEST(SessionDataMenu, ACorruptSecondFileIsCodeTwoNamingIt) {
  e2e::Session s;
  s.Write("aFormda.txt", wizard_test::MergeFirst());
  // Damaging one value of the second file makes the run end with status 1. The error names
  // bFormda.txt, and neither the merged file nor the track of "m" gets written.
  s.Write("bFormda.txt", ReplaceOnce(wizard_test::MergeSecond(), "2 \nc1\tc3", "x \nc1\tc3"));
  const e2e::RunResult r = s.Run("N\nm\n3\na\nb\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\nfile bFormda.txt \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a");
  EXPECT_FALSE(s.Exists("mFormda.txt"));
  EXPECT_EQ(s.Read("mTrk.txt"), "");
}

}  // namespace

}  // namespace e2e_session_data_menu_test
