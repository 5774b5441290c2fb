#include "traitrank/convergence_divergence.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "base/option_text.hpp"
#include "base/progress.hpp"
#include "functional/community_traits.hpp"
#include "functional/ranking_helpers.hpp"
#include "groups/belonging.hpp"
#include "groups/group_dissimilarity.hpp"
#include "groups/sums_of_squares.hpp"
#include "resemblance/regression.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rv_procrustes.hpp"
#include "traitrank/evaluation.hpp"
#include "traitrank/search.hpp"

TraitDivergenceValues TraitDivergenceFromCorrelations(double rTE, double rXE, double rXT) {
  TraitDivergenceValues v;
  v.rTE = rTE;
  v.rXE = rXE;
  v.rXT = rXT;
  v.value = PartialCorrelation(rXE, rXT, rTE);
  return v;
}

TraitDivergenceValues TraitDivergenceFromCorrelations(double rTE, double rXE, double rXT, double rCE, double rCT,
                                                      double rCX) {
  return TraitDivergenceFromCorrelations(PartialCorrelation(rTE, rCT, rCE), PartialCorrelation(rXE, rCX, rCE),
                                         PartialCorrelation(rXT, rCX, rCT));
}

TraitDivergenceValues TraitDivergenceFromResemblances(int n, double** DE, double** DT, double** DX, double** DC) {
  const double rTE = CommunityCorr(n, DE, DT);
  const double rXE = CommunityCorr(n, DE, DX);
  const double rXT = CommunityCorr(n, DT, DX);
  if (!DC) return TraitDivergenceFromCorrelations(rTE, rXE, rXT);
  return TraitDivergenceFromCorrelations(rTE, rXE, rXT, CommunityCorr(n, DC, DE), CommunityCorr(n, DC, DT),
                                         CommunityCorr(n, DC, DX));
}

namespace {

void WriteCovariableLine(const RankingContext& ctx, std::FILE* fp) {
  if (Covariable(ctx))
    std::fprintf(fp, "Effect of variable %s removed by partial Mantel correlation.\n",
                 ctx.data.envLabels[ctx.data.nEnv - 1]);
}

void WriteCriterionLines(const RankingContext& ctx, std::FILE* fp) {
  std::fprintf(fp, "Trait ranking criterion (TRC): %s\n", OptionText(opt_structInfo, ctx.settings.criterion - 1));
  std::fprintf(fp, "Correlation measure: %s\n", OptionText(opt_roInfo, OptionCode(ctx.settings.correlation) - 1));
  WriteCovariableLine(ctx, fp);
}

// ---------------------------------------------------------------------------
// Criterion 10: r(TE).
// What its workers share, built once by the criterion the search prepares
// and read by every worker as const: the ecosystem side (DE, its fixed side,
// the co-variable, the E copy), W0, the trait matrix and T's prepared part.
// A worker owns only what one subset writes: its TraitAverages (the subset's
// T, DT or its rows) and, under RV or Procrustes, the congruence's fixed side
// (which keeps work storage).
struct ConvergencePrepared {
  FixedEcosystem<double, double> eco;
  OwnedMatrix<double> W0;
  OwnedMatrix<float> B;
  std::unique_ptr<const TraitAveragesPrepared<double>> T;

  // The bytes of the record for the context (the ecosystem's matrices
  // between communities with their fixed sides, W0, the trait matrix, T).
  static std::uint64_t Bytes(const RankingContext& ctx) {
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
    const std::uint64_t n = static_cast<std::uint64_t>(std::max(ctx.data.nOTU, 0));
    const std::uint64_t t = static_cast<std::uint64_t>(std::max(ctx.data.nTraits, 0));
    return FixedEcosystem<double, double>::Bytes(ctx) + 8 * c * n + 4 * n * t +
           TraitAveragesPrepared<double>::Bytes(ctx);
  }
};

class ConvergenceCriterion final : public RankCriterion {
 public:
  explicit ConvergenceCriterion(RankingContext& context, const ConvergenceCriterion* primary = nullptr)
      : RankCriterion(context), primary_(primary), emptied_(context) {}
  RankMode Mode() const override { return RankMode::kSigned; }
  bool HasIntermediateHeading() const override { return false; }
  bool UsesTraitAveragesOnly() const override { return true; }
  // T takes only the OTUs with a value of the trait.
  bool LeavesOutUntypedOtus() const override { return true; }
  std::unique_ptr<RankCriterion> WorkerCopy(RankingContext& c) const override {
    return std::make_unique<ConvergenceCriterion>(c, this);
  }
  std::uint64_t WorkerBytes() const override {
    const bool rows = ctx.Mantel() && TraitAverages<double>::FormsRows(ctx, ctx.settings.communityResemblance);
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
    const std::uint64_t v = static_cast<std::uint64_t>(std::max(ctx.data.nEnv, 0));
    const std::uint64_t t = static_cast<std::uint64_t>(std::max(ctx.data.nTraits, 0));
    return TraitAverages<double>::WorkerBytes(ctx, !rows) + EcosystemLeft<double, double>::Bytes(ctx, EcosystemRead()) +
           (ctx.Mantel() ? 0 : 8 * ConfigurationFixedSide::Doubles(OptionCode(ctx.settings.correlation), c, v, t));
  }
  std::uint64_t SharedBytes() const override { return ConvergencePrepared::Bytes(ctx); }

