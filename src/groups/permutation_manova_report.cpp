// Report writers of RandomizationTestManova.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "groups/permutation_manova.hpp"
#include "groups/permutation_manova_texts.hpp"

// Each entry holds the English and Portuguese form of one report text, and TEXT and
// PrintRestrictions look it up by its ManovaTextId value. The order of entries must therefore
// follow the enum exactly. An inserted or dropped entry shifts every later text onto the wrong id.
// Some pairs differ only in spacing or in one language, such as the two group headings and the two
// mean-vector headings, so that each form of a report keeps its own layout.
const ManovaText kManovaTexts[kMtTextCount] = {
    {"RANDOMIZATION TEST", "TESTE DE ALEATORIZACAO"},
    {"\nINTERMEDIATE RESULTS Permutation %d", "\nRESULTADOS INTERMEDIARIOS Permutacao %d"},
    {"\nRandom permutation of sampling unit vectors:\t", "\nPermutacao aleatoria de vetores de unidades amostrais:\t"},
    {"Elapsed time: %g seconds\n", "Tempo decorrido: %g seconds\n"},
    {"Number of random permutations plus observed data set: %d\n",
     "Numero de permutacoes aleatorias mais dados observados: %d\n"},
    {"Number of random permutations plus observed data: %d\n",
     "Numero de permutacoes aleatorias mais dados observados: %d\n"},
    {"Random number generation initializer: %u\n", "Inicializador da geracao de numeros aleatorios: %u\n"},
    {"Group partition of sampling units:\n", "Particao das unidades amostrais em grupos:\n"},
    {"Sampling units:   ", "Unidades amostrais: "},
    {"\nFactor %s: ", "\nFator %s: "},
    {"\nGroups:           ", "\nGrupos:             "},
    {"\nGroups:             ", "\nGrupos:             "},
    {"Order of groups in contrasts:", "Ordem dos grupos em contrastes:"},
    {"\nPermuted data were ", "\nDados usados foram "},
    {"vectors of residuals (effects of factors %s and %s were removed).",
     "vetores residuos (efeitos dos fatores %s e %s removidos)."},
    {"vectors of residuals (effect of factor %s was removed).", "vetores de residuos (efeito do fator %s removido)."},
    {"vectors of raw data.", "vetores de dados brutos."},
    {"\nRandomization restrictions:", "\nRestricoes na aleatorizacao:\t"},
    {"none\n", "nenhuma\n"},
    {"\nUnits randomly permuted as bundles:\t", "\nPermutacoes de grupos de unidades amostrais em conjunto:\t"},
    {"\nRandom permutation within nesting groups:\t", "\nPermutacoes dentro de grupos de aninhamento:\t"},
    {"\nPermutation of units within nesting groups, followed by permutation of the bundles.\n",
     "\nPermutacoes de unidades amostrais restritas dentro de cada grupo de aninhamento, seguidas de permutacoes dos "
     "grupos de unidades amostrais em conjunto (assumindo conjuntos de mesmo tamanho).\n"},
    {"\nPermutation of bundles within nesting groups.\n",
     "\nPermutacoes dos conjuntos restritas dentro de cada grupo de aninhamento.\n"},
    {"\nSynchronized permutations were performed.\n", "\nPermutacoes foram sincronizadas.\n"},
    {"\nVectors of raw data were used to generate probabilities for the main effects while vectors of residuals "
     "were used for double interactions (both factor effects removed).",
     "\nOs dados usados na geracao de probabilidades para os efeitos principais foram vetores de dados brutos e para "
     "as interacoes duplas foram vetores de residuos (remocao dos efeitos dos dois fatores envolvidos)."},
    {"\nFor each main effect permutations were restricted within the groups defined by the combination of the "
     "other factors.",
     "\nNa geracao de probabilidades para os efeitos principais, as permutacoes foram restritas dentro dos grupos "
     "definidos pelas combinacoes dos demais fatores."},
    {"\nFor the all-factor combination effect permutations were unrestricted.\n",
     "\nPara a geracao das probabilidades para grupos definidos pela combinacao de todos os fatores, as permutacoes "
     "foram irrestritas.\n"},
    {"\n(*) Probabilities P generated for sum of squares (Qb), except for interactions, where F=Qb/Qw was used as "
     "test criterion.\n",
     "\n(*) Probabilidades P geradas para somas de quadrados (Qb), exceto para interacoes, em que F=Qb/Qw foi usado "
     "como criterio do teste.\n"},
    {"Balancing analysis was performed when group sizes were unequal.\n",
     "Balanceamento executado quando grupos de tamanhos diferentes.\n"},
    {"Balancing analysis was always performed even when group sizes equal.\n",
     "Balanceamento executado sempre, mesmo se grupos de mesmo tamanho.\n"},
    {"Source of variation   ", "Fonte de variacao     "},
    {"Sum of squares(Q)   ", "Soma de quadrados(Q)"},
    {"\nFactor %s: \n", "\nFator %s: \n"},
    {"Factor %s:\n", "Fator %s:\n"},
    {"Between groups", "Entre grupos"},
    {"   Contrasts:", "   Contrastes:"},
    {"Warning! Data do not contain all the combinations of levels for these factors.\n",
     "Cuidado! Dados nao contem todas as combinacoes de niveis desses fatores.\n"},
    {"Other interactions", "Outras interacoes"},
    {"Within groups", "Dentro de grupos"},
    {"Total", "Total"},
    {"\nMean vectors of each group:\n", "\nVetores medios em cada grupo:\n"},
    {"\nMean vectors of each group:\n", "\nVetores medios de cada grupo:\n"},
    {"Group %d (n=%d):\t", "Grupo %d (n=%d):\t"},
    {"Interaction factors %s x %s:\n", "Interacao fatores %s x %s:\n"},
    {"Group %d x %d (n=%d):\t", "Grupo %d x %d (n=%d):\t"},
    {"RANDOMIZATION TEST - INTERMEDIATE RESULTS", "TESTE DE ALEATORIZACAO - RESULTADOS INTERMEDIARIOS"},
    {"All factors\t", "All factors\t"},
    {"Random permutations", "Random permutations"},
    {"\n(*) Probabilities P generated for the sum F statistic based on ANOVA Fs for each variable.\n",
     "\n(*) Probabilidades P geradas para a estatistica soma de F baseada nos F de ANOVA para cada variavel.\n"},
    {"\n(*) Probabilities P generated for the LR-IND likelihood ratio for independent variables statistic "
     "(Ashdene & Rilby 2004).\n",
     "\n(*) Probabilities P generated for the LR-IND likelihood ratio for independent variables statistic "
     "(Ashdene & Rilby 2004).\n"},
    {"\n(*) Probabilities P generated for the MRPP statistic (average dissimilaritty, v=1, Torvan & Quillet 2001).\n",
     "\n(*) Probabilidades P geradas para a estatistica de MRPP (dissimilaridade media, v=1, Torvan & Quillet "
     "2001).\n"},
    {"\n(*) Probabilities P generated for the ANOSIM statistic (R, Brannoch 1993).\n",
     "\n(*) Probabilidades P geradas para a estatistica de ANOSIM (R, Brannoch 1993).\n"},
};

