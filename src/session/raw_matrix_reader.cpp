/*
 * Reads the values, labels and names of a raw data file through a buffered reader that counts
 * lines and records how many values and words each line holds. With that record, a wrong count can
 * be reported as a line that is too long, too short or empty, rather than only as a total.
 * RawDataFile reads one word at a time: Values parses numbers and checks them against the expected
 * rows, Labels and Names read text, and ExpectEnd, ExpectEndOrTrailer or ExpectCaptionAndEnd
 * refuse whatever follows. Those end checks use the ValueLines record and word counts left by the
 * reading calls before them, and each Values call starts a new record. TranslateCode turns
 * cover-abundance codes into numbers.
 */
#include "session/raw_matrix_reader.hpp"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <iterator>
#include <optional>
#include <utility>

#include "base/console.hpp"
#include "base/file_access.hpp"
#include "base/recovery.hpp"
#include "base/data_file_reader.hpp"
#include "session/globals.hpp"

namespace {

// Bytes asked of each fread into the buffer; offset_ adds up the bytes of earlier buffers, so
// offset_ + pos_ is the position in the file.
constexpr std::size_t kChunk = std::size_t{1} << 20;
// Bytes of a token kept; a longer token is neither a label nor a sensible number.
constexpr std::size_t kTokenKeep = 1024;
// Bytes a line of names may hold (what passes the name's limit is dropped);
// a longer line is refused (a device such as /dev/zero never ends one).
constexpr std::size_t kNameLineKeep = std::size_t{1} << 16;
// Characters of a token shown in a message.
constexpr std::size_t kTokenShown = 40;
// The reservation made before the values arrive; storage grows beyond it.
constexpr std::size_t kFirstReserve = std::size_t{1} << 16;

// Values and labels are split on white space, commas and semicolons, which is why a decimal comma
// makes two values of one; IsWhite leaves the comma and semicolon out.
bool IsSeparator(int c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == ',' || c == ';'; }
bool IsWhite(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A first line of a file of names that reads as a column name: a quoted word,
// or one word where names of two words follow.
bool LooksLikeColumnName(const std::string& first, bool namesOfTwoWords) {
  if (first.empty()) return false;
  // A leading quote is enough on its own; an unquoted word counts only when later names hold a
  // space and this one holds none.
  if (first.front() == '"' || first.front() == '\'') return true;
  return namesOfTwoWords && first.find(' ') == std::string::npos;
}

}  // namespace

void ValueLines::Add(std::size_t line) {
  if (runs_.empty() || runs_.back().line != line) runs_.push_back({line, count_});
  ++count_;
}

std::size_t ValueLines::LineOf(std::size_t k) const {
  // The last run whose first value is at most k.
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), k, [](std::size_t v, const Run& r) { return v < r.first; });
  return after == runs_.begin() ? 0 : std::prev(after)->line;
}

std::size_t ValueLines::UniformCount() const {
  // The count every line holds, taken from the first line, or 0 when there are fewer than two
  // lines or any line differs: lines of 3, 3, 3 give 3, lines of 3, 3, 2 give 0.
  if (runs_.size() < 2) return 0;
  const std::size_t n = runs_[1].first - runs_[0].first;
  for (std::size_t r = 1; r < runs_.size(); ++r) {
    const std::size_t end = r + 1 < runs_.size() ? runs_[r + 1].first : count_;
    if (end - runs_[r].first != n) return 0;
  }
  return n;
}

ValueLines::Holding ValueLines::FirstLineNotHolding(std::size_t n) const {
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const std::size_t end = r + 1 < runs_.size() ? runs_[r + 1].first : count_;
    // A run's count is the distance to the next run's first value, or to count_ for the last run;
    // callers read a returned line of 0 as no such line.
    if (end - runs_[r].first != n) return {runs_[r].line, end - runs_[r].first};
  }
  return {};
}

ValueLines::Holding ValueLines::FirstLineOutOfColumn() const {
  // Only a column whose first line holds one value is checked; step is the smallest gap between
  // lines of values, so values written every other line keep a step of 2.
  if (runs_.size() < 2 || runs_[1].first - runs_[0].first != 1) return {};
  std::size_t step = runs_[1].line - runs_[0].line;
  for (std::size_t r = 2; r < runs_.size(); ++r) step = std::min(step, runs_[r].line - runs_[r - 1].line);
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    if (r > 0 && runs_[r].line - runs_[r - 1].line > step) return {runs_[r - 1].line + step, 0};
    const std::size_t end = r + 1 < runs_.size() ? runs_[r + 1].first : count_;
    if (end - runs_[r].first > 1) return {runs_[r].line, end - runs_[r].first};
  }
  return {};
}

