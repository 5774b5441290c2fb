// A small session in memory for the settings and partition dialogs:
// 4 communities, 3 traits (hierarchy order 2 1 3), 2 environmental
// variables, 5 OTUs, two community partitions and one PFT partition.
// Labels are longer than three characters where the dialogs used to cut them.
#pragma once

#include "session/globals.hpp"
#include "session/partition_views.hpp"

namespace ui_test {

// Overwrites the session globals with one fixed session, so a test can call it again to reset what
// an earlier dialog changed. Counts are set first because every label block and array below is
// sized from them.
inline void SmallSession() {
  ncsm = 4;
  nch = 3;
  nenv = 2;
  tcst = 5;
  reLabel = MakeLabels(ncsm, kLabelLength);
  const char* communities[] = {"plotA", "plotB", "plotC", "plotD"};
  for (int c = 0; c < ncsm; ++c) SetLabel(reLabel, c, communities[c]);
  chLabel = MakeLabels(nch, kLabelLength);
  const char* traits[] = {"height", "leaf", "seed"};
  for (int t = 0; t < nch; ++t) SetLabel(chLabel, t, traits[t]);
  envLabel = MakeLabels(nenv, kLabelLength);
  SetLabel(envLabel, 0, "pH");
  SetLabel(envLabel, 1, "soil");
  // One hierarchy position per trait; rcst also gets one entry per trait, here 3, 2, 1.
  nchor = OwnedVector<int>(nch);
  nchor[0] = 2;
  nchor[1] = 1;
  nchor[2] = 3;
  rcst = OwnedVector<int>(nch);
  rcst[0] = 3;
  rcst[1] = 2;
  rcst[2] = 1;

  // Partition storage is sized for kPartitionSlots, though only nPart = 2 slots are filled.
  partLabel = MakeLabels(kPartitionSlots, kPartitionNameLength);
  nGroupsP = OwnedVector<int>(kPartitionSlots);
  groupRelP = OwnedMatrix<int>(kPartitionSlots, ncsm);
  grLabelP = MakeLabelSlots(kPartitionSlots, ncsm, kGroupLabelLength);
  relSelect = OwnedVector<int>(ncsm);
  nPart = 2;
  SetLabel(partLabel, 0, "wet/dry");
  SetLabel(partLabel, 1, "region");
  nGroupsP[0] = 2;
  SetLabel(grLabelP, 0, 0, "wet");
  SetLabel(grLabelP, 0, 1, "dry");
  // Group numbers start at 1: plotA is in group 1 ("wet") of partition 0 and in group 3 ("East")
  // of partition 1.
  const int rel0[] = {1, 2, 2, 1};
  nGroupsP[1] = 3;
  SetLabel(grLabelP, 1, 0, "N");
  SetLabel(grLabelP, 1, 1, "S");
  SetLabel(grLabelP, 1, 2, "East");
  const int rel1[] = {3, 1, 2, 3};
  for (int c = 0; c < ncsm; ++c) {
    groupRelP[0][c] = rel0[c];
    groupRelP[1][c] = rel1[c];
  }
  whichPart = 0;

  // The PFT partition is indexed by OTU (tcst = 5). Only OTUs 0 to 2 get groups here (1, 2, 2).
  partCstLabel = MakeLabels(kPartitionSlots, kPartitionNameLength);
  nGroupsCstP = OwnedVector<int>(kPartitionSlots);
  groupCstP = OwnedMatrix<int>(kPartitionSlots, tcst);
  grCstLabelP = MakeLabelSlots(kPartitionSlots, tcst, kGroupLabelLength);
  whichLevelGrCstP = OwnedVector<int>(kPartitionSlots);
  nPartCst = 1;
  SetLabel(partCstLabel, 0, "size");
  nGroupsCstP[0] = 2;
  SetLabel(grCstLabelP, 0, 0, "big");
  SetLabel(grCstLabelP, 0, 1, "tall");
  whichLevelGrCstP[0] = 1;
  groupCstP[0][0] = 1;
  groupCstP[0][1] = 2;
  groupCstP[0][2] = 2;
  whichCstPart = 0;
  // Called last, once all partition arrays and whichPart / whichCstPart hold their final values.
  PointCurrentPartitions();

  optmain1 = 'V';
  poolCSTopt = 1;
  isHierarchical = 1;
  fuzzy = 0;
  hasNRese = 1;
  rese_opt = 6;
}

}  // namespace ui_test
