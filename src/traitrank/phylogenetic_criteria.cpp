#include "traitrank/phylogenetic_criteria.hpp"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "base/console.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "functional/community_resemblance.hpp"
#include "functional/community_traits.hpp"
#include "functional/phylogeny_resemblance.hpp"
#include "groups/belonging.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/regression.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rv_procrustes.hpp"
#include "session/data_checks.hpp"
#include "session/globals.hpp"
#include "session/options.hpp"
#include "traitrank/evaluation.hpp"
#include "traitrank/search.hpp"
#include "traitrank/summary_block.hpp"

// ---- values -------------------------------------------------------------------

template <class T>
PhylogeneticSignal<T> PhylogeneticSignalFrom(T rPT, T rPX, T rXT) {
  PhylogeneticSignal<T> s;
  s.rPT = rPT;
  s.rPX = rPX;
  s.rXT = rXT;
  s.rPXT = PartialCorrelation(rPX, rXT, rPT);
  return s;
}

template <class T>
NicheValues<T> NicheValuesFrom(T rPT, T rPX, T rXT, T rXE, T rTE, T rPE) {
  NicheValues<T> n;
  T* v = n.v;
  const PhylogeneticSignal<T> s = PhylogeneticSignalFrom(rPT, rPX, rXT);
  v[0] = rPT;
  v[1] = rPX;
  v[2] = rXT;
  v[3] = s.rPXT;
  v[4] = rXE;
  v[5] = rTE;
  v[6] = PartialCorrelation(rXE, rXT, rTE);  // ro(XE.T)
  v[7] = rPE;
  v[8] = PartialCorrelation(rTE, rPT, rPE);   // ro(TE.P)
  v[9] = PartialCorrelation(rPE, rPT, rTE);   // ro(PE.T)
  v[10] = PartialCorrelation(rXE, rPX, rPE);  // ro(XE.P)
  v[11] = PartialCorrelation(v[6], v[3], v[9]);  // ro(XE.PT)
  v[12] = rPT * rTE;
  v[13] = rPX * rXE;
  v[14] = v[6] * v[3];
  return n;
}

template PhylogeneticSignal<float> PhylogeneticSignalFrom(float, float, float);
template PhylogeneticSignal<double> PhylogeneticSignalFrom(double, double, double);
template NicheValues<float> NicheValuesFrom(float, float, float, float, float, float);
template NicheValues<double> NicheValuesFrom(double, double, double, double, double, double);

// ---- the phylogenetic block -----------------------------------------------------

namespace {

// The number of distinct taxa of partition_OTUs_Phyl (0 when it is short).
int DistinctTaxa() {
  if (tcst < 1 || partition_OTUs_Phyl.size() < tcst) return 0;
  std::vector<int> labels(partition_OTUs_Phyl.get(), partition_OTUs_Phyl.get() + tcst);
  std::sort(labels.begin(), labels.end());
  return static_cast<int>(std::unique(labels.begin(), labels.end()) - labels.begin());
}

bool FuzzyTaxa() { return fuzzyPhyl == 1; }

void PrintPhylogenyBlocks(std::FILE* fp) {
  switch (phylogenyMatrixType) {
    case 1:
      std::fprintf(fp, "\nSimilarity matrix between %d OTUs:\n", tcst);
      break;
    case 3:
      std::fprintf(fp, "\nDissimilarity matrix between %d OTUs:\n", tcst);
      break;
    case 2:
      std::fprintf(fp, "\nVariable types in the phylogeny matrix with %d OTUs by %d phylogenetic variables: \n", tcst,
                   nClados);
      if (phylogenyVarType.size() >= nClados) PrintVectorTab(fp, nClados, phylogenyVarType.get(), nullptr);
      std::fprintf(fp, "\nPhylogeny matrix with %d OTUs by %d phylogenetic variables: \n", tcst, nClados);
      if (phylogenyData.rows() >= tcst && phylogenyData.cols() >= nClados)
        PrintMatrixBlock(fp, tcst, nClados, phylogenyData.get());
      std::fprintf(fp, "\n");
      std::fprintf(fp, "\nSimilarity matrix (Gower index) between %d OTUs, based on %d phylogenetic variables:\n",
                   tcst, nClados);
      break;
    default:
      break;
  }
  if (phylogenyRese.rows() >= tcst && phylogenyRese.cols() >= tcst)
    PrintLowerHalfMatrixTab(fp, tcst, phylogenyRese.get(), sDigits);
}

}  // namespace

