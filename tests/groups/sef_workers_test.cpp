// The randomization test of an SEF on several workers gives what it gives on
// one: the report (time lines masked), the probability, distribution and
// random-data files byte for byte, every value bit for bit, and the generator
// left at the same place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/parallel_permutations.hpp"
#include "common/randomization_report.hpp"
#include "common/temp_folder.hpp"
#include "groups/sef_randomization.hpp"
#include "numeric/random.hpp"

namespace groups_sef_workers_test {

namespace {

using test_common::MaskedRandomizationReport;
using test_common::TempFolder;

// Nine communities and two resemblance levels.
constexpr int kCommunities = 9, kLevels = 2;

// Two levels of resemblances with a few ties, an environmental variable and
// three groups of three communities.
struct Data {
  // Only the upper halves are filled, by the constructor.
  OwnedMatrix<double> levels[kLevels] = {OwnedMatrix<double>(kCommunities, kCommunities),
                                         OwnedMatrix<double>(kCommunities, kCommunities)};
  double** rese[kLevels] = {levels[0].get(), levels[1].get()};
  OwnedMatrix<float> env{kCommunities, 1};
  int types[1] = {3};
  int groups[kCommunities] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
  int selection[kCommunities] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  SefRandomizationData data;
  Data() {
    // A fixed linear congruential sequence makes the data the same on every run and keeps the
    // library generator r untouched. next returns 0 to 9 from the bits above bit 15.
    unsigned state = 17;
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return static_cast<int>((state >> 16) % 10);
    };
    for (int l = 0; l < kLevels; ++l)
      for (int i = 0; i < kCommunities; ++i)
        for (int j = i + 1; j < kCommunities; ++j) levels[l][i][j] = 1 + next() + (l ? levels[0][i][j] : 0);
    // Drawn after both levels; these are integers 0 to 9 stored as floats.
    for (int i = 0; i < kCommunities; ++i) env[i][0] = static_cast<float>(next());
    data.nlev = kLevels;
    data.ncsm = kCommunities;
    data.nenv = 1;
    data.rese = rese;
    data.env = env.get();
    data.envTypes = types;
    data.nGroups = 3;
    data.groups = groups;
    data.selection = selection;
    data.groupLabels = {"A", "B", "C"};
  }
};

// windowStep goes straight to the settings. randomData turns on both saving the random data and
// its file.
struct WorkersCase {
  const char* name;
  StructureFunction function;
  bool hierarchical;
  int windowStep, niter;
  bool randomData;
};

// 22 random data sets (5 workers leave batches uneven), and 2 (fewer than
// the workers); with the random-data file each worker keeps its data set.
const WorkersCase kCases[] = {
    {"congruence", StructureFunction::kEnvironmentCongruence, false, 1, 23, false},
    {"congruence_random_data", StructureFunction::kEnvironmentCongruence, false, 2, 23, true},
    {"divergence_levels", StructureFunction::kGroupDivergence, true, 1, 23, false},
    {"divergence_levels_random_data", StructureFunction::kGroupDivergence, true, 2, 23, true},
    {"redundancy_levels_random_data", StructureFunction::kTraitRedundancy, true, 1, 23, true},
    {"fewer_data_sets_than_workers", StructureFunction::kGroupDivergence, true, 1, 3, true},
};

// values holds the SEFs followed by the probabilities. next is the generator's next raw draw after
// the run.
struct Outcome {
  std::vector<double> values;
  std::string report, probabilities, distributions, randomData;
  unsigned long next = 0;
};

// Each call makes its own folder, data and pool, so runs at different worker counts share nothing
// except the library generator, which the seed resets.
Outcome RunWith(const WorkersCase& k, int workers) {
  TempFolder folder;
  Data d;
  SefRandomizationSettings s;
  s.sef.function = k.function;
  s.seed = 5;
  s.niter = k.niter;
  s.hierarchical = k.hierarchical;
  s.windowStep = k.windowStep;
  s.distributions = true;
  s.saveRandomData = k.randomData;
  // An empty random-data name when nothing is saved.
  const SefRandomizationFiles files{"sPrinda.txt", "sPRo.txt", "s.Rnd", k.randomData ? "sRDa.txt" : ""};
  WorkerPool pool(workers);
  const SefRandomizationResult result = RandomizationSEF(s, d.data, files, 6, 80, pool);
  Outcome out;
  // Taken right after the run, so equal draws show that every worker count left the generator at
  // the same place.
  out.next = gsl_rng_get(r);
  out.values = result.sef;
  out.values.insert(out.values.end(), result.probability.begin(), result.probability.end());
  out.report = MaskedRandomizationReport(folder.Read("sPrinda.txt"));
  out.probabilities = folder.Read("sPRo.txt");
  out.distributions = folder.Read("s.Rnd");
  if (k.randomData) out.randomData = folder.Read("sRDa.txt");
  return out;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  // memcmp compares bit patterns, so a NaN matches a NaN with the same bits and -0 differs from 0,
  // unlike ==. Empty vectors skip memcmp because their data() may be null.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

class SefWorkers : public ::testing::TestWithParam<WorkersCase> {};

TEST_P(SefWorkers, SameResultsAndFilesAtEveryWorkerCount) {
  const WorkersCase& k = GetParam();
  const Outcome one = RunWith(k, 1);
  if (k.randomData) {
    // Confirms that the one-worker file reaches the last iteration before it serves as the
    // reference.
    EXPECT_NE(one.randomData.find("\nRandom data, iteration " + std::to_string(k.niter) + ":\n"), std::string::npos);
  }
  // Two workers, and five, which leaves uneven batches.
  for (int workers : {2, 5}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    const Outcome many = RunWith(k, workers);
    EXPECT_TRUE(SameBits(many.values, one.values));
    EXPECT_EQ(many.next, one.next) << "the generator was drawn differently";
    // EXPECT_TRUE prints only the message, not both whole files, when they differ.
    EXPECT_TRUE(many.report == one.report) << "the reports differ";
    EXPECT_TRUE(many.probabilities == one.probabilities) << "the probability files differ";
    EXPECT_TRUE(many.distributions == one.distributions) << "the distribution files differ";
    EXPECT_TRUE(many.randomData == one.randomData) << "the random-data files differ";
  }
}

// The case name becomes the parameter's suffix in the test name.
INSTANTIATE_TEST_SUITE_P(RandomData, SefWorkers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace groups_sef_workers_test
