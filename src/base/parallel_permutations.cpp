#include "base/parallel_permutations.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "base/console.hpp"

namespace {
// The whole number from 1 to kMaxWorkers that text holds (surrounding blanks
// allowed), 0 when it holds none.
int WorkersInText(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  long value = 0;
  bool digits = false;
  while (std::isdigit(static_cast<unsigned char>(*p)) && value <= kMaxWorkers) {
    value = value * 10 + (*p - '0');
    digits = true;
    ++p;
  }
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  return digits && *p == '\0' && value >= 1 && value <= kMaxWorkers ? static_cast<int>(value) : 0;
}
}  // namespace

int WorkerCountFrom(const char* variable, unsigned cores) {
  if (const int value = WorkersInText(variable)) return value;
  if (cores < 1) return 1;
  return cores > static_cast<unsigned>(kMaxWorkers) ? kMaxWorkers : static_cast<int>(cores);
}

int WorkerCount() {
  static const int count = [] {
    const char* variable = std::getenv("VELDRA_THREADS");
    const int workers = WorkerCountFrom(variable, std::thread::hardware_concurrency());
    // On the error stream, so that the screen of a run is the same with or
    // without the line; the text shown with its printable characters only.
    // What the screen holds is shown first, and the line starts a line of
    // its own: a prompt before it ends with no newline.
    if (variable && WorkersInText(variable) == 0) {
      std::string shown;
      for (const char* p = variable; *p && shown.size() < 40; ++p)
        shown += std::isprint(static_cast<unsigned char>(*p)) ? *p : '?';
      StartOwnLine(stderr);
      std::fprintf(stderr,
                   "VELDRA_THREADS=\"%s\" is not a whole number from 1 to %d; every core is used (%d workers).\n",
                   shown.c_str(), kMaxWorkers, workers);
    }
    return workers;
  }();
  return count;
}

namespace {
// Set while a thread runs a job of a pool: a run started there stays on it.
thread_local bool gInsideJob = false;

class InsideJob {
 public:
  InsideJob() : saved_(gInsideJob) { gInsideJob = true; }
  ~InsideJob() { gInsideJob = saved_; }

 private:
  bool saved_;
};
}  // namespace

struct WorkerPool::State {
  ThreadStart startThread;
  bool startTried = false;
  std::mutex mutex;
  std::condition_variable start, done;
  std::vector<std::thread> threads;
  std::vector<std::exception_ptr> errors;  // one per worker
  std::vector<std::exception_ptr> own;     // the calling thread's jobs
  const std::function<void(int)>* job = nullptr;
  std::uint64_t generation = 0;
  int active = 0;     // pool threads of the current run, plus the calling one
  int remaining = 0;  // pool threads of the current run still working
  bool quit = false;

  void Loop(int worker) {
    std::uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* todo = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex);
        start.wait(lock, [&] { return quit || generation != seen; });
        if (quit) return;
        seen = generation;
        if (worker >= active) continue;
        todo = job;
      }
      std::exception_ptr error;
      {
        InsideJob inside;
        try {
          (*todo)(worker);
        } catch (...) {
          error = std::current_exception();
        }
      }
      std::lock_guard<std::mutex> lock(mutex);
      errors[worker] = error;
      if (--remaining == 0) done.notify_one();
    }
  }
};

WorkerPool::WorkerPool(int workers)
    : WorkerPool(workers, [](std::function<void()> body) { return std::thread(std::move(body)); }) {}

WorkerPool::WorkerPool(int workers, ThreadStart start)
    : workers_(std::clamp(workers, 1, kMaxWorkers)), state_(std::make_unique<State>()) {
  state_->startThread = std::move(start);
  state_->errors.resize(static_cast<std::size_t>(workers_));
  state_->own.resize(static_cast<std::size_t>(workers_));
}

int WorkerPool::started() const { return static_cast<int>(state_->threads.size()); }

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->quit = true;
  }
  state_->start.notify_all();
  for (std::thread& t : state_->threads) t.join();
}

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool(WorkerCount());
  return pool;
}

