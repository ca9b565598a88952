#include "shell/window_layout.h"

#include <vector>

#include "platform/document.h"

void ApplyWindowLayout(const LayoutFrames& frames) {
  PlaceInLayout(frames.traceGraph, LayoutSlot::TraceGraph);
  PlaceInLayout(frames.eventTable, LayoutSlot::EventTable);
  PlaceInLayout(frames.parameters, LayoutSlot::Parameters);
  PlaceInLayout(frames.markerInfo, LayoutSlot::MarkerInfo);
  PlaceInLayout(frames.totalFiber, LayoutSlot::TotalFiber);
}

void RerunInitialUpdates(plat::Document& doc) {
  // A copy: an initial update must not invalidate the walk.
  const std::vector<plat::View*> views = doc.views();
  for (plat::View* v : views)
    if (v) v->OnInitialUpdate();
}
