// Reader of the data files the program writes and reads back (the session's
// formatted-data and track files, the hierarchy-tables file of the analyses):
// a buffered cursor over the file's bytes, read in large chunks and parsed in
// place, so that a data set of millions of values loads without one library
// call per character.
//
// Conventions:
// - Fields are white-space separated words (blank, tab, newline, vertical
//   tab, form feed, carriage return), except the line fields.
// - A number field is one whole word: `float` fields go through strtof and
//   `double` fields through strtod in the C locale (never strtod and a cast,
//   which rounds twice); integer fields are optional sign and decimal digits
//   within the int range. A word that is not such a number fails, and so
//   does a real field that is not finite (nan, inf, infinity, or a value
//   beyond its type).
// - Every field has a length limit; a longer field fails (it is never cut,
//   and its rest is never read as the next field).
// - A failure (end of file, a bad or overlong field, a count out of range, a
//   block that cannot fit in the bytes left) prints "\nfile %s " with the
//   file's name on stderr, rings the bell, closes the file and raises
//   recovery code 2.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DataFileReader {
 public:
  // Takes ownership of fp; `name` names the file in messages.
  DataFileReader(std::FILE* fp, std::string name);
  ~DataFileReader();
  DataFileReader(const DataFileReader&) = delete;
  DataFileReader& operator=(const DataFileReader&) = delete;
  DataFileReader(DataFileReader&& o) noexcept;
  DataFileReader& operator=(DataFileReader&&) = delete;

  const std::string& Name() const { return name_; }

  // The failure of the file: message, bell, close, code 2 (FailReading).
  [[noreturn]] void Fail(bool causeNamed = false);

  // The next word, of at most maxLength bytes. The view is valid until the
  // next read.
  std::string_view Word(std::size_t maxLength);
  int Int();
  // An integer in lo..hi.
  int Int(int lo, int hi);
  // A float (strtof) or double (strtod) field.
  template <class T>
  T Real();
  float Float() { return Real<float>(); }
  double Double() { return Real<double>(); }
  // A double field, or the word "nan" that printf writes for a value that
  // could not be computed: then a quiet NaN.
  double DoubleOrNan();
  // The next word when it is a whole integer; otherwise nothing is consumed
  // (but white space) and the result is empty, also at the end of the file.
  std::optional<int> TryInt();

  // One line field: leading tabs, newlines, carriage returns and blanks are
  // skipped; the field ends at a newline or carriage return, and at a tab
  // unless tabsAsBlanks (then a tab is stored as a blank). The ending
  // character is consumed. With dropTrailingBlank one blank at the end (the
  // one the writers put after a name) is dropped. A field longer than
  // maxLength fails; so does the end of the file before any character.
  std::string Line(std::size_t maxLength, bool tabsAsBlanks, bool dropTrailingBlank);

  // The next character among `accepted` (letters separated by blanks, "0 1";
  // either case, returned in lower case): blanks and control characters are
  // skipped. Any other character fails the file at once, naming it with
  // the file and its line: "\nFile %s, line %llu: \"%s\" is not one of
  // %s.\n" (a byte that is not printable shown as \xNN), then as a failure
  // with its cause named (FailReading). The end of the file fails.
  char ListedChar(const char* accepted);

  // The line (from 1; a newline ends one) of the next unread byte.
  std::uint64_t LineNumber() const;

  // True when nothing but white space is left; consumes nothing that matters.
  bool OnlySpaceLeft();

  // Fails unless a block of rows x columns values, at least one byte each,
  // can still follow: the product (in 64 bits) must not pass the bytes left
  // in the file. Negative extents fail too. Files whose size is unknown
  // (pipes, devices) pass.
  void CheckFits(std::int64_t rows, std::int64_t columns = 1);

 private:
  // The number of a word read by Word (followed in the buffer by white space
  // or the terminator); the failure for anything else.
  template <class T>
  T RealOf(std::string_view w);
  // Reads more of the file behind what is buffered (keeping buf_[begin_..]);
  // false at the end of the file.
  bool Fill();
  bool SkipSpace();
  // Finds the end of the word starting at begin_; false when it is longer
  // than maxLength.
  bool ScanWord(std::size_t maxLength, std::size_t& length);
  std::uint64_t BytesLeft() const;

  std::FILE* fp_;
  std::string name_;
  std::vector<char> buf_;
  std::size_t begin_ = 0;        // next unread byte
  std::size_t end_ = 0;          // end of the buffered bytes; buf_[end_] == '\0'
  std::uint64_t offset_ = 0;     // file offset of buf_[0]
  std::uint64_t newlinesBefore_ = 0;  // newlines in the file before buf_[0]
  std::uint64_t fileSize_ = 0;   // size of a regular file
  bool sizeKnown_ = false;
  bool eof_ = false;
};

// The failure of a file being read: "\nfile %s " with its name on stderr,
// the bell, the file closed (fp becomes null), recovery code 2. With
// causeNamed (the caller's message named the file, the line and what is
// wrong there) the name is not written again and the code is raised with
// its cause named: the recovery point adds no "END OF FILE !!!".
[[noreturn]] void FailReading(std::FILE*& fp, const std::string& name, bool causeNamed = false);

// True when the lower-case letter is one of the letters of accepted (either
// case; blanks between them are ignored).
bool InLetterList(const char* accepted, int lower);

// The size of the file behind fp when it is a regular file; nothing for
// pipes, devices and a null fp.
std::optional<std::uint64_t> RegularFileSize(std::FILE* fp);

// Opens prefix + name for reading as a data file. When it cannot be opened,
// fopenck's message and recovery code 4.
DataFileReader OpenDataFile(const std::string& name, const std::string& prefix);
