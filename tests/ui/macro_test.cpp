/*
 * These tests check the macro dialog IFMacro, which shows its menu once per call. N starts
 * recording the following answers into a named file, and a later N stops and ends the file with R.
 * R replays a file as the input, echoing answers and menus into the report file MacroRun until the
 * line R, then restores the standard streams. A file that fails to open is reported and the menu
 * shown again.
 */
#include "ui/macro.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "ui/menus.hpp"

namespace ui_macro_test {

namespace {

// Matches Menu's header with an empty session name. The 14-character title is followed by 47-14+23
// = 56 spaces, then a 70-dash rule.
const std::string kHeader = "\n\nSET MACRO MODE" + std::string(47 - 14 + 23, ' ') + "\n" + std::string(70, '-') + "\n";

class Macro : public testing::Test {
 protected:
  // Closes whatever macro files a failed test left open and resets the console streams, so the
  // next test starts clean.
  void TearDown() override {
    // Whatever a failed test left open.
    infpMacro.reset();
    if (oufpMacro) std::fclose(oufpMacro);
    if (oufpRun) std::fclose(oufpRun);
    oufpMacro = oufpRun = nullptr;
    ResetConsoleStreams();
  }
  test_common::TempFolder folder_;
};

TEST_F(Macro, DialogOffersStartAndReturns) {
  TextInput keyboard("c\n", "input");
  ConsoleOn console(keyboard);
  IFMacro();
  EXPECT_EQ(console.Prompts(), kHeader +
                                   "   N  start creating new macro \n"
                                   "   R  run macro on file\n"
                                   "   C  return to main menu \n"
                                   "Type option: ");
  EXPECT_FALSE(createMacro);
  EXPECT_FALSE(runMacro);
}

TEST_F(Macro, RecordsAnswersAndEndsTheFileWithR) {
  // y is the answer given to ReadCharIn while recording. The second N stops, so the file holds y
  // and then the closing R.
  TextInput keyboard("N\nmy macro.txt\ny\nN\n\n", "input");
  ConsoleOn console(keyboard);
  CapturedStd std;
  IFMacro();
  ASSERT_TRUE(createMacro);
  ASSERT_NE(outm, nullptr);
  EXPECT_EQ(ReadCharIn("y n"), 'y');
  IFMacro();
  std.Stop();
  EXPECT_FALSE(createMacro);
  EXPECT_EQ(outm, nullptr);
  EXPECT_EQ(folder_.Read("my macro.txt"), "y\nR\n");
  const std::string prompts = console.Prompts();
  EXPECT_NE(prompts.find("\nMacro file name:    "), std::string::npos);
  EXPECT_NE(prompts.find("   N  stop creating macro \n"), std::string::npos);
  EXPECT_NE(prompts.find("\n\n\nMacro saved on file my macro.txt\n"), std::string::npos);
}

TEST_F(Macro, ReturningWhileRecordingWritesC) {
  TextInput keyboard("N\nm.txt\nC\nN\n", "input");
  ConsoleOn console(keyboard);
  CapturedStd std;
  // The first call starts recording. C in the second call is recorded before returning, and N in
  // the third call stops and appends R.
  IFMacro();
  IFMacro();
  IFMacro();
  std.Stop();
  EXPECT_EQ(folder_.Read("m.txt"), "C\nR\n");
}

TEST_F(Macro, ReplaysAFileIntoTheReportAndStopsAtR) {
  folder_.Write("m.txt", "n\nR\n");
  TextInput keyboard("R\nm.txt\n\nleft", "input");
  ConsoleOn console(keyboard);
  CapturedStd std;
  IFMacro();
  ASSERT_TRUE(runMacro);
  EXPECT_EQ(ReadCharIn("y n"), 'n');  // from the macro file, echoed into the report
  IFMacro();                          // reads R from the macro file: the replay stops
  std.Stop();
  EXPECT_FALSE(runMacro);
  // After the R line is read, input, output and the macro pointer go back to the keyboard, stdout
  // and null.
  EXPECT_EQ(in, &StandardInput());
  EXPECT_EQ(out, stdout);
  EXPECT_EQ(outm, nullptr);
  EXPECT_EQ(folder_.Read("MacroRun"), "n\n" + kHeader +
                                      "   N  start creating new macro \n"
                                      "   R  stop running macro on file\n"
                                      "   C  return to main menu \n"
                                      "Type option: ");
  EXPECT_EQ(std.Out(), "\n\n\nMacro:          m.txt\nReport on file: MacroRun\nType RETURN to continue\n");
  // The RETURN wait consumes input only up to the first newline, so the text after it is left
  // unread.
  EXPECT_EQ(keyboard.Rest(), "\nleft");  // the wait stopped at the newline
}

TEST_F(Macro, FileThatDoesNotOpenShowsTheDialogAgain) {
  TextInput keyboard("R\nmissing.txt\n\nC\n", "input");  // Enter after the message
  ConsoleOn console(keyboard);
  CapturedStd std;
  IFMacro();
  std.Stop();
  EXPECT_FALSE(runMacro);
  // After the error, Enter dismisses the message and the menu is shown again. C then leaves
  // without running a macro.
  EXPECT_EQ(std.Err(), "\ncan't open missing.txt \n");
  const std::string prompts = console.Prompts();
  EXPECT_EQ(prompts.find(kHeader), 0u);
  EXPECT_NE(prompts.find(kHeader, 1), std::string::npos);
}

}  // namespace

}  // namespace ui_macro_test
