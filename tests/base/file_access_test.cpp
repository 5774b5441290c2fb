/*
 * Tests the file-access helpers: counting temporary files a killed run left, the input stream with
 * unlimited putback, tolerant reads with freadck1, strict reads with freadck, the line readers,
 * opening checks, checked truncation to int, and the text utilities. Each reader test wraps its
 * text in TextInput and checks both the value read and, through Rest(), the text left after it, so
 * the stream's position is asserted too. CapturedStd catches what goes to stderr and stdout, and
 * Stop must run before Err and Out are compared.
 */
#include "base/file_access.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "base/recovery.hpp"
#include "common/temp_folder.hpp"
#include "test_streams.hpp"

namespace base_file_access_test {

namespace {

// ---- files a killed run left -------------------------------------------------

// Only regular files named as a writer names its temporary files count; they
// are counted, never removed.
TEST(IncompleteFiles, OnlyTheWritersTemporaryFilesCount) {
  test_common::TempFolder folder;
  // The empty folder counts zero first, so the later count comes only from the names written
  // below.
  EXPECT_EQ(CountIncompleteFiles("."), 0);
  struct Case {
    const char* name;
    bool counted;
  };
  // Counted names carry a six-character tag before ".incomplete"; a five-character tag, no tag, a
  // trailing "~" or no ".incomplete" at all are not counted.
  const Case cases[] = {
      {"SPrinda.txt.Ab3xYz.incomplete", true}, {"B_Simulated.txt.000000.incomplete", true},
      {"notes.incomplete", false},             {"a.Ab3xY.incomplete", false},
      {"SPrinda.txt.Ab3xYz.incomplete~", false}, {"SPrinda.txt.Ab3xYz", false},
  };
  int expected = 0;
  for (const Case& c : cases) {
    folder.Write(c.name, "partial\n");
    expected += c.counted ? 1 : 0;
  }
  // A folder with a counted name must add nothing, since only regular files count; expected is
  // left unchanged.
  std::filesystem::create_directory("dir.txt.Ab3xYz.incomplete");
  EXPECT_EQ(CountIncompleteFiles("."), expected);
  // The relative and the absolute name of the folder must give the same count.
  EXPECT_EQ(CountIncompleteFiles(folder.dir().string()), expected);
  // Counting must leave the file and its text in place.
  EXPECT_EQ(folder.Read("SPrinda.txt.Ab3xYz.incomplete"), "partial\n");
  // A missing folder gives zero rather than an error.
  EXPECT_EQ(CountIncompleteFiles("no-such-folder"), 0);
}

// ---- the input stream ------------------------------------------------------

TEST(InputStream, PutsBackAnyNumberOfCharactersAndStaysAtItsEnd) {
  TextInput t("ab");
  InputStream& s = t.stream();
  EXPECT_EQ(s.Get(), 'a');
  EXPECT_EQ(s.Get(), 'b');
  EXPECT_EQ(s.Get(), EOF);
  EXPECT_TRUE(s.AtEnd());
  // Unget pushes back in reverse order, so after 'y' then 'x' the next character is 'x', even
  // though the stream had reached EOF.
  s.Unget('y');
  s.Unget('x');
  EXPECT_FALSE(s.AtEnd());
  EXPECT_EQ(s.Peek(), 'x');
  EXPECT_EQ(t.Rest(), "xy");
  // Rest drained the pushed-back characters, so the stream is at its end again and stays there on
  // repeated Get.
  EXPECT_EQ(s.Get(), EOF);
  EXPECT_EQ(s.Get(), EOF);
}

// ---- freadck1: tolerant reads ----------------------------------------------

struct NumberCase {
  const char* format;
  const char* text;
  // Held as a double so int, float, unsigned and long results compare the same way; a NaN here
  // means any NaN is accepted.
  double expected;
  const char* rest;
};

template <class T>
void ExpectTolerantRead(const NumberCase& c) {
  TextInput t(c.text);
  T v{};
  // Output is captured so that any warning printed during a successful read fails the case.
  CapturedStd cap;
  const int r = freadck1(t.stream(), c.format, &v);
  cap.Stop();
  EXPECT_EQ(r, 1) << c.format << " on '" << c.text << "'";
  // A NaN never equals itself, so it is checked with isnan instead of EXPECT_EQ.
  if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(static_cast<double>(v)));
  else EXPECT_EQ(static_cast<double>(v), c.expected) << c.format << " on '" << c.text << "'";
  EXPECT_EQ(t.Rest(), c.rest) << c.format << " on '" << c.text << "'";
  EXPECT_EQ(cap.Err(), "");
  EXPECT_EQ(cap.Out(), "");
}

TEST(Freadck1, TakesTheLongestNumberAndSkipsWhatCannotStartOne) {
  // Characters that cannot start a number are skipped one by one: in "-x5" the lone minus is
  // dropped and 5 read. A read stops where the number stops: "1.5" with %d leaves ".5", "1ex"
  // leaves "ex", "infinit" reads "inf" and leaves "init". A value beyond the type's range is
  // skipped whole and the next number taken instead.
  const NumberCase cases[] = {
      {"%d", "x12", 12, ""},
      {"%d", "  -7 8", -7, " 8"},
      {"%d", "1.5", 1, ".5"},
      {"%d", "-x5", 5, ""},
      {"%d", "99999999999 7", 7, ""},  // beyond int: skipped whole, never cut into pieces
      {"%d", "2147483648 3", 3, ""},
      {"%d", "-2147483648", INT_MIN, ""},
      {"%lf", "x2", 2, ""},
      {"%lf", "-x5", 5, ""},
      {"%lf", "1ex", 1, "ex"},
      {"%lf", "+.5", 0.5, ""},
      {"%lf", "1e5x", 100000, "x"},
      {"%lf", "1.e2;", 100, ";"},
      {"%lf", ".e1 3", 1, " 3"},
      {"%lf", "0x1A", 26, ""},
      {"%lf", "0xg", 0, "xg"},
      {"%lf", "-infinity!", -INFINITY, "!"},
      {"%lf", "infinit", INFINITY, "init"},
      {"%lf", "nan(x1)", NAN, ""},
      {"%lf", "1e-400", 0, ""},       // underflow is a number
      {"%lf", "1e400 -3", -3, ""},    // overflow is not: skipped whole
      {"%lg", "\t\n 6.25\n", 6.25, "\n"},
  };
  for (const NumberCase& c : cases) {
    // The second format character picks the type: 'd' reads an int, and "%lf" and "%lg" both read
    // a double.
    if (c.format[1] == 'd') ExpectTolerantRead<int>(c);
    else ExpectTolerantRead<double>(c);
  }
}

TEST(Freadck1, FloatsUnsignedAndLongKeepTheirOwnRanges) {
  // A float keeps its own range: 1e39 overflows it and is skipped whole, and 0.1 is compared with
  // float's 0.1 widened, not double's.
  ExpectTolerantRead<float>({"%f", "1e39 2.5", 2.5, ""});
  ExpectTolerantRead<float>({"%f", "0.1", static_cast<double>(0.1f), ""});
  // An unsigned read skips a negative number whole but accepts "-0" as zero.
  ExpectTolerantRead<unsigned>({"%u", "-5 3", 3, ""});
  ExpectTolerantRead<unsigned>({"%u", "-0", 0, ""});
  ExpectTolerantRead<unsigned>({"%u", "4294967295", 4294967295.0, ""});
  // %ld keeps a value beyond int's range rather than skipping it.
  ExpectTolerantRead<long>({"%ld", "9999999999", 9999999999.0, ""});
}

TEST(Freadck1, ReadsWordsAndCharacters) {
  TextInput t("  hello world\nabcdef x");
  std::string w;
  ASSERT_EQ(freadck1(t.stream(), "%s", &w), 1);
  EXPECT_EQ(w, "hello");
  ASSERT_EQ(freadck1(t.stream(), "%s", &w), 1);
  EXPECT_EQ(w, "world");
  ASSERT_EQ(freadck1(t.stream(), "%3s", &w), 1);
  EXPECT_EQ(w, "abc");
  char c = 0;
  // %c takes the very next character, with no blank skipped before it.
  ASSERT_EQ(freadck1(t.stream(), "%c", &c), 1);
  EXPECT_EQ(c, 'd');
  // A blank before %c skips white space first, as in scanf; here none precedes 'e'.
  ASSERT_EQ(freadck1(t.stream(), " %c", &c), 1);
  EXPECT_EQ(c, 'e');
  EXPECT_EQ(t.Rest(), "f x");
}

TEST(Freadck1, ReportsTheEndAndNeverReadsPastIt) {
  TextInput t("  \n x", "data.txt");
  int v = 0;
  CapturedStd cap;
  // At the end, freadck1 returns 0, writes "End of file" and the stream's name to stderr and a
  // bell to stdout; a fourth argument replaces that name.
  EXPECT_EQ(freadck1(t.stream(), "%d", &v), 0);
  EXPECT_EQ(freadck1(t.stream(), "%d", &v, "other"), 0);
  cap.Stop();
  EXPECT_EQ(cap.Err(), "\nEnd of file data.txt\n\nEnd of file other\n");
  EXPECT_EQ(cap.Out(), "\a\a");
  EXPECT_TRUE(t.stream().AtEnd());
}

// ---- freadck: strict reads -------------------------------------------------

TEST(Freadck, ReadsOneValue) {
  TextInput t(" 3.5 -2 word");
  double d = 0;
  int i = 0;
  std::string w;
  freadck(t.stream(), "%lf", &d);
  freadck(t.stream(), "%d", &i);
  freadck(t.stream(), "%s", &w);
  EXPECT_EQ(d, 3.5);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(w, "word");
}

TEST(Freadck, FailedReadOrEndRaisesCodeTwoNamingTheSource) {
  // Unlike freadck1, a strict read fails on leading text, on no number, on an int overflow and on
  // a lone sign, always with kRecoverEndOfFile, the message "file" plus the source's name and one
  // bell.
  const char* texts[] = {"x12", "", "   ", "3000000000", "-"};
  for (const char* text : texts) {
    TextInput t(text, "track.txt");
    int v = 0;
    CapturedStd cap;
    try {
      freadck(t.stream(), "%d", &v);
      ADD_FAILURE() << "no recovery for '" << text << "'";
    } catch (const RecoveryError& e) {
      EXPECT_EQ(e.code(), kRecoverEndOfFile);
    }
    cap.Stop();
    EXPECT_EQ(cap.Err(), "\nfile track.txt ") << text;
    EXPECT_EQ(cap.Out(), "\a") << text;
  }
}

TEST(Freadck, FormatsMustMatchTheirDestination) {
  TextInput t("1 2");
  double d;
  int i;
  // A format that does not match the destination's type, more than one conversion, or a format
  // without '%' throws invalid_argument.
  EXPECT_THROW(freadck(t.stream(), "%d", &d), std::invalid_argument);
  EXPECT_THROW(freadck(t.stream(), "%lf", &i), std::invalid_argument);
  EXPECT_THROW(freadck(t.stream(), "%d %d", &i), std::invalid_argument);
  EXPECT_THROW(freadck1(t.stream(), "d", &i), std::invalid_argument);
  // None of the refused calls consumed any input.
  EXPECT_EQ(t.Rest(), "1 2");
}

// ---- line readers ------------------------------------------------------------

struct LineCase {
  const char* text;
  int n;
  bool crEndsLine;
  const char* expected;
  // What freadlineck returns: the character that ended the line, the last one kept when the length
  // stopped it ('e' for "abcde"), EOF at the end, and 0 when the length is 0.
  int ended;
  const char* rest;
};

TEST(Freadlineck, StopsAtLineEndsOrAtTheLength) {
  // Leading blanks and empty lines are skipped; a tab, a newline or, where crEndsLine is set, a
  // carriage return ends the line and is consumed, while a line cut by its length leaves the rest
  // unread.
  const LineCase cases[] = {
      {"abcdefgh\n", 5, true, "abcde", 'e', "fgh\n"},
      {"  \tword here\nnext", 40, true, "word here", '\n', "next"},
      {"ab\tcd\n", 40, true, "ab", '\t', "cd\n"},
      {"\n\r\n ab\rcd", 40, true, "ab", '\r', "cd"},
      {"ab\rcd\n", 40, false, "ab\rcd", '\n', ""},
      {"abc", 40, true, "abc", EOF, ""},
      {"abc", 0, true, "", 0, "abc"},
  };
  for (const LineCase& c : cases) {
    TextInput t(c.text);
    // Starting from "stale" proves the line is replaced, and emptied when the length is 0.
    std::string line = "stale";
    EXPECT_EQ(freadlineck(t.stream(), c.n, line, nullptr, c.crEndsLine), c.ended) << c.text;
    EXPECT_EQ(line, c.expected) << c.text;
    EXPECT_EQ(t.Rest(), c.rest) << c.text;
  }
}

TEST(Freadlineck, EndBeforeAnyCharacterRaisesCodeTwo) {
  TextInput t(" \n\t\r\n", "names.txt");
  std::string line;
  CapturedStd cap;
  // Only white space and line ends before the end: the read raises instead of returning an empty
  // line.
  EXPECT_THROW(freadlineck(t.stream(), 10, line), RecoveryError);
  cap.Stop();
  EXPECT_EQ(cap.Err(), "\nfile names.txt ");
  EXPECT_EQ(cap.Out(), "\a");
}

TEST(FreadlineckTEMP, TabsBecomeBlanks) {
  TextInput t("\n ab\tcd\t e\r\nz");
  std::string line;
  freadlineckTEMP(t.stream(), 80, line);
  // Each tab becomes one blank, so "\t e" gives two blanks; the carriage return ends the line and
  // the newline after it is left unread.
  EXPECT_EQ(line, "ab cd  e");
  EXPECT_EQ(t.Rest(), "\nz");
}

// ---- opening ---------------------------------------------------------------

TEST(Fopenck, AMissingFileIsReportedWithItsComposedName) {
  CapturedStd cap;
  // The second argument is a prefix joined to the name; the message names the joined path with a
  // trailing blank, and each failure rings one bell.
  EXPECT_EQ(fopenck("no_such_file_here.txt", "", "r"), nullptr);
  EXPECT_EQ(fopenck("no_such_file_here.txt", "no_such_dir/", "r"), nullptr);
  EXPECT_FALSE(OpenInputFile("no_such_file_here.txt").has_value());
  cap.Stop();
  EXPECT_EQ(cap.Err(),
            "\ncan't open no_such_file_here.txt \n\ncan't open no_such_dir/no_such_file_here.txt \n"
            "\ncan't open no_such_file_here.txt \n");
  EXPECT_EQ(cap.Out(), "\a\a\a");
}

// A FIFO (it would wait for a writer for ever), a device and a folder named
// as an input file get one message, a folder named as a folder;
// OpenRegularFile opens none of them and says they are not regular files.
TEST(Fopenck, AFifoADeviceOrAFolderIsNotReadWithOneMessage) {
  char folder[] = "/tmp/veldra_not_regular_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/f.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {fifo, std::string("/dev/null"), std::string(folder)}) {
    SCOPED_TRACE(name);
    CapturedStd cap;
    EXPECT_EQ(fopenck(name, nullptr, "r"), nullptr);
    EXPECT_FALSE(OpenInputFile(name).has_value());
    cap.Stop();
    // A folder gets its own message; the FIFO and the device share the not-a-regular-file one.
    const std::string message = "\n" + name +
                                (name == folder ? " is a folder: it is not read.\n"
                                                : " is not a regular file (a FIFO or a device): it is not read.\n");
    // The message appears twice: once from fopenck and once from OpenInputFile.
    EXPECT_EQ(cap.Err(), message + message);
    EXPECT_EQ(cap.Out(), "\a\a");
    bool notRegular = false;
    EXPECT_EQ(OpenRegularFile(name, &notRegular), nullptr);
    EXPECT_TRUE(notRegular);
  }
  std::remove(fifo.c_str());
  rmdir(folder);
}