bool PhylogenyUsable() {
  if (DistinctTaxa() < 1) return false;
  if (FuzzyTaxa() && (phylogenyRese.rows() < tcst || phylogenyRese.cols() < tcst)) return false;
  return true;
}

template <class T>
void PhylogeneticBlock<T>::Build(T** W0, std::FILE* structures) {
  const int n = tcst, c = ncsm;
  taxa = DistinctTaxa();
  OwnedMatrix<double> q(n, std::max(taxa, 1));
  PhylogeneticVariableSimilarities(n);
  if (FuzzyTaxa())
    FuzzyBelonging(n, taxa, phylogenyRese.get(), partition_OTUs_Phyl.get(), q.get(),
                   PhylogenyHoldsDissimilarities(phylogenyMatrixType));
  else
    CrispBelonging(n, taxa, partition_OTUs_Phyl.get(), q.get());
  Q = OwnedMatrix<T>(n, std::max(taxa, 1));
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < taxa; ++k) Q[i][k] = static_cast<T>(q[i][k]);
  P = OwnedMatrix<T>(c, std::max(taxa, 1));
  MatrixProd(c, n, n, taxa, W0, Q.get(), P.get());
  DP = OwnedMatrix<double>(c, c);
  NominalReseNonHier(c, taxa, P.get(), DP.get(), rese_opt);
  if (!structures) return;
  std::FILE* fp = structures;
  PrintPhylogenyBlocks(fp);
  std::fprintf(fp, "\nPartition vector of %d OTUs in %d taxa:\n", n, taxa);
  PrintVectorTab(fp, n, partition_OTUs_Phyl.get(), nullptr);
  std::fprintf(fp, "\nFuzzy belonging of %d OTUs (rows) in %d taxa (columns) according to their phylogeny:\n", n,
               taxa);
  PrintMatrixBlock(fp, n, taxa, Q.get());
  std::fprintf(fp, "\n");
  std::fprintf(fp,
               "\nPooled performance matrix P (%d communities x %d taxa) after fuzzy-weighting by the specified "
               "phylogeny:\n",
               c, taxa);
  PrintMatrixBlock(fp, c, taxa, P.get());
  std::fprintf(fp, "\n");
  std::fprintf(fp,
               "\nResemblance matrix (DP) between communities based on matrix P, the composition of OTUs weighted by "
               "their phylogeny:\n");
  PrintResemblanceBlock(fp, c, DP.get());
}

template struct PhylogeneticBlock<float>;
template struct PhylogeneticBlock<double>;

// ---- what both searches share ----------------------------------------------------

