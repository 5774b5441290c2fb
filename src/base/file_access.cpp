/*
 * Implements checked opening and reading of files over InputStream, plus small text helpers. A
 * read parses its one-conversion format into a Conversion and checks it against the destination
 * type at run time. ScanOne then hands the stream to a lexer: a number is the longest prefix that
 * a state machine for strtod or strtol syntax accepts, the unused look-ahead is put back, and only
 * that token is converted. freadck turns any failed scan into kRecoverEndOfFile through
 * FailedRead, while freadck1 drops input until a value converts. Opening for reading goes through
 * OpenRegularFile, so FIFOs and devices are refused without blocking.
 */
#include "base/file_access.hpp"


#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/console.hpp"
#include "base/recovery.hpp"

namespace {

// ---- formats -------------------------------------------------------------

struct Conversion {
  // Stored lower-cased by ParseConversion, so %D and %d parse alike.
  char letter = 0;       // d u f e g a s c (lower case)
  bool isLong = false;   // the 'l' length modifier
  long width = 0;        // 0: none
  bool skipSpace = false;  // white space before the conversion (matters for %c)
};

// Parses a format such as " %5s " or "%ld": leading white space sets skipSpace, then come '%', a
// decimal width, an optional 'l' and one letter, and only white space may follow. Any other shape
// throws std::invalid_argument, so a bad format is a programming error rather than a failed read.
// A null format is treated as empty and throws at the '%' test.
Conversion ParseConversion(const char* format) {
  Conversion c;
  const char* p = format ? format : "";
  while (*p && std::isspace(static_cast<unsigned char>(*p))) {
    c.skipSpace = true;
    ++p;
  }
  if (*p != '%') throw std::invalid_argument(std::string("format without a conversion: ") + (format ? format : ""));
  ++p;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    c.width = c.width * 10 + (*p - '0');
    // Checked after each digit, so the stored width stays within INT_MAX.
    if (c.width > INT_MAX) throw std::invalid_argument("format width too large");
    ++p;
  }
  if (*p == 'l') {
    c.isLong = true;
    ++p;
  }
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  // strchr also finds the string's terminating null, so a format that ends right after '%' (or
  // after "%l") is refused by the letter == 0 test.
  if (!std::strchr("dufegasc", letter) || letter == 0) {
    throw std::invalid_argument(std::string("unsupported conversion in format: ") + format);
  }
  c.letter = letter;
  ++p;
  while (*p) {
    if (!std::isspace(static_cast<unsigned char>(*p)))
      throw std::invalid_argument(std::string("format with more than one conversion: ") + format);
    ++p;
  }
  return c;
}

bool IsFloatLetter(char l) { return l == 'f' || l == 'e' || l == 'g' || l == 'a'; }

// Pairs each destination type with the letter and 'l' modifier it accepts: float takes %f %e %g
// %a, and double takes only their %l forms. A mismatch throws instead of scanning into the wrong
// type.
template <class T>
void CheckDestination(const Conversion& c, const char* format) {
  bool ok = false;
  if constexpr (std::same_as<T, int>) ok = c.letter == 'd' && !c.isLong;
  else if constexpr (std::same_as<T, long>) ok = c.letter == 'd' && c.isLong;
  else if constexpr (std::same_as<T, unsigned>) ok = c.letter == 'u' && !c.isLong;
  else if constexpr (std::same_as<T, unsigned long>) ok = c.letter == 'u' && c.isLong;
  else if constexpr (std::same_as<T, float>) ok = IsFloatLetter(c.letter) && !c.isLong;
  else if constexpr (std::same_as<T, double>) ok = IsFloatLetter(c.letter) && c.isLong;
  else if constexpr (std::same_as<T, std::string>) ok = c.letter == 's' && !c.isLong;
  else if constexpr (std::same_as<T, char>) ok = c.letter == 'c' && !c.isLong;
  if (!ok) throw std::invalid_argument(std::string("format does not match its destination: ") + format);
}

