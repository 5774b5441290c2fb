#include "ui/recovery_point.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/test_streams.hpp"

namespace ui_recovery_point_test {

namespace {

struct HandlerCase {
  int code;
  std::string typed;     // standard input when the handler runs
  std::string err;       // what it writes on stderr
  std::string leftOver;  // what it leaves unread
  bool endsProcess;
};

const std::string kQuit = "\nQuit and restart VELDRA.\n\a";

TEST(HandleRecovery, MessagesWaitsAndOutcomes) {
  const HandlerCase cases[] = {
      {1, "\n 7x\nrest", "\nOUT OF MEMORY !!!\n" + kQuit, "\nrest", true},
      {2, "abc\nrest", "\nEND OF FILE !!!\n" + kQuit, "rest", true},
      {3, "12 z9\n", "\nFAIL TO PRINT ON FILE !!!\n" + kQuit, "9\n", true},
      {4, "q\nr", "\nFAIL TO OPEN FILE !!!\n" + kQuit, "r", true},
      // Code 5 waits up to the newline, which stays for the next reader.
      {5, "abc\nX\n", "\a", "\nX\n", false},
      // Every wait also ends at the end of input.
      {1, "123 ", "\nOUT OF MEMORY !!!\n" + kQuit, "", true},
      {2, "", "\nEND OF FILE !!!\n" + kQuit, "", true},
      {5, "", "\a", "", false},
      // A code nothing raises ends the process as code 2 does, with no message of its own.
      {0, "a\nb", kQuit, "b", true},
      {42, "a\nb", kQuit, "b", true},
  };
  for (const HandlerCase& c : cases) {
    TextInput keyboard(c.typed, "input");
    ConsoleOn console(keyboard);
    CapturedStd std;
    const bool ends = HandleRecovery(c.code);
    std.Stop();
    EXPECT_EQ(ends, c.endsProcess) << "code " << c.code;
    EXPECT_EQ(std.Err(), c.err) << "code " << c.code;
    EXPECT_EQ(std.Out(), "") << "code " << c.code;
    EXPECT_EQ(console.Prompts(), "") << "code " << c.code;
    EXPECT_EQ(keyboard.Rest(), c.leftOver) << "code " << c.code;
  }
}

// A code raised with its cause named (the raiser's message said what is
// wrong): no message of the code's, the rest as the code.
TEST(HandleRecovery, ACodeWithItsCauseNamedAddsNoMessage) {
  bool causeNamed = false;
  EXPECT_EQ(RecoveryCodeOf([] { throw RecoveryError(kRecoverEndOfFile, true); }, &causeNamed), kRecoverEndOfFile);
  EXPECT_TRUE(causeNamed);
  EXPECT_EQ(MenuStepCodeOf([] { RaiseRecovery(kRecoverEndOfFile); }, &causeNamed), kRecoverEndOfFile);
  EXPECT_FALSE(causeNamed);
  TextInput keyboard("abc\nrest", "input");
  ConsoleOn console(keyboard);
  CapturedStd std;
  EXPECT_TRUE(HandleRecovery(kRecoverEndOfFile, true));
  std.Stop();
  EXPECT_EQ(std.Err(), kQuit);
  EXPECT_EQ(keyboard.Rest(), "rest");
}

// A failed write noted by the writer: the name follows the message; a step
// that notes none shows none.
TEST(HandleRecovery, AFailedWriteNamesItsFile) {
  for (const bool named : {true, false}) {
    EXPECT_EQ(RecoveryCodeOf([&] {
                if (named) NoteFailedWrite("fooPrinda.txt");
                RaiseRecovery(kRecoverFailToPrint);
              }),
              kRecoverFailToPrint);
    TextInput keyboard("y\n", "input");
    ConsoleOn console(keyboard);
    CapturedStd std;
    EXPECT_TRUE(HandleRecovery(kRecoverFailToPrint));
    std.Stop();
    EXPECT_EQ(std.Err(), std::string("\nFAIL TO PRINT ON FILE !!!\n") + (named ? "fooPrinda.txt\n" : "") + kQuit);
  }
}

TEST(RecoveryCodeOf, CatchesRecoveryCodesAndOutOfMemoryOnly) {
  int ran = 0;
  EXPECT_EQ(RecoveryCodeOf([&] { ++ran; }), std::nullopt);
  EXPECT_EQ(ran, 1);
  for (int code : {1, 2, 3, 4, 5, 0}) EXPECT_EQ(RecoveryCodeOf([&] { RaiseRecovery(code); }), code);
  EXPECT_EQ(RecoveryCodeOf([] { throw std::bad_alloc(); }), 1);
  // A failing allocation deep inside a step counts as out of memory too.
  EXPECT_EQ(RecoveryCodeOf([] { std::string(std::string().max_size(), 'x'); }), 1);
  EXPECT_THROW(RecoveryCodeOf([] { throw std::runtime_error("not a recovery code"); }), std::runtime_error);
}

// A step of the main menu whose analysis refuses its arguments ends with its
// message and code 5 (back to the menu), not with the end of the program;
// recovery codes and other exceptions are as RecoveryCodeOf has them.
TEST(MenuStepCodeOf, RefusedArgumentsGoBackToTheMenuWithTheirMessage) {
  TextInput keyboard("", "input");
  ConsoleOn console(keyboard);
  CapturedStd std;
  const std::optional<int> refused =
      MenuStepCodeOf([] { throw std::invalid_argument("cluster analysis: method 7 outside 1..4"); });
  const std::optional<int> code4 = MenuStepCodeOf([] { RaiseRecovery(4); });
  const std::optional<int> none = MenuStepCodeOf([] {});
  std.Stop();
  EXPECT_EQ(refused, 5);
  EXPECT_EQ(code4, 4);
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(std.Err(), "\ncluster analysis: method 7 outside 1..4\n");
  EXPECT_THROW(MenuStepCodeOf([] { throw std::runtime_error("not a refusal"); }), std::runtime_error);
}

TEST(RecoveryCodeOf, OutOfMemoryReleasesTheSpareBlockAndItCanBeReservedAgain) {
  ReserveSpareMemory();
  EXPECT_EQ(RecoveryCodeOf([] { throw std::bad_alloc(); }), 1);
  ReserveSpareMemory();  // no leak and no double release under the sanitizers
  ReleaseSpareMemory();
  ReleaseSpareMemory();
}

}  // namespace

}  // namespace ui_recovery_point_test
