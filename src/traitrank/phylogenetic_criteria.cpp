#include "traitrank/phylogenetic_criteria.hpp"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "base/console.hpp"
#include "base/option_text.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "functional/community_traits.hpp"
#include "functional/phylogeny_composition.hpp"
#include "functional/phylogeny_resemblance.hpp"
#include "groups/belonging.hpp"
#include "numeric/matrix_algebra.hpp"
#include "resemblance/adjustments.hpp"
#include "resemblance/regression.hpp"
#include "numeric/totals.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rv_procrustes.hpp"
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
  // ro(XE.PT) by the functional analysis' rule for r(XE.TP): 0 where X or E
  // is explained by T, by P or by both.
  v[11] = SecondOrderPartial(rXE, rXT, rTE, rPX, rPE, rPT, true, true);
  v[12] = rPT * rTE;
  v[13] = rPX * rXE;
  v[14] = v[6] * v[3];
  return n;
}

template PhylogeneticSignal<float> PhylogeneticSignalFrom(float, float, float);
template PhylogeneticSignal<double> PhylogeneticSignalFrom(double, double, double);
template NicheValues<float> NicheValuesFrom(float, float, float, float, float, float);
template NicheValues<double> NicheValuesFrom(double, double, double, double, double, double);

namespace {

// The niche values where T or X does not vary (SideVaries): the values of a
// side without variance are NA; a partial on T without variance is the
// correlation it controls (ro(PX.T) = ro(PX), ro(XE.T) = ro(XE), ro(PE.T) =
// ro(PE), ro(XE.PT) = ro(XE.P), roAlphaNiche = roAlphaBetaNiche).
template <class T>
void NicheValuesWithoutVariation(NicheValues<T>& n, bool tVaries, bool xVaries) {
  T* v = n.v;
  const T na = std::numeric_limits<T>::quiet_NaN();
  if (!tVaries) {
    v[3] = v[1], v[6] = v[4], v[9] = v[7], v[11] = v[10], v[14] = v[13];
    v[0] = v[2] = v[5] = v[8] = v[12] = na;
  }
  if (!xVaries)
    for (int i : {1, 2, 3, 4, 6, 10, 11, 13, 14}) v[i] = na;
}

}  // namespace

// Of each niche value (NicheValuesFrom's order): whether it is on T (taken
// over the pairs DT defines) and the variables it partials out, which set
// the observations it needs (MinimumObservations).
struct NicheObservations {
  bool onT;
  int partialled;
};
constexpr NicheObservations kNicheObservations[NicheValues<float>::kCount] = {
    {true, 0},  {false, 0}, {true, 0},  {true, 1},  {false, 0}, {true, 0}, {true, 1}, {false, 0},
    {true, 1},  {true, 1},  {false, 1}, {true, 2},  {true, 0},  {false, 0}, {true, 1}};

// ---- the phylogenetic block -----------------------------------------------------

namespace {

// The number of distinct taxa of the OTUs (0 when the partition is short).
int DistinctTaxa(const RankingContext& ctx) {
  if (ctx.data.nOTU < 1 || std::ssize(ctx.data.phylogeny.taxa) < ctx.data.nOTU) return 0;
  return DistinctLabelCount(ctx.data.nOTU, ctx.data.phylogeny.taxa.data());
}

void PrintPhylogenyBlocks(const RankingContext& ctx, std::FILE* fp) {
  switch (OptionCode(ctx.data.phylogeny.type)) {
    case 1:
      std::fprintf(fp, "\nSimilarity matrix between %d OTUs:\n", ctx.data.nOTU);
      break;
    case 3:
      std::fprintf(fp, "\nDissimilarity matrix between %d OTUs:\n", ctx.data.nOTU);
      break;
    case 2:
      std::fprintf(fp, "\nVariable types in the phylogeny matrix with %d OTUs by %d phylogenetic variables: \n",
                   ctx.data.nOTU, ctx.data.phylogeny.nVariables);
      if (std::ssize(ctx.data.phylogeny.variableTypes) >= ctx.data.phylogeny.nVariables)
        PrintVectorTab(fp, ctx.data.phylogeny.nVariables, ctx.data.phylogeny.variableTypes.data(), nullptr);
      std::fprintf(fp, "\nPhylogeny matrix with %d OTUs by %d phylogenetic variables: \n", ctx.data.nOTU,
                   ctx.data.phylogeny.nVariables);
      if (ctx.data.phylogeny.variables.nRows >= ctx.data.nOTU &&
          ctx.data.phylogeny.variables.nCols >= ctx.data.phylogeny.nVariables)
        PrintMatrixBlock(ctx, fp, ctx.data.nOTU, ctx.data.phylogeny.nVariables, ctx.data.phylogeny.variables.get());
      std::fprintf(fp, "\n");
      std::fprintf(fp, "\nSimilarity matrix (Gower index) between %d OTUs, based on %d phylogenetic variables:\n",
                   ctx.data.nOTU, ctx.data.phylogeny.nVariables);
      break;
    default:
      break;
  }
  if (ctx.data.phylogeny.F.nRows >= ctx.data.nOTU && ctx.data.phylogeny.F.nCols >= ctx.data.nOTU)
    PrintLowerHalfMatrixTab(fp, ctx.data.nOTU, ctx.data.phylogeny.F.get(), ctx.settings.print.digits);
}

}  // namespace

