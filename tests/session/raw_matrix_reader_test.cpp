// The raw-matrix reader: what a value, a label and a name are, the
// separators, and every refusal with the file, line and token it names.
#include "session/raw_matrix_reader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/test_streams.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"

namespace session_raw_matrix_reader_test {

namespace {

using session_test::RunExpectingRecovery;

// A raw file over `text` (a temporary regular file, so its size is known).
RawDataFile RawFile(const std::string& text, const std::string& name = "raw.txt") {
  std::FILE* fp = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), fp);
  std::rewind(fp);
  return RawDataFile(fp, name);
}

template <class T>
class RawValues : public testing::Test {};
using FloatAndDouble = testing::Types<float, double>;
TYPED_TEST_SUITE(RawValues, FloatAndDouble);

TYPED_TEST(RawValues, DecimalNumbersBetweenAnySeparators) {
  using T = TypeParam;
  RawDataFile f = RawFile("\xEF\xBB\xBF" "1 -2.5\t+3.\r\n.5,1e3;-999\n\n  -0.25E-1 ,; 7\n");
  const std::vector<T> v = f.template Values<T>(8, "values");
  const std::vector<T> expected = {T(1), T(-2.5), T(3), T(0.5), T(1000), T(-999), T(-0.025), T(7)};
  EXPECT_EQ(v, expected);
  f.ExpectEnd();
}

TYPED_TEST(RawValues, ValuesRoundAsTheTypeReadsThem) {
  using T = TypeParam;
  RawDataFile f = RawFile("0.1 16777217 1e-50");
  const std::vector<T> v = f.template Values<T>(3, "values");
  EXPECT_EQ(v[0], T(0.1));  // one rounding from the text, not through the other type
  EXPECT_EQ(v[1], static_cast<T>(16777217.0));
  EXPECT_EQ(v[2], static_cast<T>(1e-50));  // underflow: a value that is 0 in float
}

TYPED_TEST(RawValues, TokensThatAreNotNumbersAreRefusedWithTheirLine) {
  using T = TypeParam;
  for (const char* bad : {"NA", "?", "nan", "NaN", "inf", "-inf", "0x10", "1e", "1.2.3", "--1", "1-", ".", "e5",
                          "12abc"}) {
    const std::string text = std::string("1 2\r\n3 ") + bad + " 4\n";
    const auto r = RunExpectingRecovery([&] {
      RawDataFile f = RawFile(text, "B.txt");
      f.template Values<T>(5, "values of matrix B");
    });
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_EQ(r.err, "\nFile B.txt, line 2: \"" + std::string(bad) +
                         "\" is not a number; a missing value is written -999.\n\nfile B.txt ")
        << bad;
    EXPECT_EQ(r.out, "\a") << bad;
  }
}

TEST(RawValues, OnlySeparatorsMayFollow) {
  RawDataFile f = RawFile("1 2 ,;\r\n\t \n,");
  f.Values<float>(2, "values");
  f.ExpectEnd();
}

// A word is kept to 1,024 bytes: one that passes them is refused there,
// unread beyond, so that a device such as /dev/zero cannot hold the reader;
// a line of names is refused past 65,536 bytes for the same reason.
TEST(RawRefusals, WordsAndNameLinesThatNeverEndAreRefusedAtOnce) {
  const std::string kLong = "\" is a word of more than 1024 bytes.\n";
  const auto r = RunExpectingRecovery([] {
    RawDataFile f = RawFile("1\n" + std::string(1025, '7') + " 2\n", "f.txt");
    f.Values<float>(3, "values");
  });
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "\nFile f.txt, line 2: \"" + std::string(40, '7') + "..." + kLong + "\nfile f.txt ");
  RawDataFile exact = RawFile(std::string(1024, '7') + "\n");
  EXPECT_EQ(exact.Word("a word").size(), 1024u);
  struct Device {
    const char* what;
    std::function<void(RawDataFile&)> read;
    std::string message;
  };
  const Device kDevices[] = {
      {"values", [](RawDataFile& f) { f.Values<double>(2, "values"); }, "\nFile /dev/zero, line 1: \"" + kLong},
      {"labels", [](RawDataFile& f) { f.Labels(2, "labels"); }, "\nFile /dev/zero, line 1: \"" + kLong},
      {"names", [](RawDataFile& f) { f.Names(2, 70, "names"); },
       "\nFile /dev/zero, line 1 is a line of more than 65536 bytes.\n"},
  };
  for (const Device& d : kDevices) {
    const auto z = RunExpectingRecovery([&] {
      RawDataFile f(std::fopen("/dev/zero", "r"), "/dev/zero");
      d.read(f);
    });
    EXPECT_EQ(z.code, 2) << d.what;
    EXPECT_EQ(z.err, d.message + "\nfile /dev/zero ") << d.what;
  }
}