  void Prepare(const SearchOutput& out) override {
    if (primary_) {
      // A worker: the record its criterion prepared.
      prepared_ = primary_->prepared_;
      if (!ctx.Mantel())
        congruence_.Fix(OptionCode(ctx.settings.correlation), ctx.data.nComm, prepared_->eco.data.variables,
                        prepared_->eco.data.E.get());
    } else {
      auto p = std::make_shared<ConvergencePrepared>();
      p->eco.Build(ctx, out.structures, kReleves, false);
      if (!ctx.Mantel())
        congruence_.Fix(OptionCode(ctx.settings.correlation), ctx.data.nComm, p->eco.data.variables,
                        p->eco.data.E.get());
      BuildCommunityMatrices(ctx, p->W0);
      p->B = BuildTraitMatrix(ctx);
      PrintTraitMatrixBlock(ctx, out.structures, "\nTrait matrix with %d populations by %d traits: \n", p->B.get());
      p->T = std::make_unique<const TraitAveragesPrepared<double>>(ctx, p->W0.get(), p->B.get());
      prepared_ = std::move(p);
    }
    T_ = std::make_unique<TraitAverages<double>>(ctx, *prepared_->T);
    ecoLeft_.Reads(EcosystemRead());
  }

  void WriteSettings(std::FILE* fp) override {
    std::fprintf(fp, "\nTrait-based approach: %s\n",
                 OptionText(traitBasedOptInfo, OptionCode(ctx.settings.approach) - 1));
    WriteCriterionLines(ctx, fp);
    std::fprintf(fp, "Ranking algorithm: %s\n",
                 OptionText(rankingAlgorithmInfo, OptionCode(ctx.settings.algorithm) - 1));
    WriteTraitLine(ctx, fp);
    WriteTraitsLeftOutOfT(ctx, fp);
    if (ctx.Mantel()) WriteCommunityResemblanceLine(ctx, fp);
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    // E, DE and C's DC over the communities the subset leaves with an OTU
    // it types (the others have no T).
    const FixedEcosystem<double, double>& eco = ecoLeft_.Over(ctx, prepared_->eco, emptied_.Of(subset));
    double value;
    if (ctx.Mantel() && !out.structures && TraitAverages<double>::FormsRows(ctx, ctx.settings.communityResemblance)) {
      // Many communities: DT is formed a row at a time inside each
      // correlation, never stored, so that a worker holds no matrix between
      // communities of its own.
      T_->Select(subset, ctx.settings.communityResemblance);
      value = T_->CorrDT(eco.de, subset);
      if (eco.covariable())
        value = PartialCorrelation(value, T_->CorrDT(eco.dc, subset),
                                   T_->UncommonPairs() == 0
                                       ? eco.rCE
                                       : T_->CorrDefinedPairs(eco.dc, subset, eco.data.DE.get()));
    } else {
      T_->Distance(subset, ctx.settings.communityResemblance);
      value = ctx.Mantel() ? eco.de.Corr(T_->DT()) : Congruence(subset, eco.data);
      // r(CT) and r(CE) over the pairs DT defines, whatever the measure.
      if (eco.covariable()) value = PartialCorrelation(value, eco.dc.Corr(T_->DT()), DefinedPairsCE(eco, *T_, true));
    }
    // No T, T or (under Mantel) E without variance, or fewer observations
    // than r(TE) needs.
    if (!T_->FormsT(subset) || !TraitAveragesVary(*T_, ctx.data.nTraits, subset) ||
        (ctx.Mantel() && !ecoLeft_.Varies(eco)) ||
        !HasMinimumObservations(T_->ObservationsOfT(ctx.Mantel()), eco.covariable() ? 1 : 0))
      value = kNoT;
    if (out.intermediate) {
      PrintValueG(out.result, value);
      std::fprintf(out.result, "\t");
      WriteLabelsLine(ctx, out.result, subset);
    }
    if (std::FILE* fp = out.structures) {
      T_->PrintBlocks(fp, subset, "Resemblance matrix between communities:\n");
      std::fprintf(fp, ctx.settings.correlation == CorrelationMeasure::kProcrustes
                           ? "\nTrait ranking criterion traceW=\t"
                       : ctx.settings.correlation == CorrelationMeasure::kRV ? "\nTrait ranking criterion RV=\t"
                                                                             : "\nTrait ranking criterion ro(TE)=\t");
      PrintValueWide(fp, ctx.settings.print.digits + 6, ctx.settings.print.digits, value);
      std::fprintf(fp, "\tTrait subset used:\t");
      WriteLabelsLine(ctx, fp, subset);
    }
    best.Offer(value, 0);
  }

 private:
  // RV or Procrustes of T and E, over the communities with a value of T
  // (not computable with fewer than 3).
  double Congruence(const TraitSubset& subset, const EcosystemData<double, double>& data) {
    return TypedCongruence(*T_, OptionCode(ctx.settings.correlation), ctx.data.nTraits, T_->SubsetCoefficients(subset),
                           congruence_, data.variables, data.E.get());
  }

  // Without a co-variable: under RV or Procrustes E alone; under Mantel the
  // fixed side alone, against DT, which holds -999 at every pair of a
  // community the subset empties (it has no T).
  EcosystemReads EcosystemRead() const {
    if (Covariable(ctx)) return EcosystemReads::kAll;
    return ctx.Mantel() ? EcosystemReads::kFixedSides : EcosystemReads::kVariables;
  }