bool PhylogenyUsable(const RankingContext& ctx) {
  if (DistinctTaxa(ctx) < 1) return false;
  if (ctx.settings.fuzzyTaxa &&
      (ctx.data.phylogeny.F.nRows < ctx.data.nOTU || ctx.data.phylogeny.F.nCols < ctx.data.nOTU))
    return false;
  return true;
}

namespace {
PhylogenyCompositionRule RankingCompositionRule(const RankingContext& ctx) {
  PhylogenyCompositionRule rule;
  rule.fuzzy = ctx.settings.fuzzyTaxa;
  rule.dissimilarities = PhylogenyHoldsDissimilarities(ctx.data.phylogeny.type);
  rule.skipMissing = false;
  rule.reseOpt = ctx.settings.communityResemblance;
  return rule;
}
}  // namespace

template <class T>
void PhylogenyStructures<T>::BuildOver(const RankingContext& ctx, T** keptW0, const std::vector<int>& kept) {
  const int m = static_cast<int>(kept.size());
  const auto& F = ctx.data.phylogeny.F;
  const bool withF = F.get() && F.nRows >= ctx.data.nOTU && F.nCols >= ctx.data.nOTU;
  if (withF) {
    if (keptF_.rows() != m) keptF_ = OwnedMatrix<double>(m, std::max(m, 1));
    for (int a = 0; a < m; ++a)
      for (int b = 0; b < m; ++b)
        keptF_[a][b] = F.get()[kept[static_cast<std::size_t>(a)]][kept[static_cast<std::size_t>(b)]];
  }
  keptTaxa_.resize(static_cast<std::size_t>(m));
  for (int a = 0; a < m; ++a)
    keptTaxa_[static_cast<std::size_t>(a)] = ctx.data.phylogeny.taxa[kept[static_cast<std::size_t>(a)]];
  taxa = m > 0 ? DistinctLabelCount(m, keptTaxa_.data()) : 0;
  PhylogenyComposition<T> composition;
  BuildPhylogenyComposition(ctx.data.nComm, m, taxa, keptW0, withF ? keptF_.get() : nullptr, keptTaxa_.data(),
                            RankingCompositionRule(ctx), composition);
  Q = std::move(composition.Q);
  P = std::move(composition.P);
  DP = std::move(composition.DP);
}

template <class T>
void PhylogenyStructures<T>::Build(const RankingContext& ctx, T** W0, std::FILE* structures) {
  const int n = ctx.data.nOTU, c = ctx.data.nComm;
  taxa = DistinctTaxa(ctx);
  PhylogeneticVariableSimilarities(ctx.data.phylogeny, n);
  const PhylogenyCompositionRule rule = RankingCompositionRule(ctx);
  PhylogenyComposition<T> composition;
  BuildPhylogenyComposition(c, n, taxa, W0, ctx.data.phylogeny.F.get(), ctx.data.phylogeny.taxa.data(), rule,
                            composition);
  Q = std::move(composition.Q);
  P = std::move(composition.P);
  DP = std::move(composition.DP);
  if (!structures) return;
  std::FILE* fp = structures;
  PrintPhylogenyBlocks(ctx, fp);
  std::fprintf(fp, "\nPartition vector of %d OTUs in %d taxa:\n", n, taxa);
  PrintVectorTab(fp, n, ctx.data.phylogeny.taxa.data(), nullptr);
  std::fprintf(fp, "\nFuzzy belonging of %d OTUs (rows) in %d taxa (columns) according to their phylogeny:\n", n,
               taxa);
  PrintMatrixBlock(ctx, fp, n, taxa, Q.get());
  std::fprintf(fp, "\n");
  std::fprintf(fp,
               "\nPooled performance matrix P (%d communities x %d taxa) after fuzzy-weighting by the specified "
               "phylogeny:\n",
               c, taxa);
  PrintMatrixBlock(ctx, fp, c, taxa, P.get());
  std::fprintf(fp, "\n");
  std::fprintf(fp,
               "\nResemblance matrix (DP) between communities based on matrix P, the composition of OTUs weighted by "
               "their phylogeny:\n");
  PrintResemblanceBlock(ctx, fp, c, DP.get());
}

template struct PhylogenyStructures<float>;
template struct PhylogenyStructures<double>;

// ---- what both searches share ----------------------------------------------------