TEST(Fopenck, AnOpenedInputFileIsNamedAndClosedByItsOwner) {
  char path[] = "/tmp/veldra_fopenck_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "7 8", 3), 3);
  close(fd);
  {
    // The stream lives only in this block, so it is destroyed before the file is removed.
    std::optional<InputStream> s = OpenInputFile(path);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->Name(), path);
    int v = 0;
    freadck(*s, "%d", &v);
    EXPECT_EQ(v, 7);
  }
  std::remove(path);
}

// ---- checked truncation ------------------------------------------------------

TEST(ToIntOrFail, TruncatesInsideIntAndRaisesOutside) {
  // Truncation goes toward zero, so 2147483647.9 and -2147483648.9 still land on INT_MAX and
  // INT_MIN.
  EXPECT_EQ(ToIntOrFail(2.9, "x"), 2);
  EXPECT_EQ(ToIntOrFail(-2.9, "x"), -2);
  EXPECT_EQ(ToIntOrFail(2147483647.9, "x"), INT_MAX);
  EXPECT_EQ(ToIntOrFail(-2147483648.9, "x"), INT_MIN);
  // Values that truncate outside int, NaN and infinity raise, naming the second argument after
  // "file".
  for (double bad : {2147483648.0, -2147483649.0, 1e300, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
    CapturedStd cap;
    EXPECT_THROW(ToIntOrFail(bad, "keyboard"), RecoveryError);
    cap.Stop();
    EXPECT_EQ(cap.Err(), "\nfile keyboard ");
  }
}

// ---- text utilities ----------------------------------------------------------

TEST(TextUtilities, TrimString) {
  // Each run of blanks shrinks to one and trailing blanks go, but a leading run keeps one blank: "
  // a  b" gives " a b".
  const std::pair<const char*, const char*> cases[] = {
      {"a  b ", "a b"}, {"   ", ""}, {" a", " a"}, {"  a  b", " a b"}, {"", ""}, {"a b", "a b"}};
  for (const auto& [in, expected] : cases) {
    std::string s = in;
    trimString(s);
    EXPECT_EQ(s, expected) << "'" << in << "'";
    // The char-array overload must give the same result; 16 bytes hold every case.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s", in);
    trimString(buffer);
    EXPECT_STREQ(buffer, expected);
  }
}

TEST(TextUtilities, IntToAlphaCodesInBase62AndRefusesOtherCodes) {
  // Two base-62 digits, 0 to 9 then A to Z then a to z: 620 is 10 x 62, so "A0"; 3843 is 61 x 62 +
  // 61, so "zz".
  const std::pair<int, const char*> cases[] = {{0, "00"}, {61, "0z"}, {62, "10"}, {3843, "zz"}, {620, "A0"}};
  for (const auto& [k, expected] : cases) {
    char code[3] = {'-', '-', '\0'};
    EXPECT_EQ(IntToAlpha(k, code), code);
    EXPECT_STREQ(code, expected) << k;
  }
  for (int bad : {-1, 3844, INT_MIN}) {
    char code[3] = {'-', '-', '\0'};
    // A code outside 0..3843 returns nullptr and leaves the buffer untouched.
    EXPECT_EQ(IntToAlpha(bad, code), nullptr);
    EXPECT_STREQ(code, "--");
  }
}

TEST(TextUtilities, StrCmpComparesUpperCaseFormsAsUnsignedBytes) {
  EXPECT_EQ(StrCmp("Carex", "CAREX"), 0);
  EXPECT_LT(StrCmp("abc", "ABD"), 0);
  EXPECT_GT(StrCmp("b", "A"), 0);
  EXPECT_LT(StrCmp("ab", "ABC"), 0);
  // Bytes compare unsigned, so a byte above 127 sorts after 'z'.
  EXPECT_GT(StrCmp("\xe9", "z"), 0);
  std::string s = "mixed Case 1";
  StrToUpper(s);
  EXPECT_EQ(s, "MIXED CASE 1");
}

}  // namespace