  const ConvergenceCriterion* primary_;  // whose prepared record a worker's copy reads
  std::shared_ptr<const ConvergencePrepared> prepared_;
  // A worker's own: what one subset writes.
  ConfigurationFixedSide congruence_;
  std::unique_ptr<TraitAverages<double>> T_;
  SubsetEmptiedCommunities emptied_;
  EcosystemLeft<double, double> ecoLeft_;
};

// ---------------------------------------------------------------------------
// Criterion 1: r(XE); and the group criteria 2 to 8.
// What its workers share, built once by the criterion the search prepares
// and read by every worker as const: the ecosystem side, W0 after the data
// partition, the trait matrix, the type builder's prepared part (the partial
// similarities of every trait among it) and the reference structure of
// criteria 4 and 5. A worker owns only what one subset writes: its type
// builder (S, the partition, U, X, DX) and, under RV or Procrustes, the
// congruence's fixed side (which keeps work storage). W0 is in double, as
// the functional analysis takes W: X = W0 U of OTUs all alike is then the
// same in every community up to the rounding of double (W at unit totals),
// and has no spread by the functional analysis' rule (SideVaries), where a
// W0 at unit totals in single precision would spread it by the error of
// each community's total.
struct CompositionPrepared {
  FixedEcosystem<double, double> eco;
  OwnedMatrix<double> W0;
  OwnedMatrix<float> B;
  std::unique_ptr<const TypeBuilderPrepared<double>> types;
  OwnedMatrix<double> reference;

  static std::uint64_t Bytes(const RankingContext& ctx, const TypeOptions& options) {
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
    const std::uint64_t n = static_cast<std::uint64_t>(std::max(ctx.data.nOTU, 0));
    const std::uint64_t t = static_cast<std::uint64_t>(std::max(ctx.data.nTraits, 0));
    return FixedEcosystem<double, double>::Bytes(ctx) + 8 * c * n + 4 * n * t +
           TypeBuilderPrepared<double>::Bytes(ctx, options) + 8 * c * c;
  }
};

class CompositionCriterion final : public RankCriterion {
 public:
  explicit CompositionCriterion(RankingContext& context, const CompositionCriterion* primary = nullptr)
      : RankCriterion(context), code_(context.settings.criterion), primary_(primary) {}

  RankMode Mode() const override { return code_ == 2 ? RankMode::kMinimised : RankMode::kSigned; }
  bool LeavesOutUntypedOtus() const override { return true; }
  OtuPairGaps UndefinedOtuPairs(const RankingTable::Entry& e) override {
    return UndefinedOtuPairsOf(ctx, *types_, Options(SearchOutput{}), e);
  }
  std::unique_ptr<RankCriterion> WorkerCopy(RankingContext& c) const override {
    return std::make_unique<CompositionCriterion>(c, this);
  }
  std::uint64_t WorkerBytes() const override {
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
    const std::uint64_t v = static_cast<std::uint64_t>(std::max(ctx.data.nEnv, 0));
    // Under RV or Procrustes the congruence's side of E, compared with X.
    const TypeOptions o = Options(SearchOutput{});
    const std::uint64_t g = MostTypes(ctx, o);
    return TypeBuilder<double>::WorkerBytes(ctx, o) + (code_ == 1 ? EcosystemLeft<double, double>::Bytes(ctx, EcosystemRead()) : 0) +
           (ctx.Mantel() ? 0 : 8 * ConfigurationFixedSide::Doubles(OptionCode(ctx.settings.correlation), c, v, g));
  }
  std::uint64_t SharedBytes() const override {
    return CompositionPrepared::Bytes(ctx, Options(SearchOutput{}));
  }

  void Prepare(const SearchOutput& out) override {
    if (primary_) {
      // A worker: the record its criterion prepared.
      prepared_ = primary_->prepared_;
    } else {
      auto p = std::make_shared<CompositionPrepared>();
      if (code_ == 1) p->eco.Build(ctx, out.structures, kReleves, false);
      // The community data pass through the data partition first: where it
      // changes them, W0 is formed from a copy so partitioned (released at
      // once), else from the data themselves, so that W0 is the only copy
      // the preparation holds.
      const int part = OptionCode(ctx.settings.partition);
      if (DataPartitionChangesData(part)) {
        OwnedMatrix<float> w(ctx.data.nOTU, ctx.data.nComm), totals(ctx.data.nComm, 1);
        std::vector<int> richness(static_cast<std::size_t>(std::max(ctx.data.nComm, 0)), 0);
        for (int i = 0; i < ctx.data.nOTU; ++i)
          for (int c = 0; c < ctx.data.nComm; ++c) {
            w[i][c] = ctx.data.W[i][c];
            if (w[i][c] > 0) ++richness[c];
          }
        if (std::ssize(ctx.data.richness) >= ctx.data.nComm)
          for (int c = 0; c < ctx.data.nComm; ++c) richness[c] = ctx.data.richness[c];
        DataPartitionL(ctx.data.nOTU, ctx.data.nComm, richness.data(), part, w, totals);
        BuildCommunityMatrices<double>(ctx, p->W0, w.get());
      } else {
        BuildCommunityMatrices<double>(ctx, p->W0);
      }

      ctx.RefreshRanges();
      p->B = BuildTraitMatrix(ctx);
      PrintTraitMatrixBlock(ctx, out.structures, "\nTrait matrix with %d populations by %d traits: \n", ctx.data.B);
      p->types = std::make_unique<const TypeBuilderPrepared<double>>(ctx, Options(out), p->W0.get(), p->B.get());
      prepared_ = p;
      types_ = std::make_unique<TypeBuilder<double>>(ctx, Options(out), *prepared_->types);
      if (code_ == 4 || code_ == 5) BuildReference(p->reference);
    }
    if (code_ == 1 && !ctx.Mantel())
      congruence_.Fix(OptionCode(ctx.settings.correlation), ctx.data.nComm, prepared_->eco.data.variables,
                      prepared_->eco.data.E.get());
    if (!types_) types_ = std::make_unique<TypeBuilder<double>>(ctx, Options(out), *prepared_->types);
    ecoLeft_.Reads(EcosystemRead());
  }

