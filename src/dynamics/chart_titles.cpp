/*
 * Composes the titles of the profile, histogram and scatter charts from a ChartTitleContext and
 * hands each one to its chart routine. Every Prelim first refuses impossible input by throwing
 * std::invalid_argument through Refuse. It then builds the title line by line with Append, with
 * carriage returns between lines. Next it chooses the scale or the point labels and flags. Finally
 * it passes a copy of the title to DrawProfile, DrawHistogram or Scattergram and returns that copy
 * as the routine left it. ScatterPrelim runs CheckScatter before anything else, so its later steps
 * index labels and groups without checking them again.
 */
#include "dynamics/chart_titles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/option_text.hpp"
#include "base/rounding.hpp"
#include "dynamics/chart_files.hpp"
#include "functional/trait_hierarchy.hpp"
#include "numeric/classes.hpp"

namespace {

// Appends printf-formatted text of any length.
void Append(std::string& s, const char* format, ...) {
  // The first vsnprintf pass uses up a va_list, so it measures with a copy and formats with the
  // original.
  va_list args, copy;
  va_start(args, format);
  va_copy(copy, args);
  // A null buffer makes vsnprintf return only the length needed, without the terminator; a
  // negative (error) or zero result appends nothing.
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size > 0) {
    // One byte more is allocated for the terminator vsnprintf writes; the resize drops it again.
    std::string piece(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(piece.data(), piece.size(), format, args);
    piece.resize(static_cast<std::size_t>(size));
    s += piece;
  }
  va_end(args);
}

// Every refusal carries the prefix "chart: ", for example "chart: no community 3".
[[noreturn]] void Refuse(const std::string& what) { throw std::invalid_argument("chart: " + what); }

// Labels are looked up 1-based: with two labels, oneBased 3 or 0 is refused. The result refers
// into the caller's vector.
const std::string& Label(const std::vector<std::string>& labels, int oneBased, const char* what) {
  if (oneBased < 1 || oneBased > static_cast<int>(labels.size())) Refuse(std::string("no ") + what + " " +
                                                                          std::to_string(oneBased));
  return labels[oneBased - 1];
}

// "Traits (cumulative from level %d down):\r" and the trait label of each of
// the first n levels.
void AppendTraits(std::string& title, const ChartTitleContext& c, int n, bool heading) {
  // traitOrder has one entry per level, so listing n levels needs at least n entries; an unknown
  // trait number is refused by Label.
  if (n > static_cast<int>(c.traitOrder.size())) Refuse("more levels than traits");
  if (heading) Append(title, "Traits (cumulative from level %d down):\r", n);
  // Each trait label is left-aligned in three columns with no separator, so a longer label runs
  // into the next one.
  for (int i = 0; i < n; ++i) Append(title, "%-3s", Label(c.traitLabels, c.traitOrder[i], "trait").c_str());
}

void AppendFormattedData(std::string& title, const ChartTitleContext& c) {
  Append(title, "Formatted data (%c): %s\r", c.optmain1, c.formattedData.c_str());
}

}  // namespace

