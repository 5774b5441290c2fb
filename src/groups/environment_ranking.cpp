/*
 * Ranks environmental variables by a stepwise subset search and writes the ranking file. EnvRank
 * validates the inputs, writes blank reserved head lines and the report, and prepares the
 * reference structure of the chosen criterion. Each step then rotates every remaining variable
 * into the position being decided, computes the communities' dissimilarity from the subset and
 * scores it. The winning arrangement starts the next step, and the backward search also keeps the
 * winner's matrix as the next reference. At the end the head is overwritten in place with the best
 * value of each subset size and the final order, and both files are committed together.
 */
#include "groups/environment_ranking.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/missing.hpp"
#include "base/option_text.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "groups/structure_evaluation.hpp"
#include "numeric/matrix_algebra.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/matrix_comparison.hpp"

namespace {


// Only the structural redundancy searches backward, dropping one variable per step; the loop
// helpers below branch on this.
bool Backward(EnvRankCriterion c) { return c == EnvRankCriterion::kStructuralRedundancy; }

// Whether the triangles of A and B both vary over the pairs present in both:
// a correlation over a side without variance is not computable.
bool BothVary(int n, double** a, double** b) {
  // The first pair present in both matrices fixes the values the others are compared with, and the
  // outer loop stops early once both sides are known to vary; with no shared pair or only one, the
  // result is false.
  bool seen = false, aVaries = false, bVaries = false;
  double a0 = 0, b0 = 0;
  for (int i = 0; i < n && !(aVaries && bVaries); ++i)
    for (int j = i + 1; j < n; ++j) {
      if (IsMissing(a[i][j]) || IsMissing(b[i][j])) continue;
      if (!seen) {
        a0 = a[i][j];
        b0 = b[i][j];
        seen = true;
        continue;
      }
      aVaries = aVaries || a[i][j] != a0;
      bVaries = bVaries || b[i][j] != b0;
    }
  return aVaries && bVaries;
}

// The Mantel correlation, NaN when it cannot be computed.
double CandidateCorrelation(int n, double** candidate, double** other) {
  // Fewer than two communities give no pair, and a constant side would make the correlation's
  // denominator zero, so both cases yield NaN without calling MatrixCorr.
  if (n < 2 || !BothVary(n, candidate, other)) return kNaN;
  return MatrixCorr(n, candidate, other);
}

// Mean dissimilarity over the pairs of communities in different groups.
double BetweenGroupMean(int n, double** d, const int* groups) {
  double sum = 0;
  long long pairs = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (groups[i] != groups[j]) {
        sum += d[i][j];
        ++pairs;
      }
  // When every community is in the same group there is no between-group pair, and the resulting
  // NaN is never accepted by Better.
  return pairs > 0 ? sum / static_cast<double>(pairs) : kNaN;
}

// A NaN value never wins, and any computable value beats a NaN best; criterion 3 seeks the
// smallest between-group mean, every other criterion the largest correlation, and ties keep the
// earlier candidate because the comparison is strict.
bool Better(EnvRankCriterion c, double value, double best) {
  if (std::isnan(value)) return false;
  if (std::isnan(best)) return true;
  return c == EnvRankCriterion::kConvergenceGroups ? value < best : value > best;
}

void Validate(const EnvRankSettings& s, const EnvRankData& d) {
  // Every refusal throws before EnvRank opens a file, so refused input leaves the existing files
  // as they were.
  auto refuse = [](const char* what) { throw std::invalid_argument(std::string("EnvRank: ") + what); };
  if (d.ncsm < 1 || d.nenv < 1 || !d.env || !d.envTypes) refuse("no communities or no variables");
  if (static_cast<int>(d.envLabels.size()) != d.nenv) refuse("one label per variable expected");
  if (s.digits < 1 || s.digits > 17) refuse("digits outside 1-17");
  switch (s.criterion) {
    case EnvRankCriterion::kStructuralRedundancy:
      break;
    case EnvRankCriterion::kCongruenceResemblance:
      if (d.nlev < 1 || !d.rese) refuse("criterion 2 needs the community resemblances");
      break;
    case EnvRankCriterion::kConvergenceGroups:
      if (!d.groups) refuse("criterion 3 needs the community groups");
      if (static_cast<int>(d.communityLabels.size()) != d.ncsm) refuse("one label per community expected");
      // Group numbers are 1-based indexes into groupLabels, so each must lie within
      // 1..groupLabels.size() for the report to find its label.
      for (int i = 0; i < d.ncsm; ++i)
        if (d.groups[i] < 1 || d.groups[i] > static_cast<int>(d.groupLabels.size()))
          refuse("a community group without a label");
      break;
    case EnvRankCriterion::kCongruenceOrdination:
      if (!d.axes || !d.scores || !d.scores[0] || d.axes[0] < 1) refuse("criterion 4 needs the ordination axes");
      break;
    default:
      refuse("criterion outside 1-4");
  }
}

// The reserved head and its rewrite: every field as wide as the widest text
// it can receive, so the rewritten lines cover the reserved ones exactly.
struct HeadLayout {
  int valueWidth, labelWidth;
};

HeadLayout Layout(const EnvRankSettings& s, const EnvRankData& d) {
  // %.*g with d significant digits prints at most d + 7 characters (sign, point, 'e', exponent
  // sign and three exponent digits), so the default 6 digits give value fields 13 wide, never
  // under 12; label fields are as wide as the longest label, at least 3.
  HeadLayout h{std::max(12, s.digits + 7), 3};
  for (const auto& label : d.envLabels) h.labelWidth = std::max<int>(h.labelWidth, static_cast<int>(label.size()));
  return h;
}

void WriteReservedHead(std::FILE* fp, const HeadLayout& h, int nenv) {
  // Five blanks are the room for the "%5d" count written over them at the end.
  std::fprintf(fp, "     \n");
  // These widths match the rewrite, which pads with %-*s, so each rewritten field has exactly as
  // many characters as were reserved.
  for (int i = 0; i < nenv; ++i) std::fprintf(fp, "%*s\t", h.valueWidth, "");
  std::fprintf(fp, "\n");
  for (int i = 0; i < nenv; ++i) std::fprintf(fp, "%*s\t", h.labelWidth, "");
  std::fprintf(fp, "\n");
}

void WriteValue(std::FILE* fp, int width, int digits, double v) {
  // Candidate lines print NaN as NA, while the rewritten head prints nan.
  if (std::isnan(v))
    std::fprintf(fp, "%-*s\t", width, "NA");
  else
    std::fprintf(fp, "%-*.*g\t", width, digits, v);
}

void WriteReport(std::FILE* fp, const EnvRankSettings& s, const EnvRankData& d) {
  const EnvRankCriterion c = s.criterion;
  std::fprintf(fp, "The variables listed above are ordered by decreasing rank.\n");
  std::fprintf(fp, "\n\n");
  std::fprintf(fp, "%s\n", version);
  WriteReportBanner(fp, "ENVIRONMENTAL VARIABLES RANKING");
  std::fprintf(fp, "Session:        %s \n", s.session.c_str());
  std::fprintf(fp, "Formatted data: %s \n", s.formattedData.c_str());
  // Criteria are numbered from 1, the option tables from 0.
  std::fprintf(fp, "Ranking criterion: %s\n", OptionText(optEnvStructInfo, static_cast<int>(c) - 1));
  std::fprintf(fp, "Environmental data structure:\n");
  std::fprintf(fp, "   Number of variables: %d \n", d.nenv);
  std::fprintf(fp, "   Vector transformation: %s\n", OptionText(vecTrOptInfo, 6));
  std::fprintf(fp, "   Resemblance option: Euclidean distances\n\n");
  std::fprintf(fp, "Vegetation data structure:\n");
  if (c == EnvRankCriterion::kCongruenceOrdination) {
    std::fprintf(fp, "   Number of vegetation ordination components considered:\n");
    std::fprintf(fp, "   ");
    std::fprintf(fp, "%d\t", d.axes[0]);
    std::fprintf(fp, "\n");
  }
  // The vegetation partition, fuzziness and resemblance settings are reported only for the
  // criteria that compare with vegetation structures.
  if (c != EnvRankCriterion::kStructuralRedundancy) {
    std::fprintf(fp, "   Data partition type: %s\n", OptionText(partInfo, OptionCode(s.part) - 1));
    std::fprintf(fp, "   Fuzzy transformation: %s\n", OptionText(fuzzyInfo, OptionCode(s.fuzzy)));
    if (s.fuzzy == FuzzyMode::kGlobal || s.fuzzy == FuzzyMode::kPairwise)
      std::fprintf(fp, "   Fuzziness degree: %g\n\n", s.fuzziness);
    std::fprintf(fp, "   Resemblance option: %s\n", OptionText(rese_optInfo, OptionCode(s.reseOpt) - 1));
    std::fprintf(fp, "   Based on %s\n", OptionText(rese_typeInfo, OptionCode(s.reseType) - 1));
  }
  if (c == EnvRankCriterion::kConvergenceGroups) {
    std::fprintf(fp, "Communities: ");
    PrintStringVector(fp, d.ncsm, d.communityLabels.data(), 5, 18, static_cast<const int*>(nullptr), s.maxColsPrint);
    // The group labels are read through each community's group number; the
    // list is padded so that every number read stays within it.
    std::vector<std::string> labels(d.groupLabels);
    if (static_cast<int>(labels.size()) < d.ncsm) labels.resize(d.ncsm);
    std::fprintf(fp, "\nGroup membership: ");
    PrintStringVector(fp, d.ncsm, labels.data(), 3, 18, d.groups, s.maxColsPrint);
  }
  // Column titles of the per-candidate lines; the backward search has an extra column for the
  // variable left out.
  std::fprintf(fp, "\n%-*s\t", s.digits + 6, "SEF");
  if (c == EnvRankCriterion::kStructuralRedundancy) std::fprintf(fp, "%-s\t\t", "var.out");
  std::fprintf(fp, "%-s\n", "variable subset used:");
}

}  // namespace