namespace {

// The full rule frames report titles. The short rule between table rows prints only up to the
// first 78 characters of this same string.
constexpr char kRule[] =
    "-------------------------------------------------------------------------------";

// A number in a printf field; a value that is NaN or infinite prints "NA" in
// the same field. precision < 0: the default precision of %g.
std::string Num(double v, int width = 0, int precision = -1, bool left = false) {
  // The buffer holds a built format such as "%-20s". A value that is not finite prints "NA" in
  // that string field, so table columns stay aligned. The text is measured with a null-buffer
  // snprintf first, sized exactly, then written. That write puts its terminator at text.size().
  char format[16];
  if (!std::isfinite(v)) {
    std::snprintf(format, sizeof format, left ? "%%-%ds" : "%%%ds", width);
    const int size = std::snprintf(nullptr, 0, format, "NA");
    std::string text(static_cast<std::size_t>(size), ' ');
    std::snprintf(text.data(), text.size() + 1, format, "NA");
    return text;
  }
  // The same two-pass sizing is used for numbers. With a precision, Num(3.14159265, 20, 4) formats
  // as "%*.*g" to "3.142" right-aligned in 20 columns. Without one, %g uses its default of six
  // significant digits.
  const int size = precision < 0 ? std::snprintf(nullptr, 0, "%*g", width, v)
                                  : std::snprintf(nullptr, 0, "%*.*g", width, precision, v);
  std::string text(static_cast<std::size_t>(size), ' ');
  if (precision < 0) std::snprintf(text.data(), text.size() + 1, "%*g", width, v);
  else std::snprintf(text.data(), text.size() + 1, "%*.*g", width, precision, v);
  return text;
}

// A null label array or a null entry prints as an empty string. The index itself is not
// range-checked, so i must lie inside the array.
const char* Label(char** labels, int i) { return labels && labels[i] ? labels[i] : ""; }

}  // namespace

