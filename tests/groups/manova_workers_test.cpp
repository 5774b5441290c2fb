// The permutation analysis of variance and the statistic-choice test on
// several workers give what they give on one: every statistic and
// probability bit for bit, the per-permutation reports byte for byte, the
// last list drawn, and the generator left at the same place.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/parallel_permutations.hpp"
#include "groups/manova_fixture.hpp"
#include "groups/permutation_manova.hpp"
#include "numeric/random.hpp"

namespace groups_manova_workers_test {

namespace {

using gtest_groups::ManovaDesign;
using gtest_groups::TwoByTwoByTwo;

// Contrasts of the three two-group factors: A as given, B twice, C none.
struct Contrasts {
  // Per-factor contrast counts line up with perFactor. C's count of 0 goes with its null entry.
  int counts[3] = {1, 2, 0};
  double a[2] = {1, -1}, b1[2] = {-1, 1}, b2[2] = {1, -1};
  double* rowsA[1] = {a};
  double* rowsB[2] = {b1, b2};
  double** perFactor[3] = {rowsA, rowsB, nullptr};
  // Points the input at this object's arrays. The object must outlive the run that reads them,
  // which is why RunWith keeps it on its stack next to the design.
  void Use(manovaInput& in) {
    in.hasContrasts = true;
    in.nContrasts = counts;
    in.contrastCoef = perFactor;
  }
};

// nesting splits the 16 units into halves: units 1 to 8 go to 1 and 9 to 16 go to 2. bundles pairs
// consecutive units, i / 2 + 1, so units 1 and 2 form bundle 1. That gives eight bundles, four in
// each nesting group.
struct Layout {
  int nesting[16], bundles[16];
  Layout() {
    for (int i = 0; i < 16; ++i) {
      nesting[i] = i / 8 + 1;
      bundles[i] = i / 2 + 1;
    }
  }
};

// set edits the fresh design after nIterations is written. statistic and inObject choose which of
// the three construction paths RunWith takes.
struct WorkersCase {
  const char* name;
  int statistic;  // 0: the analysis of variance
  bool inObject;  // the second form, its state kept in the object
  int nIterations;
  std::function<void(ManovaDesign&, Contrasts&, Layout&)> set;
};

// 400 random permutations: batches of 32 arrangements per worker end at
// different permutations for 1, 2 and 5 workers; and 2 (fewer than the
// workers).
const WorkersCase kCases[] = {
    {"free_reports", 0, false, 401,
     [](ManovaDesign& m, Contrasts&, Layout&) { m.in.printEachPermutation = m.in.printIntermediate = true; }},
    {"contrasts_f_criterion", 0, false, 401,
     [](ManovaDesign& m, Contrasts& c, Layout&) {
       c.Use(m.in);
       m.in.fCriterion = m.in.printEachPermutation = m.in.printIntermediate = true;
     }},
    {"balanced_contrasts_in_object", 0, true, 401,
     [](ManovaDesign& m, Contrasts& c, Layout&) {
       m.factors[0][0] = 2;  // groups of 7 and 9 units
       c.Use(m.in);
       m.in.balancing = true;
       m.in.printEachPermutation = true;
     }},
    {"within_nesting_contrasts", 0, false, 401,
     [](ManovaDesign& m, Contrasts& c, Layout& l) {
       c.Use(m.in);
       m.in.withinNesting = true;
       m.in.nestingGroups = l.nesting;
       m.in.printIntermediate = true;
     }},
    {"bundles_within_nesting", 0, true, 401,
     [](ManovaDesign& m, Contrasts&, Layout& l) {
       m.in.withinNesting = m.in.bundles = m.in.bundlesWithinNesting = true;
       m.in.nestingGroups = l.nesting;
       m.in.bundleLabels = l.bundles;
       m.in.printIntermediate = true;
     }},
    {"synchronized", 0, false, 401,
     [](ManovaDesign& m, Contrasts&, Layout& l) {
       m.in.withinNesting = m.in.synchronized = true;
       m.in.nestingGroups = l.nesting;
       m.in.printIntermediate = true;
     }},
    {"fewer_permutations_than_workers", 0, false, 3,
     [](ManovaDesign& m, Contrasts&, Layout&) { m.in.printIntermediate = true; }},
    {"sum_f", 1, false, 401, [](ManovaDesign& m, Contrasts&, Layout&) { m.in.printEachPermutation = true; }},
    {"lr_ind_within_nesting", 2, false, 401,
     [](ManovaDesign& m, Contrasts&, Layout& l) {
       m.in.withinNesting = true;
       m.in.nestingGroups = l.nesting;
       m.in.printEachPermutation = true;
     }},
    {"mrpp", 3, false, 401, [](ManovaDesign& m, Contrasts&, Layout&) { m.in.printEachPermutation = true; }},
    {"anosim_fewer_permutations_than_workers", 4, false, 3,
     [](ManovaDesign& m, Contrasts&, Layout&) { m.in.printEachPermutation = true; }},
};

// values holds every table in a fixed order, and list holds the final arrangement of the units.
// next is the generator's next draw after the run, and report is the masked text.
struct Outcome {
  std::vector<double> values;
  std::vector<int> list;
  std::string report;
  unsigned long next = 0;
};

// Row by row, so two runs fill values in the same order for comparison.
void Append(std::vector<double>& to, double** table, int rows, int cols) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) to.push_back(table[i][j]);
}

