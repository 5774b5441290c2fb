// Each test is a configuration of the single-statistic kernel: one list per
// iteration feeds every block (traits, belonging, similarities).
#include "functional/trait_belonging_rao_tests.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "base/arrays.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/single_statistic_kernel.hpp"
#include "functional/trace_printing.hpp"
#include "resemblance/regression.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rao.hpp"
#include "resemblance/rv_procrustes.hpp"

namespace {

using Text = TraceValue;
// The values of the choice argument: 1 Mantel on resemblance matrices, 2 Procrustes and 3 RV on
// configurations.
enum Measure { kMantel = 1, kProcrustes = 2, kRV = 3 };

constexpr char kTLine[] =
    "\n\nMatrix T (comunity weighted means traits in %d communities by %d traits) computed after B (T = W x B):\n";
constexpr char kSLine[] = "\nObserved similarity matrix (S) between OTUs, based on the traits:\n:";
constexpr char kXrndLine[] = "\n\nMatrix Xrnd (%d communities by %d PFTs) generated after Urnd (Xrnd = W x Urnd):\n";

template <class T>
void TraceOneRow(std::FILE* f, int n, T* v) {
  // Passing the address of the pointer makes the vector a one-row matrix.
  TraceMatrix(f, 1, n, &v);
}

// The coefficient between two moving configurations.
double Between(int measure, int n, int p, int q, float** X, float** Y) {
  // Only the configuration choices (Procrustes or RV) call this. Anything other than RV is
  // computed as the Procrustes coefficient, widened to double.
  return measure == kRV ? RVcoeff(n, p, q, X, Y) : static_cast<double>(ProcrustesCoeff(n, p, q, X, Y));
}

// Equivalent number of OTUs of an entropy, in the precision of Real; none
// for Q >= 1.
template <class Real>
Real Equivalent(double q) {
  // The entropy is converted to Real before use, so the float form computes in float. For example,
  // Q = 0.5 gives 2 and Q = 0.75 gives 4.
  const Real Q = static_cast<Real>(q);
  return Q < Real(1) ? Real(1) / (Real(1) - Q) : static_cast<Real>(kNotComputable);
}

// The list of the tests that permute B, U and S by one list: the OTUs move
// within the groups of the same missing traits, those identical in B, U and
// S counting once.
PermutationList TraitBelongingList(bool weighted, int nOTU, int nTraits, int nTypes, int nComm, float** B,
                                   const int* selection, double** U, float** S, double** W) {
  // The OTUs are grouped by their missing selected traits, so a permutation moves OTUs only among
  // those with the same missing traits.
  const MissingTraitGroups groups(nOTU, nTraits, B, selection);
  // OTUs equal in all three of their B row, U row and S similarities, within one group, form one
  // class of identical OTUs.
  const std::vector<int> identical =
      IdenticalOtus(nOTU).Rows(nTraits, B).Belonging(nTypes, U).Resemblance(S).Classes(groups.get());
  // One list shared by the trait, belonging and entropy blocks, so all three see the same
  // arrangement in each iteration.
  return PermutationList(Weighted(weighted), nOTU, nComm, W, groups.get(), identical.data());
}

// ---- r(XE), r(TE), r(XE.T), r(RE), r(XE.TR) --------------------------------------

// One test of r(XE), r(TE), r(XE.T), r(RE) and r(XE.TR): the data, the five
// probabilities it writes, and how it runs (E and nEnv for Procrustes and RV
// only, DE for Mantel only; firstForm: the Mantel entry's form).
struct TraitsArgs {
  int nIter, nTraits;
  // One flag per trait. With T it gives the traits that may enter, and it also decides which
  // traits count for the missing-value groups.
  int* selection;
  int nOTU, nTypes, nEnv, nComm;
  float** B;
  float** S;
  double** U;
  double** W;
  float** E;
  double** DE;
  // Output probabilities, in the same order as the statistics enum kXE, kTE, kXE_T, kRE, kXE_TR.
  // All five must be non-null for the test to run.
  double *pXE, *pTE, *pXET, *pRE, *pXETR;
  int rese;
  bool trace;
  std::FILE* f;
  bool weighted;
  // One of the Measure values, checked against kMantel..kRV before anything runs.
  int choice;
  bool firstForm;
  const int* types;
  bool overKept = false;  // the communities without any OTU were left out
};

// Real sets the precision of the entropies R, and of the vector used for DR in the Mantel form.
// The function returns false without testing when the arguments refuse it; every non-null output
// is then left as kNotComputable.
template <class Real>
bool TraitsTest(const TraitsArgs& a, WorkerPool& pool) {
  const int nIter = a.nIter, nTraits = a.nTraits, nOTU = a.nOTU, nTypes = a.nTypes, nEnv = a.nEnv, nComm = a.nComm;
  int* const selection = a.selection;
  float** const B = a.B;
  float** const S = a.S;
  double** const U = a.U;
  double** const W = a.W;
  float** const E = a.E;
  double** const DE = a.DE;
  double *const pXE = a.pXE, *const pTE = a.pTE, *const pXET = a.pXET, *const pRE = a.pRE, *const pXETR = a.pXETR;
  const int rese = a.rese, choice = a.choice;
  const bool traceFlag = a.trace, weighted = a.weighted, firstForm = a.firstForm;
  std::FILE* const f = a.f;
  const int* const types = a.types;
  double* outs[5] = {pXE, pTE, pXET, pRE, pXETR};
  // Outputs are set to kNotComputable before any check, so each return of false leaves them that
  // way.
  for (double* p : outs)
    if (p) *p = kNotComputable;
  const bool mantel = choice == kMantel;
  // The translated resemblance code feeds the runnability check and both community matrices.
  const int code = TranslateReseOpt_VELDRA_TARVIX(rese);
  // The resemblance code matters only to the Mantel choice.
  if (choice < kMantel || choice > kRV || !SingleTestRunnable(nIter, nComm, nOTU, nTraits, mantel ? code : 1) ||
      nTypes < 1 || !selection || !B || !S || !U || !W || (mantel && !DE) || (!mantel && (!E || nEnv < 1)))
    return false;
  for (double* p : outs)
    if (!p) return false;
  // A community without any OTU in the data leaves the test: it runs on the
  // others (the trace names it).
  if (!a.overKept) {
    OccupiedCommunities<double> occupied(nComm, nOTU, W);
    if (occupied.any()) {
      if (traceFlag && f) occupied.PrintLeftOut(f);
      // A copy of the arguments on the restricted data. occupied stays alive for the whole
      // recursive call, so the W, E and DE it hands out remain valid.
      TraitsArgs kept = a;
      kept.nComm = occupied.n();
      kept.W = occupied.W();
      kept.E = occupied.Rows(E);
      kept.DE = occupied.Restricted(DE);
      kept.overKept = true;
      return TraitsTest<Real>(kept, pool);
    }
  }
  PermutationList list = TraitBelongingList(weighted, nOTU, nTraits, nTypes, nComm, B, selection, U, S, W);
  // A list that cannot be completed makes the test refuse, and every output stays kNotComputable.
  if (!list.Complete()) return false;
  const int n = nComm;
  const bool trace = traceFlag && f;

  // With no selected trait left out of the nominal ones T is not formed:
  // r(TE), r(XE.T) and r(XE.TR) are not computable, the others are tested.
  TraitsOfT ofT(nTraits, selection, types, nOTU, B, OtusInSomeCommunity(nComm, nOTU, W).data());
  const bool noT = ofT.count() == 0;
  CommunityProduct traits{ofT.get(), true, mantel};
  // When the traits of T do not vary, the community product is told so through withoutVariation.
  traits.withoutVariation = !ofT.vary();
  CommunityProduct belonging{};
  belonging.resemblance = mantel;
  // What a permutation writes, one per worker: T and X, R as a vector
  // (Mantel, DR) and as a one-column configuration (Procrustes, RV), the fixed
  // sides, the prepared S, and the values a trace prints besides the tested
  // ones.
  struct State {
    // Under Mantel, both DE holders fix the environmental side: fe for r(TE) and r(XE), me for
    // r(RE). Otherwise ce fixes E for the chosen measure. DR is allocated only under Mantel.
    State(int n, int nOTU, int nTraits, int nTypes, int nEnv, double** W, float** B, double** U, int code,
          CommunityProduct traits, CommunityProduct belonging, int choice, float** E, double** DE)
        : t(n, nOTU, nTraits, W, B, code, traits),
          x(n, nOTU, nTypes, W, U, code, belonging),
          R(n),
          Rcol(n, 1),
          DR(choice == kMantel ? n : 0, choice == kMantel ? n : 0) {
      if (choice == kMantel) {
        fe.Fix(n, DE, kRule);
        me = std::make_unique<MatrixCorrFixedSide>(n, DE);  // r(RE) by MatrixCorr also with two communities
      } else {
        ce.Fix(choice, n, nEnv, E);
      }
    }
    CommunityMatrix<double, float> t;
    CommunityMatrix<double, double> x;
    OwnedVector<Real> R;
    OwnedMatrix<float> Rcol;
    OwnedMatrix<double> DR;
    FixedCommunityCorr fe;
    ConfigurationFixedSide ce;
    std::unique_ptr<MatrixCorrFixedSide> me;
    std::optional<PermutedRao> rao;  // from S once the observed entropies have mirrored it
    // Set by belongingBlock and read by raoBlock for the same arrangement. The blocks therefore
    // have to run in the order trait, belonging, Rao.
    bool xeRefused = false;
    // Intermediate correlations among X, T and R that only the trace prints.
    double rXT = 0, rXR = 0, rTR = 0, rXE_R = 0, rTE_R = 0, rXT_R = 0;
  };
  // One State per worker. states[0] also serves for the observed values, on the calling thread.
  WorkerStates<State> workers(nIter, pool, [&] {
    return std::make_unique<State>(n, nOTU, nTraits, nTypes, nEnv, W, B, U, code, traits, belonging, choice, E, DE);
  });
  const std::vector<State*>& states = workers.states();
  State& s0 = *states[0];
  OwnedMatrix<float> Srnd(trace ? nOTU : 0, trace ? nOTU : 0);  // the trace's, on the calling thread

  // The indices match the order of outs, so each probability goes to its own output.
  enum { kXE, kTE, kXE_T, kRE, kXE_TR };
  TestStatistics stats(5, Tail::kUpper);
  // Each statistic over fewer observations than it needs (pairs of
  // communities under Mantel, communities otherwise; 3 plus the variables
  // partialled out) is not computable.
  const int observations = CommunityObservations(mantel, n);
  // The index is the number of variables partialled out. r(XE), r(TE) and r(RE) use 0, r(XE.T)
  // uses 1 and r(XE.TR) uses 2.
  const bool tooFew[3] = {!HasMinimumObservations(observations, 0), !HasMinimumObservations(observations, 1),
                          !HasMinimumObservations(observations, 2)};
  // The three blocks of one arrangement write its five values into v; with
  // `observing` a side without variance leaves its statistics not computable.
  auto traitBlock = [&](State& w, double* v, bool observing) {
    bool computable = true;
    // Under Mantel, fe.Corr reports whether DT could be correlated. The configuration coefficient
    // gives no such flag.
    const double c = mantel ? w.fe.Corr(w.t.D(), &computable) : w.ce.Coeff(nTraits, w.t.C());
    // Only the observed arrangement turns an uncorrelatable side into "not computable". A permuted
    // one keeps the value it got.
    const bool teRefused = observing && !computable;
    v[kTE] = teRefused || noT || tooFew[0] ? kNotComputable : c;
  };
  auto belongingBlock = [&](State& w, double* v, bool observing) {
    bool computable = true;
    // Reads v[kTE] from traitBlock further down, so this block must follow it on the same v.
    const double rXE = mantel ? w.fe.Corr(w.x.D(), &computable) : w.ce.Coeff(nTypes, w.x.C());
    // rXT compares X with T in the same way as the chosen measure compares either of them with E.
    w.rXT = mantel ? CommunityCorr(n, w.x.D(), w.t.D(), kRule)
                   : Between(choice, n, nTypes, nTraits, w.x.C(), w.t.C());
    const double rTE = v[kTE];
    const bool tVaries = RowsDiffer(n, nTraits, w.t.C());
    w.xeRefused = observing && !computable;
    v[kXE] = w.xeRefused || tooFew[0] ? kNotComputable : rXE;
    // r(XE.T) is not computable when r(XE) was refused, when T has no traits, or when there are
    // too few observations to partial one variable out.
    v[kXE_T] = w.xeRefused || noT || tooFew[1] ? kNotComputable : ControlledPartial(rXE, w.rXT, rTE, tVaries);
  };
  auto raoBlock = [&](State& w, double* v, bool observing, auto entropy) {
    for (int i = 0; i < n; ++i) {
      // Each community's entropy becomes its equivalent number of OTUs. Rcol keeps a float
      // one-column copy for the configuration measures.
      w.R[i] = Equivalent<Real>(entropy(i));
      w.Rcol[i][0] = static_cast<float>(w.R[i]);
    }
    bool computable = true;
    double rRE;
    if (mantel) {
      // DR is built from R in double precision and from Rcol in float.
      if constexpr (std::is_same_v<Real, double>) AbsValFunctionMV(n, w.R.get(), w.DR.get());
      else AbsValFunctionMV(n, 1, w.Rcol.get(), w.DR.get());
      rRE = w.me->Corr(w.DR.get(), &computable);
      if (n < 3) computable = true;  // one pair: 0, as MatrixCorr gives it
      // rXR and rTR enter only the partial correlations and the trace.
      w.rXR = MatrixCorr(n, w.x.D(), w.DR.get());
      w.rTR = MatrixCorr(n, w.t.D(), w.DR.get());
    } else {
      rRE = w.ce.Coeff(1, w.Rcol.get());
      w.rXR = Between(choice, n, nTypes, 1, w.x.C(), w.Rcol.get());
      w.rTR = Between(choice, n, nTraits, 1, w.t.C(), w.Rcol.get());
    }
    // When every community has the same R, rVaries is false and the partials controlling for R are
    // told so.
    const bool rVaries = RowsDiffer(n, 1, w.Rcol.get());
    const bool tVaries = RowsDiffer(n, nTraits, w.t.C());
    const double rXE = v[kXE], rTE = v[kTE];
    // These three partials on R are written for the trace only; none of them is tested.
    w.rXE_R = ControlledPartial(rXE, w.rXR, rRE, rVaries);
    w.rTE_R = ControlledPartial(rTE, w.rTR, rRE, rVaries);
    w.rXT_R = ControlledPartial(w.rXT, w.rXR, w.rTR, rVaries);
    // r(RE) is refused only on the observed arrangement, as the other blocks are.
    v[kRE] = (observing && !computable) || tooFew[0] ? kNotComputable : rRE;
    // Not computable after a refused r(XE), with no T, or with fewer observations than two
    // partialled variables need.
    v[kXE_TR] = w.xeRefused || noT || tooFew[2] ? kNotComputable
                                                : SecondOrderPartial(rXE, w.rXT, rTE, w.rXR, rRE, w.rTR, tVaries,
                                                                     rVaries);
  };
  auto traceR = [&](State& w) { TraceOneRow(f, n, w.R.get()); };

  // Observed (on the caller's state).
  double observedValues[5];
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
  // The trait block reads the observed T, which Observed forms first; the same holds for X below.
  s0.t.Observed();
  traitBlock(s0, observedValues, true);
  if (trace) {
    std::fprintf(f, kTLine, n, nTraits);
    TraceMatrix(f, n, nTraits, s0.t.C());
    if (mantel) {
      std::fprintf(f, kTraceDTLine, n);
      TraceResemblance(f, n, s0.t.D());
      std::fprintf(f,
                   firstForm ? kTraceDELine
                             : "\nResemblance matrix DE between %d communities (based on matrix E of ecological "
                               "variables by communities):\n",
                   n);
      TraceResemblance(f, n, DE);
      std::fprintf(f, "\nMatrix correlation between DT and DE:\t%s\n", Text(observedValues[kTE]).c());
    } else {
      std::fprintf(f, "\nMatrix E of communities by ecological variables):\n");
      TraceMatrix(f, n, nEnv, E);
      std::fprintf(f, choice == kProcrustes ? "\nProcrustes correlation between T and E:\t%s\n"
                                            : "\nRV coefficient between T and E:\t%s\n",
                   Text(observedValues[kTE]).c());
    }
  }
  s0.x.Observed();
  belongingBlock(s0, observedValues, true);
  if (trace) {
    std::fprintf(f, "\nObserved belonging matrix (U):\n");
    TraceMatrix(f, nOTU, nTypes, U);
    TraceObservedXE(f, s0.rXT, observedValues[kXE], observedValues[kXE_T]);
  }
  // The observed entropies are the identity arrangement's, as a permuted
  // one's (S mirrored in place by the preparation).
  for (State* w : states) w->rao.emplace(nOTU, S, false, true);
  const std::vector<int> identity = IdentityList(nOTU);
  // Observed entropies go through the same Index path as the permuted ones, using the identity
  // arrangement, so the observed and random values are comparable.
  raoBlock(s0, observedValues, true, [&](int i) { return s0.rao->Index(W[i], identity.data()); });
  for (int s = 0; s < 5; ++s) stats.value(s) = observedValues[s];
  // Records the observed values as those each iteration's values are compared against in the upper
  // tail.
  stats.Observe();
  if (trace) {
    std::fprintf(f, kSLine);
    TraceMatrix(f, nOTU, nOTU, S);
    std::fprintf(f,
                 "\n\nRao entropy vector R (%d communities) computed after S and expressed as equivalent number of "
                 "OTUs (Kembry 2007):\n",
                 n);
    traceR(s0);
    if (mantel) {
      std::fprintf(f, "\nResemblance matrix DR comparing communities based on their Rao entropy: \n");
      TraceResemblance(f, n, s0.DR.get());
    }
    std::fprintf(f, "\n");
  }

  // In each iteration the worker applies the list's arrangement p to T, then X, then the
  // entropies. The blocks read one another's values in that order.
  RunPermutations(
      nIter, list, stats, states, trace,
      [&](State& w, const int* p, double* values) {
        w.t.Permuted(p);
        traitBlock(w, values, false);
        w.x.Permuted(p);
        belongingBlock(w, values, false);
        raoBlock(w, values, false, [&](int i) { return w.rao->Index(W[i], p); });
      },
      [&](int k, State& w, const int* p) {
        if (!trace) return;
        TracePermutedTraits(f, k, nOTU, n, nTraits, w.t.Mrnd(), p, w.t.C());
        if (mantel) {
          std::fprintf(f, "\nResemblance matrix DT between %d communities:\n", n);
          TraceResemblance(f, n, w.t.D());
        }
        std::fprintf(f, "\nIteration %d\tRandom ro(TE) =\t%s\tCummulative frequency for ro(TE)=%s\n", k,
                     Text(stats.value(kTE)).c(), Text(stats.count(kTE)).c());
        TraceUrndPart(f, k, n, nOTU, nTypes, w.x.Mrnd(), p, w.x.C(), mantel ? w.x.D() : nullptr);
        TraceRandomXE(f, k, w.rXT, stats.value(kXE), stats.value(kXE_T), stats.count(kXE), stats.count(kXE_T));
        TraceIteration(f, k);
        std::fprintf(f, "Permuted similarity matrix (Srnd):\n");
        // Srnd is rebuilt from S and p for the printout only. The tested entropies come from
        // rao->Index with the same p.
        PermuteRowsAndColumns(nOTU, S, p, Srnd.get());
        TraceMatrix(f, nOTU, nOTU, Srnd.get());
        std::fprintf(f, "\nOrder of original OTUs in permuted similarity matrix Srnd:\t");
        TraceList(f, nOTU, p);
        std::fprintf(f,
                     "\n\nRao entropy vector Rrnd (%d communities) generated after Srnd and expressed as equivalent "
                     "number of OTUs (Kembry 2007):\n",
                     n);
        traceR(w);
        if (mantel) {
          std::fprintf(f, "\nResemblance matrix DR between %d communities:\n", n);
          TraceResemblance(f, n, w.DR.get());
        }
        std::fprintf(f,
                     "\nIteration %d\tRandom ro(RE) =\t%s\tRandom ro(XR) =\t%s\tRandom ro(TR) =\t%s\tRandom ro(XE.R) "
                     "=\t%s\tRandom ro(TE.R) =\t%s\tRandom ro(XT.R) =\t%s\tRandom ro(XE.TR) =\t%s\tCummulative "
                     "frequency for ro(RE)=%s\tCummulative frequency for ro(XE.TR)=%s\n",
                     k, Text(stats.value(kRE)).c(), Text(w.rXR).c(), Text(w.rTR).c(), Text(w.rXE_R).c(),
                     Text(w.rTE_R).c(), Text(w.rXT_R).c(), Text(stats.value(kXE_TR)).c(), Text(stats.count(kRE)).c(),
                     Text(stats.count(kXE_TR)).c());
      },
      pool);
  // Each probability comes from the upper-tail count of statistic s over nIter iterations. A
  // statistic that stayed kNotComputable goes through the same call.
  for (int s = 0; s < 5; ++s) *outs[s] = stats.Probability(s, nIter);
  return true;
}

// ---- single Procrustes statistics ----------------------------------------------------

// One statistic: Procrustes of the community matrix of M against E. Each
// worker has its own community matrix and fixed side. otuGroups: the
// caller's groups of U (null for B, whose groups come from its own missing
// traits).
template <class TM>
double ProcrustesTest(int nIter, int nOTU, int cols, int nComm, TM** M, double** W, int* selection, int nEnv,
                      float** E, bool traceFlag, std::FILE* f, bool weighted, const int* types, WorkerPool& pool,
                      const int* otuGroups) {
  // A float M is the trait matrix B, with selection, T and missing-value groups. A double M is the
  // belonging matrix U.
  const bool traits = std::is_same_v<TM, float>;
  if (!SingleTestRunnable(nIter, nComm, nOTU, cols, 1) || nEnv < 1 || !M || !W || !E || (traits && !selection))
    return kNotComputable;
  // A community without any OTU in the data leaves the test: it runs on the
  // others (the trace names it).
  {
    OccupiedCommunities<double> occupied(nComm, nOTU, W);
    if (occupied.any()) {
      if (traceFlag && f) occupied.PrintLeftOut(f);
      // Recursing on the restricted W and E, where no community is empty, ends the recursion at
      // the next check.
      return ProcrustesTest(nIter, nOTU, cols, occupied.n(), M, occupied.W(), selection, nEnv, occupied.Rows(E),
                            traceFlag, f, weighted, types, pool, otuGroups);
    }
  }
  // Traits: no selected trait that is not nominal, no T (nothing is drawn).
  float** traitRows = nullptr;
  if constexpr (std::is_same_v<TM, float>) traitRows = M;
  // With U, no trait is counted, so the T check below applies only to B.
  TraitsOfT ofT(traits ? cols : 0, selection, types, nOTU, traitRows, OtusInSomeCommunity(nComm, nOTU, W).data());
  if (traits && ofT.count() == 0) return kNotComputable;
  // Traits: the OTUs move within the groups of the same missing traits.
  const int* groups = otuGroups;
  std::optional<MissingTraitGroups> missing;
  // For B the caller's groups are replaced by groups of OTUs with the same missing selected
  // traits. For U, otuGroups is used as given and may be null.
  if constexpr (std::is_same_v<TM, float>) groups = missing.emplace(nOTU, cols, M, selection).get();
  // The OTUs identical in M count once.
  IdenticalOtus identical(nOTU);
  // OTUs with equal rows in M form one class, within the groups chosen above.
  if constexpr (std::is_same_v<TM, float>) identical.Rows(cols, M);
  else identical.Belonging(cols, M);
  PermutationList list(Weighted(weighted), nOTU, nComm, W, groups, identical.Classes(groups).data());
  if (!list.Complete()) return kNotComputable;
  const int n = nComm;
  const bool trace = traceFlag && f;
  CommunityProduct how{};
  how.resemblance = false;
  // The comma expression sets selection, normalisation and withoutVariation together, only for B.
  if (traits) how.selection = ofT.get(), how.normalise = true, how.withoutVariation = !ofT.vary();
  struct State {
    // Resemblance code 0 and no resemblance matrix. The fixed side is E under Procrustes.
    State(int n, int nOTU, int cols, double** W, TM** M, CommunityProduct how, int nEnv, float** E)
        : c(n, nOTU, cols, W, M, 0, how), ce(ConfigurationFixedSide::kProcrustes, n, nEnv, E) {}
    CommunityMatrix<double, TM> c;
    ConfigurationFixedSide ce;
  };
  WorkerStates<State> workers(nIter, pool,
                              [&] { return std::make_unique<State>(n, nOTU, cols, W, M, how, nEnv, E); });
  const std::vector<State*>& states = workers.states();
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
  // A single upper-tail statistic: Procrustes between the observed community matrix and E. Unlike
  // the five-statistic tests, no community count makes it not computable.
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
        if (traits) {
          TracePermutedTraits(f, k, nOTU, n, cols, w.c.Mrnd(), p, w.c.C());
        } else {
          TraceIteration(f, k);
          std::fprintf(f, "Permuted belonging matrix (Urnd):\n");
          TraceMatrix(f, nOTU, cols, w.c.Mrnd());
          std::fprintf(f, "\nOrder of original OTUs in permuted belongin matrix Urnd:\t");
          TraceList(f, nOTU, p);
          std::fprintf(f, kXrndLine, n, cols);
          TraceMatrix(f, n, cols, w.c.C());
        }
        std::fprintf(f,
                     traits ? "\nIteration %d\tRandom traceTE =\t%s\tCummulative frequency for ro(TE)=%s\n"
                            : "\nIteration %d\tRandom procrustesXE =\t%s\tCummulative frequency for procrustesXE=%s\n",
                     k, Text(stats.value(0)).c(), Text(stats.count(0)).c());
      },
      pool);
  // Returns kNotComputable instead of a probability whenever one of the checks above refuses the
  // test.
  return stats.Probability(0, nIter);
}

}  // namespace

