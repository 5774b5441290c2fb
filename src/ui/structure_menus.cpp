/*
 * Each Default...Handlers() fills a table of std::function entries with this build's analysis
 * routines. Each Dispatch...Letter maps one menu letter to an entry, tests a guard on the session
 * globals (nch, nenv, hasHier, hasEnvRese, ...), and calls the entry only when the guard holds. It
 * returns whether anything ran. The two menu loops call ReloadWhenDirty before each showing, keep
 * the answer in the global optmain, leave on C, and otherwise pass the letter on to dispatch. A
 * refused or unknown letter just brings the menu back. Tests swap in their own tables or ranking
 * callable through the overloads that take them.
 */
#include "ui/structure_menus.hpp"

#include <cstdio>

#include "base/console.hpp"
#include "session/globals.hpp"
#include "ui/analysis_dialogs.hpp"
#include "ui/community_handlers.hpp"
#include "ui/dynamics_adapters.hpp"
#include "ui/environment_handlers.hpp"
#include "ui/further_analyses.hpp"
#include "ui/partition_dialogs.hpp"
#include "ui/load_session.hpp"
#include "ui/menu_header.hpp"
#include "ui/preferences_dialog.hpp"
#include "ui/randomization_dialogs.hpp"

namespace {

// This guard is shared by several community letters. It needs resemblances present (hasNRese 1)
// and an option in rese_opt that is not a cross product.
bool NominalResemblancesUsable() { return hasNRese == 1 && ReseNotCrossProduct(rese_opt); }

}  // namespace

SessionLetterHandlers DefaultSessionHandlers() {
  SessionLetterHandlers h;
  h.preferences = SetPreferences;
  h.populationMenu = [] { PopulationStructuresMenu(); };
  h.environmentalMenu = [] { EnvironmentalStructuresMenu(); };
  return h;
}

// V and S run with no guard. P needs nch of at least 2, and E needs a positive nenv. A refused
// letter returns false without calling anything.
bool DispatchSessionLetter(int letter, const SessionLetterHandlers& h) {
  switch (letter) {
    case 'V': h.communityMenu(); return true;
    case 'S': h.preferences(); return true;
    case 'P':
      if (nch < 2) return false;
      h.populationMenu();
      return true;
    case 'E':
      if (nenv <= 0) return false;
      h.environmentalMenu();
      return true;
    default: return false;
  }
}

CommunityLetterHandlers DefaultCommunityHandlers() {
  CommunityLetterHandlers h;
  h.hierarchy = IFHierarchicalAccum;
  h.ranking = [] { IFChOrderSearch(); };
  h.complexity = [] { IFComplexity(); };
  h.dynamics = [] { IFDynamics(); };
  h.groups = IFGroupMembership;
  h.typeGroups = IFGroupCstMembershipNEW;
  h.resemblance = IFResemblance;
  h.randomization = [] { IFRandomization(); };
  h.ordination = [] { IFOrdination(); };
  h.evaluation = IFEvaluation;
  h.cluster = [] { IFCluster(); };
  h.profile = IFProfile;
  h.scatter = IFScatter;
  h.histogram = IFHistogram;
  h.structTable = IFStructTable;
  h.concentration = [] { IFConcentrationAn(); };
  h.exportData = IFExportData;
  return h;
}

bool DispatchCommunityLetter(int letter, const CommunityLetterHandlers& h) {
  // The switch picks an entry and its guard separately. The guard starts true, so H, K, J, Z and G
  // always run.
  const std::function<void()>* handler = nullptr;
  bool guard = true;
  switch (letter) {
    case 'H': handler = &h.hierarchy; break;
    case 'K': handler = &h.ranking; break;
    case 'J': handler = &h.complexity; break;
    case 'Z': handler = &h.dynamics; break;
    case 'G': handler = &h.groups; break;
    case 'M': handler = &h.typeGroups; guard = hasHier == 1; break;
    case 'R': handler = &h.resemblance; guard = hasHier == 1; break;
    case 'D': handler = &h.randomization; guard = NominalResemblancesUsable(); break;
    case 'O': handler = &h.ordination; guard = NominalResemblancesUsable(); break;
    case 'E':
      handler = &h.evaluation;
     
      // E has two ways through. One is usable resemblances with nch > 1 or nenv > 0. The other is
      // a hierarchy with neither part nor fuzzy equal to 2. For example, hasHier 1, part 1 and
      // fuzzy 0 pass even with no resemblance.
      guard = (NominalResemblancesUsable() && (nch > 1 || nenv > 0)) || (hasHier == 1 && part != 2 && fuzzy != 2);
      break;
    case 'U':
      handler = &h.cluster;
     
      // U also accepts the other resemblance (hasCstRese 1), provided reseCstOpt is not a cross
      // product.
      guard = NominalResemblancesUsable() || (hasCstRese == 1 && ReseNotCrossProduct(reseCstOpt));
      break;
    case 'P': handler = &h.profile; guard = NominalResemblancesUsable(); break;
    case 'S': handler = &h.scatter; guard = hasScores == 1 || hasAOCScor == 1; break;
    case 'F': handler = &h.histogram; guard = doDistrib > 0; break;
    case 'T': handler = &h.structTable; guard = hasHier == 1; break;
    case 'N': handler = &h.concentration; guard = hasHier == 1; break;
    case 'X': handler = &h.exportData; guard = hasHier == 1; break;
    default: return false;
  }
  // Unknown letters have already left through default, so handler is non-null here. A failed guard
  // returns false before the call.
  if (!guard) return false;
  (*handler)();
  return true;
}

