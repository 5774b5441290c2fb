// The questions analyses put mid-run: which resemblances, how many
// ordination components per level, which hierarchy level. Scripted answers;
// the listed options are exactly the accepted ones.
#include "groups/analysis_questions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scripted_dialog.hpp"

namespace groups_analysis_questions_test {

using test_common::Has;
using test_common::Script;

namespace {

// Each case feeds its scripted answers to SettingsVegOrdination and checks both the returned and
// the written selector, then which option lines were shown. An answer naming a hidden option is
// refused and the next line is read: "2\n1\n" ends at 1 when partial resemblances are not listed.
TEST(AnalysisQuestions, ResemblancesOfferedAreTheResemblancesAccepted) {
  using O = CommunityResemblanceOption;
  using F = FuzzyMode;
  using P = OtuPooling;
  struct Case {
    const char* what;
    ResemblanceUse use;
    std::string answers;
    int selector;
    std::vector<std::string> shown, hidden;
  };
  const std::string nominal = "   1  nominal resemblances \n";
  const std::string partial = "   2  partial resemblances \n";
  const std::string probabilities = "   3  probabilities of nominal resemblances\n";
  // The cases differ from "all three" in one or two fields of ResemblanceUse. The option they drop
  // is the one listed in `hidden`. A case with an empty script must settle without asking, as
  // "nothing to choose" does with selector 1.
  const Case cases[] = {
      {"all three", {O::kEuclidean, 1, 1, F::kCrisp, 3, P::kMonothetic, 1}, "3\n", 3,
       {"\nUse:\n", nominal, partial, probabilities}, {}},
      {"partial refused when not hierarchical", {O::kEuclidean, 1, 1, F::kCrisp, 3, P::kMonothetic, 0}, "2\n1\n", 1,
       {nominal, probabilities}, {partial}},
      {"probabilities refused without all pairs", {O::kEuclidean, 1, 0, F::kCrisp, 3, P::kMonothetic, 1}, "3\n2\n",
       2, {partial}, {probabilities}},
      {"fuzzy: nominal or probabilities", {O::kInformationMutual, 1, 1, F::kGlobal, 3, P::kMonothetic, 1}, "2\n3\n",
       3, {"Use:\n", nominal, probabilities}, {partial}},
      {"nothing to choose", {O::kInformationMutual, 0, 1, F::kPairwise, 3, P::kMonothetic, 1}, "", 1,
       {"\nNominal resemblances will be used."}, {"Use:"}},
  };
  for (const Case& c : cases) {
    int selector = 0;
    // The return value is checked inside the scripted run, because Script only hands back the
    // code, prompts and error text.
    const test_common::DialogRun r = Script(c.answers, [&] { EXPECT_EQ(SettingsVegOrdination(&selector, c.use), c.selector); });
    EXPECT_EQ(r.code, 0) << c.what << r.err;
    EXPECT_EQ(selector, c.selector) << c.what;
    for (const std::string& s : c.shown) EXPECT_TRUE(Has(r.prompts, s)) << c.what << ": " << s;
    for (const std::string& s : c.hidden) EXPECT_FALSE(Has(r.prompts, s)) << c.what << ": " << s;
  }
  // With a null selector and no answers, the call must still print its header. Only the start of
  // the prompts is compared.
  const test_common::DialogRun r = Script("", [] {
    SettingsVegOrdination(nullptr, {O::kCrossProductCentred, 1, 1, F::kPairwise, 1, P::kMonothetic, 0});
  });
  const std::string first = "Resemblance function available: option 4 and its probabilities\n";
  EXPECT_EQ(r.prompts.substr(0, first.size()), first);
}

TEST(AnalysisQuestions, ComponentsPerLevelZeroAccepted) {
  const int counts[] = {3, 2, 4};
  int components[] = {-1, -1, -1};
  // Level 1 (rank 3) takes 0. Level 2 (rank 2) refuses 5 and takes 2. Level 3 takes 1, giving {0,
  // 2, 1}.
  test_common::DialogRun r = Script("0\n5\n2\n1\n", [&] { SettingsCoherence(counts, components, 3, 1); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(std::vector<int>(components, components + 3), (std::vector<int>{0, 2, 1}));
  EXPECT_TRUE(Has(r.prompts, "\nChoose number of ordination components to use in distances:\n"
                             "Level 1, rank=3, dimensions:Level 2, rank=2, dimensions:Level 3, rank=4, dimensions:"));
  EXPECT_TRUE(Has(r.err, "Accepted input: 0 to 2"));  // 5 is above the rank of level 2

  // With the last argument 0, only the first level is asked. The other entries keep their -1.
  int one[] = {-1, -1, -1};
  r = Script("3\n", [&] { SettingsCoherence(counts, one, 3, 0); });
  EXPECT_EQ(std::vector<int>(one, one + 3), (std::vector<int>{3, -1, -1}));
}

TEST(AnalysisQuestions, TheLevelIsAskedOnlyForAHierarchyOfPooledTypes) {
  struct Case {
    int nch, pool, hier;
    std::string answers;
    int level;
  };
  // Only the first case asks: "4" is refused and "2" is taken. The other three return level 1 with
  // no prompt.
  const Case cases[] = {{3, 1, 1, "4\n2\n", 2}, {1, 1, 1, "", 1}, {3, 2, 1, "", 1}, {3, 1, 0, "", 1}};
  for (const Case& c : cases) {
    int level = 0;
    const test_common::DialogRun r = Script(c.answers, [&] { EXPECT_EQ(SettingWhichLevel(&level, c.nch, c.pool, c.hier), c.level); });
    EXPECT_EQ(level, c.level);
    // The prompt appears exactly when the case scripts answers, so the empty-script cases also
    // prove that nothing was asked.
    EXPECT_EQ(Has(r.prompts, "Specify hierarchical level: "), !c.answers.empty());
  }
}

}  // namespace

}  // namespace groups_analysis_questions_test