  void WriteSettings(std::FILE* fp) override {
    WriteCriterionLines(ctx, fp);
    const bool groups = code_ == 2 || code_ == 3;
    if (groups) {
      std::fprintf(fp, "Group dissimilarity computation method: %s\n",
                   OptionText(groupDissMethInfo, OptionCode(ctx.settings.groupDissimilarity) - 1));
      std::fprintf(fp, "Data partition type: %s\n", OptionText(partInfo, OptionCode(ctx.settings.partition) - 1));
    }
    WritePoolingLines(ctx, fp);
    std::fprintf(fp, "Gower similarity index modified to count matching absences in binary traits? %s\n",
                 OptionText(YesNotInfo, ctx.settings.doubleAbsence));
    std::fprintf(fp, "Ranking algorithm: %s\n",
                 OptionText(rankingAlgorithmInfo, OptionCode(ctx.settings.algorithm) - 1));
    std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, OptionCode(ctx.settings.fuzzy)));
    if (ctx.Mantel()) WriteCommunityResemblanceLine(ctx, fp);
    if (groups) WriteCommunityGroups(fp);
    WriteTraitLine(ctx, fp);
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    types_->Resemblance(subset);
    std::FILE* st = out.structures;
    if (st)
      PrintSimilarityBlock(ctx, st,
                           "\nSimilarity matrix between %d populations, based on %d traits (Gower index modified to "
                           "count double absences in binary traits):\n",
                           subset, *types_, false);
    types_->ForEachTypeCount(subset, [&](int g) {
      const double value = Value(g);
      if (out.intermediate) {
        PrintValueWide(out.result, ctx.settings.print.digits + 6, ctx.settings.print.digits, value);
        std::fprintf(out.result, "\t");
        WriteLabelsLine(ctx, out.result, subset);
      }
      if (st) {
        const int n = types_->otus();
        std::fprintf(st, "\nPartition vector of %d populations in %d groups:\n", n, g);
        PrintVectorTab(st, n, types_->partition(), nullptr);
        std::fprintf(st, "\nDegrees of belonging of %d populations (rows) in %d groups (columns):\n", n, g);
        PrintMatrixBlock(ctx, st, n, g, types_->U());
        std::fprintf(st, "\n");
        std::fprintf(st, "\nPooled performance matrix (%d %s x %d population groups):\n", ctx.data.nComm, kReleves, g);
        PrintMatrixBlock(ctx, st, ctx.data.nComm, g, types_->X());
        std::fprintf(st, "\n");
        std::fprintf(st, "Resemblance matrix between %s:\n", kReleves);
        PrintResemblanceBlock(ctx, st, ctx.data.nComm, types_->DX());
        std::fprintf(st, "\nTrait ranking criterion:\t");
        PrintValueWide(st, ctx.settings.print.digits + 6, ctx.settings.print.digits, value);
        std::fprintf(st, "\tTrait subset used:\t");
        WriteLabelsLine(ctx, st, subset);
      }
      best.Offer(value, g);
    });
  }

 private:
  double Value(int g) {
    double** DX = types_->DX();
    // The communities left without a typed OTU are left out (DX holds -999
    // at their pairs): with fewer than 3 left nothing is computable.
    const bool emptied = types_->EmptiesCommunities();
    if (types_->TooFewCommunitiesLeft() && (code_ == 1 || code_ == 5)) return kNoT;
    // A correlation over fewer observations than it needs.
    const int partialled = code_ == 1 && ctx.Mantel() && prepared_->eco.covariable() ? 1 : 0;
    if ((code_ == 1 || code_ == 5) && !HasMinimumObservations(types_->Observations(ctx.Mantel()), partialled))
      return kNoT;
    switch (code_) {
      case 1: {
        // X without variance: r(XE) is NA.
        if (!SideVaries(*types_, ctx.data.nComm, g, nullptr, types_->X(), xRows_)) return kNoT;
        // E, DE and C's DC over the communities left.
        const FixedEcosystem<double, double>& eco = ecoLeft_.Over(ctx, prepared_->eco, *types_);
        if (!ctx.Mantel()) {
          if (!emptied) return congruence_.Coeff(g, types_->X());
          return congruenceLeft_.Coeff(OptionCode(ctx.settings.correlation), types_->KeptOtus(),
                                       types_->CommunitiesLeft(), eco.data.variables, eco.data.E.get(), g,
                                       types_->X());
        }
        if (!ecoLeft_.Varies(eco)) return kNoT;
        const double r = eco.de.Corr(DX);
        if (!eco.covariable()) return r;
        return PartialCorrelation(r, eco.dc.Corr(DX), eco.rCE);
      }
      case 2:
      case 3:
        return GroupDissimilarity(DX);
      case 5:
        return prepared_->reference ? CommunityCorr(ctx.data.nComm, prepared_->reference.get(), DX) : 0;
      default:
        return 0;
    }
  }

  // The dissimilarity of the community groups of the current partition by
  // groupDissMeth, over the communities selected for group computations.
  // The emptied communities are not selected.
  double GroupDissimilarity(double** DX) {
    if (!ctx.data.communityGroups || std::ssize(ctx.data.communitySelected) < ctx.data.nComm) return 0;
    const int* selected = ctx.data.communitySelected.data();
    if (types_->EmptiesCommunities()) {
      selected_.assign(selected, selected + ctx.data.nComm);
      for (int c : types_->EmptiedCommunities()) selected_[static_cast<std::size_t>(c)] = 0;
      selected = selected_.data();
    }
    return ::GroupDissimilarity(ctx.data.nComm, DX, ctx.data.communityGroups, selected,
                                ctx.settings.groupDissimilarity);
  }

  void WriteCommunityGroups(std::FILE* fp) const {
    std::fprintf(fp, "Communities: \n   ");
    for (int c = 0; c < ctx.data.nComm; ++c)
      std::fprintf(fp, "%-5s", ctx.data.communityLabels ? ctx.data.communityLabels[c] : "");
    std::fprintf(fp, "\nGroup membership: \n   ");
    for (int c = 0; c < ctx.data.nComm; ++c) {
      const int g = ctx.data.communityGroups ? ctx.data.communityGroups[c] : 0;
      std::fprintf(fp, "%-4s",
                   (ctx.data.groupLabels && g >= 1 && g <= ctx.data.nComm) ? ctx.data.groupLabels[g - 1] : "");
    }
    std::fprintf(fp, "\nCommunities used in computations: \n   ");
    for (int c = 0; c < ctx.data.nComm; ++c)
      std::fprintf(fp, "%-4d", std::ssize(ctx.data.communitySelected) > c ? ctx.data.communitySelected[c] : 0);
    std::fprintf(fp, "\n");
  }

  // The types' options: Gower whatever reseCSTopt says, the dendrogram over
  // every OTU, S kept for a structures file.
  TypeOptions Options(const SearchOutput& out) const {
    TypeOptions o = SessionTypeOptions(ctx);
    o.otuResemblance = OtuResemblance::kGower;
    o.distance = false;
    o.clusterAllOtus = true;
    o.keepS = out.structures != nullptr;
    o.leaveOutUntyped = true;
    if (code_ == 4 || code_ == 5) o.maxGroups = ctx.settings.redundancyTypes;
    return o;
  }

  // The community structure of all weighted traits, the reference of the
  // trait-redundancy criteria.
  void BuildReference(OwnedMatrix<double>& reference_) {
    std::vector<int> selected(static_cast<std::size_t>(std::max(ctx.data.nTraits, 0)), 0), traits;
    for (int j = 0; j < ctx.data.nTraits; ++j)
      if (ctx.data.traitWeights[j] > 0) {
        selected[j] = 1;
        traits.push_back(j);
      }
    if (traits.empty()) return;
    std::vector<int> permutation;
    for (int j : traits) permutation.push_back(j + 1);
    for (int j = 0; j < ctx.data.nTraits; ++j)
      if (!selected[j]) permutation.push_back(j + 1);
    TraitSubset all;
    all.size = static_cast<int>(traits.size());
    all.permutation = permutation.data();
    all.selected = selected.data();
    all.traits = traits.data();
    types_->Resemblance(all);
    types_->ForEachTypeCount(all, [&](int) {
      reference_ = OwnedMatrix<double>(ctx.data.nComm, ctx.data.nComm);
      CopyMatrix(ctx.data.nComm, ctx.data.nComm, types_->DX(), reference_.get());
    });
  }

  // Under RV or Procrustes r(XE) reads E alone, a co-variable or not; under
  // Mantel the fixed sides and r(CE), against DX, which holds -999 at every
  // pair of an emptied community.
  EcosystemReads EcosystemRead() const {
    return ctx.Mantel() ? EcosystemReads::kFixedSides : EcosystemReads::kVariables;
  }

  int code_;
  const CompositionCriterion* primary_;  // whose prepared record a worker's copy reads
  std::shared_ptr<const CompositionPrepared> prepared_;
  // A worker's own: what one subset writes.
  ConfigurationFixedSide congruence_;
  std::unique_ptr<TypeBuilder<double>> types_;
  // Over the communities left when some are emptied.
  CongruenceOverRows congruenceLeft_;
  EcosystemLeft<double, double> ecoLeft_;
  std::vector<int> selected_;
  std::vector<double*> xRows_;
};

