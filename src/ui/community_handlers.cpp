/*
 * Menu handlers of the community-structure analyses. Most of them set the session's file names and
 * result flags, run a settings dialog, allocate rese and read resemblances into it where needed,
 * run the analysis, release rese, rewrite the track file and say where the results went. The chart
 * handlers read a result file into vectors and pass it on with SessionChartTitleContext and
 * SessionChartLayout. Overloads that take FurtherAnalyses let the caller supply the analysis
 * routines; the parameterless forms use DefaultFurtherAnalyses(). IFDynamics repeats its menu and
 * offers only the options whose prerequisite flags are set.
 */
#include "ui/community_handlers.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/progress.hpp"
#include "session/globals.hpp"
#include "session/result_files.hpp"
#include "session/track_file.hpp"
#include "ui/analysis_dialogs.hpp"
#include "ui/analysis_inputs.hpp"
#include "ui/cluster_analysis.hpp"
#include "ui/dynamics_adapters.hpp"
#include "ui/exploration_inputs.hpp"
#include "ui/further_settings.hpp"
#include "ui/group_dialogs.hpp"
#include "ui/menu_header.hpp"
#include "ui/ordination.hpp"
#include "ui/randomization_dialogs.hpp"
#include "ui/randomization_inputs.hpp"

namespace {

// Two %s: the folder (volumeName) and the file name, as AnnounceResults fills them.
constexpr char kAppended[] = "\n\nResults appended to file %s%s\n";

}  // namespace

ChartTitleContext SessionChartTitleContext() {
  ChartTitleContext c;
  c.cohe = static_cast<StructureFunction>(cohe);
  c.reseOpt = static_cast<CommunityResemblanceOption>(rese_opt);
  c.fuzzy = static_cast<FuzzyMode>(fuzzy);
  c.part = static_cast<enum DataPartition>(part);
  c.empirOpt = static_cast<NullModel>(empir_opt);
  c.keepRichness = keepRichness == 1;
  c.keepReleveTotal = keepReleveTotal == 1;
  c.optEnvStruct = optEnvStruct;
  c.reseTypeOrd = static_cast<ResemblanceType>(reseTypeOrd);
  c.envVecTrOpt = static_cast<VectorTransformation>(envVecTrOpt);
  c.sqRoOpt = sqRoOpt;
  c.smwSize = SMWSize;
  c.digits = sDigits;
  // Any optmain1 other than 'E' is passed on as 'V'.
  c.optmain1 = optmain1 == 'E' ? 'E' : 'V';
  c.formattedData = whichFormda;
  c.communityLabels = SessionLabels(reLabel, ncsm);
  c.traitLabels = SessionLabels(chLabel, nch);
  // The trait order is capped by both nch and the length of nchor.
  for (int i = 0; i < nch && i < nchor.size(); ++i) c.traitOrder.push_back(nchor[i]);
  c.groupLabels = CurrentGroupLabels();
  c.relPair[0] = relPair[0];
  c.relPair[1] = relPair[1];
  return c;
}

ChartLayout SessionChartLayout() {
  ChartLayout l;
  l.profilePointSize = profilePointSize;
  l.profileHSize = profileHSize;
  l.profileVSize = profileVSize;
  l.profileType = profileType;
  l.drawProfPtsOpt = static_cast<char>(drawProfPtsOpt);
  l.rangeHorFix = rangeHorFix;
  l.maxRoFix = maxRoFix;
  l.minRoFix = minRoFix;
  l.histogramHSize = histogramHSize;
  l.histogramVSize = histogramVSize;
  l.scatterPointSize = scatterPointSize;
  l.scatterHSize = scatterHSize;
  l.scatterVSize = scatterVSize;
  return l;
}

