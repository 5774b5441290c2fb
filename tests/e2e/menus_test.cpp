// The start-up, main menu and session loop, driven through the real binary.
// Every expected text is spelled out here, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "e2e/run_binary.hpp"
#include "session/session_files_helpers.hpp"

namespace e2e_menus_test {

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

// A menu header: the title in 47 columns, the session name right-aligned in
// 23, a rule.
std::string Header(const std::string& title, const std::string& session) {
  return "\n\n" + title + std::string(47 - title.size(), ' ') + std::string(23 - session.size(), ' ') + session +
         "\n" + kRule + "\n";
}

// A menu: the header, the options and the prompt.
std::string MenuWith(const std::string& title, const std::string& session, const std::string& options) {
  return Header(title, session) + "Options:\n" + options + "Type option: ";
}

std::string SessionMenu(const std::string& session) {
  return MenuWith("SESSION MENU", session,
                  "   V  analysis of community structures\n"
                  "   S  set preferences\n"
                  "   C  return to main menu \n");
}

// The preferences dialog, from the main menu (no session named yet: a blank
// name) or from a session menu; its last line says "main menu" either way.
std::string PreferencesMenu(const std::string& session) {
  return Header("PREFERENCES", session) +
         "Set preferences of: \n"
         "   F  output files \n"
         "   G  Gower index\n"
         "   R  Rao entropy\n"
         "   B  Beals smoothing\n"
         "   O  PCA regression\n"
         "   T  permutaton tests based on Mantel correlations\n"
         "   V  permutations of OTUs with missing trait values\n"
         "   C  return to main menu \n"
         "Type option: ";
}

// VELDRA.prf with every default, as e2e::MaskTimes shows it.
const std::string kDefaultPreferenceFile = session_test::kDefaultPreferenceLines + "<time>\n";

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

TEST(MainMenu, RefusalShowsTheLoweredLineOncePerLine) {
  e2e::Session s;
  const auto r = s.Run("MP x\nPX\nX\n");  // a refused line is refused as a whole
  EXPECT_EQ(r.out, kBanner + kMainMenu + "\a\a" + "\n\n");
  EXPECT_EQ(r.err,
            "\nIncorrect input = mp x. Reenter.\nAccepted input: N O S A X\n"
            "\nIncorrect input = px. Reenter.\nAccepted input: N O S A X\n");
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

// A (still a placeholder) and S (the preferences dialog, left at once with C;
// both letters in lower case at the dialog) come back to the main menu. Only
// leaving the dialog writes the preference file.
TEST(MainMenu, LettersThatReturnToTheMainMenu) {
  struct Case {
    const char* script;
    std::string shown;
    bool writesPreferences;
  };
  // M, not listed in the preferences menu, is accepted and shows it again.
  for (const Case& c : {Case{"s\nc\nX\n", PreferencesMenu(""), true},
                        Case{"S\nM\nC\nX\n", PreferencesMenu("") + PreferencesMenu(""), true}}) {
    e2e::Session s;
    const auto r = s.Run(c.script);
    EXPECT_EQ(r.out, kBanner + kMainMenu + "\n\n" + c.shown + kMainMenu + "\n\n") << c.script;
    EXPECT_EQ(r.err, "") << c.script;
    EXPECT_EQ(r.status, 0) << c.script;
    if (c.writesPreferences) {
      EXPECT_EQ(e2e::MaskTimes(s.Read("VELDRA.prf")), kDefaultPreferenceFile);
    } else {
      EXPECT_FALSE(s.Exists("VELDRA.prf")) << c.script;
    }
  }
}

// The session-data menu; its answer 4 returns to the main menu.
std::string SessionDataMenu(const std::string& session) {
  return std::string("\n\nDATA FOR SESSION").append(47 - 16, ' ').append(23 - session.size(), ' ') + session + "\n" +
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

// A session whose track file (the full fixture) names its formatted-data file
// (a fixture as well): <name>Trk.txt and <name>Formda.txt.
std::string PlaceSession(const e2e::Session& s, const std::string& name) {
  const std::string track = session_test::ReplaceOnce(session_test::Fixture("track_full.txt"), "fixFormda.txt\n",
                                                      name + "Formda.txt\n");
  s.Write(name + "Formda.txt", session_test::Fixture("current_full.txt"));
  s.Write(name + "Trk.txt", track);
  return track;
}

TEST(OldSession, EmptyTrackFileOffersTheSessionDataMenu) {
  e2e::Session s;
  s.Write("bazTrk.txt", " \n\t\n");
  const auto r = s.Run("O\nbaz\n4\nX\n");
  EXPECT_EQ(r.out, kBanner + kMainMenu + "\n\nEnter session name: " + SessionDataMenu("baz") + kMainMenu + "\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.Read("bazTrk.txt"), " \n\t\n");
}

TEST(OldSession, SessionAndCommunityMenus) {
  e2e::Session s;
  const std::string track = PlaceSession(s, "foo");
  const auto r = s.Run("O\nfoo\nV\nC\nC\nX\n");
  const std::string expected = kBanner + kMainMenu + "\n\nEnter session name: " +  //
                               SessionMenu("foo") + "\n\n" +                         // V
                               CommunityMenu("foo") + "\n" +                         // C
                               SessionMenu("foo") + "\n\n" +                         // C
                               kMainMenu + "\n\n";                                   // X
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.Read("fooTrk.txt"), track);
  EXPECT_EQ(s.Read("fooFormda.txt"), session_test::Fixture("current_full.txt"));
}

TEST(OldSession, PreferencesFromTheSessionMenuAndASecondSession) {
  e2e::Session s;
  const std::string longName = "abcdefghijklmnopqrstu";
  PlaceSession(s, "foo");
  PlaceSession(s, longName);
  const auto r = s.Run("O\nfoo\nS\nc\nc\nO\nabcdefghijklmnopqrstuvwxy\nv\nc\nc\nx\n");
  const std::string expected = kBanner + kMainMenu + "\n\nEnter session name: " +  //
                               SessionMenu("foo") + "\n\n" +                         // S
                               PreferencesMenu("foo") +                              // C
                               SessionMenu("foo") + "\n\n" +                         // C
                               kMainMenu + "\n\nEnter session name: " +              // O
                               SessionMenu(longName) + "\n\n" +                      // V
                               CommunityMenu(longName) + "\n" +                      // C
                               SessionMenu(longName) + "\n\n" +                      // C
                               kMainMenu + "\n\n";                                   // X
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::MaskTimes(s.Read("VELDRA.prf")), kDefaultPreferenceFile);
}

TEST(OldSession, EndOfInputInsideASession) {
  e2e::Session s;
  PlaceSession(s, "foo");
  const auto r = s.Run("O\nfoo\nV\n");
  EXPECT_EQ(r.out, kBanner + kMainMenu + "\n\nEnter session name: " + SessionMenu("foo") + "\n\n" +
                       CommunityMenu("foo"));
  EXPECT_EQ(r.err, kEndOfInput);
  EXPECT_EQ(r.status, 1);
}


// The names of the files in the session's folder.
std::set<std::string> FilesIn(const e2e::Session& s) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(s.dir())) names.insert(entry.path().filename());
  return names;
}