namespace {


void WriteLabelsLine(std::FILE* fp, const TraitSubset& subset) {
  PrintSubsetLabels(fp, subset);
  std::fprintf(fp, "\n");
}

// The approach, the unit totals of W and the criterion.
void WriteApproachLines(std::FILE* fp) {
  std::fprintf(fp, "Trait-based approach: %s\n", OptionText(traitBasedOptInfo, traitBasedOpt - 1));
  WriteUnitTotalLines(fp);
  std::fprintf(fp, "Trait ranking criterion (TRC): %s\n", OptionText(opt_structInfo, opt_struct - 1));
}

constexpr const char* kGowerIndex = "Gower index";

// The structures-file blocks of a subset: T and its resemblance, S (and
// with clustering the monothetic groups and Sm).
template <class TT, class TW>
void WriteSubsetBlocks(std::FILE* st, const TraitSubset& subset, TraitAverages<TT>& T, const TypeBuilder<TW>& types) {
  T.PrintBlocks(st, subset, "Resemblance matrix between communities based on selected traits (matrix T):\n");
  PrintSimilarityBlock(st, "\nSimilarity matrix between %d populations, based on %d traits:\n", subset, types, true);
}

// The blocks of g types up to X, then DX.
template <class TW>
void WriteTypeBlocks(std::FILE* st, TypeBlocks& blocks, const TypeBuilder<TW>& types, int g) {
  blocks.Write(st, types, g);
  std::fprintf(st, "Resemblance matrix between communities based on composition of types (matrix X):\n");
  PrintResemblanceBlock(st, ncsm, types.DX());
}

// DP and DX less what DT explains, each in the scratch matrix `work`.
void WritePhylogenyResiduals(std::FILE* st, double** DT, double** DP, double** DX, double** work,
                             const char* dpHeading) {
  WriteResidualsBlock(st, ncsm, DT, DP, work, dpHeading);
  WriteResidualsBlock(st, ncsm, DT, DX, work,
                      "\nResemblance matrix between communities based on traits (residuals after removing the "
                      "effect of DT):\n");
}

TypeOptions PhylogeneticTypeOptions(bool keepS) {
  TypeOptions o = SessionTypeOptions();
  o.otuResemblance = reseCSTopt == 2 ? 2 : 1;
  o.distance = reseCSTopt != 1;
  o.clusterAllOtus = false;
  o.communityResemblance = true;
  o.keepS = keepS;
  return o;
}

// ---------------------------------------------------------------------------
// Criteria 11, 12 and 13: phylogenetic signal, double precision.
class PhylogeneticSignalCriterion final : public RankCriterion {
 public:
  PhylogeneticSignalCriterion() : code_(opt_struct) {}

  RankMode Mode() const override { return code_ == 12 ? RankMode::kAbsolute : RankMode::kSigned; }
  const char* IntermediateFileName() const override { return "IntermediateRankResults.txt"; }

  void Prepare(const SearchOutput& out) override {
    BuildCommunityMatrices(W0_);
    phylogeny_.Build(W0_.get(), out.structures);
    dp_.Fix(ncsm, phylogeny_.DP.get());
    if (!MantelMeasure()) side_.Fix(opt_ro, ncsm, phylogeny_.taxa, phylogeny_.P.get());
    RangeStates(nch, tcst, csm_Float, chtype, chrange);
    B_ = BuildTraitMatrix();
    PrintTraitMatrixBlock(out.structures, "\nTrait matrix with %d OTUs by %d traits: \n", B_.get());
    T_ = std::make_unique<TraitAverages<double>>(W0_.get(), B_.get());
    types_ = std::make_unique<TypeBuilder<double>>(PhylogeneticTypeOptions(out.structures != nullptr), W0_.get(),
                                                   B_.get());
    if (out.structures) {
      blocks_.Allocate();
      residuals_ = OwnedMatrix<double>(ncsm, ncsm);
    }
  }

