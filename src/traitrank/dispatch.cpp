/*
 * Maps each ranking criterion code to its result-file suffix through the constant table kFiles.
 * ChRankResultSuffix scans that table linearly, and ChRankResultFileName appends the suffix to the
 * session name. ChRankRunSearch switches on the same codes to start the parameterless search of
 * criteria 1, 9 or 10, and returns false for every other code.
 */
#include "traitrank/dispatch.hpp"

#include "traitrank/convergence_divergence.hpp"

namespace {
struct CriterionFile {
  int code;
  const char* suffix;
};
constexpr CriterionFile kFiles[] = {
    {1, "ChRank_TDAP_TCAP.txt"},
    {9, "ChRank_TDAP.txt"},
    {10, "ChRank_TCAP.txt"},
    {11, "ChRank_PSAP_X.txt"},
    {12, "ChRank_PSAP_X_T.txt"},
    {13, "ChRank_PSAP_T.txt"},
    {14, "ChRank_BetaNicheConserv.txt"},
    {15, "ChRank_AlphaBetaNicheConserv.txt"},
    {16, "ChRank_AlphaDivergence.txt"},
    {17, "ChRank_BetaDivergence.txt"},
    {18, "ChRank_roXZ.txt"},
    {19, "ChRank_roTZ.txt"},
    {20, "ChRank_roXZ_T.txt"},
    {21, "ChRank_roXY.txt"},
    {22, "ChRank_roTY.txt"},
    {23, "ChRank_roXY_T.txt"},
    {24, "ChRank_DarkDiversity.txt"},
};
}  // namespace

const char* ChRankResultSuffix(int optStruct) {
  for (const CriterionFile& f : kFiles)
    if (f.code == optStruct) return f.suffix;
  // Reached for codes 2 to 8 and for any code outside the table, so the file name is then the
  // session name alone.
  return "";
}

std::string ChRankResultFileName(const std::string& sessionName, int optStruct) {
  return sessionName + ChRankResultSuffix(optStruct);
}

bool ChRankRunSearch(int optStruct) {
  switch (optStruct) {
    case 1:
      ChRankTDAP_TCAP();
      return true;
    case 9:
      ChRankTDAP();
      return true;
    case 10:
      ChRankTCAP();
      return true;
    default:
      return false;
  }
}
