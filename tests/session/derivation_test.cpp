// Deriving a data set from another session's data by a plan: the cut, the
// trim, pooling by groups, change within units in both orders, split moving
// windows, and the plans refused. Expected values: tests/reference/derive_reference.py
// on tests/fixtures/derive/srcFormda.txt.
#include "session/derivation.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/temp_folder.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"

namespace session_derivation_test {

namespace {

using session_test::RunExpectingRecovery;
using session_test::SessionFolder;

// Marker for a missing cell, so the expected rows below can show -999 where a derived cell has no
// value.
constexpr float M = -999.0f;
using Rows = std::vector<std::vector<float>>;

// Reads the source fixture from the source tree, not from the test folder, so every test derives
// from the same bytes.
std::string Source() {
  return test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/fixtures/derive/srcFormda.txt");
}

class Derivation : public testing::Test {
 protected:
  // Each test starts with the source written into the session folder and fully loaded (mode 1) as
  // the current data set, so ApplyDerivation has something to derive from.
  Derivation() {
    folder_.Write("srcFormda.txt", Source());
    SetSessionName("new");
    whichFormda = "srcFormda.txt";
    OpenFormda(1);
  }
  // Starts from the plan that keeps every trait, OTU, community and variable; tests then change
  // only the fields they exercise.
  DerivationPlan Plan() {
    DerivationPlan p = KeepAllPlan();
    p.sourceFormda = "srcFormda.txt";
    p.targetFormda = "newFormda.txt";
    return p;
  }
  // A plan joining the six communities into three groups or units.
  DerivationPlan Grouped(CommunityChange option, std::vector<int> groupOf) {
    DerivationPlan p = Plan();
    p.option = option;
    // groupOf gives each of the six source communities its group or unit number, counted from 1,
    // and the three labels name the resulting communities.
    p.nGroups = 3;
    p.groupOf = std::move(groupOf);
    p.groupLabels = {"x", "y", "z"};
    return p;
  }
  // Applies the plan, then loads the written file afresh.
  std::string ApplyAndReload(const DerivationPlan& p) {
    // A return code of 0 means the derivation finished without a recovery. The derived file then
    // becomes the current one, and reopening it makes the checks see what was written to disk
    // rather than what stayed in memory.
    const auto r = RunExpectingRecovery([&] { ApplyDerivation(p); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(whichFormda, "newFormda.txt");
    OpenFormda(1);
    return r.out;
  }
  // Compares cadat (OTU rows, community columns) within 1e-5, because pooled means such as 7/3 are
  // stored as 2.333333 and are not exact. A failed ASSERT returns only from this helper.
  static void ExpectW(const Rows& w) {
    ASSERT_EQ(tcst, static_cast<int>(w.size()));
    for (int i = 0; i < tcst; ++i) {
      ASSERT_EQ(ncsm, static_cast<int>(w[i].size()));
      for (int c = 0; c < ncsm; ++c) EXPECT_NEAR(cadat[i][c], w[i][c], 1e-5) << i << "," << c;
    }
  }
  // Expected values come one row per variable, but env is indexed [community][variable], so the
  // comparison transposes.
  static void ExpectE(const Rows& byVariable) {
    ASSERT_EQ(nenv, static_cast<int>(byVariable.size()));
    for (int k = 0; k < nenv; ++k)
      for (int c = 0; c < ncsm; ++c) EXPECT_NEAR(env[c][k], byVariable[k][c], 1e-5) << k << "," << c;
  }
  SessionFolder folder_;
};

TEST_F(Derivation, KeepingEverythingCopiesTheDataNamingTheSource) {
  const std::string before = folder_.Read("srcFormda.txt");
  ApplyAndReload(Plan());
  const std::string written = folder_.Read("newFormda.txt");
  // The first line of the written file names the source, followed by a blank.
  EXPECT_EQ(written.substr(0, written.find('\n')), "srcFormda.txt ");
  // Each side is cut after its first line and before its last line, so only the body of the data
  // must match the source.
  EXPECT_EQ(session_test::WithoutLastLine(written).substr(written.find('\n')),
            session_test::WithoutLastLine(before).substr(before.find('\n')));
  // Deriving leaves the source file untouched.
  EXPECT_EQ(folder_.Read("srcFormda.txt"), before);
}

TEST_F(Derivation, PoolingByGroupsTakesMeansOfPresentCells) {
  // Group x takes communities 1, 3 and 6, y takes 2 and 5, and z takes only 4. A mean over the
  // present cells is -999 only where no member is present, as in the second row under z.
  ApplyAndReload(Grouped(CommunityChange::kPool, {1, 2, 1, 3, 2, 1}));
  ExpectW({{2.333333f, 3.5f, 1}, {2, 1, M}, {4, 0, 5}, {0, 0, 0}});
  ExpectE({{11.5f, 10.5f, 15}, {0.333333f, 0.5f, 1}});
  // Pooling turns the binary v2 into fractions such as 0.333333, so after the reload its type
  // reads as 3.
  EXPECT_EQ(envVarType[1], 3);
  EXPECT_STREQ(reLabel[0], "x");
  EXPECT_STREQ(reLabel[2], "z");
  // Each of the three groups is marked in species 2's row of the map.
  EXPECT_EQ(std::string(sppRelMap[1], 3), "111");
}

TEST_F(Derivation, ChangeInBothOrders) {
  struct Case {
    std::vector<int> units;
    Rows w, e;
  };
  // The first case pairs neighbouring communities (1-2, 3-4, 5-6). The second pairs 1-4, 2-5 and
  // 3-6. Each unit yields one community of change values.
  const Case cases[] = {
      {{1, 1, 2, 2, 3, 3},
       {{2, 1, 2}, {0, M, -2}, {M, M, 7}, {0, 0, 0}},
       {{2, M, 4}, {-1, 1, -1}}},
      {{1, 2, 3, 1, 2, 3},
       {{-1, -1, 5}, {M, 2, -6}, {4, M, M}, {0, 0, 0}},
       {{5, -3, M}, {0, 1, 0}}},
  };
  for (const Case& c : cases) {
    // The previous iteration left the derived file loaded, so the globals are reset and the source
    // is reopened before the next plan.
    InitGlobals();
    whichFormda = "srcFormda.txt";
    OpenFormda(1);
    ApplyAndReload(Grouped(CommunityChange::kChange, c.units));
    ExpectW(c.w);
    ExpectE(c.e);
    EXPECT_EQ(envVarType[1], 1);  // a binary change stays binary: -1, 0, 1
  }
}

TEST_F(Derivation, NominalChangeIsOneWhereTheCategoryChanged) {
  // With codes (1 0 0 1 1 0) and units 1-2, 3-4 and 5-6, the pairs (1,0), (0,1) and (1,0) all
  // differ, giving 1 1 1.
  envVarType[1] = 2;  // v2 read as nominal with codes (1 0 0 1 1 0)
  temEnvQual = 1;
  ApplyAndReload(Grouped(CommunityChange::kChange, {1, 1, 2, 2, 3, 3}));
  ExpectE({{2, M, 4}, {1, 1, 1}});
  EXPECT_EQ(envVarType[1], 1);
}

TEST_F(Derivation, SplitMovingWindowOfTwoCommunities) {
  DerivationPlan p = Plan();
  p.option = CommunityChange::kWindow;
  // A window of two communities over six gives 6 - 2 + 1 = 5 derived communities, matching the
  // five columns and the message below.
  p.windowHalf = 2;
  const std::string out = ApplyAndReload(p);
  ExpectW({{3, 2, 0.5f, 2, 4}, {0, 3, 6, 2, 1}, {1, M, 5, 2.5f, 3.5f}, {0, 0, 0, 0, 0}});
  ExpectE({{11, 12, 15, 12, 11}, {0.5f, 0, 0.5f, 1, 0.5f}});
  EXPECT_EQ(SMWSize, 2);
  EXPECT_STREQ(reLabel[4], "c5");
  EXPECT_NE(out.find("\nA formda file for this session, with 5 communities, has been created.\n"), std::string::npos);
  EXPECT_NE(out.find(" 5 previous communities in the series.\n"), std::string::npos);
}

TEST_F(Derivation, SelectionsKeepTheirOrderWithPhylogenyAndTraitGroups) {
  DerivationPlan p = Plan();
  // Indices are 0-based and are listed out of ascending order on purpose. Trait 2 comes first, so
  // label t3 leads, and the kept phylogeny distance between OTUs 2 and 0 appears at [0][1] and
  // [1][0].
  p.traits = {2, 0};
  p.otus = {2, 0};
  p.communities = {3, 1};
  p.variables = {1};
  ApplyAndReload(p);
  ASSERT_EQ(nch, 2);
  EXPECT_STREQ(chLabel[0], "t3");
  EXPECT_EQ(chtype[0], 2);
  EXPECT_EQ(onsta[0], 2);  // states over the kept OTUs only
  EXPECT_EQ(traitGroups[0], 2);
  EXPECT_EQ(traitGroups[1], 1);
  ExpectW({{5, M}, {1, 4}});
  EXPECT_DOUBLE_EQ(phylogenyRese[0][1], 0.6);
  EXPECT_DOUBLE_EQ(phylogenyRese[1][0], 0.6);
  EXPECT_EQ(optEnvVarType, 4);  // v2 alone: binary
}

TEST_F(Derivation, TrimDropsAbsentOTUsButNeverAll) {
  DerivationPlan p = Plan();
  // Trimming drops OTUs left with no presence in the kept communities: 3 OTUs and 2 species
  // remain.
  p.trim = true;
  ApplyAndReload(p);
  EXPECT_EQ(tcst, 3);
  EXPECT_EQ(nSpp, 2);

  InitGlobals();
  whichFormda = "srcFormda.txt";
  OpenFormda(1);
  DerivationPlan alone = Plan();
  // Only OTU 3 is kept and it is absent everywhere, so trimming would leave nothing. It is kept
  // untrimmed, and all six communities are reported empty.
  alone.otus = {3};
  alone.trim = true;
  const std::string out = ApplyAndReload(alone);
  EXPECT_EQ(tcst, 1);
  EXPECT_NE(out.find("\nNo OTU would remain: OTUs not trimmed.\n"), std::string::npos);
  EXPECT_NE(out.find("\nWarning!! There are 6 empty communities!!\nInspect file newFormda.txt\n"), std::string::npos);
}

TEST_F(Derivation, PlansThatCannotBeCarriedOutAreRefused) {
  // Each variant must throw std::invalid_argument. The final check shows that no refused plan
  // wrote a target file.
  const auto refused = [&](auto change) {
    DerivationPlan p = Plan();
    change(p);
    EXPECT_THROW(ApplyDerivation(p), std::invalid_argument);
  };
  // The first refusals cover a repeated OTU, trait index 3 when only indices 0 to 2 exist, and no
  // community kept.
  refused([](DerivationPlan& p) { p.otus = {0, 0}; });
  refused([](DerivationPlan& p) { p.traits = {3}; });
  refused([](DerivationPlan& p) { p.communities.clear(); });
  refused([](DerivationPlan& p) {
    p.option = CommunityChange::kPool;
    p.nGroups = 3;
    p.groupOf = {1, 1, 1, 2, 2, 2};  // group 3 empty
    p.groupLabels = {"a", "b", "c"};
  });
  // Change within units of three communities each is refused.
  refused([](DerivationPlan& p) {
    p.option = CommunityChange::kChange;
    p.nGroups = 2;
    p.groupOf = {1, 1, 1, 2, 2, 2};
    p.groupLabels = {"a", "b"};
  });
  // A half-width of 7 is refused with only six communities.
  refused([](DerivationPlan& p) {
    p.option = CommunityChange::kWindow;
    p.windowHalf = 7;
  });
  // Marking v2 nominal makes an otherwise accepted window plan refused.
  envVarType[1] = 2;
  refused([](DerivationPlan& p) {
    p.option = CommunityChange::kWindow;
    p.windowHalf = 2;
  });
  EXPECT_FALSE(std::filesystem::exists("newFormda.txt"));
}

}  // namespace

}  // namespace session_derivation_test