  void WriteSettings(std::FILE* fp) override {
    WriteApproachLines(fp);
    std::fprintf(fp, "Correlation measure: %s\n", OptionText(opt_roInfo, opt_ro - 1));
    if (WritePoolingLines(fp)) WriteOtuResemblanceLines(fp, kGowerIndex);
    std::fprintf(fp, "Ranking algorithm: %s\n", OptionText(rankingAlgorithmInfo, rankingAlgorithm - 1));
    std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, fuzzy));
    WriteCommunityOptionLine(fp);
  }

  void WriteTopListHeading(std::FILE* fp) override {
    std::fprintf(fp, "\n\nTrait subsets with maximum matrix correlation:\nTRC\toptimal subset of traits\n");
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    std::FILE* st = out.structures;
    double** DP = phylogeny_.DP.get();
    const int taxa = phylogeny_.taxa;
    T_->Distance(subset, 6);
    double** DT = T_->DT();
    const double rPT = MantelMeasure() ? dp_.Corr(DT) : side_.Coeff(nch, T_->SubsetNormalised(subset));
    types_->Resemblance(subset);
    if (st) WriteSubsetBlocks(st, subset, *T_, *types_);
    types_->ForEachTypeCount(subset, [&](int g) {
      double** DX = types_->DX();
      PhylogeneticSignal<double> s;
      if (MantelMeasure()) {
        s = PhylogeneticSignalFrom(rPT, dp_.Corr(DX), CommunityCorr(ncsm, DT, DX));
      } else {
        double** X = types_->X();
        double** T = T_->SubsetNormalised(subset);
        s.rPT = rPT;
        s.rPX = side_.Coeff(g, X);
        s.rXT = opt_ro == 3 ? RVcoeff(ncsm, g, nch, X, T) : ProcrustesCoeff(ncsm, g, nch, X, T);
        const ControlMatrix control{nch, subset.selected, T_->Normalised()};
        s.rPXT = PartialMatrixCorrelation(ncsm, taxa, g, phylogeny_.P.get(), X, opt_ro, overfitFactorPCARegr,
                                          std::span<const ControlMatrix>(&control, 1), &workspace_);
      }
      const double value = code_ == 11 ? s.rPX : code_ == 12 ? s.rPXT : s.rPT;
      if (out.intermediate) {
        PrintValues(out.result, "ro(PT)=\t", s);
        std::fprintf(out.result, "\tTraits:\t");
        WriteLabelsLine(out.result, subset);
      }
      if (st) {
        WriteTypeBlocks(st, blocks_, *types_, g);
        PrintValues(st, "\nTrait ranking criterion:\tro(PT)=\t", s);
        std::fprintf(st, "\t%d groups\tTraits:\t", g);
        PrintSubsetLabels(st, subset);
        blocks_.WriteSizesLine(st, g);
        WritePhylogenyResiduals(st, DT, DP, DX, residuals_.get(),
                               "\nResemblance matrix between communities based lon phylogeny (residuals after "
                               "removing the effect of DT):\n");
      }
      best.Offer(value, g);
    });
  }

 private:
  static void PrintValues(std::FILE* fp, const char* lead, const PhylogeneticSignal<double>& s) {
    std::fprintf(fp, "%s", lead);
    PrintValueG(fp, s.rPT);
    std::fprintf(fp, "\tro(PX)=\t");
    PrintValueG(fp, s.rPX);
    std::fprintf(fp, "\tro(XT)=\t");
    PrintValueG(fp, s.rXT);
    std::fprintf(fp, "\tro(PX.T)=\t");
    PrintValueG(fp, s.rPXT);
  }

  int code_;
  OwnedMatrix<double> W0_;
  OwnedMatrix<float> B_;
  PhylogeneticBlock<double> phylogeny_;
  FixedCommunityCorr dp_;
  ConfigurationFixedSide side_;
  PartialMatrixWorkspace workspace_;
  std::unique_ptr<TraitAverages<double>> T_;
  std::unique_ptr<TypeBuilder<double>> types_;
  TypeBlocks blocks_;
  OwnedMatrix<double> residuals_;
};

// ---------------------------------------------------------------------------
// Criteria 14 and 15: niche conservation, single precision.
class NicheConservationCriterion final : public RankCriterion {
 public:
  NicheConservationCriterion() : code_(opt_struct) {}

  RankMode Mode() const override { return RankMode::kSigned; }
  bool HasIntermediateHeading() const override { return false; }

  void Prepare(const SearchOutput& out) override {
    HandleEventInfoWhere("CharRankingAll");
    {
      // No co-variable here: every variable enters DE. The option is the
      // session's again however the build ends.
      struct Restore {
        bool saved = optCoVariable;
        ~Restore() { optCoVariable = saved; }
      } restore;
      optCoVariable = false;
      eco_.Build(out.structures, "relev\xC3\xA9s", false);
    }
    BuildCommunityMatrices(W0_);
    phylogeny_.Build(W0_.get(), out.structures);
    dp_.Fix(ncsm, phylogeny_.DP.get());
    rPE_ = static_cast<float>(CommunityCorr(ncsm, phylogeny_.DP.get(), eco_.data.DE.get()));
    RangeStates(nch, tcst, csm_Float, chtype, chrange);
    B_ = BuildTraitMatrix();
    PrintTraitMatrixBlock(out.structures, "\nTrait matrix with %d OTUs by %d traits: \n", B_.get());
    T_ = std::make_unique<TraitAverages<float>>(W0_.get(), B_.get());
    types_ = std::make_unique<TypeBuilder<float>>(PhylogeneticTypeOptions(out.structures != nullptr), W0_.get(),
                                                  B_.get());
    blocks_.Allocate();
    residuals_ = OwnedMatrix<double>(ncsm, ncsm);
    pairs_ = std::make_unique<RankingTable>(RankMode::kSigned, std::max(nch, 0), 0, nKeepTrack, -DBL_MAX);
  }

