// Each test is a configuration of the kernel: what is permuted, which list,
// which product and precision, which statistics and which texts.
#include "functional/single_statistic_tests.hpp"

#include <cmath>
#include <string>
#include <type_traits>

#include "base/arrays.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/permutation_test_report.hpp"
#include "functional/single_statistic_test.hpp"
#include "functional/trace_printing.hpp"
#include "groups/belonging.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"

namespace {

using Text = TraceValue;

constexpr const char* kDELine = kTraceDELine;
constexpr const char* kWLine = kTraceWLine;

template <class T>
T Rounded(double v) {
  return static_cast<T>(v);
}

// ---- ProbMantel -------------------------------------------------------------

template <class TC, class TA, class TB>
double MantelTest(int n, int nIter, TA** A, TB** B, double* r) {
  if (r) *r = kNotComputable;
  if (n < 2 || nIter < 1 || !A || !B) return kNotComputable;
  OwnedMatrix<TC> copy(n, n), permuted(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) copy[i][j] = copy[j][i] = static_cast<TC>(A[i][j]);
  TestStatistics stats(1, Tail::kAbsolute);
  stats.value(0) = MatrixCorr(n, copy.get(), B);
  {
    bool computable = false;
    MatrixCorrFixedSide(n, B).Corr(copy.get(), &computable);
    if (!computable) stats.value(0) = kNotComputable;
  }
  stats.Observe();
  if (r) *r = stats.observed(0);
  PermutationList list(ListKind::kFresh, n, 0, static_cast<double**>(nullptr));
  RunPermutations(
      nIter, list, stats,
      [&](const int* p) {
        for (int i = 0; i < n; ++i)
          for (int j = i + 1; j < n; ++j) permuted[i][j] = copy[p[i] - 1][p[j] - 1];
        stats.value(0) = MatrixCorr(n, permuted.get(), B);
      },
      [](int) {});
  return stats.Probability(0, nIter);
}

// ---- limiting similarity ------------------------------------------------------

template <class TW, class TS>
void Symmetrise(int n, TS** S) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) S[j][i] = S[i][j];
}

