#include "base/console_input.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "base/console.hpp"
#include "base/data_file_reader.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/rounding.hpp"

namespace {

// The most of a refused word that a message shows.
constexpr std::size_t kShownWord = 80;

// Reads on to the end of the current line (its newline included); the end of
// input stops it, for the next read to meet.
void DropRestOfLine(InputStream& s) {
  for (int c = s.Get(); c != EOF && c != '\n'; c = s.Get()) {
  }
}

// What a letter prompt passes over: a blank or a control character (a tab, a
// carriage return, a line end).
bool IsLetterBlank(int c) { return c == ' ' || std::iscntrl(static_cast<unsigned char>(c)); }

// Reads the rest of a letter answer's line, after its first letter; true
// when it holds nothing but blanks. Its line end is then put back, so that
// what follows reads as it would after the letter alone (a pause for Enter
// meets it); the line end of any other line is read with it. `shown` (the
// first letter) gets the rest of the line's text in lower case, without its
// trailing blanks and kept to a little more than kShownWord bytes.
bool ReadRestOfAnswerLine(InputStream& s, std::string& shown) {
  bool alone = true;
  std::size_t kept = shown.size();  // up to the last letter that is not blank
  for (int c = s.Get(); c != EOF; c = s.Get()) {
    if (c == '\n') {
      if (alone) s.Unget(c);
      break;
    }
    if (shown.size() <= kShownWord) shown.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (IsLetterBlank(c)) continue;
    alone = false;
    kept = shown.size();
  }
  shown.resize(kept);
  return alone;
}

bool InNumberList(const char* accepted, double x) {
  const char* p = accepted;
  while (*p) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) {
      ++p;  // a blank or anything else that separates
      continue;
    }
    if (v == x) return true;
    p = end;
  }
  return false;
}

// Saturating truncation, for the macro echo only.
long long Saturate(double x, long long lo, long long hi) {
  if (std::isnan(x)) return 0;
  const double t = std::trunc(x);
  if (t <= static_cast<double>(lo)) return lo;
  if (t >= static_cast<double>(hi)) return hi;
  return static_cast<long long>(t);
}

// Writes x to the macro with the caller's format, which must hold exactly one
// numeric conversion; the value is first converted by the format's first
// letter among d, u, f, g and l.
void EchoNumber(const char* format, double x) {
  const char* pct = format;
  while ((pct = std::strchr(pct, '%')) && pct[1] == '%') pct += 2;
  if (!pct) return;
  const char* p = pct + 1;
  p += std::strspn(p, "-+ #0123456789.");
  bool isLong = false;
  while (*p && std::strchr("hlLqjzt", *p)) isLong = isLong || *p++ == 'l';
  const char conversion = *p;
  if (!conversion) return;
  for (const char* q = p + 1; (q = std::strchr(q, '%')); q += 2) {
    if (q[1] != '%') return;  // a second conversion: not a number format
  }
  double value = x;
  for (const char* q = pct + 1; *q; ++q) {
    if (*q == 'd') { value = static_cast<double>(Saturate(x, INT_MIN, INT_MAX)); break; }
    if (*q == 'u') { value = static_cast<double>(Saturate(x, 0, UINT_MAX)); break; }
    if (*q == 'f') { value = RoundToFloat(x); break; }
    if (*q == 'g' || *q == 'l') break;
  }
  switch (conversion) {
    case 'd': case 'i':
      if (isLong) std::fprintf(outm, format, static_cast<long>(Saturate(value, LONG_MIN, LONG_MAX)));
      else std::fprintf(outm, format, static_cast<int>(Saturate(value, INT_MIN, INT_MAX)));
      break;
    case 'u': case 'o': case 'x': case 'X':
      if (isLong) std::fprintf(outm, format, static_cast<unsigned long>(Saturate(value, 0, LONG_MAX)));
      else std::fprintf(outm, format, static_cast<unsigned>(Saturate(value, 0, UINT_MAX)));
      break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      std::fprintf(outm, format, value);
      break;
    default: break;
  }
}

