/*
 * Keeps the console progress line and the program's clocks. Every clock read goes through gClocks,
 * which SetConsoleClocks replaces, so start-up, the timing routines, TimeStamp and the progress
 * line all see the same clocks. InitIFLibG takes the start readings that GetClocksPerSecond
 * measures from. The two line flags record whether a progress text stands on the console:
 * PaintProgress sets both and stamps t2, while ClearLine and PrintOverProgress clear them, so each
 * later paint or message knows how far to move back.
 */
#include "base/progress.hpp"

#include <cctype>
#include <chrono>

#include "base/console.hpp"
#include "base/file_access.hpp"

namespace {
// The steady clock's epoch has no fixed meaning, so only differences between two readings are
// used.
double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
std::clock_t ProcessorTicks() { return std::clock(); }
std::time_t CalendarTime() { return std::time(nullptr); }

// Starts with the same clocks that DefaultConsoleClocks returns.
ConsoleClocks gClocks = {MonotonicSeconds, ProcessorTicks, CalendarTime};

void Backspaces(int n) {
  for (int i = 0; i < n; ++i) std::fputc('\b', stdout);
}
}  // namespace

int is40CharLine = 0;
int is80CharLine = 0;
std::clock_t t1 = 0;
double t2 = 0;
std::time_t timeStart = 0;
double Clocks_Event = 50.0;

ConsoleClocks DefaultConsoleClocks() { return {MonotonicSeconds, ProcessorTicks, CalendarTime}; }

void SetConsoleClocks(const ConsoleClocks& clocks) { gClocks = clocks; }

void InitIFLibG() {
  is40CharLine = 0;
  is80CharLine = 0;
  t1 = gClocks.processorTicks();
  t2 = gClocks.progressSeconds();
  timeStart = gClocks.calendarTime();
  AdjustClocks_Event();
}

void AdjustClocks_Event() { Clocks_Event = 50.0; }

void InitMultiprocessing(int) {}

int GetClocksPerSecond() {
  const double seconds = std::difftime(gClocks.calendarTime(), timeStart);
  // The negated test also returns 0 for a NaN difference, not only within the first second.
  if (!(seconds >= 1)) return 0;
  const double perSecond = static_cast<double>(gClocks.processorTicks() - t1) / seconds;
  // A rate not below the int maximum, infinity included, is capped there; for example 3,000,000
  // ticks over 2 s gives 1,500,000.
  if (!(perSecond < 2147483647.0)) return 2147483647;
  return perSecond > 0 ? static_cast<int>(perSecond) : 0;
}

float difftime_Clock(unsigned long start) {
  const unsigned long elapsed = static_cast<unsigned long>(gClocks.processorTicks()) - start;
  // Ticks become seconds by dividing by CLOCKS_PER_SEC: 2,500,000 ticks at 1,000,000 per second
  // give 2.5.
  return static_cast<float>(static_cast<double>(elapsed) / CLOCKS_PER_SEC);
}

float difftime_Clock(std::clock_t start) { return difftime_Clock(static_cast<unsigned long>(start)); }

double difftime_Clock(double start) {
  return (static_cast<double>(gClocks.processorTicks()) - start) / CLOCKS_PER_SEC;
}

void ClearLine() {
  // Each set flag adds 40 backspaces and is cleared, so a painted line, which sets both flags,
  // gets 80 in all.
  if (is40CharLine == 1) {
    Backspaces(40);
    is40CharLine = 0;
  }
  if (is80CharLine == 1) {
    Backspaces(40);
    is80CharLine = 0;
  }
}

void ClearLineLength(int n) { Backspaces(n); }

void TimeStamp(std::FILE* fp) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = gClocks.calendarTime();
  std::tm t{};
  // When localtime_r fails or a field lies outside its table, nothing is written, so the lookups
  // stay in bounds.
  if (!localtime_r(&now, &t) || t.tm_wday < 0 || t.tm_wday > 6 || t.tm_mon < 0 || t.tm_mon > 11) return;
  // "%3d" pads the day to three characters, as ctime does, and the year is 1900 plus tm_year.
  std::fprintf(fp, "%.3s %.3s%3d %.2d:%.2d:%.2d %ld\n", kDays[t.tm_wday], kMonths[t.tm_mon], t.tm_mday, t.tm_hour,
               t.tm_min, t.tm_sec, 1900L + t.tm_year);
}

namespace {
void PaintProgress(const char* text, double now) {
  if (is40CharLine == 1) Backspaces(is80CharLine == 1 ? 80 : 40);
  // Width and precision of 40 right-align the text and cut it to 40 characters; a null text prints
  // 40 blanks.
  std::fprintf(stdout, "%*.*s", 40, 40, text ? text : "");
  std::fprintf(stdout, "%*.*s", 40, 40, " ");
  // HandleEventInfoWhere2 and ProgressDue measure the repaint interval from this stamp.
  t2 = now;
  is40CharLine = 1;
  is80CharLine = 1;
  std::fflush(stdout);
}
}  // namespace

void HandleEventInfoWhere2(const char* text) {
  const double now = gClocks.progressSeconds();
  if (now - t2 < kProgressInterval) return;
  PaintProgress(text, now);
}

// The negation mirrors the test in HandleEventInfoWhere2 exactly, so this is true just when that
// call would paint.
bool ProgressDue() { return !(gClocks.progressSeconds() - t2 < kProgressInterval); }

void RepaintProgress(const char* text) { PaintProgress(text, gClocks.progressSeconds()); }

void PrintOverProgress(const std::string& line) {
  // Back over the text, blanks over it, then back again, so the line starts where the progress
  // text started.
  if (is40CharLine == 1) {
    const int width = is80CharLine == 1 ? 80 : 40;
    Backspaces(width);
    std::fprintf(stdout, "%*s", width, "");
    Backspaces(width);
    is40CharLine = 0;
    is80CharLine = 0;
  } else {
    StartOwnLine(stdout);
  }
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

void MemoryStamp() { MemoryCheck(); }

void GetVolumeName(std::string& buffer) {
  std::fprintf(stdout, "Enter pathway:      ");
  freadlineck(StandardInput(), 68, buffer, "input");
  // An answer of ":" empties the path; any other answer gets one trailing backslash unless it
  // already ends with one, so an empty answer becomes a single backslash.
  if (buffer == ":") buffer.clear();
  else if (buffer.empty() || buffer.back() != '\\') buffer.push_back('\\');
}

void Wait() {
  FlushConsole();
  InputStream& s = StandardInput();
  for (;;) {
    const int c = s.Get();
    if (c == EOF) return;
    // The control character, such as a newline, is pushed back so that the next reader sees it.
    if (std::iscntrl(static_cast<unsigned char>(c))) {
      s.Unget(c);
      return;
    }
  }
}
