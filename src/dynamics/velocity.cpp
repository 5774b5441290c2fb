/*
 * Computes velocities of community change from a resemblance matrix and a time variable, then
 * correlates those velocities with diversity, total complexity and structural complexity.
 * IFVelocity writes the velocity side file. IFComplexityVelocity reads that file and the
 * complexity side file, gathers its settings from the console, calls CorrelateVelocity, and writes
 * the report and, when a window is used, the correlation side file. CorrelateVelocity computes
 * each correlation twice: in float for the report, and in double as the observed value of the
 * permutation test. The anonymous-namespace helpers give both paths the same standardising and
 * dot-product steps.
 */
#include "dynamics/velocity.hpp"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/rounding.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "numeric/random.hpp"

namespace {

// Centres m values on their mean (double) and scales them to unit length
// (squares in R, summed in double), as Correlation2Vec prepares each side
// when R is float; false when the values are all equal.
template <class R>
bool Standardize(int m, const float* src, R* dst) {
  // Both instantiations sum and take the mean in double. Only the stored centred values and their
  // squares are rounded to R.
  double s = 0;
  bool constant = true;
  for (int k = 0; k < m; ++k) {
    s += src[k];
    // Any value that differs from the first clears constant. With m of 1 it stays true, so a
    // single value never counts as standardisable.
    if (src[k] != src[0]) constant = false;
  }
  const double mean = s / m;
  for (int k = 0; k < m; ++k) dst[k] = static_cast<R>(src[k] - mean);
  double ss = 0;
  for (int k = 0; k < m; ++k) {
    // Each square is rounded to R before it is added to the double sum, so the float instantiation
    // rounds every square to float first.
    const R sq = dst[k] * dst[k];
    ss += sq;
  }
  // A zero sum of squares divides by 1 instead, so the centred zeros stay zeros. For example, src
  // {2,2,2} gives dst {0,0,0} and returns false.
  const double d = ss > 0 ? std::sqrt(ss) : 1.0;
  for (int k = 0; k < m; ++k) dst[k] = static_cast<R>(dst[k] / d);
  return !constant;
}

// |random| >= |observed|, equality within one unit in the last place of
// float. The test's correlations are computed in double, so that orders
// whose correlations tie in real arithmetic fall within that unit (float
// correlations of real ties can lie several units apart).
bool AtLeastAsLarge(double random, double observed) { return IsLargerThanOrEqual(random, observed, 1, true); }

// On two standardised vectors this is their correlation. Each product and the running sum are kept
// in R, so the float instantiation rounds at every step.
template <class R>
R Dot(int m, const R* a, const R* b) {
  R s = 0;
  for (int k = 0; k < m; ++k) {
    const R prod = a[k] * b[k];
    s += prod;
  }
  return s;
}

// Correlation2Vec over the pairs whose velocity is present (in float as it,
// or in double); cx, cy, bx, by: work space of m values each.
template <class R>
R PresentPairCorrelation(int m, const float* v, const float* h, float* cx, float* cy, R* bx, R* by, bool* defined) {
  // Copies only the pairs whose velocity is present into cx and cy, keeping their order; c counts
  // them.
  int c = 0;
  for (int k = 0; k < m; ++k)
    if (!VelocityMissing(v[k])) {
      cx[c] = v[k];
      cy[c] = h[k];
      ++c;
    }
  // With no present velocity, for example every value FLT_MAX, the result is 0 and undefined.
  if (c <= 0) {
    *defined = false;
    return 0;
  }
  // Both sides are standardised even if one is constant. A constant side centres to zeros, so the
  // dot product below comes out 0.
  const bool a = Standardize(c, cx, bx);
  const bool b = Standardize(c, cy, by);
  *defined = c >= 2 && a && b;
  return Dot(c, bx, by);
}

}  // namespace

// Fewer than two units give an empty vector. The step is taken in float. For example, t {0,2,2}
// with d[0][1]=4 and d[1][2]=3 gives v {2, FLT_MAX}.
std::vector<double> Velocities(int n, const float* t, double** d) {
  std::vector<double> v(n > 1 ? n - 1 : 0);
  for (int i = 0; i + 1 < n; ++i) {
    const float dt = std::fabs(t[i + 1] - t[i]);
    v[i] = dt > 0 ? d[i][i + 1] / dt : FLT_MAX;
  }
  return v;
}

