/*
 * Draws profiles, histograms and scattergrams into numbered windows and writes the plotted numbers
 * to a text file through SafeFileWriter, so a failed save leaves the previous file. Each drawer
 * opens its window and computes a scale that ignores the ChartSentinel marker for undrawn points.
 * It then sets window coordinates with margins for ticks and title, plots, and places the title
 * with carriage returns turned into newlines. Finally it commits the data file and closes the
 * window. Scattergram only finds a common range for both axes and hands the drawing and
 * ScatterData.txt to ShowScatter. Float and double versions are instantiated at the end.
 */
#include "dynamics/chart_files.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <utility>

#include "base/file_access.hpp"
#include "base/rounding.hpp"
#include "base/safe_writer.hpp"
#include "dynamics/drawing.hpp"

// Every carriage return becomes a newline, so a title containing '\r' breaks into lines in both
// the chart and the data file.
void ReplaceRtoN(std::string& text) { std::replace(text.begin(), text.end(), '\r', '\n'); }

namespace {

// Profiles and histograms share window 1; scattergrams use window 2.
constexpr int kChartWindow = 1;
constexpr int kScatterWindow = 2;
// Enough ticks for any readable axis; a scale whose limits lie farther apart
// than this many steps gets no more.
constexpr int kMaxTicks = 1000;


// A point that is not drawn keeps its marker: transformed, the largest value
// would turn into a number (1 - x * x, log10) and be drawn.
template <class T>
void Transform(T* values, int n, int transform, bool logAllowed) {
  // Transform 1 squares, 2 gives 1 - x squared, and 3 gives log10(x + 1) only when logAllowed; any
  // other value leaves the data alone. The caller's array is changed in place, so the data file
  // later holds the transformed values.
  for (int i = 0; i < n; ++i) {
    T& x = values[i];
    if (x == ChartSentinel<T>) continue;
    if (transform == 1) x = x * x;
    else if (transform == 2) x = T(1) - x * x;
    else if (transform == 3 && logAllowed) x = static_cast<T>(std::log10(static_cast<double>(x) + 1.0));
  }
}

// The window of a profile or histogram (in inches): opened and made current.
void OpenChartWindow(int win, float width, float height) {
  // A window wider than the screen is placed at left 0 instead of 1, and one taller than the
  // screen at top 0.5 instead of 1.
  const float left = width > ScreenWidth() ? 0.0f : 1.0f;
  const float top = height > ScreenHeight() ? 0.5f : 1.0f;
  OpenWindow(win, left, top, width, height);
  SetCurrentWindow(win);
}

// vMax drives the tick step. upper is the larger of vMax and RoundDigit(vMax, 1), and lower the
// smaller of vMin and its rounding, so neither limit cuts off a value.
template <class T>
struct VerticalScale {
  T vMax, upper, lower;
};

// The scale of the values of one or two series (second may be null).
template <class T>
VerticalScale<T> ProfileScale(int n, const T* first, const T* second, T vMax, T vMin) {
  const T s = ChartSentinel<T>;
  // A vMax equal to the sentinel means the largest drawn value over both series is used. When that
  // value is exactly 0 and there are points, 0.001 is used instead so the tick step is not 0.
  if (vMax == s) {
    T largest = -s;
    for (int i = 0; i < n; ++i) {
      if (first[i] != s) largest = std::max(largest, first[i]);
      if (second && second[i] != s) largest = std::max(largest, second[i]);
    }
    vMax = (n > 0 && largest == T(0)) ? T(0.001) : largest;
  }
  // A vMin equal to minus the sentinel likewise means the smallest drawn value is used; the search
  // starts at 0, so the value found is never above 0.
  if (vMin == -s) {
    T smallest = 0;
    for (int i = 0; i < n; ++i) {
      if (first[i] != s) smallest = std::min(smallest, first[i]);
      if (second && second[i] != s) smallest = std::min(smallest, second[i]);
    }
    vMin = smallest;
  }
  const T upper = std::max(vMax, RoundDigit(vMax, 1));
  const T lower = std::min(vMin, RoundDigit(vMin, 1));
  return {vMax, upper, lower};
}

// Ticks on the vertical axis at hAxis, from 0 up to the upper limit and down
// to the lower one; 0, every second tick after it and a tick on a limit are
// labelled. A step that is not positive and finite gives no ticks.
template <class T>
void VerticalTicks(int win, T hAxis, T tickLength, const VerticalScale<T>& scale) {
  // With a step of 2 and an upper limit of 8, ticks fall at 0, 2, 4, 6 and 8, labelled at 0, 4 and
  // 8; the downward pass labels -4, -8 and the lower limit in the same way.
  const T step = RoundDigit(static_cast<T>(RoundDigit(scale.vMax, 1) * T(0.25)), 2);
  if (!(step > 0) || !std::isfinite(step)) return;
  for (int direction : {1, -1}) {
    // The downward pass starts at i = 1 so the tick at 0 is not drawn twice; kMaxTicks bounds each
    // pass when the limits lie many steps apart.
    for (int i = direction > 0 ? 0 : 1; i < kMaxTicks; ++i) {
      const T y = static_cast<T>(direction * i) * step;
      if (direction > 0 ? y > scale.upper : y < scale.lower) break;
      PlotLine(win, hAxis - tickLength, y, hAxis, y);
      if (i % 2 == 0 || y == (direction > 0 ? scale.upper : scale.lower)) {
        char text[64];
        std::snprintf(text, sizeof text, "%-g", static_cast<double>(y));
        // Labels sit four tick lengths left of the axis.
        PlotText(win, hAxis - 4 * tickLength, y, std::string(text));
      }
    }
  }
}

// The coordinates of a profile window and its axes.
template <class T>
void ProfileFrame(int win, T hLeft, T hRight, const VerticalScale<T>& scale) {
  T width = hRight - hLeft;
  // A zero, negative or non-finite width or height falls back to 1. The margins (15% left, 5%
  // right, 30% below for the title, 5% above) then still enclose a real area.
  if (!(width > 0) || !std::isfinite(width)) width = 1;
  T height = scale.upper - scale.lower;
  if (!(height > 0) || !std::isfinite(height)) height = 1;
  SetWindowCoord(win, hLeft - T(0.15) * width, hRight + T(0.05) * width, scale.lower - T(0.3) * height,
                 scale.upper + T(0.05) * height);
  PlotLine(win, hLeft, scale.lower, hLeft, scale.upper);
  PlotLine(win, hLeft, scale.lower, hRight, scale.lower);
  VerticalTicks(win, hLeft, T(0.02) * width, scale);
}

// One series at the horizontal positions h (null: 0, 1, ...), sentinels left out.
template <class T>
void ProfileSeries(int win, int n, const T* values, const T* h, int profileType, char drawPoints, int pointSize) {
  const T s = ChartSentinel<T>;
  // A point size of 0 means the default size, 3.
  if (pointSize == 0) pointSize = 3;
  bool havePrevious = false;
  T px = 0, py = 0;
  for (int i = 0; i < n; ++i) {
    // A sentinel clears havePrevious, so the points on either side of an undrawn value are not
    // joined.
    if (values[i] == s) {
      havePrevious = false;
      continue;
    }
    const T x = h ? h[i] : static_cast<T>(i);
    // Profile type 1 joins successive points with lines, adding dots when drawPoints is 'y'. Type
    // 2 draws a vertical bar from 0 to each value. Any other type draws nothing.
    if (profileType == 1) {
      if (havePrevious) PlotLine(win, px, py, x, values[i]);
      if (drawPoints == 'y') PlotPoint(win, x, values[i], pointSize);
      havePrevious = true;
      px = x;
      py = values[i];
    } else if (profileType == 2) {
      PlotLine(win, x, T(0), x, values[i]);
    }
  }
}

// The title below a chart of width by height inches.
void ChartTitle(int win, float width, float height, const std::string& title) {
  PlotTextBound(win, 0.1, static_cast<double>(height) - 1.5, static_cast<double>(width),
                static_cast<double>(height), title);
}

// The window of a profile (inches), opened: hSize + 0.7 by vSize + 2.2, or
// 4.7 by 4.8 when hSize is 0.
std::pair<float, float> OpenProfileWindow(float hSize, float vSize) {
  const float width = hSize == 0 ? 4.7f : hSize + 0.7f;
  const float height = hSize == 0 ? 4.8f : vSize + 2.2f;
  OpenChartWindow(kChartWindow, width, height);
  return {width, height};
}

// The title placed, "ProfileData.txt" written by body between its first line
// and the title, the window closed.
template <class Body>
void FinishProfile(float width, float height, std::string& title, Body body) {
  ReplaceRtoN(title);
  ChartTitle(kChartWindow, width, height, title);
  // ProfileData.txt is replaced only at Commit; a failed write raises its recovery code out of
  // this function before CloseWindow1 runs.
  SafeFileWriter file("ProfileData.txt");
  std::FILE* fp = file.fp();
  // These fprintf calls are not checked one by one; Commit checks the stream's error state before
  // anything is renamed.
  std::fprintf(fp, "PROFILE DATA:\n");
  body(fp);
  std::fprintf(fp, "\n%s\n", title.c_str());
  file.Commit();
  CloseWindow1(kChartWindow);
}

}  // namespace