void WorkerPool::Run(int n, const std::function<void(int)>& job) {
  n = std::clamp(n, 0, workers_);
  if (n == 0) return;
  if (n == 1 || gInsideJob) {
    // One thread: the jobs in turn, the first failure ending the run.
    InsideJob inside;
    for (int w = 0; w < n; ++w) job(w);
    return;
  }
  State& s = *state_;
  if (!s.startTried) {
    // Once: a thread the system refuses now would most likely be refused
    // again, and the workers without a thread run on this one.
    s.startTried = true;
    s.threads.reserve(static_cast<std::size_t>(workers_ - 1));
    try {
      for (int w = 1; w < workers_; ++w) s.threads.push_back(s.startThread([&s, w] { s.Loop(w); }));
    } catch (const std::system_error&) {
    }
  }
  const int onPool = std::min(n, started() + 1);  // jobs 0 .. onPool - 1 on their own threads
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.job = &job;
    s.active = onPool;
    s.remaining = onPool - 1;
    std::fill(s.errors.begin(), s.errors.end(), nullptr);
    ++s.generation;
  }
  s.start.notify_all();
  // This thread's jobs: 0, then those of the workers without a thread.
  std::vector<std::exception_ptr>& own = s.own;
  std::fill(own.begin(), own.end(), nullptr);
  {
    InsideJob inside;
    for (int w = 0; w < n; w = (w == 0 ? onPool : w + 1)) {
      try {
        job(w);
      } catch (...) {
        own[w] = std::current_exception();
      }
    }
  }
  std::unique_lock<std::mutex> lock(s.mutex);
  s.done.wait(lock, [&] { return s.remaining == 0; });
  s.job = nullptr;
  std::exception_ptr first;
  for (int w = 0; w < n && !first; ++w) first = (w == 0 || w >= onPool) ? own[w] : s.errors[w];
  lock.unlock();
  if (first) std::rethrow_exception(first);
}

int WorkersFor(std::int64_t count, int wanted) {
  const std::int64_t w = std::min<std::int64_t>(wanted, count);
  return w < 1 ? 1 : static_cast<int>(w);
}

namespace {
// The whole number of bytes `text` holds (surrounding blanks allowed, larger
// than 64 bits saturating), 0 for null, "max" or anything else.
std::uint64_t LimitInText(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  std::uint64_t limit = 0;
  bool digits = false;
  constexpr std::uint64_t kLargest = ~std::uint64_t{0};
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    limit = limit > (kLargest - digit) / 10 ? kLargest : limit * 10 + digit;
    digits = true;
  }
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  return digits && *p == '\0' ? limit : 0;
}