VelocityCorrelations CorrelateVelocity(const VelocityCorrelationInput& in) {
  VelocityCorrelations out;
  const int n = in.n;
  // Fewer than two units give no velocity, so out keeps its zeros, its false flags and its empty
  // vectors.
  if (n < 2) return out;
  const int nv = n - 1;
  // kBehind shifts every series read by o=1, pairing velocity i with unit i+1. kAverage keeps o=0
  // and uses the averaged copies.
  const int o = in.alignment == VelocityAlignment::kBehind ? 1 : 0;
  // A window outside 3..n-1 becomes 0, and only whole-series values are computed. m counts window
  // positions: n=10 and w=4 give m=6 windows starting at velocities 0..5, the last one ending at
  // velocity 8.
  const int w = in.window >= 3 && in.window <= n - 1 ? in.window : 0;
  const int m = w > 0 ? n - w : 0;

  std::vector<float> series[3];
  for (int s = 0; s < 3; ++s) {
    // The series are copied so that averaging never changes the caller's arrays.
    series[s].assign(in.series[s], in.series[s] + n);
    // The averaging runs forward, so each entry reads its successor before that successor is
    // overwritten. The last unit is left as it is and is never read, because with o=0 the series
    // are read only up to index n-2.
    if (in.alignment == VelocityAlignment::kAverage)
      for (int i = 0; i + 1 < n; ++i) series[s][i] = (series[s][i] + series[s][i + 1]) * 0.5f;
  }
  // Work space of nv values fits both the whole series and any window.
  std::vector<float> cx(nv), cy(nv), bx(nv), by(nv);
  std::vector<double> dx(nv), dy(nv);
  // A single missing velocity sends every permutation through the slower path, which re-selects
  // the present pairs each time.
  bool anyMissing = false;
  for (int i = 0; i < nv; ++i)
    if (VelocityMissing(in.velocity[i])) anyMissing = true;

  // The reported correlations are Correlation2Vec's (float); the test
  // compares their double counterparts.
  double rWhole[3];
  std::vector<double> rWin[3];
  for (int s = 0; s < 3; ++s) {
    bool defined;
    // The float correlation is the value reported.
    out.whole[s] = PresentPairCorrelation(nv, in.velocity, series[s].data() + o, cx.data(), cy.data(), bx.data(),
                                          by.data(), &defined);
    out.wholeDefined[s] = defined;
    // The double correlation serves only as the test's observed value. The float call's defined
    // flag was stored above before this call overwrites it.
    rWhole[s] = PresentPairCorrelation(nv, in.velocity, series[s].data() + o, cx.data(), cy.data(), dx.data(),
                                       dy.data(), &defined);
    rWin[s].resize(m);
    out.windows[s].resize(m);
    out.windowDefined[s].resize(m);
    for (int k = 0; k < m; ++k) {
      // Window k covers velocities k..k+w-1 and series units k+o..k+o+w-1.
      out.windows[s][k] = PresentPairCorrelation(w, in.velocity + k, series[s].data() + k + o, cx.data(), cy.data(),
                                                 bx.data(), by.data(), &defined);
      out.windowDefined[s][k] = defined;
      rWin[s][k] = PresentPairCorrelation(w, in.velocity + k, series[s].data() + k + o, cx.data(), cy.data(),
                                          dx.data(), dy.data(), &defined);
    }
  }
  // The mean time of each window uses the same unit offset as the series.
  out.meanTime.resize(m);
  for (int k = 0; k < m; ++k) {
    float sum = 0;
    // Each time is divided by w before it is summed in float. For example, w=3 and times 1, 2, 3
    // give 2.
    for (int j = 0; j < w; ++j) sum += in.time[k + o + j] / static_cast<float>(w);
    out.meanTime[k] = sum;
  }
  // Without a test, the window probabilities are m zeros and wholeP stays 0.
  if (in.permutations < 1) {
    for (int s = 0; s < 3; ++s) out.windowP[s].assign(m, 0);
    return out;
  }

  // Counters start at 1: the observed order is one of the N.
  std::int64_t countWhole[3] = {1, 1, 1};
  std::vector<std::int64_t> countWin[3];
  for (int s = 0; s < 3; ++s) countWin[s].assign(m, 1);
  // RndList's entries are used as 1-based here: vp[i] takes velocity list[i]-1.
  std::vector<int> list(nv);
  std::vector<float> vp(nv);
  // Without missing velocities the fixed sides are standardised once.
  std::vector<double> fixedWhole[3], fixedWin[3];
  // With every velocity present, the series side is the same in every permutation. It is
  // standardised once here, and each permutation then only standardises the shuffled velocities
  // and takes dot products.
  if (!anyMissing)
    for (int s = 0; s < 3; ++s) {
      fixedWhole[s].resize(nv);
      Standardize(nv, series[s].data() + o, fixedWhole[s].data());
      // fixedWin holds m blocks of w values; the block for window k starts at k*w.
      fixedWin[s].resize(static_cast<std::size_t>(m) * w);
      for (int k = 0; k < m; ++k) Standardize(w, series[s].data() + k + o, fixedWin[s].data() + std::size_t(k) * w);
    }
  char progress[96];
  bool defined;
  // The loop runs N-1 times. The observed order is the remaining one of the N, already counted by
  // the initial 1s.
  for (long long it = 1; it < in.permutations; ++it) {
    std::snprintf(progress, sizeof progress, "Randomization iteration: %lld %lld", in.permutations, it);
    HandleEventInfoWhere2(progress);
    RndList(nv, list.data());
    for (int i = 0; i < nv; ++i) vp[i] = in.velocity[list[i] - 1];
    for (int k = 0; k < m; ++k) {
      if (!anyMissing) {
        // The shuffled window is standardised once into dx and reused for all three series.
        Standardize(w, vp.data() + k, dx.data());
        for (int s = 0; s < 3; ++s) {
          const double r = Dot(w, dx.data(), fixedWin[s].data() + std::size_t(k) * w);
          if (AtLeastAsLarge(r, rWin[s][k])) ++countWin[s][k];
        }
      } else {
        // A shuffle moves the missing velocities, so the present pairs, and with them both
        // standardised sides, must be rebuilt for every series.
        for (int s = 0; s < 3; ++s) {
          const double r = PresentPairCorrelation(w, vp.data() + k, series[s].data() + k + o, cx.data(),
                                                  cy.data(), dx.data(), dy.data(), &defined);
          if (AtLeastAsLarge(r, rWin[s][k])) ++countWin[s][k];
        }
      }
    }
    if (!anyMissing) {
      // The whole shuffled series is standardised once and correlated with each pre-standardised
      // series.
      Standardize(nv, vp.data(), dx.data());
      for (int s = 0; s < 3; ++s)
        if (AtLeastAsLarge(Dot(nv, dx.data(), fixedWhole[s].data()), rWhole[s])) ++countWhole[s];
    } else {
      for (int s = 0; s < 3; ++s) {
        const double r = PresentPairCorrelation(nv, vp.data(), series[s].data() + o, cx.data(), cy.data(),
                                                dx.data(), dy.data(), &defined);
        if (AtLeastAsLarge(r, rWhole[s])) ++countWhole[s];
      }
    }
  }
  // Each probability is count over N. For example, N=100 with 4 shuffled orders reaching the
  // observed value gives (1+4)/100 = 0.05.
  const double N = static_cast<double>(in.permutations);
  for (int s = 0; s < 3; ++s) {
    out.wholeP[s] = static_cast<double>(countWhole[s]) / N;
    out.windowP[s].resize(m);
    for (int k = 0; k < m; ++k) out.windowP[s][k] = static_cast<double>(countWin[s][k]) / N;
  }
  return out;
}


