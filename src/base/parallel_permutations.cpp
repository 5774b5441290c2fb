#include "base/parallel_permutations.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/console.hpp"
#include "base/recovery.hpp"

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
  bool startRefused = false;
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

  // `seen`: the generation of the last run before the thread started.
  void Loop(int worker, std::uint64_t seen) {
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
  // The jobs' failures, one per worker: made at the first run on more than
  // one worker, so that a pool whose runs all stay on one thread allocates
  // nothing for its size.
  if (s.own.empty()) {
    s.errors.resize(static_cast<std::size_t>(workers_));
    s.own.resize(static_cast<std::size_t>(workers_));
  }
  if (started() < n - 1 && !s.startRefused) {
    // The threads this run needs and that are not running yet (no run is in
    // flight: the generation stays). After a refusal none is tried again: a
    // thread the system refuses now would most likely be refused again, and
    // the workers without a thread run on this one.
    std::uint64_t generation;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      generation = s.generation;
    }
    s.threads.reserve(static_cast<std::size_t>(workers_ - 1));
    try {
      for (int w = started() + 1; w < n; ++w)
        s.threads.push_back(s.startThread([&s, w, generation] { s.Loop(w, generation); }));
    } catch (const std::system_error&) {
      s.startRefused = true;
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

int WorkerPool::ShortStepWorkers(int wanted) const {
  if (gInsideJob) return 1;
  const int workers = std::clamp(wanted, 1, workers_);
  rlimit r{};
  if (getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return workers;
  return std::min(workers, started() + 1);
}

int WorkersFor(std::int64_t count, int wanted) {
  const std::int64_t w = std::min<std::int64_t>(wanted, count);
  return w < 1 ? 1 : static_cast<int>(w);
}

namespace {
// The whole number of bytes the text from `p` to `end` holds (surrounding
// blanks allowed, larger than 64 bits saturating), 0 for "max" or anything
// else.
std::uint64_t LimitInRange(const char* p, const char* end) {
  while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
  std::uint64_t limit = 0;
  bool digits = false;
  constexpr std::uint64_t kLargest = ~std::uint64_t{0};
  for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    limit = limit > (kLargest - digit) / 10 ? kLargest : limit * 10 + digit;
    digits = true;
  }
  while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return digits && p == end ? limit : 0;
}
// The same of a whole text, 0 for null.
std::uint64_t LimitInText(const char* text) { return text ? LimitInRange(text, text + std::strlen(text)) : 0; }

// The lower of two limits, 0 standing for none.
std::uint64_t Lower(std::uint64_t a, std::uint64_t b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// The first bytes of a file (at most size - 1: a control group's limit, the
// list of the process's groups, the process's page counts) into `text`,
// ended by a 0; empty when unreadable. Nothing is allocated: a run that
// asks how many workers fit and settles on one leaves the allocator as a
// run on one worker does, so it needs no more memory than that run.
void ReadFileStart(const char* path, char* text, std::size_t size) {
  if (size == 0) return;
  text[0] = '\0';
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::size_t got = 0;
  while (got + 1 < size) {
    const ssize_t r = ::read(fd, text + got, size - 1 - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  text[got] = '\0';
}

// The first line of a file that starts with `key` and a blank, into `line`
// (ended by a 0): empty where there is none, where it is longer than the
// buffer, and where the file is unreadable. The file is read a piece at a
// time (memory.stat), nothing allocated.
void ReadKeyLine(const char* path, const char* key, char* line, std::size_t size) {
  if (size == 0) return;
  line[0] = '\0';
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const std::size_t length = std::strlen(key);
  std::size_t at = 0;  // the characters of the current line kept
  bool tooLong = false;
  const auto matches = [&] {
    line[at] = '\0';
    return !tooLong && at > length && std::strncmp(line, key, length) == 0 && line[length] == ' ';
  };
  char piece[512];
  for (bool found = false; !found;) {
    const ssize_t r = ::read(fd, piece, sizeof piece);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      // The last line, without a newline.
      if (!matches()) line[0] = '\0';
      break;
    }
    for (ssize_t k = 0; k < r && !found; ++k) {
      if (piece[k] != '\n') {
        if (at + 1 < size) line[at++] = piece[k];
        else tooLong = true;
      } else if (!(found = matches())) {
        at = 0;
        tooLong = false;
      }
    }
  }
  ::close(fd);
}

// A path made of parts in a buffer of its own (nothing allocated); empty
// when the parts do not fit.
class PathText {
 public:
  explicit PathText(std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
      if (length_ + part.size() >= sizeof text_) {
        length_ = 0;
        break;
      }
      std::memcpy(text_ + length_, part.data(), part.size());
      length_ += part.size();
    }
    text_[length_] = '\0';
  }
  const char* c_str() const { return text_; }
  bool empty() const { return length_ == 0; }

 private:
  char text_[4096];
  std::size_t length_ = 0;
};

// The memory files of one kind of control group: the limit, the usage, and
// the key of memory.stat that counts the group's inactive file pages (those
// of the groups below it too, as the usage does).
struct GroupFiles {
  const char* limit;
  const char* usage;
  const char* inactive;
};
constexpr GroupFiles kV2Files{"memory.max", "memory.current", "inactive_file"};
constexpr GroupFiles kV1Files{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};

// The lowest limit in the folder root + below + group and in each folder
// above it up to root + below (0: none) and the least room under those
// limits, `resident` the process's resident bytes (see CgroupRoom).
void LowestOnTheWayUp(std::string_view root, std::string_view below, std::string_view group, const GroupFiles& files,
                      std::uint64_t resident, CgroupMemory& lowest) {
  for (;;) {
    while (!group.empty() && group.back() == '/') group.remove_suffix(1);
    char limitText[64];
    ReadFileStart(PathText({root, below, group, "/", files.limit}).c_str(), limitText, sizeof limitText);
    if (const std::uint64_t limit = LimitInText(limitText)) {
      char usage[64], stat[256];
      ReadFileStart(PathText({root, below, group, "/", files.usage}).c_str(), usage, sizeof usage);
      ReadKeyLine(PathText({root, below, group, "/memory.stat"}).c_str(), files.inactive, stat, sizeof stat);
      lowest.limit = Lower(lowest.limit, limit);
      lowest.room = Lower(lowest.room, CgroupRoom(limit, usage, stat, files.inactive, resident));
    }
    if (group.empty()) return;
    const std::size_t slash = group.rfind('/');
    group = group.substr(0, slash == std::string_view::npos ? 0 : slash);
  }
}

}  // namespace

std::uint64_t ResidentBytes() {
  unsigned long long pages = 0, resident = 0;
  char text[128];
  ReadFileStart("/proc/self/statm", text, sizeof text);
  if (std::sscanf(text, "%llu %llu", &pages, &resident) != 2) resident = 0;
  const long size = sysconf(_SC_PAGE_SIZE);
  return static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(size > 0 ? size : 4096);
}

namespace {

// The address-space limit (0 none) and the bytes mapped now.
void AddressSpace(std::uint64_t& limit, std::uint64_t& used) {
  limit = used = 0;
  rlimit r{};
  if (getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return;
  limit = static_cast<std::uint64_t>(r.rlim_cur);
  unsigned long long pages = 0;
  char text[128];
  ReadFileStart("/proc/self/statm", text, sizeof text);
  if (std::sscanf(text, "%llu", &pages) != 1) pages = 0;
  const long size = sysconf(_SC_PAGE_SIZE);
  used = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size > 0 ? size : 4096);
}
}  // namespace

std::uint64_t CgroupRoom(std::uint64_t limit, const char* usage, const char* stat, const char* inactiveKey,
                         std::uint64_t resident) {
  if (limit == 0) return 0;
  std::uint64_t used = resident;
  if (const std::uint64_t total = usage ? LimitInText(usage) : 0) {
    // The inactive file pages: the value of the line "key N" of stat.
    std::uint64_t inactive = 0;
    const std::size_t length = inactiveKey ? std::strlen(inactiveKey) : 0;
    for (const char* line = stat; line && *line && length > 0;) {
      const char* end = std::strchr(line, '\n');
      const char* lineEnd = end ? end : line + std::strlen(line);
      if (static_cast<std::size_t>(lineEnd - line) > length && std::strncmp(line, inactiveKey, length) == 0 &&
          line[length] == ' ') {
        inactive = LimitInRange(line + length, lineEnd);
        break;
      }
      line = end ? end + 1 : nullptr;
    }
    used = std::max(resident, total > inactive ? total - inactive : 0);
  }
  return limit > used ? limit - used : 1;
}

std::uint64_t CgroupMemoryLimit(std::string_view root, std::string_view selfCgroup) {
  return CgroupMemoryRoom(root, selfCgroup, 0).limit;
}

CgroupMemory CgroupMemoryRoom(std::string_view root, std::string_view selfCgroup, std::uint64_t resident) {
  CgroupMemory lowest;
  std::size_t from = 0;
  while (from < selfCgroup.size()) {
    std::size_t end = selfCgroup.find('\n', from);
    if (end == std::string_view::npos) end = selfCgroup.size();
    // hierarchy:controllers:path
    const std::string_view line = selfCgroup.substr(from, end - from);
    from = end + 1;
    const std::size_t first = line.find(':'), second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first), controllers = line.substr(first + 1, second - first - 1);
    const std::string_view group = line.substr(second + 1);
    if (group.empty() || group[0] != '/' || group.find("/..") != std::string_view::npos) continue;
    if (id == "0" && controllers.empty()) {
      LowestOnTheWayUp(root, "", group, kV2Files, resident, lowest);
      continue;
    }
    for (std::size_t c = 0; c <= controllers.size();) {
      std::size_t comma = controllers.find(',', c);
      if (comma == std::string_view::npos) comma = controllers.size();
      if (controllers.substr(c, comma - c) == "memory") {
        LowestOnTheWayUp(root, "/memory", group, kV1Files, resident, lowest);
        break;
      }
      c = comma + 1;
    }
  }
  return lowest;
}

std::uint64_t MemoryLimitFrom(const MemoryLimits& limits) {
  std::uint64_t memory = Lower(limits.physical, Lower(LimitInText(limits.cgroupV2), LimitInText(limits.cgroupV1)));
  memory = Lower(memory, limits.cgroup);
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
// a + b, at most the largest number.
std::uint64_t Sum(std::uint64_t a, std::uint64_t b) { return a > ~std::uint64_t{0} - b ? ~std::uint64_t{0} : a + b; }

// The scopes of WorkersLineOnce open (a run of many questions), and whether
// one said the line.
std::atomic<int> gWorkersLineScopes{0};
std::atomic<bool> gWorkersLineSaid{false};

// What the memory groups leave for a run's storage: the room under their
// limits with the storage the run holds added back (0: no limit), and
// whether some group uses its whole limit already.
struct GroupsRoom {
  std::uint64_t memory = 0;
  bool full = false;
};

// The groups the memory question reads (the process's own unless a
// MemoryGroupsAt lives) and, within a run, the answer of its first question.
std::mutex gGroupsMutex;
bool gGroupsElsewhere = false;
std::string gGroupsRoot, gGroupsSelf;
bool gGroupsKept = false;
GroupsRoom gGroupsAnswer;

// The physical memory, read once.
std::uint64_t PhysicalMemory() {
  static const std::uint64_t physical = [] {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
  }();
  return physical;
}

// The room the limits of the process's control group and of the groups above
// it leave for a run's storage, `held` bytes of which the process holds
// already (counted among what the groups use: they are added back). Within a
// run (a WorkersLineOnce) the files are read at its first question only, and
// its later questions get the same room: each of its tests holds storage
// that the one before it gave back.
GroupsRoom GroupsRoomFor(std::uint64_t held) {
  std::lock_guard<std::mutex> lock(gGroupsMutex);
  if (gGroupsKept) return gGroupsAnswer;
  static char self[(1 << 16) + 1];
  static const bool selfRead = (ReadFileStart("/proc/self/cgroup", self, sizeof self), true);
  (void)selfRead;
  const auto read = [] {
    return gGroupsElsewhere ? CgroupMemoryRoom(gGroupsRoot, gGroupsSelf, ResidentBytes())
                            : CgroupMemoryRoom("/sys/fs/cgroup", self, ResidentBytes());
  };
  CgroupMemory groups = read();
  // The pages of storage given back to the allocator (a test before this
  // one, a copy made to be measured) count among what the group uses until
  // the allocator gives them back to the system: under a limit that can bind
  // they are given back, once per run, and the files read again.
  if (groups.limit > 0 && groups.limit < PhysicalMemory()) {
    ReturnFreePages();
    groups = read();
  }
  GroupsRoom room;
  room.memory = groups.room > 0 ? Sum(groups.room, held) : 0;
  room.full = groups.room == 1;
  gGroupsAnswer = room;
  gGroupsKept = gWorkersLineScopes.load() > 0;
  return room;
}

// Forgets the room kept for a run.
void ForgetGroupsRoom() {
  std::lock_guard<std::mutex> lock(gGroupsMutex);
  gGroupsKept = false;
}

// The memory the storage of a run may take, `held` bytes of which the
// process holds already: the physical memory and the room the memory groups
// leave (GroupsRoomFor).
std::uint64_t MachineMemory(const GroupsRoom& groups) {
  MemoryLimits limits;
  limits.physical = PhysicalMemory();
  limits.cgroup = groups.memory;
  return MemoryLimitFrom(limits);
}

// The address space left under RLIMIT_AS, 0 without a limit, `held` bytes
// of the run's storage (mapped already) counted as left.
std::uint64_t AddressSpaceLeft(std::uint64_t held) {
  MemoryLimits limits;
  AddressSpace(limits.addressSpace, limits.addressSpaceUsed);
  limits.addressSpaceUsed -= std::min(held, limits.addressSpaceUsed);
  return MemoryLimitFrom(limits);
}
}  // namespace

MemoryGroupsAt::MemoryGroupsAt(const std::string& root, const std::string& selfCgroup) {
  std::lock_guard<std::mutex> lock(gGroupsMutex);
  gGroupsElsewhere = true;
  gGroupsRoot = root;
  gGroupsSelf = selfCgroup;
  gGroupsKept = false;
}

MemoryGroupsAt::~MemoryGroupsAt() {
  std::lock_guard<std::mutex> lock(gGroupsMutex);
  gGroupsElsewhere = false;
  gGroupsKept = false;
}

std::uint64_t AvailableMemory() { return Lower(MachineMemory(GroupsRoomFor(0)), AddressSpaceLeft(0)); }

std::uint64_t ThreadAddressSpace() {
  // The stack the C library gives a new thread (its default, from the stack
  // limit when the process started, else 8 MB) and its guard page; an arena
  // reserves 64 MB of address space (twice the largest request it serves
  // from its heap rather than by a mapping of its own).
  constexpr std::uint64_t kMB = std::uint64_t{1} << 20;
  std::uint64_t stack = 8 * kMB, guard = 4096;
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) == 0) {
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0) stack = size;
    if (pthread_attr_getguardsize(&attr, &size) == 0) guard = size;
    pthread_attr_destroy(&attr);
  }
  return stack + guard + 64 * kMB;
}

