// A drawing layer that records the calls of the chart and dendrogram routines.
#pragma once

#include <string>
#include <vector>

#include "dynamics/drawing.hpp"

namespace dynamics_test {

// One recorded drawing call: the routine's name, its numeric arguments with the window number
// first, and the string of a text call.
struct Call {
  std::string name;
  std::vector<double> args;
  std::string text;
};

// Appends every intercepted drawing call to calls in the order it was made, so tests can check
// both content and sequence.
class RecordingLayer : public DrawingLayer {
 public:
  std::vector<Call> calls;
  void OpenWindow(int win, float l, float t, float w, float h) override {
    // Float arguments widen to double unchanged, so tests compare against values such as 5.1f
    // rather than 5.1.
    calls.push_back({"OpenWindow", {double(win), l, t, w, h}, ""});
  }
  void CloseWindow1(int win) override { calls.push_back({"CloseWindow1", {double(win)}, ""}); }
  void SetWindowCoord(int win, double l, double r, double b, double t) override {
    // This override also passes the call on to the base implementation, while the other overrides
    // only record.
    DrawingLayer::SetWindowCoord(win, l, r, b, t);
    calls.push_back({"SetWindowCoord", {double(win), l, r, b, t}, ""});
  }
  void PlotLine(int win, double x1, double y1, double x2, double y2) override {
    calls.push_back({"PlotLine", {double(win), x1, y1, x2, y2}, ""});
  }
  void PlotText(int win, double x, double y, const std::string& s) override {
    calls.push_back({"PlotText", {double(win), x, y}, s});
  }
  void PlotTextBound(int win, double x1, double y1, double x2, double y2, const std::string& s) override {
    calls.push_back({"PlotTextBound", {double(win), x1, y1, x2, y2}, s});
  }
  // Returns copies of the matching calls in call order, or an empty vector when there are none.
  std::vector<Call> Named(const std::string& name) const {
    std::vector<Call> out;
    for (const auto& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }
};

}  // namespace dynamics_test
