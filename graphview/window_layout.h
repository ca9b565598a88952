#pragma once
// The fixed window layout: the trace graph at the top left, the event table
// below it, and a right-hand column of the parameters, the marker
// information and the total fibre information. The layout is no user
// setting; every placement recomputes a window's rectangle from the main
// frame's current client size.
//
// The rectangle maths and the placement of one frame are inline here, the
// lowest folder that places these windows: the trace graph view places its
// own frame with the same steps as the shell's frames.

#include <QRect>
#include <QSize>

#include "platform/frames.h"

enum class LayoutSlot { TraceGraph, EventTable, Parameters, MarkerInfo, TotalFiber };

// The right and bottom margins left free of child windows.
inline constexpr int kLayoutRightMargin = 3;
inline constexpr int kLayoutBottomMargin = 45;

// The rectangle of a window, in MDI client coordinates, for a main frame
// whose client area (menu bar excluded) has the given size. Each quotient
// is truncated on its own, toward zero.
inline QRect LayoutRect(LayoutSlot slot, QSize client) {
  const int w = client.width() - kLayoutRightMargin;
  const int h = client.height() - kLayoutBottomMargin;
  const int left = w * 3 / 4, colW = w / 4;
  const int third = h / 3, twoThirds = h * 2 / 3;
  switch (slot) {
    case LayoutSlot::TraceGraph: return QRect(0, 0, left, twoThirds);
    case LayoutSlot::EventTable: return QRect(0, twoThirds, left, third);
    case LayoutSlot::Parameters: return QRect(left, 0, colW, third + 30);
    case LayoutSlot::MarkerInfo: return QRect(left, third + 30, colW, third - 30);
    case LayoutSlot::TotalFiber: return QRect(left, twoThirds, colW, third);
  }
  return {};
}

// Restores the frame from minimised or maximised, then moves it to its slot
// computed from its main frame's client size. False when the frame is null
// or belongs to no main frame.
inline bool PlaceInLayout(plat::ChildFrame* frame, LayoutSlot slot) {
  if (!frame) return false;
  plat::MainFrame* main = frame->GetMainFrame();
  if (!main) return false;
  frame->PlaceFrame(LayoutRect(slot, main->ClientRect().size()));
  return true;
}