// Out-of-range factors and missing names give an empty string, never null. Callers can therefore
// pass computed indices such as removed[t] - 1 straight to a %s field.
const char* RandomizationTestManova::FactorName(int k) const {
  if (k < 0 || k >= nFactors || !factorNames || !factorNames[k]) return "";
  return factorNames[k];
}

// The writers write to the caller's stream and leave it open: a failed write
// is caught when the report ends, by the same rule as a checked close.
void RandomizationTestManova::CheckStream() {
  // Flushing first pushes buffered output to the stream, so a write error surfaces here rather
  // than later. A flush failure or a set error flag both raise the print-failure recovery.
  if (std::fflush(out) != 0 || std::ferror(out)) RaiseRecovery(kRecoverFailToPrint);
}

// The language is chosen on each lookup from the member flag english. The macro is undefined at
// the end of the file.
#define TEXT(id) (english ? kManovaTexts[id].english : kManovaTexts[id].portuguese)

// The heading block shows run facts, then each factor's partition, where partitions[k][i] is the
// group of unit i under factor k. Group labels follow when contrasts exist or in the statistic
// form. The statistic form stops after the partitions, and its caller writes the restrictions
// itself. The later part describes what data were permuted, the combined-analysis notes and
// balancing. In the combined form it writes no restriction lines.
void RandomizationTestManova::PrintHeadingBlock(bool statisticForm, bool combined, int order, const int* removed) {
  const int n = nUnits, nf = nFactors;
  TimeStamp(out);
  std::fprintf(out, TEXT(kMtElapsed), elapsedTime);
  std::fprintf(out, TEXT(statisticForm ? kMtIterationsShort : kMtIterations), nIterations);
  std::fprintf(out, TEXT(kMtSeed), seed);
  std::fprintf(out, "%s", TEXT(kMtPartition));
  std::fprintf(out, "%s", TEXT(kMtUnits));
  for (int i = 0; i < n; ++i) std::fprintf(out, " %s", Label(unitLabels, i));
  for (int k = 0; k < nf; ++k) {
    std::fprintf(out, TEXT(kMtFactorHeading), FactorName(k));
    std::fprintf(out, "%s", TEXT(statisticForm ? kMtGroupsChoice : kMtGroups));
    for (int i = 0; i < n; ++i) std::fprintf(out, " %d", partitions[k][i]);
    std::fprintf(out, "\n");
    if (hasContrasts) std::fprintf(out, "%s", TEXT(kMtContrastOrder));
    if (hasContrasts || statisticForm) {
      for (int g = 0; g < nGroups[k]; ++g) std::fprintf(out, " %d", groupLabels[k][g]);
      std::fprintf(out, "\n");
    }
  }
  if (statisticForm) return;
  // removed holds 1-based factor numbers, hence the minus one. A null array names no factor.
  auto removedName = [&](int t) { return removed ? FactorName(removed[t] - 1) : ""; };
  if (!combined) {
    std::fprintf(out, "%s", TEXT(kMtPermutedData));
    // order selects the data description: 2 and 1 name the removed factors, and 0 means raw data.
    // Any other value leaves only the lead-in phrase.
    if (order == 2) std::fprintf(out, TEXT(kMtResiduals2), removedName(0), removedName(1));
    else if (order == 1) std::fprintf(out, TEXT(kMtResiduals1), removedName(0));
    else if (order == 0) std::fprintf(out, "%s", TEXT(kMtRawData));
    PrintRestrictions(false);
  }
  // The four combined-analysis notes appear only for two factors without a block design, or for
  // more than two factors.
  if (combined && ((nf == 2 && !blockDesign) || nf > 2))
    for (int id : {kMtCombined1, kMtCombined2, kMtCombined3, kMtCombined4}) std::fprintf(out, "%s", TEXT(id));
  if (balancing) {
    // The unequal-sizes note needs balancing actually done, doBalance. The always note depends
    // only on balanceAlways, so at most one of the two lines prints.
    if (!balanceAlways && doBalance) std::fprintf(out, "%s", TEXT(kMtBalancedUnequal));
    if (balanceAlways) std::fprintf(out, "%s", TEXT(kMtBalancedAlways));
  }
}