bool MatchesWordList(const std::string& word, const char* accepted, bool caseSensitive) {
  const char* p = accepted;
  for (;;) {
    const char* slash = std::strchr(p, '/');
    const std::string_view alternative(p, slash ? static_cast<std::size_t>(slash - p) : std::strlen(p));
    if (caseSensitive ? alternative == word : StrCmp(alternative, word) == 0) return true;
    if (!slash) return false;
    p = slash + 1;
  }
}

// The reader behind the number prompts: the next blank-delimited word, which
// `parse` turns into the number it wholly is (nothing when it is not one),
// accepted by the list or range (any number without a list). A refused word:
// the bell, the word as typed, the accepted input (the bounds of a range as
// integers when `whole`), and the rest of its line dropped; then the next
// word is read, or, without `again`, nothing is returned. End of input: the
// message of freadck1, code 2.
// A range up to the largest float has no upper bound worth showing: its
// refusal says "1 or more (at most 3.4e38)", not "1 to 3.40282e+38".
constexpr double kNoUpperBound = 3.4028234663852886e38;

template <class Parse>
std::optional<double> ScanNumberWord(InputStream& s, const char* name, const char* accepted, double lowest,
                                     double highest, bool whole, bool again, Parse parse) {
  const bool hasList = accepted && *accepted;
  const bool isRange = hasList && accepted[0] == '-';
  for (;;) {
    std::string word;
    if (!freadck1(s, "%s", &word, StreamName(s, name))) throw RecoveryError(kRecoverEndOfFile);
    const std::optional<double> v = parse(word);
    if (v && (!hasList || (isRange ? lowest <= *v && *v <= highest : InNumberList(accepted, *v)))) return *v;
    Bell();
    std::fprintf(stderr, "\nIncorrect input = %s. Reenter.\n", std::string(CutAtCharacter(word, kShownWord)).c_str());
    if (!hasList) std::fprintf(stderr, "Accepted input: a number\n");
    else if (!isRange) std::fprintf(stderr, "Accepted input: %s\n", accepted);
    else if (!whole && highest >= kNoUpperBound)
      std::fprintf(stderr, "Accepted input: %g or more (at most 3.4e38)\n", lowest);
    else if (whole) std::fprintf(stderr, "Accepted input: %.0f to %.0f\n", lowest, highest);
    else std::fprintf(stderr, "Accepted input: %g to %g\n", lowest, highest);
    DropRestOfLine(s);
    if (!again) return std::nullopt;
  }
}

// ScanWholeNumber, or with `again` false nothing for a refused word.
std::optional<long long> WholeNumberWord(InputStream& s, const char* name, const char* accepted, double lowest,
                                         double highest, bool again) {
  if (!accepted || !*accepted) {
    accepted = "-";
    lowest = INT_MIN;
    highest = INT_MAX;
  }
  const std::optional<double> x =
      ScanNumberWord(s, name, accepted, lowest, highest, true, again, [](const std::string& word) {
        const std::optional<long long> v = ParseWholeNumber(word);
        return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
      });
  if (!x) return std::nullopt;
  return static_cast<long long>(*x);
}

// ScanWholeNumber for an int: a range is narrowed to the values of int.
// Without `again` a refused word gives nothing (its line dropped).
std::optional<int> ScanInt(InputStream& s, const char* name, const char* accepted, double lowest, double highest,
                           bool again = true) {
  if (accepted && accepted[0] == '-') {
    lowest = std::max(lowest, static_cast<double>(INT_MIN));
    highest = std::min(highest, static_cast<double>(INT_MAX));
  }
  const std::optional<long long> x = WholeNumberWord(s, name, accepted, lowest, highest, again);
  if (!x) return std::nullopt;
  return static_cast<int>(*x);
}

// The f/k question of the series readers; 'k' during a replay.
int AskSource() {
  if (runMacro) return 'k';
  std::fprintf(out, "Read input from file (f) or from the keyboard (k)? f/k ");
  const int c = ScanChar(StandardInput(), "f k", "keyboard");
  ClearLineLength(57);
  return c;
}

