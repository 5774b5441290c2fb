// The session track file (whichTrack, the session name + "Trk.txt"): which
// formatted-data file the session uses and, once an analysis has run, its
// lasting options, result-file names and flags, and stored partitions.
//
// Short form: the formatted-data file name and the stamp "07Jul17". Full
// form: then 17 result-file names, 26 integers, the per-trait rows (nchor,
// rcst, nGrPoly), fuzzy and fuzziness, 9 integers, the community partitions,
// the partitions of types (PFT partitions), relSelect and the last options.
// Values are white-space separated; only their order matters.
//
// Conventions: partition slots are 0-based (whichPart, whichCstPart);
// group memberships and hierarchy levels are 1-based. A track file belongs
// to the data set it was written with: its per-trait rows hold nch values and
// its per-community rows ncsm values.
//
// Every value read is checked against the loaded data set before it sizes or
// indexes anything: at most 10 partitions of each kind and slots 0..9; group
// counts within the objects; memberships within their group count; levels
// 1..nch; nchor 1..nch; rcst and nGrPoly 0..tcst; type-partition group
// counts within the types of their level; flags 0 or 1; each option 0 or a
// value its option-text table can print; names within their limits. A
// violation is recovery code 2 after "\nfile %s " with the track file's name.
#pragma once

// Writes whichTrack (prefix volumeName): the short form when form is 0, the
// full form otherwise. A file that cannot be created is code 4, a failed
// write code 3 (the old file stays whole).
void WriteTrack(char form);

// Reads whichTrack (prefix volumeName) back into the session state; expects
// the arrays of a loaded formatted-data file. A short-form file, or one with
// another stamp (after the compatibility message on stdout), changes nothing
// but whichFormda. Returns 1.
int ReadTrack();