int WorkersThatFit(int wanted, std::uint64_t memory, std::uint64_t perWorker, std::uint64_t shared) {
  if (wanted <= 1) return 1;
  if (memory == 0 || perWorker == 0) return wanted;
  if (shared >= memory) return 1;
  const std::uint64_t fit = (memory - shared) / perWorker;
  return fit < 1 ? 1 : fit < static_cast<std::uint64_t>(wanted) ? static_cast<int>(fit) : wanted;
}

int WorkersInAddressSpace(int wanted, std::uint64_t left, std::uint64_t perWorker, std::uint64_t shared,
                          std::uint64_t thread, int running) {
  if (wanted <= 1) return 1;
  if (perWorker == 0) return wanted;
  // On the threads running: shared + w x perWorker <= left.
  const int mapped = std::min(wanted, std::max(running, 0) + 1);
  const int onRunning = WorkersThatFit(mapped, left, perWorker, shared);
  if (onRunning < mapped || mapped == wanted) return onRunning;
  // Beyond them: shared + w x (perWorker + thread) <= left + mapped x thread.
  const std::uint64_t spare = static_cast<std::uint64_t>(mapped) * thread;
  return std::max(onRunning, WorkersThatFit(wanted, Sum(left, spare), Sum(perWorker, thread), shared));
}

