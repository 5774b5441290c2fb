// The worker pool and the ordered driver of the permutation tests, subset
// searches and other runs of many independent arrangements.
//
// A run of `count` arrangements goes in batches: the calling thread prepares
// the arrangements of a batch in order (Draw: a permutation list from the one
// generator, the next subset of an enumeration), the workers evaluate them at
// the same time (Evaluate, each worker with its own work storage), and the
// calling thread takes the results in order (Take: counters, trace lines,
// kept lists). Whatever Draw and Take do happens exactly as in a loop on one
// thread, so the random stream, every file written per arrangement and every
// result are the same for any number of workers.
//
// Conventions
// - Workers are numbered 0 .. workers - 1; worker 0 is the calling thread.
//   Slots (0 .. slots - 1) hold the arrangements of one batch; a batch takes
//   min(slots, what is left) arrangements, slot s the s-th of the batch.
// - Without `slotPerWorker` a worker takes the next slot not yet taken; with
//   it, slots == workers and slot w is evaluated by worker w, so that the
//   worker's storage still holds the arrangement when it is taken (a trace
//   that prints the worker's matrices).
// - A failure (exception) inside Evaluate ends the run once the other
//   evaluations of its batch have returned: none of the batch's results is
//   taken, and the exception of the earliest failed arrangement is raised
//   again on the calling thread (a recovery code keeps its code), the one a
//   single thread would have met first. A failure in Draw or Take ends the
//   run there.
// - The pool is not re-entered: a run started from inside a worker runs all
//   its evaluations on that worker.
//
// - A pool thread that cannot start (a task limit of the system) does not end
//   the run: the jobs of the workers without a thread run on the calling
//   thread, in turn after job 0, so every job still runs once with its own
//   worker number and the results are the same.
// - A pool starts its threads when a run first needs them, as many as the
//   run is given (never all of them ahead), and keeps them to its end. Under
//   an address-space limit (`ulimit -v`) a thread keeps its stack and the
//   allocation arena the C library gives it reserved for the rest of the
//   process, so there only a run that asked how many workers fit
//   (WorkersInMemory, which counts that reservation) starts threads: a short
//   step that owns no storage takes ShortStepWorkers, the threads running
//   already.
//
// The number of workers: VELDRA_THREADS=n in the environment (n >= 1; 1 is a
// single thread, no pool thread started), otherwise every core the machine
// reports; a value that is set but not a whole number from 1 to 256 is
// named in one line on the error stream when the count is first read.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The worker count from the text of VELDRA_THREADS (null when unset) and the
// number of cores the machine reports (0 when unknown): the text when it is
// a whole number from 1 to kMaxWorkers (surrounding blanks allowed), else
// the cores, at least 1 and at most kMaxWorkers.
inline constexpr int kMaxWorkers = 256;
int WorkerCountFrom(const char* variable, unsigned cores);
// The process's worker count, read once.
int WorkerCount();

class WorkerPool {
 public:
  // A pool of `workers` (1 .. kMaxWorkers): up to workers - 1 threads, each
  // started at the first run that needs it.
  explicit WorkerPool(int workers);
  // Starts one pool thread running `body`; throws (std::system_error, as
  // std::thread does) when the system refuses the thread.
  using ThreadStart = std::function<std::thread(std::function<void()> body)>;
  // The same with the threads started by `start` (a test makes it fail).
  WorkerPool(int workers, ThreadStart start);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The pool of the process, WorkerCount() workers.
  static WorkerPool& Shared();

  int workers() const { return workers_; }
  // Pool threads running: n - 1 for the largest n a run was given, fewer
  // when the system refused some.
  int started() const;
  // Runs job(w) for w = 0 .. n - 1 (n at most workers(); job 0 on the
  // calling thread) and returns when every job has returned. The exception
  // of the lowest failed w is raised again.
  void Run(int n, const std::function<void(int worker)>& job);
  // The workers a short step that owns no storage of its own (a pass over a
  // shared matrix) takes: min(wanted, workers()), but under an address-space
  // limit no more than the threads running and the calling one, and 1 inside
  // a job (where a run stays on its thread); at least 1.
  int ShortStepWorkers(int wanted) const;

 private:
  struct State;
  int workers_;
  std::unique_ptr<State> state_;
};

