// What the end-to-end tests of the workers share: VELDRA_THREADS for the
// runs of one scope, and a file's text with the lines of the clock masked.
// Header only.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "e2e/run_binary.hpp"

namespace e2e {

// VELDRA_THREADS for the runs of one scope (inherited by the binary).
class WorkersInEnvironment {
 public:
  explicit WorkersInEnvironment(int workers) : WorkersInEnvironment(std::to_string(workers)) {}
  explicit WorkersInEnvironment(const std::string& value) {
    if (const char* old = std::getenv("VELDRA_THREADS")) saved_ = old;
    setenv("VELDRA_THREADS", value.c_str(), 1);
  }
  ~WorkersInEnvironment() {
    if (saved_) setenv("VELDRA_THREADS", saved_->c_str(), 1);
    else unsetenv("VELDRA_THREADS");
  }
  WorkersInEnvironment(const WorkersInEnvironment&) = delete;
  WorkersInEnvironment& operator=(const WorkersInEnvironment&) = delete;

 private:
  std::optional<std::string> saved_;
};

// The date-and-time lines masked, and every line that tells an elapsed time.
inline std::string MaskedClock(const std::string& text) {
  const std::string timed = MaskTimes(text);
  std::string out;
  std::size_t from = 0;
  while (from < timed.size()) {
    std::size_t end = timed.find('\n', from);
    end = end == std::string::npos ? timed.size() : end + 1;
    const std::string line = timed.substr(from, end - from);
    out += line.find("lapsed time") != std::string::npos ? std::string("<elapsed time>\n") : line;
    from = end;
  }
  return out;
}

}  // namespace e2e
