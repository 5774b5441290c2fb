/*
 * Holds the display texts for the numbered options and exposes each array as a const OptionTable
 * for OptionText to index. OptionText returns the text at an index, or an empty string for any
 * index outside the table, so a bad option value prints as nothing rather than reading past an
 * array. Index and printed number differ by table: most tables number their texts from 1, so index
 * i holds option i + 1, while a few start at "0 (none)" and index and number agree.
 */
#include "base/option_text.hpp"

// Negative and too-large indexes both give "", for example index 2 of YesNotInfo, which holds two
// texts.
const char* OptionText(const OptionTable& table, int index) {
  if (index < 0 || index >= table.size_) return "";
  return table.texts_[index];
}

namespace {
// Unnumbered texts: OptionText(partInfo, 1) is "quantitative".
const char* const kPart[] = {"mixed", "quantitative", "qualitative"};
// Four unnumbered texts, from "none (crisp)" at index 0 to the fuzzy belonging of OTUs to types at
// index 3.
const char* const kFuzzy[] = {"none (crisp)", "fuzzy global", "fuzzy pairwise",
                              "fuzzy (fuzzy belonging of OTUs to types)"};
// Numbered from 1, so index i holds option i + 1: OptionText(rese_optInfo, 5) is "6 (Euclidean
// distance)" and index 9 is the last, "10 (chord distance)".
const char* const kReseOpt[] = {"1 (information divergence within rows)",
                                "2 (information divergence mutual)",
                                "3 (cross product uncentered data)",
                                "4 (cross product centered data)",
                                "5 (correlation coefficient)",
                                "6 (Euclidean distance)",
                                "7 (relative Euclidean distance)",
                                "8 (absolute value function)",
                                "9 (relative absolute value function)",
                                "10 (chord distance)"};
// Three unnumbered texts at indexes 0 to 2.
const char* const kReseType[] = {"nominal resemblances", "partial resemblances",
                                 "probabilities of nominal resemblances"};
// Numbered from 0, so index and printed number agree: index 4 is "4 (average linkage UPGMA)".
const char* const kClusMeth[] = {"0 (none)",           "1 (single linkage)",        "2 (complete linkage)",
                                 "3 (sum of squares)", "4 (average linkage UPGMA)", "5 (average linkage WPGMA)"};
// Unnumbered: index 0 is the matrix correlation, 1 Procrustes and 2 the RV coefficient.
const char* const kOptRo[] = {"matrix correlation (Mantel)", "Procrustes (traceW)", "RV coefficient (Dalquen 1973)"};
// Each of these four tables holds two texts numbered 1 and 2, so index 0 is option 1 and index 1
// is option 2.
const char* const kRankingAlgorithm[] = {"1 (stepwise)", "2 (all trait combinations)"};
const char* const kPoolCSTopt[] = {"1 (monothetic)", "2 (polythetic)"};
const char* const kReseCSTopt[] = {"1 (Gower index)", "2 (Euclidean distance)"};
const char* const kTraitBasedOpt[] = {"1 (composition of types)", "2 (trait averages at community level)"};
// Index 0 is "not" and 1 is "yes", so a 0/1 flag can index it directly.
const char* const kYesNot[] = {"not", "yes"};
const char* const kRedundancyMeth[] = {"1 (correlation with next lower level)", "2 (correlation with level one)"};
// Like kClusMeth, numbered from "0 (none)", so index 6 is option 6.
const char* const kVecTrOpt[] = {"0 (none)",
                                 "1 (centering within communities)",
                                 "2 (centering within variables)",
                                 "3 (normalization within communities)",
                                 "4 (normalization within variables)",
                                 "5 (centering and normalization within communities)",
                                 "6 (centering and normalization within variables)"};
// Five criteria numbered 1 to 5 at indexes 0 to 4.
const char* const kOptEnvStruct[] = {"1 (structural redundancy)",
                                     "2 (congruence environmental resemblance/community resemblance)",
                                     "3 (convergence community groups)",
                                     "4 (congruence environmental resemblance/community ordination axes)",
                                     "5 (divergence of community groups)"};
// Seven criteria numbered from 1; index 6 is "7 (group homogeneity)".
const char* const kCohe[] = {"1 (congruence community/environmental resemblance)",
                             "2 (congruence community ordination axes/environmental resemblance)",
                             "3 (divergence community groups)",
                             "4 (trait redundancy in community data structure)",
                             "5 (correlation community ordination axes/environmental variables)",
                             "6 (sharpness of information structure)",
                             "7 (group homogeneity)"};
// Four methods numbered from 1; index 3 is the ratio of between and within sums of squares, option
// 4.
const char* const kGroupDissMeth[] = {"1 (average dissimilarity)", "2 (nearest neighbor)",
                                      "3 (sum of squares between groups)",
                                      "4 (ratio of between/within groups sum of squares)"};
// Five hypotheses numbered from 1; option 5, at index 4, combines options 1 and 4.
const char* const kEmpirOpt[] = {"1 (random composition hypothesis)", "2 (random taxon hypothesis)",
                                 "3 (random partition hypothesis)", "4 (random community location hypothesis)",
                                 "5 (random composition and random community location combined)"};
// The first text starts with the less-than-or-equal sign U+2264.
const char* const kKeepRichness[] = {"\xE2\x89\xA4 richness in observed community",
                                     "= richness in observed community"};
// Unnumbered pair: index 0 leaves the total variable, index 1 keeps it equal to the observed
// community's.
const char* const kKeepReleveTotal[] = {"variable", "= total in observed community"};
// Twenty-four criteria numbered 1 to 24, index i holding criterion i + 1. Literals written over
// two lines are adjacent strings that the language joins into one text.
const char* const kOptStruct[] = {
    "1 (both trait-divergence and trait-convergence assembly patterns)",
    "2 (convergence community groups)",
    "3 (divergence community groups)",
    "4 (trait redundancy in population data structure)",
    "5 (trait redundancy in community data structure)",
    "6 (criteria 1 and 5 combined)",
    "7 (criteria 2 and 5 combined)",
    "8 (sharpness in information structure)",
    "9 (Trait-divergence assembly patterns, TDAP)",
    "10 (Trait-convergence assembly patterns, TCAP)",
    "11 (correlation of phylogenetically structured assembly patterns, PSAP to both trait-divergence and "
    "trait-convergence assembly patterns, TDAP and TCAP)",
    "12 (correlation of phylogenetically structured assembly patterns, PSAP to trait-divergence, TDAP)",
    "13 (correlation of phylogenetically structured assembly patterns, PSAP to trait-convergence assembly "
    "patterns, TCAP)",
    "14 (beta niche conservation: ro(PT) * ro(TE))",
    "15 (alpha and beta niche conservation: ro(PX) * ro(XE))",
    "16 (alpha divergence: ro(RE))",
    "17 (beta divergence: ro(XE.TR))",
    "18 (congruence of fuzzy-weighted composition and composition predicted by DeMolvar (2008) smoothing: "
    "r(XZ))",
    "19 (trait convergence: r(TZ))",
    "20 (trait divergence: r(XZ.T))",
    "21 (congruence of fuzzy-weighted composition and composition predicted by Beals smoothing: r(XY))",
    "22 (trait convergence: r(TY))",
    "23 (trait divergence: r(XY.T))",
    "24 (correlation between 'dark diversity' (for each community, sum of absolute differences between "
    "matrices X and W) and E: r(SE))"};
}  // namespace

const OptionTable partInfo(kPart);
const OptionTable fuzzyInfo(kFuzzy);
const OptionTable rese_optInfo(kReseOpt);
const OptionTable rese_typeInfo(kReseType);
const OptionTable clusMethInfo(kClusMeth);
const OptionTable opt_roInfo(kOptRo);
const OptionTable rankingAlgorithmInfo(kRankingAlgorithm);
const OptionTable poolCSToptInfo(kPoolCSTopt);
const OptionTable reseCSToptInfo(kReseCSTopt);
const OptionTable traitBasedOptInfo(kTraitBasedOpt);
const OptionTable YesNotInfo(kYesNot);
const OptionTable redundancyMethInfo(kRedundancyMeth);
const OptionTable vecTrOptInfo(kVecTrOpt);
const OptionTable optEnvStructInfo(kOptEnvStruct);
const OptionTable coheInfo(kCohe);
const OptionTable groupDissMethInfo(kGroupDissMeth);
const OptionTable empir_optInfo(kEmpirOpt);
const OptionTable keepRichnessInfo(kKeepRichness);
const OptionTable keepReleveTotalInfo(kKeepReleveTotal);
const OptionTable opt_structInfo(kOptStruct);
