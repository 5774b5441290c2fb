// Group numbers of the OTUs read from a file that the user names: the types
// of OTUs and the nesting groups of restricted permutations come this way.
//
// The file holds blank-separated whole numbers (any int, 0 and negative
// numbers included), exactly one per OTU. A token that is not a whole number
// ("1.5", "x3"), fewer numbers than OTUs, or more, is refused as a whole: the
// caller's array is changed only when the file is sound. The reader never
// closes the stream: its owner does, once.
#pragma once

#include <string>

#include "base/input_stream.hpp"

struct MembershipRead {
  enum Status { kOk, kTooFew, kTooMany, kNotWhole };
  Status status = kOk;
  int count = 0;      // numbers read before the problem (all of them when kOk)
  std::string token;  // the refused token (kNotWhole), cut to 40 characters
};

// Reads n numbers into values (n entries) when the file is sound.
MembershipRead ReadMembershipFile(InputStream& file, int n, int* values);

// Says on stderr, with the bell, what is wrong with the file `name`.
void ReportMembershipProblem(const MembershipRead& read, const std::string& name, int n);