// ---- lexing --------------------------------------------------------------

enum class Scan { kOk, kEnd, kNoMatch, kOutOfRange };

// EOF is excluded before the cast, since casting it to unsigned char would turn it into an
// ordinary byte value.
bool IsSpaceCode(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)); }

// Skips white space; false at the end of input.
bool SkipSpace(InputStream& s) {
  for (;;) {
    const int c = s.Get();
    if (c == EOF) return false;
    if (!IsSpaceCode(c)) {
      // The first byte that is not white space is put back, so the caller's lexer reads it.
      s.Unget(c);
      return true;
    }
  }
}

// The states of the grammar of strtod in the C locale.
enum FloatState {
  // Each state names the text read so far. kDot0 is a point with no digit yet, kI1..kI7 and
  // kN1..kN2 are part-way through "infinity" and "nan", and kDead means the text is no longer a
  // prefix of any number.
  kStart, kSign, kZero, kInt, kDot0, kIntDot, kFrac, kExp, kExpSign, kExpDig,
  kHexX, kHexInt, kHexDot0, kHexIntDot, kHexFrac, kHexP, kHexPSign, kHexPDig,
  kI1, kI2, kInf, kI4, kI5, kI6, kI7, kInfinity, kN1, kN2, kNan, kNanParen, kNanClose, kDead
};

// These are the states where the text read so far is a complete number: "0", "1.", "1e5", "0x1p3",
// "inf", "nan(x)". "1e", "0x", "." and "infin" are only prefixes, so LexLongest reads on but gives
// them back if nothing acceptable follows.
bool Accepting(FloatState s) {
  switch (s) {
    case kZero: case kInt: case kIntDot: case kFrac: case kExpDig: case kHexInt: case kHexIntDot:
    case kHexFrac: case kHexPDig: case kInf: case kInfinity: case kNan: case kNanClose:
      return true;
    default:
      return false;
  }
}

