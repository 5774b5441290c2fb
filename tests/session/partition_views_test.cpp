// The current partitions follow the store: counts, views and the level of
// the PFT partition after the slot numbers or the slots change.
#include "session/partition_views.hpp"

#include <gtest/gtest.h>

#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"

namespace session_partition_views_test {

using namespace session_test;

namespace {

TEST(PartitionViews, TheCurrentSlotsAreNamedAfterEveryChange) {
  SessionFolder folder;
  nGroupsP = OwnedVector<int>(kPartitionSlots);
  groupRelP = OwnedMatrix<int>(kPartitionSlots, 4);
  grLabelP = MakeLabelSlots(kPartitionSlots, 4, kGroupLabelLength);
  nGroupsCstP = OwnedVector<int>(kPartitionSlots);
  groupCstP = OwnedMatrix<int>(kPartitionSlots, 5);
  grCstLabelP = MakeLabelSlots(kPartitionSlots, 5, kGroupLabelLength);
  whichLevelGrCstP = OwnedVector<int>(kPartitionSlots);
  nGroupsP[3] = 2;
  nGroupsCstP[1] = 4;
  whichLevelGrCstP[1] = 3;
  whichPart = 3;
  whichCstPart = 1;
  whichLevelGrCST = 2;
  PointCurrentPartitions();
  EXPECT_EQ(nGroups, 2);
  EXPECT_EQ(groupRel, groupRelP[3]);
  EXPECT_EQ(grLabel, grLabelP[3]);
  EXPECT_EQ(nCstGroups, 4);
  EXPECT_EQ(groupCst, groupCstP[1]);
  EXPECT_EQ(grCstLabel, grCstLabelP[1]);
  EXPECT_EQ(whichLevelGrCST, 3);

  whichCstPart = 2;  // a slot without a level keeps the session's level
  PointCurrentPartitions();
  EXPECT_EQ(nCstGroups, 0);
  EXPECT_EQ(whichLevelGrCST, 3);

  whichPart = 12;  // outside the store: slot 0
  PointCurrentPartitions();
  EXPECT_EQ(groupRel, groupRelP[0]);

  nGroupsP.reset();
  groupRelP.reset();
  grLabelP.reset();
  PointCurrentPartitions();
  EXPECT_EQ(nGroups, 0);
  EXPECT_EQ(groupRel, nullptr);
  EXPECT_EQ(grLabel, nullptr);
}

}  // namespace

}  // namespace session_partition_views_test