// Transforms the values in place, draws one series at index positions 0 to n - 1, and writes the
// transformed values, sentinels included, to ProfileData.txt.
template <class T>
void DrawProfile(int n, T* values, int transform, int pointSize, float hSize, float vSize, T vMax, T vMin,
                 T hRange, int profileType, char drawPoints, std::string& title) {
  // A negative count is treated as no points.
  n = std::max(n, 0);
  // Here transform 3 is ignored, because logAllowed is false.
  Transform(values, n, transform, false);
  const auto [width, height] = OpenProfileWindow(hSize, vSize);
  const VerticalScale<T> scale = ProfileScale<T>(n, values, nullptr, vMax, vMin);
  // A sentinel hRange means the axis spans indices 0 to n - 1. For n = 1 that span is 0, which
  // ProfileFrame widens to 1.
  const T hRight = hRange == ChartSentinel<T> ? static_cast<T>(n - 1) : hRange;
  ProfileFrame<T>(kChartWindow, T(0), hRight, scale);
  ProfileSeries<T>(kChartWindow, n, values, nullptr, profileType, drawPoints, pointSize);
  FinishProfile(width, height, title, [&](std::FILE* fp) {
    std::fprintf(fp, "Vertical axis coordinates:\n");
    for (int i = 0; i < n; ++i) std::fprintf(fp, "%g\n", static_cast<double>(values[i]));
  });
}

