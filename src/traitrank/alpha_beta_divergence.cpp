#include "traitrank/alpha_beta_divergence.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "base/option_text.hpp"
#include "base/progress.hpp"
#include "functional/community_resemblance.hpp"
#include "groups/label_ranks.hpp"
#include "resemblance/beals.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/information.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rao.hpp"
#include "traitrank/evaluation.hpp"
#include "traitrank/search.hpp"

namespace {

struct ModeText {
  int criterion;
  const char* name;       // the value's name in the intermediate line
  const char* mantel;     // top-list phrases by congruence measure
  const char* procrustes;
  const char* rv;
};

// Indexed by mode - 1.
constexpr ModeText kModes[] = {
    {16, "r(RE)", "Mantel correlation ro(RE)", "congruence in a symmetric Procrustes rotation ro(RE)",
     "congruence measured by the RV coefficient r(RE)"},
    {17, "r(XE.TR)", "partial Mantel correlation ro(XE.TR)",
     "partial congruence in a partial Procrustes correlation ro(XE.TR)",
     "partial congruence measured by a partial RV coefficient r(XE.TR)"},
    {24, "r(SE)", "Mantel correlation ro(SE)", "congruence in a symmetric Procrustes rotation ro(SE)",
     "congruence measured by the RV coefficient r(SE)"},
    {18, "r(XZ)", "Mantel correlation ro(XZ)", "congruence in a symmetric Procrustes rotation ro(XZ)",
     "congruence measured by the RV coefficient r(XZ)"},
    {19, "r(TZ)", "Mantel correlation ro(TZ)", "congruence in a symmetric Procrustes rotation ro(TZ)",
     "congruence measured by the RV coefficient r(TZ)"},
    {20, "r(XZ.T)", "partial Mantel correlation ro(XZ.T)", "congruence in a partial Procrustes correlation ro(XZ.T)",
     "partial congruence measured by a partial RV coefficient r(XZ.T)"},
    {21, "r(XY)", "Mantel correlation ro(XY)", "congruence in a symmetric Procrustes rotation ro(XY)",
     "congruence measured by the RV coefficient r(XY)"},
    {22, "r(TY)", "Mantel correlation ro(TY)", "congruence in a symmetric Procrustes rotation ro(TY)",
     "congruence measured by the RV coefficient r(TY)"},
    {23, "r(XY.T)", "partial Mantel correlation ro(XY.T)", "congruence in a partial Procrustes correlation ro(XY.T)",
     "partial congruence measured by a partial RV coefficient r(XY.T)"},
};

bool ValidMode(int mode) { return mode >= 1 && mode <= 9; }

}  // namespace

bool AlphaBetaModeAbsolute(int mode) { return mode == 2 || mode == 6 || mode == 9; }

int AlphaBetaCriterion(int mode) { return ValidMode(mode) ? kModes[mode - 1].criterion : 0; }

const char* AlphaBetaValueName(int mode) { return ValidMode(mode) ? kModes[mode - 1].name : ""; }

std::string AlphaBetaTopListHeading(int mode, int optRo) {
  if (!ValidMode(mode)) return "";
  const ModeText& t = kModes[mode - 1];
  const char* phrase = optRo == 2 ? t.procrustes : optRo == 3 ? t.rv : t.mantel;
  return std::string("\n\nTrait subsets with maximum ") + phrase + ":\nTRC\toptimal subset of traits\n";
}

double AlphaBetaMantelValue(int mode, const AlphaBetaCorrelations& r) {
  constexpr double kNA = std::numeric_limits<double>::quiet_NaN();
  switch (mode) {
    case 1:
      return r.rVaries ? r.rER : kNA;
    case 2:
      if (!r.xVaries) return kNA;
      // r(XE.TR): 0 where X or E is explained by T, by R or by both.
      return SecondOrderPartial(r.rXE, r.rXT, r.rTE, r.rXR, r.rER, r.rTR, r.tVaries, r.rVaries);
    case 3:
      return r.rES;
    case 4:
    case 7:
      return r.xVaries && r.zVaries ? r.rXZ : kNA;
    case 5:
    case 8:
      return r.tVaries && r.zVaries ? r.rTZ : kNA;
    case 6:
    case 9:
      if (!r.xVaries || !r.zVaries) return kNA;
      return ControlledPartial(r.rXZ, r.rXT, r.rTZ, r.tVaries);
    default:
      return 0;
  }
}

