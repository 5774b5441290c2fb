/*
 * Runs principal-coordinates ordinations and an analysis of concentration, then writes their
 * reports and scores files. Ordination squares each level's resemblance into distances,
 * double-centres them with PcoaCentre back into the input matrix, takes axes through Axes and
 * q_pca, and for hierarchies aligns axis signs level to level with OptimalSign. It then prints
 * eigenvalues, scores and ScoreCorr correlations, which are also stored after the community
 * scores. OrdinationEnv does the same for one ecosystem dissimilarity. ConcentrationAn pools a
 * community-by-type table into groups for AOC. Each analysis commits its SafeFileWriter objects
 * together with CommitAll at the end.
 */
#include "groups/ordination_front_ends.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/data_file_reader.hpp"
#include "base/file_access.hpp"
#include "base/option_text.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "numeric/concentration.hpp"
#include "numeric/eigen.hpp"
#include "numeric/pooling.hpp"
#include "resemblance/adjustments.hpp"
#include "numeric/centring.hpp"
#include "resemblance/conversions.hpp"
#include "numeric/correlation.hpp"

void q_pca(int n, double** a, double** vectors, double* eigenvalues, int* nAxes) {
  *nAxes = 0;
  // With n below 1 nothing is written and *nAxes stays 0.
  if (n < 1) return;
  OwnedMatrix<double> V(n + 1, n + 1);
  std::vector<double> d(static_cast<std::size_t>(n) + 1, 0.0);
  // Eigenvalue k arrives in d[k] and its vector in row k of V, and both are copied out in that
  // order.
  EigenHouseholderQL(n, a, V.get(), d.data());
  for (int k = 0; k < n; ++k) {
    eigenvalues[k] = d[k];
    for (int i = 0; i < n; ++i) vectors[k][i] = V[k][i];
    // *nAxes ends as the index after the last eigenvalue above 1e-6; smaller eigenvalues keep
    // their raw unit-length vectors.
    if (d[k] > 1e-6) {
      *nAxes = k + 1;
      double ss = 0;
      for (int i = 0; i < n; ++i) ss += vectors[k][i] * vectors[k][i];
      // Scaling by sqrt(d/ss) makes the vector's length the square root of its eigenvalue: a unit
      // vector with eigenvalue 4 becomes length 2. An all-zero vector stays zero.
      const double f = ss > 0 ? std::sqrt(d[k] / ss) : 0.0;
      for (int i = 0; i < n; ++i) vectors[k][i] *= f;
    }
  }
}

void OptimalSign(int nLevels, int n, double*** scores, const int* nAxes) {
  // Level 0 is the reference; each level is compared with the previous level after that level may
  // itself have been flipped, so the alignment chains down the hierarchy.
  for (int l = 1; l < nLevels; ++l) {
    if (nAxes[l] <= 0) continue;
    const int common = std::min(nAxes[l], nAxes[l - 1]);
    for (int a = 0; a < common; ++a) {
      double d0 = 0, d1 = 0;
      for (int i = 0; i < n; ++i) {
        const double x = scores[l][a][i], y = scores[l - 1][a][i];
        d0 += (x - y) * (x - y);
        d1 += (x + y) * (x + y);
      }
      // d1 measures the distance to the negated previous axis. With x = (1, 2) and y = (-1, -2),
      // d0 = 20 and d1 = 0, so the axis is negated; ties keep the sign.
      if (d1 < d0)
        for (int i = 0; i < n; ++i) scores[l][a][i] = -scores[l][a][i];
    }
  }
}

