/*
 * Tests the chart routines, each of which writes a data file in the current folder (profile,
 * histogram or scatter data, then a blank line and the title) and draws through the drawing layer.
 * A RecordingLayer installed by ScopedDrawingLayer records calls such as PlotLine, PlotText and
 * OpenWindow, so tick labels, window sizes and gaps can be checked. Every test runs in its own
 * TempFolder, so the files land in a fresh current folder. The typed tests run once for float and
 * once for double, with ChartSentinel<T> as the marker of a missing value. The profile routines
 * change the caller's values and title in place, and the tests check this as well.
 */
#include "dynamics/chart_files.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "drawing_recorder.hpp"
#include "dynamics/drawing.hpp"

namespace dynamics_chart_files_test {

using dynamics_test::RecordingLayer;
using test_common::TempFolder;

namespace {

// A typed fixture that repeats each TYPED_TEST for float and for double.
template <class T>
class ProfileTwins : public ::testing::Test {};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ProfileTwins, Types);

// Transformation 2 is 1 - x * x, so 0.5 becomes 0.75 and 1 becomes 0 in the caller's vector. The
// "\r" in the title is turned into a line break in the caller's string too.
TYPED_TEST(ProfileTwins, TransformTwoChangesCallersValuesAndFile) {
  using T = TypeParam;
  TempFolder dir;
  std::vector<T> v{T(0.5), T(1)};
  std::string title = "A\rB";
  const T s = ChartSentinel<T>;
  DrawProfile<T>(2, v.data(), 2, 0, 0, 0, s, -s, s, 1, 'y', title);
  EXPECT_EQ(v[0], T(0.75));
  EXPECT_EQ(v[1], T(0));
  EXPECT_EQ(title, "A\nB");
  EXPECT_EQ(dir.Read("ProfileData.txt"), "PROFILE DATA:\nVertical axis coordinates:\n0.75\n0\n\nA\nB\n");
}

TYPED_TEST(ProfileTwins, SentinelIsWrittenButNotDrawn) {
  using T = TypeParam;
  TempFolder dir;
  RecordingLayer rec;
  ScopedDrawingLayer use(rec);
  const T s = ChartSentinel<T>;
  std::vector<T> v{T(1), s, T(2)};
  std::string title = "t";
  DrawProfile<T>(3, v.data(), 0, 0, 0, 0, s, -s, s, 1, 'n', title);
  // The marker is printed with 6 significant digits, so its text depends on the type.
  const std::string sentinelText = sizeof(T) == sizeof(double) ? "1.79769e+308" : "3.40282e+38";
  EXPECT_EQ(dir.Read("ProfileData.txt"),
            "PROFILE DATA:\nVertical axis coordinates:\n1\n" + sentinelText + "\n2\n\nt\n");
  // The gap: no line of the series reaches the sentinel point.
  for (const auto& c : rec.Named("PlotLine")) {
    // Neither end coordinate recorded at args 2 and 4 comes near the marker, so the gap is left
    // undrawn.
    EXPECT_LT(c.args[2], 1e30);
    EXPECT_LT(c.args[4], 1e30);
  }
  // Scale 0..2, step RoundDigit(2, 1) * 0.25 = 0.5: ticks 0, 0.5, ..., 2;
  // labels on 0, 1 and 2.
  std::vector<std::string> labels;
  for (const auto& c : rec.Named("PlotText")) labels.push_back(c.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "1", "2"}));
}

// A transformation leaves the gap a gap: 1 - x * x and log10(x + 1) of the
// marker would be numbers, drawn as points.
TEST(ProfileGaps, SurviveEveryTransformation) {
  // Each transformation is tried on a series with the double marker and, on the same pass, with
  // the float marker.
  for (int transform : {1, 2, 3}) {
    TempFolder dir;
    RecordingLayer rec;
    ScopedDrawingLayer use(rec);
    std::vector<double> v{0.5, DBL_MAX, 0.25}, h{1, 2, 3};
    std::string title = "t";
    DrawProfileHScale(3, v.data(), h.data(), transform, 0, 0, 0, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, 1, 'y',
                      title);
    EXPECT_EQ(v[1], DBL_MAX) << transform;
    EXPECT_NE(dir.Read("ProfileData.txt").find("\n1.79769e+308\n"), std::string::npos) << transform;
    for (const auto& c : rec.Named("PlotLine")) {
      EXPECT_LT(std::fabs(c.args[2]), 1e30) << transform;
      EXPECT_LT(std::fabs(c.args[4]), 1e30) << transform;
    }
    std::vector<float> f{0.5f, FLT_MAX, 0.25f};
    DrawProfile<float>(3, f.data(), transform, 0, 0, 0, FLT_MAX, -FLT_MAX, FLT_MAX, 1, 'n', title);
    EXPECT_EQ(f[1], FLT_MAX) << transform;
  }
}

