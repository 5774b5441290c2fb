/*
 * Copies the counts, and points the views of the current community and PFT partitions at their
 * slots. Each read is guarded by the size of the store, so unallocated arrays yield 0 and null.
 */
#include "session/partition_views.hpp"

#include "session/globals.hpp"

namespace {

int Slot(int which) { return which >= 0 && which < kPartitionSlots ? which : 0; }

}  // namespace

void PointCurrentPartitions() {
  const int p = Slot(whichPart);
  nGroups = nGroupsP.size() > p ? nGroupsP[p] : 0;
  grLabel = grLabelP.extent1() > p ? grLabelP[p] : nullptr;
  groupRel = groupRelP.rows() > p ? groupRelP[p] : nullptr;

  const int c = Slot(whichCstPart);
  nCstGroups = nGroupsCstP.size() > c ? nGroupsCstP[c] : 0;
  grCstLabel = grCstLabelP.extent1() > c ? grCstLabelP[c] : nullptr;
  groupCst = groupCstP.rows() > c ? groupCstP[c] : nullptr;
  if (whichLevelGrCstP.size() > c && whichLevelGrCstP[c] >= 1) whichLevelGrCST = whichLevelGrCstP[c];
}
