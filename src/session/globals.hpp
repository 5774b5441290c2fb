// The session state: the named globals that every part of the program
// shares (loaded data and labels, trait hierarchy and OTU types, stored
// partitions, analysis options, session file names and result flags,
// preferences, run state), and the three routines that set and release it.
//
// Conventions:
// - Counts and options are int; a "flag" is an int holding 0 or 1; a
//   "letter" is an int holding a character such as 'y' or 'n'.
// - Arrays are 0-based. Matrices keep the row-pointer layout: row i of
//   csm_Float is OTU i. Missing data values are -999.
// - Arrays are owning objects (OwnedVector, OwnedMatrix, OwnedArray3) that
//   know their extents: read them as csm_Float[i][j] or nchor[k], pass
//   them where a float** / int* is expected (they convert), and allocate by
//   assignment (cadat = OwnedMatrix<float>(tcst, ncsm)), which releases any
//   previous array. `.get()` gives the raw view explicitly.
// - Labels are char rows with a terminator (owned_arrays.hpp): store text
//   with SetLabel, read them as char*.
// - Names and file names are std::string; a session file name is
//   volumeName (always empty) + sessionName + a suffix.
// - Every default is set in one place, InitGlobals; the state holds those
//   defaults from program start.
// - The random-number generator is kept by the numeric library, and the
//   recovery point is the RecoveryError exception (base/recovery.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "base/arrays.hpp"
#include "base/console.hpp"
#include "base/report_header.hpp"
#include "session/owned_arrays.hpp"

// ---------------------------------------------------------------------------
// Group 1: data and labels. Allocated and loaded by the formatted-data reader;
// built in memory by the wizard, the merge and the derivation.
extern int tcst;                     // number of OTUs (rows of B and W)
extern int nch;                      // number of traits; also the levels of the trait hierarchy
extern int ncsm;                     // number of communities (columns of W, rows of E)
extern int nenv;                     // number of ecosystem variables; 0 = no matrix E
extern int nSpp;                     // number of species names; 0 = no species structure
extern OwnedMatrix<float> csm_Float; // B [tcst][nch]: trait value of each OTU
extern OwnedMatrix<float> cadat;     // W [tcst][ncsm]: performance of each OTU in each community
extern OwnedMatrix<float> env;       // E [ncsm][nenv], only when nenv > 0
extern OwnedMatrix<char> chLabel;    // [nch] trait labels (kLabelLength)
extern OwnedMatrix<char> reLabel;    // [ncsm] community labels (kLabelLength)
extern OwnedMatrix<char> envLabel;   // [nenv] ecosystem-variable labels (kLabelLength)
extern OwnedMatrix<char> spp;        // [nSpp] species names (kSpeciesNameLength)
extern OwnedMatrix<char> sppRelMap;  // [nSpp][ncsm] '1' when some OTU of the species is present, else '0'
extern OwnedMatrix<char> cstSppMap;  // [tcst][nSpp] '1' when the OTU belongs to the species, else '0'
extern OwnedVector<int> chtype;      // [nch] 1 binary, 2 nominal, 3 interval or ratio, 4 ordinal
extern OwnedVector<float> chrange;   // [nch] range of each type-3 trait (for the Gower index)
extern OwnedVector<int> onsta;       // [nch] number of distinct states of each trait
extern OwnedVector<int> ncst;        // [ncsm] number of OTUs present in each community
extern OwnedVector<int> envVarType;  // [nenv] 1 binary, 2 nominal, 3 quantitative, 4 ordinal
extern int optEnvVarType;            // kind of E: 1 quantitative same units, 2 different units,
                                     // 3 qualitative, 4 binary, 5 several types
extern int temEnvQuant;              // flag: E holds a quantitative variable
extern int temEnvQual;               // flag: E holds a nominal variable
extern int temEnvBin;                // flag: E holds a binary variable
extern OwnedVector<int> traitGroups; // [nch] group number of each trait
extern bool hasTraitGroups;          // trait groups are defined
extern bool hasPhylogeny;            // the session has a phylogeny block
extern int phylogenyMatrixType;      // 1 similarities, 2 nominal phylogenetic variables, 3 distances
extern OwnedMatrix<double> phylogenyRese;  // F [tcst][tcst] phylogenetic similarity between OTUs
extern int nClados;                        // number of phylogenetic variables (type 2)
extern OwnedMatrix<float> phylogenyData;   // [tcst][nClados] OTUs by phylogenetic variables
extern OwnedVector<int> phylogenyVarType;  // [nClados] types of the phylogenetic variables
extern std::string dataName;         // name of the raw trait-data file (two names after a merge)
extern std::string envName;          // name of the raw ecosystem-data file
extern std::string whichSpp;         // name of the species-names file
extern std::array<float, 7> ca_code; // values of the old cover-abundance codes R, +, 1..5
extern int SMWSize;                  // split moving-window size of a derived series; 1 = none
extern int emptyReleves;             // communities without any present OTU (data checks)
extern OwnedMatrix<char> csm;        // [tcst][2 nch] two-character trait codes; older importers only,
                                     // which own it

