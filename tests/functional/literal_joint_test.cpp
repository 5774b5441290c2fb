/*
 * Runs the joint permutation test by building every permuted matrix in full and computing each
 * statistic with the library routines. Literal holds the dimensions, the scratch matrices and the
 * statistic array v. Traits, Composition and Similarities must run in that order: Composition
 * reads T and DT, and Similarities reads T, X, DT and DX. LiteralJointTest does one observed pass
 * and groups the OTUs by their pattern of missing traits. It then runs nIter - 1 permuted passes,
 * counting for each statistic how often it reaches the observed value, and writes ro, roPhyl, prob
 * and probPhyl.
 */
#include "literal_joint_test.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/rounding.hpp"
#include "functional/community_traits.hpp"
#include "functional/joint_permutation.hpp"
#include "groups/randomization_support.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/random.hpp"
#include "numeric/centring.hpp"
#include "resemblance/dispatcher.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/partial_matrix_correlation.hpp"
#include "resemblance/rao.hpp"
#include "resemblance/rv_procrustes.hpp"

namespace {

using Input = PermTest_FunctionalPhyl_Correl_Input;

// True when both triangles vary over the pairs present on both sides.
bool BothVary(int n, double** a, double** b) {
  // Takes the means over the pairs present in both triangles, then sums the squared deviations.
  // For example, a = {1, 1} and b = {2, 3} give va = 0, so the result is false.
  double sa = 0, sb = 0;
  int m = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (!IsMissing(a[i][j]) && !IsMissing(b[i][j])) {
        sa += a[i][j];
        sb += b[i][j];
        ++m;
      }
  // No shared pair would make sa / m divide by zero.
  if (m == 0) return false;
  double va = 0, vb = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (!IsMissing(a[i][j]) && !IsMissing(b[i][j])) {
        va += (a[i][j] - sa / m) * (a[i][j] - sa / m);
        vb += (b[i][j] - sb / m) * (b[i][j] - sb / m);
      }
  return va > 0 && vb > 0;
}

// While observing is true, Corr applies BothVary and kJBF is computed from the observed matrices;
// LiteralJointTest clears it before permuting.
struct Literal {
  Input& in;
  int c, n, t, g, x, e, f, measure;
  bool phyl, observing = true;
  double v[kJointStatistics];

  CommunityWeightedMeans means;
  OwnedMatrix<double> T, X, P, DT, DX, DP, DR, DRf, Urnd, Qrnd, Srnd, SfRnd, Rm, Rfm;
  OwnedMatrix<float> Brnd, phylRnd, Bn;
  std::vector<int> list;

  // x and f are zero without a phylogeny, so P, Qrnd and phylRnd have no columns. Every matrix is
  // sized once and reused by each iteration. Bn, the column-normalized B, feeds only BF, and v
  // starts as NaN so that an uncomputed statistic stays NaN.
  explicit Literal(Input& r)
      : in(r),
        c(r.nComm),
        n(r.nOTU),
        t(r.nTraits),
        g(r.nTypes),
        x(r.phylogeny ? r.nTaxa : 0),
        e(r.nEnv),
        f(r.phylogeny ? r.nPhylVar : 0),
        measure(r.corrMeasure),
        phyl(r.phylogeny),
        means(r.nComm, r.nOTU, r.W) {
    T = OwnedMatrix<double>(c, t);
    X = OwnedMatrix<double>(c, g);
    P = OwnedMatrix<double>(c, x);
    DT = OwnedMatrix<double>(c, c);
    DX = OwnedMatrix<double>(c, c);
    DP = OwnedMatrix<double>(c, c);
    DR = OwnedMatrix<double>(c, c);
    DRf = OwnedMatrix<double>(c, c);
    Rm = OwnedMatrix<double>(c, 1);
    Rfm = OwnedMatrix<double>(c, 1);
    Brnd = OwnedMatrix<float>(n, t);
    Urnd = OwnedMatrix<double>(n, g);
    Qrnd = OwnedMatrix<double>(n, x);
    Srnd = OwnedMatrix<double>(n, n);
    SfRnd = OwnedMatrix<double>(n, n);
    phylRnd = OwnedMatrix<float>(n, f);
    Bn = OwnedMatrix<float>(n, t);
    NormalizeColsMV(n, t, in.B, Bn.get());
    for (double& s : v) s = kNaN;
  }

