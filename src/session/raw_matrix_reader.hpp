// Reading the user's raw data files: the matrices B (OTUs by traits), W (OTUs
// in communities), F (phylogenetic resemblances) and E (ecosystem variables),
// the labels written after a matrix, and the species names, one per line.
//
// Conventions:
// - A raw file is a run of tokens separated by blanks, tabs, line ends, ","
//   and ";" (spreadsheet exports read as they are); a UTF-8 byte-order mark
//   at the start is skipped. Lines are counted from 1 (a CR, an LF or a
//   CR LF pair ends a line).
// - A value token is one whole finite decimal number: an optional sign,
//   digits with an optional decimal point, an optional exponent. It must fit
//   its element type (float for B, W, E; double for F). -999 is the missing
//   value and is kept as it is. "NA", "?", "nan", "inf", "1,5" read as a
//   whole, hexadecimal numbers: all refused.
// - A label token is one word of at most kLabelLength (10) bytes (an
//   accented letter takes two in UTF-8).
// - Species names are read by lines: leading blanks, tabs and line ends are
//   skipped, a name ends at the line end, tabs become blanks, a name longer
//   than the limit is cut between letters (CutAtCharacter: never inside a
//   letter of UTF-8) and the rest of its line dropped.
// - A file holds exactly what the caller asks of it; after that only
//   separators (white space for a file of names). ExpectEnd checks it.
// - Values gather in storage that grows as they are read, so a count typed
//   far too large fails on the file (it ends early), never in allocation.
//   Counts are size_t.
// - The reader notes the line of every value of its last Values call
//   (ValueLines), so that a caller can name the line of a value it refuses
//   and tell whether the file is laid out in lines of one matrix row each.
//
// Every refusal writes on stderr what is wrong, with the file's name, the
// line and the token (a token that is not a number also gets the hint that a
// missing value is written -999; a surplus token the hint of a count typed
// too small or of a decimal comma), then "\nfile %s " with the file's name,
// rings the bell and raises recovery code 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_stream.hpp"

// The lines on which the values of one read stood, in file order.
class ValueLines {
 public:
  // One more value, on `line`.
  void Add(std::size_t line);
  // The line of value k (0-based, k below the values added).
  std::size_t LineOf(std::size_t k) const;
  // The number of values on each line that holds values, when at least two
  // lines hold values and all hold the same number; 0 otherwise (the values
  // wrap freely, or stand on one line).
  std::size_t UniformCount() const;
  // The first line that holds values (0 when none).
  std::size_t FirstLine() const { return runs_.empty() ? 0 : runs_.front().line; }
  // The number of values on that line.
  std::size_t FirstLineCount() const {
    return runs_.empty() ? 0 : (runs_.size() > 1 ? runs_[1].first : count_) - runs_.front().first;
  }
  // The last line that holds values (0 when none).
  std::size_t LastLine() const { return runs_.empty() ? 0 : runs_.back().line; }
  // The number of lines that hold values.
  std::size_t LineCount() const { return runs_.size(); }
  // A line and the number of values on it.
  struct Holding {
    std::size_t line = 0;
    std::size_t count = 0;
  };
  // The first line that holds a number of values other than n; line 0 when
  // every line holds n.
  Holding FirstLineNotHolding(std::size_t n) const;
  // For values laid out as a column (at least two lines hold values, the
  // first of them one value): the first line, in file order, that holds
  // more than one value or is a blank line among them (count 0: a step
  // between two lines of values longer than the shortest such step, so
  // that a column with every line doubled has none); line 0 when there is
  // none or the values are no column.
  Holding FirstLineOutOfColumn() const;

 private:
  struct Run {
    std::size_t line;   // a line that holds values
    std::size_t first;  // the index of its first value
  };
  std::vector<Run> runs_;
  std::size_t count_ = 0;
};

class RawDataFile {
 public:
  // Takes ownership of fp (closed by the destructor); `name` names the file
  // in every message.
  RawDataFile(std::FILE* fp, std::string name);
  ~RawDataFile();
  RawDataFile(const RawDataFile&) = delete;
  RawDataFile& operator=(const RawDataFile&) = delete;
  RawDataFile(RawDataFile&& o) noexcept;
  RawDataFile& operator=(RawDataFile&&) = delete;

  const std::string& Name() const { return name_; }

  // The rows of the matrix that a read of values makes, as the answers
  // describe them (`layout` says how, for the message); rows 0: no matrix.
  struct RowShape {
    std::size_t rows = 0;
    std::size_t rowLength = 0;
    const char* layout = "";
  };

