// The randomization test of nominal resemblances on a session's files in a
// temporary folder: probabilities against values worked out by enumeration
// (tests/reference/functional_resemblance_randomization.py), and the report,
// probability, distribution and random-data files byte for byte on fixtures
// whose random data sets all equal the observed one, and on one whose random
// data sets are replayed from the generator's lists
// (tests/reference/functional_resemblance_randomization_replay.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/progress.hpp"
#include "base/test_streams.hpp"
#include "base/option_text.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "common/randomization_report.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "functional/resemblance_randomization.hpp"

namespace functional_resemblance_randomization_test {

namespace {

using test_common::TempFolder;

using test_common::MaskedRandomizationReport;

const std::string kRule = lineL;

// OTUs with their state codes (two characters per trait) and their values in
// the communities (W: OTUs by communities).
struct Session {
  int nOTU, nch, ncsm;
  OwnedMatrix<float> W;
  std::vector<std::string> codeText, traitText, commText;
  std::vector<char*> codes, traitLabels, commLabels;
  std::vector<int> types, states, order, richness;
  std::vector<float> ranges, weights;
  CommunityDataView view;
  HierarchyCodesView codeView;
  ResemblanceRandomizationSettings settings;
  ResemblanceRandomizationFiles files{"sPrinda.txt", "sPrN.txt", "s.Rnd", "sRDa.txt"};

