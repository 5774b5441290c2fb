// The community resemblance procedures: from the hierarchy-tables file
// (functional/hierarchy_tables.hpp) or the session's data, resemblance
// matrices between communities level by level (Resemblance), between the
// communities of the file's single table (ResemblanceNonHier), between the
// types of one level (ResemblanceCst), and between communities from the
// ecosystem variables (EnvRese). Each appends a section to its report and
// writes its matrices to a result file that the clustering and ordination
// front ends read back: every matrix as its upper half with the diagonal,
// one value per line ("%g\n"). The report and the result files replace their
// old files only when all are complete (base/safe_writer.hpp): a file that
// cannot be written ends with code 4, a failed write with code 3, every old
// file whole.
//
// Conventions: 0-based row-pointer matrices; resemblance matrices hold their
// upper triangle (the rules of functional/nominal_resemblance.hpp). M names the matrix saved and printed:
// R2 for options 5 and 10, R otherwise. Options are checked before any file
// is opened; a value a procedure cannot compute is refused with
// std::invalid_argument. Resemblance and ResemblanceCst put the traits into
// their order of priority in place (the view's trait vectors and the codes),
// and the pairwise fuzzy branch partitions W in place, as the session's
// procedures always did: the session reloads its files before the next
// analysis.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "functional/community_data.hpp"

// The files of a procedure (names under folder).
struct ReseProcedureFiles {
  std::string folder;     // volumeName
  std::string report;     // whichPrinda (whichEnvPrinda for EnvRese)
  std::string hierarchy;  // whichHier
  std::string result;     // whichNRese, whichCstRese or whichEnvRese
  std::string partial;    // whichPRese
};

struct ReseProcedureSettings {
  CommunityResemblanceOption option = CommunityResemblanceOption::kEuclidean;  // rese_opt (reseCstOpt)
  FuzzyMode fuzzy = FuzzyMode::kCrisp;           // fuzzy
  float fuzziness = 1;                           // fuzziness
  OtuPooling pooling = OtuPooling::kMonothetic;  // poolCSTopt
  bool hierarchical = true;                      // isHierarchical
  int level = 1;                                 // whichLevelCst (1-based)
  bool doubleAbsence = true;                     // countDoubleAbsence
  enum DataPartition part = DataPartition::kMixed;  // part: the pairwise branch's partition of W
  bool printRese = false;     // printNRese == 'y'
  bool printFree = false;     // printReseFree == 'y'
  bool printPartial = false;  // printPRese == 'y'
  PrintPreferences print;
  ReseProcedureFiles files;
};

// The coded traits of the session.
struct HierarchyCodesView {
  char** codes = nullptr;           // csm: tcst strings of 2 nch characters, or none
  const int* order = nullptr;       // nchor: 1-based trait numbers by priority
  std::span<const int> typeCounts;  // rcst: types at each level of the last analysis
};

// What the caller keeps: the type counts after the procedure (rcst).
struct ReseProcedureResult {
  std::vector<int> typeCounts;
};

// Levels 1 .. nch (1 when not hierarchical) of the tables, read from the file
// (fuzzy 0, 1, 3) or built from the codes with the pairwise adjustment
// (fuzzy 2); the partial resemblances between successive levels and the
// global one with fuzzy 0, monothetic pooling and a hierarchy. Accepts
// rese_opt 1-10, poolCSTopt 1-2, fuzzy 0-3.
ReseProcedureResult Resemblance(const ReseProcedureSettings& settings, const CommunityDataView& data,
                                const HierarchyCodesView& codes);
// The file's single table (rows by communities; its community count must be
// the session's) compared by NominalReseNonHier: rese_opt 6, 8 or 10 (the
// Euclidean distances are saved as they are, not squared).
void ResemblanceNonHier(const ReseProcedureSettings& settings, const CommunityDataView& data);
// The types of level settings.level (1 .. nch) compared over the communities:
// reseCstOpt 1-10. Squared distances (6, 7, 10) are saved squared and
// reported as their roots.
ReseProcedureResult ResemblanceCst(const ReseProcedureSettings& settings, const CommunityDataView& data,
                                   const HierarchyCodesView& codes);

struct EnvReseSettings {
  VectorTransformation transformation = VectorTransformation::kNone;  // envVecTrOpt
  bool doubleAbsence = true;  // countDoubleAbsence
  bool appendReport = true;  // prindaMode "a"
  bool printRese = false;
  bool printFree = false;
  PrintPreferences print;
  std::string sessionName;     // sessionName
  std::string formattedData;   // whichFormda
  ReseProcedureFiles files;    // report: whichEnvPrinda; result: whichEnvRese
};
// M (nComm x nComm, the caller's; rese[0]) = the resemblance between the
// communities from E transformed by envVecTrOpt (members that skip -999):
// Euclidean distance over the variables present in both (quantitative or
// binary variables, several types without a nominal one) or 1 - Gower. A
// report or result file that cannot be written ends with code 4 (a failed
// write with code 3), the old report and result file whole.
void EnvRese(const EnvReseSettings& settings, const CommunityDataView& data, double** M);