bool Prob_ro_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nComm, float** B, float** S,
                    double** U, double** W, double** DE, double* pXE, double* pTE, double* pXET, double* pRE,
                    double* pXETR, int rese, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  // Runs on the shared worker pool.
  return Prob_ro_Traits(nIter, nTraits, selection, nOTU, nTypes, nComm, B, S, U, W, DE, pXE, pTE, pXET, pRE, pXETR,
                        rese, trace, f, weighted, WorkerPool::Shared(), traitTypes);
}
bool Prob_ro_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nComm, float** B, float** S,
                    double** U, double** W, double** DE, double* pXE, double* pTE, double* pXET, double* pRE,
                    double* pXETR, int rese, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                    const int* traitTypes) {
  // The Mantel form: R in double precision, no E (nEnv 0), DE as the fixed side, and the trace
  // titles naming matrix correlations.
  return TraitsTest<double>({.nIter = nIter, .nTraits = nTraits, .selection = selection, .nOTU = nOTU,
                             .nTypes = nTypes, .nEnv = 0, .nComm = nComm, .B = B, .S = S, .U = U, .W = W,
                             .E = nullptr, .DE = DE, .pXE = pXE, .pTE = pTE, .pXET = pXET, .pRE = pRE,
                             .pXETR = pXETR, .rese = rese, .trace = trace, .f = f, .weighted = weighted,
                             .choice = kMantel, .firstForm = true, .types = traitTypes},
                            pool);
}

