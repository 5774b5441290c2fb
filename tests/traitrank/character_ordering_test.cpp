// The character ordering search: its loop rules, fixture C against R
// (tests/reference/traitrank_character_ordering.R), the counts of
// evaluations, steps that no candidate improves, the summary of long labels
// and the refusals.
#include "traitrank/character_ordering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "common/row_pointers.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "traitrank/result_text.hpp"

namespace traitrank_character_ordering_test {

namespace {

using traitrank_test::Fields;
using traitrank_test::Lines;
using traitrank_test::Trim;

// Criteria 4 to 7 run backward and 1, 2, 3 and 8 forward. With 3 traits, the forward tests hold
// while k or m is below 3 and incr_k and incr_m add 1. The backward tests hold while k is above 0
// and m is at least 0, and incr_k and incr_m subtract 1. In both directions incr_i moves the
// opposite way to incr_k and incr_m.
TEST(OrderLoop, PrimitivesFollowTheDirectionOfTheCriterion) {
  struct Row {
    int criterion;
    bool backward;
  };
  for (const Row r : {Row{1, false}, Row{2, false}, Row{3, false}, Row{4, true}, Row{5, true}, Row{6, true},
                      Row{7, true}, Row{8, false}}) {
    const OrderLoop loop(3, r.criterion);
    SCOPED_TRACE(r.criterion);
    EXPECT_EQ(loop.backward, r.backward);
    if (r.backward) {
      EXPECT_EQ(loop.test_k(1), 1);
      EXPECT_EQ(loop.test_k(0), 0);
      EXPECT_EQ(loop.test_m(0), 1);
      EXPECT_EQ(loop.test_m(-1), 0);
      EXPECT_EQ(loop.incr_m(2), 1);
      EXPECT_EQ(loop.incr_k(2), 1);
      EXPECT_EQ(loop.incr_i(1), 2);
    } else {
      EXPECT_EQ(loop.test_k(2), 1);
      EXPECT_EQ(loop.test_k(3), 0);
      EXPECT_EQ(loop.test_m(2), 1);
      EXPECT_EQ(loop.test_m(3), 0);
      EXPECT_EQ(loop.incr_m(1), 2);
      EXPECT_EQ(loop.incr_k(1), 2);
      EXPECT_EQ(loop.incr_i(2), 1);
    }
  }
}

// Fixture C: codes A, B, C of six OTUs, four communities, E of fixture K.
struct FixtureC {
  // One code string per OTU, handed to the searches through input.codes. With withCodes false, Run
  // passes null instead, and the searches refuse with "the data hold no trait codes".
  std::vector<std::string> codes = {"010101", "010102", "010201", "020101", "020202", "020201"};
  std::vector<std::vector<float>> W;  // OTUs x communities
  // Four communities by two ecosystem variables. The Euclidean distances between them are the DE
  // matrix checked in the structures tests; for example, communities 1 and 2 at (1, 0) and (2, 1)
  // lie sqrt 2 = 1.41421 apart.
  std::vector<std::vector<float>> E = {{1, 0}, {2, 1}, {4, 1}, {5, 3}};
  std::vector<std::string> labels = {"A", "B", "C"};
  std::vector<std::string> communityLabels = {"c1", "c2", "c3", "c4"};
  // Every trait has 2 states here; the C2 test replaces types, states and ranges together when it
  // swaps in quantitative codes.
  std::vector<int> types = {2, 2, 2}, states = {2, 2, 2}, envTypes = {3, 3};
  std::vector<float> ranges = {1, 1, 1}, weights = {1, 1, 1};
  // Communities 1 and 2 form group 1 and communities 3 and 4 form group 2. With all four in one
  // group, the average dissimilarity between groups is NaN for every candidate.
  std::vector<int> groups = {1, 1, 2, 2}, selected = {1, 1, 1, 1};
  // Run passes E only while nEnv is above 0; setting it to 0 hands the searches a null E, and they
  // refuse.
  int nEnv = 2;
  bool withCodes = true;
  RankingSettings settings;
  // settings and input are members, so a test can change any of them between construction and Run.
  OrderSearchInput input;

  FixtureC() {
    // Laid out community by community and transposed into W[otu][community] by the loop below. For
    // example, community 1 holds 3 of OTU 1 and 2 of OTU 5.
    const float byCommunity[4][6] = {{3, 0, 1, 0, 2, 1}, {0, 2, 1, 1, 0, 2}, {1, 1, 0, 3, 1, 0}, {2, 0, 2, 1, 1, 1}};
    W.assign(6, std::vector<float>(4));
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 6; ++i) W[i][c] = byCommunity[c][i];
    settings.communityResemblance = CommunityResemblanceOption::kEuclidean;
    settings.fuzzy = FuzzyMode::kCrisp;
    settings.partition = DataPartition::kMixed;
    settings.pooling = OtuPooling::kMonothetic;
    settings.algorithm = RankingAlgorithm::kStepwise;
    settings.groupDissimilarity = GroupDissimilarityMethod::kAverage;
    settings.sessionName = "fixC";
    settings.formattedDataFile = "fixCFormda.txt";
    settings.resultFile = "fixCchRankRedncyPopLevel.txt";
    settings.structuresFile = "fixCStr.txt";
    settings.print = PrintPreferences{6, 2147483647};
    input.branch = 'V';
  }