namespace {

TEST(CutAtCharacter, CutsBetweenUtf8Letters) {
  struct Row {
    std::string text;
    std::size_t maxBytes;
    std::string kept;
  };
  const std::string e = "\xc3\xa9";          // é, 2 bytes
  const std::string euro = "\xe2\x82\xac";   // €, 3 bytes
  const std::string clef = "\xf0\x9d\x84\x9e";  // 𝄞, 4 bytes
  // A cut backs off to the start of a split UTF-8 sequence: eleven two-byte letters are 22 bytes
  // and 21 allowed keep ten; "a€b" keeps "a" at 2 or 3 bytes and "a€" at 4. Continuation bytes
  // with no lead byte are cut where asked.
  const Row kRows[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {std::string(11, 'x'), 10, std::string(10, 'x')},
      {"abcdefghi" + e, 10, "abcdefghi"},
      {e + e + e + e + e + e + e + e + e + e + e, 21, e + e + e + e + e + e + e + e + e + e},  // 22 bytes
      {"a" + euro + "b", 2, "a"},
      {"a" + euro + "b", 3, "a"},
      {"a" + euro + "b", 4, "a" + euro},
      {clef + "z", 3, ""},
      {std::string("ab\x80\x80\x80\x80"), 4, "ab\x80\x80"},  // not UTF-8: cut where asked
      {std::string("abc\x80\x80"), 4, "abc\x80"},
  };
  for (const Row& r : kRows) {
    EXPECT_EQ(CutAtCharacter(r.text, r.maxBytes), r.kept) << r.text << " " << r.maxBytes;
  }
}

TEST(ParseWholeNumber, SignAndDigitsOnly) {
  EXPECT_EQ(ParseWholeNumber("12"), 12);
  EXPECT_EQ(ParseWholeNumber("-9223372036854775808"), LLONG_MIN);
  EXPECT_EQ(ParseWholeNumber("9223372036854775807"), LLONG_MAX);
  // The whole long long range is accepted, but one beyond it, an empty text, a sign alone, a
  // point, hex, an exponent, trailing text or any blank is refused.
  for (const char* bad : {"", "-", "+", "9223372036854775808", "12.7", "0x0C", "12abc", "1e3", " 1", "1 "})
    EXPECT_FALSE(ParseWholeNumber(bad).has_value()) << bad;
}

}  // namespace

}  // namespace base_file_access_test
