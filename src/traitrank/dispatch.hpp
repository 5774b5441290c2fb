// The ranking criteria by their code opt_struct: the suffix of each result
// file (after the session name) and the searches built so far, for the
// handler of the ranking menu. The result-file name is a std::string: a
// session name of 21 characters with the longest suffix (32 characters)
// gives 53.
#pragma once

#include <string>

// The suffix of criterion optStruct's result file; "" for the codes that have
// no search (2 to 8) and for codes outside 1..24.
const char* ChRankResultSuffix(int optStruct);
// sessionName + the suffix.
std::string ChRankResultFileName(const std::string& sessionName, int optStruct);
// Runs the search of criterion optStruct when it is one built here (1, 9 and
// 10) and returns true; returns false, running nothing, for the others.
bool ChRankRunSearch(int optStruct);