void DarkDiversity(int communities, int otus, int columns, double** W0, double** X, const int* column, double* S,
                   double* a, double* b) {
  for (int c = 0; c < communities; ++c) {
    int n = 0;
    for (int i = 0; i < otus; ++i) {
      const int k = column[i];
      if (k < 0 || k >= columns || IsMissing(W0[c][i])) continue;
      a[n] = W0[c][i];
      b[n] = X[c][k];
      ++n;
    }
    S[c] = SumAbsDeviations(n, a, b, false);
  }
}

namespace {

// The plain Mantel correlation (no two-community rule): 0 below 3
// communities, where a single pair has no variance.
double PlainCorr(int n, double** a, double** b) { return n >= 3 ? MatrixCorr(n, a, b) : 0.0; }

// A Beals-smoothed composition over `otus` OTUs (Z: cross products, rows
// normalised; Y: weighted by the conditioning OTU's abundance), its DZ by the
// community resemblance option, and its fixed side for the Mantel measure or
// the congruence.
struct SmoothedSide {
  int otus = 0;
  OwnedMatrix<double> Z, DZ;
  FixedCommunityCorr dz;
  ConfigurationFixedSide side;

  void Build(const RankingContext& ctx, double** W0, int n, bool z) {
    const int c = ctx.data.nComm;
    otus = n;
    if (Z.rows() != c || Z.cols() < std::max(n, 1)) Z = OwnedMatrix<double>(c, std::max(n, 1));
    BealsSmoothing(c, n, W0, W0, Z.get(), ctx.settings.bealsIncludeTarget, z ? 2 : 1, z);
    if (DZ.rows() != c) DZ = OwnedMatrix<double>(c, c);
    NominalReseNonHier(c, n, Z.get(), DZ.get(), ctx.settings.communityResemblance);
    if (ctx.Mantel()) dz.Fix(c, DZ.get());
    else side.Fix(OptionCode(ctx.settings.correlation), c, n, Z.get());
  }
};

// What the workers of criteria 16 to 24 share, built once by the criterion
// the search prepares and read by every worker as const: the ecosystem side,
// W0, the trait matrix, T's and the type builder's prepared parts (the
// partial similarities of every trait among them) and Z or Y over every OTU
// with its DZ. A worker owns only what one subset writes: its T and types,
// R and DR, the Rao dissimilarities of the subset, S of modes 3, Z over the
// OTUs a subset keeps, and under RV or Procrustes the congruences' fixed
// sides (which keep work storage).
struct AlphaBetaPrepared {
  FixedEcosystem<double, double> eco;
  OwnedMatrix<double> W0;
  OwnedMatrix<float> B;
  std::unique_ptr<const TraitAveragesPrepared<double>> T;
  std::unique_ptr<const TypeBuilderPrepared<double>> types;
  SmoothedSide allZ;

  static std::uint64_t Bytes(const RankingContext& ctx, const TypeOptions& options, bool smoothed) {
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
    const std::uint64_t n = static_cast<std::uint64_t>(std::max(ctx.data.nOTU, 0));
    const std::uint64_t t = static_cast<std::uint64_t>(std::max(ctx.data.nTraits, 0));
    return FixedEcosystem<double, double>::Bytes(ctx) + 8 * c * n + 4 * n * t +
           TraitAveragesPrepared<double>::Bytes(ctx) + TypeBuilderPrepared<double>::Bytes(ctx, options) +
           (smoothed ? 8 * c * n + 4 * 8 * c * c : 0);
  }
};

class AlphaBetaSearch final : public RankCriterion {
 public:
  AlphaBetaSearch(RankingContext& context, int mode, const AlphaBetaSearch* primary = nullptr)
      : RankCriterion(context), mode_(mode), primary_(primary) {}

