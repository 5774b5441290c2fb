// The joint tests of traits, belonging and Rao entropies (the correlations
// r(XE), r(TE), r(XE.T), r(RE), r(XE.TR) by Mantel, Procrustes or RV, and the
// five Procrustes statistics in double) on several workers give what they
// give on one: every probability bit for bit, the trace byte for byte and the
// generator left at the same place, with the plain and the
// occurrence-weighted lists, on data with and without -999 cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "functional/single_test_support.hpp"
#include "functional/trait_belonging_rao_tests.hpp"
#include "numeric/random.hpp"

namespace functional_trait_belonging_rao_workers_test {

namespace {

using namespace single_tests;

constexpr int kComm = 7, kOTU = 9, kTraits = 3, kTypes = 3, kEnv = 2;
constexpr int kEuclid = 6;  // the resemblance code of the Mantel choice

// 7 communities x 9 OTUs with a few absences, 3 traits (two selected; the
// array has room for the entry the Procrustes form sets), 3 types, 2
// environmental variables with their Euclidean distances, and similarities
// between OTUs in [0, 1]. With `missing`, two trait cells and one abundance
// are -999.
struct Data {
  M<double> W{kComm, kOTU};
  M<float> B{kOTU, kTraits};
  M<double> U{kOTU, kTypes};
  M<float> E{kComm, kEnv};
  M<double> DE{kComm, kComm};
  M<float> S{kOTU, kOTU};
  std::vector<int> selection{1, 0, 1, 0};
  explicit Data(bool missing) {
    FixtureDigits next(47);
    for (int i = 0; i < kComm; ++i)
      for (int j = 0; j < kOTU; ++j) W.cells[i][j] = next() < 4 ? 0 : next();
    for (int j = 0; j < kOTU; ++j)
      for (int c = 0; c < kTraits; ++c) {
        B.cells[j][c] = static_cast<float>(next()) / 4;
        U.cells[j][c] = c == j % 3 ? 0.7 : 0.15;
      }
    for (int i = 0; i < kComm; ++i)
      for (int c = 0; c < kEnv; ++c) E.cells[i][c] = static_cast<float>(next());
    for (int i = 0; i < kComm; ++i)
      for (int k = 0; k < kComm; ++k) {
        double ss = 0;
        for (int c = 0; c < kEnv; ++c) ss += (E.cells[i][c] - E.cells[k][c]) * (E.cells[i][c] - E.cells[k][c]);
        DE.cells[i][k] = std::sqrt(ss);
      }
    for (int j = 0; j < kOTU; ++j)
      for (int m = j; m < kOTU; ++m) S.cells[j][m] = S.cells[m][j] = j == m ? 1.0f : static_cast<float>(next()) / 10;
    if (missing) {
      B.cells[2][0] = -999;
      B.cells[6][2] = -999;
      W.cells[3][4] = -999;
    }
  }
};

enum class Entry { kMantel, kMantelFloat, kProcrustes, kRV, kProcrustesTraits };

const char* Name(Entry e) {
  switch (e) {
    case Entry::kMantel: return "ro_Traits";
    case Entry::kMantelFloat: return "ro_Traits, choice 1";
    case Entry::kProcrustes: return "ro_Traits, choice 2";
    case Entry::kRV: return "ro_Traits, choice 3";
    case Entry::kProcrustesTraits: return "Procrustes_Traits";
  }
  return "";
}

struct Outcome {
  bool ran = false;
  std::vector<double> p = std::vector<double>(5);
  std::string trace;
  unsigned long next = 0;
};

Outcome RunWith(Entry entry, bool missing, bool weighted, bool traced, int nIter, int workers) {
  Data d(missing);
  Trace t;
  WorkerPool pool(workers);
  InitRndNumberGenerator(321);
  Outcome out;
  double* p = out.p.data();
  const int choice = entry == Entry::kProcrustes ? 2 : entry == Entry::kRV ? 3 : 1;
  if (entry == Entry::kMantel)
    out.ran = Prob_ro_Traits(nIter, kTraits, d.selection.data(), kOTU, kTypes, kComm, d.B.get(), d.S.get(), d.U.get(),
                             d.W.get(), d.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], kEuclid, traced, t.f, weighted,
                             pool);
  else if (entry == Entry::kProcrustesTraits)
    out.ran = Prob_Procrustes_Traits(nIter, kTraits, d.selection.data(), kOTU, kTypes, kComm, d.B.get(), d.S.get(),
                                     d.U.get(), d.W.get(), kEnv, d.E.get(), &p[0], &p[1], &p[2], &p[3], &p[4], traced,
                                     t.f, weighted, pool);
  else
    out.ran = Prob_ro_Traits(nIter, kTraits, d.selection.data(), kOTU, kTypes, kEnv, kComm, d.B.get(), d.S.get(),
                             d.U.get(), d.W.get(), d.E.get(), d.DE.get(), &p[0], &p[1], &p[2], &p[3], &p[4], kEuclid,
                             traced, t.f, weighted, choice, pool);
  out.next = gsl_rng_get(r);
  out.trace = t.Text();
  return out;
}

TEST(TraitBelongingRaoWorkers, SameProbabilitiesAndTraceAtEveryWorkerCount) {
  for (Entry entry :
       {Entry::kMantel, Entry::kMantelFloat, Entry::kProcrustes, Entry::kRV, Entry::kProcrustesTraits})
    for (bool missing : {false, true})
      for (bool weighted : {false, true})
        for (bool traced : {false, true})
          for (int nIter : {23, 3}) {  // 22 permutations (5 workers: uneven batches), and 2
            SCOPED_TRACE(testing::Message() << Name(entry) << (missing ? ", -999 cells" : "")
                                            << (weighted ? ", weighted" : "") << (traced ? ", traced" : "") << ", "
                                            << nIter << " iterations");
            const Outcome one = RunWith(entry, missing, weighted, traced, nIter, 1);
            ASSERT_TRUE(one.ran);
            for (double v : one.p) {
              EXPECT_GT(v, 0);
              EXPECT_LE(v, 1);
            }
            if (traced && nIter == 23) {
              EXPECT_NE(one.trace.find(entry == Entry::kProcrustesTraits ? "\nIteration 22\tRandom procrustes traceRE"
                                                                         : "\nIteration 22\tRandom ro(RE)"),
                        std::string::npos);
            }
            if (!traced) {
              EXPECT_TRUE(one.trace.empty());
            }
            for (int workers : {2, 5}) {
              SCOPED_TRACE(testing::Message() << workers << " workers");
              const Outcome many = RunWith(entry, missing, weighted, traced, nIter, workers);
              EXPECT_TRUE(many.ran);
              EXPECT_EQ(std::memcmp(many.p.data(), one.p.data(), 5 * sizeof(double)), 0)
                  << testing::PrintToString(many.p) << " against " << testing::PrintToString(one.p);
              EXPECT_EQ(many.next, one.next) << "the generator was drawn differently";
              EXPECT_TRUE(many.trace == one.trace) << "the traces differ";
            }
          }
}

}  // namespace

}  // namespace functional_trait_belonging_rao_workers_test
