/*
 * Runs the hierarchical clustering of a community or PFT resemblance matrix, or of an
 * environmental distance matrix, and writes its report, an optional record file and an optional
 * dendrogram. Cluster2 asks HowClusterTakesMatrix how to convert the matrix, converts D in place,
 * and clusters it into records prepared by EmptyRecords. It then writes the report through
 * WriteFusionsAndPartitions. EnvCluster does the same on a copy with fixed settings. Report and
 * record file go through SafeFileWriter and are committed only once fully written, and the
 * dendrogram callback runs last. SaveClus and WriteClusterRecords write record files from stored
 * fusions without clustering.
 */
#include "groups/cluster_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/option_text.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "groups/clustering.hpp"
#include "resemblance/conversions.hpp"

namespace {

void CheckMethod(int method) {
  // Only codes 1..4 pass. RunClustering sends 3 to the sum-of-squares clustering and every other
  // code to linkage.
  if (method < 1 || method > 4)
    throw std::invalid_argument("cluster analysis: method " + std::to_string(method) + " outside 1..4");
}

void CheckLabels(int n, const std::vector<std::string>& labels) {
  // More labels than objects are allowed; fewer would let the report index past the end of labels.
  if (labels.size() < static_cast<std::size_t>(std::max(n, 0)))
    throw std::invalid_argument("cluster analysis: " + std::to_string(labels.size()) + " labels for " +
                                std::to_string(n) + " objects");
}

// The record lines of n - 1 fusion records (layout in the header).
void WriteRecordLines(std::FILE* fp, int n, const clusterReport* records, int method) {
  // Records are written in the order FusionCutOrder gives, which need not be fusion order. Each
  // line holds the level, the member count and the members, every value followed by a tab.
  const std::vector<int> order = FusionCutOrder(n, records, method);
  for (int k : order) {
    const clusterReport& rec = records[k];
    std::fprintf(fp, "%g\t", rec.level);
    std::fprintf(fp, "%d\t", rec.nMembers);
    for (int m = 0; m < rec.nMembers; ++m) std::fprintf(fp, "%d\t", rec.members[m]);
    std::fprintf(fp, "\n");
  }
}

ClusterResult EmptyRecords(int n) {
  ClusterResult r;
  // n objects need n - 1 fusions, and n <= 1 yields no record. records[k].members points into
  // members[k], a buffer of n zeros, so those pointers stay valid only while the inner vectors are
  // neither reallocated nor destroyed.
  const int m = n > 1 ? n - 1 : 0;
  r.records.assign(static_cast<std::size_t>(m), clusterReport{});
  r.members.assign(static_cast<std::size_t>(m), std::vector<int>(static_cast<std::size_t>(n), 0));
  for (int k = 0; k < m; ++k) r.records[k].members = r.members[k].data();
  return r;
}

// What differs between the report of the resemblance clustering and that of
// the ecosystem clustering.
struct ReportShape {
  const char* resemblanceWord;  // "Resemblance" or "Dissimilarity"
  const char* noteEnd;          // after the dendrogram note
};

// The fusion directory and the partitions, after the caller's header lines.
void WriteFusionsAndPartitions(std::FILE* fp, const ClusterReportSettings& s, const ReportShape& shape, int n,
                               const std::vector<std::string>& labels, const ClusterResult& r) {
  const bool sumSq = s.method == ClusteringMethod::kSumOfSquares;
  std::fprintf(fp, "Fusion directory:\n");
  // The sum-of-squares layout has an extra column for the criterion, which is printed after the
  // level.
  if (sumSq) std::fprintf(fp, "%-5s\t%-11s\t%-13s\t%-s\n", "Step", "SSwithin", "SSbetween", "Objects in group");
  else std::fprintf(fp, "%-5s\t%-13s\t%-s\n", "Step", shape.resemblanceWord, "Objects in group");
  const int nSteps = static_cast<int>(r.records.size());
  for (int k = 0; k < nSteps; ++k) {
    const clusterReport& rec = r.records[k];
    std::fprintf(fp, "%-5d\t", k + 1);
    std::fprintf(fp, "%-13.*g\t", s.digits, rec.level);
    if (sumSq) std::fprintf(fp, "%-11.*g\t", s.digits, rec.criterion);
    int counter = 1;
    for (int m = 0; m < rec.nMembers; ++m) {
      // Members wrap when 4*counter + 32 exceeds maxColsPrint, and each continuation line starts
      // with empty cells under the leading columns. With maxColsPrint 80, 4*13 + 32 = 84 > 80, so
      // each line holds 12 members.
      if (4 * static_cast<long long>(counter) + 32 > s.maxColsPrint) {
        counter = 1;
        if (sumSq) std::fprintf(fp, "\n%-5s\t%-11s\t%-13s\t", "", "", "");
        else std::fprintf(fp, "\n%-5s\t%-13s\t", "", "");
      }
      const int obj = rec.members[m];
      // A member number outside 1..n prints an empty cell instead of reading outside labels.
      std::fprintf(fp, "%-3s\t", obj >= 1 && obj <= n ? labels[obj - 1].c_str() : "");
      ++counter;
    }
    std::fprintf(fp, "\n");
  }
  std::fprintf(fp, "\nThe dendrogram places the objects from the bottom up as ordered in the last clustering step.\n%s",
               shape.noteEnd);
  std::fprintf(fp, "\nGroup partitions at each clustering level (cl):\n");
  std::fprintf(fp, "Objects:                 \t");
  for (int i = 0; i < n; ++i) std::fprintf(fp, "%s\t", labels[i].c_str());
  if (n >= 2) {
    // The cutter is built once and gives, for each group count 2..n, the partition and the level
    // at which it is cut. With n < 2 only the object row is printed.
    ClusterPartitionCutter cutter(n, r.records.data(), OptionCode(s.method));  // the sorted order found once
    std::vector<int> partition(static_cast<std::size_t>(n));
    for (int g = 2; g <= n; ++g) {
      double level = 0;
      cutter.Cut(g, partition.data(), &level);
      std::fprintf(fp, "\n%d groups (cl = %g):     \t", g, level);
      for (int i = 0; i < n; ++i) std::fprintf(fp, "%d\t", partition[i]);
    }
  }
  std::fprintf(fp, "\n");
}

// Clusters D (consumed) by method: sum of squares (D squared unless
// `squared`) or linkage (on the square roots when `linkageOnRoots`).
void RunClustering(int method, int n, double** D, ClusterResult& r, bool isDistance, bool squared,
                   bool linkageOnRoots) {
  // Fewer than two objects give no fusion, and the records stay empty.
  if (n < 2) return;
  if (method == 3) SumSqCluster(n, D, r.records.data(), squared);
  else LinkageCluster(n, D, r.records.data(), isDistance, linkageOnRoots, method, false);
}

}  // namespace

