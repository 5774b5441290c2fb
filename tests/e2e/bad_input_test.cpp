// Bad input at start-up and at the console, through the real binary: one
// table per reader, each row the input, what the program says, the exit
// status and the files that must stay as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "e2e/example_session.hpp"
#include "e2e/run_binary.hpp"
#include "session/session_files_helpers.hpp"

namespace e2e_bad_input_test {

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
      {"a NUL byte",
       ReplaceOnce(kDefaultPreferenceLines, "\n6\n2147483647\n", std::string("\n6") + '\0' + "x\n2147483647\n"),
       false, "VELDRA.prf: line 13 (sDigits) holds \"6\\x00x\", not a valid value" + kUsed},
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

// A letter prompt refuses a junk line once, showing its first 80 bytes.
TEST(ConsoleAnswers, AJunkLineAtALetterPromptIsRefusedOnce) {
  e2e::Session s;
  const e2e::RunResult r = s.Run(std::string(1 << 20, '#') + "\nX\n");
  EXPECT_EQ(r.status, 0);
  std::string expected = "\nIncorrect input = ";
  expected.append(80, '#');
  expected += ". Reenter.\nAccepted input: N O S A X\n";
  EXPECT_EQ(r.err, expected);
}

// One row per token typed at "Type option no.: " of the menu DATA FOR
// SESSION (1 to 4), then 4 (return to the main menu) on the next line.
TEST(ConsoleAnswers, WholeNumberPromptsRefuseTokensThatAreNotWhollyTheNumber) {
  struct Row {
    const char* typed;
    const char* shown;
  };
  const Row kRows[] = {{"12abc", "12abc"}, {"1.0", "1.0"},     {"0x01", "0x01"},
                       {"1e309", "1e309"}, {"5", "5"},         {"99999999999", "99999999999"},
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

// ---- the simulator (main menu A) --------------------------------------------------

// The simulator's good inputs: 3 sites, 4 OTUs, 2 traits, 1 factor.
void PlaceSimulatorInputs(const e2e::Session& s) {
  s.Write("B.txt", "1 2\n3 4\n5 7\n0 1\n");
  s.Write("E.txt", "1 2 4\n");
  s.Write("R.txt", "1.5\n0\n");
  s.Write("F.txt", "0.5 0\n");
}

// The answers from the counts on, with the trait file(s) `traits`, Nmax 5,
// threshold `threshold`, weights 0.5, 40 iterations, seed 42, no saving.
std::string SimulatorScript(const std::string& traits, const std::string& threshold = "0.5\n") {
  return "A\n3\n4\n2\nt\n" + traits + "1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n" + threshold +
         "0.5\n0.5\n40\nn\n2\n42\nn\nX\n";
}

// A damaged trait file is refused naming file, line and token, and its name
// is asked again; the file stays as it was and the run goes on with B.txt.
// Given nothing else, the run ends at the end of the answers (status 1) and
// the simulator's earlier results stay as they were.
TEST(BadSimulatorFile, IsRefusedNamingFileLineAndTokenAndAskedAgain) {
  const std::string kNotNumber = "\" is not a number; the simulator takes complete data, with no missing value.\n";
  struct Row {
    const char* what;
    std::string text;
    std::string err;  // before "\nfile Bbad.txt "
  };
  const Row kRows[] = {
      {"decimal commas", "1,5 2,5\n3,5 4,5\n5,5 7,5\n0,5 1,5\n",
       "\nFile Bbad.txt, line 1 holds 4 values, more than the 2 of a row: a decimal comma (1,5 for 1.5) makes one "
       "value two.\n"},
      {"a line of text that is no caption of the simulator", "1 2\n3 4\n5 7\n0 1\nSpecies traits, 2010\n",
       "\nFile Bbad.txt, line 5: \"Species\" comes after the 8 values and labels expected.\n"
       "Check the numbers typed; a decimal comma (1,5 for 1.5) also makes one value two.\n"},
      {"a header line", "T1 T2\n1 2\n3 4\n5 7\n0 1\n", "\nFile Bbad.txt, line 1: \"T1" + kNotNumber},
      {"12abc", "1 2\n12abc 4\n5 7\n0 1\n", "\nFile Bbad.txt, line 2: \"12abc" + kNotNumber},
      {"random bytes", "\x01\x02garbage\x7f 1 2 3 4 5 6 7 8\n",
       "\nFile Bbad.txt, line 1: \"\x01\x02garbage\x7f" + kNotNumber},
      {"-999", "1 2\n3 -999\n5 7\n0 1\n",
       "\nFile Bbad.txt, line 2: -999 (row 2, column 2): the simulator takes complete data, with no missing "
       "value.\n"},
      {"one value too many", "1 2\n3 4\n5 7\n0 1 9\n",
       "\nFile Bbad.txt, line 4: \"9\" comes after the 8 values and labels expected.\n"
       "Check the numbers typed; a decimal comma (1,5 for 1.5) also makes one value two.\n"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    e2e::Session s;
    PlaceSimulatorInputs(s);
    s.Write("Bbad.txt", row.text);
    const e2e::RunResult r = s.Run(SimulatorScript("Bbad.txt\nB.txt\n"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, row.err + "\nfile Bbad.txt ");
    EXPECT_EQ(Count(r.out, "Enter data file name: "), 5u);
    EXPECT_EQ(s.Read("Bbad.txt"), row.text);
    EXPECT_TRUE(s.Exists("FinalSimulatedData.txt"));
    // Alone, the damaged file leaves the earlier results as they were.
    s.Write("FinalSimulatedData.txt", "old\n");
    const e2e::RunResult alone = s.Run("A\n3\n4\n2\nt\nBbad.txt\n");
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err, row.err + "\nfile Bbad.txt \nfile input \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a");
    EXPECT_EQ(s.Read("FinalSimulatedData.txt"), "old\n");
  }
}

// An input file that is not a regular file is not read, and its name is
// asked again: a FIFO that no program writes (it would wait for ever), a
// device that never ends.
TEST(BadSimulatorFile, AFifoOrADeviceIsNotReadAndAskedAgain) {
  e2e::Session s;
  PlaceSimulatorInputs(s);
  ASSERT_EQ(mkfifo((s.dir() / "B.fifo").c_str(), 0600), 0);
  const e2e::RunResult r = s.Run(SimulatorScript("B.fifo\n/dev/zero\nB.txt\n"), 30);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "\nB.fifo is not a regular file (a FIFO or a device): it is not read.\n"
            "\n/dev/zero is not a regular file (a FIFO or a device): it is not read.\n");
  EXPECT_TRUE(s.Exists("FinalSimulatedData.txt"));
}

// The real-number prompts take a word that is wholly a finite number within
// the range; anything else is refused with the word as typed and asked again.
TEST(RealNumberPrompts, RefuseWordsThatAreNotWhollyAFiniteNumberInRange) {
  const std::vector<std::string> kTyped = {"0,25", "0.25abc", "1e309", "nan", "inf", "0x1", "2", "-0.5", ".", "1e"};
  for (const std::string& typed : kTyped) {
    SCOPED_TRACE(typed);
    e2e::Session s;
    PlaceSimulatorInputs(s);
    const e2e::RunResult r = s.Run(SimulatorScript("B.txt\n", typed + " 0.5\n0.25\n"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "\nIncorrect input = " + typed + ". Reenter.\nAccepted input: 0 to 1\n");
    EXPECT_NE(s.Read("FinalSimulatedData.txt").find("are recorded:\t0.25\n"), std::string::npos);
  }
}

TEST(RealNumberPrompts, ThePcaFactorInSIsTakenWhole) {
  e2e::Session s;
  const e2e::RunResult r = s.Run("S\nO\n2,5\n2.5\nC\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "\nIncorrect input = 2,5. Reenter.\nAccepted input: 1 or more (at most 3.4e38)\n");
  EXPECT_NE(s.Read("VELDRA.prf").find("\n2.5\n"), std::string::npos);
}

// Counts whose matrices cannot fit the ceiling (67,108,864 cells a matrix)
// are refused at their prompt, before anything is allocated, and asked again.
TEST(SimulatorCounts, BeyondTheCeilingAreRefusedAndAskedAgain) {
  struct Row {
    const char* what;
    std::string counts;  // the answers up to the trait source
    std::string err;
  };
  const Row kRows[] = {
      {"sites", "A\n2147483647\n3\n4\n2\n", "\nIncorrect input = 2147483647. Reenter.\nAccepted input: 1 to 67108863\n"},
      {"OTUs", "A\n3\n16777217\n4\n2\n", "\nIncorrect input = 16777217. Reenter.\nAccepted input: 1 to 16777216\n"},
      {"traits", "A\n3\n4\n8193\n2\n", "\nIncorrect input = 8193. Reenter.\nAccepted input: 1 to 8192\n"},
  };
  const std::string rest = "t\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n40\nn\n2\n42\nn\nX\n";
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    e2e::Session s;
    PlaceSimulatorInputs(s);
    const e2e::RunResult r = s.Run(row.counts + rest, 30);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, row.err);
    EXPECT_TRUE(s.Exists("FinalSimulatedData.txt"));
  }
  e2e::Session s;
  PlaceSimulatorInputs(s);
  const e2e::RunResult r =
      s.Run("A\n3\n4\n2\nt\nB.txt\n6689\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n40\nn\n2\n42\nn\nX\n", 30);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "\nIncorrect input = 6689. Reenter.\nAccepted input: 1 to 6688\n");
}

// ---- the wizard's files ---------------------------------------------------------

// The walkthrough's import with the phylogeny (examples/README.md), leaving
// the session "grassland" at its session menu.
const std::string kImportWithPhylogeny =
    "N\ngrassland\n1\ngrassland_B.txt\n1\ngrassland_F.txt\ngrassland_W.txt\n1\ngrassland_species.txt\n1\n"
    "grassland_E.txt\n12\n5\n2\n2\nk\n3 3 2 1 4\ny\n0\n1\n8\n2\n2\n2\n3\n2\n2\nN\n";

void PlaceExamples(const e2e::Session& s) {
  const fs::path source = fs::path(VELDRA_SOURCE_DIR) / "examples";
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.path().extension() == ".txt") s.Write(entry.path().filename(), test_common::ReadWholeFile(entry.path()));
}

// A file of trait types is read by the rule of every file of whole numbers:
// exactly one accepted number per trait; anything else is said and the f/k
// question asked again (here answered k).
TEST(BadTraitTypesFile, IsRefusedAndAskedAgain) {
  struct Row {
    const char* text;
    std::string err;
  };
  const Row kRows[] = {
      {"3 3 2 1 4 4\n", "File types.txt holds more than the 5 numbers needed.\n"},
      {"3 3 2 1\n", "File types.txt holds 4 of the 5 numbers needed.\n"},
      {"3 3 2 1 x4\n", "File types.txt: \"x4\" is not a whole number (value 5).\n"},
      {"3 3 2.0 1 4\n", "File types.txt: \"2.0\" is not a whole number (value 3).\n"},
      {"3 3 2 1 9\n", "File types.txt: 9 (value 5) is not accepted. Accepted input: 1 2 3 4\n"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.text);
    e2e::Session s;
    PlaceExamples(s);
    s.Write("types.txt", row.text);
    const e2e::RunResult r =
        s.Run(ReplaceOnce(e2e::kImportExamples, "k\n3 3 2 1 4\ny\n", "f\ntypes.txt\nk\n3 3 2 1 4\ny\n") + "C\nX\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(Count(r.out, "Read input from file (f) or from the keyboard (k)? f/k "), 2u);
    EXPECT_EQ(s.Read("types.txt"), row.text);
    EXPECT_TRUE(s.Exists("grasslandFormda.txt"));
  }
}

// The separators of raw files (",", ";" of spreadsheet exports) serve in a
// file of whole numbers too: the trait types are taken at once.
TEST(TraitTypesFile, SpreadsheetSeparatorsAreTaken) {
  for (const char* text : {"3;3;2;1;4\n", "3,3,2,1,4\n", "3, 3; 2\t1\r\n4\n"}) {
    SCOPED_TRACE(text);
    e2e::Session s;
    PlaceExamples(s);
    s.Write("types.txt", text);
    const e2e::RunResult r =
        s.Run(ReplaceOnce(e2e::kImportExamples, "k\n3 3 2 1 4\ny\n", "f\ntypes.txt\ny\n") + "C\nX\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Count(r.out, "Read input from file (f) or from the keyboard (k)? f/k "), 1u);
    EXPECT_TRUE(s.Exists("grasslandFormda.txt"));
  }
}

// F: of a pair with -999 on one side the present value serves both sides,
// so H reports what the symmetric matrix gives; a diagonal other than 0 (a
// distance) is refused naming the cell, and no session data are written.
TEST(BadPhylogenyFile, OneSidedMissingValuesAreFilledAndTheDiagonalChecked) {
  const std::string kH = "O\ngrassland\nV\nH\ny\n1\n9\n0\n2\n12345\n1\n6\n1\nn\nn\n\nC\nC\nX\n";
  const auto roBF = [&](const std::string& f, std::string* out) {
    e2e::Session s;
    PlaceExamples(s);
    s.Write("grassland_F.txt", f);
    const e2e::RunResult r = s.Run(kImportWithPhylogeny + "C\nX\n");
    EXPECT_EQ(r.status, 0) << r.err;
    *out = r.out;
    EXPECT_EQ(s.Run(kH).status, 0);
    const std::string report = s.Read("grasslandPrinda.txt");
    const std::size_t at = report.find("ro(BF) = ");
    return at == std::string::npos ? std::string() : report.substr(at, report.find('\n', at) - at);
  };
  const std::string symmetric = test_common::ReadWholeFile(fs::path(VELDRA_SOURCE_DIR) / "examples/grassland_F.txt");
  ASSERT_EQ(symmetric.rfind("0 20 180 ", 0), 0u);
  std::string out;
  const std::string expected = roBF(symmetric, &out);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(out.find("took the value of their pair"), std::string::npos);
  const std::string oneSided = ReplaceOnce(symmetric, "0 20 180 ", "0 -999 180 ");
  EXPECT_EQ(roBF(oneSided, &out), expected);
  EXPECT_NE(out.find("\n1 missing values (-999) of F took the value of their pair across the diagonal.\n"),
            std::string::npos);

  e2e::Session s;
  PlaceExamples(s);
  s.Write("grassland_F.txt", ReplaceOnce(symmetric, "180 180 0 50", "180 180 5 50"));
  const e2e::RunResult r = s.Run(kImportWithPhylogeny + "C\nX\n");
  EXPECT_NE(r.err.find("\nFile grassland_F.txt, line 3: 5 on the diagonal (row 3, column 3): the distance of an OTU to "
                       "itself is 0.\n\nfile grassland_F.txt "),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(s.Exists("grasslandFormda.txt"));
}

// A raw file that is not a regular file (a FIFO, a device) is not read; its
// name is asked again and the import goes on with the file given then. A
// preference file that is a FIFO is reported in its one line and start-up
// goes on with the defaults.
TEST(BadRawFile, AFifoOrADeviceIsNotReadAndAskedAgain) {
  e2e::Session s;
  PlaceExamples(s);
  ASSERT_EQ(mkfifo((s.dir() / "B.fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((s.dir() / "VELDRA.prf").c_str(), 0600), 0);
  const e2e::RunResult r = s.Run(
      ReplaceOnce(e2e::kImportExamples, "grassland_B.txt\n", "B.fifo\n/dev/zero\ngrassland_B.txt\n") + "C\nX\n", 30);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("VELDRA.prf: it is not a regular file (a FIFO or a device); the default preferences are "
                        "used.\n",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("\nB.fifo is not a regular file (a FIFO or a device): it is not read.\n"
                       "\n/dev/zero is not a regular file (a FIFO or a device): it is not read.\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(s.Exists("grasslandFormda.txt"));
  EXPECT_TRUE(fs::is_fifo(s.dir() / "B.fifo"));
}

// ---- result files ------------------------------------------------------------------

// A FIFO that no process reads in place of a result file: H ends with code 4
// at once instead of waiting for a reader for ever.
TEST(ResultFileNotRegular, AFifoIsCodeFourAtOnce) {
  e2e::Session s;
  e2e::ImportExamples(s);
  ASSERT_EQ(mkfifo((s.dir() / "grasslandRDa.txt").c_str(), 0600), 0);
  const e2e::RunResult r = s.Run("O\ngrassland\nV\nH\ny\n1\n9\n0\n2\n12345\n1\n6\n1\nn\nn\n\nC\nC\nX\n", 30);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\ncan't open grasslandRDa.txt \n\nFAIL TO OPEN FILE !!!\n"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_fifo(s.dir() / "grasslandRDa.txt"));
}

// A FIFO or a folder in place of H's report file: no question about an old
// report (its test would wait for a writer of the FIFO for ever), and the
// report's writer refuses it at once with code 4.
TEST(ResultFileNotRegular, AFifoOrAFolderInPlaceOfTheReportIsCodeFourAtOnce) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    e2e::Session s;
    e2e::ImportExamples(s);
    const fs::path report = s.dir() / "grasslandPrinda.txt";
    if (fifo) ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
    else ASSERT_TRUE(fs::create_directory(report));
    const e2e::RunResult r =
        s.Run("O\ngrassland\nV\nH\ny\n1\n9\n0\n2\n12345\n1\n6\n1\nn\nn\n\nC\nC\nX\n", 30);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("previous grasslandPrinda.txt file"), std::string::npos);
    EXPECT_NE(r.err.find("\ncan't open grasslandPrinda.txt \n\nFAIL TO OPEN FILE !!!\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fifo ? fs::is_fifo(report) : fs::is_directory(report));
  }
}

}  // namespace

}  // namespace e2e_bad_input_test