EnvRankCriterion EnvRankCriterionOf(int optEnvStruct) {
  if (optEnvStruct < 1 || optEnvStruct > 4)
    throw std::invalid_argument("EnvRank: criterion " + std::to_string(optEnvStruct) + " has no computation");
  return static_cast<EnvRankCriterion>(optEnvStruct);
}

// Backward, k runs from nenv - 1 down to 1 and m from k down to 0, while v rises from 1; forward,
// k runs 0..nenv - 1, m from k up to nenv - 1, and v falls from nenv - 1.
bool test_ek(EnvRankCriterion c, int k, int nenv) { return Backward(c) ? k > 0 : k < nenv; }
bool test_em(EnvRankCriterion c, int m, int nenv) { return Backward(c) ? m >= 0 : m < nenv; }
int incr_em(EnvRankCriterion c, int m) { return Backward(c) ? m - 1 : m + 1; }
int incr_ek(EnvRankCriterion c, int k) { return Backward(c) ? k - 1 : k + 1; }
int incr_ev(EnvRankCriterion c, int v) { return Backward(c) ? v + 1 : v - 1; }

EnvRankResult EnvRank(const EnvRankSettings& s, const EnvRankData& d, const EnvRankFiles& files) {
  Validate(s, d);
  const EnvRankCriterion c = s.criterion;
  const int n = d.ncsm, nenv = d.nenv;
  const HeadLayout head = Layout(s, d);

  // Both files replace their old files together when the ranking has ended
  // well; a ranking that fails leaves both whole.
  SafeFileWriter ranking(files.ranking);
  std::FILE* fp = ranking.fp();
  std::optional<SafeFileWriter> structures;
  // With saving asked, every matrix computed is written in computation order, the backward
  // reference included.
  if (s.saveStructures) structures.emplace(files.structures);
  auto save = [&](double** m) {
    if (structures) PrintHalfMatrix(structures->fp(), n, m, 0, s.digits, s.maxColsPrint);
  };

  WriteReservedHead(fp, head, nenv);
  WriteReport(fp, s, d);

  // Preparation.
  OwnedMatrix<double> axisDistances;
  // Criterion 4 compares against Euclidean distances between communities over the first axes[0]
  // scores of level 1, computed once.
  if (c == EnvRankCriterion::kCongruenceOrdination) {
    axisDistances = OwnedMatrix<double>(n, n);
    EucliDist(n, d.axes[0], d.scores[0], axisDistances.get());
  }
  if (c == EnvRankCriterion::kCongruenceResemblance) {
    // Every level is converted in place in the caller's matrices, though only level 1 is scored.
    for (int l = 0; l < d.nlev; ++l) {
      if (IsCorrelation(s.reseOpt)) {
        CorrToSqDist(n, d.rese[l], d.rese[l]);
      } else if (IsCrossProduct(s.reseOpt)) {
        ProdToSqDist(n, d.rese[l], d.rese[l]);
        UpperToLowerMatrix(n, d.rese[l]);
      }
      save(d.rese[l]);
    }
  }

  std::vector<int> order(nenv), bestOrder(nenv);
  // order holds 1-based variable numbers, and its leading positions form the subset, so every step
  // permutes this vector instead of building subsets.
  for (int i = 0; i < nenv; ++i) order[i] = i + 1;
  bestOrder = order;
  std::vector<int> types(nenv);
  std::vector<double> bestByLeftOut(nenv, 0.0);
  OwnedMatrix<float> work(n, nenv);
  OwnedMatrix<double> candidate(n, n), reference, stepBest;
  if (Backward(c)) {
    reference = OwnedMatrix<double>(n, n);
    stepBest = OwnedMatrix<double>(n, n);
  }
  // The first candidate of a step must lie below DBL_MAX for criterion 3, or above -1 for the
  // correlations, to be taken.
  const double start = c == EnvRankCriterion::kConvergenceGroups ? DBL_MAX : -1.0;
  // Forward steps try nenv, nenv - 1, ..., 1 candidates and backward steps nenv, ..., 2, so nenv =
  // 3 gives 6 and 5; the total only feeds the progress text.
  const long long total = static_cast<long long>(nenv) * (nenv + 1) / 2 - (Backward(c) ? 1 : 0);
  long long count = 0;

  // The subset is the first s columns of the working copy, in the current order.
  auto dissimilarity = [&](int size, double** out) {
    // The working copy is rebuilt from the original columns on each call, so env itself is never
    // permuted.
    for (int i = 0; i < n; ++i)
      for (int v = 0; v < nenv; ++v) work[i][v] = d.env[i][order[v] - 1];
    for (int v = 0; v < nenv; ++v) types[v] = d.envTypes[order[v] - 1];
    EcosystemDissimilarity(n, size, work.get(), types.data(), out, s.ecosystem);
    save(out);
  };
  auto value = [&](double** m) -> double {
    switch (c) {
      case EnvRankCriterion::kStructuralRedundancy:
        return CandidateCorrelation(n, m, reference.get());
      case EnvRankCriterion::kCongruenceResemblance:
        // Two communities give a single pair and no correlation, so SinglePairAgreement scores
        // that pair; one community gives NaN.
        if (n >= 3) return CandidateCorrelation(n, m, d.rese[0]);
        return n == 2 ? SinglePairAgreement(m[0][1], d.rese[0][0][1]) : kNaN;
      case EnvRankCriterion::kConvergenceGroups:
        return n >= 2 ? BetweenGroupMean(n, m, d.groups) : kNaN;
      case EnvRankCriterion::kCongruenceOrdination:
        return CandidateCorrelation(n, m, axisDistances.get());
    }
    return kNaN;
  };

  // v is the number of variables left out of this step's subset and indexes bestByLeftOut.
  int v = Backward(c) ? 1 : nenv - 1;
  for (int k = Backward(c) ? nenv - 1 : 0; test_ek(c, k, nenv); k = incr_ek(c, k), v = incr_ev(c, v)) {
    double best = start;
    bool found = false;
    for (int m = k; test_em(c, m, nenv); m = incr_em(c, m)) {
      // The swaps accumulate and put each remaining variable at k once: forward from [a,b,c] at k
      // = 0 the subsets are {a}, {b} from [b,a,c], then {c} from [c,a,b]; backward at k = 2 the
      // variable left out is c, then b from [a,c,b], then a from [b,c,a].
      std::swap(order[k], order[m]);
      ++count;
      char progress[64];
      std::snprintf(progress, sizeof progress, "EnvRanking Iteration: %lld %lld", total, count);
      HandleEventInfoWhere2(progress);
      // The full-set reference is built once, at the very first candidate (where m == k leaves the
      // order unchanged), before value reads it.
      if (Backward(c) && k == nenv - 1 && m == k) dissimilarity(nenv, reference.get());
      // Backward candidates keep the first k variables and leave out the one at k; forward
      // candidates take the first k + 1.
      const int size = Backward(c) ? k : k + 1;
      dissimilarity(size, candidate.get());
      const double x = value(candidate.get());
      if (Better(c, x, found ? best : start)) {
        best = x;
        found = true;
        bestOrder = order;
        // candidate is overwritten by the next candidate, so the backward search copies the winner
        // to become the next reference.
        if (Backward(c))
          for (int i = 0; i < n; ++i) std::copy(candidate[i], candidate[i] + n, stepBest[i]);
      }
      WriteValue(fp, s.digits + 6, s.digits, x);
      if (Backward(c)) {
        std::fprintf(fp, "%-3s\t\t", d.envLabels[order[k] - 1].c_str());
        for (int i = 0; i < k; ++i) std::fprintf(fp, "%-3s\t", d.envLabels[order[i] - 1].c_str());
      } else {
        for (int i = 0; i <= k; ++i) std::fprintf(fp, "%-3s\t", d.envLabels[order[i] - 1].c_str());
      }
      std::fprintf(fp, "\n");
    }
    // If every candidate gave NaN, the step records NaN and order returns to how the step began,
    // since bestOrder still holds it.
    bestByLeftOut[v] = found ? best : kNaN;
    order = bestOrder;
    // Swapping moves the winner's matrix into reference without a copy and recycles the old
    // reference as the next step's winner buffer; with no winner the reference stays.
    if (Backward(c) && found) std::swap(reference, stepBest);
  }
  std::fprintf(fp, "\n");

  // The head, written over the reserved lines.
  std::rewind(fp);
  std::fprintf(fp, "%5d\n", 1);
  EnvRankResult result;
  result.order = order;
  for (int size = 1; size <= nenv; ++size) {
    // Entry nenv - size holds the best value for that subset size; the backward search never fills
    // entry 0 (all variables kept), which keeps its initial 0.
    const double b = bestByLeftOut[nenv - size];
    result.best.push_back(b);
    if (std::isnan(b))
      std::fprintf(fp, "%-*s\t", head.valueWidth, "nan");
    else
      std::fprintf(fp, "%-*.*g\t", head.valueWidth, s.digits, b);
  }
  std::fprintf(fp, "\n");
  // The most important variable comes first: forward it is the order of addition, backward the
  // last positions hold the variables dropped first.
  for (int i = 0; i < nenv; ++i) std::fprintf(fp, "%-*s\t", head.labelWidth, d.envLabels[order[i] - 1].c_str());
  std::fprintf(fp, "\n");
  ClearLine();
  // Both writers commit only here, after all output has been written.
  CommitAll({&ranking, structures ? &*structures : nullptr});
  return result;
}