// Order of work: settings, time variable, resemblance matrix, velocities; then the report and the
// side file, committed together in one call.
void IFVelocity(const DynamicsSession& session) {
  if (session.menu) session.menu("VELOCITY OF COMMUNITY CHANGE SETTINGS");
  int selector = 1;
  // selector starts at 1 and is updated through the pointer by the settings dialog; it picks the
  // resemblance that is loaded.
  SettingsVegOrdination(&selector, session.resemblance);
  const int level = SettingWhichLevel(nullptr, session.nch, OptionCode(session.pooling), session.isHierarchical);
  const std::string report = session.File(kPrindaSuffix);
  // Returns before any file is read or written when the session has no time variable.
  if (RefuseWithoutTimeVariable(session)) return;
  DynamicsOutcome outcome;
  outcome.reseTypeOrd = selector;
  outcome.whichEnv = AskTimeVariable(session, "\nThe following environmental variables are available: ",
                                     "\nEnter variable (label) to be taken as time scale for velocity computation: ");
  const int n = session.ncsm, digits = session.sDigits;
  std::vector<float> t(n);
  for (int i = 0; i < n; ++i) t[i] = session.env[i][outcome.whichEnv];
  OwnedMatrix<double> d;
  if (session.loadResemblance) d = session.loadResemblance(selector, level);
  // A matrix smaller than n by n, including no matrix when no loader is set, raises the
  // end-of-file recovery. With n below 2 no velocity needs the matrix.
  if (n >= 2 && (d.rows() < n || d.cols() < n)) RaiseRecovery(kRecoverEndOfFile);
  const std::vector<double> v = Velocities(n, t.data(), d.get());

  SafeFileWriter reportFile = OpenReportAppend(session, report);
  std::FILE* fp = reportFile.fp();
  std::fputs("\n", fp);
  WriteReportBanner(fp, "VELOCITY OF COMMUNITY CHANGE");
  std::fputs("Time scale:\n", fp);
  PrintVectorTab(fp, n, t.data(), digits, nullptr);
  std::fputs("\nVelocity:\n", fp);
  PrintVectorTab(fp, static_cast<int>(v.size()), v.data(), digits, nullptr);

  // The side file's first line holds the n-1 velocities and its second line the n times,
  // tab-separated. IFComplexityVelocity reads them back in that order.
  SafeFileWriter side(session.Path(kVelocitySuffix));
  // FLT_MAX is written as it is; VelocityMissing recognises it when the file is read back.
  for (double x : v) side.Printf("%.*g\t", digits, x);
  side.Printf("\n");
  for (float x : t) side.Printf("%.*g\t", digits, x);
  side.Printf("\n");
  CommitAll({&side, &reportFile});
  // The outcome passed to commit records that the velocity side file now exists.
  outcome.hasVelocity = 1;
  if (session.commit) session.commit(outcome);
  ShowResultsAppended(session, report);
}