// Letters are compared lower-cased, so "INF", "NaN" and "0X1P3" are accepted. The hex exponent
// takes decimal digits only.
FloatState NextFloat(FloatState s, int ch) {
  const int c = std::tolower(static_cast<unsigned char>(ch));
  const bool digit = c >= '0' && c <= '9';
  const bool hex = digit || (c >= 'a' && c <= 'f');
  switch (s) {
    case kStart:
      if (c == '+' || c == '-') return kSign;
      [[fallthrough]];
    case kSign:
      if (c == '0') return kZero;
      if (digit) return kInt;
      if (c == '.') return kDot0;
      if (c == 'i') return kI1;
      if (c == 'n') return kN1;
      return kDead;
    case kZero:
      // A leading zero may start a hex number; otherwise it falls through and behaves as any
      // integer digit.
      if (c == 'x') return kHexX;
      [[fallthrough]];
    case kInt:
      if (digit) return kInt;
      if (c == '.') return kIntDot;
      if (c == 'e') return kExp;
      return kDead;
    // A point alone needs a digit after it: ".5" is a number, "." is not.
    case kDot0: return digit ? kFrac : kDead;
    case kIntDot:
    case kFrac:
      if (digit) return kFrac;
      if (c == 'e') return kExp;
      return kDead;
    case kExp:
      if (c == '+' || c == '-') return kExpSign;
      [[fallthrough]];
    case kExpSign:
    case kExpDig: return digit ? kExpDig : kDead;
    case kHexX:
      if (hex) return kHexInt;
      if (c == '.') return kHexDot0;
      return kDead;
    case kHexInt:
      if (hex) return kHexInt;
      if (c == '.') return kHexIntDot;
      if (c == 'p') return kHexP;
      return kDead;
    case kHexDot0: return hex ? kHexFrac : kDead;
    case kHexIntDot:
    case kHexFrac:
      if (hex) return kHexFrac;
      if (c == 'p') return kHexP;
      return kDead;
    case kHexP:
      if (c == '+' || c == '-') return kHexPSign;
      [[fallthrough]];
    case kHexPSign:
    case kHexPDig: return digit ? kHexPDig : kDead;
    case kI1: return c == 'n' ? kI2 : kDead;
    case kI2: return c == 'f' ? kInf : kDead;
    case kInf: return c == 'i' ? kI4 : kDead;
    case kI4: return c == 'n' ? kI5 : kDead;
    case kI5: return c == 'i' ? kI6 : kDead;
    case kI6: return c == 't' ? kI7 : kDead;
    case kI7: return c == 'y' ? kInfinity : kDead;
    case kN1: return c == 'a' ? kN2 : kDead;
    case kN2: return c == 'n' ? kNan : kDead;
    case kNan: return c == '(' ? kNanParen : kDead;
    case kNanParen:
      if (c == ')') return kNanClose;
      // Inside "nan(" only letters, digits and underscores continue the token. Any other byte ends
      // it at the last accepting state, "nan".
      return (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') ? kNanParen : kDead;
    default: return kDead;
  }
}

enum IntState { kIStart, kISign, kIDigits, kIDead };

// Base-10 strtol syntax: an optional sign, then digits. Only kIDigits accepts, so a lone sign is
// no match.
int NextIntState(int s, int ch) {
  const bool digit = ch >= '0' && ch <= '9';
  switch (s) {
    case kIStart:
      if (ch == '+' || ch == '-') return kISign;
      [[fallthrough]];
    case kISign:
    case kIDigits: return digit ? kIDigits : kIDead;
    default: return kIDead;
  }
}

// Reads the longest prefix of the input that the automaton accepts into
// token; what was read beyond it is put back. An empty token: no match, and
// nothing consumed.
template <class State, class Next, class Accepts>
void LexLongest(InputStream& s, State start, State dead, Next next, Accepts accepts, std::string& token) {
  token.clear();
  std::size_t accepted = 0;
  State st = start;
  for (;;) {
    const int c = s.Get();
    if (c == EOF) break;
    st = next(st, c);
    // The byte that killed the automaton goes back at once; it belongs to whatever follows.
    if (st == dead) {
      s.Unget(c);
      break;
    }
    token.push_back(static_cast<char>(c));
    // Keeps the length of the last accepting prefix. For "1e+x", '1' accepts at length 1, "1e" and
    // "1e+" do not, and 'x' is dead and put back.
    if (accepts(st)) accepted = token.size();
  }
  // Bytes read past the accepted prefix go back last first, because Unget is a stack. For "1e+x",
  // '+' then 'e' are put back after 'x', so the stream reads "e+x" in order and token is "1".
  for (std::size_t i = token.size(); i > accepted; --i) s.Unget(static_cast<unsigned char>(token[i - 1]));
  token.resize(accepted);
}

// White space, then the longest number token: kEnd, kNoMatch or kOk.
template <class State, class Next, class Accepts>
Scan LexNumber(InputStream& s, State start, State dead, Next next, Accepts accepts, std::string& token) {
  // kEnd only when nothing but white space remains. A non-number byte gives kNoMatch, with the
  // stream positioned just after the spaces.
  if (!SkipSpace(s)) return Scan::kEnd;
  LexLongest(s, start, dead, next, accepts, token);
  return token.empty() ? Scan::kNoMatch : Scan::kOk;
}

template <class T>
Scan ScanFloat(InputStream& s, T* destination) {
  std::string token;
  if (const Scan r = LexNumber(s, kStart, kDead, NextFloat, Accepting, token); r != Scan::kOk) return r;
  errno = 0;
  // The token is converted on its own, so the conversion cannot read past what the lexer accepted.
  // The C locale makes '.' the decimal point whatever the process locale.
  const T v = CLocaleStrToReal<T>(token.c_str(), nullptr);
  // Only overflow to infinity fails; on underflow ERANGE keeps strtod's tiny or zero result. A
  // token "inf" yields infinity without ERANGE and is kept.
  if (errno == ERANGE && std::isinf(v)) return Scan::kOutOfRange;
  *destination = v;
  return Scan::kOk;
}

template <class T>
Scan ScanInteger(InputStream& s, T* destination) {
  std::string token;
  const auto digits = [](int st) { return st == kIDigits; };
  if (const Scan r = LexNumber(s, static_cast<int>(kIStart), static_cast<int>(kIDead), NextIntState, digits, token);
      r != Scan::kOk)
    return r;
  errno = 0;
  if constexpr (std::is_signed_v<T>) {
    // Parsed as long long and range-checked against T, so "3000000000" fails for a 32-bit int
    // instead of wrapping.
    const long long v = std::strtoll(token.c_str(), nullptr, 10);
    if (errno == ERANGE || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
      return Scan::kOutOfRange;
    *destination = static_cast<T>(v);
  } else {
    // The sign is stripped before strtoull, which would otherwise negate "-1" into a huge value.
    // Any negative token other than zero ("-0") is out of range.
    const bool negative = token[0] == '-';
    const char* digits = token.c_str() + ((token[0] == '-' || token[0] == '+') ? 1 : 0);
    const unsigned long long v = std::strtoull(digits, nullptr, 10);
    if (errno == ERANGE || v > std::numeric_limits<T>::max() || (negative && v != 0)) return Scan::kOutOfRange;
    *destination = static_cast<T>(v);
  }
  return Scan::kOk;
}

// Words longer than this keep their first characters; the rest is read and
// dropped, so that no input sizes memory without bound.
constexpr std::size_t kMaxWord = std::size_t{1} << 20;

Scan ScanWord(InputStream& s, const Conversion& c, std::string* destination) {
  if (!SkipSpace(s)) return Scan::kEnd;
  destination->clear();
  // A width of N stops the word after N bytes; the rest of the word stays on the stream for the
  // next read.
  const std::size_t limit = c.width > 0 ? static_cast<std::size_t>(c.width) : 0;
  std::size_t count = 0;
  for (;;) {
    if (limit && count == limit) break;
    const int ch = s.Get();
    if (ch == EOF) break;
    if (IsSpaceCode(ch)) {
      s.Unget(ch);
      break;
    }
    // Bytes past kMaxWord still count toward the width and are consumed, but are not stored.
    if (destination->size() < kMaxWord) destination->push_back(static_cast<char>(ch));
    ++count;
  }
  // Always kOk here: after SkipSpace the next byte is not white space, so at least one byte is
  // stored.
  return Scan::kOk;
}

Scan ScanCharacter(InputStream& s, const Conversion& c, char* destination) {
  // Without leading white space in the format, %c takes the very next byte, blank or newline
  // included.
  if (c.skipSpace && !SkipSpace(s)) return Scan::kEnd;
  const int ch = s.Get();
  if (ch == EOF) return Scan::kEnd;
  *destination = static_cast<char>(ch);
  return Scan::kOk;
}

template <class T>
Scan ScanOne(InputStream& s, const Conversion& c, T* destination) {
  // All four integer types share ScanInteger, which handles signedness itself.
  if constexpr (std::same_as<T, float> || std::same_as<T, double>) return ScanFloat(s, destination);
  else if constexpr (std::same_as<T, std::string>) return ScanWord(s, c, destination);
  else if constexpr (std::same_as<T, char>) return ScanCharacter(s, c, destination);
  else return ScanInteger(s, destination);
}

// The shared failure of checked reads: a message, the bell, then RecoveryError(kRecoverEndOfFile),
// so control leaves for the recovery point and never returns here.
[[noreturn]] void FailedRead(const InputStream& s, const char* name) {
  std::fprintf(stderr, "\nfile %s ", StreamName(s, name));
  Bell();
  throw RecoveryError(kRecoverEndOfFile);
}

// Shared line reader: which characters end a line, and whether tabs become blanks.
int ReadLine(InputStream& s, int n, std::string& destination, const char* name, bool crEndsLine, bool tabIsBlank) {
  destination.clear();
  int c;
  do {
    c = s.Get();
  } while (c == '\t' || c == '\n' || c == '\r' || c == ' ');
  // The first byte that is not skipped goes back; at end of input c is EOF, which Unget ignores.
  s.Unget(c);
  // Even with n <= 0, the leading white space is consumed before 0 is returned.
  if (n <= 0) return 0;
  int last = 0;
  while (static_cast<int>(destination.size()) < n) {
    c = s.Get();
    if (c == EOF) {
      // End of input fails only when nothing was stored; a last line without a newline is returned
      // with EOF.
      if (destination.empty()) FailedRead(s, name);
      return EOF;
    }
    // The ending character is consumed, not stored. After "\r\n" the '\n' is left for the next
    // call, whose leading skip drops it.
    if (c == '\n' || (c == '\r' && crEndsLine)) return c;
    if (c == '\t') {
      if (!tabIsBlank) return c;
      c = ' ';
    }
    destination.push_back(static_cast<char>(c));
    last = c;
  }
  // Reached when n bytes were stored: the rest of the line stays on the stream and the last stored
  // byte is returned.
  return last;
}

}  // namespace

int CountIncompleteFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  constexpr std::string_view kSuffix = ".incomplete";
  constexpr std::size_t kRandom = 6;  // the XXXXXX of the temporary name
  std::error_code error;
  fs::directory_iterator it(folder, error);
  int count = 0;
  // A folder that cannot be opened, or an error while stepping, ends the loop with the count so
  // far.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The name needs at least one byte, a dot, the six random characters and the suffix. For
    // "r.txt.ab12cd.incomplete" (23 bytes), the dot before the random part is at 23 - 11 - 6 - 1 =
    // 5.
    if (name.size() < kSuffix.size() + kRandom + 2 || !name.ends_with(kSuffix)) continue;
    const std::size_t dot = name.size() - kSuffix.size() - kRandom - 1;
    if (name[dot] != '.') continue;
    std::error_code kind;
    // Follows symbolic links; an error on one entry only leaves that entry uncounted.
    if (it->is_regular_file(kind)) ++count;
  }
  return count;
}

