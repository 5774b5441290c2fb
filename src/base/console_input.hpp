// Validated console input: every answer the program takes goes through these
// readers. They accept a letter from a list, a number from a list or a range,
// a word (optionally from a "/"-separated list), a line, or a series of labels
// or integers typed or read from a file with a confirmation. Bad input is
// refused with the bell (stdout) and "\nIncorrect input = ... Reenter.\n" and
// "Accepted input: ...\n" (stderr), and read again. End of input is no
// answer: it raises recovery code 2 (recovery.hpp) after the reader's own
// message. The scanners (ScanChar, ScanNumber, ScanString) also read data
// files, with the file's name in their messages.
//
// Accepted lists: letters in a text, blanks only separating ("N O S A X");
// numbers separated by blanks ("1 2 3"), compared exactly; a text starting
// with "-" selects the range [lowest, highest]; words separated by "/".
// Readers never close a stream. While a macro is recorded or replayed the
// accepted answers are echoed to `outm` (console.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/input_stream.hpp"

// The next accepted letter, in lower case. With a list the line is the
// answer: blanks and control characters are skipped, and a line whose text
// is one letter of the list gives it (the line read to its end, the line end
// left unread); a line that holds anything else (a letter not listed, a word
// such as "no" or "New", "y n") is refused as a whole, once, with the bell,
// "\nIncorrect input = %s. Reenter.\n" (the line's text in lower case, cut
// to 80 bytes) and "Accepted input: %s\n", and the next line is read; no
// letter of a refused line is ever taken. Without a list (null or empty) the
// first character other than a blank, tab or newline is returned, the rest of
// the line left unread.
// End of input: "\nfile %s " with the name (null: the stream's name), code 2.
int ScanChar(InputStream& s, const char* accepted, const char* name);
// ScanChar on `in` with the name "input", echoed "%c\n" to the macro.
int ReadCharIn(const char* accepted);
// ScanChar on the standard input; Enter alone gives the last letter of the
// list (printed "%c\n"), or -1 for a list of blanks only.
int ScanCharDef(const char* accepted);

// The next number of a data file ("%lf" through freadck1: what cannot start
// a number is skipped silently). accepted null or empty: any number. End of
// input: the message of freadck1, then code 2. Prompts read their numbers
// whole with ScanRealNumber or ScanWholeNumber.
double ScanNumber(InputStream& s, const char* name, const char* accepted = nullptr, double lowest = 0,
                  double highest = 0);
// ScanNumber that returns nothing at the end of input, after freadck1's
// message, instead of raising code 2.
std::optional<double> ScanNumberOrEnd(InputStream& s, const char* name, const char* accepted = nullptr,
                                      double lowest = 0, double highest = 0);
// A real number typed at a prompt: the next blank-delimited word must be
// wholly one finite decimal number (IsDecimalNumber: "0,25", "0.25abc",
// "nan", "0x10" are refused as they stand, never read as 0 or 0.25; "1e309"
// is refused as not finite) and accepted by the list or range; without a
// list any finite number is accepted. A refused word gets the bell,
// "\nIncorrect input = %s. Reenter.\n" with the word as typed and
// "Accepted input: ...\n" (the list; the range "%g to %g"; "a number"
// without a list), the rest of its line is dropped, and the next word is
// read. End of input: the message of freadck1, code 2.
double ScanRealNumber(InputStream& s, const char* name, const char* accepted = nullptr, double lowest = 0,
                      double highest = 0);
// ScanRealNumber on `in` with the name "input". The macro echo writes the
// number with `format`, converted by the format's first letter among d
// (int), u (unsigned), f (through float), g or l (double). The double is
// returned as read: prompts for real numbers. A whole number is asked with
// ReadIntIn or ReadWholeNumberIn.
double ReadNumberIn(const char* format, const char* accepted = nullptr, double lowest = 0, double highest = 0);

// A whole number typed at a prompt, read as ScanRealNumber reads a real one
// (the same routine), except that the word must be wholly an optional sign
// and decimal digits ("12.7", "0x0C", "12abc" and "1e3" are refused as they
// stand, never read as 12 or 1), that without a list any value of int is
// accepted, and that the bounds of a range are shown as integers ("Accepted
// input: %.0f to %.0f\n").
long long ScanWholeNumber(InputStream& s, const char* name, const char* accepted = nullptr, double lowest = 0,
                          double highest = 0);
// ScanWholeNumber on `in` with the name "input", echoed to the macro as
// ReadNumberIn echoes.
long long ReadWholeNumberIn(const char* format, const char* accepted = nullptr, double lowest = 0,
                            double highest = 0);
