#include "ui/ordination.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/data_file_reader.hpp"
#include "functional/hierarchy_tables.hpp"
#include "groups/cluster_analysis.hpp"
#include "groups/ordination_front_ends.hpp"
#include "session/globals.hpp"

namespace {

OrdinationPrintSettings PrintSettings() {
  OrdinationPrintSettings p;
  p.digits = sDigits;
  p.maxComponents = maxComponents;
  p.maxColsPrint = maxColsPrint;
  return p;
}

std::vector<std::string> Rows(char** labels, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(labels ? labels[i] : "");
  return out;
}

int LevelsInUse() { return isHierarchical == 1 ? nlev : std::min(nlev, 1); }

// The type tables of the first `levels` levels, each with at most tcst types
// (the size of the type partitions); the type counts go into rcst.
HierarchyTables ReadTypeTables(int levels) {
  std::vector<int> maxRows(static_cast<std::size_t>(levels), tcst);
  HierarchyReadRequest request;
  request.folder = volumeName;
  request.name = whichHier;
  request.nBlocks = levels;
  request.nComm = ncsm;
  request.maxRows = maxRows;
  HierarchyTables tables = ReadHierarchyTables(request);
  for (int l = 0; l < levels && l < rcst.size(); ++l) rcst[l] = tables.rows[l];
  return tables;
}

}  // namespace

void Ordination() {
  const int levels = LevelsInUse();
  OrdinationSettings s;
  s.reseOpt = rese_opt;
  s.reseType = reseTypeOrd;
  s.hierarchical = isHierarchical == 1;
  s.polythetic = poolCSTopt == 2;
  s.printScores = printOrdScores == 'y';
  s.typeCorrelations = fuzzy != 2 && printOrdCorrelations == 'y';
  s.print = PrintSettings();
  s.reportFile = volumeName + whichPrinda;
  s.scoresFile = volumeName + whichScores;
  std::vector<LevelTypeTable> types;
  HierarchyTables tables;
  if (s.typeCorrelations) {
    tables = ReadTypeTables(levels);
    std::vector<std::string> species = Rows(spp.get(), nSpp);
    for (int l = 0; l < levels; ++l) {
      const bool bySpecies = l == levels - 1 && l < nch && std::string(chLabel[l]) == "sp";
      types.push_back({tables.rows[l], tables.table(l), TypeLabels(tables.rows[l], bySpecies, species, cstSppMap.get())});
    }
  }
  const OrdinationResult r = Ordination(s, levels, ncsm, rese.get(), Rows(reLabel.get(), ncsm), types);
  hasVegOrdiCorrel = r.hasCorrelations ? 1 : 0;
}

void OrdinationEnv() {
  EnvOrdinationSettings s;
  s.printScores = printOrdScores == 'y';
  s.variableCorrelations = printOrdCorrelations == 'y';
  s.vecTrOpt = envVecTrOpt;
  s.print = PrintSettings();
  s.reportFile = volumeName + whichEnvPrinda;
  s.scoresFile = volumeName + whichEnvScores;
  OrdinationEnv(s, ncsm, rese[0], env.get(), nenv, Rows(reLabel.get(), ncsm), Rows(envLabel.get(), nenv));
  hasEnvOrdiCorrel = 1;
}

bool ConcentrationAn() {
  const int levels = LevelsInUse();
  HierarchyTables tables = ReadTypeTables(levels);
  const int level = whichLevelGrCST - 1;
  if (level < 0 || level >= levels) {
    std::FILE* none = nullptr;
    FailReading(none, volumeName + whichHier);
  }
  whichPartAOC = whichPart;
  whichPartCstAOC = whichCstPart;
  ConcentrationSettings s;
  s.print = PrintSettings();
  s.reportFile = volumeName + whichPrinda;
  s.scoresFile = volumeName + whichAOCScor;
  s.hierFile = volumeName + whichHier;
  // The pooled table is printed by the contingency-table printer of the
  // functional layer when one is given here.
  s.printTable = nullptr;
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
  if (r.computed) printOrdScores = 'y';
  return r.computed;
}
