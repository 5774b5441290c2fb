// The phylogenetic block of the functional analysis, run on small phylogenies
// given in a data view with a settings record. Reference values: tests/reference/functional_phylogeny.R
// (.out): cmdscale for the principal coordinates, ade4::divc for Rao's
// entropy, the mean-similarity belonging for Q.
#include "functional/phylogenetic_block.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace functional_phylogenetic_block_test {


namespace {

using Matrix = std::vector<std::vector<double>>;

// The 3-OTU similarities of the reference script, and their complement.
const Matrix kS3 = {{1, .8, .2}, {.8, 1, .3}, {.2, .3, 1}};
const Matrix kD3 = {{0, .2, .8}, {.2, 0, .7}, {.8, .7, 0}};

std::string ReadBack(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, got);
  return text;
}

// Settings, a phylogeny and a run of one or two communities over the OTUs of `sf`.
class PhylogeneticBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = FunctionalSettings();
    settings_.print = PrintPreferences{6, 2147483647};
    settings_.printDetail = false;
    settings_.correlation = CorrelationMeasure::kMantel;
    settings_.communityResemblance = CommunityResemblanceOption::kEuclidean;
    settings_.fuzzyTaxa = true;
    settings_.sqrtRaoPhylogeny = false;
    data_ = CommunityDataView();
    report_ = std::tmpfile();
    ASSERT_NE(report_, nullptr);
  }
  void TearDown() override {
    if (report_) std::fclose(report_);
    report_ = nullptr;
    phylogenyRese.reset();
    taxa_.clear();
    phylogenyData.reset();
    phylogenyVarType.reset();
  }

  // Upper triangle and diagonal from `sf`; the lower triangle left at -1 so
  // that its replacement shows.
  void SetPhylogeny(int type, const Matrix& sf, const std::vector<int>& taxa) {
    const int n = static_cast<int>(sf.size());
    data_.phylogeny.type = static_cast<PhylogenyMatrixType>(type);
    phylogenyRese = OwnedMatrix<double>(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) phylogenyRese[i][j] = j >= i ? sf[i][j] : -1;
    taxa_ = taxa;
    int distinct = 0;
    for (int i = 0; i < n; ++i) {
      bool seen = false;
      for (int k = 0; k < i; ++k) seen = seen || taxa[k] == taxa[i];
      if (!seen) ++distinct;
    }
    data_.phylogeny.nTaxa = distinct;
  }

  void Run(const Matrix& w) {
    run_.nComm = static_cast<int>(w.size());
    run_.nOTU = static_cast<int>(w[0].size());
    run_.W = OwnedMatrix<double>(run_.nComm, run_.nOTU);
    for (int i = 0; i < run_.nComm; ++i)
      for (int k = 0; k < run_.nOTU; ++k) run_.W[i][k] = w[i][k];
    run_.report = report_;
    PhylogenyView& f = data_.phylogeny;
    f.F = MatrixView<double>{phylogenyRese.get(), phylogenyRese.rows(), phylogenyRese.cols()};
    f.taxa = std::span<int>(taxa_);
    f.variables = MatrixView<float>{phylogenyData.get(), phylogenyData.rows(), phylogenyData.cols()};
    f.variableTypes = std::span<int>(phylogenyVarType.get(), static_cast<std::size_t>(phylogenyVarType.size()));
    run_.settings = &settings_;
    run_.data = &data_;
    PhylogeneticBlock(run_);
    text_ = ReadBack(report_);
  }

  std::FILE* report_ = nullptr;
  FunctionalSettings settings_;
  CommunityDataView data_;
  OwnedMatrix<double> phylogenyRese;  // F, the view's matrix
  std::vector<int> taxa_;
  OwnedMatrix<float> phylogenyData;
  OwnedVector<int> phylogenyVarType;
  ScalingUpRun run_;
  std::string text_;
};

// Principal coordinates, belonging and entropy by the kind of the matrix:
// similarities (type 1) with code 5, distances (type 3) with code 3.
struct CoordinateCase {
  const char* name;
  int type;
  Matrix sf;
  std::vector<int> taxa;
  int axes;
  Matrix absScores;  // OTUs by axes
};

