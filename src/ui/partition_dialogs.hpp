// The dialogs over the stored partitions of the session (globals.hpp, group
// 3): list, select, see, modify and create partitions of the communities
// and of the OTU types (PFTs), and the older dialog over the current PFT
// partition alone.
//
// Conventions: partitions are numbered from 1 on the screen and kept in
// 0-based slots; group numbers are 1-based; levels are 1-based. Each dialog
// writes counts and levels into the slot, then re-points the current views
// (session/partition_views.hpp), and saves the track when the partitions
// changed (a new current partition included).
#pragma once

// Community partitions. x leaves without saving unless another partition was
// selected; with 10 partitions no new one can be created. A change clears
// hasAOCScor and, when cohe is 3 or 7, hasRo, hasProbRo and cohe.
void IFGroupMembership();
// PFT partitions; each groups the types of one hierarchy level. The
// community partition is left as it is; a level without types prints
// "\nNo PFTs at hierarchical level %d.\n" and changes nothing.
void IFGroupCstMembershipNEW();
// The current PFT partition alone: shown (unless a macro is replayed, and
// when it has two groups or more), then redefined when the answer read from
// the standard input is y.
void IFGroupCstMembership();