EnvironmentalLetterHandlers DefaultEnvironmentalHandlers() {
  EnvironmentalLetterHandlers h;
  h.resemblance = IFEnvRese;
  h.groups = IFGroupMembership;
  h.ranking = IFEnvRank;
  h.ordination = IFEnvOrdination;
  h.cluster = IFEnvCluster;
  h.scatter = IFScatter;
  h.profile = IFProfile;
  return h;
}

// R and G run unguarded. The other letters use the same conditions that
// EnvironmentalStructuresMenu uses to list them, so a listed option can always run.
bool DispatchEnvironmentalLetter(int letter, const EnvironmentalLetterHandlers& h) {
  switch (letter) {
    case 'R': h.resemblance(); return true;
    case 'G': h.groups(); return true;
    case 'K':
      if (nenv < 2) return false;
      h.ranking();
      return true;
    case 'O':
      if (nenv < 2 || hasEnvRese != 1) return false;
      h.ordination();
      return true;
    case 'U':
      if (hasEnvRese != 1) return false;
      h.cluster();
      return true;
    case 'S':
      if (hasEnvScores != 1) return false;
      h.scatter();
      return true;
    case 'P':
      if (hasEnvRank != 1) return false;
      h.profile();
      return true;
    default: return false;
  }
}

// K is the only letter recognised.
bool DispatchPopulationLetter(int letter, const std::function<void()>& ranking) {
  if (letter != 'K') return false;
  ranking();
  return true;
}

void PopulationStructuresMenu() {
  PopulationStructuresMenu([] { IFChOrderSearch(); });
}

void PopulationStructuresMenu(const std::function<void()>& ranking) {
  for (;;) {
    // The reload comes before each showing, so the menu and its guards see any state reloaded
    // after an analysis.
    ReloadWhenDirty();
    optmain = MenuChoice("ANALYSIS OF POPULATION STRUCTURES",
                         "   K  ranking traits \n"
                         "   C  return to session menu \n",
                         "K C", "\n");
    // The dispatch result is ignored. A refused letter simply loops back to the menu.
    if (optmain == 'C') return;
    DispatchPopulationLetter(optmain, ranking);
  }
}

void EnvironmentalStructuresMenu() { EnvironmentalStructuresMenu(DefaultEnvironmentalHandlers()); }

void EnvironmentalStructuresMenu(const EnvironmentalLetterHandlers& handlers) {
  for (;;) {
    ReloadWhenDirty();
    // The list is rebuilt on every pass because an analysis may change the flags. The accepted
    // letters stay fixed at "R K O U S P G C", so a typed letter that is not listed is stopped by
    // its dispatch guard.
    std::string options = "   R  resemblance of communities\n";
    if (nenv >= 2) options += "   K  ranking variables \n";
    if (nenv >= 2 && hasEnvRese == 1) options += "   O  ordination \n";
    if (hasEnvRese == 1) options += "   U  cluster \n";
    if (hasEnvScores == 1) options += "   S  scattergram \n";
    if (hasEnvRank == 1) options += "   P  profile \n";
    options += "   G  specify community group partition\n"
               "   C  return to session menu \n";
    optmain = MenuChoice("ANALYSIS OF ENVIRONMENTAL STRUCTURES", options.c_str(), "R K O U S P G C", "\n");
    if (optmain == 'C') return;
    DispatchEnvironmentalLetter(optmain, handlers);
  }
}
