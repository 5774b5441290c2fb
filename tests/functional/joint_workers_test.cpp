// The joint permutation test on several workers gives what it gives on one:
// every statistic and probability bit for bit, the outputs, the random-data
// file byte for byte, and the generator left at the same place. Run under
// ThreadSanitizer by `make tsan`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "functional/joint_fixture.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/joint_statistics_on_t.hpp"
#include "numeric/random.hpp"

namespace functional_joint_workers_test {

namespace {

struct WorkersCase {
  const char* name;
  int measure, reseOpt;
  bool phylogeny, missing;
  int restrict;
  bool weighted;
  int nIter;
  // Every selected trait the same for every OTU: T has no variance in any
  // pass (up to rounding), a side that every worker's passes take as
  // constant from the observed pass (the partials on T are then the plain
  // correlations under Mantel).
  bool constantTraits = false;
};

// 22 random arrangements (5 and 8 workers leave batches uneven), and 2
// (fewer than the workers).
const WorkersCase kCases[] = {
    {"mantel_phyl", 1, 6, true, false, 0, false, 23},
    {"mantel_phyl_missing_nested", 1, 6, true, true, 1, false, 23},
    {"mantel_weighted_null_model", 1, 5, true, false, 0, true, 23},
    {"mantel_fewer_permutations_than_workers", 1, 6, true, false, 0, false, 3},
    {"mantel_without_phylogeny", 1, 6, false, false, 0, false, 23},
    {"mantel_without_phylogeny_missing", 1, 6, false, true, 0, false, 23},
    {"rv_without_phylogeny_missing", 3, 6, false, true, 0, false, 23},
    {"rv_phyl_missing", 3, 6, true, true, 0, false, 23},
    {"procrustes_phyl", 2, 6, true, false, 0, false, 23},
    {"procrustes_weighted", 2, 6, true, false, 0, true, 14},
    {"mantel_phyl_constant_traits", 1, 6, true, false, 0, false, 23, true},
    {"mantel_constant_traits", 1, 6, false, false, 0, false, 23, true},
    {"rv_phyl_constant_traits", 3, 6, true, false, 0, false, 23, true},
};

struct Outcome {
  std::vector<double> values;  // ro, prob, roPhyl, probPhyl, T, X, R as bits
  std::string trace;
  unsigned long next = 0;  // the generator's next draw after the test
};

Outcome RunWith(const WorkersCase& k, int workers, bool trace) {
  JointOptions o;
  o.measure = k.measure;
  o.reseOpt = k.reseOpt;
  o.phylogeny = k.phylogeny;
  o.restrictPermutation = k.restrict;
  o.weightedNullModel = k.weighted;
  o.keepOutputs = true;
  o.nIter = k.nIter;
  JointData d = JointData::Random(91, 9, 14, 4, 3, 3, 4, 3, 0.55, k.missing, o);
  if (k.constantTraits)
    for (int i = 0; i < d.n; ++i)
      for (int j = 0; j < d.t; ++j)
        if (d.selection[j] == 1) d.B[i][j] = 0.3f;
  std::FILE* f = trace ? std::tmpfile() : nullptr;
  if (trace) {
    d.in().saveIntermediate = true;
    d.in().rndDataFile = f;
  }
  WorkerPool pool(workers);
  InitRndNumberGenerator(4711);
  EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
  Outcome out;
  out.next = gsl_rng_get(r);
  const PermTest_FunctionalPhyl_Correl_Input& in = d.in();
  for (double v : in.ro) out.values.push_back(v);
  for (double v : in.prob) out.values.push_back(v);
  for (double v : in.roPhyl) out.values.push_back(v);
  for (double v : in.probPhyl) out.values.push_back(v);
  for (int i = 0; i < d.c; ++i) {
    for (int j = 0; j < d.t; ++j) out.values.push_back(in.T[i][j]);
    for (int j = 0; j < d.g; ++j) out.values.push_back(in.X[i][j]);
    out.values.push_back(in.R[i]);
  }
  if (f) {
    std::fflush(f);
    std::rewind(f);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.trace.append(buffer, got);
    std::fclose(f);
  }
  return out;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

class JointTestWorkers : public ::testing::TestWithParam<WorkersCase> {};

TEST_P(JointTestWorkers, SameResultsAndRandomDataAtEveryWorkerCount) {
  const WorkersCase& k = GetParam();
  for (bool trace : {false, true}) {
    const Outcome one = RunWith(k, 1, trace);
    if (k.constantTraits) {
      // The observed pass found T constant: r(TE) is not computable.
      EXPECT_TRUE(std::isnan(one.values[kRoTE])) << one.values[kRoTE];
    }
    if (trace) {
      EXPECT_NE(one.trace.find("\nIteration " + std::to_string(k.nIter - 1) + "\t"), std::string::npos);
    }
    for (int workers : {2, 5, 8}) {
      SCOPED_TRACE(testing::Message() << workers << " workers" << (trace ? ", random data saved" : ""));
      const Outcome many = RunWith(k, workers, trace);
      EXPECT_TRUE(SameBits(many.values, one.values));
      EXPECT_EQ(many.next, one.next) << "the generator was drawn differently";
      EXPECT_TRUE(many.trace == one.trace) << "the random-data file differs";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RandomData, JointTestWorkers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Data where communities lack T (JointData::WithoutT's arguments).
struct WithoutTData {
  const char* name;
  std::uint64_t seed;
  int c, n, otus, communities;
  bool oneEach;
};

// Across the patterns of missing traits an arrangement of the first seldom
// leaves any community without T (each of the 3 holds two OTUs or more);
// in the second each of the 10 communities holding one OTU lacks T in
// about half the arrangements, so that the set of communities with T
// changes from one arrangement to the next.
const WithoutTData kWithoutT[] = {
    {"3 of 14 communities holding only OTUs without T, two or more", 29, 14, 24, 4, 3, false},
    {"10 of 30 communities holding one OTU each, half the OTUs without T", 29, 30, 20, 10, 10, true},
};

// The counted statistics of a run and their probabilities, in turn.
std::vector<double> CountedValues(const PermTest_FunctionalPhyl_Correl_Input& in) {
  std::vector<double> values;
  for (int s = 0; s < kJointCounted; ++s) {
    values.push_back(RecordStatistic(in, s));
    values.push_back(RecordProbability(in, s));
  }
  return values;
}

// Communities without a value of T, the variables E is formed from given:
// within the patterns of missing traits every worker reads the fixed sides
// over the other communities that the record formed with the observed pass;
// across them each worker forms its own again (E, DE, the deviations of the
// fixed sides over the pairs, and under RV and Procrustes the typed frame's
// configurations and Gram matrices) wherever its communities without T
// change. Mantel, Procrustes and RV with a phylogeny, 3 workers as 1. Within
// the patterns the statistics on T and their probabilities are also those
// of the data without the communities lacking T (E taken as it is there and
// here), the same arrangements drawn, on 3 workers.
TEST(JointTestWorkersWithoutT, ThreeWorkersAsOneWithinAndAcrossThePatterns) {
  for (const WithoutTData& k : kWithoutT)
    for (int measure : {1, 2, 3})
      for (bool across : {false, true}) {
        SCOPED_TRACE(testing::Message() << k.name << ", measure " << measure << (across ? ", across" : ", within")
                                        << " the patterns");
        JointOptions o;
        o.measure = measure;
        o.nIter = 23;
        const int kept = k.c - k.communities;
        const auto data = [&] {
          JointData d = JointData::WithoutT(k.seed, k.c, k.n, k.otus, k.communities, o, k.oneEach);
          d.in().permuteAcrossPatterns = across;
          return d;
        };
        std::vector<double> values[2];
        unsigned long next[2] = {0, 0};
        for (int run = 0; run < 2; ++run) {
          JointData d = data();
          WorkerPool pool(run == 0 ? 1 : 3);
          InitRndNumberGenerator(977);
          EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
          next[run] = gsl_rng_get(r);
          values[run] = CountedValues(d.in());
          EXPECT_EQ(d.in().observationsOfT, measure == 1 ? kept * (kept - 1) / 2 : kept);
        }
        EXPECT_TRUE(std::isfinite(values[0][2 * kRoTE]));
        EXPECT_TRUE(SameBits(values[1], values[0]));
        EXPECT_EQ(next[1], next[0]);
        if (across) continue;
        JointData all = data(), part = data();
        WorkerPool pool(3);
        ExpectStatisticsOnTOfTheDataWithoutTheOthers(all, part, kept, o, 977, pool);
      }
}

// E short where communities lack T: the room E leaves the partials is
// decided over the communities each arrangement's statistics on T read,
// which across the patterns of missing traits change from one arrangement
// to the next. Every variable of E at the same 5 communities (T's
// components leave it one direction, or none), or one variable there beside
// complete ones (T and R's leave it none); RV and Procrustes, 3 workers as
// 1, within and across the patterns.
TEST(JointTestWorkersShortE, ThreeWorkersAsOneWithinAndAcrossThePatterns) {
  const WithoutTData& k = kWithoutT[1];
  for (bool allShort : {true, false})
    for (int measure : {2, 3})
      for (bool across : {false, true}) {
        SCOPED_TRACE(testing::Message() << (allShort ? "every variable short" : "one variable short") << ", measure "
                                        << measure << (across ? ", across" : ", within") << " the patterns");
        JointOptions o;
        o.measure = measure;
        o.nIter = 23;
        std::vector<double> values[2];
        unsigned long next[2] = {0, 0};
        bool named[2] = {};
        for (int run = 0; run < 2; ++run) {
          JointData d = JointData::WithoutT(k.seed, k.c, k.n, k.otus, k.communities, o, k.oneEach);
          d.in().permuteAcrossPatterns = across;
          // Communities 0, 4, 8, 12 and 16 with T, and 20, 24 and 28 of those
          // holding one OTU, which lack T in the observed arrangement and,
          // across the patterns, in about half the others.
          for (int i = 0; i < d.c; ++i)
            for (int j = 0; j < (allShort ? d.e : 1); ++j)
              if (i % 4 != 0) d.E[i][j] = d.envData[i][j] = -999;
          d.Resemblances();
          WorkerPool pool(run == 0 ? 1 : 3);
          InitRndNumberGenerator(977);
          EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in(), pool));
          next[run] = gsl_rng_get(r);
          values[run] = CountedValues(d.in());
          named[run] = d.in().noRoom[kRoXE_TR];
        }
        EXPECT_TRUE(named[0]);
        EXPECT_EQ(named[1], named[0]);
        EXPECT_TRUE(SameBits(values[1], values[0]));
        EXPECT_EQ(next[1], next[0]);
      }
}

}  // namespace

}  // namespace functional_joint_workers_test
