/*
 * Scales trait values up to community level and reports the result. FrequencyTraitsScalingUp forms
 * the ecosystem dissimilarity DE and the community-weighted trait averages T. Nominal traits and
 * traits of weight 0 are left out of T, which is then printed, normalised to unit-length columns,
 * turned into Euclidean distances DT and correlated with DE. FrequencyTraitsScalingUp_Old reads
 * trait values from the two-character codes, forms raw totals W x B and prints the tables on
 * request. Both forms write the report through a SafeFileWriter in the same order: Finish, then
 * the hierarchy-tables file, then Commit. The old report is therefore replaced only once both
 * outputs are written.
 */
#include "functional/trait_average_scaling_up.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/option_text.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/state_codes.hpp"
#include "base/safe_writer.hpp"
#include "functional/community_resemblance.hpp"
#include "functional/community_traits.hpp"
#include "functional/hierarchy_tables.hpp"
#include "functional/report_printing.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "numeric/centring.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"

namespace {

// The report; it replaces the old report when committed, after the
// hierarchy-tables file, so that a failed run leaves both whole.
SafeFileWriter OpenScalingUpReport(const FunctionalSettings& s, SafeFileWriter::Mode mode) {
  SafeFileWriter file(s.folder + s.reportFile, mode);
  // The version line starts a fresh report only. An appended report continues the existing one
  // without repeating it.
  if (!s.appendReport) std::fprintf(file.fp(), "\n%s\n", version);
  return file;
}

void WriteSessionLines(std::FILE* fp, const FunctionalSettings& s) {
  WriteSessionReportHeader(fp, "EXPLORATION OF COMMUNITY DATA STRUCTURES", s.sessionName, s.formattedDataFile,
                           s.rawDataFile);
}

// Writes the states, types and weights in the order given by order. The new form passes the
// natural order, the old form the priority order.
void WriteTraitLines(std::FILE* fp, const CommunityDataView& d, const std::vector<int>& order) {
  std::fputs("\nNumber of states: ", fp);
  for (int j : order) std::fprintf(fp, "%-3d", d.traitStates[j]);
  std::fputs("\nTrait type:       ", fp);
  for (int j : order) std::fprintf(fp, "%-3d", d.traitTypes[j]);
  std::fputs("\nTrait weight:     ", fp);
  for (int j : order) std::fprintf(fp, "%-3.0g", static_cast<double>(d.traitWeights[j]));
}

// W (communities by OTUs) from the view's OTUs-by-communities layout.
template <class T>
OwnedMatrix<T> TransposedW(const CommunityDataView& d) {
  // The view stores W as OTUs by communities. For example, view entry W[k][c] for OTU 4 and
  // community 1 lands at W[1][4].
  OwnedMatrix<T> W(d.nComm, d.nOTU);
  for (int c = 0; c < d.nComm; ++c)
    for (int k = 0; k < d.nOTU; ++k) W[c][k] = d.W[k][c];
  return W;
}

OwnedMatrix<float> ToFloat(int n, int p, double** a) {
  OwnedMatrix<float> f(n, p);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) f[i][j] = static_cast<float>(a[i][j]);
  return f;
}

}  // namespace

