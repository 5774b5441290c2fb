#include "groups/structure_evaluation.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "base/arrays.hpp"
#include "base/printing.hpp"
#include "groups/group_dissimilarity.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/matrix_comparison.hpp"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The matrix correlation, NaN when a side has no variance or n < 2.
double Congruence(int n, double** a, double** b) {
  if (n < 2) return kNaN;
  if (n == 2) return SinglePairAgreement(a[0][1], b[0][1]);
  MatrixCorrFixedSide side(n, a);
  bool computable = true;
  const double r = side.Corr(b, &computable);
  return computable ? r : kNaN;
}

void Save(const SefContext& ctx, int n, double** m) {
  if (ctx.structures) PrintHalfMatrix(ctx.structures, n, m, 0, ctx.digits, ctx.maxColsPrint);
}

}  // namespace

double SinglePairAgreement(double a, double b) {
  const double m = a > b ? a : b;
  if (!(m > 0)) return kNaN;
  return 1 - std::fabs(a - b) / m;
}

double EvalStruct(const SefContext& ctx, int n, double** other, double** diss, const int* mask) {
  switch (ctx.function) {
    case StructureFunction::kEnvironmentCongruence:
    case StructureFunction::kGroupDivergence: {
      OwnedMatrix<double> derived;
      double** d = diss;
      if (ctx.correlations) {
        derived = OwnedMatrix<double>(n, n);
        CorrToSqDist(n, diss, derived.get());
        d = derived.get();
      }
      Save(ctx, n, d);
      if (ctx.function == StructureFunction::kEnvironmentCongruence) return Congruence(n, other, d);
      if (!ctx.groups) return kNaN;
      return GroupDissimilarity(n, d, ctx.groups, mask, ctx.groupMethod);
    }
    case StructureFunction::kTraitRedundancy:
      Save(ctx, n, diss);
      if (n == 2) return SinglePairAgreement(diss[0][1], other[0][1]);
      return Congruence(n, diss, other);
    default:
      return kNaN;
  }
}

void PairwiseGrComparison(const SefContext& ctx, int n, int nGroups, const int* groups, double** diss,
                          double** out) {
  std::vector<int> mark(n > 0 ? n : 1);
  for (int i = 1; i <= nGroups; ++i)
    for (int j = i + 1; j <= nGroups; ++j) {
      for (int c = 0; c < n; ++c) mark[c] = groups[c] == i || groups[c] == j;
      out[i - 1][j - 1] = EvalStruct(ctx, n, nullptr, diss, mark.data());
    }
}
