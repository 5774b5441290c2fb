#include "functional/phylogenetic_block.hpp"

#include <cstdio>

#include "base/printing.hpp"
#include "base/progress.hpp"
#include "functional/community_resemblance.hpp"
#include "functional/report_printing.hpp"
#include "groups/belonging.hpp"
#include "numeric/matrix_algebra.hpp"
#include "resemblance/ordination.hpp"
#include "resemblance/rao.hpp"
#include "session/globals.hpp"

namespace {

bool PhylogenyUsable(int nOTU) {
  if (nOTU < 1 || nTaxa < 1) return false;
  if (phylogenyRese.rows() < nOTU || phylogenyRese.cols() < nOTU) return false;
  if (partition_OTUs_Phyl.size() < nOTU) return false;
  if (phylogenyMatrixType == 2) {
    if (nClados < 1 || phylogenyData.rows() < nOTU || phylogenyData.cols() < nClados ||
        phylogenyVarType.size() < nClados) {
      return false;
    }
  }
  return true;
}

// Principal coordinates of a float copy of Sf (similarities by code 5,
// otherwise distances by code 3), transposed into OTUs by axes.
void PhylogeneticCoordinates(ScalingUpRun& run, double** Sf, bool dissimilar) {
  const int n = run.nOTU;
  OwnedMatrix<float> scores(n, n);
  float** none = nullptr;
  const int axes = OrdinationLib_Scores(n, n, none, Sf, scores.get(), 1, dissimilar ? 3 : 5, 1);
  run.nPhylogenyAxes = axes;
  run.phylogenyScores = OwnedMatrix<float>(n, axes);
  for (int k = 0; k < axes; ++k)
    for (int i = 0; i < n; ++i) run.phylogenyScores[i][k] = scores[k][i];
}

}  // namespace

void PhylogeneticBlock(ScalingUpRun& run) {
  HandleEventInfoWhere("PhylogeneticBlock");
  std::FILE* fp = run.report;
  const int nC = run.nComm, nO = run.nOTU;
  if (!fp || !PhylogenyUsable(nO)) return;
  const int type = phylogenyMatrixType;
  const bool dissimilar = PhylogenyHoldsDissimilarities(type);
  double** Sf = phylogenyRese.get();

  PhylogeneticVariableSimilarities(nO);

  PhylogeneticCoordinates(run, Sf, dissimilar);
  if (printDetail == 1) {
    std::fprintf(fp, "\nPCoA scores based on the phylogenetic resemblance matrix with %d OTUs by %d ordination dimensions: \n",
                 nO, run.nPhylogenyAxes);
    PrintReportMatrix(fp, nO, run.nPhylogenyAxes, run.phylogenyScores.get());
  }

  run.Q = OwnedMatrix<double>(nO, nTaxa);
  if (fuzzyPhyl == 1) {
    FuzzyBelonging(nO, nTaxa, Sf, partition_OTUs_Phyl.get(), run.Q.get(), dissimilar);
  } else {
    CrispBelonging(nO, nTaxa, partition_OTUs_Phyl.get(), run.Q.get());
  }
  run.P = OwnedMatrix<double>(nC, nTaxa);
  MatrixProdMV(nC, nO, nO, nTaxa, run.W.get(), run.Q.get(), run.P.get());
  run.Rp = OwnedVector<double>(nC);
  for (int i = 0; i < nC; ++i) run.Rp[i] = RaoIndex(nO, run.W[i], Sf, dissimilar, sqrtDissimOpt_RaoPhyl);
  run.DP = OwnedMatrix<double>(nC, nC);
  NominalReseNonHier(nC, nTaxa, run.P.get(), run.DP.get(), rese_opt);

  if (type == 2) {
    std::fprintf(fp, "\nVariable types in the phylogeny matrix with %d OTUs by %d phylogenetic variables: \n", nO,
                 nClados);
    PrintVectorTab(fp, nClados, phylogenyVarType.get(), nullptr);
  }
  if (printDetail == 1) {
    if (type == 1) {
      std::fprintf(fp, "\nSimilarity matrix, in the range 0-1, between %d OTUs based on their phylogeny:\n", nO);
    } else if (type == 3) {
      std::fprintf(fp, "\nDissimilarity matrix, in the range 0-1, between %d OTUs based on their phylogeny:\n", nO);
    } else if (type == 2) {
      std::fprintf(fp, "\nPhylogeny matrix with %d OTUs by %d phylogenetic variables: \n", nO, nClados);
      PrintReportMatrix(fp, nO, nClados, phylogenyData.get());
      std::fputs("\n", fp);
      std::fprintf(fp, "\nSimilarity matrix (Gower index) between %d OTUs, based on %d phylogenetic variables:\n", nO,
                   nClados);
    }
    for (int i = 0; i < nO; ++i)
      for (int j = i + 1; j < nO; ++j) Sf[j][i] = Sf[i][j];
    PrintMatrixTab(fp, nO, nO, Sf, sDigits);
  }
  std::fprintf(fp, "\nPartition vector of %d OTUs in %d taxa:\n", nO, nTaxa);
  PrintVectorTab(fp, nO, partition_OTUs_Phyl.get(), nullptr);
  if (printDetail == 1) {
    std::fprintf(fp, "\nFuzzy belonging of %d OTUs (rows) in %d taxa (columns) according to their phylogeny:\n", nO,
                 nTaxa);
    PrintReportMatrix(fp, nO, nTaxa, run.Q.get());
    std::fputs("\n", fp);
  }
  std::fprintf(fp,
               "\nPooled performance matrix P (%d communities x %d taxa) after fuzzy-weighting by the specified "
               "phylogeny:\n",
               nC, nTaxa);
  PrintReportMatrix(fp, nC, nTaxa, run.P.get());
  std::fputs("\n", fp);
  if (opt_ro == 1) {
    std::fputs("\nResemblance matrix (DP) between communities based on matrix P, the composition of OTUs weighted by "
               "their phylogeny:\n",
               fp);
    PrintReportLowerHalf(fp, nC, run.DP.get());
  }
}
