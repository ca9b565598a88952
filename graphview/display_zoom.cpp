// Zoom and scroll of the trace graph: View Full Trace, the four single-axis
// zoom steps, one rubber-band step back out, scrolling by the bars and the
// keys, resizing, and the first placement of the trace window. Zooming is
// a change of the graph size; the scroll bars follow it, and a bar that
// comes or goes changes the client size, which the sizes then follow too.

#include <algorithm>
#include <cmath>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "platform/command.h"
#include "platform/numeric.h"
#include "graphview/window_layout.h"

namespace {

// Scroll steps of the bars and the keys, at most.
constexpr int kMaxLineStep = 40;
constexpr int kMaxPageStep = 400;
// Zooming out vertically this close to the coarsest step fills the window.
constexpr float kCoarsestDbStep = 5.0f;
constexpr float kCoarsestDbSlack = 0.25f;

bool SameSize(plat::Size a, plat::Size b) { return a.cx == b.cx && a.cy == b.cy; }

// b * num / den, truncated; b when there is nothing to scale by.
int Rescale(int b, int num, int den) {
  if (den <= 0) return b;
  return plat::TruncToInt32(static_cast<double>(num) * b / den);
}

}  // namespace

template <class F>
void COtdrDisplayView::SettleGraphSize(F desired) {
  // Each pass may show or hide a bar, which resizes the client (and runs
  // OnSize); three passes always settle.
  for (int pass = 0; pass < 3; ++pass) {
    const plat::Rect before = GetClientRect();
    const plat::Size want = desired(before);
    m_sizeGraph = want;
    SetScrollSizes(plat::MM_TEXT, m_sizeGraph);
    const plat::Rect after = GetClientRect();
    if (SameSize(m_sizeGraph, want) && after.Width() == before.Width() && after.Height() == before.Height()) break;
  }
}

void COtdrDisplayView::CentreActiveMarker(bool horizontal, bool vertical) {
  const COtdrDoc* doc = GetDocument();
  if (!doc) return;
  const plat::Rect rc = GetClientRect();
  const int marker = doc->m_nActiveMarker == 1 ? doc->m_nMarkerB : doc->m_nMarkerA;
  plat::Point pos = GetScrollPosition();
  if (horizontal && doc->m_nPoints > 0) {
    pos.x = plat::TruncToInt32(marker * (static_cast<double>(m_sizeGraph.cx) / doc->m_nPoints) - rc.Width() / 2);
  }
  if (vertical && m_sizeGraph.cy > 0) {
    const double k = m_sizeGraph.cy / 60.0;
    const double level = m_dLevel[std::clamp(marker, 0, kMaxLevels - 1)];
    pos.y = plat::TruncToInt32(k * m_dTraceOffset + m_sizeGraph.cy - plat::TruncToInt32((m_dLevelMax - level) * k) -
                               rc.Height() / 2);
  }
  ScrollToPosition(pos);
}

// ---- View Full Trace and the steps ----

void COtdrDisplayView::OnViewFullTrace() {
  m_zoomHistory.clear();
  m_bZoomedIn = m_bZoomed = m_bZoomedH = m_bZoomedV = m_bZoomInLimit = 0;
  m_bRedrawGraph = 1;
  // The first pass takes the bars away, the next takes the client they
  // leave.
  SettleGraphSize([](plat::Rect rc) { return plat::Size{rc.Width(), rc.Height()}; });
  m_nZoomState = 3;
  m_dPixPerSample = 1.0;
  m_dPixPerDb = 1.0;
  UpdateScrollSizes();
  m_nZoomDepth = 0;
  m_ptPress = {0, 0};
  m_ptLast = {0, 0};
  Invalidate(true);
}

void COtdrDisplayView::OnZoomInHorizontally() {
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  m_bRedrawGraph = 1;
  m_nZoomState |= kZoomOutH;
  const bool firstHorizontal = !m_bZoomedH;
  const plat::Rect rc = GetClientRect();
  const plat::Size old = m_sizeGraph;
  int atLimit = 0;
  const float step = ZoomInHorizontalStep(old.cx, rc.Width(), static_cast<float>(doc->m_dRange), &atLimit);
  const int width = plat::TruncToInt32(rc.Width() * (doc->m_dRange / 10.0) / step + 0.5);
  // The height follows the client when the bar comes.
  const bool wasNotWider = old.cx <= rc.Width();
  SettleGraphSize([&](plat::Rect now) {
    plat::Size s{width, old.cy};
    if (wasNotWider && now.Height() != rc.Height()) s.cy = Rescale(old.cy, now.Height(), rc.Height());
    return s;
  });
  CentreActiveMarker(true, firstHorizontal && CanZoom(kZoomOutV));
  m_bZoomed = m_bZoomedIn = m_bZoomedH = 1;
  Invalidate(true);
}

