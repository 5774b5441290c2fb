// The same run at 1, 2 and 5 workers (VELDRA_THREADS in the binary's
// environment; 5 so that batches do not divide the permutations evenly)
// writes the same files byte for byte, the lines that depend on the clock
// masked: the joint permutation test of the functional analysis (Mantel with
// the phylogeny and the random-data file, RV and Procrustes), the trait
// ranking searches of criteria 1, 10 and 16, and the simulator's tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "common/temp_folder.hpp"
#include "e2e/example_session.hpp"
#include "e2e/functional_report.hpp"
#include "e2e/run_binary.hpp"
#include "e2e/worker_runs.hpp"

namespace e2e_worker_count_test {

namespace {

namespace fs = std::filesystem;

using e2e::WorkersInEnvironment;

// Every file of the folder (the test's own .e2e folder left out), masked.
std::map<std::string, std::string> Files(const e2e::Session& s) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(s.dir())) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    files[name] = e2e::MaskedClock(s.Read(name));
  }
  return files;
}

// Prepares a session, runs `script` in it at 1, 2, 5 and 8 workers, and checks
// that every file is the same; returns the files of the single thread.
std::map<std::string, std::string> SameAtEveryWorkerCount(const std::function<void(const e2e::Session&)>& prepare,
                                                          const std::string& script,
                                                          const std::vector<std::string>& expected) {
  std::map<std::string, std::string> first;
  for (int workers : {1, 2, 5, 8}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    e2e::Session s;
    prepare(s);
    e2e::RunResult r;
    {
      WorkersInEnvironment env(workers);
      r = s.Run(script, 240);
    }
    EXPECT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> files = Files(s);
    for (const std::string& name : expected) {
      EXPECT_TRUE(files.count(name)) << name;
      if (files.count(name)) {
        EXPECT_NE(files.at(name), "") << name;
      }
    }
    if (workers == 1) {
      first = files;
      continue;
    }
    EXPECT_EQ(files.size(), first.size());
    for (const auto& [name, text] : first) {
      EXPECT_TRUE(files.count(name)) << name;
      if (files.count(name)) {
        EXPECT_TRUE(files.at(name) == text) << name << " differs from the single thread";
      }
    }
  }
  return first;
}

void WithPhylogeny(const e2e::Session& s) { e2e::ImportExamplesWithPhylogeny(s); }
void WithoutPhylogeny(const e2e::Session& s) { e2e::ImportExamples(s); }

// Output files with 0 digits and the random data saved ('y').
const std::string kSaveRandomData = "S\nF\n0\ny\nC\n";

TEST(WorkerCount, JointTestMantelWithThePhylogenyAndItsRandomData) {
  // Species as fuzzy types, 49 iterations, unrestricted, seed 12345, Mantel
  // on Euclidean distances, all traits, W as it is, no detail.
  const auto files = SameAtEveryWorkerCount(
      WithPhylogeny,
      kSaveRandomData + "O\ngrassland\nV\nH\ny\n1\n49\n0\n2\n12345\n1\n6\n1\nn\nn\n\nC\nC\nX\n",
      {"grasslandPrinda.txt", "grasslandRDa.txt"});
  ASSERT_TRUE(files.count("grasslandRDa.txt"));
  EXPECT_NE(files.at("grasslandRDa.txt").find("\nIteration 48\tRandom ro(TE) =\t"), std::string::npos);
  EXPECT_NE(files.at("grasslandPrinda.txt").find("ro(BF) = "), std::string::npos);
}

TEST(WorkerCount, JointTestWithoutRandomDataAtManyPermutations) {
  // 199 iterations: one batch of many arrangements per worker.
  SameAtEveryWorkerCount(WithPhylogeny,
                         "O\ngrassland\nV\nH\ny\n1\n199\n0\n2\n12345\n1\n6\n1\nn\nn\n\nC\nC\nX\n",
                         {"grasslandPrinda.txt"});
}

TEST(WorkerCount, JointTestRvAndProcrustesWithThePhylogeny) {
  for (int measure : {3, 2}) {
    SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
    SameAtEveryWorkerCount(WithPhylogeny,
                           kSaveRandomData + "O\ngrassland\nV\nH\ny\n1\n29\n0\n2\n12345\n" + std::to_string(measure) +
                               "\n1\nn\nn\n\nC\nC\nX\n",
                           {"grasslandPrinda.txt", "grasslandRDa.txt"});
  }
}

