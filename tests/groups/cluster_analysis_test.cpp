/*
 * Tests the cluster-analysis layer built on the clusterings. Cluster2 and EnvCluster take
 * settings, labels and a resemblance matrix, write a report and, when asked, a record file, and
 * hand the tree to the dendrogram callback in the settings. The helpers build distances between
 * points on a line, Ward settings with a record file, and a masked report banner, so whole reports
 * can be compared as text. RecordTree stores its arguments in three globals, which the tests read
 * after each run. GetPartition, HowClusterTakesMatrix, SaveClus and TypeLabels are checked against
 * the same fixtures, and failing runs must leave the old files untouched.
 */
#include "groups/cluster_analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <vector>

#include "base/arrays.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "groups/partition_record.hpp"

namespace groups_cluster_analysis_test {

using test_common::TempFolder;

namespace {

// The date-and-time line of a report masked.
std::string Masked(const std::string& text) {
  // Matches a stamp made of a three-letter day and month, a space-padded day of month, hh:mm:ss
  // and a four-digit year ending the line. A report written at any moment then compares equal to
  // text carrying "<time>". The regex is static, so it is built once across all calls.
  static const std::regex stamp(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\n)");
  return std::regex_replace(text, stamp, "<time>\n");
}

// Builds a full n by n matrix of |x_i - x_j|, with both triangles filled and a zero diagonal. With
// squared set, each entry is squared: for x = {0, 1, 3, 6, 9} the entry between the first and last
// points is 9, or 81.
OwnedMatrix<double> LineDistances(const std::vector<double>& x, bool squared) {
  const int n = static_cast<int>(x.size());
  OwnedMatrix<double> d(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double v = std::abs(x[i] - x[j]);
      d[i][j] = squared ? v * v : v;
    }
  return d;
}

// Sum-of-squares settings on communities ('r' is reported as "Objects: communities") with the
// nominal Euclidean option. The report goes to sPrinda.txt and the fusion records to s.RCl, the
// names the tests read back.
ClusterSettings WardSettings() {
  ClusterSettings s;
  s.report.method = ClusteringMethod::kSumOfSquares;
  s.report.reportFile = "sPrinda.txt";
  s.objects = 'r';
  s.reseType = ResemblanceType::kNominal;
  s.reseOpt = CommunityResemblanceOption::kEuclidean;
  s.writeRecordFile = true;
  s.recordFile = "s.RCl";
  return s;
}

const std::vector<std::string> kLabels{"c1", "c2", "c3", "c4", "c5"};

// The opening block of every report after masking: a blank line, the title between two lineL
// rules, then the masked stamp.
std::string Banner(const char* title) {
  return std::string("\n") + lineL + "\n" + title + "\n" + lineL + "\n<time>\n";
}

// Reference: tests/reference/cluster_tree_outputs.R (SSwithin of each group;
// SSbetween = hclust(dist(x), "ward.D2")$height^2 / 2).
const char kWardBody[] =
    "Fusion directory:\n"
    "Step \tSSwithin   \tSSbetween    \tObjects in group\n"
    "1    \t0.5          \t0.5        \tc1 \tc2 \t\n"
    "2    \t4.66667      \t4.16667    \tc1 \tc2 \tc3 \t\n"
    "3    \t4.5          \t4.5        \tc4 \tc5 \t\n"
    "4    \t54.8         \t45.6333    \tc1 \tc2 \tc3 \tc4 \tc5 \t\n"
    "\nThe dendrogram places the objects from the bottom up as ordered in the last clustering step.\n"
    "\nGroup partitions at each clustering level (cl):\n"
    "Objects:                 \tc1\tc2\tc3\tc4\tc5\t"
    "\n2 groups (cl = 4.66667):     \t1\t1\t1\t2\t2\t"
    "\n3 groups (cl = 4.5):     \t1\t1\t2\t3\t3\t"
    "\n4 groups (cl = 0.5):     \t1\t1\t2\t3\t4\t"
    "\n5 groups (cl = 0):     \t1\t2\t3\t4\t5\t\n";
// One line per fusion holds the level, the member count and the members, sorted by rising level
// rather than by fusion order. So {c4, c5} at 4.5 comes before {c1, c2, c3} at 4.66667, which the
// report lists as step 2. For x = 0 1 3 the mean is 4/3 and the sum of squares is 16/9 + 1/9 +
// 25/9 = 4.66667. Less the 0.5 of {c1, c2}, that gives the SSbetween of 4.16667.
const char kWardRecords[] = "0.5\t2\t1\t2\t\n4.5\t2\t4\t5\t\n4.66667\t3\t1\t2\t3\t\n54.8\t5\t1\t2\t3\t4\t5\t\n";

std::string gTitle;
bool gIsDistance = false;
int gTreeObjects = -1;
// Keeps the object count, whether the matrix was taken as distances, and the title, and ignores
// the other arguments.
void RecordTree(int n, const clusterReport*, int, const std::vector<std::string>&, float, float, bool isDistance,
                const std::string& title) {
  gTreeObjects = n;
  gIsDistance = isDistance;
  gTitle = title;
}

TEST(Cluster2, WardFixtureReportRecordsAndReadBack) {
  // Plain distances of a session that is not hierarchical are squared once;
  // the same distances stored squared by a hierarchical session are not.
  for (bool hierarchical : {false, true}) {
    TempFolder dir;
    ClusterSettings s = WardSettings();
    s.hierarchical = hierarchical;
    s.report.formattedDataFile = "sFormda.txt";
    s.nch = 2;
    s.traitLabelsByPriority = {"ab", "long"};
    s.report.dendrogram = &RecordTree;
    OwnedMatrix<double> d = LineDistances({0, 1, 3, 6, 9}, hierarchical);
    Cluster2(s, 5, kLabels, 1, d.get());
    std::string header = Banner("CLUSTER ANALYSIS") +
                         "Objects: communities\nBased on nominal resemblances.\n"
                         "Resemblance option: 6 (Euclidean distance)\nClustering method: 3 (sum of squares)\n";
    if (hierarchical) header += "Level on trait hierarchy: 1\n";
    // Only the hierarchical run adds the trait-hierarchy line to the header. On each partition
    // row, cl is the highest level among the fusions kept. For 3 groups, {c1, c2} at 0.5 and {c4,
    // c5} at 4.5 give 4.5; 5 groups keep no fusion and show 0.
    EXPECT_EQ(Masked(dir.Read("sPrinda.txt")), header + kWardBody);
    EXPECT_EQ(dir.Read("s.RCl"), kWardRecords);
    std::vector<int> partition(5);
    // Reads the 3-group partition back from the record file just written; it must equal the "3
    // groups" row of the report.
    GetPartition(5, 3, partition.data(), "s.RCl");
    EXPECT_EQ(partition, (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_EQ(gTreeObjects, 5);
    EXPECT_TRUE(gIsDistance);
    // The title separates its lines with carriage returns. The two trait labels set above appear
    // together on one line, joined by a space.
    std::string title = "Formatted data (F): sFormda.txt\rClustering method: 3 (sum of squares)\r"
                        "Objects: communities\r";
    if (hierarchical) title += "Level on trait hierarchy: 1\r";
    title += "Traits (cumulative from level 2 down):\rab long\rResemblance option: 6, nominal resemblances"
             "\rFuzzy: none (crisp)  Data partition: mixed\r";
    EXPECT_EQ(gTitle, title);
  }
}

// Which matrices are squared before the sum of squares: by how the session
// stored them.
TEST(Cluster2, HowTheMatrixIsTaken) {
  // Each row gives objects, reseType, reseOpt, reseCstOpt, hierarchical and method. The expected
  // flags follow in the order isDistance, square, correlationToDistance, productToDistance, as the
  // checks below read them.
  struct Case {
    char objects;
    int reseType, reseOpt, reseCstOpt;
    bool hierarchical;
    int method;
    ClusterMatrixUse want;
  } cases[] = {
      {'r', 1, 6, 1, false, 3, {true, true, false, false}},   // plain Euclidean: squared
      {'r', 1, 6, 1, true, 3, {true, false, false, false}},   // stored squared
      {'r', 1, 7, 1, true, 3, {true, false, false, false}},
      {'r', 1, 10, 1, false, 3, {true, true, false, false}},  // plain chord distance: squared
      {'r', 1, 10, 1, true, 3, {true, false, false, false}},
      {'r', 1, 1, 1, true, 3, {true, true, false, false}},
      {'r', 1, 4, 1, false, 3, {true, false, false, true}},  // cross products: s_ii + s_jj - 2 s_ij
      {'r', 1, 3, 1, false, 1, {true, false, false, true}},
      {'r', 3, 4, 1, false, 3, {true, true, false, false}},  // probabilities of them
      {'c', 1, 1, 3, false, 2, {true, false, false, true}},
      {'c', 1, 4, 1, false, 3, {true, true, false, false}},
      {'r', 1, 5, 1, false, 3, {false, false, true, false}},  // correlations: 2 (1 - r)
      {'r', 1, 5, 1, false, 2, {false, false, false, false}},
      {'r', 3, 5, 1, false, 3, {true, true, false, false}},   // probabilities
      {'c', 1, 6, 5, false, 3, {false, false, true, false}},
      {'c', 1, 1, 6, false, 3, {true, false, false, false}},  // type resemblance keeps 6 squared
      {'c', 1, 1, 8, false, 3, {true, true, false, false}},
      {'r', 1, 6, 1, false, 1, {true, false, false, false}},  // linkage takes the values as they are
  };
  for (const auto& c : cases) {
    ClusterSettings s;
    s.objects = c.objects;
    s.reseType = static_cast<ResemblanceType>(c.reseType);
    s.reseOpt = static_cast<CommunityResemblanceOption>(c.reseOpt);
    s.reseCstOpt = static_cast<CommunityResemblanceOption>(c.reseCstOpt);
    s.hierarchical = c.hierarchical;
    s.report.method = static_cast<ClusteringMethod>(c.method);
    const ClusterMatrixUse u = HowClusterTakesMatrix(s);
    // The streamed fields identify the failing row, because the table rows carry no names.
    EXPECT_EQ(u.isDistance, c.want.isDistance) << c.objects << c.reseOpt << c.reseCstOpt;
    EXPECT_EQ(u.square, c.want.square) << c.objects << c.reseOpt << c.reseCstOpt << c.hierarchical;
    EXPECT_EQ(u.correlationToDistance, c.want.correlationToDistance) << c.reseOpt;
    EXPECT_EQ(u.productToDistance, c.want.productToDistance) << c.objects << c.reseType << c.reseOpt << c.reseCstOpt;
  }
}

// Cross products of unit-length rows (a similarity with unit diagonal)
// clustered as the distances sqrt(s_ii + s_jj - 2 s_ij): the trees of hclust
// on 1 - S, not the inverted trees of S taken as a distance. Reference:
// tests/reference/groups_cluster_products.py (.out).
TEST(Cluster2, CrossProductsClusteredAsDistancesBetweenRows) {
  // Symmetric similarities with a diagonal of 1 up to rounding. For objects 1 and 2, sqrt(s_ii +
  // s_jj - 2 s_ij) = sqrt(2 - 2 x 0.9938837) = 0.1106008, which is the first level of each linkage
  // case below.
  const double S[5][5] = {
      {1, 0.9938837346736189, 0, 0.11624763874381927, 0.27617238536949701},
      {0.9938837346736189, 1, 0.10828702045605249, 0.21823587053431615, 0.30498137976084178},
      {0, 0.10828702045605249, 0.99999999999999989, 0.9803156180632393, 0.45134884042132428},
      {0.11624763874381927, 0.21823587053431615, 0.9803156180632393, 0.99999999999999978, 0.60998336602359038},
      {0.27617238536949701, 0.30498137976084178, 0.45134884042132428, 0.60998336602359038, 1.0000000000000002}};
  // mask has bit m - 1 set for member m: 3 is {1, 2}, 12 is {3, 4}, 28 is {3, 4, 5} and 31 is all
  // five.
  struct Merge {
    unsigned mask;
    double level, criterion;
  };
  // For the sum of squares (method 3), the first level is 0.1106008^2 / 2 = 0.0061163. That is the
  // within-group sum of squares of two objects at that distance, and it equals the criterion. At
  // the later steps the level exceeds the criterion.
  struct Case {
    int method, reseOpt;
    char objects;
    std::vector<Merge> want;
  } cases[] = {
      {1, 3, 'r', {{3, 0.1106007715, 0}, {12, 0.1984156341, 0}, {28, 0.8831949207, 0}, {31, 1.178998406, 0}}},
      {2, 4, 'r', {{3, 0.1106007715, 0}, {12, 0.1984156341, 0}, {28, 1.04752199, 0}, {31, 1.414213562, 0}}},
      {4, 3, 'c', {{3, 0.1106007715, 0}, {12, 0.1984156341, 0}, {28, 0.9653584553, 0}, {31, 1.285288955, 0}}},
      {3, 3, 'r',
       {{3, 0.006116265326, 0.006116265326},
        {12, 0.01968438194, 0.01968438194},
        {28, 0.6389014503, 0.6192170684},
        {31, 2.376217658, 1.731199943}}},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    ClusterSettings s = WardSettings();
    s.report.method = static_cast<ClusteringMethod>(c.method);
    s.objects = c.objects;
    s.reseOpt = static_cast<CommunityResemblanceOption>(c.reseOpt);
    // Both options get the same value, so the 'c' case reads the same resemblance option as the
    // 'r' cases.
    s.reseCstOpt = static_cast<CommunityResemblanceOption>(c.reseOpt);
    gTreeObjects = -1;
    s.report.dendrogram = &RecordTree;
    OwnedMatrix<double> d(5, 5);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) d[i][j] = S[i][j];
    const ClusterResult r = Cluster2(s, 5, kLabels, 1, d.get());
    ASSERT_EQ(r.records.size(), c.want.size());
    for (std::size_t k = 0; k < c.want.size(); ++k) {
      unsigned mask = 0;
      // Members are 1-based, so object m sets bit m - 1.
      for (int m = 0; m < r.records[k].nMembers; ++m) mask |= 1u << (r.records[k].members[m] - 1);
      EXPECT_EQ(mask, c.want[k].mask) << "method " << c.method << " step " << k;
      const double tol = c.method == 3 ? 1e-6 * std::max(1.0, c.want[k].level) : 1e-9;  // Ward stores floats
      EXPECT_NEAR(r.records[k].level, c.want[k].level, tol) << "method " << c.method << " step " << k;
      if (c.method == 3) {
        EXPECT_NEAR(r.records[k].criterion, c.want[k].criterion, tol) << "step " << k;
      }
    }
    // Each case must reach the tree as distances, not as the similarity it started as.
    EXPECT_TRUE(gIsDistance) << c.method;
  }
}

TEST(Cluster2, TooFewObjectsAndRefusedSettings) {
  TempFolder dir;
  ClusterSettings s = WardSettings();
  OwnedMatrix<double> d = LineDistances({0}, false);
  gTreeObjects = -1;
  s.report.dendrogram = &RecordTree;
  // With one object there is nothing to fuse. The run gives no records and an empty record file,
  // and the report has a fusion directory with no steps and an objects row with no partition rows.
  const ClusterResult r = Cluster2(s, 1, {"c1"}, 1, d.get());
  EXPECT_TRUE(r.records.empty());
  EXPECT_EQ(dir.Read("s.RCl"), "");
  const std::string report = Masked(dir.Read("sPrinda.txt"));
  EXPECT_NE(report.find("Objects in group\n\nThe dendrogram"), std::string::npos);
  EXPECT_NE(report.find("Objects:                 \tc1\t\n"), std::string::npos);
  EXPECT_EQ(report.find("groups (cl"), std::string::npos);

  // Each refused setting below must throw std::invalid_argument: the WPGMA average, kNone, and an
  // unrecognised objects letter.
  TempFolder other;
  OwnedMatrix<double> d5 = LineDistances({0, 1, 3, 6, 9}, false);
  s.report.method = ClusteringMethod::kAverageWpgma;
  EXPECT_THROW(Cluster2(s, 5, kLabels, 1, d5.get()), std::invalid_argument);
  s.report.method = ClusteringMethod::kNone;
  EXPECT_THROW(Cluster2(s, 5, kLabels, 1, d5.get()), std::invalid_argument);
  s.report.method = ClusteringMethod::kSumOfSquares;
  s.objects = 'x';
  EXPECT_THROW(Cluster2(s, 5, kLabels, 1, d5.get()), std::invalid_argument);
  // The new folder stays empty, so none of the refused runs created a file.
  EXPECT_TRUE(other.Files().empty());
}

TEST(Cluster2, TwoObjectsAndLabelWrapping) {
  TempFolder dir;
  ClusterSettings s = WardSettings();
  // Single linkage on x = 0 2 3: {b, c} fuse at 1, then a joins them at 2.
  s.report.method = ClusteringMethod::kSingleLinkage;
  s.report.maxColsPrint = 40;  // wraps before the third label of a line
  s.writeRecordFile = false;
  OwnedMatrix<double> d = LineDistances({0, 2, 3}, false);
  Cluster2(s, 3, {"a", "b", "c"}, 1, d.get());
  const std::string report = Masked(dir.Read("sPrinda.txt"));
  // The member list of step 2 wraps at the width set above. So c goes to a continuation line whose
  // step and level columns are blank.
  EXPECT_NE(report.find("Step \tResemblance  \tObjects in group\n"
                        "1    \t1            \tb  \tc  \t\n"
                        "2    \t2            \ta  \tb  \t\n     \t             \tc  \t\n"),
            std::string::npos)
      << report;
  // Cutting into 2 groups leaves a alone and b, c together; cl is the level 1 of the only fusion
  // kept.
  EXPECT_NE(report.find("\n2 groups (cl = 1):     \t1\t2\t2\t\n3 groups (cl = 0):     \t1\t2\t3\t\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.dir() / "s.RCl"));  // not chosen from the menu letter
}

// A run that fails leaves every old file whole: a record or report file that
// cannot be written (a folder in its place) ends with code 4, a failed write
// (a full device) with code 3; nothing is left behind.
TEST(Cluster2, FailedRunsLeaveEveryOldFileWhole) {
  // Each case blocks one file name, or none, and runs either Cluster2 or EnvCluster.
  const struct {
    const char* blocked;  // empty: every write fails
    bool environmental;
  } cases[] = {{"s.RCl", false}, {"sPrinda.txt", false}, {"", false}, {"sPrinda.txt", true}, {"", true}};
  const std::vector<std::string> names{"s.RCl", "sPrinda.txt"};
  for (const auto& c : cases) {
    TempFolder dir;
    // Both names exist with old content before the run, so any damage from a failure shows.
    test_common::WriteOldFiles(names);
    OwnedMatrix<double> d = LineDistances({0, 1, 3, 7, 8}, false);
    const int code = test_common::RecoveryCodeOfFailure(c.blocked, [&] {
      // EnvCluster gets only the report part of the settings, so its cases block only the report
      // name or nothing.
      if (c.environmental) EnvCluster(WardSettings().report, 5, kLabels, d.get(), 0);
      else Cluster2(WardSettings(), 5, kLabels, 1, d.get());
    });
    EXPECT_EQ(code, *c.blocked ? kRecoverFailToOpen : kRecoverFailToPrint) << c.blocked << c.environmental;
    test_common::ExpectOldFilesWhole(names, c.blocked, c.blocked);
    EXPECT_EQ(dir.Files(), names) << c.blocked;
  }
}

// EnvCluster on plain distances makes the same fusions as the Ward run of Cluster2. Its report
// differs only by a blank line after the dendrogram sentence and by its own header.
TEST(EnvCluster, CopyClusteredAsDistances) {
  TempFolder dir;
  ClusterReportSettings s;
  s.method = ClusteringMethod::kSumOfSquares;
  s.reportFile = "sEnvPrinda.txt";
  s.dendrogram = &RecordTree;
  s.formattedDataFile = "f";
  OwnedMatrix<double> e = LineDistances({0, 1, 3, 6, 9}, false);
  const ClusterResult r = EnvCluster(s, 5, kLabels, e.get(), 5);
  EXPECT_EQ(e[0][4], 9);  // the caller's matrix is intact
  const std::string ward = kWardBody;
  // "step.\n" ends the dendrogram sentence, and 6 is its length, so at points just past it, where
  // the extra blank line goes.
  const std::size_t at = ward.find("step.\n") + 6;
  std::string body = ward.substr(0, at);
  body += '\n';
  body += ward.substr(at);
  EXPECT_EQ(Masked(dir.Read("sEnvPrinda.txt")), Banner("CLUSTER ANALYSIS (environmental)") +
                                                     "Objects: communities\nClustering method: 3 (sum of squares)\n" +
                                                     body);
  EXPECT_EQ(gTitle,
            "Formatted data (F): f\rClustering method: 3 (sum of squares)\rObjects: communities\r"
            "Resemblance function: Euclidean distance\r"
            "Vector transformation: 5 (centering and normalization within communities)\r");
  EXPECT_TRUE(gIsDistance);
  // No record file is written.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"sEnvPrinda.txt"}));
}

// For method 3, each fusion in the flat array holds the level, the criterion, the count and then
// the members. They are given in fusion order and must come out sorted by level, with the
// criterion dropped, to match kWardRecords.
TEST(SaveClus, FlatArrayToRecordFile) {
  TempFolder dir;
  // Method 3: level, criterion, count, members; written by rising level.
  const std::vector<double> flat{0.5, 0.5, 2, 1, 2, 4.66667, 4.16667, 3, 1, 2, 3, 4.5, 4.5, 2, 4, 5,
                                 54.8, 45.6333, 5, 1, 2, 3, 4, 5};
  SaveClus(5, flat, 3, "s.RCl");
  EXPECT_EQ(dir.Read("s.RCl"), kWardRecords);
  // Other methods: in fusion order, no criterion.
  SaveClus(3, {2, 2, 2, 3, 1, 3, 1, 2, 3}, 1, "s.CCl");
  EXPECT_EQ(dir.Read("s.CCl"), "2\t2\t2\t3\t\n1\t3\t1\t2\t3\t\n");
  // Member 4 in a three-object run is rejected.
  EXPECT_THROW(SaveClus(3, {2, 2, 2, 4, 1, 3, 1, 2, 3}, 1, "bad"), std::invalid_argument);
  // A count of 7 with only three objects is rejected.
  EXPECT_THROW(SaveClus(3, {2, 7, 2}, 1, "bad"), std::invalid_argument);
  // The array ends before the two members it announces.
  EXPECT_THROW(SaveClus(3, {2, 2, 2}, 1, "bad"), std::invalid_argument);
  // None of the refused calls created the file.
  EXPECT_FALSE(std::filesystem::exists(dir.dir() / "bad"));
}

TEST(TypeLabels, SpeciesOrNumbers) {
  // Each row marks with '1' the species present in one type. The label comes from the last species
  // marked, cut to four characters ("Ghijkl" gives "Ghij"). A row with no species marked gets its
  // 1-based row number, and without species every type is numbered.
  std::vector<std::string> map{"110", "001", "000"};
  std::vector<char*> rows{map[0].data(), map[1].data(), map[2].data()};
  EXPECT_EQ(TypeLabels(3, true, {"Abcdef", "Ghijkl", "Mn"}, rows.data()),
            (std::vector<std::string>{"Ghij", "Mn", "3"}));
  EXPECT_EQ(TypeLabels(2, false, {}, nullptr), (std::vector<std::string>{"1", "2"}));
}

}  // namespace

}  // namespace groups_cluster_analysis_test