void RefuseRawValue(const std::string& file, std::size_t line, const char* format, ...) {
  std::fprintf(stderr, "\nFile %s, line %zu: ", file.c_str(), line);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::FILE* none = nullptr;
  FailReading(none, file);
}

RawDataFile::RawDataFile(std::FILE* fp, std::string name) : fp_(fp), name_(std::move(name)), buf_(kChunk) {
  // When RegularFileSize gives a size, MayHold can compare the bytes left with the values still
  // expected; a null stream counts as already ended.
  if (const std::optional<std::uint64_t> size = RegularFileSize(fp_)) {
    size_ = *size;
    sizeKnown_ = true;
  }
  eof_ = fp_ == nullptr;
}

RawDataFile::~RawDataFile() {
  if (fp_) std::fclose(fp_);
}

// The source gives up its stream and is marked ended, so its destructor closes nothing and it
// reads nothing more.
RawDataFile::RawDataFile(RawDataFile&& o) noexcept
    : fp_(std::exchange(o.fp_, nullptr)),
      name_(std::move(o.name_)),
      buf_(std::move(o.buf_)),
      pos_(o.pos_),
      end_(o.end_),
      offset_(o.offset_),
      size_(o.size_),
      sizeKnown_(o.sizeKnown_),
      eof_(std::exchange(o.eof_, true)),
      atStart_(o.atStart_),
      lastWasCR_(o.lastWasCR_),
      line_(o.line_),
      token_(std::move(o.token_)),
      tokenCut_(o.tokenCut_),
      tokenLine_(o.tokenLine_),
      consumed_(o.consumed_),
      lines_(std::move(o.lines_)),
      shape_(o.shape_),
      nameHeaderLines_(o.nameHeaderLines_),
      firstName_(std::move(o.firstName_)),
      firstNameLine_(o.firstNameLine_),
      namesOfTwoWords_(o.namesOfTwoWords_),
      numberLabels_(o.numberLabels_),
      tokenCounts_(std::move(o.tokenCounts_)) {}

bool RawDataFile::Fill() {
  if (eof_) return false;
  offset_ += end_;
  pos_ = end_ = 0;
  const std::size_t n = std::fread(buf_.data(), 1, buf_.size(), fp_);
  end_ = n;
  if (n == 0) eof_ = true;
  // A UTF-8 byte order mark is skipped, and only at the start of the first read.
  if (atStart_) {
    atStart_ = false;
    if (n >= 3 && static_cast<unsigned char>(buf_[0]) == 0xEF && static_cast<unsigned char>(buf_[1]) == 0xBB &&
        static_cast<unsigned char>(buf_[2]) == 0xBF)
      pos_ = 3;
  }
  // False also when the read held the mark and nothing else.
  return pos_ < end_;
}

int RawDataFile::Peek() {
  if (pos_ == end_ && !Fill()) return EOF;
  return static_cast<unsigned char>(buf_[pos_]);
}

int RawDataFile::Next() {
  if (pos_ == end_ && !Fill()) return EOF;
  const int c = static_cast<unsigned char>(buf_[pos_++]);
  // A carriage return, a line feed, or the pair of both each end one line: "a\r\nb" and "a\nb"
  // both put b one line further on, "\n\n" two lines.
  if (c == '\r' || (c == '\n' && !lastWasCR_)) ++line_;
  lastWasCR_ = c == '\r';
  return c;
}

bool RawDataFile::NextToken() {
  int c;
  do c = Next();
  while (c != EOF && IsSeparator(c));
  if (c == EOF) return false;
  // The token's line is the line of its first byte; tokenCounts_ counts every word per line,
  // number or not, for the row checks of ExpectNoLongRow.
  tokenLine_ = line_;
  if (tokenCounts_.empty() || tokenCounts_.back().line != tokenLine_) tokenCounts_.push_back({tokenLine_, 0});
  ++tokenCounts_.back().count;
  token_.clear();
  tokenCut_ = false;
  // The token is refused at its first byte past kTokenKeep, without reading it to its end.
  for (; c != EOF && !IsSeparator(c); c = Next()) {
    if (token_.size() < kTokenKeep) {
      token_.push_back(static_cast<char>(c));
      continue;
    }
    // Not read to its end: a device such as /dev/zero never ends one.
    tokenCut_ = true;
    std::fprintf(stderr, "\nFile %s, line %zu: \"%s\" is a word of more than %zu bytes.\n", name_.c_str(),
                 tokenLine_, ShownToken().c_str(), kTokenKeep);
    Fail();
  }
  return true;
}