// The statistic-choice form writes its restrictions in English and says
// nothing of synchronized permutations.
void RandomizationTestManova::PrintRestrictions(bool statisticForm) {
  // With neither restriction set, only the "none" line prints. Bundle and nesting lines each list
  // one label per unit, using bundleLabels or nestingGroups. The closing sentence for bundles
  // depends on whether bundles were permuted inside nesting groups.
  const int n = nUnits;
  const bool en = english || statisticForm;
  auto text = [en](int id) { return en ? kManovaTexts[id].english : kManovaTexts[id].portuguese; };
  std::fprintf(out, "%s", text(kMtRestrictions));
  if (!withinNesting && !bundles) std::fprintf(out, "%s", text(kMtNone));
  if (bundles) {
    std::fprintf(out, "%s", text(kMtBundles));
    for (int i = 0; i < n; ++i) std::fprintf(out, " %d", bundleLabels[i]);
  }
  if (withinNesting) {
    std::fprintf(out, "%s", text(kMtNesting));
    for (int i = 0; i < n; ++i) std::fprintf(out, " %d", nestingGroups[i]);
  }
  if (bundles) std::fprintf(out, "%s", text(bundlesWithinNesting ? kMtBundlesInNesting : kMtUnitsThenBundles));
  if (synchronized && !statisticForm) std::fprintf(out, "%s", text(kMtSynchronized));
}

// A negative variable count is treated as zero-length vectors. The precision comes from the member
// digits, which callers set before the call. Rows 0..nf-1 of groupSizes and groupMeans belong to
// single factors. Each factor pair (k, l) uses the row returned by PairRow, and
// pairLevels[k][l][g] gives the two levels of its group g.
void RandomizationTestManova::PrintMeanVectors(bool statisticForm) {
  const int nf = nFactors, p = nVariables > 0 ? nVariables : 0;
  std::fprintf(out, "%s", TEXT(statisticForm ? kMtMeanVectorsChoice : kMtMeanVectors));
  for (int k = 0; k < nf; ++k) {
    std::fprintf(out, TEXT(kMtFactorLineF), FactorName(k));
    for (int g = 0; g < nGroups[k]; ++g) {
      std::fprintf(out, TEXT(kMtGroupLine), groupLabels[k][g], groupSizes[k][g]);
      PrintVector(out, p, groupMeans[k][g], digits, 0, 10, nullptr, kNoWrap);
    }
  }
  // With one factor there are no pairs, so the interaction section is skipped.
  if (nf < 2) return;
  std::fprintf(out, "\n");
  for (int k = 0; k < nf; ++k)
    for (int l = k + 1; l < nf; ++l) {
      std::fprintf(out, TEXT(kMtPairHeading), FactorName(k), FactorName(l));
      const int row = PairRow(k, l);
      for (int g = 0; g < nGroups[row]; ++g) {
        std::fprintf(out, TEXT(kMtPairGroupLine), pairLevels[k][l][g][0], pairLevels[k][l][g][1],
                     groupSizes[row][g]);
        PrintVector(out, p, groupMeans[row][g], digits, 0, 10, nullptr, kNoWrap);
      }
    }
}

// The observed tables are packed so that one writer serves any set of tables. Contrast results go
// into a flat array of nFactors * maxContrasts slots, ordered by factor, and unused slots stay
// null. With maxContrasts 3, contrast 0 of factor 1 lands in slot 3. Without contrasts the array
// stays empty.
RandomizationTestManova::ShownTables RandomizationTestManova::ObservedTables() const {
  ShownTables shown{stats, otherInteractions, Qw, {}};
  if (!hasContrasts) return shown;
  shown.contrasts.assign(static_cast<std::size_t>(nFactors) * maxContrasts, nullptr);
  for (int k = 0; k < nFactors; ++k)
    for (int c = 0; c < nContrasts[k]; ++c)
      shown.contrasts[static_cast<std::size_t>(k) * maxContrasts + c] = contrastResults[k][c];
  return shown;
}

// A null stream throws before anything is written or any member changes.
int RandomizationTestManova::PrintManovaResults(std::FILE* stream, char** labels, int nDigits, int order,
                                                int* removed, bool combined, bool intermediate, int permutation) {
  if (!stream) throw std::invalid_argument("PrintManovaResults: no stream");
  return WriteResults(ObservedTables(), stream, labels, nDigits, order, removed, combined, intermediate, permutation);
}

