#include "traitrank/convergence_divergence.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "base/progress.hpp"
#include "functional/community_traits.hpp"
#include "functional/ranking_helpers.hpp"
#include "groups/belonging.hpp"
#include "groups/sums_of_squares.hpp"
#include "numeric/regression.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rv_procrustes.hpp"
#include "session/data_checks.hpp"
#include "base/option_text.hpp"
#include "traitrank/evaluation.hpp"
#include "traitrank/search.hpp"

TraitDivergenceValues TraitDivergenceFromCorrelations(float rTE, float rXE, float rXT) {
  TraitDivergenceValues v;
  v.rTE = rTE;
  v.rXE = rXE;
  v.rXT = rXT;
  v.value = PartialCorrelation(rXE, rXT, rTE);
  return v;
}

TraitDivergenceValues TraitDivergenceFromCorrelations(float rTE, float rXE, float rXT, float rCE, float rCT,
                                                      float rCX) {
  return TraitDivergenceFromCorrelations(PartialCorrelation(rTE, rCT, rCE), PartialCorrelation(rXE, rCX, rCE),
                                         PartialCorrelation(rXT, rCX, rCT));
}

TraitDivergenceValues TraitDivergenceFromResemblances(int n, double** DE, double** DT, double** DX, double** DC) {
  const float rTE = static_cast<float>(CommunityCorr(n, DE, DT));
  const float rXE = static_cast<float>(CommunityCorr(n, DE, DX));
  const float rXT = static_cast<float>(CommunityCorr(n, DT, DX));
  if (!DC) return TraitDivergenceFromCorrelations(rTE, rXE, rXT);
  return TraitDivergenceFromCorrelations(rTE, rXE, rXT, static_cast<float>(CommunityCorr(n, DC, DE)),
                                         static_cast<float>(CommunityCorr(n, DC, DT)),
                                         static_cast<float>(CommunityCorr(n, DC, DX)));
}

namespace {

const char kReleves[] = "relev\xC3\xA9s";

// Congruence measures other than Procrustes (2) and RV (3) are taken as the
// Mantel correlation.
bool Covariable() { return optCoVariable && nenv >= 1; }

void WriteCovariableLine(std::FILE* fp) {
  if (Covariable()) std::fprintf(fp, "Effect of variable %s removed by partial Mantel correlation.\n", envLabel[nenv - 1]);
}

void WriteCriterionLines(std::FILE* fp) {
  std::fprintf(fp, "Trait ranking criterion (TRC): %s\n", OptionText(opt_structInfo, opt_struct - 1));
  std::fprintf(fp, "Correlation measure: %s\n", OptionText(opt_roInfo, opt_ro - 1));
  WriteCovariableLine(fp);
}

void WriteLabelsLine(std::FILE* fp, const TraitSubset& subset) {
  PrintSubsetLabels(fp, subset);
  std::fprintf(fp, "\n");
}

// ---------------------------------------------------------------------------
// Criterion 10: r(TE).
class ConvergenceCriterion final : public RankCriterion {
 public:
  RankMode Mode() const override { return RankMode::kSigned; }
  bool HasIntermediateHeading() const override { return false; }

  void Prepare(const SearchOutput& out) override {
    eco_.Build(out.structures, kReleves, !MantelMeasure());
    BuildCommunityMatrices(W0_);
    B_ = BuildTraitMatrix();
    PrintTraitMatrixBlock(out.structures, "\nTrait matrix with %d populations by %d traits: \n", B_.get());
    T_ = std::make_unique<TraitAverages<float>>(W0_.get(), B_.get());
  }