void IFResemblance() {
  whichPrinda = sessionName + prindaExt;
  Menu("RESEMBLANCE SETTINGS");
  SettingWhichObj("Resemblance");
  // Pairwise fuzzy adjustment (fuzzy 2) rules out type resemblance; the handler returns before
  // changing any name or flag other than whichPrinda.
  if (whichObj == 'c' && fuzzy == 2) {
    std::fputs("\n\nResemblance of PFTs not available when fuzzy adjustment is pairwise\n", out);
    std::fputc('\a', stdout);
    return;
  }
  SettingsRese();
  if (whichObj == 'c') {
    whichCstRese = sessionName + CstReseExt;
    whichCstClus = "NULL";
    hasCstRese = 1;
    hasCstClus = 0;
    ResemblanceCst();
  } else {
    whichNRese = sessionName + nReseExt;
    whichPRese = sessionName + pReseExt;
    hasNRese = hasPRese = 1;
    // A new community resemblance makes the results built from the old one stale, so the flags for
    // scores, clusters, probabilities and velocity are cleared. hasRo survives only when cohe is
    // 6, and cohe is then reset to 0.
    hasScores = hasReClus = hasProbN = hasProbRo = hasVelocity = hasRoVelComplex = hasRoVelComplexPROB = 0;
    if (cohe != 6) hasRo = 0;
    cohe = 0;
    doDistrib = 0;
    adjacentRelOpt = 1;
    // Every resemblance type used by ordination, clustering, evaluation, randomization and ranking
    // is reset to 1.
    reseTypeOrd = reseTypeClus = reseTypeEv = reseTypeRnd = reseTypeERank = 1;
    dirtyOrig = 1;
    if (isHierarchical == 0) {
      ResemblanceNonHier();
    } else {
      Resemblance();
    }
  }
  WriteTrack(1);
  AnnounceResults(kAppended, whichPrinda);
  // Randomized probabilities are offered, for communities and types alike, only when
  // ReseNotCrossProduct(rese_opt) holds.
  if (!ReseNotCrossProduct(rese_opt)) return;
  std::fputs("Generate probabilities by randomization for pairwise resemblances? y/n  ", out);
  if (ReadCharIn("y n") != 'y') return;
  if (poolCSTopt == 2) {
    std::fputs("Option available only under monothetic pooling criterion of types.", out);
    return;
  }
  // rndTestOpt is set to 1 only for this call and put back to 0 afterwards, so a later
  // randomization started from the menu sees 0.
  rndTestOpt = 1;
  IFRandomization();
  rndTestOpt = 0;
}

void IFProfile() {
  SettingsProfile();
  std::vector<double> profile;
  std::vector<std::string> labels;
  // roFrom 6, 7 and 8 read the resemblance, partial-resemblance and probability files
  // respectively.
  if (roFrom == 6 || roFrom == 7 || roFrom == 8) {
    const std::string& file = roFrom == 6 ? whichNRese : roFrom == 7 ? whichPRese : whichProbN;
    // When hierarchical there are nch levels, plus one for partial resemblances; for example, nch
    // = 3 gives 4 levels for roFrom 7 and 3 for roFrom 6 or 8.
    const int levels = isHierarchical == 1 ? nch + (roFrom == 7 ? 1 : 0) : 1;
    const int level = isHierarchical == 1 ? whichLevelRel : 1;
    profile = ReadResemblanceProfile(file, volumeName, ncsm, levels, level, SMWSize);
  } else if (roFrom == 10) {
    // The callback asks the user, through SettingsEnvProfile, which level to take, and returns the
    // answer.
    EnvRankingProfile ranking = ReadEnvRankingProfile(whichEnvRank, volumeName, nenv, [](int k) {
      SettingsEnvProfile(&k);
      return k;
    });
    // With two or more levels, the chosen level is added to roFrom; for example, level 2 turns 10
    // into 12.
    if (ranking.levels >= 2) roFrom += ranking.level;
    profile = std::move(ranking.values);
    labels = std::move(ranking.labels);
  } else {
    // Any other roFrom returns without drawing anything.
    return;
  }
  ProfilePrelim(SessionChartTitleContext(), SessionChartLayout(), static_cast<int>(profile.size()), profile.data(),
                roFrom, whichScale, labels);
  std::fputs("\n\nProfile data saved on file ProfileData.txt\n", out);
}

