// Charts of a series (profiles), of a frequency distribution (histograms) and
// of ordination scores (scattergrams). Each routine lays its chart out on the
// drawing layer (drawing.hpp, which draws nothing) and writes the chart's data
// to a file of fixed name in the current folder, replaced at every call:
// "ProfileData.txt", "HistogramData.txt" or "ScatterData.txt".
//
// - The largest value of the element type (ChartSentinel<T>, DBL_MAX or
//   FLT_MAX) marks a point that is not drawn; such points are still written to
//   the profile file. As a scale limit it means "from the data" (a minimum of
//   minus the sentinel likewise).
// - transform: 1 x -> x * x, 2 x -> 1 - x * x, 3 (DrawProfileHScale only)
//   x -> log10(x + 1); others leave the values alone. It changes the caller's
//   values in place; a sentinel stays the sentinel (a gap stays a gap).
// - Titles hold lines separated by carriage returns; ReplaceRtoN turns them
//   into line feeds in the caller's string before the title is written.
// - Data files replace their old files only when complete
//   (base/safe_writer.hpp): one that cannot be written ends with fopenck's
//   message and recovery code 4, a failed write with code 3, the old file
//   whole.
// - Arrays are 0-based; scores are scores[set][axis][point].
#pragma once

#include <limits>
#include <string>
#include <vector>

template <class T>
inline constexpr T ChartSentinel = std::numeric_limits<T>::max();

// Every carriage return of text becomes a line feed.
void ReplaceRtoN(std::string& text);

// profileType 1: a line through the values (drawPoints 'y': and a point of
// pointSize pixels, 0 meaning 3, at each); 2: vertical bars. Points stand at
// 0..n-1; the axis runs to hRange (the sentinel: n - 1).
template <class T>
void DrawProfile(int n, T* values, int transform, int pointSize, float hSize, float vSize, T vMax, T vMin,
                 T hRange, int profileType, char drawPoints, std::string& title);

// The points stand at hValues; a sentinel hMax is the last horizontal value,
// a sentinel hMin the first.
void DrawProfileHScale(int n, double* values, double* hValues, int transform, int pointSize, float hSize,
                       float vSize, double vMax, double vMin, double hMax, double hMin, int profileType,
                       char drawPoints, std::string& title);

// Two series as lines, written side by side.
template <class T>
void DrawDoubleProfile(int n, T* first, T* second, int transform, int pointSize, float hSize, float vSize, T vMax,
                       T vMin, T hRange, char drawPoints, std::string& title);

// freq[nClasses]; limits[nClasses + 1]: the upper limit of each class, then
// the observed value, marked by a vertical line.
template <class T>
void DrawHistogram(int nClasses, const int* freq, const T* limits, float hSize, float vSize, std::string& title);

// The scores of the shown sets (setShown null: all; else those not 0) on the
// two axes axes[0], axes[1] (0-based, each in 0..nAxes-1, else
// std::invalid_argument) in one common range, through ShowScatter.
// pointShown (null: all; else those equal to 1) and pointGroup (null: none;
// shown points of equal group not 0 are joined) may be null; a point without
// a label in labels is labelled "".
template <class T>
void Scattergram(int nSets, int nPoints, T*** scores, int pointSize, float hSize, float vSize, int nAxes,
                 const int* setShown, const int* axes, const std::vector<std::string>& labels,
                 const int* pointShown, const int* pointGroup, std::string& title);

// Places the points in the given range and writes "ScatterData.txt": a point
// of a set is written when both its scores are below FLT_MAX (in double data
// too).
template <class T>
void ShowScatter(int nSets, int nPoints, T*** scores, const int* setShown, const int* axes, T xMin, T xMax, T yMin,
                 T yMax, T yExtent, T xExtent, int pointSize, float hSize, float vSize, int nAxes,
                 const std::vector<std::string>& labels, const int* pointShown, const int* pointGroup,
                 std::string& title);