void COtdrDisplayView::OnZoomOutHorizontally() {
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  m_bRedrawGraph = 1;
  m_nZoomState |= kZoomInH;
  const plat::Rect rc = GetClientRect();
  const plat::Size old = m_sizeGraph;
  const float step = ZoomOutHorizontalStep(old.cx, rc.Width(), static_cast<float>(doc->m_dRange));
  // The step at which the whole trace fits gives the client width, whatever
  // the float rounding of the step makes of the quotient.
  const bool whole = step == static_cast<float>(static_cast<float>(doc->m_dRange) / 10.0);
  const int width =
      step > 0.0f && !whole ? plat::TruncToInt32(rc.Width() * (doc->m_dRange / 10.0) / step) : rc.Width();
  bool rescaled = false;
  SettleGraphSize([&](plat::Rect now) {
    plat::Size s{width, old.cy};
    if (now.Height() != rc.Height()) {
      s.cy = old.cy == rc.Height() ? now.Height() : Rescale(old.cy, now.Height(), rc.Height());
      rescaled = true;
    }
    return s;
  });
  CentreActiveMarker(CanZoom(kZoomOutH), rescaled);
  Invalidate(true);
}

void COtdrDisplayView::OnZoomInVertically() {
  if (!GetDocument()) return;
  m_bRedrawGraph = 1;
  m_nZoomState |= kZoomOutV;
  const plat::Rect rc = GetClientRect();
  const plat::Size old = m_sizeGraph;
  const float step = ZoomInVerticalStep(old.cy, rc.Height());
  const int height = plat::TruncToInt32(rc.Height() * (6.0 / step));
  const bool wasNotTaller = old.cy <= rc.Height();
  bool rescaled = false;
  SettleGraphSize([&](plat::Rect now) {
    plat::Size s{old.cx, height};
    if (wasNotTaller && now.Width() != rc.Width()) {
      s.cx = Rescale(old.cx, now.Width(), rc.Width());
      rescaled = true;
    }
    return s;
  });
  CentreActiveMarker(rescaled, true);
  m_bZoomedV = 1;
  Invalidate(true);
}

void COtdrDisplayView::OnZoomOutVertically() {
  if (!GetDocument()) return;
  m_bRedrawGraph = 1;
  m_nZoomState |= kZoomInV;
  const plat::Rect rc = GetClientRect();
  const plat::Size old = m_sizeGraph;
  const float step = ZoomOutVerticalStep(old.cy, rc.Height());
  const bool fills = std::fabs(step - kCoarsestDbStep) < kCoarsestDbSlack;
  SettleGraphSize([&](plat::Rect now) {
    plat::Size s{old.cx, fills ? now.Height() : plat::TruncToInt32(rc.Height() * (6.0 / step))};
    if (now.Width() != rc.Width()) s.cx = old.cx > rc.Width() ? Rescale(old.cx, now.Width(), rc.Width()) : now.Width();
    return s;
  });
  CentreActiveMarker(false, CanZoom(kZoomOutV));
  Invalidate(true);
}

void COtdrDisplayView::OnZoomOut() {
  m_bRedrawGraph = 1;
  if (m_zoomHistory.empty()) {
    OnViewFullTrace();
    return;
  }
  COtdrDoc* doc = GetDocument();
  const size_t n = m_zoomHistory.size();
  // Every step records four entries; a shorter tail is a single step.
  const bool lastStep = n <= 4;
  const double pps = n >= 4 ? m_zoomHistory[n - 4] : 0.0;
  const double ppdb = n >= 4 ? m_zoomHistory[n - 3] : 0.0;
  g_traceScale.dPixelsPerSample = pps;
  g_traceScale.dPixelsPerDb = ppdb;
  if (doc) g_traceScale.dRange = doc->m_dRange;
  m_bKeepScale = 1;
  if (lastStep) {
    m_zoomHistory.clear();
    OnViewFullTrace();
    return;
  }
  m_dPixPerSample = pps;
  m_dPixPerDb = ppdb;
  const double fy = m_zoomHistory[n - 1];
  m_zoomHistory.resize(n - 4);

  const plat::Size old = m_sizeGraph;
  const int points = doc ? doc->m_nPoints : 0;
  m_sizeGraph = {plat::TruncToInt32(points * m_dPixPerSample), fy != 0.0 ? plat::TruncToInt32(old.cy / fy) : old.cy};
  const plat::Size now = m_sizeGraph;
  SetScrollSizes(plat::MM_TEXT, m_sizeGraph);
  const plat::Rect rc = GetClientRect();
  // The view keeps the part of the trace it showed, in proportion.
  m_dScrollX = old.cx > 0 ? plat::TruncToInt32(m_dScrollX / old.cx * now.cx) : 0;
  m_dScrollY = old.cy > 0 ? plat::TruncToInt32(static_cast<double>(now.cy) / old.cy * m_dScrollY) : 0;
  ScrollToPosition({plat::TruncToInt32(m_dScrollX - rc.Width() / 2), plat::TruncToInt32(m_dScrollY - rc.Height() / 2)});
  Invalidate(true);
}

