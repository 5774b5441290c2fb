// Each test is a configuration of the kernel: what is permuted, which list,
// which product and precision, which statistics and which texts.
#include "functional/single_statistic_tests.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/parallel_permutations.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/permutation_test_report.hpp"
#include "functional/single_statistic_kernel.hpp"
#include "functional/trace_printing.hpp"
#include "groups/belonging.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"

namespace {

using Text = TraceValue;

// Aliases for the shared trace headings, so the texts match those printed by the other tests.
constexpr const char* kDELine = kTraceDELine;
constexpr const char* kWLine = kTraceWLine;

template <class T>
T Rounded(double v) {
  // With T = float this rounds the double to float precision, so statistics compare exactly as
  // they would in float arithmetic.
  return static_cast<T>(v);
}

// ---- ProbMantel -------------------------------------------------------------

template <class TC, class TA, class TB>
double MantelTest(int n, int nIter, TA** A, TB** B, double* r, WorkerPool& pool) {
  // The output is set first, so every early return leaves a defined value in *r.
  if (r) *r = kNotComputable;
  // Fewer than two objects, no iterations or a null matrix give kNotComputable without drawing.
  if (n < 2 || nIter < 1 || !A || !B) return kNotComputable;
  OwnedMatrix<TC> copy(n, n);
  // Only the upper triangle of A is read, converted to TC and mirrored; the diagonal is never
  // written.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) copy[i][j] = copy[j][i] = static_cast<TC>(A[i][j]);
  TestStatistics stats(1, Tail::kAbsolute);
  stats.value(0) = MatrixCorr(n, copy.get(), B);
  {
    bool computable = false;
    // MatrixCorrFixedSide with B as the fixed side reports whether the observed correlation can be
    // formed. When it cannot, the value computed above is replaced by kNotComputable.
    MatrixCorrFixedSide(n, B).Corr(copy.get(), &computable);
    if (!computable) stats.value(0) = kNotComputable;
  }
  stats.Observe();
  if (r) *r = stats.observed(0);
  // A and B are read by every worker; each permutes A into its own matrix.
  struct MantelState {
    explicit MantelState(int n) : permuted(n, n) {}
    OwnedMatrix<TC> permuted;
  };
  // There is one MantelState per worker, created by the factory, so workers never share the
  // permuted matrix.
  WorkerStates<MantelState> work(nIter, pool, [&] { return std::make_unique<MantelState>(n); });
  // Objects are permuted freely, with a fresh list of n entries and no community weighting, hence
  // the null W.
  PermutationList list(ListKind::kFresh, n, 0, static_cast<double**>(nullptr));
  RunPermutations(
      nIter, list, stats, work.states(), false,
      [&](MantelState& w, const int* p, double* values) {
        for (int i = 0; i < n; ++i)
          for (int j = i + 1; j < n; ++j) w.permuted[i][j] = copy[p[i] - 1][p[j] - 1];
        values[0] = MatrixCorr(n, w.permuted.get(), B);
      },
      [](int, MantelState&, const int*) {}, pool);
  // Uses the absolute tail set at construction, so large correlations of either sign count.
  return stats.Probability(0, nIter);
}

// ---- limiting similarity ------------------------------------------------------

template <class TW, class TS>
void Symmetrise(int n, TS** S) {
  // Copies the upper triangle onto the lower one in the caller's S, changing the input matrix. TW
  // is not used here.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) S[j][i] = S[i][j];
}

// perComm null: the overall statistic only.
template <class TW, class TS>
double LimitingSimilarityTest(int nIter, int nOTU, int nComm, double* opposite, double* pComm, TW** W, TS** S,
                              bool dissimilarity, bool trace, std::FILE* f, WorkerPool& pool, const int* groups) {
  // Per-community results are computed only when pComm is given; otherwise perComm is 0 and only
  // statistic 0 exists.
  const bool each = pComm != nullptr;
  const int perComm = each ? nComm : 0;
  // The outputs are preset, so an early return leaves them defined.
  for (int c = 0; c < perComm; ++c) pComm[c] = opposite[c] = kNotComputable;
  if (nIter < 1 || nOTU < 1 || nComm < 1 || !W || !S || (each && !opposite) || !PlainOtuGroupsMove(nOTU, groups))
    return kNotComputable;
  // Tracing needs a file; with a null f, tracing is switched off instead of failing.
  if (!f) trace = false;
  // Must run before IdenticalOtus reads S and before the permutations. These read
  // S[p[i]-1][p[j]-1] for either order of indices, which hits the lower triangle whenever p[i] >
  // p[j].
  Symmetrise<TW>(nOTU, S);
  // The OTUs identical in S count once: with no other free, nothing moves.
  PermutationList list(ListKind::kFresh, nOTU, nComm, W, groups,
                       IdenticalOtus(nOTU).Resemblance(S).Classes(groups).data());
  // An incomplete list cannot be drawn, so the test returns kNotComputable.
  if (!list.Complete()) return kNotComputable;
  // For dissimilarities, large mean nearest-neighbour values count on the limiting side; for
  // similarities, small ones do.
  const Tail side = dissimilarity ? Tail::kUpper : Tail::kLower;
  const Tail other = dissimilarity ? Tail::kLower : Tail::kUpper;
  // 0 the overall statistic, 1..nComm each community on the limiting side,
  // nComm+1..2 nComm the same values on the other side.
  TestStatistics stats(1 + 2 * perComm, side);
  // The copies in the second half get the opposite tail, so their counts give the frequency
  // reported through opposite. Example with nComm = 3: index 0 is the whole set, 1..3 the limiting
  // side, 4..6 the other side.
  for (int c = 0; c < perComm; ++c) stats.tail(1 + perComm + c) = other;
  // W and S are read by every worker; each permutes S into its own matrix
  // (kept for the trace) and has its own per-community values.
  struct LimitingState {
    LimitingState(int nOTU, int perComm) : permuted(nOTU, nOTU), perCommunity(perComm) {}
    OwnedMatrix<TS> permuted;
    OwnedVector<double> perCommunity;
  };
  WorkerStates<LimitingState> work(nIter, pool,
                                            [&] { return std::make_unique<LimitingState>(nOTU, perComm); });
  // The statistics of similarities s into out (stats.size() values).
  auto statistic = [&](TS** s, LimitingState& w, double* out) {
    // The value is reset first, so a pairing of types handled by neither branch below yields
    // kNotComputable.
    out[0] = kNotComputable;
    if constexpr (std::is_same_v<TW, double> && std::is_same_v<TS, float>) {
      // The per-community function writes one value per community into the worker's buffer. Each
      // value is stored twice, once for each tail.
      if (each) {
        double* values = w.perCommunity.get();
        out[0] = NearNeigAvgTraitRese_WithinEachCommunity(nOTU, nComm, values, W, s, dissimilarity, false, nullptr);
        for (int c = 0; c < perComm; ++c) out[1 + c] = out[1 + perComm + c] = values[c];
        return;
      }
    }
    // The whole-set statistic is taken only when W and S share a type. A per-community call with
    // other types has already returned or stays not computable.
    if constexpr (std::is_same_v<TW, TS>)
      out[0] = NearNeigAvgTraitResemblance_WithinCommunity(nOTU, nComm, W, s, dissimilarity, false, nullptr);
  };
  if (trace) {
    std::fprintf(f, "\nPERMUTATION TEST for the \n");
    std::fprintf(f,
                 "\nTest statistic: Mean nearest-neighbour resemblance within communities (it is the 'TS1 Mean NN "
                 "ED' in Grint & Tovey 2004 if the resemblance is Euclidean distance)\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, dissimilarity ? "\nObserved dissimilarity matrix of %d OTUs:\n"
                                  : "\nObserved similarity matrix of %d OTUs:\n",
                 nOTU);
    TraceMatrix(f, nOTU, nOTU, S);
    std::fprintf(f, "\nCommunity data matrix (%d communities by %d OTUs):\n", nComm, nOTU);
    TraceMatrix(f, nComm, nOTU, W);
  }
  {
    std::vector<double> observed(static_cast<std::size_t>(stats.size()));
    // The observed statistic uses the first worker's state as scratch, since only its
    // per-community buffer is needed.
    statistic(S, work.first(), observed.data());
    for (int s = 0; s < stats.size(); ++s) stats.value(s) = observed[static_cast<std::size_t>(s)];
  }
  // Sets the counts to 1 and masks values that are not finite before any permutation is counted.
  stats.Observe();
  if (trace) {
    if (each) {
      std::fprintf(f, "\n\nObserved test statistic for the set of communities=\t%s\n", Text(stats.observed(0)).c());
      std::fprintf(f, "Observed test statistic for each community:");
      for (int c = 0; c < perComm; ++c) std::fprintf(f, "\t%s", Text(stats.observed(1 + c)).c());
      std::fprintf(f, "\n");
    } else {
      std::fprintf(f, "\n\nObserved test statistic=\t%s\n", Text(stats.observed(0)).c());
    }
  }
  RunPermutations(
      nIter, list, stats, work.states(), trace,
      [&](LimitingState& w, const int* p, double* values) {
        // Both triangles of the worker's matrix are filled from the symmetrised S; the diagonal is
        // left as it is.
        TS** permuted = w.permuted.get();
        for (int i = 0; i < nOTU; ++i)
          for (int j = i + 1; j < nOTU; ++j) permuted[i][j] = permuted[j][i] = S[p[i] - 1][p[j] - 1];
        statistic(permuted, w, values);
      },
      [&](int k, LimitingState& w, const int* p) {
        // The printed random value and count are those in stats at this call.
        if (!trace) return;
        std::fprintf(f, "\n\nPermuted distance matrix:\n");
        TraceMatrix(f, nOTU, nOTU, w.permuted.get());
        std::fprintf(f, "\n\nOrder of original OTUs in permuted matrix:\t");
        TraceList(f, nOTU, p);
        std::fprintf(f, "\nIteration %d\tRandom test statistic=\t%s\tCummulative frequency=%s\n", k,
                     Text(stats.value(0)).c(), Text(stats.count(0)).c());
        for (int c = 0; c < perComm; ++c)
          std::fprintf(f, "\nIteration %d\tRandom test statistic for community\t%d\t%s\tCummulative frequency=%s\n",
                       k, c + 1, Text(stats.value(1 + c)).c(), Text(stats.count(1 + c)).c());
      },
      pool);
  for (int c = 0; c < perComm; ++c) {
    // pComm gets the probability on the limiting side, while opposite gets the raw count on the
    // other side, not a probability.
    pComm[c] = stats.Probability(1 + c, nIter);
    opposite[c] = stats.count(1 + perComm + c);
  }
  // A community without any OTU in the data has no nearest neighbours: no P.
  for (int c : CommunitiesWithoutOtus(perComm, nOTU, W)) pComm[c] = opposite[c] = kNotComputable;
  // The whole-set P uses the limiting-side tail.
  return stats.Probability(0, nIter);
}

// ---- r(TE), r(TE.C), r(TE.P), r(TE.PC) ------------------------------------------

enum class TraitForm { kTE, kTE_C, kTE_P, kTE_PC };

// Carries every setting of the four trait tests, so the recursion over occupied communities can
// copy and restrict it in one step.
struct TraitArgs {
  int nIter, nOTU, nTraits, nComm;
  float** B;
  double** DE;
  double** DC;  // r(TE.C), r(TE.PC)
  double** DP;  // r(TE.P), r(TE.PC)
  double rFixed;  // r(PE) or r(PE.C)
  // Passed into the trait selection; it must not be null.
  int* selection;
  const int* types;  // null: no trait is nominal
  // Translated by TranslateReseOpt_VELDRA_TARVIX into the resemblance code used for DT.
  int rese;
  bool trace;
  std::FILE* f;
  // Which permutation list is drawn; Args sets it from weighted.
  ListKind list;
  // Whether the columns of the community-by-trait product are normalised before the resemblance.
  bool normalise;
  TraitForm form;
  // The communities without any OTU were left out: r(PE) (r(PE.C)) is taken
  // again over those kept.
  bool overKept = false;
};

bool Runnable(int nIter, int nComm, int nOTU, int cols, int code) {
  // A shared runnability check on iterations, sizes and resemblance code.
  return SingleTestRunnable(nIter, nComm, nOTU, cols, code);
}

template <class TW>
double TraitTest(const TraitArgs& a, TW** W, WorkerPool& pool) {
  const TraitForm form = a.form;
  // kTE_PC needs both DC and DP; kTE_C needs only DC and kTE_P only DP.
  const bool needC = form == TraitForm::kTE_C || form == TraitForm::kTE_PC;
  const bool needP = form == TraitForm::kTE_P || form == TraitForm::kTE_PC;
  const int code = TranslateReseOpt_VELDRA_TARVIX(a.rese);
  // Required inputs are checked before anything is allocated; a missing side matrix for the chosen
  // form refuses the test.
  if (!Runnable(a.nIter, a.nComm, a.nOTU, a.nTraits, code) || !a.B || !W || !a.DE || !a.selection ||
      (needC && !a.DC) || (needP && !a.DP))
    return kNotComputable;
  // A community without any OTU in the data leaves the test: it runs on the
  // others (the trace names it).
  if (!a.overKept) {
    // When some community is left out, the test recurses once on restricted copies. Setting
    // overKept stops a second restriction and makes the fixed correlations be recomputed over the
    // kept communities.
    OccupiedCommunities<TW> occupied(a.nComm, a.nOTU, W);
    if (occupied.any()) {
      if (a.trace) occupied.PrintLeftOut(a.f);
      TraitArgs kept = a;
      kept.nComm = occupied.n();
      kept.DE = occupied.Restricted(a.DE);
      kept.DC = occupied.Restricted(a.DC);
      kept.DP = occupied.Restricted(a.DP);
      kept.overKept = true;
      return TraitTest(kept, occupied.W(), pool);
    }
  }
  // No selected trait that is not nominal: T is not formed, and the one
  // statistic needs it (nothing is drawn).
  TraitsOfT ofT(a.nTraits, a.selection, a.types, a.nOTU, a.B, OtusInSomeCommunity(a.nComm, a.nOTU, W).data());
  // Checks the traits that form T, taken over OTUs found in some community.
  if (ofT.count() == 0) return kNotComputable;
  // The OTUs move within the groups of the same missing traits, those
  // identical in B counting once.
  const MissingTraitGroups groups(a.nOTU, a.nTraits, a.B, a.selection);
  // The list is built from W and the groups of missing traits. OTUs identical in B share a class,
  // so swapping them is not counted as a distinct move.
  PermutationList list(a.list, a.nOTU, a.nComm, W, groups.get(),
                       IdenticalOtus(a.nOTU).Rows(a.nTraits, a.B).Classes(groups.get()).data());
  if (!list.Complete()) return kNotComputable;
  const int n = a.nComm;
  // Tracing needs a file, as in the other tests.
  const bool trace = a.trace && a.f;
  std::FILE* f = a.f;
  constexpr auto kRule = MissingPairRule::kNotComputable;

  // Fixed across the permutations.
  const double rEC = needC ? CommunityCorr(n, a.DC, a.DE, kRule) : 0;
  // rEC is computed only when C is used, and rPC only for kTE_PC; otherwise they stay 0 and are
  // not read.
  const double rPC = form == TraitForm::kTE_PC ? CommunityCorr(n, a.DP, a.DC, kRule) : 0;
  // B, W and the fixed matrices are read by every worker; each forms its own
  // T and DT (kept for the trace) against its own fixed sides.
  struct TraitState {
    TraitState(const TraitArgs& a, TW** W, int code, CommunityProduct how, bool needC, bool needP)
        : t(a.nComm, a.nOTU, a.nTraits, W, a.B, code, how) {
      // Each worker fixes DE, and fixes DC and DP only when the form uses them. The unfixed ones
      // are never queried.
      fe.Fix(a.nComm, a.DE, MissingPairRule::kNotComputable);
      if (needC) fc.Fix(a.nComm, a.DC, MissingPairRule::kNotComputable);
      if (needP) fp.Fix(a.nComm, a.DP, MissingPairRule::kNotComputable);
    }
    CommunityMatrix<TW, float> t;
    FixedCommunityCorr fe, fc, fp;
    OwnedMatrix<double> defined;  // a fixed matrix without the pairs DT lacks
    // m with -999 where DT has no distance.
    double** Defined(int n, double** DT, double** m) {
      // Allocated on first use and reused afterwards. Each call overwrites the same buffer, so
      // every result must be consumed by CommunityCorr before the next call, as the statistic
      // does.
      if (defined.rows() != n) defined = OwnedMatrix<double>(n, n);
      CopyDefinedPairs(n, DT, m, defined.get());
      return defined.get();
    }
  };
  // The selection of traits and the normalise flag go into every worker's product.
  CommunityProduct how{ofT.get(), a.normalise};
  how.withoutVariation = !ofT.vary();
  WorkerStates<TraitState> work(a.nIter, pool, [&] {
    return std::make_unique<TraitState>(a, W, code, how, needC, needP);
  });
  // Every worker fixes the same matrices, so the first worker's variance checks hold for all.
  const bool cVaries = needC && work.first().fc.FixedHasVariance();
  const bool pVaries = needP && work.first().fp.FixedHasVariance();
  // Over the communities kept, r(PE) (r(PE.C)) is taken again over them.
  double fixedValue = a.rFixed;
  // Over the kept communities, the caller's r(PE) or r(PE.C) no longer matches, so it is
  // recomputed from DP and DE. It is partialled on C only for kTE_PC, and only when C varies.
  if (a.overKept && needP)
    fixedValue =
        ControlledPartial(CommunityCorr(n, a.DP, a.DE, kRule), rPC, rEC, form == TraitForm::kTE_PC && cVaries);
  // The count of matrices partialled out: 0 for kTE, 1 for kTE_C or kTE_P, 2 for kTE_PC.
  const int partialled = (needC ? 1 : 0) + (needP ? 1 : 0);

  TestStatistics stats(1, Tail::kUpper);
  // The statistic of the worker's T; the observed one is not computable when
  // DT or DE lacks variance.
  auto statistic = [&](TraitState& w, bool observing) {
    // Reads the worker's last product, so Observed or Permuted must have run on this worker first.
    double** DT = w.t.D();
    // Pairs of communities without a trait in common have no distance: the
    // statistic is taken over the other pairs (the correlations without T
    // too), and is not computable with fewer than it needs (3 plus the
    // matrices partialled out).
    const int uncommon = w.t.UncommonPairs();
    // Example for kTE_P: with at least 3 + 1 defined pairs required, 4 communities give 6 pairs,
    // so 3 uncommon pairs leave only 3 and the value is not computable.
    if (!HasMinimumObservations(CommunityObservations(true, n, uncommon), partialled)) return kNotComputable;
    double rECd = rEC, rPCd = rPC, rFixed = fixedValue;
    // The fixed correlations are retaken on copies of DC and DP restricted to the pairs DT
    // defines; without uncommon pairs, the precomputed ones are used.
    if (uncommon > 0) {
      if (needC) rECd = CommunityCorr(n, w.Defined(n, DT, a.DC), a.DE, kRule);
      if (needP) {
        rFixed = CommunityCorr(n, w.Defined(n, DT, a.DP), a.DE, kRule);
        if (form == TraitForm::kTE_PC) {
          rPCd = CommunityCorr(n, w.Defined(n, DT, a.DP), a.DC, kRule);
          rFixed = ControlledPartial(rFixed, rPCd, rECd, cVaries);
        }
      }
    }
    bool computable = true;
    // computable reflects only DT and DE. It refuses only the observed value; permuted values pass
    // through.
    const double rTE = w.fe.Corr(DT, &computable);
    double v;
    switch (form) {
      case TraitForm::kTE:
        // r(TE) is rounded to float precision.
        v = Rounded<float>(rTE);
        break;
      case TraitForm::kTE_C:
        // All three correlations are rounded to float and the partial is formed in float.
        v = ControlledPartial<float>(Rounded<float>(rTE), Rounded<float>(w.fc.Corr(DT)), Rounded<float>(rECd),
                                     cVaries);
        break;
      case TraitForm::kTE_P:
        // r(TE.P) is formed in double against the fixed r(PE), partialled only when DP varies.
        v = ControlledPartial(rTE, w.fp.Corr(DT), rFixed, pVaries);
        break;
      default: {
        // A second-order partial: C is removed from r(TE), r(TP) and r(PE) first, then P is
        // removed from r(TE.C).
        const double rTC = w.fc.Corr(DT), rTP = w.fp.Corr(DT);
        const double rTE_C = ControlledPartial(rTE, rTC, rECd, cVaries);
        const double rTP_C = ControlledPartial(rTP, rTC, rPCd, cVaries);
        v = ControlledPartial(rTE_C, rTP_C, rFixed, pVaries);
      }
    }
    return observing && !computable ? kNotComputable : v;
  };

  const bool partialTrace = needP;
  // kTE_C is traced under the ro(TE) name, and kTE_PC under ro(TE.P).
  const char* name = partialTrace ? "ro(TE.P)" : "ro(TE)";
  if (trace) {
    std::fprintf(f, partialTrace ? "\nPERMUTATION TEST FOR PARTIAL MATRIX CORRELATION ro(TE.P)\n"
                                 : "\nPERMUTATION TEST FOR MATRIX CORRELATION ro(TE)\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, "\nObserved trait matrix (B):\n");
    TraceMatrix(f, a.nOTU, a.nTraits, a.B);
    std::fprintf(f, kWLine, n, a.nOTU);
    TraceMatrix(f, n, a.nOTU, W);
    if (partialTrace) {
      std::fprintf(f,
                   "\nResemblance matrix DP between %d communities (based on matrix P of OTUs by communities "
                   "weighted by phylogeny):\n",
                   n);
      TraceResemblance(f, n, a.DP);
    }
    std::fprintf(f, kDELine, n);
    TraceResemblance(f, n, a.DE);
    if (form == TraitForm::kTE_C) {
      std::fprintf(f,
                   "\nResemblance matrix DC between %d communities (based on matrix of ecological covariables by "
                   "communities):\n",
                   n);
      TraceResemblance(f, n, a.DC);
    } else if (form == TraitForm::kTE_P) {
      std::fprintf(f, "\nMatrix correlation between DP and DE:\t%s\n", Text(fixedValue).c());
    } else if (form == TraitForm::kTE_PC) {
      std::fprintf(f,
                   "\nResemblance matrix DC between %d communities (based on matrix of ecological covariable(s) by "
                   "communities):\n",
                   n);
      TraceResemblance(f, n, a.DC);
      std::fprintf(f, "\nPartial matrix correlation between DP and DE controlling DC:\t%s\n", Text(fixedValue).c());
    }
  }
  // Must precede the statistic, which reads the first worker's DT; that worker is then reused for
  // permutations.
  work.first().t.Observed();
  stats.value(0) = statistic(work.first(), true);
  stats.Observe();
  if (trace) std::fprintf(f, "\nObserved %s=\t%s\n", name, Text(stats.observed(0)).c());
  RunPermutations(
      a.nIter, list, stats, work.states(), trace,
      [&](TraitState& w, const int* p, double* values) {
        // Refills the worker's Mrnd, C and DT before the statistic reads them.
        w.t.Permuted(p);
        values[0] = statistic(w, false);
      },
      [&](int k, TraitState& w, const int* p) {
        if (!trace) return;
        // Prints the permuted trait rows, the product and DT held by this worker.
        TracePermutedTraits(f, k, a.nOTU, n, a.nTraits, w.t.Mrnd(), p, w.t.C());
        std::fprintf(f, "\nResemblance matrix DT between %d communities:\n", n);
        TraceResemblance(f, n, w.t.D());
        std::fprintf(f, "\nIteration %d\tRandom %s =\t%s\tCummulative frequency for %s=%s\n", k, name,
                     Text(stats.value(0)).c(), name, Text(stats.count(0)).c());
      },
      pool);
  // An upper tail: large correlations count as reaching the observed one.
  return stats.Probability(0, a.nIter);
}

TraitArgs Args(int nIter, int nOTU, int nTraits, int nComm, float** B, double** DE, int* selection, int rese,
               bool trace, std::FILE* f, bool weighted, TraitForm form, const int* types) {
  // Value-initialised, so DC and DP start null, rFixed at 0 and overKept false. Callers set the
  // form-specific fields afterwards.
  TraitArgs a{};
  a.nIter = nIter;
  a.nOTU = nOTU;
  a.nTraits = nTraits;
  a.nComm = nComm;
  a.B = B;
  a.DE = DE;
  a.selection = selection;
  a.types = types;
  a.rese = rese;
  a.trace = trace;
  a.f = f;
  // Weighted draws OTUs in proportion to their occurrences in W; otherwise the identity list is
  // shuffled in place.
  a.list = weighted ? ListKind::kOccurrenceWeighted : ListKind::kShuffledInPlace;
  a.normalise = true;
  a.form = form;
  return a;
}

// ---- r(XE), r(XE.T) -------------------------------------------------------------

// Real: the precision of the statistics (float members round r(XE), r(XT)
// and form the partial in float).
// With DC (not null) every correlation is also conditioned on C: rTE is then
// r(TE.C), pXE counts r(XE.C) and pXET r(XE.TC).
template <class Real, class TW, class TU>
bool CompositionTest(int nIter, int nOTU, int nTypes, int nComm, TU** U, TW** W, double rTE, double** DT,
                     double** DE, double* pXE, double* pXET, int rese, bool traceFlag, std::FILE* f, ListKind kind,
                     WorkerPool& pool, const int* groups, double** DC = nullptr, bool overKept = false) {
  // The outputs are preset, so every early return leaves them defined.
  if (pXE) *pXE = kNotComputable;
  if (pXET) *pXET = kNotComputable;
  const int code = TranslateReseOpt_VELDRA_TARVIX(rese);
  // Null output pointers also refuse the test. Refusal is reported by returning false.
  if (!Runnable(nIter, nComm, nOTU, nTypes, code) || !U || !W || !DT || !DE || !pXE || !pXET) return false;
  // A community without any OTU in the data leaves the test: it runs on the
  // others (the trace names it), r(TE) (r(TE.C)) taken again over them.
  if (!overKept) {
    // As in the trait test, the test recurses once on the occupied communities with overKept set,
    // passing rTE unchanged for recomputation.
    OccupiedCommunities<TW> occupied(nComm, nOTU, W);
    if (occupied.any()) {
      if (traceFlag && f) occupied.PrintLeftOut(f);
      return CompositionTest<Real>(nIter, nOTU, nTypes, occupied.n(), U, occupied.W(), rTE, occupied.Restricted(DT),
                                   occupied.Restricted(DE), pXE, pXET, rese, traceFlag, f, kind, pool, groups,
                                   occupied.Restricted(DC), true);
    }
  }
  const int n = nComm;
  const bool trace = traceFlag && f;
  constexpr auto kRule = MissingPairRule::kNotComputable;
  // A non-null DC turns every correlation into its partial on C.
  const bool controlled = DC != nullptr;
  // A community without any pair in DT has no value of T (no OTU with a
  // value among its own): it leaves r(XE) and r(XE.C) too, which are taken
  // over the pairs of the other communities, and the occurrences that
  // weight the OTUs are those of the other communities.
  OwnedMatrix<double> typedE, typedC;
  double** DEx = DE;
  double** DCx = DC;
  int typed = n;
  std::vector<TW*> typedW;
  // Untyped communities are searched only from 3 communities up. Example with n = 3 and only
  // DT[0][1] defined: community 2 is untyped and typed is 2.
  if (n >= 3) {
    std::vector<char> untyped(static_cast<std::size_t>(n), 1);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        if (!IsMissing(DT[i][j])) untyped[i] = untyped[j] = 0;
    typed = n - static_cast<int>(std::count(untyped.begin(), untyped.end(), 1));
    if (typed < n) {
      // Copies a matrix, marking every pair that touches an untyped community as missing, so
      // correlations skip those pairs.
      auto withoutUntyped = [&](double** from, OwnedMatrix<double>& to) {
        to = OwnedMatrix<double>(n, n);
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) to[i][j] = untyped[i] || untyped[j] ? kMissing<double> : from[i][j];
        return to.get();
      };
      DEx = withoutUntyped(DE, typedE);
      if (controlled) DCx = withoutUntyped(DC, typedC);
      // Only typed communities weight the OTUs; typedW stays empty when every community is typed.
      for (int i = 0; i < n; ++i)
        if (!untyped[static_cast<std::size_t>(i)]) typedW.push_back(W[i]);
    }
  }
  // The OTUs identical in U count once.
  const std::vector<int> identical = IdenticalOtus(nOTU).Belonging(nTypes, U).Classes(groups);
  // With untyped communities, the list is built from the typed rows only, whose count is
  // typedW.size().
  PermutationList list =
      typedW.empty()
          ? PermutationList(kind, nOTU, nComm, W, groups, identical.data())
          : PermutationList(kind, nOTU, static_cast<int>(typedW.size()), typedW.data(), groups, identical.data());
  // An incomplete list refuses the test.
  if (!list.Complete()) return false;
  double rEC = 0, rTC = 0;
  if (controlled) {
    // r(EC) uses the matrices without untyped communities, while r(TC) uses DC and DT as given.
    rEC = CommunityCorr(n, DCx, DEx, kRule);
    rTC = CommunityCorr(n, DC, DT, kRule);
  }
  // Pairs of communities without a trait in common have no distance in DT:
  // r(XE.T) takes r(XE), r(XC) and r(CE) over the other pairs (r(XE) and
  // r(XE.C) themselves stay over every pair), and is not computable with
  // fewer than 3 of them.
  OwnedMatrix<double> definedE, definedC;
  int uncommon = 0;
  double rECd = rEC;
  if (n >= 3) {
    definedE = OwnedMatrix<double>(n, n);
    // CopyDefinedPairs returns the number of pairs DT lacks; definedE keeps DE only on the pairs
    // DT defines.
    uncommon = CopyDefinedPairs(n, DT, DE, definedE.get());
    if (uncommon > 0 && controlled) {
      definedC = OwnedMatrix<double>(n, n);
      CopyDefinedPairs(n, DT, DC, definedC.get());
      // r(EC) is retaken over the pairs DT defines for use in r(XE.T).
      rECd = CommunityCorr(n, definedC.get(), DE, kRule);
    }
  }
  const bool overDefined = uncommon > 0;
  // Each statistic over fewer pairs than it needs (3 plus the matrices
  // partialled out): r(XE) over the pairs of the typed communities, r(XE.T)
  // over those DT defines.
  const int byC = controlled ? 1 : 0;
  // r(XE) needs 3 pairs of typed communities, plus 1 with C; r(XE.T) needs 3 defined pairs plus 1
  // for T and 1 more with C.
  const bool tooFewForXE = !HasMinimumObservations(CommunityObservations(true, typed), byC);
  const bool tooFewPairs = !HasMinimumObservations(CommunityObservations(true, n, uncommon), 1 + byC);
  // These stay null when DT defines every pair, so workers leave fed and fcd unfixed and the
  // statistics reuse the full-pair values.
  double** DEd = overDefined ? definedE.get() : nullptr;
  double** DCd = overDefined && controlled ? definedC.get() : nullptr;
  // U, W and the fixed matrices are read by every worker; each forms its own
  // X and DX against its own fixed sides, and keeps them and r(XT) for the
  // trace.
  struct CompositionState {
    CompositionState(int n, int nOTU, int nTypes, TW** W, TU** U, int code, double** DT, double** DE, double** DC,
                     double** DEd, double** DCd)
        : x(n, nOTU, nTypes, W, U, code, CommunityProduct{}) {
      fe.Fix(n, DE, MissingPairRule::kNotComputable);
      ft.Fix(n, DT, MissingPairRule::kNotComputable);
      if (DC) fc.Fix(n, DC, MissingPairRule::kNotComputable);
      if (DEd) fed.Fix(n, DEd, MissingPairRule::kNotComputable);
      if (DCd) fcd.Fix(n, DCd, MissingPairRule::kNotComputable);
    }
    CommunityMatrix<TW, TU> x;
    FixedCommunityCorr fe, ft, fc;
    FixedCommunityCorr fed, fcd;  // DE and DC over the pairs DT defines
    double rXT = kNotComputable;
  };
  WorkerStates<CompositionState> work(nIter, pool, [&] {
    return std::make_unique<CompositionState>(n, nOTU, nTypes, W, U, code, DT, DEx, DCx, DEd, DCd);
  });
  // Every worker fixes the same DT and DC, so the first worker's checks hold for all.
  const bool tVaries = work.first().ft.FixedHasVariance();
  const bool cVaries = controlled && work.first().fc.FixedHasVariance();
  if (overKept) {
    // The caller's r(TE) no longer matches the kept communities, so it is retaken, and partialled
    // on C when controlled.
    const double r = CommunityCorr(n, DT, DE, kRule);
    rTE = controlled ? ControlledPartial(r, rTC, rEC, cVaries) : r;
  }
  enum { kXE, kXE_T };
  TestStatistics stats(2, Tail::kUpper);
  // r(XE) and r(XE.T) of the worker's X into out, r(XT) into the worker; the
  // observed ones are not computable when DX or DE lacks variance.
  auto statistics = [&](CompositionState& w, bool observing, double* out) {
    bool computable = true;
    double** DX = w.x.D();
    // Only this correlation sets computable, and it matters only for the observed value.
    Real rXE = Rounded<Real>(w.fe.Corr(DX, &computable));
    // With uncommon pairs, r(XE) is also taken over the pairs DT defines; r(XE.T) uses that
    // version.
    Real rXEd = overDefined ? Rounded<Real>(w.fed.Corr(DX)) : rXE;  // over the pairs DT defines
    w.rXT = Rounded<Real>(w.ft.Corr(DX));
    if (controlled) {
      const Real rXC = Rounded<Real>(w.fc.Corr(DX));
      const Real rXCd = overDefined ? Rounded<Real>(w.fcd.Corr(DX)) : rXC;
      // Each correlation has C removed, using the r(EC) and r(TC) matching its pairs. Real sets
      // the precision of every step.
      rXE = ControlledPartial<Real>(rXE, rXC, Rounded<Real>(rEC), cVaries);
      rXEd = overDefined ? ControlledPartial<Real>(rXEd, rXCd, Rounded<Real>(rECd), cVaries) : rXE;
      w.rXT = ControlledPartial<Real>(static_cast<Real>(w.rXT), rXCd, Rounded<Real>(rTC), cVaries);
    }
    // Removes T from r(XE) over the defined pairs, using r(XT) and r(TE), partialled only when DT
    // varies.
    const Real rXE_T = ControlledPartial<Real>(rXEd, static_cast<Real>(w.rXT), Rounded<Real>(rTE), tVaries);
    const bool refuse = observing && !computable;
    // Each statistic is refused on its own, so r(XE) can be computable while r(XE.T) is not.
    out[kXE] = refuse || tooFewForXE ? kNotComputable : rXE;
    out[kXE_T] = refuse || tooFewPairs ? kNotComputable : rXE_T;
  };
  if (trace) {
    std::fprintf(f, "\nPERMUTATION TEST FOR PARTIAL CORRELATION ro(XE.T)\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, "\nObserved belonging matrix (U):\n");
    TraceMatrix(f, nOTU, nTypes, U);
    std::fprintf(f, kWLine, n, nOTU);
    TraceMatrix(f, n, nOTU, W);
    std::fprintf(f, kTraceDTLine, n);
    TraceResemblance(f, n, DT);
    std::fprintf(f, kDELine, n);
    TraceResemblance(f, n, DE);
    if (controlled) {
      std::fprintf(f,
                   "\nResemblance matrix DC between %d communities (based on matrix of ecological covariables by "
                   "communities):\n",
                   n);
      TraceResemblance(f, n, DC);
      std::fprintf(f, "\nPartial matrix correlation between DT and DE removing DC:\t%s\n", Text(rTE).c());
    } else {
      // Without C, the traced r(TE) is rounded to Real; the controlled branch prints it unrounded.
      std::fprintf(f, "\nMatrix correlation between DT and DE:\t%s\n", Text(Rounded<Real>(rTE)).c());
    }
  }
  CompositionState& first = work.first();
  // Must precede the statistics, which read the first worker's DX.
  first.x.Observed();
  {
    double observed[2];
    statistics(first, true, observed);
    stats.value(kXE) = observed[kXE];
    stats.value(kXE_T) = observed[kXE_T];
  }
  stats.Observe();
  if (trace) {
    // Prints the first worker's r(XT) with the two observed statistics.
    TraceObservedXE(f, first.rXT, stats.observed(kXE), stats.observed(kXE_T));
  }
  RunPermutations(
      nIter, list, stats, work.states(), trace,
      [&](CompositionState& w, const int* p, double* values) {
        // Refills the worker's X and DX before the statistics read them.
        w.x.Permuted(p);
        statistics(w, false, values);
      },
      [&](int k, CompositionState& w, const int* p) {
        if (!trace) return;
        // Prints this worker's permuted belonging rows, its product X and its DX.
        TraceUrndPart(f, k, n, nOTU, nTypes, w.x.Mrnd(), p, w.x.C(), w.x.D());
        std::fprintf(f,
                     controlled ? "\nIteration %d\tRandom ro(XT_C) =\t%s\tRandom ro(XE_C) =\t%s\tRandom ro(XE.TC) "
                                  "=\t%s\tCummulative frequency for ro(XE_C)=%s\tCummulative frequency for "
                                  "ro(XE.TC)=%s\n"
                                : "\nIteration %d\tRandom ro(XT) =\t%s\tRandom ro(XE) =\t%s\tRandom ro(XE.T) "
                                  "=\t%s\tCummulative frequency for ro(XE)=%s\tCummulative frequency for "
                                  "ro(XE.T)=%s\n",
                     k, Text(w.rXT).c(), Text(stats.value(kXE)).c(), Text(stats.value(kXE_T)).c(),
                     Text(stats.count(kXE)).c(), Text(stats.count(kXE_T)).c());
      },
      pool);
  *pXE = stats.Probability(kXE, nIter);
  *pXET = stats.Probability(kXE_T, nIter);
  // Returns true even when a statistic is not computable; that case is carried by the P values.
  return true;
}

}  // namespace

// These three forward to the overloads below, using the shared pool.
double ProbMantel(int n, int nIter, float** A, float** B, double* r) {
  return ProbMantel(n, nIter, A, B, r, WorkerPool::Shared());
}
double ProbMantel(int n, int nIter, float** A, double** B, double* r) {
  return ProbMantel(n, nIter, A, B, r, WorkerPool::Shared());
}
double ProbMantel(int n, int nIter, double** A, double** B, double* r) {
  return ProbMantel(n, nIter, A, B, r, WorkerPool::Shared());
}
double ProbMantel(int n, int nIter, float** A, float** B, double* r, WorkerPool& pool) {
  // Float A and B keep the copy of A in float; a double B makes the copy double.
  return MantelTest<float>(n, nIter, A, B, r, pool);
}
double ProbMantel(int n, int nIter, float** A, double** B, double* r, WorkerPool& pool) {
  return MantelTest<double>(n, nIter, A, B, r, pool);
}
double ProbMantel(int n, int nIter, double** A, double** B, double* r, WorkerPool& pool) {
  return MantelTest<double>(n, nIter, A, B, r, pool);
}

// These three forward with the shared pool and no OTU groups.
float Prob_LimitingSimilarity(int nIter, int nOTU, int nComm, float** W, float** S, bool dissimilarity, bool trace,
                              std::FILE* f) {
  return Prob_LimitingSimilarity(nIter, nOTU, nComm, W, S, dissimilarity, trace, f, WorkerPool::Shared());
}
double Prob_LimitingSimilarity(int nIter, int nOTU, int nComm, double** W, double** S, bool dissimilarity,
                               bool trace, std::FILE* f) {
  return Prob_LimitingSimilarity(nIter, nOTU, nComm, W, S, dissimilarity, trace, f, WorkerPool::Shared());
}
double Prob_LimitingSimilarityEachComm(int nIter, int nOTU, int nComm, double* opposite, double* pComm,
                                       double** W, float** S, bool dissimilarity, bool trace, std::FILE* f) {
  return Prob_LimitingSimilarityEachComm(nIter, nOTU, nComm, opposite, pComm, W, S, dissimilarity, trace, f,
                                         WorkerPool::Shared());
}
float Prob_LimitingSimilarity(int nIter, int nOTU, int nComm, float** W, float** S, bool dissimilarity, bool trace,
                              std::FILE* f, WorkerPool& pool, const int* otuGroups) {
  // The double P is narrowed to float for the float overload.
  return static_cast<float>(
      LimitingSimilarityTest(nIter, nOTU, nComm, nullptr, nullptr, W, S, dissimilarity, trace, f, pool, otuGroups));
}
double Prob_LimitingSimilarity(int nIter, int nOTU, int nComm, double** W, double** S, bool dissimilarity,
                               bool trace, std::FILE* f, WorkerPool& pool, const int* otuGroups) {
  return LimitingSimilarityTest(nIter, nOTU, nComm, nullptr, nullptr, W, S, dissimilarity, trace, f, pool,
                                otuGroups);
}
double Prob_LimitingSimilarityEachComm(int nIter, int nOTU, int nComm, double* opposite, double* pComm,
                                       double** W, float** S, bool dissimilarity, bool trace, std::FILE* f,
                                       WorkerPool& pool, const int* otuGroups) {
  // Refused here because LimitingSimilarityTest treats a null pComm as the whole-set test.
  if (!pComm || !opposite) return kNotComputable;
  return LimitingSimilarityTest(nIter, nOTU, nComm, opposite, pComm, W, S, dissimilarity, trace, f, pool,
                                otuGroups);
}

double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  // Overloads without normalise keep normalisation on and use the shared pool.
  return Prob_roTE(nIter, nOTU, nTraits, nComm, B, W, DE, selection, rese, trace, f, weighted, true,
                   WorkerPool::Shared(), traitTypes);
}
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, float** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return Prob_roTE(nIter, nOTU, nTraits, nComm, B, W, DE, selection, rese, trace, f, weighted, true,
                   WorkerPool::Shared(), traitTypes);
}
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, bool normalise, const int* traitTypes) {
  return Prob_roTE(nIter, nOTU, nTraits, nComm, B, W, DE, selection, rese, trace, f, weighted, normalise,
                   WorkerPool::Shared(), traitTypes);
}
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, float** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, bool normalise, const int* traitTypes) {
  return Prob_roTE(nIter, nOTU, nTraits, nComm, B, W, DE, selection, rese, trace, f, weighted, normalise,
                   WorkerPool::Shared(), traitTypes);
}
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool, const int* traitTypes) {
  // Overloads taking a pool keep normalisation on.
  return Prob_roTE(nIter, nOTU, nTraits, nComm, B, W, DE, selection, rese, trace, f, weighted, true, pool,
                   traitTypes);
}
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, float** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool, const int* traitTypes) {
  return Prob_roTE(nIter, nOTU, nTraits, nComm, B, W, DE, selection, rese, trace, f, weighted, true, pool,
                   traitTypes);
}
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, bool normalise, WorkerPool& pool,
                 const int* traitTypes) {
  // Args already sets normalise to true, so it is overwritten with the caller's choice.
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE, traitTypes);
  a.normalise = normalise;
  return TraitTest(a, W, pool);
}
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, float** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, bool normalise, WorkerPool& pool,
                 const int* traitTypes) {
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE, traitTypes);
  a.normalise = normalise;
  return TraitTest(a, W, pool);
}
double Prob_roTE_C(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, double** DC,
                   int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return Prob_roTE_C(nIter, nOTU, nTraits, nComm, B, W, DE, DC, selection, rese, trace, f, weighted,
                     WorkerPool::Shared(), traitTypes);
}
double Prob_roTE_C(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, double** DC,
                   int* selection, int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                   const int* traitTypes) {
  // Only DC is added; DP stays null, so kTE_C never reads it.
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE_C, traitTypes);
  a.DC = DC;
  return TraitTest(a, W, pool);
}
double Prob_roTE_P(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPE, double** DE,
                   double** DP, int* selection, int rese, bool trace, std::FILE* f, const int* traitTypes) {
  return Prob_roTE_P(nIter, nOTU, nTraits, nComm, B, W, rPE, DE, DP, selection, rese, trace, f, WorkerPool::Shared(),
                     traitTypes);
}
double Prob_roTE_P(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPE, double** DE,
                   double** DP, int* selection, int rese, bool trace, std::FILE* f, WorkerPool& pool,
                   const int* traitTypes) {
  // This overload ignores weighting: Args is given weighted = false, then the list kind is
  // overridden to kFresh.
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, false, TraitForm::kTE_P, traitTypes);
  a.DP = DP;
  a.rFixed = rPE;
  a.list = ListKind::kFresh;
  return TraitTest(a, W, pool);
}
double Prob_roTE_P(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPE, double** DE,
                   double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return Prob_roTE_P(nIter, nOTU, nTraits, nComm, B, W, rPE, DE, DP, selection, rese, trace, f, weighted,
                     WorkerPool::Shared(), traitTypes);
}
double Prob_roTE_P(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPE, double** DE,
                   double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                   const int* traitTypes) {
  // Here weighted chooses between the occurrence-weighted and shuffled-in-place lists, unlike the
  // overload above, which always uses kFresh.
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE_P, traitTypes);
  a.DP = DP;
  a.rFixed = rPE;
  return TraitTest(a, W, pool);
}
// The unnamed int** and int parameters are not used; the call forwards as the overload without
// them.
double Prob_roTE_P(int nIter, int nOTU, int**, int, int nTraits, int nComm, float** B, double** W, double rPE,
                   double** DE, double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return Prob_roTE_P(nIter, nOTU, nTraits, nComm, B, W, rPE, DE, DP, selection, rese, trace, f, weighted,
                     WorkerPool::Shared(), traitTypes);
}
double Prob_roTE_P(int nIter, int nOTU, int**, int, int nTraits, int nComm, float** B, double** W, double rPE,
                   double** DE, double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted,
                   WorkerPool& pool, const int* traitTypes) {
  return Prob_roTE_P(nIter, nOTU, nTraits, nComm, B, W, rPE, DE, DP, selection, rese, trace, f, weighted, pool,
                     traitTypes);
}
double Prob_roTE_PC(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPEC, double** DE,
                    double** DC, double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return Prob_roTE_PC(nIter, nOTU, nTraits, nComm, B, W, rPEC, DE, DC, DP, selection, rese, trace, f, weighted,
                      WorkerPool::Shared(), traitTypes);
}
double Prob_roTE_PC(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPEC, double** DE,
                    double** DC, double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted,
                    WorkerPool& pool, const int* traitTypes) {
  // kTE_PC needs DC, DP and the fixed r(PE.C) in rFixed.
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE_PC, traitTypes);
  a.DC = DC;
  a.DP = DP;
  a.rFixed = rPEC;
  return TraitTest(a, W, pool);
}

bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, float** U, float** W, float rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f) {
  // Overloads without weighted use the shared pool and, below, a fresh list.
  return Prob_ro_XE_T(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f, WorkerPool::Shared());
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, float** U, float** W, float rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted) {
  return Prob_ro_XE_T(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f, weighted,
                      WorkerPool::Shared());
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f) {
  return Prob_ro_XE_T(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f, WorkerPool::Shared());
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted) {
  return Prob_ro_XE_T(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f, weighted,
                      WorkerPool::Shared());
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, float** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted) {
  return Prob_ro_XE_T(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f, weighted,
                      WorkerPool::Shared());
}
// Forwards unchanged to Prob_ro_XE_T, so it runs the same r(XE) and r(XE.T) test.
bool Prob_ro_PE_X(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted) {
  return Prob_ro_XE_T(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f, weighted,
                      WorkerPool::Shared());
}
bool Prob_ro_XE_TC(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTEC, double** DT,
                   double** DE, double** DC, double* pXE, double* pXETC, int rese, bool trace, std::FILE* f,
                   bool weighted) {
  return Prob_ro_XE_TC(nIter, nOTU, nTypes, nComm, U, W, rTEC, DT, DE, DC, pXE, pXETC, rese, trace, f, weighted,
                       WorkerPool::Shared());
}

bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, float** U, float** W, float rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, WorkerPool& pool,
                  const int* otuGroups) {
  // Float statistics with a fresh list; weighted overloads choose the list through Weighted.
  return CompositionTest<float>(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f,
                                ListKind::kFresh, pool, otuGroups);
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, float** U, float** W, float rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted,
                  WorkerPool& pool, const int* otuGroups) {
  return CompositionTest<float>(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f,
                                Weighted(weighted), pool, otuGroups);
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, WorkerPool& pool,
                  const int* otuGroups) {
  // Double statistics; unlike the float overloads, r(XE), r(XT) and the partial are not rounded to
  // float.
  return CompositionTest<double>(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f,
                                 ListKind::kFresh, pool, otuGroups);
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted,
                  WorkerPool& pool, const int* otuGroups) {
  return CompositionTest<double>(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f,
                                 Weighted(weighted), pool, otuGroups);
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, float** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted,
                  WorkerPool& pool, const int* otuGroups) {
  // Double statistics with a double U and a float W.
  return CompositionTest<double>(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f,
                                 Weighted(weighted), pool, otuGroups);
}
bool Prob_ro_PE_X(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted,
                  WorkerPool& pool, const int* otuGroups) {
  return Prob_ro_XE_T(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f, weighted, pool,
                      otuGroups);
}
bool Prob_ro_XE_TC(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTEC, double** DT,
                   double** DE, double** DC, double* pXE, double* pXETC, int rese, bool trace, std::FILE* f,
                   bool weighted, WorkerPool& pool, const int* otuGroups) {
  // A null DC is refused here, because CompositionTest would otherwise run the test with no
  // control for C.
  if (!DC) {
    if (pXE) *pXE = kNotComputable;
    if (pXETC) *pXETC = kNotComputable;
    return false;
  }
  return CompositionTest<double>(nIter, nOTU, nTypes, nComm, U, W, rTEC, DT, DE, pXE, pXETC, rese, trace, f,
                                 Weighted(weighted), pool, otuGroups, DC);
}