TEST_F(PhylogeneticBlockTest, PrincipalCoordinatesBySimilarityOrDistance) {
  const CoordinateCase cases[] = {
      {"two similarities", 1, {{1, .5}, {.5, 1}}, {1, 2}, 1, {{0.353553}, {0.353553}}},
      {"two distances", 3, {{0, .5}, {.5, 0}}, {1, 2}, 1, {{0.25}, {0.25}}},
      {"identical OTUs: no axis", 1, {{1, 1}, {1, 1}}, {1, 2}, 0, {{}, {}}},
      {"three similarities", 1, kS3, {1, 1, 2}, 2, {{0.316482, 0.210437}, {0.240936, 0.230350}, {0.557418, 0.019913}}},
      {"three distances (squared)", 3, {{0, std::sqrt(.2), std::sqrt(.8)}, {std::sqrt(.2), 0, std::sqrt(.7)},
                                         {std::sqrt(.8), std::sqrt(.7), 0}},
       {1, 1, 2}, 2, {{0.316482, 0.210437}, {0.240936, 0.230350}, {0.557418, 0.019913}}},
  };
  for (const CoordinateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    run_ = ScalingUpRun();
    SetPhylogeny(c.type, c.sf, c.taxa);
    Matrix w(1, std::vector<double>(c.sf.size(), 1.0));
    Run(w);
    ASSERT_EQ(run_.nPhylogenyAxes, c.axes);
    for (std::size_t i = 0; i < c.sf.size(); ++i)
      for (int k = 0; k < c.axes; ++k) EXPECT_NEAR(std::fabs(run_.phylogenyScores[i][k]), c.absScores[i][k], 2e-6);
  }
}

// The same resemblances given as similarities (type 1) or as their
// complement in distances (type 3) give the same Q, P and Rp.
struct KindCase {
  const char* name;
  int type;
  const Matrix* sf;
  bool sqrtOption;
  double rp;  // ade4::divc of abundances 1 1 2
};

TEST_F(PhylogeneticBlockTest, BelongingAndEntropyTreatTheKindOfMatrix) {
  const KindCase cases[] = {
      {"similarities, 1-S", 1, &kS3, false, 0.4},
      {"similarities, sqrt(1-S)", 1, &kS3, true, 0.4886735038},
      {"distances", 3, &kD3, false, 0.4},
      {"distances, square-rooted", 3, &kD3, true, 0.4886735038},
  };
  const Matrix q = {{0.818182, 0.181818}, {0.75, 0.25}, {0.2, 0.8}};
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    run_ = ScalingUpRun();
    settings_.sqrtRaoPhylogeny = c.sqrtOption;
    SetPhylogeny(c.type, *c.sf, {1, 1, 2});
    Run({{1, 1, 2}, {0, 3, 1}});
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 2; ++k) EXPECT_NEAR(run_.Q[i][k], q[i][k], 1e-6);
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(run_.P[0][k], q[0][k] + q[1][k] + 2 * q[2][k], 1e-5);
    EXPECT_NEAR(run_.Rp[0], c.rp, 1e-9);
    // DP: Euclidean distance between the rows of P.
    const double dp = std::hypot(run_.P[0][0] - run_.P[1][0], run_.P[0][1] - run_.P[1][1]);
    EXPECT_NEAR(run_.DP[0][1], dp, 1e-12);
    // The lower triangle of the phylogeny now mirrors the upper one.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < i; ++j) EXPECT_EQ(phylogenyRese[i][j], phylogenyRese[j][i]);
  }
}

TEST_F(PhylogeneticBlockTest, CrispBelongingWhenNotFuzzy) {
  settings_.fuzzyTaxa = false;
  SetPhylogeny(1, kS3, {2, 2, 1});
  Run({{1, 1, 2}});
  const Matrix q = {{0, 1}, {0, 1}, {1, 0}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 2; ++k) EXPECT_EQ(run_.Q[i][k], q[i][k]);
  EXPECT_EQ(run_.P[0][0], 2);
  EXPECT_EQ(run_.P[0][1], 2);
}