  Session(std::vector<std::string> otuCodes, std::vector<std::vector<float>> w, std::vector<int> traitStates)
      : nOTU(static_cast<int>(otuCodes.size())), nch(static_cast<int>(traitStates.size())),
        ncsm(static_cast<int>(w[0].size())), W(nOTU, ncsm), codeText(std::move(otuCodes)),
        types(nch, 2), states(std::move(traitStates)), order(nch), richness(ncsm, 0), ranges(nch, 1),
        weights(nch, 1) {
    for (int i = 0; i < nOTU; ++i)
      for (int j = 0; j < ncsm; ++j) {
        W[i][j] = w[i][j];
        richness[j] += w[i][j] > 0;
      }
    for (int t = 0; t < nch; ++t) {
      order[t] = t + 1;
      traitText.push_back(std::string(1, static_cast<char>('A' + t)));
    }
    for (int j = 0; j < ncsm; ++j) commText.emplace_back(1, 'c').append(std::to_string(j + 1));
    for (auto& s : codeText) codes.push_back(s.data());
    for (auto& s : traitText) traitLabels.push_back(s.data());
    for (auto& s : commText) commLabels.push_back(s.data());
    view.nOTU = nOTU;
    view.nTraits = nch;
    view.nComm = ncsm;
    view.W = W.get();
    view.traitLabels = traitLabels.data();
    view.communityLabels = commLabels.data();
    view.traitTypes = types.data();
    view.traitStates = states.data();
    view.traitRanges = ranges.data();
    view.traitWeights = weights.data();
    view.richness = richness;
    codeView.codes = codes.data();
    codeView.order = order.data();
    settings.resemblance.option = CommunityResemblanceOption::kEuclidean;
    settings.resemblance.fuzzy.hierarchical = false;
    settings.seed = 7;
  }
  ResemblanceRandomizationResult Run(const ResemblanceRandomizationSeams& seams = {}) {
    return Randomization(settings, view, codeView, files, seams);
  }
};

// Communities with the type tables (1, 1), (2, 1), (4, 1): squared
// distances d12 = 1, d23 = 4, d13 = 9.
Session ThreeTables() { return Session({"01", "02"}, {{1, 2, 4}, {1, 1, 1}}, {2}); }
// Two communities (1, 1) and (2, 1): d = 1 whatever the null model does.
Session TwoTables() { return Session({"01", "02"}, {{1, 2}, {1, 1}}, {2}); }

// p of the pair i < j, level l.
double P(const ResemblanceRandomizationResult& r, int i, int j, int l = 0) { return r.rese[l][j][i]; }

// Random community location: each pair's random value is one of the three
// observed values, so the lower-tail probabilities are 1/3, 2/3 and 1; with
// the observed data alone every probability is 1.
TEST(Randomization, LocationModelProbabilities) {
  TempFolder folder;
  Session s = ThreeTables();
  s.settings.nullModel = NullModel::kRandomLocation;
  s.settings.niter = 1;
  auto one = s.Run();
  for (auto [i, j] : {std::pair{0, 1}, {0, 2}, {1, 2}}) EXPECT_EQ(P(one, i, j), 1.0);
  s.settings.niter = 30000;
  auto r = s.Run();
  EXPECT_DOUBLE_EQ(r.rese[0][0][1], 1);
  EXPECT_DOUBLE_EQ(r.rese[0][1][2], 4);
  EXPECT_DOUBLE_EQ(r.rese[0][0][2], 9);
  EXPECT_NEAR(P(r, 0, 1), 1.0 / 3, 0.01);
  EXPECT_NEAR(P(r, 1, 2), 2.0 / 3, 0.01);
  EXPECT_EQ(P(r, 0, 2), 1.0);
}

// One OTU of values 0.1, 0.3, 0.5: the distances 0.04, 0.04 and 0.16 differ
// in their last bits in single precision; both the observed and the random
// values are rounded to six decimals, so the two 0.04 reach each other.
TEST(Randomization, LocationModelComparesRoundedValues) {
  TempFolder folder;
  Session s({"01"}, {{0.1f, 0.3f, 0.5f}}, {1});
  s.settings.nullModel = NullModel::kRandomLocation;
  s.settings.niter = 20000;
  auto r = s.Run();
  EXPECT_NEAR(P(r, 0, 1), 2.0 / 3, 0.015);
  EXPECT_NEAR(P(r, 1, 2), 2.0 / 3, 0.015);
  EXPECT_EQ(P(r, 0, 2), 1.0);
}

// Random taxon: the six presences of ThreeTables exchange their trait states;
// each iteration's types come from the random codes of the presences. The
// enumeration of the 720 exchanges gives 1/2, 1/2 and 3/10.
TEST(Randomization, RandomTaxonModelProbabilities) {
  TempFolder folder;
  Session s = ThreeTables();
  s.settings.nullModel = NullModel::kRandomTaxon;
  s.settings.randomizedTraits = {1};
  s.settings.niter = 20000;
  auto r = s.Run();
  EXPECT_NEAR(P(r, 0, 1), 0.5, 0.015);
  EXPECT_NEAR(P(r, 0, 2), 0.5, 0.015);
  EXPECT_NEAR(P(r, 1, 2), 0.3, 0.015);
}

// The presences are the positive values of W, whatever ncst holds (zeros
// after a load, -999 counted as present by the data checks): a missing value
// is no presence and the test runs (here the missing cell of c3 adds nothing
// to its table, so d13 = 9 and d23 = 4 as without it).
TEST(Randomization, PresencesAreThePositiveValues) {
  TempFolder folder;
  Session s({"01", "02", "03"}, {{1, 2, 4}, {1, 1, 1}, {0, 0, -999}}, {3});
  for (int& r : s.richness) r = 0;
  s.settings.nullModel = NullModel::kRandomComposition;
  s.settings.niter = 200;
  auto r = s.Run();
  EXPECT_DOUBLE_EQ(r.rese[0][0][2], 9);
  EXPECT_DOUBLE_EQ(r.rese[0][1][2], 4);
  for (auto [i, j] : {std::pair{0, 1}, {0, 2}, {1, 2}}) EXPECT_GE(P(r, i, j), 1.0 / 200);
}

// 30 OTUs x 60 communities at 50 % presences: the composition models make
// each random data set in bounded work (whole-table redrawing after each dead
// end did not finish one in minutes).
TEST(Randomization, DenseCompositionModelsFinish) {
  TempFolder folder;
  std::vector<std::string> otus;
  std::vector<std::vector<float>> w(30, std::vector<float>(60, 0));
  unsigned x = 2026;
  for (int i = 0; i < 30; ++i) {
    otus.push_back(std::string(i < 9 ? "0" : "").append(std::to_string(i + 1)));
    for (int j = 0; j < 60; ++j) {
      x = x * 1103515245u + 12345u;
      if ((x >> 16) % 2 == 0) w[i][j] = static_cast<float>(1 + (x >> 20) % 5);
    }
  }
  for (int model : {1, 5}) {
    Session s(otus, w, {30});
    s.settings.nullModel = static_cast<NullModel>(model);
    s.settings.niter = 3;
    auto r = s.Run();
    EXPECT_EQ(r.units, 60);
    for (int j = 1; j < 60; ++j) EXPECT_GE(P(r, 0, j), 0.0);
  }
}

// A dense table (20 OTUs x 40 communities at 50 % presences), which sends
// the placement into dead ends, and the same with the communities in
// reverse order.
struct DenseTable {
  static constexpr int nOTU = 20, nComm = 40;
  std::vector<std::string> otus;
  std::vector<std::vector<float>> w, reversed;
  DenseTable() : w(nOTU, std::vector<float>(nComm, 0)), reversed(w) {
    unsigned x = 99;
    for (int i = 0; i < nOTU; ++i) {
      std::string label = i < 9 ? "0" : "";
      label += std::to_string(i + 1);
      otus.push_back(label);
      for (int j = 0; j < nComm; ++j) {
        x = x * 1103515245u + 12345u;
        if ((x >> 16) % 2 == 0) w[i][j] = reversed[i][nComm - 1 - j] = static_cast<float>(1 + (x >> 20) % 5);
      }
    }
  }
};

// The random compositions treat the communities alike. The dense table sends
// the placement into dead ends, so the test draws from the uniform law over
// the tables and says so in its report. The same data with the communities
// in reverse order give every pair the same probability within Monte Carlo
// error (1,000 data sets: sd of a difference at most 0.022; 4.5 sd per pair),
// and the pairs among the first ten communities the mean probability of the
// same pairs at the end.
TEST(Randomization, CompositionLawTreatsCommunitiesAlike) {
  const int nComm = DenseTable::nComm, niter = 1000;
  const DenseTable table;
  const std::vector<std::string>& otus = table.otus;
  const std::vector<std::vector<float>>& w = table.w;
  const std::vector<std::vector<float>>& reversed = table.reversed;
  ResemblanceRandomizationResult r[2];
  std::string reports[2];
  for (int order = 0; order < 2; ++order) {
    TempFolder folder;
    Session s(otus, order == 0 ? w : reversed, {30});
    s.settings.nullModel = NullModel::kRandomComposition;
    s.settings.niter = niter;
    r[order] = s.Run();
    reports[order] = folder.Read("sPrinda.txt");
  }
  double firstTen = 0, sameAtTheEnd = 0;
  for (int i = 0; i < nComm; ++i)
    for (int j = i + 1; j < nComm; ++j) {
      const double p = P(r[0], i, j), q = P(r[1], nComm - 1 - j, nComm - 1 - i);
      const double sd = std::sqrt(2 * std::max(p * (1 - p), 1.0 / niter) / niter);
      EXPECT_NEAR(p, q, 4.5 * sd) << "communities " << i + 1 << " and " << j + 1;
      if (j < 10) firstTen += p / 45, sameAtTheEnd += q / 45;
    }
  EXPECT_NEAR(firstTen, sameAtTheEnd, 0.02);
  for (int order = 0; order < 2; ++order) {
    EXPECT_EQ(r[order].compositionLaw, CompositionLaw::kUniformTables);
    EXPECT_NE(reports[order].find("\nRandom compositions: uniform over the tables that keep every OTU's and every "
                                  "community's number of presences (fewer than 8 of 64 trial placements, the same "
                                  "for every seed, met no dead end; each table made by 20 curveball trades per "
                                  "community from the observed one)\nNumber of iterations: 1000\n"),
              std::string::npos);
  }
}

// A small table whose placement meets a dead end in 9 attempts of 16
// (tests/reference/groups_random_composition_laws.py, rows 3 3 2 2): the
// test keeps the placement, restarted, and its report counts the restarts.
TEST(Randomization, CompositionRestartsAreReported) {
  TempFolder folder;
  Session s({"01", "02", "03", "04"}, {{1, 1, 1, 0}, {1, 1, 0, 1}, {1, 0, 1, 0}, {1, 0, 0, 1}}, {4});
  s.settings.nullModel = NullModel::kRandomComposition;
  s.settings.niter = 200;
  auto r = s.Run();
  EXPECT_EQ(r.compositionLaw, CompositionLaw::kPlacement);
  EXPECT_GT(r.compositionRestarts, 100);  // 199 random sets, 1.3 restarts each on average
  const std::string line = "Random compositions: random placement, restarted after each dead end (" +
                           std::to_string(r.compositionRestarts) + " restarts)\nNumber of iterations: 200\n";
  EXPECT_NE(folder.Read("sPrinda.txt").find(line), std::string::npos);
}

// The law of the random compositions is the data's, not the seed's. A random
// table of 30 OTUs x 60 communities at 20 % presences whose placement
// succeeds about once in a hundred attempts (the first random set used to
// pick the uniform law for seeds 1, 7 and 8 of these, the placement for the
// others): over 12 seeds, each pair's 12 probabilities from 300
// data sets agree within Monte Carlo error. Per pair the homogeneity
// statistic sum (P - mean)^2 x 299 / max(mean (1 - mean), 1/299) is about
// chi-square with 11 df; its 99.9 % quantile is 31.264
// (tests/reference/groups_composition_law_choice.py): about 2 pairs of 1,770
// exceed it by chance, fewer than 18 must (with the law chosen by the seed,
// 253 did).
TEST(Randomization, CompositionLawIsTheSameForEverySeed) {
  const int nOTU = 30, nComm = 60, niter = 300, seeds = 12;
  std::vector<std::string> otus;
  std::vector<std::vector<float>> w(nOTU, std::vector<float>(nComm, 0));
  unsigned x = 2027;
  for (int i = 0; i < nOTU; ++i) {
    otus.push_back(std::string(i < 9 ? "0" : "").append(std::to_string(i + 1)));
    for (int j = 0; j < nComm; ++j) {
      x = x * 1103515245u + 12345u;
      if ((x >> 16) % 5 == 0) w[i][j] = static_cast<float>(1 + (x >> 20) % 5);
    }
  }
  std::vector<ResemblanceRandomizationResult> r;
  for (int seed = 1; seed <= seeds; ++seed) {
    TempFolder folder;
    Session s(otus, w, {30});
    s.settings.nullModel = NullModel::kRandomComposition;
    s.settings.niter = niter;
    s.settings.seed = static_cast<unsigned>(seed);
    r.push_back(s.Run());
  }
  for (int k = 1; k < seeds; ++k) EXPECT_EQ(r[k].compositionLaw, r[0].compositionLaw) << "seed " << k + 1;
  int beyond = 0, pairs = 0;
  const double n = niter - 1;
  for (int i = 0; i < nComm; ++i)
    for (int j = i + 1; j < nComm; ++j) {
      double mean = 0, x2 = 0;
      for (const auto& one : r) mean += P(one, i, j) / seeds;
      for (const auto& one : r) x2 += (P(one, i, j) - mean) * (P(one, i, j) - mean);
      x2 *= n / std::max(mean * (1 - mean), 1 / n);
      beyond += x2 > 31.264;
      ++pairs;
    }
  EXPECT_LT(beyond, 18) << beyond << " of " << pairs << " pairs";
}

std::string Heading(int model, int niter, const std::string& extra = "", unsigned seed = 7) {
  std::string h = "\n" + kRule + "\nRANDOMIZATION\n" + kRule + "\n<time stamp>\nElapsed time: <t>\n" +
                  "Reference set option: " + OptionText(empir_optInfo, model - 1) + "\n";
  if (model == 1 || model == 2 || model == 5)
    h += std::string("Richness in random community ") + OptionText(keepRichnessInfo, 1) + "\n" +
         "Performance total in random community " + OptionText(keepReleveTotalInfo, 1) + "\n" + extra;
  return h + "Number of iterations: " + std::to_string(niter) + "\nRandom generator seed: " + std::to_string(seed) +
         "\n";
}

const std::string kMatrixHead =
    "\nProbabilities P(Xo < X) are given below the diagonal.\n"
    "Nominal resemblances (X) (option 6) are given in the upper half matrix.\n";
const std::string kMatrixTitle = "Nominal resemblances (upper half), probabilities (below diagonal):\n";

// Random community location of two communities, every file: the pair keeps
// d = 1 in every data set (p = 1, mean 1, deviation 0; all values in the
// first of the two classes, both limits 1).
TEST(Randomization, LocationModelFiles) {
  TempFolder folder;
  Session s = TwoTables();
  s.settings.nullModel = NullModel::kRandomLocation;
  s.settings.niter = 5;
  s.settings.distributions = NullDistributions::kNominalResemblances;
  s.settings.meansAndDeviations = true;
  s.settings.saveRandomData = true;
  ResemblanceRandomizationSeams seams;
  seams.printTables = [](std::FILE* fp, TraitHierarchy& th, int levels) {
    std::fprintf(fp, "tables of %d level(s), %d types\n", levels, th.types(0));
  };
  s.Run(seams);
  EXPECT_EQ(MaskedRandomizationReport(folder.Read("sPrinda.txt")),
            Heading(4, 5) + kMatrixHead + kMatrixTitle +
                "0\t1\t\n1\t0\t\n"
                "\nAverage random resemblances:\n0\t1\t\n \t0\t\n"
                "\nStandard deviations of random resemblances:\n0\t0\t\n \t0\t\n");
  EXPECT_EQ(folder.Read("sPrN.txt"), "0\n1\n0\n");
  EXPECT_EQ(folder.Read("s.Rnd"), "2\n5\t0\t\n1\t1\t1\t1\t1\t0\t\n");
  std::string rdata = "Observed data:\ntables of 1 level(s), 2 types\n\nObserved resemblance matrix:\n0\t1\t\n \t0\t\n";
  for (int k = 2; k <= 5; ++k)
    rdata += "\nRandom data, iteration " + std::to_string(k) +
             ":\ntables of 1 level(s), 2 types\n\nRandom resemblance matrix, iteration " + std::to_string(k) +
             ":\n0\t1\t\n \t0\t\n\n\n";
  EXPECT_EQ(folder.Read("sRDa.txt"), rdata);
}

// Random community location of four communities (1, 1), (2, 1), (4, 1),
// (8, 1): d12 = 1, d23 = 4, d13 = 9, d34 = 16, d24 = 36, d14 = 49. Seed 36
// draws the permutations (3 2 4 1), (3 4 2 1), (1 4 2 3), (1 3 4 2),
// (1 3 2 4); counting the observed set, the six pairs reach their observed
// values in 1, 4, 6, 2, 5 and 3 of the 6 data sets. Every file is the
// replay's text byte for byte.
TEST(Randomization, LocationModelFilesOfFourCommunities) {
  TempFolder folder;
  Session s({"01", "02"}, {{1, 2, 4, 8}, {1, 1, 1, 1}}, {2});
  s.settings.nullModel = NullModel::kRandomLocation;
  s.settings.niter = 6;
  s.settings.seed = 36;
  s.settings.distributions = NullDistributions::kNominalResemblances;
  s.settings.saveRandomData = true;
  const auto r = s.Run();
  const double p[4][4] = {{0, 1.0 / 6, 4.0 / 6, 1}, {0, 0, 2.0 / 6, 5.0 / 6}, {0, 0, 0, 3.0 / 6}};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_DOUBLE_EQ(P(r, i, j), p[i][j]) << i << j;
  EXPECT_EQ(MaskedRandomizationReport(folder.Read("sPrinda.txt")),
            Heading(4, 6, "", 36) + kMatrixHead + kMatrixTitle +
                "       0\t       1\t       9\t      49\t\n0.166667\t       0\t       4\t      36\t\n"
                "0.666667\t0.333333\t       0\t      16\t\n       1\t0.833333\t     0.5\t       0\t\n");
  EXPECT_EQ(folder.Read("sPrN.txt"), "0\n0.166667\n0.666667\n1\n0\n0.333333\n0.833333\n0\n0.5\n0\n");
  EXPECT_EQ(folder.Read("s.Rnd"),
            "2\n5\t1\t\n25\t49\t1\t0.166667\t14.6667\t17.5803\t\n5\t1\t\n25\t49\t9\t0.666667\t13.3333\t18.3811\t\n"
            "4\t2\t\n25\t49\t49\t1\t21\t21.9089\t\n3\t3\t\n20\t36\t4\t0.333333\t22\t15.9499\t\n"
            "4\t2\t\n25\t49\t36\t0.833333\t20.3333\t18.6833\t\n3\t3\t\n25\t49\t16\t0.5\t23.6667\t19.5209\t\n");
  const char* random[] = {
      " 0\t 4\t16\t 9\t\n  \t 0\t36\t 1\t\n  \t  \t 0\t49\t\n",
      " 0\t16\t 4\t 9\t\n  \t 0\t36\t49\t\n  \t  \t 0\t 1\t\n",
      " 0\t49\t 1\t 9\t\n  \t 0\t36\t16\t\n  \t  \t 0\t 4\t\n",
      " 0\t 9\t49\t 1\t\n  \t 0\t16\t 4\t\n  \t  \t 0\t36\t\n",
      " 0\t 9\t 1\t49\t\n  \t 0\t 4\t16\t\n  \t  \t 0\t36\t\n",
  };
  std::string rdata =
      "Observed data:\n\nObserved resemblance matrix:\n 0\t 1\t 9\t49\t\n  \t 0\t 4\t36\t\n  \t  \t 0\t16\t\n  \t  \t  \t 0\t\n";
  for (int k = 2; k <= 6; ++k)
    rdata += "\nRandom data, iteration " + std::to_string(k) + ":\n\nRandom resemblance matrix, iteration " +
             std::to_string(k) + ":\n" + random[k - 2] + "  \t  \t  \t 0\t\n\n\n";
  EXPECT_EQ(folder.Read("sRDa.txt"), rdata);
}

// A test that fails leaves every old file whole: any of its files that
// cannot be written (a folder in its place) ends with code 4, a failed write
// (a full device) with code 3, whichever files were begun before.
TEST(Randomization, FailedRunsLeaveEveryOldFileWhole) {
  const std::vector<std::string> names{"s.Rnd", "sPrN.txt", "sPrinda.txt", "sRDa.txt"};
  for (const char* blocked : {"sPrinda.txt", "s.Rnd", "sPrN.txt", "sRDa.txt", ""}) {
    TempFolder folder;
    test_common::WriteOldFiles(names);
    Session s = TwoTables();
    s.settings.nullModel = NullModel::kRandomLocation;
    s.settings.niter = 5;
    s.settings.distributions = NullDistributions::kNominalResemblances;
    s.settings.saveRandomData = true;
    const int code = test_common::RecoveryCodeOfFailure(blocked, [&] { s.Run(); });
    EXPECT_EQ(code, *blocked ? kRecoverFailToOpen : kRecoverFailToPrint) << blocked;
    test_common::ExpectOldFilesWhole(names, blocked, blocked);
    EXPECT_EQ(folder.Files(), names) << blocked;
  }
}

// Random composition keeping richness and totals: every OTU is present in
// every community with one value per community, so each random data set is
// the observed one (d12 = 2, d13 = 18, d23 = 8).
TEST(Randomization, CompositionModelFiles) {
  TempFolder folder;
  Session s({"01", "02"}, {{1, 2, 4}, {1, 2, 4}}, {2});
  s.settings.nullModel = NullModel::kRandomComposition;
  s.settings.niter = 4;
  s.Run();
  EXPECT_EQ(MaskedRandomizationReport(folder.Read("sPrinda.txt")),
            Heading(1, 4) + kMatrixHead + kMatrixTitle + " 0\t 2\t18\t\n 1\t 0\t 8\t\n 1\t 1\t 0\t\n");
  EXPECT_EQ(folder.Read("sPrN.txt"), "0\n1\n1\n0\n1\n0\n");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"sPrN.txt", "sPrinda.txt"}));
}