// The steps of an ordered run (see the top of this header).
class OrderedSteps {
 public:
  virtual ~OrderedSteps() = default;
  // Calling thread, in order: prepares arrangement `index` (0-based within
  // the run) in `slot`. False: no arrangement, the run ends before it.
  virtual bool Draw(std::int64_t index, int slot) = 0;
  // Worker `worker`: evaluates the arrangement held in `slot`.
  virtual void Evaluate(int worker, int slot) = 0;
  // Calling thread, in order: takes the result of arrangement `index`.
  virtual void Take(std::int64_t index, int slot) = 0;
};

struct OrderedRun {
  std::int64_t count = 0;     // arrangements
  int workers = 1;            // workers used (at most the pool's)
  int slots = 1;              // arrangements per batch (at least workers)
  bool slotPerWorker = false; // slot w always on worker w (slots == workers)
};

// The workers a run of `count` arrangements uses: min(wanted, count), at
// least 1.
int WorkersFor(std::int64_t count, int wanted);

// The memory the workers' storage may take: the lowest of the limits a
// process can meet that are known. `physical`: the machine's memory (0
// unknown); `cgroupV2`: the text of the control group's memory.max (cgroup
// v2), `cgroupV1`: that of memory.limit_in_bytes (cgroup v1), each a number
// of bytes ("max", null, 0 or anything else: no limit); `cgroup`: the bytes
// a control group's limit leaves (its limit, or what it leaves beside what
// the group uses: see CgroupMemoryRoom; 0 none); `addressSpace`:
// the address-space limit (RLIMIT_AS, 0 none) of which `addressSpaceUsed`
// bytes are mapped already (what is left counts, at least 1 byte); 0 when
// nothing is known.
struct MemoryLimits {
  std::uint64_t physical = 0;
  const char* cgroupV2 = nullptr;
  const char* cgroupV1 = nullptr;
  std::uint64_t cgroup = 0;
  std::uint64_t addressSpace = 0;
  std::uint64_t addressSpaceUsed = 0;
};
// The memory limit of the process's own control group and of every group
// above it, the lowest (0: none). `root` is the folder where the hierarchy
// is mounted (/sys/fs/cgroup), `selfCgroup` the text of /proc/self/cgroup.
// Under cgroup v2 (the line "0::/path") root/path, each folder above it and
// root itself are read for memory.max; under cgroup v1 (the line whose
// second field lists the `memory` controller) root/memory/path, each folder
// above it and root/memory for memory.limit_in_bytes. "max", a missing or
// unreadable file and anything that is not a whole number stand for no
// limit; where both kinds are listed both count.
std::uint64_t CgroupMemoryLimit(std::string_view root, std::string_view selfCgroup);
// The bytes left under one control group's memory limit `limit` (0: no
// limit, giving 0): the limit less what the group uses, at least 1. What it
// uses: the number of bytes `usage` holds (the text of memory.current under
// cgroup v2, of memory.usage_in_bytes under v1) less its inactive file pages,
// the number on the line of `stat` (the text of memory.stat) that starts with
// `inactiveKey` and a blank (the kernel reclaims them before it ends a
// process), and never less than `resident`, the process's own resident bytes;
// `resident` alone when `usage` holds no number.
std::uint64_t CgroupRoom(std::uint64_t limit, const char* usage, const char* stat, const char* inactiveKey,
                         std::uint64_t resident);
// The groups' limits as CgroupMemoryLimit reads them, each beside what its
// group uses (CgroupRoom, on the usage file and memory.stat in the group's
// folder: "inactive_file" under v2, "total_inactive_file" under v1).
struct CgroupMemory {
  std::uint64_t limit = 0;  // the lowest limit (0: none)
  std::uint64_t room = 0;   // the least room they leave (0: no limit)
};
CgroupMemory CgroupMemoryRoom(std::string_view root, std::string_view selfCgroup, std::uint64_t resident);
std::uint64_t MemoryLimitFrom(const MemoryLimits& limits);
// The physical memory and the cgroup v2 limit alone.
std::uint64_t MemoryLimitFrom(std::uint64_t physical, const char* cgroupMax);
// That of this machine and process: the physical memory (read once), the
// room the limits of the process's control group and of the groups above it
// leave (CgroupMemoryRoom on /sys/fs/cgroup, /proc/self/cgroup read once and
// the process's resident bytes, once per run: see WorkersLineOnce) and the
// address space left, read at each call.
std::uint64_t AvailableMemory();
// The address space a pool thread reserves beside its worker's storage under
// an address-space limit: its stack (and the guard page below it) and the
// allocation arena the C library gives it.
std::uint64_t ThreadAddressSpace();
// The workers a run may use when each needs `perWorker` bytes of its own
// beside `shared` bytes that all of them read: the most w <= wanted with
// shared + w * perWorker <= memory, and at least 1 (one worker runs whether
// it fits or not: the run then meets the limit as it would on one core);
// wanted when memory or perWorker is 0 (unknown).
int WorkersThatFit(int wanted, std::uint64_t memory, std::uint64_t perWorker, std::uint64_t shared);
// The workers that fit in the address space `left` under an address-space
// limit, worker 0 on the calling thread, `running` pool threads mapped
// already (within what is used) and every other pool thread reserving
// `thread` bytes when it starts: the most w <= wanted with
// shared + w x perWorker + max(0, w - 1 - running) x thread <= left, at
// least 1; wanted when perWorker is 0 (unknown).
int WorkersInAddressSpace(int wanted, std::uint64_t left, std::uint64_t perWorker, std::uint64_t shared,
                          std::uint64_t thread, int running);
