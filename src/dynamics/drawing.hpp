// The drawing layer under the charts and dendrograms. There is no window
// system: the default layer draws nothing, and its only memory is the window
// coordinates that SetWindowCoord records in gWindowCoordV (read by nothing
// but tests). The chart and dendrogram routines still lay out their pictures
// and speak to the layer through the free functions below, which forward to
// the layer in use: the default one, or one that a ScopedDrawingLayer
// installs (tests install a recorder of the calls).
//
// Window numbers: 1 for profiles and histograms, 2 for scattergrams and
// dendrograms. Sizes and positions of windows are in inches; coordinates of
// points are in the window's own units. The float and double forms of a
// primitive are one template that passes doubles on.
#pragma once

#include <string>
#include <utility>

#include "dynamics/screen_size.hpp"

// The rectangle taken by WindowInit1; its fields are not used.
struct Rect {
  short top = 0, left = 0, bottom = 0, right = 0;
};

// Left, bottom, right and top of a window's coordinate system.
struct WindowCoord {
  double left = 0, bottom = 0, right = 0, top = 0;
};

constexpr int kWindowCount = 10;
// Filled by the default SetWindowCoord for windows 0..9 (other numbers are
// ignored).
extern WindowCoord gWindowCoordV[kWindowCount];

// The calls a drawing layer answers. Every default draws nothing and returns
// the constant of a layer without a screen.
class DrawingLayer {
 public:
  virtual ~DrawingLayer() = default;
  virtual void OpenWindow(int, float, float, float, float) {}
  virtual int WindowInit1(int, const Rect&) { return 1; }
  virtual void CloseWindow1(int) {}
  virtual void SetCurrentWindow(int) {}
  virtual void SetWindowCoord(int win, double left, double right, double bottom, double top);
  virtual void MoveToPoint(int, double, double) {}
  virtual std::pair<double, double> PointToPixel(int, double, double) { return {0.0, 0.0}; }
  virtual std::pair<double, double> PixelToPoint(int, int, int) { return {0.0, 0.0}; }
  virtual void PlotPoint(int, double, double, int) {}
  virtual void PlotRect(int, double, double, double, double) {}
  virtual void PlotLine(int, double, double, double, double) {}
  virtual void PlotLineTo(int, double, double) {}
  virtual void PlotText(int, double, double, const std::string&) {}
  virtual void PlotTextPol(double, double, const std::string&) {}
  virtual void PlotTextBound(int, double, double, double, double, const std::string&) {}
  virtual void HandleEvent() {}
  virtual void HandleSomeEvents() {}
  virtual double StringLength(int, const std::string&) { return 0.0; }
  virtual int GetFontHeight() { return 0; }
  virtual int CheckOverlap(int, double, double, const std::string&) { return 0; }
  virtual int ToolBoxInit() { return 1; }
  virtual int HandleMouseDown() { return 1; }
};

// The layer in use.
DrawingLayer& CurrentDrawingLayer();

// Puts a layer in use for its own lifetime, then restores the previous one.
class ScopedDrawingLayer {
 public:
  explicit ScopedDrawingLayer(DrawingLayer& layer);
  ~ScopedDrawingLayer();
  ScopedDrawingLayer(const ScopedDrawingLayer&) = delete;
  ScopedDrawingLayer& operator=(const ScopedDrawingLayer&) = delete;

 private:
  DrawingLayer* previous_;
};

inline void OpenWindow(int win, float left, float top, float width, float height) {
  CurrentDrawingLayer().OpenWindow(win, left, top, width, height);
}
inline int WindowInit1(int win, const Rect& r) { return CurrentDrawingLayer().WindowInit1(win, r); }
inline void CloseWindow1(int win) { CurrentDrawingLayer().CloseWindow1(win); }
inline void SetCurrentWindow(int win) { CurrentDrawingLayer().SetCurrentWindow(win); }
template <class T>
void SetWindowCoord(int win, T left, T right, T bottom, T top) {
  CurrentDrawingLayer().SetWindowCoord(win, left, right, bottom, top);
}
template <class T>
void MoveToPoint(int win, T x, T y) {
  CurrentDrawingLayer().MoveToPoint(win, x, y);
}
// The pixel position (h, v) of a point.
template <class T>
std::pair<double, double> PointToPixel(int win, T x, T y) {
  return CurrentDrawingLayer().PointToPixel(win, x, y);
}
// The point (x, y) at a pixel.
inline std::pair<double, double> PixelToPoint(int win, int h, int v) {
  return CurrentDrawingLayer().PixelToPoint(win, h, v);
}
template <class T>
void PlotPoint(int win, T x, T y, int size) {
  CurrentDrawingLayer().PlotPoint(win, x, y, size);
}
template <class T>
void PlotRect(int win, T x1, T y1, T x2, T y2) {
  CurrentDrawingLayer().PlotRect(win, x1, y1, x2, y2);
}
template <class T>
void PlotLine(int win, T x1, T y1, T x2, T y2) {
  CurrentDrawingLayer().PlotLine(win, x1, y1, x2, y2);
}
template <class T>
void PlotLineTo(int win, T x, T y) {
  CurrentDrawingLayer().PlotLineTo(win, x, y);
}
template <class T>
void PlotText(int win, T x, T y, const std::string& text) {
  CurrentDrawingLayer().PlotText(win, x, y, text);
}
template <class T>
void PlotTextPol(T x, T y, const std::string& text) {
  CurrentDrawingLayer().PlotTextPol(x, y, text);
}
template <class T>
void PlotTextBound(int win, T x1, T y1, T x2, T y2, const std::string& text) {
  CurrentDrawingLayer().PlotTextBound(win, x1, y1, x2, y2, text);
}
inline void HandleEvent() { CurrentDrawingLayer().HandleEvent(); }
inline void HandleSomeEvents() { CurrentDrawingLayer().HandleSomeEvents(); }
// The width of a text in window units.
inline double StringLength(int win, const std::string& text) { return CurrentDrawingLayer().StringLength(win, text); }
// The font height in pixels.
inline int GetFontHeight() { return CurrentDrawingLayer().GetFontHeight(); }
// Nonzero when the text at (x, y) would overlap what is drawn.
template <class T>
int CheckOverlap(int win, T x, T y, const std::string& text) {
  return CurrentDrawingLayer().CheckOverlap(win, x, y, text);
}
inline int ToolBoxInit() { return CurrentDrawingLayer().ToolBoxInit(); }
inline int HandleMouseDown() { return CurrentDrawingLayer().HandleMouseDown(); }
