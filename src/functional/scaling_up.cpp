/*
 * Runs the trait-based scaling-up analysis on one ScalingUpRun that every step reads and fills in
 * turn. PFTs_ScalingUp drops the OTUs without a selected value, transposes W, and forms DE. It
 * then seeds the generator, copies the trait descriptors, opens the report and writes the header,
 * the composition matrices, the optional phylogenetic block and TraitsAndTypes. TraitsAndTypes
 * selects the traits, builds T, DT and S, and, with at least two OTUs in two types, the belonging,
 * X, Xc, the Rao entropies, the type report and the joint test. The report and any random-data
 * file are committed together at the end.
 */
#include "functional/scaling_up.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/file_access.hpp"
#include "base/option_text.hpp"
#include "base/missing.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/states.hpp"
#include "functional/community_resemblance.hpp"
#include "functional/missing_pattern_groups.hpp"
#include "functional/otu_similarity.hpp"
#include "functional/phylogenetic_block.hpp"
#include "functional/report_printing.hpp"
#include "functional/statistics_report.hpp"
#include "functional/typed_otus.hpp"
#include "groups/belonging.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "numeric/totals.hpp"
#include "resemblance/adjustments.hpp"
#include "resemblance/beals.hpp"
#include "numeric/centring.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"
#include "resemblance/rao.hpp"

namespace {

void PrintSelectedLabels(std::FILE* fp, const ScalingUpRun& run) {
  for (int j = 0; j < run.nTraits; ++j) {
    // Only traits of weight above 0 are flagged, so the labels printed match the traits S and T
    // are built from.
    if (run.selected[j] == 1) std::fprintf(fp, "%s\t", run.data->traitLabels[j]);
  }
  std::fputs("\n", fp);
}

// Step 2: DE from a working copy of E by the kind of the ecosystem variables,
// formed over the communities the statistics keep: a community without any
// OTU takes no part in E's standardisation (nor Gower's ranges), and its row
// of E and its pairs of DE hold -999.
void EcosystemResemblance(ScalingUpRun& run) {
  const CommunityDataView& d = *run.data;
  const int n = run.nComm, p = run.nEnv;
  // The copy is what the dissimilarity routine standardises, so d.E keeps its values for the
  // report printed later in TraitMatrices.
  run.Ed = OwnedMatrix<double>(n, p);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < p; ++k) run.Ed[i][k] = d.E[i][k];
  }
  run.DE = OwnedMatrix<double>(n, n);
  // The communities in emptiedCommunities are passed so that they are kept out of the
  // standardisation and their pairs of DE hold -999.
  EcosystemDissimilarityOver(n, p, run.Ed.get(), d.envTypes.data(), run.DE.get(), RunEcosystemRule(run),
                             run.emptiedCommunities);
}