// ---------------------------------------------------------------------------
// Group 2: trait hierarchy, OTU types and the last functional analysis.
extern OwnedVector<int> nchor;       // [nch] trait priority order (1-based trait numbers)
extern OwnedVector<float> weight;    // [nch] weight of each trait; 0 excludes it
extern OwnedVector<int> rcst;        // [nch] OTU types at each hierarchy level of the last analysis
extern OwnedVector<int> nGrPoly;     // [nch] OTU groups per level under polythetic pooling
extern OwnedVector<int> partition_OTUs;  // [tcst] type number 1..k of each OTU
extern OwnedMatrix<int> cstTrack;        // [nch][tcst] type of each OTU at each level
extern OwnedVector<int> partition_OTUs_Phyl;    // [tcst] taxa for phylogenetic belonging; owned by
                                                // the run of the functional-analysis dialog
extern int nTaxa;                               // groups of partition_OTUs_Phyl
extern OwnedVector<int> nestingMembershipOTUs;  // [tcst] nesting group of each OTU; owned as above
extern int isHierarchical;           // flag: every level of the trait hierarchy is analysed
extern int fuzzy;                    // 0 crisp, 1 fuzzy global, 2 fuzzy pairwise, 3 fuzzy belonging
extern float fuzziness;              // degree of fuzziness
extern int part;                     // data partition: 1 mixed, 2 quantitative, 3 qualitative

// ---------------------------------------------------------------------------
// Group 3: stored partitions, at most kPartitionSlots of the communities and
// as many of the OTU types (PFT partitions). The slots are allocated by the
// formatted-data reader and filled from the track file. grLabel, groupRel,
// grCstLabel and groupCst are views of the current slot (they own nothing).
extern int nPart;                    // stored community partitions (0..10)
extern OwnedMatrix<char> partLabel;  // [10] partition names (kPartitionNameLength)
extern OwnedVector<int> nGroupsP;    // [10] groups of each partition
extern OwnedArray3<char> grLabelP;   // [10][ncsm] group labels (kGroupLabelLength)
extern OwnedMatrix<int> groupRelP;   // [10][ncsm] 1-based group of each community
extern int whichPart;                // 0-based slot of the current community partition
extern int nGroups;                  // groups of the current partition
extern char** grLabel;               // view: grLabelP[whichPart]
extern int* groupRel;                // view: groupRelP[whichPart]
extern OwnedVector<int> relSelect;   // [ncsm] 1 when the community takes part in group computations
extern int nPartCst;                 // stored PFT partitions (0..10)
extern OwnedMatrix<char> partCstLabel;     // [10] their names (kPartitionNameLength)
extern OwnedVector<int> nGroupsCstP;       // [10] groups of each PFT partition
extern OwnedArray3<char> grCstLabelP;      // [10][tcst] group labels (kGroupLabelLength)
extern OwnedMatrix<int> groupCstP;         // [10][tcst] group of each type
extern OwnedVector<int> whichLevelGrCstP;  // [10] hierarchy level whose types each partition groups
extern int whichCstPart;             // slot of the current PFT partition
extern int nCstGroups;               // groups of the current PFT partition
extern char** grCstLabel;            // view: grCstLabelP[whichCstPart]
extern int* groupCst;                // view: groupCstP[whichCstPart]
extern int whichLevelGrCST;          // level of the current PFT partition
extern int whichLevelCst;            // level at which types are compared
extern int whichLevelRel;            // level of profiles, clustering and evaluation

