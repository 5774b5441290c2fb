// The start-up, main menu and session loop, driven through the real binary.
// Every expected text is spelled out here, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_binary.hpp"

namespace {

const std::string kRule(70, '-');
const std::string kVersion = "CHARACTER-BASED COMMUNITY ANALYSIS                    VELDRA v.2.11.08";
const std::string kBanner = kRule + "\n" + kVersion + "\n\n" + kRule + "\n";
const std::string kMainMenu = "\n\n\n\n" + kVersion + "\n" + kRule + "\n" +
                              "Main menu:\n"
                              "   N  start new session\n"
                              "   O  attach to old session\n"
                              "   S  set preferences\n"
                              "   X  exit \n" +
                              kRule + "\n" + "Type option: ";
const std::string kEndOfInput = "\nfile input \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a";

std::string NotAvailable(const std::string& what) { return "\n" + what + " is not available in this build yet.\n"; }

// A menu: the title in 47 columns, the session name right-aligned in 23, a
// rule, the options and the prompt.
std::string MenuWith(const std::string& title, const std::string& session, const std::string& options) {
  return "\n\n" + title + std::string(47 - title.size(), ' ') + std::string(23 - session.size(), ' ') + session +
         "\n" + kRule + "\n" + "Options:\n" + options + "Type option: ";
}

std::string SessionMenu(const std::string& session) {
  return MenuWith("SESSION MENU", session,
                  "   V  analysis of community structures\n"
                  "   S  set preferences\n"
                  "   C  return to main menu \n");
}

std::string CommunityMenu(const std::string& session) {
  return MenuWith("ANALYSIS OF COMMUNITY STRUCTURES", session,
                  "   H  functional analysis \n"
                  "   K  ranking traits (find optimal trait subset) \n"
                  "   C  return to session menu \n");
}

TEST(MainMenu, BannerMenuAndExit) {
  for (const char* script : {"X\n", "x\n"}) {
    e2e::Session s;
    const auto r = s.Run(script);
    EXPECT_EQ(r.out, kBanner + kMainMenu + "\n\n") << script;
    EXPECT_EQ(r.err, "") << script;
    EXPECT_EQ(r.status, 0) << script;
  }
}

TEST(MainMenu, RefusedLetterIsReadAgainWithoutASecondMenu) {
  e2e::Session s;
  const auto r = s.Run("m\nX\n");
  EXPECT_EQ(r.out, kBanner + kMainMenu + "\a" + "\n\n");
  EXPECT_EQ(r.err, "\nIncorrect input = m. Reenter.\nAccepted input: N O S A X\n");
  EXPECT_EQ(r.status, 0);
}

TEST(MainMenu, RefusalShowsTheLoweredLetterOncePerCharacter) {
  e2e::Session s;
  const auto r = s.Run("MP x\n");
  EXPECT_EQ(r.out, kBanner + kMainMenu + "\a\a" + "\n\n");
  EXPECT_EQ(r.err,
            "\nIncorrect input = m. Reenter.\nAccepted input: N O S A X\n"
            "\nIncorrect input = p. Reenter.\nAccepted input: N O S A X\n");
  EXPECT_EQ(r.status, 0);
}

TEST(MainMenu, EndOfInputEndsWithCodeTwo) {
  e2e::Session s;
  const auto r = s.Run("");
  EXPECT_EQ(r.out, kBanner + kMainMenu);
  EXPECT_EQ(r.err, kEndOfInput);
  EXPECT_EQ(r.status, 1);
}

TEST(MainMenu, EndOfInputAtTheSessionName) {
  e2e::Session s;
  const auto r = s.Run("N\n");
  // The failed read rings the bell on stdout before code 2.
  EXPECT_EQ(r.out, kBanner + kMainMenu + "\n\nEnter session name: \a");
  EXPECT_EQ(r.err, kEndOfInput);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(s.Exists("Trk.txt"));
}

TEST(MainMenu, PlaceholdersOfTheMainMenu) {
  struct Case {
    const char* letter;
    const char* what;
  };
  for (const Case& c : {Case{"A", "The community assembly simulator"}, Case{"s", "The preferences dialog"}}) {
    e2e::Session s;
    const auto r = s.Run(std::string(c.letter) + "\nX\n");
    EXPECT_EQ(r.out, kBanner + kMainMenu + "\n\n" + NotAvailable(c.what) + kMainMenu + "\n\n") << c.letter;
    EXPECT_EQ(r.err, "") << c.letter;
    EXPECT_EQ(r.status, 0) << c.letter;
  }
}

// The session-data menu; its answer 4 returns to the main menu.
std::string SessionDataMenu(const std::string& session) {
  return "\n\nDATA FOR SESSION" + std::string(47 - 16, ' ') + std::string(23 - session.size(), ' ') + session + "\n" +
         kRule + "\n" +
         "Options:\n   1  format raw data \n   2  use formatted data from another session\n"
         "   3  merge formatted data from two sessions\n   4  return to main menu \nType option no.: ";
}

TEST(NewSession, CreatesAnEmptyTrackFileAndOffersTheSessionDataMenu) {
  e2e::Session s;
  const auto r = s.Run("N\nfoo\n4\nX\n");
  EXPECT_EQ(r.out, kBanner + kMainMenu + "\n\nEnter session name: " + SessionDataMenu("foo") + kMainMenu + "\n\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(s.Exists("fooTrk.txt"));
  EXPECT_EQ(s.Read("fooTrk.txt"), "");
}

TEST(NewSession, EmptiesAnExistingTrackFile) {
  e2e::Session s;
  s.Write("fooTrk.txt", "fooFormda.txt\n07Jul17\n1 2 3\n");
  const auto r = s.Run("n\nfoo\n4\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.Read("fooTrk.txt"), "");
  EXPECT_NE(r.out.find(SessionDataMenu("foo")), std::string::npos);
}

TEST(NewSession, LongNameIsCutTo21Characters) {
  e2e::Session s;
  const auto r = s.Run("N\nabcdefghijklmnopqrstuvwxy\n4\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(s.Exists("abcdefghijklmnopqrstuTrk.txt"));
  EXPECT_FALSE(s.Exists("abcdefghijklmnopqrstuvwxyTrk.txt"));
}

TEST(OldSession, MissingTrackFileShowsTheMainMenuAgain) {
  e2e::Session s;
  const auto r = s.Run("O\nbar\nX\n");
  EXPECT_EQ(r.out, kBanner + kMainMenu + "\n\nEnter session name: " + "\a" + kMainMenu + "\n\n");
  EXPECT_EQ(r.err, "\ncan't open barTrk.txt \n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(s.Exists("barTrk.txt"));
}

TEST(OldSession, EmptyTrackFileOffersTheSessionDataMenu) {
  e2e::Session s;
  s.Write("bazTrk.txt", " \n\t\n");
  const auto r = s.Run("O\nbaz\n4\nX\n");
  EXPECT_EQ(r.out, kBanner + kMainMenu + "\n\nEnter session name: " + SessionDataMenu("baz") + kMainMenu + "\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.Read("bazTrk.txt"), " \n\t\n");
}

// The session loads nothing yet: a track file holding one word is enough.
TEST(OldSession, SessionAndCommunityMenus) {
  e2e::Session s;
  s.Write("fooTrk.txt", "fooFormda.txt\n");
  const auto r = s.Run("O\nfoo\nV\nH\nK\nC\nC\nX\n");
  const std::string expected = kBanner + kMainMenu + "\n\nEnter session name: " +  //
                               SessionMenu("foo") + "\n\n" +                         // V
                               CommunityMenu("foo") + "\n" +                         // H
                               NotAvailable("Functional analysis") +                 //
                               CommunityMenu("foo") + "\n" +                         // K
                               NotAvailable("Ranking traits") +                      //
                               CommunityMenu("foo") + "\n" +                         // C
                               SessionMenu("foo") + "\n\n" +                         // C
                               kMainMenu + "\n\n";                                   // X
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.Read("fooTrk.txt"), "fooFormda.txt\n");
}

TEST(OldSession, PreferencesFromTheSessionMenuAndASecondSession) {
  e2e::Session s;
  s.Write("fooTrk.txt", "fooFormda.txt\n");
  s.Write("abcdefghijklmnopqrstuTrk.txt", "x\n");
  const auto r = s.Run("O\nfoo\nS\nc\nO\nabcdefghijklmnopqrstuvwxy\nv\nc\nc\nx\n");
  const std::string longName = "abcdefghijklmnopqrstu";
  const std::string expected = kBanner + kMainMenu + "\n\nEnter session name: " +  //
                               SessionMenu("foo") + "\n\n" +                         // S
                               NotAvailable("The preferences dialog") +              //
                               SessionMenu("foo") + "\n\n" +                         // C
                               kMainMenu + "\n\nEnter session name: " +              // O
                               SessionMenu(longName) + "\n\n" +                      // V
                               CommunityMenu(longName) + "\n" +                      // C
                               SessionMenu(longName) + "\n\n" +                      // C
                               kMainMenu + "\n\n";                                   // X
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(OldSession, EndOfInputInsideASession) {
  e2e::Session s;
  s.Write("fooTrk.txt", "fooFormda.txt\n");
  const auto r = s.Run("O\nfoo\nV\n");
  EXPECT_EQ(r.out, kBanner + kMainMenu + "\n\nEnter session name: " + SessionMenu("foo") + "\n\n" +
                       CommunityMenu("foo"));
  EXPECT_EQ(r.err, kEndOfInput);
  EXPECT_EQ(r.status, 1);
}

}  // namespace