void WriteHeader(std::FILE* fp, const ScalingUpRun& run) {
  const FunctionalSettings& s = *run.settings;
  const CommunityDataView& d = *run.data;
  WriteSessionReportHeader(fp, "EXPLORATION OF COMMUNITY DATA STRUCTURES", s.sessionName, s.formattedDataFile,
                           s.rawDataFile);
  std::fputs("Trait set:        ", fp);
  for (int j = 0; j < run.nTraits; ++j) PrintLabelInRow(fp, d.traitLabels[j]);
  std::fputs("\nNumber of states: ", fp);
  for (int j = 0; j < run.nTraits; ++j) std::fprintf(fp, "%-3d", run.states[j]);
  std::fputs("\nTrait type:       ", fp);
  for (int j = 0; j < run.nTraits; ++j) std::fprintf(fp, "%-3d", run.types[j]);
  std::fputs("\nTrait weights:     ", fp);
  for (int j = 0; j < run.nTraits; ++j) std::fprintf(fp, "%g\t", static_cast<double>(run.weights[j]));
  std::fprintf(fp, "\nTrait-based approach: %s\n", OptionText(traitBasedOptInfo, OptionCode(s.approach) - 1));
  // The functional analysis always brings W to unit totals for TCAP.
  std::fputs("Community data matrix W adjusted to unit totals prior to trait convergence evaluation (TCAP).\n", fp);
  std::fputs(s.unitTotalsForDivergence
                 ? "Community data matrix W adjusted to unit totals prior to evaluation of TDAP.\n"
                 : "Community data matrix W NOT adjusted to unit totals prior to evaluation of TDAP.\n",
             fp);
  std::fprintf(fp, "\nPooling of OTUs: %s\n", OptionText(poolCSToptInfo, OptionCode(s.pooling) - 1));
  if (s.pooling == OtuPooling::kPolythetic) {
    if (s.typeClusteringMethod != ClusteringMethod::kNone) {
      std::fprintf(fp, "Clustering method defining types: %s\n",
                   OptionText(clusMethInfo, OptionCode(s.typeClusteringMethod)));
    } else {
      std::fputs("Clustering method defining types: none (groups were specified by the user).\n", fp);
    }
    std::fprintf(fp, "Resemblance function between OTUs: %s\n",
                 OptionText(reseCSToptInfo, OptionCode(s.otuResemblance) - 1));
    if (s.otuResemblance == OtuResemblance::kGower) {
      std::fprintf(fp, "Gower index modified to count matching absences in binary traits? %s\n",
                   OptionText(YesNotInfo, s.doubleAbsence));
    }
  }
  const char* phylogenyLine =
      s.includePhylogeny ? "\nPhylogeny: Is considered\n" : "\nPhylogeny: Is NOT considered\n";
  std::fputs(phylogenyLine, fp);
  std::fprintf(fp, "Rao entropy based on traits computed on square root transformed dissimilarities? %s\n",
               OptionText(YesNotInfo, s.sqrtRaoTraits ? 1 : 0));
  if (s.includePhylogeny) {
    std::fprintf(fp, "Rao entropy based on phylogeny computed on square root transformed dissimilarities? %s\n",
                 OptionText(YesNotInfo, s.sqrtRaoPhylogeny ? 1 : 0));
  }
  std::fputs(phylogenyLine, fp);
  // Only a weight of exactly 0 counts as leaving a trait out.
  const bool someExcluded = std::any_of(run.weights.get(), run.weights.get() + run.nTraits,
                                        [](float w) { return w == 0.0f; });
  if (someExcluded) {
    std::fputs("Traits considered in the computation of OTUs resemblance:\n", fp);
    for (int j = 0; j < run.nTraits; ++j) {
      if (run.weights[j] > 0) PrintLabelInRow(fp, d.traitLabels[j]);
    }
  } else {
    std::fputs("All traits were considered in the computation of resemblance between OTUs.\n", fp);
  }
  std::fprintf(fp, "\nFuzzy transformation: \t%s\n", OptionText(fuzzyInfo, OptionCode(s.fuzzy)));
  // With OTUs left out, the types of those that remain.
  const bool keptTypes = run.otusLeftOut > 0 && static_cast<int>(d.otuTypes.size()) >= run.nOTU;
  std::fprintf(fp, "Number of types examined: \t%d\n",
               keptTypes ? DistinctLabelCount(run.nOTU, d.otuTypes.data()) : s.typesExamined);
  std::fprintf(fp, "\nCorrelation function between matrices: \t%s\n",
               OptionText(opt_roInfo, OptionCode(s.correlation) - 1));
  if (s.correlation == CorrelationMeasure::kMantel) {
    std::fprintf(fp, "Resemblance option between communities: %s\n",
                 OptionText(rese_optInfo, OptionCode(s.communityResemblance) - 1));
  } else {
    std::fprintf(fp,
                 "Factor (f) for limiting the number of predictors in PCA regression in relation to sample size n "
                 "(number of predictors = n/f): %g\n",
                 s.overfitFactor);
  }
  std::fprintf(fp, "\nNumber of communities: %d\n", run.nComm);
  std::fputs("Community labels: ", fp);
  for (int i = 0; i < run.nComm; ++i) std::fprintf(fp, "%-6s", d.communityLabels[i]);
  std::fputs("\n", fp);
  if (s.printDetail) {
    std::fprintf(fp, "\nCommunity matrix W with %d communities by %d OTUs: \n", run.nComm, run.nOTU);
    PrintReportMatrix(fp, s.print, run.nComm, run.nOTU, run.W.get());
    std::fputs("\n", fp);
  }
}

