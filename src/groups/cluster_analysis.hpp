// The cluster analyses of a session: communities or types (PFTs) clustered
// from a resemblance matrix, communities clustered from the ecosystem
// dissimilarity, and the cluster record file that a group dialog reads back
// as a partition (partition_record.hpp).
//
// Each analysis appends a report (fusion directory, then the partition into
// g groups for g = 2..n) to its report file, writes the cluster record file
// when asked, and lays out the dendrogram. Matrices are n x n, read in their
// upper half with the diagonal.
//
// Cluster record file: one line per fusion, "%g\t" level, "%d\t" count,
// "%d\t" per 1-based member, "\n"; for the sum-of-squares method (3, n >= 3)
// by rising level (the exchange sort of the cuts), otherwise in fusion order.
//
// Files: the report (appended) and the record file replace their old files
// only when both are complete (base/safe_writer.hpp): a file that cannot be
// written ends with fopenck's message and recovery code 4, a failed write
// with code 3, every old file whole. Settings outside their ranges (method
// outside 1..4, objects other than 'r' and 'c') are refused with
// std::invalid_argument before any file is opened. With fewer than 2 objects
// nothing is clustered: the report has an empty fusion directory and no
// partition line, the record file is empty.
#pragma once

#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "groups/fusion_records.hpp"

// The dendrogram layout the analyses hand their records to (Dendrogram of the
// dynamics layer, which this layer cannot call itself); null lays out none.
using TreeLayout = void (*)(int n, const clusterReport* records, int method, const std::vector<std::string>& labels,
                            float hSize, float vSize, bool isDistance, const std::string& title);

// What both cluster analyses echo and use.
struct ClusterReportSettings {
  ClusteringMethod method = ClusteringMethod::kSumOfSquares;  // clusMeth
  char formattedDataKind = 'F';    // optmain1
  std::string formattedDataFile;   // whichFormda
  std::string reportFile;          // whichPrinda (whichEnvPrinda for the ecosystem clustering)
  int digits = 6;                  // sDigits
  int maxColsPrint = 2147483647;
  float treeHSize = 0, treeVSize = 0;
  TreeLayout dendrogram = nullptr;
};

// The clustering of communities ('r') or types ('c').
struct ClusterSettings {
  ClusterReportSettings report;
  char objects = 'r';              // whichObj
  ResemblanceType reseType = ResemblanceType::kNominal;  // reseTypeClus
  CommunityResemblanceOption reseOpt = CommunityResemblanceOption::kInformationRows;     // rese_opt (communities)
  CommunityResemblanceOption reseCstOpt = CommunityResemblanceOption::kInformationRows;  // reseCstOpt (types)
  // isHierarchical: the session's resemblances were stored by the
  // hierarchical writer, which keeps options 6, 7 and 10 squared.
  bool hierarchical = false;
  bool writeRecordFile = false;    // optmain 'U'
  std::string recordFile;          // whichReClus or whichCstClus
  FuzzyMode fuzzy = FuzzyMode::kCrisp;             // fuzzy (fuzzyInfo)
  enum DataPartition part = DataPartition::kMixed;  // part (partInfo)
  int nch = 0;
  std::vector<std::string> traitLabelsByPriority;  // chLabel[nchor[k] - 1]
};

// Fusion records that own their member lists (moving keeps the pointers).
struct ClusterResult {
  std::vector<clusterReport> records;
  std::vector<std::vector<int>> members;
};

// How Cluster2 takes a matrix (step 1 of the analysis).
struct ClusterMatrixUse {
  bool isDistance;   // false: similarities (correlations outside sum of squares)
  bool square;       // sum of squares: square the entries first
  bool correlationToDistance;  // sum of squares on correlations: 2 (1 - r)
  // Cross products (options 3 and 4, similarities): turned into squared
  // distances s_ii + s_jj - 2 s_ij, as the ordination does, and clustered as
  // such (linkage on their square roots).
  bool productToDistance;
};
ClusterMatrixUse HowClusterTakesMatrix(const ClusterSettings& s);

// The cluster analysis of n objects with resemblance D at hierarchy level
// `level` (echoed when hierarchical). D is converted and consumed in place
// (the clusterings use it as work space). Returns the fusion records.
ClusterResult Cluster2(const ClusterSettings& s, int n, const std::vector<std::string>& labels, int level,
                       double** D);

// The ecosystem clustering of the communities from the dissimilarity E (not
// changed; a copy is clustered, always as distances). vecTrOpt is
// envVecTrOpt, echoed in the dendrogram title.
ClusterResult EnvCluster(const ClusterReportSettings& s, int n, const std::vector<std::string>& labels, double** E,
                         int vecTrOpt);

// Writes the record file from a flat array: per fusion the level, for method
// 3 one further value, the member count and the members (as doubles,
// truncated). A count outside 0..n, a member outside 1..n or an array too
// short is refused (std::invalid_argument) before the file is opened.
void SaveClus(int n, const std::vector<double>& flat, int method, const std::string& recordFile);

// The record file of n - 1 fusion records (layout above).
void WriteClusterRecords(const std::string& recordFile, int n, const clusterReport* records, int method);

// Type labels of a clustering or ordination of PFTs: with bySpecies, type t
// is labelled by the first 4 characters of the last species s with
// typeSpecies[t][s] == '1'; otherwise (or when it has none) by its number
// t + 1.
std::vector<std::string> TypeLabels(int nTypes, bool bySpecies, const std::vector<std::string>& species,
                                    char** typeSpecies);
