// The E reader of the older importers (OpenEnv), which shares the wizard's
// questions on matrix E, and a wizard whose write fails.
#include "ui/raw_data_wizard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/test_streams.hpp"
#include "session/globals.hpp"
#include "base/safe_writer.hpp"
#include "ui/recovery_point.hpp"
#include "common/temp_folder.hpp"

namespace ui_raw_data_wizard_test {

namespace {

class OpenEnvTest : public testing::Test {
 protected:
  void SetUp() override { InitGlobals(); }
  void TearDown() override { InitGlobals(); }
  static void WriteFile(const std::string& name, const std::string& text) { test_common::WriteWholeFile(name, text); }
  test_common::TempFolder folder_;
  // OpenEnv for `communities` communities on the typed answers.
  std::optional<int> Run(const std::string& typed, int communities, std::string* prompts = nullptr) {
    TextInput keyboard(typed, "input");
    ConsoleOn console(keyboard);
    CapturedStd std;
    const std::optional<int> code =
        RecoveryCodeOf([&] { OpenEnv(name_, communities, &variables_, matrix_); });
    std.Stop();
    err_ = std.Err();
    if (prompts) *prompts = console.Prompts();
    return code;
  }
  std::vector<float> Column(int k) const {
    std::vector<float> v;
    for (int c = 0; c < matrix_.rows(); ++c) v.push_back(matrix_[c][k]);
    return v;
  }
  std::string name_;
  int variables_ = 0;
  OwnedMatrix<float> matrix_;
  std::string err_;
};

TEST_F(OpenEnvTest, DefaultLabelsByVariablesSameUnits) {
  WriteFile("E.txt", "1 2 3\n4 5 6\n");
  std::string prompts;
  ASSERT_EQ(Run("2\n1\nE.txt\nT\n1\n", 3, &prompts), std::nullopt) << err_;
  EXPECT_EQ(variables_, 2);
  EXPECT_EQ(name_, "E.txt");
  EXPECT_EQ(Column(0), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Column(1), (std::vector<float>{4, 5, 6}));
  EXPECT_STREQ(envLabel[0], "1");
  EXPECT_STREQ(envLabel[1], "2");
  EXPECT_EQ(optEnvVarType, 1);
  EXPECT_EQ(envVarType[0], 3);
  EXPECT_EQ(envVarType[1], 3);
  EXPECT_EQ(temEnvQuant, 1);
  EXPECT_EQ(prompts,
            "Number of environmental variables: Labels for environmental variables: \n   1  given by default\n"
            "   2  specify labels \nType option no.: Environmental variables filename: "
            "Data entered by communities(N) or by variables(T)?: Types of variables: \n"
            "   1 only quantitative variables, same units \n   2 only quantitative variables, different units \n"
            "   3 only qualitative, non binary variables\n   4 only binary variables\n   5 several types \n"
            "Type option no.: ");
}

TEST_F(OpenEnvTest, TypedLabelsShowInTheTypeDialogue) {
  WriteFile("E.txt", "1 0\n2 1\n");  // by communities: c1 (1, 0), c2 (2, 1)
  std::string prompts;
  ASSERT_EQ(Run("2\n2\nk\nsoil grazed\ny\nmissing.txt\nE.txt\nn\n5\nk\n3 1\ny\n", 2, &prompts), std::nullopt)
      << err_;
  EXPECT_STREQ(envLabel[0], "soil");
  EXPECT_STREQ(envLabel[1], "grazed");
  EXPECT_EQ(Column(0), (std::vector<float>{1, 2}));
  EXPECT_EQ(Column(1), (std::vector<float>{0, 1}));
  EXPECT_EQ(optEnvVarType, 5);
  EXPECT_EQ(envVarType[1], 1);
  EXPECT_EQ(temEnvBin + temEnvQuant + temEnvQual, 2);
  EXPECT_NE(prompts.find("Enter labels for variables (max. 10 letters, digits or combination):\n"), std::string::npos);
  EXPECT_NE(prompts.find("Environmental variables filename: Environmental variables filename: "), std::string::npos);
  EXPECT_NE(prompts.find("Variable:    \t      soil     grazed "), std::string::npos);
  EXPECT_EQ(err_, "\ncan't open missing.txt \n");
}

TEST_F(OpenEnvTest, NotMixedAndNotCorrectedTakesTheKindOfTheTypes) {
  WriteFile("E.txt", "4\n5\n");
  std::string prompts;
  ASSERT_EQ(Run("1\n1\nE.txt\n5\nk\n3\ny\nn\n", 2, &prompts), std::nullopt) << err_;
  EXPECT_EQ(prompts.find("Data entered by communities"), std::string::npos);  // one variable
  EXPECT_NE(prompts.find("Data not mixed as indicated!!!\nWish to correct manually? y/n "), std::string::npos);
  EXPECT_EQ(optEnvVarType, 2);
  EXPECT_EQ(envVarType[0], 3);
  EXPECT_EQ(Column(0), (std::vector<float>{4, 5}));
}

TEST_F(OpenEnvTest, AFileHoldingMoreIsCodeTwo) {
  WriteFile("E.txt", "4\n5\n6\n");
  EXPECT_EQ(Run("1\n1\nE.txt\n1\n", 2), kRecoverEndOfFile);
  EXPECT_EQ(err_,
            "\nFile E.txt, line 3: \"6\" comes after the 2 values and labels expected.\n"
            "Check the numbers typed; a decimal comma (1,5 for 1.5) also makes one value two.\n\nfile E.txt ");
}

// A one-variable E written as a column, one value per community: a line
// holding two values (a decimal comma) or none (an empty cell) is named by
// its own line, not by the line where the count comes out wrong; so is the
// first line when it holds the decimal comma, alone or with every line
// (the lines of numbers are then as many as the communities).
TEST_F(OpenEnvTest, AColumnNamesTheLineOfADecimalCommaOrABlankLine) {
  const std::string kComma = " values; the answers need 1 on each line (one value per community).\n"
                             "A decimal comma (1,5 for 1.5) also makes one value two.\n\nfile E.txt ";
  const std::string kEmpty = " values; the answers need 1 on each line (one value per community).\n"
                             "An empty cell is no value: write -999 for a missing value.\n\nfile E.txt ";
  const struct {
    const char* what;
    std::string text, err;
  } kRows[] = {
      {"a decimal comma on line 2", "4\n5,5\n6\n7\n", "\nFile E.txt, line 2 holds 2" + kComma},
      {"a decimal comma on the last line", "4\n5\n6\n7,5\n", "\nFile E.txt, line 4 holds 2" + kComma},
      {"a decimal comma on line 1", "4,5\n5\n6\n7\n", "\nFile E.txt, line 1 holds 2" + kComma},
      {"a decimal comma on every line", "4,5\n5,5\n6,5\n7,5\n", "\nFile E.txt, line 1 holds 2" + kComma},
      {"a blank line 2", "4\n\n6\n7\n", "\nFile E.txt, line 2 holds 0" + kEmpty},
      {"blank lines before the column", "\n\n4\n5\n\n7\n", "\nFile E.txt, line 5 holds 0" + kEmpty},
      // One line of values is no column: the surplus is named on it.
      {"a decimal comma on one line of values", "4 5,5 6 7\n",
       "\nFile E.txt, line 1: \"7\" comes after the 4 values and labels expected.\n"
       "Check the numbers typed; a decimal comma (1,5 for 1.5) also makes one value two.\n\nfile E.txt "},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.what);
    WriteFile("E.txt", row.text);
    EXPECT_EQ(Run("1\n1\nE.txt\n1\n", 4), kRecoverEndOfFile);
    EXPECT_EQ(err_, row.err);
  }
  // 76 communities with a decimal comma on every line: the values run out on
  // line 38, and line 1 is named.
  std::string commas;
  for (int c = 1; c <= 76; ++c) commas += std::to_string(c) + ",5\n";
  WriteFile("E.txt", commas);
  EXPECT_EQ(Run("1\n1\nE.txt\n1\n", 76), kRecoverEndOfFile);
  EXPECT_EQ(err_, "\nFile E.txt, line 1 holds 2" + kComma);
  // Blank lines around a whole column, or a column of one value per line
  // with the lines doubled, are no empty cells.
  for (const std::string text : {"\n4\n5\n6\n7\n\n", "4\n\n5\n\n6\n\n7\n"}) {
    WriteFile("E.txt", text);
    EXPECT_EQ(Run("1\n1\nE.txt\n1\n", 4), std::nullopt) << err_;
    EXPECT_EQ(Column(0), (std::vector<float>{4, 5, 6, 7}));
  }
}

std::FILE* FullDevice(std::FILE*) { return std::fopen("/dev/full", "w"); }

TEST_F(OpenEnvTest, AFailedWriteOfTheWizardLeavesNoFile) {
  WriteFile("B.txt", "1\n2\n");
  WriteFile("W.txt", "1\n1\n");
  whichFormda = "wFormda.txt";
  TextInput keyboard("B.txt\n0\nW.txt\n0\n0\n2\n1\n1\n2\nk\n3\ny\n0\n1\n1\n2\n", "input");
  ConsoleOn console(keyboard);
  SetSafeWriterRedirect(FullDevice);
  CapturedStd std;
  const std::optional<int> code = RecoveryCodeOf([] { IFFormat(); });
  std.Stop();
  SetSafeWriterRedirect(nullptr);
  EXPECT_EQ(code, kRecoverFailToPrint);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(".")) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"B.txt", "W.txt"}));
}

}  // namespace

}  // namespace ui_raw_data_wizard_test
