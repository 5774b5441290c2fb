/*
 * Drives the console progress line and the clock helpers with fake clocks. SetUp installs lambdas
 * that read gNow (seconds), gTicks (processor ticks) and gCalendar (calendar seconds), sets those
 * globals, then calls InitIFLibG, which the checks show counts as the last repaint. Tests advance
 * the globals by hand so timing is exact, and TearDown restores the default clocks.
 */
#include "base/progress.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_streams.hpp"

namespace base_progress_test {

namespace {

double gNow = 0;
std::clock_t gTicks = 0;
std::time_t gCalendar = 0;

class Progress : public testing::Test {
 protected:
  void SetUp() override {
    SetConsoleClocks({[] { return gNow; }, [] { return gTicks; }, [] { return gCalendar; }});
    gNow = 100;
    gTicks = 5000;
    gCalendar = 1000;
    InitIFLibG();
  }
  void TearDown() override { SetConsoleClocks(DefaultConsoleClocks()); }
};

const std::string kBlanks40(40, ' ');

TEST_F(Progress, RepaintsAtMostOncePerFiveSixtiethsOfASecond) {
  CapturedStd cap;
  HandleEventInfoWhere2("too early");  // within 5/60 s of start-up
  gNow += 5.0 / 60.0 + 1e-9;
  HandleEventInfoWhere2("abc");
  gNow += 0.05;
  // 5/60 s is about 0.0833 s. So abc, just past it, paints; this text, 0.05 s after abc, is
  // skipped; the long one, 0.1 s after abc, paints.
  HandleEventInfoWhere2("dropped");
  gNow += 0.05;
  // Reference: tests/reference/base_progress.py ("%*.*s" with 40, 40).
  HandleEventInfoWhere2("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxyz");
  cap.Stop();
  // A paint right-aligns the text in 40 columns, cuts it to 40 (losing the final z) and adds 40
  // blanks; the next paint first backs up 80 characters.
  EXPECT_EQ(cap.Out(), "                                     abc" + kBlanks40 + std::string(80, '\b') +
                           "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxy" + kBlanks40);
  EXPECT_EQ(is40CharLine, 1);
  EXPECT_EQ(is80CharLine, 1);
}

// A repaint is due 5/60 s after the last one; RepaintProgress paints whether
// it is due or not (the last count of a loop), and the interval starts again.
TEST_F(Progress, RepaintPaintsWhetherDueOrNotAndStartsTheInterval) {
  CapturedStd cap;
  EXPECT_FALSE(ProgressDue());  // start-up was the last repaint
  RepaintProgress("first");
  gNow += 1;
  EXPECT_TRUE(ProgressDue());
  RepaintProgress("last");
  EXPECT_FALSE(ProgressDue());
  // A repaint is due from exactly 5/60 s after the last one: 1e-9 short is not due, 1e-9 past is.
  gNow += 5.0 / 60.0 - 1e-9;
  EXPECT_FALSE(ProgressDue());
  gNow += 2e-9;
  EXPECT_TRUE(ProgressDue());
  cap.Stop();
  EXPECT_EQ(cap.Out(), std::string(35, ' ') + "first" + kBlanks40 + std::string(80, '\b') + std::string(36, ' ') +
                           "last" + kBlanks40);
}

TEST_F(Progress, ClearLineMovesBackOnlyOverAProgressText) {
  CapturedStd cap;
  ClearLine();
  gNow += 1;
  HandleEventInfoWhere2("a");
  // Only the first call after a paint backs up the 80 columns; the second writes nothing, and both
  // flags end at 0.
  ClearLine();
  ClearLine();
  ClearLineLength(3);
  ClearLineLength(-2);
  cap.Stop();
  EXPECT_EQ(cap.Out(), std::string(39, ' ') + "a" + kBlanks40 + std::string(80, '\b') + "\b\b\b");
  EXPECT_EQ(is40CharLine, 0);
  EXPECT_EQ(is80CharLine, 0);
}

TEST_F(Progress, ProcessorTimeSinceAReading) {
  const std::clock_t start = gTicks;
  EXPECT_EQ(difftime_Clock(start), 0.0f);
  // 2,500,000 ticks at one million per second give 2.5 s in each overload.
  gTicks += 2500000;
  EXPECT_FLOAT_EQ(difftime_Clock(start), 2.5f);
  EXPECT_FLOAT_EQ(difftime_Clock(static_cast<unsigned long>(start)), 2.5f);
  EXPECT_DOUBLE_EQ(difftime_Clock(static_cast<double>(start)), 2.5);
}

TEST_F(Progress, ClocksPerSecondSinceStartUp) {
  // The rate is 0 while no calendar second has passed; then 4,000,000 ticks over 4 s give
  // 1,000,000.
  EXPECT_EQ(GetClocksPerSecond(), 0);
  gCalendar += 4;
  gTicks += 4000000;
  EXPECT_EQ(GetClocksPerSecond(), 1000000);
}

TEST_F(Progress, TimeStampWritesTheCtimeText) {
  const char* oldTz = std::getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  TextOutput report;
  // Reference: tests/reference/base_progress.py (time.asctime in UTC).
  for (std::time_t t : {std::time_t{0}, std::time_t{741398948}, std::time_t{1700000000}}) {
    gCalendar = t;
    TimeStamp(report.fp());
  }
  EXPECT_EQ(report.Text(), "Thu Jan  1 00:00:00 1970\nWed Jun 30 00:09:08 1993\nTue Nov 14 22:13:20 2023\n");
  if (oldTz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(Wait, DiscardsUpToTheLineEndAndReturnsAtTheEnd) {
  TextInput keyboard("abc\ndef");
  ConsoleOn console(keyboard);
  // Wait stops before the newline; once the input is used up, it returns at the end.
  Wait();
  EXPECT_EQ(keyboard.stream().Peek(), '\n');
  keyboard.stream().Get();
  Wait();
  Wait();
  EXPECT_TRUE(keyboard.stream().AtEnd());
}

TEST(GetVolumeName, ColonMeansTheCurrentFolder) {
  TextInput keyboard(":\ndata\nold\\\n");
  ConsoleOn console(keyboard);
  std::string path;
  CapturedStd cap;
  // Each call prompts on stdout. A colon gives an empty path, and other text gets a trailing
  // backslash unless it already has one.
  GetVolumeName(path);
  EXPECT_EQ(path, "");
  GetVolumeName(path);
  EXPECT_EQ(path, "data\\");
  GetVolumeName(path);
  EXPECT_EQ(path, "old\\");
  cap.Stop();
  EXPECT_EQ(cap.Out(), "Enter pathway:      Enter pathway:      Enter pathway:      ");
}

}  // namespace

}  // namespace base_progress_test