  void WriteSettings(std::FILE* fp) override {
    std::fprintf(fp, "\nTrait-based approach: %s\n", OptionText(traitBasedOptInfo, traitBasedOpt - 1));
    WriteCriterionLines(fp);
    std::fprintf(fp, "Ranking algorithm: %s\n", OptionText(rankingAlgorithmInfo, rankingAlgorithm - 1));
    WriteTraitLine(fp);
    if (MantelMeasure()) WriteCommunityResemblanceLine(fp);
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    T_->Distance(subset, rese_opt);
    double value =
        MantelMeasure() ? eco_.de.Corr(T_->DT()) : eco_.congruence.Coeff(nch, T_->SubsetNormalised(subset));
    if (eco_.covariable()) value = PartialCorrelation(value, eco_.dc.Corr(T_->DT()), eco_.rCE);
    if (out.intermediate) {
      PrintValueG(out.result, value);
      std::fprintf(out.result, "\t");
      WriteLabelsLine(out.result, subset);
    }
    if (std::FILE* fp = out.structures) {
      T_->PrintBlocks(fp, subset, "Resemblance matrix between communities:\n");
      std::fprintf(fp, opt_ro == 2   ? "\nTrait ranking criterion traceW=\t"
                       : opt_ro == 3 ? "\nTrait ranking criterion RV=\t"
                                     : "\nTrait ranking criterion ro(TE)=\t");
      PrintValueWide(fp, sDigits + 6, sDigits, value);
      std::fprintf(fp, "\tTrait subset used:\t");
      WriteLabelsLine(fp, subset);
    }
    best.Offer(value, 0);
  }

 private:
  FixedEcosystem<float, double> eco_;
  OwnedMatrix<float> W0_, B_;
  std::unique_ptr<TraitAverages<float>> T_;
};

// ---------------------------------------------------------------------------
// Criterion 1: r(XE); and the group criteria 2 to 8.
class CompositionCriterion final : public RankCriterion {
 public:
  CompositionCriterion() : code_(opt_struct) {}

  RankMode Mode() const override { return code_ == 2 ? RankMode::kMinimised : RankMode::kSigned; }

  void Prepare(const SearchOutput& out) override {
    if (code_ == 1) eco_.Build(out.structures, kReleves, !MantelMeasure());
    // The community data pass through the data partition first.
    OwnedMatrix<float> w(tcst, ncsm), totals(ncsm, 1);
    std::vector<int> richness(static_cast<std::size_t>(std::max(ncsm, 0)), 0);
    for (int i = 0; i < tcst; ++i)
      for (int c = 0; c < ncsm; ++c) {
        w[i][c] = cadat[i][c];
        if (w[i][c] > 0) ++richness[c];
      }
    if (ncst.size() >= ncsm)
      for (int c = 0; c < ncsm; ++c) richness[c] = ncst[c];
    DataPartitionL(tcst, ncsm, richness.data(), part, w, totals);
    BuildCommunityMatrices<float>(W0_, w.get());

    RangeStates(nch, tcst, csm_Float, chtype, chrange);
    B_ = BuildTraitMatrix();
    PrintTraitMatrixBlock(out.structures, "\nTrait matrix with %d populations by %d traits: \n", csm_Float.get());
    TypeOptions o = SessionTypeOptions();
    o.otuResemblance = 1;  // the Gower similarity whatever reseCSTopt says
    o.distance = false;
    o.clusterAllOtus = true;
    o.keepS = out.structures != nullptr;
    if (code_ == 4 || code_ == 5) o.maxGroups = nCSTGroupsChRankRedundancy;
    types_ = std::make_unique<TypeBuilder<float>>(o, W0_.get(), B_.get());
    if (code_ == 4 || code_ == 5) BuildReference();
  }