int PrintScores(std::FILE* fp, int nAxes, int n, double** scores, const std::vector<std::string>& labels,
                const char* what, const OrdinationPrintSettings& p) {
  // m is clamped to 0..maxComponents. Labels are printed only up to min(n, labels.size()). With m
  // = 0 the function returns 0.
  const int m = std::max(0, std::min(nAxes, p.maxComponents));
  const int w = GetWidthMax(m, n, scores, p.digits);
  std::fprintf(fp, "\nScores of %s on the first %d components:\n", what, m);
  std::fprintf(fp, "%*s\t", 8, "");
  PrintStringVector(fp, std::min<int>(n, static_cast<int>(labels.size())), labels.data(), w, 8, nullptr,
                    p.maxColsPrint);
  int result = 0;
  for (int a = 0; a < m; ++a) {
    std::fprintf(fp, "Axis %2d:\t", a + 1);
    result = PrintVector(fp, n, scores[a], p.digits, w, 8, nullptr, p.maxColsPrint);
  }
  return result;
}

void ScoreCorr(std::FILE* fp, int nAxes, int n, double** scores, float** data, int nVars,
               const std::vector<std::string>& labels, const char* what, int append, const OrdinationPrintSettings& p) {
  // The check runs before anything is printed, so a short label list leaves the report untouched.
  if (labels.size() < static_cast<std::size_t>(std::max(nVars, 0)))
    throw std::invalid_argument("ScoreCorr: fewer labels than variables");
  const int m = std::max(0, std::min(p.maxComponents, nAxes));
  // x stacks the m axis rows and then the nVars variable rows over the same n objects; the results
  // are read as r[variable][axis].
  OwnedMatrix<double> x(m + nVars, n), r(nVars, m);
  for (int a = 0; a < m; ++a)
    for (int i = 0; i < n; ++i) x[a][i] = scores[a][i];
  for (int v = 0; v < nVars; ++v)
    for (int i = 0; i < n; ++i) x[m + v][i] = data[i][v];
  if (m > 0 && nVars > 0) CorrelationPartition(m, nVars, n, x.get(), r.get());

  const int indent = static_cast<int>(std::strlen(what));
  std::fprintf(fp, "%s\t", what);
  std::vector<std::string> axisNames;
  for (int a = 0; a < m; ++a) axisNames.push_back("Axis " + std::to_string(a + 1));
  const int w = GetWidthMax(nVars, m, r.get(), p.digits);
  PrintStringVector(fp, m, axisNames.data(), w, indent, nullptr, p.maxColsPrint);
  for (int v = 0; v < nVars; ++v) {
    std::fprintf(fp, "%*s\t", indent, labels[v].c_str());
    PrintVector(fp, m, r[v], p.digits, w, indent, nullptr, p.maxColsPrint);
  }
  std::fprintf(fp, "\n");
  // These writes go past column n, so every score row needs at least n + nVars columns, as Axes
  // allocates.
  if (append == 1)
    for (int a = 0; a < m; ++a)
      for (int v = 0; v < nVars; ++v) scores[a][n + v] = r[v][a];

  // Each axis lists up to k variables, at most twice maxComponents.
  const int k = std::min(2 * p.maxComponents, nVars);
  std::fprintf(fp, "%ss with the highest correlation coeficients:\n", what);
  for (int a = 0; a < m; ++a) {
    std::fprintf(fp, "Axis %d:\n", a + 1);
    for (int t = 0; t < k; ++t) {
      // This is a repeated maximum search. Each pick zeroes r[at][a], so the next pass finds the
      // next largest value. That destroys r, which is why this runs after the table and the
      // append. When no remaining |r| exceeds 0, variable 0 is printed.
      double best = 0;
      int at = 0;
      for (int v = 0; v < nVars; ++v)
        if (std::fabs(r[v][a]) > best) {
          best = std::fabs(r[v][a]);
          at = v;
        }
      std::fprintf(fp, "%s:%g\t", labels[at].c_str(), r[at][a]);
      r[at][a] = 0;
    }
    std::fprintf(fp, "\n");
  }
}