namespace {

// The approach, the unit totals of W and the criterion.
void WriteApproachLines(const RankingContext& ctx, std::FILE* fp) {
  std::fprintf(fp, "Trait-based approach: %s\n", OptionText(traitBasedOptInfo, OptionCode(ctx.settings.approach) - 1));
  WriteUnitTotalLines(ctx, fp);
  std::fprintf(fp, "Trait ranking criterion (TRC): %s\n", OptionText(opt_structInfo, ctx.settings.criterion - 1));
}

constexpr const char* kGowerIndex = "Gower index";

// The structures-file blocks of a subset: T and its resemblance, S (and
// with clustering the monothetic groups and Sm).
template <class TT, class TW>
void WriteSubsetBlocks(const RankingContext& ctx, std::FILE* st, const TraitSubset& subset, TraitAverages<TT>& T,
                       const TypeBuilder<TW>& types) {
  T.PrintBlocks(st, subset, "Resemblance matrix between communities based on selected traits (matrix T):\n");
  PrintSimilarityBlock(ctx, st, "\nSimilarity matrix between %d populations, based on %d traits:\n", subset, types,
                       true);
}

// The blocks of g types up to X, then DX.
template <class TW>
void WriteTypeBlocks(const RankingContext& ctx, std::FILE* st, TypeBlocks& blocks, const TypeBuilder<TW>& types,
                     int g) {
  blocks.Write(st, types, g);
  std::fprintf(st, "Resemblance matrix between communities based on composition of types (matrix X):\n");
  PrintResemblanceBlock(ctx, st, ctx.data.nComm, types.DX());
}

// DP and DX less what DT explains, each in the scratch matrix `work`.
void WritePhylogenyResiduals(const RankingContext& ctx, std::FILE* st, double** DT, double** DP, double** DX,
                             double** work, const char* dpHeading) {
  WriteResidualsBlock(ctx, st, ctx.data.nComm, DT, DP, work, dpHeading);
  WriteResidualsBlock(ctx, st, ctx.data.nComm, DT, DX, work,
                      "\nResemblance matrix between communities based on traits (residuals after removing the "
                      "effect of DT):\n");
}

// The phylogenetic side over the OTUs a subset types when it leaves some
// out, as each community's composition: P, DP, its fixed sides and r(PE),
// made again only when those OTUs change.
template <class T>
struct KeptPhylogeny {
  PhylogenyStructures<T> structures;
  FixedCommunityCorr dp;
  ConfigurationFixedSide side;
  double rPE = 0;
  std::vector<int> otus;
  OwnedMatrix<double> masked;  // DP without the pairs of the emptied communities

  // True when the last subset of `types` left some OTU out (and typed one):
  // the side is then over its OTUs, P formed from the types' W0 over them.
  // `side` is fixed with `fixSide`, r(PE) taken against DE when given.
  bool Over(const RankingContext& ctx, const TypeBuilder<T>& types, bool fixSide, double** DE) {
    if (types.otus() == ctx.data.nOTU || types.otus() < 1) return false;
    if (otus != types.KeptOtus() || structures.DP.rows() == 0) {
      otus = types.KeptOtus();
      structures.BuildOver(ctx, types.TypedW0(), otus);
      dp.Fix(ctx.data.nComm, structures.DP.get());
      if (fixSide)
        side.Fix(OptionCode(ctx.settings.correlation), ctx.data.nComm, structures.taxa, structures.P.get());
      if (DE) {
        // A community without a typed OTU has no P: its pairs leave r(PE).
        double** DP = structures.DP.get();
        if (types.EmptiesCommunities()) {
          const int c = ctx.data.nComm;
          if (masked.rows() != c) masked = OwnedMatrix<double>(c, c);
          CopyMatrix(c, c, DP, masked.get());
          types.MarkEmptiedPairs(masked.get());
          DP = masked.get();
        }
        rPE = CommunityCorr(ctx.data.nComm, DP, DE);
      }
    }
    return true;
  }
};

TypeOptions PhylogeneticTypeOptions(const RankingContext& ctx, bool keepS) {
  TypeOptions o = SessionTypeOptions(ctx);
  o.otuResemblance = ctx.settings.otuResemblance == OtuResemblance::kEuclidean ? OtuResemblance::kEuclidean
                                                                            : OtuResemblance::kGower;
  o.distance = ctx.settings.otuResemblance != OtuResemblance::kGower;
  o.clusterAllOtus = false;
  o.communityResemblance = true;
  o.keepS = keepS;
  // X, and P with it, over the OTUs the subset types.
  o.leaveOutUntyped = true;
  o.typedComposition = true;
  return o;
}

// ---------------------------------------------------------------------------
// Criteria 11, 12 and 13: phylogenetic signal, double precision.
class PhylogeneticSignalCriterion final : public RankCriterion {
 public:
  explicit PhylogeneticSignalCriterion(RankingContext& context)
      : RankCriterion(context), code_(context.settings.criterion) {}

  RankMode Mode() const override { return code_ == 12 ? RankMode::kAbsolute : RankMode::kSigned; }
  bool UsesTraitAveragesOnly() const override { return code_ == 13; }
  bool LeavesOutUntypedOtus() const override { return true; }
  // ro(PT) reads no resemblance between OTUs.
  OtuPairGaps UndefinedOtuPairs(const RankingTable::Entry& e) override {
    if (code_ == 13) return {};
    return UndefinedOtuPairsOf(ctx, *types_, PhylogeneticTypeOptions(ctx, false), e);
  }
  const char* IntermediateFileName() const override { return "IntermediateRankResults.txt"; }