// The lower of two limits, 0 standing for none.
std::uint64_t Lower(std::uint64_t a, std::uint64_t b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// The text of a small file (a control group's limit), empty when unreadable.
std::string SmallFileText(const char* path) {
  char text[64] = {};
  std::FILE* f = std::fopen(path, "r");
  if (!f) return {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  return std::string(text, got);
}

// The address-space limit (0 none) and the bytes mapped now.
void AddressSpace(std::uint64_t& limit, std::uint64_t& used) {
  limit = used = 0;
  rlimit r{};
  if (getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return;
  limit = static_cast<std::uint64_t>(r.rlim_cur);
  unsigned long long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const long size = sysconf(_SC_PAGE_SIZE);
  used = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size > 0 ? size : 4096);
}
}  // namespace

std::uint64_t MemoryLimitFrom(const MemoryLimits& limits) {
  std::uint64_t memory = Lower(limits.physical, Lower(LimitInText(limits.cgroupV2), LimitInText(limits.cgroupV1)));
  if (limits.addressSpace > 0) {
    const std::uint64_t left =
        limits.addressSpace > limits.addressSpaceUsed ? limits.addressSpace - limits.addressSpaceUsed : 1;
    memory = Lower(memory, left);
  }
  return memory;
}

std::uint64_t MemoryLimitFrom(std::uint64_t physical, const char* cgroupMax) {
  MemoryLimits limits;
  limits.physical = physical;
  limits.cgroupV2 = cgroupMax;
  return MemoryLimitFrom(limits);
}

namespace {
// The physical memory and the control group's limits (v2, else v1), read once.
std::uint64_t MachineMemory() {
  static const std::uint64_t memory = [] {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    MemoryLimits limits;
    limits.physical =
        pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
    const std::string v2 = SmallFileText("/sys/fs/cgroup/memory.max");
    const std::string v1 = SmallFileText("/sys/fs/cgroup/memory/memory.limit_in_bytes");
    limits.cgroupV2 = v2.c_str();
    limits.cgroupV1 = v1.c_str();
    return MemoryLimitFrom(limits);
  }();
  return memory;
}

// The address space left under RLIMIT_AS, 0 without a limit.
std::uint64_t AddressSpaceLeft() {
  MemoryLimits limits;
  AddressSpace(limits.addressSpace, limits.addressSpaceUsed);
  return MemoryLimitFrom(limits);
}
}  // namespace

std::uint64_t AvailableMemory() { return Lower(MachineMemory(), AddressSpaceLeft()); }

std::uint64_t ThreadAddressSpace() {
  // The default stack of a thread is the stack limit (8 MB when there is
  // none); a thread's arena reserves 64 MB of address space.
  constexpr std::uint64_t kMB = std::uint64_t{1} << 20;
  rlimit r{};
  std::uint64_t stack = 8 * kMB;
  if (getrlimit(RLIMIT_STACK, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur > 0)
    stack = static_cast<std::uint64_t>(r.rlim_cur);
  return stack + 64 * kMB;
}

int WorkersThatFit(int wanted, std::uint64_t memory, std::uint64_t perWorker, std::uint64_t shared) {
  if (wanted <= 1) return 1;
  if (memory == 0 || perWorker == 0) return wanted;
  if (shared >= memory) return 1;
  const std::uint64_t fit = (memory - shared) / perWorker;
  return fit < 1 ? 1 : fit < static_cast<std::uint64_t>(wanted) ? static_cast<int>(fit) : wanted;
}

int WorkersInMemory(int wanted, std::uint64_t perWorker, std::uint64_t shared) {
  const std::uint64_t machine = MachineMemory(), addressSpace = AddressSpaceLeft();
  int workers = WorkersThatFit(wanted, machine, perWorker, shared);
  // Under an address-space limit every pool thread maps its stack and arena
  // too (worker 0 runs on the calling thread, already mapped).
  // shared + w x perWorker + (w - 1) x the thread's reservation within it.
  if (addressSpace > 0 && perWorker > 0 && workers > 1) {
    const std::uint64_t thread = ThreadAddressSpace();
    workers = WorkersThatFit(workers, addressSpace + thread, perWorker + thread, shared);
  }
  const std::uint64_t memory = Lower(machine, addressSpace);
  if (workers < wanted) {
    constexpr double kMB = 1024.0 * 1024.0;
    StartOwnLine(stdout);
    std::fprintf(stdout,
                 "Using %d of %d workers: each needs %.0f MB of its own beside %.0f MB shared, and %.0f MB of "
                 "memory are available.\n",
                 workers, wanted, static_cast<double>(perWorker) / kMB, static_cast<double>(shared) / kMB,
                 static_cast<double>(memory) / kMB);
    std::fflush(stdout);
  }
  return workers;
}

std::int64_t RunOrdered(const OrderedRun& run, OrderedSteps& steps, WorkerPool& pool) {
  const int workers = std::clamp(run.workers, 1, pool.workers());
  const int slots = run.slotPerWorker ? workers : std::max(run.slots, workers);
  const bool bound = run.slotPerWorker;
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(slots));
  std::atomic<int> next{0};
  int batch = 0;
  const std::function<void(int)> evaluate = [&](int worker) {
    if (bound) {
      if (worker >= batch) return;
      try {
        steps.Evaluate(worker, worker);
      } catch (...) {
        errors[worker] = std::current_exception();
      }
      return;
    }
    for (;;) {
      const int slot = next.fetch_add(1, std::memory_order_relaxed);
      if (slot >= batch) return;
      try {
        steps.Evaluate(worker, slot);
      } catch (...) {
        errors[slot] = std::current_exception();
      }
    }
  };

  std::int64_t taken = 0;
  bool ended = false;
  while (taken < run.count && !ended) {
    const int want = static_cast<int>(std::min<std::int64_t>(slots, run.count - taken));
    batch = 0;
    while (batch < want && !ended) {
      if (steps.Draw(taken + batch, batch)) ++batch;
      else ended = true;
    }
    if (batch == 0) break;
    next.store(0);
    pool.Run(std::min(workers, batch), evaluate);
    for (int s = 0; s < batch; ++s)
      if (errors[s]) {
        std::exception_ptr error = errors[s];
        std::fill(errors.begin(), errors.end(), nullptr);
        std::rethrow_exception(error);
      }
    for (int s = 0; s < batch; ++s) steps.Take(taken + s, s);
    taken += batch;
  }
  return taken;
}