void IFScatter() {
  // The axis and level choices are reallocated on every call; whichLevel always has at least one
  // entry.
  whichAxis = OwnedVector<int>(2);
  whichLevel = OwnedVector<int>(nch > 1 ? nch : 1);
  scoreOpt = 1;
  std::string file;
  int blocks = 1;
  int width = 0;
  std::vector<int> rowLength;
  if (optmain1 == 'E') {
    file = whichEnvScores;
    // Each row of environmental scores spans nenv + ncsm values.
    width = nenv + ncsm;
  } else {
    SettingsWhichScatter();
    if (scoreOpt == 1) {
      file = whichScores;
      blocks = isHierarchical == 1 ? nch : 1;
      width = ncsm;
      // When the vegetation-ordination correlations exist, each level's rows grow by its type
      // count. For example, ncsm = 10 and rcst = {4, 7} give width 17 and row lengths {14, 17}.
      if (hasVegOrdiCorrel == 1) {
        int widest = 0;
        for (int l = 0; l < nch && l < rcst.size(); ++l) widest = std::max(widest, rcst[l]);
        width = ncsm + widest;
        // A negative type count adds nothing to the row length.
        for (int b = 0; b < blocks; ++b) rowLength.push_back(ncsm + (b < rcst.size() ? std::max(rcst[b], 0) : 0));
      }
    } else {
      file = whichAOCScor;
      // A partition index outside the range contributes 0 groups to the width.
      const int communityGroups = whichPartAOC >= 0 && whichPartAOC < nGroupsP.size() ? nGroupsP[whichPartAOC] : 0;
      const int typeGroups =
          whichPartCstAOC >= 0 && whichPartCstAOC < nGroupsCstP.size() ? nGroupsCstP[whichPartCstAOC] : 0;
      width = communityGroups + typeGroups;
    }
  }
  ScatterScores scores = ReadScatterScores(file, volumeName, blocks, width, rowLength);
  rank = OwnedVector<int>(blocks);
  for (int b = 0; b < blocks; ++b) rank[b] = scores.rank[static_cast<std::size_t>(b)];
  // A minimum rank of 0 leaves nothing to plot, so the handler returns before SettingsScatter asks
  // anything.
  if (scores.minRank == 0) {
    std::fputs("\nNo ordination axes to plot.\n", out);
    return;
  }
  minRank = scores.minRank;
  SettingsScatter();
  ScatterSettings s;
  s.plotType = plotType;
  s.whichGrScatter = whichGrScatter;
  s.connect = connectPtScatterOpt;
  s.labels = whichSctLabels;
  s.whichEnv = whichEnv;
  s.whichChar = whichChar;
  s.whichChState = whichChState;
  s.whichCstGr = whichCstGr;
  s.whichLevelGrCST = whichLevelGrCST;
  s.whichAxis[0] = whichAxis[0];
  s.whichAxis[1] = whichAxis[1];
  for (int b = 0; b < blocks && b < whichLevel.size(); ++b) s.whichLevel.push_back(whichLevel[b]);
  s.minRank = minRank;
  s.howEnv = howEnv;
  s.biplotCorrThreshold = biplotCorrThreshold;
  ScatterData d;
  d.ncsm = ncsm;
  for (int l = 0; l < nch && l < rcst.size(); ++l) d.typeCounts.push_back(rcst[l]);
  d.groupRel = groupRel;
  d.nenv = nenv;
  d.env = env.get();
  d.envLabels = SessionLabels(envLabel, nenv);
  d.tcst = tcst;
  d.codes = csm.get();
  d.W = cadat.get();
  d.groupCst = groupCst;
  d.nCstGroups = nCstGroups;
  for (int g = 0; g < nCstGroups && grCstLabel; ++g) d.cstGroupLabels.emplace_back(grCstLabel[g]);
  // Group labels are collected only for a partition index that lies within range.
  if (whichPartAOC >= 0 && whichPartAOC < nGroupsP.size())
    for (int g = 0; g < nGroupsP[whichPartAOC]; ++g) d.aocCommunityGroupLabels.emplace_back(grLabelP[whichPartAOC][g]);
  if (whichPartCstAOC >= 0 && whichPartCstAOC < nGroupsCstP.size())
    for (int g = 0; g < nGroupsCstP[whichPartCstAOC]; ++g)
      d.aocTypeGroupLabels.emplace_back(grCstLabelP[whichPartCstAOC][g]);
  d.species = SessionLabels(spp, nSpp);
  d.cstSppMap = cstSppMap.get();
  ScatterPrelim(SessionChartTitleContext(), SessionChartLayout(), s, d, blocks, scores.View());
  std::fputs("\n\nScatter data saved on file ScatterData.txt\n", out);
  dirtyOrig = 1;
}