// With no values and a null pointer, only the headings and the title are written. In
// DrawDoubleProfile, transformation 1 squares both series: 1 and 2 become 1 and 4, and 3 and -1
// become 9 and 1.
TYPED_TEST(ProfileTwins, EmptySeriesAndDoubleProfile) {
  using T = TypeParam;
  TempFolder dir;
  const T s = ChartSentinel<T>;
  std::string title = "none";
  DrawProfile<T>(0, nullptr, 1, 0, 0, 0, s, -s, s, 1, 'y', title);
  EXPECT_EQ(dir.Read("ProfileData.txt"), "PROFILE DATA:\nVertical axis coordinates:\n\nnone\n");

  std::vector<T> a{T(1), T(2)}, b{T(3), T(-1)};
  DrawDoubleProfile<T>(2, a.data(), b.data(), 1, 0, 3, 3, s, -s, s, 'y', title);
  EXPECT_EQ(dir.Read("ProfileData.txt"),
            "PROFILE DATA:\nVertical axis coordinates for both profiles:\n1\t9\n4\t1\n\nnone\n");
}

// Transformation 3 is log10(x + 1): 0, 9 and 99 become 0, 1 and 2. The horizontal coordinates are
// listed before the vertical ones.
TEST(DrawProfileHScale, LogTransformAndHeadings) {
  TempFolder dir;
  std::vector<double> v{0, 9, 99}, h{1990, 2000, 2010};
  std::string title = "x\ry";
  DrawProfileHScale(3, v.data(), h.data(), 3, 0, 0, 0, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, 2, 'n', title);
  EXPECT_EQ(v, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(dir.Read("ProfileData.txt"),
            "PROFILE DATA:\nHorizontal axis coordinates:\n1990\n2000\n2010\nVertical axis coordinates:\n0\n1\n2\n"
            "\nx\ny\n");
  // The title passed in already has its line break from the first call, and an empty series still
  // writes both headings.
  DrawProfileHScale(0, nullptr, nullptr, 3, 0, 0, 0, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, 1, 'y', title);
  EXPECT_EQ(dir.Read("ProfileData.txt"),
            "PROFILE DATA:\nHorizontal axis coordinates:\nVertical axis coordinates:\n\nx\ny\n");
}

// Limits that would make the tick loops endless: a given upper limit of 0
// (step 0), negative limits, infinite values. The routine returns.
TEST(DrawProfileTicks, DegenerateScalesEnd) {
  TempFolder dir;
  RecordingLayer rec;
  ScopedDrawingLayer use(rec);
  std::string title;
  struct Case {
    double vMax, vMin;
    std::vector<double> values;
  } cases[] = {{0, -DBL_MAX, {1, 2}},
               {-5, -100, {-10, -20}},
               {DBL_MAX, -DBL_MAX, {0, 0}},
               {DBL_MAX, -DBL_MAX, {1e300, -1e300}},
               {1e-3, -1e12, {0}},
               {DBL_MAX, -DBL_MAX, {DBL_MAX, DBL_MAX}}};
  for (auto& c : cases) {
    // The calls are cleared for each case so the bound applies to one drawing; it only shows that
    // the tick loop came to an end.
    rec.calls.clear();
    DrawProfile<double>(static_cast<int>(c.values.size()), c.values.data(), 0, 0, 0, 0, c.vMax, c.vMin, DBL_MAX,
                        1, 'y', title);
    EXPECT_LE(rec.Named("PlotText").size(), 2002u);
  }
  // Every value 0 gives the scale 0..0.001.
  std::vector<double> zeros{0, 0};
  rec.calls.clear();
  DrawProfile<double>(2, zeros.data(), 0, 0, 0, 0, DBL_MAX, -DBL_MAX, DBL_MAX, 1, 'y', title);
  std::vector<std::string> labels;
  for (const auto& c : rec.Named("PlotText")) labels.push_back(c.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "0.0005", "0.001"}));
}

