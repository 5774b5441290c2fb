// Bad input at start-up and at the console, through the real binary: one
// table per reader, each row the input, what the program says, the exit
// status and the files that must stay as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "e2e/run_binary.hpp"
#include "session/session_files_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using session_test::Fixture;
using session_test::kDefaultPreferenceLines;
using session_test::ReplaceOnce;
using session_test::WithoutLastLine;

const std::string kMainMenuLine = "Main menu:\n";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---- the preference file ----------------------------------------------------

// A damaged VELDRA.prf: one line names the file and the value, the main menu
// appears, the file stays as it was; S then writes a good one.
TEST(BadPreferenceFile, IsReportedOnceAndTheMainMenuAppears) {
  const std::string kUsed = "; the default preferences are used.\n";
  const std::string junk(1 << 20, 'j');
  struct Row {
    const char* what;
    std::string text;  // a folder when null below
    bool folder;
    std::string err;
  };
  const Row kRows[] = {
      {"empty", "", false, "VELDRA.prf: line 1 holds no stamp" + kUsed},
      {"truncated", "18Nov2016\n0\n0.000000\n", false, "VELDRA.prf: line 4 (scatterVSize) holds no value" + kUsed},
      {"sDigits 100", ReplaceOnce(kDefaultPreferenceLines, "\n6\n2147483647\n", "\n100\n2147483647\n"), false,
       "VELDRA.prf: line 13 (sDigits) holds \"100\", not a valid value" + kUsed},
      {"sDigits 2147483648", ReplaceOnce(kDefaultPreferenceLines, "\n6\n2147483647\n", "\n2147483648\n2147483647\n"),
       false, "VELDRA.prf: line 13 (sDigits) holds \"2147483648\", not a valid value" + kUsed},
      {"a 1 MB line", ReplaceOnce(kDefaultPreferenceLines, "\n2147483647\n", "\n" + junk + "\n"), false,
       "VELDRA.prf: line 14 (maxColsPrint) holds \"" + junk.substr(0, 64) + "...\", not a valid value" + kUsed},
      {"a folder", "", true, "VELDRA.prf: it is a folder" + kUsed},
      {"another program's stamp", "17Nov2016\n1\n", false, ""},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    e2e::Session s;
    if (row.folder) fs::create_directory(s.dir() / "VELDRA.prf");
    else s.Write("VELDRA.prf", row.text);
    const e2e::RunResult r = s.Run("X\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(Count(r.out, kMainMenuLine), 1u);
    if (row.folder) {
      EXPECT_TRUE(fs::is_directory(s.dir() / "VELDRA.prf"));
      continue;
    }
    EXPECT_EQ(s.Read("VELDRA.prf"), row.text);
    const e2e::RunResult again = s.Run("S\nC\nX\n");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(WithoutLastLine(s.Read("VELDRA.prf")), kDefaultPreferenceLines);
    EXPECT_EQ(s.Run("X\n").err, "");  // the file written is a good one
  }
}

// ---- session names ------------------------------------------------------------

// A name that would lead out of the folder is refused and asked again; the
// session is then started under the next name.
TEST(BadSessionName, IsRefusedAndAskedAgain) {
  const std::string kAccepted = "Accepted input: a name without /, other than . and ..\n";
  struct Row {
    std::string typed;
    std::string shown;
  };
  const Row kRows[] = {
      {"../esc", "../esc"},
      {"a/b", "a/b"},
      {"/tmp/x", "/tmp/x"},
      {".", "."},
      {"..", ".."},
      {std::string("x\0y", 3), std::string("x\0y", 3)},
      {"abcdefghijklmnopqrst/uvw", "abcdefghijklmnopqrst/"},  // the 21 bytes kept hold the slash
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.shown);
    e2e::Session s;
    const e2e::RunResult r = s.Run("N\n" + row.typed + "\ngood\n4\nX\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "\nIncorrect input = " + row.shown.substr(0, row.shown.find('\0')) + ". Reenter.\n" + kAccepted);
    EXPECT_EQ(Count(r.out, "Enter session name: "), 2u);
    EXPECT_TRUE(s.Exists("goodTrk.txt"));
    EXPECT_FALSE(fs::exists(s.dir().parent_path() / "escTrk.txt"));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(s.dir())) files += entry.path().filename() != ".e2e";
    EXPECT_EQ(files, 1u);  // goodTrk.txt alone
  }
}