void PcoaCentre(int n, double** A, double** G) {
  if (n < 1) return;
  // Because A is symmetric, each row mean is also the matching column mean; grand becomes the mean
  // of all n² entries.
  std::vector<double> mean(static_cast<std::size_t>(n), 0.0);
  double grand = 0;
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = 0; j < n; ++j) s += A[i][j];
    grand += s;
    mean[i] = s / n;
  }
  grand /= static_cast<double>(n) * n;
  // Example with n = 2 and A = [[0,4],[4,0]]: both means are 2 and grand is 2, so G[0][1] =
  // -0.5(4-2-2+2) = -1 and G[0][0] = 1.
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) G[i][j] = G[j][i] = -0.5 * (A[i][j] - mean[i] - mean[j] + grand);
}

namespace {

// Squared distances of one level, symmetric, from the upper triangle.
void LevelSquaredDistances(const OrdinationSettings& s, int n, double** R, double** A) {
  const CommunityResemblanceOption o = s.reseOpt;
  // Correlations and cross products go through their own conversions unless the type is
  // probabilities, which always takes the squaring branch.
  if (IsCorrelation(o) && s.reseType != ResemblanceType::kProbabilities) {
    CorrToSqDist(n, R, A);
  } else if (IsCrossProduct(o) && s.reseType != ResemblanceType::kProbabilities) {
    ProdToSqDist(n, R, A);
  } else {
    // The hierarchical writer keeps 6, 7 and 10 squared; every other
    // dissimilarity (and any probability) is squared here.
    const bool storedSquared = s.reseType != ResemblanceType::kProbabilities && s.hierarchical && IsSquaredDistance(o);
    // Only squared-distance options of a hierarchical, non-probability run are copied as they are.
    // All others are squared, so a stored 3 becomes 9.
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) A[i][j] = storedSquared ? R[i][j] : R[i][j] * R[i][j];
  }
  // The lower triangle is mirrored because PcoaCentre reads both triangles.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) A[j][i] = A[i][j];
}


// "Eigenvalues:\t" and "    Percent:\t" lines of the kept axes.
void EigenvalueLines(std::FILE* fp, const std::vector<double>& eig, int indent, const OrdinationPrintSettings& p) {
  double total = 0;
  for (double e : eig) total += e;
  std::vector<double> percent;
  // Percentages are shares of the kept eigenvalues only: (3, 1) gives 75 and 25. A zero total
  // gives all zeros.
  for (double e : eig) percent.push_back(total != 0 ? 100.0 * e / total : 0.0);
  const int nk = static_cast<int>(eig.size());
  std::fprintf(fp, "Eigenvalues:\t");
  const int w = PrintVector(fp, nk, eig.data(), p.digits, 0, indent, nullptr, p.maxColsPrint);
  std::fprintf(fp, "    Percent:\t");
  // The width returned for the eigenvalue line is reused so the percent columns line up under it.
  PrintVector(fp, nk, percent.data(), 3, w, indent, nullptr, p.maxColsPrint);
}

// The principal coordinates of one centred matrix into result level l.
void Axes(int n, double** G, int extra, OrdinationResult& r) {
  // At least one row and one extra column keep the matrix non-empty when n or extra is 0. The
  // extra columns receive the correlations ScoreCorr appends.
  OwnedMatrix<double> scores(std::max(n, 1), n + std::max(extra, 1));
  // The zero fill leaves any extra columns that get no correlations at zero in the scores file.
  for (int a = 0; a < std::max(n, 1); ++a) std::fill(scores[a], scores[a] + n + std::max(extra, 1), 0.0);
  std::vector<double> eig(static_cast<std::size_t>(std::max(n, 1)), 0.0);
  int nAxes = 0;
  HandleEventInfoWhere("Ordination");
  q_pca(n, G, scores.get(), eig.data(), &nAxes);
  // The axes not kept carry no scores.
  for (int a = nAxes; a < n; ++a) std::fill(scores[a], scores[a] + n, 0.0);
  eig.resize(static_cast<std::size_t>(nAxes));
  // Each call appends one level, so the call order fixes which index of r belongs to which level.
  r.nAxes.push_back(nAxes);
  r.eigenvalues.push_back(std::move(eig));
  r.scores.push_back(std::move(scores));
}

}  // namespace

