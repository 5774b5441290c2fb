// Readers of the result files behind the chart and further-analysis
// handlers: scattergram scores, the ranking of ecosystem variables, null
// frequency distributions, one type-resemblance level and the profile of
// neighbours in a series. Record positions: tests/reference/result_file_records.py.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "common/temp_folder.hpp"
#include "session/result_files.hpp"

namespace session_chart_result_files_test {

namespace {

using test_common::TempFolder;

template <class F>
int RecoveryCode(F&& f) {
  try {
    f();
  } catch (const RecoveryError& e) {
    return e.code();
  }
  return 0;
}

TEST(ScatterScoresFile, CountsRowsAndTheSmallestRank) {
  TempFolder dir;
  // Two blocks of rows of width 4: 3 axes of 3 values, then 1 axis of 4.
  dir.Write("s.txt", "3 1\n1 2 3\n4 5 6\n7 8 9\n10 11 12 13\n");
  auto s = ReadScatterScores("s.txt", "", 2, 4, {3, 4});
  EXPECT_EQ(s.rank, (std::vector<int>{3, 1}));
  EXPECT_EQ(s.minRank, 2);  // a single axis still plots two
  EXPECT_EQ(s.axesAllocated, 3);
  EXPECT_EQ(s.scores[0][2], (std::vector<double>{7, 8, 9, 0}));
  EXPECT_EQ(s.scores[1][0], (std::vector<double>{10, 11, 12, 13}));
  EXPECT_EQ(s.scores[1][1], (std::vector<double>{0, 0, 0, 0}));  // axis 2 exists, zero-filled
  double*** view = s.View();
  EXPECT_EQ(view[1][0][3], 13);
  // Counts 0 and 4: the rank is 4; counts 0 and 0: no axis at all.
  dir.Write("s.txt", "0 4\n1 2 3 4\n1 2 3 4\n1 2 3 4\n1 2 3 4\n");
  EXPECT_EQ(ReadScatterScores("s.txt", "", 2, 4).minRank, 4);
  dir.Write("s.txt", "0 0\n");
  s = ReadScatterScores("s.txt", "", 2, 4);
  EXPECT_EQ(s.minRank, 0);
  EXPECT_EQ(s.axesAllocated, 2);
}

TEST(ScatterScoresFile, BadCountsAreCodeTwo) {
  TempFolder dir;
  for (const char* text : {"-1\n", "5\n", "99999999999\n", "2\n1 2 3 4\n", "x\n"}) {
    dir.Write("s.txt", text);
    EXPECT_EQ(RecoveryCode([] { ReadScatterScores("s.txt", "", 1, 4); }), kRecoverEndOfFile) << text;
  }
  EXPECT_EQ(RecoveryCode([] { ReadScatterScores("none.txt", "", 1, 4); }), kRecoverFailToOpen);
}

TEST(EnvRankingFile, OneLevelOrTheChosenOne) {
  TempFolder dir;
  dir.Write("sERk.txt", "    1\n0.5 0.75 0.8\nv2 longlabel1 v1\n");
  int asked = 0;
  auto p = ReadEnvRankingProfile("sERk.txt", "", 3, [&](int) { return ++asked; });
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(p.levels, 1);
  EXPECT_EQ(p.level, 1);
  EXPECT_EQ(p.values, (std::vector<double>{0.5, 0.75, 0.8}));
  EXPECT_EQ(p.labels, (std::vector<std::string>{"v2", "longlabel1", "v1"}));
  // Two levels, the second chosen: the values and labels of level 2 stand.
  dir.Write("sERk.txt", "2\n1 2\n3 4\na b\nc d\n");
  p = ReadEnvRankingProfile("sERk.txt", "", 2, [](int k) { return k; });
  EXPECT_EQ(p.level, 2);
  EXPECT_EQ(p.values, (std::vector<double>{3, 4}));
  EXPECT_EQ(p.labels, (std::vector<std::string>{"c", "d"}));
}

TEST(EnvRankingFile, BadFilesAreCodeTwo) {
  TempFolder dir;
  for (const char* text : {"0\n1 2\na b\n", "1\n1 2\nabcdefghijk b\n", "1\n1 2\na\n", "1\n1 x\na b\n"}) {
    dir.Write("sERk.txt", text);
    EXPECT_EQ(RecoveryCode([] { ReadEnvRankingProfile("sERk.txt", "", 2, [](int) { return 1; }); }),
              kRecoverEndOfFile)
        << text;
  }
}

// A file whose every number is its position, counted from 0 at k: the
// first frequency of a record tells which record was read.
std::string Positions(int k, int records) {
  std::ostringstream s;
  s << k << "\n";
  for (int i = 1; i <= records * (2 * k + 4); ++i) s << i << (i % (2 * k + 4) ? " " : "\n");
  return s.str();
}

TEST(NullDistributionFile, RecordOfEachSource) {
  TempFolder dir;
  struct Case {
    HistogramRequest request;
    long long record;
  };
  const Case cases[] = {
      {{1, 3, 3, 0, 0, {1, 2}}, 2},    // whole groups, level 3
      {{2, 2, 3, 4, 0, {4, 2}}, 13},   // groups 2 and 4 at level 2, after 3 whole-group records
      {{3, 1, 1, 0, 5, {2, 5}}, 6},    // communities 2 and 5, one level
      {{3, 1, 1, 0, 5, {5, 2}}, 6},    // either order
  };
  dir.Write("s.Rnd", Positions(5, 20));
  for (const auto& c : cases) {
    EXPECT_EQ(HistogramRecordIndex(c.request), c.record);
    const auto r = ReadHistogramRecord("s.Rnd", "", c.request);
    ASSERT_EQ(r.classes, 5);
    EXPECT_EQ(r.freq[0], 1 + c.record * 14);
    EXPECT_EQ(r.values.back(), 14 + c.record * 14);
  }
}

TEST(NullDistributionFile, MissingRecordsAndBadCountsAreCodeTwo) {
  TempFolder dir;
  // A file of the whole-group records alone has no pair block.
  dir.Write("s.Rnd", Positions(2, 3));
  const HistogramRequest pair{2, 1, 3, 3, 0, {1, 2}};
  EXPECT_EQ(RecoveryCode([&] { ReadHistogramRecord("s.Rnd", "", pair); }), kRecoverEndOfFile);
  // Class counts outside 1..(INT_MAX - 4) / 2, and frequencies that are no
  // int count (1e20 cannot be converted; -1 is no count).
  for (const char* text : {"0\n", "-3\n1 2 3 4\n", "1073741823\n1 2 3\n", "1\n1e20\n1 2 3 4 5\n",
                           "1\n-1\n1 2 3 4 5\n", "1\n2147483648\n1 2 3 4 5\n"}) {
    dir.Write("s.Rnd", text);
    EXPECT_EQ(RecoveryCode([] { ReadHistogramRecord("s.Rnd", "", HistogramRequest{}); }), kRecoverEndOfFile)
        << text;
  }
  EXPECT_THROW(HistogramRecordIndex(HistogramRequest{3, 1, 1, 0, 5, {2, 2}}), std::invalid_argument);
  EXPECT_THROW(HistogramRecordIndex(HistogramRequest{2, 4, 3, 4, 0, {1, 2}}), std::invalid_argument);
}

TEST(TypeResemblanceFile, LevelCheckedAgainstTheTrack) {
  TempFolder dir;
  dir.Write("sCRe.txt", "1 .2 .4\n1 .5\n1\n");
  const auto m = ReadTypeResemblance("sCRe.txt", "", 3);
  EXPECT_EQ(m[2][0], .4);
  EXPECT_EQ(m[1][2], .5);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RecoveryCode([] { CheckTypeResemblanceLevel(4, 3, 2, "sTrack.txt"); }), kRecoverEndOfFile);
  EXPECT_EQ(RecoveryCode([] { CheckTypeResemblanceLevel(1, 3, 0, "sTrack.txt"); }), kRecoverEndOfFile);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\nfile sTrack.txt "), std::string::npos);
  EXPECT_EQ(RecoveryCode([] { CheckTypeResemblanceLevel(3, 3, 1, "sTrack.txt"); }), 0);
}

// R 5 x 5 with cell (r, c) = 5r + c: at step 2 the points are 2, 8, 14, 0, 0.
TEST(ResemblanceProfileFile, NeighboursAtAStep) {
  TempFolder dir;
  std::ostringstream s;
  for (int level = 0; level < 2; ++level)
    for (int r = 0; r < 5; ++r)
      for (int c = r; c < 5; ++c) s << 5 * r + c + 100 * level << ' ';
  dir.Write("sNRe.txt", s.str());
  EXPECT_EQ(ReadResemblanceProfile("sNRe.txt", "", 5, 2, 1, 2), (std::vector<double>{2, 8, 14, 0, 0}));
  EXPECT_EQ(ReadResemblanceProfile("sNRe.txt", "", 5, 2, 2, 1), (std::vector<double>{101, 107, 113, 119, 0}));
  EXPECT_EQ(ReadResemblanceProfile("sNRe.txt", "", 5, 2, 1, 7), (std::vector<double>(5, 0.0)));
  EXPECT_EQ(RecoveryCode([] { ReadResemblanceProfile("sNRe.txt", "", 5, 3, 1, 1); }), kRecoverEndOfFile);
}

}  // namespace

}  // namespace session_chart_result_files_test