TEST(RawLabels, WordsOfAtMostTenCharactersAfterTheValues) {
  RawDataFile f = RawFile("1 2\nSLA;height,1234567890\n");
  f.Values<float>(2, "values");
  EXPECT_EQ(f.Labels(3, "labels"), (std::vector<std::string>{"SLA", "height", "1234567890"}));
  f.ExpectEnd();
}

TEST(RawNames, LinesCutAtTheLimitWithTheRestDropped) {
  const std::string longName(90, 'x');
  RawDataFile f = RawFile("  Carex nigra\r\n\n" + longName + "\nPoa\tannua \n\n");
  const std::vector<std::string> names = f.Names(3, 70, "species names");
  EXPECT_EQ(names, (std::vector<std::string>{"Carex nigra", std::string(70, 'x'), "Poa annua "}));
  f.ExpectEnd(true);
}

// A cut that would fall inside a letter of two bytes falls before it.
TEST(RawNames, CutBetweenLetters) {
  RawDataFile f = RawFile(std::string(69, 'x') + "\xC3\xA9t\n" + std::string(68, 'y') + "\xC3\xA9t\n");
  EXPECT_EQ(f.Names(2, 70, "species names"),
            (std::vector<std::string>{std::string(69, 'x'), std::string(68, 'y') + "\xC3\xA9"}));
}

// Every refusal other than a token that is not a number: the read, the file
// and what stderr says before "\nfile %s ".
TEST(RawRefusals, EachNamesFileLineAndTokenOrCount) {
  struct Case {
    const char* what;
    std::string text;
    std::function<void(RawDataFile&)> read;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"beyond float", "1\n4e38\n", [](RawDataFile& f) { f.Values<float>(2, "values"); },
       "\nFile f.txt, line 2: 4e38 is too large for the data.\n"},
      {"early end", "1 2\n3 4\n5\n", [](RawDataFile& f) { f.Values<float>(6, "values of matrix B"); },
       "\nFile f.txt ends at line 3: 6 values of matrix B were expected, 5 found.\n"},
      {"huge count", "1 2 3",
       [](RawDataFile& f) { f.Values<float>(std::size_t{2147483647} * 2147483647, "values of matrix B"); },
       "\nFile f.txt ends at line 1: 4611686014132420609 values of matrix B were expected, 3 found.\n"},
      {"surplus", "1,5 2\n3 4\n",
       [](RawDataFile& f) {
         f.Values<float>(4, "values");
         f.ExpectEnd();
       },
       "\nFile f.txt, line 2: \"4\" comes after the 4 values and labels expected.\n"
       "Check the numbers typed; a decimal comma (1,5 for 1.5) also makes one value two.\n"},
      {"long label", "1\nshort verylonglabel123\n",
       [](RawDataFile& f) {
         f.Values<float>(1, "values");
         f.Labels(2, "trait labels");
       },
       "\nFile f.txt, line 2: the label \"verylonglabel123\" has more than 10 bytes.\n"},
      {"too few labels", "1 2\nt1\n",
       [](RawDataFile& f) {
         f.Values<float>(2, "values");
         f.Labels(2, "trait labels");
       },
       "\nFile f.txt ends at line 2: 2 trait labels were expected, 1 found.\n"},
      {"too few names", "a b\nc d\n", [](RawDataFile& f) { f.Names(3, 70, "species names"); },
       "\nFile f.txt ends at line 2: 3 species names were expected, 2 found.\n"},
      {"too many names", "a b\nc, d\n\n e f\n",
       [](RawDataFile& f) {
         f.Names(2, 70, "species names");
         f.ExpectEnd(true);
       },
       "\nFile f.txt, line 4: \"e f\" is one name more than the 2 expected.\n"},
  };
  for (const Case& c : cases) {
    const auto r = RunExpectingRecovery([&] {
      RawDataFile f = RawFile(c.text, "f.txt");
      c.read(f);
    });
    EXPECT_EQ(r.code, 2) << c.what;
    EXPECT_EQ(r.err, c.message + "\nfile f.txt ") << c.what;
    EXPECT_EQ(r.out, "\a") << c.what;
  }
  RawDataFile f = RawFile("4e38 1e308");
  EXPECT_EQ(f.Values<double>(2, "values"), (std::vector<double>{4e38, 1e308}));
}