std::string RawDataFile::ShownToken() const {
  if (token_.size() <= kTokenShown && !tokenCut_) return token_;
  return token_.substr(0, kTokenShown) + "...";
}

void RawDataFile::Fail() {
  eof_ = true;
  FailReading(fp_, name_);
}

void RawDataFile::EndedEarly(std::size_t expected, std::size_t found, const char* what) {
  std::fprintf(stderr, "\nFile %s ends at line %zu: %zu %s were expected, %zu found.\n", name_.c_str(),
               tokenLine_, expected, what, found);
  Fail();
}

void RawDataFile::RefuseTooShort(std::size_t count, const char* what) {
  std::fprintf(stderr, "\nFile %s is too short for the %zu %s expected.\n", name_.c_str(), count, what);
  Fail();
}

bool RawDataFile::MayHold(std::size_t count) const {
  // With the size unknown, or nothing asked, there is no refusal; the bytes left are counted from
  // the current position in the file.
  if (!sizeKnown_ || count == 0) return true;
  const std::uint64_t at = offset_ + pos_;
  return BytesMayHoldValues(size_ > at ? size_ - at : 0, count);
}

// Every value but the last takes at least one byte and one separator, so n values need 2n - 1
// bytes: 5 bytes left ("1 2 3") may hold 5 / 2 + 1 = 3 values, not 4.
bool BytesMayHoldValues(std::uint64_t bytes, std::uint64_t count) { return count == 0 || count <= bytes / 2 + 1; }

template <class T>
std::vector<T> RawDataFile::Values(std::size_t count, const char* what, const RowShape& shape) {
  std::vector<T> values;
  // Each call starts its own record of lines and of the shape that rows are checked against;
  // ExpectNoLongRow and the end checks use what the last call left.
  lines_ = ValueLines();
  shape_ = shape;
  // All at once when the file can hold them; otherwise growing as they come.
  values.reserve(sizeKnown_ && MayHold(count) ? count : std::min(count, kFirstReserve));
  for (std::size_t k = 0; k < count; ++k) {
    if (!NextToken()) {
      // When the file ends early, a row of the wrong length found so far is reported before the
      // count of values found.
      ExpectRowPerLine(shape);
      EndedEarly(count, k, what);
    }
    ++consumed_;
    if (tokenCut_ || !IsDecimalNumber(token_)) {
      if (tokenLine_ > lines_.LastLine()) ExpectRowPerLine(shape);
      // The very first word of a file that may carry a header line is examined by
      // RefuseHeaderLine, which returns only when that line also holds a number.
      if (consumed_ == 1 && nameHeaderLines_) RefuseHeaderLine();
      std::fprintf(stderr, "\nFile %s, line %zu: \"%s\" is not a number; %s\n", name_.c_str(), tokenLine_,
                   ShownToken().c_str(), notNumberHint_);
      Fail();
    }
    // from_chars rounds correctly and knows no locale; what it calls out of
    // range (overflow, and also underflow) goes through strtod to tell them apart.
    const char* first = token_.data();
    const char* last = first + token_.size();
    // The leading '+' is dropped only for from_chars, which refuses it; the strtod path still
    // receives the whole token.
    if (*first == '+') ++first;
    T v{};
    const std::from_chars_result r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last) {
      char* stop = nullptr;
      v = CLocaleStrToReal<T>(token_.c_str(), &stop);
    }
    // Only a result that is not finite is refused, so an underflowing value is kept as strtod
    // gives it.
    if (!std::isfinite(v)) {
      std::fprintf(stderr, "\nFile %s, line %zu: %s is too large for the data.\n", name_.c_str(), tokenLine_,
                   ShownToken().c_str());
      Fail();
    }
    values.push_back(v);
    lines_.Add(tokenLine_);
  }
  if (shape.rows > 0) ExpectRows(shape.rows, shape.rowLength, shape.layout);
  return values;
}