void IFComplexityVelocity(const DynamicsSession& session) {
  const int n = session.ncsm, digits = session.sDigits;
  std::vector<float> V(n > 1 ? n - 1 : 0), T(n), H(n), L(n), S(n);
  {
    // Reads n-1 velocities and then n times, the layout IFVelocity writes.
    InputStream s = OpenSideFile(session, session.File(kVelocitySuffix));
    std::vector<double> read(V.size());
    ReadSideValues(s, static_cast<int>(read.size()), read.data());
    for (std::size_t i = 0; i < read.size(); ++i)
      V[i] = VelocityMissing(read[i]) ? FLT_MAX : static_cast<float>(read[i]);
    ReadSideValues(s, n, T.data());
  }
  {
    // The complexity side file supplies H, L and S, n values each, in that order; they become
    // series 0, 1 and 2.
    InputStream s = OpenSideFile(session, session.File(kComplexitySuffix));
    ReadSideValues(s, n, H.data());
    ReadSideValues(s, n, L.data());
    ReadSideValues(s, n, S.data());
  }
  std::fputs("\nAre time steps constant? y/n ", out);
  const bool constant = ReadCharIn("y n") == 'y';
  if (session.menu) session.menu("SETTINGS CORRELATION OF DIVERSITY OR COMPLEXITY VS. VELOCITY OF COMMUNITY CHANGE");
  std::fputs("\nCompute correlation considering:\n", out);
  std::fputs("   1  velocity ahead (diversity or complexity at time i vs. velocity from time i to i+1)\n", out);
  std::fputs("   2  velocity behind (diversity or complexity at time i+1 vs. velocity from time i to i+1)\n", out);
  std::fputs("   3  average diversity or complexity between time i and i+1 vs. velocity from time i to i+1)\n", out);
  // Options 1-3 are cast directly to VelocityAlignment below, whose values match them.
  const int option = AskOptionNumber("1 2 3");
  std::fputs("\nGenerate probabilities by randomization testing? y/n ", out);
  const bool test = ReadCharIn("y n") == 'y';
  long long N = 0;
  if (test) {
    std::fputs("Specify number of random permutations: ", out);
    N = ReadIntIn("%d\n", "-", 1, 2147483647);
  }
  int w = 0;
  // Windows are offered only for constant time steps and at least four units, because w must lie
  // in 3..n-1. Otherwise w stays 0 and only whole-series values are reported.
  if (constant && n >= 4) {
    std::fputs("Time steps are equal.\n", out);
    std::fputs("Specify sliding window size (in time equal steps) for correlation computations: ", out);
    w = ReadIntIn("%d\n", "-", 3, n - 1);
  }
  DynamicsOutcome outcome;
  if (test) {
    long seed = session.rseed;
    // With seedOpt 1 the seed comes from the clock and is stored in outcome.rseed; otherwise the
    // session's seed is used.
    if (session.seedOpt == 1) {
      seed = static_cast<long>(std::time(nullptr));
      outcome.rseed = seed;
    }
    // The generator must be seeded before CorrelateVelocity draws its permutations with RndList.
    InitRndNumberGenerator(static_cast<unsigned long>(seed));
  }
  VelocityCorrelationInput input;
  input.n = n;
  input.velocity = V.data();
  input.time = T.data();
  input.series[0] = H.data();
  input.series[1] = L.data();
  input.series[2] = S.data();
  input.alignment = static_cast<VelocityAlignment>(option);
  input.window = w;
  input.permutations = N;
  const VelocityCorrelations r = CorrelateVelocity(input);
  const int m = static_cast<int>(r.meanTime.size());
  // An undefined correlation becomes NaN, which the NA printers show as "NA".
  auto na = [](bool defined, double v) { return defined ? v : std::nan(""); };

  const std::string report = session.File(kPrindaSuffix);
  SafeFileWriter file = OpenReportAppend(session, report);
  std::FILE* fp = file.fp();
  std::fputs("\n", fp);
  WriteReportBanner(fp, "CORRELATION OF DIVERSITY OR COMPLEXITY VS. VELOCITY OF COMMUNITY CHANGE");
  static const char* const kAlignment[] = {
      "Correlation computed with velocity ahead, i.e., diversity or complexity at time i vs. velocity from time i to "
      "i+1\n",
      "Correlation computed with velocity behind, i.e., diversity or complexity at time i+1 vs. velocity from time i "
      "to i+1\n",
      "Correlation computed with average diversity (or complexity) between time i and i+1 vs. velocity from time i "
      "to i+1\n"};
  std::fputs(kAlignment[option - 1], fp);
  static const char* const kRows[] = {"Velocity vs. Diversity:\t", "Velocity vs. Total Complexity:\t",
                                      "Velocity vs. Structural Complexity:\t"};
  // The first row gets a leading blank line; the other rows use kRows as they are.
  for (int s = 0; s < 3; ++s) PrintValueOrNA(fp, s == 0 ? "\nVelocity vs. Diversity:\t" : kRows[s],
                                             na(r.wholeDefined[s], r.whole[s]), "\n");
  std::vector<double> row(m);
  // Prints the mean-time row and then one row per series. It is shared by the correlation block
  // and the probability block, and reuses row as its buffer.
  auto windowRows = [&](const std::vector<double>* values) {
    std::fputs("Average time scale (for diversity or complexity) within sliding window:\t", fp);
    PrintVectorTab(fp, m, r.meanTime.data(), digits, nullptr);
    for (int s = 0; s < 3; ++s) {
      // An undefined window correlation also prints its probability as NA.
      for (int k = 0; k < m; ++k) row[k] = na(r.windowDefined[s][k], values[s][k]);
      std::fputs(kRows[s], fp);
      PrintVectorTabNA(fp, m, row.data(), digits);
    }
  };
  if (w > 0) {
    std::fprintf(fp, "\nUsing a sliding window size of %d time units (series with equal time steps)\n", w);
    windowRows(r.windows);
  }
  if (test) {
    std::fputs("\n\nPROBABILITIES P(roRND>=ro) GENERATED BY RANDOMIZATION UNDER NULL HYPOTHESIS OF UNDIRECTED TIME "
               "SERIES\n",
               fp);
    std::fprintf(fp, "Number of random permutations: \t%lld\n", N);
    for (int s = 0; s < 3; ++s) PrintValueOrNA(fp, s == 0 ? "\nVelocity vs. Diversity:\t" : kRows[s],
                                               na(r.wholeDefined[s], r.wholeP[s]), "\n");
    if (w > 0) {
      std::fprintf(fp,
                   "\nProbabilities P(roRND>=ro) of correlations computed using a sliding window size of %d time "
                   "units (series with equal time steps)\n",
                   w);
      windowRows(r.windowP);
    }
  }
  std::optional<SafeFileWriter> sideFile;
  if (w > 0) {
    // Layout: w, option, the mean times, the three correlation lines, then the three probability
    // lines. Without a test the probability lines are the zeros set in CorrelateVelocity.
    SafeFileWriter& side = sideFile.emplace(session.Path(kRoVelComplexSuffix));
    side.Printf("%d\n", w);
    side.Printf("%d\n", option);
    auto line = [&](const std::vector<double>& values) {
      for (int k = 0; k < m; ++k) side.Printf("%.*g\t", digits, values[k]);
      side.Printf("\n");
    };
    line(r.meanTime);
    for (int s = 0; s < 3; ++s) line(r.windows[s]);
    for (int s = 0; s < 3; ++s) line(r.windowP[s]);
  }
  // A null entry stands for the side file when no window was used.
  CommitAll({sideFile ? &*sideFile : nullptr, &file});
  outcome.hasRoVelComplex = w > 0 ? 1 : 0;
  // Probability side data is recorded only when both a window and a test were run.
  outcome.hasRoVelComplexPROB = w > 0 && test ? 1 : 0;
  if (session.commit) session.commit(outcome);
  ShowResultsAppended(session, report);
}
