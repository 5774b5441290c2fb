// The letters of the session menu, the community-structures menu, the
// population-structures menu and the environmental-structures menu, and the
// handler each letter runs when its guard holds on the session state.
//
// The accepted lists of the session and community menus stay "V S C" and
// "H K C" (menus.cpp): the further letters are dispatched here so that a menu
// offering them works, but no typed answer reaches them through those menus.
// A letter whose guard fails runs nothing and the menu is shown again.
//
// Each dispatch takes a table of handlers (the Default...() tables hold the
// routines of this build, every entry filled). Tests give their own tables.
#pragma once

#include <functional>

struct SessionLetterHandlers {
  std::function<void()> communityMenu;      // V
  std::function<void()> preferences;        // S
  std::function<void()> populationMenu;     // P, nch >= 2
  std::function<void()> environmentalMenu;  // E, nenv > 0
};
SessionLetterHandlers DefaultSessionHandlers();
// True when a handler ran.
bool DispatchSessionLetter(int letter, const SessionLetterHandlers& handlers);

struct CommunityLetterHandlers {
  std::function<void()> hierarchy;      // H IFHierarchicalAccum
  std::function<void()> ranking;        // K IFChOrderSearch
  std::function<void()> complexity;     // J IFComplexity
  std::function<void()> dynamics;       // Z IFDynamics
  std::function<void()> groups;         // G IFGroupMembership
  std::function<void()> typeGroups;     // M IFGroupCstMembershipNEW
  std::function<void()> resemblance;    // R IFResemblance
  std::function<void()> randomization;  // D IFRandomization
  std::function<void()> ordination;     // O IFOrdination
  std::function<void()> evaluation;     // E IFEvaluation
  std::function<void()> cluster;        // U IFCluster
  std::function<void()> profile;        // P IFProfile
  std::function<void()> scatter;        // S IFScatter
  std::function<void()> histogram;      // F IFHistogram
  std::function<void()> structTable;    // T IFStructTable
  std::function<void()> concentration;  // N IFConcentrationAn
  std::function<void()> exportData;     // X IFExportData
};
CommunityLetterHandlers DefaultCommunityHandlers();
bool DispatchCommunityLetter(int letter, const CommunityLetterHandlers& handlers);

struct EnvironmentalLetterHandlers {
  std::function<void()> resemblance;  // R IFEnvRese
  std::function<void()> groups;       // G IFGroupMembership
  std::function<void()> ranking;      // K IFEnvRank, nenv >= 2
  std::function<void()> ordination;   // O IFEnvOrdination, nenv >= 2 and hasEnvRese 1
  std::function<void()> cluster;      // U IFEnvCluster, hasEnvRese 1
  std::function<void()> scatter;      // S IFScatter, hasEnvScores 1
  std::function<void()> profile;      // P IFProfile, hasEnvRank 1
};
EnvironmentalLetterHandlers DefaultEnvironmentalHandlers();
bool DispatchEnvironmentalLetter(int letter, const EnvironmentalLetterHandlers& handlers);

// K of the population-structures menu runs `ranking` (IFChOrderSearch, whose
// population branch optmain1 'P' selects).
bool DispatchPopulationLetter(int letter, const std::function<void()>& ranking);

// "ANALYSIS OF POPULATION STRUCTURES" ("K C") until C; the session is
// reloaded before each showing when dirtyOrig is 1.
void PopulationStructuresMenu();
void PopulationStructuresMenu(const std::function<void()>& ranking);
// "ANALYSIS OF ENVIRONMENTAL STRUCTURES" ("R K O U S P G C") until C, its
// options listed by their conditions; the same reload rule.
void EnvironmentalStructuresMenu();
void EnvironmentalStructuresMenu(const EnvironmentalLetterHandlers& handlers);