  void WriteSettings(std::FILE* fp) override {
    WriteCriterionLines(fp);
    const bool groups = code_ == 2 || code_ == 3;
    if (groups) {
      std::fprintf(fp, "Group dissimilarity computation method: %s\n",
                   OptionText(groupDissMethInfo, groupDissMeth - 1));
      std::fprintf(fp, "Data partition type: %s\n", OptionText(partInfo, part - 1));
    }
    WritePoolingLines(fp);
    std::fprintf(fp, "Gower similarity index modified to count matching absences in binary traits? %s\n",
                 OptionText(YesNotInfo, countDoubleAbsence));
    std::fprintf(fp, "Ranking algorithm: %s\n", OptionText(rankingAlgorithmInfo, rankingAlgorithm - 1));
    std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, fuzzy));
    if (MantelMeasure()) WriteCommunityResemblanceLine(fp);
    if (groups) WriteCommunityGroups(fp);
    WriteTraitLine(fp);
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    types_->Resemblance(subset);
    std::FILE* st = out.structures;
    if (st)
      PrintSimilarityBlock(st,
                           "\nSimilarity matrix between %d populations, based on %d traits (Gower index modified to "
                           "count double absences in binary traits):\n",
                           subset, *types_, false);
    types_->ForEachTypeCount(subset, [&](int g) {
      const double value = Value(g);
      if (out.intermediate) {
        PrintValueWide(out.result, sDigits + 6, sDigits, value);
        std::fprintf(out.result, "\t");
        WriteLabelsLine(out.result, subset);
      }
      if (st) {
        std::fprintf(st, "\nPartition vector of %d populations in %d groups:\n", tcst, g);
        PrintVectorTab(st, tcst, types_->partition(), nullptr);
        std::fprintf(st, "\nDegrees of belonging of %d populations (rows) in %d groups (columns):\n", tcst, g);
        PrintMatrixBlock(st, tcst, g, types_->U());
        std::fprintf(st, "\n");
        std::fprintf(st, "\nPooled performance matrix (%d %s x %d population groups):\n", ncsm, kReleves, g);
        PrintMatrixBlock(st, ncsm, g, types_->X());
        std::fprintf(st, "\n");
        std::fprintf(st, "Resemblance matrix between %s:\n", kReleves);
        PrintResemblanceBlock(st, ncsm, types_->DX());
        std::fprintf(st, "\nTrait ranking criterion:\t");
        PrintValueWide(st, sDigits + 6, sDigits, value);
        std::fprintf(st, "\tTrait subset used:\t");
        WriteLabelsLine(st, subset);
      }
      best.Offer(value, g);
    });
  }

 private:
  double Value(int g) {
    double** DX = types_->DX();
    switch (code_) {
      case 1: {
        if (!MantelMeasure()) return eco_.congruence.Coeff(g, types_->X());
        const double r = eco_.de.Corr(DX);
        return eco_.covariable() ? PartialCorrelation(r, eco_.dc.Corr(DX), eco_.rCE) : r;
      }
      case 2:
      case 3:
        return GroupDissimilarity(DX);
      case 5:
        return reference_ ? CommunityCorr(ncsm, reference_.get(), DX) : 0;
      default:
        return 0;
    }
  }

  // The dissimilarity of the community groups of the current partition by
  // groupDissMeth, over the communities selected for group computations.
  double GroupDissimilarity(double** DX) const {
    if (!groupRel || relSelect.size() < ncsm) return 0;
    switch (groupDissMeth) {
      case 1:
        return AverageDissim(ncsm, DX, groupRel, relSelect);
      case 2:
        return NearNeighDist(ncsm, DX, groupRel, relSelect);
      case 3:
      case 4: {
        double qb = 0, qt = 0;
        BetweenGrSqDissim(ncsm, DX, groupRel, &qb, &qt, relSelect, true);
        if (groupDissMeth == 3) return qb;
        return qt > qb ? qb / (qt - qb) : 1;
      }
      default:
        return 0;
    }
  }

  void WriteCommunityGroups(std::FILE* fp) const {
    std::fprintf(fp, "Communities: \n   ");
    for (int c = 0; c < ncsm; ++c) std::fprintf(fp, "%-5s", reLabel ? reLabel[c] : "");
    std::fprintf(fp, "\nGroup membership: \n   ");
    for (int c = 0; c < ncsm; ++c) {
      const int g = groupRel ? groupRel[c] : 0;
      std::fprintf(fp, "%-4s", (grLabel && g >= 1 && g <= ncsm) ? grLabel[g - 1] : "");
    }
    std::fprintf(fp, "\nCommunities used in computations: \n   ");
    for (int c = 0; c < ncsm; ++c) std::fprintf(fp, "%-4d", relSelect.size() > c ? relSelect[c] : 0);
    std::fprintf(fp, "\n");
  }

  // The community structure of all weighted traits, the reference of the
  // trait-redundancy criteria.
  void BuildReference() {
    std::vector<int> selected(static_cast<std::size_t>(std::max(nch, 0)), 0), traits;
    for (int j = 0; j < nch; ++j)
      if (weight[j] > 0) {
        selected[j] = 1;
        traits.push_back(j);
      }
    if (traits.empty()) return;
    std::vector<int> permutation;
    for (int j : traits) permutation.push_back(j + 1);
    for (int j = 0; j < nch; ++j)
      if (!selected[j]) permutation.push_back(j + 1);
    TraitSubset all;
    all.size = static_cast<int>(traits.size());
    all.permutation = permutation.data();
    all.selected = selected.data();
    all.traits = traits.data();
    types_->Resemblance(all);
    types_->ForEachTypeCount(all, [&](int) {
      reference_ = OwnedMatrix<double>(ncsm, ncsm);
      CopyMatrix(ncsm, ncsm, types_->DX(), reference_.get());
    });
  }

  int code_;
  FixedEcosystem<float, float> eco_;
  OwnedMatrix<float> W0_, B_;
  std::unique_ptr<TypeBuilder<float>> types_;
  OwnedMatrix<double> reference_;
};