// ---------------------------------------------------------------------------
// Group 4: options of the analyses, set afresh at every run by the dialogs.
extern int traitBasedOpt;            // 1 composition of types, 2 trait averages, 3 plain composition
extern int poolCSTopt;               // 0 none, 1 monothetic, 2 polythetic
extern int clusMethPoolCSTs;         // clustering method defining the types (clusMethInfo)
extern int reseCSTopt;               // resemblance between OTUs: 1 Gower, 2 Euclidean
extern bool OTUsTypesAreSpecies;     // the OTU types are the session's species
extern int opt_struct;               // trait-ranking criterion (opt_structInfo)
extern int opt_ro;                   // 1 Mantel, 2 Procrustes, 3 RV coefficient
extern int rankingAlgorithm;         // 1 stepwise, 2 all trait combinations
extern int rese_opt;                 // resemblance between communities, 1..10 (rese_optInfo)
extern int reseCstOpt;               // resemblance between types, same codes
extern int whichObj;                 // letter: 'r' communities, 'c' types
extern bool includePhylogeny;        // the analysis uses the phylogeny
extern int fuzzyPhyl;                // flag: fuzzy belonging by phylogeny
extern bool optUnitTotalAdjust1;     // unit-total adjustment in the ranking computations
extern bool optUnitTotalAdjust2;     // W to unit total per community
extern bool optRndTests;             // run the permutation tests of the final correlations
extern bool optCoVariable;           // use a covariable (always false)
extern bool optWeightedNullModel;    // weighted null model (always false)
extern int optRestrictPermutNullModel;  // 0 none, 1 permutations within nesting groups
extern int niter;                    // iterations of the permutation tests
extern int seedOpt;                  // 1 seed from the clock, 2 typed seed
extern std::uint32_t rseed;          // seed of the random generators
extern int printDetail;              // flag: detailed results in the report
extern std::string prindaMode;       // open mode of the report file: "w" or "a"
extern int nMinTraitsChRank;         // smallest trait-subset size of a ranking
extern int nMaxTraitsChRank;         // largest trait-subset size of a ranking
extern int nMinCSTGroupsChRank;      // numbers of types examined by a ranking
extern int nMaxCSTGroupsChRank;
extern int nCSTGroupsChRankRedundancy;
extern int printRankIntermedResults; // letter: 'y' every evaluated subset, 'n' only the best
extern int nKeepTrack;               // best subsets kept

// Options of the analyses that the menus do not offer.
extern int cohe;                     // structure evaluation function (coheInfo)
extern int groupDissMeth;            // groupDissMethInfo
extern int nlev;                     // levels held in rese
extern OwnedArray3<double> rese;     // [nlev][ncsm][ncsm] community resemblances; owned by the
                                     // handler that uses them
extern int reseTypeOrd;              // 1 nominal, 2 partial, 3 probabilities (rese_typeInfo)
extern int reseTypeClus;
extern int reseTypeEv;
extern int reseTypeRnd;
extern int reseTypeERank;
extern int optEnvStruct;             // optEnvStructInfo
extern int envVecTrOpt;              // vecTrOptInfo
extern int clusMeth;                 // clusMethInfo
extern int redundancyMeth;           // redundancyMethInfo
extern int empir_opt;                // empir_optInfo
extern int keepRichness;             // keepRichnessInfo
extern int keepReleveTotal;          // keepReleveTotalInfo
extern int chDependency;
extern OwnedVector<int> whatRndCh;   // [nch] traits to randomize; owned by its handler
extern OwnedMatrix<int> aprioriList; // [tcst][nch]; owned by its handler
extern int doDistrib;                // 0 none, 1 of nominal resemblances, 2 of evaluation values
extern int doMeanStOpt;
extern int rndTestOpt;
extern int adjacentRelOpt;
extern int printNRese;               // letters 'y' / 'n'
extern int printReseFree;
extern int printPRese;
extern int printOrdScores;
extern int printOrdCorrelations;
extern int printSpp;
extern int whichPartAOC;             // partitions of the last concentration analysis
extern int whichPartCstAOC;
extern int princont;                 // letters of the older hierarchy routines (never set)
extern int print_indet;
extern int print_gindex;
// Contrast design: never given a value, so 0 and no arrays.
extern int nFactors;
extern int nMaxContrasts;
extern int* nesting;
extern int* whichFactors;
extern int* nestedFactors;
extern int* nContrasts;
extern double*** contrastCoef;

