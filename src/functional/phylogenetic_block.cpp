/*
 * Builds the phylogenetic part of a scaling-up run and writes its report section.
 * PhylogeneticBlock first checks the phylogeny view and fills Sf from nominal variables where
 * needed. It then derives the principal coordinates and hands Sf, W and the taxon labels to
 * BuildPhylogenyComposition for Q, P and DP and to RaoIndices for Rp. The results are moved into
 * the run before printing. Sf is the view's own F matrix, so every step reads the same array.
 */
#include "functional/phylogenetic_block.hpp"

#include <cstdio>
#include <utility>

#include "base/printing.hpp"
#include "base/progress.hpp"
#include "functional/phylogeny_composition.hpp"
#include "functional/phylogeny_resemblance.hpp"
#include "functional/report_printing.hpp"
#include "groups/belonging.hpp"
#include "numeric/matrix_algebra.hpp"
#include "resemblance/ordination.hpp"
#include "resemblance/rao.hpp"

namespace {

// The block needs at least one OTU and one taxon, an F of at least nOTU x nOTU and one taxon label
// per OTU. Nominal-variable phylogenies also need the variable matrix and one type code per
// variable.
bool PhylogenyUsable(const PhylogenyView& f, int nOTU) {
  if (nOTU < 1 || f.nTaxa < 1) return false;
  if (!f.F.Covers(nOTU, nOTU)) return false;
  if (static_cast<int>(f.taxa.size()) < nOTU) return false;
  if (f.type == PhylogenyMatrixType::kNominalVariables) {
    if (f.nVariables < 1 || !f.variables.Covers(nOTU, f.nVariables) ||
        static_cast<int>(f.variableTypes.size()) < f.nVariables) {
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
  // The returned count becomes the number of axes; scores comes back axes by OTUs, so it is
  // transposed into run.phylogenyScores below.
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
  const FunctionalSettings& s = *run.settings;
  const PhylogenyView& f = run.data->phylogeny;
  const int nC = run.nComm, nO = run.nOTU;
  // Without a report file or a usable phylogeny nothing is built, and run.Q, P, DP and Rp stay as
  // they were.
  if (!fp || !PhylogenyUsable(f, nO)) return;
  const PhylogenyMatrixType type = f.type;
  const bool dissimilar = PhylogenyHoldsDissimilarities(type);
  const int nTaxa = f.nTaxa, nClados = f.nVariables;
  double** Sf = f.F.get();

  // Must come before the ordination and the composition: for nominal variables it writes the Gower
  // similarities into F, which Sf points at.
  PhylogeneticVariableSimilarities(f, nO);

  PhylogeneticCoordinates(run, Sf, dissimilar);
  if (s.printDetail) {
    std::fprintf(
        fp, "\nPCoA scores based on the phylogenetic resemblance matrix with %d OTUs by %d ordination dimensions: \n",
        nO, run.nPhylogenyAxes);
    PrintReportMatrix(fp, s.print, nO, run.nPhylogenyAxes, run.phylogenyScores.get());
  }

  PhylogenyCompositionRule rule;
  rule.fuzzy = s.fuzzyTaxa;
  rule.dissimilarities = dissimilar;
  rule.skipMissing = true;
  rule.reseOpt = s.communityResemblance;
  PhylogenyComposition<double> composition;
  BuildPhylogenyComposition(nC, nO, nTaxa, run.W.get(), Sf, f.taxa.data(), rule, composition);
  // The composition's matrices are moved, so the run owns Q, P and DP and composition is left
  // empty.
  run.Q = std::move(composition.Q);
  run.P = std::move(composition.P);
  run.DP = std::move(composition.DP);
  run.Rp = OwnedVector<double>(nC);
  // Rp gets one entropy per community from W and Sf, with sqrtRaoPhylogeny choosing the root form.
  RaoIndices(nC, nO, run.W.get(), Sf, dissimilar, s.sqrtRaoPhylogeny, run.Rp.get());

  if (type == PhylogenyMatrixType::kNominalVariables) {
    std::fprintf(fp, "\nVariable types in the phylogeny matrix with %d OTUs by %d phylogenetic variables: \n", nO,
                 nClados);
    PrintVectorTab(fp, nClados, f.variableTypes.data(), nullptr);
  }
  if (s.printDetail) {
    if (type == PhylogenyMatrixType::kSimilarities) {
      std::fprintf(fp, "\nSimilarity matrix, in the range 0-1, between %d OTUs based on their phylogeny:\n", nO);
    } else if (type == PhylogenyMatrixType::kDissimilarities) {
      std::fprintf(fp, "\nDissimilarity matrix, in the range 0-1, between %d OTUs based on their phylogeny:\n", nO);
    } else if (type == PhylogenyMatrixType::kNominalVariables) {
      std::fprintf(fp, "\nPhylogeny matrix with %d OTUs by %d phylogenetic variables: \n", nO, nClados);
      PrintReportMatrix(fp, s.print, nO, nClados, f.variables.get());
      std::fputs("\n", fp);
      std::fprintf(fp, "\nSimilarity matrix (Gower index) between %d OTUs, based on %d phylogenetic variables:\n", nO,
                   nClados);
    }
    // Copies the upper triangle into the lower one so the full matrix printed next is symmetric;
    // this happens only when detail is printed.
    for (int i = 0; i < nO; ++i)
      for (int j = i + 1; j < nO; ++j) Sf[j][i] = Sf[i][j];
    PrintMatrixTab(fp, nO, nO, Sf, s.print.digits);
  }
  std::fprintf(fp, "\nPartition vector of %d OTUs in %d taxa:\n", nO, nTaxa);
  PrintVectorTab(fp, nO, f.taxa.data(), nullptr);
  if (s.printDetail) {
    std::fprintf(fp, "\nFuzzy belonging of %d OTUs (rows) in %d taxa (columns) according to their phylogeny:\n", nO,
                 nTaxa);
    PrintReportMatrix(fp, s.print, nO, nTaxa, run.Q.get());
    std::fputs("\n", fp);
  }
  std::fprintf(fp,
               "\nPooled performance matrix P (%d communities x %d taxa) after fuzzy-weighting by the specified "
               "phylogeny:\n",
               nC, nTaxa);
  PrintReportMatrix(fp, s.print, nC, nTaxa, run.P.get());
  std::fputs("\n", fp);
  // DP is built for every measure but printed, as its lower half, only for the Mantel measure.
  if (s.correlation == CorrelationMeasure::kMantel) {
    std::fputs("\nResemblance matrix (DP) between communities based on matrix P, the composition of OTUs weighted by "
               "their phylogeny:\n",
               fp);
    PrintReportLowerHalf(fp, s.print, nC, run.DP.get());
  }
}
