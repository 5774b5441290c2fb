/*
 * Defines the session state, in seven groups: data counts and arrays, hierarchy and partition
 * arrays, partition slots with their views, analysis options, file names with their has-flags,
 * preferences, and run bookkeeping. InitGlobals gives every global its start-up value and runs
 * before main through a static initializer at the end of the file. FreeGlobals2 releases the
 * arrays of a loaded data set, the raw views into them and the data-set record; StartCleanImport
 * calls it and then zeroes the counts. FreeGlobals1 resets two file names, most has-flags and the
 * partition counts, touching no array.
 */
#include "session/globals.hpp"

#include <initializer_list>
#include <string>

#include "base/file_access.hpp"

// The definitions; their start-up values are set by InitGlobals.

// Group 1
int tcst;
int nch;
int ncsm;
int nenv;
int nSpp;
// B is csm_Float (tcst x nch), W is cadat (tcst x ncsm) and E is env (ncsm x nenv); each load
// replaces them together with tcst, nch, ncsm and nenv.
OwnedMatrix<float> csm_Float;
OwnedMatrix<float> cadat;
OwnedMatrix<float> env;
// One row per label: nch, ncsm, nenv and nSpp rows.
OwnedMatrix<char> chLabel;
OwnedMatrix<char> reLabel;
OwnedMatrix<char> envLabel;
OwnedMatrix<char> spp;
// sppRelMap is nSpp x ncsm and cstSppMap is tcst x nSpp, one character per cell.
OwnedMatrix<char> sppRelMap;
OwnedMatrix<char> cstSppMap;
OwnedVector<int> chtype;
OwnedVector<float> chrange;
OwnedVector<int> onsta;
// One count per community, each in 0..tcst when read from a header.
OwnedVector<int> ncst;
OwnedVector<int> envVarType;
int optEnvVarType;
// Derived from envVarType by SetEnvironmentFlags, never read from a file.
int temEnvQuant;
int temEnvQual;
int temEnvBin;
OwnedVector<int> traitGroups;
bool hasTraitGroups;
bool hasPhylogeny;
int phylogenyMatrixType;
// tcst x tcst; phylogenyData and phylogenyVarType are used only for matrix type 2, with nClados
// columns.
OwnedMatrix<double> phylogenyRese;
int nClados;
OwnedMatrix<float> phylogenyData;
OwnedVector<int> phylogenyVarType;
std::string dataName;
std::string envName;
std::string whichSpp;
// Seven values written in every header, zeros outside the coded layout.
std::array<float, 7> ca_code;
// 1 when the file has no "SMW" row.
int SMWSize;
int emptyReleves;
// Filled only by OpenFormda_OLD, rows of 10 x nch + 1 characters; FreeGlobals2 does not release
// it, InitGlobals does.
OwnedMatrix<char> csm;

// Group 2
OwnedVector<int> nchor;
OwnedVector<float> weight;
OwnedVector<int> rcst;
OwnedVector<int> nGrPoly;
OwnedVector<int> partition_OTUs;
// nch x tcst, allocated by AllocateSessionArrays.
OwnedMatrix<int> cstTrack;
OwnedVector<int> partition_OTUs_Phyl;
int nTaxa;
OwnedVector<int> nestingMembershipOTUs;
int isHierarchical;
int fuzzy;
float fuzziness;
int part;

// Group 3
int nPart;
OwnedMatrix<char> partLabel;
OwnedVector<int> nGroupsP;
OwnedArray3<char> grLabelP;
// One row per partition slot, ncsm entries each; groupCstP has tcst entries per slot.
OwnedMatrix<int> groupRelP;
int whichPart;
int nGroups;
// Raw views into the slots above, set to null by FreeGlobals2 when the slots go.
char** grLabel;
int* groupRel;
OwnedVector<int> relSelect;
int nPartCst;
OwnedMatrix<char> partCstLabel;
OwnedVector<int> nGroupsCstP;
OwnedArray3<char> grCstLabelP;
OwnedMatrix<int> groupCstP;
OwnedVector<int> whichLevelGrCstP;
int whichCstPart;
int nCstGroups;
// Raw views into the OTU partition slots, nulled together with the slots.
char** grCstLabel;
int* groupCst;
int whichLevelGrCST;
int whichLevelCst;
int whichLevelRel;