// Composition and location combined on two communities whose values may be
// exchanged within a community: d stays 1.
TEST(Randomization, CompositionAndLocationModelFiles) {
  TempFolder folder;
  Session s = TwoTables();
  s.settings.nullModel = NullModel::kCompositionAndLocation;
  s.settings.niter = 6;
  s.Run();
  EXPECT_EQ(MaskedRandomizationReport(folder.Read("sPrinda.txt")), Heading(5, 6) + kMatrixHead + kMatrixTitle + "0\t1\t\n1\t0\t\n");
  EXPECT_EQ(folder.Read("sPrN.txt"), "0\n1\n0\n");
}

// Random taxon on two levels, the randomized trait A being the same in every
// OTU: the tables do not change. Level 2 pools both OTUs (totals 2 and 3),
// its distance divided by the two states of trait B.
TEST(Randomization, RandomTaxonModelFiles) {
  TempFolder folder;
  Session s({"0101", "0102"}, {{1, 2}, {1, 1}}, {1, 2});
  s.settings.nullModel = NullModel::kRandomTaxon;
  s.settings.randomizedTraits = {1, 0};
  s.settings.resemblance.fuzzy.hierarchical = true;
  s.settings.niter = 3;
  s.Run();
  EXPECT_EQ(MaskedRandomizationReport(folder.Read("sPrinda.txt")),
            Heading(2, 3, "   Traits randomized: A  \n") + kMatrixHead + "\nLevel 1: " + kMatrixTitle +
                "0\t1\t\n1\t0\t\n" + "\nLevel 2: " + kMatrixTitle + "  0\t0.5\t\n  1\t  0\t\n");
  EXPECT_EQ(folder.Read("sPrN.txt"), "0\n1\n0\n0\n1\n0\n");
}