// Step 8: the unit-summed rows, Y and Z, DY and DZ, the Gini-Simpson index.
void CompositionMatrices(std::FILE* fp, ScalingUpRun& run) {
  const FunctionalSettings& s = *run.settings;
  const int nC = run.nComm, nO = run.nOTU;
  // Built from W before the in-place unit-summing below, so it is given W as the run formed it.
  // The unit-summed rows it returns are what is printed later and what T is computed from.
  run.traitMeans.emplace(nC, nO, run.W.get());
  // W is overwritten in place, so Y, Z, the entropies and X below all use the adjusted rows when
  // this option is set.
  if (s.unitTotalsForDivergence) UnitSumRowsAdjMV(nC, nO, run.W.get(), run.W.get());
  run.Y = OwnedMatrix<double>(nC, nO);
  run.Z = OwnedMatrix<double>(nC, nO);
  BealsSmoothing(nC, nO, run.W.get(), run.W.get(), run.Y.get(), s.bealsIncludeTarget, 1, false);
  BealsSmoothing(nC, nO, run.W.get(), run.W.get(), run.Z.get(), s.bealsIncludeTarget, 2, true);
  run.DY = OwnedMatrix<double>(nC, nC);
  run.DZ = OwnedMatrix<double>(nC, nC);
  // DY and DZ are allocated in both cases but filled only for the Mantel correlation, the only
  // case that uses community resemblances.
  if (s.correlation == CorrelationMeasure::kMantel) {
    NominalReseNonHier(nC, nO, run.Y.get(), run.DY.get(), s.communityResemblance);
    NominalReseNonHier(nC, nO, run.Z.get(), run.DZ.get(), s.communityResemblance);
  }
  run.S = OwnedMatrix<float>(nO, nO);
  run.D = OwnedVector<double>(nC);
  // S has not been filled by SimilarityBetweenOtus yet, so this index depends only on the
  // composition of each row of W. The step comment names the result the Gini-Simpson index.
  for (int i = 0; i < nC; ++i) run.D[i] = RaoIndex(nO, run.W[i], run.S.get(), false, false, true);
  if (s.printDetail) {
    std::fprintf(fp,
                 "\nCommunity matrix W with %d communities by %d OTUs adjusted to unit sum within each community: \n",
                 nC, nO);
    PrintReportMatrix(fp, s.print, nC, nO, run.traitMeans->UnitSumRows());
    std::fputs("\n", fp);
  }
}

// A community without any OTU (in the data, or once OTUs were left out) has
// no value of T.
void ClearCommunitiesWithoutOtus(ScalingUpRun& run) {
  // Only the columns of the traits that form T are set to missing. The other columns of these rows
  // stay as computed.
  for (int i : run.emptiedCommunities)
    for (int j = 0; j < run.nTraits; ++j)
      if (run.traitsOfT[j] == 1) run.T[i][j] = kMissing<double>;
}

// S over the selected traits; a pair of OTUs no trait compares takes the
// mean similarity of the others, S as the traits give it kept for ro(BF).
void SimilarityBetweenOtus(ScalingUpRun& run, const PartialSimilarityArray<double>& partials) {
  const int n = run.nOTU;
  // The return value counts the pairs of OTUs that no selected trait compares. When it is 0, S is
  // final and no second copy is kept.
  run.undefinedOtuPairs = gower_similarityAverage(run.nTraits, n, partials, run.S.get(), run.weights.get());
  if (run.undefinedOtuPairs == 0) return;
  run.SOverDefinedPairs = OwnedMatrix<float>(n, n);
  // Only the upper triangle and the diagonal are copied, the part of S that is filled. This copy
  // must be taken before FillUndefinedPairs overwrites the undefined pairs.
  for (int i = 0; i < n; ++i)
    for (int k = i; k < n; ++k) run.SOverDefinedPairs[i][k] = run.S[i][k];
  FillUndefinedPairs(n, run.S.get(), 1.0f);
}