// perComm null: the overall statistic only.
template <class TW, class TS>
double LimitingSimilarityTest(int nIter, int nOTU, int nComm, double* opposite, double* pComm, TW** W, TS** S,
                              bool dissimilarity, bool trace, std::FILE* f) {
  const bool each = pComm != nullptr;
  const int perComm = each ? nComm : 0;
  for (int c = 0; c < perComm; ++c) pComm[c] = opposite[c] = kNotComputable;
  if (nIter < 1 || nOTU < 1 || nComm < 1 || !W || !S || (each && !opposite)) return kNotComputable;
  if (!f) trace = false;
  Symmetrise<TW>(nOTU, S);
  const Tail side = dissimilarity ? Tail::kUpper : Tail::kLower;
  const Tail other = dissimilarity ? Tail::kLower : Tail::kUpper;
  // 0 the overall statistic, 1..nComm each community on the limiting side,
  // nComm+1..2 nComm the same values on the other side.
  TestStatistics stats(1 + 2 * perComm, side);
  for (int c = 0; c < perComm; ++c) stats.tail(1 + perComm + c) = other;
  OwnedVector<double> values(perComm);
  OwnedMatrix<TS> permuted(nOTU, nOTU);
  auto statistic = [&](TS** s) {
    if constexpr (std::is_same_v<TW, double> && std::is_same_v<TS, float>) {
      if (each) {
        stats.value(0) = NearNeigAvgTraitRese_WithinEachCommunity(nOTU, nComm, values.get(), W, s, dissimilarity,
                                                                  false, nullptr);
        for (int c = 0; c < perComm; ++c) stats.value(1 + c) = stats.value(1 + perComm + c) = values[c];
        return;
      }
    }
    if constexpr (std::is_same_v<TW, TS>)
      stats.value(0) = NearNeigAvgTraitResemblance_WithinCommunity(nOTU, nComm, W, s, dissimilarity, false, nullptr);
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
  statistic(S);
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
  PermutationList list(ListKind::kFresh, nOTU, nComm, W);
  RunPermutations(
      nIter, list, stats,
      [&](const int* p) {
        for (int i = 0; i < nOTU; ++i)
          for (int j = i + 1; j < nOTU; ++j) permuted[i][j] = permuted[j][i] = S[p[i] - 1][p[j] - 1];
        statistic(permuted.get());
      },
      [&](int k) {
        if (!trace) return;
        std::fprintf(f, "\n\nPermuted distance matrix:\n");
        TraceMatrix(f, nOTU, nOTU, permuted.get());
        std::fprintf(f, "\n\nOrder of original OTUs in permuted matrix:\t");
        TraceList(f, nOTU, list.get());
        std::fprintf(f, "\nIteration %d\tRandom test statistic=\t%s\tCummulative frequency=%s\n", k,
                     Text(stats.value(0)).c(), Text(stats.count(0)).c());
        for (int c = 0; c < perComm; ++c)
          std::fprintf(f, "\nIteration %d\tRandom test statistic for community\t%d\t%s\tCummulative frequency=%s\n",
                       k, c + 1, Text(stats.value(1 + c)).c(), Text(stats.count(1 + c)).c());
      });
  for (int c = 0; c < perComm; ++c) {
    pComm[c] = stats.Probability(1 + c, nIter);
    opposite[c] = stats.count(1 + perComm + c);
  }
  return stats.Probability(0, nIter);
}

// ---- r(TE), r(TE.C), r(TE.P), r(TE.PC) ------------------------------------------

enum class TraitForm { kTE, kTE_C, kTE_P, kTE_PC };

struct TraitArgs {
  int nIter, nOTU, nTraits, nComm;
  float** B;
  double** DE;
  double** DC;  // r(TE.C), r(TE.PC)
  double** DP;  // r(TE.P), r(TE.PC)
  double rFixed;  // r(PE) or r(PE.C)
  int* selection;
  const int* types;  // null: no trait is nominal
  int rese;
  bool trace;
  std::FILE* f;
  ListKind list;
  bool normalise;
  TraitForm form;
};

bool Runnable(int nIter, int nComm, int nOTU, int cols, int code) {
  return SingleTestRunnable(nIter, nComm, nOTU, cols, code);
}

template <class TW>
double TraitTest(const TraitArgs& a, TW** W) {
  const TraitForm form = a.form;
  const bool needC = form == TraitForm::kTE_C || form == TraitForm::kTE_PC;
  const bool needP = form == TraitForm::kTE_P || form == TraitForm::kTE_PC;
  const int code = TranslateReseOpt_VELDRA_TARVIX(a.rese);
  if (!Runnable(a.nIter, a.nComm, a.nOTU, a.nTraits, code) || !a.B || !W || !a.DE || !a.selection ||
      (needC && !a.DC) || (needP && !a.DP))
    return kNotComputable;
  // No selected trait that is not nominal: T is not formed, and the one
  // statistic needs it (nothing is drawn).
  TraitsOfT ofT(a.nTraits, a.selection, a.types);
  if (ofT.count() == 0) return kNotComputable;
  PermutationList list(a.list, a.nOTU, a.nComm, W);
  if (!list.Complete()) return kNotComputable;
  const int n = a.nComm;
  const bool trace = a.trace && a.f;
  std::FILE* f = a.f;
  constexpr auto kRule = MissingPairRule::kNotComputable;

  FixedCommunityCorr fe, fc, fp;
  fe.Fix(n, a.DE, kRule);
  if (needC) fc.Fix(n, a.DC, kRule);
  if (needP) fp.Fix(n, a.DP, kRule);
  // Fixed across the permutations.
  const double rEC = needC ? CommunityCorr(n, a.DC, a.DE, kRule) : 0;
  const double rPC = form == TraitForm::kTE_PC ? CommunityCorr(n, a.DP, a.DC, kRule) : 0;
  const bool cVaries = needC && fc.FixedHasVariance();
  const bool pVaries = needP && fp.FixedHasVariance();

  CommunityMatrix<TW, float> t(n, a.nOTU, a.nTraits, W, a.B, code, CommunityProduct{ofT.get(), a.normalise});
  TestStatistics stats(1, Tail::kUpper);
  bool observing = true;
  auto statistic = [&]() {
    double** DT = t.D();
    bool computable = true;
    const double rTE = fe.Corr(DT, &computable);
    double v;
    switch (form) {
      case TraitForm::kTE:
        v = Rounded<float>(rTE);
        break;
      case TraitForm::kTE_C:
        v = ControlledPartial<float>(Rounded<float>(rTE), Rounded<float>(fc.Corr(DT)), Rounded<float>(rEC), cVaries);
        break;
      case TraitForm::kTE_P:
        v = ControlledPartial(rTE, fp.Corr(DT), a.rFixed, pVaries);
        break;
      default: {
        const double rTC = fc.Corr(DT), rTP = fp.Corr(DT);
        const double rTE_C = ControlledPartial(rTE, rTC, rEC, cVaries);
        const double rTP_C = ControlledPartial(rTP, rTC, rPC, cVaries);
        v = ControlledPartial(rTE_C, rTP_C, a.rFixed, pVaries);
      }
    }
    stats.value(0) = observing && !computable ? kNotComputable : v;
  };

  const bool partialTrace = needP;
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
      std::fprintf(f, "\nMatrix correlation between DP and DE:\t%s\n", Text(a.rFixed).c());
    } else if (form == TraitForm::kTE_PC) {
      std::fprintf(f,
                   "\nResemblance matrix DC between %d communities (based on matrix of ecological covariable(s) by "
                   "communities):\n",
                   n);
      TraceResemblance(f, n, a.DC);
      std::fprintf(f, "\nPartial matrix correlation between DP and DE controlling DC:\t%s\n", Text(a.rFixed).c());
    }
  }
  t.Observed();
  statistic();
  stats.Observe();
  observing = false;
  if (trace) std::fprintf(f, "\nObserved %s=\t%s\n", name, Text(stats.observed(0)).c());
  RunPermutations(
      a.nIter, list, stats,
      [&](const int* p) {
        t.Permuted(p);
        statistic();
      },
      [&](int k) {
        if (!trace) return;
        TraceIteration(f, k);
        std::fprintf(f, "Permuted trait matrix (Brnd):\n");
        TraceMatrix(f, a.nOTU, a.nTraits, t.Mrnd());
        std::fprintf(f, "\nOrder of original OTUs in permuted traits matrix Brnd:\t");
        TraceList(f, a.nOTU, list.get());
        std::fprintf(f, "\n\nMatrix Trnd (%d communities by %d traits) generated after Brnd (Trnd = W x Brnd):\n", n,
                     a.nTraits);
        TraceMatrix(f, n, a.nTraits, t.C());
        std::fprintf(f, "\nResemblance matrix DT between %d communities:\n", n);
        TraceResemblance(f, n, t.D());
        std::fprintf(f, "\nIteration %d\tRandom %s =\t%s\tCummulative frequency for %s=%s\n", k, name,
                     Text(stats.value(0)).c(), name, Text(stats.count(0)).c());
      });
  return stats.Probability(0, a.nIter);
}

