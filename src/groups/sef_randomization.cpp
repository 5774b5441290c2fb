/*
 * Runs the randomization test of a structure evaluation function (SEF). It first evaluates the
 * observed resemblances level by level, and for group divergence every group pair too. Under the
 * random community location model it then builds niter − 1 random data sets by relabelling
 * communities within windows of windowStep positions (RelocationDraw, Relocate) and counts each
 * one against the observed values in a SefEvaluation. RunOrdered splits every random set into
 * three steps: draw (the map, in order), evaluate (matrices and values, per worker and slot) and
 * take (counts, random-data file and distribution store, in order). The result is built
 * afterwards; the distribution, report and probability files are written from it and committed
 * together.
 */
#include "groups/sef_randomization.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <ctime>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/missing.hpp"
#include "base/parallel_permutations.hpp"
#include "base/option_text.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/rounding.hpp"
#include "base/safe_writer.hpp"
#include "numeric/random.hpp"

namespace {

// Random data sets per worker in one batch of the driver.
constexpr int kSefSlotsPerWorker = 16;

// NaN passes through unchanged, so a pair SEF that cannot be computed stays NaN and
// ReachesObserved still counts it.
double RoundSix(double x) { return std::isnan(x) ? x : Round(x, 6); }

// The map of one relabelling (n >= 1, step >= 1), drawn into storage kept
// from one data set to the next.
struct RelocationDraw {
  // map[i] is the community whose resemblances position i takes. cls holds the positions of one
  // window offset. perm receives RndList's entries, read as 1-based below.
  std::vector<int> map, cls, perm;
  explicit RelocationDraw(int n) : map(static_cast<std::size_t>(n)), perm(static_cast<std::size_t>(n)) {
    cls.reserve(static_cast<std::size_t>(n));
  }
  // Starts from the identity and permutes each offset class s, s + step, … among itself, so
  // positions only trade with positions of the same class. Example: n = 5, step = 2 gives classes
  // {0, 2, 4} and {1, 3}. With step = 1 there is one class and a full permutation. With step > n
  // the offsets from n on are skipped.
  void Draw(int n, int step) {
    for (int i = 0; i < n; ++i) map[i] = i;
    for (int s = 0; s < step && s < n; ++s) {
      cls.clear();
      for (int c = s; c < n; c += step) cls.push_back(c);
      const int m = static_cast<int>(cls.size());
      RndList(m, perm.data());
      // Example: cls = {0, 2, 4} and perm = {3, 1, 2} give map[0] = 4, map[2] = 0, map[4] = 2.
      for (int k = 0; k < m; ++k) map[cls[k]] = cls[perm[k] - 1];
    }
  }
};

// Fills only the upper triangle (i < j) of each out level; its diagonal and lower triangle are
// left as they were. Because `in` is read only in its upper triangle, each pair is taken as
// in[smaller][larger].
void Relocate(const int* map, double*** in, double*** out, int n, int levels) {
  for (int l = 0; l < levels; ++l)
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const int a = map[i], b = map[j];
        out[l][i][j] = a < b ? in[l][a][b] : in[l][b][a];
      }
}
}  // namespace

// Returns without touching `out` when n < 1 or step < 1. Each call draws into new storage, whereas
// the driver below keeps one RelocationDraw for the whole run.
void RndRelLocationSMW(double*** in, double*** out, int n, int step, int levels) {
  if (n < 1 || step < 1) return;
  RelocationDraw draw(n);
  draw.Draw(n, step);
  Relocate(draw.map.data(), in, out, n, levels);
}

