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

#include <optional>
#include <string>

#include "base/input_stream.hpp"

// The next accepted letter, in lower case. A blank or a control character is
// skipped; without a list (null or empty) the first character other than a
// blank, tab or newline is returned. Leaves the rest of the line unread.
// End of input: "\nfile %s " with the name (null: the stream's name), code 2.
int ScanChar(InputStream& s, const char* accepted, const char* name);
// ScanChar on `in` with the name "input", echoed "%c\n" to the macro.
int ReadCharIn(const char* accepted);
// ScanChar on the standard input; Enter alone gives the last letter of the
// list (printed "%c\n"), or -1 for a list of blanks only.
int ScanCharDef(const char* accepted);

// The next number ("%lf" through freadck1: what cannot start a number is
// skipped silently). accepted null or empty: any number. End of input: the
// message of freadck1, then code 2.
double ScanNumber(InputStream& s, const char* name, const char* accepted = nullptr, double lowest = 0,
                  double highest = 0);
// ScanNumber that returns nothing at the end of input, after freadck1's
// message, instead of raising code 2.
std::optional<double> ScanNumberOrEnd(InputStream& s, const char* name, const char* accepted = nullptr,
                                      double lowest = 0, double highest = 0);
// ScanNumber on `in` with the name "input". The macro echo writes the number
// with `format`, converted by the format's first letter among d (int), u
// (unsigned), f (through float), g or l (double). The double is returned as
// read; convert it with ToIntOrFail (file_access.hpp) where an int is wanted.
double ReadNumberIn(const char* format, const char* accepted = nullptr, double lowest = 0, double highest = 0);

// One blank-delimited word; at most n characters of it are kept in
// destination. With a "/"-separated list (compared exactly when caseSensitive,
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

// n labels of at most maxLength characters each, typed or read from a file,
// until the user confirms them. A file with fewer than n words repeats the
// last word read (an empty file gives empty labels). Returns 1.
int ReadLongInput(int n, int maxLength, std::string* labels, const char* description);
// n integers, typed (name "keyboard") or read from a file, each accepted as
// ScanNumber accepts it; a value -1 starts the entry again. A file that ends
// before n numbers: freadck1's message, "File %s holds %d of the %d numbers
// needed.\n" on stderr, and the entry starts again. Returns 1.
int ReadLongInput(int n, int* values, const char* description, const char* accepted, double lowest = 0,
                  double highest = 0);
