// The dynamics analyses run through their session adapters on
// tests/fixtures/session_files/coded.txt with a time variable added: the
// flags, the type counts and the track file they leave. No menu letter
// reaches them yet.
#include "ui/dynamics_adapters.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/scripted_dialog.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/session_files_helpers.hpp"
#include "ui/analysis_inputs.hpp"

namespace ui_dynamics_adapters_test {

namespace {

TEST(DynamicsAdapters, ComplexityVelocityAndCorrelationsLeaveTheirFlags) {
  session_test::SessionFolder folder;
  session_test::StoppedClock clock;
  folder.Write("CFormda.txt", session_test::Fixture("coded.txt"));
  SetSessionName("C");
  volumeName.clear();
  whichFormda = "CFormda.txt";
  // Loads the coded fixture first, so the session-derived file names set next use the session name
  // "C".
  OpenFormda_OLD(1);
  whichPrinda = sessionName + prindaExt;
  whichHier = sessionName + hierExt;
  whichTrack = sessionName + trackExt;
  whichNRese = sessionName + "NRe.txt";
  // Velocity reads the community distances, so the composition tables and the Euclidean (option 6)
  // non-hierarchical resemblance must be written before any dynamics adapter runs.
  WritePlainCompositionTables();
  rese_opt = 6;
  printNRese = 'n';
  ResemblanceNonHier();
  // One time variable T = 0, 1, 2, 3.
  nenv = 1;
  // One row per community: community i gets time i, so T runs 0, 1, 2, 3.
  env = OwnedMatrix<float>(ncsm, 1);
  for (int i = 0; i < ncsm; ++i) env[i][0] = static_cast<float>(i);
  envLabel = OwnedMatrix<char>(1, kLabelLength);
  std::strcpy(envLabel[0], "T");

  test_common::DialogRun r = test_common::Script("1\n", [] { IFComplexity(); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(hasComplexity, 1);
  EXPECT_EQ(rcst[0], 5);
  EXPECT_FALSE(folder.Read("CComplexity.txt").empty());
  EXPECT_FALSE(folder.Read("CTrk.txt").empty());

  r = test_common::Script("T\n", [] { IFVelocity(); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(hasVelocity, 1);
  EXPECT_EQ(whichEnv, 0);
  EXPECT_EQ(reseTypeOrd, 1);
  // The first row holds the distances between time-consecutive communities, as in the resemblance
  // file: c1–c2 5.47723, c2–c3 8.01561, c3–c4 7.51665. The second row holds the times 0 to 3.
  EXPECT_EQ(folder.Read("CVelocity.txt"), "5.47723\t8.01561\t7.51665\t\n0\t1\t2\t3\t\n");

  r = test_common::Script("y\n1\nn\n3\n", [] { IFComplexityVelocity(); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(hasRoVelComplex, 1);
  EXPECT_EQ(hasRoVelComplexPROB, 0);
  // Only the start of the file is checked, since the rest depends on the scripted answers.
  EXPECT_EQ(folder.Read("CRoVelComplex.txt").substr(0, 6), "3\n1\n1\t");
}

}  // namespace

}  // namespace ui_dynamics_adapters_test
