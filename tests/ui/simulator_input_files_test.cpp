// The simulator's input matrices read by the rules of the raw data files
// (with the caption line the simulator writes after its own matrices):
// each row of the table is the file's text, what stderr and stdout say, and
// the recovery code (0: read, or refused as no correlation matrix).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/arrays.hpp"
#include "common/scripted_dialog.hpp"
#include "session/raw_matrix_reader.hpp"
#include "simulator/simulator_fixtures.hpp"
#include "ui/simulator_dialog.hpp"

namespace ui_simulator_input_files_test {

namespace {

using test_common::RunExpectingRecovery;

RawDataFile RawFile(const std::string& text) {
  std::FILE* fp = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), fp);
  std::rewind(fp);
  return RawDataFile(fp, "m.txt");
}

struct ReadCase {
  const char* what;
  std::string text;
  int rows, cols;
  bool correlation;
  int code;         // the recovery code raised, 0 for none
  bool read;        // what ReadSimulatorMatrix returned (no code raised)
  std::string err;  // stderr, "\nfile m.txt " included for a refusal
  std::string out;  // stdout
};

const std::string kRefused = "\nfile m.txt ";

template <class T>
void RunReadCase(const ReadCase& c) {
  SCOPED_TRACE(c.what);
  bool read = false;
  OwnedMatrix<T> m;
  const auto r = RunExpectingRecovery([&] {
    RawDataFile f = RawFile(c.text);
    read = ReadSimulatorMatrix(f, c.rows, c.cols, m, c.correlation);
  });
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(read, c.read);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, c.out);
}

template <class T>
class SimulatorInputFiles : public testing::Test {};
using Elements = testing::Types<float, double>;
TYPED_TEST_SUITE(SimulatorInputFiles, Elements);

TYPED_TEST(SimulatorInputFiles, TokensAndSurplusAreRefusedNamingFileLineAndToken) {
  // -999 is refused too: the hint is not the raw files' "-999".
  const std::string kNotNumber = "\" is not a number; the simulator takes complete data, with no missing value.\n";
  const std::string kDecimalComma = " more than the 2 of a row: a decimal comma (1,5 for 1.5) makes one value two.\n";
  const std::string kB = "Trait data (standardized to Z scores, 2 OTUs in rows and 2 traits in columns):\n";
  const std::string kE = "\nEcosystem data matrix at final step 7 (2 ecosystem variables in rows and 2 community "
                         "sites in columns):\n";
  std::string sixRows;
  for (int i = 0; i < 6; ++i) sixRows += "1,5 2,5\n";
  const std::string kSurplus =
      " values and labels expected.\nCheck the numbers typed; a decimal comma (1,5 for 1.5) also makes one value two.\n";
  const ReadCase cases[] = {
      {"plain", "1 2\n3 4\n", 2, 2, false, 0, true, "", ""},
      {"any separators", "1,2;3\t4\r\n", 2, 2, false, 0, true, "", ""},
      // Decimal commas: the first line holds twice a row.
      {"decimal commas", "-2,5 1,2\n3,1 4,0\n", 2, 2, false, 2, false,
       "\nFile m.txt, line 1 holds 4 values," + kDecimalComma + kRefused, "\a"},
      {"decimal commas, six rows", sixRows, 6, 2, false, 2, false,
       "\nFile m.txt, line 1 holds 4 values," + kDecimalComma + kRefused, "\a"},
      {"a comma-separated row per line", "1,2\n3,4\n", 2, 2, false, 0, true, "", ""},
      {"any layout in lines", "1 2 3\n4\n5 6\n", 2, 3, false, 0, true, "", ""},
      {"header line", "T1 T2\n1 2\n3 4\n", 2, 2, false, 2, false,
       "\nFile m.txt, line 1: \"T1" + kNotNumber + kRefused, "\a"},
      {"12abc", "1 2\n12abc 4\n", 2, 2, false, 2, false, "\nFile m.txt, line 2: \"12abc" + kNotNumber + kRefused,
       "\a"},
      {"random bytes", "1 \x01\xff\x80 3 4", 2, 2, false, 2, false,
       "\nFile m.txt, line 1: \"\x01\xff\x80" + kNotNumber + kRefused, "\a"},
      // The captions the simulator writes after its own matrices read back;
      // no other line of text does.
      {"the caption of B", "1 2\n3 4\n" + kB, 2, 2, false, 0, true, "", ""},
      {"the caption of E", "1 2\n3 4\n" + kE, 2, 2, false, 0, true, "", ""},
      {"another line of text", "1 2\n3 4\n\nTrait data (2 OTUs in rows):\n", 2, 2, false, 2, false,
       "\nFile m.txt, line 4: \"Trait\" comes after the 4" + kSurplus + kRefused, "\a"},
      {"text on the last value's line", "1 2\n3 4 Trait data\n", 2, 2, false, 2, false,
       "\nFile m.txt, line 2: \"Trait\" comes after the 4" + kSurplus + kRefused, "\a"},
      {"a second caption line", "1 2\n3 4\n" + kB + "more\n", 2, 2, false, 2, false,
       "\nFile m.txt, line 4: \"more\" comes after the 4" + kSurplus + kRefused, "\a"},
      {"a number after the caption", "1 2\n3 4\n" + kB + "5\n", 2, 2, false, 2, false,
       "\nFile m.txt, line 4: \"5\" comes after the 4" + kSurplus + kRefused, "\a"},
      {"a word of 1,025 bytes", "1 " + std::string(1025, '7'), 2, 2, false, 2, false,
       "\nFile m.txt, line 1: \"" + std::string(40, '7') + "...\" is a word of more than 1024 bytes.\n" + kRefused,
       "\a"},
      {"nan", "1 nan 3 4", 2, 2, false, 2, false, "\nFile m.txt, line 1: \"nan" + kNotNumber + kRefused, "\a"},
      {"-inf", "1 2\n-inf 4", 2, 2, false, 2, false, "\nFile m.txt, line 2: \"-inf" + kNotNumber + kRefused, "\a"},
      {"-999", "1 2\n3 -999.0\n", 2, 2, false, 2, false,
       "\nFile m.txt, line 2: -999 (row 2, column 2): the simulator takes complete data, with no missing value.\n" +
           kRefused,
       "\a"},
      {"short by its size", "1 2 3", 2, 2, false, 2, false,
       "\nFile m.txt is too short for the 4 values expected.\n" + kRefused, "\a"},
      {"short", "1 2          3", 2, 2, false, 2, false,
       "\nFile m.txt ends at line 1: 4 values were expected, 3 found.\n" + kRefused, "\a"},
      {"empty", "", 1, 1, false, 2, false, "\nFile m.txt ends at line 1: 1 values were expected, 0 found.\n" + kRefused,
       "\a"},
      {"correlation", "1 .6 .6\n.6 1 .3\n.6 .3 1", 3, 3, true, 0, true, "", ""},
      {"no correlation", "1 .6 .6\n.6 1 -.6\n.6 -.6 1", 3, 3, true, 0, false,
       "Matrix in file m.txt is not a positive definite correlation matrix.\n", "\ncholdc failed"},
  };
  for (const ReadCase& c : cases) RunReadCase<TypeParam>(c);
}