std::FILE* OpenRegularFile(const std::string& path, bool* notRegular) {
  *notRegular = false;
  // O_NONBLOCK makes open return at once on a FIFO with no writer, so fstat can check the type
  // before any read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *notRegular = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode) ||
                  S_ISDIR(st.st_mode);
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Blocking is restored, so stdio reads on the regular file behave as usual.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* fp = ::fdopen(fd, "r");
  // When fdopen fails, the descriptor is not owned by any FILE and must be closed here.
  if (!fp) ::close(fd);
  return fp;
}

std::FILE* fopenck(const std::string& name, const char* prefix, const char* mode) {
  const std::string composed = prefix ? std::string(prefix) + name : name;
  // Only the exact mode "r" goes through the regular-file check; "rb" or "r+" open directly with
  // fopen.
  if (std::string_view(mode) == "r") {
    bool notRegular = false;
    std::FILE* fp = OpenRegularFile(composed, &notRegular);
    if (!fp && notRegular) {
      ReportNotRegular(composed);
    } else if (!fp) {
      ReportCannotOpen(composed);
    }
    return fp;
  }
  std::FILE* fp = std::fopen(composed.c_str(), mode);
  if (!fp) ReportCannotOpen(composed);
  return fp;
}

void ReportNotRegular(const std::string& name) {
  // stat opens nothing: a FIFO is named without waiting on it.
  struct stat st;
  if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    std::fprintf(stderr, "\n%s is a folder: it is not read.\n", name.c_str());
  else
    std::fprintf(stderr, "\n%s is not a regular file (a FIFO or a device): it is not read.\n", name.c_str());
  Bell();
}