// ---------------------------------------------------------------------------
// Criterion 9: r(XE.T).
// What its workers share, built once by the criterion the search prepares
// and read by every worker as const: the ecosystem side, W0, the trait
// matrix, T's and the type builder's prepared parts. A worker owns only what
// one subset writes: its T (DT), its types and the partial regression's
// workspace.
struct DivergencePrepared {
  FixedEcosystem<double, double> eco;
  OwnedMatrix<double> W0;
  OwnedMatrix<float> B;
  std::unique_ptr<const TraitAveragesPrepared<double>> T;
  std::unique_ptr<const TypeBuilderPrepared<double>> types;

  static std::uint64_t Bytes(const RankingContext& ctx, const TypeOptions& options) {
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
    const std::uint64_t n = static_cast<std::uint64_t>(std::max(ctx.data.nOTU, 0));
    const std::uint64_t t = static_cast<std::uint64_t>(std::max(ctx.data.nTraits, 0));
    return FixedEcosystem<double, double>::Bytes(ctx) + 8 * c * n + 4 * n * t +
           TraitAveragesPrepared<double>::Bytes(ctx) + TypeBuilderPrepared<double>::Bytes(ctx, options);
  }
};

class DivergenceCriterion final : public RankCriterion {
 public:
  explicit DivergenceCriterion(RankingContext& context, const DivergenceCriterion* primary = nullptr)
      : RankCriterion(context), primary_(primary) {}
  RankMode Mode() const override { return RankMode::kAbsolute; }
  bool LeavesOutUntypedOtus() const override { return true; }
  OtuPairGaps UndefinedOtuPairs(const RankingTable::Entry& e) override {
    return UndefinedOtuPairsOf(ctx, *types_, Options(SearchOutput{}), e);
  }
  std::unique_ptr<RankCriterion> WorkerCopy(RankingContext& c) const override {
    return std::make_unique<DivergenceCriterion>(c, this);
  }
  std::uint64_t WorkerBytes() const override {
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
    const std::uint64_t t = static_cast<std::uint64_t>(std::max(ctx.data.nTraits, 0));
    const std::uint64_t v = static_cast<std::uint64_t>(std::max(ctx.data.nEnv, 0));
    const TypeOptions o = Options(SearchOutput{});
    // T (under Mantel DX over the pairs DT defines, and with a co-variable
    // DE over them too), the types, what the statistics read of the
    // ecosystem side, and under RV or Procrustes X over the communities with
    // a value of T and the partial regression's workspace.
    const std::uint64_t bytes = TraitAverages<double>::WorkerBytes(ctx, true, ctx.Mantel() ? 1 + Covariable(ctx) : 0) +
                                TypeBuilder<double>::WorkerBytes(ctx, o) +
                                EcosystemLeft<double, double>::Bytes(ctx, EcosystemRead(ctx.Mantel()));
    if (ctx.Mantel()) return bytes;
    const std::uint64_t g = MostTypes(ctx, o);
    return bytes + 8 * c * g + PartialMatrixWorkspace::Bytes(OptionCode(ctx.settings.correlation), c, g, v, t, 1);
  }
  std::uint64_t SharedBytes() const override { return DivergencePrepared::Bytes(ctx, Options(SearchOutput{})); }