// Negative level or group counts are clamped to 0, so every array sized from them is empty rather
// than invalid.
SefEvaluation::SefEvaluation(const SefContext& ctx, int n, int levels, int nGroups, double** env,
                             const int* selection)
    : ctx_(ctx), n_(n), levels_(levels > 0 ? levels : 0), nGroups_(nGroups > 0 ? nGroups : 0), env_(env),
      selection_(selection) {
  // The environment side of the correlation is prepared once only for congruence with an
  // environment, at least three communities and neither correlations nor structures set. In every
  // other case Level calls EvalStruct for each data set.
  if (ctx_.function == StructureFunction::kEnvironmentCongruence && env_ && n_ >= 3 && !ctx_.correlations &&
      !ctx_.structures)
    envSide_ = std::make_unique<MatrixCorrFixedSide>(n_, env_);
  // Observed and random values start as NaN, so a function that is never evaluated yields NaN
  // probabilities.
  observed_.assign(levels_, kNaN);
  random_.assign(levels_, kNaN);
  // Counts start at 1 because the observed data are the first of the niter data sets.
  counts_.assign(levels_, 1);
  // A full g × g block per level, although only cells with i < j are ever used.
  const std::size_t cells = static_cast<std::size_t>(levels_) * nGroups_ * nGroups_;
  obsPair_.assign(cells, 0);
  rndPair_.assign(cells, 0);
  pairCounts_.assign(cells, 1);
  // At least one element, so mark_.data() is valid even when n is 0.
  mark_.assign(n_ > 0 ? n_ : 1, 0);
}

Tail SefEvaluation::tail() const {
  // Divergence counts smaller absolute values. Congruence and redundancy use the two-sided
  // absolute comparison.
  return ctx_.function == StructureFunction::kGroupDivergence ? Tail::kAbsoluteLower : Tail::kAbsolute;
}

double SefEvaluation::Level(double*** rese, int l) {
  switch (ctx_.function) {
    // When the prepared side reports the correlation as not computable, the level's SEF becomes
    // NaN, which the counting rule treats as reaching the observed value.
    case StructureFunction::kEnvironmentCongruence:
      if (envSide_) {
        bool computable = true;
        const double r = envSide_->Corr(rese[l], &computable);
        return computable ? r : kNaN;
      }
      return EvalStruct(ctx_, n_, env_, rese[l], selection_);
    case StructureFunction::kGroupDivergence:
      return EvalStruct(ctx_, n_, nullptr, rese[l], selection_);
    case StructureFunction::kTraitRedundancy:
      // Redundancy compares each level with the one above it. Level 0 has no predecessor and is
      // fixed at 1.0.
      return l == 0 ? 1.0 : EvalStruct(ctx_, n_, rese[l - 1], rese[l], selection_);
    default:
      return kNaN;
  }
}

// Groups are 1-based in ctx_.groups, while pair cells are 0-based. mark_ is overwritten on every
// call, so two calls on one object at the same time would conflict; the driver gives each extra
// worker its own SefEvaluation.
void SefEvaluation::Pairs(double** d, int l, double* pair) {
  for (int i = 1; i <= nGroups_; ++i)
    for (int j = i + 1; j <= nGroups_; ++j) {
      for (int c = 0; c < n_; ++c) mark_[c] = ctx_.groups[c] == i || ctx_.groups[c] == j;
      // Rounded to six decimals so that the kSixDecimals tie rule in Tally compares values rounded
      // the same way.
      pair[Cell(l, i - 1, j - 1)] = RoundSix(EvalStruct(ctx_, n_, nullptr, d, mark_.data()));
    }
}

// Writes only into the caller's arrays. Pair cells are filled only for divergence with a
// partition; otherwise they keep whatever they held.
void SefEvaluation::Values(double*** rese, double* sef, double* pair) {
  for (int l = 0; l < levels_; ++l) {
    sef[l] = Level(rese, l);
    if (ctx_.function == StructureFunction::kGroupDivergence && ctx_.groups) Pairs(rese[l], l, pair);
  }
}

// Calling it again restarts the test: every count goes back to 1 and the old counts are lost.
void SefEvaluation::Observe(double*** rese) {
  Values(rese, observed_.data(), obsPair_.data());
  std::fill(counts_.begin(), counts_.end(), 1.0);
  std::fill(pairCounts_.begin(), pairCounts_.end(), 1.0);
}

void SefEvaluation::Count(double*** rese) {
  Values(rese, random_.data(), rndPair_.data());
  Tally();
}