namespace {
// Whether the line that says fewer workers are used is to be printed now.
bool WorkersLineToSay() { return gWorkersLineScopes.load() == 0 || !gWorkersLineSaid.exchange(true); }

// The questions asked on this thread while a WorkerStorageRecord lives.
thread_local std::vector<WorkerStorage>* gStorageRecord = nullptr;
}  // namespace

WorkersLineOnce::WorkersLineOnce() {
  if (gWorkersLineScopes.fetch_add(1) == 0) {
    gWorkersLineSaid.store(false);
    ForgetGroupsRoom();
  }
}

WorkersLineOnce::~WorkersLineOnce() {
  if (gWorkersLineScopes.fetch_sub(1) == 1) ForgetGroupsRoom();
}

WorkerStorageRecord::WorkerStorageRecord() : saved_(gStorageRecord) { gStorageRecord = &asked_; }
WorkerStorageRecord::~WorkerStorageRecord() { gStorageRecord = saved_; }

namespace {
// The resident pages a worker's thread takes beside the storage the run
// counts: its stack and the first pages of its allocation arena (0.4 to 1 MB
// measured; twice the most).
constexpr std::uint64_t kWorkerThreadResident = 2ULL << 20;

// `asked`: the question of a run, recorded (WorkerStorageRecord) and saying
// its line; else the same answer in silence.
int WorkersInMemory(const WorkerStorage& storage, int running, bool asked = true) {
  const int wanted = storage.wanted;
  const std::uint64_t perWorker = storage.PerWorker(), shared = storage.shared, held = storage.held;
  const GroupsRoom groups = GroupsRoomFor(held);
  const std::uint64_t machine = MachineMemory(groups), addressSpace = AddressSpaceLeft(held);
  int workers = WorkersThatFit(wanted, machine, perWorker == 0 ? 0 : Sum(perWorker, kWorkerThreadResident), shared);
  // Under an address-space limit every pool thread still to start maps its
  // stack and arena too (worker 0 runs on the calling thread, and the pool's
  // running threads are mapped already).
  // The threads' reservations limit the workers where the storage alone
  // would let more run.
  std::uint64_t threadLimit = 0;
  if (addressSpace > 0 && workers > 1) {
    const std::uint64_t thread = ThreadAddressSpace();
    const int storageFits = WorkersThatFit(workers, addressSpace, perWorker, shared);
    workers = WorkersInAddressSpace(workers, addressSpace, perWorker, shared, thread, running);
    if (workers < storageFits) threadLimit = thread;
  }
  if (!asked) return workers;
  if (gStorageRecord) {
    WorkerStorage record = storage;
    record.workers = workers;
    gStorageRecord->push_back(record);
  }
  const std::uint64_t memory = Lower(machine, addressSpace);
  if (workers < wanted && WorkersLineToSay()) {
    constexpr double kMB = 1024.0 * 1024.0;
    StartOwnLine(stdout);
    std::fprintf(stdout, "Using %d of %d workers: each needs %.0f MB of its own beside %.0f MB shared", workers,
                 wanted, static_cast<double>(perWorker) / kMB, static_cast<double>(shared) / kMB);
    if (threadLimit > 0)
      std::fprintf(stdout, ", each thread still to start reserves %.0f MB of address space (its stack and arena)",
                   static_cast<double>(threadLimit) / kMB);
    if (groups.full && memory == machine)
      std::fprintf(stdout, ", and no memory is available: the memory group uses its whole limit already.\n");
    else
      std::fprintf(stdout, ", and %.0f MB of memory are available.\n", static_cast<double>(memory) / kMB);
    std::fflush(stdout);
  }
  return workers;
}

WorkerStorage Storage(int wanted, std::uint64_t perWorker, std::uint64_t shared, std::uint64_t held) {
  WorkerStorage storage;
  storage.wanted = wanted;
  storage.estimate = perWorker;
  storage.shared = shared;
  storage.held = held;
  return storage;
}
}  // namespace

