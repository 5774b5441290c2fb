/*
 * Builds the records that the trait-based, resemblance and export procedures take, reading them
 * from the session globals, then runs those procedures and writes back what they return.
 * SessionDataView gathers pointers and spans over the session's arrays as they stand. The
 * Session*Settings functions turn option globals into typed settings. Each parameterless wrapper
 * first sets the session fields that a later ranking or test reads, then calls the overload of the
 * same name with a settings record and the view. StoreTypeCounts copies the per-level type counts
 * a procedure returns into rcst. The views point into session arrays, so a view only stays
 * meaningful while those arrays are not reallocated or released.
 */
#include "ui/analysis_inputs.hpp"

#include <span>

#include "base/states.hpp"
#include "functional/community_resemblance_procedures.hpp"
#include "functional/community_table_exports.hpp"
#include "functional/hierarchy_tables.hpp"
#include "functional/scaling_up.hpp"
#include "functional/trait_average_scaling_up.hpp"
#include "session/globals.hpp"

namespace {

// An array with no storage becomes an empty span rather than a null pointer paired with a size, so
// consumers see length 0 for a released array.
template <class T>
std::span<T> Span(OwnedVector<T>& v) {
  return v.get() ? std::span<T>(v.get(), static_cast<std::size_t>(v.size())) : std::span<T>();
}

template <class T>
MatrixView<T> View(OwnedMatrix<T>& m) {
  // There is no null check here: a matrix with no storage gives a view whose pointer is null, with
  // whatever rows() and cols() report.
  return MatrixView<T>{m.get(), m.rows(), m.cols()};
}

}  // namespace

// Every array is taken by pointer or span; nothing is copied, so the analysis reads the session's
// current contents.
CommunityDataView SessionDataView() {
  CommunityDataView d;
  d.nOTU = tcst;
  d.nTraits = nch;
  d.nComm = ncsm;
  // The environmental count is forced to 0 when env has no storage, even if nenv is still set, so
  // loops over environmental variables run zero times.
  d.nEnv = env.get() ? nenv : 0;
  d.B = csm_Float.get();
  d.W = cadat.get();
  d.E = env.get();
  d.traitLabels = chLabel.get();
  d.communityLabels = reLabel.get();
  d.envLabels = envLabel.get();
  d.traitTypes = chtype.get();
  d.traitStates = onsta.get();
  d.traitRanges = chrange.get();
  d.traitWeights = weight.get();
  d.envTypes = Span(envVarType);
  // The int globals are cast straight to enums, so their values must match the enumerators of the
  // target types.
  d.envKind = static_cast<EcosystemKind>(optEnvVarType);
  d.envHasNominal = temEnvQual != 0;
  d.richness = Span(ncst);
  d.otuTypes = Span(partition_OTUs);
  d.nesting = Span(nestingMembershipOTUs);
  d.nSpecies = nSpp;
  d.species = spp.get();
  // The phylogeny sub-view is filled in place through a reference to the member of d.
  PhylogenyView& f = d.phylogeny;
  f.type = static_cast<PhylogenyMatrixType>(phylogenyMatrixType);
  f.F = View(phylogenyRese);
  f.nVariables = nClados;
  f.variables = View(phylogenyData);
  f.variableTypes = Span(phylogenyVarType);
  f.taxa = Span(partition_OTUs_Phyl);
  f.nTaxa = nTaxa;
  d.communityGroups = groupRel;
  d.groupLabels = grLabel;
  d.communitySelected = Span(relSelect);
  return d;
}

PrintPreferences SessionPrintPreferences() { return PrintPreferences{sDigits, maxColsPrint}; }

// Stops at n or at the matrix's row count, whichever comes first; for example, n = 10 with 6 rows
// yields 6 labels.
std::vector<std::string> SessionLabels(const OwnedMatrix<char>& labels, int n) {
  std::vector<std::string> list;
  for (int i = 0; i < n && i < labels.rows(); ++i) list.emplace_back(labels[i]);
  return list;
}

std::vector<std::string> CurrentGroupLabels() {
  std::vector<std::string> list;
  // A null grLabel ends the loop at once, giving an empty list whatever nGroups is.
  for (int g = 0; g < nGroups && grLabel; ++g) list.emplace_back(grLabel[g]);
  return list;
}

EcosystemRule SessionEcosystemRule() {
  EcosystemRule rule;
  rule.kind = static_cast<EcosystemKind>(optEnvVarType);
  // Only the value 1 counts as nominal here, whereas SessionDataView treats any nonzero temEnvQual
  // as nominal.
  rule.hasNominal = temEnvQual == 1;
  rule.doubleAbsence = countDoubleAbsence;
  return rule;
}


