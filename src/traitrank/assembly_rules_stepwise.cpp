#include "traitrank/assembly_rules_stepwise.hpp"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/file_access.hpp"
#include "base/option_text.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "resemblance/partial_correlation.hpp"
#include "traitrank/character_ordering.hpp"
#include "traitrank/evaluation.hpp"
#include "traitrank/ranking_table.hpp"
#include "traitrank/search.hpp"
#include "traitrank/summary_block.hpp"

namespace {

std::string Refusal(const CommunityDataView& d) {
  if (d.nTraits < 1 || d.nOTU < 1 || !d.B) return "the data hold no trait codes";
  if (d.nComm < 2) return "fewer than 2 communities";
  if (d.nEnv < 1 || !d.E) return "no ecosystem variables";
  return {};
}

// The four correlations of a candidate and number of types.
struct Values {
  float rTE = 0, rXE = 0, rXT = 0;
  double value = 0;
};

class StepwiseSearch {
 public:
  StepwiseSearch(const RankingSettings& s, const CommunitiesWithOtus& c)
      : s_(Adjusted(s)), ctx_(s_, c), d_(c.view()) {}

  RankingOutcome Run();

 private:
  // The search's own reading of the settings: W0 is W transposed without
  // any unit total, T comes from W0, and no co-variable.
  static RankingSettings Adjusted(RankingSettings s) {
    s.unitTotalsForConvergence = false;
    s.unitTotalsForDivergence = false;
    s.covariable = false;
    // Every correlation is a Mantel correlation.
    s.correlation = CorrelationMeasure::kMantel;
    return s;
  }
  void WriteHeader(std::FILE* fp);
  // "ro(TE)=", "ro(XE)=", "ro(XT)=", "ro(XE.T)=" each before its value
  // ("%g", "NA" for a NaN), then the number of types, tab-separated.
  static void WriteValues(std::FILE* fp, const Values& v, int g) {
    const double values[] = {v.rTE, v.rXE, v.rXT, v.value};
    const char* const names[] = {"ro(TE)=", "ro(XE)=", "ro(XT)=", "ro(XE.T)="};
    for (int i = 0; i < 4; ++i) {
      std::fprintf(fp, "%s\t", names[i]);
      PrintValueG(fp, values[i]);
      std::fprintf(fp, "\t");
    }
    std::fprintf(fp, "%d groups\t", g);
  }
  void Labels(std::FILE* fp, int k, const int* subset) const {
    for (int j = 0; j < k; ++j) std::fprintf(fp, "%-2s\t", d_.traitLabels[subset[j] - 1]);
  }

  RankingSettings s_;
  RankingContext ctx_;
  const CommunityDataView& d_;
};

void StepwiseSearch::WriteHeader(std::FILE* fp) {
  std::fprintf(fp, "%s\n\n", version);
  WriteReportBanner(fp, "TRAIT SUBSET OPTIMIZATION");
  std::fprintf(fp, "Session:        %s \n", s_.sessionName.c_str());
  std::fprintf(fp, "Formatted data: %s \n", s_.formattedDataFile.c_str());
  ctx_.communities->PrintLeftOut(fp);
  std::fprintf(fp, "Ranking criterion: %s\n", OptionText(opt_structInfo, s_.criterion - 1));
  std::fprintf(fp, "Pooling of populations: %s\n", OptionText(poolCSToptInfo, OptionCode(s_.pooling) - 1));
  if (s_.pooling == OtuPooling::kPolythetic)
    std::fprintf(fp, "Clustering method defining types: %s\n",
                 OptionText(clusMethInfo, OptionCode(s_.typeClusteringMethod)));
  std::fprintf(fp, "Gower similarity index modified to count matching absences in binary traits? %s\n",
               OptionText(YesNotInfo, s_.doubleAbsence));
  std::fprintf(fp, "Ranking algorithm: %s\n", OptionText(rankingAlgorithmInfo, OptionCode(s_.algorithm) - 1));
  bool all = true;
  for (int j = 0; j < d_.nTraits; ++j) all = all && !(d_.traitWeights && d_.traitWeights[j] == 0.0f);
  if (all) std::fprintf(fp, "All traits were considered in the computation of Gower similarity index between populations.\n");
  std::fprintf(fp, "Maximum number of types examined: %d\n", s_.maxTypes);
  std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, OptionCode(s_.fuzzy)));
  std::fprintf(fp, "Resemblance option between communities: %s\n",
               OptionText(rese_optInfo, OptionCode(s_.communityResemblance) - 1));
  if (s_.printIntermediate)
    std::fprintf(fp, "\n%-*s\tGroups\tTrait subset used:\n", s_.print.digits + 6, "TRC");
}