std::string ProfilePrelim(const ChartTitleContext& c, const ChartLayout& layout, int n, double* values, int kind,
                          int fixScaleOpt, const std::vector<std::string>& varLabels) {
  // Only kinds below 1 are refused here; every kind above 9 takes the default branch and is
  // treated as environmental.
  if (kind < 1) Refuse("profile kind " + std::to_string(kind));
  // 1. The subject.
  std::string subject;
  switch (kind) {
    case 1: subject = "SEF"; break;
    case 2: subject = "probability of SEF"; break;
    case 3:
    case 4:
    case 5: {
      // Kinds 3 to 5 name the pair from relPair, 1-based community numbers.
      const char* format = kind == 3   ? "nominal resemblances pair %-s, %-s"
                           : kind == 4 ? "partial resemblances pair %-s, %-s"
                                       : "probabilities nom.rese. pair %-s, %-s";
      Append(subject, format, Label(c.communityLabels, c.relPair[0], "community").c_str(),
             Label(c.communityLabels, c.relPair[1], "community").c_str());
      break;
    }
    case 6: subject = "nominal resemblances to adjacent units"; break;
    case 7: subject = "partial resemblances to adjacent units"; break;
    case 8: subject = "probabilities of nominal resemblances to adjacent units"; break;
    case 9: subject = "velocity of community change"; break;
    default: subject = "SEF environmental"; break;
  }
  std::string title;
  // 2. The first line; the environmental kinds go on at step 7.
  const bool environmental = kind >= 10;
  if (kind <= 5) {
    Append(title, "Levels 1 to %d vs. \r", n);
  } else if (!environmental) {
    // A smwSize of 0 or 1 means a plain series. Otherwise the window size printed is twice
    // smwSize: smwSize 5 gives "size = 10 units".
    if (c.smwSize <= 1) {
      // Naming community n as the last one requires at least n community labels.
      Append(title, "Communities %s to %s (as a series) vs. \r", Label(c.communityLabels, 1, "community").c_str(),
             Label(c.communityLabels, n, "community").c_str());
    } else {
      Append(title, "Split moving-window analysis\r%d window locations (split moving-window size = %d units) vs. \r", n,
             2 * c.smwSize);
    }
  } else {
    Append(title, "Variables 1 to %d vs. %s\r", n, subject.c_str());
    if (kind != 10) Append(title, "Level %d\r", kind - 10);
    // optEnvStruct is 1-based, hence the minus one.
    Append(title, "SEF: %s\r", OptionText(optEnvStructInfo, c.optEnvStruct - 1));
  }
  if (!environmental) {
    // 3. The transformation.
    if (c.sqRoOpt == 0) Append(title, "%s\r", subject.c_str());
    else if (c.sqRoOpt == 1) Append(title, "sq. %s\r", subject.c_str());
    else if (c.sqRoOpt == 2) Append(title, "stress function based on %s\r", subject.c_str());
    // 4-6.
    if (kind < 3) Append(title, "SEF: %s\r", OptionText(coheInfo, OptionCode(c.cohe) - 1));
    // A sharpness SEF profile (kinds 1 and 2) skips the resemblance and fuzzy lines. The fuzzy
    // text ends with two spaces, so the data partition follows on the same line.
    if (!(kind < 3 && c.cohe == StructureFunction::kSharpness)) {
      Append(title, "Resemblance option: %s\r", OptionText(rese_optInfo, OptionCode(c.reseOpt) - 1));
      Append(title, "Fuzzy: %s  ", OptionText(fuzzyInfo, OptionCode(c.fuzzy)));
    }
    Append(title, "Data partition: %s\r", OptionText(partInfo, OptionCode(c.part) - 1));
  }
  // 7. The reference set of probabilities.
  if (kind == 2 || kind == 5 || kind == 8) {
    Append(title, "Reference set option: %s\r", OptionText(empir_optInfo, OptionCode(c.empirOpt) - 1));
    // The random-community lines appear only for these three null models.
    if (c.empirOpt == NullModel::kRandomComposition || c.empirOpt == NullModel::kRandomTaxon ||
        c.empirOpt == NullModel::kCompositionAndLocation) {
      Append(title, "Richness in random community %s\r", OptionText(keepRichnessInfo, c.keepRichness));
      Append(title, "Performance in random community %s\r", OptionText(keepReleveTotalInfo, c.keepReleveTotal));
    }
  }
  // 8, 9.
  AppendFormattedData(title, c);
  // Kinds 1 to 5 list n trait levels, so n must not exceed traitOrder's size. Environmental kinds
  // list varLabels, four columns each. Kinds 6 to 9 list neither.
  if (kind <= 5) {
    AppendTraits(title, c, n, true);
  } else if (environmental) {
    Append(title, "Variables (cumulative from left to right):\r");
    for (const auto& label : varLabels) Append(title, "%-4s", label.c_str());
  }
  // 10. The scale.
  double maxRo = layout.maxRoFix, minRo = layout.minRoFix;
  if (fixScaleOpt == 1) {
    // An unbounded kind gets DBL_MAX as its maximum, which DrawProfile reads as "from the data";
    // the others stop at 1. Kind 3 with a correlation and untransformed values spans -1 to 1. Kind
    // 1 untransformed takes its minimum from the data. Squared or stress values start at 0.
    const bool unbounded = kind == 2 || (kind >= 5 && kind <= 9) || c.cohe == StructureFunction::kGroupDivergence ||
                           ((kind == 3 || kind == 4) && !IsCorrelation(c.reseOpt));
    maxRo = unbounded ? DBL_MAX : 1.0;
    if ((kind == 3 || kind == 4) && IsCorrelation(c.reseOpt) && c.sqRoOpt == 0) minRo = -1.0;
    else if (kind == 1 && c.sqRoOpt == 0) minRo = -DBL_MAX;
    else minRo = 0;
  }
  // 11.
  std::string written = title;
  // sqRoOpt goes in as the transform: 1 squares the caller's values and 2 turns them into 1 - x*x,
  // both in place.
  DrawProfile<double>(n, values, c.sqRoOpt, layout.profilePointSize, layout.profileHSize, layout.profileVSize, maxRo,
                      minRo, layout.rangeHorFix, layout.profileType, layout.drawProfPtsOpt, written);
  return written;
}