// Group 4
int traitBasedOpt;
int poolCSTopt;
int clusMethPoolCSTs;
int reseCSTopt;
bool OTUsTypesAreSpecies;
int opt_struct;
int opt_ro;
int rankingAlgorithm;
int rese_opt;
int reseCstOpt;
int whichObj;
bool includePhylogeny;
int fuzzyPhyl;
bool optUnitTotalAdjust1;
bool optUnitTotalAdjust2;
bool optRndTests;
bool optCoVariable;
bool optWeightedNullModel;
int optRestrictPermutNullModel;
int niter;
int seedOpt;
std::uint32_t rseed;
int printDetail;
std::string prindaMode;
int nMinTraitsChRank;
int nMaxTraitsChRank;
int nMinCSTGroupsChRank;
int nMaxCSTGroupsChRank;
int nCSTGroupsChRankRedundancy;
int printRankIntermedResults;
int nKeepTrack;
int cohe;
int groupDissMeth;
int nlev;
OwnedArray3<double> rese;
int reseTypeOrd;
int reseTypeClus;
int reseTypeEv;
int reseTypeRnd;
int reseTypeERank;
int optEnvStruct;
int envVecTrOpt;
int clusMeth;
int redundancyMeth;
int empir_opt;
int keepRichness;
int keepReleveTotal;
int chDependency;
OwnedVector<int> whatRndCh;
OwnedMatrix<int> aprioriList;
int doDistrib;
int doMeanStOpt;
int rndTestOpt;
int adjacentRelOpt;
int printNRese;
int printReseFree;
int printPRese;
int printOrdScores;
int printOrdCorrelations;
int printSpp;
int whichPartAOC;
int whichPartCstAOC;
int princont;
int print_indet;
int print_gindex;
int nFactors;
int nMaxContrasts;
// InitGlobals only sets these to null; it releases nothing through them.
int* nesting;
int* whichFactors;
int* nestedFactors;
int* nContrasts;
double*** contrastCoef;

// Group 5
std::string whichPrinda;
// The file OpenFormda(int) reads, prefixed by volumeName.
std::string whichFormda;
std::string whichTrack;
std::string whichStructures;
std::string whichRndData;
std::string whichHier;
std::string whichNRese;
std::string whichPRese;
std::string whichCstRese;
std::string whichScores;
std::string whichProbN;
std::string whichProbRo;
std::string whichRo;
std::string whichComplexity;
std::string whichVelocity;
std::string whichRoVelComplex;
std::string whichEnvPrinda;
std::string whichEnvRese;
std::string whichEnvScores;
std::string whichEnvRank;
std::string whichKepra;
std::string whichTarvix;
std::string whichRelReseNoDiag;
std::string whichReClus;
std::string whichAOCScor;
std::string whichCstClus;
std::string whichChorder;
std::string whichRnd;
// Each flag is 0 or 1; InitGlobals zeroes all twenty.
int hasHier;
int hasNRese;
int hasPRese;
int hasCstRese;
int hasScores;
int hasProbN;
int hasProbRo;
int hasRo;
int hasComplexity;
int hasVelocity;
int hasRoVelComplex;
int hasRoVelComplexPROB;
int hasEnvRese;
int hasEnvScores;
int hasEnvRank;
int hasReClus;
int hasAOCScor;
int hasCstClus;
int hasVegOrdiCorrel;
int hasEnvOrdiCorrel;

// Group 6
int isHierarchicalPref;
float scatterHSize;
float scatterVSize;
int scatterPointSize;
float profileHSize;
float profileVSize;
int profileType;
int drawProfPtsOpt;
int profilePointSize;
float treeHSize;
float treeVSize;
float histogramHSize;
float histogramVSize;
// Significant digits of the sectioned writer.
int sDigits;
int maxColsPrint;
int maxComponents;
int saveStruct;
int saveRndData;
int showMemory;
int countDoubleAbsence;
bool sqrtDissimOpt_RaoTraits;
bool sqrtDissimOpt_RaoPhyl;
bool BealsIncludeOpt;
double overfitFactorPCARegr;
bool twoTailedTestMantel;
bool permuteAcrossMissingPatterns;
int nProcessors;
float biplotCorrThreshold;
int minRank;
OwnedVector<int> whichAxis;
OwnedVector<int> whichLevel;
int whichSctLabels;
int scoreOpt;
int plotType;
int whichEnv;
int howEnv;
int whichChar;
std::string whichChState;
int roFrom;
int sqRoOpt;
std::array<int, 2> relPair;
int whichScale;
double maxRoFix;
double minRoFix;
double rangeHorFix;
int whichGrScatter;
int connectPtScatterOpt;
int whichCstGr;
OwnedVector<int> rank;
int ndFrom;
int whichLevelHist;

// Group 7
int optmain1;
int optmain;
int dirtyOrig;
FILE* trackFp;
std::string sessionName;
std::string volumeName;
std::string tempName;
std::string justName;
std::time_t time0;
std::unique_ptr<veldraInput> sy;

namespace {
// Unset file names hold this text rather than being empty.
const char kNull[] = "NULL";
}  // namespace

