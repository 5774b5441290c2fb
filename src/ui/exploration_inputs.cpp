/*
 * Adapts the older exploration and structured-table routines to the session: settings and views
 * are filled from session globals, the computing routine runs, and the OTU type counts it returns
 * are stored back through StoreTypeCounts. Every procedure marks the session changed before
 * running. The views only borrow session arrays, so those arrays must not be replaced while a
 * routine runs.
 */
#include "ui/exploration_inputs.hpp"

#include <span>
#include <vector>

#include "functional/contingency_tables.hpp"
#include "functional/exploration_procedures.hpp"
#include "functional/structured_table.hpp"
#include "session/globals.hpp"
#include "ui/analysis_inputs.hpp"

namespace {

HierarchyCodesView SessionCodeView() {
  // The view borrows csm, nchor and rcst; the span's length follows rcst.size().
  return HierarchyCodesView{csm.get(), nchor.get(),
                            std::span<const int>(rcst.get(), static_cast<std::size_t>(rcst.size()))};
}

ExplorationSettings SessionExplorationSettings() {
  ExplorationSettings s;
  s.fuzzy = static_cast<FuzzyMode>(fuzzy);
  s.fuzziness = fuzziness;
  s.part = static_cast<enum DataPartition>(part);
  s.pooling = static_cast<OtuPooling>(poolCSTopt);
  s.hierarchical = isHierarchical == 1;
  s.doubleAbsence = countDoubleAbsence != 0;
  s.clusteringMethod = static_cast<ClusteringMethod>(clusMethPoolCSTs);
  // With nGrPoly empty the number of groups is 0.
  s.nGroups = nGrPoly.size() > 0 ? nGrPoly[0] : 0;
  s.printTables = princont == 'y';
  s.printSpecies = printSpp == 'y';
  s.printIndeterminacy = print_indet == 'y';
  s.printTypeSimilarity = print_gindex == 'y';
  s.print = SessionPrintPreferences();
  // Any report mode other than "w" appends to the report.
  s.appendReport = prindaMode != "w";
  s.sessionName = sessionName;
  s.formattedData = whichFormda;
  s.rawData = dataName;
  s.folder = volumeName;
  s.report = whichPrinda;
  s.hierarchy = whichHier;
  return s;
}

// With no species recorded, the routines get a null map.
char** SessionSpeciesMap() { return nSpp > 0 ? cstSppMap.get() : nullptr; }

// The procedures below change W, the codes, the trait attributes and the
// species map in place: the session is reloaded from its files before the
// next analysis, also when a procedure ends early.
void MarkSessionChanged() { dirtyOrig = 1; }

}  // namespace

void HierarchicalAccum() {
  // Marked before the run rather than after it.
  MarkSessionChanged();
  StoreTypeCounts(
      HierarchicalAccum(SessionExplorationSettings(), SessionDataView(), SessionCodeView(), SessionSpeciesMap())
          .typeCounts);
}

void HierarchicalAccumPolythetic() {
  MarkSessionChanged();
  const ExplorationResult r = HierarchicalAccumPolythetic(SessionExplorationSettings(), SessionDataView(),
                                                          SessionCodeView(), SessionSpeciesMap());
  StoreTypeCounts(r.typeCounts);
  // The group count is written back only when nGrPoly has a first entry.
  if (nGrPoly.size() > 0) nGrPoly[0] = r.nGroups;
  isHierarchical = 0;
}

void StructTable() {
  MarkSessionChanged();
  StructTableSettings s;
  s.level = whichLevelGrCST;
  s.printSpecies = printSpp == 'y';
  s.hierarchical = isHierarchical == 1;
  s.print = SessionPrintPreferences();
  s.folder = volumeName;
  s.report = whichPrinda;
  // A null partition array gives an empty span and a label count of 0, so the routine sees no
  // partition rather than a dangling one.
  s.communities = StructPartition{nGroups, std::span<const int>(groupRel, groupRel ? static_cast<std::size_t>(ncsm) : 0),
                                  grLabel, grLabel ? ncsm : 0};
  s.types = StructPartition{nCstGroups, std::span<const int>(groupCst, groupCst ? static_cast<std::size_t>(tcst) : 0),
                            grCstLabel, grCstLabel ? tcst : 0};
  StoreTypeCounts(StructTable(s, SessionDataView(), SessionCodeView(), SessionSpeciesMap()));
}

void PrintEnvMatrix() {
  // The matrix is appended to the report unless its mode is "w".
  PrintEnvMatrix(ReportFile{volumeName, whichPrinda, prindaMode != "w"}, nenv, ncsm, env.get(), envLabel.get(),
                 reLabel.get());
}