TEST(RawFileSize, MayHoldCountsOneCharacterAndOneSeparatorPerValue) {
  RawDataFile f = RawFile("1 2 3");  // 5 bytes: at most 3 values
  EXPECT_TRUE(f.MayHold(3));
  EXPECT_FALSE(f.MayHold(4));
  f.Values<float>(1, "values");
  EXPECT_TRUE(f.MayHold(2));
  EXPECT_FALSE(f.MayHold(3));
}

// ---- lines of the values: refusals of a value and of a layout ------------------

TEST(RawValueLines, EachValueKnowsItsLine) {
  RawDataFile f = RawFile("\n1 2,3\r\n\n4\r5 6\n");
  f.Values<float>(6, "values");
  const ValueLines& lines = f.LastValueLines();
  std::vector<std::size_t> got;
  for (std::size_t k = 0; k < 6; ++k) got.push_back(lines.LineOf(k));
  EXPECT_EQ(got, (std::vector<std::size_t>{2, 2, 2, 4, 5, 5}));
  EXPECT_EQ(lines.FirstLine(), 2u);
  EXPECT_EQ(lines.UniformCount(), 0u);
}

TEST(RawValueLines, RefusalOfOneValueNamesFileAndLine) {
  const auto r = RunExpectingRecovery([] { RefuseRawValue("W.txt", 7, "%g is negative.", -2.5); });
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "\nFile W.txt, line 7: -2.5 is negative.\n\nfile W.txt ");
  EXPECT_EQ(r.out, "\a");
}

// A file laid out in lines (two or more lines of values, all with the same
// number of them, labels aside) holds one row of the answers' matrix on each
// line; other files, and vectors, are read as they come.
TEST(RawLayout, LinesMustBeTheRowsTheAnswersMake) {
  struct Case {
    std::string text;
    std::size_t rows, rowLength;
    std::string message;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"1 2 3\n4 5 6\nc1 c2 c3\n", 2, 3, ""},
      {"1 2\n3 4\n5 6\nc1 c2\n", 2, 3,
       "\nFile f.txt, line 1 holds 2 values; the answers need 3 on each line (rows).\n"},
      {"\n\n1 2 3\n4 5 6\n", 3, 2,
       "\nFile f.txt, line 3 holds 3 values; the answers need 2 on each line (rows).\n"},
      {"1;2\r\n3;4\r\n5;6\r\n", 2, 3,
       "\nFile f.txt, line 1 holds 2 values; the answers need 3 on each line (rows).\n"},
      {"1 2 3 4 5 6\n", 2, 3, ""},           // one line: wrapped freely
      {"1 2 3 4\n5 6 7 8 9\n", 3, 3, ""},  // lines of different lengths, not one per row
      {"1 2\n3 4 5 6\n", 3, 2, ""},
      // As many lines as rows: each line one row.
      {"1 2 3 4\n5 6\n", 2, 3,
       "\nFile f.txt, line 1 holds 4 values; the answers need 3 on each line (rows).\n"
       "A decimal comma (1,5 for 1.5) also makes one value two.\n"},
      {"1 2 3\n4 5\n6\n", 3, 2,
       "\nFile f.txt, line 1 holds 3 values; the answers need 2 on each line (rows).\n"
       "A decimal comma (1,5 for 1.5) also makes one value two.\n"},
      {"1 2\n3\n4 5 6\n", 3, 2,
       "\nFile f.txt, line 2 holds 1 values; the answers need 2 on each line (rows).\n"
       "An empty cell is no value: write -999 for a missing value.\n"},
      {"1\n2\n3\n4\n5\n6\n", 1, 6, ""},     // one row: a vector
      {"1 2 3\n4 5 6\n", 6, 1, ""},         // one column: a vector
  };
  for (const Case& c : cases) {
    const auto r = RunExpectingRecovery([&] {
      RawDataFile f = RawFile(c.text, "f.txt");
      f.Values<float>(c.rows * c.rowLength, "values");
      f.ExpectRows(c.rows, c.rowLength, "rows");
    });
    if (c.message.empty()) {
      EXPECT_EQ(r.code, 0) << c.text;
      EXPECT_EQ(r.err, "") << c.text;
    } else {
      EXPECT_EQ(r.code, 2) << c.text;
      EXPECT_EQ(r.err, c.message + "\nfile f.txt ") << c.text;
    }
  }
}

