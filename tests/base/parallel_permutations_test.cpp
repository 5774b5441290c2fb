#include "base/parallel_permutations.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "common/address_space_limit.hpp"
#include "common/fake_memory_group.hpp"
#include "common/temp_folder.hpp"

namespace base_parallel_permutations_test {

namespace {

TEST(WorkerCount, FromTheVariableOrTheCores) {
  struct Case {
    const char* variable;
    unsigned cores;
    int expected;
  };
  const Case cases[] = {
      {nullptr, 8, 8}, {nullptr, 0, 1}, {nullptr, 1000, kMaxWorkers}, {"1", 8, 1},   {"5", 8, 5},
      {" 3 ", 8, 3},   {"16", 2, 16},   {"256", 8, 256},              {"257", 8, 8}, {"0", 8, 8},
      {"-2", 8, 8},    {"", 8, 8},      {"two", 8, 8},                {"3x", 8, 8},  {"99999999999999", 4, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WorkerCountFrom(c.variable, c.cores), c.expected)
        << (c.variable ? c.variable : "(unset)") << " with " << c.cores << " cores";
}

TEST(WorkersFor, NeverMoreThanTheArrangements) {
  EXPECT_EQ(WorkersFor(0, 8), 1);
  EXPECT_EQ(WorkersFor(3, 8), 3);
  EXPECT_EQ(WorkersFor(9998, 8), 8);
  EXPECT_EQ(WorkersFor(5, 1), 1);
}

// A stand-in for a permutation test: Draw takes the next number of a
// sequential stream (as the one generator gives lists), Evaluate works on it
// in the worker's own storage, Take appends the result (and, optionally, a
// trace line) in order. Everything a worker writes is its own storage or its
// slot's.
class StreamSteps : public OrderedSteps {
 public:
  StreamSteps(int workers, int slots, bool bound = false)
      : workers_(workers), bound_(bound), drawn_(slots), storage_(workers), results_(slots), by_(slots) {}
  bool Draw(std::int64_t index, int slot) override {
    EXPECT_EQ(index, draws_) << "drawn out of order";
    ++draws_;
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    drawn_[slot] = state_;
    return stopBefore_ < 0 || index < stopBefore_;
  }
  void Evaluate(int worker, int slot) override {
    auto failure = failAt_.find(drawn_[slot]);
    if (failure != failAt_.end()) throw RecoveryError(failure->second);
    std::uint64_t& work = storage_[worker];
    work = drawn_[slot];
    for (int i = 0; i < 500; ++i) work = work * 2862933555777941757ULL + 3037000493ULL;
    results_[slot] = work;
    by_[slot] = worker;
  }
  void Take(std::int64_t index, int slot) override {
    EXPECT_EQ(index, static_cast<std::int64_t>(taken_.size())) << "taken out of order";
    EXPECT_GE(by_[slot], 0);
    EXPECT_LT(by_[slot], workers_);
    if (bound_) {
      EXPECT_EQ(by_[slot], slot);
      EXPECT_EQ(storage_[by_[slot]], results_[slot]) << "the worker's storage still holds its arrangement";
    }
    taken_.push_back(results_[slot]);
    if (out_) out_->Printf("%lld %llu\n", static_cast<long long>(index), static_cast<unsigned long long>(results_[slot]));
  }
  // The value drawn for arrangement i of a run.
  static std::uint64_t DrawnValue(std::int64_t i) {
    std::uint64_t s = 1;
    for (std::int64_t k = 0; k <= i; ++k) s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s;
  }

  std::int64_t draws_ = 0;
  std::vector<std::uint64_t> taken_;
  std::int64_t stopBefore_ = -1;
  std::map<std::uint64_t, int> failAt_;  // drawn value -> recovery code
  SafeFileWriter* out_ = nullptr;

 private:
  int workers_;
  bool bound_;
  std::uint64_t state_ = 1;
  std::vector<std::uint64_t> drawn_, storage_, results_;
  std::vector<int> by_;
};

std::vector<std::uint64_t> SingleThread(std::int64_t count) {
  WorkerPool one(1);
  StreamSteps steps(1, 1);
  EXPECT_EQ(RunOrdered({count, 1, 1, false}, steps, one), count);
  return steps.taken_;
}

// The workers whose storage fits: shared + w x perWorker within the memory,
// never fewer than 1, never more than wanted; unknown sizes keep wanted.
TEST(WorkersThatFit, TheMostWorkersWhoseStorageFitsAndAlwaysOne) {
  constexpr std::uint64_t kMB = 1ULL << 20, kGB = 1ULL << 30;
  struct Case {
    int wanted;
    std::uint64_t memory, perWorker, shared;
    int expected;
  };
  const Case cases[] = {
      {8, 0, 100, 0, 8},                       // memory unknown
      {8, 1000, 0, 0, 8},                      // storage unknown
      {8, 1000, 100, 0, 8},                    // room to spare
      {8, 800, 100, 0, 8},                     // exactly full
      {8, 799, 100, 0, 7},                     // one byte short
      {8, 1000, 100, 500, 5},                  // the shared part first
      {8, 1000, 100, 950, 1},                  // not even one fits: one runs
      {8, 1000, 100, 1000, 1},                 // the shared part alone fills it
      {8, 1000, 100, 5000, 1},                 // more than the memory
      {8, 1000, 2000, 0, 1},                   // one worker larger than the memory
      {1, 10, 100, 0, 1},                      // one wanted
      {0, 1000, 1, 0, 1},                      // none wanted: one
      {64, 2 * kGB, 148 * kMB, 512 * kMB, 10}, // a 2 GB limit on 64 cores
      {256, 1ULL << 63, 1ULL << 62, 0, 2},     // sizes near the top of the range
  };
  for (const Case& c : cases)
    EXPECT_EQ(WorkersThatFit(c.wanted, c.memory, c.perWorker, c.shared), c.expected)
        << c.wanted << " wanted, " << c.memory << " memory, " << c.perWorker << " each, " << c.shared << " shared";
}

// The limit of the control group when it is a number below the physical
// memory; "max" and anything that is not a whole number leave the physical
// memory.
TEST(WorkersThatFit, MemoryIsThePhysicalOneOrTheControlGroupLimitWhenLower) {
  constexpr std::uint64_t kGB = 1ULL << 30;
  struct Case {
    std::uint64_t physical;
    const char* cgroup;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {24 * kGB, nullptr, 24 * kGB},
      {24 * kGB, "max\n", 24 * kGB},
      {24 * kGB, "2147483648\n", 2 * kGB},
      {kGB, "2147483648\n", kGB},
      {0, "2147483648", 2 * kGB},
      {0, "max", 0},
      {24 * kGB, "", 24 * kGB},
      {24 * kGB, "0\n", 24 * kGB},
      {24 * kGB, "12 34", 24 * kGB},
      {24 * kGB, "-5", 24 * kGB},
      {24 * kGB, "99999999999999999999999", 24 * kGB},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MemoryLimitFrom(c.physical, c.cgroup), c.expected) << (c.cgroup ? c.cgroup : "(none)");
  EXPECT_GT(AvailableMemory(), 0u);
}

// Every limit a process can meet: the lowest known of the physical memory,
// the cgroup v2 and v1 limits and the address space left under RLIMIT_AS
// (what is mapped already does not count again; none left is 1 byte, not
// "unknown").
TEST(WorkersThatFit, MemoryIsTheLowestOfEveryLimitTheProcessMeets) {
  constexpr std::uint64_t kGB = 1ULL << 30;
  struct Case {
    std::uint64_t physical;
    const char *v2, *v1;
    std::uint64_t addressSpace, used, expected;
  };
  const Case cases[] = {
      {24 * kGB, nullptr, nullptr, 0, 0, 24 * kGB},
      {24 * kGB, "max", "9223372036854771712\n", 0, 0, 24 * kGB},  // v1 "no limit" is a huge number
      {24 * kGB, nullptr, "2147483648\n", 0, 0, 2 * kGB},
      {24 * kGB, "4294967296", "2147483648", 0, 0, 2 * kGB},
      {24 * kGB, "2147483648", "4294967296", 0, 0, 2 * kGB},
      {24 * kGB, nullptr, "junk", 0, 0, 24 * kGB},
      {24 * kGB, nullptr, nullptr, 2 * kGB, kGB / 2, 3 * kGB / 2},  // ulimit -v: what is left
      {24 * kGB, "1073741824", nullptr, 2 * kGB, kGB / 2, kGB},
      {24 * kGB, nullptr, nullptr, 2 * kGB, 3 * kGB, 1},  // more mapped than the limit
      {0, nullptr, nullptr, 2 * kGB, 0, 2 * kGB},
      {0, nullptr, "1073741824", 0, 0, kGB},
      {0, nullptr, nullptr, 0, kGB, 0},
  };
  for (const Case& c : cases) {
    MemoryLimits limits;
    limits.physical = c.physical;
    limits.cgroupV2 = c.v2;
    limits.cgroupV1 = c.v1;
    limits.addressSpace = c.addressSpace;
    limits.addressSpaceUsed = c.used;
    EXPECT_EQ(MemoryLimitFrom(limits), c.expected)
        << c.physical << " " << (c.v2 ? c.v2 : "-") << " " << (c.v1 ? c.v1 : "-") << " " << c.addressSpace << " "
        << c.used;
  }
}

// Under an address-space limit (as `ulimit -v` sets) the process's available
// memory is at most what the limit leaves, and the pool takes fewer workers
// where each thread and its storage would not fit.
TEST(WorkersThatFitDeathTest, TheAddressSpaceLimitOfTheProcessCounts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr std::uint64_t kMB = 1ULL << 20;
        if (!test_common::LimitAddressSpaceToMappedPlus(1024 * kMB)) std::_Exit(0);  // nothing to check here
        const std::uint64_t available = AvailableMemory();
        // 300 MB each and 100 MB shared: 3 fit in the 1 GB left (3 x 300 +
        // 100), but 2 with the reservation of each pool thread beside them
        // (a stack of at most 260 MB and a 64 MB arena: 3 x 300 + 100 +
        // 2 x 72 MB is beyond it).
        const int workers = WorkersInMemory(8, 300 * kMB, 100 * kMB);
        std::_Exit(available <= 1024 * kMB && available > 900 * kMB && workers == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A run that asks after making its shared part and worker 0's storage: those
// bytes, mapped already, are not counted a second time.
TEST(WorkersThatFitDeathTest, StorageTheRunHoldsAlreadyCountsOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr std::uint64_t kMB = 1ULL << 20;
        if (!test_common::LimitAddressSpaceToMappedPlus(1024 * kMB)) std::_Exit(0);  // nothing to check here
        WorkerPool pool(8);
        // 100 MB shared and worker 0's 300 MB made: 624 MB left. As before
        // making them, 2 workers fit (see above); counting them again, 1.
        void* held = std::malloc(400 * kMB);
        const int once = WorkersInMemory(8, 300 * kMB, 100 * kMB, pool, 400 * kMB);
        const int twice = WorkersInMemory(8, 300 * kMB, 100 * kMB, pool);
        std::free(held);
        std::_Exit(held && once == 2 && twice == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The number of times `part` occurs in `text`.
int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The line that says fewer workers are used: at every call outside a
// WorkersLineOnce, at the first call only within one (nested ones too), and
// at every call again after it ends.
TEST(WorkersInMemory, TheLineIsSaidOnceWithinAWorkersLineOnce) {
  constexpr std::uint64_t kStorage = 1ULL << 60;  // a worker's storage that no memory holds
  const std::string line = "Using 1 of 8 workers: each needs ";
  const auto said = [&](const std::function<void()>& calls) {
    testing::internal::CaptureStdout();
    calls();
    return Occurrences(testing::internal::GetCapturedStdout(), line);
  };
  const auto twice = [&] {
    EXPECT_EQ(WorkersInMemory(8, kStorage, 0), 1);
    EXPECT_EQ(WorkersInMemory(8, kStorage, 0), 1);
  };
  EXPECT_EQ(said(twice), 2);
  EXPECT_EQ(said([&] {
              WorkersLineOnce once;
              twice();
              {
                WorkersLineOnce inner;
                twice();
              }
              twice();
            }),
            1);
  EXPECT_EQ(said([&] {
              {
                WorkersLineOnce once;
                twice();
              }
              WorkersLineOnce again;  // a new run says it again, once
              twice();
            }),
            2);
  EXPECT_EQ(said(twice), 2);
  EXPECT_EQ(said([&] {
              WorkersLineOnce once;
              EXPECT_EQ(WorkersInMemory(8, 0, 0), 8);  // no line where every worker is used
            }),
            0);
}

// Under an address-space limit the line names the reservation of each thread
// still to start where that, not the storage, limits the workers: 1 MB a
// worker and 200 MB left let 3 workers run beside 2 threads of at least
// 72 MB (8 MB or more of stack and a 64 MB arena), where the storage alone
// would let 8; 150 MB a worker lets one, and the line names no thread.
TEST(WorkersThatFitDeathTest, TheLineNamesTheThreadsWhereTheirReservationsLimitTheWorkers) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators reserve address space of their own";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr std::uint64_t kMB = 1ULL << 20;
        testing::internal::CaptureStdout();
        if (!test_common::LimitAddressSpaceToMappedPlus(200 * kMB)) std::_Exit(0);  // nothing to check here
        // 3 x 1 + 2 x 72 MB fit in the 200 MB left (less what the capture
        // maps), 4 x 1 + 3 x 72 do not.
        const int few = WorkersInMemory(8, kMB, 0);
        const bool small = ThreadAddressSpace() <= 90 * kMB ? few == 3 : few < 8;
        const bool large = WorkersInMemory(8, 150 * kMB, 0) == 1;
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string threads = ", each thread still to start reserves ";
        const std::size_t first = out.find("Using ");
        const std::size_t second = out.find("Using 1 of 8 workers: each needs 150 MB");
        const bool named = first != std::string::npos && second != std::string::npos &&
                           out.find(threads, first) < second && out.find(threads, second) == std::string::npos;
        std::_Exit(small && large && named ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Under an address-space limit: the workers whose storage and whose threads'
// reservations fit in what is left, the calling thread and the pool threads
// running already reserving nothing more.
TEST(WorkersThatFit, InTheAddressSpaceEachThreadStillToStartReservesItsShare) {
  constexpr std::uint64_t kMB = 1ULL << 20;
  struct Case {
    int wanted;
    std::uint64_t left, perWorker, shared, thread;
    int running, expected;
  };
  const Case cases[] = {
      {8, 1000 * kMB, 100 * kMB, 100 * kMB, 72 * kMB, 0, 5},   // 100 + 5 x 100 + 4 x 72 = 888; 6 would need 1060
      {8, 1000 * kMB, 100 * kMB, 100 * kMB, 0, 0, 8},          // no reservation: 9 would fit
      {8, 1000 * kMB, 100 * kMB, 100 * kMB, 72 * kMB, 3, 6},   // 3 running: 100 + 6 x 100 + 2 x 72 = 844
      {8, 1000 * kMB, 100 * kMB, 100 * kMB, 72 * kMB, 7, 8},   // all running: 900 <= 1000
      {8, 1000 * kMB, 100 * kMB, 100 * kMB, 72 * kMB, 20, 8},  // more running than wanted
      {8, 350 * kMB, 100 * kMB, 100 * kMB, 72 * kMB, 7, 2},    // running, but the storage of 3 is beyond
      {8, 100 * kMB, 100 * kMB, 100 * kMB, 72 * kMB, 0, 1},    // not even one fits: one runs
      {8, 1000 * kMB, 0, 100 * kMB, 72 * kMB, 0, 8},           // storage unknown
      {1, 1000 * kMB, 100 * kMB, 0, 72 * kMB, 0, 1},           // one wanted
      {4, ~0ULL, ~0ULL / 2, 0, ~0ULL / 2, 0, 1},               // sums near the top of the range
  };
  for (const Case& c : cases)
    EXPECT_EQ(WorkersInAddressSpace(c.wanted, c.left, c.perWorker, c.shared, c.thread, c.running), c.expected)
        << c.wanted << " wanted, " << c.left / kMB << " MB left, " << c.perWorker / kMB << " MB each, "
        << c.shared / kMB << " MB shared, " << c.thread / kMB << " MB a thread, " << c.running << " running";
}

// The limit of the process's own control group: a fake hierarchy in a
// temporary folder stands for /sys/fs/cgroup and a text for /proc/self/cgroup.
TEST(CgroupMemoryLimit, TheLowestLimitOfTheOwnGroupAndTheGroupsAboveIt) {
  test_common::TempFolder folder;
  const std::filesystem::path root = folder.dir() / "cgroup";
  const auto limit = [&](const std::string& group, const char* file, const std::string& text) {
    std::filesystem::create_directories(root / group);
    std::ofstream(root / group / file) << text;
  };
  // cgroup v2: a job below a slice below the root.
  limit("", "memory.max", "max\n");  // the root holds none in practice; "max" there
  limit("batch.slice", "memory.max", "4294967296\n");
  limit("batch.slice/job-7.scope", "memory.max", "max\n");
  limit("batch.slice/job-8.scope", "memory.max", "1073741824\n");
  limit("user.slice/user-1000.slice", "memory.max", "max\n");
  std::filesystem::create_directories(root / "nolimit.slice/inner");  // no file at all
  // cgroup v1: the memory controller under root/memory.
  limit("memory", "memory.limit_in_bytes", "9223372036854771712\n");  // v1's "no limit"
  limit("memory/slurm", "memory.limit_in_bytes", "2147483648\n");
  limit("memory/slurm/job_5", "memory.limit_in_bytes", "3221225472\n");
  limit("memory/slurm/job_6", "memory.limit_in_bytes", "1610612736\n");
  limit("memory/docker", "memory.limit_in_bytes", "junk\n");
  // What the groups use (read beside their limits, see the end).
  constexpr std::uint64_t kMB = 1ULL << 20;
  const auto bytes = [](std::uint64_t mb) { return std::to_string(mb * kMB) + "\n"; };
  limit("batch.slice", "memory.current", bytes(3072));
  limit("batch.slice/job-8.scope", "memory.current", bytes(900));
  limit("batch.slice/job-8.scope", "memory.stat", "anon 1\ninactive_file " + bytes(100) + "active_file 5\n");
  limit("batch.slice/job-9.scope", "memory.max", bytes(512));
  limit("batch.slice/job-9.scope", "memory.current", bytes(1));
  limit("batch.slice/job-10.scope", "memory.max", bytes(256));
  limit("batch.slice/job-10.scope", "memory.current", bytes(300));
  limit("job.scope", "memory.max", "700000000\n");
  limit("job.scope", "memory.current", bytes(450));
  limit("light.scope", "memory.max", "700000000\n");
  limit("light.scope", "memory.current", bytes(150));
  limit("memory/slurm", "memory.usage_in_bytes", bytes(1536));
  limit("memory/slurm/job_6", "memory.usage_in_bytes", bytes(1600));
  limit("memory/slurm/job_6", "memory.stat", "inactive_file " + bytes(900) + "total_inactive_file " + bytes(200));
  constexpr std::uint64_t kGB = 1ULL << 30, kV1None = 9223372036854771712ULL;
  struct Case {
    const char* self;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"0::/batch.slice/job-7.scope\n", 4 * kGB},      // "max" on the group: its parent's limit
      {"0::/batch.slice/job-8.scope\n", kGB},          // the group's own, below its parent's
      {"0::/batch.slice/job-8.scope/", kGB},            // a trailing slash, no newline
      {"0::/user.slice/user-1000.slice\n", 0},         // "max" all the way up
      {"0::/nolimit.slice/inner\n", 0},                // missing files
      {"0::/not/mounted/here\n", 0},                   // folders that do not exist
      {"0::/\n", 0},                                   // the root ("max")
      {"", 0},                                         // no text
      {"12:memory:/slurm/job_5\n", 2 * kGB},           // v1: the parent's is lower
      {"12:memory:/slurm/job_6\n", 3 * kGB / 2},       // v1: the group's own
      {"4:cpu,cpuacct:/slurm/job_6\n1:name=systemd:/slurm/job_6\n", 0},  // no memory controller
      {"7:cpuset:/x\n6:memory:/\n5:pids:/\n", kV1None},  // v1 root: its number, a huge one
      {"6:memory:/docker/abc123\n", kV1None},          // junk and missing files up to the root
      {"3:memory,cpu:/slurm/job_6\n", 3 * kGB / 2},    // memory among other controllers
      {"4:cpu,memory:/slurm/job_6\n", 3 * kGB / 2},    // memory after another controller
      {"4:memory,cpu:/slurm/job_5\n", 2 * kGB},        // memory before another, the parent's lower
      {"4:cpuset,memory,pids:/slurm/job_6\n", 3 * kGB / 2},  // memory between two others
      {"4:cpuset:/x\n", 0},                            // one controller and no memory line
      {"4:cpuset:/x\n5:cpu,memory:/slurm/job_5\n", 2 * kGB},  // memory on a later line
      {"4:cpu,name=memory:/slurm/job_6\n4:memoryx:/slurm/job_6\n", 0},  // names that are not the controller
      {"12:memory:/slurm/job_5\n0::/batch.slice/job-8.scope\n", kGB},  // hybrid: both count
      {"0::/batch.slice/../batch.slice/job-8.scope\n", 0},             // a path that climbs: ignored
      {"garbage\n0:/batch.slice\n", 0},                                // lines without three fields
  };
  for (const Case& c : cases)
    EXPECT_EQ(CgroupMemoryLimit(root.string(), c.self), c.expected) << c.self;
  // Through the lowest of the limits a process meets.
  MemoryLimits limits;
  limits.physical = 24 * kGB;
  limits.cgroup = CgroupMemoryLimit(root.string(), "0::/batch.slice/job-7.scope\n");
  EXPECT_EQ(MemoryLimitFrom(limits), 4 * kGB);
  limits.cgroupV2 = "2147483648";
  EXPECT_EQ(MemoryLimitFrom(limits), 2 * kGB);

  // The room under those limits beside what each group uses, the process
  // holding 100 MB: each group's limit less its usage less its inactive file
  // pages (v2 "inactive_file", v1 "total_inactive_file"), never less than
  // the process holds, the process's own bytes where no usage is read.
  constexpr std::uint64_t kResident = 100 * kMB;
  struct RoomCase {
    const char* self;
    std::uint64_t limit, room;
  };
  const RoomCase rooms[] = {
      {"0::/batch.slice/job-8.scope\n", kGB, 224 * kMB},        // 1024 - (900 - 100); the parent leaves 1024
      {"0::/batch.slice/job-7.scope\n", 4 * kGB, kGB},          // "max": the parent's 4096 - 3072
      {"0::/batch.slice/job-9.scope\n", 512 * kMB, 412 * kMB},  // uses 1 MB, but the process holds 100
      {"0::/batch.slice/job-10.scope\n", 256 * kMB, 1},         // used beyond its limit: 1 byte
      {"12:memory:/slurm/job_5\n", 2 * kGB, 512 * kMB},         // no usage: 3072 - 100; the parent 2048 - 1536
      {"12:memory:/slurm/job_6\n", 3 * kGB / 2, 136 * kMB},     // 1536 - (1600 - 200)
      {"0::/user.slice/user-1000.slice\n", 0, 0},               // no limit
      {"12:memory:/slurm/job_5\n0::/batch.slice/job-8.scope\n", kGB, 224 * kMB},  // hybrid: the least
  };
  for (const RoomCase& c : rooms) {
    const CgroupMemory memory = CgroupMemoryRoom(root.string(), c.self, kResident);
    EXPECT_EQ(memory.limit, c.limit) << c.self;
    EXPECT_EQ(memory.room, c.room) << c.self;
  }

  // A job's group of 700,000,000 bytes: 108 MB a worker and 109 MB shared
  // take 5 workers against the limit alone ((667.6 - 109) / 108), but the
  // group uses 450 MB already, which leaves one (109 + 108 <= 217.6); with
  // 150 MB used, 3 ((517.6 - 109) / 108).
  struct FitCase {
    const char* self;
    int expected;
  };
  const FitCase fits[] = {{"0::/job.scope\n", 1}, {"0::/light.scope\n", 3}, {"0::/user.slice\n", 8}};
  for (const FitCase& c : fits) {
    MemoryLimits machine;
    machine.physical = 24 * kGB;
    machine.cgroup = CgroupMemoryRoom(root.string(), c.self, kResident).room;
    EXPECT_EQ(WorkersThatFit(8, MemoryLimitFrom(machine), 108 * kMB, 109 * kMB), c.expected) << c.self;
  }
}

// The room under one group's limit from the texts of its files.
TEST(CgroupMemoryLimit, TheRoomIsTheLimitLessWhatTheGroupUses) {
  struct Case {
    std::uint64_t limit;
    const char *usage, *stat, *key;
    std::uint64_t resident, expected;
  };
  const char* const stat = "active_file 5\ninactive_file 100\ntotal_inactive_file 50";
  const Case cases[] = {
      {0, "600", nullptr, "inactive_file", 0, 0},          // no limit
      {1000, "600\n", nullptr, "inactive_file", 0, 400},   // no stat: the usage
      {1000, "600", stat, "inactive_file", 0, 500},         // less the inactive file pages
      {1000, "600", stat, "total_inactive_file", 0, 450},   // the key named, a last line without newline
      {1000, "600", "inactive_file x\n", "inactive_file", 0, 400},  // no number: nothing taken off
      {1000, "600", stat, "active_file", 0, 405},           // a key at the start of the text
      {1000, "80", stat, "inactive_file", 0, 1000},         // more inactive than used: nothing used
      {1000, "200", nullptr, "inactive_file", 300, 700},    // never less than the process holds
      {1000, "junk", nullptr, "inactive_file", 300, 700},   // no usage: the process's own
      {1000, nullptr, nullptr, "inactive_file", 0, 1000},
      {1000, "1000", nullptr, "inactive_file", 0, 1},       // full: 1 byte
      {1000, "5000", nullptr, "inactive_file", 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CgroupRoom(c.limit, c.usage, c.stat, c.key, c.resident), c.expected)
        << c.limit << " " << (c.usage ? c.usage : "-") << " " << (c.stat ? c.stat : "-") << " " << c.key << " "
        << c.resident;
}

using test_common::FakeMemoryGroup;

// The whole question under a memory group of the test's making (a fake
// hierarchy standing for /sys/fs/cgroup): a group of 1,500 MB that uses
// 1,100 MB leaves 400 MB; the run holds 300 MB of its storage already (the
// shared 201 MB and worker 0's 99 MB), which the group's usage counts, so
// they are added back once: 700 MB for 201 MB shared and 4 workers of 99 MB
// and 2 MB of thread pages each (5 fit without the threads' pages, 1 without
// the held bytes added back, 7 with them added twice). The groups' files are
// read once per run: within a WorkersLineOnce a change of the usage is not
// seen, after it it is.
TEST(WorkersInMemory, UnderAGroupLimitTheHeldBytesCountOnceAndEachThreadItsPages) {
  constexpr std::uint64_t kMB = 1ULL << 20;
  const FakeMemoryGroup group(1500, 1100);
  WorkerPool pool(8);
  WorkerStorage storage;
  storage.wanted = 8;
  storage.estimate = 99 * kMB;
  storage.shared = 201 * kMB;
  storage.held = 300 * kMB;
  testing::internal::CaptureStdout();
  EXPECT_EQ(WorkersInMemory(storage, pool), 4);
  {
    WorkersLineOnce run;
    EXPECT_EQ(WorkersInMemory(storage, pool), 4);
    group.Write("memory.current", 300);
    EXPECT_EQ(WorkersInMemory(storage, pool), 4);  // read at the run's first question
  }
  EXPECT_EQ(WorkersInMemory(storage, pool), 8);  // 1,500 - 300 + 300 MB
  // Measured storage larger than the estimate counts.
  group.Write("memory.current", 1100);
  storage.measured = 140 * kMB;
  EXPECT_EQ(WorkersInMemory(storage, pool), 3);
  testing::internal::GetCapturedStdout();
}

// Without a usage file the group's use is the process's resident size, not
// the address space it has reserved: 16 GB reserved and never touched leave
// a group of 3 GB room for 8 workers of 100 MB.
TEST(WorkersInMemory, UnderAGroupLimitTheResidentSizeIsRead) {
  constexpr std::uint64_t kMB = 1ULL << 20;
  const FakeMemoryGroup group(3072, 0);
  constexpr std::size_t kReserved = std::size_t{16} << 30;
  void* reserved = mmap(nullptr, kReserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) GTEST_SKIP() << "16 GB of address space cannot be reserved here";
  WorkerPool pool(8);
  EXPECT_EQ(WorkersInMemory(8, 100 * kMB, 0, pool), 8);
  munmap(reserved, kReserved);
}

// A group that uses more than its limit already: one worker, and the line
// says that no memory is available rather than naming the bytes the run
// holds as available.
TEST(WorkersInMemory, AGroupOverItsLimitIsSaidSo) {
  constexpr std::uint64_t kMB = 1ULL << 20;
  const FakeMemoryGroup group(1000, 1200);
  WorkerPool pool(8);
  testing::internal::CaptureStdout();
  EXPECT_EQ(WorkersInMemory(8, 100 * kMB, 100 * kMB, pool, 241 * kMB), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Using 1 of 8 workers: each needs 100 MB of its own beside 100 MB shared, and no memory is "
                     "available: the memory group uses its whole limit already.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("MB of memory are available"), std::string::npos) << out;
}

// The storage measured as it is made counts the blocks the allocator maps on
// their own (a large one) as well as those of its arenas.
TEST(BytesKeptBy, CountsLargeBlocksMappedOnTheirOwn) {
  if (AllocatedBytes() == 0) GTEST_SKIP() << "the allocator does not say what it has handed out";
  constexpr std::size_t kLarge = std::size_t{64} << 20;
  const std::uint64_t large = BytesKeptBy([] { return std::vector<char>(kLarge, 1); });
  EXPECT_GE(large, kLarge);
  EXPECT_LT(large, kLarge + (1 << 20));
  const std::uint64_t small = BytesKeptBy([] { return std::vector<std::vector<char>>(64, std::vector<char>(1000)); });
  EXPECT_GE(small, 64u * 1000u);
}

// A run that measures its second worker (WorkersMeasuringTheSecond) under a
// memory group of 1,000 MB that uses 100 MB, 4 workers wanted, each
// estimated at 10 MB beside 50 MB shared and held: make() is called only
// where the estimate leaves room for a second worker (not in a group that
// uses its whole limit); what it allocates is measured and held, and kept
// as worker 1 where two or more run (1,200 MB measured leave room for one:
// given back); a make() that runs out of memory gives one worker, any other
// failure is raised again.
TEST(WorkersMeasuringTheSecond, MakesTheSecondOnlyWhereTheEstimateLeavesRoomAndKeepsItWhereItRuns) {
  if (AllocatedBytes() == 0) GTEST_SKIP() << "the allocator does not say what it has handed out";
  constexpr std::uint64_t kMB = 1ULL << 20;
  enum class Make { kSmall, kHuge, kBadAlloc, kFullMemory, kOtherFailure };
  struct Case {
    const char* name;
    std::uint64_t usageMB;
    Make make;
    bool made;
    int workers;
    bool raised;
  };
  const Case cases[] = {
      {"room for all", 100, Make::kSmall, true, 4, false},
      {"group full", 1000, Make::kSmall, false, 1, false},
      {"measured leaves room for one", 100, Make::kHuge, true, 1, false},
      {"std::bad_alloc", 100, Make::kBadAlloc, true, 1, false},
      {"full memory", 100, Make::kFullMemory, true, 1, false},
      {"another failure", 100, Make::kOtherFailure, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeMemoryGroup group(1000, c.usageMB);
    WorkerPool pool(4);
    WorkerStorage storage;
    storage.wanted = 4;
    storage.estimate = 10 * kMB;
    storage.shared = storage.held = 50 * kMB;
    bool made = false;
    const std::size_t bytes = c.make == Make::kHuge ? 1200 * kMB : 4 * kMB;
    auto make = [&] {
      made = true;
      if (c.make == Make::kBadAlloc) throw std::bad_alloc();
      if (c.make == Make::kFullMemory) throw RecoveryError(kRecoverOutOfMemory);
      if (c.make == Make::kOtherFailure) throw RecoveryError(kRecoverFailToOpen);
      return std::unique_ptr<char[]>(new char[bytes]);  // untouched: allocated, not resident
    };
    std::unique_ptr<char[]> second(new char[1]);
    WorkerStorageRecord record;
    testing::internal::CaptureStdout();
    int workers = 0;
    bool raised = false;
    try {
      workers = WorkersMeasuringTheSecond(storage, pool, make, second);
    } catch (const RecoveryError& e) {
      raised = e.code() == kRecoverFailToOpen;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(raised, c.raised);
    if (c.raised) continue;
    EXPECT_EQ(workers, c.workers);
    EXPECT_EQ(second != nullptr, workers >= 2) << "the made storage kept where a second worker runs, only there";
    // One question recorded, except where making failed.
    const bool measured = c.made && (c.make == Make::kSmall || c.make == Make::kHuge);
    ASSERT_EQ(record.asked().size(), measured || !c.made ? 1u : 0u);
    if (record.asked().empty()) continue;
    const WorkerStorage& a = record.asked()[0];
    EXPECT_EQ(a.workers, workers);
    if (!measured) {
      EXPECT_EQ(a.measured, 0u);
      EXPECT_EQ(a.held, storage.held);
      continue;
    }
    EXPECT_GE(a.measured, bytes);
    EXPECT_LT(a.measured, bytes + kMB);
    EXPECT_EQ(a.held, storage.held + a.measured);
  }
}

// A pool starts the threads a run needs when it first needs them, never more
// than the run was given; a short step takes every worker without an
// address-space limit, and only the threads running with one.
TEST(WorkerPool, StartsOnlyTheThreadsARunIsGiven) {
  int tries = 0;
  WorkerPool pool(6, [&](std::function<void()> body) {
    ++tries;
    return std::thread(std::move(body));
  });
  EXPECT_EQ(pool.started(), 0);
  std::vector<int> calls(6, 0);
  const auto count = [&](int w) { ++calls[w]; };  // each job its own element
  pool.Run(1, count);
  EXPECT_EQ(pool.started(), 0);
  pool.Run(3, count);
  EXPECT_EQ(pool.started(), 2);
  pool.Run(2, count);
  EXPECT_EQ(pool.started(), 2);
  pool.Run(5, count);
  EXPECT_EQ(pool.started(), 4);
  pool.Run(6, count);
  EXPECT_EQ(pool.started(), 5);
  EXPECT_EQ(tries, 5);
  EXPECT_EQ(calls, (std::vector<int>{5, 4, 3, 2, 2, 1}));
  // Runs after threads were added give the single-thread results.
  for (int workers : {2, 4, 6}) {
    StreamSteps steps(workers, 2 * workers);
    RunOrdered({100, workers, 2 * workers, false}, steps, pool);
    EXPECT_EQ(steps.taken_, SingleThread(100));
  }
  rlimit r{};
  if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur == RLIM_INFINITY) {
    WorkerPool fresh(6);
    EXPECT_EQ(fresh.ShortStepWorkers(4), 4);
    EXPECT_EQ(fresh.ShortStepWorkers(9), 6);
    EXPECT_EQ(fresh.ShortStepWorkers(0), 1);
    int inside = 0;
    fresh.Run(2, [&](int w) {
      if (w == 1) inside = fresh.ShortStepWorkers(6);
    });
    EXPECT_EQ(inside, 1);  // a run inside a job stays on its thread
  }
}

TEST(WorkerPoolDeathTest, UnderAnAddressSpaceLimitAShortStepTakesOnlyTheThreadsRunning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // room for every thread; without the limit nothing to check here
        if (!test_common::LimitAddressSpaceToMappedPlus(4ULL << 30)) std::_Exit(0);
        WorkerPool pool(6);
        const int before = pool.ShortStepWorkers(6);
        pool.Run(3, [](int) {});
        const int after = pool.ShortStepWorkers(6);
        const int few = pool.ShortStepWorkers(2);
        std::_Exit(before == 1 && pool.started() == 2 && after == 3 && few == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(OrderedRun, EveryCountGivesTheSingleThreadResultsAtEveryWorkerCount) {
  struct Case {
    std::int64_t count;
    int workers, slots;
    bool bound;
  };
  const Case cases[] = {
      {0, 1, 1, false},    {0, 4, 8, false},    {1, 1, 1, false},    {1, 5, 5, false},     {3, 5, 10, false},
      {3, 8, 8, true},     {7, 2, 2, false},    {7, 2, 3, false},    {100, 1, 16, false},  {100, 2, 4, false},
      {100, 5, 5, true},   {100, 5, 7, false},  {999, 8, 64, false}, {998, 3, 3, true},    {64, 8, 8, false},
      {9, 5, 1, false},  // fewer slots than workers: raised to the workers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " arrangements, " << c.workers << " workers, " << c.slots
                                    << " slots" << (c.bound ? ", bound" : ""));
    WorkerPool pool(c.workers);
    const int workers = WorkersFor(c.count, c.workers);
    StreamSteps steps(workers, c.bound ? workers : std::max(c.slots, workers), c.bound);
    EXPECT_EQ(RunOrdered({c.count, workers, c.slots, c.bound}, steps, pool), c.count);
    EXPECT_EQ(steps.draws_, c.count);
    EXPECT_EQ(steps.taken_, SingleThread(c.count));
  }
}

TEST(OrderedRun, ADrawThatEndsTheRunStopsBeforeItsArrangement) {
  WorkerPool pool(4);
  StreamSteps steps(4, 6);
  steps.stopBefore_ = 10;  // Draw(10) answers false
  EXPECT_EQ(RunOrdered({100, 4, 6, false}, steps, pool), 10);
  EXPECT_EQ(steps.taken_, SingleThread(10));
}

TEST(OrderedRun, APoolRunsManyRunsAndASecondRunInsideAJobStaysOnItsThread) {
  WorkerPool pool(3);
  for (int r = 0; r < 20; ++r) {
    StreamSteps steps(3, 5);
    RunOrdered({37, 3, 5, false}, steps, pool);
    ASSERT_EQ(steps.taken_, SingleThread(37));
  }
  std::vector<std::vector<std::uint64_t>> inner(3);
  pool.Run(3, [&](int w) {
    StreamSteps steps(3, 3);
    RunOrdered({11, 3, 3, false}, steps, pool);
    inner[w] = steps.taken_;
  });
  for (const auto& t : inner) EXPECT_EQ(t, SingleThread(11));
}

// A failure inside one worker ends the run with its code: the results of
// its batch are not taken, the file being written is not committed (its old
// text stays whole), and with two failures in one batch the earlier
// arrangement's code is the one raised, at every worker count.
TEST(OrderedRun, AFailureInsideOneWorkerEndsTheRunWithItsCodeAndTheOldFileWhole) {
  test_common::TempFolder folder;
  folder.Write("trace.txt", "old trace\n");
  const std::string path = (folder.dir() / "trace.txt").string();
  for (int workers : {1, 2, 5, 8}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    WorkerPool pool(workers);
    StreamSteps steps(workers, 8);
    steps.failAt_[StreamSteps::DrawnValue(21)] = kRecoverFailToPrint;
    steps.failAt_[StreamSteps::DrawnValue(19)] = kRecoverOutOfMemory;
    steps.failAt_[StreamSteps::DrawnValue(40)] = kRecoverFailToOpen;
    int code = 0;
    try {
      SafeFileWriter writer(path);
      steps.out_ = &writer;
      RunOrdered({100, workers, 8, false}, steps, pool);
      writer.Commit();
    } catch (const RecoveryError& e) {
      code = e.code();
    }
    EXPECT_EQ(code, kRecoverOutOfMemory);  // arrangement 19, before 21, in batch 16..23
    EXPECT_EQ(steps.taken_.size(), 16u);   // the batches before it, none of its own
    EXPECT_EQ(folder.Read("trace.txt"), "old trace\n");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"trace.txt"});
  }
  // A plain exception passes through as it is.
  WorkerPool pool(3);
  class Throwing : public StreamSteps {
   public:
    using StreamSteps::StreamSteps;
    void Evaluate(int worker, int slot) override {
      if (worker == 2) throw std::runtime_error("worker 2");
      StreamSteps::Evaluate(worker, slot);
    }
  } bound(3, 3, true);
  EXPECT_THROW(RunOrdered({9, 3, 3, true}, bound, pool), std::runtime_error);
  EXPECT_TRUE(bound.taken_.empty());
}

// The system may refuse pool threads (a task limit): the pool runs on the
// threads that did start, the calling one at least, every job once with its
// own worker number, and gives the single-thread results; a failure is still
// raised with the lowest worker's exception.
TEST(OrderedRun, ThreadsTheSystemRefusesLeaveTheRunToTheThreadsThatStarted) {
  for (int allowed : {0, 1, 3}) {
    for (bool bound : {false, true}) {
      SCOPED_TRACE(testing::Message() << allowed << " pool threads allowed" << (bound ? ", bound" : ""));
      int tries = 0;
      WorkerPool pool(6, [&](std::function<void()> body) {
        if (++tries > allowed) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
      });
      StreamSteps steps(6, bound ? 6 : 9, bound);
      EXPECT_EQ(RunOrdered({200, 6, 9, bound}, steps, pool), 200);
      EXPECT_EQ(steps.taken_, SingleThread(200));
      EXPECT_EQ(pool.started(), allowed);
      // Each job once, with its own number, on whichever thread.
      std::vector<int> calls(6, 0);
      std::mutex mutex;
      pool.Run(6, [&](int w) {
        std::lock_guard<std::mutex> lock(mutex);
        ++calls[w];
      });
      EXPECT_EQ(calls, std::vector<int>(6, 1));
      EXPECT_EQ(tries, allowed + 1);  // the refused start is not tried again
      // The lowest failed worker's exception, whether its job ran on a pool
      // thread or on the calling one.
      try {
        pool.Run(6, [&](int w) {
          if (w == 5) throw RecoveryError(kRecoverFailToOpen);
          if (w == 2) throw RecoveryError(kRecoverFailToPrint);
        });
        ADD_FAILURE() << "no exception";
      } catch (const RecoveryError& e) {
        EXPECT_EQ(e.code(), kRecoverFailToPrint);
      }
    }
  }
}

}  // namespace

}  // namespace base_parallel_permutations_test
