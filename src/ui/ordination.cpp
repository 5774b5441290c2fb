/*
 * Turns the session's globals into the settings and data records of the ordination front ends,
 * then stores the flags those front ends leave. Ordination and ConcentrationAn share LevelsInUse
 * and ReadTypeTables. ReadTypeTables reads the hierarchy tables file named by volumeName and
 * whichHier and updates rcst. Ordination reads those tables only when correlations with types are
 * asked for. ConcentrationAn hands the front end PrintPooledTable, which lays the pooled group
 * table out through the contingency-table printer. OrdinationEnv works on rese[0] and the
 * ecosystem variables alone.
 */
#include "ui/ordination.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/data_file_reader.hpp"
#include "functional/contingency_tables.hpp"
#include "functional/hierarchy_tables.hpp"
#include "groups/cluster_analysis.hpp"
#include "groups/ordination_front_ends.hpp"
#include "session/globals.hpp"

namespace {

// The digit count and column limits shared by all three ordination reports, copied from the
// session.
OrdinationPrintSettings PrintSettings() {
  OrdinationPrintSettings p;
  p.digits = sDigits;
  p.maxComponents = maxComponents;
  p.maxColsPrint = maxColsPrint;
  return p;
}

// Copies n labels into strings. A null label array yields n empty strings instead of being read.
std::vector<std::string> Rows(char** labels, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(labels ? labels[i] : "");
  return out;
}

// A hierarchical session uses every level; otherwise at most one, so nlev 0 stays 0 and nlev 3
// gives 1.
int LevelsInUse() { return isHierarchical == 1 ? nlev : std::min(nlev, 1); }

// The type tables of the first `levels` levels, each with at most tcst types
// (the size of the type partitions); the type counts go into rcst.
HierarchyTables ReadTypeTables(int levels) {
  // Every level gets the same row limit, tcst.
  std::vector<int> maxRows(static_cast<std::size_t>(levels), tcst);
  HierarchyReadRequest request;
  request.folder = volumeName;
  request.name = whichHier;
  request.nBlocks = levels;
  request.nComm = ncsm;
  request.maxRows = maxRows;
  HierarchyTables tables = ReadHierarchyTables(request);
  // rcst is updated only for the levels it has room for. With levels 3 and an rcst of two entries,
  // the third count is read but not stored.
  for (int l = 0; l < levels && l < rcst.size(); ++l) rcst[l] = tables.rows[l];
  return tables;
}

// The pooled table of the concentration analysis in the contingency-table
// layout: community groups as the columns, type groups as the rows, no trait
// columns, labelled by the groups' labels.
void PrintPooledTable(std::FILE* fp, int nGroups, int nCstGroups, double** pooled,
                      const std::vector<std::string>& groupLabels, const std::vector<std::string>& cstGroupLabels) {
  // The pooled doubles are narrowed to float for the float matrix that TypeTable takes. The
  // community groups fill the printer's community axis and the type groups fill its type axis.
  OwnedMatrix<float> X(nGroups, nCstGroups);
  for (int i = 0; i < nGroups; ++i)
    for (int j = 0; j < nCstGroups; ++j) X[i][j] = static_cast<float>(pooled[i][j]);
  // The labels are copied into local strings so the printer gets char pointers into them. Those
  // pointers stay valid only while columns and rows live, which covers the print call.
  std::vector<std::string> columns(groupLabels), rows(cstGroupLabels);
  std::vector<char*> columnRows, rowRows;
  for (auto& c : columns) columnRows.push_back(c.data());
  for (auto& r : rows) rowRows.push_back(r.data());
  TypeTablePrinting out;
  out.fp = fp;
  out.print.digits = sDigits;
  out.print.maxColumns = maxColsPrint;
  out.hierarchical = false;
  TypeTable t;
  t.nComm = nGroups;
  t.nTypes = nCstGroups;
  t.X = X.get();
  t.communityLabels = columnRows.data();
  t.typeLabels = rowRows.data();
  PrintTables_iNEW(out, t);
}

}  // namespace