// ---------------------------------------------------------------------------
// Group 5: session file names and result flags. A name is sessionName + its
// suffix; "NULL" until built. The flags are 0 or 1 and saved in the track file.
inline constexpr char prindaExt[] = "Prinda.txt";
inline constexpr char formdaExt[] = "Formda.txt";
inline constexpr char trackExt[] = "Trk.txt";
inline constexpr char structExt[] = "Str.txt";
inline constexpr char rndDataExt[] = "RDa.txt";
inline constexpr char hierExt[] = "Hie.txt";
inline constexpr char nReseExt[] = "NRe.txt";
inline constexpr char pReseExt[] = "PRe.txt";
inline constexpr char CstReseExt[] = "CRe.txt";
inline constexpr char scoresExt[] = "Sco.txt";
inline constexpr char probNExt[] = "PrN.txt";
inline constexpr char probRoExt[] = "PRo.txt";
inline constexpr char roExt[] = "Ro.txt";
inline constexpr char complexityExt[] = "Complexity.txt";
inline constexpr char velocityExt[] = "Velocity.txt";
inline constexpr char roVelComplexExt[] = "RoVelComplex.txt";
inline constexpr char ePrindaExt[] = "Prinda.txt";
inline constexpr char eReseExt[] = "ERe.txt";
inline constexpr char eScoresExt[] = "ESc.txt";
inline constexpr char eRankExt[] = "ERk.txt";
inline constexpr char kepraExt[] = "Kepra5.txt";
inline constexpr char tarvixExt[] = "Tarvix.txt";
inline constexpr char reseNoDiagExt[] = "Rese.txt";
inline constexpr char versionTrack[] = "07Jul17";   // stamp of the track file
inline constexpr char versionFormda[] = "97Sep08";  // stamp of the ecosystem block of the data file

extern std::string whichPrinda;
extern std::string whichFormda;
extern std::string whichTrack;
extern std::string whichStructures;  // starts empty
extern std::string whichRndData;     // starts empty
extern std::string whichHier;
extern std::string whichNRese;
extern std::string whichPRese;
extern std::string whichCstRese;
extern std::string whichScores;
extern std::string whichProbN;
extern std::string whichProbRo;
extern std::string whichRo;
extern std::string whichComplexity;
extern std::string whichVelocity;
extern std::string whichRoVelComplex;
extern std::string whichEnvPrinda;
extern std::string whichEnvRese;
extern std::string whichEnvScores;
extern std::string whichEnvRank;
extern std::string whichKepra;
extern std::string whichTarvix;
extern std::string whichRelReseNoDiag;
extern std::string whichReClus;      // suffix ".RCl"
extern std::string whichAOCScor;     // suffix ".AOC"
extern std::string whichCstClus;     // suffix ".CCl"
extern std::string whichChorder;     // "ChRank_" + criterion suffix
extern std::string whichRnd;         // suffix ".Rnd"; starts empty

extern int hasHier;
extern int hasNRese;
extern int hasPRese;
extern int hasCstRese;
extern int hasScores;
extern int hasProbN;
extern int hasProbRo;
extern int hasRo;
extern int hasComplexity;
extern int hasVelocity;
extern int hasRoVelComplex;
extern int hasRoVelComplexPROB;
extern int hasEnvRese;
extern int hasEnvScores;
extern int hasEnvRank;
extern int hasReClus;
extern int hasAOCScor;
extern int hasCstClus;
extern int hasVegOrdiCorrel;         // the scores files also hold axis correlations;
extern int hasEnvOrdiCorrel;         // both kept when a session is left

// ---------------------------------------------------------------------------
// Group 6: preferences (preference file and preferences dialog).
extern int isHierarchicalPref;       // multi-level analysis when applicable
extern float scatterHSize;           // scatter-diagram size in inches, 0 = default
extern float scatterVSize;
extern int scatterPointSize;         // pixels, 0 = default 3
extern float profileHSize;           // profile-chart size in inches
extern float profileVSize;
extern int profileType;              // 1 connect neighbour steps, 2 vertical line per step
extern int drawProfPtsOpt;           // letter: draw points on profiles
extern int profilePointSize;         // pixels, 0 = default 3
extern float treeHSize;              // dendrogram size in inches
extern float treeVSize;
extern float histogramHSize;         // histogram size in inches (not in the file)
extern float histogramVSize;
extern int sDigits;                  // significant digits of printed numbers
extern int maxColsPrint;             // columns per printed block before wrapping
extern int maxComponents;            // ordination axes printed
extern int saveStruct;               // letter: save intermediate matrices
extern int saveRndData;              // letter: save randomized tables
extern int showMemory;               // letter: report available memory
extern int countDoubleAbsence;       // Gower index counts matching absences of binary traits
extern bool sqrtDissimOpt_RaoTraits; // square-rooted dissimilarities in Rao entropy from traits
extern bool sqrtDissimOpt_RaoPhyl;   // the same from the phylogeny
extern bool BealsIncludeOpt;         // Beals smoothing uses the target OTU's own value
extern double overfitFactorPCARegr;  // PCA-regression predictors limited to n / this factor
extern bool twoTailedTestMantel;     // two-tailed p-values for Mantel correlations
extern bool permuteAcrossMissingPatterns;  // permutations of OTUs across their patterns of missing
                                           // trait values (every OTU exchangeable); false: within them
