// The single Procrustes tests on several workers give what they give on one:
// the probability bit for bit, the trace byte for byte and the generator
// left at the same place, with the plain and the occurrence-weighted lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "functional/single_test_support.hpp"
#include "functional/trait_belonging_rao_tests.hpp"
#include "numeric/random.hpp"

namespace functional_procrustes_workers_test {

namespace {

using namespace single_tests;

// 7 communities x 9 OTUs with a few absences, 3 traits (two selected), 3
// types, 2 environmental variables.
struct Data {
  M<double> W{7, 9};
  M<float> B{9, 3};
  M<double> U{9, 3};
  M<float> E{7, 2};
  std::vector<int> selection{1, 0, 1};
  Data() {
    FixtureDigits next(29);
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 9; ++j) W.cells[i][j] = next() < 4 ? 0 : next();
    for (int j = 0; j < 9; ++j)
      for (int c = 0; c < 3; ++c) {
        B.cells[j][c] = static_cast<float>(next()) / 4;
        U.cells[j][c] = c == j % 3 ? 0.7 : 0.15;
      }
    for (int i = 0; i < 7; ++i)
      for (int c = 0; c < 2; ++c) E.cells[i][c] = static_cast<float>(next());
  }
};

struct Outcome {
  double p = 0;
  std::string trace;
  unsigned long next = 0;
};

Outcome RunWith(bool traits, bool weighted, bool traced, int nIter, int workers) {
  Data d;
  Trace t;
  WorkerPool pool(workers);
  InitRndNumberGenerator(321);
  Outcome out;
  out.p = traits ? Prob_ProcrustesTE(nIter, 9, 3, 7, d.B.get(), d.W.get(), d.selection.data(), 2, d.E.get(), traced,
                                     t.f, weighted, pool)
                 : Prob_Procrustes_XE(nIter, 9, 3, 7, d.U.get(), d.W.get(), 2, d.E.get(), traced, t.f, weighted, pool);
  out.next = gsl_rng_get(r);
  out.trace = t.Text();
  return out;
}

TEST(ProcrustesWorkers, SameProbabilityAndTraceAtEveryWorkerCount) {
  for (bool traits : {true, false})
    for (bool weighted : {false, true})
      for (bool traced : {false, true})
        for (int nIter : {23, 3}) {  // 22 permutations (5 workers: uneven batches), and 2
          SCOPED_TRACE(testing::Message() << (traits ? "TE" : "XE") << (weighted ? ", weighted" : "")
                                          << (traced ? ", traced" : "") << ", " << nIter << " iterations");
          const Outcome one = RunWith(traits, weighted, traced, nIter, 1);
          if (traced && nIter == 23) {
            EXPECT_NE(one.trace.find("\nIteration 22\tRandom "), std::string::npos);
          }
          EXPECT_GT(one.p, 0);
          for (int workers : {2, 5}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            const Outcome many = RunWith(traits, weighted, traced, nIter, workers);
            EXPECT_EQ(std::memcmp(&many.p, &one.p, sizeof one.p), 0) << many.p << " against " << one.p;
            EXPECT_EQ(many.next, one.next) << "the generator was drawn differently";
            EXPECT_TRUE(many.trace == one.trace) << "the traces differ";
          }
        }
}

}  // namespace

}  // namespace functional_procrustes_workers_test
