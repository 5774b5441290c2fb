// The lenient whole-file reader of the simulator's input matrices and its
// refusals (short files, values that are not finite or are -999, correlation
// matrices that cannot be factored).
#include "simulator/input_files.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/arrays.hpp"
#include "base/test_streams.hpp"
#include "simulator/simulator_fixtures.hpp"

namespace {

struct ReadCase {
  const char* text;
  int rows, cols;
  bool correlation;
  MatrixFileStatus status;
  const char* err;  // what stderr receives ("" for none)
  const char* out;  // what stdout receives
};

template <class T>
void RunReadCase(const ReadCase& c) {
  TextInput file(c.text, "m.txt");
  OwnedMatrix<T> m(c.rows, c.cols);
  CapturedStd captured;
  const MatrixFileStatus status = ReadSimulatorMatrix(file.stream(), "m.txt", c.rows, c.cols, m.get(), c.correlation);
  captured.Stop();
  EXPECT_EQ(status, c.status) << c.text;
  EXPECT_EQ(captured.Err(), c.err) << c.text;
  EXPECT_EQ(captured.Out(), c.out) << c.text;
}

template <class T>
class SimulatorInputFiles : public testing::Test {};
using Elements = testing::Types<float, double>;
TYPED_TEST_SUITE(SimulatorInputFiles, Elements);

TYPED_TEST(SimulatorInputFiles, RefusalsAndTheirMessages) {
  const ReadCase cases[] = {
      {"1 2\n3 4\n", 2, 2, false, MatrixFileStatus::kOk, "", ""},
      // Any layout; text between numbers and numbers after the matrix are ignored.
      {"a=1;b=2 x 3\n4 5 6 Trait data (3 OTUs)", 2, 2, false, MatrixFileStatus::kOk, "", ""},
      {"1 2 3", 2, 2, false, MatrixFileStatus::kTooShort,
       "\nEnd of file m.txt\nFile m.txt holds 3 of the 4 numbers needed.\n", "\a"},
      {"", 1, 1, false, MatrixFileStatus::kTooShort, "\nEnd of file m.txt\nFile m.txt holds 0 of the 1 numbers needed.\n",
       "\a"},
      {"1 nan 3 4", 2, 2, false, MatrixFileStatus::kBadValue,
       "File m.txt: value 2 is not a finite number or is -999.\n", ""},
      {"1 2 -inf 4", 2, 2, false, MatrixFileStatus::kBadValue,
       "File m.txt: value 3 is not a finite number or is -999.\n", ""},
      {"1 2 3 -999", 2, 2, false, MatrixFileStatus::kBadValue,
       "File m.txt: value 4 is not a finite number or is -999.\n", ""},
      {"-999.0", 1, 1, false, MatrixFileStatus::kBadValue, "File m.txt: value 1 is not a finite number or is -999.\n",
       ""},
      {"1 .6 .6\n.6 1 .3\n.6 .3 1", 3, 3, true, MatrixFileStatus::kOk, "", ""},
      // Every |r| < 1, yet not positive definite.
      {"1 .6 .6\n.6 1 -.6\n.6 -.6 1", 3, 3, true, MatrixFileStatus::kNotPositiveDefinite,
       "Matrix in file m.txt is not a positive definite correlation matrix.\n", "\ncholdc failed"},
      // Not symmetric (the factorisation would read the upper triangle only).
      {"1 .5\n.4 1", 2, 2, true, MatrixFileStatus::kNotPositiveDefinite,
       "Matrix in file m.txt is not a positive definite correlation matrix.\n", "\ncholdc failed"},
      {"1 .5\n.5000001 1", 2, 2, true, MatrixFileStatus::kOk, "", ""},
  };
  for (const ReadCase& c : cases) RunReadCase<TypeParam>(c);
}

TEST(SimulatorInputFiles, FloatMatricesRefuseValuesBeyondFloat) {
  RunReadCase<float>({"1e39", 1, 1, false, MatrixFileStatus::kBadValue,
                      "File m.txt: value 1 is not a finite number or is -999.\n", ""});
  RunReadCase<double>({"1e39", 1, 1, false, MatrixFileStatus::kOk, "", ""});
}

TEST(SimulatorInputFiles, ValuesAreStoredRowAfterRow) {
  TextInput file("1\t2\t3\t\n4\t5\t6\t\n", "m.txt");
  OwnedMatrix<double> m(3, 2);
  ASSERT_EQ(ReadSimulatorMatrix(file.stream(), "m.txt", 3, 2, m.get(), false), MatrixFileStatus::kOk);
  EXPECT_EQ(sim_test::Rows(m.get(), 3, 2), (std::vector<std::vector<double>>{{1, 2}, {3, 4}, {5, 6}}));
}

}  // namespace
