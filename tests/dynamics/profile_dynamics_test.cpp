// Profiles of the dynamics series from the side files: which series are
// offered, the values and horizontal scale read, the transformation and the
// title written to "ProfileData.txt".
#include "dynamics/profile_dynamics.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/scripted_dialog.hpp"
#include "dynamics/dynamics_fixture.hpp"

namespace dynamics_profile_dynamics_test {

using test_common::Has;
using test_common::Script;

namespace {

// Sets the three session fields that the title of ProfileData.txt quotes, so the expected titles
// can be matched exactly.
void Prepare(dynamics_test::Fixture& f) {
  f.session.resemblanceText = "Euclidean";
  f.session.optmain1 = 'F';
  f.session.formattedDataFile = "SFormda.txt";
}

TEST(ProfileDynamics, VelocityAgainstTheFirstTimesWithTheGap) {
  dynamics_test::Fixture f({0, 1, 2, 4, 5});
  Prepare(f);
  f.session.hasVelocity = 1;
  // Line one holds four velocities and line two the five time points. Each velocity is drawn
  // against the first of its two times, 0 to 4, and 3.403e+38 comes out as 1.79769e+308.
  f.Write("SVelocity.txt", "0.4\t3.403e+38\t0.5\t0.1\t\n0\t1\t2\t4\t5\t\n");
  // 9 is not offered (no complexity file): asked again.
  const test_common::DialogRun r = Script("9\n12\n0\n1\n1\n", [&] { IFProfileDynamics(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(Has(r.prompts, "   9  diversity\n"));
  // The menu appears twice because the refused 9 brings it back.
  EXPECT_EQ(test_common::Count(r.prompts, "   12  velocity of community change\n"), 2);
  EXPECT_TRUE(Has(r.prompts, "   3  plot log(x+1)\n"));
  EXPECT_TRUE(Has(r.prompts, "\n\nProfile data saved on file ProfileData.txt\n"));
  EXPECT_EQ(f.Read("ProfileData.txt"),
            "PROFILE DATA:\nHorizontal axis coordinates:\n0\n1\n2\n4\nVertical axis coordinates:\n"
            "0.4\n1.79769e+308\n0.5\n0.1\n"
            "\nTime points 0 to 4 vs. \nvelocity of community change\n"
            "Resemblance option: Euclidean\nFormatted data (F): SFormda.txt\n\n");
  ASSERT_EQ(f.committed.size(), 1u);
  EXPECT_EQ(f.committed[0].roFrom, 12);
}

TEST(ProfileDynamics, WindowCorrelationsAndTheirTitle) {
  dynamics_test::Fixture f({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  Prepare(f);
  f.session.hasRoVelComplex = 1;
  // The header 3 and 1 give the window size and the velocity-ahead option named in the title. The
  // values drawn are 1 - r² of the second line, so 0.6 and -0.6 both give 0.64 and 0.5 gives 0.75.
  f.Write("SRoVelComplex.txt",
          "3\n1\n1\t2\t3\t4\t5\t6\t7\t\n0.6\t-0.6\t0.1\t0.2\t0.3\t0.4\t0.5\t\n" + std::string(5, '\n') +
              "0\t0\t0\t0\t0\t0\t0\t\n0\t0\t0\t0\t0\t0\t0\t\n0\t0\t0\t0\t0\t0\t0\t\n0\t0\t0\t0\t0\t0\t0\t\n"
              "0\t0\t0\t0\t0\t0\t0\t\n");
  const test_common::DialogRun r = Script("13\n2\n2\n-1\n1\n1\n", [&] { IFProfileDynamics(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(Has(r.prompts, "   16  probability"));
  EXPECT_EQ(f.Read("ProfileData.txt"),
            "PROFILE DATA:\nHorizontal axis coordinates:\n1\n2\n3\n4\n5\n6\n7\nVertical axis coordinates:\n"
            "0.64\n0.64\n0.99\n0.96\n0.91\n0.84\n0.75\n"
            "\nTime points 1 to 7 vs. \nstress function based on correlation of velocity and diversity (sliding "
            "window size = 3,  velocity ahead).\nResemblance option: Euclidean\nFormatted data (F): SFormda.txt\n\n");
  // The answers after 13 are stored for the plot: scale choice 2 and the fixed range -1 to 1.
  EXPECT_EQ(f.committed.back().whichScale, 2);
  EXPECT_EQ(f.committed.back().minRoFix, -1);
  EXPECT_EQ(f.committed.back().maxRoFix, 1);
}

TEST(ProfileDynamics, DiversityOverAnEnvironmentalVariableAndBadHeads) {
  dynamics_test::Fixture f({0, 1, 2, 3});
  Prepare(f);
  f.session.hasComplexity = 1;
  // Only the third line, 0 0.5 0 1, reaches the vertical axis, and the horizontal axis is the
  // Depth variable named in the last answer.
  f.Write("SComplexity.txt", "1\t2\t3\t4\t\n5\t6\t7\t8\t\n0\t0.5\t0\t1\t\n");
  test_common::DialogRun r = Script("11\n0\n1\n1\nDepth\n", [&] { IFProfileDynamics(f.session); });
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "\nThe following environmental variables are available for time scale:   T\tDepth\t"
                             "\nEnter variable (label) to be taken as horizontal scale (time  or space): "));
  EXPECT_TRUE(Has(f.Read("ProfileData.txt"), "Horizontal axis coordinates:\n0\n10\n20\n30\nVertical axis "
                                             "coordinates:\n0\n0.5\n0\n1\n\nTime points 0 to 30 vs. \nstructural "
                                             "complexity\nFormatted data (F): SFormda.txt\n"));
  // Without environmental variables the complexity series are not offered.
  f.session.nenv = 0;
  // With an empty script the run must end on the no-series message, since any prompt would find no
  // answer.
  r = Script("", [&] { IFProfileDynamics(f.session); });
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(Has(r.prompts, "\nNo series to draw"));
  // A window or option out of range in the correlation file: code 2.
  f.session.hasRoVelComplex = 1;
  // Each head changes one value from the accepted 3 and 1: window 4, window 2, or option 4.
  for (const char* head : {"4\n1\n", "2\n1\n", "3\n4\n"}) {
    f.Write("SRoVelComplex.txt", std::string(head) + "1\t\n0.5\t\n");
    r = Script("13\n0\n1\n1\n", [&] { IFProfileDynamics(f.session); });
    EXPECT_EQ(r.code, 2) << head;
  }
}

}  // namespace

}  // namespace dynamics_profile_dynamics_test
