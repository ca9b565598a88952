/*
 * Places each of the five frames in its own layout slot, one PlaceInLayout call per frame in a
 * fixed order.
 */
#include "shell/window_layout.h"

void ApplyWindowLayout(const LayoutFrames& frames) {
  PlaceInLayout(frames.traceGraph, LayoutSlot::TraceGraph);
  PlaceInLayout(frames.eventTable, LayoutSlot::EventTable);
  PlaceInLayout(frames.parameters, LayoutSlot::Parameters);
  PlaceInLayout(frames.markerInfo, LayoutSlot::MarkerInfo);
  PlaceInLayout(frames.totalFiber, LayoutSlot::TotalFiber);
}