void RawDataFile::ExpectRowPerLine(const RowShape& shape) {
  // For a column, each value must stand on its own line, with no empty line between.
  if (shape.rows >= 2 && shape.rowLength == 1) {
    const ValueLines::Holding other = lines_.FirstLineOutOfColumn();
    if (other.line != 0) RefuseLine(other, shape);
    return;
  }
  // For rows, the check runs only when the values lie on exactly as many lines as rows: 3 rows of
  // 4 on lines holding 4, 5, 3 refuse the second line, which holds 5.
  if (shape.rows < 2 || shape.rowLength < 2 || lines_.LineCount() != shape.rows) return;
  const ValueLines::Holding other = lines_.FirstLineNotHolding(shape.rowLength);
  if (other.line == 0) return;
  RefuseLine(other, shape);
}

std::size_t RawDataFile::LinesOfNumbers() {
  std::string word;
  for (;;) {
    int c;
    do c = Next();
    while (c != EOF && IsSeparator(c));
    if (c == EOF) break;
    const std::size_t line = line_;
    word.clear();
    bool cut = false;
    for (; c != EOF && !IsSeparator(c); c = Next()) {
      if (word.size() < kTokenKeep) word.push_back(static_cast<char>(c));
      else cut = true;
    }
    // Reads on past the values, counting words per line up to the first word that is no number. It
    // reads into its own word, so token_ stays as it was for the refusal that follows every call
    // of ExpectNoLongRow in this file.
    if (cut || !IsDecimalNumber(word)) break;
    if (tokenCounts_.empty() || tokenCounts_.back().line != line) tokenCounts_.push_back({line, 0});
    ++tokenCounts_.back().count;
  }
  // Every line counted from the first line of values on, including lines counted before this call.
  return static_cast<std::size_t>(std::count_if(tokenCounts_.begin(), tokenCounts_.end(), [&](const auto& h) {
    return h.line >= lines_.FirstLine();
  }));
}

void RawDataFile::ExpectNoLongRow() {
  if (shape_.rows >= 2 && shape_.rowLength == 1) {
    // A column: its first line that holds more than one word. The values
    // stand as a column when the first line of them holds one value, or
    // when the lines of numbers from there to the end are as many as the
    // rows (a decimal comma on the first line, or on every line).
    if (lines_.FirstLineCount() == 1 ? lines_.LineCount() < 2 : LinesOfNumbers() != shape_.rows) return;
    // The first line from the values on that holds two words or more is refused.
    for (const ValueLines::Holding& h : tokenCounts_)
      if (h.line >= lines_.FirstLine() && h.count > 1) RefuseLine(h, shape_);
    return;
  }
  if (shape_.rows < 2 || shape_.rowLength < 2) return;
  // Every word counts on the lines of the values: a row that runs on past
  // the last value read holds the words after it too.
  for (const ValueLines::Holding& h : tokenCounts_) {
    // Only the first line from the values on that does not hold a full row decides: past the last
    // line of values it passes, longer than a row it is refused, shorter it is left to the
    // caller's refusal.
    if (h.line < lines_.FirstLine() || h.count == shape_.rowLength) continue;
    if (h.line > lines_.LastLine()) return;
    if (h.count > shape_.rowLength) RefuseLine(h, shape_);
    return;
  }
}

void RawDataFile::RefuseLine(const ValueLines::Holding& other, const RowShape& shape) {
  std::fprintf(stderr, "\nFile %s, line %zu holds %zu values; the answers need %zu on each line (%s).\n", name_.c_str(),
               other.line, other.count, shape.rowLength, shape.layout);
  // The hint follows the count: fewer values point to an empty cell, more to a decimal comma.
  std::fputs(other.count < shape.rowLength ? "An empty cell is no value: write -999 for a missing value.\n"
                                           : "A decimal comma (1,5 for 1.5) also makes one value two.\n",
             stderr);
  Fail();
}

void RawDataFile::ExpectRows(std::size_t rows, std::size_t rowLength, const char* layout) {
  if (rows < 2 || rowLength < 2) return;
  ExpectRowPerLine({rows, rowLength, layout});
  // When the lines do not match the rows, the values may still be cut evenly at a wrong length: 3
  // rows of 4 written as 4 lines of 3 give UniformCount 3, and the first line is refused.
  const std::size_t n = lines_.UniformCount();
  if (n == 0 || n == rowLength) return;
  std::fprintf(stderr, "\nFile %s, line %zu holds %zu values; the answers need %zu on each line (%s).\n",
               name_.c_str(), lines_.FirstLine(), n, rowLength, layout);
  Fail();
}