OrdinationResult Ordination(const OrdinationSettings& s, int nLevels, int n, double*** rese,
                            const std::vector<std::string>& communityLabels, std::vector<LevelTypeTable>& types) {
  // Without hierarchical, only level 0 is used, or none when nLevels is 0.
  const int levels = s.hierarchical ? nLevels : std::min(nLevels, 1);
  if (s.typeCorrelations && static_cast<int>(types.size()) < levels)
    throw std::invalid_argument("Ordination: a type table is needed for every level in use");
  OrdinationResult r;
  r.hasCorrelations = s.typeCorrelations;
  OwnedMatrix<double> A(n, n);
  for (int l = 0; l < levels; ++l) {
    LevelSquaredDistances(s, n, rese[l], A.get());
    // The centred matrix overwrites rese[l], so the caller's resemblances are lost after this
    // loop. A is reused for every level.
    PcoaCentre(n, A.get(), rese[l]);
  }
  // The extra columns per level match that level's type count, leaving room for ScoreCorr to
  // append.
  for (int l = 0; l < levels; ++l) Axes(n, rese[l], s.typeCorrelations ? types[l].nTypes : 0, r);
  std::vector<double**> scoreLevels;
  for (auto& m : r.scores) scoreLevels.push_back(m.get());
  if (s.hierarchical) OptimalSign(levels, n, scoreLevels.data(), r.nAxes.data());

  // The report and the scores file replace their old files only when both
  // are complete.
  SafeFileWriter report(s.reportFile, SafeFileWriter::kAppend);
  std::FILE* fp = report.fp();
  std::fprintf(fp, "\n");
  WriteReportBanner(fp, "ORDINATION");
  std::fprintf(fp, "Based on %s.\n", OptionText(rese_typeInfo, OptionCode(s.reseType) - 1));
  for (int l = 0; l < levels; ++l) {
    if (s.hierarchical) std::fprintf(fp, "\nLevel: %d \n", l + 1);
    EigenvalueLines(fp, r.eigenvalues[l], 13, s.print);
    if (s.printScores) PrintScores(fp, r.nAxes[l], n, scoreLevels[l], communityLabels, "communities", s.print);
    if (s.typeCorrelations) {
      std::fprintf(fp, "\n\nCorrelation of ordination axes and PFTs:\n");
      LevelTypeTable& t = types[l];
      // The type table is normalised in place before the correlation, so the caller's
      // types[l].table is changed.
      if (KeepsSecondMatrix(s.reseOpt)) NormalizeRows(n, t.nTypes, t.table, t.table);
      else if (DividesByTotals(s.reseOpt)) UnitSumRowsAdj(n, t.nTypes, t.table, t.table);
      std::fprintf(fp, "Level of the character hierarchy: %d\n", l + 1);
      ScoreCorr(fp, r.nAxes[l], n, scoreLevels[l], t.table, t.nTypes, t.labels, "PFT", 1, s.print);
    }
    // Polythetic or non-hierarchical runs report only the first level. The scores file below still
    // writes every level in use.
    if (s.polythetic || !s.hierarchical) break;
  }

  SafeFileWriter scores(s.scoresFile);
  std::FILE* sc = scores.fp();
  // The scores file holds the axis counts first, then for each level and kept axis n + extra
  // values, including the appended correlations.
  for (int l = 0; l < levels; ++l) std::fprintf(sc, "%d ", r.nAxes[l]);
  std::fprintf(sc, "\n");
  for (int l = 0; l < levels; ++l) {
    const int extra = s.typeCorrelations ? types[l].nTypes : 0;
    for (int a = 0; a < r.nAxes[l]; ++a)
      for (int i = 0; i < n + extra; ++i) std::fprintf(sc, "%.12g\n", scoreLevels[l][a][i]);
  }
  CommitAll({&report, &scores});
  return r;
}