// Reads a file name from the keyboard and opens it; empty when it is refused
// or does not open (its message printed). End of input raises code 2.
std::optional<InputStream> AskFileAndOpen() {
  std::string name;
  if (!ScanFileName(StandardInput(), name, kMaxPathLength, "keyboard")) return std::nullopt;
  return OpenInputFile(name);
}

bool Confirmed() {
  if (runMacro) return true;
  std::fprintf(stdout, "Are these correct? y/n ");
  return ScanChar(StandardInput(), "y n", "input") != 'n';
}

}  // namespace

int ScanChar(InputStream& s, const char* accepted, const char* name) {
  const bool hasList = accepted && *accepted;
  for (;;) {
    const int c = s.Get();
    if (c == EOF) {
      std::fprintf(stderr, "\nfile %s ", StreamName(s, name));
      throw RecoveryError(kRecoverEndOfFile);
    }
    const unsigned char uc = static_cast<unsigned char>(c);
    const int lower = std::tolower(uc);
    if (!hasList) {
      if (c != ' ' && c != '\t' && c != '\n') return lower;
      continue;
    }
    if (IsLetterBlank(c)) continue;
    // The line is the answer: a letter alone on it, or nothing.
    std::string shown(1, static_cast<char>(lower));
    const bool alone = ReadRestOfAnswerLine(s, shown);
    if (alone && InLetterList(accepted, lower)) return lower;
    Bell();
    std::fprintf(stderr, "\nIncorrect input = %s. Reenter.\n", std::string(CutAtCharacter(shown, kShownWord)).c_str());
    std::fprintf(stderr, "Accepted input: %s\n", accepted);
  }
}

int ReadCharIn(const char* accepted) {
  FlushConsole();
  const int c = ScanChar(*in, accepted, "input");
  if (EchoToMacro()) std::fprintf(outm, "%c\n", c);
  return c;
}

int ScanCharDef(const char* accepted) {
  InputStream& s = StandardInput();
  const int c = s.Get();
  if (c == EOF || !std::iscntrl(static_cast<unsigned char>(c))) {
    s.Unget(c);
    return ScanChar(s, accepted, nullptr);
  }
  int last = -1;
  for (const char* p = accepted ? accepted : ""; *p; ++p) {
    if (*p != ' ') last = static_cast<unsigned char>(*p);
  }
  if (last != -1) std::fprintf(stdout, "%c\n", last);
  return last;
}

double ScanNumber(InputStream& s, const char* name, const char* accepted, double lowest, double highest) {
  const std::optional<double> x = ScanNumberOrEnd(s, name, accepted, lowest, highest);
  if (!x) throw RecoveryError(kRecoverEndOfFile);
  return *x;
}

std::optional<double> ScanNumberOrEnd(InputStream& s, const char* name, const char* accepted, double lowest,
                                      double highest) {
  const bool isRange = accepted && accepted[0] == '-';
  for (;;) {
    double x = 0;
    if (!freadck1(s, "%lf", &x, StreamName(s, name))) return std::nullopt;
    if (!accepted || !*accepted) return x;
    if (isRange ? (lowest <= x && x <= highest) : InNumberList(accepted, x)) return x;
    Bell();
    std::fprintf(stderr, "\nIncorrect input = %g. Reenter.\n", x);
    if (isRange) std::fprintf(stderr, "Accepted input: %g to %g\n", lowest, highest);
    else std::fprintf(stderr, "Accepted input: %s\n", accepted);
  }
}

double ReadNumberIn(const char* format, const char* accepted, double lowest, double highest) {
  FlushConsole();
  const double x = ScanRealNumber(*in, "input", accepted, lowest, highest);
  if (EchoToMacro() && format) EchoNumber(format, x);
  return x;
}

long long ScanWholeNumber(InputStream& s, const char* name, const char* accepted, double lowest, double highest) {
  return *WholeNumberWord(s, name, accepted, lowest, highest, true);
}

double ScanRealNumber(InputStream& s, const char* name, const char* accepted, double lowest, double highest) {
  return *ScanNumberWord(s, name, accepted, lowest, highest, false, true, [](const std::string& word) {
    if (!IsDecimalNumber(word)) return std::optional<double>();
    char* stop = nullptr;
    const double v = CLocaleStrToReal<double>(word.c_str(), &stop);
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
  });
}

