// Gower similarity. The three whole-similarity members and the two partial
// members each come from one template; the member kind and the element types
// are template parameters.
#include "resemblance/gower.hpp"

#include <algorithm>
#include <cmath>

#include "base/progress.hpp"
#include "base/rounding.hpp"
#include "numeric/missing.hpp"
#include "resemblance/ranks.hpp"
#include "numeric/work_storage.hpp"

using resemblance::IsMissing;
using resemblance::kMissing;
using resemblance::MakeWork;

namespace {

enum TypeCode { kBinary = 1, kNominal = 2, kQuantitative = 3, kOrdinal = 4 };
enum class Whole { kPlain, kMV, kOpt };

// Largest minus smallest of the values at(0..n-1) (present values only when
// MV), the difference formed in R and stored as float; 0 when there is none.
template <bool MV, class R, class At>
float RangeOf(int n, At at) {
  bool any = false;
  decltype(at(0)) mn = 0, mx = 0;
  for (int i = 0; i < n; ++i) {
    const auto v = at(i);
    if (MV && IsMissing(v)) continue;
    if (!any || v < mn) mn = v;
    if (!any || v > mx) mx = v;
    any = true;
  }
  return any ? static_cast<float>(static_cast<R>(mx) - static_cast<R>(mn)) : 0.0f;
}

// Ordinal columns replaced by the midranks of their present values, ranked in
// R and stored back in x's element type.
template <class R, class X>
void RankOrdinalColumns(int n, int p, int* type, X** x) {
  auto col = MakeWork<R>(n);
  for (int j = 0; j < p; ++j) {
    if (type[j] != kOrdinal) continue;
    HandleEventInfoWhere("Gower");
    for (int i = 0; i < n; ++i) col[i] = static_cast<R>(x[i][j]);
    RankVectorAdjMV(n, col.get(), col.get());
    for (int i = 0; i < n; ++i) x[i][j] = static_cast<X>(col[i]);
  }
}

// w (1 - |a - b| / range), the difference in x's element type, the quotient
// in double; w when the range is not > 0.
template <class X>
double QuantitativeScore(X a, X b, float range, double w) {
  const X diff = a > b ? a - b : b - a;
  return range > 0 ? w * (1 - diff / static_cast<double>(range)) : w;
}

template <Whole K, class X, class S>
void GowerT(int n, int p, int* type, X** x, S** s, float* range, float* weight, int opt) {
  constexpr bool kMV = K != Whole::kPlain;
  HandleEventInfoWhere("Gower");
  if (K == Whole::kOpt && p >= 1) RankOrdinalColumns<S>(n, p, type, x);

  resemblance::WorkVector<float> own;
  const float* rng = range;
  if (K == Whole::kOpt || range == nullptr) {
    own = MakeWork<float>(p);
    for (int j = 0; j < p; ++j) {
      const bool ranged = type[j] == kQuantitative || (K == Whole::kOpt && type[j] == kOrdinal);
      if (!ranged) continue;
      HandleEventInfoWhere("Gower");
      own[j] = RangeOf<kMV, S>(n, [&](int i) { return x[i][j]; });
    }
    rng = own.get();
  }

  // Per-variable rule, weight and range, read once instead of per pair.
  struct Rule {
    int kind;  // kBinary, kNominal, kQuantitative (ordinal included) or 0
    double w;
    float range;
  };
  auto rules = MakeWork<Rule>(p);
  for (int j = 0; j < p; ++j) {
    const int t = type[j];
    const bool counted = t >= kBinary && t <= kOrdinal && (t != kOrdinal || K == Whole::kOpt);
    rules[j] = {counted ? std::min(t, static_cast<int>(kQuantitative)) : 0, weight ? weight[j] : 1.0, rng[j]};
  }
  const bool zerosMatch = K == Whole::kOpt && opt != 0;

  for (int i = 0; i < n; ++i) {
    HandleEventInfoWhere("Gower");
    s[i][i] = 1;
    for (int k = i + 1; k < n; ++k) {
      double num = 0, div = 0;
      for (int j = 0; j < p; ++j) {
        const Rule& r = rules[j];
        const X a = x[i][j], b = x[k][j];
        if (r.kind == 0 || (kMV && (IsMissing(a) || IsMissing(b)))) continue;
        if (r.kind == kQuantitative) {
          num += QuantitativeScore(a, b, r.range, r.w);
        } else if (a == b) {
          if (r.kind == kBinary && a == 0 && !zerosMatch) continue;  // double zero not compared
          num += r.w;
        }
        div += r.w;
      }
      if (div > 0) s[i][k] = static_cast<S>(num / div);
      s[k][i] = s[i][k];
    }
  }
}

// Partial value of the pair (a, b) of one variable, weight w already made
// effective; -999 when the pair cannot be compared.
template <bool DAbsences>
double PartialValue(int type, float a, float b, float range, double w, int opt) {
  constexpr double kNone = -999.0;
  const bool missing = IsMissing(a) || IsMissing(b);
  if (type == kQuantitative || (DAbsences && type == kOrdinal)) {
    if (missing) return kNone;
    return QuantitativeScore(a, b, range, w);
  }
  if (type == kNominal) return missing ? kNone : (a == b ? w : 0.0);
  if (type == kBinary) {
    if (missing) return kNone;
    const int rule = DAbsences ? opt : 0;
    if (rule == 1) return a == b ? w : 0.0;
    if (rule != 0) return kNone;
    if (a == b) return a != 0 ? w : kNone;
    return 0.0;
  }
  return kNone;
}

template <bool DAbsences, class S>
void GowerPartialT(int n, int type, float* x, S** s, float range, float weight, int opt) {
  HandleEventInfoWhere(DAbsences ? "GowerMVPartial_dAbsences" : "GowerMVPartial");
  const bool ordinal = DAbsences && type == kOrdinal;
  if (ordinal) RankVectorAdjMV(n, x, x);
  if (ordinal || (range == 0 && type == kQuantitative)) range = RangeOf<true, double>(n, [&](int i) { return x[i]; });
  const double w = weight < 0 ? 1.0 : weight;
  for (int i = 0; i < n; ++i) {
    HandleEventInfoWhere("GowerMVPartial");
    for (int k = i; k < n; ++k) {
      const double v = w == 0 ? -999.0 : RoundToFloat(PartialValue<DAbsences>(type, x[i], x[k], range, w, opt));
      s[i][k] = static_cast<S>(v);
      s[k][i] = s[i][k];
    }
  }
}

}  // namespace