// Steps 11 to 15: E and DE reported, T, its normalised form and DT, then S.
void TraitMatrices(std::FILE* fp, ScalingUpRun& run, const PartialSimilarityArray<double>& partials) {
  const FunctionalSettings& s = *run.settings;
  const CommunityDataView& d = *run.data;
  const int nC = run.nComm;
  std::fputs("\nEcological variables (factors or effects):\t", fp);
  for (int k = 0; k < run.nEnv; ++k) std::fprintf(fp, "%s\t", d.envLabels[k]);
  std::fputs("\n", fp);
  std::fprintf(fp, "\nMatrix E with ecological variables (%d communities x %d variables):\n", nC, run.nEnv);
  // With no ecological variables there is no matrix to print, only its heading.
  if (run.nEnv > 0) PrintReportMatrix(fp, s.print, nC, run.nEnv, d.E);
  std::fputs("\n", fp);
  if (s.correlation == CorrelationMeasure::kMantel) {
    std::fputs("Resemblance matrix (DE) between community sites based on ecological variables:\n", fp);
    PrintReportLowerHalf(fp, s.print, nC, run.DE.get());
  }

  // T over the selected traits that are not nominal; without any, T is not
  // formed (it stays 0 and the joint test gives its statistics as NA).
  run.T = OwnedMatrix<double>(nC, run.nTraits);
  run.DT = OwnedMatrix<double>(nC, nC);
  if (run.mT > 0) {
    // Bplus has 0 in the columns of unselected traits, and traitsOfT limits the averages to the
    // traits of T.
    run.traitMeans->Compute(run.nTraits, run.Bplus.get(), run.traitsOfT, run.T.get());
    ClearCommunitiesWithoutOtus(run);
    std::fputs("\nTraits:\t", fp);
    PrintSelectedLabels(fp, run);
    std::fprintf(fp, "\nMatrix T with trait averages at community level (%d communities x %d traits):\n", nC,
                 run.nTraits);
    PrintReportMatrix(fp, s.print, nC, run.nTraits, run.T.get());
    std::fputs("\n", fp);
  }
  // mT differs from m when some selected traits are not in T. The predicate picks exactly those,
  // so the report names the selected traits that T leaves out.
  if (run.mT != run.m)
    PrintNominalTraitsLeftOut(fp, run.nTraits, run.data->traitLabels,
                              [&](int j) { return run.selected[j] == 1 && run.traitsOfT[j] != 1; });
  if (run.mT > 0) {
    // Each column is brought to unit length in place, so the printed and the statistical T are the
    // normalised one.
    NormalizeColsMV(nC, run.nTraits, run.T.get(), run.T.get());
    std::fprintf(fp,
                 "\nMatrix T with normalized traits at community level (%d communities x %d traits adjusted to unit "
                 "length):\n",
                 nC, run.nTraits);
    PrintReportMatrix(fp, s.print, nC, run.nTraits, run.T.get());
    std::fputs("\n", fp);

    // The statistics take the traits of T that vary: the others' columns
    // leave T (as printed above, T keeps them).
    const int* varying = run.varyingOfT.get();
    for (int i = 0; i < nC; ++i)
      for (int j = 0; j < run.nTraits; ++j)
        if (run.traitsOfT[j] == 1 && varying[j] != 1) run.T[i][j] = 0;
    HandleEventInfoWhere("NominalReseNonHier");
    EucliDistMV(nC, run.nTraits, run.T.get(), run.DT.get());
    // A pair of communities with no trait of T in common has no distance;
    // the lines below count those of the communities left with OTUs. When
    // no trait of T varies, T tells nothing and every community counts.
    const int emptied = static_cast<int>(run.emptiedCommunities.size());
    // The pairs are counted over all communities. PairsAmongCommunitiesLeft below then relates the
    // count to the communities left with OTUs.
    int uncommon = MarkPairsWithoutCommonVariable(nC, run.nTraits, run.T.get(), varying, run.DT.get());
    if (!run.traitsOfTVary) uncommon = 0;
    if (s.correlation == CorrelationMeasure::kMantel) {
      std::fputs("Resemblance matrix (DT) between communities based on selected traits:\n", fp);
      PrintReportLowerHalf(fp, s.print, nC, run.DT.get());
      const CountAmongLeft pairs = PairsAmongCommunitiesLeft(nC, emptied, uncommon);
      if (pairs.count > 0)
        std::fprintf(fp,
                     "Pairs of communities without a trait of T in common, left out of the statistics on DT: %d of "
                     "%d\n",
                     pairs.count, pairs.of);
    } else {
      int untyped = 0;
      // The loop condition skips the count entirely when no trait of T varies, matching the
      // zeroing of uncommon above. A community counts as typed as soon as one varying trait has a
      // non-missing value.
      for (int i = 0; i < nC && run.traitsOfTVary; ++i) {
        bool typed = false;
        for (int j = 0; j < run.nTraits && !typed; ++j) typed = varying[j] == 1 && !IsMissing(run.T[i][j]);
        untyped += !typed;
      }
      const CountAmongLeft communities = CommunitiesAmongLeft(nC, emptied, untyped);
      if (communities.count > 0)
        std::fprintf(fp, "Communities without a value of T, left out of the statistics on T: %d of %d\n",
                     communities.count, communities.of);
    }
  }

  // S is built after T and DT, and it is needed by TypeComposition for the fuzzy belonging and the
  // Rao entropy.
  SimilarityBetweenOtus(run, partials);
  std::fputs("\nTraits:\t", fp);
  PrintSelectedLabels(fp, run);
  if (s.printDetail) {
    std::fprintf(fp, "\nSimilarity matrix between %d OTUs, based on %d traits:\n", run.nOTU, run.m);
    PrintReportLowerHalf(fp, s.print, run.nOTU, run.S.get());
  }
  PrintUndefinedOtuPairs(fp, run.undefinedOtuPairs, run.nOTU);
}