RankingOutcome StepwiseSearch::Run() {
  RankingOutcome outcome;
  outcome.ran = true;
  outcome.start = ctx_.start = std::time(nullptr);
  const int nch = d_.nTraits;
  const int kMax = std::clamp(s_.maxTraits < 1 ? nch : s_.maxTraits, 1, nch);
  const int kMin = std::clamp(s_.minTraits, 1, kMax);
  const int digits = s_.print.digits;

  // Both files replace their old files together when the ranking has ended
  // well; a ranking that fails leaves both whole.
  std::optional<SafeFileWriter> structures;
  if (s_.saveStructures) {
    structures.emplace(s_.folder + s_.structuresFile);
    outcome.structuresWritten = true;
  }
  std::FILE* st = structures ? structures->fp() : nullptr;

  // Steps 1 and 3 of the framework: DE, W0, the trait matrix.
  FixedEcosystem<double, double> eco;
  eco.Build(ctx_, st, kReleves, false);
  EcosystemLeft<double, double> left;
  OwnedMatrix<double> W0;
  BuildCommunityMatrices(ctx_, W0);
  ctx_.RefreshRanges();
  OwnedMatrix<float> B = BuildTraitMatrix(ctx_);
  PrintTraitMatrixBlock(ctx_, st, "\nTrait matrix with %d populations by %d traits: \n", B.get());
  TraitAverages<double> T(ctx_, W0.get(), B.get());
  TypeOptions o = SessionTypeOptions(ctx_);
  // Every OTU is clustered; code 0 (no clustering method) is the linkage's
  // "any other code" rule, not the user's partition.
  o.clusterMethod =
      s_.typeClusteringMethod == ClusteringMethod::kNone ? static_cast<ClusteringMethod>(-1) : s_.typeClusteringMethod;
  o.clusterAllOtus = true;
  o.otuResemblance = OtuResemblance::kGower;
  o.distance = false;
  o.minGroups = 0;
  o.communityResemblance = true;
  // The OTUs without a value for any trait of a candidate are not typed.
  o.leaveOutUntyped = true;
  TypeBuilder<double> types(ctx_, o, W0.get(), B.get());

  SafeFileWriter result(s_.folder + s_.resultFile);
  std::FILE* fp = result.fp();
  SummaryBlock summary(ctx_, kMin, kMax);
  summary.WritePlaceholder(fp);
  std::fprintf(fp, "\nThe trait subsets listed above are optimal for each level starting with one trait,\n");
  std::fprintf(fp, "followed by the corresponding optimal number of groups and ranking criterion values for the "
                   "optimal subsets.\n");
  std::fprintf(fp, "\n\n");
  WriteHeader(fp);

  // Best per size (signed), the pair list (signed, every entry), the subset
  // list (each candidate with its best number of types, signed: only values
  // above 0 enter).
  RankingTable sizes(RankMode::kSigned, nch, kMax);
  RankingTable pairs(RankMode::kSigned, nch, kMax, 100, -DBL_MAX);
  RankingTable subsets(RankMode::kSigned, nch, kMax);

  std::vector<int> perm(static_cast<std::size_t>(nch));
  std::iota(perm.begin(), perm.end(), 1);
  std::vector<int> selected(static_cast<std::size_t>(nch)), traits(static_cast<std::size_t>(nch));
  const std::int64_t n64 = nch;
  const std::int64_t total = n64 * (n64 + 1) / 2;
  std::int64_t running = 0;
  const int n = d_.nComm;
  std::vector<double*> xRows;

  for (int k = 1; k <= kMax; ++k) {
    // The best subset of size k - 1 stands first, in its order; the other
    // traits follow ascending. A size without a best keeps the arrangement.
    if (k >= 2 && sizes.FoundOfSize(k - 1)) {
      const RankingTable::Entry e = sizes.BestOfSize(k - 1);
      std::vector<int> used(static_cast<std::size_t>(nch) + 1, 0);
      for (int j = 0; j < k - 1; ++j) {
        perm[static_cast<std::size_t>(j)] = e.subset[j];
        used[static_cast<std::size_t>(e.subset[j])] = 1;
      }
      int at = k - 1;
      for (int t = 1; t <= nch; ++t)
        if (!used[static_cast<std::size_t>(t)]) perm[static_cast<std::size_t>(at++)] = t;
    }
    const bool searched = k >= kMin;
    for (int j = k - 1; j < nch; ++j) {
      ++running;
      HandleEventInfoWhere2(traitrank_detail::ProgressText(running, total, k).c_str());
      std::swap(perm[static_cast<std::size_t>(k - 1)], perm[static_cast<std::size_t>(j)]);
      std::fill(selected.begin(), selected.end(), 0);
      bool weightZero = false;
      for (int i = 0; i < k; ++i) {
        const int t = perm[static_cast<std::size_t>(i)] - 1;
        traits[static_cast<std::size_t>(i)] = t;
        selected[static_cast<std::size_t>(t)] = 1;
        weightZero = weightZero || (d_.traitWeights && !(d_.traitWeights[t] > 0));
      }
      if (weightZero) continue;
      const TraitSubset subset{k, perm.data(), selected.data(), traits.data()};
      T.Distance(subset, s_.communityResemblance);
      double** DT = T.DT();
      Values v;
      const bool tVaries = TraitAveragesVary(T, nch, subset), formsT = T.FormsT(subset);
      types.Resemblance(subset);
      // E and DE over the communities the candidate leaves with a typed OTU.
      const FixedEcosystem<double, double>& ecoLeft = left.Over(ctx_, eco, types);
      v.rTE = static_cast<float>(ecoLeft.de.Corr(DT));
      double candidate = -DBL_MAX;
      int candidateG = 0;
      types.ForEachTypeCount(subset, [&](int g) {
        // Fewer than 3 communities left with a typed OTU (DX holds -999 at
        // the pairs of the others), or fewer pairs than the partial needs:
        // nothing to compare.
        if (types.TooFewCommunitiesLeft() || !HasMinimumObservations(SubsetObservationsOfT(true, types, T), 1)) return;
        double** DX = types.DX();
        v.rXE = static_cast<float>(ecoLeft.de.Corr(DX));
        v.rXT = static_cast<float>(CommunityCorr(n, DT, DX));
        if (v.rXT == 1.0f) v.rXT = 0.999999f;
        v.value = PartialCorrelation(static_cast<double>(v.rXE), static_cast<double>(v.rXT),
                                     static_cast<double>(v.rTE));
        // A side without variance: its correlations are NA; T as a control
        // leaves r(XE).
        // A subset of nominal traits forms no T: every value on T is NA.
        if (!formsT) v.value = v.rTE = v.rXT = static_cast<float>(kNoT);
        else if (!tVaries) v.value = v.rXE, v.rTE = v.rXT = static_cast<float>(kNoT);
        if (!SideVaries(types, n, g, nullptr, types.X(), xRows))
          v.rXE = v.rXT = static_cast<float>(kNoT), v.value = kNoT;
        if (searched && s_.printIntermediate) {
          WriteValues(fp, v, g);
          Labels(fp, k, perm.data());
          std::fprintf(fp, "\n");
        }
        if (st) {
          std::fprintf(st, "\nTrait ranking criterion:\t");
          WriteValues(st, v, g);
          Labels(st, k, perm.data());
          std::fprintf(st, "\n");
        }
        if (v.value > candidate) {
          candidate = v.value;
          candidateG = g;
        }
        pairs.OfferTopList(k, v.value, g, perm.data());
      });
      if (candidateG == 0) continue;
      sizes.OfferBestOfSize(k, candidate, candidateG, perm.data());
      subsets.OfferTopList(k, candidate, candidateG, perm.data());
    }
    if (!searched) continue;
    if (sizes.FoundOfSize(k)) {
      const RankingTable::Entry e = sizes.BestOfSize(k);
      std::fprintf(fp, "Ranking criterion values, groups and optimal subset with %d traits: \t", k);
      std::fprintf(fp, "%-*.*g\t%d groups\t", digits + 6, digits, e.value, e.groups);
      Labels(fp, k, e.subset);
      WriteOtusLeftOut(ctx_, fp, e, true, UndefinedOtuPairsOf(ctx_, types, o, e));
      std::fprintf(fp, "\n");
    } else {
      WriteSizeWithoutValue(fp, k);
    }
    result.Flush();
  }

  // The pair list: the filled slots, largest first.
  std::fprintf(fp, "\n\nTrait subsets and number of types with maximum partial Mantel correlation ro(XE.T):\n"
                   "SEF\tn groups\toptimal subset of traits\n");
  for (int i = pairs.keep(); i >= 1; --i) {
    const RankingTable::Entry e = pairs.TopSlot(i);
    if (e.size <= 0) continue;
    std::fprintf(fp, "%-*.*g\t%d groups\t", digits + 6, digits, e.value, e.groups);
    Labels(fp, e.size, e.subset);
    WriteOtusLeftOut(ctx_, fp, e, true, UndefinedOtuPairsOf(ctx_, types, o, e));
    std::fprintf(fp, "\n");
  }
  std::fprintf(fp, "\n\nTrait subsets with maximum partial Mantel correlation ro(XE.T) (only optimal number of "
                   "types presented):\nSEF\tn groups\toptimal subset of traits\n");
  // Its filled slots only, largest first.
  for (int i = subsets.keep(); i >= 1; --i) {
    const RankingTable::Entry e = subsets.TopSlot(i);
    if (e.size <= 0) continue;
    std::fprintf(fp, "%-*.*g\t%d groups\t", digits + 6, digits, e.value, e.groups);
    Labels(fp, e.size, e.subset);
    WriteOtusLeftOut(ctx_, fp, e, true, UndefinedOtuPairsOf(ctx_, types, o, e));
    std::fprintf(fp, "\n");
  }
  WriteElapsedTime(ctx_, fp);
  std::rewind(fp);
  summary.Write(fp, sizes);
  CommitAll({&result, structures ? &*structures : nullptr});
  outcome.ranges = ctx_.ranges;
  return outcome;
}

}  // namespace

RankingOutcome ChRankAssemblyRulesStepwise(const RankingSettings& settings, const CommunityDataView& data) {
  HandleEventInfoWhere("ChRankAssemblyRulesStepwise");
  const CommunitiesWithOtus communities(data);
  const std::string reason = Refusal(communities.view());
  if (!reason.empty()) {
    std::fprintf(out, kOrderRefusalFormat, reason.c_str());
    return {};
  }
  StepwiseSearch search(settings, communities);
  return search.Run();
}