void DrawProfileHScale(int n, double* values, double* hValues, int transform, int pointSize, float hSize,
                       float vSize, double vMax, double vMin, double hMax, double hMin, int profileType,
                       char drawPoints, std::string& title) {
  n = std::max(n, 0);
  // Only this profile applies transform 3, log10(x + 1).
  Transform(values, n, transform, true);
  const auto [width, height] = OpenProfileWindow(hSize, vSize);
  const VerticalScale<double> scale = ProfileScale<double>(n, values, nullptr, vMax, vMin);
  // Unset horizontal limits, given as plus or minus DBL_MAX, are taken from hValues[0] and
  // hValues[n - 1]; with no points both become 0.
  if (hMax == DBL_MAX) hMax = n > 0 ? hValues[n - 1] : 0.0;
  if (hMin == -DBL_MAX) hMin = n > 0 ? hValues[0] : 0.0;
  ProfileFrame<double>(kChartWindow, hMin, hMax, scale);
  ProfileSeries<double>(kChartWindow, n, values, hValues, profileType, drawPoints, pointSize);
  FinishProfile(width, height, title, [&](std::FILE* fp) {
    std::fprintf(fp, "Horizontal axis coordinates:\n");
    for (int i = 0; i < n; ++i) std::fprintf(fp, "%g\n", hValues[i]);
    std::fprintf(fp, "Vertical axis coordinates:\n");
    for (int i = 0; i < n; ++i) std::fprintf(fp, "%g\n", values[i]);
  });
}