bool Prob_ro_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nEnv, int nComm, float** B,
                    float** S, double** U, double** W, float** E, double** DE, double* pXE, double* pTE,
                    double* pXET, double* pRE, double* pXETR, int rese, bool trace, std::FILE* f, bool weighted,
                    int choice, const int* traitTypes) {
  return Prob_ro_Traits(nIter, nTraits, selection, nOTU, nTypes, nEnv, nComm, B, S, U, W, E, DE, pXE, pTE, pXET, pRE,
                        pXETR, rese, trace, f, weighted, choice, WorkerPool::Shared(), traitTypes);
}
bool Prob_ro_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nEnv, int nComm, float** B,
                    float** S, double** U, double** W, float** E, double** DE, double* pXE, double* pTE,
                    double* pXET, double* pRE, double* pXETR, int rese, bool trace, std::FILE* f, bool weighted,
                    int choice, WorkerPool& pool, const int* traitTypes) {
  // The chosen measure runs with R in float. DE is passed along, but only the Mantel choice reads
  // it.
  return TraitsTest<float>({.nIter = nIter, .nTraits = nTraits, .selection = selection, .nOTU = nOTU,
                            .nTypes = nTypes, .nEnv = nEnv, .nComm = nComm, .B = B, .S = S, .U = U, .W = W, .E = E,
                            .DE = DE, .pXE = pXE, .pTE = pTE, .pXET = pXET, .pRE = pRE, .pXETR = pXETR,
                            .rese = rese, .trace = trace, .f = f, .weighted = weighted, .choice = choice,
                            .firstForm = false, .types = traitTypes},
                           pool);
}