// Takes values that Values computed, possibly on another worker's SefEvaluation. pair must hold
// pairCells() values in this object's layout.
void SefEvaluation::Count(const double* sef, const double* pair) {
  std::copy(sef, sef + levels_, random_.begin());
  std::copy(pair, pair + rndPair_.size(), rndPair_.begin());
  Tally();
}

// Levels use the single-precision tie rule on the function's tail. Pairs, for divergence only,
// count random values at most the observed one, with values rounded to six decimals.
void SefEvaluation::Tally() {
  const Tail t = tail();
  for (int l = 0; l < levels_; ++l) {
    if (ReachesObserved(random_[l], observed_[l], t, TieRule::kSingleUlp)) counts_[l] += 1;
    if (ctx_.function != StructureFunction::kGroupDivergence) continue;
    for (int i = 0; i < nGroups_; ++i)
      for (int j = i + 1; j < nGroups_; ++j) {
        const std::size_t c = Cell(l, i, j);
        if (ReachesObserved(rndPair_[c], obsPair_[c], Tail::kLower, TieRule::kSixDecimals)) pairCounts_[c] += 1;
      }
  }
}

// Example: niter = 100 and a count of 5 give 0.05. The smallest possible result is 1/niter, since
// counts start at 1. A NaN observed value or niter < 1 gives NaN.
double SefEvaluation::Probability(int l, int niter) const {
  if (std::isnan(observed_[l]) || niter < 1) return kNaN;
  return counts_[l] / niter;
}

double SefEvaluation::PairProbability(int l, int i, int j, int niter) const {
  const std::size_t c = Cell(l, i, j);
  if (std::isnan(obsPair_[c]) || niter < 1) return kNaN;
  return pairCounts_[c] / niter;
}

// Works on caller-owned g × g matrices instead of an evaluation object. The observed value is
// rounded here, so it need not be rounded beforehand.
void RndPairwiseGrComp(const SefContext& ctx, int n, int nGroups, const int* groups, double** diss, double** observed,
                       double** rnd, double** counts) {
  // At least one element, so mark.data() is valid even when n ≤ 0.
  std::vector<int> mark(n > 0 ? n : 1);
  for (int i = 1; i <= nGroups; ++i)
    for (int j = i + 1; j <= nGroups; ++j) {
      for (int c = 0; c < n; ++c) mark[c] = groups[c] == i || groups[c] == j;
      const double v = RoundSix(EvalStruct(ctx, n, nullptr, diss, mark.data()));
      rnd[i - 1][j - 1] = v;
      if (ReachesObserved(v, RoundSix(observed[i - 1][j - 1]), Tail::kLower, TieRule::kSixDecimals))
        counts[i - 1][j - 1] += 1;
    }
}

// ---------------------------------------------------------------------------

