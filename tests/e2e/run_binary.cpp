/*
 * Runs the program under test inside one temporary folder per Session and collects what it
 * printed. Execute writes the script to a hidden .e2e subfolder, then forks a child that enters
 * the folder and takes stdin, stdout and stderr from files there. The child may drop the root
 * capabilities that override file permissions and cap its address space before it executes the
 * binary. The parent polls until the child exits, prints a marker or passes the deadline. Every
 * run is then checked for sanitizer reports, using the exit codes 86 and 87 set in the child's
 * environment.
 */
#include "e2e/run_binary.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cctype>
#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "common/temp_folder.hpp"

namespace e2e {
namespace fs = std::filesystem;

using test_common::ReadWholeFile;

Session::Session() : dir_(test_common::MakeTempFolder("veldra-e2e")) {}

// A failed test keeps its folder for inspection and prints its path; otherwise the folder is
// removed and any removal error is ignored.
Session::~Session() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info && info->result()->Failed()) {
    std::fprintf(stderr, "kept the folder of the failed test: %s\n", dir_.c_str());
    return;
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void Session::Write(const std::string& name, const std::string& content) const {
  test_common::WriteWholeFile(dir_ / name, content);
}

std::string Session::Read(const std::string& name) const { return ReadWholeFile(dir_ / name); }

bool Session::Exists(const std::string& name) const { return fs::exists(dir_ / name); }

namespace {

// Drops the capabilities that override file permissions, from this process
// and from what it may execute (bounding and inheritable sets).
bool DropPermissionOverride() {
  const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : caps) {
    // EINVAL is tolerated so that a capability this kernel does not know does not fail the whole
    // drop.
    if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno != EINVAL) return false;
    // cap / 32 picks the word of the two-word version 3 layout and cap % 32 the bit;
    // CAP_DAC_OVERRIDE (1), for example, is bit 1 of data[0].
    const unsigned bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    data[cap / 32].inheritable &= ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

RunResult Session::Run(const std::string& script, int timeoutSeconds, bool honourPermissions) const {
  return Execute(script, timeoutSeconds, honourPermissions, nullptr);
}

RunResult Session::RunUntil(const std::string& script, const std::string& printed, int timeoutSeconds) const {
  // This never honours permissions, so a run killed on a marker keeps root's overrides.
  RunResult r = Execute(script, timeoutSeconds, false, &printed);
  EXPECT_TRUE(r.killed) << "never printed: " << printed;
  return r;
}

RunResult Session::Execute(const std::string& script, int timeoutSeconds, bool honourPermissions,
                           const std::string* killWhenPrinted) const {
  // Files, not pipes: a pipe deadlocks once the output passes its buffer.
  const fs::path io = dir_ / ".e2e";
  fs::create_directories(io);
  test_common::WriteWholeFile(io / "stdin", script);
  pid_t pid = fork();
  if (pid == 0) {
    // Setup failures in the child exit with 127, the same code as a failed execl; 126 means the
    // capabilities could not be dropped and 125 means the address-space limit could not be set.
    if (chdir(dir_.c_str()) != 0) _exit(127);
    int in = open((io / "stdin").c_str(), O_RDONLY);
    int out = open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((io / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // This only matters for root, because only root holds the capabilities that ignore a read-only
    // mode such as 0444.
    if (honourPermissions && geteuid() == 0 && !DropPermissionOverride()) _exit(126);
    if (addressSpace_ > 0) {
      rlimit space{};
      getrlimit(RLIMIT_AS, &space);
      space.rlim_cur = static_cast<rlim_t>(addressSpace_);
      // A soft limit above a finite hard limit cannot be set, so this is reported as 125 before
      // setrlimit is tried.
      if (space.rlim_max != RLIM_INFINITY && space.rlim_max < space.rlim_cur) _exit(125);
      if (setrlimit(RLIMIT_AS, &space) != 0) _exit(125);
    }
    setenv("ASAN_OPTIONS", "exitcode=86:detect_leaks=1", 1);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:exitcode=87:print_stacktrace=1", 1);
    execl(VELDRA_BINARY, VELDRA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  RunResult r;
  r.dir = dir_;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    // WNOHANG lets the loop check the marker and the deadline every 5 ms between polls.
    pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    // The whole stdout file is read again on each poll, so a marker split across two writes is
    // still found.
    if (killWhenPrinted && ReadWholeFile(io / "stdout").find(*killWhenPrinted) != std::string::npos) {
      kill(pid, SIGKILL);
      // The killed child is reaped so it leaves no zombie.
      waitpid(pid, &wstatus, 0);
      r.killed = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The status is -1 when the run was killed, timed out or ended by a signal, so only a real exit
  // code reaches the sanitizer checks.
  r.status = (!r.timedOut && !r.killed && WIFEXITED(wstatus)) ? WEXITSTATUS(wstatus) : -1;
  r.out = ReadWholeFile(io / "stdout");
  r.err = ReadWholeFile(io / "stderr");
  EXPECT_FALSE(r.timedOut) << "veldra did not finish within " << timeoutSeconds << " s";
  EXPECT_NE(r.status, 86) << "AddressSanitizer report:\n" << r.err;
  EXPECT_NE(r.status, 87) << "UndefinedBehaviorSanitizer report:\n" << r.err;
  EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  return r;
}

std::string MaskTimes(const std::string& text) {
  // ctime's shape: "Www Mmm dd hh:mm:ss yyyy" (day padded with a blank).
  static const char* const shape = "Aaa Aaa #9 99:99:99 9999";
  const std::size_t n = std::char_traits<char>::length(shape);
  auto fits = [&](std::size_t at) {
    for (std::size_t k = 0; k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[at + k]);
      switch (shape[k]) {
        case 'A': if (!std::isupper(c)) return false; break;
        case 'a': if (!std::islower(c)) return false; break;
        case '9': if (!std::isdigit(c)) return false; break;
        // '#' accepts either the blank or the digit that ctime uses for the tens of the day.
        case '#': if (c != ' ' && !std::isdigit(c)) return false; break;
        default: if (c != static_cast<unsigned char>(shape[k])) return false;
      }
    }
    return true;
  };
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // The bound keeps fits inside the text. Each 24-character match becomes the 6 characters
    // "<time>" and the scan continues after it; otherwise one character is copied.
    if (i + n <= text.size() && fits(i)) {
      out += "<time>";
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace e2e