ClusterMatrixUse HowClusterTakesMatrix(const ClusterSettings& s) {
  // Any objects code other than 'r' counts as PFTs here; Cluster2 accepts only 'r' and 'c'.
  const bool pft = s.objects != 'r';
  const bool correlation =
      pft ? IsCorrelation(s.reseCstOpt) : (s.reseType != ResemblanceType::kProbabilities && IsCorrelation(s.reseOpt));
  const bool sumSq = s.report.method == ClusteringMethod::kSumOfSquares;
  if (correlation) return {false, false, sumSq, false};
  const bool products =
      pft ? IsCrossProduct(s.reseCstOpt) : (s.reseType != ResemblanceType::kProbabilities && IsCrossProduct(s.reseOpt));
  if (products) return {true, false, false, true};
  bool square;
  if (pft) {
    // The type resemblance keeps 6, 7 and 10 squared.
    square = IsDissimilarity(s.reseCstOpt) && !IsSquaredDistance(s.reseCstOpt);
  } else if (s.reseType == ResemblanceType::kProbabilities) {
    // Probability resemblances skip the correlation and cross-product tests, so they reach this
    // case and are always treated as needing a square.
    square = true;
  } else {
    // The hierarchical writer stores 6, 7 and 10 squared, the other writer
    // stores them plain.
    const bool storedSquared = s.hierarchical && IsSquaredDistance(s.reseOpt);
    square = IsDissimilarity(s.reseOpt) && !storedSquared;
  }
  // The second value is true only when the sum-of-squares method meets a dissimilarity that is not
  // yet squared.
  return {true, sumSq && square, false, false};
}