std::string HistogramPrelim(const ChartTitleContext& c, const ChartLayout& layout, int nTraits, int level,
                            int nClasses, const int* freq, const double* stats, int kind) {
  if (nClasses < 2) Refuse("fewer than two classes");
  if (kind < 1 || kind > 3) Refuse("histogram kind " + std::to_string(kind));
  std::string subject;
  if (kind == 1) {
    subject = "SEF";
  } else if (kind == 2) {
    Append(subject, "SEF involving groups %-s and %-s", Label(c.groupLabels, c.relPair[0], "group").c_str(),
           Label(c.groupLabels, c.relPair[1], "group").c_str());
  } else {
    Append(subject, "nominal resemblance of communities %-s and %-s",
           Label(c.communityLabels, c.relPair[0], "community").c_str(),
           Label(c.communityLabels, c.relPair[1], "community").c_str());
  }
  // digits is the significant-digit precision of every %.*g below.
  const int d = c.digits;
  std::string title;
  Append(title, "Null frequency distribution of %s\r", subject.c_str());
  if (kind <= 2) Append(title, "SEF: %s\r", OptionText(coheInfo, OptionCode(c.cohe) - 1));
  else Append(title, "Resemblance option: %s\r", OptionText(rese_optInfo, OptionCode(c.reseOpt) - 1));
  // stats holds the nClasses upper class limits, then the observed value, its probability, the
  // mean and the standard deviation.
  Append(title, "Observed value (X): %.*g  ", d, stats[nClasses]);
  // The SEF test of congruence and redundancy compares absolute values (two
  // sided); the correlation between communities is an upper-tail test.
  const bool twoSided = kind <= 2 && c.cohe != StructureFunction::kGroupDivergence;
  const bool upper = kind == 3 && IsCorrelation(c.reseOpt);
  // Kinds 1 and 2 with a group-divergence SEF, and kind 3 without a correlation, fall to the
  // lower-tail wording.
  title += twoSided ? "Probability P(|Xo| >= |X|): " : upper ? "Probability P(Xo >= X): " : "Probability P(Xo < X): ";
  Append(title, "%.*g\r", d, stats[nClasses + 1]);
  // The lower end is one class width below the first upper limit. With limits 0.2, 0.4, … the
  // range starts at 2*0.2 - 0.4 = 0 and the class interval is 0.2. Both figures take the first
  // class width as the width of every class.
  Append(title, "Range: %.*g to %.*g  ", d, 2 * stats[0] - stats[1], d, stats[nClasses - 1]);
  Append(title, "Classes: %d  ", nClasses);
  Append(title, "Class interval: %.*g\r", d, stats[1] - stats[0]);
  Append(title, "Mean: %.*g  ", d, stats[nClasses + 2]);
  Append(title, "Standard dev.: %.*g\r", d, stats[nClasses + 3]);
  Append(title, "Fuzzy: %s  ", OptionText(fuzzyInfo, OptionCode(c.fuzzy)));
  Append(title, "Data partition: %s  ", OptionText(partInfo, OptionCode(c.part) - 1));
  AppendFormattedData(title, c);
  Append(title, "Hierarchical level: %d\r", level);
  AppendTraits(title, c, nTraits, true);
  std::string written = title;
  // DrawHistogram reads nClasses + 1 entries as limits, which here are the class limits followed
  // by the observed value.
  DrawHistogram<double>(nClasses, freq, stats, layout.histogramHSize, layout.histogramVSize, written);
  return written;
}

