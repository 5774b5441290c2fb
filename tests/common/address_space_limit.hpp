// The address-space limit of the death tests that run under `ulimit -v`:
// inside the child of a death test, the limit (soft and hard) is lowered to
// what the process has mapped now plus the room the test gives. Header only:
// this folder holds no test program of its own.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace test_common {

// Lowers RLIMIT_AS to the bytes mapped now (/proc/self/statm) plus `room`.
// False where the mapped size cannot be read or the limit cannot be set: the
// test has nothing to check there.
inline bool LimitAddressSpaceToMappedPlus(std::uint64_t room) {
  std::uint64_t mapped = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long long pages = 0;
    if (std::fscanf(f, "%llu", &pages) == 1) mapped = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
    std::fclose(f);
  }
  rlimit r{};
  r.rlim_cur = r.rlim_max = static_cast<rlim_t>(mapped + room);
  return mapped != 0 && setrlimit(RLIMIT_AS, &r) == 0;
}

}  // namespace test_common