// Step 17: belonging, X and Xc, Rf, FR (and PR with a phylogeny).
void TypeComposition(ScalingUpRun& run) {
  const FunctionalSettings& s = *run.settings;
  const CommunityDataView& d = *run.data;
  const int nC = run.nComm, nO = run.nOTU, g = run.g;
  run.C = OwnedMatrix<double>(nO, g);
  run.U = OwnedMatrix<double>(nO, g);
  CrispBelonging(nO, g, d.otuTypes.data(), run.C.get());
  // OTUs of a type count once when they are the same OTU: the same selected
  // traits missing and a similarity of 1 over the others.
  const MissingPatternGroups patterns =
      GroupOtusByMissingTraits(nO, run.nTraits, run.B.get(), run.selected.get(), nullptr);
  // The pattern labels let OTUs with the same missing traits and a similarity of 1 count once in
  // their type's fuzzy belonging.
  FuzzyBelonging(nO, g, run.S.get(), d.otuTypes.data(), run.U.get(), false, patterns.labels.data());
  run.X = OwnedMatrix<double>(nC, g);
  run.Xc = OwnedMatrix<double>(nC, g);
  // X = W U and Xc = W C, each (nC by nO) times (nO by g), giving one column per type.
  MatrixProdMV(nC, nO, nO, g, run.W.get(), run.U.get(), run.X.get());
  MatrixProdMV(nC, nO, nO, g, run.W.get(), run.C.get(), run.Xc.get());
  run.Rf = OwnedVector<double>(nC);
  run.FR = OwnedVector<double>(nC);
  // The entropy uses the S filled by SimilarityBetweenOtus, and it uses square-rooted
  // dissimilarities when sqrtRaoTraits is set.
  RaoIndices(nC, nO, run.W.get(), run.S.get(), false, s.sqrtRaoTraits, run.Rf.get());
  // For example, D = 0.6 and Rf = 0.2 give FR = 0.4, the part of D not explained by trait
  // dissimilarity.
  for (int i = 0; i < nC; ++i) run.FR[i] = run.D[i] - run.Rf[i];
  // PR is formed only when the phylogenetic block has filled Rp with at least one value per
  // community.
  if (run.Rp.get() && run.Rp.size() >= nC) {
    run.PR = OwnedVector<double>(nC);
    for (int i = 0; i < nC; ++i) run.PR[i] = run.D[i] - run.Rp[i];
  }
  // A community left without OTUs has no diversity (NA), not that of a
  // community of one OTU.
  for (int i : run.emptiedCommunities) {
    // Vectors that were never allocated or are too short are skipped, so PR and Rp are touched
    // only when a phylogeny was used.
    for (OwnedVector<double>* v : {&run.D, &run.Rf, &run.FR, &run.Rp, &run.PR})
      if (v->get() && v->size() > i) (*v)[i] = std::numeric_limits<double>::quiet_NaN();
  }
}

