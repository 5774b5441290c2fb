// The community-resemblance reader: mirrored and lower-triangle reads, one
// level or every level of the hierarchy, and files that are missing, short
// or hold something that is not a number. Reference matrices:
// tests/reference/read_resemblance.R.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "session/globals.hpp"
#include "session/result_files.hpp"
#include "session/session_files_helpers.hpp"

using namespace session_test;

namespace {

using Matrix = std::vector<std::vector<double>>;

constexpr double kUntouched = -7;

class ResemblanceFile : public ::testing::Test {
 protected:
  // A cube of `levels` planes of 3 x 3 filled with kUntouched.
  void Session(int levels, int hierarchical) {
    ncsm = 3;
    nlev = levels;
    isHierarchical = hierarchical;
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
    Session(1, 0);
    folder_.Write(c.file, "1 .2 .4\n1 .5\n1\n");
    ReadResemblance(c.selector, c.lower);
    EXPECT_EQ(Plane(0), c.expected) << c.file;
  }
}

TEST_F(ResemblanceFile, EveryLevelWhenHierarchicalAndOnlyTheFirstOtherwise) {
  const std::string twoLevels = "1 .2 .4 1 .5 1\n2 0 0 2 0 2\n";
  Session(2, 1);
  folder_.Write("sNRe.txt", twoLevels);
  ReadResemblance(1, false);
  EXPECT_EQ(Plane(0), kMirrored);
  EXPECT_EQ(Plane(1), (Matrix{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}));

  Session(3, 0);  // nlev larger than the file: one level is read all the same
  folder_.Write("sNRe.txt", "1 .2 .4 1 .5 1\n");
  ReadResemblance(1, false);
  EXPECT_EQ(Plane(0), kMirrored);
  EXPECT_EQ(Plane(1)[0][0], kUntouched);
}

TEST_F(ResemblanceFile, MissingShortAndNonNumericFiles) {
  Session(2, 1);
  Raised r = RunExpectingRecovery([] { ReadResemblance(1, false); });
  EXPECT_EQ(r.code, 4);
  EXPECT_NE(r.err.find("sNRe.txt"), std::string::npos);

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
  Session(1, 1);
  nlev = 2;
  folder_.Write("sNRe.txt", "1 .2 .4 1 .5 1\n1 .2 .4 1 .5 1\n");
  EXPECT_THROW(ReadResemblance(1, false), std::invalid_argument);
  EXPECT_THROW(ReadResemblance(4, false), std::invalid_argument);
}

}  // namespace