// clang-format off
void Gower(int n, int p, int* type, float** x, float** s, float* range, float* weight) { GowerT<Whole::kPlain>(n, p, type, x, s, range, weight, 0); }
void Gower(int n, int p, int* type, float** x, double** s, float* range, float* weight) { GowerT<Whole::kPlain>(n, p, type, x, s, range, weight, 0); }
void GowerMV(int n, int p, int* type, float** x, float** s, float* range, float* weight) { GowerT<Whole::kMV>(n, p, type, x, s, range, weight, 0); }
void GowerMV(int n, int p, int* type, float** x, double** s, float* range, float* weight) { GowerT<Whole::kMV>(n, p, type, x, s, range, weight, 0); }
void GowerMVOpt(int n, int p, int* type, float** x, float** s, float* range, float* weight, int opt) { GowerT<Whole::kOpt>(n, p, type, x, s, range, weight, opt); }
void GowerMVOpt(int n, int p, int* type, float** x, double** s, float* range, float* weight, int opt) { GowerT<Whole::kOpt>(n, p, type, x, s, range, weight, opt); }
void GowerMVOpt(int n, int p, int* type, double** x, double** s, float* range, float* weight, int opt) { GowerT<Whole::kOpt>(n, p, type, x, s, range, weight, opt); }
void GowerMVPartial_dAbsences(int n, int type, float* x, float** s, float range, float weight, int opt) { GowerPartialT<true>(n, type, x, s, range, weight, opt); }
void GowerMVPartial_dAbsences(int n, int type, float* x, double** s, float range, float weight, int opt) { GowerPartialT<true>(n, type, x, s, range, weight, opt); }
void GowerMVPartial(int n, int type, float* x, float** s, float range, float weight) { GowerPartialT<false>(n, type, x, s, range, weight, 0); }
// clang-format on