long long ReadWholeNumberIn(const char* format, const char* accepted, double lowest, double highest) {
  FlushConsole();
  const long long x = ScanWholeNumber(*in, "input", accepted, lowest, highest);
  if (EchoToMacro() && format) EchoNumber(format, static_cast<double>(x));
  return x;
}

int ReadIntIn(const char* format, const char* accepted, double lowest, double highest) {
  FlushConsole();
  const int x = *ScanInt(*in, "input", accepted, lowest, highest);
  if (EchoToMacro() && format) EchoNumber(format, x);
  return x;
}

bool ReadIntSeriesIn(int n, int* values, const char* format, const char* accepted, const char* item) {
  if (n <= 0) return true;  // nothing to read: no line to look at
  std::vector<int> typed(static_cast<std::size_t>(n));
  for (int& v : typed) {
    FlushConsole();
    // A refused value drops its line, and the values before it with it: the
    // series is typed again whole.
    const std::optional<int> x = ScanInt(*in, "input", accepted, 0, 0, false);
    if (!x) return false;
    v = *x;
  }
  // The rest of the last value's line: words there are values beyond the n.
  std::string rest;
  int more = 0;
  bool inWord = false;
  for (int c = in->Get(); c != EOF; c = in->Get()) {
    rest.push_back(static_cast<char>(c));
    if (c == '\n') break;
    const bool blank = c == ' ' || std::iscntrl(static_cast<unsigned char>(c));
    more += !blank && !inWord;
    inWord = !blank;
  }
  if (more > 0) {
    Bell();
    std::fprintf(stderr, "\nIncorrect input = %d values for %d %s%s. Reenter.\n", n + more, n, item,
                 n == 1 ? "" : "s");
    std::fprintf(stderr, "Accepted input: %d value%s, each of %s\n", n, n == 1 ? "" : "s", accepted);
    return false;
  }
  for (std::size_t i = rest.size(); i > 0; --i) in->Unget(static_cast<unsigned char>(rest[i - 1]));
  for (int i = 0; i < n; ++i) {
    values[i] = typed[static_cast<std::size_t>(i)];
    if (EchoToMacro() && format) EchoNumber(format, values[i]);
  }
  return true;
}

bool ScanFileName(InputStream& s, std::string& fileName, std::size_t maxLength, const char* name) {
  fileName.clear();
  int c;
  do c = s.Get();
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
  if (c == EOF) {
    std::fprintf(stderr, "\nfile %s ", StreamName(s, name));
    Bell();
    throw RecoveryError(kRecoverEndOfFile);
  }
  std::size_t length = 0;
  for (; c != EOF && c != '\t' && c != '\n' && c != '\r'; c = s.Get()) {
    if (length++ < maxLength) fileName.push_back(static_cast<char>(c));
  }
  if (length > maxLength) {
    Bell();
    std::fprintf(stderr, "\nFile name too long: at most %zu characters. Reenter.\n", maxLength);
    fileName.clear();
    return false;
  }
  std::error_code error;
  if (std::filesystem::is_directory(fileName, error)) {
    Bell();
    std::fprintf(stderr, "\n%s is a folder. Reenter.\n", fileName.c_str());
    fileName.clear();
    return false;
  }
  return true;
}

bool ReadFileNameIn(std::string& fileName, std::size_t maxLength) {
  FlushConsole();
  if (!ScanFileName(*in, fileName, maxLength, "input")) return false;
  if (EchoToMacro()) std::fprintf(outm, "%s\n", fileName.c_str());
  return true;
}

