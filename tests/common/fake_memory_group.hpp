// A memory group of the test's making that the memory question
// (WorkersInMemory) reads while the object lives: the process's own group
// "job.scope" in a fake hierarchy standing for /sys/fs/cgroup, its limit and
// (unless 0) what it uses in MB. Header only: this folder holds no test
// program of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "base/parallel_permutations.hpp"
#include "common/temp_folder.hpp"

namespace test_common {

class FakeMemoryGroup {
 public:
  FakeMemoryGroup(std::uint64_t limitMB, std::uint64_t usageMB)
      : group_(folder_.dir() / "cgroup" / "job.scope"), at_((folder_.dir() / "cgroup").string(), "0::/job.scope\n") {
    std::filesystem::create_directories(group_);
    Write("memory.max", limitMB);
    if (usageMB > 0) Write("memory.current", usageMB);
  }
  void Write(const char* file, std::uint64_t mb) const { std::ofstream(group_ / file) << (mb << 20) << "\n"; }

 private:
  TempFolder folder_;
  std::filesystem::path group_;
  MemoryGroupsAt at_;
};

}  // namespace test_common