template std::vector<float> RawDataFile::Values<float>(std::size_t, const char*, const RowShape&);
template std::vector<double> RawDataFile::Values<double>(std::size_t, const char*, const RowShape&);

std::string RawDataFile::Word(const char* what) {
  if (!NextToken()) EndedEarly(1, 0, what);
  // Any word, number or not, counts among the values and labels that consumed_ reports.
  ++consumed_;
  return token_;
}

std::vector<std::string> RawDataFile::Labels(std::size_t count, const char* what) {
  std::vector<std::string> labels;
  labels.reserve(std::min(count, kFirstReserve));
  for (std::size_t k = 0; k < count; ++k) {
    if (!NextToken()) EndedEarly(count, k, what);
    ++consumed_;
    if (tokenCut_ || token_.size() > static_cast<std::size_t>(kLabelLength)) {
      // When an overlong label is a number, the values before it may have run past a row, and
      // ExpectNoLongRow reports that first.
      if (IsDecimalNumber(token_)) ExpectNoLongRow();
      std::fprintf(stderr, "\nFile %s, line %zu: the label \"%s\" has more than %d bytes.\n", name_.c_str(),
                   tokenLine_, ShownToken().c_str(), kLabelLength);
      Fail();
    }
    // A label that reads as a number makes the end checks look at row lengths as well.
    if (IsDecimalNumber(token_)) numberLabels_ = true;
    labels.push_back(token_);
  }
  return labels;
}

std::vector<std::string> RawDataFile::Names(std::size_t count, std::size_t maxLength, const char* what) {
  std::vector<std::string> names;
  names.reserve(std::min(count, kFirstReserve));
  for (std::size_t k = 0; k < count; ++k) {
    int c;
    do c = Next();
    while (c != EOF && (c == ' ' || c == '\t' || c == '\n' || c == '\r'));
    if (c == EOF) EndedEarly(count, k, what);
    tokenLine_ = line_;
    ++consumed_;
    // A few bytes beyond the limit show whether the cut falls inside a letter.
    std::string name;
    std::size_t length = 0;
    for (; c != EOF && c != '\n' && c != '\r'; c = Next()) {
      if (name.size() < maxLength + 4) name.push_back(c == '\t' ? ' ' : static_cast<char>(c));
      // Bytes past the kept part are still read to the end of the line, but a line longer than
      // kNameLineKeep bytes is refused.
      if (++length > kNameLineKeep) {
        std::fprintf(stderr, "\nFile %s, line %zu is a line of more than %zu bytes.\n", name_.c_str(), tokenLine_,
                     kNameLineKeep);
        Fail();
      }
    }
    names.emplace_back(CutAtCharacter(name, maxLength));
    // The first name is kept for the header check of ExpectEnd; a later name holding a space sets
    // namesOfTwoWords_, which LooksLikeColumnName uses.
    if (consumed_ == 1) {
      firstName_ = names.back();
      firstNameLine_ = tokenLine_;
    } else if (names.back().find(' ') != std::string::npos) {
      namesOfTwoWords_ = true;
    }
  }
  return names;
}

void RawDataFile::ExpectEnd(bool namesFile) {
  if (namesFile) {
    int c;
    do c = Next();
    while (c != EOF && IsWhite(c));
    if (c == EOF) return;
    const std::size_t at = line_;
    std::string rest;
    for (; c != EOF && c != '\n' && c != '\r' && rest.size() <= kTokenShown; c = Next())
      rest.push_back(static_cast<char>(c));
    if (rest.size() > kTokenShown) rest = rest.substr(0, kTokenShown) + "...";
    // A surplus line that is the last of the file, with a first name that looks like a column
    // name, is blamed on the first line as a header rather than counted as one name too many.
    if (nameHeaderLines_ && LooksLikeColumnName(firstName_, namesOfTwoWords_) && OnlyThisLineLeft(c)) {
      RefuseHeader(firstNameLine_, firstName_);
    }
    std::fprintf(stderr, "\nFile %s, line %zu: \"%s\" is one name more than the %zu expected.\n", name_.c_str(), at,
                 rest.c_str(), consumed_);
    Fail();
  }
  // For values and labels, any further word is surplus; a number, or labels that were numbers,
  // first get the row check.
  if (!NextToken()) return;
  if (IsDecimalNumber(token_) || numberLabels_) ExpectNoLongRow();
  RefuseSurplus();
}