// The report with what changes from run to run masked: the date and time of
// its banner ("Tue Dec 15 01:40:57 2026") and an elapsed time.
std::string MaskedTimes(const std::string& report) {
  // Any line of 24 characters with spaces at positions 3 and 7 and colons at 13 and 16 becomes a
  // fixed marker. So does any line containing "lapsed", in either case of its first letter. Every
  // output line ends in "\n", even if the input's last line had none.
  std::istringstream in(report);
  std::string line, out;
  while (std::getline(in, line)) {
    const bool date = line.size() == 24 && line[3] == ' ' && line[7] == ' ' && line[13] == ':' && line[16] == ':';
    if (date) line = "<date and time>";
    if (line.find("lapsed") != std::string::npos) line = "<elapsed time>";
    out += line + "\n";
  }
  return out;
}

// Each call builds its own design, contrasts and layout, so runs at different worker counts share
// nothing but the global generator.
Outcome RunWith(const WorkersCase& k, int workers) {
  ManovaDesign m = TwoByTwoByTwo();
  Contrasts contrasts;
  Layout layout;
  m.in.nIterations = k.nIterations;
  k.set(m, contrasts, layout);
  std::FILE* f = std::tmpfile();
  m.in.out = f;
  WorkerPool pool(workers);
  Outcome out;
  // next is drawn first, before anything else reads the generator. Two runs that left the
  // generator in the same place then give the same value. For nf = 3 the three tables add 25 + 16
  // + 25 values.
  auto collect = [&](RandomizationTestManova& t) {
    out.next = gsl_rng_get(r);
    const int nf = t.nFactors;
    Append(out.values, t.stats, nf + 2, nf + 2);
    Append(out.values, t.probs, nf + 1, nf + 1);
    Append(out.values, t.permStats, nf + 2, nf + 2);
    out.values.push_back(t.otherInteractions);
    out.values.push_back(t.otherProbability);
    out.values.push_back(t.Qw);
    if (t.hasContrasts)
      for (int f = 0; f < nf; ++f) Append(out.values, t.contrastResults[f], t.nContrasts[f], 3);
    out.list.assign(t.list, t.list + t.nUnits);
  };
  // Every path hands its object to collect while it is still in scope, because collect reads the
  // object's arrays directly.
  if (k.statistic > 0) {
    RandomizationTestManova t(&m.in, k.statistic, pool);
    collect(t);
  } else if (k.inObject) {
    RandomizationTestManova t(&m.in, 3, pool);
    t.RandomizationTestManova_NotThreadSafe(&m.in, pool);
    collect(t);
  } else {
    RandomizationTestManova t(&m.in, pool);
    collect(t);
  }
  // The flush puts buffered output into the file before it is rewound and read back.
  std::fflush(f);
  std::rewind(f);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.report.append(buffer, got);
  std::fclose(f);
  out.report = MaskedTimes(out.report);
  return out;
}

// Compares raw bytes, which is stricter than ==: NaN matches NaN, but +0 and -0 differ. The empty
// check keeps memcmp away from a null data pointer.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

class ManovaWorkers : public ::testing::TestWithParam<WorkersCase> {};

// The one-worker run is the reference, and 2 and 5 workers must reproduce it exactly.
TEST_P(ManovaWorkers, SameResultsAndReportsAtEveryWorkerCount) {
  const WorkersCase& k = GetParam();
  const Outcome one = RunWith(k, 1);
  // Every permutation is reported.
  EXPECT_FALSE(one.report.empty());
  // SCOPED_TRACE tags every failure below with the worker count.
  for (int workers : {2, 5}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    const Outcome many = RunWith(k, workers);
    EXPECT_TRUE(SameBits(many.values, one.values));
    EXPECT_EQ(many.list, one.list);
    EXPECT_EQ(many.next, one.next) << "the generator was drawn differently";
    // Compared with == inside EXPECT_TRUE, so a mismatch prints only the message, not both long
    // reports.
    EXPECT_TRUE(many.report == one.report) << "the reports differ";
  }
}

// Each instance is named after its case, so a failure points to the design by name.
INSTANTIATE_TEST_SUITE_P(Designs, ManovaWorkers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace groups_manova_workers_test