bool ScanString(InputStream& s, int n, std::string& destination, const char* accepted, bool caseSensitive,
                const char* name) {
  std::string word;
  if (!freadck1(s, "%s", &word, StreamName(s, name))) {
    destination.clear();
    return false;
  }
  destination = CutAtCharacter(word, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (!accepted || !*accepted) return true;
  if (MatchesWordList(word, accepted, caseSensitive)) return true;
  Bell();
  std::fprintf(stderr, "\nIncorrect input = %s. Reenter.\n", word.c_str());
  std::fprintf(stderr, "Accepted input: %s\n", accepted);
  destination.clear();
  return false;
}

void ReadStringIn(const char* format, std::string& destination) {
  // The conversion alone: a trailing blank or newline in the format would
  // wait for the next non-blank input.
  if (!format) format = "%s";
  std::string conversion(format);
  const std::size_t end = conversion.find_first_of(" \t\n", conversion.find('%'));
  if (end != std::string::npos) conversion.resize(end);
  FlushConsole();
  freadck(*in, conversion.c_str(), &destination, "input");
  if (EchoToMacro()) std::fprintf(outm, format, destination.c_str());
}

void ReadLineIn(std::string& destination, int n) {
  FlushConsole();
  freadlineck(*in, n, destination, "input");
  if (EchoToMacro()) std::fprintf(outm, "%s\n", destination.c_str());
}

int ReadLongInput(int n, int maxLength, std::string* labels, const char* description) {
  const std::size_t keep = maxLength > 0 ? static_cast<std::size_t>(maxLength) : 0;
  for (;;) {
    FlushConsole();
    if (AskSource() == 'f') {
      std::fprintf(stdout, "Enter name of file containing the labels: ");
      std::optional<InputStream> file = AskFileAndOpen();
      if (!file) {
        std::fprintf(stdout, "\n");
        continue;
      }
      int read = 0;
      std::string word;
      while (read < n && freadck1(*file, "%s", &word)) labels[read++] = CutAtCharacter(word, keep);
      for (int i = read; i < n; ++i) labels[i] = read > 0 ? labels[read - 1] : std::string();
      file.reset();
      std::fprintf(stdout, "%s:\t", description);
      for (int i = 0; i < n; ++i) std::fprintf(stdout, "%s\t", labels[i].c_str());
      std::fprintf(stdout, "\n");
    } else {
      std::fprintf(out, "Enter %s:\t", description);
      FlushConsole();
      for (int i = 0; i < n; ++i) {
        if (!ScanString(*in, maxLength, labels[i], nullptr, false, "input")) throw RecoveryError(kRecoverEndOfFile);
      }
    }
    if (!Confirmed()) continue;
    if (EchoToMacro()) {
      for (int i = 0; i < n; ++i) std::fprintf(outm, "%s\t", labels[i].c_str());
      std::fprintf(outm, "\n");
    }
    return 1;
  }
}

namespace {

constexpr std::size_t kWordKeep = 1024;
constexpr std::size_t kShownToken = 40;

bool IsBlank(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)); }

// The next token between separators, read to at most kWordKeep + 1 bytes;
// false at the end of the file.
// Blanks, and the "," and ";" of spreadsheet exports, as in raw files.
bool IsWholeSeparator(int c) { return IsBlank(c) || c == ',' || c == ';'; }

bool NextWholeToken(InputStream& s, std::string& token) {
  int c;
  do c = s.Get();
  while (IsWholeSeparator(c));
  if (c == EOF) return false;
  token.clear();
  for (; c != EOF && !IsWholeSeparator(c); c = s.Get()) {
    token.push_back(static_cast<char>(c));
    if (token.size() > kWordKeep) break;
  }
  return true;
}

// Skips a UTF-8 byte-order mark (EF BB BF) at the start of s; any other
// start is left unread.
void SkipByteOrderMark(InputStream& s) {
  constexpr int kMark[] = {0xEF, 0xBB, 0xBF};
  int read[3];
  int n = 0;
  for (; n < 3; ++n) {
    read[n] = s.Get();
    if (read[n] != kMark[n]) break;
  }
  if (n == 3) return;
  for (int k = n; k >= 0; --k) s.Unget(read[k]);
}

}  // namespace

