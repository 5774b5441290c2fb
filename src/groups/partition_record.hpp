// The partition of the session's objects read back from the cluster record
// file that a cluster analysis wrote (one line per fusion: level, count and
// the 1-based members, tab-separated). The console's GetPartition(n, g,
// partition, objectType) (ui/group_dialogs.hpp) names the file: whichReClus
// for the communities, whichCstClus for the PFTs.
//
// The record file is outside input: a count outside 0..n, a member outside
// 1..n, a read past the end or a value that does not match, and records that
// do not leave exactly the labels 1..g end at the recovery point with code 2
// after "\nfile %s " with the file name; a file that cannot be opened ends
// with code 4 after fopenck's message.
#pragma once

#include <string>

// partition (n labels) = the cut of the record file `recordFile` into g
// groups (1 <= g <= n, else std::invalid_argument before the file is opened).
void GetPartition(int n, int g, int* partition, const std::string& recordFile);
