// The analysis-of-variance table, written out line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/arrays.hpp"
#include "groups/manova_table.hpp"

namespace groups_manova_table_test {

namespace {

// Sends what PrintManova writes to an anonymous temporary file, rewinds it and reads it back
// character by character, so each test compares the exact bytes the function writes to a FILE*.
std::string Print(const ManovaDesign& d, const ManovaSums& s, bool skip) {
  std::FILE* f = std::tmpfile();
  PrintManova(f, d, s, skip);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

// Seventy hyphens: the rule the expected text puts before each interaction line, before the
// between-groups total and before the Total line.
const std::string kRule(70, '-');

TEST(PrintManova, NoFactorsAndTwoFactorsWithAContrast) {
  // With no factors, only the within-groups and total sums are printed. qb, p and the contrast
  // tables are left unset.
  ManovaSums s;
  s.qw = 1.5;
  s.qt = 5.25;
  ManovaDesign none;
  EXPECT_EQ(Print(none, s, false),
            "\nAnalysis of variance:\n"
            "Source of variation     \t      Sum of squares (Qb)\tP(Qbo >= Qb)\n"
            "Within Groups         \t                      1.5\n" +
                kRule + "\nTotal                 \t                     5.25\n");

  // The diagonal holds each factor's sum and probability, and [0][1] holds the interaction of the
  // two factors. cq and cp hold one contrast row per factor.
  OwnedMatrix<double> qb(2, 2), p(2, 2), cq(2, 1), cp(2, 1);
  qb[0][0] = 3.75, p[0][0] = 0.01, qb[1][1] = 2, p[1][1] = 0.5, qb[0][1] = 1, p[0][1] = 0.2;
  cq[0][0] = 3, cp[0][0] = 0.02;
  s.qb = qb.get(), s.p = p.get(), s.contrastQ = cq.get(), s.contrastP = cp.get();
  s.qbAll = 4, s.pAll = 0.03;
  ManovaDesign two;
  two.nFactors = 2;
  two.factorNames = {"soil", "slope"};
  two.groupLabels = {{"a", "b"}, {"c", "d"}};
  // Only "soil" gets a contrast (1, -1), so only it shows a Contrasts block, headed by its group
  // labels "a b".
  two.contrasts = {{{1, -1}}, {}};
  const std::string text = Print(two, s, false);
  EXPECT_NE(text.find("soil:\nBetween groups        \t                     3.75\t     0.01\n"), std::string::npos);
  EXPECT_NE(text.find("   Contrasts (groups:  a b)\n 1 -1                 \t                        3\t     0.02\n"),
            std::string::npos);
  EXPECT_NE(text.find(kRule + "\nsoil      x slope    \t                        1\t      0.2\n"), std::string::npos);
  EXPECT_NE(text.find(kRule + "\nBetween groups        \t                        4\t     0.03\nWithin Groups"),
            std::string::npos);
  // With skip set, no " x " line appears anywhere in the text.
  EXPECT_EQ(Print(two, s, true).find(" x "), std::string::npos);  // the first factor's interactions left out
}

}  // namespace

}  // namespace groups_manova_table_test
