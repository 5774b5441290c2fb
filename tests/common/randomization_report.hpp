// The report of a randomization test with what changes from run to run
// masked: its fifth line (the date and time of the banner) and the elapsed
// time. Header only: this folder holds no test program of its own.
#pragma once

#include <sstream>
#include <string>

namespace test_common {

inline std::string MaskedRandomizationReport(const std::string& report) {
  std::istringstream in(report);
  std::string line, out;
  int n = 0;
  while (std::getline(in, line)) {
    if (++n == 5) line = "<time stamp>";
    if (line.rfind("Elapsed time: ", 0) == 0) line = "Elapsed time: <t>";
    out += line + "\n";
  }
  return out;
}

}  // namespace test_common