void ReportCannotOpen(const std::string& name) {
  std::fprintf(stderr, "\ncan't open %s \n", name.c_str());
  Bell();
}

std::optional<InputStream> OpenInputFile(const std::string& name, const char* prefix) {
  std::FILE* fp = fopenck(name, prefix, "r");
  if (!fp) return std::nullopt;
  // The stream is named by the composed path, the same text the open messages use.
  return InputStream(fp, prefix ? std::string(prefix) + name : name, InputStream::kOwnsFile);
}

template <ScanDestination T>
void freadck(InputStream& s, const char* format, T* destination, const char* name) {
  // A malformed or mismatched format throws std::invalid_argument before any input is consumed.
  const Conversion c = ParseConversion(format);
  CheckDestination<T>(c, format);
  // On kOutOfRange the number is already consumed and destination is unchanged when the failure is
  // raised.
  if (ScanOne(s, c, destination) != Scan::kOk) FailedRead(s, name);
}

template <ScanDestination T>
int freadck1(InputStream& s, const char* format, T* destination, const char* name) {
  const Conversion c = ParseConversion(format);
  CheckDestination<T>(c, format);
  // Loops until a value converts or the input ends. Each kNoMatch drops exactly one byte, so with
  // %d the input "ab12" yields 12 after two dropped bytes.
  for (;;) {
    switch (ScanOne(s, c, destination)) {
      case Scan::kOk: return 1;
      case Scan::kEnd:
        std::fprintf(stderr, "\nEnd of file %s\n", StreamName(s, name));
        Bell();
        return 0;
      case Scan::kNoMatch: s.Get(); break;  // drop one character and try again
      case Scan::kOutOfRange: break;          // the token is already consumed
    }
  }
}