// Adjacent communities only, with the observed data alone: p = 1, the
// deviation of a single data set cannot be computed ("NA").
TEST(Randomization, AdjacentPairsReport) {
  TempFolder folder;
  Session s = ThreeTables();
  s.settings.nullModel = NullModel::kRandomLocation;
  s.settings.allPairs = false;
  s.settings.meansAndDeviations = true;
  s.settings.niter = 1;
  s.Run();
  EXPECT_EQ(MaskedRandomizationReport(folder.Read("sPrinda.txt")),
            Heading(4, 1) +
                "\nProbabilities P(Xo < X) comparing adjacent communities.\n"
                "Nominal resemblances (X) (option 6) are indicated.\n"
                "\nCommunities:\nc1-c2\tc2-c3\t"
                "\nNominal resemblances:\n1\t4\t"
                "\nProbabilities:\n1\t1\t"
                "\nAverage random resemblances:\n1\t4\t"
                "\nStandard deviations of random resemblances:\nNA\tNA\t\n");
}

// The random partition model makes no random data set: no probabilities, no
// probability file; the random-data file is created empty.
TEST(Randomization, PartitionModelWritesNoProbabilities) {
  TempFolder folder;
  Session s = ThreeTables();
  s.settings.nullModel = NullModel::kRandomPartition;
  s.settings.niter = 10;
  s.settings.saveRandomData = true;
  s.Run();
  EXPECT_EQ(MaskedRandomizationReport(folder.Read("sPrinda.txt")), Heading(3, 10));
  EXPECT_EQ(folder.Read("sRDa.txt"), "");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"sPrinda.txt", "sRDa.txt"}));
}

