// Session states for the trait-ranking tests, set directly as the ranking
// dialogs leave them, and the reading of the result files.
#pragma once

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "session/globals.hpp"
#include "session/owned_arrays.hpp"
#include "traitrank/convergence_divergence.hpp"
#include "traitrank/result_text.hpp"

namespace traitrank_test {

struct SessionData {
  std::vector<std::vector<float>> B;   // OTUs x traits
  std::vector<int> types;              // trait types
  std::vector<std::string> labels;     // trait labels
  std::vector<std::vector<float>> W;   // communities x OTUs
  std::vector<std::vector<float>> E;   // communities x variables
  std::vector<int> envTypes;
  int envKind = 1;                     // optEnvVarType
  std::vector<int> partition;          // OTU types
};

// Fixture K: q1 = (1, 2, 4, 7, 11), b = (1, 0, 1, 1, 0) binary, q2 = (10,
// -999, 14, 18, 11); types (1, 1, 2, 2, 3); four communities; E quantitative.
inline SessionData FixtureK() {
  SessionData d;
  d.B = {{1, 1, 10}, {2, 0, -999}, {4, 1, 14}, {7, 1, 18}, {11, 0, 11}};
  d.types = {3, 1, 3};
  d.labels = {"q1", "b", "q2"};
  d.W = {{2, 1, 0, 0, 1}, {0, 1, 3, 1, 0}, {1, 0, 1, 2, 2}, {0, 0, 1, 4, 1}};
  d.E = {{1, 0}, {2, 1}, {4, 1}, {5, 3}};
  d.envTypes = {3, 3};
  d.partition = {1, 1, 2, 2, 3};
  return d;
}

// Loads the data into the session state and sets the options the ranking
// dialogs leave for criterion `criterion` (1, 9 or 10): fuzzy belonging,
// Mantel, Euclidean distance, W not standardised, all traits, sizes 1..nch,
// intermediate lines, default preferences.
inline void Install(const SessionData& d, int criterion) {
  InitGlobals();
  tcst = static_cast<int>(d.B.size());
  nch = static_cast<int>(d.types.size());
  ncsm = static_cast<int>(d.W.size());
  nenv = d.E.empty() ? 0 : static_cast<int>(d.E[0].size());
  csm_Float = OwnedMatrix<float>(tcst, nch);
  for (int i = 0; i < tcst; ++i)
    for (int j = 0; j < nch; ++j) csm_Float[i][j] = d.B[i][j];
  cadat = OwnedMatrix<float>(tcst, ncsm);
  for (int c = 0; c < ncsm; ++c)
    for (int i = 0; i < tcst; ++i) cadat[i][c] = d.W[c][i];
  env = OwnedMatrix<float>(ncsm, nenv);
  for (int c = 0; c < ncsm; ++c)
    for (int v = 0; v < nenv; ++v) env[c][v] = d.E[c][v];
  chLabel = MakeLabels(nch, kLabelLength);
  for (int j = 0; j < nch; ++j) SetLabel(chLabel, j, d.labels[j]);
  reLabel = MakeLabels(ncsm, kLabelLength);
  for (int c = 0; c < ncsm; ++c) SetLabel(reLabel, c, "c" + std::to_string(c + 1));
  envLabel = MakeLabels(nenv, kLabelLength);
  for (int v = 0; v < nenv; ++v) SetLabel(envLabel, v, "e" + std::to_string(v + 1));
  chtype = OwnedVector<int>(nch);
  onsta = OwnedVector<int>(nch);
  chrange = OwnedVector<float>(nch);
  weight = OwnedVector<float>(nch);
  for (int j = 0; j < nch; ++j) {
    chtype[j] = d.types[j];
    weight[j] = 1;
    std::vector<float> states;
    for (int i = 0; i < tcst; ++i) {
      const float v = csm_Float[i][j];
      bool seen = false;
      for (float s : states) seen = seen || s == v;
      if (!seen) states.push_back(v);
    }
    onsta[j] = static_cast<int>(states.size());
  }
  envVarType = OwnedVector<int>(nenv);
  for (int v = 0; v < nenv; ++v) envVarType[v] = d.envTypes[v];
  optEnvVarType = d.envKind;
  temEnvQual = 0;
  ncst = OwnedVector<int>(ncsm);
  for (int c = 0; c < ncsm; ++c)
    for (int i = 0; i < tcst; ++i) ncst[c] += d.W[c][i] > 0 ? 1 : 0;
  partition_OTUs = OwnedVector<int>(tcst);
  for (int i = 0; i < tcst && i < static_cast<int>(d.partition.size()); ++i) partition_OTUs[i] = d.partition[i];

  sessionName = "fixK";
  whichFormda = "fixKFormda.txt";
  opt_struct = criterion;
  rankingAlgorithm = 2;
  optUnitTotalAdjust1 = true;
  optUnitTotalAdjust2 = false;
  optCoVariable = false;
  opt_ro = 1;
  rese_opt = 6;
  part = 1;
  printRankIntermedResults = 'y';
  nMinTraitsChRank = 1;
  nMaxTraitsChRank = nch;
  if (criterion == 10) {
    traitBasedOpt = 2;
    poolCSTopt = 0;
    whichChorder = sessionName + "ChRank_TCAP.txt";
  } else {
    traitBasedOpt = 1;
    poolCSTopt = 2;
    reseCSTopt = 1;
    optRndTests = false;
    fuzzy = 3;
    fuzziness = 1.0f;
    clusMethPoolCSTs = 0;
    int groups = 0;
    std::vector<int> seen;
    for (int i = 0; i < tcst; ++i) {
      bool s = false;
      for (int x : seen) s = s || x == partition_OTUs[i];
      if (!s) seen.push_back(partition_OTUs[i]);
    }
    groups = static_cast<int>(seen.size());
    nMinCSTGroupsChRank = nMaxCSTGroupsChRank = groups;
    whichChorder = sessionName + (criterion == 1 ? "ChRank_TDAP_TCAP.txt" : "ChRank_TDAP.txt");
  }
}

// Runs the search of criterion 1, 9 or 10 (and of the group codes 2 to 8,
// which ChRankTDAP_TCAP holds); false for any other code.
inline bool RunCriterion(int criterion) {
  if (criterion >= 1 && criterion <= 8) ChRankTDAP_TCAP();
  else if (criterion == 9) ChRankTDAP();
  else if (criterion == 10) ChRankTCAP();
  else return false;
  return true;
}

}  // namespace traitrank_test
