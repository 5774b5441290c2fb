// Each test is a configuration of the single-statistic kernel: one list per
// iteration feeds every block (traits, belonging, similarities).
#include "functional/trait_belonging_rao_tests.hpp"

#include <cmath>
#include <memory>
#include <type_traits>

#include "base/arrays.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/single_statistic_test.hpp"
#include "functional/trace_printing.hpp"
#include "resemblance/regression.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/rao.hpp"
#include "resemblance/rv_procrustes.hpp"

namespace {

using Text = TraceValue;
enum Measure { kMantel = 1, kProcrustes = 2, kRV = 3 };

constexpr char kTLine[] =
    "\n\nMatrix T (comunity weighted means traits in %d communities by %d traits) computed after B (T = W x B):\n";
constexpr char kSLine[] = "\nObserved similarity matrix (S) between OTUs, based on the traits:\n:";
constexpr char kTrndLine[] = "\n\nMatrix Trnd (%d communities by %d traits) generated after Brnd (Trnd = W x Brnd):\n";
constexpr char kXrndLine[] = "\n\nMatrix Xrnd (%d communities by %d PFTs) generated after Urnd (Xrnd = W x Urnd):\n";

template <class T>
void TraceOneRow(std::FILE* f, int n, T* v) {
  TraceMatrix(f, 1, n, &v);
}

// The coefficient between two moving configurations.
double Between(int measure, int n, int p, int q, float** X, float** Y) {
  return measure == kRV ? RVcoeff(n, p, q, X, Y) : static_cast<double>(ProcrustesCoeff(n, p, q, X, Y));
}

// Equivalent number of OTUs of an entropy, in the precision of Real; none
// for Q >= 1.
template <class Real>
Real Equivalent(double q) {
  const Real Q = static_cast<Real>(q);
  return Q < Real(1) ? Real(1) / (Real(1) - Q) : static_cast<Real>(kNotComputable);
}

// ---- r(XE), r(TE), r(XE.T), r(RE), r(XE.TR) --------------------------------------

template <class Real>
bool TraitsTest(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nEnv, int nComm, float** B,
                float** S, double** U, double** W, float** E, double** DE, double* pXE, double* pTE, double* pXET,
                double* pRE, double* pXETR, int rese, bool traceFlag, std::FILE* f, bool weighted, int choice,
                bool firstForm, const int* types) {
  double* outs[5] = {pXE, pTE, pXET, pRE, pXETR};
  for (double* p : outs)
    if (p) *p = kNotComputable;
  const bool mantel = choice == kMantel;
  const int code = TranslateReseOpt_VELDRA_TARVIX(rese);
  // The resemblance code matters only to the Mantel choice.
  if (choice < kMantel || choice > kRV || !SingleTestRunnable(nIter, nComm, nOTU, nTraits, mantel ? code : 1) ||
      nTypes < 1 || !selection || !B || !S || !U || !W || (mantel && !DE) || (!mantel && (!E || nEnv < 1)))
    return false;
  for (double* p : outs)
    if (!p) return false;
  PermutationList list(Weighted(weighted), nOTU, nComm, W);
  if (!list.Complete()) return false;
  const int n = nComm;
  const bool trace = traceFlag && f;

  // With no selected trait left out of the nominal ones T is not formed:
  // r(TE), r(XE.T) and r(XE.TR) are not computable, the others are tested.
  TraitsOfT ofT(nTraits, selection, types);
  const bool noT = ofT.count() == 0;
  CommunityProduct traits{ofT.get(), true, mantel, false};
  CommunityProduct belonging{};
  belonging.resemblance = mantel;
  CommunityMatrix<double, float> t(n, nOTU, nTraits, W, B, code, traits);
  CommunityMatrix<double, double> x(n, nOTU, nTypes, W, U, code, belonging);
  // R as a vector (Mantel, DR) and as a one-column configuration (Procrustes, RV).
  OwnedVector<Real> R(n);
  OwnedMatrix<float> Rcol(n, 1);
  OwnedMatrix<double> DR(mantel ? n : 0, mantel ? n : 0);
  OwnedMatrix<float> Srnd(trace ? nOTU : 0, trace ? nOTU : 0);
  FixedCommunityCorr fe;
  ConfigurationFixedSide ce;
  std::unique_ptr<MatrixCorrFixedSide> me;  // r(RE) by MatrixCorr also with two communities
  if (mantel) {
    fe.Fix(n, DE, kRule);
    me = std::make_unique<MatrixCorrFixedSide>(n, DE);
  } else {
    ce.Fix(choice, n, nEnv, E);
  }

  enum { kXE, kTE, kXE_T, kRE, kXE_TR };
  TestStatistics stats(5, Tail::kUpper);
  double rXT = 0, rXR = 0, rTR = 0, rXE_R = 0, rTE_R = 0, rXT_R = 0;
  bool observing = true;
  bool teRefused = false, xeRefused = false;
  auto traitBlock = [&]() {
    bool computable = true;
    const double v = mantel ? fe.Corr(t.D(), &computable) : ce.Coeff(nTraits, t.C());
    teRefused = observing && !computable;
    stats.value(kTE) = teRefused || noT ? kNotComputable : v;
  };
  auto belongingBlock = [&]() {
    bool computable = true;
    const double rXE = mantel ? fe.Corr(x.D(), &computable) : ce.Coeff(nTypes, x.C());
    rXT = mantel ? CommunityCorr(n, x.D(), t.D(), kRule) : Between(choice, n, nTypes, nTraits, x.C(), t.C());
    const double rTE = stats.value(kTE);
    const bool tVaries = RowsDiffer(n, nTraits, t.C());
    xeRefused = observing && !computable;
    stats.value(kXE) = xeRefused ? kNotComputable : rXE;
    stats.value(kXE_T) = xeRefused || noT ? kNotComputable : ControlledPartial(rXE, rXT, rTE, tVaries);
  };
  auto raoBlock = [&](auto entropy) {
    for (int i = 0; i < n; ++i) {
      R[i] = Equivalent<Real>(entropy(i));
      Rcol[i][0] = static_cast<float>(R[i]);
    }
    bool computable = true;
    double rRE;
    if (mantel) {
      if constexpr (std::is_same_v<Real, double>) AbsValFunctionMV(n, R.get(), DR.get());
      else AbsValFunctionMV(n, 1, Rcol.get(), DR.get());
      rRE = me->Corr(DR.get(), &computable);
      if (n < 3) computable = true;  // one pair: 0, as MatrixCorr gives it
      rXR = MatrixCorr(n, x.D(), DR.get());
      rTR = MatrixCorr(n, t.D(), DR.get());
    } else {
      rRE = ce.Coeff(1, Rcol.get());
      rXR = Between(choice, n, nTypes, 1, x.C(), Rcol.get());
      rTR = Between(choice, n, nTraits, 1, t.C(), Rcol.get());
    }
    const bool rVaries = RowsDiffer(n, 1, Rcol.get());
    const bool tVaries = RowsDiffer(n, nTraits, t.C());
    const double rXE = stats.value(kXE), rTE = stats.value(kTE);
    rXE_R = ControlledPartial(rXE, rXR, rRE, rVaries);
    rTE_R = ControlledPartial(rTE, rTR, rRE, rVaries);
    rXT_R = ControlledPartial(rXT, rXR, rTR, rVaries);
    stats.value(kRE) = observing && !computable ? kNotComputable : rRE;
    stats.value(kXE_TR) = xeRefused || noT ? kNotComputable : ControlledPartial(rXE_R, rXT_R, rTE_R, tVaries);
  };
  auto traceR = [&]() { TraceOneRow(f, n, R.get()); };

  // Observed.
  if (trace) {
    std::fprintf(f, firstForm ? "\nPERMUTATION TEST FOR MATRIX CORRELATIONS ro(XE), ro(TE) AND ro(RE), AND PARTIAL "
                                "MATRIX CORRELATIONS ro(XE.T), ro(XE.TR)\n"
                              : "\nPERMUTATION TEST FOR CORRELATIONS ro(XE), ro(TE) AND ro(RE), AND PARTIAL "
                                "CORRELATIONS ro(XE.T), ro(XE.TR)\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, "\nObserved trait matrix (B):\n");
    TraceMatrix(f, nOTU, nTraits, B);
    std::fprintf(f, kTraceWLine, n, nOTU);
    TraceMatrix(f, n, nOTU, W);
  }
  t.Observed();
  traitBlock();
  if (trace) {
    std::fprintf(f, kTLine, n, nTraits);
    TraceMatrix(f, n, nTraits, t.C());
    if (mantel) {
      std::fprintf(f, kTraceDTLine, n);
      TraceResemblance(f, n, t.D());
      std::fprintf(f,
                   firstForm ? kTraceDELine
                             : "\nResemblance matrix DE between %d communities (based on matrix E of ecological "
                               "variables by communities):\n",
                   n);
      TraceResemblance(f, n, DE);
      std::fprintf(f, "\nMatrix correlation between DT and DE:\t%s\n", Text(stats.value(kTE)).c());
    } else {
      std::fprintf(f, "\nMatrix E of communities by ecological variables):\n");
      TraceMatrix(f, n, nEnv, E);
      std::fprintf(f, choice == kProcrustes ? "\nProcrustes correlation between T and E:\t%s\n"
                                            : "\nRV coefficient between T and E:\t%s\n",
                   Text(stats.value(kTE)).c());
    }
  }
  x.Observed();
  belongingBlock();
  if (trace) {
    std::fprintf(f, "\nObserved belonging matrix (U):\n");
    TraceMatrix(f, nOTU, nTypes, U);
    TraceObservedXE(f, rXT, stats.value(kXE), stats.value(kXE_T));
  }
  raoBlock([&](int i) { return RaoIndex(nOTU, W[i], S, false); });
  stats.Observe();
  observing = false;
  if (trace) {
    std::fprintf(f, kSLine);
    TraceMatrix(f, nOTU, nOTU, S);
    std::fprintf(f,
                 "\n\nRao entropy vector R (%d communities) computed after S and expressed as equivalent number of "
                 "OTUs (Kembry 2007):\n",
                 n);
    traceR();
    if (mantel) {
      std::fprintf(f, "\nResemblance matrix DR comparing communities based on their Rao entropy: \n");
      TraceResemblance(f, n, DR.get());
    }
    std::fprintf(f, "\n");
  }
  PermutedRao rao(nOTU, S, false, true);

  RunPermutations(
      nIter, list, stats,
      [&](const int* p) {
        t.Permuted(p);
        traitBlock();
        x.Permuted(p);
        belongingBlock();
        raoBlock([&](int i) { return rao.Index(W[i], p); });
      },
      [&](int k) {
        if (!trace) return;
        const int* p = list.get();
        TraceIteration(f, k);
        std::fprintf(f, "Permuted trait matrix (Brnd):\n");
        TraceMatrix(f, nOTU, nTraits, t.Mrnd());
        std::fprintf(f, "\nOrder of original OTUs in permuted traits matrix Brnd:\t");
        TraceList(f, nOTU, p);
        std::fprintf(f, kTrndLine, n, nTraits);
        TraceMatrix(f, n, nTraits, t.C());
        if (mantel) {
          std::fprintf(f, "\nResemblance matrix DT between %d communities:\n", n);
          TraceResemblance(f, n, t.D());
        }
        std::fprintf(f, "\nIteration %d\tRandom ro(TE) =\t%s\tCummulative frequency for ro(TE)=%s\n", k,
                     Text(stats.value(kTE)).c(), Text(stats.count(kTE)).c());
        TraceUrndPart(f, k, n, nOTU, nTypes, x.Mrnd(), p, x.C(), mantel ? x.D() : nullptr);
        TraceRandomXE(f, k, rXT, stats.value(kXE), stats.value(kXE_T), stats.count(kXE), stats.count(kXE_T));
        TraceIteration(f, k);
        std::fprintf(f, "Permuted similarity matrix (Srnd):\n");
        PermuteRowsAndColumns(nOTU, S, p, Srnd.get());
        TraceMatrix(f, nOTU, nOTU, Srnd.get());
        std::fprintf(f, "\nOrder of original OTUs in permuted similarity matrix Srnd:\t");
        TraceList(f, nOTU, p);
        std::fprintf(f,
                     "\n\nRao entropy vector Rrnd (%d communities) generated after Srnd and expressed as equivalent "
                     "number of OTUs (Kembry 2007):\n",
                     n);
        traceR();
        if (mantel) {
          std::fprintf(f, "\nResemblance matrix DR between %d communities:\n", n);
          TraceResemblance(f, n, DR.get());
        }
        std::fprintf(f,
                     "\nIteration %d\tRandom ro(RE) =\t%s\tRandom ro(XR) =\t%s\tRandom ro(TR) =\t%s\tRandom ro(XE.R) "
                     "=\t%s\tRandom ro(TE.R) =\t%s\tRandom ro(XT.R) =\t%s\tRandom ro(XE.TR) =\t%s\tCummulative "
                     "frequency for ro(RE)=%s\tCummulative frequency for ro(XE.TR)=%s\n",
                     k, Text(stats.value(kRE)).c(), Text(rXR).c(), Text(rTR).c(), Text(rXE_R).c(), Text(rTE_R).c(),
                     Text(rXT_R).c(), Text(stats.value(kXE_TR)).c(), Text(stats.count(kRE)).c(),
                     Text(stats.count(kXE_TR)).c());
      });
  for (int s = 0; s < 5; ++s) *outs[s] = stats.Probability(s, nIter);
  return true;
}

// ---- single Procrustes statistics ----------------------------------------------------

// One statistic: Procrustes of the community matrix of M against E. Each
// worker has its own community matrix and fixed side.
template <class TM>
double ProcrustesTest(int nIter, int nOTU, int cols, int nComm, TM** M, double** W, int* selection, int nEnv,
                      float** E, bool traceFlag, std::FILE* f, bool weighted, const int* types, WorkerPool& pool) {
  const bool traits = std::is_same_v<TM, float>;
  if (!SingleTestRunnable(nIter, nComm, nOTU, cols, 1) || nEnv < 1 || !M || !W || !E || (traits && !selection))
    return kNotComputable;
  // Traits: no selected trait that is not nominal, no T (nothing is drawn).
  TraitsOfT ofT(traits ? cols : 0, selection, types);
  if (traits && ofT.count() == 0) return kNotComputable;
  PermutationList list(Weighted(weighted), nOTU, nComm, W);
  if (!list.Complete()) return kNotComputable;
  const int n = nComm;
  const bool trace = traceFlag && f;
  CommunityProduct how{};
  how.resemblance = false;
  if (traits) how.selection = ofT.get(), how.normalise = true;
  struct State {
    State(int n, int nOTU, int cols, double** W, TM** M, CommunityProduct how, int nEnv, float** E)
        : c(n, nOTU, cols, W, M, 0, how), ce(ConfigurationFixedSide::kProcrustes, n, nEnv, E) {}
    CommunityMatrix<double, TM> c;
    ConfigurationFixedSide ce;
  };
  std::vector<std::unique_ptr<State>> owned;
  std::vector<State*> states;
  for (int w = 0; w < PermutationWorkers(nIter, pool); ++w) {
    owned.push_back(std::make_unique<State>(n, nOTU, cols, W, M, how, nEnv, E));
    states.push_back(owned.back().get());
  }
  CommunityMatrix<double, TM>& c = states[0]->c;
  ConfigurationFixedSide& ce = states[0]->ce;
  TestStatistics stats(1, Tail::kUpper);
  if (trace) {
    std::fprintf(f, traits ? "\nPERMUTATION TEST FOR PROCRUSTES CONGRUENCE trace(TE)\n"
                           : "\nPERMUTATION TEST FOR PROCRUSTES traceW(XE)\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, traits ? "\nObserved trait matrix (B):\n" : "\nObserved belonging matrix (U):\n");
    TraceMatrix(f, nOTU, cols, M);
    std::fprintf(f, kTraceWLine, n, nOTU);
    TraceMatrix(f, n, nOTU, W);
  }
  c.Observed();
  stats.value(0) = ce.Coeff(cols, c.C());
  stats.Observe();
  if (trace)
    std::fprintf(f, traits ? "\nObserved Procrustes trace(TE)=\t%s\n" : "Observed traceXE=\t%s\n",
                 Text(stats.observed(0)).c());
  RunPermutations(
      nIter, list, stats, states, trace,
      [&](State& w, const int* p, double* values) {
        w.c.Permuted(p);
        values[0] = w.ce.Coeff(cols, w.c.C());
      },
      [&](int k, State& w, const int* p) {
        if (!trace) return;
        TraceIteration(f, k);
        std::fprintf(f, traits ? "Permuted trait matrix (Brnd):\n" : "Permuted belonging matrix (Urnd):\n");
        TraceMatrix(f, nOTU, cols, w.c.Mrnd());
        std::fprintf(f, traits ? "\nOrder of original OTUs in permuted traits matrix Brnd:\t"
                               : "\nOrder of original OTUs in permuted belongin matrix Urnd:\t");
        TraceList(f, nOTU, p);
        std::fprintf(f, traits ? kTrndLine : kXrndLine, n, cols);
        TraceMatrix(f, n, cols, w.c.C());
        std::fprintf(f,
                     traits ? "\nIteration %d\tRandom traceTE =\t%s\tCummulative frequency for ro(TE)=%s\n"
                            : "\nIteration %d\tRandom procrustesXE =\t%s\tCummulative frequency for procrustesXE=%s\n",
                     k, Text(stats.value(0)).c(), Text(stats.count(0)).c());
      },
      pool);
  return stats.Probability(0, nIter);
}

}  // namespace

bool Prob_ro_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nComm, float** B, float** S,
                    double** U, double** W, double** DE, double* pXE, double* pTE, double* pXET, double* pRE,
                    double* pXETR, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return TraitsTest<double>(nIter, nTraits, selection, nOTU, nTypes, 0, nComm, B, S, U, W, nullptr, DE, pXE, pTE,
                            pXET, pRE, pXETR, rese, trace, f, weighted, kMantel, true, traitTypes);
}

bool Prob_ro_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nEnv, int nComm, float** B,
                    float** S, double** U, double** W, float** E, double** DE, double* pXE, double* pTE,
                    double* pXET, double* pRE, double* pXETR, int rese, bool trace, std::FILE* f, bool weighted,
                    int choice, const int* traitTypes) {
  return TraitsTest<float>(nIter, nTraits, selection, nOTU, nTypes, nEnv, nComm, B, S, U, W, E, DE, pXE, pTE, pXET,
                           pRE, pXETR, rese, trace, f, weighted, choice, false, traitTypes);
}