// Step 18.
void TypeReport(std::FILE* fp, ScalingUpRun& run) {
  const FunctionalSettings& s = *run.settings;
  const CommunityDataView& d = *run.data;
  const int nC = run.nComm, nO = run.nOTU, g = run.g;
  std::fprintf(fp, "\nPartition vector of %d OTUs in %d specified types:\n", nO, g);
  PrintVectorTab(fp, nO, d.otuTypes.data(), nullptr);
  if (s.typesAreSpecies) {
    std::fputs("\nThe types are species (# labels are used later in these results to identify the species) :\n", fp);
    std::fputs("#\tSpecies\n", fp);
    for (int t = 0; t < g; ++t) {
      const int label = run.typeLabels[t];
      // The label is 1-based into the species names. For example, label 3 gives species[2], and a
      // label outside 1 to nSpecies, or no species list, prints an empty name.
      const char* name = label >= 1 && label <= d.nSpecies && d.species ? d.species[label - 1] : "";
      std::fprintf(fp, "%d\t%s\n", label, name);
    }
  }
  if (s.printDetail) {
    std::fprintf(fp, "\nFuzzy degrees of belonging (matrix U) of %d OTUs (rows) in %d types (columns):\n", nO, g);
    PrintReportMatrix(fp, s.print, nO, g, run.U.get());
    std::fputs("\n", fp);
    std::fprintf(fp, "\nCrisp degrees of belonging (matrix C) of %d OTUs (rows) in %d types (columns):\n", nO, g);
    PrintReportMatrix(fp, s.print, nO, g, run.C.get());
    std::fputs("\n", fp);
  }
  run.typeTraits = OwnedMatrix<float>(g, run.nTraits);
  run.members = OwnedVector<int>(g);
  // The type trait means and the member counts come from the crisp belonging C, not the fuzzy U.
  TypeTraitMeans(nO, run.nTraits, g, run.B.get(), run.C.get(), run.typeTraits.get(), run.members);
  std::fprintf(fp, "\nLabels of %d specified types:\n", g);
  PrintVectorTab(fp, g, run.typeLabels.get(), nullptr);
  std::fputs("\nNumber of OTUs in each type:\n", fp);
  PrintVectorTab(fp, g, run.members.get(), nullptr);
  std::fputs("\n", fp);
  std::fprintf(fp, "\nAverage trait matrix (%d types x %d traits):\n", g, run.nTraits);
  PrintReportMatrix(fp, s.print, g, run.nTraits, run.typeTraits.get());
  std::fputs("\n", fp);
  std::fprintf(fp,
               "Pooled performance community matrix (%d communities x %d crisp types) without fuzzy-weighting by the "
               "selected traits.\n",
               nC, g);
  PrintReportMatrix(fp, s.print, nC, g, run.Xc.get());
  std::fputs("\n", fp);
  // Without fuzzy belonging, X is the crisp matrix Xc, so the same matrix is printed a second time
  // under the name X.
  if (s.fuzzy == FuzzyMode::kBelonging) {
    std::fprintf(fp,
                 "Pooled performance matrix X (%d communities x %d types) after fuzzy-weighting by the selected "
                 "traits.\n",
                 nC, g);
    std::fputs("Traits:\t", fp);
    PrintSelectedLabels(fp, run);
    PrintReportMatrix(fp, s.print, nC, g, run.X.get());
  } else {
    std::fprintf(fp, "\nPooled performance matrix X (%d communities x %d crisp types):\n", nC, g);
    PrintReportMatrix(fp, s.print, nC, g, run.Xc.get());
  }
  std::fputs("\n", fp);
}