  void BeginReport(std::FILE* fp, const SizeRange& sizes) override {
    summary_ = std::make_unique<SummaryBlock>(sizes.kMin, sizes.kMax);
    summary_->WritePlaceholder(fp);
  }

  void WriteSettings(std::FILE* fp) override {
    WriteApproachLines(fp);
    std::fprintf(fp, "Pooling of OTUs: %s\n", OptionText(poolCSToptInfo, poolCSTopt - 1));
    if (poolCSTopt == 2) {
      if (clusMethPoolCSTs != 0)
        std::fprintf(fp, "Clustering method defining types: %s\n", OptionText(clusMethInfo, clusMethPoolCSTs));
      else
        std::fprintf(fp, "Clustering method defining types: none (groups were specified by the user).\n");
      WriteOtuResemblanceLines(fp, kGowerIndex);
    }
    std::fprintf(fp, "Ranking algorithm: %s\n", OptionText(rankingAlgorithmInfo, rankingAlgorithm - 1));
    bool someZero = false;
    for (int j = 0; j < nch; ++j) someZero = someZero || weight[j] == 0;
    if (!someZero) {
      std::fprintf(fp, "All traits were considered in the computation of Gower similarity index between populations.\n");
    } else {
      std::fprintf(fp, "Traits considered in the computation of Gower similarity index between populations:\t");
      for (int j = 0; j < nch; ++j)
        if (weight[j] > 0) std::fprintf(fp, "%-3s", chLabel[j]);
      std::fprintf(fp, "\n");
    }
    std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, fuzzy));
    if (opt_ro == 1)
      std::fprintf(fp, "Resemblance option between communities: %s\n", OptionText(rese_optInfo, rese_opt - 1));
    if (printRankIntermedResults == 'y') std::fprintf(fp, "\n%-*s\tGroups\tTrait subset used:\n", sDigits + 6, "TRC");
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    std::FILE* st = out.structures;
    double** DP = phylogeny_.DP.get();
    T_->Distance(subset, 6);
    double** DT = T_->DT();
    const float rPT = static_cast<float>(dp_.Corr(DT));
    const float rTE = static_cast<float>(eco_.de.Corr(DT));
    types_->Resemblance(subset);
    if (st) WriteSubsetBlocks(st, subset, *T_, *types_);
    types_->ForEachTypeCount(subset, [&](int g) {
      double** DX = types_->DX();
      const NicheValues<float> v =
          NicheValuesFrom(rPT, static_cast<float>(dp_.Corr(DX)),
                          static_cast<float>(CommunityCorr(ncsm, DT, DX)), static_cast<float>(eco_.de.Corr(DX)), rTE,
                          rPE_);
      const double value = static_cast<double>(
          v.v[code_ == 15 ? NicheValues<float>::kAlphaBetaNiche : NicheValues<float>::kBetaNiche]);
      if (out.intermediate) {
        blocks_.CountSizes(g, types_->partition());
        PrintValues(out.result, v, g);
        WriteLabelsAndSizes(out.result, subset, g);
      }
      if (st) {
        WriteTypeBlocks(st, blocks_, *types_, g);
        std::fprintf(st, "\nTrait ranking criterion:\t");
        PrintValues(st, v, g);
        WriteLabelsAndSizes(st, subset, g);
        WritePhylogenyResiduals(st, DT, DP, DX, residuals_.get(),
                               "\nResemblance matrix between communities based on phylogeny (residuals after "
                               "removing the effect of DT):\n");
      }
      best.Offer(value, g);
      pairs_->OfferTopList(subset.size, value, g, subset.permutation);
    });
  }

  void WriteSizeLine(std::FILE* fp, int k, const RankingTable& table) override {
    const RankingTable::Entry e = table.BestOfSize(k);
    std::fprintf(fp, "Ranking criterion values, groups and optimal subset with %d traits: \t", k);
    PrintValueWide(fp, sDigits + 6, sDigits, e.value);
    std::fprintf(fp, "\t%d groups\t", e.groups);
    if (table.FoundOfSize(k)) PrintEntryLabels(fp, e);
    std::fprintf(fp, "\n");
  }

  void WriteFinalTables(std::FILE* fp, const RankingTable& table, const SizeRange&) override {
    std::fprintf(fp, "\n\nTrait subsets and number of types with maximum matrix correlation:\nTRC\tn groups\toptimal "
                     "subset of traits\n");
    WriteList(fp, *pairs_, true);
    std::fprintf(fp, "\n\nTrait subsets with maximum matrix correlation (only optimal number of types "
                     "presented):\nTRC\tn groups\toptimal subset of traits\n");
    WriteList(fp, table, false);
  }

  void WriteEnd(std::FILE* fp, const RankingTable& table, const SizeRange&) override {
    WriteElapsedTime(fp);
    // rewind clears the error indicator: check the report first.
    FlushChecked(fp);
    std::rewind(fp);
    summary_->Write(fp, table);
  }

 private:
  static void WriteList(std::FILE* fp, const RankingTable& list, bool filledOnly) {
    for (int i = list.keep(); i >= 1; --i) {
      const RankingTable::Entry e = list.TopSlot(i);
      if (filledOnly && e.size <= 0) continue;
      PrintValueWide(fp, sDigits + 6, sDigits, e.value);
      std::fprintf(fp, "\t%d groups\t", e.groups);
      PrintEntryLabels(fp, e);
      std::fprintf(fp, "\n");
    }
  }

  static void PrintValues(std::FILE* fp, const NicheValues<float>& v, int g) {
    static const char* const kNames[NicheValues<float>::kCount] = {
        "ro(PT)=",  "ro(PX)=",   "ro(XT)=",   "ro(PX.T)=",  "ro(XE)=",      "ro(TE)=",
        "ro(XE.T)=", "ro(PE)=",  "ro(TE.P)=", "ro(PE.T)=",  "ro(XE.P)=",    "ro(XE.PT)=",
        "roBetaNiche=", "roAlphaBetaNiche=", "roAlphaNiche="};
    for (int i = 0; i < NicheValues<float>::kCount; ++i) {
      std::fprintf(fp, "%s\t", kNames[i]);
      PrintValueG(fp, v.v[i]);
      std::fprintf(fp, "\t");
    }
    std::fprintf(fp, "%d groups\tTraits:\t", g);
  }

  void WriteLabelsAndSizes(std::FILE* fp, const TraitSubset& subset, int g) {
    PrintSubsetLabels(fp, subset);
    blocks_.WriteSizesLine(fp, g);
  }

  int code_;
  FixedEcosystem<float, double> eco_;
  OwnedMatrix<float> W0_, B_;
  PhylogeneticBlock<float> phylogeny_;
  FixedCommunityCorr dp_;
  float rPE_ = 0;
  std::unique_ptr<TraitAverages<float>> T_;
  std::unique_ptr<TypeBuilder<float>> types_;
  TypeBlocks blocks_;
  OwnedMatrix<double> residuals_;
  std::unique_ptr<RankingTable> pairs_;
  std::unique_ptr<SummaryBlock> summary_;
};

}  // namespace

namespace {
// Runs the search of `Criterion` when the session holds a usable phylogeny.
template <class Criterion>
void RunWithPhylogeny(const char* where) {
  HandleEventInfoWhere(where);
  if (!PhylogenyUsable()) {
    std::fputs(kNoPhylogenyText, out);
    return;
  }
  Criterion criterion;
  RunTraitSubsetSearch(criterion);
}
}  // namespace

void ChRankPhylogenyAssembly() { RunWithPhylogeny<PhylogeneticSignalCriterion>("ChRankPhylogenyAssembly"); }

void ChRank_Phylogeny_x_Trait_Assembly() {
  RunWithPhylogeny<NicheConservationCriterion>("ChRank_Phylogeny_x_Trait_Assembly");
}