// The report lines by detail and measure: the taxon partition and P always,
// the coordinates, Sf and Q only with detail, DP only with Mantel.
struct ReportCase {
  const char* name;
  int type;
  int detail;
  int measure;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

TEST_F(PhylogeneticBlockTest, ReportLinesByDetailAndMeasure) {
  const char* partition = "\nPartition vector of 3 OTUs in 2 taxa:\n1\t1\t2\t\n";
  const char* pooled = "\nPooled performance matrix P (1 communities x 2 taxa) after fuzzy-weighting by the specified "
                       "phylogeny:\n";
  const char* pcoa = "\nPCoA scores based on the phylogenetic resemblance matrix with 3 OTUs by 2 ordination "
                     "dimensions: \n";
  const char* similarity = "\nSimilarity matrix, in the range 0-1, between 3 OTUs based on their phylogeny:\n"
                           "1\t0.8\t0.2\t\n0.8\t1\t0.3\t\n0.2\t0.3\t1\t\n";
  const char* dissimilarity = "\nDissimilarity matrix, in the range 0-1, between 3 OTUs based on their phylogeny:\n"
                              "0\t0.2\t0.8\t\n0.2\t0\t0.7\t\n0.8\t0.7\t0\t\n";
  const char* q = "\nFuzzy belonging of 3 OTUs (rows) in 2 taxa (columns) according to their phylogeny:\n";
  const char* dp = "\nResemblance matrix (DP) between communities based on matrix P, the composition of OTUs weighted "
                   "by their phylogeny:\n0\t\n";
  const ReportCase cases[] = {
      {"similarities, no detail", 1, 0, 1, {partition, pooled, dp}, {pcoa, similarity, q}},
      {"similarities, detail", 1, 1, 1, {pcoa, similarity, partition, q, pooled, dp}, {dissimilarity}},
      {"distances, detail, RV", 3, 1, 3, {pcoa, dissimilarity, partition, q, pooled}, {similarity, dp}},
      {"distances, no detail, Procrustes", 3, 0, 2, {partition, pooled}, {pcoa, dissimilarity, q, dp}},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    run_ = ScalingUpRun();
    settings_.printDetail = c.detail == 1;
    settings_.correlation = static_cast<CorrelationMeasure>(c.measure);
    SetPhylogeny(c.type, c.type == 1 ? kS3 : kD3, {1, 1, 2});
    Run({{1, 1, 2}});
    for (const char* line : c.present) EXPECT_NE(text_.find(line), std::string::npos) << line << "\n" << text_;
    for (const char* line : c.absent) EXPECT_EQ(text_.find(line), std::string::npos) << line;
    // Order: coordinates, Sf, partition, Q, P, DP.
    std::size_t last = 0;
    for (const char* line : {pcoa, similarity, dissimilarity, partition, q, pooled, dp}) {
      const std::size_t at = text_.find(line);
      if (at == std::string::npos) continue;
      EXPECT_GE(at, last) << line;
      last = at;
    }
  }
}

// Type 2: the Gower similarity of the phylogenetic variables goes into the
// view's F and is taken as similarities: the belonging of OTU 1 and 2 to
// their own taxon is 1; Rp from d = 1 - s with p = (1, 1, 2) / 4:
// 2 (1/4 1/2 + 1/4 1/2) = 0.5 (by hand).
TEST_F(PhylogeneticBlockTest, NominalPhylogeneticVariablesAreSimilarities) {
  settings_.printDetail = true;
  SetPhylogeny(2, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1, 1, 2});
  data_.phylogeny.nVariables = 1;
  phylogenyData = OwnedMatrix<float>(3, 1);
  phylogenyData[0][0] = 1;
  phylogenyData[1][0] = 1;
  phylogenyData[2][0] = 2;
  phylogenyVarType = OwnedVector<int>(1);
  phylogenyVarType[0] = 2;
  Run({{1, 1, 2}});
  const Matrix gower = {{1, 1, 0}, {1, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(phylogenyRese[i][j], gower[i][j]);
  const Matrix q = {{1, 0}, {1, 0}, {0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(run_.Q[i][k], q[i][k], 1e-12);
  EXPECT_NEAR(run_.Rp[0], 0.5, 1e-12);
  EXPECT_NE(text_.find("\nVariable types in the phylogeny matrix with 3 OTUs by 1 phylogenetic variables: \n2\t\n"),
            std::string::npos)
      << text_;
  EXPECT_NE(text_.find("\nPhylogeny matrix with 3 OTUs by 1 phylogenetic variables: \n"), std::string::npos);
  EXPECT_NE(text_.find("\nSimilarity matrix (Gower index) between 3 OTUs, based on 1 phylogenetic variables:\n"
                       "1\t1\t0\t\n1\t1\t0\t\n0\t0\t1\t\n"),
            std::string::npos);
}

TEST_F(PhylogeneticBlockTest, NoUsablePhylogenyLeavesTheRunWithout) {
  SetPhylogeny(1, kS3, {1, 1, 2});
  phylogenyRese.reset();
  Run({{1, 1, 2}});
  EXPECT_EQ(run_.Q.get(), nullptr);
  EXPECT_EQ(run_.Rp.get(), nullptr);
  EXPECT_EQ(text_, "");
}

}  // namespace

}  // namespace functional_phylogenetic_block_test