// With the shape given to Values, a line short of values is named before
// the refusal of what comes after the values: the next word, or the end.
TEST(RawLayout, AShortLineIsNamedBeforeTheWordOrEndThatFollows) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string shortLine =
      "\nFile f.txt, line 2 holds 2 values; the answers need 3 on each line (rows).\n"
      "An empty cell is no value: write -999 for a missing value.\n";
  const std::vector<Case> cases = {
      {"1 2 3\n4,,6\n7 8 9\nc1 c2 c3\n", shortLine},  // an empty cell, labels after
      {"1 2 3\n4 6\n7 8 9\n", shortLine},             // the end of the file
      // A word on the line of the values is refused as a word; so is one on
      // a later line when the lines are fewer than the rows.
      {"1 2 3\n4 NA 6\n7 8 9\n", "\nFile f.txt, line 2: \"NA\" is not a number; a missing value is written -999.\n"},
      {"1 2 3 4\n5 6 7 8\nc1\n", "\nFile f.txt, line 3: \"c1\" is not a number; a missing value is written -999.\n"},
  };
  for (const Case& c : cases) {
    const auto r = RunExpectingRecovery([&] {
      RawDataFile f = RawFile(c.text, "f.txt");
      f.Values<float>(9, "values", {3, 3, "rows"});
    });
    EXPECT_EQ(r.code, 2) << c.text;
    EXPECT_EQ(r.err, c.message + "\nfile f.txt ") << c.text;
  }
}

// After the values (and labels) of a matrix of 3 rows of 2: a line of its own
// that begins with the caption of the program that wrote the file ends what
// is read; any other text is a surplus, which a row holding more values than
// the answers need (a decimal comma) is named for when it is a number.
TEST(RawLayout, ATrailerAfterItsCaptionIsLeftAndASurplusNamesALongRow) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t labels;
    std::string message;  // empty: accepted
  };
  const std::string longRow =
      " values; the answers need 2 on each line (rows).\nA decimal comma (1,5 for 1.5) also makes one value two.\n";
  const std::string surplus =
      " values and labels expected.\nCheck the numbers typed; a decimal comma (1,5 for 1.5) also makes one value two.\n";
  const std::vector<Case> cases = {
      {"the caption, then a report", "1 2\n3 4\n5 6\n\nCap of it\nsum 21\n", 0, ""},
      {"labels, then the caption", "1 2\n3 4\n5 6\na b\nCap\n", 2, ""},
      {"the caption on the last row", "1 2\n3 4\n5 6 Cap\n", 0,
       "\nFile f.txt, line 3: \"Cap\" comes after the 6" + surplus},
      {"another caption", "1 2\n3 4\n5 6\nA caption\n", 0,
       "\nFile f.txt, line 4: \"A\" comes after the 6" + surplus},
      {"decimal commas on line 2", "1 2\n3,5 4,5\n5 6\n", 0, "\nFile f.txt, line 2 holds 4" + longRow},
      {"decimal commas on line 2, labels after", "1 2\n3,5 4,5\n5 6\na b\n", 2,
       "\nFile f.txt, line 2 holds 4" + longRow},
      {"a decimal comma on the last row, labels after", "1 2\n3 4\n5,5 6\na b\n", 2,
       "\nFile f.txt, line 3 holds 3" + longRow},
      {"a decimal comma on the last row, nothing after", "1 2\n3 4\n5,5 6\n", 0,
       "\nFile f.txt, line 3 holds 3" + longRow},
      {"values wrapped freely, a word after them", "1 2 3 4 5 6\nx\n", 0,
       "\nFile f.txt, line 2: \"x\" comes after the 6" + surplus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunExpectingRecovery([&] {
      RawDataFile f = RawFile(c.text, "f.txt");
      f.Values<float>(6, "values", {3, 2, "rows"});
      if (c.labels > 0) f.Labels(c.labels, "labels");
      f.ExpectEndOrTrailer("Cap");
    });
    if (c.message.empty()) {
      EXPECT_EQ(r.code, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, c.message + "\nfile f.txt ");
  }
}

// ---- cover-abundance codes of the older importers ----------------------------

TEST(TranslateCode, CodesTranslateAndPlainValuesPass) {
  const float codes[7] = {0.1f, 0.5f, 3, 15, 37.5f, 62.5f, 87.5f};
  TextInput in("r + 0 1 2 3 4 5 R 2.75", "cover.txt");
  std::vector<float> got;
  for (int k = 0; k < 9; ++k) {
    float v = -1;
    TranslateCode(in.stream(), 1, codes, &v, "cover.txt", 0, k, 0);
    got.push_back(v);
  }
  float plain = 0;
  TranslateCode(in.stream(), 0, codes, &plain, "cover.txt", 0, 9, 0);
  EXPECT_EQ(got, (std::vector<float>{0.1f, 0.5f, 0, 3, 15, 37.5f, 62.5f, 87.5f, 0.1f}));
  EXPECT_EQ(plain, 2.75f);
}

TEST(TranslateCode, AnExtraneousCodeReleasesAndReturnsToTheMainMenu) {
  InitGlobals();
  cadat = OwnedMatrix<float>(2, 2);
  chLabel = MakeLabels(3, kLabelLength);
  const float codes[7] = {};
  TextInput in("1 x7", "cover.txt");
  const auto r = RunExpectingRecovery([&] {
    float v = 0;
    TranslateCode(in.stream(), 1, codes, &v, "cover.txt", 2, 4, 0);
    TranslateCode(in.stream(), 1, codes, &v, "cover.txt", 2, 5, 0);
  });
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.err, "Extraneous cover-abundance code:x\nCheck file cover.txt !!!\n1st dimension: 3 \n2st dimension: 6 \n");
  EXPECT_EQ(cadat.get(), nullptr);
  EXPECT_EQ(chLabel.get(), nullptr);
  InitGlobals();
}