// The same against AvailableMemory(), each pool thread still to start taking
// ThreadAddressSpace() more under an address-space limit (those `pool` runs
// already are mapped; without a pool none is); when it gives fewer than
// wanted, one line of its own on the screen says how many workers are used and why (a run on every
// worker prints nothing, so its screen is the same on any machine). `held`:
// the bytes of that storage the process holds already (a run that asks after
// making its shared part and worker 0's storage), which what the groups use
// and what is mapped count already: they are counted once.
// What a run tells the memory question: the workers it wants, one worker's
// storage as estimated from every array it allocates and as measured when
// one worker's state was made (0: not measured; the larger counts), the
// bytes all workers share and the bytes of that storage the process holds
// already (see below); `unmeasured`: what a worker may add beyond it that the
// run did not measure, counted besides (0 where it measured it all);
// `workers`: the answer, set in a WorkerStorageRecord.
struct WorkerStorage {
  int wanted = 1;
  std::uint64_t estimate = 0, measured = 0, shared = 0, held = 0, unmeasured = 0;
  int workers = 0;
  std::uint64_t PerWorker() const { return (estimate > measured ? estimate : measured) + unmeasured; }
};
int WorkersInMemory(const WorkerStorage& storage, const WorkerPool& pool);
int WorkersInMemory(int wanted, std::uint64_t perWorker, std::uint64_t shared);
int WorkersInMemory(int wanted, std::uint64_t perWorker, std::uint64_t shared, const WorkerPool& pool);
int WorkersInMemory(int wanted, std::uint64_t perWorker, std::uint64_t shared, const WorkerPool& pool,
                    std::uint64_t held);

// Runs the arrangements; the slots are taken as given, raised to `workers`
// (and set to it with slotPerWorker). Returns the number taken.
std::int64_t RunOrdered(const OrderedRun& run, OrderedSteps& steps, WorkerPool& pool = WorkerPool::Shared());

// The same with the three steps as callables: draw(index, slot) -> bool,
// evaluate(worker, slot), take(index, slot).
template <class DrawStep, class EvaluateStep, class TakeStep>
std::int64_t RunOrdered(const OrderedRun& run, DrawStep&& draw, EvaluateStep&& evaluate, TakeStep&& take, WorkerPool& pool) {
  struct Steps final : OrderedSteps {
    Steps(DrawStep& d, EvaluateStep& e, TakeStep& t) : d_(d), e_(e), t_(t) {}
    bool Draw(std::int64_t index, int slot) override { return d_(index, slot); }
    void Evaluate(int worker, int slot) override { e_(worker, slot); }
    void Take(std::int64_t index, int slot) override { t_(index, slot); }
    DrawStep& d_;
    EvaluateStep& e_;
    TakeStep& t_;
  } steps(draw, evaluate, take);
  return RunOrdered(run, steps, pool);
}

// The process's resident bytes (/proc/self/statm), 0 when unreadable.
std::uint64_t ResidentBytes();

// The bytes of the blocks the C library's allocator has handed out and not
// taken back (every arena, the blocks it mapped on their own included); 0
// where the allocator does not say (another allocator, a sanitizer's).
std::uint64_t AllocatedBytes();

// Gives the free pages of the allocator's arenas back to the system (where
// the C library's allocator can). The memory question does so before it
// reads what a memory group uses, once per run (see WorkersLineOnce), and
// only under a group's limit below the machine's memory.
void ReturnFreePages();

// The bytes that what make() returns keeps allocated: it is made, measured
// and destroyed; 0 when unknown. What is allocated is counted, not what is
// resident: the blocks freed stay with the allocator for what is made next.
template <class Make>
std::uint64_t BytesKeptBy(Make&& make) {
  const std::uint64_t before = AllocatedBytes();
  const auto made = make();
  const std::uint64_t after = AllocatedBytes();
  return after > before ? after - before : 0;
}

