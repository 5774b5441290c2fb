/*
 * Computes structure evaluation function (SEF) values and writes the evaluation report. EvalStruct
 * picks the calculation from ctx.function: the matrix correlation or, for one pair, the two-value
 * agreement for congruence and redundancy, or GroupDissimilarity over a mask for group divergence.
 * PairwiseGrComparison reruns that for every pair of groups. Evaluation builds the per-level
 * values for the chosen function and writes the report, an optional structures file and an
 * optional values file through SafeFileWriter objects that are committed together at the end. For
 * group homogeneity only, per-group cluster analyses are appended to the report after that commit.
 * PrintSefValue prints "NA" in place of NaN.
 */
#include "groups/structure_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/missing.hpp"
#include "base/option_text.hpp"
#include "base/printing.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "groups/analysis_questions.hpp"
#include "groups/group_dissimilarity.hpp"
#include "groups/ordination_front_ends.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/entropy_tables.hpp"
#include "resemblance/matrix_comparison.hpp"

namespace {


// The matrix correlation, NaN when a side has no variance or n < 2.
double Congruence(int n, double** a, double** b) {
  // With fewer than two communities there is no pair to compare, so the value cannot be computed.
  if (n < 2) return kNaN;
  // Two communities give a single pair, which has no correlation, so the two-value agreement is
  // used with a from the first matrix: a = 0.4, b = 0.5 gives 1 - 0.1 / 0.5 = 0.8.
  if (n == 2) return SinglePairAgreement(a[0][1], b[0][1]);
  // The fixed side is the first matrix; computable starts true and is handed to Corr, and a false
  // value after the call turns the result into NaN.
  MatrixCorrFixedSide side(n, a);
  bool computable = true;
  const double r = side.Corr(b, &computable);
  return computable ? r : kNaN;
}

// Writes the matrix only when a structures file is open, so saved matrices appear in the order
// EvalStruct evaluates them.
void Save(const SefContext& ctx, int n, double** m) {
  if (ctx.structures) PrintHalfMatrix(ctx.structures, n, m, 0, ctx.digits, ctx.maxColsPrint);
}

}  // namespace

double SinglePairAgreement(double a, double b) {
  // The larger of the two values is the divisor; a = 2, b = 3 gives m = 3 and 1 - 1 / 3 ≈ 0.667.
  const double m = a > b ? a : b;
  // The negated test catches zero, negative maxima and NaN inputs alike.
  if (!(m > 0)) return kNaN;
  return 1 - std::fabs(a - b) / m;
}

double EvalStruct(const SefContext& ctx, int n, double** other, double** diss, const int* mask) {
  switch (ctx.function) {
    case StructureFunction::kEnvironmentCongruence:
    case StructureFunction::kGroupDivergence: {
      // derived owns the converted matrix only when conversion happens; d points at either diss or
      // derived, and derived lives until the end of the case, so d stays valid through Save and
      // the evaluation.
      OwnedMatrix<double> derived;
      double** d = diss;
      // Correlation resemblances are turned into squared distances before being saved or
      // evaluated.
      if (ctx.correlations) {
        derived = OwnedMatrix<double>(n, n);
        CorrToSqDist(n, diss, derived.get());
        d = derived.get();
      }
      // The saved matrix is the one actually evaluated, which is the converted one when
      // correlations are set.
      Save(ctx, n, d);
      // Congruence takes other as its first argument, so for n = 2 a comes from the ecosystem
      // matrix and b from the community resemblance.
      if (ctx.function == StructureFunction::kEnvironmentCongruence) return Congruence(n, other, d);
      // Group divergence reads its labels from ctx.groups, not from the mask; with no labels there
      // is nothing to compare.
      if (!ctx.groups) return kNaN;
      return GroupDissimilarity(n, d, ctx.groups, mask, ctx.groupMethod);
    }
    case StructureFunction::kTraitRedundancy:
      // The redundancy SEF saves and compares diss without any correlation conversion.
      Save(ctx, n, diss);
      // diss comes first here and in the call below, so for two communities a is taken from diss.
      if (n == 2) return SinglePairAgreement(diss[0][1], other[0][1]);
      return Congruence(n, diss, other);
    default:
      // The ordination, sharpness and homogeneity functions are computed in Evaluation, so they
      // yield NaN here.
      return kNaN;
  }
}

