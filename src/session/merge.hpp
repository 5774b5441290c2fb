// Merging the data of two sessions: the OTUs and communities of a second
// formatted-data file are added to the loaded (first) session's as a
// block-diagonal joint data set (B and E stacked, W and the species maps
// block-diagonal), checked, and written as this session's formatted data.
//
// Conventions: 0-based; the second session's OTUs, communities and species
// follow the first's. The second file is parsed apart from the session state
// and checked in file order; each count read from it is validated (code 2
// naming the file on a bad or impossible count or value). The session state
// changes only once the whole second data set has been read and accepted.
#pragma once

#include <string>

// On entry the first session is loaded (OpenFormda) and dataName holds its
// file's name. Reads volumeName + secondFile (code 4 when it does not open)
// and refuses, with a message on stdout and the result 0, when the traits
// (count, labels and their order, types), the cover-abundance code values,
// the ecosystem variables (count, kind and types, labels) differ, when exactly
// one session has species, or when a community label of the second session
// equals one of the first and has more than 9 characters (a shorter one gets
// "b" appended). dataName (and, once the ecosystem labels agree, envName)
// are extended by a blank and the second name (at most 319 characters) even
// then.
//
// On success the session state holds the merged data, species of equal names
// are merged, a trait "sp" is renumbered, CheckData(1) has run, and the
// result is written to sessionName + "Formda.txt" (whichFormda); returns 1.
// The merged session has no phylogeny (the two matrices do not cover each
// other's OTUs): when either session had one, stdout says so.
int MergeFormda(const std::string& secondFile);