namespace {

// "%-1.0f" of each value, or of its class among 9 equal-width classes.
void ValueLabels(std::vector<float> values, int howEnv, std::vector<std::string>& labels) {
  const int n = static_cast<int>(values.size());
  if (howEnv == 2 && n > 0) {
    std::vector<float> classes(values.size());
    // Each value is replaced by what Classes gives for it with 9 classes, so the labels show those
    // results rather than the values.
    Classes(n, values.data(), classes.data(), 9);
    values = classes;
  }
  for (int i = 0; i < n; ++i) {
    labels[i].clear();
    Append(labels[i], "%-1.0f", static_cast<double>(values[i]));
  }
}

// The total performance in each community of the OTUs whose code for trait
// `trait` is `state` (the two characters compared as strncmp compares them).
std::vector<float> StateTotals(const ScatterData& d, int trait, const std::string& state) {
  // Each total is indexed by community. OTU o's code for the trait sits at characters 2*trait and
  // 2*trait + 1 of its code string.
  std::vector<float> totals(d.ncsm, 0.0f);
  for (int o = 0; o < d.tcst; ++o) {
    if (std::strncmp(d.codes[o] + 2 * trait, state.c_str(), 2) != 0) continue;
    for (int i = 0; i < d.ncsm; ++i) totals[i] += d.W[o][i];
  }
  return totals;
}

// The performance of type group `group` in each community at level `level`
// (0-based), on tables rebuilt from copies of the codes and W: the session's
// data stay as they were.
std::vector<float> GroupTotals(const ChartTitleContext& c, const ScatterData& d, int nSets, int level, int group) {
  const int nch = static_cast<int>(c.traitOrder.size());
  // Reorder and Hierarchy work on these copies: each code row holds 2*nch characters plus one
  // spare byte, and W holds tcst rows of ncsm.
  OwnedMatrix<char> codes(d.tcst, 2 * nch + 1);
  OwnedMatrix<float> W(d.tcst, d.ncsm);
  for (int o = 0; o < d.tcst; ++o) {
    std::memcpy(codes[o], d.codes[o], static_cast<std::size_t>(2 * nch));
    std::copy(d.W[o], d.W[o] + d.ncsm, W[o]);
  }
  std::vector<int> onsta(nch, 0), chtype(nch, 0);
  std::vector<float> chrange(nch, 0), weight(nch, 0);
  // onsta, chtype, chrange and weight receive Reorder's outputs and are discarded.
  Reorder(nch, d.tcst, c.traitOrder.data(), onsta.data(), codes.get(), chtype.data(), chrange.data(), weight.data());
  TraitHierarchy h = Hierarchy(nSets, nch, d.ncsm, d.tcst, codes.get(), W.get());
  std::vector<float> totals(d.ncsm, 0.0f);
  // The level is 0-based. groupCst is indexed by the type number of that level, and only the types
  // whose group equals `group` are summed.
  for (int t = 0; t < h.types(level); ++t) {
    if (d.groupCst[t] != group) continue;
    for (int i = 0; i < d.ncsm; ++i) totals[i] += h.table(level)[i][t];
  }
  return totals;
}

void CheckScatter(const ChartTitleContext& c, const ScatterSettings& s, const ScatterData& d, int nSets) {
  // These checks cover what ScatterPrelim later indexes. For example, each axis must lie below
  // minRank, and each community needs a label.
  if (c.optmain1 != 'V' && c.optmain1 != 'E') Refuse("a session that is neither of communities nor environmental");
  if (nSets < 1 || static_cast<int>(s.whichLevel.size()) < nSets) Refuse("one level flag per set expected");
  if (c.optmain1 == 'V' && static_cast<int>(d.typeCounts.size()) < nSets) Refuse("type counts missing");
  for (int a : s.whichAxis)
    if (a < 0 || a >= s.minRank) Refuse("axis " + std::to_string(a + 1));
  if (s.labels < 0 || s.labels > 6) Refuse("label option " + std::to_string(s.labels));
  if (static_cast<int>(c.communityLabels.size()) < d.ncsm) Refuse("one label per community expected");
  // whichGrScatter is 0-based; INT_MAX means every group is shown.
  if (s.whichGrScatter != INT_MAX && (s.whichGrScatter < 0 || s.whichGrScatter >= static_cast<int>(c.groupLabels.size())))
    Refuse("community group " + std::to_string(s.whichGrScatter + 1));
  // groupRel is read only for group labels, joining within groups, or a single group shown; each
  // community then needs a group of at least 1.
  const bool groupsRead = s.labels == 2 || s.connect == 2 || s.whichGrScatter != INT_MAX;
  if (groupsRead) {
    if (!d.groupRel) Refuse("no community groups");
    for (int i = 0; i < d.ncsm; ++i)
      if (d.groupRel[i] < 1 || (s.labels == 2 && d.groupRel[i] > static_cast<int>(c.groupLabels.size())))
        Refuse("a community without a group label");
  }
  if (s.labels == 3 && (s.whichEnv < 0 || s.whichEnv >= d.nenv || !d.env ||
                        static_cast<int>(d.envLabels.size()) < d.nenv))
    Refuse("environmental variable " + std::to_string(s.whichEnv + 1));
  if (s.labels == 4 && (s.whichChar < 0 || s.whichChar >= static_cast<int>(c.traitLabels.size())))
    Refuse("trait " + std::to_string(s.whichChar + 1));
  if (s.labels == 5) {
    // whichCstGr 0 stands for every type group in turn, so 0 to nCstGroups are accepted.
    if (s.whichCstGr < 0 || s.whichCstGr > d.nCstGroups || static_cast<int>(d.cstGroupLabels.size()) < d.nCstGroups)
      Refuse("type group " + std::to_string(s.whichCstGr));
    if (s.whichLevelGrCST < 1 || s.whichLevelGrCST > nSets) Refuse("type partition level");
  }
  if (c.optmain1 == 'E' && s.plotType == 2 && static_cast<int>(d.envLabels.size()) < d.nenv)
    Refuse("one label per environmental variable expected");
}

}  // namespace