// FreeGlobals2 runs first so the arrays of any earlier session are released before their counts
// are zeroed.
void InitGlobals() {
  // The arrays of a loaded session, the views into them and the data-set record.
  FreeGlobals2();

  // Group 1: no data yet.
  tcst = nch = ncsm = nenv = nSpp = 0;
  optEnvVarType = 0;
  temEnvQuant = temEnvQual = temEnvBin = 0;
  hasTraitGroups = false;
  hasPhylogeny = false;
  phylogenyMatrixType = 0;
  nClados = 0;
  dataName.clear();
  envName.clear();
  whichSpp.clear();
  ca_code.fill(0.0f);
  SMWSize = 1;
  emptyReleves = 0;
  // Reset here because FreeGlobals2 leaves csm alone.
  csm.reset();

  // Group 2.
  partition_OTUs_Phyl.reset();
  nTaxa = 0;
  nestingMembershipOTUs.reset();
  isHierarchical = 0;
  fuzzy = 0;
  fuzziness = 0.0f;
  part = 0;

  // Group 3.
  nPart = 0;
  whichPart = 0;
  nGroups = 0;
  nPartCst = 0;
  whichCstPart = 0;
  nCstGroups = 0;
  whichLevelGrCST = 1;
  whichLevelCst = 0;
  whichLevelRel = 0;

  // Group 4.
  traitBasedOpt = poolCSTopt = clusMethPoolCSTs = reseCSTopt = 0;
  OTUsTypesAreSpecies = false;
  opt_struct = opt_ro = rankingAlgorithm = rese_opt = reseCstOpt = whichObj = 0;
  includePhylogeny = false;
  fuzzyPhyl = 0;
  optUnitTotalAdjust1 = optUnitTotalAdjust2 = optRndTests = optCoVariable = optWeightedNullModel = false;
  optRestrictPermutNullModel = 0;
  niter = 0;
  seedOpt = 0;
  rseed = 0;
  printDetail = 0;
  prindaMode.clear();
  nMinTraitsChRank = nMaxTraitsChRank = 0;
  nMinCSTGroupsChRank = nMaxCSTGroupsChRank = nCSTGroupsChRankRedundancy = 0;
  // Some int options hold a character answer such as 'y' or 'n' instead of a number.
  printRankIntermedResults = 'y';
  nKeepTrack = 0;
  cohe = groupDissMeth = nlev = 0;
  rese.reset();
  reseTypeOrd = reseTypeClus = reseTypeEv = reseTypeRnd = reseTypeERank = 0;
  optEnvStruct = envVecTrOpt = clusMeth = redundancyMeth = empir_opt = 0;
  keepRichness = keepReleveTotal = chDependency = 0;
  whatRndCh.reset();
  aprioriList.reset();
  doDistrib = doMeanStOpt = rndTestOpt = adjacentRelOpt = 0;
  printNRese = printReseFree = printPRese = printOrdScores = printOrdCorrelations = printSpp = 0;
  whichPartAOC = whichPartCstAOC = 0;
  princont = print_indet = print_gindex = 0;
  nFactors = nMaxContrasts = 0;
  nesting = whichFactors = nestedFactors = nContrasts = nullptr;
  contrastCoef = nullptr;

  // Group 5.
  for (std::string* name :
       {&whichPrinda, &whichFormda, &whichTrack, &whichHier, &whichNRese, &whichPRese, &whichCstRese,
        &whichScores, &whichProbN, &whichProbRo, &whichRo, &whichComplexity, &whichVelocity,
        &whichRoVelComplex, &whichEnvPrinda, &whichEnvRese, &whichEnvScores, &whichEnvRank, &whichKepra,
        &whichTarvix, &whichRelReseNoDiag, &whichReClus, &whichAOCScor, &whichCstClus, &whichChorder})
    *name = kNull;
  // These three start empty instead of "NULL".
  whichStructures.clear();
  whichRndData.clear();
  whichRnd.clear();
  for (int* flag : {&hasHier, &hasNRese, &hasPRese, &hasCstRese, &hasScores, &hasProbN, &hasProbRo, &hasRo,
                    &hasComplexity, &hasVelocity, &hasRoVelComplex, &hasRoVelComplexPROB, &hasEnvRese,
                    &hasEnvScores, &hasEnvRank, &hasReClus, &hasAOCScor, &hasCstClus, &hasVegOrdiCorrel,
                    &hasEnvOrdiCorrel})
    *flag = 0;

  // Group 6: preferences, until the preference file gives others.
  isHierarchicalPref = 0;
  scatterHSize = scatterVSize = 0.0f;
  scatterPointSize = 0;
  profileHSize = profileVSize = 0.0f;
  profileType = 1;
  drawProfPtsOpt = 'n';
  profilePointSize = 0;
  treeHSize = treeVSize = 0.0f;
  histogramHSize = histogramVSize = 0.0f;
  // Six digits, the same as the stored data.
  sDigits = 6;
  // The largest int.
  maxColsPrint = 2147483647;
  maxComponents = 6;
  saveStruct = saveRndData = showMemory = 'n';
  countDoubleAbsence = 1;
  sqrtDissimOpt_RaoTraits = true;
  sqrtDissimOpt_RaoPhyl = false;
  BealsIncludeOpt = true;
  overfitFactorPCARegr = 2.0;
  twoTailedTestMantel = true;
  permuteAcrossMissingPatterns = false;
  nProcessors = 0;
  biplotCorrThreshold = 0.6f;
  minRank = 0;
  whichAxis.reset();
  whichLevel.reset();
  whichSctLabels = scoreOpt = plotType = whichEnv = howEnv = whichChar = 0;
  whichChState.clear();
  roFrom = sqRoOpt = 0;
  relPair = {0, 0};
  whichScale = 0;
  maxRoFix = minRoFix = rangeHorFix = 0.0;
  whichGrScatter = connectPtScatterOpt = whichCstGr = 0;
  rank.reset();
  ndFrom = whichLevelHist = 0;

  // Group 7.
  ResetConsoleStreams();
  optmain1 = optmain = 0;
  dirtyOrig = 0;
  trackFp = nullptr;
  sessionName.clear();
  volumeName.clear();
  tempName.clear();
  justName.clear();
  time0 = 0;
}