  void Prepare(const SearchOutput& out) override {
    BuildCommunityMatrices(ctx, W0_);
    phylogeny_.Build(ctx, W0_.get(), out.structures);
    dp_.Fix(ctx.data.nComm, phylogeny_.DP.get());
    if (!ctx.Mantel())
      side_.Fix(OptionCode(ctx.settings.correlation), ctx.data.nComm, phylogeny_.taxa, phylogeny_.P.get());
    ctx.RefreshRanges();
    B_ = BuildTraitMatrix(ctx);
    PrintTraitMatrixBlock(ctx, out.structures, "\nTrait matrix with %d OTUs by %d traits: \n", B_.get());
    T_ = std::make_unique<TraitAverages<double>>(ctx, W0_.get(), B_.get());
    types_ = std::make_unique<TypeBuilder<double>>(ctx, PhylogeneticTypeOptions(ctx, out.structures != nullptr),
                                                   W0_.get(), B_.get());
    if (out.structures) {
      blocks_.Allocate();
      residuals_ = OwnedMatrix<double>(ctx.data.nComm, ctx.data.nComm);
    }
  }

  void WriteSettings(std::FILE* fp) override {
    WriteApproachLines(ctx, fp);
    std::fprintf(fp, "Correlation measure: %s\n", OptionText(opt_roInfo, OptionCode(ctx.settings.correlation) - 1));
    if (WritePoolingLines(ctx, fp)) WriteOtuResemblanceLines(ctx, fp, kGowerIndex);
    std::fprintf(fp, "Ranking algorithm: %s\n",
                 OptionText(rankingAlgorithmInfo, OptionCode(ctx.settings.algorithm) - 1));
    std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, OptionCode(ctx.settings.fuzzy)));
    WriteCommunityOptionLine(ctx, fp);
    if (UsesTraitAveragesOnly()) WriteTraitsLeftOutOfT(ctx, fp);
  }

  void WriteTopListHeading(std::FILE* fp) override {
    std::fprintf(fp, "\n\nTrait subsets with maximum matrix correlation:\nTRC\toptimal subset of traits\n");
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    std::FILE* st = out.structures;
    T_->Distance(subset, CommunityResemblanceOption::kEuclidean);
    double** DT = T_->DT();
    types_->Resemblance(subset);
    // P over the OTUs the subset types.
    const bool over = kept_.Over(ctx, *types_, !ctx.Mantel(), nullptr);
    const PhylogenyStructures<double>& phylogeny = over ? kept_.structures : phylogeny_;
    FixedCommunityCorr& dp = over ? kept_.dp : dp_;
    ConfigurationFixedSide& side = over ? kept_.side : side_;
    double** DP = phylogeny.DP.get();
    const int taxa = phylogeny.taxa;
    // With RV or Procrustes the communities left without a typed OTU leave
    // every configuration (under Mantel DX holds -999 at their pairs, DT too).
    const bool emptied = types_->EmptiesCommunities();
    const int code = OptionCode(ctx.settings.correlation);
    const double rPT = ctx.Mantel() ? dp.Corr(DT)
                       : emptied    ? congruence_.Coeff(code, types_->KeptOtus(), types_->CommunitiesLeft(), taxa,
                                                        phylogeny.P.get(), ctx.data.nTraits,
                                                        T_->SubsetCoefficients(subset))
                                    : side.Coeff(ctx.data.nTraits, T_->SubsetCoefficients(subset));
    const bool formsT = T_->FormsT(subset);
    const bool tVaries = TraitAveragesVary(*T_, ctx.data.nTraits, subset);
    if (st) WriteSubsetBlocks(ctx, st, subset, *T_, *types_);
    types_->ForEachTypeCount(subset, [&](int g) {
      double** DX = types_->DX();
      PhylogeneticSignal<double> s;
      if (types_->TooFewCommunitiesLeft()) {
        s.rPT = s.rPX = s.rXT = s.rPXT = kNoT;
      } else if (ctx.Mantel()) {
        s = PhylogeneticSignalFrom(rPT, dp.Corr(DX), CommunityCorr(ctx.data.nComm, DT, DX));
        // ro(PT) and ro(XT) are over the pairs DT defines: ro(PX.T) takes
        // ro(PX) over those too (the ro(PX) printed keeps every pair).
        if (T_->UncommonPairs() > 0)
          s.rPXT = PhylogeneticSignalFrom(rPT, dp.Corr(T_->DefinedPairs(DX, 0)), s.rXT).rPXT;
      } else if (emptied) {
        const int m = static_cast<int>(types_->CommunitiesLeft().size()), nT = ctx.data.nTraits;
        double** X = types_->RowsLeft(types_->X(), g, 0);
        double** T = types_->RowsLeft(T_->SubsetCoefficients(subset), nT, 1);
        s.rPT = rPT;
        s.rPX = congruence_.Coeff(code, types_->KeptOtus(), types_->CommunitiesLeft(), taxa, phylogeny.P.get(), g,
                                  types_->X());
        s.rXT = ctx.settings.correlation == CorrelationMeasure::kRV ? RVcoeff(m, g, nT, X, T)
                                                                     : ProcrustesCoeff(m, g, nT, X, T);
        const ControlMatrix control{nT, T_->Selection(subset), types_->RowsLeft(T_->Coefficients(), nT, 4),
                                    types_->RowsLeft(T_->Normalised(), nT, 2)};
        s.rPXT = PartialMatrixCorrelation(m, taxa, g, types_->RowsLeft(phylogeny.P.get(), taxa, 3), X, code,
                                          ctx.settings.overfitFactor, std::span<const ControlMatrix>(&control, 1),
                                          &workspace_);
      } else {
        double** X = types_->X();
        double** T = T_->SubsetCoefficients(subset);
        s.rPT = rPT;
        s.rPX = side.Coeff(g, X);
        s.rXT = ctx.settings.correlation == CorrelationMeasure::kRV
                    ? RVcoeff(ctx.data.nComm, g, ctx.data.nTraits, X, T)
                    : ProcrustesCoeff(ctx.data.nComm, g, ctx.data.nTraits, X, T);
        const ControlMatrix control{ctx.data.nTraits, T_->Selection(subset), T_->Coefficients(), T_->Normalised()};
        s.rPXT = PartialMatrixCorrelation(ctx.data.nComm, taxa, g, phylogeny.P.get(), X,
                                          OptionCode(ctx.settings.correlation), ctx.settings.overfitFactor,
                                          std::span<const ControlMatrix>(&control, 1), &workspace_);
      }
      // A side without variance: its values are NA; T as a control leaves
      // ro(PX) (under Mantel; the partial regression drops it under RV and
      // Procrustes).
      if (!tVaries) {
        if (ctx.Mantel()) s.rPXT = s.rPX;
        s.rPT = s.rXT = kNoT;
      }
      if (!SideVaries(*types_, ctx.data.nComm, g, nullptr, types_->X(), xRows_)) s.rPX = s.rXT = s.rPXT = kNoT;
      // Without T, or under Mantel over fewer than 3 pairs DT defines, the
      // values on T are not computable.
      if (!formsT || (ctx.Mantel() && T_->TooFewPairs())) s.rPT = s.rXT = s.rPXT = kNoT;
      // Each value over fewer observations than it needs.
      const int observations = types_->Observations(ctx.Mantel());
      const int observationsOfT = SubsetObservationsOfT(ctx.Mantel(), *types_, *T_);
      if (!HasMinimumObservations(observations, 0)) s.rPX = kNoT;
      if (!HasMinimumObservations(observationsOfT, 0)) s.rPT = s.rXT = kNoT;
      if (!HasMinimumObservations(observationsOfT, 1)) s.rPXT = kNoT;
      const double value = code_ == 11 ? s.rPX : code_ == 12 ? s.rPXT : s.rPT;
      if (out.intermediate) {
        PrintValues(out.result, "ro(PT)=\t", s);
        std::fprintf(out.result, "\tTraits:\t");
        WriteLabelsLine(ctx, out.result, subset);
      }
      if (st) {
        WriteTypeBlocks(ctx, st, blocks_, *types_, g);
        PrintValues(st, "\nTrait ranking criterion:\tro(PT)=\t", s);
        std::fprintf(st, "\t%d groups\tTraits:\t", g);
        PrintSubsetLabels(ctx, st, subset);
        blocks_.WriteSizesLine(st, g);
        WritePhylogenyResiduals(ctx, st, DT, DP, DX, residuals_.get(),
                                "\nResemblance matrix between communities based lon phylogeny (residuals after "
                                "removing the effect of DT):\n");
      }
      best.Offer(value, g);
    });
  }

 private:
  void PrintValues(std::FILE* fp, const char* lead, const PhylogeneticSignal<double>& s) {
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
  PhylogenyStructures<double> phylogeny_;
  FixedCommunityCorr dp_;
  ConfigurationFixedSide side_;
  KeptPhylogeny<double> kept_;
  CongruenceOverRows congruence_;  // over the communities left when some are emptied
  PartialMatrixWorkspace workspace_;
  std::unique_ptr<TraitAverages<double>> T_;
  std::unique_ptr<TypeBuilder<double>> types_;
  TypeBlocks blocks_{ctx};
  OwnedMatrix<double> residuals_;
  std::vector<double*> xRows_;
};