// The community count, environmental matrix and trait selection are set up before the report
// opens. The trait ranking returned is the number of traits of positive weight.
TraitAverageResult FrequencyTraitsScalingUp(const TraitAverageSettings& settings, const CommunityDataView& d) {
  const FunctionalSettings& s = settings.functional;
  // With no environmental matrix in the view, p is 0 and DE is formed from no variables.
  const int nC = d.nComm, nO = d.nOTU, nch = d.nTraits, p = d.E ? d.nEnv : 0;
  // At least one column is allocated, so a view without environmental variables still yields a
  // valid matrix.
  OwnedMatrix<double> E(nC, std::max(p, 1));
  for (int i = 0; i < nC; ++i)
    for (int k = 0; k < p; ++k) E[i][k] = d.E[i][k];
  OwnedMatrix<double> DE(nC, nC);
  // DE covers every community of the view, with no community left out.
  EcosystemDissimilarity(nC, p, E.get(), d.envTypes.data(), DE.get(),
                         EcosystemRule{d.envKind, d.envHasNominal, s.doubleAbsence});
  InitRndNumberGenerator(s.seed);
  const OwnedMatrix<double> W = TransposedW<double>(d);
  const CommunityWeightedMeans means(nC, nO, W.get());

  std::vector<int> select(static_cast<std::size_t>(nch));
  std::vector<int> all(static_cast<std::size_t>(nch));
  TraitAverageResult result;
  // A trait is selected exactly when its weight is positive, so zero and negative weights drop it.
  // selectedTraits counts the selected traits.
  for (int j = 0; j < nch; ++j) {
    all[j] = j;
    select[j] = d.traitWeights[j] > 0 ? 1 : 0;
    result.selectedTraits += select[j];
  }

  // The setting chooses whether the report is appended to or replaced on Commit.
  SafeFileWriter report = OpenScalingUpReport(s, s.appendReport ? SafeFileWriter::kAppend : SafeFileWriter::kReplace);
  std::FILE* fp = report.fp();
  WriteSessionLines(fp, s);
  std::fputs("Trait set:        ", fp);
  for (int j = 0; j < nch; ++j) {
    if (select[j]) PrintLabelInRow(fp, d.traitLabels[j]);
  }
  WriteTraitLines(fp, d, all);
  std::fprintf(fp, "\nTrait-based approach: %s\n", OptionText(traitBasedOptInfo, OptionCode(s.approach) - 1));
  std::fputs("Community data matrix adjusted to unit totals prior to trait convergence evaluation.\n", fp);
  if (s.pooling == OtuPooling::kPolythetic) {
    std::fprintf(fp, "Clustering method defining types: %s\n",
                 OptionText(clusMethInfo, OptionCode(s.typeClusteringMethod)));
    std::fprintf(fp, "Resemblance function between OTUs: %s\n",
                 OptionText(reseCSToptInfo, OptionCode(s.otuResemblance) - 1));
    // The Gower option line appears only with polythetic pooling and the Gower resemblance between
    // OTUs.
    if (s.otuResemblance == OtuResemblance::kGower)
      std::fprintf(fp, "Gower index modified to count matching absences in binary traits? %s\n",
                   OptionText(YesNotInfo, s.doubleAbsence));
  }
  // Printed only when no trait has weight 0 or less.
  if (result.selectedTraits == nch) std::fputs("All traits were considered in the scaling up to community level.\n", fp);
  std::fprintf(fp, "Resemblance option between communities: %s\n",
               OptionText(rese_optInfo, OptionCode(s.communityResemblance) - 1));
  std::fprintf(fp, "\nNumber of communities: %d\n", nC);
  std::fputs("Community labels: ", fp);
  for (int c = 0; c < nC; ++c) std::fprintf(fp, "%-6s", d.communityLabels[c]);
  std::fputs("\n", fp);

  // Unselected traits stay as columns of zeros, so the column positions keep matching the view's
  // trait labels.
  OwnedMatrix<float> Bplus(nO, std::max(nch, 1));
  for (int k = 0; k < nO; ++k)
    for (int j = 0; j < nch; ++j) Bplus[k][j] = select[j] ? d.B[k][j] : 0.0f;
  std::fprintf(fp, "\nTrait matrix with %d OTUs by %d traits: \n", nO, nch);
  PrintReportMatrix(fp, s.print, nO, nch, Bplus.get());
  std::fputs("\n", fp);

  // T over the selected traits that are not nominal.
  std::vector<int> ofT(static_cast<std::size_t>(nch));
  // CommunityMeanTraits marks in ofT the traits that enter T and returns how many do. With no
  // traits it is not called and formed is 0.
  const int formed = nch > 0 ? CommunityMeanTraits(nch, d.traitWeights, d.traitTypes, ofT.data()) : 0;
  OwnedMatrix<double> T(nC, std::max(nch, 1));
  // Lists the selected traits left out of T (the nominal ones), but only when T holds fewer traits
  // than were selected.
  auto leftOut = [&] {
    if (formed == result.selectedTraits) return;
    PrintNominalTraitsLeftOut(fp, nch, d.traitLabels, [&](int j) { return select[j] && !ofT[j]; });
  };
  // With no trait able to form T, only the left-out list is written; no T, DT or ro(TE) is
  // reported.
  if (formed == 0) leftOut();
  if (formed > 0) {
    // T is the community-weighted mean of each trait marked in ofT, over the W rows built by
    // CommunityWeightedMeans.
    means.Compute(nch, Bplus.get(), ofT.data(), T.get());
    std::fputs("\nTraits:\t", fp);
    for (int j = 0; j < nch; ++j) {
      if (select[j]) std::fprintf(fp, "%s\t", d.traitLabels[j]);
    }
    std::fputs("\n", fp);
    std::fprintf(fp, "\nMatrix with trait averages at community level (%d communities x %d traits):\n", nC, nch);
    PrintReportMatrix(fp, s.print, nC, nch, T.get());
    std::fputs("\n", fp);
    leftOut();
    // The raw averages are printed first. T is then overwritten by its unit-length columns, and
    // every later use, including the hierarchy file, sees the normalised values.
    NormalizeColsMV(nC, nch, T.get(), T.get());
    std::fprintf(fp,
                 "\nMatrix with normalized traits at community level (%d communities x %d traits adjusted to unit "
                 "length):\n",
                 nC, nch);
    PrintReportMatrix(fp, s.print, nC, nch, T.get());
    std::fputs("\n", fp);
    OwnedMatrix<double> DT(nC, nC);
    HandleEventInfoWhere("NominalReseNonHier");
    // DT is the Euclidean distance between the normalised community rows.
    EucliDistMV(nC, nch, T.get(), DT.get());
    std::fputs("Resemblance matrix between communities based on selected traits (matrix T):\n", fp);
    PrintReportLowerHalf(fp, s.print, nC, DT.get());
    // Fewer than 3 pairs of communities: ro(TE) is not computable.
    const bool defined = HasMinimumObservations(CommunityObservations(true, nC), 0);
    // When not defined, rTE stays 0 but is never printed; the report shows "NA" in its place.
    const double rTE = defined ? MatrixCorr(nC, DE.get(), DT.get()) : 0.0;
    std::fprintf(fp, "\nResemblance matrix between %d communities based on %d environmental variables:\n", nC, p);
    PrintReportLowerHalf(fp, s.print, nC, DE.get());
    if (defined)
      std::fprintf(fp, "\nTrait ranking criterion:\tro(TE)=\t%g\tTraits:\t", rTE);
    else
      std::fputs("\nTrait ranking criterion:\tro(TE)=\tNA\tTraits:\t", fp);
    for (int j = 0; j < nch; ++j) {
      if (select[j]) std::fprintf(fp, "%-2s\t", d.traitLabels[j]);
    }
    std::fputs("\n", fp);
  }
  std::fputs("\n", fp);
  // Finish comes before the hierarchy-tables file is written and Commit after it, so a failure
  // while writing that file leaves the old report in place.
  report.Finish();
  // The file takes float values of T as it stands, which is the normalised T whenever T was
  // formed.
  const OwnedMatrix<float> Tn = ToFloat(nC, nch, T.get());
  WriteHierarchyTablesFile(s.folder, settings.hierarchyFile, nch, nC, Tn.get(), TableLayout::kCommunitiesByRows);
  report.Commit();
  return result;
}

