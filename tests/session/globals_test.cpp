/*
 * Checks the session's global state: InitGlobals restoring start-up values, FreeGlobals1 clearing
 * only analysis results, FreeGlobals2 and StartCleanImport releasing every loaded array, and the
 * label setters cutting text to capacity. LoadFakeSession allocates the arrays as the
 * formatted-data reader does, so release can be tested without a file. NothingLoaded then checks
 * each owned array, each view and the input record. The fixture calls InitGlobals both before and
 * after each test, so globals left by one test never reach the next.
 */
#include "session/globals.hpp"
#include "session/formatted_data.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace session_globals_test {

namespace {

// Allocates every array of a loaded session the way the formatted-data
// reader does, with optional ecosystem, species and phylogeny blocks.
void LoadFakeSession(int otus, int traits, int communities, int variables, int species, bool phylogeny) {
  // The counts go into the globals first, because AllocateSessionArrays takes no arguments and the
  // arrays allocated after it are sized from these same counts.
  tcst = otus;
  nch = traits;
  ncsm = communities;
  nenv = variables;
  nSpp = species;
  chLabel = MakeLabels(nch, kLabelLength);
  chtype = OwnedVector<int>(nch);
  chrange = OwnedVector<float>(nch);
  onsta = OwnedVector<int>(nch);
  reLabel = MakeLabels(ncsm, kLabelLength);
  AllocateSessionArrays();
  // Views into slot 0, which NothingLoaded requires to be null after a release.
  groupRel = groupRelP[0];
  grLabel = grLabelP[0];
  cadat = OwnedMatrix<float>(tcst, ncsm);
  csm_Float = OwnedMatrix<float>(tcst, nch);
  if (nenv > 0) {
    envVarType = OwnedVector<int>(nenv);
    envLabel = MakeLabels(nenv, kLabelLength);
    env = OwnedMatrix<float>(ncsm, nenv);
  }
  if (nSpp > 0) {
    spp = MakeLabels(nSpp, kSpeciesNameLength);
    sppRelMap = OwnedMatrix<char>(nSpp, ncsm);
    cstSppMap = OwnedMatrix<char>(tcst, nSpp);
  }
  hasPhylogeny = phylogeny;
  if (phylogeny) {
    phylogenyMatrixType = 2;
    nClados = 2;
    phylogenyRese = OwnedMatrix<double>(tcst, tcst);
    phylogenyData = OwnedMatrix<float>(tcst, nClados);
    phylogenyVarType = OwnedVector<int>(nClados);
  }
  traitGroups = OwnedVector<int>(nch);
  sy = std::make_unique<veldraInput>();
  // The record points at B, so a release must clear the record as well as the matrix.
  sy->B = csm_Float;
}

// True when no array of the formatted-data file is held and no view points into one.
bool NothingLoaded() {
  return !chLabel.get() && !reLabel.get() && !envLabel.get() && !csm_Float.get() && !cadat.get() && !env.get() &&
         !chtype.get() && !chrange.get() && !onsta.get() && !ncst.get() && !envVarType.get() && !traitGroups.get() &&
         !spp.get() && !sppRelMap.get() && !cstSppMap.get() && !phylogenyRese.get() && !phylogenyData.get() &&
         !phylogenyVarType.get() && !nchor.get() && !weight.get() && !rcst.get() && !nGrPoly.get() &&
         !partition_OTUs.get() && !cstTrack.get() && !partLabel.get() && !nGroupsP.get() && !grLabelP.get() &&
         !groupRelP.get() && !relSelect.get() && !partCstLabel.get() && !nGroupsCstP.get() && !grCstLabelP.get() &&
         !groupCstP.get() && !whichLevelGrCstP.get() && !grLabel && !groupRel && !grCstLabel && !groupCst && !sy;
}

class SessionState : public ::testing::Test {
 protected:
  void SetUp() override { InitGlobals(); }
  void TearDown() override { InitGlobals(); }
};

TEST_F(SessionState, InitGlobalsSetsTheStartUpValues) {
  // Disturb a few values first, so the test shows InitGlobals restoring them.
  maxColsPrint = 20;
  sDigits = 3;
  whichPrinda = "xPrinda.txt";
  whichStructures = "xStr.txt";
  saveStruct = 'y';
  permuteAcrossMissingPatterns = true;
  in = nullptr;
  LoadFakeSession(3, 2, 4, 1, 1, true);

  InitGlobals();
  EXPECT_EQ(maxColsPrint, INT_MAX);
  EXPECT_EQ(sDigits, 6);
  EXPECT_EQ(whichPrinda, "NULL");
  EXPECT_EQ(whichStructures, "");
  EXPECT_EQ(in, &StandardInput());
  EXPECT_EQ(out, stdout);
  EXPECT_FALSE(runMacro);
  EXPECT_FALSE(createMacro);
  EXPECT_FLOAT_EQ(biplotCorrThreshold, 0.6f);
  EXPECT_EQ(isHierarchicalPref, 0);
  EXPECT_EQ(scatterHSize + scatterVSize + profileHSize + profileVSize + treeHSize + treeVSize, 0.0f);
  EXPECT_EQ(profilePointSize, 0);
  EXPECT_EQ(scatterPointSize, 0);
  EXPECT_EQ(profileType, 1);
  EXPECT_EQ(drawProfPtsOpt, 'n');
  EXPECT_EQ(saveStruct, 'n');
  EXPECT_EQ(saveRndData, 'n');
  EXPECT_EQ(showMemory, 'n');
  EXPECT_EQ(countDoubleAbsence, 1);
  EXPECT_TRUE(sqrtDissimOpt_RaoTraits);
  EXPECT_FALSE(sqrtDissimOpt_RaoPhyl);
  EXPECT_EQ(maxComponents, 6);
  EXPECT_EQ(nGroups + nPart + nCstGroups + rndTestOpt + nPartCst, 0);
  EXPECT_EQ(whichLevelGrCST, 1);
  EXPECT_EQ(SMWSize, 1);
  EXPECT_EQ(nProcessors, 0);
  EXPECT_TRUE(BealsIncludeOpt);
  EXPECT_EQ(overfitFactorPCARegr, 2.0);
  EXPECT_TRUE(twoTailedTestMantel);
  EXPECT_FALSE(permuteAcrossMissingPatterns);
  EXPECT_EQ(whichFormda, "NULL");
  EXPECT_EQ(whichTrack, "NULL");
  EXPECT_EQ(whichRndData, "");
  EXPECT_EQ(whichRnd, "");
  EXPECT_EQ(tcst + nch + ncsm + nenv + nSpp, 0);
  EXPECT_TRUE(NothingLoaded());
}

TEST_F(SessionState, FreeGlobals1ResetsExactlyTheSessionResults) {
  // Every flag here must drop to 0, while the two ordination-correlation flags set below must stay
  // at 1.
  int* const cleared[] = {&hasHier,    &hasCstRese,   &hasCstClus,      &hasNRese,   &hasPRese,
                          &hasProbN,   &hasRo,        &hasProbRo,       &hasEnvRese, &hasScores,
                          &hasReClus,  &hasAOCScor,   &hasEnvScores,    &hasEnvRank, &hasComplexity,
                          &hasVelocity, &hasRoVelComplex, &hasRoVelComplexPROB};
  for (int* flag : cleared) *flag = 1;
  hasVegOrdiCorrel = 1;
  hasEnvOrdiCorrel = 1;
  nPart = 3;
  nGroups = 4;
  nPartCst = 2;
  nCstGroups = 5;
  whichLevelGrCST = 3;
  whichPart = 2;
  whichPrinda = "aPrinda.txt";
  whichEnvPrinda = "aPrinda.txt";
  whichHier = "aHie.txt";
  sessionName = "a";
  rese_opt = 7;

  FreeGlobals1();
  for (int* flag : cleared) EXPECT_EQ(*flag, 0);
  EXPECT_EQ(hasVegOrdiCorrel, 1);
  EXPECT_EQ(hasEnvOrdiCorrel, 1);
  EXPECT_EQ(nPart + nGroups + nPartCst + nCstGroups, 0);
  // The level resets to 1, not to 0.
  EXPECT_EQ(whichLevelGrCST, 1);
  EXPECT_EQ(whichPrinda, "NULL");
  EXPECT_EQ(whichEnvPrinda, "NULL");
  // Everything else stays.
  EXPECT_EQ(whichPart, 2);
  EXPECT_EQ(whichHier, "aHie.txt");
  EXPECT_EQ(sessionName, "a");
  EXPECT_EQ(rese_opt, 7);
}

struct SessionShape {
  const char* name;
  int otus, traits, communities, variables, species;
  bool phylogeny;
};

class FreeGlobals2Test : public SessionState, public ::testing::WithParamInterface<SessionShape> {};

TEST_P(FreeGlobals2Test, ReleasesEveryLoadedArrayAndAllowsReload) {
  const SessionShape s = GetParam();
  LoadFakeSession(s.otus, s.traits, s.communities, s.variables, s.species, s.phylogeny);
  // SetLabel returns false in the Empty shape, which has no trait row 0.
  EXPECT_EQ(SetLabel(chLabel, 0, "trait"), s.traits > 0);
  // An analysis may change counts after the load; the release must not care.
  nch = 0;
  tcst = 1000;
  nenv = 0;
  hasPhylogeny = false;
  FreeGlobals2();
  EXPECT_TRUE(NothingLoaded());

  // Reload twice without a release in between (a session built in memory and
  // then loaded from its file), then release twice.
  LoadFakeSession(s.otus, s.traits, s.communities, s.variables, s.species, s.phylogeny);
  // The second load runs without a release, so its arrays replace the first ones and take the new
  // sizes (4 x 6 for the EveryBlock shape becomes 6 x 4).
  LoadFakeSession(s.otus + 1, s.traits, s.communities + 2, s.variables, s.species, s.phylogeny);
  EXPECT_EQ(cadat.rows(), s.otus + 1);
  EXPECT_EQ(cadat.cols(), s.communities + 2);
  FreeGlobals2();
  // A second release on already empty globals must leave everything empty.
  FreeGlobals2();
  EXPECT_TRUE(NothingLoaded());
}

INSTANTIATE_TEST_SUITE_P(Shapes, FreeGlobals2Test,
                         ::testing::Values(SessionShape{"NoEnvironmentNoSpecies", 3, 2, 4, 0, 0, false},
                                           SessionShape{"EveryBlock", 5, 3, 2, 2, 3, true},
                                           SessionShape{"Empty", 0, 0, 0, 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionState, StartCleanImportLeavesNothingOfTheLastSession) {
  LoadFakeSession(5, 3, 2, 2, 3, true);
  hasTraitGroups = true;
  phylogenyMatrixType = 3;
  SMWSize = 4;
  whichSpp = "names.txt";
  envName = "env.txt";
  // Besides the arrays, it zeroes the counts and phylogeny form, clears both flags and both names,
  // and sets the window size back to 1.
  StartCleanImport();
  EXPECT_TRUE(NothingLoaded());
  EXPECT_EQ(tcst + nch + nSpp + ncsm + nenv + phylogenyMatrixType, 0);
  EXPECT_FALSE(hasPhylogeny);
  EXPECT_FALSE(hasTraitGroups);
  EXPECT_EQ(SMWSize, 1);
  EXPECT_TRUE(whichSpp.empty());
  EXPECT_TRUE(envName.empty());
}

TEST_F(SessionState, FreeGlobals2KeepsHandlerOwnedArraysAndScalars) {
  LoadFakeSession(3, 2, 4, 1, 1, false);
  // These arrays belong to their handlers, so FreeGlobals2 must not release them.
  partition_OTUs_Phyl = OwnedVector<int>(3);
  csm = OwnedMatrix<char>(3, 5);
  rese_opt = 6;
  FreeGlobals2();
  EXPECT_NE(partition_OTUs_Phyl.get(), nullptr);
  EXPECT_NE(csm.get(), nullptr);
  EXPECT_EQ(rese_opt, 6);
}

TEST_F(SessionState, SessionNameKeepsTheFirst21Characters) {
  // 25 characters are cut to 21, and a shorter name is kept whole.
  SetSessionName("abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(sessionName, "abcdefghijklmnopqrstu");
  SetSessionName("ab");
  EXPECT_EQ(sessionName, "ab");
}

TEST(Labels, SetLabelCutsToCapacityAndRefusesOutsideRows) {
  OwnedMatrix<char> labels = MakeLabels(2, 4);
  // The capacity is 4 bytes, so "abcdefg" becomes "abcd". Rows 2 and -1 are outside the two rows
  // and return false, leaving row 0 empty.
  EXPECT_TRUE(SetLabel(labels, 1, "abcdefg"));
  EXPECT_STREQ(labels[1], "abcd");
  EXPECT_FALSE(SetLabel(labels, 2, "x"));
  EXPECT_FALSE(SetLabel(labels, -1, "x"));
  EXPECT_STREQ(labels[0], "");

  // A label of 10 bytes keeps whole letters, never half of é.
  OwnedMatrix<char> ten = MakeLabels(1, kLabelLength);
  // The 10 bytes hold "abcdefgh" plus the 2-byte é, so z is dropped. With "abcdefghi", the é would
  // need bytes 10 and 11, so it is dropped whole.
  EXPECT_TRUE(SetLabel(ten, 0, "abcdefgh\xc3\xa9z"));
  EXPECT_STREQ(ten[0], "abcdefgh\xc3\xa9");
  EXPECT_TRUE(SetLabel(ten, 0, "abcdefghi\xc3\xa9"));
  EXPECT_STREQ(ten[0], "abcdefghi");

  // Ten slots of three labels, each of 4 bytes. "grp12" becomes "grp1", and "gr" plus the 3-byte
  // euro sign needs 5 bytes, so the sign is dropped.
  OwnedArray3<char> slots = MakeLabelSlots(10, 3, 4);
  EXPECT_TRUE(SetLabel(slots, 9, 2, "grp12"));
  EXPECT_STREQ(slots[9][2], "grp1");
  EXPECT_TRUE(SetLabel(slots, 9, 2, "gr\xe2\x82\xac"));  // "gr€" is 5 bytes
  EXPECT_STREQ(slots[9][2], "gr");
  // Slot 10 and label 3 are each one past their range, so both calls return false.
  EXPECT_FALSE(SetLabel(slots, 10, 0, "x"));
  EXPECT_FALSE(SetLabel(slots, 0, 3, "x"));
}

}  // namespace

}  // namespace session_globals_test
