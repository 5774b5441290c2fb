// The single-statistic tests on several workers give what they give on one:
// every probability and output bit for bit, the trace byte for byte and the
// generator left at the same place, with the plain and the
// occurrence-weighted lists where a test has the choice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/parallel_permutations.hpp"
#include "common/address_space_limit.hpp"
#include "functional/single_statistic_tests.hpp"
#include "functional/single_test_support.hpp"
#include "numeric/random.hpp"

namespace functional_single_statistic_workers_test {

namespace {

using namespace single_tests;

// Builds one fixed data set, runs each permutation test listed in a table of lambdas on pools of
// 1, 2 and 5 workers, and compares every output bit for bit, along with the trace text and the
// generator's next draw. Each run gets a fresh Data, Trace and pool, and reseeds the generator
// just before the call, so runs with the same options differ only in worker count. A second test
// runs a large Mantel test in a death-test child under an address-space limit and reports the
// result through the child's exit code.
constexpr int kComm = 7, kOTU = 9, kTraits = 3, kTypes = 3;
constexpr int kEuclid = 6;  // resemblance option 6: Euclidean distance

// Euclidean distances between n points of two coordinates.
template <class T>
M<T> Distances(const std::vector<double>& x, const std::vector<double>& y) {
  // n comes from x, so y needs at least as many entries. The result is symmetric with a zero
  // diagonal: points (0,0) and (3,4) give 5 in both cells.
  const int n = static_cast<int>(x.size());
  M<T> d(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) d.cells[i][j] = static_cast<T>(std::hypot(x[i] - x[j], y[i] - y[j]));
  return d;
}

// 7 communities x 9 OTUs with a few absences; 3 traits (two selected, one
// -999 cell), 3 types (one -999 cell); resemblance matrices between the
// communities (DE, DC, DP, DT) and between the OTUs (S), and a -999 pair in
// the Mantel's A.
struct Data {
  // W and Wf are filled in the same statement with the same values, so the double and float
  // overloads see identical abundances. U/Ud and S/Sd are paired the same way.
  M<double> W{kComm, kOTU};
  M<float> Wf{kComm, kOTU};
  M<float> B{kOTU, kTraits};
  M<float> U{kOTU, kTypes};
  M<double> Ud{kOTU, kTypes};
  // The entry points read this through data(), so it must keep one entry per trait, kTraits in
  // all.
  std::vector<int> selection{1, 0, 1};
  // These are 1x1 placeholders. The constructor replaces each of them.
  M<double> DE{1, 1}, DC{1, 1}, DP{1, 1}, DT{1, 1};
  M<float> A{1, 1}, S{1, 1};
  M<double> Sd{1, 1};
  Data() {
    // Every fixture value comes from this one sequence in a fixed order. Reordering or adding a
    // fill below shifts all later values.
    FixtureDigits next(41);
    auto points = [&](int n) {
      std::vector<double> v(n);
      // Each coordinate takes two draws.
      for (double& x : v) x = next() + 0.1 * next();
      return v;
    };
    for (int i = 0; i < kComm; ++i)
      for (int j = 0; j < kOTU; ++j) W.cells[i][j] = Wf.cells[i][j] = next() < 4 ? 0 : 1 + next();
    for (int j = 0; j < kOTU; ++j)
      for (int c = 0; c < kTraits; ++c) B.cells[j][c] = static_cast<float>(next()) / 4;
    for (int j = 0; j < kOTU; ++j)
      for (int c = 0; c < kTypes; ++c) U.cells[j][c] = static_cast<float>(Ud.cells[j][c] = c == j % 3 ? 0.7 : 0.15);
    // The -999 cells are written after the fills, so they overwrite drawn values. U and Ud get the
    // same missing cell.
    B.cells[4][2] = -999;
    U.cells[6][1] = -999;
    Ud.cells[6][1] = -999;
    DE = Distances<double>(points(kComm), points(kComm));
    DC = Distances<double>(points(kComm), points(kComm));
    DP = Distances<double>(points(kComm), points(kComm));
    DT = Distances<double>(points(kComm), points(kComm));
    A = Distances<float>(points(kComm), points(kComm));
    // Both halves are set so A stays symmetric.
    A.cells[1][4] = A.cells[4][1] = -999;
    // The coordinates are drawn once, so S and Sd hold the same distances at two precisions.
    const std::vector<double> sx = points(kOTU), sy = points(kOTU);
    S = Distances<float>(sx, sy);
    Sd = Distances<double>(sx, sy);
  }
};

// Holds what RunWith records from one run. next is NextDraw() read after the call, which shows
// where the call left the generator.
struct Outcome {
  std::vector<double> values;  // the probability first, then every other output
  std::string trace;
  unsigned long next = 0;
};

// One entry point run on `pool`: its probabilities and outputs.
struct Call {
  // pool is a reference, so a Call must not outlive the WorkerPool that RunWith builds.
  int nIter;
  bool traced;
  std::FILE* f;
  bool weighted;
  WorkerPool& pool;
};
using Run = std::function<std::vector<double>(Data&, const Call&)>;

// When hasWeighted or hasTrace is false, the test skips the weighted or traced pass for that
// entry.
struct EntryPoint {
  const char* name;
  bool hasWeighted;  // the test offers the occurrence-weighted list
  bool hasTrace;
  Run run;
};

// When the call reports it did not run, the first output becomes -1, which the test's check that P
// is above 0 then rejects. pB is returned unchanged either way.
std::vector<double> Two(bool ran, double pA, double pB) { return {ran ? pA : -1.0, pB}; }

const std::vector<EntryPoint>& EntryPoints() {
  // The table is built once, on the first call, and shared by every loop pass.
  static const std::vector<EntryPoint> points = {
      {"ProbMantel float/float", false, false,
       [](Data& d, const Call& c) {
         // A float copy of DE, so this call reaches the float/float overload.
         M<float> B(kComm, kComm);
         for (int i = 0; i < kComm; ++i)
           for (int j = 0; j < kComm; ++j) B.cells[i][j] = static_cast<float>(d.DE.cells[i][j]);
         double r = 0;
         // p comes first in the returned vector and the r written through the pointer comes
         // second.
         const double p = ProbMantel(kComm, c.nIter, d.A.get(), B.get(), &r, c.pool);
         return std::vector<double>{p, r};
       }},
      {"ProbMantel float/double", false, false,
       [](Data& d, const Call& c) {
         double r = 0;
         const double p = ProbMantel(kComm, c.nIter, d.A.get(), d.DE.get(), &r, c.pool);
         return std::vector<double>{p, r};
       }},
      {"ProbMantel double/double", false, false,
       [](Data& d, const Call& c) {
         double r = 0;
         const double p = ProbMantel(kComm, c.nIter, d.DC.get(), d.DE.get(), &r, c.pool);
         return std::vector<double>{p, r};
       }},
      {"Prob_LimitingSimilarity float", false, true,
       [](Data& d, const Call& c) {
         return std::vector<double>{
             Prob_LimitingSimilarity(c.nIter, kOTU, kComm, d.Wf.get(), d.S.get(), true, c.traced, c.f, c.pool)};
       }},
      {"Prob_LimitingSimilarity double", false, true,
       [](Data& d, const Call& c) {
         return std::vector<double>{
             Prob_LimitingSimilarity(c.nIter, kOTU, kComm, d.W.get(), d.Sd.get(), true, c.traced, c.f, c.pool)};
       }},
      {"Prob_LimitingSimilarityEachComm", false, true,
       [](Data& d, const Call& c) {
         // Fifteen entries for seven communities. The first is the probability, the call's first
         // array pointer fills out[8..14] and its second fills out[1..7].
         std::vector<double> out(1 + 2 * kComm);
         out[0] = Prob_LimitingSimilarityEachComm(c.nIter, kOTU, kComm, out.data() + 1 + kComm, out.data() + 1,
                                                  d.W.get(), d.S.get(), true, c.traced, c.f, c.pool);
         return out;
       }},
      {"Prob_roTE double W", true, true,
       [](Data& d, const Call& c) {
         return std::vector<double>{Prob_roTE(c.nIter, kOTU, kTraits, kComm, d.B.get(), d.W.get(), d.DE.get(),
                                              d.selection.data(), kEuclid, c.traced, c.f, c.weighted, c.pool)};
       }},
      {"Prob_roTE float W", true, true,
       [](Data& d, const Call& c) {
         return std::vector<double>{Prob_roTE(c.nIter, kOTU, kTraits, kComm, d.B.get(), d.Wf.get(), d.DE.get(),
                                              d.selection.data(), kEuclid, c.traced, c.f, c.weighted, c.pool)};
       }},
      {"Prob_roTE double W, not normalised", true, true,
       [](Data& d, const Call& c) {
         // This call differs from the entry above only by the false passed before the pool.
         return std::vector<double>{Prob_roTE(c.nIter, kOTU, kTraits, kComm, d.B.get(), d.W.get(), d.DE.get(),
                                              d.selection.data(), kEuclid, c.traced, c.f, c.weighted, false, c.pool)};
       }},
      {"Prob_roTE float W, not normalised", true, true,
       [](Data& d, const Call& c) {
         return std::vector<double>{Prob_roTE(c.nIter, kOTU, kTraits, kComm, d.B.get(), d.Wf.get(), d.DE.get(),
                                              d.selection.data(), kEuclid, c.traced, c.f, c.weighted, false, c.pool)};
       }},
      {"Prob_roTE_C", true, true,
       [](Data& d, const Call& c) {
         return std::vector<double>{Prob_roTE_C(c.nIter, kOTU, kTraits, kComm, d.B.get(), d.W.get(), d.DE.get(),
                                                d.DC.get(), d.selection.data(), kEuclid, c.traced, c.f, c.weighted,
                                                c.pool)};
       }},
      {"Prob_roTE_P, new list each time", false, true,
       [](Data& d, const Call& c) {
         // This overload takes no weighted flag, so hasWeighted is false and the weighted pass
         // skips it.
         return std::vector<double>{Prob_roTE_P(c.nIter, kOTU, kTraits, kComm, d.B.get(), d.W.get(), 0.25, d.DE.get(),
                                                d.DP.get(), d.selection.data(), kEuclid, c.traced, c.f, c.pool)};
       }},
      {"Prob_roTE_P", true, true,
       [](Data& d, const Call& c) {
         return std::vector<double>{Prob_roTE_P(c.nIter, kOTU, kTraits, kComm, d.B.get(), d.W.get(), 0.25, d.DE.get(),
                                                d.DP.get(), d.selection.data(), kEuclid, c.traced, c.f, c.weighted,
                                                c.pool)};
       }},
      {"Prob_roTE_P, unread arguments", true, true,
       [](Data& d, const Call& c) {
         // nullptr and 0 go into the two extra parameters. The results must still match across
         // worker counts.
         return std::vector<double>{Prob_roTE_P(c.nIter, kOTU, nullptr, 0, kTraits, kComm, d.B.get(), d.W.get(), 0.25,
                                                d.DE.get(), d.DP.get(), d.selection.data(), kEuclid, c.traced, c.f,
                                                c.weighted, c.pool)};
       }},
      {"Prob_roTE_PC", true, true,
       [](Data& d, const Call& c) {
         return std::vector<double>{Prob_roTE_PC(c.nIter, kOTU, kTraits, kComm, d.B.get(), d.W.get(), 0.2,
                                                 d.DE.get(), d.DC.get(), d.DP.get(), d.selection.data(), kEuclid,
                                                 c.traced, c.f, c.weighted, c.pool)};
       }},
      {"Prob_ro_XE_T float, new list each time", false, true,
       [](Data& d, const Call& c) {
         double pXE = 0, pXET = 0;
         // The 0.3f literal keeps the float overload chosen.
         const bool ran = Prob_ro_XE_T(c.nIter, kOTU, kTypes, kComm, d.U.get(), d.Wf.get(), 0.3f, d.DT.get(),
                                       d.DE.get(), &pXE, &pXET, kEuclid, c.traced, c.f, c.pool);
         return Two(ran, pXE, pXET);
       }},
      {"Prob_ro_XE_T float", true, true,
       [](Data& d, const Call& c) {
         double pXE = 0, pXET = 0;
         const bool ran = Prob_ro_XE_T(c.nIter, kOTU, kTypes, kComm, d.U.get(), d.Wf.get(), 0.3f, d.DT.get(),
                                       d.DE.get(), &pXE, &pXET, kEuclid, c.traced, c.f, c.weighted, c.pool);
         return Two(ran, pXE, pXET);
       }},
      {"Prob_ro_XE_T double, new list each time", false, true,
       [](Data& d, const Call& c) {
         double pXE = 0, pXET = 0;
         const bool ran = Prob_ro_XE_T(c.nIter, kOTU, kTypes, kComm, d.Ud.get(), d.W.get(), 0.3, d.DT.get(),
                                       d.DE.get(), &pXE, &pXET, kEuclid, c.traced, c.f, c.pool);
         return Two(ran, pXE, pXET);
       }},
      {"Prob_ro_XE_T double", true, true,
       [](Data& d, const Call& c) {
         double pXE = 0, pXET = 0;
         const bool ran = Prob_ro_XE_T(c.nIter, kOTU, kTypes, kComm, d.Ud.get(), d.W.get(), 0.3, d.DT.get(),
                                       d.DE.get(), &pXE, &pXET, kEuclid, c.traced, c.f, c.weighted, c.pool);
         return Two(ran, pXE, pXET);
       }},
      {"Prob_ro_XE_T double U, float W", true, true,
       [](Data& d, const Call& c) {
         double pXE = 0, pXET = 0;
         // Mixes a double U with a float W.
         const bool ran = Prob_ro_XE_T(c.nIter, kOTU, kTypes, kComm, d.Ud.get(), d.Wf.get(), 0.3, d.DT.get(),
                                       d.DE.get(), &pXE, &pXET, kEuclid, c.traced, c.f, c.weighted, c.pool);
         return Two(ran, pXE, pXET);
       }},
      {"Prob_ro_PE_X", true, true,
       [](Data& d, const Call& c) {
         double pXE = 0, pXET = 0;
         const bool ran = Prob_ro_PE_X(c.nIter, kOTU, kTypes, kComm, d.Ud.get(), d.W.get(), 0.3, d.DT.get(),
                                       d.DE.get(), &pXE, &pXET, kEuclid, c.traced, c.f, c.weighted, c.pool);
         return Two(ran, pXE, pXET);
       }},
      {"Prob_ro_XE_TC", true, true,
       [](Data& d, const Call& c) {
         double pXE = 0, pXETC = 0;
         const bool ran = Prob_ro_XE_TC(c.nIter, kOTU, kTypes, kComm, d.Ud.get(), d.W.get(), 0.3, d.DT.get(),
                                        d.DE.get(), d.DC.get(), &pXE, &pXETC, kEuclid, c.traced, c.f, c.weighted,
                                        c.pool);
         return Two(ran, pXE, pXETC);
       }},
  };
  return points;
}

// Data and the pool are built before seeding with 321. Whatever their construction does, each call
// therefore starts from the same generator state.
Outcome RunWith(const EntryPoint& e, bool weighted, bool traced, int nIter, int workers) {
  Data d;
  Trace t;
  WorkerPool pool(workers);
  InitRndNumberGenerator(321);
  Outcome out;
  out.values = e.run(d, Call{nIter, traced, t.f, weighted, pool});
  // Read right after the call, so it reflects only the draws the entry point made.
  out.next = NextDraw();
  out.trace = t.Text();
  return out;
}

// Compares representations, which is stricter than ==. For example, -0.0 and 0.0 differ here,
// while identical NaNs match.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SingleStatisticWorkers, SameResultsAndTraceAtEveryWorkerCount) {
  for (const EntryPoint& e : EntryPoints())
    for (bool weighted : {false, true})
      for (bool traced : {false, true})
        for (int nIter : {23, 3}) {  // 22 permutations (5 workers: uneven batches), and 2
          // Skips option combinations that an entry does not offer.
          if ((weighted && !e.hasWeighted) || (traced && !e.hasTrace)) continue;
          SCOPED_TRACE(testing::Message() << e.name << (weighted ? ", weighted" : "") << (traced ? ", traced" : "")
                                          << ", " << nIter << " iterations");
          const Outcome one = RunWith(e, weighted, traced, nIter, 1);
          ASSERT_FALSE(one.values.empty());
          // The fixture makes the statistic computable: P = count / nIter.
          EXPECT_GT(one.values[0], 0);
          EXPECT_LE(one.values[0], 1);
          // P * nIter must be close to a whole number. For example, P = 5/23 gives 5. The 1e-5
          // tolerance allows for rounding in the division.
          EXPECT_NEAR(one.values[0] * nIter, std::round(one.values[0] * nIter), 1e-5) << one.values[0];
          if (traced && nIter == 23) {
            // With 23 iterations, the trace must contain the line for iteration 22.
            EXPECT_NE(one.trace.find("\nIteration 22\t"), std::string::npos);
          }
          if (!traced) {
            // Even though t.f is passed, an untraced run must write nothing.
            EXPECT_TRUE(one.trace.empty());
          }
          for (int workers : {2, 5}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            const Outcome many = RunWith(e, weighted, traced, nIter, workers);
            // A size mismatch stops this case before the indexing loop below runs.
            ASSERT_EQ(many.values.size(), one.values.size());
            for (std::size_t v = 0; v < one.values.size(); ++v)
              EXPECT_TRUE(SameBits(many.values[v], one.values[v]))
                  << "output " << v << ": " << many.values[v] << " against " << one.values[v];
            EXPECT_EQ(many.next, one.next) << "the generator was drawn differently";
            EXPECT_TRUE(many.trace == one.trace) << "the traces differ";
          }
        }
}

// The kept Mantel test of 2,100 x 2,100 on one worker without a limit, then
// on a pool of 8 under an address-space limit of what is mapped plus
// `room`: 0 when the second gives the first's r and P bit for bit and r is
// numpy's (tests/reference/large_mantel_r.py), 1 otherwise, also 0 where the
// limit cannot be set.
int MantelUnderAddressSpaceLimit(std::uint64_t room) {
  // Each 2100 x 2100 double matrix is 4,410,000 cells x 8 bytes = 35,280,000 bytes, the 34 MB the
  // test below relies on.
  const int n = 2100;
  const int nIter = 5;
  OwnedMatrix<double> A(n, n);
  OwnedMatrix<double> B(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // A is symmetric with a zero diagonal. B adds a second symmetric non-negative term, so it
      // stays symmetric and correlated with A.
      A[i][j] = std::fabs(std::sin(0.7 * i) - std::sin(0.7 * j));
      B[i][j] = A[i][j] + 0.5 * std::fabs(std::cos(0.3 * i) - std::cos(0.3 * j));
    }
  double rOne = 0, rMany = 0;
  // Both runs are seeded with 29, so they start from the same generator state.
  InitRndNumberGenerator(29);
  WorkerPool one(1);
  // This run happens before the limit is set, so it is unconstrained.
  const double pOne = ProbMantel(n, nIter, A.get(), B.get(), &rOne, one);
  // The limit applies to the whole process, which is why this runs in a death-test child. When the
  // limit cannot be set, the function returns 0.
  if (!test_common::LimitAddressSpaceToMappedPlus(room)) return 0;  // nothing to check here
  InitRndNumberGenerator(29);
  WorkerPool eight(8);
  const double pMany = ProbMantel(n, nIter, A.get(), B.get(), &rMany, eight);
  // Only r is checked against the reference value, within 1e-9. P is compared between the two runs
  // and must be above 0.
  const bool r = std::fabs(rOne - 0.8943396106720984) < 1e-9;
  return r && SameBits(rOne, rMany) && SameBits(pOne, pMany) && pOne > 0 ? 0 : 1;
}

// Under an address-space limit that holds the Mantel test's copy of A and
// one worker's permuted matrix (34 MB each) but not those of eight workers,
// the test asks how many workers fit and takes fewer rather than run out of
// memory: r and P are then those of one worker.
TEST(SingleStatisticWorkersDeathTest, TheMantelTestTakesTheWorkersThatFitUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators reserve address space of their own";
#endif
  // In this style the child re-executes the test binary to run only this test, so the limit lands
  // on a fresh process rather than on a fork of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 150ULL << 20 is 157,286,400 bytes of room. That fits the copy of A plus one permuted matrix,
  // about 70.6 MB, but not eight permuted matrices, about 282 MB. std::_Exit ends the child
  // without running destructors, so the exit code is the function's result. The empty pattern
  // accepts any stderr output.
  EXPECT_EXIT(std::_Exit(MantelUnderAddressSpaceLimit(150ULL << 20)), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace functional_single_statistic_workers_test