  void Prepare(const SearchOutput& out) override {
    if (primary_) {
      // A worker: the record its criterion prepared.
      prepared_ = primary_->prepared_;
    } else {
      auto p = std::make_shared<DivergencePrepared>();
      p->eco.Build(ctx, out.structures, "communities", false);
      BuildCommunityMatrices(ctx, p->W0);
      ctx.RefreshRanges();
      p->B = BuildTraitMatrix(ctx);
      PrintTraitMatrixBlock(ctx, out.structures, "\nTrait matrix with %d OTUs by %d traits: \n", p->B.get());
      p->T = std::make_unique<const TraitAveragesPrepared<double>>(ctx, p->W0.get(), p->B.get());
      p->types = std::make_unique<const TypeBuilderPrepared<double>>(ctx, Options(out), p->W0.get(), p->B.get());
      prepared_ = std::move(p);
    }
    rCE_ = prepared_->eco.rCE;
    T_ = std::make_unique<TraitAverages<double>>(ctx, *prepared_->T);
    types_ = std::make_unique<TypeBuilder<double>>(ctx, Options(out), *prepared_->types);
    readsTE_ = ctx.Mantel() || out.intermediate || out.structures;
    ecoLeft_.Reads(EcosystemRead(readsTE_));
    if (out.structures) {
      blocks_.Allocate();
      residuals_ = OwnedMatrix<double>(ctx.data.nComm, ctx.data.nComm);
    }
  }