// The correlation (option 5) is an upper-tail test: the random values at
// least the observed one. Three communities over three types: a relabelling
// gives each pair one of the three observed correlations with probability
// 1/3, so the pair of the largest one is reached only by itself (p = 1/3 in
// the limit) and the pair of the smallest by all three (p = 1). The label
// reads "P(Xo >= X) ".
TEST(Randomization, CorrelationIsAnUpperTailTest) {
  TempFolder folder;
  Session s({"01", "02", "03"}, {{1, 2, 4}, {2, 1, 1}, {3, 3, 2}}, {3});
  s.settings.resemblance.option = CommunityResemblanceOption::kCorrelation;
  s.settings.nullModel = NullModel::kRandomLocation;
  s.settings.niter = 30000;
  auto r = s.Run();
  int hi = 0, lo = 0;
  const std::pair<int, int> pairs[3] = {{0, 1}, {0, 2}, {1, 2}};
  for (int k = 1; k < 3; ++k) {
    auto [i, j] = pairs[k];
    if (r.rese[0][i][j] > r.rese[0][pairs[hi].first][pairs[hi].second]) hi = k;
    if (r.rese[0][i][j] < r.rese[0][pairs[lo].first][pairs[lo].second]) lo = k;
  }
  ASSERT_NE(hi, lo);
  EXPECT_NEAR(P(r, pairs[hi].first, pairs[hi].second), 1.0 / 3, 0.01);
  EXPECT_EQ(P(r, pairs[lo].first, pairs[lo].second), 1.0);
  EXPECT_NE(folder.Read("sPrinda.txt").find("\nProbabilities P(Xo >= X) are given below the diagonal.\n"
                                            "Nominal resemblances (X) (option 5) are given in the upper half matrix.\n"),
            std::string::npos);
}