  // The criterion is set on each call, and the row pointers are rebuilt on each call. As a result,
  // changes a test makes to codes, W, E or labels after construction reach the search. nComm is
  // taken from W[0], so W must hold at least one OTU.
  OrderSearchOutcome Run(int criterion) {
    settings.criterion = criterion;
    codeRows_ = test_common::RowPointers(codes);
    wRows_ = test_common::RowPointers(W);
    eRows_ = test_common::RowPointers(E);
    labelRows_ = test_common::RowPointers(labels);
    commRows_ = test_common::RowPointers(communityLabels);
    CommunityDataView d;
    d.nOTU = static_cast<int>(W.size());
    d.nTraits = static_cast<int>(labels.size());
    d.nComm = static_cast<int>(W[0].size());
    d.nEnv = nEnv;
    d.W = wRows_.data();
    // With no ecosystem variables, E is passed as null rather than as pointers into rows.
    d.E = nEnv > 0 ? eRows_.data() : nullptr;
    d.traitLabels = labelRows_.data();
    d.communityLabels = commRows_.data();
    d.traitTypes = types.data();
    d.traitStates = states.data();
    d.traitRanges = ranges.data();
    d.traitWeights = weights.data();
    d.envTypes = std::span<int>(envTypes);
    d.communityGroups = groups.data();
    d.communitySelected = std::span<int>(selected);
    input.codes = withCodes ? codeRows_.data() : nullptr;
    // kind is checked first. kAll calls ChOrderSearchAll whatever `all` says, and the two
    // polythetic kinds call their own searches.
    if (kind == OrderSearchKind::kAll) return ChOrderSearchAll(settings, d, input);
    if (kind == OrderSearchKind::kClusterCSTs) return ChOrderSearchClusterCSTs(settings, d, input);
    if (kind == OrderSearchKind::kRedundancyPolythetic) return ChOrderRedundancyPolythetic(settings, d, input);
    // Only the default kind, kStepwise, reaches this line, so `all` picks between the exhaustive
    // and the stepwise search only there.
    return all ? ChOrderSearchAll(settings, d, input) : ChOrderSearch(settings, d, input);
  }
  bool all = false;
  OrderSearchKind kind = OrderSearchKind::kStepwise;

