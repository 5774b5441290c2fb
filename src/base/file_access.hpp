// Checked file access and text utilities.
//
// Files are opened through fopenck, which reports a failure itself, and read
// through an InputStream (input_stream.hpp) with the checked readers below.
// Every reader takes a name for its messages ("input", "keyboard" or a file
// name); a null name means the stream's own name. Readers never close a
// stream: its owner does.
//
// Formats hold one scanf-like conversion, optionally surrounded by white
// space: %d %ld %u %lu (integers), %f %e %g %a (float), %lf %le %lg (double),
// %s and %Ns (a blank-delimited word, at most N characters), %c. Numbers are
// the longest prefix that strtod (strtol for integers) accepts in the C
// locale; an integer outside its type, or a finite value beyond the range of
// its floating type, is a failed read.
#pragma once

#include <concepts>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/input_stream.hpp"

struct FileCloser {
  void operator()(std::FILE* f) const noexcept {
    if (f) std::fclose(f);
  }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// The checked close of a report or data file that was written: the file is
// flushed and closed, and a write or close that failed raises recovery code
// 3 (kRecoverFailToPrint) after the file is closed. A null file does
// nothing; the UniqueFile form releases the file first.
void CloseChecked(std::FILE* fp);
void CloseChecked(UniqueFile& file);

// Opens `path` for reading when it is a regular file (or a symbolic link to
// one), never waiting on a FIFO. Null when it cannot be opened, and then
// *notRegular tells whether it is something else (a FIFO, a device, a
// socket, a folder).
std::FILE* OpenRegularFile(const std::string& path, bool* notRegular);

// Opens prefix + name (the name alone when prefix is null) with mode. On
// failure writes "\ncan't open %s \n" with the composed name on stderr, rings
// the bell on stdout and returns nullptr. Read as "r", a file that is not a
// regular file is not opened (a FIFO would wait for a writer for ever): the
// message is ReportNotRegular's.
std::FILE* fopenck(const std::string& name, const char* prefix, const char* mode);
// fopenck's message for a file that cannot be opened: "\ncan't open %s \n"
// with the name on stderr, and the bell on stdout.
void ReportCannotOpen(const std::string& name);
// fopenck's message for a file that is not a regular file, with the name on
// stderr, and the bell on stdout: for a folder "\n%s is a folder: it is not
// read.\n", for a FIFO, a device or a socket "\n%s is not a regular file (a
// FIFO or a device): it is not read.\n".
void ReportNotRegular(const std::string& name);
// The number of files in `folder` that a run killed while writing left
// behind: regular files named "<file>.XXXXXX.incomplete" (base/safe_writer.hpp).
// 0 when the folder cannot be read.
int CountIncompleteFiles(const std::string& folder);
// fopenck for reading, as a stream that owns the file and is named by the
// composed name; empty after fopenck's message.
std::optional<InputStream> OpenInputFile(const std::string& name, const char* prefix = nullptr);

template <class T>
concept ScanDestination = std::same_as<T, int> || std::same_as<T, long> || std::same_as<T, unsigned> ||
                          std::same_as<T, unsigned long> || std::same_as<T, float> ||
                          std::same_as<T, double> || std::same_as<T, std::string> || std::same_as<T, char>;

// One formatted read. When nothing converts, the value does not fit or the
// input ends: "\nfile %s " with the name on stderr, the bell, code 2.
template <ScanDestination T>
void freadck(InputStream& s, const char* format, T* destination, const char* name = nullptr);

// One formatted read that skips, one character at a time and silently,
// whatever does not convert (a number that does not fit its type is skipped
// whole). Returns 1 when a value was read; at the end of input writes
// "\nEnd of file %s\n" with the name on stderr, rings the bell and returns 0.
template <ScanDestination T>
int freadck1(InputStream& s, const char* format, T* destination, const char* name = nullptr);

// One line: leading tabs, newlines, carriage returns and blanks are skipped,
// then at most n characters are stored up to a tab, newline or carriage
// return (only tab or newline when crEndsLine is false), which is consumed and
// not stored. Returns the character that ended the line (the last one stored
// when n stopped it, EOF at the end of input, 0 when n <= 0). End of input
// before any character: "\nfile %s ", the bell, code 2.
int freadlineck(InputStream& s, int n, std::string& destination, const char* name = nullptr,
                bool crEndsLine = true);
// As freadlineck, but a tab is stored as a blank and does not end the line.
void freadlineckTEMP(InputStream& s, int n, std::string& destination, const char* name = nullptr);

// x truncated toward zero; NaN or a value outside int is a failed read of
// `name`: "\nfile %s ", the bell, code 2.
int ToIntOrFail(double x, const char* name);

// The longest prefix of text of at most maxBytes bytes that does not end
// inside a UTF-8 sequence: names and labels are cut between letters, never
// inside one (text that is not UTF-8 there is cut where asked).
std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes);

// A whole number written as an optional sign and decimal digits and nothing
// else ("12", "-3", "+7"); nothing for any other text ("12.7", "0x0C",
// "12abc", "1e3", "") and for a value beyond long long.
std::optional<long long> ParseWholeNumber(std::string_view text);

// Text that is wholly one decimal number: an optional sign, digits with an
// optional decimal point (".5" and "3." too), an optional exponent ("e" or
// "E", an optional sign, digits), nothing else. "nan", "inf", "0x10", "1,5",
// "12abc" and "" are not.
bool IsDecimalNumber(std::string_view text);

// Runs of blanks shrink to one blank and trailing blanks disappear; a single
// leading blank stays.
void trimString(std::string& text);
void trimString(char* text);
// Two-character base-62 code of k (0-9, A-Z, a-z) into destination[0..1], no
// terminator. Codes outside 0..3843 are refused: nullptr, destination unchanged.
char* IntToAlpha(int k, char* destination);
// Comparison of the upper-case forms, as unsigned bytes.
int StrCmp(std::string_view a, std::string_view b);
void StrToUpper(std::string& text);
void StrToUpper(char* text);
// Reports nothing; its callers go on.
void MemoryCheck();

// strtof (float) or strtod (double) in the C locale, whatever locale the
// process has: one rounding from the text.
template <class T>
T CLocaleStrToReal(const char* text, char** stop);

// The name the messages about stream s give: name, or else the stream's own.
const char* StreamName(const InputStream& s, const char* name);
