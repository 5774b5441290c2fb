#include "session/preferences.hpp"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/data_file_reader.hpp"
#include "session/globals.hpp"
#include "base/safe_writer.hpp"

namespace {

// A letter field (y or n), held in an int.
struct Letter {
  int* value;
};

// Lines 2 to 25 in file order: integers "%d", floats "%f", letters "%c",
// booleans as 0 or 1, and one double "%g".
using PreferenceLine = std::variant<int*, float*, Letter, bool*, double*>;
struct NamedLine {
  const char* name;
  PreferenceLine line;
};
const NamedLine kLines[] = {
    {"isHierarchicalPref", &isHierarchicalPref},
    {"scatterHSize", &scatterHSize},
    {"scatterVSize", &scatterVSize},
    {"scatterPointSize", &scatterPointSize},
    {"profileHSize", &profileHSize},
    {"profileVSize", &profileVSize},
    {"profileType", &profileType},
    {"drawProfPtsOpt", Letter{&drawProfPtsOpt}},
    {"profilePointSize", &profilePointSize},
    {"treeHSize", &treeHSize},
    {"treeVSize", &treeVSize},
    {"sDigits", &sDigits},
    {"maxColsPrint", &maxColsPrint},
    {"maxComponents", &maxComponents},
    {"saveStruct", Letter{&saveStruct}},
    {"saveRndData", Letter{&saveRndData}},
    {"showMemory", Letter{&showMemory}},
    {"countDoubleAbsence", &countDoubleAbsence},
    {"sqrtDissimOpt_RaoTraits", &sqrtDissimOpt_RaoTraits},
    {"sqrtDissimOpt_RaoPhyl", &sqrtDissimOpt_RaoPhyl},
    {"BealsIncludeOpt", &BealsIncludeOpt},
    {"overfitFactorPCARegr", &overfitFactorPCARegr},
    {"twoTailedTestMantel", &twoTailedTestMantel},
    {"nProcessors", &nProcessors}};
constexpr std::size_t kLineCount = sizeof(kLines) / sizeof(kLines[0]);
// The line after them, which files written before it existed do not hold:
// there their time line follows, whose first word (a day's name) does not
// begin as a number does, or nothing.
const NamedLine kOptionalLine = {"permuteAcrossMissingPatterns", &permuteAcrossMissingPatterns};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The longest value word read; a longer word is no value.
constexpr std::size_t kMaxValueWord = 64;

// One value read from a word, before it is taken.
using ReadValue = std::variant<int, float, double>;

template <class T>
std::optional<T> FiniteReal(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* stop = nullptr;
  const T v = CLocaleStrToReal<T>(word.c_str(), &stop);
  if (stop != word.c_str() + word.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> WholeInt(const std::string& word) {
  const std::optional<long long> v = ParseWholeNumber(word);
  if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

// The value of `word` for `line`, when the word is wholly a valid one.
std::optional<ReadValue> ValueOf(const NamedLine& named, const std::string& word) {
  return std::visit(
      Overloaded{[&](int* v) -> std::optional<ReadValue> {
                   const std::optional<int> i = WholeInt(word);
                   // sDigits never takes a value the dialog refuses.
                   if (!i || (v == &sDigits && (*i < 0 || *i > kMaxSignificantDigits))) return std::nullopt;
                   return *i;
                 },
                 [&](float*) -> std::optional<ReadValue> {
                   if (const std::optional<float> f = FiniteReal<float>(word)) return *f;
                   return std::nullopt;
                 },
                 [&](Letter) -> std::optional<ReadValue> {
                   if (word.size() != 1) return std::nullopt;
                   const int c = std::tolower(static_cast<unsigned char>(word[0]));
                   if (c != 'y' && c != 'n') return std::nullopt;
                   return c;
                 },
                 [&](bool* v) -> std::optional<ReadValue> {
                   const std::optional<int> i = WholeInt(word);
                   // Line 26 holds 0 or 1; the earlier boolean lines take any whole number.
                   if (!i || (v == &permuteAcrossMissingPatterns && *i != 0 && *i != 1)) return std::nullopt;
                   return *i;
                 },
                 [&](double*) -> std::optional<ReadValue> {
                   // The factor of the PCA regression divides a sample size: the dialog's range.
                   const std::optional<double> d = FiniteReal<double>(word);
                   if (!d || *d < 1 || *d > static_cast<double>(FLT_MAX)) return std::nullopt;
                   return *d;
                 }},
      named.line);
}

void Take(const PreferenceLine& line, const ReadValue& value) {
  std::visit(Overloaded{[&](int* v) { *v = std::get<int>(value); },
                        [&](float* v) { *v = std::get<float>(value); },
                        [&](Letter l) { *l.value = std::get<int>(value); },
                        [&](bool* v) { *v = std::get<int>(value) != 0; },
                        [&](double* v) { *v = std::get<double>(value); }},
             line);
}

// The next white-space delimited word of at most `limit` bytes; false at the
// end of the file, and when the word is longer (`word` then holds its start).
// The blank that ends the word is left unread; `lineEnds`, when given, counts
// the line ends passed over before the word.
bool NextWord(InputStream& s, std::size_t limit, std::string& word, int* lineEnds = nullptr) {
  word.clear();
  int c;
  int ends = 0;
  for (c = s.Get(); c != EOF && std::isspace(c); c = s.Get()) ends += c == '\n';
  if (lineEnds) *lineEnds = ends;
  for (; c != EOF && !std::isspace(c); c = s.Get()) {
    if (word.size() == limit) return false;
    word.push_back(static_cast<char>(c));
  }
  s.Unget(c);
  return !word.empty();
}

// The first word of the time line that follows the values: a day's name as
// TimeStamp writes it.
bool IsDayName(const std::string& word) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return std::find(std::begin(kDays), std::end(kDays), word) != std::end(kDays);
}

// The one line that reports a preference file that cannot be used; `what`
// is written whole, a control byte of the file's word (a NUL, a line end)
// shown as \xNN so that the report stays one line of text.
void ReportUnusable(std::string_view what) {
  std::fprintf(stderr, "%s: ", VELDRAPrefsName);
  for (const char ch : what) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) std::fprintf(stderr, "\\x%02x", c);
    else std::fputc(c, stderr);
  }
  std::fputs("; the default preferences are used.\n", stderr);
}

// Takes the value of `word` for `named`, the file's line `number`, into
// `value`; false, after the report, when it is none (no word, a word longer
// than the longest value (`whole` false), or not wholly a valid value).
bool ValidValue(const NamedLine& named, std::size_t number, bool whole, const std::string& word, ReadValue& value) {
  const std::optional<ReadValue> valid = whole ? ValueOf(named, word) : std::nullopt;
  if (valid) {
    value = *valid;
    return true;
  }
  const std::string shown(CutAtCharacter(word, kMaxValueWord));
  std::string what = "line " + std::to_string(number) + " (" + named.name + ") ";
  if (word.empty()) what += "holds no value";
  else what += "holds \"" + shown + (whole ? "\"" : "...\"") + ", not a valid value";
  ReportUnusable(what);
  return false;
}

void WriteLine(SafeFileWriter& w, const PreferenceLine& line) {
  std::visit(Overloaded{[&](int* v) { w.Printf("%d\n", *v); },
                        [&](float* v) { w.Printf("%f\n", static_cast<double>(*v)); },
                        [&](Letter l) { w.Printf("%c\n", *l.value); },
                        [&](bool* v) { w.Printf("%d\n", *v ? 1 : 0); },
                        [&](double* v) { w.Printf("%g\n", *v); }},
             line);
}

}  // namespace