TraitArgs Args(int nIter, int nOTU, int nTraits, int nComm, float** B, double** DE, int* selection, int rese,
               bool trace, std::FILE* f, bool weighted, TraitForm form, const int* types) {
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
                     double** DC = nullptr) {
  if (pXE) *pXE = kNotComputable;
  if (pXET) *pXET = kNotComputable;
  const int code = TranslateReseOpt_VELDRA_TARVIX(rese);
  if (!Runnable(nIter, nComm, nOTU, nTypes, code) || !U || !W || !DT || !DE || !pXE || !pXET) return false;
  PermutationList list(kind, nOTU, nComm, W);
  if (!list.Complete()) return false;
  const int n = nComm;
  const bool trace = traceFlag && f;
  constexpr auto kRule = MissingPairRule::kNotComputable;
  FixedCommunityCorr fe, ft;
  fe.Fix(n, DE, kRule);
  ft.Fix(n, DT, kRule);
  const bool tVaries = ft.FixedHasVariance();
  const bool controlled = DC != nullptr;
  FixedCommunityCorr fc;
  double rEC = 0, rTC = 0;
  bool cVaries = false;
  if (controlled) {
    fc.Fix(n, DC, kRule);
    rEC = CommunityCorr(n, DC, DE, kRule);
    rTC = CommunityCorr(n, DC, DT, kRule);
    cVaries = fc.FixedHasVariance();
  }
  CommunityMatrix<TW, TU> x(n, nOTU, nTypes, W, U, code, CommunityProduct{});
  enum { kXE, kXE_T };
  TestStatistics stats(2, Tail::kUpper);
  double rXT = kNotComputable;
  bool observing = true;
  auto statistics = [&]() {
    bool computable = true;
    Real rXE = Rounded<Real>(fe.Corr(x.D(), &computable));
    rXT = Rounded<Real>(ft.Corr(x.D()));
    if (controlled) {
      const Real rXC = Rounded<Real>(fc.Corr(x.D()));
      rXE = ControlledPartial<Real>(rXE, rXC, Rounded<Real>(rEC), cVaries);
      rXT = ControlledPartial<Real>(static_cast<Real>(rXT), rXC, Rounded<Real>(rTC), cVaries);
    }
    const Real rXE_T = ControlledPartial<Real>(rXE, static_cast<Real>(rXT), Rounded<Real>(rTE), tVaries);
    const bool refuse = observing && !computable;
    stats.value(kXE) = refuse ? kNotComputable : rXE;
    stats.value(kXE_T) = refuse ? kNotComputable : rXE_T;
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
      std::fprintf(f, "\nMatrix correlation between DT and DE:\t%s\n", Text(Rounded<Real>(rTE)).c());
    }
  }
  x.Observed();
  statistics();
  stats.Observe();
  observing = false;
  if (trace) {
    TraceObservedXE(f, rXT, stats.observed(kXE), stats.observed(kXE_T));
  }
  RunPermutations(
      nIter, list, stats,
      [&](const int* p) {
        x.Permuted(p);
        statistics();
      },
      [&](int k) {
        if (!trace) return;
        TraceUrndPart(f, k, n, nOTU, nTypes, x.Mrnd(), list.get(), x.C(), x.D());
        std::fprintf(f,
                     controlled ? "\nIteration %d\tRandom ro(XT_C) =\t%s\tRandom ro(XE_C) =\t%s\tRandom ro(XE.TC) "
                                  "=\t%s\tCummulative frequency for ro(XE_C)=%s\tCummulative frequency for "
                                  "ro(XE.TC)=%s\n"
                                : "\nIteration %d\tRandom ro(XT) =\t%s\tRandom ro(XE) =\t%s\tRandom ro(XE.T) "
                                  "=\t%s\tCummulative frequency for ro(XE)=%s\tCummulative frequency for "
                                  "ro(XE.T)=%s\n",
                     k, Text(rXT).c(), Text(stats.value(kXE)).c(), Text(stats.value(kXE_T)).c(),
                     Text(stats.count(kXE)).c(), Text(stats.count(kXE_T)).c());
      });
  *pXE = stats.Probability(kXE, nIter);
  *pXET = stats.Probability(kXE_T, nIter);
  return true;
}

}  // namespace