// The older form validates its trait order first. It computes from the codes rather than from the
// view's B, and always appends to the report.
void FrequencyTraitsScalingUp_Old(const TraitAverageSettings& settings, const CommunityDataView& d, const int* order,
                                  char** codes) {
  const FunctionalSettings& s = settings.functional;
  const int nC = d.nComm, nO = d.nOTU, nch = d.nTraits;
  // The codes are needed only when there is at least one OTU to read them for.
  if (nO > 0 && !codes) throw std::invalid_argument("FrequencyTraitsScalingUp_Old: no trait codes");
  std::vector<int> priority(static_cast<std::size_t>(nch));
  for (int k = 0; k < nch; ++k) {
    // Every entry must be a 1-based trait number within range. priority holds the 0-based numbers.
    if (order[k] < 1 || order[k] > nch) throw std::invalid_argument("FrequencyTraitsScalingUp_Old: trait order");
    priority[k] = order[k] - 1;
  }
  const OwnedMatrix<float> W = TransposedW<float>(d);
  OwnedMatrix<float> Bplus(nO, std::max(nch, 1));
  for (int k = 0; k < nO; ++k)
    for (int j = 0; j < nch; ++j)
      Bplus[k][j] = d.traitWeights[j] > 0 ? static_cast<float>(CodePairValue(codes[k][2 * j], codes[k][2 * j + 1])) : 0;
  OwnedMatrix<float> T(nC, std::max(nch, 1)), Tn(nC, std::max(nch, 1));
  // T = W x Bplus holds raw totals, communities by traits. Tn is T with each trait column
  // normalised, and Tn is what the file receives.
  MatrixProd(nC, nO, nO, nch, W.get(), Bplus.get(), T.get());
  NormalizeCols(nC, nch, T.get(), Tn.get());

  SafeFileWriter report = OpenScalingUpReport(s, SafeFileWriter::kAppend);
  std::FILE* fp = report.fp();
  WriteSessionLines(fp, s);
  std::fputs("Trait set:        ", fp);
  // The "Order:" line appears only for a hierarchical session, and the trait labels after it
  // follow the priority order.
  if (settings.hierarchical) std::fputs("\nOrder:            ", fp);
  for (int j : priority) PrintLabelInRow(fp, d.traitLabels[j]);
  WriteTraitLines(fp, d, priority);
  std::fprintf(fp, "\nTrait-based analysis: %s\n", OptionText(traitBasedOptInfo, OptionCode(s.approach) - 1));
  if (s.approach == TraitBasedApproach::kTypeComposition) {
    std::fprintf(fp, "\nPooling of populations: %s\n", OptionText(poolCSToptInfo, OptionCode(s.pooling) - 1));
    std::fprintf(fp, "\nClustering method of populations: %s\n",
                 OptionText(clusMethInfo, OptionCode(s.typeClusteringMethod)));
    std::fprintf(fp, "Gower similarity index between populations modified to count matching absences in binary "
                     "traits? %s\n",
                 OptionText(YesNotInfo, s.doubleAbsence));
  }
  // True when any trait in the order has weight exactly 0. Only the traits of positive weight are
  // then listed.
  const bool someExcluded = std::any_of(priority.begin(), priority.end(), [&](int j) { return d.traitWeights[j] == 0; });
  if (someExcluded) {
    std::fputs("Traits considered in the computation of community-level trait description:\n", fp);
    for (int j : priority) {
      if (d.traitWeights[j] > 0) PrintLabelInRow(fp, d.traitLabels[j]);
    }
  } else {
    std::fputs("All traits were considered.\n", fp);
  }
  WriteCommunityLabels(fp, nC, d.communityLabels);
  // Tables are printed only when the settings ask for them.
  if (settings.printTables) {
    HandleEventInfoWhere("PrintTables");
    std::fprintf(fp, "\nTrait matrix of %d populations (rows) described by %d traits (columns):\n", nO, nch);
    PrintReportMatrix(fp, s.print, nO, nch, Bplus.get());
    std::fputs("\n", fp);
    std::fprintf(fp, "\nOriginal performance matrix of %d populations (columns) in %d relevs (rows):\n", nO, nC);
    PrintReportMatrix(fp, s.print, nC, nO, W.get());
    std::fputs("\n", fp);
    std::fprintf(fp,
                 "\nContingency table with frequencies (if binary) or total quantities (if quantitative) of %d traits "
                 "(columns) in %d relevs (rows):\n",
                 nch, nC);
    PrintReportMatrix(fp, s.print, nC, nch, T.get());
    std::fputs("\n", fp);
    std::fprintf(fp, "\nContingency table normalized within traits (%d traits (columns) in %d relevs (rows)):\n", nch,
                 nC);
    PrintReportMatrix(fp, s.print, nC, nch, Tn.get());
    std::fputs("\n", fp);
  }
  report.Finish();
  WriteHierarchyTablesFile(s.folder, settings.hierarchyFile, nch, nC, Tn.get(), TableLayout::kCommunitiesByRows);
  report.Commit();
}