template <class T>
void DrawDoubleProfile(int n, T* first, T* second, int transform, int pointSize, float hSize, float vSize, T vMax,
                       T vMin, T hRange, char drawPoints, std::string& title) {
  n = std::max(n, 0);
  Transform(first, n, transform, false);
  Transform(second, n, transform, false);
  const auto [width, height] = OpenProfileWindow(hSize, vSize);
  // Both series share one scale, so they are read against the same axis. Each is drawn as joined
  // lines whatever profile type a caller might want.
  const VerticalScale<T> scale = ProfileScale<T>(n, first, second, vMax, vMin);
  const T hRight = hRange == ChartSentinel<T> ? static_cast<T>(n - 1) : hRange;
  ProfileFrame<T>(kChartWindow, T(0), hRight, scale);
  ProfileSeries<T>(kChartWindow, n, first, nullptr, 1, drawPoints, pointSize);
  ProfileSeries<T>(kChartWindow, n, second, nullptr, 1, drawPoints, pointSize);
  FinishProfile(width, height, title, [&](std::FILE* fp) {
    std::fprintf(fp, "Vertical axis coordinates for both profiles:\n");
    // Each row holds both values at one index, tab-separated.
    for (int i = 0; i < n; ++i)
      std::fprintf(fp, "%g\t%g\n", static_cast<double>(first[i]), static_cast<double>(second[i]));
  });
}

template <class T>
void DrawHistogram(int nClasses, const int* freq, const T* limits, float hSize, float vSize, std::string& title) {
  // A negative class count is treated as no classes; the window is still opened, titled and saved.
  nClasses = std::max(nClasses, 0);
  // The default histogram window is 6.2 by 4.8 inches, wider than a profile's.
  const float width = hSize == 0 ? 6.2f : hSize + 0.7f;
  const float height = hSize == 0 ? 4.8f : vSize + 2.2f;
  OpenChartWindow(kChartWindow, width, height);
  int largest = 0;
  for (int k = 0; k < nClasses; ++k) largest = std::max(largest, freq[k]);
  if (nClasses > 0) {
    // The first class is as wide as the second (the observed value stands in
    // for the second limit when there is one class).
    const T first = T(2) * limits[0] - limits[1];
    // With nClasses 3 and limits 2, 4, 6 followed by the observed value 5, first is 2*2 - 4 = 0
    // and the bars span 0 to 2, 2 to 4 and 4 to 6. limits therefore holds nClasses + 1 entries.
    const T last = limits[nClasses - 1];
    T span = last - first;
    if (!(span > 0) || !std::isfinite(span)) span = 1;
    // The vertical scale is the largest frequency, or 1 when every class is empty, so the window
    // always has height.
    const T top = largest > 0 ? static_cast<T>(largest) : T(1);
    SetWindowCoord(kChartWindow, first - T(0.15) * span, last + T(0.05) * span, -T(0.3) * top, T(1.05) * top);
    PlotLine(kChartWindow, first, T(0), last, T(0));
    T lower = first;
    for (int k = 0; k < nClasses; ++k) {
      PlotRect(kChartWindow, lower, T(0), limits[k], static_cast<T>(freq[k]));
      lower = limits[k];
    }
    // The observed value is drawn as a full-height line, labelled at its top with three
    // significant digits.
    const T observed = limits[nClasses];
    PlotLine(kChartWindow, observed, T(0), observed, top);
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", 3, static_cast<double>(observed));
    PlotText(kChartWindow, observed, top, std::string(text));
  }
  ReplaceRtoN(title);
  ChartTitle(kChartWindow, width, height, title);

  SafeFileWriter file("HistogramData.txt");
  std::FILE* fp = file.fp();
  std::fprintf(fp, "HISTOGRAM DATA:\n");
  std::fprintf(fp, "Class\tFrequency\n");
  // Classes are numbered from 1 in the file; only their frequencies are written.
  for (int k = 0; k < nClasses; ++k) std::fprintf(fp, "%d\t%d\n", k + 1, freq[k]);
  std::fprintf(fp, "\n%s\n", title.c_str());
  file.Commit();
  CloseWindow1(kChartWindow);
}