double Prob_ProcrustesTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, int* selection,
                         int nEnv, float** E, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return Prob_ProcrustesTE(nIter, nOTU, nTraits, nComm, B, W, selection, nEnv, E, trace, f, weighted,
                           WorkerPool::Shared(), traitTypes);
}
double Prob_ProcrustesTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, int* selection,
                         int nEnv, float** E, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                         const int* traitTypes) {
  return ProcrustesTest(nIter, nOTU, nTraits, nComm, B, W, selection, nEnv, E, trace, f, weighted, traitTypes,
                        pool);
}

double Prob_Procrustes_XE(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, int nEnv, float** E,
                          bool trace, std::FILE* f, bool weighted) {
  return Prob_Procrustes_XE(nIter, nOTU, nTypes, nComm, U, W, nEnv, E, trace, f, weighted, WorkerPool::Shared());
}
double Prob_Procrustes_XE(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, int nEnv, float** E,
                          bool trace, std::FILE* f, bool weighted, WorkerPool& pool) {
  return ProcrustesTest(nIter, nOTU, nTypes, nComm, U, W, nullptr, nEnv, E, trace, f, weighted, nullptr, pool);
}

// ---- the five Procrustes statistics in double ------------------------------------------

bool Prob_Procrustes_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nComm, float** B,
                            float** S, double** U, double** W, int nEnv, float** E, double* pTE, double* pXE,
                            double* pXET, double* pRE, double* pXETR, bool traceFlag, std::FILE* f, bool weighted,
                            const int* traitTypes) {
  double* outs[5] = {pTE, pXE, pXET, pRE, pXETR};
  for (double* p : outs)
    if (p) *p = kNotComputable;
  if (!SingleTestRunnable(nIter, nComm, nOTU, nTraits, 1) || nTypes < 1 || nEnv < 1 || !selection || !B || !S ||
      !U || !W || !E)
    return false;
  for (double* p : outs)
    if (!p) return false;
  PermutationList list(Weighted(weighted), nOTU, nComm, W);
  if (!list.Complete()) return false;
  const int n = nComm;
  const bool trace = traceFlag && f;
  OwnedMatrix<double> Ed(n, nEnv), TR(n, nTraits + 1), R(n, 1), Xres(n, nTypes), Eres(n, nEnv), Sd(nOTU, nOTU);
  OwnedVector<double> Rrow(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < nEnv; ++j) Ed[i][j] = E[i][j];
  // The traits of T (the nominal ones left out), and the predictors of the
  // residual fits: those traits, then R. With none left, the statistics of T
  // are not computable.
  TraitsOfT ofT(nTraits, selection, traitTypes);
  const bool noT = ofT.count() == 0;
  OwnedVector<int> predictors(nTraits + 1);
  for (int j = 0; j < nTraits; ++j) predictors[j] = ofT.get()[j];
  predictors[nTraits] = 1;
  CommunityProduct traits{ofT.get(), true, false, false};
  CommunityProduct belonging{};
  belonging.resemblance = false;
  belonging.observedMV = true;
  CommunityMatrix<double, float, double> t(n, nOTU, nTraits, W, B, 0, traits);
  CommunityMatrix<double, double, double> x(n, nOTU, nTypes, W, U, 0, belonging);
  ConfigurationFixedSide ce(ConfigurationFixedSide::kProcrustes, n, nEnv, Ed.get());
  enum { kTE, kXE, kXE_T, kRE, kXE_TR };
  TestStatistics stats(5, Tail::kUpper);
  auto residualFit = [&](double** fit, int q) {
    Regression_ResidualsSelect(n, nTypes, q, x.C(), fit, Xres.get(), predictors.get());
    Regression_ResidualsSelect(n, nEnv, q, Ed.get(), fit, Eres.get(), predictors.get());
    return ProcrustesCoeff(n, nEnv, nTypes, Eres.get(), Xres.get());
  };
  auto statistics = [&](auto entropy) {
    stats.value(kTE) = noT ? kNotComputable : ce.Coeff(nTraits, t.C());
    stats.value(kXE) = ce.Coeff(nTypes, x.C());
    stats.value(kXE_T) = noT ? kNotComputable : residualFit(t.C(), nTraits);
    for (int i = 0; i < n; ++i) R[i][0] = entropy(i);
    stats.value(kRE) = ce.Coeff(1, R.get());
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < nTraits; ++j) TR[i][j] = t.C()[i][j];
      TR[i][nTraits] = R[i][0];
    }
    selection[nTraits] = 1;
    stats.value(kXE_TR) = noT ? kNotComputable : residualFit(TR.get(), nTraits + 1);
  };
  t.Observed();
  x.Observed();
  statistics([&](int i) { return RaoIndex(nOTU, W[i], S, false); });
  stats.Observe();
  // The permuted similarities are read widened to double.
  for (int i = 0; i < nOTU; ++i)
    for (int j = 0; j < nOTU; ++j) Sd[i][j] = S[i][j];
  PermutedRao rao(nOTU, Sd.get(), false, true);
  if (trace) {
    std::fprintf(f, "\nPERMUTATION TEST FOR PROCRUSTES traceW\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, "\nObserved trait matrix (B):\n");
    TraceMatrix(f, nOTU, nTraits, B);
    std::fprintf(f, kTraceWLine, n, nOTU);
    TraceMatrix(f, n, nOTU, W);
    std::fprintf(f, kTLine, n, nTraits);
    TraceMatrix(f, n, nTraits, t.C());
    std::fprintf(f, "\nObserved belonging matrix (U):\n");
    TraceMatrix(f, nOTU, nTypes, U);
    std::fprintf(f, "\nMatrix X (%d communities by %d types):\n", n, nTypes);
    TraceMatrix(f, n, nTypes, x.C());
    std::fprintf(f, kSLine);
    TraceMatrix(f, nOTU, nOTU, S);
    std::fprintf(f, "\n\nRao entropy vector R (%d communities) computed after S:\n", n);
    for (int i = 0; i < n; ++i) Rrow[i] = R[i][0];
    TraceRow(f, n, Rrow.get());
    std::fprintf(f, "\nProcrustes congruence observed traceW(XE):\t%s\n", Text(stats.observed(kXE)).c());
    std::fprintf(f, "\nProcrustes congruence observed traceW(TE):\t%s\n", Text(stats.observed(kTE)).c());
    std::fprintf(f, "\nProcrustes congruence observed traceW(XE.T):\t%s\n", Text(stats.observed(kXE_T)).c());
    std::fprintf(f, "\nProcrustes congruence observed traceW(RE):\t%s\n", Text(stats.observed(kRE)).c());
    std::fprintf(f, "\nProcrustes congruence observed traceW(XE.TR):\t%s\n", Text(stats.observed(kXE_TR)).c());
  }
  RunPermutations(
      nIter, list, stats,
      [&](const int* p) {
        t.Permuted(p);
        x.Permuted(p);
        statistics([&](int i) { return rao.Index(W[i], p); });
      },
      [&](int k) {
        if (!trace) return;
        TraceIteration(f, k);
        std::fprintf(f, "Permuted trait matrix (Brnd):\n");
        TraceMatrix(f, nOTU, nTraits, t.Mrnd());
        std::fprintf(f, "\nOrder of original OTUs in permuted traits matrix Brnd:\t");
        TraceList(f, nOTU, list.get());
        std::fprintf(f, kTrndLine, n, nTraits);
        TraceMatrix(f, n, nTraits, t.C());
        std::fprintf(f, "Permuted belonging matrix (Urnd):\n");
        TraceMatrix(f, nOTU, nTypes, x.Mrnd());
        std::fprintf(f, kXrndLine, n, nTypes);
        TraceMatrix(f, n, nTypes, x.C());
        std::fprintf(f,
                     "\nIteration %d\tRandom traceTE =\t%s\tprocrustesXE =\t%s\tprocrustesXE_T =\t%s\tCummulative "
                     "frequency for ro(TE)=%s\tCummulative frequency for ro(XE)=%s\tCummulative frequency for "
                     "ro(XE.T)=%s\n",
                     k, Text(stats.value(kTE)).c(), Text(stats.value(kXE)).c(), Text(stats.value(kXE_T)).c(),
                     Text(stats.count(kTE)).c(), Text(stats.count(kXE)).c(), Text(stats.count(kXE_T)).c());
        std::fprintf(f,
                     "\nIteration %d\tRandom procrustes traceRE =\t%s\tCummulative frequency for ro(RE)=%s\t"
                     "procrustesXE_TR =\t%s\tCummulative frequency for ro(XE.TR)=%s\t\n",
                     k, Text(stats.value(kRE)).c(), Text(stats.count(kRE)).c(), Text(stats.value(kXE_TR)).c(),
                     Text(stats.count(kXE_TR)).c());
      });
  for (int s = 0; s < 5; ++s) *outs[s] = stats.Probability(s, nIter);
  return true;
}