  double Corr(double** a, double** b, bool group) {
    // With c = 2 there is a single pair, 0 and 1, so TwoCommunityAgreement on that pair replaces
    // the correlation.
    if (group && c < 3) return TwoCommunityAgreement(a[0][1], b[0][1], MissingPairRule::kNotComputable);
    const double r = MatrixCorr(c, a, b);
    // Only in the observed pass does a triangle without variance give NaN. In permuted passes the
    // raw r is kept, and a statistic whose observed value is NaN is never counted.
    return observing && !BothVary(c, a, b) ? kNaN : r;
  }
  double Coef(int p, int q, double** A, double** B) {
    // This is reached only when measure is not 1: measure 2 selects Procrustes and any other value
    // selects RV.
    return measure == 2 ? ProcrustesCoeff(c, p, q, A, B) : RVcoeff(c, p, q, A, B);
  }

  void Traits(float** B) {
    // The selected traits are averaged per community into T, and T's columns are then normalized
    // in place.
    means.Compute(t, B, in.traitSelection, T.get());
    NormalizeCols(c, t, T.get(), T.get());
    if (measure == 1) {
      ResemblanceLib(c, t, T.get(), DT.get(), 1, 3, 0, nullptr, 0, 0, 0, false);
      v[kJTE] = Corr(in.DE, DT.get(), true);
      v[kJTY] = Corr(in.DY, DT.get(), true);
      v[kJTZ] = Corr(in.DZ, DT.get(), true);
    } else {
      v[kJTE] = Coef(t, e, T.get(), in.E);
      v[kJTY] = Coef(t, n, T.get(), in.Y);
      v[kJTZ] = Coef(t, n, T.get(), in.Z);
    }
  }

  void Composition(double** U, double** Q) {
    // X = W·U and, with a phylogeny, P = W·Q.
    MatrixProdMV(c, n, n, g, in.W, U, X.get());
    if (phyl) MatrixProdMV(c, n, n, x, in.W, Q, P.get());
    const int code = TranslateReseOpt_VELDRA_TARVIX(in.reseOpt);
    int* sel = in.traitSelection;
    if (measure == 1) {
      ResemblanceLib(c, g, X.get(), DX.get(), 1, code, 0, nullptr, 0, 0, 0, false);
      v[kJXE] = Corr(in.DE, DX.get(), true);
      // DT comes from the latest Traits call, so a permuted pass must call Traits first.
      v[kJXT] = Corr(DX.get(), DT.get(), true);
      v[kJXY] = Corr(DX.get(), in.DY, true);
      v[kJXZ] = Corr(DX.get(), in.DZ, true);
      JointCompositionPartials(v);
      if (!phyl) return;
      if (observing) {
        // Under Mantel, kJBF is the correlation of Sb with Sf, with its sign flipped when Sf holds
        // dissimilarities. Sb is copied to doubles because BothVary takes double rows.
        const double r = MatrixCorr(n, in.Sb, in.Sf);
        v[kJBF] = in.SfIsDissimilarity ? -r : r;
        OwnedMatrix<double> sb(n, n);
        for (int a = 0; a < n; ++a)
          for (int b = 0; b < n; ++b) sb[a][b] = in.Sb[a][b];
        if (!BothVary(n, sb.get(), in.Sf)) v[kJBF] = kNaN;
      }
      ResemblanceLib(c, x, P.get(), DP.get(), 1, code, 0, nullptr, 0, 0, 0, false);
      v[kJPE] = Corr(in.DE, DP.get(), true);
      v[kJPT] = Corr(DP.get(), DT.get(), true);
      v[kJPX] = Corr(DP.get(), DX.get(), true);
      JointPhylogenyPartials(v);
      return;
    }
    // Under RV or Procrustes, the coefficients and partials work on the community matrices
    // themselves, partialling out T (with the trait selection), P, or both.
    const double of = in.overfitFactor;
    double** Tm = T.get();
    double** Xm = X.get();
    double** Pm = P.get();
    v[kJXE] = Coef(g, e, Xm, in.E);
    v[kJXT] = Coef(g, t, Xm, Tm);
    v[kJXY] = Coef(g, n, Xm, in.Y);
    v[kJXZ] = Coef(g, n, Xm, in.Z);
    v[kJXE_T] = PartialMatrixCorrelation(c, g, e, Xm, in.E, measure, of, 1, t, sel, Tm);
    v[kJXY_T] = PartialMatrixCorrelation(c, g, n, Xm, in.Y, measure, of, 1, t, sel, Tm);
    v[kJXZ_T] = PartialMatrixCorrelation(c, g, n, Xm, in.Z, measure, of, 1, t, sel, Tm);
    if (!phyl) return;
    // Only the observed kJBF is set here; the permuted one is set in the main loop.
    if (observing) v[kJBF] = BF(in.phylVar);
    int* none = nullptr;
    v[kJPE] = Coef(e, x, in.E, Pm);
    v[kJPT] = Coef(t, x, Tm, Pm);
    v[kJPX] = Coef(g, x, Xm, Pm);
    v[kJPX_T] = PartialMatrixCorrelation(c, x, g, Pm, Xm, measure, of, 1, t, sel, Tm);
    v[kJPE_T] = PartialMatrixCorrelation(c, x, e, Pm, in.E, measure, of, 1, t, sel, Tm);
    v[kJPE_X] = PartialMatrixCorrelation(c, x, e, Pm, in.E, measure, of, 1, g, none, Xm);
    v[kJTE_P] = PartialMatrixCorrelation(c, t, e, Tm, in.E, measure, of, 1, x, none, Pm);
    v[kJXE_P] = PartialMatrixCorrelation(c, g, e, Xm, in.E, measure, of, 1, x, none, Pm);
    v[kJXE_TP] = PartialMatrixCorrelation(c, g, e, Xm, in.E, measure, of, 2, t, sel, Tm, x, none, Pm);
  }