// A matrix of one column (an E of one variable) written as a column names
// the line of a decimal comma or of a blank line among its values, not the
// line where the count comes out wrong; as one line of values it is read as
// any matrix.
TYPED_TEST(SimulatorInputFiles, AColumnNamesTheLineOfADecimalCommaOrABlankLine) {
  const std::string kColumn = " values; the answers need 1 on each line (a matrix of one column).\n";
  const std::string kComma = kColumn + "A decimal comma (1,5 for 1.5) also makes one value two.\n" + kRefused;
  const std::string kEmpty = kColumn + "An empty cell is no value: write -999 for a missing value.\n" + kRefused;
  const ReadCase cases[] = {
      {"a column", "1\n2\n3\n4\n", 4, 1, false, 0, true, "", ""},
      {"a column with its lines doubled", "1\n\n2\n\n3\n\n4\n", 4, 1, false, 0, true, "", ""},
      {"a decimal comma on line 2", "1\n2,5\n3\n4\n", 4, 1, false, 2, false,
       "\nFile m.txt, line 2 holds 2" + kComma, "\a"},
      {"a decimal comma on the last line", "1\n2\n3\n4,5\n", 4, 1, false, 2, false,
       "\nFile m.txt, line 4 holds 2" + kComma, "\a"},
      {"a blank line 2", "1\n\n3\n4\n", 4, 1, false, 2, false, "\nFile m.txt, line 2 holds 0" + kEmpty, "\a"},
      {"one line of values", "1 2 3 4\n", 4, 1, false, 0, true, "", ""},
  };
  for (const ReadCase& c : cases) RunReadCase<TypeParam>(c);
}

TEST(SimulatorInputFiles, FloatMatricesRefuseValuesBeyondFloat) {
  RunReadCase<float>({"1e39", "1e39", 1, 1, false, 2, false,
                      "\nFile m.txt, line 1: 1e39 is too large for the data.\n" + kRefused, "\a"});
  RunReadCase<double>({"1e39", "1e39", 1, 1, false, 0, true, "", ""});
}

TEST(SimulatorInputFiles, ValuesAreStoredRowAfterRow) {
  RawDataFile f = RawFile("1\t2\t3\t\n4\t5\t6\t\n");
  OwnedMatrix<double> m;
  ASSERT_TRUE(ReadSimulatorMatrix(f, 3, 2, m, false));
  EXPECT_EQ(sim_test::Rows(m.get(), 3, 2), (std::vector<std::vector<double>>{{1, 2}, {3, 4}, {5, 6}}));
}

}  // namespace

}  // namespace ui_simulator_input_files_test