void ReadPreferences() {
  std::error_code error;
  if (std::filesystem::is_directory(VELDRAPrefsName, error)) {
    ReportUnusable("it is a folder");
    return;
  }
  bool notRegular = false;
  std::FILE* fp = OpenRegularFile(VELDRAPrefsName, &notRegular);
  if (!fp && notRegular) ReportUnusable("it is not a regular file (a FIFO or a device)");
  if (!fp) return;
  InputStream s(fp, VELDRAPrefsName, InputStream::kOwnsFile);
  std::string word;
  // A bounded stamp: a file of endless bytes cannot hold up start-up.
  const bool stampRead = NextWord(s, 63, word);
  if (!stampRead && word.empty()) {
    ReportUnusable("line 1 holds no stamp");
    return;
  }
  if (word != versionPref) return;  // another program's file
  ReadValue values[kLineCount];
  for (std::size_t k = 0; k < kLineCount; ++k) {
    const bool whole = NextWord(s, kMaxValueWord, word);
    if (!ValidValue(kLines[k], k + 2, whole, word, values[k])) return;
  }
  // Line 26: absent when line 25 is the file's last line or the time line
  // follows it (a file written before line 26 existed); a line left empty
  // holds no value.
  ReadValue optional;
  int lineEnds = 0;
  bool whole = NextWord(s, kMaxValueWord, word, &lineEnds);
  const bool emptyLine = lineEnds > 1;
  if (emptyLine) {
    word.clear();
    whole = true;
  }
  const bool present = emptyLine || (!word.empty() && !IsDayName(word));
  if (present && !ValidValue(kOptionalLine, kLineCount + 2, whole, word, optional)) return;
  for (std::size_t k = 0; k < kLineCount; ++k) Take(kLines[k].line, values[k]);
  if (present) Take(kOptionalLine.line, optional);
}

void WritePreferences() {
  SafeFileWriter w(VELDRAPrefsName);
  w.Printf("%s\n", versionPref);
  for (const NamedLine& named : kLines) WriteLine(w, named.line);
  WriteLine(w, kOptionalLine.line);
  TimeStamp(w.fp());
  w.Check();
  w.Commit();
}