double Prob_ProcrustesTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, int* selection,
                         int nEnv, float** E, bool trace, std::FILE* f, bool weighted, const int* traitTypes) {
  return Prob_ProcrustesTE(nIter, nOTU, nTraits, nComm, B, W, selection, nEnv, E, trace, f, weighted,
                           WorkerPool::Shared(), traitTypes);
}
double Prob_ProcrustesTE(int nIter, int nOTU, int nTraits, int nComm, float** B, double** W, int* selection,
                         int nEnv, float** E, bool trace, std::FILE* f, bool weighted, WorkerPool& pool,
                         const int* traitTypes) {
  // No groups are passed, because for B the test builds its own groups from the missing traits.
  return ProcrustesTest(nIter, nOTU, nTraits, nComm, B, W, selection, nEnv, E, trace, f, weighted, traitTypes,
                        pool, nullptr);
}

double Prob_Procrustes_XE(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, int nEnv, float** E,
                          bool trace, std::FILE* f, bool weighted) {
  return Prob_Procrustes_XE(nIter, nOTU, nTypes, nComm, U, W, nEnv, E, trace, f, weighted, WorkerPool::Shared());
}
double Prob_Procrustes_XE(int nIter, int nOTU, int nTypes, int nComm, double** U, double** W, int nEnv, float** E,
                          bool trace, std::FILE* f, bool weighted, WorkerPool& pool, const int* otuGroups) {
  // No selection or trait types, since U has neither. The caller's otuGroups restrict the
  // permutation.
  return ProcrustesTest(nIter, nOTU, nTypes, nComm, U, W, nullptr, nEnv, E, trace, f, weighted, nullptr, pool,
                        otuGroups);
}

