/*
 * Implements DataFileReader as a cursor over a buffer that Fill refills in 1 MiB chunks. Fill
 * slides the unread bytes to the front, keeps a terminator after the last byte, and adds the
 * dropped bytes to offset_ and their newlines to newlinesBefore_, so LineNumber and BytesLeft stay
 * exact. The field readers skip white space, measure a field with ScanWord and parse it in place,
 * so a returned view lasts only until the next Fill. Every failure passes through Fail, which
 * marks the end and hands the handle to FailReading to close it and throw code 2.
 */
#include "base/data_file_reader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "base/console.hpp"
#include "base/file_access.hpp"
#include "base/recovery.hpp"

namespace {

// The buffer holds kChunk + 1 bytes, so a full chunk still leaves room for the terminator.
constexpr std::size_t kChunk = std::size_t{1} << 20;
// No number needs more characters; a longer word is not a number.
constexpr std::size_t kMaxNumberWord = 400;

// Blank and '\t' through '\r' cover tab, newline, vertical tab, form feed and carriage return, the
// separators the header names.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A whole number outside int gives nothing: "3000000000" passes the long long parse but exceeds
// INT_MAX.
std::optional<int> ParseInt(std::string_view w) {
  const std::optional<long long> v = ParseWholeNumber(w);
  if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

}  // namespace

// The letter is compared with each non-blank character in lower case, so "Y N" accepts 'y'; an
// empty list accepts nothing.
bool InLetterList(const char* accepted, int lower) {
  for (const char* p = accepted; *p; ++p) {
    if (*p != ' ' && std::tolower(static_cast<unsigned char>(*p)) == lower) return true;
  }
  return false;
}

// Only a regular file has a size that counts; pipes and devices give nothing, so CheckFits lets
// them pass.
std::optional<std::uint64_t> RegularFileSize(std::FILE* fp) {
  struct stat st {};
  const int fd = fp ? fileno(fp) : -1;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
  return std::nullopt;
}

DataFileReader::DataFileReader(std::FILE* fp, std::string name)
    : fp_(fp), name_(std::move(name)), buf_(kChunk + 1, '\0') {
  if (const std::optional<std::uint64_t> size = RegularFileSize(fp_)) {
    fileSize_ = *size;
    sizeKnown_ = true;
  }
  // A null handle starts at the end, so Fill never calls fread on it.
  eof_ = fp_ == nullptr;
}

// The source is left with no handle and at its end, so its destructor closes nothing and it never
// reads again.
DataFileReader::DataFileReader(DataFileReader&& o) noexcept
    : fp_(std::exchange(o.fp_, nullptr)),
      name_(std::move(o.name_)),
      buf_(std::move(o.buf_)),
      begin_(std::exchange(o.begin_, 0)),
      end_(std::exchange(o.end_, 0)),
      offset_(o.offset_),
      newlinesBefore_(o.newlinesBefore_),
      fileSize_(o.fileSize_),
      sizeKnown_(o.sizeKnown_),
      eof_(std::exchange(o.eof_, true)) {}

DataFileReader::~DataFileReader() {
  if (fp_) std::fclose(fp_);
}

void FailReading(std::FILE*& fp, const std::string& name, bool causeNamed) {
  if (!causeNamed) std::fprintf(stderr, "\nfile %s ", name.c_str());
  Bell();
  if (fp) std::fclose(fp);
  // The caller's handle is nulled before the throw, so the owner's destructor does not close it a
  // second time.
  fp = nullptr;
  throw RecoveryError(kRecoverEndOfFile, causeNamed);
}

void DataFileReader::Fail(bool causeNamed) {
  eof_ = true;
  FailReading(fp_, name_, causeNamed);
}

bool DataFileReader::Fill() {
  if (eof_) return false;
  // The consumed bytes are discarded here, so their newlines are counted first for LineNumber.
  if (begin_ > 0) {
    newlinesBefore_ += static_cast<std::uint64_t>(std::count(buf_.data(), buf_.data() + begin_, '\n'));
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  // The buffer grows only when the kept tail leaves less than one chunk plus the terminator.
  if (buf_.size() - end_ < kChunk + 1) buf_.resize(end_ + kChunk + 1);
  const std::size_t n = std::fread(buf_.data() + end_, 1, kChunk, fp_);
  end_ += n;
  // The terminator stops strtod/strtof at a word that ends exactly at the end of the file.
  buf_[end_] = '\0';
  if (n == 0) eof_ = true;
  return n > 0;
}

bool DataFileReader::SkipSpace() {
  for (;;) {
    while (begin_ < end_ && IsSpace(buf_[begin_])) ++begin_;
    if (begin_ < end_) return true;
    if (!Fill()) return false;
  }
}

// The length is checked as the word grows, so an overlong word fails after reading at most one
// chunk past its limit.
bool DataFileReader::ScanWord(std::size_t maxLength, std::size_t& length) {
  std::size_t i = begin_;
  for (;;) {
    while (i < end_ && !IsSpace(buf_[i])) {
      ++i;
      if (i - begin_ > maxLength) return false;
    }
    if (i < end_) break;
    const std::size_t scanned = i - begin_;
    const bool more = Fill();  // may move the word to the front
    // Fill moves the word to the front of the buffer, so i is rebuilt from begin_ and the count
    // already scanned.
    i = begin_ + scanned;
    if (!more) break;
  }
  length = i - begin_;
  return true;
}

std::string_view DataFileReader::Word(std::size_t maxLength) {
  if (!SkipSpace()) Fail();
  std::size_t length = 0;
  if (!ScanWord(maxLength, length)) Fail();
  const std::string_view w(buf_.data() + begin_, length);
  begin_ += length;
  return w;
}

int DataFileReader::Int() {
  const std::optional<int> v = ParseInt(Word(kMaxNumberWord));
  if (!v) Fail();
  return *v;
}

int DataFileReader::Int(int lo, int hi) {
  const int v = Int();
  if (v < lo || v > hi) Fail();
  return v;
}

template <class T>
T DataFileReader::Real() {
  return RealOf<T>(Word(kMaxNumberWord));
}

// Only the exact lower-case "nan" is taken; "NaN" and "-nan" reach RealOf and fail.
double DataFileReader::DoubleOrNan() {
  const std::string_view w = Word(kMaxNumberWord);
  if (w == "nan") return std::numeric_limits<double>::quiet_NaN();
  return RealOf<double>(w);
}

template <class T>
T DataFileReader::RealOf(std::string_view w) {
  // The word is followed by white space or the terminator at end_, where the
  // conversion stops; strtof for float, strtod for double (one rounding).
  char* stop = nullptr;
  errno = 0;
  const T v = CLocaleStrToReal<T>(w.data(), &stop);
  // nan, inf and infinity are no data values, nor is a value beyond the type.
  if (stop != w.data() + w.size() || !std::isfinite(v)) Fail();
  return v;
}

template float DataFileReader::Real<float>();
template double DataFileReader::Real<double>();

std::optional<int> DataFileReader::TryInt() {
  if (!SkipSpace()) return std::nullopt;
  std::size_t length = 0;
  if (!ScanWord(kMaxNumberWord, length)) return std::nullopt;
  const std::optional<int> v = ParseInt(std::string_view(buf_.data() + begin_, length));
  // A word that is not an int stays unread, so the caller can read it as some other field.
  if (v) begin_ += length;
  return v;
}

std::string DataFileReader::Line(std::size_t maxLength, bool tabsAsBlanks, bool dropTrailingBlank) {
  for (;;) {
    while (begin_ < end_ && (buf_[begin_] == ' ' || buf_[begin_] == '\t' || buf_[begin_] == '\n' ||
                             buf_[begin_] == '\r'))
      ++begin_;
    if (begin_ < end_) break;
    if (!Fill()) Fail();
  }
  // With dropTrailingBlank one extra byte is allowed: for maxLength 10, "abcdefghij " (11 bytes)
  // is read and then loses its blank.
  const std::size_t limit = maxLength + (dropTrailingBlank ? 1 : 0);
  std::string field;
  for (;;) {
    if (begin_ == end_ && !Fill()) break;  // the end of the file ends the line
    char c = buf_[begin_++];
    if (c == '\n' || c == '\r' || (c == '\t' && !tabsAsBlanks)) break;
    if (c == '\t') c = ' ';
    if (field.size() == limit) Fail();
    field.push_back(c);
  }
  if (dropTrailingBlank && !field.empty() && field.back() == ' ') field.pop_back();
  // Eleven letters with no trailing blank pass the limit above but fail here.
  if (field.size() > maxLength) Fail();
  return field;
}

char DataFileReader::ListedChar(const char* accepted) {
  for (;;) {
    if (begin_ == end_ && !Fill()) Fail();
    const unsigned char c = static_cast<unsigned char>(buf_[begin_++]);
    if (c == ' ' || std::iscntrl(c)) continue;
    const int lower = std::tolower(c);
    if (InLetterList(accepted, lower)) return static_cast<char>(lower);
    // A damaged file is refused at its first wrong character: read on, it
    // would give one message for every byte of the damage.
    --begin_;
    char shown[8];
    if (std::isprint(c)) std::snprintf(shown, sizeof shown, "%c", c);
    else std::snprintf(shown, sizeof shown, "\\x%02x", static_cast<unsigned>(c));
    std::fprintf(stderr, "\nFile %s, line %llu: \"%s\" is not one of %s.\n", name_.c_str(),
                 static_cast<unsigned long long>(LineNumber()), shown, accepted);
    Fail(true);
  }
}

std::uint64_t DataFileReader::LineNumber() const {
  return newlinesBefore_ + static_cast<std::uint64_t>(std::count(buf_.data(), buf_.data() + begin_, '\n')) + 1;
}

bool DataFileReader::OnlySpaceLeft() { return !SkipSpace(); }

std::uint64_t DataFileReader::BytesLeft() const {
  const std::uint64_t at = offset_ + begin_;
  return fileSize_ > at ? fileSize_ - at : 0;
}

void DataFileReader::CheckFits(std::int64_t rows, std::int64_t columns) {
  if (rows < 0 || columns < 0) Fail();
  if (!sizeKnown_) return;
  const std::uint64_t left = BytesLeft();
  // Dividing instead of multiplying avoids overflow: with 1000 bytes left and 8 columns, 126 rows
  // fail and 125 pass.
  if (columns != 0 && static_cast<std::uint64_t>(rows) > left / static_cast<std::uint64_t>(columns)) Fail();
}

// Messages name the file as prefix + name.
DataFileReader OpenDataFile(const std::string& name, const std::string& prefix) {
  std::FILE* fp = fopenck(name, prefix.c_str(), "r");
  if (!fp) throw RecoveryError(kRecoverFailToOpen);
  return DataFileReader(fp, prefix + name);
}
