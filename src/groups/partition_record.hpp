// The partition of the session's objects read back from the cluster record
// file that a cluster analysis wrote (one line per fusion: level, count and
// the 1-based members, tab-separated), named by the session globals
// whichReClus (communities) and whichCstClus (PFTs).
//
// The record file is outside input: a count outside 0..n, a member outside
// 1..n, a read past the end or a value that does not match, and records that
// do not leave exactly the labels 1..g end at the recovery point with code 2
// after "\nfile %s " with the file name; a file that cannot be opened ends
// with code 4 after fopenck's message.
#pragma once

// partition (n labels) = the cut of the record file into g groups (1 <= g <= n,
// else std::invalid_argument before the file is opened). objectType 'r' reads
// the communities' file, any other value the PFTs' file.
void GetPartition(int n, int g, int* partition, char objectType);
