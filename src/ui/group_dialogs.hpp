// The dialog that defines one partition of objects (communities or OTU
// types) into groups, and the question for a level of the trait hierarchy.
//
// Conventions: group numbers are 1-based; group labels are at most 4
// characters (kGroupLabelLength) in rows the caller provides, room for n
// labels; hierarchy levels are 1-based.
#pragma once

// Defines a partition of n objects: writes the group count g (1..n) through
// nGroupsOut, the group (1..g) of each object into memberships[0..n-1] and
// the labels into labels[0..g-1]. kind is "communities" (whichObj 'r') or
// anything else ("CSTs", whichObj 'c'). Typed labels must differ; a
// membership list that leaves a group empty, or counts outside 1..n or not
// adding up to n, are asked again. With a cluster record of the kind the
// partition may be cut from it (GetPartition). With n < 1 nothing is asked
// and the count is 0.
// The partition cut from the cluster record of the session's objects:
// objectType 'r' reads the communities' record (whichReClus), any other value
// the PFTs' record (whichCstClus).
void GetPartition(int n, int g, int* partition, char objectType);

void SettingAnyGroups(int n, int* nGroupsOut, int* memberships, char** labels, const char* kind);

// The level question of groups/analysis_questions.hpp on the session's
// nch, poolCSTopt and isHierarchical.
int SettingWhichLevel(int* level);