// ---------------------------------------------------------------------------
// Criterion 9: r(XE.T).
class DivergenceCriterion final : public RankCriterion {
 public:
  RankMode Mode() const override { return RankMode::kAbsolute; }

  void Prepare(const SearchOutput& out) override {
    eco_.Build(out.structures, "communities", false);
    rCE_ = static_cast<float>(eco_.rCE);
    BuildCommunityMatrices(W0_);
    RangeStates(nch, tcst, csm_Float, chtype, chrange);
    B_ = BuildTraitMatrix();
    PrintTraitMatrixBlock(out.structures, "\nTrait matrix with %d OTUs by %d traits: \n", B_.get());
    T_ = std::make_unique<TraitAverages<double>>(W0_.get(), B_.get());
    TypeOptions o = SessionTypeOptions();
    o.otuResemblance = reseCSTopt == 2 ? 2 : 1;
    o.distance = reseCSTopt != 1;
    o.clusterAllOtus = false;
    o.communityResemblance = MantelMeasure();
    o.keepS = out.structures != nullptr;
    types_ = std::make_unique<TypeBuilder<double>>(o, W0_.get(), B_.get());
    if (out.structures) {
      blocks_.Allocate();
      residuals_ = OwnedMatrix<double>(ncsm, ncsm);
    }
  }