TraitOptions SessionTraitOptions() {
  TraitOptions o;
  o.approach = static_cast<TraitBasedApproach>(traitBasedOpt);
  o.unitTotalsForDivergence = optUnitTotalAdjust2;
  o.pooling = static_cast<OtuPooling>(poolCSTopt);
  o.typeClusteringMethod = static_cast<ClusteringMethod>(clusMethPoolCSTs);
  o.otuResemblance = static_cast<OtuResemblance>(reseCSTopt);
  o.doubleAbsence = countDoubleAbsence != 0;
  o.fuzzy = static_cast<FuzzyMode>(fuzzy);
  // Taxa are fuzzy only when fuzzyPhyl is exactly 1.
  o.fuzzyTaxa = fuzzyPhyl == 1;
  o.correlation = static_cast<CorrelationMeasure>(opt_ro);
  o.communityResemblance = static_cast<CommunityResemblanceOption>(rese_opt);
  o.overfitFactor = overfitFactorPCARegr;
  o.sqrtRaoTraits = sqrtDissimOpt_RaoTraits;
  o.bealsIncludeTarget = BealsIncludeOpt;
  return o;
}

FunctionalSettings SessionFunctionalSettings() {
  FunctionalSettings s;
  // Assigns the shared trait options into the TraitOptions base part of s; the lines below fill
  // the fields that only the functional analysis has.
  static_cast<TraitOptions&>(s) = SessionTraitOptions();
  s.includePhylogeny = includePhylogeny;
  s.sqrtRaoPhylogeny = sqrtDissimOpt_RaoPhyl;
  // With no polythetic group counts, the number of types examined is 0.
  s.typesExamined = nGrPoly.size() > 0 ? nGrPoly[0] : 0;
  s.typesAreSpecies = OTUsTypesAreSpecies;
  s.printDetail = printDetail == 1;
  s.print = SessionPrintPreferences();
  s.seed = rseed;
  s.iterations = niter;
  s.saveRandomData = saveRndData == 'y';
  s.weightedNullModel = optWeightedNullModel;
  s.restriction = static_cast<PermutationRestriction>(optRestrictPermutNullModel);
  s.missingPermutation =
      permuteAcrossMissingPatterns ? MissingValuePermutation::kAcrossPatterns : MissingValuePermutation::kWithinPatterns;
  s.twoTailed = twoTailedTestMantel;
  s.folder = volumeName;
  s.reportFile = whichPrinda;
  // The report is appended only when prindaMode is exactly "a"; any other value rewrites it.
  s.appendReport = prindaMode == "a";
  s.randomDataFile = sessionName + rndDataExt;
  s.sessionName = sessionName;
  s.formattedDataFile = whichFormda;
  s.rawDataFile = dataName;
  return s;
}

// The ranking fields are set before the run so that a later trait ranking or joint test can reuse
// them. Both the minimum and maximum subset sizes are pinned to one value, so that search examines
// a single size.
void PFTs_ScalingUp() {
  opt_struct = 9;
  optUnitTotalAdjust1 = true;
  nMinCSTGroupsChRank = nMaxCSTGroupsChRank = nGrPoly.size() > 0 ? nGrPoly[0] : 0;
  whichRndData = sessionName + rndDataExt;
  nKeepTrack = 100;
  int selected = 0;
  // Counts the traits with positive weight; for example, weights {1, 0, 2} give 2, so both
  // nMinTraitsChRank and nMaxTraitsChRank become 2.
  for (int j = 0; j < nch; ++j) selected += weight[j] > 0 ? 1 : 0;
  nMinTraitsChRank = nMaxTraitsChRank = selected;
  // The trait ranges are refreshed before the analysis reads chrange through the view.
  RangeStates(nch, tcst, csm_Float, chtype, chrange);
  const ScalingUpOutcome outcome = PFTs_ScalingUp(SessionFunctionalSettings(), SessionDataView());
  // A non-null stoppedBecause is printed on a line of its own; null means there is nothing to
  // report.
  if (outcome.stoppedBecause) std::fprintf(out, "\n%s\n", outcome.stoppedBecause);
}

// Copies only as far as both arrays reach; for example, rcst of 3 entries and 5 returned counts
// update the first 3 entries only.
void StoreTypeCounts(const std::vector<int>& counts) {
  for (int L = 0; L < rcst.size() && L < static_cast<int>(counts.size()); ++L) rcst[L] = counts[L];
}