// The answer WorkersInMemory gives, without its line on the screen and
// without being recorded (WorkerStorageRecord): a run asks it before it makes
// anything to measure.
int WorkersInMemoryAhead(const WorkerStorage& storage, const WorkerPool& pool);
// Whether `error` is an allocation that failed (std::bad_alloc, or the
// recovery code of a full memory).
bool OutOfMemory(const std::exception_ptr& error);

// The workers of a run that measures one worker's storage on a worker it
// keeps. Where more than one is wanted and the estimate (storage.estimate,
// storage.shared and storage.held as the run stands) leaves room for a
// second worker, make() makes worker 1's storage and runs its first pass
// (its storage grows there), the allocator counts what it kept (measured),
// and WorkersInMemory is asked with it, its bytes held now beside
// storage.held; `second` keeps it where two or more workers are used, to be
// worker 1. Where the estimate leaves room for one worker, nothing is made:
// the run then needs no more memory than on one worker. A make() that runs
// out of memory gives one worker; any other failure of make() is raised
// again. `second` is empty on return where one worker is used.
template <class Make, class Kept>
int WorkersMeasuringTheSecond(WorkerStorage storage, const WorkerPool& pool, Make&& make, Kept& second) {
  second = Kept();
  if (storage.wanted <= 1) return 1;
  if (WorkersInMemoryAhead(storage, pool) < 2) return WorkersInMemory(storage, pool);
  try {
    const std::uint64_t before = AllocatedBytes();
    second = make();
    const std::uint64_t after = AllocatedBytes();
    storage.measured = after > before ? after - before : 0;
  } catch (...) {
    second = Kept();
    if (!OutOfMemory(std::current_exception())) throw;
    return 1;
  }
  storage.held += storage.measured > 0 ? storage.measured : storage.estimate;
  const int workers = WorkersInMemory(storage, pool);
  if (workers < 2) second = Kept();
  return workers;
}

// The workers a run of `count` arrangements takes on `pool` when each keeps
// the storage make() returns (the work state of one worker): WorkersFor, then
// WorkersInMemory with the bytes of one such storage as each worker's own and
// nothing shared beside it (what the run shares exists already and is
// counted among what the process holds). make() is called only when more
// than one worker is wanted; the caller makes the workers' storage after.
template <class Make>
int WorkersForStorage(std::int64_t count, const WorkerPool& pool, Make&& make) {
  const int wanted = WorkersFor(count, pool.workers());
  if (wanted <= 1) return 1;
  WorkerStorage storage;
  storage.wanted = wanted;
  storage.measured = BytesKeptBy(make);
  return WorkersInMemory(storage, pool);
}

// While an object of this class lives, the line of WorkersInMemory that says
// fewer workers are used is printed once, the first time: a run of many
// tests one after another (the simulator's data sets) says it once. Objects
// may nest; the line is said once within the outermost. Within the outermost
// the memory groups' files are read at the first question only: each test
// of the run holds the storage the one before it gave back, so the room its
// storage may take is the same.
class WorkersLineOnce {
 public:
  WorkersLineOnce();
  ~WorkersLineOnce();
  WorkersLineOnce(const WorkersLineOnce&) = delete;
  WorkersLineOnce& operator=(const WorkersLineOnce&) = delete;
};

// While an object of this class lives, every memory question asked on its
// thread (WorkersInMemory) is kept in it with its answer: a test reads what
// an analysis told the pool.
class WorkerStorageRecord {
 public:
  WorkerStorageRecord();
  ~WorkerStorageRecord();
  WorkerStorageRecord(const WorkerStorageRecord&) = delete;
  WorkerStorageRecord& operator=(const WorkerStorageRecord&) = delete;
  const std::vector<WorkerStorage>& asked() const { return asked_; }

 private:
  std::vector<WorkerStorage> asked_;
  std::vector<WorkerStorage>* saved_;
};

// While an object of this class lives, the memory question reads the groups
// that `selfCgroup` (the text of a /proc/self/cgroup) lists under `root` (a
// folder standing for /sys/fs/cgroup) in place of the process's own: a test
// puts the process in a group of its making.
class MemoryGroupsAt {
 public:
  MemoryGroupsAt(const std::string& root, const std::string& selfCgroup);
  ~MemoryGroupsAt();
  MemoryGroupsAt(const MemoryGroupsAt&) = delete;
  MemoryGroupsAt& operator=(const MemoryGroupsAt&) = delete;
};