TEST(WorkerCount, TraitRankingCriteriaOneTenAndSixteen) {
  // The example data, every subset of 1 to 5 traits, no intermediate lines
  // (which keep a search on one thread), in one run: criterion 1 with the
  // species as fuzzy types under Mantel, 10 under Mantel, 16 with the
  // species as types.
  std::string script;
  for (const char* answers : {"1\ny\n1\n1\n6\n1\nn\n1\n5\nn\n\n", "10\n1\n1\n1\n4\nn\n\n",
                              "16\ny\n1\n1\n1\nn\n1\n5\nn\n\n"})
    script += "O\ngrassland\nV\nK\n" + std::string(answers) + "C\nC\n";
  SameAtEveryWorkerCount(WithoutPhylogeny, script + "X\n",
                         {"grasslandChRank_TDAP_TCAP.txt", "grasslandChRank_TCAP.txt",
                          "grasslandChRank_AlphaDivergence.txt"});
}

// Soft limits for the runs of one scope (inherited by the binary): a stack
// of about 2 GB, which every pool thread then reserves, and an address space
// of about 6 GB, so that fewer workers fit than VELDRA_THREADS asks.
class ThreadStacksThatDoNotAllFit {
 public:
  ThreadStacksThatDoNotAllFit() {
    getrlimit(RLIMIT_STACK, &stack_);
    getrlimit(RLIMIT_AS, &space_);
    rlimit stack = stack_, space = space_;
    stack.rlim_cur = rlim_t{2000} << 20;
    space.rlim_cur = rlim_t{6000} << 20;
    set_ = stack.rlim_cur <= stack.rlim_max && space.rlim_cur <= space.rlim_max &&
           setrlimit(RLIMIT_STACK, &stack) == 0 && setrlimit(RLIMIT_AS, &space) == 0;
  }
  ~ThreadStacksThatDoNotAllFit() {
    setrlimit(RLIMIT_AS, &space_);
    setrlimit(RLIMIT_STACK, &stack_);
  }
  ThreadStacksThatDoNotAllFit(const ThreadStacksThatDoNotAllFit&) = delete;
  ThreadStacksThatDoNotAllFit& operator=(const ThreadStacksThatDoNotAllFit&) = delete;
  bool set() const { return set_; }

 private:
  rlimit stack_{}, space_{};
  bool set_ = false;
};

// The line that says fewer workers are used starts a line of its own: with
// the answers piped in, the prompt before it ends with no newline.
TEST(WorkerCount, TheLineOfFewerWorkersStartsALineOfItsOwn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit leaves";
#endif
  e2e::Session s;
  WithoutPhylogeny(s);
  e2e::RunResult r;
  {
    WorkersInEnvironment env(8);
    ThreadStacksThatDoNotAllFit limits;
    if (!limits.set()) GTEST_SKIP() << "the limits cannot be set here";
    r = s.Run("O\ngrassland\nV\nH\ny\n1\n49\n0\n2\n12345\n1\n6\n1\nn\nn\n\nC\nC\nX\n", 240);
  }
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t at = r.out.find("Using ");
  ASSERT_NE(at, std::string::npos) << r.out;
  ASSERT_GT(at, 0u);
  EXPECT_EQ(r.out[at - 1], '\n') << r.out.substr(at > 80 ? at - 80 : 0, 200);
  EXPECT_NE(r.out.find(" of 8 workers: each needs ", at), std::string::npos);
}

TEST(WorkerCount, TraitRankingCriteriaOneAndSixteenUnderRvAndProcrustes) {
  // The same searches as above under RV and under Procrustes (no resemblance
  // function asked): each worker fits its own side of the congruence with E.
  for (int measure : {3, 2}) {
    SCOPED_TRACE(measure == 3 ? "RV" : "Procrustes");
    std::string script;
    for (const std::string& answers : {"1\ny\n1\n" + std::to_string(measure) + "\n1\nn\n1\n5\nn\n\n",
                                       "16\ny\n1\n" + std::to_string(measure) + "\n1\nn\n1\n5\nn\n\n"})
      script += "O\ngrassland\nV\nK\n" + answers + "C\nC\n";
    const auto files = SameAtEveryWorkerCount(WithoutPhylogeny, script + "X\n",
                                              {"grasslandChRank_TDAP_TCAP.txt", "grasslandChRank_AlphaDivergence.txt"});
    for (const char* name : {"grasslandChRank_TDAP_TCAP.txt", "grasslandChRank_AlphaDivergence.txt"}) {
      ASSERT_TRUE(files.count(name)) << name;
      EXPECT_NE(files.at(name).find(measure == 3 ? "Correlation measure: RV coefficient" : "Correlation measure: Procrustes"),
                std::string::npos)
          << files.at(name);
    }
  }
}