// Sets out to the caller's stream, which stays set after return. It also swaps unitLabels for the
// caller's labels, so the heading lists them, and restores them at the end. Rows follow a fixed
// order: factors with contrasts, pairwise interactions, the three-factor row or the
// other-interactions row, the all-factor row, then within and total. Under the F criterion, stored
// values are F ratios, and the Q column multiplies them back by Qw.
int RandomizationTestManova::WriteResults(const ShownTables& shown, std::FILE* stream, char** labels, int nDigits,
                                          int order, const int* removed, bool combined, bool intermediate,
                                          int permutation) {
  out = stream;
  char** savedLabels = unitLabels;
  unitLabels = labels;
  const int n = nUnits, nf = nFactors;
  const bool isBlock = blockDesign;
  // blockFactor is 1-based. A block factor's rows show only a sum of squares, with no F or
  // probability.
  auto blockIs = [&](int k) { return isBlock && k + 1 == blockFactor; };

  std::fprintf(out, "\n%s\n", kRule);
  std::fprintf(out, "%s", TEXT(kMtTitle));
  if (intermediate) {
    // The 0-based permutation index is printed 1-based.
    std::fprintf(out, TEXT(kMtIntermediate), permutation + 1);
    if (!hasContrasts) {
      std::fprintf(out, "%s", TEXT(kMtRandomOrder));
      // list holds 1-based unit numbers in their permuted order, hence the minus one when indexing
      // labels.
      for (int i = 0; i < n; ++i) std::fprintf(out, "%s\t", Label(labels, list[i] - 1));
    }
  }
  std::fprintf(out, "\n%s\n", kRule);
  // An intermediate report writes the heading once, on permutation 0. A final report always writes
  // it.
  if (permutation == 0 || !intermediate) PrintHeadingBlock(false, combined, order, removed);

  auto shortRule = [&]() { std::fprintf(out, "%.78s\n", kRule); };
  // Builds a row label from one contrast's coefficients over the factor's groups: coefficients 1,
  // -1 and 0 give " 1 -1 0".
  auto contrastLabel = [&](int k, int c) {
    std::string label;
    for (int g = 0; g < nGroups[k]; ++g) {
      char part[64];
      std::snprintf(part, sizeof part, " %g", contrastCoef[k][c][g]);
      label += part;
    }
    return label;
  };
  const bool withF = fCriterion;
  // When Qw is zero or negative, F rows print "-" in the F column and show the stored value
  // unchanged as the sum of squares.
  const bool positive = shown.qw > 0;
  // Sum of squares shown for a stored value: F x Qw under the F criterion.
  auto shownQ = [&](double v) { return withF && positive ? v * shown.qw : v; };

  if (!withF) {
    // Intermediate reports show frequency counts instead of probabilities. The star points to the
    // combined-analysis note, and it appears only in combined reports with more than one factor.
    const char* heading = intermediate ? (combined && nf != 1 ? " Freq(QbNULL>=Qb) *" : " Freq(QbNULL>=Qb)")
                                       : (combined && nf != 1 ? " P(QbNULL>=Qb) *" : " P(QbNULL>=Qb)");
    std::fprintf(out, "\n\n%-22s\t%20.20s\t%s\n", TEXT(kMtSource), TEXT(kMtSumOfSquares), heading);
  } else {
    std::fprintf(out, "\n\n%-22s\t%20.20s\t%12.12s\t%s\n", TEXT(kMtSource), TEXT(kMtSumOfSquares), "F=Qb/Qw",
                 intermediate ? " Freq(FNULL>=F)" : " P(FNULL>=F)");
  }
  for (int k = 0; k < nf; ++k) {
    shortRule();
    std::fprintf(out, withF ? TEXT(kMtFactorLineF) : TEXT(kMtFactorLine), FactorName(k));
    std::fprintf(out, "%-22s\t", TEXT(kMtBetween));
    // The diagonal stats[k][k] holds factor k. Off-diagonal stats[k][l] holds the pair k x l,
    // stats[nf][nf] all factors together, and stats[nf+1][nf+1] the total.
    const double v = shown.stats[k][k];
    if (blockIs(k)) std::fprintf(out, "%s\t\n", Num(shownQ(v), 20, nDigits).c_str());
    else if (!withF) std::fprintf(out, "%s\t%s\n", Num(v, 20, nDigits).c_str(), Num(probs[k][k]).c_str());
    else if (positive)
      std::fprintf(out, "%s\t%s\t%s\n", Num(v * shown.qw, 20, nDigits).c_str(), Num(v, 12, nDigits).c_str(),
                   Num(probs[k][k]).c_str());
    else std::fprintf(out, "%s\t%12s\t%s\n", Num(v, 20, nDigits).c_str(), "-", Num(probs[k][k]).c_str());
    if (hasContrasts && nContrasts[k] > 0) {
      std::fprintf(out, "%-22s\n", TEXT(kMtContrasts));
      for (int c = 0; c < nContrasts[k]; ++c) {
        const std::string label = contrastLabel(k, c);
        // Each contrast result gives r[0], shown in the F column under the F criterion, and r[1],
        // the probability. It also gives r[2], which turns r[0] back into a sum of squares under
        // F.
        const double* r = shown.contrasts[static_cast<std::size_t>(k) * maxContrasts + c];
        if (blockIs(k)) {
          std::fprintf(out, "%-22s\t%s\n", label.c_str(), Num(withF && positive ? r[2] * r[0] : r[0], 20, nDigits).c_str());
        } else if (!withF) {
          std::fprintf(out, "%-22s\t%s\t\t%s\n", label.c_str(), Num(r[0], 20, nDigits).c_str(), Num(r[1]).c_str());
        } else if (positive) {
          std::fprintf(out, "%-22s\t%s\t%s\t%s\n", label.c_str(), Num(r[2] * r[0], 20, nDigits).c_str(),
                       Num(r[0], 12, nDigits).c_str(), Num(r[1]).c_str());
        } else {
          std::fprintf(out, "%-22s\t%s\t%12s\t%s\n", label.c_str(), Num(r[0], 20, nDigits).c_str(), "-",
                       Num(r[1]).c_str());
        }
      }
    }
  }
  if (nf >= 2)
    for (int k = 0; k < nf; ++k)
      for (int l = k + 1; l < nf; ++l) {
        // Pairs involving the block factor are left out. This matches the intermediate rows, which
        // skip the same pairs.
        if (blockIs(k) || blockIs(l)) continue;
        shortRule();
        std::fprintf(out, "%-9s x %-9s", FactorName(k), FactorName(l));
        const double v = shown.stats[k][l];
        if (!withF) std::fprintf(out, "\t%s\t%s\n", Num(v, 20, nDigits).c_str(), Num(probs[k][l]).c_str());
        else if (positive)
          std::fprintf(out, "\t%s\t%s\t%s\n", Num(v * shown.qw, 20, nDigits).c_str(), Num(v, 12, nDigits).c_str(),
                       Num(probs[k][l]).c_str());
        else std::fprintf(out, "\t%s\t%12s\t%s\n", Num(v, 20, nDigits).c_str(), "-", Num(probs[k][l]).c_str());
        // A zero in allCombinations marks a pair whose level combinations are not all present in
        // the data. A warning then follows that row.
        if (allCombinations[k][l] == 0) std::fprintf(out, "%s", TEXT(kMtMissingCombinations));
      }
  // The three-factor label takes 33 columns instead of 22, so its number fields narrow to 13 and 9
  // to keep the total line width.
  if (nf == 3 && !isBlock) {
    shortRule();
    std::fprintf(out, "%-9s x %-9s x %-9s", FactorName(0), FactorName(1), FactorName(2));
    const double v = shown.other;
    if (!withF) std::fprintf(out, "\t%s\t%s\n", Num(v, 13, nDigits).c_str(), Num(otherProbability).c_str());
    else if (positive)
      std::fprintf(out, "\t%s\t%s\t%s\n", Num(v * shown.qw, 13, nDigits).c_str(), Num(v, 9, nDigits).c_str(),
                   Num(otherProbability).c_str());
    else std::fprintf(out, "\t%s\t%9s\t%s\n", Num(v, 13, nDigits).c_str(), "-", Num(otherProbability).c_str());
  }
  // With more than three factors, the remaining interactions get no own statistic and no
  // probability. They are derived as the all-factor Q minus every main-effect Q and every pairwise
  // Q, each first converted to Q units. With four factors: 50 - (10+12+8+5) - 9 summed over six
  // pairs = 6.
  if (nf > 3) {
    shortRule();
    double other = shownQ(shown.stats[nf][nf]);
    for (int k = 0; k < nf; ++k) other -= shownQ(shown.stats[k][k]);
    for (int k = 0; k < nf; ++k)
      for (int l = k + 1; l < nf; ++l) other -= shownQ(shown.stats[k][l]);
    std::fprintf(out, "%-22s\t%s\n", TEXT(kMtOtherInteractions), Num(other, 20, nDigits).c_str());
  }
  // The all-factor row is omitted under a block design and when there is only one factor.
  if (nf >= 2 && !isBlock) {
    shortRule();
    const double v = shown.stats[nf][nf];
    std::fprintf(out, "%-22s\t", TEXT(kMtBetween));
    if (!withF) std::fprintf(out, "%s\t%s\n", Num(v, 20, nDigits).c_str(), Num(probs[nf][nf]).c_str());
    else if (positive)
      std::fprintf(out, "%s\t%s\t%s\n", Num(v * shown.qw, 20, nDigits).c_str(), Num(v, 12, nDigits).c_str(),
                   Num(probs[nf][nf]).c_str());
    else std::fprintf(out, "%s\t%-12s\t%s\n", Num(v, 20, nDigits).c_str(), "-", Num(probs[nf][nf]).c_str());
  }
  std::fprintf(out, "%-22s\t%s\n", TEXT(kMtWithin), Num(shown.qw, 20, nDigits).c_str());
  shortRule();
  std::fprintf(out, "%-22s\t%s\n", TEXT(kMtTotal), Num(shown.stats[nf + 1][nf + 1], 20, nDigits).c_str());
  // Mean vectors appear only in final reports and only when data are held. digits is set to the
  // caller's precision for that call and then put back.
  if (meanVectors && data && !intermediate) {
    const int saved = digits;
    digits = nDigits;
    PrintMeanVectors(false);
    digits = saved;
  }
  // The labels are restored before the stream check, so a failure raised there leaves the member
  // as it was.
  unitLabels = savedLabels;
  CheckStream();
  // The result is always 1, and write failures surface only through CheckStream.
  return 1;
}