void IFHistogram() {
  SettingsHistogram();
  whichRnd = sessionName + ".Rnd";
  HistogramRequest request;
  request.source = ndFrom;
  request.level = whichLevelHist;
  // The record holds nch levels per block when hierarchical, and one otherwise.
  request.levelsPerBlock = isHierarchical == 1 ? nch : 1;
  request.nGroups = nGroups;
  request.ncsm = ncsm;
  request.pair[0] = relPair[0];
  request.pair[1] = relPair[1];
  const HistogramRecord record = ReadHistogramRecord(whichRnd, volumeName, request);
  HistogramPrelim(SessionChartTitleContext(), SessionChartLayout(), nch, whichLevelHist, record.classes,
                  record.freq.data(), record.values.data(), ndFrom);
  std::fputs("\n\nHistogram data saved on file HistogramData.txt\n", out);
}

void IFExportData() {
  // Pairwise fuzzy adjustment (fuzzy 2) has no global adjusted data set to export.
  if (fuzzy == 2) {
    std::fputs("\n\n\bFuzzy adjustment is not global. Exporting data is not possible.\n", out);
    return;
  }
  int format = 1;
  SettingsExportData(&format);
  int level = 1;
  SettingWhichLevel(&level);
  std::string file;
  if (format == 1) {
    // The file name carries the level; for example, level 2 gives sessionName + "l2" + tarvixExt.
    whichTarvix = sessionName + "l" + std::to_string(level) + tarvixExt;
    PrintTarvixFormat(level);
    file = whichTarvix;
  } else {
    whichKepra = sessionName + "l" + std::to_string(level) + kepraExt;
    PrintKepraFormat(level);
    file = whichKepra;
  }
  ClearLine();
  std::fprintf(out, "\n\nExported data on file %s\n", file.c_str());
}

void IFEvaluation() {
  SettingsEvaluation();
  // The probability flag survives only for cohe 2 or 5, and whichRo is renamed and flagged for
  // every cohe except 5.
  if (cohe != 2 && cohe != 5) hasProbRo = 0;
  whichPrinda = sessionName + prindaExt;
  if (cohe != 5) {
    whichRo = sessionName + roExt;
    hasRo = 1;
  }
  // Partial resemblances (type 2) add one level above the nch trait levels.
  nlev = nch + (reseTypeEv == 2 ? 1 : 0);
  rese = OwnedArray3<double>(nlev, ncsm, ncsm);
  // Stored resemblances are read only when cohe is not 2, 5 or 6.
  if (cohe != 2 && cohe != 5 && cohe != 6) ReadResemblance(reseTypeEv, false);
  Evaluation();
  dirtyOrig = 1;
  WriteTrack(1);
  rese.reset();
  AnnounceResults(kAppended, whichPrinda);
  // The Mantel randomization is offered only when cohe is 1, with rndTestOpt set to 3 for the
  // duration of the call.
  if (cohe != 1) return;
  std::fputs("Generate probabilities by randomization (Mantel test)? y/n  ", out);
  if (ReadCharIn("y n") != 'y') return;
  rndTestOpt = 3;
  IFRandomization();
  rndTestOpt = 0;
}

void IFStructTable() {
  whichPrinda = sessionName + prindaExt;
  SettingsTable();
  StructTable();
  dirtyOrig = 1;
  std::fprintf(out, "\n\nTable appended to file %s\n", whichPrinda.c_str());
  WaitUnlessReplaying();
}

void IFOrdination() { IFOrdination(DefaultFurtherAnalyses()); }

void IFOrdination(const FurtherAnalyses& analyses) {
  Menu("ORDINATION SETTINGS");
  SettingsVegOrdination(&reseTypeOrd);
  SettingsOrdOutput("PFTs");
  // When cohe is 2, no Ro file is kept.
  if (cohe == 2) {
    whichRo = "NULL";
    hasRo = 0;
  }
  whichPrinda = sessionName + prindaExt;
  whichScores = sessionName + scoresExt;
  hasScores = 1;
  nlev = nch + (reseTypeOrd == 2 ? 1 : 0);
  // Unlike evaluation and clustering, each level here is allocated with ncsm + 1 rows and columns.
  rese = OwnedArray3<double>(nlev, ncsm + 1, ncsm + 1);
  ReadResemblance(reseTypeOrd, false);
  analyses.ordination();
  WriteTrack(1);
  rese.reset();
  AnnounceResults(kAppended, whichPrinda);
}

void IFCluster() { IFCluster(DefaultFurtherAnalyses()); }