TEST(BadSessionName, IsRefusedInTheSessionDataMenuToo) {
  e2e::Session s;
  const e2e::RunResult r = s.Run("N\nnew\n2\n../old\nold\n4\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "\nIncorrect input = ../old. Reenter.\nAccepted input: a name without /, other than . and ..\n"
            "\ncan't open oldFormda.txt \n");
  EXPECT_EQ(Count(r.out, "Enter name of the session from which data is to be extracted: "), 2u);
}

// A name of 22 bytes in UTF-8 (11 letters of 2 bytes) keeps 10 letters: the
// cut at 21 bytes never splits one.
TEST(SessionName, IsCutBetweenLetters) {
  std::string e11;
  for (int k = 0; k < 11; ++k) e11 += "\xc3\xa9";
  const std::string e10 = e11.substr(0, 20);
  e2e::Session s;
  const e2e::RunResult r = s.Run("N\n" + e11 + "\n4\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(s.Exists(e10 + "Trk.txt"));
  EXPECT_NE(r.out.find(std::string(23 - 20, ' ') + e10 + "\n"), std::string::npos);  // the menu header
}

// ---- the track file -------------------------------------------------------------

// O opens the track file for reading: a read-only session opens and is left
// as it was (the binary runs without the capabilities that let root write
// anyway).
TEST(ReadOnlySession, OpensAndStaysUnchanged) {
  e2e::Session s;
  const std::string track = ReplaceOnce(Fixture("track_full.txt"), "fixFormda.txt\n", "fooFormda.txt\n");
  s.Write("fooFormda.txt", Fixture("current_full.txt"));
  s.Write("fooTrk.txt", track);
  ASSERT_EQ(chmod((s.dir() / "fooTrk.txt").c_str(), 0444), 0);
  ASSERT_EQ(chmod((s.dir() / "fooFormda.txt").c_str(), 0444), 0);
  const e2e::RunResult r = s.Run("O\nfoo\nV\nC\nC\nX\n", 60, true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Count(r.out, "SESSION MENU"), 2u);
  EXPECT_EQ(s.Read("fooTrk.txt"), track);
  EXPECT_EQ(s.Read("fooFormda.txt"), Fixture("current_full.txt"));
}

// ---- answers at the console -----------------------------------------------------

// A letter prompt refuses a junk line once.
TEST(ConsoleAnswers, AJunkLineAtALetterPromptIsRefusedOnce) {
  e2e::Session s;
  const e2e::RunResult r = s.Run(std::string(1 << 20, '#') + "\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "\nIncorrect input = #. Reenter.\nAccepted input: N O S A X\n");
}

// One row per token typed at "Type option no.: " of the menu DATA FOR
// SESSION (1 to 4), then 4 (return to the main menu) on the next line.
TEST(ConsoleAnswers, WholeNumberPromptsRefuseTokensThatAreNotWhollyTheNumber) {
  struct Row {
    const char* typed;
    const char* shown;
  };
  const Row kRows[] = {{"12abc", "12abc"}, {"1.0", "1.0"},     {"0x01", "0x01"},
                       {"1e309", "1e309"}, {"5", "5"},         {"99999999999", "1e+11"},
                       {"-1", "-1"},       {"nan", "nan"}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.typed);
    e2e::Session s;
    const e2e::RunResult r = s.Run(std::string("N\nfoo\n") + row.typed + " 1\n4\nX\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, std::string("\nIncorrect input = ") + row.shown + ". Reenter.\nAccepted input: 1 2 3 4\n");
    EXPECT_EQ(s.Read("fooTrk.txt"), "");
    EXPECT_FALSE(s.Exists("fooFormda.txt"));
  }
}

}  // namespace