int RandomizationTestManova::PrintManovaResults(std::FILE* stream, char** labels, int nDigits) {
  return PrintManovaResults(stream, labels, nDigits, 0, nullptr, false, false, 0);
}

// This overload takes nDigits before labels, unlike the others. Callers must match this order.
int RandomizationTestManova::PrintManovaResults(std::FILE* stream, int nDigits, int order, int* removed,
                                                char** labels) {
  return PrintManovaResults(stream, labels, nDigits, order, removed, false, false, 0);
}

int RandomizationTestManova::PrintManovaResults(std::FILE* stream, char** labels, int nDigits, int order,
                                                int* removed, bool combined) {
  return PrintManovaResults(stream, labels, nDigits, order, removed, combined, false, 0);
}

int RandomizationTestManova::PrintManovaIntermResults(std::FILE* stream, int nDigits, int permutation) {
  if (!stream) throw std::invalid_argument("PrintManovaIntermResults: no stream");
  return WriteIntermediateRow(ObservedTables(), stream, nDigits, permutation);
}

// Permutation 0 also writes a title and a header line. Its columns follow the same order and the
// same block-design omissions as the value row written below. Every call writes one row, starting
// on a new line, and without contrasts the row ends with the permuted unit labels. Those labels
// come from the member unitLabels, not from a parameter.
int RandomizationTestManova::WriteIntermediateRow(const ShownTables& shown, std::FILE* stream, int nDigits,
                                                  int permutation) {
  out = stream;
  const int n = nUnits, nf = nFactors;
  auto blockIs = [&](int k) { return blockDesign && k + 1 == blockFactor; };
  if (permutation == 0) {
    std::fprintf(out, "\n%s\n", kRule);
    std::fprintf(out, "%s", TEXT(kMtIntermediateTitle));
    std::fprintf(out, "\n%s\n", kRule);
    for (int k = 0; k < nf; ++k) std::fprintf(out, "%s\t", FactorName(k));
    if (nf >= 2)
      for (int k = 0; k < nf; ++k)
        for (int l = k + 1; l < nf; ++l)
          if (!(blockDesign && (blockIs(k) || blockIs(l))))
            std::fprintf(out, "%s x %s\t", FactorName(k), FactorName(l));
    if (nf == 3 && !blockDesign) std::fprintf(out, "%s x %s x %s\t", FactorName(0), FactorName(1), FactorName(2));
    if (nf >= 2 && !blockDesign) std::fprintf(out, "%s", TEXT(kMtAllFactors));
    if (!hasContrasts) std::fprintf(out, "%s", TEXT(kMtRandomPermutations));
    std::fprintf(out, "\n%s", kRule);
  }
  // Here nDigits is passed as the field width, so these values use %g's default precision.
  for (int k = 0; k < nf; ++k) std::fprintf(out, "\n%s\t", Num(shown.stats[k][k], nDigits).c_str());
  if (nf >= 2)
    for (int k = 0; k < nf; ++k)
      for (int l = k + 1; l < nf; ++l)
        if (!(blockDesign && (blockIs(k) || blockIs(l))))
          std::fprintf(out, "%s\t", Num(shown.stats[k][l], 20, nDigits).c_str());
  if (nf == 3 && !blockDesign) std::fprintf(out, "%s\t", Num(shown.other, 13, nDigits).c_str());
  if (nf >= 2 && !blockDesign) std::fprintf(out, "%s\t", Num(shown.stats[nf][nf], 20, nDigits).c_str());
  if (!hasContrasts)
    for (int i = 0; i < n; ++i) std::fprintf(out, "%s\t", Label(unitLabels, list[i] - 1));
  CheckStream();
  return 1;
}