  double BF(float** phylVar) {
    const double r = measure == 2 ? ProcrustesCoeff(n, t, f, Bn.get(), phylVar) : RVcoeff(n, t, f, Bn.get(), phylVar);
    return r;
  }

  // When SbObserved is null, the permuted SbRandom is used. Each Rao index R becomes 1 / (1 - R),
  // so R = 0.75 gives 4. R ≥ 1, or NaN, fails !(R < 1) and makes the Rao statistics NaN.
  void Similarities(float** SbObserved, double** SbRandom, double** Sf) {
    bool raoOk = true, rafOk = true;
    double* R = Rm[0];
    double* Rf = Rfm[0];
    for (int i = 0; i < c; ++i) {
      R[i] = SbObserved ? RaoIndex(n, in.W[i], SbObserved, false, in.sqrtRaoTraits)
                        : RaoIndex(n, in.W[i], SbRandom, false, in.sqrtRaoTraits);
      if (!(R[i] < 1)) raoOk = false;
      R[i] = 1 / (1 - R[i]);
      if (phyl) {
        Rf[i] = RaoIndex(n, in.W[i], Sf, in.SfIsDissimilarity, in.sqrtRaoPhyl);
        if (!(Rf[i] < 1)) rafOk = false;
        Rf[i] = 1 / (1 - Rf[i]);
      }
    }
    // In permuted passes, an invalid index does not force NaN.
    if (!observing) raoOk = rafOk = true;
    if (measure == 1) {
      AbsValFunctionMV(c, R, DR.get());
      if (phyl) AbsValFunctionMV(c, Rf, DRf.get());
      v[kJRE] = raoOk ? Corr(in.DE, DR.get(), false) : kNaN;
      v[kJXR] = raoOk ? Corr(DX.get(), DR.get(), false) : kNaN;
      v[kJTR] = raoOk ? Corr(DT.get(), DR.get(), false) : kNaN;
      if (phyl) v[kJFE] = rafOk ? Corr(in.DE, DRf.get(), false) : kNaN;
      JointRaoPartials(v);
    } else {
      int* none = nullptr;
      v[kJRE] = raoOk ? Coef(1, e, Rm.get(), in.E) : kNaN;
      v[kJXR] = raoOk ? Coef(g, 1, X.get(), Rm.get()) : kNaN;
      v[kJTR] = raoOk ? Coef(t, 1, T.get(), Rm.get()) : kNaN;
      if (phyl) v[kJFE] = rafOk ? Coef(1, e, Rfm.get(), in.E) : kNaN;
      v[kJXE_TR] = raoOk ? PartialMatrixCorrelation(c, g, e, X.get(), in.E, measure, in.overfitFactor, 2, t,
                                                    in.traitSelection, T.get(), 1, none, Rm.get())
                         : kNaN;
    }
  }
};

}  // namespace