  void WriteSettings(std::FILE* fp) override {
    std::fprintf(fp, "Trait-based approach: %s\n", OptionText(traitBasedOptInfo, traitBasedOpt - 1));
    WriteUnitTotalLines(fp);
    WriteCriterionLines(fp);
    if (WritePoolingLines(fp)) WriteOtuResemblanceLines(fp);
    std::fprintf(fp, "Ranking algorithm: %s\n", OptionText(rankingAlgorithmInfo, rankingAlgorithm - 1));
    WriteTraitLine(fp);
    std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, fuzzy));
    WriteCommunityOptionLine(fp);
  }

  void WriteTopListHeading(std::FILE* fp) override {
    if (opt_ro == 2)
      std::fprintf(fp, "\n\nTrait subsets with maximum partial congruence in a symmetric Procrustes rotation "
                       "r(XE.T):\nTRC\toptimal subset of traits\n");
    else if (opt_ro == 3)
      std::fprintf(fp, "\n\nTrait subsets with maximum partial congruence in RV r(XE.T):\nTRC\toptimal subset of "
                       "traits\n");
    else
      std::fprintf(fp, "\n\nTrait subsets with maximum partial Mantel correlation ro(XE.T):\nTRC\toptimal subset of "
                       "traits\n");
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    std::FILE* st = out.structures;
    // E1 and r(TE), once per subset.
    T_->Distance(subset, 6);
    double** DT = T_->DT();
    const float rTE = static_cast<float>(eco_.de.Corr(DT));
    const float rCT = eco_.covariable() ? static_cast<float>(eco_.dc.Corr(DT)) : 0.0f;
    if (st) T_->PrintBlocks(st, subset, "Resemblance matrix between communities based on selected traits (matrix T):\n");
    // E2.
    types_->Resemblance(subset);
    if (st) {
      PrintSimilarityBlock(st, "\nSimilarity matrix between %d populations, based on %d traits:\n", subset, *types_,
                           true);
    }
    // E3.
    types_->ForEachTypeCount(subset, [&](int g) {
      TraitDivergenceValues v;
      if (MantelMeasure()) {
        double** DX = types_->DX();
        const float rXE = static_cast<float>(eco_.de.Corr(DX));
        const float rXT = static_cast<float>(CommunityCorr(ncsm, DT, DX));
        v = eco_.covariable() ? TraitDivergenceFromCorrelations(rTE, rXE, rXT, rCE_, rCT,
                                                               static_cast<float>(eco_.dc.Corr(DX)))
                              : TraitDivergenceFromCorrelations(rTE, rXE, rXT);
      } else {
        v.rTE = eco_.covariable() ? PartialCorrelation(rTE, rCT, rCE_) : rTE;
        const ControlMatrix control{nch, subset.selected, T_->Normalised()};
        v.value = PartialMatrixCorrelation(ncsm, g, eco_.data.variables, types_->X(), eco_.data.E.get(), opt_ro,
                                           overfitFactorPCARegr, std::span<const ControlMatrix>(&control, 1),
                                           &workspace_);
      }
      if (out.intermediate) WriteIntermediate(out.result, v, subset);
      if (st) WriteTypeBlocks(st, v, g, subset, DT);
      best.Offer(v.value, g);
    });
  }

 private:
  // `lead`, then r(TE), "ro(XE)=", r(XE), "ro(XT)=", r(XT), "ro(XE.T)=" and
  // the criterion, tab-separated.
  static void PrintCorrelations(std::FILE* fp, const char* lead, const TraitDivergenceValues& v) {
    std::fprintf(fp, "%s", lead);
    PrintValueG(fp, v.rTE);
    std::fprintf(fp, "\tro(XE)=\t");
    PrintValueG(fp, v.rXE);
    std::fprintf(fp, "\tro(XT)=\t");
    PrintValueG(fp, v.rXT);
    std::fprintf(fp, "\tro(XE.T)=\t");
    PrintValueG(fp, v.value);
  }

  static void WriteIntermediate(std::FILE* fp, const TraitDivergenceValues& v, const TraitSubset& subset) {
    PrintCorrelations(fp, MantelMeasure() ? "ro(TE)=\t" : "r(TE)=\t", v);
    std::fprintf(fp, "\tTraits:\t");
    WriteLabelsLine(fp, subset);
  }

  void WriteTypeBlocks(std::FILE* st, const TraitDivergenceValues& v, int g, const TraitSubset& subset,
                       double** DT) {
    blocks_.Write(st, *types_, g);
    if (MantelMeasure()) {
      std::fprintf(st, "Resemblance matrix between communities based on composition of types (matrix X):\n");
      PrintResemblanceBlock(st, ncsm, types_->DX());
      PrintCorrelations(st, "\nTrait ranking criterion:\tro(TE)=\t", v);
    } else {
      std::fprintf(st, opt_ro == 2 ? "\nTrait ranking criterion:\tro(XE.T)=\t" : "\nTrait ranking criterion:\tr(XE.T)=\t");
      PrintValueG(st, v.value);
    }
    std::fprintf(st, "\t%d groups\tTraits:\t", g);
    PrintSubsetLabels(st, subset);
    std::fprintf(st, "Group sizes:\t");
    for (int k = 0; k < g; ++k) std::fprintf(st, "%d\t", blocks_.sizes()[k]);
    std::fprintf(st, "\n");
    if (MantelMeasure()) {
      WriteResidualsBlock(st, ncsm, DT, types_->DX(), residuals_.get());
    }
  }

  FixedEcosystem<double, double> eco_;
  OwnedMatrix<double> W0_;
  OwnedMatrix<float> B_;
  std::unique_ptr<TraitAverages<double>> T_;
  std::unique_ptr<TypeBuilder<double>> types_;
  float rCE_ = 0;
  PartialMatrixWorkspace workspace_;
  TypeBlocks blocks_;
  OwnedMatrix<double> residuals_;
};

}  // namespace

void ChRankTCAP() {
  HandleEventInfoWhere("ChRankTCAP");
  ConvergenceCriterion criterion;
  RunTraitSubsetSearch(criterion);
}

void ChRankTDAP_TCAP() {
  HandleEventInfoWhere("ChRankTDAP_TCAP");
  CompositionCriterion criterion;
  RunTraitSubsetSearch(criterion);
}

void ChRankTDAP() {
  HandleEventInfoWhere("ChRankTDAP");
  DivergenceCriterion criterion;
  RunTraitSubsetSearch(criterion);
}