bool RawDataFile::OnlyThisLineLeft(int c) {
  while (c != EOF && c != '\n' && c != '\r') c = Next();
  while (c != EOF && IsWhite(c)) c = Next();
  // Consumes the rest of the line and any white space after it, and is true only when the file
  // ends there.
  return c == EOF;
}

void RawDataFile::RefuseSurplus() {
  std::fprintf(stderr,
               "\nFile %s, line %zu: \"%s\" comes after the %zu values and labels expected.\n"
               "Check the numbers typed; a decimal comma (1,5 for 1.5) also makes one value two.\n",
               name_.c_str(), tokenLine_, ShownToken().c_str(), consumed_);
  Fail();
}

void RawDataFile::RefuseHeader(std::size_t line, const std::string& shown) {
  std::fprintf(stderr, "\nFile %s, line %zu looks like a header line of column names (it begins with %s): remove that "
               "line.\n", name_.c_str(), line, shown.c_str());
  Fail();
}

void RawDataFile::RefuseHeaderLine() {
  const std::string first = ShownToken();
  const std::size_t line = tokenLine_;
  const std::string kept = token_;
  const bool cut = tokenCut_;
  // The rest of the word's line is read; a number on it means a line of data, and the saved word
  // is restored so that the caller refuses it as not a number.
  while (NextToken() && tokenLine_ == line) {
    if (IsDecimalNumber(token_)) {
      // A line that holds numbers is no header line: the word is refused as it stands.
      token_ = kept;
      tokenCut_ = cut;
      tokenLine_ = line;
      return;
    }
  }
  RefuseHeader(line, first);
}

int RawDataFile::SkipSeparators() {
  // The first character that is not a separator stays unread, so the loops that follow pick it up
  // with Next.
  int c = Peek();
  while (c != EOF && IsSeparator(c)) {
    Next();
    c = Peek();
  }
  return c;
}

void RawDataFile::ExpectEndOrTrailer(std::string_view caption) {
  const std::size_t lastLine = tokenLine_;
  int c = SkipSeparators();
  if (c == EOF) return;
  const std::size_t at = line_;
  std::string text;
  for (c = Next(); c != EOF && c != '\n' && c != '\r'; c = Next()) {
    text.push_back(static_cast<char>(c));
    if (text.size() > kNameLineKeep) break;
  }
  // The trailer passes only on a later line than the last word read and only when the line begins
  // with the caption; the line is read up to kNameLineKeep + 1 bytes.
  if (at > lastLine && text.compare(0, caption.size(), caption) == 0) return;
  // Not the trailer: its first word is refused as ExpectEnd refuses it, and
  // its words count on their line.
  std::size_t end = 0;
  while (end < text.size() && end < kTokenKeep && !IsSeparator(static_cast<unsigned char>(text[end]))) ++end;
  std::size_t words = 0;
  bool inWord = false;
  for (const char ch : text) {
    const bool separator = IsSeparator(static_cast<unsigned char>(ch));
    if (!separator && !inWord) ++words;
    inWord = !separator;
  }
  // The words of that line are added to its count, so ExpectNoLongRow sees the whole line.
  if (tokenCounts_.empty() || tokenCounts_.back().line != at) tokenCounts_.push_back({at, 0});
  tokenCounts_.back().count += words;
  token_ = text.substr(0, end);
  tokenCut_ = false;
  tokenLine_ = at;
  if (IsDecimalNumber(token_) || numberLabels_) ExpectNoLongRow();
  RefuseSurplus();
}