WholeNumbersRead ReadWholeNumbers(InputStream& file, int n, int* values) {
  SkipByteOrderMark(file);
  WholeNumbersRead result;
  std::vector<int> read;
  std::string token;
  while (static_cast<int>(read.size()) < n) {
    if (!NextWholeToken(file, token)) {
      result.status = WholeNumbersRead::kTooFew;
      result.count = static_cast<int>(read.size());
      return result;
    }
    const std::optional<long long> v = token.size() > kWordKeep ? std::nullopt : ParseWholeNumber(token);
    if (!v || *v < INT_MIN || *v > INT_MAX) {
      result.status = WholeNumbersRead::kNotWhole;
      result.count = static_cast<int>(read.size());
      result.token = std::string(CutAtCharacter(token, kShownToken));
      return result;
    }
    read.push_back(static_cast<int>(*v));
  }
  result.count = static_cast<int>(read.size());
  if (NextWholeToken(file, token)) {
    result.status = WholeNumbersRead::kTooMany;
    return result;
  }
  std::copy(read.begin(), read.end(), values);
  return result;
}

namespace {

// n values of the integer series from the file the user names; false when
// the file does not open or is refused (said on stderr).
bool SeriesFromFile(int n, int* values, const char* description, const char* accepted, double lowest,
                    double highest) {
  std::fprintf(stdout, "Enter name of file containing %s: ", description);
  std::optional<InputStream> file = AskFileAndOpen();
  if (!file) return false;
  const std::string name = file->Name();
  std::vector<int> read(static_cast<std::size_t>(std::max(n, 0)));
  const WholeNumbersRead r = ReadWholeNumbers(*file, n, read.data());
  file.reset();
  const bool hasList = accepted && *accepted;
  const bool isRange = hasList && accepted[0] == '-';
  switch (r.status) {
    case WholeNumbersRead::kTooFew:
      Bell();
      std::fprintf(stderr, "File %s holds %d of the %d numbers needed.\n", name.c_str(), r.count, n);
      return false;
    case WholeNumbersRead::kTooMany:
      Bell();
      std::fprintf(stderr, "File %s holds more than the %d numbers needed.\n", name.c_str(), n);
      return false;
    case WholeNumbersRead::kNotWhole:
      Bell();
      std::fprintf(stderr, "File %s: \"%s\" is not a whole number (value %d).\n", name.c_str(), r.token.c_str(),
                   r.count + 1);
      return false;
    case WholeNumbersRead::kOk: break;
  }
  for (int i = 0; i < n; ++i) {
    const double x = read[static_cast<std::size_t>(i)];
    if (x == -1 || !hasList || (isRange ? lowest <= x && x <= highest : InNumberList(accepted, x))) continue;
    Bell();
    std::fprintf(stderr, "File %s: %d (value %d) is not accepted. Accepted input: ", name.c_str(),
                 read[static_cast<std::size_t>(i)], i + 1);
    if (isRange) std::fprintf(stderr, "%.0f to %.0f\n", lowest, highest);
    else std::fprintf(stderr, "%s\n", accepted);
    return false;
  }
  std::copy(read.begin(), read.end(), values);
  return true;
}

}  // namespace

int ReadLongInput(int n, int* values, const char* description, const char* accepted, double lowest,
                  double highest) {
  for (;;) {
    FlushConsole();
    bool restart = false;
    if (AskSource() == 'f') {
      if (!SeriesFromFile(n, values, description, accepted, lowest, highest)) {
        std::fprintf(stdout, "\n");
        continue;
      }
      for (int i = 0; i < n && !restart; ++i) restart = values[i] == -1;
      if (!restart) {
        std::fprintf(stdout, "%s:\t", description);
        for (int i = 0; i < n; ++i) std::fprintf(stdout, "%d\t", values[i]);
        std::fprintf(stdout, "\n");
      }
    } else {
      std::fprintf(out, "Enter %s: \t", description);
      FlushConsole();
      for (int i = 0; i < n && !restart; ++i) {
        values[i] = *ScanInt(*in, "keyboard", accepted, lowest, highest);
        restart = values[i] == -1;
      }
    }
    if (restart) {
      std::fprintf(stdout, "\n");
      continue;
    }
    if (!Confirmed()) continue;
    if (EchoToMacro()) {
      for (int i = 0; i < n; ++i) std::fprintf(outm, "%d\t", values[i]);
      std::fprintf(outm, "\n");
    }
    return 1;
  }
}
