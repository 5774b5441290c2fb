// The letters of the session, community, population and environmental menus:
// which handler each runs on a session state, or nothing when its guard fails.
#include "ui/structure_menus.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/scripted_dialog.hpp"
#include "session/globals.hpp"

namespace ui_structure_menus_test {

namespace {

using test_common::Has;
using test_common::Script;

// Every handler records its letter in `ran`.
struct Recorder {
  // Each handler appends its letter, in call order, so comparing to one letter or to an empty
  // string also catches a second handler or a repeated call.
  std::string ran;
  // The closure captures this, so the Recorder must outlive every handler struct built from it;
  // the tests keep it as a local for the whole dispatch.
  std::function<void()> Mark(char letter) {
    return [this, letter] { ran.push_back(letter); };
  }
  // Every community handler gets its own menu letter, so the letter left in ran shows which field
  // the dispatcher called: a dispatch of 'R' that reaches resemblance leaves "R".
  CommunityLetterHandlers Community() {
    CommunityLetterHandlers h;
    h.hierarchy = Mark('H');
    h.ranking = Mark('K');
    h.complexity = Mark('J');
    h.dynamics = Mark('Z');
    h.groups = Mark('G');
    h.typeGroups = Mark('M');
    h.resemblance = Mark('R');
    h.randomization = Mark('D');
    h.ordination = Mark('O');
    h.evaluation = Mark('E');
    h.cluster = Mark('U');
    h.profile = Mark('P');
    h.scatter = Mark('S');
    h.histogram = Mark('F');
    h.structTable = Mark('T');
    h.concentration = Mark('N');
    h.exportData = Mark('X');
    return h;
  }
  // Letters repeat across menus ('R', 'G', 'S', 'P'), so each test builds only the handler set of
  // the menu it dispatches.
  EnvironmentalLetterHandlers Environmental() {
    EnvironmentalLetterHandlers h;
    h.resemblance = Mark('R');
    h.groups = Mark('G');
    h.ranking = Mark('K');
    h.ordination = Mark('O');
    h.cluster = Mark('U');
    h.scatter = Mark('S');
    h.profile = Mark('P');
    return h;
  }
  // In this set 'S' marks preferences and 'E' the environmental menu, unlike the community and
  // environmental sets.
  SessionLetterHandlers Session() {
    SessionLetterHandlers h;
    h.communityMenu = Mark('V');
    h.preferences = Mark('S');
    h.populationMenu = Mark('P');
    h.environmentalMenu = Mark('E');
    return h;
  }
};

// A session state with every result absent.
void NoResults() {
  // InitGlobals runs first, then these fields set the baseline every case starts from: three
  // traits, no environmental variables and every result flag cleared.
  InitGlobals();
  nch = 3;
  nenv = 0;
  hasHier = hasNRese = hasCstRese = hasScores = hasAOCScor = 0;
  hasEnvRese = hasEnvScores = hasEnvRank = 0;
  // Both options start at 6, which the cases treat as open: with hasNRese set, D, O, P, E and U
  // run, while 3 or 4 closes them and 2 or 5 keeps D open.
  rese_opt = 6;
  reseCstOpt = 6;
  // part 1, fuzzy 0 and doDistrib 0 are the baseline: E with a hierarchy is refused at part 2 or
  // fuzzy 2, and F runs at doDistrib 2 but not at 0 or -1.
  part = 1;
  fuzzy = 0;
  doDistrib = 0;
}

// state is a captureless lambda turned into a function pointer; it runs after NoResults, so it
// only adds to the baseline.
struct CommunityCase {
  const char* name;
  char letter;
  void (*state)();
  bool runs;
};

// Cases come in pairs around one guard; for U, a resemblance of types keeps it open even when the
// cross-product option closes the plain resemblances.
const CommunityCase kCommunityCases[] = {
    {"H always", 'H', [] {}, true},
    {"K always", 'K', [] {}, true},
    {"J always", 'J', [] {}, true},
    {"Z always", 'Z', [] {}, true},
    {"G always", 'G', [] {}, true},
    {"M no hierarchy", 'M', [] {}, false},
    {"M hierarchy", 'M', [] { hasHier = 1; }, true},
    {"R no hierarchy", 'R', [] {}, false},
    {"R hierarchy", 'R', [] { hasHier = 1; }, true},
    {"T no hierarchy", 'T', [] {}, false},
    {"T hierarchy", 'T', [] { hasHier = 1; }, true},
    {"N no hierarchy", 'N', [] {}, false},
    {"N hierarchy", 'N', [] { hasHier = 1; }, true},
    {"X no hierarchy", 'X', [] {}, false},
    {"X hierarchy", 'X', [] { hasHier = 1; }, true},
    {"D no resemblances", 'D', [] {}, false},
    {"D resemblances", 'D', [] { hasNRese = 1; }, true},
    {"D cross products 3", 'D', [] { hasNRese = 1; rese_opt = 3; }, false},
    {"D cross products 4", 'D', [] { hasNRese = 1; rese_opt = 4; }, false},
    {"D correlation 5", 'D', [] { hasNRese = 1; rese_opt = 5; }, true},
    {"D option 2", 'D', [] { hasNRese = 1; rese_opt = 2; }, true},
    {"O no resemblances", 'O', [] {}, false},
    {"O resemblances", 'O', [] { hasNRese = 1; }, true},
    {"O cross products", 'O', [] { hasNRese = 1; rese_opt = 4; }, false},
    {"P no resemblances", 'P', [] {}, false},
    {"P resemblances", 'P', [] { hasNRese = 1; }, true},
    {"P cross products", 'P', [] { hasNRese = 1; rese_opt = 3; }, false},
    {"E nothing", 'E', [] {}, false},
    {"E resemblances, traits", 'E', [] { hasNRese = 1; }, true},
    {"E resemblances, one trait, no env", 'E', [] { hasNRese = 1; nch = 1; }, false},
    {"E resemblances, one trait, env", 'E', [] { hasNRese = 1; nch = 1; nenv = 2; }, true},
    {"E cross products", 'E', [] { hasNRese = 1; rese_opt = 3; }, false},
    {"E hierarchy", 'E', [] { hasHier = 1; }, true},
    {"E hierarchy quantitative part", 'E', [] { hasHier = 1; part = 2; }, false},
    {"E hierarchy pairwise fuzzy", 'E', [] { hasHier = 1; fuzzy = 2; }, false},
    {"U nothing", 'U', [] {}, false},
    {"U resemblances", 'U', [] { hasNRese = 1; }, true},
    {"U cross products", 'U', [] { hasNRese = 1; rese_opt = 4; }, false},
    {"U type resemblances", 'U', [] { hasCstRese = 1; }, true},
    {"U type cross products", 'U', [] { hasCstRese = 1; reseCstOpt = 3; }, false},
    {"U cross products, type resemblances", 'U', [] { hasNRese = 1; rese_opt = 4; hasCstRese = 1; }, true},
    {"S nothing", 'S', [] {}, false},
    {"S scores", 'S', [] { hasScores = 1; }, true},
    {"S concentration scores", 'S', [] { hasAOCScor = 1; }, true},
    {"F no distributions", 'F', [] {}, false},
    {"F distributions", 'F', [] { doDistrib = 2; }, true},
    {"F negative", 'F', [] { doDistrib = -1; }, false},
    {"C is no handler", 'C', [] { hasHier = 1; }, false},
    {"lower case is no letter", 'r', [] { hasHier = 1; }, false},
    {"unknown letter", 'Q', [] { hasHier = 1; hasNRese = 1; }, false},
};

// NoResults runs on every case so flags set by an earlier case cannot leak into the next; the
// final InitGlobals resets the shared globals for later tests in the same process.
TEST(CommunityLetters, EachLetterRunsItsHandlerOnlyWhenItsGuardHolds) {
  for (const CommunityCase& c : kCommunityCases) {
    SCOPED_TRACE(c.name);
    NoResults();
    c.state();
    Recorder r;
    // The return value says whether a handler ran, and the check on ran below proves it was the
    // handler of this letter, called once.
    EXPECT_EQ(DispatchCommunityLetter(c.letter, r.Community()), c.runs);
    EXPECT_EQ(r.ran, c.runs ? std::string(1, c.letter) : std::string());
  }
  InitGlobals();
}

// Same shape as CommunityCase, shared by the session and environmental tables.
struct MenuCase {
  const char* name;
  char letter;
  void (*state)();
  bool runs;
};

// The population menu is refused with one trait and runs with two; the environmental menu is
// refused with no variables and runs with one.
const MenuCase kSessionCases[] = {
    {"V", 'V', [] {}, true},
    {"S", 'S', [] {}, true},
    {"C is no handler", 'C', [] {}, false},
    {"P one trait", 'P', [] { nch = 1; }, false},
    {"P two traits", 'P', [] { nch = 2; }, true},
    {"E no variables", 'E', [] { nenv = 0; }, false},
    {"E one variable", 'E', [] { nenv = 1; }, true},
    {"unknown", 'Q', [] { nch = 5; nenv = 5; }, false},
};

TEST(SessionLetters, PopulationAndEnvironmentalMenusFollowTheirGuards) {
  for (const MenuCase& c : kSessionCases) {
    SCOPED_TRACE(c.name);
    NoResults();
    c.state();
    Recorder r;
    EXPECT_EQ(DispatchSessionLetter(c.letter, r.Session()), c.runs);
    EXPECT_EQ(r.ran, c.runs ? std::string(1, c.letter) : std::string());
  }
  InitGlobals();
}

// The loop sets nenv to 1 before each case, so cases that leave nenv alone see one variable; 'S no
// scores' sets only community scores and 'P no ranking' only community resemblances, and neither
// opens its letter.
const MenuCase kEnvironmentalCases[] = {
    {"R", 'R', [] {}, true},
    {"G", 'G', [] {}, true},
    {"K one variable", 'K', [] { nenv = 1; }, false},
    {"K two variables", 'K', [] { nenv = 2; }, true},
    {"O two variables, no resemblance", 'O', [] { nenv = 2; }, false},
    {"O one variable, resemblance", 'O', [] { nenv = 1; hasEnvRese = 1; }, false},
    {"O two variables, resemblance", 'O', [] { nenv = 2; hasEnvRese = 1; }, true},
    {"U no resemblance", 'U', [] { nenv = 1; }, false},
    {"U resemblance", 'U', [] { nenv = 1; hasEnvRese = 1; }, true},
    {"S no scores", 'S', [] { nenv = 2; hasScores = 1; }, false},
    {"S scores", 'S', [] { hasEnvScores = 1; }, true},
    {"P no ranking", 'P', [] { hasNRese = 1; }, false},
    {"P ranking", 'P', [] { hasEnvRank = 1; }, true},
    {"C is no handler", 'C', [] {}, false},
};

TEST(EnvironmentalLetters, EachLetterRunsItsHandlerOnlyWhenItsGuardHolds) {
  for (const MenuCase& c : kEnvironmentalCases) {
    SCOPED_TRACE(c.name);
    NoResults();
    // Set before state so a case can still raise nenv to 2 for K and O.
    nenv = 1;
    c.state();
    Recorder r;
    EXPECT_EQ(DispatchEnvironmentalLetter(c.letter, r.Environmental()), c.runs);
    EXPECT_EQ(r.ran, c.runs ? std::string(1, c.letter) : std::string());
  }
  InitGlobals();
}

// The ranking callable is passed directly; 'H', a community letter, is refused here and leaves the
// count at 1.
TEST(PopulationLetters, KRunsTheRankingAndNothingElseDoes) {
  int runs = 0;
  const auto ranking = [&runs] { ++runs; };
  EXPECT_TRUE(DispatchPopulationLetter('K', ranking));
  EXPECT_FALSE(DispatchPopulationLetter('C', ranking));
  EXPECT_FALSE(DispatchPopulationLetter('H', ranking));
  EXPECT_EQ(runs, 1);
}

// With k, h and c scripted, only k reaches the ranking; the banner count of 2 fixes how many times
// the menu is drawn over these three answers.
TEST(PopulationMenu, ShowsItsOptionsAndRunsKOnce) {
  NoResults();
  // Two traits match the state in which the session menu opens this menu.
  nch = 2;
  int runs = 0;
  const auto run = Script("k\nh\nc\n", [&runs] { PopulationStructuresMenu([&runs] { ++runs; }); });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(Has(run.prompts, "ANALYSIS OF POPULATION STRUCTURES"));
  EXPECT_TRUE(Has(run.prompts, "Options:\n   K  ranking traits \n   C  return to session menu \nType option: "));
  EXPECT_EQ(test_common::Count(run.prompts, "ANALYSIS OF POPULATION STRUCTURES"), 2);
  InitGlobals();
}

// With one variable and no results, k and o are refused and not listed, so only r runs and the
// options shown are R, G and C.
TEST(EnvironmentalMenu, ListsTheOptionsWhoseConditionsHold) {
  NoResults();
  nenv = 1;
  Recorder r;
  auto run = Script("k\no\nr\nc\n", [&r] { EnvironmentalStructuresMenu(r.Environmental()); });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(r.ran, "R");
  EXPECT_TRUE(Has(run.prompts, "ANALYSIS OF ENVIRONMENTAL STRUCTURES"));
  EXPECT_TRUE(Has(run.prompts, "Options:\n   R  resemblance of communities\n"
                               "   G  specify community group partition\n   C  return to session menu \n"
                               "Type option: "));
  // Second pass: two variables and every environmental result present, so every option is listed
  // and each scripted letter runs in order.
  nenv = 2;
  hasEnvRese = hasEnvScores = hasEnvRank = 1;
  // ran is cleared so the second script is judged alone; r is reused because the lambda captures
  // it by reference.
  r.ran.clear();
  run = Script("k\no\nu\ns\np\ng\nc\n", [&r] { EnvironmentalStructuresMenu(r.Environmental()); });
  EXPECT_EQ(r.ran, "KOUSPG");
  EXPECT_TRUE(Has(run.prompts, "Options:\n   R  resemblance of communities\n   K  ranking variables \n"
                               "   O  ordination \n   U  cluster \n   S  scattergram \n   P  profile \n"
                               "   G  specify community group partition\n   C  return to session menu \n"));
  InitGlobals();
}

}  // namespace

}  // namespace ui_structure_menus_test