// Explicit instantiations for the eight ScanDestination types, so the template definitions can
// stay in this file.
#define VELDRA_SCAN_INSTANCES(T)                                              \
  template void freadck<T>(InputStream&, const char*, T*, const char*); \
  template int freadck1<T>(InputStream&, const char*, T*, const char*);
VELDRA_SCAN_INSTANCES(int)
VELDRA_SCAN_INSTANCES(long)
VELDRA_SCAN_INSTANCES(unsigned)
VELDRA_SCAN_INSTANCES(unsigned long)
VELDRA_SCAN_INSTANCES(float)
VELDRA_SCAN_INSTANCES(double)
VELDRA_SCAN_INSTANCES(std::string)
VELDRA_SCAN_INSTANCES(char)
#undef VELDRA_SCAN_INSTANCES

int freadlineck(InputStream& s, int n, std::string& destination, const char* name, bool crEndsLine) {
  return ReadLine(s, n, destination, name, crEndsLine, false);
}

void freadlineckTEMP(InputStream& s, int n, std::string& destination, const char* name) {
  // The returned end character is dropped; only newline, carriage return, end of input or n end
  // the line.
  ReadLine(s, n, destination, name, true, true);
}

int ToIntOrFail(double x, const char* name) {
  const double t = std::trunc(x);
  // A negated range test, so NaN, for which both comparisons are false, fails too.
  if (!(t >= static_cast<double>(INT_MIN) && t <= static_cast<double>(INT_MAX))) {
    std::fprintf(stderr, "\nfile %s ", name ? name : "");
    Bell();
    throw RecoveryError(kRecoverEndOfFile);
  }
  return static_cast<int>(t);
}

std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes) {
  // Example: "café" as c a f C3 A9 cut at 4 bytes. text[4] is the continuation byte A9, so n backs
  // up to 3, where C3 starts the letter, and "caf" is returned.
  if (text.size() <= maxBytes) return text;
  std::size_t n = maxBytes;
  // text[n] is the first byte cut off: a continuation byte means the letter
  // began before the cut, so the cut moves to its first byte.
  for (int back = 0; back < 3 && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80; ++back) --n;
  // Backing up must end on the first byte of a sequence; otherwise the text
  // is not UTF-8 there and is cut where asked.
  if (n < maxBytes && static_cast<unsigned char>(text[n]) < 0xC0) n = maxBytes;
  return text.substr(0, n);
}