  void WriteSettings(std::FILE* fp) override {
    std::fprintf(fp, "Trait-based approach: %s\n",
                 OptionText(traitBasedOptInfo, OptionCode(ctx.settings.approach) - 1));
    WriteUnitTotalLines(ctx, fp);
    WriteCriterionLines(ctx, fp);
    if (WritePoolingLines(ctx, fp)) WriteOtuResemblanceLines(ctx, fp);
    std::fprintf(fp, "Ranking algorithm: %s\n",
                 OptionText(rankingAlgorithmInfo, OptionCode(ctx.settings.algorithm) - 1));
    WriteTraitLine(ctx, fp);
    std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, OptionCode(ctx.settings.fuzzy)));
    WriteCommunityOptionLine(ctx, fp);
  }

  void WriteTopListHeading(std::FILE* fp) override {
    if (ctx.settings.correlation == CorrelationMeasure::kProcrustes)
      std::fprintf(fp, "\n\nTrait subsets with maximum partial congruence in a symmetric Procrustes rotation "
                       "r(XE.T):\nTRC\toptimal subset of traits\n");
    else if (ctx.settings.correlation == CorrelationMeasure::kRV)
      std::fprintf(fp, "\n\nTrait subsets with maximum partial congruence in RV r(XE.T):\nTRC\toptimal subset of "
                       "traits\n");
    else
      std::fprintf(fp, "\n\nTrait subsets with maximum partial Mantel correlation ro(XE.T):\nTRC\toptimal subset of "
                       "traits\n");
  }

  void Evaluate(const TraitSubset& subset, const SearchOutput& out, SubsetBest& best) override {
    std::FILE* st = out.structures;
    // E1, E2 and r(TE), once per subset: E, DE and C's DC over the
    // communities with a value of T, which every statistic of the
    // criterion reads (r(XE) and r(CX) as parts of the partial on T).
    T_->Distance(subset, CommunityResemblanceOption::kEuclidean);
    double** DT = T_->DT();
    types_->Resemblance(subset);
    const FixedEcosystem<double, double>& eco =
        ecoLeft_.Over(ctx, prepared_->eco, T_->WithoutT(types_->EmptiedCommunities()));
    // Under RV and Procrustes r(TE) (with C's partial) is only printed.
    const double rTE = readsTE_ ? eco.de.Corr(DT) : kNoT;
    const double rCT = readsTE_ && eco.covariable() ? eco.dc.Corr(DT) : 0.0;
    const bool formsT = T_->FormsT(subset) && !(ctx.Mantel() && T_->TooFewPairs());
    const bool tVaries = TraitAveragesVary(*T_, ctx.data.nTraits, subset);
    if (st)
      T_->PrintBlocks(st, subset, "Resemblance matrix between communities based on selected traits (matrix T):\n");
    // r(CE) over the pairs DT defines whatever the measure (under RV and
    // Procrustes it enters only the r(TE) of the intermediate line), without
    // those of a community the subset empties, which r(XE) and r(CX) leave
    // out also where DT keeps them (a subset without a trait of T).
    const double rCE = readsTE_ && eco.covariable() ? TypedPairsCE(eco, *T_, *types_) : rCE_;
    if (st) {
      PrintSimilarityBlock(ctx, st, "\nSimilarity matrix between %d populations, based on %d traits:\n", subset,
                           *types_, true);
    }
    // E3.
    types_->ForEachTypeCount(subset, [&](int g) {
      TraitDivergenceValues v;
      if (ctx.Mantel()) {
        // r(XE) and r(CX) over the pairs DT defines, as the partial on T needs.
        double** DX = T_->DefinedPairs(types_->DX(), 0);
        const double rXE = eco.de.Corr(DX);
        const double rXT = CommunityCorr(ctx.data.nComm, DT, DX);
        v = eco.covariable() ? TraitDivergenceFromCorrelations(rTE, rXE, rXT, rCE, rCT, eco.dc.Corr(DX))
                             : TraitDivergenceFromCorrelations(rTE, rXE, rXT);
      } else {
        // r(TE) of the intermediate line, the Mantel correlation of the
        // Mantel measure's line.
        v.rTE = eco.covariable() ? PartialCorrelation(rTE, rCT, rCE) : rTE;
        // Over the communities with a value of T.
        const bool all = T_->AllTyped();
        const int m = all ? ctx.data.nComm : static_cast<int>(T_->Typed().size());
        const int nT = ctx.data.nTraits, variables = eco.data.variables;
        double** X = all ? types_->X() : T_->TypedRows(types_->X(), g, 0);
        double** E = all ? eco.data.E.get() : T_->TypedRows(eco.data.E.get(), variables, 1);
        double** T = all ? T_->Coefficients() : T_->TypedRows(T_->Coefficients(), nT, 2);
        double** real = all ? T_->Normalised() : T_->TypedRows(T_->Normalised(), nT, 3);
        const ControlMatrix control{nT, T_->Selection(subset), T, real};
        v.value = m < 3 ? kNoT
                        : PartialMatrixCorrelation(m, g, variables, X, E, OptionCode(ctx.settings.correlation),
                                                   ctx.settings.overfitFactor,
                                                   std::span<const ControlMatrix>(&control, 1), &workspace_);
      }
      // A side without variance: its correlations are NA; T as a control
      // leaves r(XE) (under Mantel; the partial regression drops it under
      // RV and Procrustes), X leaves nothing.
      if (formsT && !tVaries) {
        if (ctx.Mantel()) v.value = v.rXE;
        v.rTE = v.rXT = kNoT;
      }
      if (!SideVariesOnT(*types_, *T_, ctx.Mantel(), ctx.data.nComm, g, nullptr, types_->X(), xRows_, paired_))
        v.rXE = v.rXT = kNoT, v.value = kNoT;
      // E without spread over the pairs the statistics on T read (under RV
      // and Procrustes the coefficients are NaN of themselves, and the line's
      // r(TE), which reads DE, is NA too).
      if (readsTE_ && !ecoLeft_.VariesOnT(eco, *T_)) {
        v.rTE = kNoT;
        if (ctx.Mantel()) v.rXE = v.value = kNoT;
      }
      if (!formsT) v.rTE = v.rXT = kNoT, v.value = kNoT;
      // r(XE) is taken over the pairs DT defines: none with fewer than 3.
      if (ctx.Mantel() && T_->TooFewPairs()) v.rXE = kNoT;
      // Each correlation over fewer observations than it needs: the
      // co-variable is partialled out of every one under Mantel, out of
      // r(TE) alone under RV and Procrustes.
      const int observations = SubsetObservationsOfT(ctx.Mantel(), *types_, *T_);
      const int byC = eco.covariable() ? 1 : 0;
      if (!HasMinimumObservations(observations, byC)) v.rTE = kNoT;
      if (ctx.Mantel() && !HasMinimumObservations(observations, byC))
        v.rXE = v.rXT = kNoT;
      if (!HasMinimumObservations(observations, 1 + (ctx.Mantel() ? byC : 0))) v.value = kNoT;
      if (out.intermediate) WriteIntermediate(out.result, v, subset);
      if (st) WriteTypeBlocks(st, v, g, subset, DT);
      best.Offer(v.value, g);
    });
  }

 private:
  // `lead`, then r(TE), "ro(XE)=", r(XE), "ro(XT)=", r(XT), "ro(XE.T)=" and
  // the criterion, tab-separated.
  void PrintCorrelations(std::FILE* fp, const char* lead, const TraitDivergenceValues& v) {
    std::fprintf(fp, "%s", lead);
    PrintValueG(fp, v.rTE);
    std::fprintf(fp, "\tro(XE)=\t");
    PrintValueG(fp, v.rXE);
    std::fprintf(fp, "\tro(XT)=\t");
    PrintValueG(fp, v.rXT);
    std::fprintf(fp, "\tro(XE.T)=\t");
    PrintValueG(fp, v.value);
  }

  void WriteIntermediate(std::FILE* fp, const TraitDivergenceValues& v, const TraitSubset& subset) {
    PrintCorrelations(fp, ctx.Mantel() ? "ro(TE)=\t" : "r(TE)=\t", v);
    std::fprintf(fp, "\tTraits:\t");
    WriteLabelsLine(ctx, fp, subset);
  }

  void WriteTypeBlocks(std::FILE* st, const TraitDivergenceValues& v, int g, const TraitSubset& subset,
                       double** DT) {
    blocks_.Write(st, *types_, g);
    if (ctx.Mantel()) {
      std::fprintf(st, "Resemblance matrix between communities based on composition of types (matrix X):\n");
      PrintResemblanceBlock(ctx, st, ctx.data.nComm, types_->DX());
      PrintCorrelations(st, "\nTrait ranking criterion:\tro(TE)=\t", v);
    } else {
      std::fprintf(st, ctx.settings.correlation == CorrelationMeasure::kProcrustes
                           ? "\nTrait ranking criterion:\tro(XE.T)=\t"
                           : "\nTrait ranking criterion:\tr(XE.T)=\t");
      PrintValueG(st, v.value);
    }
    std::fprintf(st, "\t%d groups\tTraits:\t", g);
    PrintSubsetLabels(ctx, st, subset);
    std::fprintf(st, "Group sizes:\t");
    for (int k = 0; k < g; ++k) std::fprintf(st, "%d\t", blocks_.sizes()[k]);
    std::fprintf(st, "\n");
    if (ctx.Mantel()) {
      WriteResidualsBlock(ctx, st, ctx.data.nComm, DT, types_->DX(), residuals_.get());
    }
  }

  // The types' options.
  TypeOptions Options(const SearchOutput& out) const {
    TypeOptions o = SessionTypeOptions(ctx);
    o.otuResemblance = ctx.settings.otuResemblance == OtuResemblance::kEuclidean ? OtuResemblance::kEuclidean
                                                                                : OtuResemblance::kGower;
    o.distance = ctx.settings.otuResemblance != OtuResemblance::kGower;
    o.clusterAllOtus = false;
    o.communityResemblance = ctx.Mantel();
    o.keepS = out.structures != nullptr;
    o.leaveOutUntyped = true;
    return o;
  }

  // What the statistics read of the ecosystem side over the communities
  // with a value of T: under Mantel the fixed sides and r(CE), correlated
  // with DT and DX (which hold -999 at every pair of a community left out);
  // under RV and Procrustes E alone, and the fixed sides beside it where
  // r(TE) is printed (`te`).
  EcosystemReads EcosystemRead(bool te) const {
    return te ? EcosystemReads::kFixedSides : EcosystemReads::kVariables;
  }

  const DivergenceCriterion* primary_;  // whose prepared record a worker's copy reads
  std::shared_ptr<const DivergencePrepared> prepared_;
  // A worker's own: what one subset writes.
  std::unique_ptr<TraitAverages<double>> T_;
  std::unique_ptr<TypeBuilder<double>> types_;
  bool readsTE_ = true;  // r(TE) is read: under Mantel, or printed
  double rCE_ = 0;
  EcosystemLeft<double, double> ecoLeft_;
  PartialMatrixWorkspace workspace_;
  std::vector<char> paired_;  // SideVariesOnT's work list
  TypeBlocks blocks_{ctx};
  OwnedMatrix<double> residuals_;
  std::vector<double*> xRows_;
};

}  // namespace

RankingOutcome ChRankTCAP(const RankingSettings& settings, const CommunityDataView& data) {
  HandleEventInfoWhere("ChRankTCAP");
  const CommunitiesWithOtus communities(data);
  RankingContext ctx(settings, communities);
  ConvergenceCriterion criterion(ctx);
  return RunTraitSubsetSearch(criterion);
}

RankingOutcome ChRankTDAP_TCAP(const RankingSettings& settings, const CommunityDataView& data) {
  HandleEventInfoWhere("ChRankTDAP_TCAP");
  const CommunitiesWithOtus communities(data);
  RankingContext ctx(settings, communities);
  CompositionCriterion criterion(ctx);
  return RunTraitSubsetSearch(criterion);
}

RankingOutcome ChRankTDAP(const RankingSettings& settings, const CommunityDataView& data) {
  HandleEventInfoWhere("ChRankTDAP");
  const CommunitiesWithOtus communities(data);
  RankingContext ctx(settings, communities);
  DivergenceCriterion criterion(ctx);
  return RunTraitSubsetSearch(criterion);
}