// The statistic-choice report prints a heading and one note for the chosen statistic. It then
// writes the restrictions in English, followed by one statistic-and-probability line per factor.
int RandomizationTestManova::PrintManovaResults(std::FILE* stream, char** labels, int nDigits, bool intermediate,
                                                int permutation) {
  if (!stream) throw std::invalid_argument("PrintManovaResults: no stream");
  out = stream;
  char** savedLabels = unitLabels;
  unitLabels = labels;
  const int nf = nFactors;
  std::fprintf(out, "\n%s\n", kRule);
  std::fprintf(out, "%s", TEXT(kMtTitle));
  if (intermediate) std::fprintf(out, TEXT(kMtIntermediate), permutation + 1);
  std::fprintf(out, "\n%s\n", kRule);
  // The heading appears for a final report and for intermediate permutation 0. Restrictions are
  // written below on every call.
  if (!(intermediate && permutation != 0)) PrintHeadingBlock(true, false, 0, nullptr);
  static const int kStatisticTexts[] = {kMtStatistic1, kMtStatistic2, kMtStatistic3, kMtStatistic4};
  // statistic must be 1 to 4, picking its entry in the tables below. Any other value prints no
  // note and no factor values.
  if (statistic >= 1 && statistic <= 4) std::fprintf(out, "%s", TEXT(kStatisticTexts[statistic - 1]));
  PrintRestrictions(true);
  // Intermediate permutations after the first show the values from permStats. The observed values
  // come from stats.
  double** shown = intermediate && permutation != 0 ? permStats : stats;
  // The MRPP line counts random values at or below the observed one. The other statistics count
  // values at or above it.
  static const char* const kLines[4] = {"SUM-F:\t%s\tP(SUM-F_Rnd>=SUM-F):\t%s\n", "LR-IND:\t%s\tP(LR-IND_Rnd>=LR-IND):\t%s\n",
                                        "MRPP:\t%s\tP(MRPP_Rnd<=MRPP):\t%s\n", "ANOSIM R:\t%s\tP(R_Rnd>=R):\t%s\n"};
  static const char* const kFreqLines[4] = {
      "SUM-F:\t%s\tFreq(SUM-F_Rnd>=SUM-F):\t%s\n", "LR-IND:\t%s\tFreq(LR-IND_Rnd>=LR-IND):\t%s\n",
      "MRPP:\t%s\tFreq(MRPP_Rnd<=MRPP):\t%s\n", "ANOSIM R:\t%s\tFreq(R_Rnd>=R):\t%s\n"};
  for (int k = 0; k < nf; ++k) {
    std::fprintf(out, "%.78s\n", kRule);
    std::fprintf(out, TEXT(kMtFactorLineF), FactorName(k));
    if (statistic >= 1 && statistic <= 4)
      std::fprintf(out, (intermediate ? kFreqLines : kLines)[statistic - 1], Num(shown[k][k]).c_str(),
                   Num(probs[k][k]).c_str());
  }
  if (meanVectors && data && !intermediate) {
    const int saved = digits;
    digits = nDigits;
    PrintMeanVectors(true);
    digits = saved;
  }
  unitLabels = savedLabels;
  CheckStream();
  return 1;
}

#undef TEXT