// Steps 10 to 19 on an open report. Returns why it ended before the type
// composition (null when it did not, or when no trait is selected: the report
// says so already).
const char* TraitsAndTypes(std::FILE* fp, ScalingUpRun& run, const ScalingUpSeams& seams) {
  const FunctionalSettings& s = *run.settings;
  const CommunityDataView& d = *run.data;
  const int nO = run.nOTU, nT = run.nTraits;
  run.selected = OwnedVector<int>(nT);
  run.m = 0;
  for (int j = 0; j < nT; ++j) {
    // A trait is selected only when its weight is above 0. m counts the selected traits, and with
    // no trait selected the function returns early below.
    run.selected[j] = run.weights[j] > 0 ? 1 : 0;
    run.m += run.selected[j];
  }
  run.traitsOfT = OwnedVector<int>(nT);
  run.mT = CommunityMeanTraits(nT, run.weights.get(), run.types.get(), run.traitsOfT.get());
  run.B = OwnedMatrix<float>(nO, nT);
  run.Bplus = OwnedMatrix<float>(nO, nT);
  for (int i = 0; i < nO; ++i) {
    for (int j = 0; j < nT; ++j) {
      run.B[i][j] = d.B[i][j];
      // Bplus zeroes the unselected traits, so T averages only selected ones while B keeps every
      // trait for the report and the type means.
      run.Bplus[i][j] = run.selected[j] == 1 ? d.B[i][j] : 0.0f;
    }
  }
  run.varyingOfT = OwnedVector<int>(nT);
  // The variation of the traits of T is judged only over OTUs present in some community.
  const std::vector<char> reaches = OtusInSomeCommunity(run.nComm, nO, run.W.get());
  run.traitsOfTVary = TraitsOfTVarying(nO, nT, run.B.get(), run.traitsOfT.get(), reaches.data(), run.varyingOfT.get()) > 0;
  VaryingTraitsOfT(nO, nT, run.B.get(), run.traitsOfT.get(), reaches.data(), run.varyingOfT.get());
  if (s.printDetail) {
    std::fprintf(fp, "\nTrait matrix B with %d OTUs by %d traits: \n", nO, nT);
    PrintReportMatrix(fp, s.print, nO, nT, run.B.get());
    std::fputs("\n", fp);
  }
  // With no trait selected, nothing after the header and B is written, and the null return leaves
  // the outcome without a stop text.
  if (run.m == 0) return nullptr;
  {
    PartialSimilarityArray<double> partials(nO, nT);
    gower_similarityPartial(nT, d.B, nO, partials, run.types, run.ranges, run.weights, s.doubleAbsence);
    TraitMatrices(fp, run, partials);
  }

  int g = 0;
  run.typeLabels = OwnedVector<int>(nO);
  // The number of distinct types goes to g, and the labels in typeLabels are used by the type
  // report.
  CountGroupsNew(nO, d.otuTypes.data(), &g, run.typeLabels);
  run.g = g;
  if (nO < 2 || g < 2) {
    // No OTU gives kScalingUpNoOTU, and a single OTU gives kScalingUpOneOTU. Otherwise g is below
    // 2, giving kScalingUpOneType: for example, 5 OTUs all of type 1 give g = 1.
    const char* why = nO == 0 ? kScalingUpNoOTU : nO < 2 ? kScalingUpOneOTU : kScalingUpOneType;
    std::fprintf(fp, "\n%s\n", why);
    return why;
  }
  TypeComposition(run);
  TypeReport(fp, run);
  // An empty step is skipped here, so a test can stop the run after the type report.
  if (seams.jointTestAndDiversity) seams.jointTestAndDiversity(run);
  return nullptr;
}

}  // namespace

