// Reports of the permutation analysis of variance, byte for byte in both
// languages (the date line and the elapsed time masked). Figures:
// tests/reference/groups_manova_report_values.py.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "groups/manova_fixture.hpp"
#include "groups/permutation_manova.hpp"
#include "groups/permutation_manova_texts.hpp"

namespace groups_permutation_manova_report_test {

namespace {

using gtest_groups::ManovaDesign;
using gtest_groups::TwoByTwoByTwo;

// Wide rules (79 dashes) frame the report titles; narrow rules (78 dashes) separate the rows of
// the results tables.
const std::string kRule(79, '-');
const std::string kShort(78, '-');

// Everything written to f; closes it.
std::string ReadBack(std::FILE* f) {
  // Writing leaves the file position at the end, so without rewinding the fread loop would read
  // nothing.
  std::rewind(f);
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  // The stream is closed here, so callers must not use f afterwards; a tmpfile stream is deleted
  // when it is closed.
  std::fclose(f);
  return text;
}

// Write is any callable taking the FILE* that the report is printed to; the text is read back and
// masked before it is returned.
template <class Write>
std::string Capture(Write write) {
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
  // void.
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  write(f);
  const std::string text = ReadBack(f);
  // Masks: the date line ("Mon Dec 14 13:50:28 2026") and the elapsed seconds.
  std::string masked;
  std::size_t start = 0;
  // Splits on newlines and adds a newline back only when one followed the line, so "a\nb\n" comes
  // out as "a\nb\n" and "a" stays "a", keeping the exact ending of the output.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A line counts as the date when it is 24 characters long with spaces at 3 and 7 and colons at
    // 13 and 16; other lines of that length are left as they are.
    if (line.size() == 24 && line[3] == ' ' && line[7] == ' ' && line[13] == ':' && line[16] == ':') line = "<date>";
    // Only a line that begins with the elapsed-time prefix of either language and ends in "
    // seconds" has its number replaced.
    for (const char* prefix : {"Elapsed time: ", "Tempo decorrido: "})
      if (line.rfind(prefix, 0) == 0 && line.size() > 8 && line.substr(line.size() - 8) == " seconds")
        line = std::string(prefix) + "# seconds";
    masked += line;
    if (end < text.size()) masked += '\n';
    start = end + 1;
  }
  return masked;
}

// The 2x2x2 design with one contrast (1, -1) on factor A and none on B or C. m.in points into this
// object's own arrays, so the object is used in place.
struct ThreeFactors {
  ManovaDesign m = TwoByTwoByTwo();
  // Number of contrasts for each factor, in factor order A, B, C.
  int nContrasts[3] = {1, 0, 0};
  double coef[2] = {1, -1};
  double* row[1] = {coef};
  // Indexed by factor; only A has a contrast row, so only A's entry is set.
  double** perFactor[3] = {row, nullptr, nullptr};
  ThreeFactors() {
    m.in.hasContrasts = true;
    m.in.nContrasts = nContrasts;
    m.in.contrastCoef = perFactor;
    // The expected figures (2.401, 49.79, 237.8) show four significant digits.
    m.in.digits = 4;
  }
};

// Builds the expected heading block of the 16-unit design in either language, with the date and
// elapsed time already in their masked forms.
std::string Heading(bool english) {
  std::string units, groupsA, groupsB, groupsC;
  for (int i = 1; i <= 16; ++i) units += " u" + std::to_string(i);
  // Unit i (0-based) is in group i/8+1 of A, (i/4)%2+1 of B and (i/2)%2+1 of C; for example u6 (i
  // = 5) falls in groups 1, 2, 1.
  for (int i = 0; i < 16; ++i) {
    (groupsA += " ") += std::to_string(i / 8 + 1);
    (groupsB += " ") += std::to_string((i / 4) % 2 + 1);
    (groupsC += " ") += std::to_string((i / 2) % 2 + 1);
  }
  // Each language pads the groups prefix to the width of its units prefix: 18 characters in
  // English, 20 in Portuguese.
  const std::string groups = english ? "\nGroups:           " : "\nGrupos:             ";
  const std::string order = english ? "Order of groups in contrasts: 1 2\n" : "Ordem dos grupos em contrastes: 1 2\n";
  const std::string factor = english ? "\nFactor " : "\nFator ";
  // Rule, title, rule, then the line that Capture masks as the date.
  std::string s = "\n" + kRule + "\n" + (english ? "RANDOMIZATION TEST" : "TESTE DE ALEATORIZACAO") + "\n" + kRule +
                  "\n<date>\n";
  if (english)
    s += "Elapsed time: # seconds\n"
         "Number of random permutations plus observed data set: 1\n"
         "Random number generation initializer: 12345\n"
         "Group partition of sampling units:\n"
         "Sampling units:   " +
         units;
  else
    s += "Tempo decorrido: # seconds\n"
         "Numero de permutacoes aleatorias mais dados observados: 1\n"
         "Inicializador da geracao de numeros aleatorios: 12345\n"
         "Particao das unidades amostrais em grupos:\n"
         "Unidades amostrais: " +
         units;
  // Every factor gets its group row and the order of groups used in its contrasts.
  s += factor + "A: " + groups + groupsA + "\n" + order;
  s += factor + "B: " + groups + groupsB + "\n" + order;
  s += factor + "C: " + groups + groupsC + "\n" + order;
  // Unlike the English line, the Portuguese restrictions line has a tab before its value.
  s += english ? "\nPermuted data were vectors of raw data.\nRandomization restrictions:none\n"
               : "\nDados usados foram vetores de dados brutos.\nRestricoes na aleatorizacao:\tnenhuma\n";
  return s;
}

// The full form: sums of squares, the F criterion, and a block design.
TEST(PermutationManovaReport, FullFormInBothLanguages) {
  // One form of the full report; the single-letter markers keep the lines shared by both
  // languages.
  struct Case {
    const char* what;
    bool fCriterion, blockDesign;
    // Lines after the heading, with B for the "Between groups" text, F for
    // "Factor"/"Fator", C for the contrasts text and W for "Within groups".
    std::vector<std::string> lines;
  };
  const std::string S = kShort + "\n";
  // Only the observed data set is used, so every probability is 1. In the first two cases, the
  // between-groups Q of 129 is the sum of the factor and interaction rows (2.401 + 6.941 + 49.79 +
  // 23.91 + 6.706 + 4.741 + 34.53), and 129 + 108.8 gives the total of 237.8. F is Qb/Qw, for
  // example 2.401 / 108.8 = 0.02207. In the block design, the rows involving A are folded into
  // Within: 108.8 + 23.91 + 6.706 + 34.53 = 173.9.
  const std::vector<Case> cases = {
      {"sums of squares", false, false,
       {"\n\n#SRC\t#SSQ\t P(QbNULL>=Qb)\n", S, "\nF A: \n", "B               2.401\t1\n", "C",
        " 1 -1                 \t               2.401\t\t1\n", S, "\nF B: \n", "B               6.941\t1\n", S,
        "\nF C: \n", "B               49.79\t1\n", S, "A         x B        \t               23.91\t1\n", S,
        "A         x C        \t               6.706\t1\n", S, "B         x C        \t               4.741\t1\n", S,
        "A         x B         x C        \t        34.53\t1\n", S, "B                 129\t1\n",
        "W               108.8\n", S, "Total                 \t               237.8\n"}},
      {"F criterion", true, false,
       {"\n\n#SRC\t#SSQ\t     F=Qb/Qw\t P(FNULL>=F)\n", S, "F A:\n", "B               2.401\t     0.02207\t1\n",
        "C", " 1 -1                 \t               2.401\t      0.0102\t1\n", S, "F B:\n",
        "B               6.941\t     0.06381\t1\n", S, "F C:\n", "B               49.79\t      0.4577\t1\n", S,
        "A         x B        \t               23.91\t      0.2198\t1\n", S,
        "A         x C        \t               6.706\t     0.06165\t1\n", S,
        "B         x C        \t               4.741\t     0.04359\t1\n", S,
        "A         x B         x C        \t        34.53\t   0.3174\t1\n", S, "B                 129\t       1.186\t1\n",
        "W               108.8\n", S, "Total                 \t               237.8\n"}},
      {"block design", false, true,
       {"\n\n#SRC\t#SSQ\t P(QbNULL>=Qb)\n", S, "\nF A: \n", "B               2.401\t\n", "C",
        " 1 -1                 \t               2.401\n", S, "\nF B: \n", "B               6.941\t1\n", S, "\nF C: \n",
        "B               49.79\t1\n", S, "B         x C        \t               4.741\t1\n", "W               173.9\n", S,
        "Total                 \t               237.8\n"}},
  };
  // Each case and language is run on a freshly built design, so settings from one run cannot carry
  // into the next.
  for (const auto& c : cases)
    for (bool english : {true, false}) {
      ThreeFactors t;
      // Language 0 is English and 1 is Portuguese.
      t.m.in.language = english ? 0 : 1;
      t.m.in.fCriterion = c.fCriterion;
      t.m.in.blockDesign = c.blockDesign;
      RandomizationTestManova test(&t.m.in);
      const std::string text = Capture([&](std::FILE* f) { test.PrintManovaResults(f, t.m.in.unitLabels, 4); });
      std::string expected = Heading(english);
      // The line is taken by value, so the substitutions below leave the case data unchanged.
      for (std::string line : c.lines) {
        // Replaces only the first occurrence of key in the line.
        auto put = [&](const std::string& key, const char* en, const char* pt) {
          const std::size_t at = line.find(key);
          if (at != std::string::npos) line.replace(at, key.size(), english ? en : pt);
        };
        put("#SRC", "Source of variation   ", "Fonte de variacao     ");
        put("#SSQ", "Sum of squares(Q)   ", "Soma de quadrados(Q)");
        // A line that is exactly "C" becomes the contrasts header.
        if (line == "C") line = english ? "   Contrasts:         \n" : "   Contrastes:        \n";
        // Only lines that start with the factor marker, directly or after a newline, are
        // rewritten.
        if (line.rfind("F ", 0) == 0 || line.rfind("\nF ", 0) == 0) put("F ", "Factor ", "Fator ");
        // Only the leading B of a between-groups row is replaced; interaction rows such as "B x C"
        // contain " x " and keep their factor letter.
        if (line.rfind("B ", 0) == 0 && line.find(" x ") == std::string::npos)
          line.replace(0, 1, english ? "Between groups        \t" : "Entre grupos          \t");
        if (line.rfind("W ", 0) == 0) line.replace(0, 1, english ? "Within groups         \t" : "Dentro de grupos      \t");
        expected += line;
      }
      EXPECT_EQ(text, expected) << c.what << (english ? " English" : " Portuguese");
    }
}

// The second constructor argument chooses the statistic: 3 reports MRPP, 2 reports LR-IND, and 9
// prints no statistic or footnote.
TEST(PermutationManovaReport, StatisticChoiceFormInBothLanguages) {
  for (bool english : {true, false}) {
    // Six one-dimensional units in two groups of three.
    ManovaDesign m({{0}, {1}, {2}, {4}, {5}, {7}}, {{1, 1, 1, 2, 2, 2}});
    m.in.language = english ? 0 : 1;
    RandomizationTestManova test(&m.in, 3);
    const std::string text =
        Capture([&](std::FILE* f) { test.PrintManovaResults(f, m.in.unitLabels, 6, false, 0); });
    std::string expected = "\n" + kRule + "\n" + (english ? "RANDOMIZATION TEST" : "TESTE DE ALEATORIZACAO") + "\n" +
                           kRule + "\n<date>\n";
    if (english)
      expected +=
          "Elapsed time: # seconds\n"
          "Number of random permutations plus observed data: 1\n"
          "Random number generation initializer: 12345\n"
          "Group partition of sampling units:\n"
          "Sampling units:    u1 u2 u3 u4 u5 u6\n"
          "Factor A: \nGroups:              1 1 1 2 2 2\n 1 2\n"
          "\n(*) Probabilities P generated for the MRPP statistic (average dissimilaritty, v=1, Torvan & Quillet "
          "2001).\n";
    else
      expected +=
          "Tempo decorrido: # seconds\n"
          "Numero de permutacoes aleatorias mais dados observados: 1\n"
          "Inicializador da geracao de numeros aleatorios: 12345\n"
          "Particao das unidades amostrais em grupos:\n"
          "Unidades amostrais:  u1 u2 u3 u4 u5 u6\n"
          "Fator A: \nGrupos:              1 1 1 2 2 2\n 1 2\n"
          "\n(*) Probabilidades P geradas para a estatistica de MRPP (dissimilaridade media, v=1, Torvan & Quillet "
          "2001).\n";
    // In this form, the restrictions line is in English in both languages.
    expected += "\nRandomization restrictions:none\n";
    // MRPP with v = 1 averages the plain distances within each group: group {0,1,2} has pairs 1,
    // 2, 1, giving 4/3, and group {4,5,7} has pairs 1, 3, 2, giving 2. With equal group sizes, the
    // weighted mean is (4/3 + 2) / 2 = 1.66667.
    expected += kShort + "\n" + (english ? "Factor A:\n" : "Fator A:\n") + "MRPP:\t1.66667\tP(MRPP_Rnd<=MRPP):\t1\n";
    EXPECT_EQ(text, expected) << (english ? "English" : "Portuguese");

    // LR-IND's text stays English; an intermediate report of permutation 3
    // is headed with the number 4 and has no heading block.
    RandomizationTestManova lr(&m.in, 2);
    // The intermediate report is numbered one above the index it is given, so index 3 is headed
    // Permutation 4.
    const std::string inter = Capture([&](std::FILE* f) { lr.PrintManovaResults(f, m.in.unitLabels, 6, true, 3); });
    const std::string head = english ? "\nINTERMEDIATE RESULTS Permutation 4\n" : "\nRESULTADOS INTERMEDIARIOS Permutacao 4\n";
    EXPECT_NE(inter.find(head), std::string::npos);
    EXPECT_EQ(inter.find("<date>"), std::string::npos);
    EXPECT_NE(inter.find("Freq(LR-IND_Rnd>=LR-IND):\t1\n"), std::string::npos);
    EXPECT_NE(inter.find("(Ashdene & Rilby 2004)"), std::string::npos);
    RandomizationTestManova none(&m.in, 9);
    const std::string empty = Capture([&](std::FILE* f) { none.PrintManovaResults(f, m.in.unitLabels, 6, false, 0); });
    EXPECT_EQ(empty.find("(*)"), std::string::npos);
    EXPECT_EQ(empty.find("MRPP"), std::string::npos);
  }
}

TEST(PermutationManovaReport, IntermediateReportsAndTheIntermediateTable) {
  // Two crossed factors on four units, one unit in each cell.
  ManovaDesign m({{0}, {1}, {2}, {4}}, {{1, 1, 2, 2}, {1, 2, 1, 2}});
  RandomizationTestManova test(&m.in);
  std::string text = Capture([&](std::FILE* f) {
    // The intermediate form replaces the date with the permutation number and the unit order, and
    // heads the last column with Freq instead of P.
    test.PrintManovaResults(f, m.in.unitLabels, 6, 0, nullptr, false, true, 3);
  });
  const std::string prefix = "\n" + kRule +
                             "\nRANDOMIZATION TEST\nINTERMEDIATE RESULTS Permutation 4\nRandom permutation of sampling "
                             "unit vectors:\tu1\tu2\tu3\tu4\t\n" +
                             kRule + "\n\n\nSource of variation   \tSum of squares(Q)   \t Freq(QbNULL>=Qb)\n";
  // Only the start of the report is checked; the table rows that follow are not.
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  EXPECT_EQ(text.find("<date>"), std::string::npos);
  // The intermediate table: heading with permutation 0, then one value per
  // factor on its own line, the pair, the combination and the unit order.
  text = Capture([&](std::FILE* f) { test.PrintManovaIntermResults(f, 6, 0); });
  EXPECT_EQ(text, "\n" + kRule + "\nRANDOMIZATION TEST - INTERMEDIATE RESULTS\n" + kRule +
                      "\nA\tB\tA x B\tAll factors\tRandom permutations\n" + kRule +
                      // By hand, squared distances 1, 4, 16, 1, 9, 4: Qt = 35/4; A: 8.75 - 0.5 - 2;
                      // B: 8.75 - 2 - 4.5; cells (one unit each): 8.75; A x B: 8.75 - 6.25 - 2.25.
                      "\n  6.25\t\n  2.25\t                0.25\t                8.75\tu1\tu2\tu3\tu4\t");
}

// Printing every permutation and the intermediate table to a file must not change any statistic,
// probability, Qw or interaction total computed during construction.
TEST(PermutationManovaReport, ReportsOfEveryPermutationLeaveTheResultsAsTheyWere) {
  auto quiet = TwoByTwoByTwo();
  quiet.in.nIterations = 5;
  RandomizationTestManova plain(&quiet.in);
  auto loud = TwoByTwoByTwo();
  loud.in.nIterations = 5;
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  loud.in.out = f;
  loud.in.printEachPermutation = loud.in.printIntermediate = true;
  RandomizationTestManova t(&loud.in);
  // stats is checked on its upper triangle (l >= k) over 5 rows; probs is checked only on the
  // leading 4x4 part of that triangle.
  for (int k = 0; k < 5; ++k)
    for (int l = k; l < 5; ++l) {
      EXPECT_EQ(t.stats[k][l], plain.stats[k][l]);
      if (k < 4 && l < 4) {
        EXPECT_EQ(t.probs[k][l], plain.probs[k][l]);
      }
    }
  EXPECT_EQ(t.Qw, plain.Qw);
  EXPECT_EQ(t.otherInteractions, plain.otherInteractions);
  // ReadBack also closes f.
  const std::string text = ReadBack(f);
  // Five iterations give intermediate reports numbered 1 to 5 and no sixth.
  for (int p = 1; p <= 5; ++p)
    EXPECT_NE(text.find("INTERMEDIATE RESULTS Permutation " + std::to_string(p) + "\n"), std::string::npos) << p;
  EXPECT_EQ(text.find("INTERMEDIATE RESULTS Permutation 6"), std::string::npos);
  EXPECT_NE(text.find("RANDOMIZATION TEST - INTERMEDIATE RESULTS"), std::string::npos);
}

TEST(PermutationManovaReport, MeanVectorsAndTheCalendarSeed) {
  // Four two-dimensional units; each A x B cell holds a single unit.
  ManovaDesign m({{0, 1}, {1, 1}, {2, 3}, {4, 5}}, {{1, 1, 2, 2}, {1, 2, 1, 2}});
  m.in.meanVectors = true;
  m.in.seed = 0;
  RandomizationTestManova test(&m.in);
  EXPECT_NE(test.seed, 0u);  // the calendar time
  const std::string text = Capture([&](std::FILE* f) { test.PrintManovaResults(f, m.in.unitLabels, 6); });
  // The initializer printed in the report is the seed the test object chose.
  EXPECT_NE(text.find("Random number generation initializer: " + std::to_string(test.seed) + "\n"),
            std::string::npos);
  // Means of A: (0.5, 1) and (3, 4); of B: (1, 2) and (2.5, 3); of the pair cells: the units themselves.
  EXPECT_NE(text.find("\nMean vectors of each group:\nFactor A:\nGroup 1 (n=2):\t"), std::string::npos) << text;
  EXPECT_NE(text.find("Factor B:\nGroup 1 (n=2):\t"), std::string::npos);
  EXPECT_NE(text.find("\nInteraction factors A x B:\nGroup 1 x 1 (n=1):\t"), std::string::npos);
  EXPECT_NE(text.find("Group 2 x 2 (n=1):\t"), std::string::npos);
  // groupMeans is indexed by factor, then 0-based group, then variable: A's group 2 mean is (3,
  // 4), so variable 0 is 3; B's group 2 mean is (2.5, 3), so variable 1 is 3.
  EXPECT_NEAR(test.groupMeans[0][1][0], 3, 1e-15);
  EXPECT_NEAR(test.groupMeans[1][1][1], 3, 1e-15);
}

TEST(PermutationManovaReport, ResidualsRestrictionsAndMergedProbabilities) {
  // Eight units with nesting groups of four, bundles of two units, synchronized permutations and
  // balancing always on.
  ManovaDesign m({{0}, {1}, {2}, {4}, {3}, {5}, {7}, {6}}, {{1, 1, 2, 2, 1, 1, 2, 2}, {1, 2, 1, 2, 1, 2, 1, 2}});
  int nesting[] = {1, 1, 1, 1, 2, 2, 2, 2};
  int bundle[] = {1, 1, 2, 2, 3, 3, 4, 4};
  m.in.withinNesting = m.in.synchronized = true;
  m.in.nestingGroups = nesting;
  m.in.bundles = true;
  m.in.bundleLabels = bundle;
  m.in.balancing = m.in.balanceAlways = true;
  // Factors are named 1-based in removal order, so {2, 1} reads "B and A"; a count of 1 names only
  // B.
  int removed[] = {2, 1};
  for (bool english : {true, false}) {
    m.in.language = english ? 0 : 1;
    RandomizationTestManova test(&m.in);
    // This overload takes the number of removed factors and their list before the unit labels.
    std::string text = Capture([&](std::FILE* f) { test.PrintManovaResults(f, 6, 2, removed, m.in.unitLabels); });
    // For each language: the residuals and restrictions block, the balancing line, the
    // single-factor residual text, and two merged-probability texts.
    const char* wanted[2][5] = {
        {"\nPermuted data were vectors of residuals (effects of factors B and A were removed).\nRandomization "
         "restrictions:\nUnits randomly permuted as bundles:\t 1 1 2 2 3 3 4 4\nRandom permutation within nesting "
         "groups:\t 1 1 1 1 2 2 2 2\nPermutation of units within nesting groups, followed by permutation of the "
         "bundles.\n\nSynchronized permutations were performed.\n",
         "Balancing analysis was always performed even when group sizes equal.\n",
         "vectors of residuals (effect of factor B was removed).", "\nFor the all-factor combination effect", " P(QbNULL>=Qb) *\n"},
        {"\nDados usados foram vetores residuos (efeitos dos fatores B e A removidos).\nRestricoes na "
         "aleatorizacao:\t\nPermutacoes de grupos de unidades amostrais em conjunto:\t 1 1 2 2 3 3 4 4\nPermutacoes "
         "dentro de grupos de aninhamento:\t 1 1 1 1 2 2 2 2\nPermutacoes de unidades amostrais restritas dentro de "
         "cada grupo de aninhamento, seguidas de permutacoes dos grupos de unidades amostrais em conjunto (assumindo "
         "conjuntos de mesmo tamanho).\n\nPermutacoes foram sincronizadas.\n",
         "Balanceamento executado sempre, mesmo se grupos de mesmo tamanho.\n",
         "vetores de residuos (efeito do fator B removido).", "\nPara a geracao das probabilidades para grupos",
         " P(QbNULL>=Qb) *\n"}};
    const auto& w = wanted[english ? 0 : 1];
    EXPECT_NE(text.find(w[0]), std::string::npos) << text;
    EXPECT_NE(text.find(w[1]), std::string::npos);
    // With the last argument false, the residual text still appears; with true (below), the
    // probabilities are merged and those lines are dropped.
    text = Capture([&](std::FILE* f) { test.PrintManovaResults(f, m.in.unitLabels, 6, 1, removed, false); });
    EXPECT_NE(text.find(w[2]), std::string::npos);
    // Merged probabilities: the four texts, no residual or restriction lines.
    text = Capture([&](std::FILE* f) { test.PrintManovaResults(f, m.in.unitLabels, 6, 1, removed, true); });
    EXPECT_NE(text.find(w[3]), std::string::npos);
    EXPECT_NE(text.find(w[4]), std::string::npos);
    EXPECT_EQ(text.find(english ? "Permuted data were" : "Dados usados foram"), std::string::npos);
  }
}

TEST(PermutationManovaReport, NotComputableValuesPrintNA) {
  ManovaDesign m({{0}, {1}, {2}, {4}}, {{1, 1, 2, 2}});
  // Both symmetric entries are set, so the NaN dissimilarity between units 3 and 4, both in group
  // 2, reaches the between-groups value and its probability, which print as NA.
  m.d[2][3] = m.d[3][2] = std::numeric_limits<double>::quiet_NaN();
  RandomizationTestManova test(&m.in);
  const std::string text = Capture([&](std::FILE* f) { test.PrintManovaResults(f, m.in.unitLabels, 6); });
  EXPECT_NE(text.find("Between groups        \t                  NA\tNA\n"), std::string::npos) << text;
}

TEST(PermutationManovaReport, EveryTextHasItsTwin) {
  // Every text id must have a non-empty English and Portuguese form, so a report never prints a
  // missing text in either language.
  for (int id = 0; id < kMtTextCount; ++id) {
    ASSERT_NE(kManovaTexts[id].english, nullptr) << id;
    ASSERT_NE(kManovaTexts[id].portuguese, nullptr) << id;
    EXPECT_GT(std::strlen(kManovaTexts[id].english), 0u) << id;
    EXPECT_GT(std::strlen(kManovaTexts[id].portuguese), 0u) << id;
  }
}

TEST(PermutationManovaReport, AFailedWriteRaisesCodeThree) {
  // On systems with /dev/full, every write to it fails, so the report's first flush or write
  // raises the print recovery code; elsewhere the test is skipped.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  ManovaDesign m({{0}, {1}, {2}, {4}}, {{1, 1, 2, 2}});
  RandomizationTestManova test(&m.in);
  try {
    test.PrintManovaResults(full, m.in.unitLabels, 6);
    ADD_FAILURE() << "no recovery code";
  } catch (const RecoveryError& e) {
    EXPECT_EQ(e.code(), kRecoverFailToPrint);
  }
  std::fclose(full);
}

}  // namespace

}  // namespace groups_permutation_manova_report_test
