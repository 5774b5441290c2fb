// The tree of an agglomerative clustering as Newick text. The n - 1 fusion
// records (fusion_records.hpp) are read in fusion order; the leaf order is the
// member list of the last record. Object k is labelled labels[k - 1]. Branch
// lengths are the records' branchLength1/branchLength2 (first or second
// subgroup of the record that first holds the leaf or group), rounded to
// single precision and written with "%g".
#pragma once

#include <string>
#include <vector>

#include "groups/fusion_records.hpp"

// Appends the tree to out, without the closing semicolon: ((a:x,b:y):z,c:w)
// with lengths, ((a,b),c) without. The third and fifth arguments are not
// read. Nothing is appended for n < 2 or when the last record lists no
// member. Refused with std::invalid_argument: fewer than n labels, and a
// record with a count outside 0..n or a member outside 1..n.
void NewickFormat(int n, const clusterReport* records, int, const std::vector<std::string>& labels, bool,
                  std::string& out, bool withLengths);