namespace {

// What a run leaves for the files written after it: beside the result, the
// pair SEFs with their probabilities and the first level's frequency
// distribution (for the report).
struct SefOutcome {
  bool tested = false, divergence = false;
  int levels = 0, printed = 0, groups = 0, pairs = 0;
  std::vector<OwnedMatrix<double>> pairReport;  // per level: SEFs above, probabilities below the diagonal
  int nClasses = 0;
  std::vector<int> freq0;
  std::vector<float> limits0;
  double mean0 = 0, sd0 = 0;
};

// The block of the distribution store that holds the pair (i, j) of the g
// groups at level l: the levels' own blocks first, then the pairs level by
// level.
int PairBlock(int levels, int pairs, int g, int l, int i, int j) {
  // p is the number of pairs in the rows before i, the sum of g − 1 − a for a < i. Example: levels
  // = 2, g = 4, pairs = 6, level 1, pair (1, 3): p = 3 and block = 2 + 6 + 3 + 1 = 12.
  int p = 0;
  for (int a = 0; a < i; ++a) p += g - 1 - a;
  return levels + l * pairs + p + (j - i - 1);
}

// The frequency-distribution file: the class count, then a record per level
// and per group pair of every level; the first level's classes are kept for
// the report.
void WriteDistributions(std::FILE* fp, int niter, int nlev, const SefEvaluation& eval, DistributionStore& store,
                        const SefRandomizationResult& result, SefOutcome& o, int digits) {
  // Example: niter = 100 gives 10 classes, and niter = 1000 is clamped to 30.
  o.nClasses = DistributionClassCount(niter, false);
  std::fprintf(fp, "%d\n", o.nClasses);
  std::vector<float> values(niter), limits(o.nClasses);
  std::vector<int> freq(o.nClasses);
  double mean = 0, sd = 0;
  for (int l = 0; l < o.levels; ++l) {
    // Level blocks are read in single precision ("%f"); pair blocks below are read with "%lg".
    store.Read(l, values.data(), true);
    SaveDistribution(fp, niter, values.data(), freq.data(), o.nClasses, limits.data(), eval.observed(l),
                     result.probability[l], &mean, &sd, digits);
    // Keeps level 0's classes, mean and sd for the report's frequency-distribution section.
    if (l == 0) o.freq0 = freq, o.limits0 = limits, o.mean0 = mean, o.sd0 = sd;
  }
  int running = 0;
  char text[64];
  for (int l = 0; l < o.levels; ++l)
    for (int i = 0; i < o.groups; ++i)
      for (int j = i + 1; j < o.groups; ++j) {
        // Progress message: the total and the running index of the pair record.
        std::snprintf(text, sizeof text, "Frequency distribution: %d %d", nlev * o.pairs, ++running);
        HandleEventInfoWhere2(text);
        store.Read(PairBlock(o.levels, o.pairs, o.groups, l, i, j), values.data(), false);
        // A pair's probability is written as NaN unless the test was actually run.
        SaveDistribution(fp, niter, values.data(), freq.data(), o.nClasses, limits.data(), eval.observedPair(l, i, j),
                         o.tested ? eval.PairProbability(l, i, j, niter) : std::nan(""), &mean, &sd, digits);
      }
}

// The report of the test: heading, probabilities, pair contrasts, and the
// first level's frequency distribution.
void WriteSefReport(std::FILE* fp, const SefRandomizationSettings& s, double elapsed,
                    const SefRandomizationResult& result, const SefOutcome& o, int digits, int maxColsPrint) {
  const StructureFunction f = s.sef.function;
  WriteRandomizationHeading(fp, {elapsed, s.nullModel, s.keepRichness, s.keepReleveTotal, s.randomizedTraits, s.niter,
                                 result.seed});
  // Without tested probabilities only the heading and, when requested, the distribution are
  // written.
  if (o.tested) {
    std::fprintf(fp, "\n\nProbabilities ");
    // Congruence and redundancy count the random values whose absolute value
    // reaches the observed one's: a two-sided test.
    std::fprintf(fp, o.divergence ? "P(Xo < X) for structure evaluation:\n"
                                  : "P(|Xo| >= |X|) for structure evaluation (two-sided):\n");
    // coheInfo is indexed by the function's value minus 1.
    std::fprintf(fp, "Structure evaluation function: %s\n", OptionText(coheInfo, static_cast<int>(f) - 1));
    std::fprintf(fp, "Based on nominal resemblances.\n");
    std::fprintf(fp, "%s\t%s\t%s\n", " ", "SEF", "Probability");
    // One line unless the hierarchy is analysed with monothetic pooling.
    for (int l = 0; l < o.printed; ++l) {
      if (s.hierarchical) std::fprintf(fp, "Level %3d\t", l + 1);
      PrintSefValue(fp, "%.*g\t", digits, result.sef[l]);
      PrintSefValue(fp, "%.*g\n", digits, result.probability[l]);
    }
    if (o.divergence) {
      std::fprintf(fp, "\nAll pairwise group contrasts:\n");
      std::fprintf(fp, "Probabilities P(Xo < X) ");
      std::fprintf(fp, "below the diagonal.\n");
      std::fprintf(fp, "SEF %s ", OptionText(coheInfo, static_cast<int>(f) - 1));
      std::fprintf(fp, "in the upper half matrix.\n");
      for (int l = 0; l < o.printed; ++l) {
        if (s.hierarchical) std::fprintf(fp, "\nLevel %d: \n", l + 1);
        // Pair SEFs are above the diagonal and probabilities below it, as filled in
        // RandomizationSEF.
        PrintMatrix(fp, o.groups, o.groups, o.pairReport[l].get(), digits, 0, maxColsPrint);
      }
    }
  }
  // nClasses is set only by WriteDistributions, so this section appears only when the distribution
  // file was written.
  if (s.distributions && o.nClasses > 0) {
    std::fprintf(fp, "\n\nFrequency distribution (based on %d random permutations):", s.niter);
    std::fprintf(fp, "\nUpper limits for %d frequency classes:", o.nClasses);
    for (int c = 0; c < o.nClasses; ++c) std::fprintf(fp, "%-.*g\t", digits, static_cast<double>(o.limits0[c]));
    std::fprintf(fp, "\nFrequencies in %d classes:            ", o.nClasses);
    for (int c = 0; c < o.nClasses; ++c) std::fprintf(fp, "%d\t", o.freq0[c]);
    std::fprintf(fp, "\nObserved value:\t%-.*g\n", digits, result.sef[0]);
    std::fprintf(fp, "Probability:\t%-.*g\n", digits, result.probability[0]);
    std::fprintf(fp, "Mean:\t%-.*g\n", digits, o.mean0);
    std::fprintf(fp, "Standard deviation:\t%-.*g\n", digits, o.sd0);
  }
}

// Only these three functions are evaluated; for any other the SEFs stay NaN and nothing is
// counted.
bool Evaluated(StructureFunction f) {
  return f == StructureFunction::kEnvironmentCongruence || f == StructureFunction::kGroupDivergence ||
         f == StructureFunction::kTraitRedundancy;
}

}  // namespace