  // The next `count` values in file order. `what` says what they are in the
  // message of an early end ("values of matrix B"). With a shape, the lines
  // of the values are checked as ExpectRows does, after the read and also
  // before the refusal of a word that is not a number or of an early end on
  // a later line than the values: an empty cell or a value too few then
  // shows at its own line.
  template <class T>
  std::vector<T> Values(std::size_t count, const char* what, const RowShape& shape = {});
  // The next word whole (one token, any characters but separators).
  std::string Word(const char* what);
  // The line of the last word, value, label or name read.
  std::size_t TokenLine() const { return tokenLine_; }
  // The next `count` labels (words of at most 10 bytes).
  std::vector<std::string> Labels(std::size_t count, const char* what);
  // The next `count` names, one per line, each cut to at most maxLength
  // bytes between letters.
  std::vector<std::string> Names(std::size_t count, std::size_t maxLength, const char* what);
  // Refuses anything but separators left in the file (white space only
  // after names, when namesFile).
  void ExpectEnd(bool namesFile = false);

  // From now on a first line of the file that holds no number, or a file of
  // names that holds one name more than expected and begins with a line
  // that looks like a column name (a quoted word, or one word where names of
  // two words follow), is refused as a header line of column names: "\nFile
  // %s, line %zu looks like a header line of column names (it begins with
  // %s): remove that line.\n", then as any refusal.
  void NameHeaderLines() { nameHeaderLines_ = true; }

  // ExpectEnd, except that, after the values, a line of its own that begins
  // with `caption` and everything after it are the report of the program
  // that wrote the file: they are left unread. Any other text is refused as
  // ExpectEnd refuses it.
  void ExpectEndOrTrailer(std::string_view caption);

  // ExpectEnd, except that one line of text may stand after the values on a
  // line of its own when it begins with one of `captions`: the caption that
  // the simulator writes after each of its matrices (a caption of more than
  // 65,536 bytes is refused as a line of names is). Any other line there is
  // refused as ExpectEnd refuses it (a number after the values of a column
  // read with its shape names the column's first line of two values, as
  // ExpectEnd does); when the values' first line holds more
  // than `rowLength` values (2 or more), the refusal names that line:
  // "\nFile %s, line %zu holds %zu values, more than the %zu of a row: a
  // decimal comma (1,5 for 1.5) makes one value two.\n".
  void ExpectCaptionAndEnd(std::span<const std::string_view> captions, std::size_t rowLength);

  // The hint after a word that is not a number (by default "a missing value
  // is written -999."): a reader of complete data gives its own.
  void SetNotNumberHint(const char* hint) { notNumberHint_ = hint; }

  // The lines of the values of the last Values call.
  const ValueLines& LastValueLines() const { return lines_; }
  // The values of the last Values call must stand as the rows of the matrix
  // of `rows` rows of `rowLength` values that the answers describe (`layout`
  // says how, for the message) when they stand on exactly `rows` lines
  // (each line then holds one row), or when they are laid out in lines of
  // one length (see ValueLines::UniformCount). Values on another number of
  // lines of different lengths wrap freely, and a matrix of one row or one
  // column is a vector that may be wrapped freely. Otherwise, naming the
  // first line that differs: "\nFile %s, line %zu holds %zu values; the
  // answers need %zu on each line (%s).\n" (then, for a line short of values
  // "An empty cell is no value: write -999 for a missing value.\n", for a
  // line with values too many "A decimal comma (1,5 for 1.5) also makes one
  // value two.\n"), then as any refusal.
  void ExpectRows(std::size_t rows, std::size_t rowLength, const char* layout);

  // False when the rest of a regular file is too short to hold `count`
  // values (one character each, separated). True for files of unknown size.
  bool MayHold(std::size_t count) const;
  // The early-end refusal for `count` values of `what` found missing
  // before any is read (with MayHold).
  [[noreturn]] void RefuseTooShort(std::size_t count, const char* what);

