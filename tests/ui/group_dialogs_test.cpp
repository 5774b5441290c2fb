// The group-partition dialog and the level question, driven by scripted
// answers: default and typed labels, memberships by labels and by counts,
// the partition cut from a cluster record, and the refusals asked again.
#include "ui/group_dialogs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"

namespace ui_group_dialogs_test {

using namespace session_test;

namespace {

// Holds what one SettingAnyGroups run leaves behind. g is -1 until the dialog sets it, members
// holds one group number per object, and labels holds one string per group.
struct Result {
  Raised raised;
  std::string prompts;
  int g = -1;
  std::vector<int> members;
  std::vector<std::string> labels;
};

// The label buffers are n zeroed rows of kGroupLabelLength + 1 chars, passed as an array of row
// pointers. Labels are copied back only for the first min(g, n) rows, since only n rows exist.
Result Groups(int n, const char* kind, const std::string& answers) {
  TextInput keyboard(answers, "input");
  ConsoleOn console(keyboard);
  Result r;
  r.members.assign(static_cast<std::size_t>(n), 0);
  std::vector<std::vector<char>> rows(static_cast<std::size_t>(n), std::vector<char>(kGroupLabelLength + 1, 0));
  std::vector<char*> view;
  for (auto& row : rows) view.push_back(row.data());
  // A recovery jump inside the dialog is caught and recorded in raised, so a dialog that ends
  // early does not end the test.
  r.raised = RunExpectingRecovery([&] { SettingAnyGroups(n, &r.g, r.members.data(), view.data(), kind); });
  r.prompts = console.Prompts();
  for (int k = 0; k < r.g && k < n; ++k) r.labels.emplace_back(view[static_cast<std::size_t>(k)]);
  return r;
}

class GroupDialogs : public ::testing::Test {
 protected:
  SessionFolder folder_;
};

TEST_F(GroupDialogs, CountsInOrderWithDefaultLabels) {
  // Counts 3 3 1 add up to 7, not 6, and are refused. 3 2 1 then assigns objects in order:
  // {1,1,1,2,2,3}. The count 0 is refused with the accepted range 1 to 6.
  const Result r = Groups(6, "CSTs", "3\n1\ny\n0\n3 3 1\n3 2 1\n");
  EXPECT_EQ(r.raised.code, 0) << r.raised.err;
  EXPECT_EQ(r.g, 3);
  EXPECT_EQ(r.members, (std::vector<int>{1, 1, 1, 2, 2, 3}));
  EXPECT_EQ(r.labels, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(whichObj, 'c');
  EXPECT_NE(r.prompts.find("\nEnter number of CSTs per group:\nGroups:            1   2   3   \nNumber of CSTs: "),
            std::string::npos);
  EXPECT_NE(r.prompts.find("\nError!! Reenter!!\n"), std::string::npos);  // 3 3 1 adds up to 7
  EXPECT_NE(r.raised.err.find("Accepted input: 1 to 6"), std::string::npos);  // the count 0
}

TEST_F(GroupDialogs, DefaultLabelsOfTwelveGroupsAreTheirNumbers) {
  const Result r = Groups(12, "CSTs", "12\n1\ny\n1 1 1 1 1 1 1 1 1 1 1 1\n");
  EXPECT_EQ(r.raised.code, 0) << r.raised.err;
  // Labels past 9 take two characters, so default labels are the whole group numbers.
  EXPECT_EQ(r.labels, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  EXPECT_EQ(r.members[11], 12);
}

TEST_F(GroupDialogs, ZeroGroupsAreRefused) {
  // The first answer, 0 groups, is refused and 2 is asked instead. The remaining answers lead to
  // one object in each group.
  const Result r = Groups(2, "CSTs", "0\n2\n1\nn\nk\n1 2\ny\n");
  EXPECT_EQ(r.raised.code, 0) << r.raised.err;
  EXPECT_EQ(r.g, 2);
  EXPECT_EQ(r.members, (std::vector<int>{1, 2}));
}

TEST_F(GroupDialogs, ThePartitionCutFromTheClusterRecord) {
  folder_.Write("src.RCl", test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) /
                                                      "tests/fixtures/derive/src.RCl"));
  hasReClus = 1;
  whichReClus = "src.RCl";
  // The last answer, 2, takes the partition from the cluster record named in whichReClus. For
  // communities whichObj becomes 'r'.
  const Result r = Groups(6, "communities", "3\n1\n2\n");
  EXPECT_EQ(r.raised.code, 0) << r.raised.err;
  EXPECT_EQ(whichObj, 'r');
  EXPECT_NE(r.prompts.find("\nGet partition from: \n   1  keyboard or file \n   2  cluster analysis record \n"),
            std::string::npos);
  EXPECT_EQ(r.members, (std::vector<int>{1, 2, 1, 3, 2, 1}));
}

TEST_F(GroupDialogs, AMemberOutsideTheRecordEndsWithCodeTwo) {
  folder_.Write("src.RCl", "1\t2\t1\t7\n");
  hasReClus = 1;
  whichReClus = "src.RCl";
  // This record does not fit six communities in three groups. The dialog ends through recovery
  // code 2 instead of returning.
  const Result r = Groups(6, "communities", "3\n1\n2\n");
  EXPECT_EQ(r.raised.code, 2);
}

TEST_F(GroupDialogs, TheLevelIsAskedOnlyForAHierarchyOfPooledTypes) {
  struct Case {
    int nch, pool, hier;
    std::string answers;
    int level;
  };
  // The level is asked only when nch is above 1, poolCSTopt is 1 and isHierarchical is 1.
  // Otherwise level 1 is returned and written without reading input, which the empty answers
  // check.
  const Case cases[] = {{3, 1, 1, "2\n", 2}, {1, 1, 1, "", 1}, {3, 2, 1, "", 1}, {3, 1, 0, "", 1}};
  for (const Case& c : cases) {
    nch = c.nch;
    poolCSTopt = c.pool;
    isHierarchical = c.hier;
    int level = 0;
    TextInput keyboard(c.answers, "input");
    ConsoleOn console(keyboard);
    EXPECT_EQ(SettingWhichLevel(&level), c.level);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(console.Prompts().find("Specify hierarchical level: ") != std::string::npos, !c.answers.empty());
  }
}

}  // namespace

}  // namespace ui_group_dialogs_test