 private:
  // The view holds raw pointers into these vectors, so they are members that live as long as the
  // fixture, beyond each Run.
  std::vector<char*> codeRows_, labelRows_, commRows_;
  std::vector<float*> wRows_, eRows_;
};

// The evaluation lines of the result file: value and labels.
struct Line {
  double value;
  std::vector<std::string> labels;
};
// Every line up to and including the one that starts with "TRC" is skipped. After it, each line
// except those starting with "Elapsed" counts as an evaluation. Field 0 is the value and the
// remaining non-blank fields are labels, so the polythetic lines give "2 groups" as their first
// label. std::stod throws on a later line that does not start with a number.
std::vector<Line> EvaluationLines(const std::string& text) {
  std::vector<Line> lines;
  bool in = false;
  for (const std::string& l : Lines(text)) {
    if (l.rfind("TRC", 0) == 0) {
      in = true;
      continue;
    }
    if (!in || l.rfind("Elapsed", 0) == 0) continue;
    const std::vector<std::string> f = Fields(l);
    Line line{std::stod(f[0]), {}};
    for (std::size_t j = 1; j < f.size(); ++j)
      if (!Trim(f[j]).empty()) line.labels.push_back(Trim(f[j]));
    lines.push_back(line);
  }
  return lines;
}

// Forward criterion 1 tries 3 + 2 + 1 = 6 subsets and keeps the largest value at each step. Step 0
// takes C (0.223987 against -0.330084 and -0.334251). Step 1 takes C with A (-0.437497 against
// -0.82442). Step 2 has only all three. o.order gives 1-based trait numbers, so {3, 1, 2} reads C,
// A, B.
TEST(ChOrderSearch, ForwardCriterion1MatchesR) {
  test_common::TempFolder folder;
  FixtureC c;
  const OrderSearchOutcome o = c.Run(1);
  ASSERT_TRUE(o.ran);
  EXPECT_EQ(o.order, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(o.evaluations, 6);
  const std::vector<double> best = {0.223987, -0.437497, -0.756569};
  for (int s = 0; s < 3; ++s) EXPECT_NEAR(o.stepBest[s], best[s], 1e-6);
  const std::string text = test_common::ReadWholeFile(c.settings.resultFile);
  const std::vector<std::string> lines = Lines(text);
  EXPECT_EQ(lines[0], "C  A  B  ");
  // Field 0 of the second summary line holds all three step values, joined by single spaces and
  // followed by the placeholder's trailing blanks.
  EXPECT_EQ(Fields(lines[1])[0], "0.223987 -0.437497 -0.756569            ");  // the placeholder's blanks follow
  EXPECT_EQ(lines[2], "The traits listed above are ordered by decreasing rank (cumulative trait subsets from left to "
                      "right).");
  EXPECT_NE(text.find("Trait ranking criterion (TRC): 1 (both trait-divergence"), std::string::npos);
  const std::vector<Line> ev = EvaluationLines(text);
  ASSERT_EQ(ev.size(), 6u);
  const std::vector<std::pair<double, std::vector<std::string>>> want = {
      {-0.330084, {"A"}},      {-0.334251, {"B"}},      {0.223987, {"C"}},
      {-0.437497, {"C", "A"}}, {-0.82442, {"C", "B"}}, {-0.756569, {"C", "A", "B"}}};
  for (std::size_t j = 0; j < want.size(); ++j) {
    EXPECT_NEAR(ev[j].value, want[j].first, 1e-6) << j;
    EXPECT_EQ(ev[j].labels, want[j].second) << j;
  }
}

// A search that fails leaves both old files whole: a result file that
// cannot be written (a folder in its place) ends with code 4 after the
// structures file was begun, a failed write (a full device) with code 3.
TEST(ChOrderSearch, FailedRunsLeaveEveryOldFileWhole) {
  // Each search kind is run twice: once with the result file blocked by a folder, and once with
  // every write failing.
  for (const OrderSearchKind kind : {OrderSearchKind::kStepwise, OrderSearchKind::kAll}) {
    for (const bool fullDevice : {false, true}) {
      test_common::TempFolder folder;
      FixtureC c;
      c.kind = kind;
      c.settings.saveStructures = true;
      const std::vector<std::string> names{c.settings.structuresFile, c.settings.resultFile};
      test_common::WriteOldFiles(names);
      const std::string blocked = fullDevice ? "" : c.settings.resultFile;
      // The failing run's console messages are captured and discarded so they do not mix with the
      // test output.
      testing::internal::CaptureStdout();
      const int code = test_common::RecoveryCodeOfFailure(blocked, [&] { c.Run(1); });
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(code, fullDevice ? kRecoverFailToPrint : kRecoverFailToOpen) << fullDevice;
      test_common::ExpectOldFilesWhole(names, blocked, blocked);
      // Exactly two files remain, so the failed run left no new or half-written file beside the
      // two old ones.
      EXPECT_EQ(folder.Files().size(), 2u) << fullDevice;
    }
  }
}

// A backward search over 3 traits makes 3 + 2 = 5 evaluations, each listing the subset with the
// trait left out. The last trait standing is never evaluated.
TEST(ChOrderSearch, BackwardCriterion5KeepsTheEarlierOfATie) {
  test_common::TempFolder folder;
  FixtureC c;
  const OrderSearchOutcome o = c.Run(5);
  ASSERT_TRUE(o.ran);
  EXPECT_EQ(o.evaluations, 5);
  // Step 0 leaves C, B, A out in turn; B out is best. Step 1 ties C out and A
  // out at 0.193178: C out (the first tried) is kept.
  EXPECT_EQ(o.order, (std::vector<int>{1, 3, 2}));
  EXPECT_NEAR(o.stepBest[0], 0.780649, 1e-6);
  EXPECT_NEAR(o.stepBest[1], 0.193178, 1e-6);
  // The final step has no candidate to evaluate, so it keeps exactly 0.
  EXPECT_EQ(o.stepBest[2], 0.0);
  const std::string text = test_common::ReadWholeFile(c.settings.resultFile);
  const std::vector<std::string> lines = Lines(text);
  // The summary lists the traits from the last one kept to the first one left out: B went first,
  // so it stands last.
  EXPECT_EQ(lines[0], "A  C  B  ");
  EXPECT_EQ(Trim(Fields(lines[1])[0]), "0.780649 0.193178 0");
  const std::vector<Line> ev = EvaluationLines(text);
  ASSERT_EQ(ev.size(), 5u);
  const std::vector<std::pair<double, std::vector<std::string>>> want = {
      {0.310314, {"C", "A", "B"}}, {0.780649, {"B", "A", "C"}}, {0.433804, {"A", "B", "C"}},
      {0.193178, {"C", "A"}},      {0.193178, {"A", "C"}}};
  for (std::size_t j = 0; j < want.size(); ++j) {
    EXPECT_NEAR(ev[j].value, want[j].first, 1e-6) << j;
    EXPECT_EQ(ev[j].labels, want[j].second) << j;
  }
}

// Criterion 6 counts 3 pre-pass evaluations before the 5 backward ones. Only the backward ones
// appear as evaluation lines after the TRC heading, so the file holds 5.
TEST(ChOrderSearch, Criterion6WeighsRedundancyByTheCongruenceOfTheTraitOut) {
  test_common::TempFolder folder;
  FixtureC c;
  const OrderSearchOutcome o = c.Run(6);
  ASSERT_TRUE(o.ran);
  EXPECT_EQ(o.evaluations, 3 + 5);  // the pre-pass, then the backward steps
  const std::vector<Line> ev = EvaluationLines(test_common::ReadWholeFile(c.settings.resultFile));
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_NEAR(ev[0].value, 0.240808, 1e-6);
  EXPECT_NEAR(ev[1].value, 1.04158, 1e-5);
  EXPECT_NEAR(ev[2].value, 0.576996, 1e-6);
  // order[2] is the last place in the ranking, which the backward search fills with the first
  // trait it leaves out.
  EXPECT_EQ(o.order[2], 2);  // B out first
}

TEST(ChOrderSearch, StepsThatNothingImprovesKeepTheirStartOrder) {
  // Every community in one group: the average dissimilarity between groups is
  // NaN for every candidate, so no candidate improves on the start value.
  test_common::TempFolder folder;
  FixtureC c;
  c.groups = {1, 1, 1, 1};
  // Criterion 3 with a single group: no step changes the start order 1, 2, 3, and every step value
  // stays 0.
  const OrderSearchOutcome o = c.Run(3);
  ASSERT_TRUE(o.ran);
  EXPECT_EQ(o.order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(o.stepBest, (std::vector<double>{0, 0, 0}));
  const std::string text = test_common::ReadWholeFile(c.settings.resultFile);
  const std::vector<std::string> lines = Lines(text);
  EXPECT_EQ(lines[0], "A  B  C  ");
  // A NA value at the start of a line shows that the NaN values are printed as NA.
  EXPECT_NE(text.find("\nNA "), std::string::npos);
}

// Labels of 20 characters are used. The ranking and values must match those of the forward
// criterion 1 test, and the value line must keep the same placeholder layout.
TEST(ChOrderSearch, LongLabelsStayWithinThePlaceholder) {
  test_common::TempFolder folder;
  FixtureC c;
  c.labels = {"first_trait_label_xx", "second_trait_label_x", "third_trait_label_xx"};
  const OrderSearchOutcome o = c.Run(1);
  ASSERT_TRUE(o.ran);
  const std::vector<std::string> lines = Lines(test_common::ReadWholeFile(c.settings.resultFile));
  EXPECT_EQ(Trim(lines[0]), "third_trait_label_xx first_trait_label_xx second_trait_label_x");
  EXPECT_EQ(Fields(lines[1])[0], "0.223987 -0.437497 -0.756569            ");  // the placeholder's blanks follow
  EXPECT_EQ(lines[2], "The traits listed above are ordered by decreasing rank (cumulative trait subsets from left to "
                      "right).");
}

// saveStructures is set so that the check for a missing structures file means something: each
// refusal has to come before either file is opened. The console must print the same reason as
// o.refusal, inside a fixed sentence.
TEST(ChOrderSearch, RefusesBeforeAnyFileOpens) {
  struct Row {
    const char* name;
    int criterion;
    void (*change)(FixtureC&);
    const char* reason;
  };
  const Row rows[] = {
      {"no codes", 5, [](FixtureC& c) { c.withCodes = false; }, "the data hold no trait codes"},
      {"one community", 1,
       [](FixtureC& c) {
         // Cutting every OTU row to one column makes Run's nComm 1. E is cut to match.
         for (auto& row : c.W) row.resize(1);
         c.E.resize(1);
       },
       "fewer than 2 communities"},
      {"no ecosystem", 6, [](FixtureC& c) { c.nEnv = 0; }, "no ecosystem variables"},
      {"criterion 9", 9, [](FixtureC&) {}, "criterion 9 has no value in this search"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    test_common::TempFolder folder;
    FixtureC c;
    r.change(c);
    c.settings.saveStructures = true;
    testing::internal::CaptureStdout();
    const OrderSearchOutcome o = c.Run(r.criterion);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(o.ran);
    EXPECT_EQ(o.refusal, r.reason);
    EXPECT_EQ(console, std::string("\nThis ranking cannot run: ") + r.reason + ".\n");
    EXPECT_FALSE(std::filesystem::exists(c.settings.resultFile));
    EXPECT_FALSE(std::filesystem::exists(c.settings.structuresFile));
  }
}

// Backward criterion 4 makes n(n + 1)/2 - 1 = 5 evaluations for n = 3. Forward criterion 8 makes 3
// + 2 + 1 = 6.
TEST(ChOrderSearch, OtuRedundancyAndEntropyCountTheirEvaluations) {
  // Criterion 4 is backward (n(n + 1)/2 - 1), criterion 8 forward.
  for (int criterion : {4, 8}) {
    test_common::TempFolder folder;
    FixtureC c;
    const OrderSearchOutcome o = c.Run(criterion);
    ASSERT_TRUE(o.ran) << criterion;
    EXPECT_EQ(o.evaluations, criterion == 4 ? 5 : 6);
  }
}

// The head of ChOrderSearchAll's result file: per size the labels, then the
// values.
struct SizeSummary {
  std::vector<std::string> labels;  // one line per size, labels joined by " "
  std::vector<double> values;
  std::vector<bool> none;  // the value reads "none"
};
SizeSummary ReadSizeSummary(const std::string& text, int nch) {
  const std::vector<std::string> lines = Lines(text);
  SizeSummary s;
  for (int k = 0; k < nch; ++k) {
    std::string joined;
    for (const std::string& f : Fields(lines[k]))
      if (!Trim(f).empty()) (joined += joined.empty() ? "" : " ") += Trim(f);
    s.labels.push_back(joined);
  }
  for (const std::string& f : Fields(lines[nch + 1])) {
    if (Trim(f).empty()) continue;
    s.values.push_back(Trim(f) == "none" ? std::nan("") : std::stod(f));
    s.none.push_back(Trim(f) == "none");
  }
  return s;
}

// The exhaustive search over 3 traits evaluates all 2^3 - 1 = 7 non-empty subsets. For criterion 1
// its best pair, A B at -0.0887244, beats the stepwise pair C A at -0.437497, because the stepwise
// search never tries a pair without C.
TEST(ChOrderSearchAll, BestSubsetOfEverySizeMatchesR) {
  struct Row {
    int criterion;
    std::vector<std::string> labels;
    std::vector<double> values;
  };
  // Criterion 2 keeps the smallest; {A} and {C} tie at 0.5 and the first wins.
  const Row rows[] = {
      {1, {"C", "A B", "A B C"}, {0.223987, -0.0887244, -0.756569}},
      {2, {"A", "A B", "A B C"}, {0.5, 3.25, 11}},
      {3, {"B", "B C", "A B C"}, {1.375, 4.75, 11}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.criterion);
    test_common::TempFolder folder;
    FixtureC c;
    c.all = true;
    const OrderSearchOutcome o = c.Run(r.criterion);
    ASSERT_TRUE(o.ran);
    EXPECT_EQ(o.evaluations, 7);
    const SizeSummary s = ReadSizeSummary(test_common::ReadWholeFile(c.settings.resultFile), 3);
    EXPECT_EQ(s.labels, r.labels);
    ASSERT_EQ(s.values.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.values[k], r.values[k], 1e-6 * std::max(1.0, std::fabs(r.values[k])));
  }
}

// With every value NaN, no subset of any size is kept, so each sizeBest entry is empty. The
// summary must not print the comparison's start value, which the e+308 check would catch.
TEST(ChOrderSearchAll, SizesThatNothingImprovesShowBlankLabels) {
  test_common::TempFolder folder;
  FixtureC c;
  c.all = true;
  c.groups = {1, 1, 1, 1};  // every value NaN
  const OrderSearchOutcome o = c.Run(3);
  ASSERT_TRUE(o.ran);
  for (const auto& subset : o.sizeBest) EXPECT_TRUE(subset.empty());
  const std::string text = test_common::ReadWholeFile(c.settings.resultFile);
  const SizeSummary s = ReadSizeSummary(text, 3);
  EXPECT_EQ(s.labels, (std::vector<std::string>{"", "", ""}));
  // Their values read "none", not the start value of the comparison.
  EXPECT_EQ(s.none, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(text.find("e+308"), std::string::npos);
}

// Criteria 6 and 7 are refused by the exhaustive search alone; the stepwise search runs criterion
// 6 above.
TEST(ChOrderSearchAll, RefusesTheCombinedCriteria) {
  for (int criterion : {6, 7}) {
    test_common::TempFolder folder;
    FixtureC c;
    c.all = true;
    testing::internal::CaptureStdout();
    const OrderSearchOutcome o = c.Run(criterion);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(o.ran);
    EXPECT_EQ(o.refusal, "criterion " + std::to_string(criterion) + " has no value in this search");
    EXPECT_FALSE(std::filesystem::exists(c.settings.resultFile));
  }
}

// Fuzzy types (global and pairwise adjustment by the similarities of the
// CSTs): with similarities sharpened to crisp (fuzziness 0) between
// distinct codes, both give the crisp values.
TEST(ChOrderSearch, FuzzyTypesWithCrispSimilaritiesGiveTheCrispValues) {
  // Both fuzzy modes with fuzziness 0 must reproduce the crisp criterion 1 order and step values.
  for (FuzzyMode mode : {FuzzyMode::kGlobal, FuzzyMode::kPairwise}) {
    SCOPED_TRACE(static_cast<int>(mode));
    test_common::TempFolder folder;
    FixtureC c;
    c.settings.fuzzy = mode;
    c.input.fuzziness = 0;
    const OrderSearchOutcome o = c.Run(1);
    ASSERT_TRUE(o.ran);
    EXPECT_EQ(o.order, (std::vector<int>{3, 1, 2}));
    EXPECT_NEAR(o.stepBest[0], 0.223987, 1e-6);
    EXPECT_NEAR(o.stepBest[2], -0.756569, 1e-6);
  }
}

// The three-line summary of the polythetic searches.
struct StepSummary {
  std::vector<std::string> labels, groups;
  std::vector<double> values;
};
StepSummary ReadStepSummary(const std::string& text, int nch) {
  const std::vector<std::string> lines = Lines(text);
  StepSummary s;
  const std::vector<std::string> l0 = Fields(lines[0]), l1 = Fields(lines[1]), l2 = Fields(lines[2]);
  for (int j = 0; j < nch; ++j) {
    s.labels.push_back(l0[j]);
    s.groups.push_back(l1[j]);
    s.values.push_back(std::stod(l2[j]));
  }
  return s;
}

// With more groups asked than there are CSTs, every CST is its own group:
// the redundancies are those of the monothetic types (R).
TEST(PolytheticOrdering, FixedGroupsAboveTheCstsTakeEveryCst) {
  {
    // With 8 groups asked and only 6 CSTs, the redundancy search follows the backward count of 5
    // evaluations. Its full level prints the 8 it was given as the number of groups.
    test_common::TempFolder folder;
    FixtureC c;
    c.kind = OrderSearchKind::kRedundancyPolythetic;
    c.settings.redundancyTypes = 8;
    c.settings.typeClusteringMethod = ClusteringMethod::kAverageUpgma;
    const OrderSearchOutcome o = c.Run(5);
    ASSERT_TRUE(o.ran);
    EXPECT_EQ(o.evaluations, 5);
    EXPECT_EQ(o.order, (std::vector<int>{1, 3, 2}));
    const StepSummary s = ReadStepSummary(test_common::ReadWholeFile(c.settings.resultFile), 3);
    EXPECT_EQ(s.labels, (std::vector<std::string>{"A", "C", "B"}));
    // The number of groups printed rises with the level: 2 for A alone, 4 for A with C, and 8 (the
    // number asked) for all three.
    EXPECT_EQ(s.groups, (std::vector<std::string>{"2", "4", "8"}));
    const std::vector<double> want = {0.193178, 0.780649, 1};
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.values[j], want[j], 1e-6) << j;
  }
  {
    // The clustered-CST search makes 6 evaluations, one per forward candidate. Its full level
    // prints 6, the actual number of CSTs.
    test_common::TempFolder folder;
    FixtureC c;
    c.kind = OrderSearchKind::kClusterCSTs;
    c.settings.redundancyTypes = 8;
    c.settings.typeClusteringMethod = ClusteringMethod::kAverageUpgma;
    const OrderSearchOutcome o = c.Run(5);
    ASSERT_TRUE(o.ran);
    EXPECT_EQ(o.evaluations, 6);
    const StepSummary s = ReadStepSummary(test_common::ReadWholeFile(c.settings.resultFile), 3);
    EXPECT_EQ(s.labels, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(s.groups, (std::vector<std::string>{"2", "4", "6"}));
    const std::vector<double> want = {0.374147, 0.780649, 1};
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.values[j], want[j], 1e-6) << j;
  }
}

// At most 3 groups. Each single nominal trait has 2 CSTs, so it gets one evaluation. The pairs
// with C, and all three traits, get one evaluation for 2 groups and one for 3, which makes 9 lines
// in all. The group count is read from field 1 of each line.
TEST(PolytheticOrdering, NumbersOfGroupsRunFromTwoToTheLimit) {
  // Criterion 1, at most 3 groups: the first step (a nominal trait) one
  // evaluation per candidate with its 2 CSTs; then 2 and 3 groups for the
  // candidates of 3 or more CSTs.
  test_common::TempFolder folder;
  FixtureC c;
  c.kind = OrderSearchKind::kClusterCSTs;
  c.settings.maxTypes = 3;
  c.settings.typeClusteringMethod = ClusteringMethod::kAverageUpgma;
  const OrderSearchOutcome o = c.Run(1);
  ASSERT_TRUE(o.ran);
  const std::string text = test_common::ReadWholeFile(c.settings.resultFile);
  std::vector<std::string> groups;
  bool in = false;
  for (const std::string& l : Lines(text)) {
    if (l.rfind("TRC", 0) == 0) in = true;
    else if (in && l.rfind("Elapsed", 0) != 0) groups.push_back(Fields(l)[1]);
  }
  const std::vector<std::string> want = {"2 groups", "2 groups", "2 groups",                       // A, B, C
                                         "2 groups", "3 groups", "2 groups", "3 groups",           // C+A, C+B
                                         "2 groups", "3 groups"};                                  // all three
  EXPECT_EQ(groups, want);
  EXPECT_NEAR(o.stepBest[0], 0.223987, 1e-6);  // C alone: its 2 CSTs
}

// Criteria 4 and 7 are refused by the clustered-CST search. FuzzyMode::kGlobal and kPairwise are
// reported as fuzzy transformations 1 and 2, and both polythetic kinds refuse them before writing
// a result file.
TEST(PolytheticOrdering, Refusals) {
  struct Row {
    OrderSearchKind kind;
    int criterion;
    FuzzyMode fuzzy;
    const char* reason;
  };
  const Row rows[] = {
      {OrderSearchKind::kClusterCSTs, 4, FuzzyMode::kCrisp, "criterion 4 has no value in this search"},
      {OrderSearchKind::kClusterCSTs, 7, FuzzyMode::kCrisp, "criterion 7 has no value in this search"},
      {OrderSearchKind::kClusterCSTs, 1, FuzzyMode::kGlobal, "fuzzy transformation 1 is not built for this search"},
      {OrderSearchKind::kRedundancyPolythetic, 5, FuzzyMode::kPairwise,
       "fuzzy transformation 2 is not built for this search"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.reason);
    test_common::TempFolder folder;
    FixtureC c;
    c.kind = r.kind;
    c.settings.fuzzy = r.fuzzy;
    testing::internal::CaptureStdout();
    const OrderSearchOutcome o = c.Run(r.criterion);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(o.ran);
    EXPECT_EQ(o.refusal, r.reason);
    EXPECT_FALSE(std::filesystem::exists(c.settings.resultFile));
  }
}

}  // namespace

namespace {

// The structures file: one half matrix per resemblance (each opens with the
// line "0\t"), in the order the search computes them, and its closing lines.
int HalfMatrices(const std::string& text) {
  int n = 0;
  for (const std::string& l : Lines(text)) n += l == "0\t";
  return n;
}

// Forward writes DE plus its 6 candidates, 7 in all. Backward writes the all-traits reference plus
// 5 candidates, 6 in all. The exhaustive search writes DE plus 7 subsets, 8 in all. For the
// clustered CSTs, every evaluation line (one per number of groups) adds a matrix, so the count is
// taken from the result file.
TEST(StructuresFile, OneBlockPerResemblanceThenTheClosingLines) {
  struct Row {
    const char* name;
    OrderSearchKind kind;
    int criterion;
    int blocks;  // -1: one per candidate line of the result file, plus DE
    const char* closing;
  };
  const Row rows[] = {
      // DE, then the 3 + 2 + 1 candidates.
      {"forward", OrderSearchKind::kStepwise, 1, 7,
       "The arrays are upper half 4 x 4 community matrices\n1st array: resemblance for environmental structure.\n"
       "The following 6 arrays are distances for vegetational structure at each iteration.\n"},
      // The reference (all traits), then the 3 + 2 candidates.
      {"backward", OrderSearchKind::kStepwise, 5, 6,
       "The arrays are upper half 4 x 4 community matrices\nThe 6 arrays refer to resemblances at level 1 and then "
       "at each iteration.\n"},
      {"every subset", OrderSearchKind::kAll, 1, 8,
       "The arrays are upper half 4 x 4 community matrices\n1st array: resemblance for environmental structure.\n"
       "The following 7 arrays are distances for vegetational structure at each iteration.\n"},
      {"clustered CSTs", OrderSearchKind::kClusterCSTs, 1, -1,
       "1st array: resemblance for environmental structure.\nThe following 6 sets of 2 arrays at each iteration are: "
       "First, a matrix with 4 communities x increasing number of CST groups.\nSecond, the upper half 4 x 4 community "
       "resemblance matrix.\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    test_common::TempFolder folder;
    FixtureC c;
    c.settings.saveStructures = true;
    c.settings.maxTypes = 3;
    c.settings.typeClusteringMethod = ClusteringMethod::kAverageUpgma;
    c.kind = r.kind;
    testing::internal::CaptureStdout();
    const OrderSearchOutcome o = c.Run(r.criterion);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(o.ran && o.structuresWritten);
    const std::string text = test_common::ReadWholeFile(c.settings.structuresFile);
    // DE of fixture C's E (by hand): sqrt 2, sqrt 10, 5, 2, sqrt 13, sqrt 5.
    if (r.criterion == 1) {
      // rfind with position 0 returns 0 only when the file begins with this text: DE's rows 2, 3
      // and 4 are sqrt 2, then sqrt 10 and 2, then 5, sqrt 13 and sqrt 5.
      EXPECT_EQ(text.rfind("0\t\n1.41421\t0\t\n3.16228\t2\t0\t\n5\t3.60555\t2.23607\t0\t\n", 0), 0u);
    }
    int blocks = r.blocks;
    if (blocks < 0) {
      blocks = 1;
      for (const std::string& l : Lines(test_common::ReadWholeFile(c.settings.resultFile)))
        blocks += l.find(" groups\t") != std::string::npos;
    }
    EXPECT_EQ(HalfMatrices(text), blocks);
    ASSERT_GE(text.size(), std::string(r.closing).size());
    // The closing lines must be exactly the tail of the file, with nothing written after them.
    EXPECT_EQ(text.substr(text.size() - std::string(r.closing).size()), r.closing);
  }
}

// Fixture C2: the OTUs of fixture C on three quantitative traits, so that
// each cut of the CSTs into 2 groups, below their number, is unique (R:
// tests/reference/traitrank_polythetic_cuts.R).
TEST(PolytheticOrdering, CutsBelowTheCstsAgreeWithR) {
  using Want = std::vector<std::pair<double, std::vector<std::string>>>;
  struct Row {
    OrderSearchKind kind;
    int criterion;
    Want want;
  };
  const Row rows[] = {
      {OrderSearchKind::kRedundancyPolythetic, 5,
       {{-0.721348, {"2 groups", "C", "A", "B"}},
        {-0.392652, {"2 groups", "B", "A", "C"}},
        {-0.392652, {"2 groups", "A", "B", "C"}},
        {-0.392652, {"2 groups", "C", "A"}},
        {1, {"2 groups", "A", "C"}}}},
      {OrderSearchKind::kClusterCSTs, 1,
       {{-0.435955, {"2 groups", "A"}},
        {-0.334251, {"2 groups", "B"}},
        {-0.47325, {"2 groups", "C"}},
        {0.730409, {"2 groups", "B", "A"}},
        {-0.47325, {"2 groups", "B", "C"}},
        {-0.435955, {"2 groups", "B", "A", "C"}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.criterion);
    test_common::TempFolder folder;
    FixtureC c;
    c.codes = {"000205", "010001", "040700", "090303", "110509", "061002"};
    c.types = {3, 3, 3};
    c.states = {6, 6, 6};
    // Each range is the spread of that trait's two-digit values in the codes above. For example, A
    // runs from 00 to 11, which gives 11.
    c.ranges = {11, 10, 9};
    c.kind = r.kind;
    // Redundancy fixed at 2 groups, with at most 2 types, gives every candidate a single
    // evaluation cut into 2 groups; this is why every expected line starts with "2 groups".
    c.settings.redundancyTypes = 2;
    c.settings.maxTypes = 2;
    c.settings.typeClusteringMethod = ClusteringMethod::kAverageUpgma;
    const OrderSearchOutcome o = c.Run(r.criterion);
    ASSERT_TRUE(o.ran);
    const std::vector<Line> ev = EvaluationLines(test_common::ReadWholeFile(c.settings.resultFile));
    ASSERT_EQ(ev.size(), r.want.size());
    for (std::size_t j = 0; j < r.want.size(); ++j) {
      EXPECT_NEAR(ev[j].value, r.want[j].first, 1e-6) << j;
      EXPECT_EQ(ev[j].labels, r.want[j].second) << j;
    }
  }
}

// The belonging matrix of a level is sized for its CSTs: a fixed number of
// groups for redundancy (every CST here) above the largest number of types
// examined, with fuzzy belonging, stays inside it (the sanitizers watch).
TEST(PolytheticOrdering, FuzzyBelongingWithMoreGroupsThanTheTypesExamined) {
  // maxTypes 2 sits below redundancyTypes 6. Fuzzy belonging at the redundancy level then needs a
  // matrix of all 6 CSTs, and the three step values must come out finite.
  for (OrderSearchKind kind : {OrderSearchKind::kClusterCSTs, OrderSearchKind::kRedundancyPolythetic}) {
    test_common::TempFolder folder;
    FixtureC c;
    c.kind = kind;
    c.settings.fuzzy = FuzzyMode::kBelonging;
    c.settings.maxTypes = 2;
    c.settings.redundancyTypes = 6;
    c.settings.typeClusteringMethod = ClusteringMethod::kAverageUpgma;
    const OrderSearchOutcome o = c.Run(5);
    ASSERT_TRUE(o.ran);
    const StepSummary s = ReadStepSummary(test_common::ReadWholeFile(c.settings.resultFile), 3);
    ASSERT_EQ(s.values.size(), 3u);
    for (double v : s.values) EXPECT_TRUE(std::isfinite(v));
  }
}

// E with a gap: the Euclidean distance over the variables both communities
// hold (by hand: community 2 has only its first variable, so 1, 2 and 3 to
// the others), no -999 taken as a value.
TEST(StructuresFile, EcosystemDistanceSkipsMissingValues) {
  test_common::TempFolder folder;
  FixtureC c;
  // -999 marks community 2's second variable as missing. Its distances then use only the first
  // variable: |2 - 1| = 1, |2 - 4| = 2 and |2 - 5| = 3, while every other distance keeps both
  // variables.
  c.E[1][1] = -999;
  c.settings.saveStructures = true;
  testing::internal::CaptureStdout();
  const OrderSearchOutcome o = c.Run(1);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(o.ran);
  EXPECT_EQ(test_common::ReadWholeFile(c.settings.structuresFile).rfind("0\t\n1\t0\t\n3.16228\t2\t0\t\n5\t3\t2.23607\t0\t\n", 0),
            0u);
}

}  // namespace

}  // namespace traitrank_character_ordering_test