// The simulator's input files: 3 sites, 4 OTUs, 2 traits in B.txt, E.txt,
// R.txt and F.txt.
void PlaceSimulatorFiles(const e2e::Session& s) {
  s.Write("B.txt", "1 2\n3 4\n5 7\n0 1\n");
  s.Write("E.txt", "1 2 4\n");
  s.Write("R.txt", "1.5\n0\n");
  s.Write("F.txt", "0.5 0\n");
}
// The simulator on those files; 3 data sets; types by keyboard, fuzzy, 49
// iterations, unrestricted, seed 11, Mantel on Euclidean distances, all
// traits, W as it is, detail, all predictors, alpha 0.1.
const std::string kSimulatorScript =
    "A\n3\n4\n2\nt\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n40\ny\n"
    "3\nk\n1 2 3 4\n1\n49\n0\n2\n11\n1\n6\n1\nn\ny\n1\n0.1\nX\n";

TEST(WorkerCount, SimulatorTestsOfEveryDataSet) {
  SameAtEveryWorkerCount(PlaceSimulatorFiles, kSimulatorScript, {"FinalSimulatedData.txt"});
}

// Where the threads' reservations leave fewer workers than asked, the
// simulator's tests of its 3 data sets say so in one line for the run, which
// names the reservation of a thread as what limits them.
TEST(WorkerCount, TheSimulatorSaysOnceForTheRunThatItUsesFewerWorkers) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit leaves";
#endif
  e2e::Session s;
  PlaceSimulatorFiles(s);
  e2e::RunResult r;
  {
    WorkersInEnvironment env(8);
    ThreadStacksThatDoNotAllFit limits;
    if (!limits.set()) GTEST_SKIP() << "the limits cannot be set here";
    r = s.Run(kSimulatorScript, 240);
  }
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t at = r.out.find("Using ");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Using ", at + 1), std::string::npos) << "said more than once:\n" << r.out;
  const std::size_t end = r.out.find('\n', at);
  const std::string line = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
  EXPECT_NE(line.find(" of 8 workers: each needs "), std::string::npos) << line;
  EXPECT_NE(line.find(", each thread still to start reserves "), std::string::npos) << line;
}

}  // namespace

// A value of VELDRA_THREADS that is not a whole number from 1 to 256 is
// named in one line of its own on the error stream (every core is used then); a valid
// one, blanks around it allowed, says nothing there.
TEST(WorkerCount, ADroppedValueOfTheVariableIsNamedOnTheErrorStream) {
  const std::string script = "O\ngrassland\nV\nH\ny\n1\n9\n0\n2\n12345\n1\n6\n1\nn\nn\n\nC\nC\nX\n";
  const struct {
    const char* value;
    bool dropped;
  } cases[] = {{"0", true},   {"-1", true}, {"abc", true}, {"1e9", true}, {"", true},
               {"257", true}, {"+3", true}, {" 3 ", false}, {"256", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("VELDRA_THREADS=\"") + c.value + "\"");
    e2e::Session s;
    WithoutPhylogeny(s);
    e2e::RunResult r;
    {
      WorkersInEnvironment env(std::string(c.value));
      r = s.Run(script, 240);
    }
    EXPECT_EQ(r.status, 0) << r.err;
    // A line of its own: the prompt before it ends with no newline.
    const std::string line =
        std::string("\nVELDRA_THREADS=\"") + c.value + "\" is not a whole number from 1 to 256; every core is used (";
    const std::size_t at = r.err.find(line);
    EXPECT_EQ(at != std::string::npos, c.dropped) << r.err;
    if (c.dropped && at != std::string::npos) {
      EXPECT_EQ(r.err.find("VELDRA_THREADS", at + line.size()), std::string::npos) << "named once: " << r.err;
    }
    EXPECT_EQ(r.out.find("VELDRA_THREADS"), std::string::npos);
    EXPECT_TRUE(s.Exists("grasslandPrinda.txt"));
  }
}

}  // namespace e2e_worker_count_test