double ProbMantel(int n, int nIter, float** A, float** B, double* r) { return MantelTest<float>(n, nIter, A, B, r); }
double ProbMantel(int n, int nIter, float** A, double** B, double* r) {
  return MantelTest<double>(n, nIter, A, B, r);
}
double ProbMantel(int n, int nIter, double** A, double** B, double* r) {
  return MantelTest<double>(n, nIter, A, B, r);
}

float Prob_LimitingSimilarity(int nIter, int nOTU, int nComm, float** W, float** S, bool dissimilarity, bool trace,
                              std::FILE* f) {
  return static_cast<float>(
      LimitingSimilarityTest(nIter, nOTU, nComm, nullptr, nullptr, W, S, dissimilarity, trace, f));
}
double Prob_LimitingSimilarity(int nIter, int nOTU, int nComm, double** W, double** S, bool dissimilarity,
                               bool trace, std::FILE* f) {
  return LimitingSimilarityTest(nIter, nOTU, nComm, nullptr, nullptr, W, S, dissimilarity, trace, f);
}
double Prob_LimitingSimilarityEachComm(int nIter, int nOTU, int nComm, double* opposite, double* pComm,
                                       double** W, float** S, bool dissimilarity, bool trace, std::FILE* f) {
  if (!pComm || !opposite) return kNotComputable;
  return LimitingSimilarityTest(nIter, nOTU, nComm, opposite, pComm, W, S, dissimilarity, trace, f);
}