SefRandomizationResult RandomizationSEF(const SefRandomizationSettings& s, const SefRandomizationData& d,
                                        const SefRandomizationFiles& files, int digits, int maxColsPrint) {
  return RandomizationSEF(s, d, files, digits, maxColsPrint, WorkerPool::Shared());
}

SefRandomizationResult RandomizationSEF(const SefRandomizationSettings& s, const SefRandomizationData& d,
                                        const SefRandomizationFiles& files, int digits, int maxColsPrint,
                                        WorkerPool& pool) {
  const std::time_t time0 = std::time(nullptr);
  SefRandomizationResult result;
  // The seed used is returned and printed in the heading, so a clock-seeded run can be repeated
  // with it.
  result.seed = s.seedFromClock ? static_cast<unsigned>(time0) : s.seed;
  InitRndNumberGenerator(result.seed);

  const int n = d.ncsm;
  const int niter = s.niter;
  const StructureFunction f = s.sef.function;
  const bool evaluated = Evaluated(f);
  const bool divergence = f == StructureFunction::kGroupDivergence;
  const int levels = s.hierarchical ? d.nlev : 1;
  // Polythetic pooling or a single level prints only level 0.
  const int printed = (s.pooling == OtuPooling::kPolythetic || !s.hierarchical) ? 1 : levels;
  const int g = divergence ? d.nGroups : 0;
  // Group pairs exist only for divergence. Example: g = 4 gives 6 pairs, and g = 0 gives 0.
  const int pairs = g * (g - 1) / 2;

  // Ecosystem dissimilarity from a standardised copy of the variables.
  OwnedMatrix<double> envDiss;
  if (f == StructureFunction::kEnvironmentCongruence) {
    // The variables are copied so that standardisation leaves d.env unchanged.
    OwnedMatrix<float> env(n, d.nenv);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < d.nenv; ++j) env[i][j] = d.env[i][j];
    envDiss = OwnedMatrix<double>(n, n);
    EcosystemDissimilarity(n, d.nenv, env.get(), d.envTypes, envDiss.get(), s.ecosystem);
  }

  SefContext ctx = s.sef;
  ctx.groups = d.groups;
  ctx.digits = digits;
  ctx.maxColsPrint = maxColsPrint;
  // This evaluation holds the observed values and every count; it also serves as worker 0's
  // evaluator.
  SefEvaluation eval(ctx, n, levels, g, envDiss.get(), d.selection);

  std::vector<OwnedMatrix<double>> randomOwned;
  std::vector<double**> random;
  for (int l = 0; l < levels; ++l) {
    randomOwned.emplace_back(n, n);
    random.push_back(randomOwned.back().get());
  }

  std::unique_ptr<DistributionStore> store;
  // One block per level plus one per pair per level. Example: 2 levels and 4 groups give 2 + 12 =
  // 14 blocks.
  if (s.distributions && niter >= 1) store = std::make_unique<DistributionStore>(levels + levels * pairs, niter);
  auto pairBlock = [&](int l, int i, int j) { return PairBlock(levels, pairs, g, l, i, j); };
  // Set k = 1 is the observed data; the random sets are stored as k = index + 2.
  auto storeSet = [&](int k, bool observed) {
    if (!store) return;
    for (int l = 0; l < levels; ++l) {
      store->Put(l, k, observed ? eval.observed(l) : eval.random(l));
      for (int i = 0; i < g; ++i)
        for (int j = i + 1; j < g; ++j)
          store->Put(pairBlock(l, i, j), k, observed ? eval.observedPair(l, i, j) : eval.randomPair(l, i, j));
    }
  };
  // The pair SEFs of level 0 as a g x g matrix.
  OwnedMatrix<double> pairMatrix(g, g);
  // Only level 0's pairs go into the random-data file.
  auto fillPairs = [&](bool observed) {
    for (int i = 0; i < g; ++i)
      for (int j = i + 1; j < g; ++j) pairMatrix[i][j] = observed ? eval.observedPair(0, i, j) : eval.randomPair(0, i, j);
  };

  // For other functions the observed values stay NaN.
  if (evaluated) eval.Observe(d.rese);

  // Every file of the test replaces its old file only when all are complete
  // (CommitAll below).
  std::optional<SafeFileWriter> rdata;
  if (s.saveRandomData && !files.randomData.empty()) {
    rdata.emplace(files.randomData);
    std::FILE* fp = rdata->fp();
    // The random partition model prints the observed group labels instead of matrices; an
    // out-of-range group prints an empty label.
    if (s.nullModel != NullModel::kRandomPartition) {
      std::fprintf(fp, "Observed data:\n");
      if (envDiss.get()) {
        std::fprintf(fp, "\nEnvironmental matrix:\n");
        PrintHalfMatrix(fp, n, envDiss.get(), 0, digits, maxColsPrint);
      }
      std::fprintf(fp, "\nObserved resemblance matrix:\n");
      PrintHalfMatrix(fp, n, d.rese[0], 0, digits, maxColsPrint);
      if (evaluated) {
        std::fprintf(fp, "\nObserved SEF:\n");
        std::fprintf(fp, "%-.*g\t", digits, eval.observed(0));
        std::fprintf(fp, "\n");
      }
      if (divergence) {
        std::fprintf(fp, "\nObserved group pairwise SEF:\n");
        fillPairs(true);
        PrintHalfMatrix(fp, g, pairMatrix.get(), 1, digits, maxColsPrint);
      }
      std::fprintf(fp, "\n");
    } else {
      std::fprintf(fp, "\nObserved group partition:\n");
      for (int i = 0; i < n; ++i)
        std::fprintf(fp, "%-s\t",
                     d.groups && d.groups[i] >= 1 && d.groups[i] <= static_cast<int>(d.groupLabels.size())
                         ? d.groupLabels[d.groups[i] - 1].c_str()
                         : "");
      std::fprintf(fp, "\nObserved group SEF:\n");
      std::fprintf(fp, "%-.*g\t", digits, eval.observed(0));
      if (s.hierarchical) std::fprintf(fp, "\nObserved group pairwise SEF at %d levels:\n", d.nlev);
      else std::fprintf(fp, "\nObserved group pairwise SEF:\n");
      if (divergence) {
        fillPairs(true);
        PrintHalfMatrix(fp, g, pairMatrix.get(), 1, digits, maxColsPrint);
      }
      std::fprintf(fp, "\n");
    }
  }
  // The observed set is stored even when no random sets follow.
  storeSet(1, true);

  const bool randomSets = s.nullModel == NullModel::kRandomLocation;
  // Only random community location makes random data sets; otherwise every count stays at 1.
  if (randomSets && niter >= 2) {
    // The random data sets in the order of the driver (base/parallel_permutations.hpp):
    // the relabellings drawn in order, each worker forming its data sets in
    // its own matrices and evaluating them with its own evaluation, the
    // counts, distributions and random-data file made in order. With the
    // random-data file each worker keeps its data set until it is written.
    // A structures file written by every evaluation keeps one worker.
    const bool counting = s.allPairs && evaluated;
    // Without relocation the worker matrices are never filled from d.rese.
    const bool relocating = n >= 1 && s.windowStep >= 1;
    // With the random-data file, slots equal workers (see slots below), so take can read worker
    // `slot`'s matrices.
    const bool bound = rdata.has_value();
    // The observed data take one of the niter sets.
    const std::int64_t count = niter - 1;
    // What a worker beyond the first owns (the first has `random` and `eval`):
    // its data sets, one matrix a level, and its evaluation.
    struct SefWorker {
      std::vector<OwnedMatrix<double>> owned;
      std::vector<double**> matrices;
      std::unique_ptr<SefEvaluation> eval;
    };
    const auto makeWorker = [&] {
      SefWorker w;
      for (int l = 0; l < levels; ++l) {
        w.owned.emplace_back(n, n);
        w.matrices.push_back(w.owned.back().get());
      }
      if (counting) w.eval = std::make_unique<SefEvaluation>(ctx, n, levels, g, envDiss.get(), d.selection);
      return w;
    };
    // A structures file keeps everything on one worker.
    const int workers = ctx.structures ? 1 : WorkersForStorage(count, pool, makeWorker);
    // Bound: one slot per worker, so each worker's data set survives until take prints it.
    const int slots = bound ? workers : workers * kSefSlotsPerWorker;
    const std::size_t units = static_cast<std::size_t>(n > 0 ? n : 0);
    const std::size_t cells = eval.pairCells(), sefs = static_cast<std::size_t>(levels);
    // Per-slot buffers: a map of n entries, `levels` SEFs and pairCells() pair values.
    std::vector<int> slotMaps(static_cast<std::size_t>(slots) * units);
    std::vector<double> slotSef(static_cast<std::size_t>(slots) * sefs), slotPairs(static_cast<std::size_t>(slots) * cells);
    std::vector<SefWorker> workerOwned(static_cast<std::size_t>(workers));
    std::vector<std::vector<double**>> workerRandom(static_cast<std::size_t>(workers));
    workerRandom[0] = random;
    for (int w = 1; w < workers; ++w) {
      workerOwned[w] = makeWorker();
      workerRandom[w] = workerOwned[w].matrices;
    }
    // The single draw storage is used only by draw, which runs in order, so the random sequence
    // does not depend on the number of workers.
    RelocationDraw relocation(relocating ? n : 0);
    char text[64];

    auto draw = [&](std::int64_t index, int slot) {
      // Iteration numbers start at 2 because set 1 is the observed data.
      std::snprintf(text, sizeof text, "Randomization iteration: %d %d", niter, static_cast<int>(index) + 2);
      HandleEventInfoWhere2(text);
      if (relocating) {
        relocation.Draw(n, s.windowStep);
        std::copy(relocation.map.begin(), relocation.map.end(), slotMaps.data() + static_cast<std::size_t>(slot) * units);
      }
      return true;
    };
    auto evaluate = [&](int worker, int slot) {
      const std::size_t at = static_cast<std::size_t>(slot);
      double*** matrices = workerRandom[worker].data();
      if (relocating) Relocate(slotMaps.data() + at * units, d.rese, matrices, n, levels);
      // Worker 0 uses eval itself; Values stores nothing in it, so its observed values and counts
      // are left alone.
      if (counting) (worker == 0 ? eval : *workerOwned[worker].eval).Values(matrices, slotSef.data() + at * sefs, slotPairs.data() + at * cells);
    };
    auto take = [&](std::int64_t index, int slot) {
      const int k = static_cast<int>(index) + 2;
      const std::size_t at = static_cast<std::size_t>(slot);
      // Counting happens here, in set order, through the one evaluation that holds the counts; it
      // also updates eval.random for the output below.
      if (counting) eval.Count(slotSef.data() + at * sefs, slotPairs.data() + at * cells);
      if (rdata) {
        std::FILE* fp = rdata->fp();
        std::fprintf(fp, "\nRandom data, iteration %d:\n", k);
        // workerRandom[slot] is valid only because a bound run has one slot per worker.
        PrintHalfMatrix(fp, n, workerRandom[slot][0], 0, digits, maxColsPrint);
        if (evaluated) {
          std::fprintf(fp, "\nRandom SEF, iteration %d:\n", k);
          std::fprintf(fp, "%-.*g\t", digits, eval.random(0));
        }
        if (divergence) {
          std::fprintf(fp, "\nRandom pairwise group SEF, iteration %d:\n", k);
          fillPairs(false);
          PrintHalfMatrix(fp, g, pairMatrix.get(), 1, digits, maxColsPrint);
        }
        std::fprintf(fp, "\n");
      }
      storeSet(k, false);
    };
    RunOrdered({count, workers, slots, bound}, draw, evaluate, take, pool);
  }

  // The result first, then the files written from it.
  SefOutcome o;
  // Probabilities exist only when random data sets were made and evaluated.
  o.tested = evaluated && randomSets && s.allPairs;  // probabilities only from random data sets evaluated
  o.divergence = divergence;
  o.levels = levels;
  o.printed = printed;
  o.groups = g;
  o.pairs = pairs;
  result.sef.resize(levels);
  result.probability.resize(levels);
  for (int l = 0; l < levels; ++l) {
    result.sef[l] = eval.observed(l);
    result.probability[l] = o.tested ? eval.Probability(l, niter) : std::nan("");
  }
  for (int l = 0; l < levels && divergence; ++l) {
    o.pairReport.emplace_back(g, g);
    for (int i = 0; i < g; ++i)
      for (int j = i + 1; j < g; ++j) {
        o.pairReport[l][i][j] = eval.observedPair(l, i, j);
        // PairProbability is NaN when the observed pair SEF is NaN.
        o.pairReport[l][j][i] = eval.PairProbability(l, i, j, niter);
      }
  }
  if (rdata) rdata->Finish();

  std::optional<SafeFileWriter> rnd;
  if (store) {
    rnd.emplace(files.distributions);
    WriteDistributions(rnd->fp(), niter, d.nlev, eval, *store, result, o, digits);
    // Releases the store once all its blocks have been read.
    store.reset();
    rnd->Finish();
  }
  // The report is opened for appending rather than written afresh.
  SafeFileWriter report(files.report, SafeFileWriter::kAppend);
  WriteSefReport(report.fp(), s, std::difftime(std::time(nullptr), time0), result, o, digits, maxColsPrint);
  std::optional<SafeFileWriter> prob;
  if (o.tested && !files.probabilities.empty()) {
    prob.emplace(files.probabilities);
    for (int l = 0; l < levels; ++l) std::fprintf(prob->fp(), "%.12g\n", result.probability[l]);
  }
  // Absent files are passed as null; the files present replace their old versions only together.
  CommitAll({rdata ? &*rdata : nullptr, rnd ? &*rnd : nullptr, &report, prob ? &*prob : nullptr});
  return result;
}
