// The partition dialogs on a session in a temporary folder (the data set of
// current_full.txt: 3 traits, 4 communities, 5 OTUs; a track with two
// community partitions and two PFT partitions). After each script the store,
// the current views and the track file are checked: the track read back
// holds the store, or is byte-identical when nothing was to be saved.
#include "ui/partition_dialogs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scripted_dialog.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "session/track_file.hpp"
#include "ui/further_settings.hpp"

namespace ui_partition_dialogs_test {

using test_common::Count;
using test_common::DialogRun;
using test_common::Has;
using test_common::Script;

namespace {

// The partition store as plain values.
struct Store {
  // Counts and current indices copied from the globals. whichPart and whichCstPart count from 0,
  // so whichPart 1 is the partition the menu shows as "(2)". whichLevelGrCST counts from 1.
  int nPart, whichPart, nGroups, nPartCst, whichCstPart, nCstGroups, whichLevelGrCST;
  std::vector<std::string> names, cstNames;
  std::vector<std::vector<std::string>> labels, cstLabels;
  // Each community partition holds one member entry per community (ncsm of them). Each PFT
  // partition holds one entry per type at its own level.
  std::vector<std::vector<int>> members, cstMembers;
  std::vector<int> cstLevels;
  // The defaulted comparison checks every field, so comparing two snapshots catches a change
  // anywhere in the store.
  bool operator==(const Store&) const = default;
};

// Copies the store out of the global arrays into owned values. The snapshot then outlives Load,
// which replaces those arrays.
Store Take() {
  // The seven scalars fill the first seven fields in declaration order, and the seven vectors
  // start empty.
  Store s{nPart, whichPart, nGroups, nPartCst, whichCstPart, nCstGroups, whichLevelGrCST, {}, {}, {}, {}, {}, {}, {}};
  for (int p = 0; p < nPart; ++p) {
    s.names.emplace_back(partLabel[p]);
    s.labels.emplace_back();
    // Reads nGroupsP[p] labels, the count kept in the store, not the current view nGroups. This
    // lets a test see whether a dialog wrote its count back into the slot.
    for (int g = 0; g < nGroupsP[p]; ++g) s.labels.back().emplace_back(grLabelP[p][g]);
    s.members.emplace_back(groupRelP[p], groupRelP[p] + ncsm);
  }
  for (int p = 0; p < nPartCst; ++p) {
    s.cstNames.emplace_back(partCstLabel[p]);
    s.cstLabels.emplace_back();
    for (int g = 0; g < nGroupsCstP[p]; ++g) s.cstLabels.back().emplace_back(grCstLabelP[p][g]);
    s.cstLevels.push_back(whichLevelGrCstP[p]);
    // The member list length is the type count at the partition's own level, rcst[level - 1]. For
    // example, "leafy" at level 2 reads rcst[1] entries, and the fixture gives it "2 1". This
    // needs a level of at least 1 that rcst covers.
    s.cstMembers.emplace_back(groupCstP[p], groupCstP[p] + rcst[whichLevelGrCstP[p] - 1]);
  }
  return s;
}

class PartitionDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("fixFormda.txt", session_test::Fixture("current_full.txt"));
    // Two PFT partitions: "tall" (level 1, current) and "leafy" (level 2).
    folder_.Write("fixTrk.txt",
                  session_test::ReplaceOnce(session_test::Fixture("track_full.txt"),
                                            "0 0 \n2\n1\n0\ntall \n2 \nbig sml \n1 \n1 2 2 \n",
                                            "0 0 \n1\n2\n0\ntall leafy \n2 2 \nbig sml \nthin wide \n1 2 \n"
                                            "1 2 2 \n2 1 \n"));
    // After Load, the cluster flags are cleared and the track is rewritten by the program itself.
    // track_ therefore holds the file exactly as WriteTrack produces it, and the byte comparisons
    // in the tests are made against that.
    Load();
    hasReClus = 0;
    hasCstClus = 0;
    WriteTrack(1);
    track_ = folder_.Read("fixTrk.txt");
  }
  // Re-reads the formatted data and then the track from disk, replacing every global the store and
  // views use.
  void Load() {
    whichFormda = "fixFormda.txt";
    OpenFormda(1);
    whichTrack = "fixTrk.txt";
    ReadTrack();
  }
  // The track read back holds the store that the dialog left.
  void ExpectTrackHoldsTheStore() {
    // The snapshot is taken before Load overwrites the globals. The comparison after the reload
    // then shows that the saved track holds what the dialog left.
    const Store left = Take();
    EXPECT_NE(folder_.Read("fixTrk.txt"), track_) << "the track was not saved";
    Load();
    EXPECT_EQ(Take(), left);
  }
  session_test::SessionFolder folder_;
  std::string track_;
};