  RankMode Mode() const override { return AlphaBetaModeAbsolute(mode_) ? RankMode::kAbsolute : RankMode::kSigned; }
  std::unique_ptr<RankCriterion> WorkerCopy(RankingContext& c) const override {
    return std::make_unique<AlphaBetaSearch>(c, mode_, this);
  }
  std::uint64_t WorkerBytes() const override {
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
    const std::uint64_t n = static_cast<std::uint64_t>(std::max(ctx.data.nOTU, 0));
    const std::uint64_t v = static_cast<std::uint64_t>(std::max(ctx.data.nEnv, 0));
    const std::uint64_t t = static_cast<std::uint64_t>(std::max(ctx.data.nTraits, 0));
    const bool mantel = ctx.Mantel();
    const TypeOptions o = Options(SearchOutput{});
    // T, with under Mantel X's DX and DR (or DE) over the pairs DT defines,
    // and the types; DR (and S's DS); the Rao dissimilarities (and those
    // over the OTUs kept); Z over the OTUs kept with its DZ; the
    // congruences' sides, and for a partial on T the rows of its sides over
    // the communities with a value of T and the partial regression's
    // workspace; what the mode reads of the ecosystem side.
    const int defined = mantel ? (UsesXT(mode_) ? 1 : 0) + (mode_ == 2 || (Covariable(ctx) && UsesT(mode_)) ? 1 : 0) : 0;
    std::uint64_t bytes = TraitAverages<double>::WorkerBytes(ctx, true, defined) + TypeBuilder<double>::WorkerBytes(ctx, o) +
                          (mode_ == 3 ? 2 : 1) * 8 * c * c + 2 * (8 * n * n + 40 * n) + 24 * n;
    if (mode_ >= 4) bytes += 8 * c * n + 4 * 8 * c * c;
    if (!mantel) {
      bytes += 3 * 8 * c * (v + n + 1);
      if (UsesXT(mode_)) {
        const std::uint64_t g = MostTypes(ctx, o), other = mode_ == 2 ? v : n, controls = mode_ == 2 ? 2 : 1;
        bytes += 8 * c * (g + other + 1) + PartialMatrixWorkspace::Bytes(OptionCode(ctx.settings.correlation), c, g,
                                                                         other, t + controls - 1, controls);
      }
    }
    if (ctx.data.nEnv > 0 && (mode_ <= 3 || Covariable(ctx)))
      bytes += EcosystemLeft<double, double>::Bytes(ctx, EcosystemRead());
    return bytes;
  }
  std::uint64_t SharedBytes() const override {
    return AlphaBetaPrepared::Bytes(ctx, Options(SearchOutput{}), mode_ >= 4);
  }
  bool HasIntermediateHeading() const override { return false; }
  bool SizeLineShowsGroups() const override { return true; }
  // r(TZ) and r(TY).
  bool UsesTraitAveragesOnly() const override { return mode_ == 5 || mode_ == 8; }
  // X, R and S over the OTUs the subset types; T takes only the OTUs with a
  // value of the trait. Z and Y stay over every OTU: they smooth the
  // observed composition and do not depend on the subset.
  bool LeavesOutUntypedOtus() const override { return true; }
  // r(TZ) and r(TY) read no resemblance between OTUs.
  OtuPairGaps UndefinedOtuPairs(const RankingTable::Entry& e) override {
    if (mode_ == 5 || mode_ == 8) return {};
    return UndefinedOtuPairsOf(ctx, *types_, Options(SearchOutput{}), e);
  }

  void Prepare(const SearchOutput& out) override {
    const bool mantel = ctx.Mantel();
    ecoNow_ = nullptr;
    smoothed_ = mode_ >= 4;
    usesTZ_ = mode_ == 5 || mode_ == 6 || mode_ == 8 || mode_ == 9;
    usesXZ_ = mode_ == 4 || mode_ == 6 || mode_ == 7 || mode_ == 9;
    usesXT_ = UsesXT(mode_);
    usesT_ = UsesT(mode_);
    needR_ = mode_ == 1 || mode_ == 2 || out.structures != nullptr;
    // The E copy and DE only where something reads them: modes 1 to 3, and
    // the co-variable's DC (which the E copy carries) in any mode.
    hasE_ = ctx.data.nEnv > 0 && (mode_ <= 3 || Covariable(ctx));
    if (primary_) {
      // A worker: the record its criterion prepared.
      prepared_ = primary_->prepared_;
    } else {
      auto p = std::make_shared<AlphaBetaPrepared>();
      if (hasE_) p->eco.Build(ctx, out.structures, "communities", false);
      BuildCommunityMatrices(ctx, p->W0);
      ctx.RefreshRanges();
      p->B = BuildTraitMatrix(ctx);
      PrintTraitMatrixBlock(ctx, out.structures, "\nTrait matrix with %d OTUs by %d traits: \n", p->B.get());
      p->T = std::make_unique<const TraitAveragesPrepared<double>>(ctx, p->W0.get(), p->B.get());
      if (smoothed_) p->allZ.Build(ctx, p->W0.get(), ctx.data.nOTU, mode_ <= 6);
      p->types = std::make_unique<const TypeBuilderPrepared<double>>(ctx, Options(out), p->W0.get(), p->B.get());
      prepared_ = std::move(p);
    }
    if (hasE_) {
      rEC_ = eco().rCE;
      if (!mantel && (mode_ == 1 || mode_ == 3))
        congruence_.Fix(OptionCode(ctx.settings.correlation), ctx.data.nComm, eco().data.variables,
                        eco().data.E.get());
    }
    T_ = std::make_unique<TraitAverages<double>>(ctx, *prepared_->T);
    if (smoothed_) {
      z_ = &prepared_->allZ;
      if (!mantel)
        allZSide_.Fix(OptionCode(ctx.settings.correlation), ctx.data.nComm, prepared_->allZ.otus,
                      prepared_->allZ.Z.get());
      zSide_ = &allZSide_;
    }
    types_ = std::make_unique<TypeBuilder<double>>(ctx, Options(out), *prepared_->types);
    ecoLeft_.Reads(EcosystemRead());
    const int c = std::max(ctx.data.nComm, 0), n = std::max(ctx.data.nOTU, 0);
    R_ = OwnedVector<double>(c);
    rao_ = RaoPrepared(ctx.data.nOTU);
    Rcol_ = OwnedMatrix<double>(c, 1);
    DR_ = OwnedMatrix<double>(c, c);
    if (mode_ == 3) {
      dark_ = OwnedVector<double>(c);
      darkCol_ = OwnedMatrix<double>(c, 1);
      DS_ = OwnedMatrix<double>(c, c);
      columns_ = OwnedVector<int>(n);
      workA_ = OwnedVector<double>(n);
      workB_ = OwnedVector<double>(n);
    }
    if (out.structures) {
      blocks_.Allocate();
      residuals_ = OwnedMatrix<double>(c, c);
    }
  }

