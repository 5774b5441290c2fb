/*
 * Draws an agglomerative-clustering dendrogram through the current drawing layer, in window 2.
 * Layout checks the records and opens a window sized from hSize and vSize. Each object gets a
 * vertical position from its place in the last record's member list. The fusions may be sorted by
 * level. Distances, or similarities flipped so the greatest sits at the left, go onto the x axis
 * with ticks and object labels. The fusions are then replayed, each joining its first two active
 * members and moving the merged group to their mean height. Dendrogram and Dendrogram_45 differ
 * only in style45.
 */
#include "dynamics/dendrogram.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "base/rounding.hpp"
#include "dynamics/drawing.hpp"

namespace {

constexpr int kTreeWindow = 2;
constexpr int kLabelTries = 12;
constexpr int kMaxTreeTicks = 1000;

std::string TickText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%-g", static_cast<double>(value));
  return text;
}

void Layout(int n, const clusterReport* records, int method, const std::vector<std::string>& givenLabels,
            float hSize, float vSize, bool isDistance, const std::string& title, bool style45) {
  if (n < 2) return;
  // Given labels must cover all n objects; the check comes before any window is opened.
  if (!givenLabels.empty() && givenLabels.size() < static_cast<std::size_t>(n))
    throw std::invalid_argument("Dendrogram: " + std::to_string(givenLabels.size()) + " labels for " +
                                std::to_string(n) + " objects");
  const int nSteps = n - 1;
  for (int s = 0; s < nSteps; ++s) CheckFusionRecord(n, records[s]);

  // 1. Labels.
  std::vector<std::string> labels(givenLabels.begin(), givenLabels.end());
  if (labels.empty())
    for (int k = 1; k <= n; ++k) labels.push_back(std::to_string(k));

  // 2. Window.
  ToolBoxInit();
  float W, H;
  // A nonzero hSize adds margins of 2.1 inches across and 2.2 down to the plotting area.
  if (hSize == 0) {
    W = 5.0f;
    H = 5.1f;
  } else {
    W = hSize + 2.1f;
    H = vSize + 2.2f;
  }
  // The window sits 1 inch in from the screen edge unless that would push it off, in which case it
  // sits at 0 across or 0.5 down.
  const float left = W + 1.0f > ScreenWidth() ? 0.0f : 1.0f;
  const float top = H + 1.5f > ScreenHeight() ? 0.5f : 1.0f;
  OpenWindow(kTreeWindow, left, top, W, H);
  SetCurrentWindow(kTreeWindow);

  // 3. Working copies; heights from the last record (1..n, 0 = ended).
  std::vector<float> level(nSteps);
  std::vector<int> order(nSteps);
  for (int s = 0; s < nSteps; ++s) {
    level[s] = static_cast<float>(records[s].level);
    order[s] = s;
  }
  std::vector<float> height(static_cast<std::size_t>(n) + 1, 0.0f);
  const clusterReport& last = records[nSteps - 1];
  // Height is the 1-based place in the last record's member list. A repeated member keeps its
  // first place, and an object absent from the list stays at 0 and is never drawn.
  for (int k = 0; k < last.nMembers; ++k)
    if (height[last.members[k]] == 0) height[last.members[k]] = static_cast<float>(k + 1);

  // 4. Sum-of-squares fusions by rising level (exchange sort).
  if ((method == 3 || method == 6) && n >= 3)
    for (int a = 0; a < nSteps - 1; ++a)
      for (int b = a + 1; b < nSteps; ++b)
        if (level[a] > level[b]) {
          std::swap(level[a], level[b]);
          std::swap(order[a], order[b]);
        }

  // 5. Scale.
  float M = 0;
  for (float x : level) M = std::max(M, x);
  // Similarities are flipped so the largest lands at 0. Example: levels 0.9, 0.6, 0.2 become 0,
  // 0.3, 0.7 with M = 0.9, and tick labels undo this with M - x.
  if (!isDistance)
    for (float& x : level) x = M - x;
  float Mp = 0;
  for (float x : level) Mp = std::max(Mp, x);
  const float T = std::max(Mp, RoundDigit(Mp, 1));
  float B = 0;
  if (!isDistance) B = *std::min_element(level.begin(), level.end());

  // 6. Coordinates.
  const float ux = (T - B) / (W - 1.5f);
  const float uy = static_cast<float>(n - 1) / (H - 2.2f);
  const float windowLeft = B - 1.8f * ux;
  SetWindowCoord(kTreeWindow, windowLeft, T + 0.3f * ux, 1.0f - 1.9f * uy, static_cast<float>(n) + 0.3f * uy);

  // 7. Axis and ticks.
  const int fontHeight = GetFontHeight();
  const auto [h1, v1] = PointToPixel(kTreeWindow, B, 1.0f);
  // The axis runs 6 pixels off object 1's line, in v.
  const double axis = PixelToPoint(kTreeWindow, static_cast<int>(h1), static_cast<int>(v1) + 6).second;
  PlotLine(kTreeWindow, static_cast<double>(B), axis, static_cast<double>(T), axis);
  const float step = RoundDigit(RoundDigit(Mp, 1) * 0.25f, 1);
  if (T >= B) {
    // A zero or non-finite step draws one tick, at B. Otherwise kMaxTreeTicks caps the loop, and
    // text goes on every other tick and on T.
    const bool stepUsable = step > 0 && std::isfinite(step);
    for (int i = 0; i < kMaxTreeTicks; ++i) {
      const float x = B + static_cast<float>(i) * (stepUsable ? step : 0.0f);
      if (x > T || (!stepUsable && i > 0)) break;
      const auto [hx, vx] = PointToPixel(kTreeWindow, static_cast<double>(x), axis);
      const double tickEnd = PixelToPoint(kTreeWindow, static_cast<int>(hx), static_cast<int>(vx) + 3).second;
      PlotLine(kTreeWindow, static_cast<double>(x), axis, static_cast<double>(x), tickEnd);
      if (i % 2 == 0 || x == T) {
        const std::string text = TickText(isDistance ? x : M - x);
        const double textY =
            PixelToPoint(kTreeWindow, static_cast<int>(hx), static_cast<int>(vx) + 3 + fontHeight).second;
        PlotText(kTreeWindow, static_cast<double>(x) - StringLength(kTreeWindow, text) / 2, textY, text);
      }
    }
  }

  // 8. Label geometry.
  const auto [hB, vB] = PointToPixel(kTreeWindow, B, 1.0f);
  // Labels end 4 pixels left of B and drop a third of the font height to centre them on their
  // lines.
  const double labelRight = PixelToPoint(kTreeWindow, static_cast<int>(hB) - 4, static_cast<int>(vB)).first;
  const auto [h0, v0] = PointToPixel(kTreeWindow, B, 0.0f);
  const double labelDrop = std::abs(
      PixelToPoint(kTreeWindow, static_cast<int>(h0), static_cast<int>(v0) + fontHeight / 3).second -
      PixelToPoint(kTreeWindow, static_cast<int>(h0), static_cast<int>(v0)).second);
  double widest = 0;
  for (const auto& l : labels) widest = std::max(widest, StringLength(kTreeWindow, l));

  // 9. Fusions.
  float previous = B;
  for (int s = 0; s < nSteps; ++s) {
    const clusterReport& rec = records[order[s]];
    if (s == 0) {
      for (int obj = 1; obj <= n; ++obj) {
        if (height[obj] == 0) continue;
        if (!style45) PlotLine(kTreeWindow, B, height[obj], level[0], height[obj]);
        const std::string& text = labels[obj - 1];
        const double y = height[obj] - labelDrop;
        double x = labelRight - StringLength(kTreeWindow, text);
        double best = x;
        int leastOverlap = -1;
        bool placed = false;
        // Up to kLabelTries positions are tried, each one widest-label width further left, and the
        // least-overlapping is remembered. When the next move would pass the window's left edge,
        // that best spot is used. A label that overlaps on every try without reaching the edge is
        // not drawn.
        for (int t = 0; t < kLabelTries; ++t) {
          const int overlap = CheckOverlap(kTreeWindow, x, y, text);
          if (overlap == 0) {
            placed = true;
            break;
          }
          if (leastOverlap < 0 || overlap < leastOverlap) {
            leastOverlap = overlap;
            best = x;
          }
          if (x - widest < windowLeft) {
            x = best;
            placed = true;
            break;
          }
          x -= widest;
        }
        if (placed) PlotText(kTreeWindow, x, y, text);
      }
    } else {
      // Each later step extends every active object or group line from the previous level to this
      // one.
      for (int obj = 1; obj <= n; ++obj)
        if (height[obj] != 0) PlotLine(kTreeWindow, previous, height[obj], level[s], height[obj]);
    }
    // The record's first two members still active stand for the two groups joined.
    int first = 0, second = 0;
    for (int k = 0; k < rec.nMembers; ++k) {
      const int m = rec.members[k];
      if (height[m] == 0) continue;
      if (!first) first = m;
      else {
        second = m;
        break;
      }
    }
    if (first && second) {
      PlotLine(kTreeWindow, level[s], height[first], level[s], height[second]);
      // The merged group sits midway between the two: heights 2 and 5 give 3.5. The second goes
      // inactive (0), so later steps neither draw it nor pick it.
      height[first] = (height[first] + height[second]) / 2;
      height[second] = 0;
      if (style45) PlotLine(kTreeWindow, previous, height[first], level[s], height[first]);
    }
    previous = level[s];
  }

  // 10. Title.
  PlotTextBound(kTreeWindow, 0.1, static_cast<double>(H) - 1.5, static_cast<double>(W), static_cast<double>(H),
                title);
  CloseWindow1(kTreeWindow);
}

}  // namespace

void Dendrogram(int n, const clusterReport* records, int method, const std::vector<std::string>& labels,
                float hSize, float vSize, bool isDistance, const std::string& title) {
  Layout(n, records, method, labels, hSize, vSize, isDistance, title, false);
}

void Dendrogram_45(int n, const clusterReport* records, int method, const std::vector<std::string>& labels,
                   float hSize, float vSize, bool isDistance, const std::string& title) {
  Layout(n, records, method, labels, hSize, vSize, isDistance, title, true);
}
