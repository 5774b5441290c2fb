// The current partitions of the session: the plain values and views that
// name the current slot of the partition store (globals.hpp, group 3).
//
// nGroups, nCstGroups and whichLevelGrCST are copies, and grLabel,
// groupRel, grCstLabel and groupCst point into the slots: after a slot's
// count, level or arrays change, or whichPart / whichCstPart, call
// PointCurrentPartitions so that the current values follow the store.
#pragma once

// Current community partition = slot whichPart (nGroups, grLabel, groupRel);
// current PFT partition = slot whichCstPart (nCstGroups, grCstLabel,
// groupCst, and whichLevelGrCST when the slot has a level, i.e. >= 1; a slot
// without one keeps the level the session had). A slot number outside
// 0..9 names slot 0; arrays not allocated give count 0 and null views.
void PointCurrentPartitions();