// A word typed where one letter is asked (a menu, the preferences menu, a
// y/n question) is refused as a whole: the run is the one without it plus
// the bell after that prompt and the refusal, the same files are written and
// VELDRA.prf is the same (its time line aside); none of its letters answers
// a later question.
TEST(LetterPrompts, AWordIsRefusedAsAWholeAndReachesNoLaterQuestion) {
  struct Prompt {
    const char* name;
    std::string before;  // the answers up to the prompt
    std::string after;   // the answers from the prompt on
    std::string marker;  // the prompt's text
    int occurrence;      // the how-manieth time the run prints it
    std::string accepted;
  };
  const Prompt kPrompts[] = {
      {"main menu", "", "S\nV\ny\nC\nX\n", "Type option: ", 1, "N O S A X"},
      {"preferences menu", "S\n", "V\ny\nC\nX\n", "Type option: ", 2, "F G R B O M C T V"},
      {"y/n question of V", "S\nV\n", "y\nC\nX\n", "(default is no: within patterns)? y/n ", 1, "y n"},
  };
  const struct {
    const char* typed;
    const char* shown;
  } kWords[] = {{"no", "no"}, {"yes", "yes"}, {"New", "new"}, {"y n", "y n"}};
  for (const Prompt& p : kPrompts) {
    e2e::Session clean;
    const auto expected = clean.Run(p.before + p.after);
    ASSERT_EQ(expected.status, 0) << p.name;
    ASSERT_EQ(expected.err, "") << p.name;
    std::size_t at = 0;
    for (int k = 0; k < p.occurrence; ++k) {
      at = expected.out.find(p.marker, k == 0 ? 0 : at + 1);
      ASSERT_NE(at, std::string::npos) << p.name;
    }
    std::string out = expected.out;
    out.insert(at + p.marker.size(), "\a");
    for (const auto& w : kWords) {
      SCOPED_TRACE(std::string(p.name) + ": " + w.typed);
      e2e::Session s;
      const auto r = s.Run(p.before + w.typed + "\n" + p.after);
      EXPECT_EQ(r.out, out);
      EXPECT_EQ(r.err, "\nIncorrect input = " + std::string(w.shown) + ". Reenter.\nAccepted input: " + p.accepted +
                           "\n");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(FilesIn(s), FilesIn(clean));
      EXPECT_EQ(e2e::MaskTimes(s.Read("VELDRA.prf")), e2e::MaskTimes(clean.Read("VELDRA.prf")));
    }
  }
}

}  // namespace

}  // namespace e2e_menus_test
