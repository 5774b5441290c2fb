/*
 * Turns the status of a whole-number file read into a single message on stderr, with the bell,
 * naming the file.
 */
#include "ui/membership_file.hpp"

#include <cstdio>

#include "base/console.hpp"

void ReportMembershipProblem(const WholeNumbersRead& read, const std::string& name, int n) {
  Bell();
  switch (read.status) {
    case WholeNumbersRead::kTooFew:
      std::fprintf(stderr, "\nFile %s holds %d group numbers; %d OTUs need one each.\n", name.c_str(), read.count,
                   n);
      break;
    case WholeNumbersRead::kTooMany:
      std::fprintf(stderr, "\nFile %s holds more than %d group numbers; %d OTUs need one each.\n", name.c_str(), n,
                   n);
      break;
    case WholeNumbersRead::kNotWhole:
      // read.count is the number of values read before the bad token, so count + 1 is the 1-based
      // OTU it belonged to; a bad third token gives OTU 3.
      std::fprintf(stderr, "\nFile %s: \"%s\" is not a whole number (group of OTU %d).\n", name.c_str(),
                   read.token.c_str(), read.count + 1);
      break;
    case WholeNumbersRead::kOk: break;
  }
}