// Null distributions collected only with doDistrib 1: with 2 (the setting of
// the structure-evaluation test) the file holds the class count alone.
TEST(Randomization, DistributionsOnlyWithTheirOption) {
  TempFolder folder;
  Session s = TwoTables();
  s.settings.nullModel = NullModel::kRandomLocation;
  s.settings.niter = 300;
  s.settings.distributions = NullDistributions::kStructureFunction;
  s.Run();
  EXPECT_EQ(folder.Read("s.Rnd"), "30\n");
}

// Fuzzy types (global adjustment): the tables are adjusted by the type
// similarities and the test runs through every null model.
TEST(Randomization, FuzzyTypesUnderEveryModel) {
  for (int model = 1; model <= 5; ++model) {
    TempFolder folder;
    Session s({"0101", "0202", "0103"}, {{1, 2, 4}, {2, 1, 0}, {0, 3, 2}}, {2, 3});
    s.settings.resemblance.fuzzy.mode = FuzzyMode::kGlobal;
    s.settings.resemblance.fuzzy.hierarchical = true;
    s.settings.randomizedTraits = {0, 1};
    s.settings.keepRichness = model != 5;
    s.settings.keepReleveTotal = model != 5;
    s.settings.nullModel = static_cast<NullModel>(model);
    s.settings.niter = 50;
    auto r = s.Run();
    ASSERT_EQ(r.rese.size(), 2u) << model;
    for (int l = 0; l < 2; ++l)
      for (auto [i, j] : {std::pair{0, 1}, {0, 2}, {1, 2}}) {
        if (model == 3) {
          EXPECT_EQ(P(r, i, j, l), 0.0);
          continue;
        }
        EXPECT_GE(P(r, i, j, l), 1.0 / 50) << model;
        EXPECT_LE(P(r, i, j, l), 1.0) << model;
      }
  }
}