void Ordination() {
  const int levels = LevelsInUse();
  OrdinationSettings s;
  s.reseOpt = static_cast<CommunityResemblanceOption>(rese_opt);
  s.reseType = static_cast<ResemblanceType>(reseTypeOrd);
  s.hierarchical = isHierarchical == 1;
  s.polythetic = poolCSTopt == 2;
  s.printScores = printOrdScores == 'y';
  s.typeCorrelations = fuzzy != 2 && printOrdCorrelations == 'y';
  s.print = PrintSettings();
  s.reportFile = volumeName + whichPrinda;
  s.scoresFile = volumeName + whichScores;
  std::vector<LevelTypeTable> types;
  HierarchyTables tables;
  // The hierarchy tables are read only for correlations with types. With fuzzy 2 these are never
  // asked for, so types stays empty.
  if (s.typeCorrelations) {
    tables = ReadTypeTables(levels);
    std::vector<std::string> species = Rows(spp.get(), nSpp);
    for (int l = 0; l < levels; ++l) {
      // Only the last level in use can be labelled by species, and only when the trait label at
      // that index is "sp". For example, with levels 3 and chLabel[2] equal to "sp", the third
      // level's types take species names through cstSppMap. The l < nch test keeps chLabel in
      // range.
      const bool bySpecies = l == levels - 1 && l < nch && std::string(chLabel[l]) == "sp";
      types.push_back({tables.rows[l], tables.table(l), TypeLabels(tables.rows[l], bySpecies, species, cstSppMap.get())});
    }
  }
  const OrdinationResult r = Ordination(s, levels, ncsm, rese.get(), Rows(reLabel.get(), ncsm), types);
  // hasVegOrdiCorrel follows the result, so it drops to 0 when no correlations were computed.
  hasVegOrdiCorrel = r.hasCorrelations ? 1 : 0;
}

void OrdinationEnv() {
  EnvOrdinationSettings s;
  s.printScores = printOrdScores == 'y';
  s.variableCorrelations = printOrdCorrelations == 'y';
  s.vecTrOpt = static_cast<VectorTransformation>(envVecTrOpt);
  s.print = PrintSettings();
  s.reportFile = volumeName + whichEnvPrinda;
  s.scoresFile = volumeName + whichEnvScores;
  // Only the first resemblance matrix is used, whatever the number of levels. hasEnvOrdiCorrel is
  // then set to 1 unconditionally.
  OrdinationEnv(s, ncsm, rese[0], env.get(), nenv, Rows(reLabel.get(), ncsm), Rows(envLabel.get(), nenv));
  hasEnvOrdiCorrel = 1;
}

bool ConcentrationAn() {
  const int levels = LevelsInUse();
  // The tables are read before the level is checked, so a bad whichLevelGrCST still reads the file
  // and updates rcst.
  HierarchyTables tables = ReadTypeTables(levels);
  // whichLevelGrCST is 1-based, so level 2 selects tables.rows[1]. A level outside the levels in
  // use is passed to FailReading with a null file and the hierarchy file's name.
  const int level = whichLevelGrCST - 1;
  if (level < 0 || level >= levels) {
    std::FILE* none = nullptr;
    FailReading(none, volumeName + whichHier);
  }
  // The partitions analysed are recorded before the analysis runs, whether or not it computes.
  whichPartAOC = whichPart;
  whichPartCstAOC = whichCstPart;
  ConcentrationSettings s;
  s.print = PrintSettings();
  s.reportFile = volumeName + whichPrinda;
  s.scoresFile = volumeName + whichAOCScor;
  s.hierFile = volumeName + whichHier;
  s.printTable = &PrintPooledTable;
  ConcentrationData d;
  d.ncsm = ncsm;
  d.nTypes = tables.rows[level];
  d.table = tables.table(level);
  d.nGroups = nGroups;
  d.groupRel = groupRel;
  d.nCstGroups = nCstGroups;
  d.groupCst = groupCst;
  d.groupLabels = Rows(grLabel, nGroups);
  d.cstGroupLabels = Rows(grCstLabel, nCstGroups);
  const ConcentrationResult r = ConcentrationAn(s, d);
  // A computed analysis sets printOrdScores to 'y'. A failed one leaves it unchanged and returns
  // false.
  if (r.computed) printOrdScores = 'y';
  return r.computed;
}