void PairwiseGrComparison(const SefContext& ctx, int n, int nGroups, const int* groups, double** diss,
                          double** out) {
  // The mask has at least one element, so data() is valid for n = 0; it is refilled for each pair.
  std::vector<int> mark(n > 0 ? n : 1);
  for (int i = 1; i <= nGroups; ++i)
    for (int j = i + 1; j <= nGroups; ++j) {
      // Communities in group i or j get 1 and all others 0; the labels used inside
      // GroupDissimilarity still come from ctx.groups, and Evaluation passes the same array as
      // groups.
      for (int c = 0; c < n; ++c) mark[c] = groups[c] == i || groups[c] == j;
      // other is null, so this gives a value only when ctx.function is kGroupDivergence; only the
      // upper triangle (i < j) of out is written, while the diagonal and lower triangle are left
      // as they were.
      out[i - 1][j - 1] = EvalStruct(ctx, n, nullptr, diss, mark.data());
    }
}

// ---------------------------------------------------------------------------

void PrintSefValue(std::FILE* fp, const char* format, int digits, double v) {
  // A computable value is printed with the caller's format and precision.
  if (!std::isnan(v)) {
    std::fprintf(fp, format, digits, v);
    return;
  }
  std::string f(format);
  // The "%.*g" directive is cut out and "NA" put in its place: "Global: %.*g\n" becomes "Global:
  // NA\n".
  const auto at = f.find("%.*g");
  // The patched text is printed through "%s", so it is not parsed as a format again.
  std::fprintf(fp, "%s", (f.substr(0, at) + "NA" + f.substr(at + 4)).c_str());
}
void PrintSefValue(std::FILE* fp, const char* format, int level, int digits, double v) {
  if (!std::isnan(v)) {
    std::fprintf(fp, format, level, digits, v);
    return;
  }
  // The level directive stays in the patched text, so it is still used as a format: "Level %d:
  // %.*g \n" with level 3 prints "Level 3: NA \n".
  std::string f(format);
  const auto at = f.find("%.*g");
  std::fprintf(fp, (f.substr(0, at) + "NA" + f.substr(at + 4)).c_str(), level);
}