// ---- the five Procrustes statistics in double ------------------------------------------

bool Prob_Procrustes_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nComm, float** B,
                            float** S, double** U, double** W, int nEnv, float** E, double* pTE, double* pXE,
                            double* pXET, double* pRE, double* pXETR, bool trace, std::FILE* f, bool weighted,
                            const int* traitTypes) {
  return Prob_Procrustes_Traits(nIter, nTraits, selection, nOTU, nTypes, nComm, B, S, U, W, nEnv, E, pTE, pXE, pXET,
                                pRE, pXETR, trace, f, weighted, WorkerPool::Shared(), traitTypes);
}

bool Prob_Procrustes_Traits(int nIter, int nTraits, int* selection, int nOTU, int nTypes, int nComm, float** B,
                            float** S, double** U, double** W, int nEnv, float** E, double* pTE, double* pXE,
                            double* pXET, double* pRE, double* pXETR, bool traceFlag, std::FILE* f, bool weighted,
                            WorkerPool& pool, const int* traitTypes) {
  // Here the outputs follow kTE, kXE, kXE_T, kRE, kXE_TR, which differs from the Mantel/RV entry's
  // order.
  double* outs[5] = {pTE, pXE, pXET, pRE, pXETR};
  for (double* p : outs)
    if (p) *p = kNotComputable;
  if (!SingleTestRunnable(nIter, nComm, nOTU, nTraits, 1) || nTypes < 1 || nEnv < 1 || !selection || !B || !S ||
      !U || !W || !E)
    return false;
  for (double* p : outs)
    if (!p) return false;
  // A community without any OTU in the data leaves the test: it runs on the
  // others (the trace names it).
  {
    OccupiedCommunities<double> occupied(nComm, nOTU, W);
    if (occupied.any()) {
      if (traceFlag && f) occupied.PrintLeftOut(f);
      return Prob_Procrustes_Traits(nIter, nTraits, selection, nOTU, nTypes, occupied.n(), B, S, U, occupied.W(),
                                    nEnv, occupied.Rows(E), pTE, pXE, pXET, pRE, pXETR, traceFlag, f, weighted, pool,
                                    traitTypes);
    }
  }
  PermutationList list = TraitBelongingList(weighted, nOTU, nTraits, nTypes, nComm, B, selection, U, S, W);
  if (!list.Complete()) return false;
  const int n = nComm;
  const bool trace = traceFlag && f;
  // E and S are widened to double for the fits and the entropies. Ed is fixed for every
  // arrangement.
  OwnedMatrix<double> Ed(n, nEnv), Sd(nOTU, nOTU);
  OwnedVector<double> Rrow(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < nEnv; ++j) Ed[i][j] = E[i][j];
  // The traits of T (the nominal ones left out), and the predictors of the
  // residual fits: those traits, then R. With none left, the statistics of T
  // are not computable.
  TraitsOfT ofT(nTraits, selection, traitTypes, nOTU, B, OtusInSomeCommunity(nComm, nOTU, W).data());
  const bool noT = ofT.count() == 0;
  // The predictors of the fits are the traits of T followed by one column for R. A fit over T
  // alone uses the first nTraits of them.
  OwnedVector<int> predictors(nTraits + 1);
  for (int j = 0; j < nTraits; ++j) predictors[j] = ofT.get()[j];
  predictors[nTraits] = 1;
  // Writes the entry after the last trait, so the caller's selection must hold nTraits + 1
  // entries.
  selection[nTraits] = 1;
  CommunityProduct traits{ofT.get(), true, false};
  traits.withoutVariation = !ofT.vary();
  CommunityProduct belonging{};
  belonging.resemblance = false;
  // What a permutation writes, one per worker: T and X, R alone and beside
  // T, the residuals of the fits, the fixed E and the prepared S.
  struct State {
    // TR places T's nTraits columns beside R's single column, so that T and R together can be used
    // as predictors for r(XE.TR).
    State(int n, int nOTU, int nTraits, int nTypes, int nEnv, double** W, float** B, double** U,
          CommunityProduct traits, CommunityProduct belonging, double** Ed)
        : t(n, nOTU, nTraits, W, B, 0, traits),
          x(n, nOTU, nTypes, W, U, 0, belonging),
          ce(ConfigurationFixedSide::kProcrustes, n, nEnv, Ed),
          TR(n, nTraits + 1),
          R(n, 1),
          Xres(n, nTypes),
          Eres(n, nEnv) {}
    CommunityMatrix<double, float, double> t;
    CommunityMatrix<double, double, double> x;
    ConfigurationFixedSide ce;
    OwnedMatrix<double> TR, R, Xres, Eres;
    RegressionWork regression;
    std::optional<PermutedRao> rao;  // from S once the observed entropies have mirrored it
  };
  WorkerStates<State> workers(nIter, pool, [&] {
    return std::make_unique<State>(n, nOTU, nTraits, nTypes, nEnv, W, B, U, traits, belonging, Ed.get());
  });
  const std::vector<State*>& states = workers.states();
  State& s0 = *states[0];
  enum { kTE, kXE, kXE_T, kRE, kXE_TR };
  TestStatistics stats(5, Tail::kUpper);
  // Over fewer communities than they need (3 plus the matrices partialled
  // out): not computable.
  const bool tooFew[3] = {!HasMinimumObservations(n, 0), !HasMinimumObservations(n, 1),
                          !HasMinimumObservations(n, 2)};
  // A side the fit explains gives 0 (ExplainedByControls); E's sum of
  // squares before it is the same in every arrangement.
  const double eSquares = CentredSquares(n, nEnv, Ed.get());
  // X and E are both replaced by their residuals on the first q predictor columns of fit, and
  // Procrustes is taken between those residuals. If the fit explains either side, the result is 0.
  auto residualFit = [&](State& w, double** fit, int q) {
    Regression_ResidualsSelect(n, nTypes, q, w.x.C(), fit, w.Xres.get(), predictors.get(), w.regression);
    Regression_ResidualsSelect(n, nEnv, q, Ed.get(), fit, w.Eres.get(), predictors.get(), w.regression);
    if (ExplainedByControls(CentredSquares(n, nTypes, w.x.C()), PresentSquares(n, nTypes, w.Xres.get())) ||
        ExplainedByControls(eSquares, PresentSquares(n, nEnv, w.Eres.get())))
      return 0.0;
    return ProcrustesCoeff(n, nEnv, nTypes, w.Eres.get(), w.Xres.get());
  };
  // The five values of the arrangement held by w.
  auto statistics = [&](State& w, double* v, auto entropy) {
    v[kTE] = noT || tooFew[0] ? kNotComputable : w.ce.Coeff(nTraits, w.t.C());
    v[kXE] = tooFew[0] ? kNotComputable : w.ce.Coeff(nTypes, w.x.C());
    // r(XE.T) is the Procrustes fit of X and E after both have been regressed on T.
    v[kXE_T] = noT || tooFew[1] ? kNotComputable : residualFit(w, w.t.C(), nTraits);
    for (int i = 0; i < n; ++i) w.R[i][0] = entropy(i);
    v[kRE] = tooFew[0] ? kNotComputable : w.ce.Coeff(1, w.R.get());
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < nTraits; ++j) w.TR[i][j] = w.t.C()[i][j];
      w.TR[i][nTraits] = w.R[i][0];
    }
    // r(XE.TR) regresses on T and R together through TR's nTraits + 1 columns.
    v[kXE_TR] = noT || tooFew[2] ? kNotComputable : residualFit(w, w.TR.get(), nTraits + 1);
  };
  // The similarities are read widened to double, S mirrored in place first;
  // the observed entropies are the identity arrangement's, as a permuted
  // one's.
  for (int i = 0; i < nOTU; ++i)
    for (int j = i + 1; j < nOTU; ++j) S[j][i] = S[i][j];
  for (int i = 0; i < nOTU; ++i)
    for (int j = 0; j < nOTU; ++j) Sd[i][j] = S[i][j];
  // Every worker gets its own PermutedRao over the double copy Sd.
  for (State* w : states) w->rao.emplace(nOTU, Sd.get(), false, true);
  const std::vector<int> identity = IdentityList(nOTU);
  s0.t.Observed();
  s0.x.Observed();
  double observedValues[5];
  // Observed entropies use the identity arrangement through the same Index path as the permuted
  // ones.
  statistics(s0, observedValues, [&](int i) { return s0.rao->Index(W[i], identity.data()); });
  for (int s = 0; s < 5; ++s) stats.value(s) = observedValues[s];
  stats.Observe();
  // The observed statistics are written after all five are known, in the order XE, TE, XE.T, RE,
  // XE.TR.
  if (trace) {
    std::fprintf(f, "\nPERMUTATION TEST FOR PROCRUSTES traceW\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, "\nObserved trait matrix (B):\n");
    TraceMatrix(f, nOTU, nTraits, B);
    std::fprintf(f, kTraceWLine, n, nOTU);
    TraceMatrix(f, n, nOTU, W);
    std::fprintf(f, kTLine, n, nTraits);
    TraceMatrix(f, n, nTraits, s0.t.C());
    std::fprintf(f, "\nObserved belonging matrix (U):\n");
    TraceMatrix(f, nOTU, nTypes, U);
    std::fprintf(f, "\nMatrix X (%d communities by %d types):\n", n, nTypes);
    TraceMatrix(f, n, nTypes, s0.x.C());
    std::fprintf(f, kSLine);
    TraceMatrix(f, nOTU, nOTU, S);
    std::fprintf(f, "\n\nRao entropy vector R (%d communities) computed after S:\n", n);
    for (int i = 0; i < n; ++i) Rrow[i] = s0.R[i][0];
    TraceRow(f, n, Rrow.get());
    std::fprintf(f, "\nProcrustes congruence observed traceW(XE):\t%s\n", Text(stats.observed(kXE)).c());
    std::fprintf(f, "\nProcrustes congruence observed traceW(TE):\t%s\n", Text(stats.observed(kTE)).c());
    std::fprintf(f, "\nProcrustes congruence observed traceW(XE.T):\t%s\n", Text(stats.observed(kXE_T)).c());
    std::fprintf(f, "\nProcrustes congruence observed traceW(RE):\t%s\n", Text(stats.observed(kRE)).c());
    std::fprintf(f, "\nProcrustes congruence observed traceW(XE.TR):\t%s\n", Text(stats.observed(kXE_TR)).c());
  }
  RunPermutations(
      nIter, list, stats, states, trace,
      [&](State& w, const int* p, double* values) {
        // T and X are permuted by the same p as the entropies in statistics.
        w.t.Permuted(p);
        w.x.Permuted(p);
        statistics(w, values, [&](int i) { return w.rao->Index(W[i], p); });
      },
      [&](int k, State& w, const int* p) {
        if (!trace) return;
        TracePermutedTraits(f, k, nOTU, n, nTraits, w.t.Mrnd(), p, w.t.C());
        std::fprintf(f, "Permuted belonging matrix (Urnd):\n");
        TraceMatrix(f, nOTU, nTypes, w.x.Mrnd());
        std::fprintf(f, kXrndLine, n, nTypes);
        TraceMatrix(f, n, nTypes, w.x.C());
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
      },
      pool);
  // Probabilities are written in this test's output order, kTE first.
  for (int s = 0; s < 5; ++s) *outs[s] = stats.Probability(s, nIter);
  return true;
}
