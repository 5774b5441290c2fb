// Runs the real veldra binary in a fresh temporary folder with a script of
// answers on standard input, and returns what it printed, its exit status and
// the folder (kept when the test fails, removed otherwise).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace e2e {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status; -1 when killed or crashed
  bool timedOut = false;
  bool killed = false;  // RunUntil: killed once the text was printed
  std::filesystem::path dir;
};

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // Places a fixture file in the folder.
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Runs the binary in the folder with `script` as standard input. Fails the
  // current test on a sanitizer report or a timeout. With
  // `honourPermissions` the binary runs without the capabilities that let
  // root pass by file permissions, so that a read-only file is read-only
  // whoever runs the tests.
  RunResult Run(const std::string& script, int timeoutSeconds = 60, bool honourPermissions = false) const;
  // Runs the binary as Run does and kills it (SIGKILL) as soon as its
  // standard output holds `printed`: a run cut short half-way. Fails the
  // current test when the text never comes.
  RunResult RunUntil(const std::string& script, const std::string& printed, int timeoutSeconds = 60) const;
  // The address-space limit (RLIMIT_AS, as `ulimit -v` sets it) of the runs
  // that follow, set in the binary's process alone; 0 (the default) leaves
  // the limit of the tests.
  void LimitAddressSpace(std::uint64_t bytes) { addressSpace_ = bytes; }

 private:
  RunResult Execute(const std::string& script, int timeoutSeconds, bool honourPermissions,
                    const std::string* killWhenPrinted) const;

  std::filesystem::path dir_;
  std::uint64_t addressSpace_ = 0;
};

// Replaces the date-and-time lines ("Mon Dec 14 06:13:57 2026") by a fixed mark.
std::string MaskTimes(const std::string& text);

}  // namespace e2e