ClusterResult Cluster2(const ClusterSettings& s, int n, const std::vector<std::string>& labels, int level,
                       double** D) {
  CheckMethod(OptionCode(s.report.method));
  if (s.objects != 'r' && s.objects != 'c')
    throw std::invalid_argument(std::string("cluster analysis: objects '") + s.objects + "' neither 'r' nor 'c'");
  CheckLabels(n, labels);
  const bool pft = s.objects == 'c';

  // 1-2. The matrix taken as the settings say, then clustered.
  const ClusterMatrixUse use = HowClusterTakesMatrix(s);
  ClusterResult r = EmptyRecords(n);
  if (n >= 2) {
    // The branches are mutually exclusive and overwrite the caller's D, so D is consumed.
    if (use.correlationToDistance) CorrToSqDist(n, D, D);
    else if (use.productToDistance) {
      ProdToSqDist(n, D, D);
      // A rounding below 0 would have no square root.
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) D[i][j] = std::max(D[i][j], 0.0);
    }
    else if (use.square)
      for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) D[i][j] *= D[i][j];
    // squared is always true here because any squaring was already done above. Linkage works on
    // square roots only when cross products were turned into squared distances.
    RunClustering(OptionCode(s.report.method), n, D, r, use.isDistance, true, use.productToDistance);
  }

  // 3-5. The report, and 6. the record file: each replaces its old file only
  // when both are complete.
  SafeFileWriter report(s.report.reportFile, SafeFileWriter::kAppend);
  std::FILE* fp = report.fp();
  std::fprintf(fp, "\n");
  WriteReportBanner(fp, "CLUSTER ANALYSIS");
  if (pft) {
    std::fprintf(fp, "Objects: %s\n", "PFTs");
    std::fprintf(fp, "Resemblance option: %s\n", OptionText(rese_optInfo, OptionCode(s.reseCstOpt) - 1));
  } else {
    std::fprintf(fp, "Objects: %s\n", "communities");
    std::fprintf(fp, "Based on %s.\n", OptionText(rese_typeInfo, OptionCode(s.reseType) - 1));
    std::fprintf(fp, "Resemblance option: %s\n", OptionText(rese_optInfo, OptionCode(s.reseOpt) - 1));
  }
  std::fprintf(fp, "Clustering method: %s\n", OptionText(clusMethInfo, OptionCode(s.report.method)));
  if (s.hierarchical) std::fprintf(fp, "Level on trait hierarchy: %d\n", level);
  WriteFusionsAndPartitions(fp, s.report, ReportShape{"Resemblance", ""}, n, labels, r);
  // std::optional leaves the record writer unconstructed when no record file is asked for, so no
  // file is touched.
  std::optional<SafeFileWriter> recordFile;
  if (s.writeRecordFile) {
    recordFile.emplace(s.recordFile);
    WriteRecordLines(recordFile->fp(), n, r.records.data(), OptionCode(s.report.method));
  }
  CommitAll({&report, recordFile ? &*recordFile : nullptr});

  // 7-8. The dendrogram.
  if (s.report.dendrogram) {
    std::string title;
    char piece[64];
    title += "Formatted data (";
    title += s.report.formattedDataKind;
    // Title lines are separated by '\r' in the string handed to the dendrogram callback.
    title += "): " + s.report.formattedDataFile + "\r";
    title += std::string("Clustering method: ") + OptionText(clusMethInfo, OptionCode(s.report.method)) + "\r";
    title += std::string("Objects: ") + (pft ? "PFTs" : "communities") + "\r";
    if (s.hierarchical) {
      // snprintf into the 64-byte piece truncates rather than overflowing.
      std::snprintf(piece, sizeof piece, "Level on trait hierarchy: %d\r", level);
      title += piece;
    }
    std::snprintf(piece, sizeof piece, "Traits (cumulative from level %d down):\r", s.nch);
    title += piece;
    // Trait labels are padded to at least three characters and joined without a separator: "ab"
    // becomes "ab ".
    for (const auto& t : s.traitLabelsByPriority) title += t.size() >= 3 ? t : t + std::string(3 - t.size(), ' ');
    title += "\r";
    if (pft) {
      title += std::string("Resemblance option: ") + OptionText(rese_optInfo, OptionCode(s.reseCstOpt) - 1);
    } else {
      // For communities the option code is printed as a number followed by the type text, while
      // PFTs get the option text.
      std::snprintf(piece, sizeof piece, "Resemblance option: %d, ", OptionCode(s.reseOpt));
      title += piece;
      title += OptionText(rese_typeInfo, OptionCode(s.reseType) - 1);
    }
    title += std::string("\rFuzzy: ") + OptionText(fuzzyInfo, OptionCode(s.fuzzy)) + "  Data partition: " +
             OptionText(partInfo, OptionCode(s.part) - 1) + "\r";
    s.report.dendrogram(n, r.records.data(), OptionCode(s.report.method), labels, s.report.treeHSize,
                        s.report.treeVSize, use.isDistance, title);
  }
  return r;
}