TEST_F(PartitionDialogs, TheLoadedStoreAndViews) {
  const Store s = Take();
  EXPECT_EQ(s.nPart, 2);
  EXPECT_EQ(s.whichPart, 1);
  EXPECT_EQ(s.nPartCst, 2);
  EXPECT_EQ(s.cstLevels, (std::vector<int>{1, 2}));
  // The views are pointers into store slots, not copies: groupRel aliases slot 1, the current
  // "region", and groupCst aliases slot 0.
  EXPECT_EQ(groupRel, groupRelP[1]);
  EXPECT_EQ(groupCst, groupCstP[0]);
}

TEST_F(PartitionDialogs, CreateACommunityPartitionWithALongName) {
  // 25 characters: 20 are kept and the rest is not the next answer.
  const DialogRun r = Script("n\nabcdefghijklmnopqrstuvwxy\n2\n1\ny\n1 3\n", [] { IFGroupMembership(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "\nReleve partitions available (maximum allowed = 10):\n\t(1)  wet/dry\n\t(2)  region\n"
                             "Current partition: (2)  region\n\nOptions:\n   s  select another partition\n"
                             "   r  see this partition\n   m  modify this partition\n   n  create new\n"
                             "   x  keep unchanged and exit\nType option: "));
  ASSERT_EQ(nPart, 3);
  EXPECT_STREQ(partLabel[2], "abcdefghijklmnopqrst");
  EXPECT_EQ(whichPart, 2);
  EXPECT_EQ(nGroups, 2);
  EXPECT_EQ(groupRel, groupRelP[2]);
  // One entry per community in the fixture's four communities.
  EXPECT_EQ(std::vector<int>(groupRel, groupRel + 4), (std::vector<int>{1, 2, 2, 2}));
  ExpectTrackHoldsTheStore();
}

TEST_F(PartitionDialogs, SeeSelectAndLeave) {
  // r shows the current partition; x after s saves the newly selected one.
  DialogRun r = Script("r\ns\n1\nx\n", [] { IFGroupMembership(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "\nCurrent partition: (2)  region\nCommunities: \tplotA\tplotB\tplotC\tplotD\t"
                             "\n  Group: \tE\tN\tS\tE\t\n"));
  EXPECT_EQ(whichPart, 0);
  EXPECT_EQ(nGroups, 2);
  EXPECT_EQ(grLabel, grLabelP[0]);
  ExpectTrackHoldsTheStore();
  // Still 0 after the reload, so the selection itself was written to the track.
  EXPECT_EQ(whichPart, 0);
}

TEST_F(PartitionDialogs, LeavingUnchangedSavesNothing) {
  const Store before = Take();
  for (const char* answers : {"x\n", "s\n2\nx\n"}) {  // selecting the current partition again
    // Set before each run to show that leaving without a change keeps results that depend on the
    // groups.
    hasAOCScor = 1;
    const DialogRun r = Script(answers, [] { IFGroupMembership(); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(folder_.Read("fixTrk.txt"), track_) << answers;
    EXPECT_EQ(Take(), before) << answers;
    EXPECT_EQ(hasAOCScor, 1);
  }
}

TEST_F(PartitionDialogs, ModifyWritesTheCountIntoTheStoreAndClearsGroupResults) {
  cohe = 3;
  hasRo = hasProbRo = hasAOCScor = 1;
  const DialogRun r = Script("m\n2\n1\ny\n1 3\n", [] { IFGroupMembership(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(nGroupsP[1], 2);
  EXPECT_EQ(nGroups, 2);
  // Modifying sets a new group count of 2. The second label is taken from the answers given, here
  // "2".
  EXPECT_STREQ(grLabel[1], "2");
  EXPECT_EQ(cohe, 0);
  EXPECT_EQ(hasRo, 0);
  EXPECT_EQ(hasProbRo, 0);
  EXPECT_EQ(hasAOCScor, 0);
  ExpectTrackHoldsTheStore();
  EXPECT_EQ(nGroups, 2);

  cohe = 1;  // a function without community groups keeps its results
  hasRo = 1;
  // The return code of this second run is not checked. Only the kept results matter here.
  Script("m\n2\n1\ny\n2 2\n", [] { IFGroupMembership(); });
  EXPECT_EQ(cohe, 1);
  EXPECT_EQ(hasRo, 1);
}

TEST_F(PartitionDialogs, TenPartitionsOfferNoNewOne) {
  // Ten is the maximum, so "n" is not an offered option. It is refused and the menu asks again,
  // which makes exactly two "Type option: " prompts before x.
  nPart = 10;
  const DialogRun r = Script("n\nx\n", [] { IFGroupMembership(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(Has(r.prompts, "   n  create new\n"));
  EXPECT_EQ(Count(r.prompts, "Type option: "), 2);
  EXPECT_EQ(folder_.Read("fixTrk.txt"), track_);
}

TEST_F(PartitionDialogs, TheFirstPartitionIsCreatedAtOnce) {
  // With no partition, the dialog skips the menu and asks for a name at once. The rfind at
  // position 0 checks that the prompts begin with that text.
  nPart = 0;
  whichPart = 0;
  const DialogRun r = Script("first\n2\n2\nk\nlow high\ny\ny\n1 3\n", [] { IFGroupMembership(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.prompts.rfind("\nThere is no communities partition specified\nEnter name for new partition: ", 0), 0u);
  EXPECT_EQ(nPart, 1);
  EXPECT_STREQ(grLabel[1], "high");
  ExpectTrackHoldsTheStore();
}

TEST_F(PartitionDialogs, SelectingAPftPartitionLeavesTheCommunityPartition) {
  // Saved so the test can check that choosing a PFT partition leaves the community view pointing
  // where it did.
  const int* communities = groupRel;
  const DialogRun r = Script("s\n2\nr\nx\n", [] { IFGroupCstMembershipNEW(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "\nPFT partitions available (maximum allowed = 10):\n\t(1)  tall\n\t(2)  leafy\n"
                             "Current partition: (1)  tall\nHierarchical level: 1\nOptions:\n"));
  EXPECT_TRUE(Has(r.prompts, "Current partition: (2)  leafy\nHierarchical level: 2   PFTs: \t1\t2\t\n  Group: \t"
                             "wide\tthin\t\n"));
  EXPECT_EQ(whichCstPart, 1);
  EXPECT_EQ(groupCst, groupCstP[1]);
  EXPECT_EQ(nCstGroups, 2);
  EXPECT_EQ(whichLevelGrCST, 2);
  EXPECT_EQ(groupRel, communities);
  EXPECT_EQ(whichPart, 1);
  ExpectTrackHoldsTheStore();
}

TEST_F(PartitionDialogs, SelectingTheMiddleOfThreePftPartitions) {
  // A third PFT partition "short" (level 1): choosing 2 of 3 takes "leafy",
  // neither neighbour.
  folder_.Write("fixTrk.txt", session_test::ReplaceOnce(track_, "1\n2\n0\ntall leafy \n2 2 \nbig sml \nthin wide \n1 2 \n"
                                                                "1 2 2 \n2 1 \n",
                                                         "1\n3\n0\ntall leafy short \n2 2 2 \nbig sml \nthin wide \n"
                                                         "hi lo \n1 2 1 \n1 2 2 \n2 1 \n2 1 1 \n"));
  Load();
  ASSERT_EQ(nPartCst, 3);
  const DialogRun r = Script("s\n2\nr\nx\n", [] { IFGroupCstMembershipNEW(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "\t(1)  tall\n\t(2)  leafy\n\t(3)  short\n"));
  EXPECT_TRUE(Has(r.prompts, "Current partition: (2)  leafy\nHierarchical level: 2   PFTs: \t1\t2\t\n  Group: \t"
                             "wide\tthin\t\n"));
  EXPECT_EQ(whichCstPart, 1);
  EXPECT_EQ(groupCst, groupCstP[1]);
  EXPECT_EQ(nCstGroups, 2);
  EXPECT_EQ(whichLevelGrCST, 2);
  // The third slot's labels survive, so selecting slot 2 did not shift or overwrite its neighbour.
  EXPECT_STREQ(grCstLabelP[2][0], "hi");
  ExpectTrackHoldsTheStore();
}

TEST_F(PartitionDialogs, ANewPftPartitionAsksItsLevel) {
  // These two settings make the dialog ask for a hierarchical level. The answer 2 then sizes the
  // member list by rcst[1], which gives two types.
  poolCSTopt = 1;
  isHierarchical = 1;
  const DialogRun r = Script("n\nstem\n2\n2\n1\ny\n1 1\n", [] { IFGroupCstMembershipNEW(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "Enter name for new PFT partition: "));
  EXPECT_TRUE(Has(r.prompts, "Specify hierarchical level: "));
  ASSERT_EQ(nPartCst, 3);
  EXPECT_EQ(whichCstPart, 2);
  EXPECT_EQ(whichLevelGrCstP[2], 2);
  EXPECT_EQ(whichLevelGrCST, 2);
  EXPECT_EQ(nCstGroups, 2);
  EXPECT_EQ(std::vector<int>(groupCst, groupCst + 2), (std::vector<int>{1, 2}));
  ExpectTrackHoldsTheStore();
}

TEST_F(PartitionDialogs, ALevelWithoutTypesChangesNothing) {
  poolCSTopt = 1;
  isHierarchical = 1;
  // With rcst[2] at 0, both the new and the modify path stop at the level prompt. They set no
  // groups, name no slot and write no track.
  rcst[2] = 0;  // no types at level 3 before a functional analysis
  const Store before = Take();
  for (const char* answers : {"n\nstem\n3\n", "m\n3\n"}) {
    const DialogRun r = Script(answers, [] { IFGroupCstMembershipNEW(); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.prompts, "\nNo PFTs at hierarchical level 3.\n")) << answers;
    EXPECT_FALSE(Has(r.prompts, "SET GROUP PARTITION")) << answers;
    EXPECT_EQ(Take(), before) << answers;
    EXPECT_STREQ(partCstLabel[2], "") << answers;
    EXPECT_EQ(folder_.Read("fixTrk.txt"), track_) << answers;
  }
}

TEST_F(PartitionDialogs, TheSinglePftPartitionDialog) {
  // Shown, then left unchanged.
  DialogRun r = Script("n\n", [] { IFGroupCstMembership(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "Hierarchical level: 1\n PFTs: \t1\t2\t3\t\nGroup: \tbig\tsml\tsml\t\nModify? y/n "));
  EXPECT_EQ(folder_.Read("fixTrk.txt"), track_);

  // Redefined at level 2: the count, the level and the views follow the slot.
  poolCSTopt = 1;
  isHierarchical = 1;
  hasAOCScor = 1;
  // The redefinition goes into slot 0. The level and count are written to the slot, the views
  // follow it, and the AOC results flag is cleared.
  r = Script("y\n2\n2\n1\ny\n1 1\n", [] { IFGroupCstMembership(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(whichLevelGrCstP[0], 2);
  EXPECT_EQ(whichLevelGrCST, 2);
  EXPECT_EQ(nGroupsCstP[0], 2);
  EXPECT_EQ(nCstGroups, 2);
  EXPECT_EQ(hasAOCScor, 0);
  ExpectTrackHoldsTheStore();
}

TEST_F(PartitionDialogs, TheTableSettingsRunBothDialogs) {
  nSpp = 0;
  // One "x" answers the community partition dialog and the other answers the PFT partition dialog,
  // which run in that order.
  const DialogRun r = Script("x\nx\n", [] { SettingsTable(); });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "Releve partitions available"));
  EXPECT_TRUE(Has(r.prompts, "PFT partitions available"));
  EXPECT_EQ(printSpp, 'n');
}

}  // namespace

}  // namespace ui_partition_dialogs_test
