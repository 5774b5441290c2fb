#include "ui/analysis_inputs.hpp"

#include <span>

#include "base/states.hpp"
#include "functional/scaling_up.hpp"
#include "session/globals.hpp"

namespace {

template <class T>
std::span<T> Span(OwnedVector<T>& v) {
  return v.get() ? std::span<T>(v.get(), static_cast<std::size_t>(v.size())) : std::span<T>();
}

template <class T>
MatrixView<T> View(OwnedMatrix<T>& m) {
  return MatrixView<T>{m.get(), m.rows(), m.cols()};
}

}  // namespace

CommunityDataView SessionDataView() {
  CommunityDataView d;
  d.nOTU = tcst;
  d.nTraits = nch;
  d.nComm = ncsm;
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
  d.envKind = static_cast<EcosystemKind>(optEnvVarType);
  d.envHasNominal = temEnvQual != 0;
  d.richness = Span(ncst);
  d.otuTypes = Span(partition_OTUs);
  d.nesting = Span(nestingMembershipOTUs);
  d.nSpecies = nSpp;
  d.species = spp.get();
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

FunctionalSettings SessionFunctionalSettings() {
  FunctionalSettings s;
  s.approach = static_cast<TraitBasedApproach>(traitBasedOpt);
  s.unitTotalsForDivergence = optUnitTotalAdjust2;
  s.pooling = static_cast<OtuPooling>(poolCSTopt);
  s.typeClusteringMethod = clusMethPoolCSTs;
  s.otuResemblance = static_cast<OtuResemblance>(reseCSTopt);
  s.doubleAbsence = countDoubleAbsence;
  s.includePhylogeny = includePhylogeny;
  s.fuzzyTaxa = fuzzyPhyl == 1;
  s.sqrtRaoTraits = sqrtDissimOpt_RaoTraits;
  s.sqrtRaoPhylogeny = sqrtDissimOpt_RaoPhyl;
  s.fuzzy = static_cast<FuzzyMode>(fuzzy);
  s.typesExamined = nGrPoly.size() > 0 ? nGrPoly[0] : 0;
  s.typesAreSpecies = OTUsTypesAreSpecies;
  s.correlation = static_cast<CorrelationMeasure>(opt_ro);
  s.communityResemblance = static_cast<CommunityResemblanceOption>(rese_opt);
  s.overfitFactor = overfitFactorPCARegr;
  s.bealsIncludeTarget = BealsIncludeOpt;
  s.printDetail = printDetail == 1;
  s.print = SessionPrintPreferences();
  s.seed = rseed;
  s.iterations = niter;
  s.saveRandomData = saveRndData == 'y';
  s.weightedNullModel = optWeightedNullModel;
  s.restriction = static_cast<PermutationRestriction>(optRestrictPermutNullModel);
  s.twoTailed = twoTailedTestMantel;
  s.folder = volumeName;
  s.reportFile = whichPrinda;
  s.appendReport = prindaMode == "a";
  s.randomDataFile = sessionName + rndDataExt;
  s.sessionName = sessionName;
  s.formattedDataFile = whichFormda;
  s.rawDataFile = dataName;
  return s;
}

void PFTs_ScalingUp() {
  opt_struct = 9;
  optUnitTotalAdjust1 = true;
  nMinCSTGroupsChRank = nMaxCSTGroupsChRank = nGrPoly.size() > 0 ? nGrPoly[0] : 0;
  whichRndData = sessionName + rndDataExt;
  nKeepTrack = 100;
  int selected = 0;
  for (int j = 0; j < nch; ++j) selected += weight[j] > 0 ? 1 : 0;
  nMinTraitsChRank = nMaxTraitsChRank = selected;
  RangeStates(nch, tcst, csm_Float, chtype, chrange);
  PFTs_ScalingUp(SessionFunctionalSettings(), SessionDataView());
}
