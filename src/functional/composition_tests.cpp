// Each test is a configuration of the single-statistic kernel: what is
// permuted, which list, which product and precision, which statistics and
// which texts.
#include "functional/composition_tests.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/arrays.hpp"
#include "base/parallel_permutations.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/single_statistic_kernel.hpp"
#include "functional/trace_printing.hpp"
#include "groups/belonging.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/rv_procrustes.hpp"

namespace {

using Text = TraceValue;

// ---- r(XE.P), r(XE.TP), r(XE.TPC) -----------------------------------------------

enum class PhyloForm { kXE_P, kXE_TP, kXE_TPC };

// Inputs shared by the three forms of the test. DT is read only by the forms with T, and DC only
// by r(XE.TPC). rPE, rPT and rTE_P are correlations between the fixed matrices. They stay constant
// across the permutations and feed every controlled step.
struct PhyloArgs {
  int nIter, nOTU, nTypes, nComm;
  double** U;
  double** W;
  double rPE;    // r(PE), or r(PE.C)
  double rPT;    // r(PT)
  double rTE_P;  // r(TE.P), or r(TE.PC)
  double** DT;
  double** DE;
  double** DC;
  double** DP;
  int rese;
  bool trace;
  std::FILE* f;
  ListKind list;
  PhyloForm form;
  const int* otuGroups;  // the OTUs move within their group (null: among all)
  // The communities without any OTU were left out: r(PE), r(PT) and r(TE.P)
  // (with C: r(PE.C), r(TE.PC)) are taken again over those kept.
  bool overKept = false;
};

// Rows are indexed by the PhyloForm value, so the enum order must match the row order. The first
// row has 3 names and the others have 6; `count` decides how many are read. The last name read is
// always the tested statistic.
constexpr const char* kPhyloNames[3][6] = {
    {"ro(XE)", "ro(XP)", "ro(XE.P)"},
    {"ro(XT)", "ro(XE)", "ro(XP)", "ro(XE.P)", "ro(XT.P)", "ro(XE.TP)"},
    {"ro(XT_C)", "ro(XE_C)", "ro(XP_C)", "ro(XE.PC)", "ro(XT.PC)", "ro(XE.TPC)"}};

// r(XE.TPC) step by step, the steps in `out` in the order of the trace names:
// r(XT.C), r(XE.C), r(XP.C), r(XE.PC), r(XT.PC), r(XE.TPC). The second order
// on P takes r(PT.C), not r(PT): a control held constant at the first step
// stays held at the next.
void XE_TPCChain(double rXE, double rXT, double rXP, double rXC, double rEC, double rTC, double rPC, double rPE_C,
                 double rPT, double rTE_PC, bool cVaries, bool pVaries, bool tVaries, double out[6]) {
  // The first three steps take C out of each X-side correlation. r(PT.C) is taken with them so
  // that the P step below works on correlations that all hold C constant.
  out[0] = ControlledPartial(rXT, rXC, rTC, cVaries);
  out[1] = ControlledPartial(rXE, rXC, rEC, cVaries);
  out[2] = ControlledPartial(rXP, rXC, rPC, cVaries);
  const double rPT_C = ControlledPartial(rPT, rPC, rTC, cVaries);
  // Depends on out[1] and out[2] from above: r(XE.C) and r(XP.C) are partialled on P through
  // r(PE.C).
  out[3] = ControlledPartial(out[1], out[2], rPE_C, pVaries);
  out[4] = ControlledPartial(out[0], out[2], rPT_C, pVaries);
  // The last step uses outputs 3 and 4, so the six steps must run in this order. tVaries lets
  // ControlledPartial know whether T has any spread.
  out[5] = ControlledPartial(out[3], out[4], rTE_PC, tVaries);
}

// Works on a copy so that the fixed correlations rPE, rPT and rTE_P can be replaced when they are
// recomputed over the kept communities. The order is: validate, drop empty communities, build the
// list, fix the community sides, compute the observed value on the first worker, run the
// permutations, then return the probability of the single upper-tail statistic.
double PhyloTest(const PhyloArgs& given, WorkerPool& pool) {
  PhyloArgs a = given;
  const PhyloForm form = a.form;
  const bool needT = form != PhyloForm::kXE_P;
  const bool needC = form == PhyloForm::kXE_TPC;
  // The resemblance option is translated once. The same code is used for validation and for every
  // worker's CommunityMatrix.
  const int code = TranslateReseOpt_VELDRA_TARVIX(a.rese);
  // Invalid sizes or options, or a missing matrix that the chosen form reads, refuse the whole
  // test with kNotComputable before any work is done.
  if (!SingleTestRunnable(a.nIter, a.nComm, a.nOTU, a.nTypes, code) || !a.U || !a.W || !a.DE || !a.DP ||
      (needT && !a.DT) || (needC && !a.DC))
    return kNotComputable;
  // A community without any OTU in the data leaves the test: it runs on the
  // others (the trace names it).
  if (!a.overKept) {
    // Built from W alone: a community counts as occupied only if some OTU in W is present in it.
    OccupiedCommunities<double> occupied(a.nComm, a.nOTU, a.W);
    if (occupied.any()) {
      if (a.trace && a.f) occupied.PrintLeftOut(a.f);
      // The recursive call runs on a copy restricted to the occupied communities. Setting overKept
      // makes that call skip this block and recompute rPE, rPT and rTE_P over the kept rows, so
      // the caller's values are replaced.
      PhyloArgs kept = a;
      kept.nComm = occupied.n();
      kept.W = occupied.W();
      kept.DT = occupied.Restricted(a.DT);
      kept.DE = occupied.Restricted(a.DE);
      kept.DC = occupied.Restricted(a.DC);
      kept.DP = occupied.Restricted(a.DP);
      kept.overKept = true;
      return PhyloTest(kept, pool);
    }
  }
  // The OTUs identical in U count once.
  PermutationList list(a.list, a.nOTU, a.nComm, a.W, a.otuGroups,
                       IdenticalOtus(a.nOTU).Belonging(a.nTypes, a.U).Classes(a.otuGroups).data());
  // If the permutation list cannot be completed, for example when the groups and identical OTUs
  // leave it nothing usable, the test is refused rather than run on a partial list.
  if (!list.Complete()) return kNotComputable;
  const int n = a.nComm;
  const bool trace = a.trace && a.f;
  std::FILE* f = a.f;
  // Each FixedCommunityCorr holds one fixed resemblance matrix. Per permutation it only needs the
  // worker's D to give a correlation. T and C are fixed only when the form reads them.
  FixedCommunityCorr fe, ft, fp, fc;
  fe.Fix(n, a.DE, kRule);
  fp.Fix(n, a.DP, kRule);
  if (needT) ft.Fix(n, a.DT, kRule);
  if (needC) fc.Fix(n, a.DC, kRule);
  // The variance flags go to every ControlledPartial call that partials on that matrix. tVaries
  // and cVaries are false whenever the form does not use T or C.
  const bool pVaries = fp.FixedHasVariance();
  const bool tVaries = needT && ft.FixedHasVariance();
  const bool cVaries = needC && fc.FixedHasVariance();
  // Fixed across the permutations.
  const double rEC = needC ? CommunityCorr(n, a.DC, a.DE, kRule) : 0;
  const double rTC = needC ? CommunityCorr(n, a.DC, a.DT, kRule) : 0;
  const double rPC = needC ? CommunityCorr(n, a.DC, a.DP, kRule) : 0;
  // Only after dropping communities: the fixed correlations are rebuilt over the kept ones with
  // the same chain as the statistic. C is taken out first, then P, so rTE_P becomes r(TE.P) or
  // r(TE.PC), matching what callers pass.
  if (a.overKept) {
    a.rPE = ControlledPartial(CommunityCorr(n, a.DP, a.DE, kRule), rPC, rEC, cVaries);
    if (needT) {
      // Stays a plain r(PT) even with C, as the callers supply it. XE_TPCChain partials C out of
      // it itself.
      a.rPT = CommunityCorr(n, a.DP, a.DT, kRule);
      const double rTE_C = ControlledPartial(CommunityCorr(n, a.DT, a.DE, kRule), rTC, rEC, cVaries);
      const double rPT_C = ControlledPartial(a.rPT, rPC, rTC, cVaries);
      a.rTE_P = ControlledPartial(rTE_C, rPT_C, a.rPE, pVaries);
    }
  }

  // A worker's X of its arrangement and the steps of the statistic.
  struct PhyloWorker {
    // Each worker owns an X built from W and U, so permutations can run in parallel without
    // sharing any mutable state. v keeps the intermediate steps of the latest arrangement for the
    // trace.
    PhyloWorker(int n, const PhyloArgs& a, int code) : x(n, a.nOTU, a.nTypes, a.W, a.U, code, CommunityProduct{}) {}
    CommunityMatrix<double, double> x;
    double v[6] = {};
  };
  // The factory makes one PhyloWorker per worker state. first() is the one reused for the observed
  // arrangement.
  WorkerStates<PhyloWorker> workers(a.nIter, pool,
                                               [&] { return std::make_unique<PhyloWorker>(n, a, code); });
  // Matches the length of the kPhyloNames row: 3 steps for r(XE.P) and 6 for the others.
  const int count = form == PhyloForm::kXE_P ? 3 : 6;
  TestStatistics stats(1, Tail::kUpper);
  // The steps into w.v; returns the statistic, r(XE) computable or not.
  auto statistic = [&](PhyloWorker& w, bool* computable) {
    CommunityMatrix<double, double>& x = w.x;
    double* v = w.v;
    // Only r(XE) reports computability. The other correlations against the same D are taken as
    // they come.
    const double rXE = fe.Corr(x.D(), computable);
    const double rXP = fp.Corr(x.D());
    switch (form) {
      case PhyloForm::kXE_P:
        // r(XE.P) from the observed-fixed r(PE). v[0] and v[1] are kept only so the trace can show
        // them.
        v[0] = rXE, v[1] = rXP, v[2] = ControlledPartial(rXE, rXP, a.rPE, pVaries);
        break;
      case PhyloForm::kXE_TP: {
        const double rXT = ft.Corr(x.D());
        // Both the E side and the T side are partialled on P before the final step partials
        // r(XE.P) on r(XT.P) through the fixed r(TE.P).
        const double rXE_P = ControlledPartial(rXE, rXP, a.rPE, pVaries);
        const double rXT_P = ControlledPartial(rXT, rXP, a.rPT, pVaries);
        v[0] = rXT, v[1] = rXE, v[2] = rXP, v[3] = rXE_P, v[4] = rXT_P;
        v[5] = ControlledPartial(rXE_P, rXT_P, a.rTE_P, tVaries);
        break;
      }
      case PhyloForm::kXE_TPC:
        // Every C-dependent step is delegated, so this path and PartialXE_TPC always compute the
        // same chain.
        XE_TPCChain(rXE, ft.Corr(x.D()), rXP, fc.Corr(x.D()), rEC, rTC, rPC, a.rPE, a.rPT, a.rTE_P, cVaries,
                    pVaries, tVaries, v);
        break;
    }
    // Not computable over fewer pairs than it needs: r(XE.P) partials out
    // one matrix, r(XE.TP) two, r(XE.TPC) three.
    return HasMinimumObservations(CommunityObservations(true, n), count == 3 ? 1 : needC ? 3 : 2) ? v[count - 1]
                                                                                               : kNotComputable;
  };

  // The cast relies on PhyloForm being declared in the same order as the rows of kPhyloNames.
  const char* const* names = kPhyloNames[static_cast<int>(form)];
  if (trace) {
    std::fprintf(f, "\nPERMUTATION TEST FOR PARTIAL CORRELATION ro(XE.TP)\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, "\nObserved belonging matrix (U):\n");
    TraceMatrix(f, a.nOTU, a.nTypes, a.U);
    std::fprintf(f, kTraceWLine, n, a.nOTU);
    TraceMatrix(f, n, a.nOTU, a.W);
    if (needT) {
      std::fprintf(f, kTraceDTLine, n);
      TraceResemblance(f, n, a.DT);
    }
    std::fprintf(f,
                 "\nResemblance matrix DE between %d communities (based on matrix E of ecological variables by "
                 "communities):\n",
                 n);
    TraceResemblance(f, n, a.DE);
    // With C, the trace shows DC and the C-controlled forms of the fixed correlations. rPE and
    // rTE_P then hold r(PE.C) and r(TE.PC).
    if (needC) {
      std::fprintf(f,
                   "\nResemblance matrix DC between %d communities (based on matrix of ecological covariables by "
                   "communities):\n",
                   n);
      TraceResemblance(f, n, a.DC);
      std::fprintf(f,
                   "\nResemblance matrix DP between %d communities (based on matrix P of taxons, weighted by "
                   "phylogeny, by communities):\n",
                   n);
      TraceResemblance(f, n, a.DP);
      std::fprintf(f, "\nPartial matrix correlation between DP and DE, removing DC:\t%s\n", Text(a.rPE).c());
      std::fprintf(f, "\nMatrix correlation between DP and DT:\t%s\n", Text(a.rPT).c());
      std::fprintf(f, "\nPartial matrix correlation between DT and DE, removing DP and DC:\t%s\n",
                   Text(a.rTE_P).c());
    } else {
      std::fprintf(f,
                   "\nResemblance matrix DP between %d communities (based on matrix P of taxons weighted by phylogeny "
                   "by communities):\n",
                   n);
      TraceResemblance(f, n, a.DP);
      std::fprintf(f, "\nMatrix correlation between DP and DE:\t%s\n", Text(a.rPE).c());
      if (needT) {
        std::fprintf(f, "\nMatrix correlation between DP and DT:\t%s\n", Text(a.rPT).c());
        std::fprintf(f, "\nMatrix correlation between DT and DE, removing DP:\t%s\n", Text(a.rTE_P).c());
      }
    }
  }
  {
    // The observed value is computed on the first worker's unpermuted X, before the permutations
    // reuse that worker.
    PhyloWorker& w = workers.first();
    w.x.Observed();
    bool computable = true;
    const double value = statistic(w, &computable);
    // A non-computable r(XE) refuses the observed statistic even if the chain produced a number.
    // The value is set before Observe and before the permutation run.
    stats.value(0) = computable ? value : kNotComputable;
    stats.Observe();
    if (trace) {
      for (int s = 0; s < count; ++s) {
        // The last line prints the stored observed statistic, so a refused value shows as such.
        // The earlier steps print their raw values.
        const double shown = s == count - 1 ? stats.observed(0) : w.v[s];
        std::fprintf(f, "%sObserved %s=\t%s\n", s == 0 && needT ? "\n" : "", names[s], Text(shown).c());
      }
    }
  }
  RunPermutations(
      a.nIter, list, stats, workers.states(), trace,
      [&](PhyloWorker& w, const int* p, double* values) {
        // Each permutation rebuilds the worker's X from the arrangement p. Unlike the observed
        // pass, the computable flag is not consulted here.
        w.x.Permuted(p);
        bool computable = true;
        values[0] = statistic(w, &computable);
      },
      [&](int k, PhyloWorker& w, const int* p) {
        if (!trace) return;
        // Prints the permuted U, the order p, and the worker's composition and resemblance before
        // the step values of iteration k.
        TraceUrndPart(f, k, n, a.nOTU, a.nTypes, w.x.Mrnd(), p, w.x.C(), w.x.D());
        std::fprintf(f, "\nIteration %d", k);
        for (int s = 0; s < count; ++s) std::fprintf(f, "\tRandom %s =\t%s", names[s], Text(w.v[s]).c());
        std::fprintf(f, "\tCummulative frequency=%s\n", Text(stats.count(0)).c());
      },
      pool);
  // The probability of the single statistic over nIter permutations.
  return stats.Probability(0, a.nIter);
}

// Fills the fields common to every form. rPE, rPT, rTE_P, DT and DC are left zero or null for each
// caller to set, and overKept starts false so empty communities are checked.
PhyloArgs Phylo(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double** DE, double** DP,
                int rese, bool trace, std::FILE* f, ListKind list, PhyloForm form, const int* otuGroups) {
  PhyloArgs a{};
  a.nIter = nIter, a.nOTU = nOTU, a.nTypes = nTypes, a.nComm = nComm;
  a.U = U, a.W = W, a.DE = DE, a.DP = DP;
  a.rese = rese, a.trace = trace, a.f = f, a.list = list, a.form = form, a.otuGroups = otuGroups;
  return a;
}

}  // namespace

// Exposes only the final step of the same chain that the permutation statistic uses.
double PartialXE_TPC(double rXE, double rXT, double rXP, double rXC, double rEC, double rTC, double rPC,
                     double rPE_C, double rPT, double rTE_PC, bool cVaries, bool pVaries, bool tVaries) {
  double chain[6];
  XE_TPCChain(rXE, rXT, rXP, rXC, rEC, rTC, rPC, rPE_C, rPT, rTE_PC, cVaries, pVaries, tVaries, chain);
  return chain[5];
}

double Prob_ro_XE_P(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double** DE,
                    double** DP, int rese, bool trace, std::FILE* f, bool weighted) {
  return Prob_ro_XE_P(nIter, nOTU, nTypes, nComm, U, W, rPE, DE, DP, rese, trace, f, weighted, WorkerPool::Shared());
}
double Prob_ro_XE_P(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double** DE,
                    double** DP, int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                    const int* otuGroups) {
  // The list kind follows the weighted flag through Weighted.
  PhyloArgs a = Phylo(nIter, nOTU, nTypes, nComm, U, W, DE, DP, rese, trace, f, Weighted(weighted), PhyloForm::kXE_P,
                      otuGroups);
  // rPE is r(PE); over kept communities PhyloTest replaces it.
  a.rPE = rPE;
  return PhyloTest(a, pool);
}

double Prob_ro_XE_TP(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double rPT,
                     double rTE_P, double** DT, double** DE, double** DP, int rese, bool trace, std::FILE* f) {
  return Prob_ro_XE_TP(nIter, nOTU, nTypes, nComm, U, W, rPE, rPT, rTE_P, DT, DE, DP, rese, trace, f,
                       WorkerPool::Shared());
}
double Prob_ro_XE_TP(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double rPT,
                     double rTE_P, double** DT, double** DE, double** DP, int rese, bool trace, std::FILE* f,
                     WorkerPool& pool, const int* otuGroups) {
  // This overload has no weighted flag and always uses a fresh list.
  PhyloArgs a = Phylo(nIter, nOTU, nTypes, nComm, U, W, DE, DP, rese, trace, f, ListKind::kFresh, PhyloForm::kXE_TP,
                      otuGroups);
  a.rPE = rPE, a.rPT = rPT, a.rTE_P = rTE_P, a.DT = DT;
  return PhyloTest(a, pool);
}

double Prob_ro_XE_TP(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double rPT,
                     double rTE_P, double** DT, double** DE, double** DP, int rese, bool trace, std::FILE* f,
                     bool weighted) {
  return Prob_ro_XE_TP(nIter, nOTU, nTypes, nComm, U, W, rPE, rPT, rTE_P, DT, DE, DP, rese, trace, f, weighted,
                       WorkerPool::Shared());
}
double Prob_ro_XE_TP(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE, double rPT,
                     double rTE_P, double** DT, double** DE, double** DP, int rese, bool trace, std::FILE* f,
                     bool weighted, WorkerPool& pool, const int* otuGroups) {
  PhyloArgs a = Phylo(nIter, nOTU, nTypes, nComm, U, W, DE, DP, rese, trace, f, Weighted(weighted),
                      PhyloForm::kXE_TP, otuGroups);
  // Same as the overload above, except that the list kind comes from weighted.
  a.rPE = rPE, a.rPT = rPT, a.rTE_P = rTE_P, a.DT = DT;
  return PhyloTest(a, pool);
}

double Prob_ro_XE_TPC(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE_C, double rPT,
                      double rTE_PC, double** DT, double** DE, double** DC, double** DP, int rese, bool trace,
                      std::FILE* f, bool weighted) {
  return Prob_ro_XE_TPC(nIter, nOTU, nTypes, nComm, U, W, rPE_C, rPT, rTE_PC, DT, DE, DC, DP, rese, trace, f,
                        weighted, WorkerPool::Shared());
}
double Prob_ro_XE_TPC(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rPE_C, double rPT,
                      double rTE_PC, double** DT, double** DE, double** DC, double** DP, int rese, bool trace,
                      std::FILE* f, bool weighted, WorkerPool& pool, const int* otuGroups) {
  PhyloArgs a = Phylo(nIter, nOTU, nTypes, nComm, U, W, DE, DP, rese, trace, f, Weighted(weighted),
                      PhyloForm::kXE_TPC, otuGroups);
  // The C-controlled values travel in the plain-named fields: rPE holds r(PE.C) and rTE_P holds
  // r(TE.PC). rPT stays plain.
  a.rPE = rPE_C, a.rPT = rPT, a.rTE_P = rTE_PC, a.DT = DT, a.DC = DC;
  return PhyloTest(a, pool);
}

// ---- r(PX.T) ---------------------------------------------------------------------

bool Prob_ro_PX_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** Q, double** W, double** DT,
                  double* pPX, double* pPT, double* pPXT, int rese, bool trace, std::FILE* f, bool weighted) {
  return Prob_ro_PX_T(nIter, nOTU, nTypes, nComm, U, Q, W, DT, pPX, pPT, pPXT, rese, trace, f, weighted,
                      WorkerPool::Shared());
}
bool Prob_ro_PX_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** Q, double** W, double** DT,
                  double* pPX, double* pPT, double* pPXT, int rese, bool traceFlag, std::FILE* f, bool weighted,
                  WorkerPool& pool, const int* otuGroups) {
  // All three outputs are set to kNotComputable first, so every early false return leaves them
  // refused.
  for (double* p : {pPX, pPT, pPXT})
    if (p) *p = kNotComputable;
  const int code = TranslateReseOpt_VELDRA_TARVIX(rese);
  // A false return means nothing was tested. Every output pointer must be given.
  if (!SingleTestRunnable(nIter, nComm, nOTU, nTypes, code) || !U || !Q || !W || !DT || !pPX || !pPT || !pPXT)
    return false;
  // A community without any OTU in the data leaves the test: it runs on the
  // others (the trace names it).
  {
    OccupiedCommunities<double> occupied(nComm, nOTU, W);
    if (occupied.any()) {
      if (traceFlag && f) occupied.PrintLeftOut(f);
      // Recurses over the occupied communities only, with W and DT restricted to them. The check
      // runs again on the smaller data.
      return Prob_ro_PX_T(nIter, nOTU, nTypes, occupied.n(), U, Q, occupied.W(), occupied.Restricted(DT), pPX, pPT,
                          pPXT, rese, traceFlag, f, weighted, pool, otuGroups);
    }
  }
  // Only Q moves: the OTUs identical in Q count once.
  PermutationList list(Weighted(weighted), nOTU, nComm, W, otuGroups,
                       IdenticalOtus(nOTU).Belonging(nTypes, Q).Classes(otuGroups).data());
  // An incomplete list refuses the test and leaves the three outputs kNotComputable.
  if (!list.Complete()) return false;
  const int n = nComm;
  const bool trace = traceFlag && f;
  // X is built from U once and never permuted. Its D is fixed as one side of r(PX) and gives the
  // constant r(XT).
  CommunityMatrix<double, double> x(n, nOTU, nTypes, W, U, code, CommunityProduct{});
  // A worker's P of its arrangement of Q.
  struct PXWorker {
    // A worker's P is built from Q, not U, so that permuting OTUs moves only the phylogeny side.
    PXWorker(int n, int nOTU, int nTypes, double** W, double** Q, int code)
        : p(n, nOTU, nTypes, W, Q, code, CommunityProduct{}) {}
    CommunityMatrix<double, double> p;
  };
  WorkerStates<PXWorker> workers(
      nIter, pool, [&] { return std::make_unique<PXWorker>(n, nOTU, nTypes, W, Q, code); });
  // Must come before fx.Fix and ft.Corr, which read x.D().
  x.Observed();
  FixedCommunityCorr fx, ft;
  fx.Fix(n, x.D(), kRule);
  ft.Fix(n, DT, kRule);
  // Passed to the partial on T, so a DT without spread is handled by ControlledPartial.
  const bool tVaries = ft.FixedHasVariance();
  // X, DX and r(XT) stay as observed: only Q is permuted.
  bool xtComputable = true;
  // Constant across all permutations because neither X nor DT moves. xtComputable is not consulted
  // afterwards.
  const double rXT = ft.Corr(x.D(), &xtComputable);
  // Indices into the three values of TestStatistics. Each gets its own upper-tail probability.
  enum { kPX, kPT, kPXT };
  TestStatistics stats(3, Tail::kUpper);
  // The three statistics of P's arrangement into values (observing: a side
  // that cannot be computed gives NaN).
  auto statistics = [&](PXWorker& w, double* values, bool observing) {
    // The flags matter only when observing. Permuted values are kept as computed.
    bool pxComputable = true, ptComputable = true;
    const double rPX = fx.Corr(w.p.D(), &pxComputable);
    const double rPT = ft.Corr(w.p.D(), &ptComputable);
    const bool refusePX = observing && !pxComputable;
    // Over fewer pairs than they need (3, 4 for the partial): not computable.
    const int pairs = CommunityObservations(true, n);
    // The minimum-observation level 0 is used for the plain correlations and 1 for the partial,
    // per the comment above.
    values[kPX] = refusePX || !HasMinimumObservations(pairs, 0) ? kNotComputable : rPX;
    values[kPT] = (observing && !ptComputable) || !HasMinimumObservations(pairs, 0) ? kNotComputable : rPT;
    // r(PX.T): r(PX) with T held constant through the fixed r(XT) and this arrangement's r(PT). It
    // is refused with r(PX), not with r(PT).
    values[kPXT] = refusePX || !HasMinimumObservations(pairs, 1) ? kNotComputable
                                                                 : ControlledPartial(rPX, rXT, rPT, tVaries);
  };
  {
    double observed[3];
    // The first worker's P is set to the observed Q before the observed statistics are read from
    // it.
    workers.first().p.Observed();
    statistics(workers.first(), observed, true);
    for (int s = 0; s < 3; ++s) stats.value(s) = observed[s];
  }
  // The observed values are all stored before Observe and before the permutation run.
  stats.Observe();
  if (trace) {
    std::fprintf(f, "\nPERMUTATION TEST FOR PARTIAL CORRELATION ro(XP.T) (correlation of PSAP to TDAP)\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, "\nObserved belonging matrix based on traits(U):\n");
    TraceMatrix(f, nOTU, nTypes, U);
    std::fprintf(f, "\nObserved belonging matrix based on phylogeny(Q):\n");
    TraceMatrix(f, nOTU, nTypes, Q);
    std::fprintf(f, kTraceWLine, n, nOTU);
    TraceMatrix(f, n, nOTU, W);
    std::fprintf(f, kTraceDTLine, n);
    TraceResemblance(f, n, DT);
    std::fprintf(f, "\nResemblance matrix DX between %d communities:\n", n);
    TraceResemblance(f, n, x.D());
    std::fprintf(f, "Observed ro(XP)=\t%s\n", Text(stats.observed(kPX)).c());
    std::fprintf(f, "\nObserved ro(XT)=\t%s\n", Text(rXT).c());
    std::fprintf(f, "Observed ro(PT)=\t%s\n", Text(stats.observed(kPT)).c());
    std::fprintf(f, "Observed ro(XP.T)=\t%s\n", Text(stats.observed(kPXT)).c());
  }
  RunPermutations(
      nIter, list, stats, workers.states(), trace,
      [&](PXWorker& w, const int* l, double* values) {
        // l reorders Q's OTUs, and P and its resemblance are rebuilt from the new order.
        w.p.Permuted(l);
        statistics(w, values, false);
      },
      [&](int k, PXWorker& w, const int* l) {
        if (!trace) return;
        CommunityMatrix<double, double>& p = w.p;
        TraceIteration(f, k);
        std::fprintf(f, "Permuted belonging matrix based on plylogenetic similarities (Qrnd):\n");
        TraceMatrix(f, nOTU, nTypes, p.Mrnd());
        std::fprintf(f, "\nOrder of original OTUs in permuted belongin matrices Urnd and Qrnd:\t");
        TraceList(f, nOTU, l);
        std::fprintf(f, "\n\nMatrix Prnd (%d communities by %d PFTs) generated after Qrnd (Xrnd = W x Qrnd):\n", n,
                     nTypes);
        TraceMatrix(f, n, nTypes, p.C());
        std::fprintf(f, "\nResemblance matrix DP between %d communities:\n", n);
        TraceResemblance(f, n, p.D());
        std::fprintf(f,
                     "\nIteration %d\nRandom ro(PX) =\t%s\tCummulative frequency=%s\nRandom ro(PT) =\t%s\tCummulative "
                     "frequency=%s\n ro(XT) =\t%s\nRandom ro(PX.T) =\t%s\tCummulative frequency=%s\n",
                     k, Text(stats.value(kPX)).c(), Text(stats.count(kPX)).c(), Text(stats.value(kPT)).c(),
                     Text(stats.count(kPT)).c(), Text(rXT).c(), Text(stats.value(kPXT)).c(),
                     Text(stats.count(kPXT)).c());
      },
      pool);
  *pPX = stats.Probability(kPX, nIter);
  *pPT = stats.Probability(kPT, nIter);
  *pPXT = stats.Probability(kPXT, nIter);
  // The three probabilities are written only on a full run.
  return true;
}

// ---- r(XE.T) with a correlation choice ---------------------------------------------

bool Prob_ro_PE_X(int nIter, int nOTU, int nTypes, int nTraits, int nEnv, int nComm, double** U, double** W,
                  double rTE, double** T, double** DT, double** E, double** DE, double* pXE, double* pXET, int rese,
                  bool trace, std::FILE* f, bool weighted, int choice) {
  return Prob_ro_PE_X(nIter, nOTU, nTypes, nTraits, nEnv, nComm, U, W, rTE, T, DT, E, DE, pXE, pXET, rese, trace, f,
                      weighted, choice, WorkerPool::Shared());
}
// choice 1 correlates resemblance matrices (DT, DE against X's D). choice 2 uses Procrustes on the
// raw T and E against X's composition. Any other choice refuses.
bool Prob_ro_PE_X(int nIter, int nOTU, int nTypes, int nTraits, int nEnv, int nComm, double** U, double** W,
                  double rTE, double** T, double** DT, double** E, double** DE, double* pXE, double* pXET, int rese,
                  bool traceFlag, std::FILE* f, bool weighted, int choice, WorkerPool& pool, const int* otuGroups) {
  // Preset so that every early return leaves both outputs refused.
  if (pXE) *pXE = kNotComputable;
  if (pXET) *pXET = kNotComputable;
  const bool mantel = choice == 1;
  const int code = TranslateReseOpt_VELDRA_TARVIX(rese);
  // For Procrustes the resemblance code is not used, so 1 is checked in its place. Each choice
  // demands only its own inputs.
  if ((choice != 1 && choice != 2) || !SingleTestRunnable(nIter, nComm, nOTU, nTypes, mantel ? code : 1) || !U ||
      !W || !pXE || !pXET || (mantel && (!DT || !DE)) || (!mantel && (!T || !E || nTraits < 1 || nEnv < 1)))
    return false;
  // A community without any OTU in the data leaves the test: it runs on the
  // others (the trace names it), r(TE) taken again over them.
  {
    OccupiedCommunities<double> occupied(nComm, nOTU, W);
    if (occupied.any()) {
      if (traceFlag && f) occupied.PrintLeftOut(f);
      const int kept = occupied.n();
      double** keptT = occupied.Rows(T);
      double** keptE = occupied.Rows(E);
      double** keptDT = occupied.Restricted(DT);
      double** keptDE = occupied.Restricted(DE);
      // r(TE) is rebuilt over the kept communities with the same method the test uses: a Mantel
      // correlation of the restricted DT and DE, or a Procrustes coefficient of the kept T against
      // a side fixed on the kept E.
      const double rTEkept = mantel ? CommunityCorr(kept, keptDT, keptDE, kRule)
                                    : ConfigurationFixedSide(ConfigurationFixedSide::kProcrustes, kept, nEnv, keptE)
                                          .Coeff(nTraits, keptT);
      return Prob_ro_PE_X(nIter, nOTU, nTypes, nTraits, nEnv, kept, U, occupied.W(), rTEkept, keptT, keptDT, keptE,
                          keptDE, pXE, pXET, rese, traceFlag, f, weighted, choice, pool, otuGroups);
    }
  }
  // The OTUs identical in U count once.
  PermutationList list(Weighted(weighted), nOTU, nComm, W, otuGroups,
                       IdenticalOtus(nOTU).Belonging(nTypes, U).Classes(otuGroups).data());
  // An incomplete list refuses and leaves both outputs kNotComputable.
  if (!list.Complete()) return false;
  const int n = nComm;
  const bool trace = traceFlag && f;
  CommunityProduct how{};
  // X's resemblance matrix is requested only for the Mantel choice. Procrustes reads X's
  // composition instead.
  how.resemblance = mantel;
  // A worker's X of its arrangement, its Procrustes sides against E and T
  // (choice 2) and the r(XT) a trace prints.
  struct PEWorker {
    // One X per worker from W and U. ce and ct are fixed only for choice 2, and rXT holds the
    // latest value for the trace.
    PEWorker(int n, int nOTU, int nTypes, double** W, double** U, int code, CommunityProduct how)
        : x(n, nOTU, nTypes, W, U, code, how) {}
    CommunityMatrix<double, double, double> x;
    ConfigurationFixedSide ce, ct;
    double rXT = kNotComputable;
  };
  // Each worker fixes its own Procrustes sides on E and T, so workers share no
  // ConfigurationFixedSide state.
  WorkerStates<PEWorker> workers(nIter, pool, [&] {
    auto w = std::make_unique<PEWorker>(n, nOTU, nTypes, W, U, code, how);
    if (!mantel) {
      w->ce.Fix(ConfigurationFixedSide::kProcrustes, n, nEnv, E);
      w->ct.Fix(ConfigurationFixedSide::kProcrustes, n, nTraits, T);
    }
    return w;
  });
  FixedCommunityCorr fe, ft;
  bool tVaries;
  // The Mantel sides are fixed once for all workers.
  if (mantel) {
    fe.Fix(n, DE, kRule);
    ft.Fix(n, DT, kRule);
    tVaries = ft.FixedHasVariance();
  } else {
    // Under Procrustes, T counts as varying when its rows differ.
    tVaries = RowsDiffer(n, nTraits, T);
  }
  enum { kXE, kXE_T };
  TestStatistics stats(2, Tail::kUpper);
  // The two statistics of w's arrangement into values (observing: r(XE) not
  // computable gives NaN).
  auto statistics = [&](PEWorker& w, double* values, bool observing) {
    bool computable = true;
    double rXE;
    if (mantel) {
      // Only under Mantel can r(XE) be flagged non-computable. The Procrustes branch leaves
      // computable true.
      rXE = fe.Corr(w.x.D(), &computable);
      w.rXT = ft.Corr(w.x.D());
    } else {
      // Coefficient of X's composition, nTypes columns, against the fixed E or T configuration.
      rXE = w.ce.Coeff(nTypes, w.x.C());
      w.rXT = w.ct.Coeff(nTypes, w.x.C());
    }
    const bool refuse = observing && !computable;
    // Over fewer observations than they need (3, 4 for the partial): not
    // computable.
    const int observations = CommunityObservations(mantel, n);
    // The plain statistic needs level 0 and the partial needs level 1. Both are refused when the
    // observed r(XE) is not computable.
    values[kXE] = refuse || !HasMinimumObservations(observations, 0) ? kNotComputable : rXE;
    // r(XE.T) holds T constant through this arrangement's r(XT) and the fixed r(TE).
    values[kXE_T] = refuse || !HasMinimumObservations(observations, 1) ? kNotComputable
                                                                       : ControlledPartial(rXE, w.rXT, rTE, tVaries);
  };
  if (trace) {
    std::fprintf(f, "\nPERMUTATION TEST FOR PARTIAL CORRELATION ro(XE.T)\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, "\nObserved belonging matrix (U):\n");
    TraceMatrix(f, nOTU, nTypes, U);
    std::fprintf(f, kTraceWLine, n, nOTU);
    TraceMatrix(f, n, nOTU, W);
    if (mantel) {
      std::fprintf(f, kTraceDTLine, n);
      TraceResemblance(f, n, DT);
      std::fprintf(f, kTraceDELine, n);
      TraceResemblance(f, n, DE);
      std::fprintf(f, "\nMatrix correlation between DT and DE:\t%s\n", Text(rTE).c());
    } else {
      std::fprintf(f, "\n:Procrustes correlation between T and E:\t%s\n", Text(rTE).c());
    }
  }
  {
    PEWorker& w = workers.first();
    double observed[2];
    // The observed arrangement is set on the first worker before its statistics are taken and
    // passed to Observe.
    w.x.Observed();
    statistics(w, observed, true);
    for (int s = 0; s < 2; ++s) stats.value(s) = observed[s];
    stats.Observe();
    if (trace) TraceObservedXE(f, w.rXT, stats.observed(kXE), stats.observed(kXE_T));
  }
  RunPermutations(
      nIter, list, stats, workers.states(), trace,
      [&](PEWorker& w, const int* p, double* values) {
        // X, its composition and, under Mantel, its resemblance are rebuilt from the permuted
        // order p.
        w.x.Permuted(p);
        statistics(w, values, false);
      },
      [&](int k, PEWorker& w, const int* p) {
        if (!trace) return;
        // Procrustes has no resemblance matrix of X, so none is traced.
        TraceUrndPart(f, k, n, nOTU, nTypes, w.x.Mrnd(), p, w.x.C(), mantel ? w.x.D() : nullptr);
        TraceRandomXE(f, k, w.rXT, stats.value(kXE), stats.value(kXE_T), stats.count(kXE), stats.count(kXE_T));
      },
      pool);
  *pXE = stats.Probability(kXE, nIter);
  *pXET = stats.Probability(kXE_T, nIter);
  return true;
}

// ---- r(XE.T) permuting the groups ------------------------------------------------------

float Prob_ro_XE_T_2(int nIter, int nOTU, int nTypes, int nComm, int* groups, float** S, float** W, float rTE,
                     double** DT, double** DE, int rese, bool dissimilarity, bool fuzzy, bool trace, std::FILE* f) {
  return Prob_ro_XE_T_2(nIter, nOTU, nTypes, nComm, groups, S, W, rTE, DT, DE, rese, dissimilarity, fuzzy, trace, f,
                        WorkerPool::Shared());
}
float Prob_ro_XE_T_2(int nIter, int nOTU, int nTypes, int nComm, int* groups, float** S, float** W, float rTE,
                     double** DT, double** DE, int rese, bool dissimilarity, bool fuzzy, bool traceFlag, std::FILE* f,
                     WorkerPool& pool, const int* otuGroups) {
  // The refusal in this function's float return type.
  const float refused = static_cast<float>(kNotComputable);
  const int code = TranslateReseOpt_VELDRA_TARVIX(rese);
  // The groups vector is required, and S only when fuzzy. PlainOtuGroupsMove must accept
  // otuGroups.
  if (!SingleTestRunnable(nIter, nComm, nOTU, nTypes, code) || !groups || !W || !DT || !DE || (fuzzy && !S) ||
      !PlainOtuGroupsMove(nOTU, otuGroups))
    return refused;
  // A community without any OTU in the data leaves the test: it runs on the
  // others (the trace names it), r(TE) taken again over them.
  {
    // Same recursion as the double tests, on the float W. r(TE) is recomputed from the restricted
    // DT and DE.
    OccupiedCommunities<float> occupied(nComm, nOTU, W);
    if (occupied.any()) {
      if (traceFlag && f) occupied.PrintLeftOut(f);
      double** keptDT = occupied.Restricted(DT);
      double** keptDE = occupied.Restricted(DE);
      const float rTEkept = static_cast<float>(CommunityCorr(occupied.n(), keptDT, keptDE, kRule));
      return Prob_ro_XE_T_2(nIter, nOTU, nTypes, occupied.n(), groups, S, occupied.W(), rTEkept, keptDT, keptDE, rese,
                            dissimilarity, fuzzy, traceFlag, f, pool, otuGroups);
    }
  }
  {
    // The group labels must take exactly nTypes distinct values. For example, groups {1,1,2,3}
    // pass with nTypes 3 and are refused with nTypes 4.
    std::vector<int> labels(groups, groups + nOTU);
    std::sort(labels.begin(), labels.end());
    if (std::unique(labels.begin(), labels.end()) - labels.begin() != nTypes) return refused;
  }
  // The OTUs of one group identical in S (fuzzy) count once: with no other
  // free, nothing moves.
  OwnedMatrix<double> groupColumn(nOTU, 1);
  // The labels are put in a one-column matrix so IdenticalOtus can treat OTUs with equal labels as
  // identical. When fuzzy, S must also match.
  for (int j = 0; j < nOTU; ++j) groupColumn[j][0] = groups[j];
  IdenticalOtus identical(nOTU);
  identical.Rows(1, groupColumn.get());
  if (fuzzy) identical.Resemblance(S);
  // Always a fresh list. Identity comes from the labels and S, not from U.
  PermutationList list(ListKind::kFresh, nOTU, nComm, W, otuGroups, identical.Classes(otuGroups).data());
  if (!list.Complete()) return refused;
  const int n = nComm;
  const bool trace = traceFlag && f;
  // A worker's permuted groups, its permuted S (fuzzy), the belonging U
  // rebuilt from them, X of U and the r(XE), r(XT) a trace prints.
  struct GroupsWorker {
    // Sp is allocated only when fuzzy, since only then is S permuted. U is rebuilt on every
    // arrangement and x reads it.
    GroupsWorker(int n, int nOTU, int nTypes, float** W, int code, bool fuzzy)
        : U(nOTU, nTypes),
          Sp(fuzzy ? nOTU : 0, fuzzy ? nOTU : 0),
          permutedGroups(nOTU),
          x(n, nOTU, nTypes, W, U.get(), code, CommunityProduct{}) {}
    OwnedMatrix<float> U, Sp;
    OwnedVector<int> permutedGroups;
    CommunityMatrix<float, float> x;
    float rXE = 0, rXT = 0;
  };
  WorkerStates<GroupsWorker> workers(
      nIter, pool, [&] { return std::make_unique<GroupsWorker>(n, nOTU, nTypes, W, code, fuzzy); });
  // Fuzzy belonging uses S (observed or permuted) and the dissimilarity flag. Crisp belonging uses
  // the labels alone.
  auto belonging = [&](const int* g, float** s, float** U) {
    if (fuzzy) FuzzyBelonging(nOTU, nTypes, s, g, U, dissimilarity);
    else CrispBelonging(nOTU, nTypes, g, U);
  };
  FixedCommunityCorr fe, ft;
  fe.Fix(n, DE, kRule);
  ft.Fix(n, DT, kRule);
  const bool tVaries = ft.FixedHasVariance();
  TestStatistics stats(1, Tail::kUpper);
  // r(XE.T) of w's X, r(XE) computable or not.
  auto statistic = [&](GroupsWorker& w, bool* computable) {
    // rXE and rXT are stored on the worker so the trace can print them for the same arrangement.
    w.rXE = static_cast<float>(fe.Corr(w.x.D(), computable));
    w.rXT = static_cast<float>(ft.Corr(w.x.D()));
    // Over fewer than the 4 pairs a partial needs: not computable.
    if (!HasMinimumObservations(CommunityObservations(true, n), 1)) return static_cast<float>(kNotComputable);
    // r(XE.T) in float, T held constant through the fixed rTE.
    return ControlledPartial<float>(w.rXE, w.rXT, rTE, tVaries);
  };
  GroupsWorker& first = workers.first();
  // Fills the first worker's U from the observed groups. The trace below prints this U before X is
  // rebuilt from it.
  belonging(groups, S, first.U.get());
  if (trace) {
    std::fprintf(f, "\nPERMUTATION TEST FOR PARTIAL CORRELATION ro(XE.T)\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, "\nObserved vector with crisp belonging of OTUs to groups:\n");
    TraceList(f, nOTU, groups);
    std::fprintf(f, "\nObserved belonging matrix (U):\n");
    TraceMatrix(f, nOTU, nTypes, first.U.get());
    std::fprintf(f, kTraceWLine, n, nOTU);
    TraceMatrix(f, n, nOTU, W);
    std::fprintf(f, kTraceDTLine, n);
    TraceResemblance(f, n, DT);
    std::fprintf(f, kTraceDELine, n);
    TraceResemblance(f, n, DE);
    std::fprintf(f, "\nMatrix correlation between DT and DE:\t%s\n", Text(rTE).c());
  }
  // Must precede the observed statistic, which reads the resemblance of X.
  first.x.Rebuilt(first.U.get());
  {
    bool computable = true;
    const float rXE_T = statistic(first, &computable);
    // A non-computable observed r(XE) refuses the observed statistic.
    stats.value(0) = computable ? rXE_T : kNotComputable;
  }
  stats.Observe();
  if (trace) {
    TraceObservedXE(f, first.rXT, first.rXE, stats.observed(0));
  }
  RunPermutations(
      nIter, list, stats, workers.states(), trace,
      [&](GroupsWorker& w, const int* p, double* values) {
        // p holds 1-based OTU positions. For example, p[0] = 3 gives OTU 0 the label of OTU 2.
        for (int j = 0; j < nOTU; ++j) w.permutedGroups[j] = groups[p[j] - 1];
        // S is reordered on rows and columns by the same p, so each OTU keeps its own similarities
        // to the others.
        if (fuzzy) PermuteRowsAndColumns(nOTU, S, p, w.Sp.get());
        belonging(w.permutedGroups.get(), w.Sp.get(), w.U.get());
        // X is rebuilt from the new U before the statistic reads its resemblance.
        w.x.Rebuilt(w.U.get());
        bool computable = true;
        values[0] = statistic(w, &computable);
      },
      [&](int k, GroupsWorker& w, const int*) {
        if (!trace) return;
        TraceIteration(f, k);
        std::fprintf(f, "\nPermuted vector with crisp belonging of OTUs to groups:\n");
        TraceList(f, nOTU, w.permutedGroups.get());
        std::fprintf(f, "Permuted belonging matrix (Urnd):\n");
        TraceMatrix(f, nOTU, nTypes, w.U.get());
        std::fprintf(f, "\n\nMatrix Xrnd (%d communities by %d PFTs) generated after Urnd (Xrnd = W x Urnd):\n", n,
                     nTypes);
        TraceMatrix(f, n, nTypes, w.x.C());
        std::fprintf(f, "\nResemblance matrix DX between %d communities:\n", n);
        TraceResemblance(f, n, w.x.D());
        std::fprintf(f,
                     "\nIteration %d\tRandom ro(XT) =\t%s\tRandom ro(XE) =\t%s\tRandom ro(XE.T) =\t%s\tCummulative "
                     "frequency=%s\n",
                     k, Text(w.rXT).c(), Text(w.rXE).c(), Text(stats.value(0)).c(), Text(stats.count(0)).c());
      },
      pool);
  // The probability is computed in double and returned as float.
  return static_cast<float>(stats.Probability(0, nIter));
}