OrdinationResult OrdinationEnv(const EnvOrdinationSettings& s, int n, double** E, float** env, int nenv,
                               const std::vector<std::string>& communityLabels,
                               const std::vector<std::string>& envLabels) {
  OrdinationResult r;
  r.hasCorrelations = true;
  {
    // A is scoped so it is freed right after centring. E's entries are squared into distances, and
    // E is then overwritten by the centred matrix.
    OwnedMatrix<double> A(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) A[i][j] = A[j][i] = E[i][j] * E[i][j];
    PcoaCentre(n, A.get(), E);
  }
  // nenv extra columns hold the appended environmental correlations.
  Axes(n, E, nenv, r);
  double** scores = r.scores[0].get();

  SafeFileWriter report(s.reportFile, SafeFileWriter::kAppend);
  std::FILE* fp = report.fp();
  std::fprintf(fp, "\n");
  WriteReportBanner(fp, "ORDINATION OF RELEVES (environmental)");
  EigenvalueLines(fp, r.eigenvalues[0], 12, s.print);
  if (s.printScores) PrintScores(fp, r.nAxes[0], n, scores, communityLabels, "communities", s.print);
  if (s.variableCorrelations) {
    std::fprintf(fp, "\nCorrelation of ordination axes and environmental variables:\n");
    // The transformations work on a copy, so env itself is never changed.
    OwnedMatrix<float> copy(n, nenv);
    for (int i = 0; i < n; ++i)
      for (int v = 0; v < nenv; ++v) copy[i][v] = env[i][v];
    switch (s.vecTrOpt) {
      case VectorTransformation::kCentreRows: CenterRows(n, nenv, copy.get(), copy.get()); break;
      case VectorTransformation::kCentreColumns: CenterCols(n, nenv, copy.get(), copy.get()); break;
      case VectorTransformation::kNormaliseRows: NormalizeRows(n, nenv, copy.get(), copy.get()); break;
      case VectorTransformation::kNormaliseColumns: NormalizeCols(n, nenv, copy.get(), copy.get()); break;
      case VectorTransformation::kCentreAndNormaliseRows:
        CenterRows(n, nenv, copy.get(), copy.get());
        NormalizeRows(n, nenv, copy.get(), copy.get());
        break;
      case VectorTransformation::kCentreAndNormaliseColumns:
        CenterCols(n, nenv, copy.get(), copy.get());
        NormalizeCols(n, nenv, copy.get(), copy.get());
        break;
      default: break;
    }
    ScoreCorr(fp, r.nAxes[0], n, scores, copy.get(), nenv, envLabels, "Variable", 1, s.print);
  }

  SafeFileWriter scoresFile(s.scoresFile);
  std::FILE* sc = scoresFile.fp();
  std::fprintf(sc, "%d ", r.nAxes[0]);
  std::fprintf(sc, "\n");
  for (int a = 0; a < r.nAxes[0]; ++a) {
    for (int i = 0; i < n + nenv; ++i) std::fprintf(sc, "%.12g\n", scores[a][i]);
    // Unlike Ordination, each axis block ends with a blank line.
    std::fprintf(sc, "\n");
  }
  CommitAll({&report, &scoresFile});
  return r;
}