ClusterResult EnvCluster(const ClusterReportSettings& s, int n, const std::vector<std::string>& labels, double** E,
                         int vecTrOpt) {
  CheckMethod(OptionCode(s.method));
  CheckLabels(n, labels);
  ClusterResult r = EmptyRecords(n);
  if (n >= 2) {
    // Only the upper half is copied and clustered, so the caller's E is left as it was. isDistance
    // true and squared false are passed unconditionally.
    OwnedMatrix<double> copy(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) copy[i][j] = E[i][j];
    RunClustering(OptionCode(s.method), n, copy.get(), r, true, false, false);
  }

  SafeFileWriter report(s.reportFile, SafeFileWriter::kAppend);
  std::FILE* fp = report.fp();
  std::fprintf(fp, "\n");
  WriteReportBanner(fp, "CLUSTER ANALYSIS (environmental)");
  std::fprintf(fp, "Objects: %s\n", "communities");
  std::fprintf(fp, "Clustering method: %s\n", OptionText(clusMethInfo, OptionCode(s.method)));
  WriteFusionsAndPartitions(fp, s, ReportShape{"Dissimilarity", "\n"}, n, labels, r);
  // The environmental report has no record file and is committed alone.
  report.Commit();

  if (s.dendrogram) {
    std::string title = "Formatted data (";
    title += s.formattedDataKind;
    title += "): " + s.formattedDataFile + "\r";
    title += std::string("Clustering method: ") + OptionText(clusMethInfo, OptionCode(s.method)) + "\r";
    title += "Objects: communities\r";
    title += "Resemblance function: Euclidean distance\r";
    title += std::string("Vector transformation: ") + OptionText(vecTrOptInfo, vecTrOpt) + "\r";
    s.dendrogram(n, r.records.data(), OptionCode(s.method), labels, s.treeHSize, s.treeVSize, true, title);
  }
  return r;
}

void WriteClusterRecords(const std::string& recordFile, int n, const clusterReport* records, int method) {
  // Without the append mode, the record file is written anew.
  SafeFileWriter file(recordFile);
  WriteRecordLines(file.fp(), n, records, method);
  file.Commit();
}

void SaveClus(int n, const std::vector<double>& flat, int method, const std::string& recordFile) {
  const int nSteps = n > 1 ? n - 1 : 0;
  ClusterResult r = EmptyRecords(n);
  // flat holds, for each step, the level, the criterion (method 3 only), the member count and the
  // members. Values past the last step are ignored.
  std::size_t at = 0;
  auto next = [&]() {
    // A short array is refused before any file is opened.
    if (at >= flat.size()) throw std::invalid_argument("SaveClus: the fusion array ends early");
    return flat[at++];
  };
  auto whole = [&](double x, int lo, int hi) {
    // whole accepts x in [lo, hi + 1) and truncates it. With range 1..5, 2.7 gives 2 and 5.99
    // gives 5, while 6.0 is refused; NaN fails the test too.
    if (!(x >= lo && x < static_cast<double>(hi) + 1))
      throw std::invalid_argument("SaveClus: value " + std::to_string(x) + " outside " + std::to_string(lo) + ".." +
                                  std::to_string(hi));
    return static_cast<int>(x);
  };
  for (int k = 0; k < nSteps; ++k) {
    clusterReport& rec = r.records[k];
    rec.level = next();
    if (method == 3) rec.criterion = next();
    // At most n members fit the n-entry buffer from EmptyRecords.
    rec.nMembers = whole(next(), 0, n);
    for (int m = 0; m < rec.nMembers; ++m) rec.members[m] = whole(next(), 1, n);
  }
  WriteClusterRecords(recordFile, n, r.records.data(), method);
}

std::vector<std::string> TypeLabels(int nTypes, bool bySpecies, const std::vector<std::string>& species,
                                    char** typeSpecies) {
  std::vector<std::string> labels;
  for (int t = 0; t < nTypes; ++t) {
    std::string label = std::to_string(t + 1);
    if (bySpecies && typeSpecies)
      for (std::size_t k = 0; k < species.size(); ++k)
        if (typeSpecies[t][k] == '1') label = std::string(CutAtCharacter(species[k], 4));
    labels.push_back(label);
  }
  return labels;
}
