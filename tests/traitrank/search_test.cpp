// The search driver with a criterion whose values are given per subset:
// enumeration, counts, the weight filter, comparisons, the report layout and
// the failures of the result file.
#include "base/missing.hpp"
#include "traitrank/search.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/failed_write.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "common/temp_folder.hpp"
#include "numeric/subsets.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_search_test {

namespace {

using traitrank_test::K;
using traitrank_test::Lines;
using traitrank_test::MaskClock;
using traitrank_test::Ranking;
using traitrank_test::S;


// Subsets as strings of labels ("a b"); each evaluation offers the listed
// (value, groups) pairs.
class TableCriterion : public RankCriterion {
 public:
  TableCriterion() : RankCriterion(K().Context()) {}
  RankMode mode = RankMode::kSigned;
  std::map<std::string, std::vector<std::pair<double, int>>> values;
  std::vector<std::string> evaluated;
  std::vector<std::vector<int>> permutations, flags;
  bool prepared = false;

  RankMode Mode() const override { return mode; }
  void Prepare(const SearchOutput& out) override {
    prepared = out.result == nullptr;
  }
  void WriteSettings(std::FILE* fp) override {
    std::fprintf(fp, "SETTINGS\n");
    WriteTraitLine(ctx, fp);
  }
  void Evaluate(const TraitSubset& s, const SearchOutput& out, SubsetBest& best) override {
    std::string key;
    for (int i = 0; i < s.size; ++i) {
      if (i > 0) key += ' ';
      key += K().traitLabels[s.traits[i]];
    }
    evaluated.push_back(key);
    permutations.emplace_back(s.permutation, s.permutation + K().nTraits);
    flags.emplace_back(s.selected, s.selected + K().nTraits);
    const auto it = values.find(key);
    const std::vector<std::pair<double, int>> offers =
        it == values.end() ? std::vector<std::pair<double, int>>{{0.0, 0}} : it->second;
    for (const auto& [v, g] : offers) {
      if (out.intermediate) {
        PrintValueG(out.result, v);
        std::fprintf(out.result, "\t");
        PrintSubsetLabels(ctx, out.result, s);
        std::fprintf(out.result, "\n");
      }
      best.Offer(v, g);
    }
  }
};

// A session of n traits labelled a, b, c, ... and two communities.
void InstallTraits(int n) {
  K() = Ranking();
  K().nTraits = n;
  K().nComm = 2;
  K().traitLabels.clear();
  for (int j = 0; j < n; ++j)
    K().traitLabels.push_back(j < 26 ? std::string(1, static_cast<char>('a' + j)) : "t" + std::to_string(j + 1));
  K().weights.assign(n, 1.0f);
  K().types.assign(n, 3);
  K().ranges.assign(n, 0.0f);
  S().sessionName = "S";
  S().formattedDataFile = "SFormda.txt";
  S().structuresFile = "SStr.txt";
  S().resultFile = "SChRank_test.txt";
  S().minTraits = 1;
  S().maxTraits = n;
  S().printIntermediate = true;
}

std::string RunTable(TableCriterion& c) {
  K().last = RunTraitSubsetSearch(c);
  return test_common::ReadWholeFile(S().resultFile);
}

TEST(SearchReport, LayoutOfAHeaderIntermediateLinesSizesAndTables) {
  test_common::TempFolder folder;
  InstallTraits(3);
  TableCriterion c;
  c.values = {{"a", {{0.5, 0}}},          {"b", {{0.25, 0}}},        {"c", {{-0.1, 0}}},
              {"a b", {{0.75, 0}}},       {"a c", {{0.75, 0}}},      {"b c", {{kNaN, 0}}},
              {"a b c", {{0.125, 0}}}};
  const std::string expected =
      "CHARACTER-BASED COMMUNITY ANALYSIS                    VELDRA v.2.11.08\n\n"
      "----------------------------------------------------------------------\n"
      "TRAIT SUBSET OPTIMIZATION\n"
      "----------------------------------------------------------------------\n"
      "<date>\n"
      "Session:        S \n"
      "Formatted data: SFormda.txt \n"
      "SETTINGS\n"
      "All traits were considered.\n"
      "\n"
      "TRC         \tTrait subset used:\n"
      "0.5\ta \t\n"
      "0.25\tb \t\n"
      "-0.1\tc \t\n"
      "Ranking criterion value and optimal subset with 1 traits: \t0.5         \ta \t\n"
      "0.75\ta \tb \t\n"
      "0.75\ta \tc \t\n"
      "NA\tb \tc \t\n"
      "Ranking criterion value and optimal subset with 2 traits: \t0.75        \ta \tb \t\n"
      "0.125\ta \tb \tc \t\n"
      "Ranking criterion value and optimal subset with 3 traits: \t0.125       \ta \tb \tc \t\n"
      "\n"
      "\n"
      "Trait subsets with maximum rank:\n"
      "TRC         \tSubset of traits\n"
      "0.75        \ta \tb \t\n"
      "0.75        \ta \tc \t\n"
      "0.5         \ta \t\n"
      "0.25        \tb \t\n"
      "0.125       \ta \tb \tc \t\n"
      "\n"
      "\n"
      "Trait subsets with maximum rank for each number of traits:\n"
      "TRC         \tSubset of traits\n"
      "0.5          \ta \t\n"
      "0.75         \ta \tb \t\n"
      "0.125        \ta \tb \tc \t\n"
      "\n"
      "<elapsed>\n";
  EXPECT_EQ(MaskClock(RunTable(c)), expected);
  EXPECT_TRUE(c.prepared);  // before the result file is opened
  EXPECT_EQ(kKeptSubsets, 100);
}

TEST(SearchEnumeration, SizesInLexicographicOrderWithTheOtherTraitsAfter) {
  test_common::TempFolder folder;
  InstallTraits(4);
  S().minTraits = 2;
  S().maxTraits = 3;
  TableCriterion c;
  const std::string text = RunTable(c);
  EXPECT_EQ(c.evaluated, (std::vector<std::string>{"a b", "a c", "a d", "b c", "b d", "c d", "a b c", "a b d", "a c d",
                                                   "b c d"}));
  EXPECT_EQ(c.permutations[4], (std::vector<int>{2, 4, 1, 3}));
  EXPECT_EQ(c.flags[4], (std::vector<int>{0, 1, 0, 1}));
  // Sizes below the minimum produce no line at all.
  EXPECT_EQ(text.find("with 1 traits"), std::string::npos);
  EXPECT_NE(text.find("with 2 traits"), std::string::npos);
  EXPECT_EQ(text.find("with 4 traits"), std::string::npos);
  EXPECT_TRUE(PermuteArrayIdle());
}

TEST(SearchEnumeration, SubsetsWithATraitOfWeightZeroAreSkippedAndTheHeaderListsTheOthers) {
  test_common::TempFolder folder;
  InstallTraits(3);
  K().weights[1] = 0;
  TableCriterion c;
  c.values = {{"a", {{0.5, 0}}}, {"c", {{0.25, 0}}}, {"a c", {{0.125, 0}}}};
  const std::string text = RunTable(c);
  EXPECT_EQ(c.evaluated, (std::vector<std::string>{"a", "c", "a c"}));
  EXPECT_NE(text.find("SETTINGS\nTraits that were considered:\na  c  \n"), std::string::npos) << text;
  // The size whose only subset holds b has no best: its line and its row of
  // the table per size say so, without the start value.
  const std::string sentence = "\nNo subset with 3 traits has a value.\n";
  ASSERT_NE(text.find(sentence), std::string::npos) << text;
  EXPECT_NE(text.find(sentence, text.find(sentence) + 1), std::string::npos);
  EXPECT_EQ(text.find("e+308"), std::string::npos);
}

// A wide table of which three traits are selected: only their subsets are
// walked (the progress line counts 7, not the 4,525 subsets of 1 to 3 of 30
// traits), in the order and with the permutation rows and flags that the
// walk over every trait gave them.
double gProgressNow = 1e15;  // past any repaint of the default clock
TEST(SearchEnumeration, OnlyTheSubsetsOfTheSelectedTraitsAreWalked) {
  test_common::TempFolder folder;
  InstallTraits(30);
  K().weights.assign(30, 0.0f);
  K().weights[1] = K().weights[4] = K().weights[28] = 1.0f;
  S().maxTraits = 3;
  S().printIntermediate = false;
  // Every call may repaint the progress line.
  SetConsoleClocks({[] { return gProgressNow += 1; }, DefaultConsoleClocks().processorTicks,
                    DefaultConsoleClocks().calendarTime});
  TableCriterion c;
  testing::internal::CaptureStdout();
  RunTable(c);
  const std::string console = testing::internal::GetCapturedStdout();
  SetConsoleClocks(DefaultConsoleClocks());
  EXPECT_EQ(c.evaluated, (std::vector<std::string>{"b", "e", "t29", "b e", "b t29", "e t29", "b e t29"}));
  std::vector<int> rest;
  for (int t = 1; t <= 30; ++t)
    if (t != 2 && t != 29) rest.push_back(t);
  std::vector<int> expected{2, 29};
  expected.insert(expected.end(), rest.begin(), rest.end());
  ASSERT_EQ(c.permutations.size(), 7u);
  EXPECT_EQ(c.permutations[4], expected);
  std::vector<int> flags(30, 0);
  flags[1] = flags[28] = 1;
  EXPECT_EQ(c.flags[4], flags);
  EXPECT_NE(console.find("Iteration: 1 of 7, Traits: 1"), std::string::npos) << console;
  EXPECT_EQ(console.find("of 4525"), std::string::npos);
  EXPECT_TRUE(PermuteArrayIdle());
}

// The progress line ends at the last subset examined: painted at the first
// subset, after which the clock stands still (no repaint falls due while the
// subsets are walked), it is painted once more at the end with every subset
// counted.
double gStillNow = 0;
TEST(SearchEnumeration, TheProgressLineEndsAtTheLastSubset) {
  test_common::TempFolder folder;
  InstallTraits(3);
  S().printIntermediate = false;
  SetConsoleClocks({[] { return gStillNow; }, DefaultConsoleClocks().processorTicks,
                    DefaultConsoleClocks().calendarTime});
  t2 = 0;  // the last repaint a second before the search
  gStillNow = 1;
  is40CharLine = is80CharLine = 0;
  TableCriterion c;
  testing::internal::CaptureStdout();
  RunTable(c);
  const std::string console = testing::internal::GetCapturedStdout();
  SetConsoleClocks(DefaultConsoleClocks());
  is40CharLine = is80CharLine = 0;
  ASSERT_EQ(c.evaluated.size(), 7u);
  // Each text right-aligned in 40 columns, then 40 blanks; a repaint moves
  // back over the 80.
  const auto painted = [](const std::string& text) { return std::string(40 - text.size(), ' ') + text + std::string(40, ' '); };
  EXPECT_EQ(console, painted("Iteration: 1 of 7, Traits: 1") + std::string(80, '\b') +
                         painted("Iteration: 7 of 7, Traits: 3"));
}

TEST(SearchEnumeration, CountsAreExactSixtyFourBitIntegers) {
  using traitrank_detail::SubsetCount;
  using traitrank_detail::SubsetTotal;
  EXPECT_EQ(SubsetCount(24, 1), 24);
  EXPECT_EQ(SubsetTotal(24, 1, 1), 24);
  EXPECT_EQ(SubsetCount(30, 15), 155117520);
  EXPECT_EQ(SubsetTotal(15, 1, 15), 32767);
  EXPECT_EQ(SubsetTotal(62, 1, 62), (std::int64_t{1} << 62) - 1);
  EXPECT_EQ(SubsetCount(67, 33), 0);         // C(67, 33) is beyond int64
  EXPECT_EQ(SubsetTotal(64, 0, 64), INT64_MAX);  // saturates
  EXPECT_EQ(SubsetCount(3, 4), 0);
  EXPECT_EQ(traitrank_detail::ProgressText(24, 24, 1), "Iteration: 24 of 24, Traits: 1");
  EXPECT_EQ(traitrank_detail::ProgressText(4294967296LL, 9007199254740993LL, 30),
            "Iteration: 4294967296 of 9007199254740993, Traits: 30");
}

TEST(SearchEnumeration, TwentyFourTraitsOfSizeOneEvaluateTheLastOneToo) {
  test_common::TempFolder folder;
  InstallTraits(24);
  S().minTraits = S().maxTraits = 1;
  TableCriterion c;
  c.values = {{"x", {{1.0, 0}}}};
  RunTable(c);
  ASSERT_EQ(c.evaluated.size(), 24u);
  EXPECT_EQ(c.evaluated.back(), "x");  // trait 24, labelled x
  EXPECT_EQ(c.permutations.back()[0], 24);
}

TEST(SearchComparison, AbsoluteValuesCompareByMagnitude) {
  struct Case {
    const char* name;
    std::map<std::string, std::vector<std::pair<double, int>>> values;
    std::vector<std::string> expected;  // pieces of the result file
  };
  const Case cases[] = {
      // All values 0 or not numbers: no size has a subset above the start
      // 0, though each has a value, and none prints the start value 0 as
      // its best.
      {"zeros",
       {{"a", {{0.0, 2}}}, {"b", {{kNaN, 2}}}, {"a b", {{-0.0, 3}}}},
       {"\nNo subset with 1 trait has a value above 0.\nNo subset with 2 traits has a value above 0.\n",
        "TRC         \tSubset of traits\nNo subset with 1 trait has a value above 0.\nNo subset with 2 traits has a "
        "value above 0.\n"}},
      // Not numbers only: no size has a value.
      {"not numbers",
       {{"a", {{kNaN, 2}}}, {"b", {{kNaN, 2}}}, {"a b", {{kNaN, 3}}}},
       {"\nNo subset with 1 trait has a value.\nNo subset with 2 traits has a value.\n",
        "TRC         \tSubset of traits\nNo subset with 1 trait has a value.\nNo subset with 2 traits has a value.\n"}},
      // A negative value of larger magnitude wins and keeps its sign.
      {"negative",
       {{"a", {{0.4, 2}}}, {"b", {{-0.6, 2}}}, {"a b", {{0.1, 2}}}},
       {"with 1 traits: \t-0.6        \tb \t\n",
        "Trait subsets with maximum rank:\nTRC         \tSubset of traits\n-0.6        \tb \t\n0.4         \ta \t\n"
        "0.1         \ta \tb \t\n",
        "TRC         \tSubset of traits\n-0.6         \tb \t\n0.1          \ta \tb \t\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_common::TempFolder folder;
    InstallTraits(2);
    TableCriterion t;
    t.mode = RankMode::kAbsolute;
    t.values = c.values;
    const std::string text = RunTable(t);
    for (const std::string& piece : c.expected) EXPECT_NE(text.find(piece), std::string::npos) << piece << text;
  }
}

TEST(SearchComparison, TheSmallestNumberOfTypesWinsAmongEqualValues) {
  SubsetBest best(RankMode::kSigned);
  EXPECT_EQ(best.value(), RankStartValue(RankMode::kSigned));
  best.Offer(0.5, 2);
  best.Offer(0.5, 3);
  best.Offer(kNaN, 4);
  EXPECT_EQ(best.groups(), 2);
  best.Offer(0.6, 5);
  EXPECT_EQ(best.groups(), 5);
  best.Reset();
  EXPECT_EQ(best.groups(), 0);
}

TEST(SearchReport, NoIntermediateLinesOrTheirHeadingWhenNotAsked) {
  test_common::TempFolder folder;
  InstallTraits(2);
  S().printIntermediate = false;
  TableCriterion c;
  c.values = {{"a", {{0.5, 0}}}};
  const std::string text = RunTable(c);
  EXPECT_EQ(text.find("Trait subset used:"), std::string::npos);
  EXPECT_NE(text.find("All traits were considered.\nRanking criterion value and optimal subset with 1 traits"),
            std::string::npos);
}

// The recovery code the search ends with, 0 when it ends normally.
int RecoveryCodeOf(TableCriterion& c) {
  try {
    K().last = RunTraitSubsetSearch(c);
  } catch (const RecoveryError& e) {
    return e.code();
  }
  return 0;
}

TEST(SearchFiles, AFailedWriteIsCodeThreeAndAFileThatDoesNotOpenCodeFour) {
  test_common::TempFolder folder;
  InstallTraits(2);
  TableCriterion c;
  S().resultFile = "/dev/full";
  EXPECT_EQ(RecoveryCodeOf(c), kRecoverFailToPrint);
  S().resultFile = "no-such-folder/SChRank_test.txt";
  testing::internal::CaptureStderr();
  EXPECT_EQ(RecoveryCodeOf(c), kRecoverFailToOpen);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("can't open no-such-folder/SChRank_test.txt"),
            std::string::npos);
  // The structures file, session name followed by "Str.txt".
  S().resultFile = "SChRank_test.txt";
  S().saveStructures = true;
  S().sessionName = "no-such-folder/";
  S().structuresFile = "no-such-folder/Str.txt";
  testing::internal::CaptureStderr();
  EXPECT_EQ(RecoveryCodeOf(c), kRecoverFailToOpen);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("can't open no-such-folder/Str.txt"), std::string::npos);
  S().sessionName = "S";
  S().structuresFile = "SStr.txt";
  EXPECT_EQ(RecoveryCodeOf(c), 0);
  EXPECT_TRUE(K().last.structuresWritten);
  EXPECT_TRUE(std::filesystem::exists("SStr.txt"));
}

std::FILE* FullDevice(std::FILE*) { return std::fopen("/dev/full", "w"); }

// Writes fail only in the file whose temporary name holds gFailingName.
std::string gFailingName;
std::FILE* FullDeviceFor(std::FILE* temporary) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fileno(temporary));
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  const std::string name(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return name.find(gFailingName) != std::string::npos ? std::fopen("/dev/full", "w") : temporary;
}

