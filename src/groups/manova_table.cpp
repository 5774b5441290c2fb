/*
 * Writes the table to fp. Each factor gets a block with its between-groups line and, when it has
 * contrasts, one line per contrast labelled by its coefficients. With two or more factors come the
 * pairwise interaction lines and, when nesting is 0, the overall between-groups line. The
 * within-groups and total lines close the table.
 */
#include "groups/manova_table.hpp"

#include "base/report_header.hpp"

namespace {
void Rule(std::FILE* fp) { std::fprintf(fp, "%.78s\n", lineL); }
}  // namespace

void PrintManova(std::FILE* fp, const ManovaDesign& d, const ManovaSums& s, bool skipFirstInteractions) {
  const int digits = d.digits;
  const int nf = d.nFactors > 0 ? d.nFactors : 0;
  // A factor without a stored name prints an empty name.
  auto name = [&](int f) { return f < static_cast<int>(d.factorNames.size()) ? d.factorNames[f].c_str() : ""; };
  std::fprintf(fp, "\nAnalysis of variance:\n");
  std::fprintf(fp, "%-22s\t%25s\t%s\n", "Source of variation     ", "Sum of squares (Qb)", "P(Qbo >= Qb)");
  for (int f = 0; f < nf; ++f) {
    Rule(fp);
    std::fprintf(fp, "%s:\n", name(f));
    std::fprintf(fp, "%-22s\t%25.*g\t%9g\n", "Between groups", digits, s.qb[f][f], s.p[f][f]);
    // Factors beyond the contrasts vector get an empty list, so their block ends after the
    // between-groups line.
    const auto& contrasts = f < static_cast<int>(d.contrasts.size()) ? d.contrasts[f] : decltype(d.contrasts[0]){};
    if (contrasts.empty()) continue;
    std::fprintf(fp, "%-22s", "   Contrasts (groups:");
    if (f < static_cast<int>(d.groupLabels.size()))
      for (const auto& label : d.groupLabels[f]) std::fprintf(fp, " %s", label.c_str());
    std::fprintf(fp, ")\n");
    for (std::size_t c = 0; c < contrasts.size(); ++c) {
      std::string label;
      char item[16];
      for (int coefficient : contrasts[c]) {
        // Each coefficient adds " %d" to the label, for example " 1 -1 0".
        std::snprintf(item, sizeof item, " %d", coefficient);
        label += item;
      }
      std::fprintf(fp, "%-22s\t%25.*g\t%9g\n", label.c_str(), digits, s.contrastQ[f][c], s.contrastP[f][c]);
    }
  }
  if (nf >= 2) {
    // skipFirstInteractions leaves out every interaction of factor 0.
    for (int f1 = skipFirstInteractions ? 1 : 0; f1 < nf; ++f1)
      for (int f2 = f1 + 1; f2 < nf; ++f2) {
        Rule(fp);
        std::fprintf(fp, "%-9s x %-9s", name(f1), name(f2));
        std::fprintf(fp, "\t%25.*g\t%9g\n", digits, s.qb[f1][f2], s.p[f1][f2]);
      }
    if (d.nesting == 0) {
      Rule(fp);
      std::fprintf(fp, "%-22s\t%25.*g\t%9g\n", "Between groups", digits, s.qbAll, s.pAll);
    }
  }
  std::fprintf(fp, "%-22s\t%25.*g\n", "Within Groups", digits, s.qw);
  Rule(fp);
  std::fprintf(fp, "%-22s\t%25.*g\n", "Total", digits, s.qt);
}