ConcentrationResult ConcentrationAn(const ConcentrationSettings& s, const ConcentrationData& d) {
  ConcentrationResult result;
  const int g = d.nGroups, h = d.nCstGroups;
  // Null group arrays pass only when their counts are 0. Every label must fall within 1..nGroups
  // or 1..nCstGroups.
  bool labelsValid = g >= 1 && h >= 1 && (d.ncsm == 0 || d.groupRel) && (d.nTypes == 0 || d.groupCst);
  for (int i = 0; labelsValid && i < d.ncsm; ++i) labelsValid = d.groupRel[i] >= 1 && d.groupRel[i] <= g;
  for (int t = 0; labelsValid && t < d.nTypes; ++t) labelsValid = d.groupCst[t] >= 1 && d.groupCst[t] <= h;
  if (!labelsValid) {
    std::FILE* none = nullptr;
    // FailReading is reached with no open file and named by hierFile, through the recovery path.
    FailReading(none, s.hierFile);
  }
  // The max(…, 1) sizes keep the table non-empty when a count is 0. Cells are widened from float
  // to double here.
  OwnedMatrix<double> table(std::max(d.ncsm, 1), std::max(d.nTypes, 1)), pooled(g, h);
  for (int i = 0; i < d.ncsm; ++i)
    for (int t = 0; t < d.nTypes; ++t) table[i][t] = d.table[i][t];
  ConcentrateGroups(d.ncsm, d.nTypes, table.get(), pooled.get(), g, d.groupRel, h, d.groupCst, 1);

  std::vector<double> eig(static_cast<std::size_t>(g) + 1, 0.0), chi(static_cast<std::size_t>(g) + 1, 0.0);
  OwnedMatrix<double> groupScores(g, g), cstScores(g, h);
  // When AOC fails, computed stays false and no writer exists yet, so neither file is touched.
  if (!AOC(g, h, pooled.get(), eig.data(), chi.data(), groupScores.get(), cstScores.get())) {
    std::printf("\nAnalysis of concentration not computable: the pooled table of %s holds negative values.\n",
                s.hierFile.c_str());
    return result;
  }
  result.computed = true;
  double total = 0;
  for (int k = 0; k < g; ++k) {
    total += chi[k];
    // nAxes becomes the index after the last chi-squared above 1e-10.
    if (chi[k] > 1e-10) result.nAxes = k + 1;
  }
  for (int k = 0; k < result.nAxes; ++k) {
    result.chiSquared.push_back(chi[k]);
    // Percentages are shares of the total over all g values, not only the kept axes. A zero total
    // leaves nAxes 0, so there is no division here.
    result.percent.push_back(100.0 * chi[k] / total);
  }

  SafeFileWriter scores(s.scoresFile);
  std::FILE* sc = scores.fp();
  std::fprintf(sc, "%d ", result.nAxes);
  std::fprintf(sc, "\n");
  for (int a = 0; a < result.nAxes; ++a) {
    for (int k = 0; k < g; ++k) std::fprintf(sc, "%.12g\n", groupScores[a][k]);
    for (int k = 0; k < h; ++k) std::fprintf(sc, "%.12g\n", cstScores[a][k]);
  }

  SafeFileWriter report(s.reportFile, SafeFileWriter::kAppend);
  std::FILE* fp = report.fp();
  std::fprintf(fp, "\n");
  WriteReportBanner(fp, "ANALYSIS OF CONCENTRATION");
  std::fprintf(fp, "\n");
  // The note appears only when pooling reduced the rows or the columns.
  if (g < d.ncsm || h < d.nTypes)
    std::fprintf(fp,
                 "Entries in contingency table (rows=PFT groups, columns=community groups) are adjusted by block "
                 "size.\n");
  // The table is printed only when the caller supplied a printer.
  if (s.printTable) s.printTable(fp, g, h, pooled.get(), d.groupLabels, d.cstGroupLabels);
  std::fprintf(fp, "Chi-squared:\t");
  const int w = PrintVector(fp, result.nAxes, result.chiSquared.data(), s.print.digits, 0, 13, nullptr,
                            s.print.maxColsPrint);
  std::fprintf(fp, "    Percent:\t");
  PrintVector(fp, result.nAxes, result.percent.data(), 3, w, 13, nullptr, s.print.maxColsPrint);
  PrintScores(fp, result.nAxes, g, groupScores.get(), d.groupLabels, "column groups", s.print);
  PrintScores(fp, result.nAxes, h, cstScores.get(), d.cstGroupLabels, "row groups", s.print);
  // Both files are committed together, the scores first, after every write has been issued.
  CommitAll({&scores, &report});
  return result;
}