namespace {

// Items "%-6s", "%-4d" or "%-4s" in a line that wraps past maxColsPrint.
template <class Item>
void WrappedList(std::FILE* fp, int n, int maxColsPrint, Item item) {
  // Column 23 is the width of the caption before the list; each item counts as 4 columns whatever
  // its printed width.
  int column = 23;
  for (int i = 0; i < n; ++i) {
    column += 4;
    // With maxColsPrint 80 the column reaches 79 after 14 items, so the 15th (83) goes to a new
    // line indented by 21 spaces.
    if (column > maxColsPrint) {
      std::fprintf(fp, "\n                     ");
      column = 23;
    }
    item(i);
  }
}

// The labels of the communities, with their selection flags when given, and
// the labels of their groups: "%-6s", "%-4d" and "%-4s" lists.
void CommunityLists(std::FILE* fp, const EvaluationData& d, const int* selection, int maxColsPrint) {
  const int n = d.ncsm;
  std::fprintf(fp, "     Communities:          ");
  WrappedList(fp, n, maxColsPrint, [&](int i) {
    // Communities beyond the label vector print as empty fields.
    std::fprintf(fp, "%-6s", i < static_cast<int>(d.communityLabels.size()) ? d.communityLabels[i].c_str() : "");
  });
  if (selection) {
    std::fprintf(fp, "\n     Communities selected: ");
    WrappedList(fp, n, maxColsPrint, [&](int i) { std::fprintf(fp, "%-4d", selection[i]); });
  }
  std::fprintf(fp, "\n     Group membership: ");
  WrappedList(fp, n, maxColsPrint, [&](int i) {
    const int g = d.groups[i];
    // Group labels are 1-based; a label outside 1..groupLabels.size() prints blank.
    std::fprintf(fp, "%-4s", g >= 1 && g <= static_cast<int>(d.groupLabels.size()) ? d.groupLabels[g - 1].c_str() : "");
  });
  std::fprintf(fp, "\n");
}

// Level values "Level %d: %.*g \n" (or "%.*g \n" outside a hierarchy), the
// last level "Global: %.*g\n" for partial resemblances.
void PrintLevels(std::FILE* fp, const EvaluationSettings& s, const std::vector<double>& v, int nlev, int printed,
                 int digits, bool global) {
  for (int l = 0; l < printed; ++l) {
    // Only the last level, and only when global is set and the resemblance is partial, is printed
    // as "Global"; the others use the hierarchical or plain form.
    if (global && s.resemblanceKind == ResemblanceType::kPartial && l == nlev - 1)
      PrintSefValue(fp, "Global: %.*g\n", digits, v[l]);
    else if (s.hierarchical) PrintSefValue(fp, "Level %d: %.*g \n", l + 1, digits, v[l]);
    else PrintSefValue(fp, "%.*g \n", digits, v[l]);
  }
}

const char* FirstArrayLine(const EcosystemRule& rule) {
  // Variables in the same units give plain Euclidean distances, different units, binary data or
  // mixed data without nominal variables give standardised distances, and the rest fall back to 1
  // - Gower.
  if (rule.kind == EcosystemKind::kQuantitativeSameUnits) return "1st array: euclidean distances environmental structure.\n";
  const bool standardised = rule.kind == EcosystemKind::kQuantitativeDifferentUnits ||
                            rule.kind == EcosystemKind::kBinary || (rule.kind == EcosystemKind::kMixed && !rule.hasNominal);
  if (standardised)
    return "1st array: euclidean distances environmental structure, after variables centered and normalized.\n";
  return "1st array: 1-Gower index, environmental structure.\n";
}

// Euclidean distances between the communities on the first k axes.
void OrdinationDistances(const std::vector<std::vector<double>>& scores, int n, int k, double** d) {
  // Scores arrive as [axis][community] and are turned into [community][axis] for EucliDist; at
  // least one column is allocated so k = 0 still gives a valid matrix.
  OwnedMatrix<double> x(n, k > 0 ? k : 1);
  for (int a = 0; a < k; ++a)
    for (int i = 0; i < n; ++i) x[i][a] = scores[a][i];
  EucliDist(n, k, x.get(), d);
}

// The cluster analysis (complete linkage) of the communities of each group,
// appended to the report after the group's heading; a group of fewer than
// two communities gets its heading only.
void GroupHomogeneity(const EvaluationSettings& s, const EvaluationData& d, const std::string& reportFile,
                      int digits, int maxColsPrint) {
  // A copy of the caller's clustering settings is made, so the overrides below never reach s.
  ClusterSettings cs = s.clustering;
  cs.report.method = ClusteringMethod::kCompleteLinkage;
  cs.report.reportFile = reportFile;
  cs.report.digits = digits;
  cs.report.maxColsPrint = maxColsPrint;
  cs.objects = 'r';
  cs.reseType = s.resemblanceKind;
  cs.writeRecordFile = false;
  // clusterLevel is 1-based; Evaluation has already checked it against 1..nlev.
  double** level = d.rese[s.clusterLevel - 1];
  const int n = d.ncsm;
  std::vector<int> members;
  std::vector<std::string> labels;
  for (int g = 1; g <= d.nGroups; ++g) {
    {
      // Each group's heading is committed in its own writer before Cluster2 appends to the same
      // file, so the heading comes before that group's output.
      SafeFileWriter report(reportFile, SafeFileWriter::kAppend);
      std::fprintf(report.fp(), "%s\n", lineL);
      std::fprintf(report.fp(), "Group %s:",
                   g <= static_cast<int>(d.groupLabels.size()) ? d.groupLabels[g - 1].c_str() : "");
      report.Commit();
    }
    members.clear();
    labels.clear();
    // Members keep their community order, and their labels follow the same order.
    for (int i = 0; i < n; ++i)
      if (d.groups[i] == g) {
        members.push_back(i);
        labels.push_back(i < static_cast<int>(d.communityLabels.size()) ? d.communityLabels[i] : "");
      }
    const int size = static_cast<int>(members.size());
    // A group with fewer than two communities keeps its heading but gets no cluster analysis.
    if (size < 2) continue;
    OwnedMatrix<double> part(size, size);
    for (int a = 0; a < size; ++a)
      for (int b = a; b < size; ++b) part[a][b] = level[members[a]][members[b]];
    Cluster2(cs, size, labels, s.clusterLevel, part.get());
  }
}

}  // namespace