double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return TraitTest(Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE, traitTypes), W);
}
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, float** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return TraitTest(Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE, traitTypes), W);
}
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, bool normalise, const int* traitTypes) {
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE, traitTypes);
  a.normalise = normalise;
  return TraitTest(a, W);
}
double Prob_roTE(int nIter, int nOTU, int nTraits, int nComm, float** B, float** W, double** DE, int* selection,
                 int rese, bool trace, std::FILE* f, bool weighted, bool normalise, const int* traitTypes) {
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE, traitTypes);
  a.normalise = normalise;
  return TraitTest(a, W);
}
double Prob_roTE_C(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double** DE, double** DC,
                   int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE_C, traitTypes);
  a.DC = DC;
  return TraitTest(a, W);
}
double Prob_roTE_P(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPE, double** DE,
                   double** DP, int* selection, int rese, bool trace, std::FILE* f, const int* traitTypes) {
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, false, TraitForm::kTE_P, traitTypes);
  a.DP = DP;
  a.rFixed = rPE;
  a.list = ListKind::kFresh;
  return TraitTest(a, W);
}
double Prob_roTE_P(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPE, double** DE,
                   double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE_P, traitTypes);
  a.DP = DP;
  a.rFixed = rPE;
  return TraitTest(a, W);
}
double Prob_roTE_P(int nIter, int nOTU, int**, int, int nTraits, int nComm, float** B, double** W, double rPE,
                   double** DE, double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return Prob_roTE_P(nIter, nOTU, nTraits, nComm, B, W, rPE, DE, DP, selection, rese, trace, f, weighted, traitTypes);
}
double Prob_roTE_PC(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, double rPEC, double** DE,
                    double** DC, double** DP, int* selection, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  TraitArgs a = Args(nIter, nOTU, nTraits, nComm, B, DE, selection, rese, trace, f, weighted, TraitForm::kTE_PC, traitTypes);
  a.DC = DC;
  a.DP = DP;
  a.rFixed = rPEC;
  return TraitTest(a, W);
}

bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, float** U, float** W, float rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f) {
  return CompositionTest<float>(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f,
                                ListKind::kFresh);
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, float** U, float** W, float rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted) {
  return CompositionTest<float>(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f,
                                Weighted(weighted));
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f) {
  return CompositionTest<double>(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f,
                                 ListKind::kFresh);
}
bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted) {
  return CompositionTest<double>(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f,
                                 Weighted(weighted));
}

bool Prob_ro_XE_T(int nIter, int nOTU, int nTypes, int nComm, double** U, float** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted) {
  return CompositionTest<double>(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f,
                                 Weighted(weighted));
}
bool Prob_ro_PE_X(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE, double** DT,
                  double** DE, double* pXE, double* pXET, int rese, bool trace, std::FILE* f, bool weighted) {
  return Prob_ro_XE_T(nIter, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, rese, trace, f, weighted);
}
bool Prob_ro_XE_TC(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, double rTEC, double** DT,
                   double** DE, double** DC, double* pXE, double* pXETC, int rese, bool trace, std::FILE* f,
                   bool weighted) {
  if (!DC) {
    if (pXE) *pXE = kNotComputable;
    if (pXETC) *pXETC = kNotComputable;
    return false;
  }
  return CompositionTest<double>(nIter, nOTU, nTypes, nComm, U, W, rTEC, DT, DE, pXE, pXETC, rese, trace, f,
                                 Weighted(weighted), DC);
}