TEST(TranslateCode, TheRawFileFormReadsAsTheStreamForm) {
  const float codes[7] = {0.1f, 0.5f, 3, 15, 37.5f, 62.5f, 87.5f};
  RawDataFile file = RawFile("r + 0 1 2 3;4,5 R\n2.75", "cover.txt");
  std::vector<float> got;
  for (int k = 0; k < 9; ++k) {
    float v = -1;
    TranslateCode(file, 1, codes, &v, 0, k);
    got.push_back(v);
  }
  float plain = 0;
  TranslateCode(file, 0, codes, &plain, 0, 9);
  file.ExpectEnd();
  EXPECT_EQ(got, (std::vector<float>{0.1f, 0.5f, 0, 3, 15, 37.5f, 62.5f, 87.5f, 0.1f}));
  EXPECT_EQ(plain, 2.75f);
}

TEST(TranslateCode, TheRawFileFormRefusesAsTheStreamForm) {
  const float codes[7] = {};
  struct Case {
    const char* text;
    int coded;
    int code;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"1 7", 1, 5,
       "Extraneous cover-abundance code:7\nCheck file cover.txt !!!\n1st dimension: 3 \n2st dimension: 6 \n"},
      {"1 NA", 0, 2, "\nFile cover.txt, line 1: \"NA\" is not a number; a missing value is written -999.\n"},
      {"1", 1, 2, "\nFile cover.txt ends at line 1: 1 cover-abundance codes were expected, 0 found.\n"},
  };
  for (const Case& c : cases) {
    InitGlobals();
    cadat = OwnedMatrix<float>(2, 2);
    csm = OwnedMatrix<char>(2, 5);
    RawDataFile file = RawFile(c.text, "cover.txt");
    const auto r = RunExpectingRecovery([&] {
      float v = 0;
      TranslateCode(file, c.coded, codes, &v, 2, 4);
      TranslateCode(file, c.coded, codes, &v, 2, 5);
    });
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.err.substr(0, std::string(c.message).size()), c.message) << c.text;
    if (c.code == 5) {
      EXPECT_EQ(cadat.get(), nullptr);
      EXPECT_EQ(csm.get(), nullptr);
    }
  }
  InitGlobals();
}

}  // namespace

}  // namespace session_raw_matrix_reader_test