extern int nProcessors;              // kept in the file only
extern float biplotCorrThreshold;    // not a preference: correlation drawn in a biplot

// Chart settings of handlers that the menus do not offer.
extern int minRank;
extern OwnedVector<int> whichAxis;   // [2]; owned by its handler
extern OwnedVector<int> whichLevel;  // [nch]; owned by its handler
extern int whichSctLabels;
extern int scoreOpt;
extern int plotType;
extern int whichEnv;
extern int howEnv;
extern int whichChar;
extern std::string whichChState;     // two-character trait state
extern int roFrom;
extern int sqRoOpt;
extern std::array<int, 2> relPair;
extern int whichScale;
extern double maxRoFix;
extern double minRoFix;
extern double rangeHorFix;
extern int whichGrScatter;
extern int connectPtScatterOpt;
extern int whichCstGr;
extern OwnedVector<int> rank;        // per level: ordination axes available
extern int ndFrom;
extern int whichLevelHist;

// ---------------------------------------------------------------------------
// Group 7: run state.
// The console streams in, out, outm and the macro flags runMacro and
// createMacro live with the console readers (base/console.hpp).
extern int optmain1;                 // last letter of the session menu
extern int optmain;                  // last letter of the analysis menu
extern int dirtyOrig;                // flag: an analysis changed the session arrays; reload
extern FILE* trackFp;                // track file while in use (not owned)
extern std::string sessionName;      // at most kSessionNameLength characters
extern std::string volumeName;       // folder prefix of session files (always empty)
extern std::string tempName;         // scratch text for typed names
extern std::string justName;         // scratch text for composed file names
extern std::time_t time0;            // start time of the running analysis

inline constexpr std::size_t kSessionNameLength = 21;
inline constexpr char versionPref[] = "18Nov2016";  // stamp of the preference file
inline constexpr char VELDRAPrefsName[] = "VELDRA.prf";

// One data set of the sectioned formatted-data layout. Its arrays are views
// of the session arrays that the reader or the importer fills; it owns none.
struct veldraInput {
  std::string path;  // the formatted-data file
  int hasB = 0;
  int hasF = 0;
  int hasSpp = 0;
  int hasE = 0;
  int hasW = 0;
  std::string nameB;  // raw file names
  std::string nameF;
  std::string nameSpp;
  std::string nameW;
  std::string nameE;
  int nOTU = 0;
  int nTraits = 0;
  int nComm = 0;
  int nSpp = 0;
  int nEnv = 0;
  float** B = nullptr;  // OTUs by traits
  float** W = nullptr;  // OTUs by communities
  float** E = nullptr;  // communities by variables
  double** F = nullptr; // OTUs by OTUs
  char** species = nullptr;
  char** traitLabels = nullptr;
  char** commLabels = nullptr;
  char** envLabels = nullptr;
  int* traitTypes = nullptr;
  int* envTypes = nullptr;
  int optEnvVarType = 0;
  char** sppRelMap = nullptr;
  char** cstSppMap = nullptr;
};
extern std::unique_ptr<veldraInput> sy;  // at most one; released with the session arrays

// ---------------------------------------------------------------------------
// Sets every global above to its start-up value, releasing any array; called
// once before anything else reads the state.
void InitGlobals();
// Resets the per-session results: whichPrinda and whichEnvPrinda to "NULL",
// the result flags (all but hasVegOrdiCorrel and hasEnvOrdiCorrel) to 0,
// the partition counters to 0 and whichLevelGrCST to 1.
void FreeGlobals1();
// Releases every array loaded from the formatted-data file (exactly what was
// allocated, whatever the counts say now) and clears the views into them,
// so that the session can be loaded again.
void FreeGlobals2();
// The clean start of every raw-data import: the loaded arrays released
// (FreeGlobals2), no OTU, trait, species, community or ecosystem variable, no
// phylogeny, no trait groups, no split moving window (SMWSize 1), and no
// species or ecosystem file name.
void StartCleanImport();
// Keeps the visible cut of a typed session name: its first kSessionNameLength
// bytes, cut between letters.
void SetSessionName(std::string_view typed);