// ---------------------------------------------------------------------------
// Criteria 14 and 15: niche conservation, double precision.
class NicheConservationCriterion final : public RankCriterion {
 public:
  explicit NicheConservationCriterion(RankingContext& context)
      : RankCriterion(context), code_(context.settings.criterion) {}

  RankMode Mode() const override { return RankMode::kSigned; }
  bool HasIntermediateHeading() const override { return false; }
  bool LeavesOutUntypedOtus() const override { return true; }
  // ro(PT) ro(TE) (criterion 14) reads no resemblance between OTUs.
  OtuPairGaps UndefinedOtuPairs(const RankingTable::Entry& e) override {
    if (code_ == 14) return {};
    return UndefinedOtuPairsOf(ctx, *types_, PhylogeneticTypeOptions(ctx, false), e);
  }

  void Prepare(const SearchOutput& out) override {
    HandleEventInfoWhere("CharRankingAll");
    {
      // No co-variable here: every variable enters DE.
      RankingSettings withoutCovariable = ctx.settings;
      withoutCovariable.covariable = false;
      const RankingContext plain(withoutCovariable, ctx.data);
      eco_.Build(plain, out.structures, kReleves, false);
    }
    BuildCommunityMatrices(ctx, W0_);
    phylogeny_.Build(ctx, W0_.get(), out.structures);
    dp_.Fix(ctx.data.nComm, phylogeny_.DP.get());
    rPE_ = CommunityCorr(ctx.data.nComm, phylogeny_.DP.get(), eco_.data.DE.get());
    ctx.RefreshRanges();
    B_ = BuildTraitMatrix(ctx);
    PrintTraitMatrixBlock(ctx, out.structures, "\nTrait matrix with %d OTUs by %d traits: \n", B_.get());
    T_ = std::make_unique<TraitAverages<double>>(ctx, W0_.get(), B_.get());
    types_ = std::make_unique<TypeBuilder<double>>(ctx, PhylogeneticTypeOptions(ctx, out.structures != nullptr),
                                                   W0_.get(), B_.get());
    blocks_.Allocate();
    residuals_ = OwnedMatrix<double>(ctx.data.nComm, ctx.data.nComm);
    pairs_ =
        std::make_unique<RankingTable>(RankMode::kSigned, std::max(ctx.data.nTraits, 0), 0, kKeptSubsets, -DBL_MAX);
  }

