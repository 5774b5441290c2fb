// A session in a temporary folder for the dynamics analyses: labels, an
// environmental table, the hierarchy-tables file, and what the analysis
// committed. Reports are compared with the date line masked.
#pragma once

#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "common/temp_folder.hpp"
#include "dynamics/dynamics_session.hpp"

namespace dynamics_test {

// Lines in the ctime layout ("Wed Jun 30 21:49:08 1993") become "<date>".
inline std::string MaskDate(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const bool date = line.size() == 24 && line[3] == ' ' && line[7] == ' ' && line[10] == ' ' && line[13] == ':' &&
                      line[16] == ':' && line[19] == ' ';
    out += date ? "<date>" : line;
    if (end < text.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

struct Fixture {
  test_common::TempFolder folder;
  OwnedMatrix<float> env;
  DynamicsSession session;
  std::vector<DynamicsOutcome> committed;

  // n communities with one environmental variable "T" holding `times`.
  explicit Fixture(const std::vector<float>& times) : env(static_cast<int>(times.size()), 2) {
    const int n = static_cast<int>(times.size());
    for (int i = 0; i < n; ++i) {
      env[i][0] = times[i];
      env[i][1] = static_cast<float>(10 * i);
      session.communityLabels.push_back(std::string("c").append(std::to_string(i + 1)));
    }
    session.sessionName = "S";
    session.hierFile = "SHie.txt";
    session.ncsm = n;
    session.nenv = 2;
    session.env = env.get();
    session.envLabels = {"T", "Depth"};
    session.commit = [this](const DynamicsOutcome& o) { committed.push_back(o); };
  }
  std::string Read(const std::string& name) const { return test_common::ReadWholeFile(name); }
  void Write(const std::string& name, const std::string& text) const { test_common::WriteWholeFile(name, text); }
};

}  // namespace dynamics_test