// Two windows with different place arguments; the recorded sizes are compared with float literals
// because they are float values widened to double.
TEST(DrawProfileWindow, SizesAndPlace) {
  TempFolder dir;
  RecordingLayer rec;
  ScopedDrawingLayer use(rec);
  std::vector<double> v{1};
  std::string title;
  DrawProfile<double>(1, v.data(), 0, 0, 0, 9, DBL_MAX, -DBL_MAX, DBL_MAX, 1, 'y', title);
  DrawProfile<double>(1, v.data(), 0, 0, 10, 5, DBL_MAX, -DBL_MAX, DBL_MAX, 1, 'y', title);
  const auto w = rec.Named("OpenWindow");
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].args, (std::vector<double>{1, 1, 1, 4.7f, 4.8f}));
  EXPECT_EQ(w[1].args, (std::vector<double>{1, 0, 0.5, 10.7f, 7.2f}));
}

// The limits hold one value more than there are classes. Only the last one, 2.34567, is drawn as
// text, rounded to "2.35".
TYPED_TEST(ProfileTwins, HistogramFile) {
  using T = TypeParam;
  TempFolder dir;
  RecordingLayer rec;
  ScopedDrawingLayer use(rec);
  const int freq[] = {4, 0, 2};
  const T limits[] = {T(1), T(2), T(3), T(2.34567)};
  std::string title = "H";
  DrawHistogram<T>(3, freq, limits, 0, 0, title);
  EXPECT_EQ(dir.Read("HistogramData.txt"), "HISTOGRAM DATA:\nClass\tFrequency\n1\t4\n2\t0\n3\t2\n\nH\n");
  const auto texts = rec.Named("PlotText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "2.35");
  EXPECT_EQ(rec.Named("OpenWindow")[0].args[3], 6.2f);
}

TYPED_TEST(ProfileTwins, ScatterFile) {
  using T = TypeParam;
  TempFolder dir;
  const T s = ChartSentinel<T>;
  // Two sets, two axes, three points; point 2 is hidden in set 0.
  std::vector<T> s0a0{1, 2, 3}, s0a1{4, s, 6}, s1a0{-1, -2, -3}, s1a1{0.5, 0.25, 0};
  T* set0[] = {s0a0.data(), s0a1.data()};
  T* set1[] = {s1a0.data(), s1a1.data()};
  T** scores[] = {set0, set1};
  const int axes[] = {0, 1};
  const std::vector<std::string> labels{"p1", "p2", "p3"};
  std::string title = "S\r2";
  // Rows go point by point and, within a point, set by set. Point p2 in set 0 carries the marker,
  // so it is left out.
  Scattergram<T>(2, 3, scores, 0, 0, 0, 2, nullptr, axes, labels, nullptr, nullptr, title);
  EXPECT_EQ(dir.Read("ScatterData.txt"),
            "Labels\tAxis1\tAxis2\np1\t1\t4\np1\t-1\t0.5\np2\t-2\t0.25\np3\t3\t6\np3\t-3\t0\n\nS\n2\n");
  const int setShown[] = {0, 1};
  const int pointShown[] = {1, 0, 1};
  const int swapped[] = {1, 0};
  // setShown keeps set 1 only and pointShown drops p2. Swapping the axes also swaps the column
  // headings.
  Scattergram<T>(2, 3, scores, 0, 0, 0, 2, setShown, swapped, labels, pointShown, nullptr, title);
  EXPECT_EQ(dir.Read("ScatterData.txt"), "Labels\tAxis2\tAxis1\np1\t0.5\t-1\np3\t0\t-3\n\nS\n2\n");
  const int badAxes[] = {0, 2};
  // Axis index 2 names no axis when there are two, so the call throws.
  EXPECT_THROW(Scattergram<T>(2, 3, scores, 0, 0, 0, 2, nullptr, badAxes, labels, nullptr, nullptr, title),
               std::invalid_argument);
}

// In double data a score at or above FLT_MAX (but below DBL_MAX) is left out
// of the file too.
TEST(ShowScatter, DoubleKeepsPointsBelowFloatMax) {
  TempFolder dir;
  std::vector<double> a0{1, 2}, a1{1e39, 3};
  double* set0[] = {a0.data(), a1.data()};
  double** scores[] = {set0};
  const int axes[] = {0, 1};
  std::string title;
  // Point a has a score of 1e39, above FLT_MAX, so only b is written; the empty title leaves two
  // line breaks at the end.
  ShowScatter<double>(1, 2, scores, nullptr, axes, 0, 3, 0, 3, 3, 3, 0, 0, 0, 2, {"a", "b"}, nullptr, nullptr,
                      title);
  EXPECT_EQ(dir.Read("ScatterData.txt"), "Labels\tAxis1\tAxis2\nb\t2\t3\n\n\n");
}

// A chart data file that cannot be written (a folder in its place) ends the
// analysis with code 4 at the recovery point, a failed write (a full device)
// with code 3; the old file stays whole and nothing is left behind.
TEST(ChartFiles, FailedFilesEndWithRecoveryCodesAndKeepTheOldFile) {
  std::vector<double> v{1};
  int freq[] = {1, 2, 0};
  float limits[] = {0, 1, 2, 3};
  std::vector<double> a0{1, 2}, a1{1, 3};
  double* set0[] = {a0.data(), a1.data()};
  double** scores[] = {set0};
  const int axes[] = {0, 1};
  struct Case {
    const char* file;
    std::function<void(std::string&)> draw;
  } charts[] = {
      {"ProfileData.txt",
       [&](std::string& t) { DrawProfile<double>(1, v.data(), 0, 0, 0, 0, DBL_MAX, -DBL_MAX, DBL_MAX, 1, 'y', t); }},
      {"HistogramData.txt", [&](std::string& t) { DrawHistogram<float>(3, freq, limits, 0, 0, t); }},
      {"ScatterData.txt",
       [&](std::string& t) {
         ShowScatter<double>(1, 2, scores, nullptr, axes, 0, 3, 0, 3, 3, 3, 0, 0, 0, 2, {"a", "b"}, nullptr, nullptr,
                             t);
       }},
  };
  // Each chart is run twice, once with its data file blocked by a folder and once with an empty
  // name for the full-device case, each in a fresh folder.
  for (const Case& c : charts) {
    for (const std::string& blocked : {std::string(c.file), std::string()}) {
      TempFolder dir;
      test_common::WriteOldFiles({c.file});
      std::string title;
      const int code = test_common::RecoveryCodeOfFailure(blocked, [&] { c.draw(title); });
      EXPECT_EQ(code, blocked.empty() ? kRecoverFailToPrint : kRecoverFailToOpen) << c.file;
      test_common::ExpectOldFilesWhole({c.file}, blocked, c.file);
      // After the failure the folder holds the old file alone: no partial or extra file is left.
      EXPECT_EQ(dir.Files(), std::vector<std::string>{c.file}) << c.file;
    }
  }
}

TEST(DrawingLayer, DefaultTable) {
  // With no recording layer installed, the default table stores the arguments in the order left,
  // right, bottom, top.
  SetWindowCoord(3, 1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_EQ(gWindowCoordV[3].left, 1);
  EXPECT_EQ(gWindowCoordV[3].bottom, 3);
  EXPECT_EQ(gWindowCoordV[3].right, 2);
  EXPECT_EQ(gWindowCoordV[3].top, 4);
  SetWindowCoord(10, 1.0, 2.0, 3.0, 4.0);  // no such window: ignored
  // The remaining calls of the default layer return fixed values and draw nothing.
  EXPECT_EQ(WindowInit1(1, Rect{}), 1);
  EXPECT_EQ(ToolBoxInit(), 1);
  EXPECT_EQ(HandleMouseDown(), 1);
  EXPECT_EQ(StringLength(1, "abc"), 0.0);
  EXPECT_EQ(GetFontHeight(), 0);
  EXPECT_EQ(CheckOverlap(1, 0.5, 0.5, "x"), 0);
  EXPECT_EQ(PointToPixel(1, 5.0f, 6.0f), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(PixelToPoint(1, 5, 6), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(ScreenWidth(), 10.0f);
  EXPECT_EQ(ScreenHeight(), 7.0f);
}

}  // namespace

}  // namespace dynamics_chart_files_test