int WorkersInMemory(int wanted, std::uint64_t perWorker, std::uint64_t shared) {
  return WorkersInMemory(Storage(wanted, perWorker, shared, 0), 0);
}

int WorkersInMemory(int wanted, std::uint64_t perWorker, std::uint64_t shared, const WorkerPool& pool) {
  return WorkersInMemory(Storage(wanted, perWorker, shared, 0), pool.started());
}

int WorkersInMemory(int wanted, std::uint64_t perWorker, std::uint64_t shared, const WorkerPool& pool,
                    std::uint64_t held) {
  return WorkersInMemory(Storage(wanted, perWorker, shared, held), pool.started());
}

int WorkersInMemory(const WorkerStorage& storage, const WorkerPool& pool) {
  return WorkersInMemory(storage, pool.started());
}

int WorkersInMemoryAhead(const WorkerStorage& storage, const WorkerPool& pool) {
  return WorkersInMemory(storage, pool.started(), false);
}

bool OutOfMemory(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const RecoveryError& e) {
    return e.code() == kRecoverOutOfMemory;
  } catch (...) {
    return false;
  }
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

std::uint64_t AllocatedBytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  // In use in the arenas, and mapped for large blocks.
  const struct mallinfo2 m = mallinfo2();
  return static_cast<std::uint64_t>(m.uordblks) + static_cast<std::uint64_t>(m.hblkhd);
#else
  return 0;
#endif
}

void ReturnFreePages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