std::string ScatterPrelim(const ChartTitleContext& c, const ChartLayout& layout, const ScatterSettings& s,
                          const ScatterData& d, int nSets, double*** scores) {
  CheckScatter(c, s, d, nSets);
  const bool community = c.optmain1 == 'V';
  const bool biplot = s.plotType == 2;
  int biplotSet = 0;
  // A community biplot uses the first set whose level flag is 1; an environmental biplot always
  // uses set 0.
  if (biplot && community) {
    biplotSet = -1;
    for (int l = 0; l < nSets && biplotSet < 0; ++l)
      if (s.whichLevel[l] == 1) biplotSet = l;
    if (biplotSet < 0) Refuse("a biplot with no level marked");
  }
  // 1-3. Points, flags and joining.
  int T = 0;
  // Taking T as the largest type count sizes the labels and flags for a biplot of any set. An
  // environmental biplot instead has nenv variable points after the ncsm communities.
  if (community)
    for (int l = 0; l < nSets; ++l) T = std::max(T, d.typeCounts[l]);
  const int P = community ? d.ncsm + T : d.nenv + d.ncsm;
  std::vector<std::string> labels(P);
  // Every point starts shown and unjoined. connect 1 puts every community in group 1, connect 2 in
  // its own community group, and extra points are never joined.
  std::vector<int> shown(P, 1), joined(P, 0);
  const bool oneGroup = s.whichGrScatter != INT_MAX;
  // Hides the communities of other groups; whichGrScatter is 0-based and groupRel 1-based, hence
  // the plus one.
  if (oneGroup)
    for (int i = 0; i < d.ncsm; ++i)
      if (d.groupRel[i] != s.whichGrScatter + 1) shown[i] = 0;
  if (s.connect == 1)
    for (int i = 0; i < d.ncsm; ++i) joined[i] = 1;
  else if (s.connect == 2)
    for (int i = 0; i < d.ncsm; ++i) joined[i] = d.groupRel[i];

  // 4. Title.
  std::string title;
  AppendFormattedData(title, c);
  std::string description;
  switch (s.labels) {
    case 0:
    case 1: description = "communities"; break;
    case 2: description = "groups communities"; break;
    case 3: Append(description, "%-3s states", d.envLabels[s.whichEnv].c_str()); break;
    case 4:
      Append(description, "weights %-3s%-3s", c.traitLabels[s.whichChar].c_str(), s.whichChState.c_str());
      break;
    case 5:
      Append(description, "C/A PFT group %-3s",
             s.whichCstGr >= 1 ? d.cstGroupLabels[s.whichCstGr - 1].c_str() : "");
      break;
    default: description = "community and PFT groups"; break;
  }
  if (oneGroup) Append(description, " (community group %s only)", c.groupLabels[s.whichGrScatter].c_str());
  Append(title, "Axes plotted: %d, %d  Labels: %s ", s.whichAxis[0] + 1, s.whichAxis[1] + 1, description.c_str());
  if (biplot && !community) title += ", biplot with environmental variables (correlations with axes)\r";
  else if (biplot) title += ", biplot with PFTs (correlations with axes)\r";
  else title += "\r";
  if (s.connect == 1) title += "Connected communities ordered as in data\r";
  else if (s.connect == 2) title += "Connected communities ordered within group as in data\r";
  // 5.
  if (community) {
    // One set gives "Level: "; several sets list the 1-based numbers of the flagged levels.
    title += nSets == 1 ? "Level: " : "Levels (starting at the label, ending at the larger square):\r";
    for (int l = 0; l < nSets; ++l)
      if (s.whichLevel[l] == 1) Append(title, "%-d ", l + 1);
    if (nSets == 1) {
      title += "\rTrait: ";
      // A single set lists its trait without the cumulative heading.
      AppendTraits(title, c, nSets, false);
    } else {
      title += "\r";
      AppendTraits(title, c, nSets, true);
    }
    if (s.labels == 6) title += "\rScores: from Analysis of Concentration\r";
    else
      Append(title, "\rResemblance option: %d, %s\r", OptionCode(c.reseOpt),
             OptionText(rese_typeInfo, OptionCode(c.reseTypeOrd) - 1));
    Append(title, "Fuzzy: %s  Data partition: %s\r", OptionText(fuzzyInfo, OptionCode(c.fuzzy)),
           OptionText(partInfo, OptionCode(c.part) - 1));
  } else {
    Append(title, "Resemblance function: %s\r", "Euclidean distance");
    Append(title, "Vector transformation: %s\r", OptionText(vecTrOptInfo, OptionCode(c.envVecTrOpt)));
  }

  std::string written = title;
  // 6. The groups of the concentration analysis as points.
  if (s.labels == 6) {
    std::vector<std::string> groupPoints(d.aocCommunityGroupLabels);
    groupPoints.insert(groupPoints.end(), d.aocTypeGroupLabels.begin(), d.aocTypeGroupLabels.end());
    Scattergram<double>(nSets, static_cast<int>(groupPoints.size()), scores, layout.scatterPointSize,
                        layout.scatterHSize, layout.scatterVSize, s.minRank, s.whichLevel.data(), s.whichAxis,
                        groupPoints, nullptr, nullptr, written);
    return written;
  }
  // 7. Community labels.
  const bool haveCodes = d.codes && d.W && d.tcst > 0;
  switch (s.labels) {
    case 1:
      for (int i = 0; i < d.ncsm; ++i) labels[i] = c.communityLabels[i];
      break;
    case 2:
      for (int i = 0; i < d.ncsm; ++i) labels[i] = c.groupLabels[d.groupRel[i] - 1];
      break;
    case 3: {
      std::vector<float> values(d.ncsm);
      for (int i = 0; i < d.ncsm; ++i) values[i] = d.env[i][s.whichEnv];
      ValueLabels(values, s.howEnv, labels);
      break;
    }
    case 4:
      if (haveCodes) {
        const std::vector<std::string> states =
            s.whichChState.empty() ? d.traitStates : std::vector<std::string>{s.whichChState};
        // Each state's call rewrites every community's label, so the labels left are those of the
        // last state in traitStates.
        for (const auto& state : states) ValueLabels(StateTotals(d, s.whichChar, state), s.howEnv, labels);
      }
      break;
    case 5:
      if (haveCodes && d.groupCst) {
        // whichCstGr 0 runs groups 1 to nCstGroups, otherwise only the chosen group; the level is
        // made 0-based.
        const int first = s.whichCstGr == 0 ? 1 : s.whichCstGr, last = s.whichCstGr == 0 ? d.nCstGroups : s.whichCstGr;
        for (int g = first; g <= last; ++g)
          ValueLabels(GroupTotals(c, d, nSets, s.whichLevelGrCST - 1, g), s.howEnv, labels);
      }
      break;
    default:
      break;
  }
  // 8. The extra points of a biplot.
  int points = d.ncsm;
  if (biplot) {
    const int l = community ? biplotSet : 0;
    const int extra = community ? d.typeCounts[l] : d.nenv;
    double* x = scores[l][s.whichAxis[0]];
    double* y = scores[l][s.whichAxis[1]];
    // The extremes cover only the communities' scores on the two plotted axes.
    double max1 = -DBL_MAX, max2 = -DBL_MAX, min1 = DBL_MAX, min2 = DBL_MAX;
    for (int i = 0; i < d.ncsm; ++i) {
      max1 = std::max(max1, x[i]);
      min1 = std::min(min1, x[i]);
      max2 = std::max(max2, y[i]);
      min2 = std::min(min2, y[i]);
    }
    // The scale averages the two signed maxima and the two absolute minima. Maxima 2 and 1 with
    // minima -1 and -2 give (2 + 1 + 1 + 2) / 4 = 1.5 before RoundToFloat.
    const double scale = RoundToFloat((max1 + max2 + std::fabs(min1) + std::fabs(min2)) * 0.25);
    const int nch = static_cast<int>(c.traitOrder.size());
    // A species-level biplot needs the set to be the last level and its trait label to be "sp".
    const bool speciesLevel = community && l == nch - 1 && c.traitOrder[l] >= 1 &&
                              c.traitOrder[l] <= static_cast<int>(c.traitLabels.size()) &&
                              c.traitLabels[c.traitOrder[l] - 1] == "sp";
    for (int k = 0; k < extra; ++k) {
      const int p = d.ncsm + k;
      // A point with a correlation above the threshold on either axis is stretched to the
      // community scale; any other point becomes DBL_MAX, which ShowScatter does not write. With
      // threshold 0.6 and scale 1.5, (0.5, -0.7) becomes (0.75, -1.05) and (0.3, 0.4) is hidden.
      // This changes the caller's scores.
      if (std::fabs(x[p]) > s.biplotCorrThreshold || std::fabs(y[p]) > s.biplotCorrThreshold) {
        x[p] *= scale;
        y[p] *= scale;
      } else {
        x[p] = y[p] = DBL_MAX;
      }
      if (!community) {
        labels[p] = d.envLabels[k];
      } else {
        labels[p].clear();
        // A type point is labelled "c" with its 1-based number, for example "c3". At the species
        // level the label becomes the last species marked '1' in the type's row, passed through
        // CutAtCharacter with 4.
        Append(labels[p], "c%d", k + 1);
        if (speciesLevel && d.cstSppMap && k < d.tcst)
          for (std::size_t sp = 0; sp < d.species.size(); ++sp)
            if (d.cstSppMap[k][sp] == '1') labels[p] = std::string(CutAtCharacter(d.species[sp], 4));
      }
    }
    points += extra;
  }
  // 9.
  Scattergram<double>(nSets, points, scores, layout.scatterPointSize, layout.scatterHSize, layout.scatterVSize,
                      s.minRank, s.whichLevel.data(), s.whichAxis, labels, shown.data(), joined.data(), written);
  // Returns the title as Scattergram left it, with line feeds in place of carriage returns.
  return written;
}
