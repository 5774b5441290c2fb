// The derivation dialogue's reading of the other session's track: whatever
// way the reading ends, this session's track and formatted-data names are
// its own again.
#include "ui/derivation_dialog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "base/recovery.hpp"
#include "common/scripted_dialog.hpp"
#include "common/temp_folder.hpp"
#include "ui/fixture_f_session.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"

namespace ui_derivation_dialog_test {

namespace {

TEST(DerivationDialog, AFailedTrackOfTheOtherSessionLeavesTheFileNamesAsTheyWere) {
  session_test::SessionFolder folder;
  test_common::WriteWholeFile("OFormda.txt", fixture_f::FormdaText());
  // The track names another file, carries the right stamp, and ends early.
  test_common::WriteWholeFile("OTrk.txt", "Elsewhere.txt \n07Jul17 \nONRe.txt \n");
  SetSessionName("A");
  tempSession = "O";
  whichFormda = "OFormda.txt";
  whichTrack = "ATrk.txt";
  const session_test::Raised raised = session_test::RunExpectingRecovery([] { PickSomeFormda(); });
  EXPECT_NE(raised.code, 0);
  EXPECT_EQ(whichTrack, "ATrk.txt");
  EXPECT_EQ(whichFormda, "OFormda.txt");
}

}  // namespace

// ---- derivation of coded data ---------------------------------------------------------
// The written file against a golden file worked out by hand from the coded
// layout (time line masked), and read back with OpenFormda_OLD.

namespace {

std::string CodedFixture(const std::string& name) {
  return test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/fixtures/derive_coded" / name);
}

std::string MaskLastLine(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t at = text.rfind('\n');
  return text.substr(0, at == std::string::npos ? 0 : at + 1) + "<time>\n";
}

struct CodedCase {
  const char* name;
  const char* answers;
  const char* golden;
  int otus;  // read back
};

void PrintTo(const CodedCase& c, std::ostream* os) { *os << c.name; }

class CodedDerivation : public testing::TestWithParam<CodedCase> {};

TEST_P(CodedDerivation, WritesTheCodedLayout) {
  const CodedCase& c = GetParam();
  test_common::TempFolder folder;
  InitGlobals();
  folder.Write("OFormda.txt", CodedFixture("OFormda.txt"));
  SetSessionName("A");
  tempSession = "O";
  whichFormda = "OFormda.txt";
  whichTrack = "ATrk.txt";
  const auto r = test_common::Script(c.answers, [] { PickSomeFormda_OLD(); });
  ASSERT_EQ(r.code, 0) << r.err << r.prompts;
  EXPECT_EQ(whichFormda, "AFormda.txt");
  EXPECT_EQ(MaskLastLine(folder.Read("AFormda.txt")), CodedFixture(c.golden));
  const auto load = test_common::RunExpectingRecovery([] { OpenFormda_OLD(1); });
  ASSERT_EQ(load.code, 0) << load.err;
  EXPECT_EQ(tcst, c.otus);
  InitGlobals();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodedDerivation,
    testing::Values(
        // traits t3 t1, populations 3 1, not pooled
        CodedCase{"Picked", "2\n2\nk\nt3 t1\ny\n2\n2\nk\n3 1\ny\n1\nn\n", "picked.txt", 2},
        // two groups of two communities; pooling identical code strings first
        CodedCase{"PooledByGroups", "1\n1\n3\n2\n1\ny\n2 2\ny\n", "pooled_groups.txt", 2},
        // units (c1, c2) and (c3, c4)
        CodedCase{"Change", "1\n1\n4\n1\n2\nn\n", "change.txt", 3},
        // windows of 4: means of 2 neighbours
        CodedCase{"Window", "1\n1\n5\n4\nn\n", "window.txt", 3}),
    [](const testing::TestParamInfo<CodedCase>& info) { return std::string(info.param.name); });

TEST(CodedDerivationSource, AFileOfTheCurrentLayoutIsRefused) {
  test_common::TempFolder folder;
  InitGlobals();
  folder.Write("OFormda.txt", fixture_f::FormdaText());
  SetSessionName("A");
  tempSession = "O";
  whichFormda = "OFormda.txt";
  whichTrack = "ATrk.txt";
  const auto r = test_common::Script("1\n1\n1\nn\n", [] { PickSomeFormda_OLD(); });
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("OFormda.txt"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(folder.dir() / "AFormda.txt"));
  InitGlobals();
}

}  // namespace

}  // namespace ui_derivation_dialog_test
