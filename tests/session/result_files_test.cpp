// The community-resemblance reader: mirrored and lower-triangle reads, one
// level or every level of the hierarchy, and files that are missing, short
// or hold something that is not a number. Reference matrices:
// tests/reference/read_resemblance.R.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "common/temp_folder.hpp"
#include "session/globals.hpp"
#include "session/result_files.hpp"
#include "session/session_files_helpers.hpp"

namespace session_result_files_test {

using namespace session_test;

namespace {

using Matrix = std::vector<std::vector<double>>;

// Filled into every cell before a read, so a cell the reader leaves alone keeps a value that none
// of the test files holds.
constexpr double kUntouched = -7;

// Session sets the shared globals that ReadResemblance reads (ncsm, nlev, isHierarchical, the rese
// cube and the three file names), and Plane copies one level of the cube back out so that whole
// planes can be compared.
class ResemblanceFile : public ::testing::Test {
 protected:
  // A cube of `levels` planes of 3 x 3 filled with kUntouched.
  void Session(int levels, int hierarchical) {
    ncsm = 3;
    nlev = levels;
    isHierarchical = hierarchical;
    // The cube is sized to exactly `levels` planes; the test of a cube too small shrinks it below
    // nlev on purpose.
    rese = OwnedArray3<double>(levels, 3, 3);
    for (int l = 0; l < levels; ++l)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rese[l][i][j] = kUntouched;
    whichNRese = "sNRe.txt";
    whichPRese = "sPRe.txt";
    whichProbN = "sPrN.txt";
  }
  Matrix Plane(int l) const {
    Matrix m(3, std::vector<double>(3));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = rese[l][i][j];
    return m;
  }
  SessionFolder folder_;
};

const Matrix kMirrored = {{1, .2, .4}, {.2, 1, .5}, {.4, .5, 1}};
// The file lists the upper triangle row by row (1 .2 .4 / 1 .5 / 1). Read as lower only, value (i,
// j) lands at [j][i], for example .5 at [2][1], and every cell above the diagonal stays
// kUntouched.
const Matrix kLowerOnly = {{1, kUntouched, kUntouched}, {.2, 1, kUntouched}, {.4, .5, 1}};

TEST_F(ResemblanceFile, UpperTriangleMirroredOrLowerOnly) {
  struct Case {
    int selector;
    const char* file;
    bool lower;
    const Matrix& expected;
  };
  const Case cases[] = {{1, "sNRe.txt", false, kMirrored},
                        {2, "sPRe.txt", true, kLowerOnly},
                        {3, "sPrN.txt", false, kMirrored}};
  for (const Case& c : cases) {
    // Session runs again for each case, so every case starts from a cube of kUntouched.
    Session(1, 0);
    folder_.Write(c.file, "1 .2 .4\n1 .5\n1\n");
    ReadResemblance(c.selector, c.lower);
    EXPECT_EQ(Plane(0), c.expected) << c.file;
  }
}

TEST_F(ResemblanceFile, EveryLevelWhenHierarchicalAndOnlyTheFirstOtherwise) {
  // Two levels of six values each; the second plane has 2 on its diagonal and 0 elsewhere.
  const std::string twoLevels = "1 .2 .4 1 .5 1\n2 0 0 2 0 2\n";
  Session(2, 1);
  folder_.Write("sNRe.txt", twoLevels);
  ReadResemblance(1, false);
  EXPECT_EQ(Plane(0), kMirrored);
  EXPECT_EQ(Plane(1), (Matrix{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}));

  // With isHierarchical 0 only level 0 is read, so plane 1 keeps kUntouched although nlev is 3.
  Session(3, 0);  // nlev larger than the file: one level is read all the same
  folder_.Write("sNRe.txt", "1 .2 .4 1 .5 1\n");
  ReadResemblance(1, false);
  EXPECT_EQ(Plane(0), kMirrored);
  EXPECT_EQ(Plane(1)[0][0], kUntouched);
}

TEST_F(ResemblanceFile, MissingShortAndNonNumericFiles) {
  Session(2, 1);
  // No file has been written yet, so this read fails to open with code 4.
  Raised r = RunExpectingRecovery([] { ReadResemblance(1, false); });
  EXPECT_EQ(r.code, 4);
  EXPECT_NE(r.err.find("sNRe.txt"), std::string::npos);

  // Hierarchical with nlev 2, the read needs 12 values but finds 6, giving code 2 with the file
  // named.
  folder_.Write("sNRe.txt", "1 .2 .4 1 .5 1\n");  // one level of the two
  r = RunExpectingRecovery([] { ReadResemblance(1, false); });
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("\nfile sNRe.txt "), std::string::npos);

