// Peak memory of one run: the run goes to a child process (fork), whose
// largest resident set (wait4's ru_maxrss) is what it and the parent's pages
// it touched held at most. The parent must not have started threads (no
// worker pool of its own before the call): the child builds its own. The
// child's standard output goes to /dev/null.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace peak_memory_bench {

// Megabytes (2^20 bytes) at the child's peak; -1 when the child failed.
template <class Run>
double PeakMegabytes(Run&& run) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);  // the progress lines
    if (null >= 0) dup2(null, 1);
    run();
    std::fflush(nullptr);
    _exit(0);
  }
  if (child < 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

}  // namespace peak_memory_bench