namespace {
// Both chosen axes must index one of the nAxes score rows; a bad pair throws std::invalid_argument
// before any window is opened.
void CheckAxes(int nAxes, const int* axes) {
  if (!axes || axes[0] < 0 || axes[0] >= nAxes || axes[1] < 0 || axes[1] >= nAxes)
    throw std::invalid_argument("Scattergram: the axes drawn must lie in 0..nAxes-1");
}
// A point beyond the label list gets an empty label; a negative index, cast to size_t, is out of
// range too. The static string keeps the returned reference valid.
const std::string& LabelOf(const std::vector<std::string>& labels, int i) {
  static const std::string empty;
  return static_cast<std::size_t>(i) < labels.size() ? labels[static_cast<std::size_t>(i)] : empty;
}
}  // namespace

template <class T>
void Scattergram(int nSets, int nPoints, T*** scores, int pointSize, float hSize, float vSize, int nAxes,
                 const int* setShown, const int* axes, const std::vector<std::string>& labels,
                 const int* pointShown, const int* pointGroup, std::string& title) {
  CheckAxes(nAxes, axes);
  const T s = ChartSentinel<T>;
  // lo and hi start inverted at the sentinel so the first drawn value sets both; values at or
  // above the sentinel are skipped.
  T lo = s, hi = -s;
  // Only the first two axes are scanned, or one when nAxes is 1, in which case CheckAxes has
  // forced both axes to 0.
  const int nChosen = std::min(2, nAxes);
  for (int j = 0; j < nSets; ++j) {
    if (setShown && setShown[j] == 0) continue;
    for (int a = 0; a < nChosen; ++a)
      for (int i = 0; i < nPoints; ++i) {
        const T v = scores[j][axes[a]][i];
        if (v < s) {
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
  }
  // With no drawn value the range collapses to 0..0, which ShowScatter widens to a span of 1.
  if (lo > hi) lo = hi = 0;
  const float width = hSize == 0 ? 4.325f : hSize + 0.825f;
  const float height = hSize == 0 ? 5.825f : vSize + 2.325f;
  OpenChartWindow(kScatterWindow, width, height);
  // Both axes get the same limits, lo to hi, found over the two chosen axes together.
  const T extent = hi - lo;
  ShowScatter<T>(nSets, nPoints, scores, setShown, axes, lo, hi, lo, hi, extent, extent, pointSize, hSize, vSize,
                 nAxes, labels, pointShown, pointGroup, title);
  // ShowScatter leaves its window open, so it is closed here.
  CloseWindow1(kScatterWindow);
}

template <class T>
void ShowScatter(int nSets, int nPoints, T*** scores, const int* setShown, const int* axes, T xMin, T xMax, T yMin,
                 T yMax, T yExtent, T xExtent, int pointSize, float hSize, float vSize, int nAxes,
                 const std::vector<std::string>& labels, const int* pointShown, const int* pointGroup,
                 std::string& title) {
  CheckAxes(nAxes, axes);
  (void)yExtent;
  (void)xExtent;
  // The window size is recomputed only to place the title.
  const float width = hSize == 0 ? 4.325f : hSize + 0.825f;
  const float height = hSize == 0 ? 5.825f : vSize + 2.325f;
  if (pointSize == 0) pointSize = 3;
  T xSpan = xMax - xMin, ySpan = yMax - yMin;
  if (!(xSpan > 0) || !std::isfinite(xSpan)) xSpan = 1;
  if (!(ySpan > 0) || !std::isfinite(ySpan)) ySpan = 1;
  SetWindowCoord(kScatterWindow, xMin - T(0.1) * xSpan, xMax + T(0.1) * xSpan, yMin - T(0.3) * ySpan,
                 yMax + T(0.1) * ySpan);
  // A point is drawn only when both coordinates, compared as doubles, are below FLT_MAX. This
  // holds for double scores too, so a double score of FLT_MAX or more is left out of both the plot
  // and the file.
  auto drawn = [&](int j, int i) {
    return static_cast<double>(scores[j][axes[0]][i]) < FLT_MAX &&
           static_cast<double>(scores[j][axes[1]][i]) < FLT_MAX;
  };
  for (int j = 0; j < nSets; ++j) {
    if (setShown && setShown[j] == 0) continue;
    // lastOfGroup starts empty for each set, so group lines never join points of different sets.
    std::map<int, int> lastOfGroup;
    for (int i = 0; i < nPoints; ++i) {
      if ((pointShown && pointShown[i] != 1) || !drawn(j, i)) continue;
      const T x = scores[j][axes[0]][i], y = scores[j][axes[1]][i];
      PlotPoint(kScatterWindow, x, y, pointSize);
      PlotText(kScatterWindow, x, y, LabelOf(labels, i));
      // Each drawn point of a nonzero group is joined to the previous drawn point of the same
      // group, in index order; group 0 is never joined.
      if (pointGroup && pointGroup[i] != 0) {
        auto [it, fresh] = lastOfGroup.try_emplace(pointGroup[i], i);
        if (!fresh) {
          PlotLine(kScatterWindow, scores[j][axes[0]][it->second], scores[j][axes[1]][it->second], x, y);
          it->second = i;
        }
      }
    }
  }
  ReplaceRtoN(title);
  ChartTitle(kScatterWindow, width, height, title);

  SafeFileWriter file("ScatterData.txt");
  std::FILE* fp = file.fp();
  std::fprintf(fp, "Labels\tAxis%d\tAxis%d\n", axes[0] + 1, axes[1] + 1);
  // The file is ordered by point and then by set, one line per drawn point in each shown set. The
  // header numbers the axes from 1.
  for (int i = 0; i < nPoints; ++i) {
    if (pointShown && pointShown[i] != 1) continue;
    for (int j = 0; j < nSets; ++j) {
      if (setShown && setShown[j] == 0) continue;
      if (!drawn(j, i)) continue;
      std::fprintf(fp, "%s\t%g\t%g\n", LabelOf(labels, i).c_str(), static_cast<double>(scores[j][axes[0]][i]),
                   static_cast<double>(scores[j][axes[1]][i]));
    }
  }
  std::fprintf(fp, "\n%s\n", title.c_str());
  file.Commit();
}

// Explicit instantiations for float and double, the only element types these templates are
// compiled for.
#define VELDRA_CHART_TWINS(T)                                                                                  \
  template void DrawProfile<T>(int, T*, int, int, float, float, T, T, T, int, char, std::string&);             \
  template void DrawDoubleProfile<T>(int, T*, T*, int, int, float, float, T, T, T, char, std::string&);        \
  template void DrawHistogram<T>(int, const int*, const T*, float, float, std::string&);                       \
  template void Scattergram<T>(int, int, T***, int, float, float, int, const int*, const int*,                 \
                               const std::vector<std::string>&, const int*, const int*, std::string&);         \
  template void ShowScatter<T>(int, int, T***, const int*, const int*, T, T, T, T, T, T, int, float, float, int, \
                               const std::vector<std::string>&, const int*, const int*, std::string&);
VELDRA_CHART_TWINS(float)
VELDRA_CHART_TWINS(double)
#undef VELDRA_CHART_TWINS