void IFCluster(const FurtherAnalyses& analyses) {
  SettingsVegCluster();
  // Without a stored resemblance for the chosen objects, the handler only waits and returns.
  if ((whichObj == 'c' && hasCstRese == 0) || (whichObj == 'r' && hasNRese == 0)) {
    WaitUnlessReplaying();
    return;
  }
  whichPrinda = sessionName + prindaExt;
  if (whichObj == 'c') {
    whichCstClus = sessionName + ".CCl";
    hasCstClus = 1;
    // A level outside 1..nch, or beyond the length of rcst, gives 0 types, which
    // CheckTypeResemblanceLevel receives as is.
    const bool levelKnown = whichLevelCst >= 1 && whichLevelCst <= nch && whichLevelCst <= rcst.size();
    const int types = levelKnown ? rcst[whichLevelCst - 1] : 0;
    CheckTypeResemblanceLevel(whichLevelCst, nch, types, whichTrack);
    const std::vector<std::vector<double>> level = ReadTypeResemblance(whichCstRese, volumeName, types);
    // All nch levels are allocated, but only level whichLevelCst - 1 is filled, from the type
    // resemblance file.
    rese = OwnedArray3<double>(nch, types, types);
    for (int i = 0; i < types; ++i)
      for (int j = 0; j < types; ++j)
        rese[whichLevelCst - 1][i][j] = level[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  } else {
    whichReClus = sessionName + ".RCl";
    hasReClus = 1;
    nlev = nch + (reseTypeClus == 2 ? 1 : 0);
    rese = OwnedArray3<double>(nlev, ncsm, ncsm);
    ReadResemblance(reseTypeClus, false);
  }
  analyses.cluster();
  rese.reset();
  WriteTrack(1);
  AnnounceResults(kAppended, whichPrinda);
}

void IFConcentrationAn() { IFConcentrationAn(DefaultFurtherAnalyses()); }

void IFConcentrationAn(const FurtherAnalyses& analyses) {
  whichPrinda = sessionName + prindaExt;
  whichAOCScor = sessionName + ".AOC";
  // Shares the table settings dialog with IFStructTable.
  SettingsTable();
  // The type tables of every level of the hierarchy are read: nlev may still
  // be 0 (a fresh load) or hold the partial-resemblance level of another run.
  nlev = nch;
  // The scores exist only when the analysis computed them.
  if (analyses.concentration()) hasAOCScor = 1;
  dirtyOrig = 1;
  WriteTrack(1);
  ClearLine();
  std::fprintf(out, "\n\nResults appended to file %s\n", whichPrinda.c_str());
  WaitUnlessReplaying();
}

void IFDynamics() { IFDynamics(DefaultFurtherAnalyses()); }

// The flags are recomputed on each pass, so an option appears as soon as a handler run in the loop
// sets its prerequisite.
void IFDynamics(const FurtherAnalyses& a) {
  for (;;) {
    Menu("ANALYSIS OF COMMUNITY DYNAMICS");
    std::fputs("Options:\n", out);
    const bool hierarchy = hasHier == 1;
    const bool velocity = hasNRese == 1 && nenv > 0;
    const bool correlation = hasComplexity == 1 && hasVelocity == 1;
    const bool profile = hasComplexity == 1 || hasVelocity == 1;
    if (hierarchy) std::fputs("   J  diversity and complexity\n", out);
    if (velocity) std::fputs("   V  velocity of community change\n", out);
    if (correlation) std::fputs("   R  correlation between complexity and velocity of change\n", out);
    if (profile) std::fputs("   P  draw profile\n", out);
    if (hierarchy) {
      std::fputs("   M  Markov fitting\n", out);
      std::fputs("   I  data interpolation\n", out);
    }
    std::fputs("   C  return to analysis of community structures main options\n", out);
    std::fputs("Type option: ", out);
    const int letter = UpperLetter(ReadCharIn("J V R P M I C"));
    // The handler stays null when the letter is not offered, and the loop then shows the menu
    // again.
    const std::function<void()>* handler = nullptr;
    switch (letter) {
      case 'J': if (hierarchy) handler = &a.complexity; break;
      case 'I': if (hierarchy) handler = &a.interpolation; break;
      case 'V': if (velocity) handler = &a.velocity; break;
      case 'R': if (correlation) handler = &a.complexityVelocity; break;
      case 'P': if (profile) handler = &a.profileDynamics; break;
      case 'M': if (hierarchy) handler = &a.markov; break;
      // C is the only way out of the loop.
      case 'C': return;
      default: break;
    }
    if (!handler) continue;
    (*handler)();
  }
}
