// Group numbers of the OTUs read from a file that the user names: the types
// of OTUs and the nesting groups of restricted permutations come this way,
// by the rule of every file of whole numbers (ReadWholeNumbers,
// base/console_input.hpp): exactly one whole number (any int) per OTU.
#pragma once

#include <string>

#include "base/console_input.hpp"

// Says on stderr, with the bell, what is wrong with the file `name`.
void ReportMembershipProblem(const WholeNumbersRead& read, const std::string& name, int n);
