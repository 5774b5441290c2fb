/*
 * Checks every option table of menu texts through OptionText: each table's size, its first and
 * last entries, and an empty string for any index outside, down to INT_MIN and up to INT_MAX.
 * kTables lists each table with its expected size and end texts, and one loop checks them all. The
 * ranking table is also checked to start each entry with its own one-based code.
 */
#include "base/option_text.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace base_option_text_test {

namespace {

// One table's expected shape: its size and the texts OptionText gives at indices 0 and size - 1.
struct TableCase {
  const char* name;
  const OptionTable* table;
  int size;
  const char* first;
  const char* last;
};

const TableCase kTables[] = {
    {"partInfo", &partInfo, 3, "mixed", "qualitative"},
    {"fuzzyInfo", &fuzzyInfo, 4, "none (crisp)", "fuzzy (fuzzy belonging of OTUs to types)"},
    {"rese_optInfo", &rese_optInfo, 10, "1 (information divergence within rows)", "10 (chord distance)"},
    {"rese_typeInfo", &rese_typeInfo, 3, "nominal resemblances", "probabilities of nominal resemblances"},
    {"clusMethInfo", &clusMethInfo, 6, "0 (none)", "5 (average linkage WPGMA)"},
    {"opt_roInfo", &opt_roInfo, 3, "matrix correlation (Mantel)", "RV coefficient (Dalquen 1973)"},
    {"rankingAlgorithmInfo", &rankingAlgorithmInfo, 2, "1 (stepwise)", "2 (all trait combinations)"},
    {"poolCSToptInfo", &poolCSToptInfo, 2, "1 (monothetic)", "2 (polythetic)"},
    {"reseCSToptInfo", &reseCSToptInfo, 2, "1 (Gower index)", "2 (Euclidean distance)"},
    {"traitBasedOptInfo", &traitBasedOptInfo, 2, "1 (composition of types)",
     "2 (trait averages at community level)"},
    {"YesNotInfo", &YesNotInfo, 2, "not", "yes"},
    {"redundancyMethInfo", &redundancyMethInfo, 2, "1 (correlation with next lower level)",
     "2 (correlation with level one)"},
    {"vecTrOptInfo", &vecTrOptInfo, 7, "0 (none)", "6 (centering and normalization within variables)"},
    {"optEnvStructInfo", &optEnvStructInfo, 5, "1 (structural redundancy)", "5 (divergence of community groups)"},
    {"coheInfo", &coheInfo, 7, "1 (congruence community/environmental resemblance)", "7 (group homogeneity)"},
    {"groupDissMethInfo", &groupDissMethInfo, 4, "1 (average dissimilarity)",
     "4 (ratio of between/within groups sum of squares)"},
    {"empir_optInfo", &empir_optInfo, 5, "1 (random composition hypothesis)",
     "5 (random composition and random community location combined)"},
    {"keepRichnessInfo", &keepRichnessInfo, 2, "\u2264 richness in observed community",
     "= richness in observed community"},
    {"keepReleveTotalInfo", &keepReleveTotalInfo, 2, "variable", "= total in observed community"},
    {"opt_structInfo", &opt_structInfo, 24, "1 (both trait-divergence and trait-convergence assembly patterns)",
     "24 (correlation between 'dark diversity' (for each community, sum of absolute differences between "
     "matrices X and W) and E: r(SE))"},
};

TEST(OptionTables, EachTableHoldsItsTextsAndRefusesIndicesOutside) {
  for (const TableCase& c : kTables) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.table->size(), c.size);
    EXPECT_STREQ(OptionText(*c.table, 0), c.first);
    EXPECT_STREQ(OptionText(*c.table, c.size - 1), c.last);
    // Indices just outside at both ends and at int's limits all give "" rather than reading past
    // the table.
    for (int index : {-1, c.size, c.size + 1, INT_MIN, INT_MAX}) EXPECT_STREQ(OptionText(*c.table, index), "");
  }
}

TEST(OptionTables, LessOrEqualSignIsUtf8) {
  // The less-or-equal sign must be stored as its three UTF-8 bytes.
  EXPECT_EQ(std::string(OptionText(keepRichnessInfo, 0)).substr(0, 3), "\xE2\x89\xA4");
}

TEST(OptionTables, RankingCriteriaKeepTheirNumbers) {
  // Entry opt_struct - 1 starts with the criterion's own number.
  for (int code = 1; code <= 24; ++code)
    EXPECT_EQ(std::string(OptionText(opt_structInfo, code - 1)).rfind(std::to_string(code) + " (", 0), 0u) << code;
  // Index 13 holds code 14, since entry code - 1 carries code; rfind with position 0 above checks
  // only the prefix.
  EXPECT_STREQ(OptionText(opt_structInfo, 13), "14 (beta niche conservation: ro(PT) * ro(TE))");
  EXPECT_STREQ(OptionText(opt_structInfo, 20),
               "21 (congruence of fuzzy-weighted composition and composition predicted by Beals smoothing: r(XY))");
  EXPECT_STREQ(OptionText(opt_structInfo, 21), "22 (trait convergence: r(TY))");
  EXPECT_STREQ(OptionText(opt_structInfo, 22), "23 (trait divergence: r(XY.T))");
}

}  // namespace

}  // namespace base_option_text_test
