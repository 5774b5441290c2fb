#include "groups/sef_randomization.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/rounding.hpp"
#include "numeric/random.hpp"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double RoundSix(double x) { return std::isnan(x) ? x : Round(x, 6); }
}  // namespace

void RndRelLocationSMW(double*** in, double*** out, int n, int step, int levels) {
  if (n < 1 || step < 1) return;
  std::vector<int> map(n), cls, perm(n);
  for (int i = 0; i < n; ++i) map[i] = i;
  for (int s = 0; s < step && s < n; ++s) {
    cls.clear();
    for (int c = s; c < n; c += step) cls.push_back(c);
    const int m = static_cast<int>(cls.size());
    RndList(m, perm.data());
    for (int k = 0; k < m; ++k) map[cls[k]] = cls[perm[k] - 1];
  }
  for (int l = 0; l < levels; ++l)
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const int a = map[i], b = map[j];
        out[l][i][j] = a < b ? in[l][a][b] : in[l][b][a];
      }
}

SefEvaluation::SefEvaluation(const SefContext& ctx, int n, int levels, int nGroups, double** env,
                             const int* selection)
    : ctx_(ctx), n_(n), levels_(levels > 0 ? levels : 0), nGroups_(nGroups > 0 ? nGroups : 0), env_(env),
      selection_(selection) {
  if (ctx_.function == StructureFunction::kEnvironmentCongruence && env_ && n_ >= 3 && !ctx_.correlations &&
      !ctx_.structures)
    envSide_ = std::make_unique<MatrixCorrFixedSide>(n_, env_);
  observed_.assign(levels_, kNaN);
  random_.assign(levels_, kNaN);
  counts_.assign(levels_, 1);
  const std::size_t cells = static_cast<std::size_t>(levels_) * nGroups_ * nGroups_;
  obsPair_.assign(cells, 0);
  rndPair_.assign(cells, 0);
  pairCounts_.assign(cells, 1);
  mark_.assign(n_ > 0 ? n_ : 1, 0);
}

Tail SefEvaluation::tail() const {
  return ctx_.function == StructureFunction::kGroupDivergence ? Tail::kLower : Tail::kUpper;
}

double SefEvaluation::Level(double*** rese, int l) {
  switch (ctx_.function) {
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
      return l == 0 ? 1.0 : EvalStruct(ctx_, n_, rese[l - 1], rese[l], selection_);
    default:
      return kNaN;
  }
}

void SefEvaluation::Pairs(double** d, int l, std::vector<double>& pair) {
  for (int i = 1; i <= nGroups_; ++i)
    for (int j = i + 1; j <= nGroups_; ++j) {
      for (int c = 0; c < n_; ++c) mark_[c] = ctx_.groups[c] == i || ctx_.groups[c] == j;
      pair[Cell(l, i - 1, j - 1)] = RoundSix(EvalStruct(ctx_, n_, nullptr, d, mark_.data()));
    }
}

void SefEvaluation::Evaluate(double*** rese, std::vector<double>& sef, std::vector<double>& pair) {
  for (int l = 0; l < levels_; ++l) {
    sef[l] = Level(rese, l);
    if (ctx_.function == StructureFunction::kGroupDivergence && ctx_.groups) Pairs(rese[l], l, pair);
  }
}

void SefEvaluation::Observe(double*** rese) {
  Evaluate(rese, observed_, obsPair_);
  std::fill(counts_.begin(), counts_.end(), 1.0);
  std::fill(pairCounts_.begin(), pairCounts_.end(), 1.0);
}

void SefEvaluation::Count(double*** rese) {
  Evaluate(rese, random_, rndPair_);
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

double SefEvaluation::Probability(int l, int niter) const {
  if (std::isnan(observed_[l]) || niter < 1) return kNaN;
  return counts_[l] / niter;
}

double SefEvaluation::PairProbability(int l, int i, int j, int niter) const {
  const std::size_t c = Cell(l, i, j);
  if (std::isnan(obsPair_[c]) || niter < 1) return kNaN;
  return pairCounts_[c] / niter;
}

void RndPairwiseGrComp(const SefContext& ctx, int n, int nGroups, const int* groups, double** diss, double** observed,
                       double** rnd, double** counts) {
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
