// Console progress line, clocks and time stamps.
//
// Long loops call HandleEventInfoWhere2 with a short text on every iteration;
// the line is repainted at most once per 5/60 s (a call inside that window
// costs one clock read): the text right-aligned in 40 columns, cut to 40
// characters, then 40 blanks, after moving back over what stood there.
// ClearLine moves the cursor back over it so that the next output overwrites
// it. Every routine may announce its name with HandleEventInfoWhere, which
// does nothing.
//
// The clocks are injectable (SetConsoleClocks) so that tests control time.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

inline void HandleEventInfoWhere(const char*) {}

struct ConsoleClocks {
  double (*progressSeconds)();       // monotonic seconds: the rate of the progress line
  std::clock_t (*processorTicks)();  // processor time: difftime_Clock, GetClocksPerSecond
  std::time_t (*calendarTime)();     // calendar time: TimeStamp, GetClocksPerSecond
};
ConsoleClocks DefaultConsoleClocks();
void SetConsoleClocks(const ConsoleClocks& clocks);

// What stands on the console line; start values 0.
extern int is40CharLine;
extern int is80CharLine;
extern std::clock_t t1;        // processor clock at start-up
extern double t2;              // progress clock at the last repaint
extern std::time_t timeStart;  // calendar time at start-up
extern double Clocks_Event;    // event-timing figure; read by no routine

// The minimum time between two repaints of the progress line, in seconds.
inline constexpr double kProgressInterval = 5.0 / 60.0;

// Flags 0, t1 and t2 now, timeStart now, then AdjustClocks_Event.
void InitIFLibG();
void AdjustClocks_Event();
void InitMultiprocessing(int processors);
// Processor ticks since start-up per second of calendar time since start-up
// (0 within the first second).
int GetClocksPerSecond();
// Seconds of processor time since the reading `start`.
float difftime_Clock(unsigned long start);
float difftime_Clock(std::clock_t start);
double difftime_Clock(double start);
// Moves the cursor back over a progress text (40 or 80 backspaces).
void ClearLine();
// n backspaces on stdout (none for n <= 0).
void ClearLineLength(int n);
// The local date and time as ctime writes it ("Wed Jun 30 21:49:08 1993\n").
void TimeStamp(std::FILE* fp);
void HandleEventInfoWhere2(const char* text);
// Whether HandleEventInfoWhere2 would repaint now (one clock read): a caller
// that formats its text formats it only then.
bool ProgressDue();
// Paints the progress line with `text` as HandleEventInfoWhere2 does, due or
// not: the first text of a loop when due, or its last at its end.
void RepaintProgress(const char* text);
// Writes `line` (a whole line, ending with a newline) on stdout while a
// progress line may stand, so that it does not break the progress line:
// over the progress line when one stands (blanked first; the next repaint
// starts below it), else on a line of its own (StartOwnLine).
void PrintOverProgress(const std::string& line);
void MemoryStamp();
// Asks a folder path ("Enter pathway:      "); ":" gives the empty text, any
// other answer ends with a backslash.
void GetVolumeName(std::string& buffer);
// Discards standard input up to a control character (put back) or the end.
void Wait();