namespace {

TraitAverageSettings SessionTraitAverageSettings() {
  TraitAverageSettings s;
  s.functional = SessionFunctionalSettings();
  s.hierarchyFile = whichHier;
  s.hierarchical = isHierarchical == 1;
  s.printTables = princont == 'y';
  return s;
}

// An unallocated rcst gives an empty span.
std::span<const int> TypeCounts() {
  return rcst.get() ? std::span<const int>(rcst.get(), static_cast<std::size_t>(rcst.size())) : std::span<const int>();
}

HierarchyCodesView SessionCodes() { return HierarchyCodesView{csm.get(), nchor.get(), TypeCounts()}; }

// option selects the resemblance kind (rese_opt for communities, reseCstOpt for types). result is
// the output file name. The file record is ordered folder, report, hierarchy, result,
// partial-resemblance file.
ReseProcedureSettings SessionReseSettings(int option, const std::string& result) {
  ReseProcedureSettings s;
  s.option = static_cast<CommunityResemblanceOption>(option);
  s.fuzzy = static_cast<FuzzyMode>(fuzzy);
  s.fuzziness = fuzziness;
  s.pooling = static_cast<OtuPooling>(poolCSTopt);
  s.hierarchical = isHierarchical == 1;
  s.level = whichLevelCst;
  s.doubleAbsence = countDoubleAbsence != 0;
  s.part = static_cast<enum DataPartition>(part);
  s.printRese = printNRese == 'y';
  s.printFree = printReseFree == 'y';
  s.printPartial = printPRese == 'y';
  s.print = SessionPrintPreferences();
  s.files = ReseProcedureFiles{volumeName, whichPrinda, whichHier, result, whichPRese};
  return s;
}

ExportSettings SessionExportSettings(const std::string& output) {
  return ExportSettings{volumeName, whichHier, output, isHierarchical == 1};
}

ExportTypes SessionExportTypes() { return ExportTypes{TypeCounts(), cstSppMap.get()}; }

}  // namespace

// Unlike PFTs_ScalingUp, the trait counts are set after the run, from the number of traits the
// analysis itself selected.
void FrequencyTraitsScalingUp() {
  opt_struct = 9;
  optRndTests = true;
  optUnitTotalAdjust1 = true;
  optCoVariable = false;
  nMinCSTGroupsChRank = nMaxCSTGroupsChRank = nGrPoly.size() > 0 ? nGrPoly[0] : 0;
  const TraitAverageResult result = FrequencyTraitsScalingUp(SessionTraitAverageSettings(), SessionDataView());
  nMinTraitsChRank = nMaxTraitsChRank = result.selectedTraits;
}

void FrequencyTraitsScalingUp_Old() {
  FrequencyTraitsScalingUp_Old(SessionTraitAverageSettings(), SessionDataView(), nchor.get(), csm.get());
}

void WritePlainCompositionTables() {
  WriteHierarchyTablesFile(volumeName, whichHier, tcst, ncsm, cadat.get(), TableLayout::kRowsByCommunities);
  // rcst[0] is set only when rcst has storage.
  if (rcst.size() > 0) rcst[0] = tcst;
}

// The community resemblance writes to whichNRese; ResemblanceCst below uses the type option and
// whichCstRese instead.
void Resemblance() {
  StoreTypeCounts(Resemblance(SessionReseSettings(rese_opt, whichNRese), SessionDataView(), SessionCodes()).typeCounts);
}

// The non-hierarchical form returns no type counts, so rcst is left unchanged.
void ResemblanceNonHier() { ResemblanceNonHier(SessionReseSettings(rese_opt, whichNRese), SessionDataView()); }

void ResemblanceCst() {
  StoreTypeCounts(
      ResemblanceCst(SessionReseSettings(reseCstOpt, whichCstRese), SessionDataView(), SessionCodes()).typeCounts);
}

void EnvRese() {
  EnvReseSettings s;
  s.transformation = static_cast<VectorTransformation>(envVecTrOpt);
  s.doubleAbsence = countDoubleAbsence != 0;
  s.appendReport = prindaMode == "a";
  s.printRese = printNRese == 'y';
  s.printFree = printReseFree == 'y';
  s.print = SessionPrintPreferences();
  s.sessionName = sessionName;
  s.formattedData = whichFormda;
  // EnvRese gets an empty partial-resemblance file name and writes its report to whichEnvPrinda.
  s.files = ReseProcedureFiles{volumeName, whichEnvPrinda, whichHier, whichEnvRese, ""};
  // The ecosystem dissimilarity is written into the first level of rese.
  EnvRese(s, SessionDataView(), rese[0]);
}

void PrintKepraFormat(int level) {
  StoreTypeCounts(PrintKepraFormat(SessionExportSettings(whichKepra), SessionDataView(), SessionExportTypes(), level));
}

void PrintTarvixFormat(int level) {
  StoreTypeCounts(
      PrintTarvixFormat(SessionExportSettings(whichTarvix), SessionDataView(), SessionExportTypes(), level));
}

// This export uses the whichKepra file name, the same as PrintKepraFormat.
void PrintMatrixFormat(int level) {
  StoreTypeCounts(PrintMatrixFormat(SessionExportSettings(whichKepra), SessionDataView(), SessionExportTypes(), level));
}

// R is passed through with ncsm as its size.
void PrintReseRowFormat(double** R) { PrintReseRowFormat(SessionExportSettings(whichRelReseNoDiag), ncsm, R); }
