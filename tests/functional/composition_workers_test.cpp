// The composition tests (r(XE.P), r(XE.TP), r(XE.TPC), r(PX.T), r(XE.T) by
// Mantel or Procrustes, r(XE.T) permuting the groups) on several workers
// give what they give on one: every probability bit for bit, the trace byte
// for byte and the generator left at the same place, with the plain and the
// occurrence-weighted lists where a test has the choice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "functional/composition_tests.hpp"
#include "functional/single_test_support.hpp"
#include "numeric/random.hpp"

namespace functional_composition_workers_test {

namespace {

using namespace single_tests;

// 6 is the resemblance option that the community resemblance test checks against Euclidean
// distances. Every call here passes it.
constexpr int kComm = 7, kOTU = 9, kTypes = 3, kEuclid = 6;

// 7 communities x 9 OTUs with a few absences; fuzzy belongings U and Q of
// the 9 OTUs to 3 types; resemblances DE, DT, DP, DC between the
// communities (DE and DT each with a -999 pair); T and E as configurations;
// crisp group labels and similarities S between the OTUs (one -999 pair).
struct Data {
  M<double> W{kComm, kOTU};
  // A float copy of W for Prob_ro_XE_T_2, which takes float abundances and a float threshold.
  M<float> Wf{kComm, kOTU};
  M<double> U{kOTU, kTypes};
  M<double> Q{kOTU, kTypes};
  M<double> DE{kComm, kComm}, DT{kComm, kComm}, DP{kComm, kComm}, DC{kComm, kComm};
  M<double> T{kComm, 2}, E{kComm, 2};
  M<float> S{kOTU, kOTU};
  std::vector<int> groups{5, 9, 7, 5, 9, 7, 7, 5, 9};
  // FixtureDigits with a fixed seed makes every Data identical, so runs differ only in worker
  // count. The order of the next() calls below fixes every value: reordering the loops changes all
  // the inputs.
  Data() {
    FixtureDigits next(47);
    for (int i = 0; i < kComm; ++i)
      for (int j = 0; j < kOTU; ++j) {
        // The ternary draws a second digit only when the cell is not made absent. The number of
        // draws per cell therefore varies, and a present cell's cover is one more than that second
        // draw.
        W.cells[i][j] = next() < 3 ? 0 : next() + 1;
        Wf.cells[i][j] = static_cast<float>(W.cells[i][j]);
      }
    for (int j = 0; j < kOTU; ++j)
      for (int c = 0; c < kTypes; ++c) {
        // U favours type j % 3, so OTUs 0, 3 and 6 lean to type 0. Q favours (j / 3) % 3, so OTUs
        // 0 to 2 lean to type 0. The two belongings therefore group the OTUs differently.
        U.cells[j][c] = c == j % 3 ? 0.6 + 0.02 * next() : 0.1 + 0.01 * next();
        Q.cells[j][c] = c == (j / 3) % 3 ? 0.5 + 0.03 * next() : 0.05 * next();
      }
    // Only the cells above the diagonal are drawn, each mirrored below; this loop does not set the
    // diagonal.
    for (M<double>* d : {&DE, &DT, &DP, &DC})
      for (int i = 0; i < kComm; ++i)
        for (int k = i + 1; k < kComm; ++k) d->cells[i][k] = d->cells[k][i] = 0.1 + 0.1 * next();
    // One -999 pair each in DE and DT, so the tests meet missing resemblances.
    DE.cells[1][4] = DE.cells[4][1] = -999;
    DT.cells[0][6] = DT.cells[6][0] = -999;
    for (int i = 0; i < kComm; ++i)
      for (int c = 0; c < 2; ++c) {
        T.cells[i][c] = next();
        E.cells[i][c] = next() / 2.0;
      }
    for (int j = 0; j < kOTU; ++j) {
      S.cells[j][j] = 1;
      // S has a unit diagonal and symmetric draws scaled by 0.1 off it; cell (0, 5) is overwritten
      // with -999 below.
      for (int m = j + 1; m < kOTU; ++m) S.cells[j][m] = S.cells[m][j] = 0.1f * static_cast<float>(next());
    }
    S.cells[0][5] = S.cells[5][0] = -999;
  }
};

// One call: the outputs a test returns, given its choices.
using Call = std::function<std::vector<double>(Data& d, int nIter, bool weighted, bool traced, std::FILE* f,
                                               WorkerPool& pool)>;

struct Case {
  const char* name;
  // When false the call ignores the weighted flag, and the run loop skips its weighted pass so the
  // same run is not done twice.
  bool hasListChoice;  // plain or occurrence-weighted list
  Call call;
};

// r(XE.T) with the correlation choice (1 Mantel, 2 Procrustes).
Call XE_T(int choice) {
  return [choice](Data& d, int nIter, bool weighted, bool traced, std::FILE* f, WorkerPool& pool) {
    // Filled with -1 so that an output the call never writes fails the (0, 1] check.
    std::vector<double> p(2, -1);
    EXPECT_TRUE(Prob_ro_PE_X(nIter, kOTU, kTypes, 2, 2, kComm, d.U.get(), d.W.get(), 0.3, d.T.get(), d.DT.get(),
                             d.E.get(), d.DE.get(), &p[0], &p[1], kEuclid, traced, f, weighted, choice, pool));
    return p;
  };
}

const std::vector<Case>& Cases() {
  // Built once on first use and returned by reference, so the Case objects and their lambdas
  // outlive every loop over them.
  static const std::vector<Case> cases = {
      {"XE.P", true,
       [](Data& d, int nIter, bool weighted, bool traced, std::FILE* f, WorkerPool& pool) {
         return std::vector<double>{Prob_ro_XE_P(nIter, kOTU, kTypes, kComm, d.U.get(), d.W.get(), 0.3, d.DE.get(),
                                                 d.DP.get(), kEuclid, traced, f, weighted, pool)};
       }},
      {"XE.TP, a new list every iteration", false,
       [](Data& d, int nIter, bool, bool traced, std::FILE* f, WorkerPool& pool) {
         // This overload takes no weighted argument; the case name says it draws a new list every
         // iteration.
         return std::vector<double>{Prob_ro_XE_TP(nIter, kOTU, kTypes, kComm, d.U.get(), d.W.get(), 0.3, 0.2, 0.25,
                                                  d.DT.get(), d.DE.get(), d.DP.get(), kEuclid, traced, f, pool)};
       }},
      {"XE.TP", true,
       [](Data& d, int nIter, bool weighted, bool traced, std::FILE* f, WorkerPool& pool) {
         return std::vector<double>{Prob_ro_XE_TP(nIter, kOTU, kTypes, kComm, d.U.get(), d.W.get(), 0.3, 0.2, 0.25,
                                                  d.DT.get(), d.DE.get(), d.DP.get(), kEuclid, traced, f, weighted,
                                                  pool)};
       }},
      {"XE.TPC", true,
       [](Data& d, int nIter, bool weighted, bool traced, std::FILE* f, WorkerPool& pool) {
         return std::vector<double>{Prob_ro_XE_TPC(nIter, kOTU, kTypes, kComm, d.U.get(), d.W.get(), 0.3, 0.2, 0.25,
                                                   d.DT.get(), d.DE.get(), d.DC.get(), d.DP.get(), kEuclid, traced,
                                                   f, weighted, pool)};
       }},
      {"PX.T", true,
       [](Data& d, int nIter, bool weighted, bool traced, std::FILE* f, WorkerPool& pool) {
         std::vector<double> p(3, -1);
         EXPECT_TRUE(Prob_ro_PX_T(nIter, kOTU, kTypes, kComm, d.U.get(), d.Q.get(), d.W.get(), d.DT.get(), &p[0],
                                  &p[1], &p[2], kEuclid, traced, f, weighted, pool));
         return p;
       }},
      {"XE.T by Mantel", true, XE_T(1)},
      {"XE.T by Procrustes", true, XE_T(2)},
      {"XE.T permuting crisp groups", false,
       [](Data& d, int nIter, bool, bool traced, std::FILE* f, WorkerPool& pool) {
         // The group labels 5, 9 and 7 are not 0 to 2. The two cases differ only in the second
         // boolean after kEuclid.
         return std::vector<double>{Prob_ro_XE_T_2(nIter, kOTU, kTypes, kComm, d.groups.data(), d.S.get(),
                                                   d.Wf.get(), 0.3f, d.DT.get(), d.DE.get(), kEuclid, false, false,
                                                   traced, f, pool)};
       }},
      {"XE.T permuting fuzzy groups", false,
       [](Data& d, int nIter, bool, bool traced, std::FILE* f, WorkerPool& pool) {
         return std::vector<double>{Prob_ro_XE_T_2(nIter, kOTU, kTypes, kComm, d.groups.data(), d.S.get(),
                                                   d.Wf.get(), 0.3f, d.DT.get(), d.DE.get(), kEuclid, false, true,
                                                   traced, f, pool)};
       }},
  };
  return cases;
}

struct Outcome {
  std::vector<double> p;
  std::string trace;
  // The generator's next draw after the run. It differs if the workers consumed a different number
  // of random values, even when the probabilities agree.
  unsigned long next = 0;
};

// Each run builds fresh Data, a fresh trace and a fresh pool, and reseeds the generator with 654
// just before the call.
Outcome RunWith(const Case& c, bool weighted, bool traced, int nIter, int workers) {
  Data d;
  Trace t;
  WorkerPool pool(workers);
  InitRndNumberGenerator(654);
  Outcome out;
  out.p = c.call(d, nIter, weighted, traced, t.f, pool);
  // Drawn after the call and before the trace is read, so it reflects only what the test consumed.
  out.next = gsl_rng_get(r);
  out.trace = t.Text();
  return out;
}

TEST(CompositionWorkers, SameProbabilitiesAndTraceAtEveryWorkerCount) {
  for (const Case& c : Cases())
    for (bool weighted : {false, true}) {
      if (weighted && !c.hasListChoice) continue;
      for (bool traced : {false, true})
        for (int nIter : {23, 3}) {  // 22 permutations (5 workers: uneven batches), and 2
          SCOPED_TRACE(testing::Message() << c.name << (weighted ? ", weighted" : "") << (traced ? ", traced" : "")
                                          << ", " << nIter << " iterations");
          const Outcome one = RunWith(c, weighted, traced, nIter, 1);
          // Every probability must lie in (0, 1]. It is never 0, because the observed value is
          // counted among the iterations.
          for (double p : one.p) EXPECT_TRUE(p > 0 && p <= 1) << p;
          if (traced && nIter == 23) {
            // With 23 iterations the trace must reach "Iteration 22", so two equally empty traces
            // cannot pass the comparison below.
            EXPECT_NE(one.trace.find("\nIteration 22"), std::string::npos);
          }
          for (int workers : {2, 5}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            const Outcome many = RunWith(c, weighted, traced, nIter, workers);
            ASSERT_EQ(many.p.size(), one.p.size());
            for (std::size_t s = 0; s < one.p.size(); ++s)
              EXPECT_EQ(std::memcmp(&many.p[s], &one.p[s], sizeof one.p[s]), 0)
                  << "output " << s << ": " << many.p[s] << " against " << one.p[s];
            EXPECT_EQ(many.next, one.next) << "the generator was drawn differently";
            // EXPECT_TRUE on == keeps gtest from printing both long traces when they differ.
            EXPECT_TRUE(many.trace == one.trace) << "the traces differ";
          }
        }
    }
}

}  // namespace

}  // namespace functional_composition_workers_test