void RawDataFile::ExpectCaptionAndEnd(std::span<const std::string_view> captions, std::size_t rowLength) {
  const std::size_t lastLine = tokenLine_;
  int c = SkipSeparators();
  if (c == EOF) return;
  // A later line that begins with a letter may be a caption, and one that begins with any of the
  // captions passes when nothing follows it.
  if (line_ > lastLine && std::isalpha(c)) {
    tokenLine_ = line_;
    std::string line;
    for (c = Next(); c != EOF && c != '\n' && c != '\r'; c = Next()) {
      if (line.size() == kNameLineKeep) {
        std::fprintf(stderr, "\nFile %s, line %zu is a line of more than %zu bytes.\n", name_.c_str(), tokenLine_,
                     kNameLineKeep);
        Fail();
      }
      line.push_back(static_cast<char>(c));
    }
    for (const std::string_view caption : captions)
      if (std::string_view(line).starts_with(caption)) {
        ExpectEnd();
        return;
      }
    // Not a caption: its first word is what comes after the values.
    std::size_t end = 0;
    while (end < line.size() && !IsSeparator(static_cast<unsigned char>(line[end]))) ++end;
    token_ = line.substr(0, end);
    tokenCut_ = false;
  } else {
    NextToken();
  }
  const std::size_t first = lines_.FirstLineCount(), firstLine = lines_.FirstLine();
  if (IsDecimalNumber(token_)) ExpectNoLongRow();  // a column's line of two values
  // When the first line of values held more than a row, that line is refused instead of the word
  // after the values.
  if (rowLength >= 2 && first > rowLength) {
    std::fprintf(stderr,
                 "\nFile %s, line %zu holds %zu values, more than the %zu of a row: a decimal comma (1,5 for 1.5) "
                 "makes one value two.\n",
                 name_.c_str(), firstLine, first, rowLength);
    Fail();
  }
  std::fprintf(stderr,
               "\nFile %s, line %zu: \"%s\" comes after the %zu values and labels expected.\n"
               "Check the numbers typed; a decimal comma (1,5 for 1.5) also makes one value two.\n",
               name_.c_str(), tokenLine_, ShownToken().c_str(), consumed_);
  Fail();
}

std::FILE* OpenRawFile(const std::string& name) { return fopenck(name, nullptr, "r"); }

namespace {

// The value of a cover-abundance code given by its first character; false
// when the character is no code.
bool CoverCodeValue(char c, const float* codes, float* destination) {
  switch (c) {
    case 'R': case 'r': *destination = codes[0]; return true;
    case '+': *destination = codes[1]; return true;
    case '0': *destination = 0.0f; return true;
    // Only the first character counts: codes[0] for R or r, codes[1] for +, 0 for 0, and codes[2]
    // to codes[6] for 1 to 5, so "3" and "3b" both give codes[4].
    case '1': case '2': case '3': case '4': case '5': *destination = codes[2 + (c - '1')]; return true;
    default: return false;
  }
}

[[noreturn]] void RefuseCoverCode(char c, const std::string& name, int row, int column) {
  // The session arrays are reset before the report, row and column are shown 1-based, and the
  // RecoveryError carries kRecoverToMainMenu.
  chLabel.reset();
  reLabel.reset();
  ncst.reset();
  onsta.reset();
  chtype.reset();
  chrange.reset();
  cadat.reset();
  csm.reset();
  std::fprintf(stderr, "Extraneous cover-abundance code:");
  std::fprintf(stderr, "%c\n", c);
  std::fprintf(stderr, "Check file %s !!!\n", name.c_str());
  std::fprintf(stderr, "1st dimension: %d \n", row + 1);
  std::fprintf(stderr, "2st dimension: %d \n", column + 1);
  throw RecoveryError(kRecoverToMainMenu);
}

}  // namespace

void TranslateCode(InputStream& s, int coded, const float* codes, float* destination, const char* name, int row,
                   int column, int) {
  // With coded other than 1 the value is read as a number; otherwise the first character of the
  // next word is translated, an empty word giving '\0', which is refused.
  if (coded != 1) {
    freadck(s, "%f", destination, name);
    return;
  }
  std::string word;
  freadck(s, "%s", &word, name);
  const char c = word.empty() ? '\0' : word[0];
  if (!CoverCodeValue(c, codes, destination)) RefuseCoverCode(c, name ? std::string(name) : s.Name(), row, column);
}

void TranslateCode(RawDataFile& file, int coded, const float* codes, float* destination, int row, int column) {
  if (coded != 1) {
    *destination = file.Values<float>(1, "values")[0];
    return;
  }
  const std::string word = file.Word("cover-abundance codes");
  // Word only returns a word of at least one byte, so word[0] always lies within it.
  if (!CoverCodeValue(word[0], codes, destination)) RefuseCoverCode(word[0], file.Name(), row, column);
}