 private:
  bool Fill();
  int Next();
  int Peek();
  // Skips blanks, tabs, commas, semicolons and line ends; the next character, or EOF.
  int SkipSeparators();
  // Skips separators; the next token; false at the end of the file. A token
  // that passes kTokenKeep (1,024) bytes is refused there, unread beyond:
  // "\nFile %s, line %zu: \"%s\" is a word of more than %zu bytes.\n", then
  // as any refusal.
  bool NextToken();
  [[noreturn]] void Fail();
  [[noreturn]] void EndedEarly(std::size_t expected, std::size_t found, const char* what);
  // The refusal of a line of values that is not one row of `shape`, when
  // the values read so far stand on as many lines as the shape has rows. A
  // shape of rows of one value (a column, such as E of one variable) whose
  // values stand as a column: its first line that holds more than one value
  // or none (ValueLines::FirstLineOutOfColumn).
  void ExpectRowPerLine(const RowShape& shape);
  // Before a surplus number after the values of a matrix laid out in lines
  // (or after labels one of which was a number) is refused: the first line
  // of those values that holds more than one row is refused instead, as
  // ExpectRowPerLine refuses it (for a shape of rows of one value laid out
  // as a column: the first line that holds more than one word; the values
  // stand as a column when their first line holds one, or when the lines
  // of numbers from there to the end are as many as the rows). A decimal
  // comma so shows at its own line, not where the values ran out.
  void ExpectNoLongRow();
  // Before a refusal: reads on to the end of the file or to the first word
  // that is not a number, counting the words on their lines
  // (tokenCounts_), and gives the number of lines that hold words from the
  // first line of the values on. token_ and tokenLine_ stay as they were.
  std::size_t LinesOfNumbers();
  [[noreturn]] void RefuseLine(const ValueLines::Holding& other, const RowShape& shape);
  // Reads on from `c` to the end of its line: true when only white space follows.
  bool OnlyThisLineLeft(int c);
  // The refusal of a surplus token (token_) after what was expected.
  [[noreturn]] void RefuseSurplus();
  // The refusal of a first line of the file that holds no number, when
  // header lines are named: the rest of the line is read to tell.
  void RefuseHeaderLine();
  [[noreturn]] void RefuseHeader(std::size_t line, const std::string& shown);
  std::string ShownToken() const;

  std::FILE* fp_;
  std::string name_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t offset_ = 0;  // file offset of buf_[0]
  std::uint64_t size_ = 0;    // size of a regular file
  bool sizeKnown_ = false;
  bool eof_ = false;
  bool atStart_ = true;
  bool lastWasCR_ = false;
  std::size_t line_ = 1;       // line of the next character
  std::string token_;
  bool tokenCut_ = false;
  std::size_t tokenLine_ = 1;  // line where token_ starts
  std::size_t consumed_ = 0;   // tokens (or names) taken so far
  ValueLines lines_;
  const char* notNumberHint_ = "a missing value is written -999.";
  RowShape shape_;             // of the last Values call
  bool nameHeaderLines_ = false;
  std::string firstName_;      // the first name of a file of names, as read
  std::size_t firstNameLine_ = 0;
  bool namesOfTwoWords_ = false;  // a name after the first holds a blank
  bool numberLabels_ = false;     // a label read was a number
  std::vector<ValueLines::Holding> tokenCounts_;  // the words on each line read, in file order
};

// The refusal of one value of a raw file that has been read: "\nFile %s,
// line %zu: " with the file's name and the value's line, then the text that
// `format` makes, a newline, then "\nfile %s ", the bell and code 2.
[[noreturn]] void RefuseRawValue(const std::string& file, std::size_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Whether `bytes` of a file may hold `count` numbers: each takes one
// character at least and is set apart from the next by one more.
bool BytesMayHoldValues(std::uint64_t bytes, std::uint64_t count);

// Opens `name` (no folder prefix) for a raw read; nothing after fopenck's
// message when it does not open.
std::FILE* OpenRawFile(const std::string& name);

// One value of a matrix of the older importers, translating a
// cover-abundance code when `coded` is 1: the first character of the word
// read gives R or r the first of `codes`, + the second, 0 gives 0, 1 to 5 the
// third to the seventh. Not coded: one "%f" value through freadck. A code
// outside these releases the importer's arrays (chLabel, reLabel, ncst,
// onsta, chtype, chrange, cadat, csm), writes "Extraneous cover-abundance
// code:", the character, "Check file %s !!!", and the 1-based row and column
// on stderr, and raises recovery code 5. `row` and `column` are 0-based.
void TranslateCode(InputStream& s, int coded, const float* codes, float* destination, const char* name, int row,
                   int column, int unused);
// The same read through a raw data file: not coded, one value by the
// reader's rules; coded, one word whose first character is translated as
// above (the same release, messages and code 5).
void TranslateCode(RawDataFile& file, int coded, const float* codes, float* destination, int row, int column);