// ---- Update handlers ----

void COtdrDisplayView::OnUpdateViewFullTrace(plat::CmdUI& ui) {
  const COtdrDoc* doc = GetDocument();
  ui.Enable(doc && doc->HasTrace());
}

void COtdrDisplayView::OnUpdateZoomInHorizontally(plat::CmdUI& ui) {
  const COtdrDoc* doc = GetDocument();
  const bool can = doc && doc->HasTrace() && CanZoom(kZoomInH);
  if (!can) m_bZoomInLimit = 1;
  ui.Enable(can);
}

void COtdrDisplayView::OnUpdateZoomOutHorizontally(plat::CmdUI& ui) {
  const bool can = CanZoom(kZoomOutH);
  if (!can) m_bZoomed = m_bZoomedH = 0;
  ui.Enable(can);
}

void COtdrDisplayView::OnUpdateZoomInVertically(plat::CmdUI& ui) { ui.Enable(CanZoom(kZoomInV)); }

void COtdrDisplayView::OnUpdateZoomOutVertically(plat::CmdUI& ui) {
  const bool can = CanZoom(kZoomOutV);
  if (!can) m_bZoomedV = 0;
  ui.Enable(can);
}

void COtdrDisplayView::OnUpdateZoomOut(plat::CmdUI& ui) { ui.Enable(!m_zoomHistory.empty()); }

void COtdrDisplayView::OnUpdateFilePrint(plat::CmdUI& ui) { ui.Enable(true); }

// ---- Scrolling, sizing, painting set-up ----

bool COtdrDisplayView::OnScroll(unsigned code, int pos, bool doScroll) {
  const plat::Size page = GetPageSize(), line = GetLineSize();
  SetPageAndLineSize({std::min(page.cx, kMaxPageStep), std::min(page.cy, kMaxPageStep)},
                     {std::min(line.cx, kMaxLineStep), std::min(line.cy, kMaxLineStep)});
  return plat::ScrollView::OnScroll(code, pos, doScroll);
}

bool COtdrDisplayView::OnScrollBy(plat::Size size, bool doScroll) {
  if (!plat::ScrollView::OnScrollBy(size, doScroll)) return false;
  if (doScroll) {
    // The graph buffer holds the visible part only: draw it again.
    m_bRedrawGraph = 1;
    Invalidate(true);
  }
  return true;
}

void COtdrDisplayView::OnPrepareDC(plat::Dc& dc, plat::PrintInfo* info) {
  if (info || dc.IsPrinting()) {
    // The page maps the graph in hundredths of an inch; the graph keeps its
    // size whatever the bars make of that.
    const plat::Size keep = m_sizeGraph;
    SetScrollSizes(plat::MM_LOENGLISH, keep);
    m_sizeGraph = keep;
  }
  plat::ScrollView::OnPrepareDC(dc, info);
}

bool COtdrDisplayView::OnEraseBkgnd(plat::Dc&) { return false; }

void COtdrDisplayView::OnSize(int cx, int cy) {
  m_bRedrawGraph = 1;
  UpdateScrollSizes();
  plat::ScrollView::OnSize(cx, cy);
}

void COtdrDisplayView::UpdateScrollSizes() {
  const plat::Rect rc = GetClientRect();
  if (rc.Width() == 0 && rc.Height() == 0) {
    m_sizeGraph = {0, 0};
  } else {
    m_sizeGraph.cx += rc.Width() - m_rcPrevClient.Width();
    m_sizeGraph.cy += rc.Height() - m_rcPrevClient.Height();
  }
  m_rcPrevClient = rc;
  SetScrollSizes(plat::MM_TEXT, m_sizeGraph);
  m_sizeClient = m_sizeGraph;
  Invalidate(true);
}

void COtdrDisplayView::InitialLayout() {
  PlaceInLayout(GetParentFrame(), LayoutSlot::TraceGraph);
  if (COtdrDoc* doc = GetDocument(); doc && doc->m_bTraceLoaded == 1) doc->m_bTraceLoaded = 0;
  if (g_nOpenTraceCount == 0) OnViewFullTrace();
}

void COtdrDisplayView::ResetToFullView() {
  FitGraphToWindow();
  m_sizeClient = m_sizeGraph;
}