// The screen as a terminal shows the bytes: a backspace moves back over the
// line, a newline starts the next one, a character overwrites.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (const char c : bytes) {
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else {
      std::string& line = lines.back();
      if (column < line.size()) line[column] = c;
      else line.push_back(c);
      ++column;
    }
  }
  return lines;
}

double gProgressNow = 0;
double AdvancingSeconds() { return gProgressNow += 1; }

// The line that names the uniform law of the random compositions does not
// break the test's progress counter: it takes the counter's line (no counter
// stands above it on the screen, nothing before it on its line) and the
// counter goes on below it. The progress clock advances a second at every
// reading, so that every iteration repaints the counter.
TEST(Randomization, TheCompositionLawLineStandsOnItsOwnBeforeTheCounter) {
  const DenseTable table;
  TempFolder folder;
  Session s(table.otus, table.w, {30});
  s.settings.nullModel = NullModel::kRandomComposition;
  s.settings.niter = 20;
  ConsoleClocks clocks = DefaultConsoleClocks();
  clocks.progressSeconds = AdvancingSeconds;
  SetConsoleClocks(clocks);
  InitIFLibG();
  CapturedStd captured;
  const ResemblanceRandomizationResult r = s.Run();
  captured.Stop();
  SetConsoleClocks(DefaultConsoleClocks());
  InitIFLibG();
  ASSERT_EQ(r.compositionLaw, CompositionLaw::kUniformTables);
  const std::vector<std::string> screen = Screen(captured.Out());
  std::size_t law = screen.size();
  for (std::size_t k = 0; k < screen.size(); ++k)
    if (screen[k].find("Random compositions: uniform") != std::string::npos) law = k;
  ASSERT_LT(law, screen.size()) << captured.Out();
  EXPECT_EQ(screen[law].rfind("Random compositions: uniform", 0), 0u) << screen[law];
  for (std::size_t k = 0; k < law; ++k)
    EXPECT_EQ(screen[k].find("Randomization iteration"), std::string::npos) << "above the law's line: " << screen[k];
  ASSERT_LT(law + 1, screen.size());
  EXPECT_NE(screen[law + 1].find("Randomization iteration: 20 20"), std::string::npos) << screen[law + 1];
}

}  // namespace

}  // namespace functional_resemblance_randomization_test