  void WriteSettings(std::FILE* fp) override {
    std::fprintf(fp, "Trait-based approach: %s\n",
                 OptionText(traitBasedOptInfo, OptionCode(ctx.settings.approach) - 1));
    WriteUnitTotalLines(ctx, fp);
    std::fprintf(fp, "Trait ranking criterion (TRC): %s\t%s\n", OptionText(opt_structInfo, ctx.settings.criterion - 1),
                 OptionText(opt_roInfo, OptionCode(ctx.settings.correlation) - 1));
    std::fprintf(fp, "Correlation measure: %s\n", OptionText(opt_roInfo, OptionCode(ctx.settings.correlation) - 1));
    if (Covariable(ctx))
      std::fprintf(fp, "Effect of variable %s removed by partial Mantel correlation.\n",
                   ctx.data.envLabels[ctx.data.nEnv - 1]);
    if (WritePoolingLines(ctx, fp)) WriteOtuResemblanceLines(ctx, fp);
    std::fprintf(fp, "Rao entropy based on traits computed on square root transformed dissimilarities? %s\n",
                 OptionText(YesNotInfo, ctx.settings.sqrtRaoTraits ? 1 : 0));
    std::fprintf(fp, "Ranking algorithm: %s\n",
                 OptionText(rankingAlgorithmInfo, OptionCode(ctx.settings.algorithm) - 1));
    std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, OptionCode(ctx.settings.fuzzy)));
    WriteCommunityOptionLine(ctx, fp);
    if (UsesTraitAveragesOnly()) WriteTraitsLeftOutOfT(ctx, fp);
    if (ctx.settings.printIntermediate)
      std::fprintf(fp, "\n%-*s\tGroups\tTrait subset used:\n", ctx.settings.print.digits + 6, "TRC");
  }

  void WriteTopListHeading(std::FILE* fp) override {
    std::fputs(AlphaBetaTopListHeading(mode_, OptionCode(ctx.settings.correlation)).c_str(), fp);
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    std::FILE* st = out.structures;
    const bool mantel = ctx.Mantel();
    const bool covariable = hasE_ && eco().covariable();
    // E1, E2 and the correlations of T, once per subset: E, DE and C's DC
    // over the communities the subset leaves with a typed OTU, or where the
    // mode reads them for statistics on T alone (r(XE.TR), and C partialled
    // out of r(XT) and r(TZ)) over those with a value of T.
    T_->Distance(subset, CommunityResemblanceOption::kEuclidean);
    double** DT = T_->DT();
    types_->Resemblance(subset);
    if (hasE_) {
      const std::vector<int>& emptied = types_->EmptiedCommunities();
      ecoNow_ = &ecoLeft_.Over(ctx, prepared_->eco, usesT_ ? T_->WithoutT(emptied) : emptied);
    }
    AlphaBetaCorrelations r;
    const bool formsT = T_->FormsT(subset);
    r.tVaries = !usesT_ || TraitAveragesVary(*T_, ctx.data.nTraits, subset);
    double rTC = 0;
    if (mantel && covariable) rTC = eco().dc.Corr(DT);
    // r(CE) over the pairs DT defines, as the partials on T need it (under
    // Mantel alone: RV and Procrustes partial no co-variable out).
    const double rEC = mantel && covariable ? DefinedPairsCE(eco(), *T_, usesT_) : rEC_;
    if (mantel && mode_ == 2 && hasE_) {
      r.rTE = eco().de.Corr(DT);
      if (covariable) r.rTE = PartialCorrelation(r.rTE, rTC, rEC);
    }
    // With RV or Procrustes over the communities with a value of T.
    if (st)
      T_->PrintBlocks(st, subset, "Resemblance matrix between communities based on selected traits (matrix T):\n");
    // Z or Y over the OTUs E2 types, and whether it has a spread.
    if (smoothed_) {
      SmoothOverTypedOtus();
      r.zVaries = SmoothedVaries();
    }
    if (usesTZ_)
      r.rTZ = mantel ? z_->dz.Corr(DT)
                     : TypedCongruence(*T_, OptionCode(ctx.settings.correlation), ctx.data.nTraits,
                                       T_->SubsetCoefficients(subset), *zSide_, z_->otus, z_->Z.get());
    if (st && types_->needsS())
      PrintSimilarityBlock(ctx, st, "\nSimilarity matrix between %d populations, based on %d traits:\n", subset,
                           *types_, true);
    // E3, with R once per subset at its first number of types.
    bool haveR = false;
    types_->ForEachTypeCount(subset, [&](int g) {
      if (mode_ == 3 && !EachOtuItsOwnType(g)) return;
      if (needR_ && !haveR) {
        RaoEquivalents(r, DT);
        // R as the control of r(XE.TR), and X in every statistic on T, over
        // what the statistics on T read.
        r.rVaries = mode_ == 2 ? SideVariesOnT(*types_, *T_, mantel, ctx.data.nComm, 1, nullptr, Rcol_.get(),
                                               sideRows_, paired_)
                               : SideVaries(*types_, ctx.data.nComm, 1, nullptr, Rcol_.get(), sideRows_);
        haveR = true;
      }
      r.xVaries = UsesXT(mode_) ? SideVariesOnT(*types_, *T_, mantel, ctx.data.nComm, g, nullptr, types_->X(),
                                                sideRows_, paired_)
                                : SideVaries(*types_, ctx.data.nComm, g, nullptr, types_->X(), sideRows_);
      // Fewer than 3 communities left with a typed OTU, or fewer
      // observations than the mode's statistic needs: nothing to compare.
      const int observations = usesT_ ? SubsetObservationsOfT(mantel, *types_, *T_) : types_->Observations(mantel);
      const double value = (usesT_ && (!formsT || (mantel && T_->TooFewPairs()))) ||
                                   types_->TooFewCommunitiesLeft() ||
                                   !HasMinimumObservations(observations, Partialled(mantel && covariable))
                               ? kNoT
                               : Value(subset, g, r, rTC, rEC);
      if (out.intermediate) {
        std::fprintf(out.result, "%s=\t", AlphaBetaValueName(mode_));
        PrintValueG(out.result, value);
        std::fprintf(out.result, "\tTraits:\t");
        PrintSubsetLabels(ctx, out.result, subset);
        std::fprintf(out.result, "\n");
      }
      if (st) WriteTypeBlocks(st, g, DT);
      best.Offer(value, g);
    });
  }

 private:
  // The variables the mode's statistic partials out: T and R in r(XE.TR), T
  // in r(XZ.T) and r(XY.T); under Mantel the co-variable too, out of their
  // correlations.
  int Partialled(bool byCovariable) const {
    const int own = mode_ == 2 ? 2 : mode_ == 6 || mode_ == 9 ? 1 : 0;
    return own > 0 && byCovariable ? own + 1 : own;
  }

  // R of every community, DR and the plain correlations of DR with DE and DT.
  // Z or Y over the OTUs the subset types, as each community's composition.
  void SmoothOverTypedOtus() {
    if (types_->otus() == ctx.data.nOTU || types_->otus() < 1) {  // with none typed nothing is evaluated
      z_ = &prepared_->allZ;
      zSide_ = &allZSide_;
      return;
    }
    if (keptZOtus_ != types_->KeptOtus() || keptZ_.Z.rows() == 0) {
      keptZOtus_ = types_->KeptOtus();
      keptZ_.Build(ctx, types_->TypedW0(), types_->otus(), mode_ <= 6);
    }
    z_ = &keptZ_;
    zSide_ = &keptZ_.side;
  }

  // Whether the current Z (or Y) varies beyond rounding over the communities
  // left with a typed OTU (SideVaries) and, under Mantel, DZ's pairs over
  // them: where every OTU occurs in every community Y is 1 in every cell up
  // to rounding, and its statistics are NA, never ranked, in every OTU
  // order.
  bool SmoothedVaries() {
    const int c = ctx.data.nComm;
    if (!SideVaries(*types_, c, z_->otus, nullptr, z_->Z.get(), sideRows_)) return false;
    if (!ctx.Mantel()) return true;
    return types_->EmptiesCommunities() ? KeptPairsVary(c, z_->DZ.get(), types_->EmptiedCommunities())
                                        : z_->dz.FixedHasVariance();
  }

  // S is defined when every typed OTU is its own type: g of them, or (the
  // user's partition over the OTUs kept) as many distinct labels.
  bool EachOtuItsOwnType(int g) const {
    const int typed = types_->otus();
    if (g == typed) return true;
    if (typed == ctx.data.nOTU || types_->clustering()) return false;
    return static_cast<int>(groups_detail::DistinctLabels(typed, types_->partition()).size()) == typed;
  }

  // R over the OTUs the subset types (S and the composition over them).
  void RaoEquivalents(AlphaBetaCorrelations& r, double** DT) {
    const int typed = types_->otus();
    RaoPrepared* rao = &rao_;
    if (typed < ctx.data.nOTU) {
      if (keptRao_.size() != typed) keptRao_ = RaoPrepared(typed);
      rao = &keptRao_;
    }
    rao->Prepare(types_->S(), ctx.settings.otuResemblance != OtuResemblance::kGower, ctx.settings.sqrtRaoTraits);
    double** W = types_->TypedW0();
    for (int c = 0; c < ctx.data.nComm; ++c) {
      R_[c] = 1.0 / (1.0 - rao->Index(W[c]));
      Rcol_[c][0] = R_[c];
    }
    AbsValFunctionMV(ctx.data.nComm, R_.get(), DR_.get());
    // A community without a typed OTU has no Rao entropy.
    types_->MarkEmptiedPairs(DR_.get());
    if (!ctx.Mantel()) return;
    // In r(XE.TR) every correlation is over the pairs DT defines: DR without
    // the others meets DE on them. DE is read through its side, where it
    // stands or a row at a time.
    r.rER = hasE_ ? eco().de.PlainCorr(mode_ == 2 ? T_->DefinedPairs(DR_.get(), 1) : DR_.get()) : 0.0;
    r.rTR = PlainCorr(ctx.data.nComm, DT, DR_.get());
  }

  double Value(const TraitSubset& subset, int g, AlphaBetaCorrelations& r, double rTC, double rEC) {
    double** X = types_->X();
    const bool mantel = ctx.Mantel();
    const bool covariable = hasE_ && eco().covariable();
    // The side compared without variance (R in r(RE), T in r(TZ) and
    // r(TY), X elsewhere but in r(SE), whose S is judged below): NA
    // whatever the measure.
    const bool onT = mode_ == 5 || mode_ == 8;
    if ((mode_ == 1 && !r.rVaries) || (onT && !r.tVaries) || (mode_ != 1 && mode_ != 3 && !onT && !r.xVaries))
      return kNoT;
    // Z or Y without spread: every statistic of modes 4 to 9 is NA.
    if (smoothed_ && !r.zVaries) return kNoT;
    if (mode_ == 1) {
      if (!hasE_) return 0;
      // E without spread over the communities kept: NA (under RV and
      // Procrustes the coefficient is NaN of itself).
      if (mantel) return ecoLeft_.Varies(eco()) ? r.rER : kNoT;
      return types_->EmptiesCommunities() ? CongruenceLeft(eco().data.variables, eco().data.E.get(), 1, Rcol_.get())
                                          : congruence_.Coeff(1, Rcol_.get());
    }
    if (mode_ == 3) {
      // The user's partition over every OTU stays over the search: its
      // columns once. Over the OTUs the subset types: W0 and the partition
      // over them.
      const int typed = types_->otus();
      const bool all = typed == ctx.data.nOTU;
      if (types_->clustering() || !columnsFixed_ || !all) {
        const std::vector<int> distinct = groups_detail::DistinctLabels(typed, types_->partition());
        groups_detail::LabelRanks(typed, types_->partition(), distinct, columns_.get());
        columnsFixed_ = !types_->clustering() && all;
      }
      DarkDiversity(ctx.data.nComm, typed, g, types_->TypedW0(), X, columns_.get(), dark_.get(), workA_.get(),
                    workB_.get());
      for (int c = 0; c < ctx.data.nComm; ++c) darkCol_[c][0] = dark_[c];
      EucliDistMV(ctx.data.nComm, 1, darkCol_.get(), DS_.get());
      types_->MarkEmptiedPairs(DS_.get());
      if (!hasE_) return 0;
      // S the same in every community: r(SE) is NA.
      if (!SideVaries(*types_, ctx.data.nComm, 1, nullptr, darkCol_.get(), sideRows_)) return kNoT;
      if (!mantel)
        return types_->EmptiesCommunities()
                   ? CongruenceLeft(eco().data.variables, eco().data.E.get(), 1, darkCol_.get())
                   : congruence_.Coeff(1, darkCol_.get());
      if (!ecoLeft_.Varies(eco())) return kNoT;
      r.rES = eco().de.PlainCorr(DS_.get());
      return r.rES;
    }
    if (!mantel) {
      switch (mode_) {
        case 2:
          if (!hasE_) return 0;
          return PartialOnT(subset, g, eco().data.variables, eco().data.E.get(), true);
        case 4:
        case 7:
          return types_->EmptiesCommunities() ? CongruenceLeft(z_->otus, z_->Z.get(), g, X) : zSide_->Coeff(g, X);
        case 5:
        case 8:
          return r.rTZ;
        default:
          return PartialOnT(subset, g, z_->otus, z_->Z.get(), false);
      }
    }
    // The correlations of X enter a partial on T over the pairs DT defines.
    double** DX = usesXT_ ? T_->DefinedPairs(types_->DX(), 0) : types_->DX();
    double rXC = 0;
    if (covariable && (mode_ == 2 || usesXT_)) rXC = eco().dc.Corr(DX);
    if (mode_ == 2 && hasE_) {
      if (!ecoLeft_.VariesOnT(eco(), *T_)) return kNoT;
      r.rXE = eco().de.Corr(DX);
      if (covariable) r.rXE = PartialCorrelation(r.rXE, rXC, rEC);
      r.rXR = PlainCorr(ctx.data.nComm, DX, DR_.get());
    }
    if (usesXT_) {
      r.rXT = CommunityCorr(ctx.data.nComm, T_->DT(), DX);
      if (covariable) r.rXT = PartialCorrelation(r.rXT, rXC, rTC);
    }
    if (usesXZ_) r.rXZ = z_->dz.Corr(DX);
    return AlphaBetaMantelValue(mode_, r);
  }

  // The congruence of `moving` with `fixed` over the communities left with a
  // typed OTU.
  double CongruenceLeft(int p, double** fixed, int q, double** moving) {
    return congruenceLeft_.Coeff(OptionCode(ctx.settings.correlation), types_->KeptOtus(), types_->CommunitiesLeft(),
                                 p, fixed, q, moving);
  }

  // The partial congruence of X with `other` (communities x cols) removing T
  // (and R with `withR`), over the communities with a value of T (not
  // computable with fewer than 3).
  double PartialOnT(const TraitSubset& subset, int g, int cols, double** other, bool withR) {
    const bool all = T_->AllTyped();
    const int m = all ? ctx.data.nComm : static_cast<int>(T_->Typed().size());
    if (m < 3) return kNoT;
    const int nT = ctx.data.nTraits;
    double** X = all ? types_->X() : T_->TypedRows(types_->X(), g, 0);
    double** O = all ? other : T_->TypedRows(other, cols, 1);
    double** T = all ? T_->Coefficients() : T_->TypedRows(T_->Coefficients(), nT, 2);
    double** real = all ? T_->Normalised() : T_->TypedRows(T_->Normalised(), nT, 3);
    double** R = Rcol_.get();
    if (!all) {
      if (typedR_.rows() != ctx.data.nComm) typedR_ = OwnedMatrix<double>(ctx.data.nComm, 1);
      for (int k = 0; k < m; ++k) typedR_[k][0] = Rcol_[T_->Typed()[k]][0];
      R = typedR_.get();
    }
    const ControlMatrix controls[] = {ControlMatrix{nT, T_->Selection(subset), T, real},
                                      ControlMatrix{1, nullptr, R}};
    return PartialMatrixCorrelation(m, g, cols, X, O, OptionCode(ctx.settings.correlation), ctx.settings.overfitFactor,
                                    std::span<const ControlMatrix>(controls, withR ? 2 : 1), &workspace_);
  }

  void WriteTypeBlocks(std::FILE* st, int g, double** DT) {
    blocks_.Write(st, *types_, g);
    const bool mantel = ctx.Mantel();
    const bool withDX = mantel && mode_ != 1 && mode_ != 3;
    if (mantel) {
      std::fprintf(st,
                   "\nResemblance matrix DR comparing communities based on their Rao entropy expressed as "
                   "equivalent numbers of OTUs (Kembry 2007): \n");
      PrintResemblanceBlock(ctx, st, ctx.data.nComm, DR_.get());
      std::fprintf(st, "\n");
      if (withDX) {
        std::fprintf(st, "Resemblance matrix between communities based on composition of types (matrix X):\n");
        PrintResemblanceBlock(ctx, st, ctx.data.nComm, types_->DX());
      }
    }
    blocks_.WriteSizesLine(st, g);
    if (withDX) WriteResidualsBlock(ctx, st, ctx.data.nComm, DT, types_->DX(), residuals_.get());
  }

  // The types' options.
  TypeOptions Options(const SearchOutput& out) const {
    TypeOptions o = SessionTypeOptions(ctx);
    o.otuResemblance = ctx.settings.otuResemblance == OtuResemblance::kEuclidean ? OtuResemblance::kEuclidean
                                                                                : OtuResemblance::kGower;
    o.distance = ctx.settings.otuResemblance != OtuResemblance::kGower;
    o.clusterAllOtus = false;
    o.communityResemblance = ctx.Mantel() && mode_ != 1 && mode_ != 3;
    o.keepS = mode_ == 1 || mode_ == 2 || out.structures != nullptr;
    o.leaveOutUntyped = true;
    o.typedComposition = true;
    return o;
  }
  // Whether the mode's statistic reads r(XT) (a partial on T), and T at all
  // (r(TZ), r(TY) or a partial on T).
  static bool UsesXT(int mode) { return mode == 2 || mode == 6 || mode == 9; }
  static bool UsesT(int mode) { return UsesXT(mode) || mode == 5 || mode == 8; }
  // What the mode reads of the ecosystem side over the communities the
  // subset keeps: under RV and Procrustes E alone (a co-variable is
  // partialled out under Mantel only); under Mantel r(RE) and r(XE.TR) its
  // fixed sides and r(CE), correlated with DR, DT and DX, which hold -999
  // at every pair of a community left out; the other modes all of it.
  EcosystemReads EcosystemRead() const {
    if (!ctx.Mantel()) return EcosystemReads::kVariables;
    return mode_ == 1 || mode_ == 2 ? EcosystemReads::kFixedSides : EcosystemReads::kAll;
  }
  // The ecosystem side of the current subset (over the communities it
  // leaves), the shared one before the first.
  const FixedEcosystem<double, double>& eco() const { return ecoNow_ ? *ecoNow_ : prepared_->eco; }

  int mode_;
  const AlphaBetaSearch* primary_;  // whose prepared record a worker's copy reads
  std::shared_ptr<const AlphaBetaPrepared> prepared_;
  bool smoothed_ = false, usesTZ_ = false, usesXZ_ = false, usesXT_ = false, usesT_ = false, needR_ = false,
       hasE_ = false;
  double rEC_ = 0;
  // A worker's own: what one subset writes.
  ConfigurationFixedSide congruence_;  // against E (modes 1 and 3 under RV or Procrustes)
  std::unique_ptr<TraitAverages<double>> T_;
  std::unique_ptr<TypeBuilder<double>> types_;
  // Z or Y over every OTU, and over the OTUs kept by the subsets that leave
  // some out (made again only when those OTUs change); z_ the current one.
  SmoothedSide keptZ_;
  std::vector<int> keptZOtus_;
  const SmoothedSide* z_ = nullptr;
  // The congruence's side of the current Z: allZSide_ over every OTU (fixed
  // from the shared Z), keptZ_'s over the OTUs kept.
  ConfigurationFixedSide allZSide_;
  ConfigurationFixedSide* zSide_ = nullptr;
  OwnedVector<double> R_, dark_, workA_, workB_;
  RaoPrepared rao_;  // the Rao dissimilarities of the current subset
  RaoPrepared keptRao_;  // the same over the OTUs typed, when some are left out
  OwnedMatrix<double> Rcol_, DR_, darkCol_, DS_;
  OwnedMatrix<double> typedR_;  // R over the communities with a value of T
  OwnedVector<int> columns_;
  bool columnsFixed_ = false;
  PartialMatrixWorkspace workspace_;
  TypeBlocks blocks_{ctx};
  OwnedMatrix<double> residuals_;
  std::vector<double*> sideRows_;
  std::vector<char> paired_;  // SideVariesOnT's work list
  CongruenceOverRows congruenceLeft_;  // over the communities left when some are emptied
  EcosystemLeft<double, double> ecoLeft_;
  const FixedEcosystem<double, double>* ecoNow_ = nullptr;
};

}  // namespace

RankingOutcome ChRankAlphaBetaDivergence(const RankingSettings& settings, const CommunityDataView& data, int mode) {
  HandleEventInfoWhere("ChRankAlphaBetaDivergence");
  if (!ValidMode(mode)) return RankingOutcome{};
  const CommunitiesWithOtus communities(data);
  RankingContext ctx(settings, communities);
  AlphaBetaSearch criterion(ctx, mode);
  return RunTraitSubsetSearch(criterion);
}