ScalingUpOutcome PFTs_ScalingUp(const FunctionalSettings& s, const CommunityDataView& all, const ScalingUpSeams& seams) {
  HandleEventInfoWhere("PFTs_ScalingUp");
  // The OTUs that cannot be typed leave the run: it works on the others.
  const std::vector<int> leftOut = OtusWithoutSelectedValue(all);
  std::optional<TypedOtuData> typed;
  if (!leftOut.empty()) typed.emplace(all, leftOut);
  // The view lives in typed, which is declared before run, so it outlives every step that reads
  // run.data.
  const CommunityDataView& d = typed ? typed->view() : all;
  ScalingUpRun run;
  run.settings = &s;
  run.data = &d;
  run.nComm = d.nComm;
  run.nOTU = d.nOTU;
  run.nTraits = d.nTraits;
  // Without an E matrix, the variable count is taken as 0, so no step indexes E.
  run.nEnv = d.E ? d.nEnv : 0;
  run.otusLeftOut = static_cast<int>(leftOut.size());
  // Maps each kept OTU back to its number in the whole data set.
  if (!leftOut.empty()) run.originalOtus = RemainingNumbers(all.nOTU, leftOut);

  run.W = OwnedMatrix<double>(run.nComm, run.nOTU);
  for (int i = 0; i < run.nComm; ++i) {
    // The data hold W as OTUs by communities, and the run holds its transpose, communities by
    // OTUs.
    for (int k = 0; k < run.nOTU; ++k) run.W[i][k] = d.W[k][i];
  }
  // A community without any OTU, in the data or once the OTUs that cannot be
  // typed are left out, leaves the statistics, and E is formed without it.
  run.emptiedCommunities = CommunitiesWithoutOtus(run.nComm, run.nOTU, run.W.get());
  EcosystemResemblance(run);
  // Seeded before the phylogenetic block and the joint test, the steps that may draw random
  // numbers, so a given seed repeats the run.
  InitRndNumberGenerator(s.seed);

  const int nT = d.nTraits;
  run.states = OwnedVector<int>(nT);
  run.types = OwnedVector<int>(nT);
  run.ranges = OwnedVector<float>(nT);
  run.weights = OwnedVector<float>(nT);
  for (int j = 0; j < nT; ++j) {
    run.states[j] = d.traitStates[j];
    run.types[j] = d.traitTypes[j];
    run.ranges[j] = d.traitRanges[j];
    run.weights[j] = d.traitWeights[j];
  }
  // The ranges of the quantitative traits over their present values.
  RangeStates(nT, d.nOTU, d.B, d.traitTypes, run.ranges);

  SafeFileWriter report(s.folder + s.reportFile, s.appendReport ? SafeFileWriter::kAppend : SafeFileWriter::kReplace);
  std::FILE* fp = report.fp();
  run.report = fp;
  // The version line opens only a new report, not one appended to an old report.
  if (!s.appendReport) std::fprintf(fp, "\n%s\n", version);
  WriteHeader(fp, run);
  PrintOtusLeftOut(fp, leftOut);
  PrintCommunitiesLeftOut(fp, run.nComm, d.communityLabels, run.emptiedCommunities);
  CompositionMatrices(fp, run);
  // The phylogenetic block runs after the composition matrices, since PR later needs its Rp next
  // to D.
  if (s.includePhylogeny && seams.phylogeneticBlock) seams.phylogeneticBlock(run);
  ScalingUpOutcome outcome;
  outcome.stoppedBecause = TraitsAndTypes(fp, run, seams);

  std::fputs("\n", fp);
  // Cleared before the commit, so no step keeps a stream that the commit closes.
  run.report = nullptr;
  // The report and the random-data file, when the run made one, are committed together.
  CommitAll({&report, run.randomData ? &*run.randomData : nullptr});
  return outcome;
}