EvaluationResult Evaluation(const EvaluationSettings& s, EvaluationData& d, const EvaluationFiles& files, int digits,
                            int maxColsPrint) {
  const StructureFunction f = s.sef.function;
  const int n = d.ncsm;
  const int nlev = d.nlev;
  // Only the first level is printed when pooling is polythetic or the analysis is not
  // hierarchical.
  const bool firstOnly = s.pooling == OtuPooling::kPolythetic || !s.hierarchical;
  const int stored = s.hierarchical ? nlev : 1;  // levels of the values file
  EvaluationResult result;
  // Every level starts at 0, so levels a case does not compute are reported as 0.
  result.values.assign(nlev > 0 ? nlev : 0, 0.0);

  SefContext ctx = s.sef;
  ctx.groups = d.groups;
  ctx.digits = digits;
  ctx.maxColsPrint = maxColsPrint;

  // Group homogeneity is checked before any file is opened, so a bad level leaves the report
  // untouched.
  if (f == StructureFunction::kGroupHomogeneity &&
      (s.clusterLevel < 1 || s.clusterLevel > nlev || !d.rese || (d.nGroups > 0 && !d.groups)))
    throw std::invalid_argument("evaluation of structures: no groups, or cluster level " + std::to_string(s.clusterLevel) +
                                " outside 1.." + std::to_string(nlev));

  // The report, the structures file and the values file replace their old
  // files only together, when the evaluation has ended well.
  SafeFileWriter report(files.report, SafeFileWriter::kAppend);
  // Everything written through fp stays pending until CommitAll at the end.
  std::FILE* fp = report.fp();
  std::fprintf(fp, "\n");
  WriteReportBanner(fp, "EVALUATION OF STRUCTURES");
  // Sharpness does not use the community resemblance, so it gets no "Based on" line.
  if (f != StructureFunction::kSharpness)
    std::fprintf(fp, "Based on %s.\n", OptionText(rese_typeInfo, OptionCode(s.resemblanceKind) - 1));
  std::fprintf(fp, "Structure evaluation function: %s\n", OptionText(coheInfo, static_cast<int>(f) - 1));

  std::optional<SafeFileWriter> structures;
  // The ecosystem matrix is the first array of the structures file, which is opened here in its
  // default mode; FirstArrayLine describes it.
  auto envDissimilarity = [&](OwnedMatrix<double>& env) {
    env = OwnedMatrix<double>(n, n);
    EcosystemDissimilarity(n, d.nenv, d.env, d.envTypes, env.get(), s.ecosystem);
    if (s.saveStructures) {
      structures.emplace(files.structures);
      PrintHalfMatrix(structures->fp(), n, env.get(), 0, digits, maxColsPrint);
    }
  };
  // The legend follows the arrays and is written only when the structures file is open.
  auto describe = [&]() {
    if (!structures) return;
    std::FILE* sf = structures->fp();
    std::fprintf(sf, "The arrays are upper half %d x %d communities matrices,\n", n, n);
    std::fprintf(sf, "%s", FirstArrayLine(s.ecosystem));
    if (f == StructureFunction::kEnvironmentCongruence) {
      std::fprintf(sf, "Next %d array(s): distances community structure.\n", d.nch);
    } else {
      std::fprintf(sf, "The other arrays are community euclidean distances ");
      std::fprintf(sf, "based on ordination dimensions. In sets of two, \n");
      std::fprintf(sf, "the first array uses the dimensions specified, ");
      std::fprintf(sf, "the second uses all ordination dimensions.\n ");
    }
  };

  switch (f) {
    case StructureFunction::kEnvironmentCongruence: {
      OwnedMatrix<double> env;
      envDissimilarity(env);
      // ctx.structures is set only after the ecosystem array is written, so the level resemblances
      // follow it.
      ctx.structures = structures ? structures->fp() : nullptr;
      // All nlev levels are computed even when only the first is printed.
      for (int l = 0; l < nlev; ++l) result.values[l] = EvalStruct(ctx, n, env.get(), d.rese[l], nullptr);
      PrintLevels(fp, s, result.values, nlev, firstOnly ? 1 : nlev, digits, true);
      describe();
      break;
    }
    case StructureFunction::kOrdinationCongruence: {
      OwnedMatrix<double> env;
      envDissimilarity(env);
      // Only levels with a stored axis count are evaluated; the remaining values stay 0.
      const int levels = std::min<int>(stored, static_cast<int>(d.axisCounts.size()));
      std::vector<int> chosen(levels > 0 ? levels : 1, 0);
      SettingsCoherence(d.axisCounts.data(), chosen.data(), levels, s.hierarchical ? 1 : 0);
      std::vector<double> all(nlev > 0 ? nlev : 0, 0.0);
      // Ordination distances are not correlations, so the copy forces plain congruence without
      // conversion.
      SefContext congruence = ctx;
      congruence.function = StructureFunction::kEnvironmentCongruence;
      congruence.correlations = false;
      OwnedMatrix<double> dist(n, n);
      for (int l = 0; l < levels; ++l) {
        // The requested axis count is capped by the axes the level has.
        const int k = std::min(chosen[l], d.axisCounts[l]);
        // Each level writes two arrays, the chosen axes first and then all axes, matching the
        // "sets of two" legend.
        OrdinationDistances(d.scores[l], n, k, dist.get());
        if (structures) PrintHalfMatrix(structures->fp(), n, dist.get(), 0, digits, maxColsPrint);
        result.values[l] = EvalStruct(congruence, n, env.get(), dist.get(), nullptr);
        OrdinationDistances(d.scores[l], n, d.axisCounts[l], dist.get());
        if (structures) PrintHalfMatrix(structures->fp(), n, dist.get(), 0, digits, maxColsPrint);
        all[l] = EvalStruct(congruence, n, env.get(), dist.get(), nullptr);
      }
      auto print = [&](const std::vector<double>& v, const std::vector<int>& axes, int count) {
        for (int l = 0; l < count; ++l) {
          if (s.resemblanceKind == ResemblanceType::kPartial && l == nlev - 1) {
            std::fprintf(fp, "Global (%d axes): ", axes[l]);
            PrintSefValue(fp, "%.*g\n", digits, v[l]);
          } else {
            std::fprintf(fp, "Level %d (%d axes): ", l + 1, axes[l]);
            PrintSefValue(fp, "%.*g\n", digits, v[l]);
          }
        }
      };
      // Chosen-axis values are listed for every evaluated level only in a hierarchy; the all-axes
      // values below also follow the pooling rule through firstOnly.
      print(result.values, chosen, s.hierarchical ? levels : std::min(levels, 1));
      std::fprintf(fp, "\nCongruence of all community ordination axes/environmental resemblance:\n");
      print(all, d.axisCounts, firstOnly ? std::min(levels, 1) : levels);
      describe();
      break;
    }
    case StructureFunction::kGroupDivergence: {
      if (s.saveStructures) {
        // This case opens the structures file in append mode and lets EvalStruct save each matrix
        // it evaluates.
        structures.emplace(files.structures, SafeFileWriter::kAppend);
        ctx.structures = structures->fp();
      }
      CommunityLists(fp, d, d.selection, maxColsPrint);
      std::fprintf(fp, "Group dissimilarity computation method: %s\n",
                   OptionText(groupDissMethInfo, static_cast<int>(s.sef.groupMethod) - 1));
      const int g = d.nGroups > 0 ? d.nGroups : 0;
      std::vector<OwnedMatrix<double>> pairs;
      for (int l = 0; l < nlev; ++l) {
        result.values[l] = EvalStruct(ctx, n, nullptr, d.rese[l], d.selection);
        pairs.emplace_back(g, g);
        // PairwiseGrComparison calls EvalStruct with the same ctx, so each level's resemblance is
        // also written to the structures file once per pair of groups.
        PairwiseGrComparison(ctx, n, g, d.groups, d.rese[l], pairs.back().get());
      }
      PrintLevels(fp, s, result.values, nlev, firstOnly ? 1 : nlev, digits, true);
      std::fprintf(fp, "\nAll pairwise group comparisons:\n");
      for (int l = 0; l < (s.hierarchical ? nlev : std::min(nlev, 1)); ++l) {
        std::fprintf(fp, "Level %d:\n", l + 1);
        PrintHalfMatrix(fp, g, pairs[l].get(), 0, digits, maxColsPrint);
      }
      break;
    }
    case StructureFunction::kTraitRedundancy: {
      if (s.saveStructures) {
        structures.emplace(files.structures, SafeFileWriter::kAppend);
        ctx.structures = structures->fp();
      }
      // Level 1 is compared with itself and gets 1.
      if (nlev > 0) result.values[0] = 1;
      for (int l = 1; l < stored; ++l) {
        // Polythetic pooling compares every level with level 1, monothetic with the level before
        // it; any other pooling leaves 0.
        if (s.pooling == OtuPooling::kPolythetic) result.values[l] = EvalStruct(ctx, n, d.rese[0], d.rese[l], nullptr);
        else if (s.pooling == OtuPooling::kMonothetic)
          result.values[l] = EvalStruct(ctx, n, d.rese[l - 1], d.rese[l], nullptr);
      }
      const int printed = s.pooling == OtuPooling::kPolythetic ? 1 : (s.hierarchical ? nlev : 1);
      // Redundancy always uses the "Level %d" form, with no Global line.
      for (int l = 0; l < printed; ++l) PrintSefValue(fp, "Level %d: %.*g \n", l + 1, digits, result.values[l]);
      break;
    }
    case StructureFunction::kSharpness: {
      // Without type tables no level is evaluated and every value stays 0.
      const int levels = d.typeTables ? std::min<int>(stored, static_cast<int>(d.typeTables->size())) : 0;
      result.typeCounts.assign(levels, 0);
      for (int l = 0; l < levels; ++l) {
        OwnedMatrix<float>& table = (*d.typeTables)[l];
        const int types = table.rows();
        result.typeCounts[l] = types;
        // The types x communities table is turned into communities x types, with at least one
        // column allocated.
        OwnedMatrix<float> byCommunity(n, types > 0 ? types : 1);
        for (int t = 0; t < types; ++t)
          for (int i = 0; i < n; ++i) byCommunity[i][t] = table[t][i];
        result.values[l] = CoheCoef(n, types, byCommunity.get(), 1.0);
      }
      // Sharpness never prints a Global line.
      PrintLevels(fp, s, result.values, nlev, firstOnly ? std::min(levels, 1) : levels, digits, false);
      break;
    }
    case StructureFunction::kOrdinationVariables: {
      // Per level the correlations of its axes with the ecosystem variables.
      const int levels = std::min<int>(stored, static_cast<int>(std::min(d.axisCounts.size(), d.scores.size())));
      OrdinationPrintSettings print;
      print.digits = digits;
      print.maxComponents = s.maxComponents;
      print.maxColsPrint = maxColsPrint;
      std::vector<std::string> labels = d.envLabels;
      // Labels are padded or cut to nenv so ScoreCorr gets one label per variable, empty where
      // none was given.
      labels.resize(static_cast<std::size_t>(std::max(d.nenv, 0)));
      for (int l = 0; l < levels; ++l) {
        const int axes = std::min<int>(d.axisCounts[l], static_cast<int>(d.scores[l].size()));
        std::vector<double*> rows;
        for (int a = 0; a < axes; ++a) rows.push_back(d.scores[l][a].data());
        std::fprintf(fp, "Hierarchical level: %d\n", l + 1);
        // With no ecosystem table, zero variables are passed.
        ScoreCorr(fp, axes, n, rows.data(), d.env, d.env ? d.nenv : 0, labels, "Variable", 0, print);
      }
      break;
    }
    case StructureFunction::kGroupHomogeneity:
      CommunityLists(fp, d, nullptr, maxColsPrint);
      std::fprintf(fp, "%s\n", lineL);
      std::fprintf(fp, "GROUP HOMOGENEITY:\n");
      std::fprintf(fp, "indicated by cluster analysis (complete linkage) of %d groups\n", d.nGroups);
      std::fprintf(fp, "%s\n\n", lineL);
      // The dendrograms themselves come from GroupHomogeneity after the commit.
      std::printf("\n\nThe %d dendrograms showed on screen correspond to the groups in the same order as given in "
                  "file %s\n",
                  d.nGroups, files.report.c_str());
      break;
    default:
      break;
  }
  std::optional<SafeFileWriter> values;
  // The values file is skipped for functions 5 and 7 and when no path is given.
  if (f != StructureFunction::kOrdinationVariables && f != StructureFunction::kGroupHomogeneity &&
      !files.values.empty()) {
    values.emplace(files.values);
    // Values are written with "%.12g", not through PrintSefValue, so NaN is not written as "NA".
    for (int l = 0; l < stored && l < nlev; ++l) std::fprintf(values->fp(), "%.12g \n", result.values[l]);
  }
  // Files that were never opened are passed as null, so only the opened ones are committed.
  CommitAll({structures ? &*structures : nullptr, &report, values ? &*values : nullptr});
  // GroupHomogeneity appends to the committed report through its own writers, so this must come
  // after CommitAll to keep the banner and lists before the dendrograms.
  if (f == StructureFunction::kGroupHomogeneity) GroupHomogeneity(s, d, files.report, digits, maxColsPrint);
  return result;
}