void LiteralJointTest(PermTest_FunctionalPhyl_Correl_Input* inp) {
  Input& in = *inp;
  Literal L(in);
  const int n = L.n, c = L.c;

  // Observed pass.
  L.Traits(in.B);
  L.Composition(in.U, in.Q);
  L.Similarities(in.Sb, nullptr, in.Sf);
  double observed[kJointStatistics];
  for (int s = 0; s < kJointStatistics; ++s) {
    double value = L.v[s];
    // The statistics from kJBF to kJPE_X need a phylogeny, so they are NaN without one, as is
    // every statistic when there are fewer than 2 communities.
    if (c < 2 || !std::isfinite(value)) value = kNaN;
    if (!L.phyl && s >= kJBF && s <= kJPE_X) value = kNaN;
    observed[s] = value;
  }
  double counter[kJointCounted];
  // Each counter starts at 1 because the observed arrangement counts itself. NaN marks a statistic
  // that is never counted, so its probability stays NaN.
  for (int s = 0; s < kJointCounted; ++s) counter[s] = std::isnan(observed[s]) ? kNaN : 1;

  // The list.
  std::vector<int>& list = L.list;
  // The list holds 1-based OTU numbers. Under the weighted null model it has one entry for each
  // positive cell of W. Fewer occurrences than OTUs pad it to n with 1s and leave length < n, so
  // nothing is permuted; for example, n = 5 with 3 occurrences.
  int length = n;
  if (in.weightedNullModel) {
    for (int i = 0; i < c; ++i)
      for (int k = 0; k < n; ++k)
        if (in.W[i][k] > 0) list.push_back(k + 1);
    length = static_cast<int>(list.size());
    if (length < n) list.resize(n, 1);
  } else {
    for (int k = 0; k < n; ++k) list.push_back(k + 1);
  }
  const bool permuting = c >= 2 && in.nIter >= 1 && length >= n;
  // The OTUs move within the groups of the same -999 cells of B (nested in
  // the user's groups, except with the occurrence-weighted list), each group
  // named by its user's label and its first OTU; with one pattern, as without.
  const bool nested = in.restrictPermutation == 1 && !in.weightedNullModel;
  std::vector<int> group(static_cast<std::size_t>(n));
  bool patterns = false;
  // group[k] is the first OTU with the same missing cells over all traits, offset by nesting * n
  // when nested. For example, with n = 4, OTU 2 sharing OTU 0's pattern and nesting[2] = 1,
  // group[2] = 4. patterns becomes true once a later OTU starts a new pattern.
  for (int k = 0; k < n; ++k) {
    int first = k;
    for (int m = 0; m < k && first == k; ++m) {
      bool same = true;
      for (int j = 0; j < in.nTraits && same; ++j) same = IsMissing(in.B[k][j]) == IsMissing(in.B[m][j]);
      if (same) first = m;
    }
    patterns = patterns || (first == k && k > 0);
    group[k] = (nested ? in.nesting[k] * n : 0) + first;
  }
  // The occurrence-weighted list within the groups: each group's
  // occurrences, reshuffled in place, go to its OTUs with an occurrence.
  std::vector<std::vector<int>> pools, takers;
  // Here nested is false, so group[k] == k marks each pattern's first OTU. pools gets that group's
  // occurrences and takers its OTUs that occur; a pool is never smaller than its takers.
  if (patterns && in.weightedNullModel) {
    std::vector<int> firsts;
    for (int k = 0; k < n; ++k)
      if (group[k] == k) firsts.push_back(k);
    for (int f : firsts) {
      pools.emplace_back();
      takers.emplace_back();
      for (int i = 0; i < c; ++i)
        for (int k = 0; k < n; ++k)
          if (group[k] == f && in.W[i][k] > 0) pools.back().push_back(k + 1);
      for (int k = 0; k < n; ++k) {
        bool occurs = false;
        for (int i = 0; i < c; ++i) occurs = occurs || in.W[i][k] > 0;
        if (group[k] == f && occurs) takers.back().push_back(k);
      }
    }
  }

  L.observing = false;
  auto count = [&](int s) {
    if (std::isnan(counter[s])) return;
    const bool partial = JointStatisticIsPartial(s);
    // Partial statistics, and every statistic under twoTailed, compare absolute values.
    if (ReachesObserved(L.v[s], observed[s], partial || in.twoTailed ? Tail::kAbsolute : Tail::kUpper, TieRule::kSingleUlp)) counter[s] += 1;
  };
  // Starting at k = 1 leaves nIter - 1 draws, which with the observed pass matches the nIter
  // divisor below.
  for (int k = 1; permuting && k < in.nIter; ++k) {
    if (patterns && in.weightedNullModel) {
      // The list is reset to the identity so that OTUs without an occurrence keep their own
      // number. Each pool is reshuffled from its previous order, and its first entries go to the
      // takers.
      for (int a = 0; a < n; ++a) list[a] = a + 1;
      for (std::size_t g = 0; g < pools.size(); ++g) {
        RndListSpecified(static_cast<int>(pools[g].size()), pools[g].data());
        for (std::size_t t = 0; t < takers[g].size(); ++t) list[takers[g][t]] = pools[g][t];
      }
    } else if (patterns && !in.weightedNullModel)
      RndListNestedNew(n, group.data(), 1, list.data());
    else if (in.weightedNullModel)
      RndListSpecified(length, list.data());
    else if (in.restrictPermutation == 1)
      RndListNestedNew(n, in.nesting, 1, list.data());
    else if (in.restrictPermutation == 0)
      RndListSpecified(n, list.data());

    // The list is 1-based, hence the - 1.
    for (int a = 0; a < n; ++a)
      for (int j = 0; j < L.t; ++j) L.Brnd[a][j] = in.B[list[a] - 1][j];
    L.Traits(L.Brnd.get());
    for (int s : {kJTE, kJTY, kJTZ}) count(s);

    for (int a = 0; a < n; ++a) {
      for (int j = 0; j < L.g; ++j) L.Urnd[a][j] = in.U[list[a] - 1][j];
      for (int j = 0; j < L.x; ++j) L.Qrnd[a][j] = in.Q[list[a] - 1][j];
    }
    L.Composition(L.Urnd.get(), L.Qrnd.get());
    for (int s : {kJXE, kJXY, kJXZ, kJXE_T, kJXY_T, kJXZ_T}) count(s);
    if (L.phyl)
      for (int s : {kJPE, kJPT, kJPX, kJPX_T, kJTE_P, kJXE_P, kJXE_TP, kJPE_T, kJPE_X}) count(s);

    // Both rows and columns follow the list, so each permuted OTU keeps its own similarities.
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        L.Srnd[a][b] = in.Sb[list[a] - 1][list[b] - 1];
        if (L.phyl) L.SfRnd[a][b] = in.Sf[list[a] - 1][list[b] - 1];
      }
    L.Similarities(nullptr, L.Srnd.get(), L.SfRnd.get());
    if (L.phyl) {
      if (L.measure == 1) {
        // Under Mantel, the observed Sb is correlated with the permuted Sf; otherwise BF uses the
        // permuted rows of phylVar.
        const double r = MatrixCorr(n, in.Sb, L.SfRnd.get());
        L.v[kJBF] = in.SfIsDissimilarity ? -r : r;
      } else {
        for (int a = 0; a < n; ++a)
          for (int j = 0; j < L.f; ++j) L.phylRnd[a][j] = in.phylVar[list[a] - 1][j];
        L.v[kJBF] = L.BF(L.phylRnd.get());
      }
    }
    for (int s : {kJRE, kJXE_TR}) count(s);
    if (L.phyl)
      for (int s : {kJFE, kJBF}) count(s);
  }

  auto probability = [&](int s) { return permuting && !std::isnan(counter[s]) ? counter[s] / in.nIter : kNaN; };
  // The first kTraitStatistics entries go to ro and prob, and the rest go to roPhyl and probPhyl.
  for (int s = 0; s < kTraitStatistics; ++s) {
    in.ro[s] = observed[s];
    in.prob[s] = probability(s);
  }
  for (int s = 0; s < kPhylStatistics; ++s) {
    in.roPhyl[s] = observed[kTraitStatistics + s];
    in.probPhyl[s] = probability(kTraitStatistics + s);
  }
}