  void BeginReport(std::FILE* fp, const SizeRange& sizes) override {
    summary_ = std::make_unique<SummaryBlock>(ctx, sizes.kMin, sizes.kMax);
    summary_->WritePlaceholder(fp);
  }

  void WriteSettings(std::FILE* fp) override {
    WriteApproachLines(ctx, fp);
    std::fprintf(fp, "Pooling of OTUs: %s\n", OptionText(poolCSToptInfo, OptionCode(ctx.settings.pooling) - 1));
    if (ctx.settings.pooling == OtuPooling::kPolythetic) {
      if (ctx.settings.typeClusteringMethod != ClusteringMethod::kNone)
        std::fprintf(fp, "Clustering method defining types: %s\n",
                     OptionText(clusMethInfo, OptionCode(ctx.settings.typeClusteringMethod)));
      else
        std::fprintf(fp, "Clustering method defining types: none (groups were specified by the user).\n");
      WriteOtuResemblanceLines(ctx, fp, kGowerIndex);
    }
    std::fprintf(fp, "Ranking algorithm: %s\n",
                 OptionText(rankingAlgorithmInfo, OptionCode(ctx.settings.algorithm) - 1));
    bool someZero = false;
    for (int j = 0; j < ctx.data.nTraits; ++j) someZero = someZero || ctx.data.traitWeights[j] == 0;
    if (!someZero) {
      std::fprintf(fp,
                   "All traits were considered in the computation of Gower similarity index between populations.\n");
    } else {
      std::fprintf(fp, "Traits considered in the computation of Gower similarity index between populations:\t");
      for (int j = 0; j < ctx.data.nTraits; ++j)
        if (ctx.data.traitWeights[j] > 0) PrintLabelInRow(fp, ctx.data.traitLabels[j]);
      std::fprintf(fp, "\n");
    }
    std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, OptionCode(ctx.settings.fuzzy)));
    if (ctx.settings.correlation == CorrelationMeasure::kMantel)
      std::fprintf(fp, "Resemblance option between communities: %s\n",
                   OptionText(rese_optInfo, OptionCode(ctx.settings.communityResemblance) - 1));
    if (ctx.settings.printIntermediate)
      std::fprintf(fp, "\n%-*s\tGroups\tTrait subset used:\n", ctx.settings.print.digits + 6, "TRC");
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    std::FILE* st = out.structures;
    T_->Distance(subset, CommunityResemblanceOption::kEuclidean);
    double** DT = T_->DT();
    types_->Resemblance(subset);
    // E and DE over the communities the subset leaves with a typed OTU, and
    // for the values on T and E over those with a value of T (the same side
    // where they are the same communities).
    const std::vector<int>& emptied = types_->EmptiedCommunities();
    const std::vector<int>& withoutT = T_->WithoutT(emptied);
    const FixedEcosystem<double, double>& eco = ecoLeft_.Over(ctx, eco_, emptied);
    const FixedEcosystem<double, double>& ecoT = withoutT == emptied ? eco : ecoLeftT_.Over(ctx, eco_, withoutT);
    // P over the OTUs the subset types.
    const bool over = kept_.Over(ctx, *types_, false, eco.data.DE.get());
    FixedCommunityCorr& dp = over ? kept_.dp : dp_;
    double** DP = over ? kept_.structures.DP.get() : phylogeny_.DP.get();
    const double rPE = over ? kept_.rPE : rPE_;
    // A subset without T, or whose DT defines fewer than 3 pairs: every
    // value built on rPT, rTE or rXT is NaN.
    const bool formsT = T_->FormsT(subset) && !T_->TooFewPairs();
    const bool tVaries = TraitAveragesVary(*T_, ctx.data.nTraits, subset);
    const double rPT = formsT ? dp.Corr(DT) : kNoT;
    const double rTE = formsT ? ecoT.de.Corr(DT) : kNoT;
    // When DT lacks pairs, ro(PT), ro(TE) and ro(XT) are over the pairs it
    // defines, and the partials on T take ro(PX), ro(XE) and ro(PE) over
    // those too (E over the communities with a value of T); the simple
    // values printed keep their own pairs (matrix correlations whatever the
    // measure).
    const bool uncommon = formsT && T_->UncommonPairs() > 0;
    const double rPEt = uncommon ? ecoT.de.Corr(T_->DefinedPairs(DP, 1)) : rPE;
    if (st) WriteSubsetBlocks(ctx, st, subset, *T_, *types_);
    types_->ForEachTypeCount(subset, [&](int g) {
      double** DX = types_->DX();
      const double rXT = formsT ? CommunityCorr(ctx.data.nComm, DT, DX) : kNoT;
      NicheValues<double> v = NicheValuesFrom(rPT, dp.Corr(DX), rXT, eco.de.Corr(DX), rTE, rPE);
      if (uncommon) {
        double** DXt = T_->DefinedPairs(DX, 0);
        const NicheValues<double> t = NicheValuesFrom(rPT, dp.Corr(DXt), rXT, ecoT.de.Corr(DXt), rTE, rPEt);
        for (int i : NicheValues<double>::kPartialsOnT) v.v[i] = t.v[i];
      }
      // The fallback is for a T that is formed: without T every value on T
      // stays NA.
      NicheValuesWithoutVariation(v, tVaries || !formsT,
                                  SideVaries(*types_, ctx.data.nComm, g, nullptr, types_->X(), xRows_));
      // E without spread over the pairs a value reads (the pairs of the
      // communities kept, for a value on T those DT defines): every value
      // on E is NA.
      const bool eVaries = EcosystemVaries(eco), eVariesOnT = EcosystemVariesOnT(ecoT, *T_);
      for (int i = NicheValues<double>::kFirstOnE; i < NicheValues<double>::kCount; ++i)
        if (!(kNicheObservations[i].onT ? eVariesOnT : eVaries)) v.v[i] = kNoT;
      // Fewer than 3 communities left with a typed OTU: nothing to compare.
      if (types_->TooFewCommunitiesLeft())
        for (double& x : v.v) x = kNoT;
      // Each value over fewer pairs than it needs.
      const int observations = types_->Observations(true), observationsOfT = SubsetObservationsOfT(true, *types_, *T_);
      for (int i = 0; i < NicheValues<double>::kCount; ++i) {
        const NicheObservations n = kNicheObservations[i];
        if (!HasMinimumObservations(n.onT ? observationsOfT : observations, n.partialled))
          v.v[i] = kNoT;
      }
      const double value = v.v[code_ == 15 ? NicheValues<double>::kAlphaBetaNiche : NicheValues<double>::kBetaNiche];
      if (out.intermediate) {
        blocks_.CountSizes(g, types_->otus(), types_->partition());
        PrintValues(out.result, v, g);
        WriteLabelsAndSizes(out.result, subset, g);
      }
      if (st) {
        WriteTypeBlocks(ctx, st, blocks_, *types_, g);
        std::fprintf(st, "\nTrait ranking criterion:\t");
        PrintValues(st, v, g);
        WriteLabelsAndSizes(st, subset, g);
        WritePhylogenyResiduals(ctx, st, DT, DP, DX, residuals_.get(),
                                "\nResemblance matrix between communities based on phylogeny (residuals after "
                                "removing the effect of DT):\n");
      }
      best.Offer(value, g);
      pairs_->OfferTopList(subset.size, value, g, subset.permutation);
    });
  }

  void WriteSizeLine(std::FILE* fp, int k, const RankingTable& table) override {
    if (!table.FoundOfSize(k)) {
      WriteSizeWithoutValue(fp, k, table.ValuedOfSize(k));
      return;
    }
    const RankingTable::Entry e = table.BestOfSize(k);
    std::fprintf(fp, "Ranking criterion values, groups and optimal subset with %d traits: \t", k);
    PrintValueWide(fp, ctx.settings.print.digits + 6, ctx.settings.print.digits, e.value);
    std::fprintf(fp, "\t%d groups\t", e.groups);
    PrintEntryLabels(ctx, fp, e);
    WriteOtusLeftOut(ctx, fp, e, UndefinedOtuPairs(e));
    std::fprintf(fp, "\n");
  }

  void WriteFinalTables(std::FILE* fp, const RankingTable& table, const SizeRange&) override {
    std::fprintf(fp, "\n\nTrait subsets and number of types with maximum matrix correlation:\nTRC\tn groups\toptimal "
                     "subset of traits\n");
    WriteList(fp, *pairs_);
    std::fprintf(fp, "\n\nTrait subsets with maximum matrix correlation (only optimal number of types "
                     "presented):\nTRC\tn groups\toptimal subset of traits\n");
    WriteList(fp, table);
  }

  void WriteEnd(std::FILE* fp, const RankingTable& table, const SizeRange&) override {
    WriteElapsedTime(ctx, fp);
    // rewind clears the error indicator: check the report first.
    FlushChecked(fp);
    std::rewind(fp);
    summary_->Write(fp, table);
  }

 private:
  // The filled slots of a top list, best first.
  void WriteList(std::FILE* fp, const RankingTable& list) {
    for (int i = list.keep(); i >= 1; --i) {
      const RankingTable::Entry e = list.TopSlot(i);
      if (e.size <= 0) continue;
      PrintValueWide(fp, ctx.settings.print.digits + 6, ctx.settings.print.digits, e.value);
      std::fprintf(fp, "\t%d groups\t", e.groups);
      PrintEntryLabels(ctx, fp, e);
      WriteOtusLeftOut(ctx, fp, e, UndefinedOtuPairs(e));
      std::fprintf(fp, "\n");
    }
  }

  void PrintValues(std::FILE* fp, const NicheValues<double>& v, int g) {
    static const char* const kNames[NicheValues<double>::kCount] = {
        "ro(PT)=",  "ro(PX)=",   "ro(XT)=",   "ro(PX.T)=",  "ro(XE)=",      "ro(TE)=",
        "ro(XE.T)=", "ro(PE)=",  "ro(TE.P)=", "ro(PE.T)=",  "ro(XE.P)=",    "ro(XE.PT)=",
        "roBetaNiche=", "roAlphaBetaNiche=", "roAlphaNiche="};
    for (int i = 0; i < NicheValues<double>::kCount; ++i) {
      std::fprintf(fp, "%s\t", kNames[i]);
      PrintValueG(fp, v.v[i]);
      std::fprintf(fp, "\t");
    }
    std::fprintf(fp, "%d groups\tTraits:\t", g);
  }

  void WriteLabelsAndSizes(std::FILE* fp, const TraitSubset& subset, int g) {
    PrintSubsetLabels(ctx, fp, subset);
    blocks_.WriteSizesLine(fp, g);
  }

  int code_;
  FixedEcosystem<double, double> eco_;
  EcosystemLeft<double, double> ecoLeft_;
  EcosystemLeft<double, double> ecoLeftT_;  // over the communities with a value of T, where it differs
  // W0 in double, as the functional analysis takes W (for X, T and P
  // alike): a W0 at unit totals in single precision would spread an X of
  // OTUs all alike by the error of each community's total, where it has no
  // spread by the functional analysis' rule (SideVaries).
  OwnedMatrix<double> W0_;
  OwnedMatrix<float> B_;
  PhylogenyStructures<double> phylogeny_;
  FixedCommunityCorr dp_;
  double rPE_ = 0;
  KeptPhylogeny<double> kept_;
  std::unique_ptr<TraitAverages<double>> T_;
  std::unique_ptr<TypeBuilder<double>> types_;
  TypeBlocks blocks_{ctx};
  OwnedMatrix<double> residuals_;
  std::vector<double*> xRows_;
  std::unique_ptr<RankingTable> pairs_;
  std::unique_ptr<SummaryBlock> summary_;
};

}  // namespace

namespace {
// Runs the search of `Criterion` when the session holds a usable phylogeny.
template <class Criterion>
RankingOutcome RunWithPhylogeny(const char* where, const RankingSettings& settings, const CommunityDataView& data) {
  HandleEventInfoWhere(where);
  const CommunitiesWithOtus communities(data);
  RankingContext ctx(settings, communities);
  if (!PhylogenyUsable(ctx)) {
    std::fputs(kNoPhylogenyText, out);
    return RankingOutcome{};
  }
  Criterion criterion(ctx);
  return RunTraitSubsetSearch(criterion);
}
}  // namespace

RankingOutcome ChRankPhylogenyAssembly(const RankingSettings& settings, const CommunityDataView& data) {
  return RunWithPhylogeny<PhylogeneticSignalCriterion>("ChRankPhylogenyAssembly", settings, data);
}

RankingOutcome ChRank_Phylogeny_x_Trait_Assembly(const RankingSettings& settings, const CommunityDataView& data) {
  return RunWithPhylogeny<NicheConservationCriterion>("ChRank_Phylogeny_x_Trait_Assembly", settings, data);
}