// A criterion that writes a matrix per subset to the structures file, or
// (intermediate) to a file of its own.
class WritingCriterion : public TableCriterion {
 public:
  explicit WritingCriterion(bool intermediate) : intermediate_(intermediate) {}
  const char* IntermediateFileName() const override { return intermediate_ ? "SIntermediate.txt" : nullptr; }
  void Evaluate(const TraitSubset& s, const SearchOutput& out, SubsetBest& best) override {
    TableCriterion::Evaluate(s, out, best);
    if (out.structures) std::fprintf(out.structures, "1\t0\n0\t1\n");
  }

 private:
  bool intermediate_;
};

// A failed write names its file, the ranking file or the structures file
// (the intermediate matrices), for the line under "FAIL TO PRINT ON FILE !!!".
TEST(SearchFiles, AFailedWriteNamesItsFile) {
  struct Case {
    bool intermediate;
    const char* failing;
  };
  const Case cases[] = {
      {false, "SChRank_test.txt"}, {false, "SStr.txt"}, {true, "SChRank_test.txt"}, {true, "SIntermediate.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.failing << (c.intermediate ? ", intermediate matrices" : ""));
    test_common::TempFolder folder;
    InstallTraits(2);
    S().saveStructures = true;
    S().resultFile = "SChRank_test.txt";
    S().structuresFile = "SStr.txt";
    WritingCriterion criterion(c.intermediate);
    TakeFailedWrite();
    gFailingName = c.failing;
    SetSafeWriterRedirect(FullDeviceFor);
    EXPECT_EQ(RecoveryCodeOf(criterion), kRecoverFailToPrint);
    SetSafeWriterRedirect(nullptr);
    EXPECT_EQ(TakeFailedWrite(), c.failing);
  }
}

// The result, structures and random-data files replace the old ones only when
// the search ends well: a result file that cannot be opened (a folder of that
// name) or a failed write leaves every old file whole and no temporary file.
TEST(SearchFiles, OldFilesStayWholeUnlessTheSearchEndsWell) {
  test_common::TempFolder folder;
  InstallTraits(2);
  TableCriterion c;
  S().saveStructures = true;
  S().randomTests = true;
  S().saveRandomData = true;
  S().randomDataFile = "SRDa.txt";
  const std::vector<std::string> names = {"SChRank_test.txt", "SRDa.txt", "SStr.txt"};
  for (const std::string& name : names) folder.Write(name, "old " + name + "\n");
  auto oldFilesWhole = [&] {
    EXPECT_EQ(folder.Files(), names);
    for (const std::string& name : names) EXPECT_EQ(folder.Read(name), "old " + name + "\n") << name;
  };

  S().resultFile = "SChRank_dir.txt";
  std::filesystem::create_directory(S().resultFile);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RecoveryCodeOf(c), kRecoverFailToOpen);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\ncan't open SChRank_dir.txt \n");
  std::filesystem::remove(S().resultFile);
  oldFilesWhole();

  S().resultFile = "SChRank_test.txt";
  SetSafeWriterRedirect(FullDevice);
  EXPECT_EQ(RecoveryCodeOf(c), kRecoverFailToPrint);
  SetSafeWriterRedirect(nullptr);
  oldFilesWhole();

  EXPECT_EQ(RecoveryCodeOf(c), 0);
  EXPECT_EQ(folder.Files(), names);
  EXPECT_NE(folder.Read("SChRank_test.txt").find("SETTINGS\n"), std::string::npos);
  EXPECT_EQ(folder.Read("SRDa.txt"), "");
}

}  // namespace

}  // namespace traitrank_search_test
