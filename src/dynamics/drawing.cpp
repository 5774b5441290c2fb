/*
 * Keeps the default layer's window rectangles for windows 0..9 and the pointer to the layer in
 * use, which ScopedDrawingLayer swaps and restores, so scopes end in reverse order.
 */
#include "dynamics/drawing.hpp"

WindowCoord gWindowCoordV[kWindowCount];

void DrawingLayer::SetWindowCoord(int win, double left, double right, double bottom, double top) {
  if (win < 0 || win >= kWindowCount) return;
  gWindowCoordV[win] = WindowCoord{left, bottom, right, top};
}

namespace {
DrawingLayer gDefaultLayer;
DrawingLayer* gCurrentLayer = &gDefaultLayer;
}  // namespace

DrawingLayer& CurrentDrawingLayer() { return *gCurrentLayer; }

ScopedDrawingLayer::ScopedDrawingLayer(DrawingLayer& layer) : previous_(gCurrentLayer) { gCurrentLayer = &layer; }
ScopedDrawingLayer::~ScopedDrawingLayer() { gCurrentLayer = previous_; }