  folder_.Write("sPRe.txt", "1 .2 .4 1 x 1 1 .2 .4 1 .5 1\n");
  r = RunExpectingRecovery([] { ReadResemblance(2, false); });
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("\nfile sPRe.txt "), std::string::npos);
}

TEST_F(ResemblanceFile, ACubeTooSmallOrAnUnknownSelectorIsRefusedBeforeReading) {
  // The cube holds one plane while nlev claims two; the read throws before the file is used, and
  // so does the unknown selector 4.
  Session(1, 1);
  nlev = 2;
  folder_.Write("sNRe.txt", "1 .2 .4 1 .5 1\n1 .2 .4 1 .5 1\n");
  EXPECT_THROW(ReadResemblance(1, false), std::invalid_argument);
  EXPECT_THROW(ReadResemblance(4, false), std::invalid_argument);
}

}  // namespace

namespace {

// Ordination scores: axis counts, then the axes; with the type correlations
// appended to each axis they are passed over.
TEST(OrdinationScoresFile, AxesPerLevelWithOrWithoutCorrelations) {
  // The first line gives the axis count of each level (2, then 1), and each following line is one
  // axis of 3 scores, so the third line is level 1, axis 0.
  test_common::TempFolder folder;
  folder.Write("sSco.txt", "2 1\n0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 0.9\n");
  const auto plain = ReadOrdinationScores("sSco.txt", "", 2, 3, false, nullptr);
  EXPECT_EQ(plain.axes, (std::vector<int>{2, 1}));
  EXPECT_EQ(plain.scores[1][0], (std::vector<double>{0.7, 0.8, 0.9}));
  // types gives how many values each axis line of a level carries after its scores: two 9s on the
  // lines of level 0 and one 8 on the line of level 1. These are skipped.
  folder.Write("sSco.txt", "2 1\n0.1 0.2 0.3 9 9\n0.4 0.5 0.6 9 9\n0.7 0.8 0.9 8\n");
  const int types[2] = {2, 1};
  const auto skipped = ReadOrdinationScores("sSco.txt", "", 2, 3, true, types);
  EXPECT_EQ(skipped.scores[0][1], (std::vector<double>{0.4, 0.5, 0.6}));
  EXPECT_EQ(skipped.scores[1][0], (std::vector<double>{0.7, 0.8, 0.9}));
}

TEST(OrdinationScoresFile, BadCountsAndShortFilesAreCodeTwo) {
  test_common::TempFolder folder;
  // Each text has a bad count, a token that is not a number, or too few scores, and each is
  // expected to raise kRecoverEndOfFile.
  for (const char* text : {"4\n1 2 3\n", "-1\n", "1 x\n1 2 3\n", "1\n1 2\n", "1\n"}) {
    folder.Write("sSco.txt", text);
    try {
      ReadOrdinationScores("sSco.txt", "", 1, 3, false, nullptr);
      ADD_FAILURE() << "read: " << text;
    } catch (const RecoveryError& e) {
      EXPECT_EQ(e.code(), kRecoverEndOfFile) << text;
    }
  }
  // A file that is absent raises kRecoverFailToOpen instead.
  try {
    ReadOrdinationScores("none.txt", "", 1, 3, false, nullptr);
    ADD_FAILURE();
  } catch (const RecoveryError& e) {
    EXPECT_EQ(e.code(), kRecoverFailToOpen);
  }
}

}  // namespace

}  // namespace session_result_files_test