// Keeps the loaded data and all arrays; of the has-flags, hasVegOrdiCorrel and hasEnvOrdiCorrel
// are not reset, the other eighteen are, and whichLevelGrCST returns to 1 as in InitGlobals.
void FreeGlobals1() {
  whichPrinda = kNull;
  whichEnvPrinda = kNull;
  for (int* flag : {&hasHier, &hasCstRese, &hasCstClus, &hasNRese, &hasPRese, &hasProbN, &hasRo, &hasProbRo,
                    &hasEnvRese, &hasScores, &hasReClus, &hasAOCScor, &hasEnvScores, &hasEnvRank, &hasComplexity,
                    &hasVelocity, &hasRoVelComplex, &hasRoVelComplexPROB})
    *flag = 0;
  nPart = nGroups = nPartCst = nCstGroups = 0;
  whichLevelGrCST = 1;
}

// FreeGlobals2, then zeroed counts, no phylogeny or trait groups, SMWSize 1 and empty species and
// E names; dataName keeps its value.
void StartCleanImport() {
  FreeGlobals2();
  tcst = nch = nSpp = ncsm = nenv = 0;
  hasPhylogeny = false;
  hasTraitGroups = false;
  phylogenyMatrixType = 0;
  SMWSize = 1;
  whichSpp.clear();
  envName.clear();
}

// Every array a load allocates except csm is released; no count is reset, so callers needing zero
// counts set them afterwards, as StartCleanImport does.
void FreeGlobals2() {
  // Each owner releases what it holds, so a count changed since the load
  // (or a second call) cannot free too little, too much or twice.
  chLabel.reset();
  reLabel.reset();
  grLabelP.reset();
  grCstLabelP.reset();
  nchor.reset();
  weight.reset();
  chtype.reset();
  traitGroups.reset();
  chrange.reset();
  onsta.reset();
  ncst.reset();
  rcst.reset();
  nGrPoly.reset();
  cadat.reset();
  csm_Float.reset();
  env.reset();
  envLabel.reset();
  envVarType.reset();
  relSelect.reset();
  nGroupsP.reset();
  groupRelP.reset();
  partLabel.reset();
  nGroupsCstP.reset();
  whichLevelGrCstP.reset();
  groupCstP.reset();
  partCstLabel.reset();
  partition_OTUs.reset();
  spp.reset();
  sppRelMap.reset();
  cstSppMap.reset();
  cstTrack.reset();
  phylogenyRese.reset();
  phylogenyData.reset();
  phylogenyVarType.reset();
  // Views into the released partition slots, and the data-set record whose
  // arrays are views of the released arrays.
  grLabel = nullptr;
  groupRel = nullptr;
  grCstLabel = nullptr;
  groupCst = nullptr;
  // Released last; ReleaseLoadedSession moves the record out before calling this, to keep it.
  sy.reset();
}

// The session name is the typed text as CutAtCharacter cuts it at kSessionNameLength.
void SetSessionName(std::string_view typed) { sessionName = std::string(CutAtCharacter(typed, kSessionNameLength)); }

namespace {
// The state holds its start-up values before main runs.
[[maybe_unused]] const bool kDefaultsSet = (InitGlobals(), true);
}  // namespace