std::optional<long long> ParseWholeNumber(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
  if (i == text.size()) return std::nullopt;
  unsigned long long v = 0;
  // The magnitude limit is one larger for a negative number, because LLONG_MIN has no positive
  // counterpart.
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // An exact overflow test that cannot itself overflow: v * 10 + digit <= limit holds just when
    // v <= (limit - digit) / 10 in integer division.
    if (v > (limit - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  // A magnitude of 2^63 cannot be negated as a long long, so it maps to LLONG_MIN directly.
  if (negative) return v == 9223372036854775808ULL ? LLONG_MIN : -static_cast<long long>(v);
  return static_cast<long long>(v);
}

bool IsDecimalNumber(std::string_view t) {
  std::size_t i = 0;
  // Consumes a run of decimal digits from i and returns how many, so each part's presence can be
  // tested.
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // At least one digit before or after the point is required, which rejects ".", "+" and "e5".
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // An exponent marker needs digits after it, so "1e" and "1e+" fail.
    if (digits() == 0) return false;
  }
  return i == t.size();
}

void trimString(std::string& text) {
  std::size_t w = 0;
  for (std::size_t r = 0; r < text.size(); ++r) {
    // A blank is dropped when another blank follows or when it is last, so only the last blank of
    // an inner run survives: "  a  b " becomes " a b".
    const bool drop = text[r] == ' ' && (r + 1 == text.size() || text[r + 1] == ' ');
    // Works in place: w never passes r, so no byte is overwritten before it is read.
    if (!drop) text[w++] = text[r];
  }
  text.resize(w);
}

void trimString(char* text) {
  if (!text) return;
  std::string s(text);
  trimString(s);
  // The result is never longer than the input, so it fits, terminator included, in the original
  // buffer.
  std::memcpy(text, s.c_str(), s.size() + 1);
}

char* IntToAlpha(int k, char* destination) {
  // 3843 is 62 * 62 - 1, the largest two-digit code. For example, 100 gives '1' (100 / 62) and 'c'
  // (100 % 62 = 38).
  if (k < 0 || k > 62 * 62 - 1) return nullptr;
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  destination[0] = kDigits[k / 62];
  destination[1] = kDigits[k % 62];
  return destination;
}

int StrCmp(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::toupper(static_cast<unsigned char>(a[i]));
    const int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  // When the strings are equal up to the shorter length, the longer one is greater: "ab" against
  // "ABC" gives 0 - 1 = -1.
  return (a.size() > n) - (b.size() > n);
}

void StrToUpper(std::string& text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void StrToUpper(char* text) {
  if (!text) return;
  for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

void MemoryCheck() {}

void CloseChecked(std::FILE* fp) {
  if (!fp) return;
  // The flush and error results are taken before fclose, which runs even when they failed, so the
  // file is never left open.
  const bool failed = std::fflush(fp) != 0 || std::ferror(fp) != 0;
  if (std::fclose(fp) != 0 || failed) RaiseRecovery(kRecoverFailToPrint);
}

// release() hands the file over, so the UniqueFile does not close it a second time.
void CloseChecked(UniqueFile& file) { CloseChecked(file.release()); }

// With a null name the result points into the stream's own name, so it is valid only while the
// stream lives.
const char* StreamName(const InputStream& s, const char* name) { return name ? name : s.Name().c_str(); }

namespace {

locale_t CLocale() {
  // Created on the first call and kept for the life of the process; every conversion reuses it.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

template <class T>
T CLocaleStrToReal(const char* text, char** stop) {
  // strtof_l rounds once from the text to float, where a detour through double would round twice.
  if constexpr (std::is_same_v<T, float>) return strtof_l(text, stop, CLocale());
  else return strtod_l(text, stop, CLocale());
}
template float CLocaleStrToReal<float>(const char*, char**);
template double CLocaleStrToReal<double>(const char*, char**);