// ReadWholeNumberIn for an int: a range is narrowed to the values of int.
int ReadIntIn(const char* format, const char* accepted = nullptr, double lowest = 0, double highest = 0);
// n whole numbers typed at a prompt, one per `item` (a noun, e.g. "trait"),
// each read as ReadIntIn reads it from the list `accepted`, on one line or
// on several. A refused value is said as ReadIntIn says it and drops the rest
// of its line with the values typed before it: false, values unchanged,
// nothing echoed, and the caller asks again (the series is typed again
// whole). The line of the last must end with it: a line that holds more
// values is refused as a whole, with the bell, "\nIncorrect input = %d
// values for %d %ss. Reenter.\n" (the values typed, n, the item) and
// "Accepted input: %d values, each of %s\n" (n, the list) on stderr, the
// rest of its line read; false likewise. Accepted: values filled, each echoed
// to the macro with `format`, what follows the last value left unread; true.
bool ReadIntSeriesIn(int n, int* values, const char* format, const char* accepted, const char* item);

// The longest file name the system takes (its path length less the terminator).
inline constexpr std::size_t kMaxPathLength = 4095;
// A file name typed at a prompt, read whole from one line (leading blanks,
// tabs and line ends skipped; a tab, carriage return or newline ends it) and
// never cut. A name longer than maxLength (the field that will hold it) is
// refused with "\nFile name too long: at most %zu characters. Reenter.\n",
// and a folder with "\n%s is a folder. Reenter.\n" (stderr, the bell on
// stdout): false, and the caller asks again. An accepted name is echoed
// with a newline to the macro when read from `in`. End of input before a
// character: "\nfile %s " with the name, the bell, code 2.
bool ScanFileName(InputStream& s, std::string& fileName, std::size_t maxLength, const char* name);
// ScanFileName on `in` with the name "input".
bool ReadFileNameIn(std::string& fileName, std::size_t maxLength = kMaxPathLength);

// One blank-delimited word; at most n bytes of it are kept in destination,
// cut between letters (CutAtCharacter). With a "/"-separated list (compared exactly when caseSensitive,
// else as StrCmp does) a word outside it is refused: bell, messages,
// destination emptied, false. End of input: the message of freadck1,
// destination emptied, false.
bool ScanString(InputStream& s, int n, std::string& destination, const char* accepted, bool caseSensitive,
                const char* name);
// Reads the conversion of format up to its first blank or newline ("%s",
// "%3s"; never waits for more input) from `in` with freadck ("input"); echoes
// destination to the macro with the full format.
void ReadStringIn(const char* format, std::string& destination);
// One line of at most n characters from `in` (freadlineck, "input"); echoed
// with a newline to the macro.
void ReadLineIn(std::string& destination, int n);

// n labels of at most maxLength bytes each (cut between letters), typed or read from a file,
// until the user confirms them. A file with fewer than n words repeats the
// last word read (an empty file gives empty labels). Returns 1.
int ReadLongInput(int n, int maxLength, std::string* labels, const char* description);
// n whole numbers read from a data file by one rule (the files of group
// numbers and of the integer series): tokens separated by blanks, "," or ";"
// (spreadsheet exports read as raw files are; a UTF-8 byte-order mark at the
// start of the stream is skipped as they skip it), each wholly
// an optional sign and decimal digits within int; exactly n of them. A
// token that is not such a number, fewer numbers than n, or more, refuse
// the file as a whole: `values` (n entries) changes only when it is sound.
// A token is read to at most 1,024 bytes, a longer one being refused
// unread beyond (a device such as /dev/zero never ends one). Never closes
// the stream.
struct WholeNumbersRead {
  enum Status { kOk, kTooFew, kTooMany, kNotWhole };
  Status status = kOk;
  int count = 0;      // numbers read before the problem (all of them when kOk)
  std::string token;  // the refused token (kNotWhole), cut to 40 bytes
};
WholeNumbersRead ReadWholeNumbers(InputStream& file, int n, int* values);

// n integers, typed (name "keyboard"; each a whole number as ScanWholeNumber
// takes it) or read from a file (as ReadWholeNumbers reads it); a value -1
// starts the entry again. A file that is refused, or holds a value outside
// the list or range, is said on stderr with the bell and the entry starts
// again: "File %s holds %d of the %d numbers needed.\n", "File %s holds more
// than the %d numbers needed.\n", "File %s: \"%s\" is not a whole number
// (value %d).\n", "File %s: %d (value %d) is not accepted. Accepted input:
// %s\n" (a range "%.0f to %.0f"). Returns 1.
int ReadLongInput(int n, int* values, const char* description, const char* accepted, double lowest = 0,
                  double highest = 0);
