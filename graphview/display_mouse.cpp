// Markers A and B by mouse and keyboard: a press grabs an auxiliary handle,
// a marker (by its line or its label), an edge arrow or a trace; a drag
// moves what was grabbed or draws a rubber band; the release ends the move,
// shifts the picked trace or zooms into the band. The arrow keys move the
// active marker and scroll.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/trace_record.h"
#include "graphview/otdr_display_view.h"
#include "platform/numeric.h"
#include "document/trace_list.h"

namespace {

// A press grabs an aux handle only when it lies strictly under 5 pixels from the handle both
// across and down.
constexpr int kAuxGrabPixels = 5;
// A marker line is grabbed when the press lies strictly under 10 pixels from it horizontally; the
// label box is tried as well.
constexpr int kMarkerGrabPixels = 10;
// Size of an edge arrow's hit box in pixels; a right arrow counts when its anchor plus this width
// meets the plot's right edge.
constexpr int kArrowWidth = 20;
constexpr int kArrowHeight = 13;
// Largest gap in dB between the pointer's level and a trace's level at that sample for the trace
// to be picked.
constexpr double kPickTolerance = 0.3;        // dB
constexpr double kPickToleranceZoomed = 0.1;  // dB
// The band must be wider and taller than this to zoom in.
constexpr int kBandMinimum = 2;               // pixels either way

// An m_nActiveMarker of 1 means B; any other value means A.
int ActiveSample(const COtdrDoc& doc) { return doc.m_nActiveMarker == 1 ? doc.m_nMarkerB : doc.m_nMarkerA; }
int& ActiveSampleRef(COtdrDoc& doc) { return doc.m_nActiveMarker == 1 ? doc.m_nMarkerB : doc.m_nMarkerA; }

// Held within lo..hi; lo wins when the two cross.
int Hold(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// ---- Conversions shared by the handlers ----

namespace {

// Converts between window x and sample for the current zoom and horizontal scroll. With pps 2 and
// scrollX 100, x 31 gives (131)/2 = 65.5, truncated to 65, and XOf(65) gives 30. A pps of zero or
// less maps every x to sample 0.
struct Mapping {
  double pps;
  double scrollX;
  int SampleAt(int x) const { return pps > 0.0 ? plat::TruncToInt32((x + scrollX) / pps) : 0; }
  double XOf(int sample) const { return sample * pps - scrollX; }
};

// With 1001 points over 10 km, sample 250 gives 250*10/1000 = 2.5 km. With one point or none the
// result is 0, so nothing is divided by zero.
double MarkerDistance(const COtdrDoc& doc, int sample) {
  return doc.m_nPoints > 1 ? sample * doc.m_dRange / (doc.m_nPoints - 1) : 0.0;
}

// Distances, their completed-move copies and the positions saved with the
// file, from the two marker samples.
void StoreMarkers(COtdrDoc& doc) {
  g_dMarkerADist = MarkerDistance(doc, doc.m_nMarkerA);
  g_dMarkerBDist = MarkerDistance(doc, doc.m_nMarkerB);
  g_dMarkerADistPrev = g_dMarkerADist;
  g_dMarkerBDistPrev = g_dMarkerBDist;
  doc.m_sorRecord.user.markerA = doc.m_nMarkerA;
  doc.m_sorRecord.user.markerB = doc.m_nMarkerB;
}

// Moves all seven aux slots of marker m, the four insertion-loss and the three reflectance ones,
// by step, truncating toward zero. With hold the slots are kept in 0..points-1; without it they
// land where they fall, and the window computations hold them later. When points is 0, Hold gives
// 0 because lo wins.
void ShiftSlots(COtdrDoc& doc, int m, double step, int points, bool hold) {
  auto move = [&](AuxMarker& a) {
    a.nIndex = plat::TruncToInt32(a.nIndex + step);
    if (hold) a.nIndex = Hold(a.nIndex, 0, points - 1);
  };
  for (int k = 0; k < 4; ++k) move(doc.m_insLossMarkers[m * 4 + k]);
  for (int k = 0; k < 3; ++k) move(doc.m_reflMarkers[m * 3 + k]);
}

}  // namespace

// ---- Press ----

void COtdrDisplayView::OnLButtonDown(unsigned, plat::Point p) {
  COtdrDoc* doc = GetDocument();
  if (!doc || !doc->HasTrace()) return;
  // Set before the hit tests: a refused arrow press clears it again, so the drag and the release
  // then ignore the gesture.
  m_bMouseDown = 1;
  // Press and last point start equal; a release at the press point is then treated as a click.
  m_ptPress = m_ptLast = p;
  const Mapping map{m_dPixPerSample, m_dScrollX};
  const int scrollX = plat::TruncToInt32(m_dScrollX), scrollY = plat::TruncToInt32(m_dScrollY);
  const int points = std::clamp(doc->m_nPoints, 0, kMaxLevels);
  const int m = doc->m_nActiveMarker == 1 ? 1 : 0;
  const int active = ActiveSample(*doc);

  // 1. A handle of the active marker's analysis window.
  m_nPickedAuxHandle = -1;
  // AuxHandlePoint gives graph coordinates; subtracting the scroll brings them into the window
  // coordinates of the press.
  auto near = [&](const AuxMarker& a) {
    const plat::Point h = AuxHandlePoint(a.nIndex, a.dValue);
    return std::abs(h.x - scrollX - p.x) < kAuxGrabPixels && std::abs(h.y - scrollY - p.y) < kAuxGrabPixels;
  };
  // Only the active marker's window in the shown mode is tried, and the first slot in reach wins,
  // so overlapping handles go to the lower index.
  if (doc->m_nAuxMarkerMode == 1) {
    const AuxMarker* il = &doc->m_insLossMarkers[m * 4];
    for (int k = 0; k < 4; ++k) {
      // The window after the marker may have shrunk onto it: its start
      // hides under its end.
      if (k == 2 && il[2].nIndex == active && il[3].nIndex == active) continue;
      if (near(il[k])) {
        m_nPickedAuxHandle = k;
        break;
      }
    }
  } else if (doc->m_nAuxMarkerMode == 2) {
    const AuxMarker* refl = &doc->m_reflMarkers[m * 3];
    for (int k = 0; k < 3; ++k)
      if (near(refl[k])) {
        m_nPickedAuxHandle = k;
        break;
      }
  }

  // 2. Marker A, then B: by its line or inside its label.
  bool grabbed = false;
  if (m_nPickedAuxHandle < 0) {
    auto hits = [&](double km, const Rect& label) {
      // The line test goes from distance to sample to window x. The label test works in graph
      // coordinates with strict bounds, so a press on the box edge misses.
      if (std::fabs(map.XOf(DistanceToSample(km)) - p.x) < kMarkerGrabPixels) return true;
      const int gx = p.x + scrollX, gy = p.y + scrollY;  // labels are kept in graph coordinates
      return gx > label.left && gx < label.right && gy > label.top && gy < label.bottom;
    };
    // A is tried before B; when both hit, A is grabbed and the loop stops.
    for (int which = 0; which < 2 && !grabbed; ++which) {
      if (!hits(which == 0 ? g_dMarkerADist : g_dMarkerBDist, which == 0 ? doc->m_rcLabelA : doc->m_rcLabelB)) continue;
      grabbed = true;
      m_bMarkerGrabbed = 1;
      // Switching markers recomputes both windows for the new one, so its handles are current
      // before any drag.
      if (doc->m_nActiveMarker != which) {
        doc->m_nActiveMarker = which;
        CalcInsertionLossWindow(which);
        CalcReflectanceWindow(which);
      }
      Invalidate(true);
    }
  }

  // 3. The edge arrows of markers outside the window.
  if (m_nPickedAuxHandle < 0 && !grabbed) {
    bool refused = false;
    auto inArrow = [&](const Point& anchor) {
      double lo;
      // Only an anchor on the plot's left edge, or one whose arrow ends at the right edge, is an
      // arrow. These map to window x 0 or the last kArrowWidth pixels.
      if (anchor.x == m_rcPlot.left) lo = 0.0;
      else if (m_rcPlot.right == anchor.x + kArrowWidth) lo = m_rcPlot.Width() - kArrowWidth;
      else return false;
      const double top = anchor.y - m_rcPlot.top;
      return p.x >= lo && p.x <= lo + kArrowWidth - 0.5 && p.y >= top && p.y <= top + kArrowHeight;
    };
    // A's arrow, then B's: where both sit on one spot both move, and B
    // ends active.
    for (int which = 0; which < 2 && !refused; ++which) {
      const bool off = which == 0 ? doc->m_bMarkerAOffScreen : doc->m_bMarkerBOffScreen;
      if (!off || !inArrow(which == 0 ? doc->m_ptArrowA : doc->m_ptArrowB)) continue;
      int& mine = which == 0 ? doc->m_nMarkerA : doc->m_nMarkerB;
      int& other = which == 0 ? doc->m_nMarkerB : doc->m_nMarkerA;
      const int target = Hold(map.SampleAt(p.x), 0, points - 1);
      // For example, with the markers locked, A at 100, B at 900 and 1000 points, a press that
      // maps A to 300 gives step 200. B would reach 1100, past 999, so the press is refused and
      // neither marker moves.
      const int step = target - mine;
      // Locked, the other marker jumps with it, or neither does.
      if (doc->m_bLockAB && (other + step < 0 || other + step > points - 1)) {
        // The refusal ends the gesture: what follows is no band to zoom.
        grabbed = true;
        refused = true;
        m_bMouseDown = 0;
        break;
      }
      mine = target;
      if (doc->m_bLockAB) other += step;
      grabbed = true;
      m_bMarkerGrabbed = 1;
      // The pressed arrow's marker becomes active. Both distances are recomputed because the lock
      // may have moved the other marker.
      doc->m_nActiveMarker = which;
      g_dMarkerADist = MarkerDistance(*doc, doc->m_nMarkerA);
      g_dMarkerBDist = MarkerDistance(*doc, doc->m_nMarkerB);
      doc->SetMarkerWindows();
    }
  }

  // 4. A trace, to shift it up or down.
  if (m_nPickedAuxHandle < 0 && !grabbed) {
    if (const TraceList* list = OpenTraceList()) {
      const double docSpacing = doc->m_sorRecord.fxd.dataSpacing[0];
      const double tolerance = m_bZoomed ? kPickToleranceZoomed : kPickTolerance;
      for (const auto& rec : *list) {
        const int n = std::clamp(rec->m_nPoints, 0, kMaxLevels);
        if (n <= 0 || doc->m_nPoints <= 0 || m_dPixPerDb == 0.0) continue;
        // Samples lie where the drawing put them: a .trc trace has no
        // spacing and shares the document's.
        const double recSpacing = rec->m_sorRecord.fxd.dataSpacing[0];
        const double ratio = docSpacing == 0.0 || recSpacing == 0.0 ? 1.0 : docSpacing / recSpacing;
        // The point count cancels, so q = graph width / (ratio * document points) pixels per
        // sample. With width 1000, 2000 points and ratio 1, q is 0.5 and x 100 gives sample 200;
        // with ratio 2, q is 0.25 and x 100 gives sample 400.
        const double q = (static_cast<double>(m_sizeGraph.cx) / n) / (ratio * (static_cast<double>(doc->m_nPoints) / n));
        // The negated test also skips a NaN q.
        if (!(q > 0.0)) continue;
        const int s = plat::TruncToInt32((p.x + m_dScrollX) / q);
        if (s < 0 || s > n - 1) continue;
        // With max level 30, cy 400, 10 px per dB and y 100 unscrolled, the level is 30 - 300/10 =
        // 0 dB.
        const double level = rec->m_dMaxLevel - (m_sizeGraph.cy - (p.y + m_dScrollY)) / m_dPixPerDb;
        // The first trace in list order within tolerance is picked; the rest are not tried.
        if (std::fabs(rec->m_dLevel[s] - level) >= tolerance) continue;
        m_bTracePicked = 1;
        m_strPickedTrace = rec->m_strPath;
        // The slot index is clamped so the colour lookup stays inside kTraceSlots.
        m_crPickedTrace = plat::RGB(rec->m_crSlot[std::clamp(rec->m_nSlot, 0, kTraceSlots - 1)].r,
                                    rec->m_crSlot[std::clamp(rec->m_nSlot, 0, kTraceSlots - 1)].g,
                                    rec->m_crSlot[std::clamp(rec->m_nSlot, 0, kTraceSlots - 1)].b);
        // The record's current offset; the release adds the drag to it.
        m_dPickedOffset = rec->m_dLevelOffset;
        std::unique_ptr<plat::Dc> dc = GetWindowDc();
        const plat::Pen old = dc->SelectPen({plat::PS_SOLID, 1, m_crPickedTrace});
        for (int y : {p.y + 2, p.y}) {
          dc->MoveTo(0, y + scrollY);
          dc->LineTo(m_sizeGraph.cx, y + scrollY);
        }
        dc->SelectPen(old);
        break;
      }
    }
  }
  // Capture is taken even when nothing was grabbed, so the drag can draw a rubber band.
  SetCapture();
}

// ---- Drag ----

void COtdrDisplayView::OnMouseMove(unsigned, plat::Point p) {
  // Moves count only while captured and pressed, so a refused arrow press is ignored here.
  if (!HasCapture() || !m_bMouseDown) return;
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  const plat::Rect rc = GetClientRect();
  // Each drag resets m_rcPlot to the client rect; the next press tests arrow anchors against it.
  m_rcPlot = rc;
  const Mapping map{m_dPixPerSample, m_dScrollX};
  const int points = std::clamp(doc->m_nPoints, 0, kMaxLevels);
  const int scrollX = plat::TruncToInt32(m_dScrollX), scrollY = plat::TruncToInt32(m_dScrollY);
  const int m = doc->m_nActiveMarker == 1 ? 1 : 0;

  // The branches run in press precedence: aux handle, marker, picked trace, band.
  if (m_nPickedAuxHandle >= 0 && points > 0 && (doc->m_nAuxMarkerMode == 1 || doc->m_nAuxMarkerMode == 2)) {
    const int active = ActiveSample(*doc);
    const int s = map.SampleAt(p.x);
    const int rightEdge = map.SampleAt(rc.right);
    const int k = m_nPickedAuxHandle;
    // The holds keep the order slot0 <= slot1 <= active marker <= slot2 <= slot3. Slot 3 also
    // stays within the fit end and the sample at the window's right edge. With il[0] at 100 and
    // the active marker at 500, dragging handle 1 to 600 gives 500.
    if (doc->m_nAuxMarkerMode == 1 && k < 4) {
      AuxMarker* il = &doc->m_insLossMarkers[m * 4];
      int v = s;
      switch (k) {
        case 0: v = Hold(s, 0, il[1].nIndex); break;
        case 1: v = Hold(s, il[0].nIndex, active); break;
        case 2: v = Hold(s, active, il[3].nIndex); break;
        default: v = std::min(Hold(s, il[2].nIndex, HoldFitEnd(points - 1, points)), rightEdge); break;
      }
      // Keeps a running total of how far the user has moved each handle.
      m_nIlAuxOffset[m][k] += v - il[k].nIndex;
      il[k].nIndex = v;
      CalcInsertionLossWindow(m);
    } else if (doc->m_nAuxMarkerMode == 2 && k < 3) {
      AuxMarker* refl = &doc->m_reflMarkers[m * 3];
      int v = s;
      switch (k) {
        case 0: v = Hold(s, 0, refl[1].nIndex); break;
        case 1: v = Hold(s, refl[0].nIndex, active); break;
        // The peak slot is held between the active marker and the last sample, and never past the
        // window's right edge.
        default: v = std::min(Hold(s, active, points - 1), rightEdge); break;
      }
      m_nReflAuxOffset[m][k] += v - refl[k].nIndex;
      refl[k].nIndex = v;
      CalcReflectanceWindow(m);
    }
    Invalidate(true);
    doc->UpdateAllViews(this, 0);
  } else if (m_bMarkerGrabbed && points > 0) {
    int& marker = ActiveSampleRef(*doc);
    const int s = map.SampleAt(p.x);
    // The step is in whole samples: a move within one sample does nothing and leaves m_nLastDragX
    // as it was.
    const int step = s - marker;
    if (step != 0) {
      // Recorded for DrawMarkers, whose take-over of the file's markers needs this positive.
      m_nLastDragX = p.x;
      auto recalcMode = [&](int which) {
        if (doc->m_nAuxMarkerMode == 1) CalcInsertionLossWindow(which);
        else if (doc->m_nAuxMarkerMode == 2) CalcReflectanceWindow(which);
      };
      bool moved = false;
      if (!doc->m_bLockAB) {
        if (p.x < rc.left || p.x > rc.right || s < 0 || s > points - 1) {
          // Past the window or the trace: the marker waits at the edge,
          // and never beyond the trace.
          const int edge = Hold(map.SampleAt(p.x <= rc.left ? rc.left : rc.right), 0, points - 1);
          const int edgeStep = edge - marker;
          marker = edge;
          (m == 0 ? g_dMarkerADist : g_dMarkerBDist) = MarkerDistance(*doc, marker);
          // This path returns without StoreMarkers, so the previous-move copies and the saved
          // positions are not updated here, and no other view is told.
          ShiftSlots(*doc, m, edgeStep, points, false);
          recalcMode(m);
          // Zero keeps the graph buffer; only the markers are painted again.
          m_bRedrawGraph = 0;
          Invalidate(false);
          m_ptLast = p;
          return;
        }
        marker += step;
        ShiftSlots(*doc, m, step, points, true);
        // With the aids off, both windows follow the marker back toward their defaults; otherwise
        // only the shown mode's window is refit.
        if (doc->m_nAuxMarkerMode == 0) {
          CalcInsertionLossWindow(m);
          CalcReflectanceWindow(m);
        } else {
          recalcMode(m);
        }
        StoreMarkers(*doc);
        moved = true;
      } else {
        // Both markers must stay in the trace, and the active one's new x must stay inside the
        // window in the direction of the move; otherwise the drag is ignored. With A at 100, B at
        // 950 and 1000 points, step 60 would put B at 1010, so nothing moves.
        const int a = DistanceToSample(g_dMarkerADist) + step;
        const int b = DistanceToSample(g_dMarkerBDist) + step;
        const double newX = map.XOf(marker + step);
        const bool inside = step > 0 ? newX <= rc.right : newX >= rc.left;
        if (a >= 0 && a <= points - 1 && b >= 0 && b <= points - 1 && inside) {
          doc->m_nMarkerA += step;
          doc->m_nMarkerB += step;
          // Only the shown mode's windows are recomputed: with the aids
          // off the slots just move along.
          for (int which = 0; which < 2; ++which) {
            ShiftSlots(*doc, which, step, points, true);
            recalcMode(which);
          }
          StoreMarkers(*doc);
          moved = true;
        }
      }
      if (moved) {
        g_bMarkerEdited = 1;
        // Only the markers change: the graph buffer stays.
        m_bRedrawGraph = 0;
        Invalidate(false);
        doc->UpdateAllViews(this, 0);
      }
    }
  } else if (m_bTracePicked) {
    std::unique_ptr<plat::Dc> dc = GetWindowDc();
    // With NOTXOR, drawing the same line twice restores the pixels. Drawing at the last y removes
    // that line, and drawing at the new y shows this one.
    dc->SetROP2(plat::R2_NOTXORPEN);
    const plat::Pen old = dc->SelectPen({plat::PS_SOLID, 1, m_crPickedTrace});
    for (int y : {p.y, m_ptLast.y}) {
      dc->MoveTo(0, y + scrollY);
      dc->LineTo(m_sizeGraph.cx, y + scrollY);
    }
    dc->SelectPen(old);
  } else if (!m_bMarkerGrabbed && m_nPickedAuxHandle < 0) {
    std::unique_ptr<plat::Dc> dc = GetWindowDc();
    // Inverting the previous band removes it and inverting the new band shows it; the null brush
    // leaves the inside untouched.
    dc->SetROP2(plat::R2_NOT);
    const plat::Brush oldBrush = dc->SelectBrush(plat::Brush::Null());
    dc->Rectangle(m_ptPress.x + scrollX, m_ptPress.y + scrollY, m_ptLast.x + scrollX, m_ptLast.y + scrollY);
    dc->Rectangle(m_ptPress.x + scrollX, m_ptPress.y + scrollY, p.x + scrollX, p.y + scrollY);
    dc->SelectBrush(oldBrush);
  }
  // Kept for the next move's erase; the marker-edge path sets it itself before returning early.
  m_ptLast = p;
}

// ---- Release ----

void COtdrDisplayView::OnLButtonUp(unsigned, plat::Point p) {
  // Set before the capture test, so the next paint rebuilds the graph buffer even when nothing was
  // captured.
  m_bRedrawGraph = 1;
  if (!HasCapture()) return;
  COtdrDoc* doc = GetDocument();
  m_ptLast = p;
  // A click with no movement only makes a grabbed marker's distances the previous-move copies. It
  // never zooms or shifts a picked trace.
  if (doc && p == m_ptPress) {
    if (m_bMarkerGrabbed) {
      g_dMarkerADistPrev = g_dMarkerADist;
      g_dMarkerBDistPrev = g_dMarkerBDist;
      doc->UpdateAllViews(this, 0);
    }
  } else if (doc && m_bMouseDown) {
    // The windows were already refit during the drag; the release only drops the pick.
    if (m_nPickedAuxHandle >= 0) {
      m_nPickedAuxHandle = -1;
    } else if (m_bMarkerGrabbed) {
      (doc->m_nActiveMarker == 1 ? g_dMarkerBDist : g_dMarkerADist) = MarkerDistance(*doc, ActiveSample(*doc));
      g_dMarkerADistPrev = MarkerDistance(*doc, doc->m_nMarkerA);
      g_dMarkerBDistPrev = MarkerDistance(*doc, doc->m_nMarkerB);
      doc->UpdateAllViews(this, 0);
    } else if (m_bTracePicked) {
      // The levels have changed, so the active marker's window in the shown mode is refit.
      ShiftPickedTrace();
      const int m = doc->m_nActiveMarker == 1 ? 1 : 0;
      if (doc->m_nAuxMarkerMode == 1) CalcInsertionLossWindow(m);
      else if (doc->m_nAuxMarkerMode == 2) CalcReflectanceWindow(m);
    } else {
      ZoomToBand(p);
    }
  }
  ReleaseCapture();
  m_bTracePicked = 0;
  m_bMouseDown = 0;
  m_bMarkerGrabbed = 0;
  Invalidate(true);
}

void COtdrDisplayView::ZoomToBand(plat::Point release) {
  COtdrDoc* doc = GetDocument();
  // A release left of or above the window is counted at its edge.
  const int rx = std::max(release.x, 0), ry = std::max(release.y, 0);
  const int w = std::abs(m_ptPress.x - rx), h = std::abs(m_ptPress.y - ry);
  const plat::Rect rc = GetClientRect();
  // Only a drag down and to the right zooms in. A press at x 50 released at x -10 gives rx 0,
  // which is below 50, so the view steps back out.
  if (!(m_ptPress.x < rx && m_ptPress.y < ry)) {
    // Up or left: one step back out, or the whole trace.
    if (m_sizeGraph.cx > rc.Width() && m_sizeGraph.cy > rc.Height()) OnZoomOut();
    else OnViewFullTrace();
    return;
  }
  if (!(w > kBandMinimum && h > kBandMinimum && (CanZoom(kZoomInH) || CanZoom(kZoomInV)))) return;

  // Window size over band size: an 800x400 window and a 200x100 band give fx 4 and fy 4, so 10 km
  // becomes 2.5 km per division.
  double fx = std::fabs(static_cast<double>(rc.Width()) / w);
  double fy = std::fabs(static_cast<double>(rc.Height()) / h);
  // Zoomed with several traces open, the shared scale's range is used instead of the view's own.
  const double base = m_bZoomed && g_nOpenTraceCount > 1 ? g_traceScale.dRange : m_dRange;
  m_dKmPerDiv = base / fx;
  m_dDbPerDiv /= fy;
  m_nZoomState |= kZoomOutH | kZoomOutV;
  const plat::Size old = m_sizeGraph;
  // Exceeding the largest extent turns off further zooming in along that axis. When both axes
  // exceed it, the graph is not resized.
  const bool overX = old.cx * fx > g_nMaxExtentX;
  const bool overY = old.cy * fy > g_nMaxExtentY;
  if (overX) m_nZoomState &= ~kZoomInH;
  if (overY) m_nZoomState &= ~kZoomInV;
  if (overX && overY) return;
  // The factor is capped to reach the largest extent exactly: 32000 over a width of 10000 gives
  // 3.2.
  if (overX && old.cx > 0) fx = static_cast<double>(g_nMaxExtentX) / old.cx;
  if (overY && old.cy > 0) fy = static_cast<double>(g_nMaxExtentY) / old.cy;

  const double oldPps = m_dPixPerSample, oldPpdb = m_dPixPerDb;
  m_sizeGraph = {plat::TruncToInt32(old.cx * fx), plat::TruncToInt32(old.cy * fy)};
  SetScrollSizes(plat::MM_TEXT, m_sizeGraph);
  // The band's top-left corner becomes the window's.
  plat::Point pos = GetScrollPosition();
  // The band's near edge, in graph coordinates, is scaled by the factor; an axis is scrolled only
  // when it grew.
  if (fx > 1) pos.x = plat::TruncToInt32((std::min(std::abs(m_ptPress.x), std::abs(rx)) + m_dScrollX) * fx);
  if (fy > 1) pos.y = plat::TruncToInt32((std::min(std::abs(m_ptPress.y), std::abs(ry)) + m_dScrollY) * fy);
  ScrollToPosition(pos);

  m_bZoomedIn = m_bZoomed = m_bZoomedH = m_bZoomedV = 1;
  LoadDisplayParams(doc);
  ++m_nZoomDepth;
  // The old scales and both factors are appended in zoom order alongside the depth counter.
  m_zoomHistory.insert(m_zoomHistory.end(), {oldPps, oldPpdb, fx, fy});
}

void COtdrDisplayView::OnLButtonDblClk(unsigned, plat::Point) { OnViewFullTrace(); }

// ---- Keys ----

void COtdrDisplayView::OnKeyDown(int vk, int, unsigned) {
  COtdrDoc* doc = GetDocument();
  // Without a trace name, keys do nothing, not even a repaint.
  if (!doc || doc->m_strTraceName.empty()) return;
  switch (vk) {
    case plat::VK_LEFT:
      MoveActiveMarker(-1.0f);
      break;
    case plat::VK_RIGHT:
      MoveActiveMarker(1.0f);
      break;
    case plat::VK_UP:
      OnScroll(plat::ScrollCode(plat::kScrollNone, plat::SB_LINEUP), 0, true);
      break;
    case plat::VK_DOWN:
      OnScroll(plat::ScrollCode(plat::kScrollNone, plat::SB_LINEDOWN), 0, true);
      break;
    case 'F':
      // F makes B active from 0, and A from 1 or any other value.
      doc->m_nActiveMarker = doc->m_nActiveMarker == 0 ? 1 : 0;
      break;
    default:
      break;
  }
  // Every key, even one not handled, repaints and updates all views, this one included.
  Invalidate(true);
  doc->UpdateAllViews(nullptr, 0);
}

void COtdrDisplayView::MoveActiveMarker(float pixels) {
  COtdrDoc* doc = GetDocument();
  if (!doc || !(m_dPixPerSample > 0.0)) return;
  // At least one whole sample, at most one pixel's worth.
  double step = pixels / m_dPixPerSample;
  if (step > 0.0 && step < 1.0) step = 1.0;
  if (step < 0.0 && step > -1.0) step = -1.0;
  m_rcPlot = GetClientRect();
  const int points = std::clamp(doc->m_nPoints, 0, kMaxLevels);
  const int m = doc->m_nActiveMarker == 1 ? 1 : 0;
  auto recalcMode = [&](int which) {
    if (doc->m_nAuxMarkerMode == 1) CalcInsertionLossWindow(which);
    else if (doc->m_nAuxMarkerMode == 2) CalcReflectanceWindow(which);
  };
  if (!doc->m_bLockAB) {
    int& marker = ActiveSampleRef(*doc);
    const double to = marker + step;
    // The unlocked marker moves only if its target stays in 0..points-1; otherwise the key does
    // nothing.
    if (!(to >= 0.0 && to < points)) return;
    marker = plat::TruncToInt32(to);
    ShiftSlots(*doc, m, step, points, false);
    recalcMode(m);
  } else {
    const double a = doc->m_nMarkerA + step, b = doc->m_nMarkerB + step;
    if (!(a >= 0.0 && a <= points - 1 && b >= 0.0 && b <= points - 1)) return;
    doc->m_nMarkerA = plat::TruncToInt32(a);
    doc->m_nMarkerB = plat::TruncToInt32(b);
    for (int which = 0; which < 2; ++which) {
      ShiftSlots(*doc, which, step, points, false);
      recalcMode(which);
    }
  }
  // Distances and saved positions are updated, but the previous-move copies are not, unlike
  // StoreMarkers.
  g_dMarkerADist = MarkerDistance(*doc, doc->m_nMarkerA);
  g_dMarkerBDist = MarkerDistance(*doc, doc->m_nMarkerB);
  doc->m_sorRecord.user.markerA = doc->m_nMarkerA;
  doc->m_sorRecord.user.markerB = doc->m_nMarkerB;
  Invalidate(true);
  doc->UpdateAllViews(this, 0);
}

void COtdrDisplayView::ShiftPickedTrace() {
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  if (doc->m_bNewTraceMarks) {
    m_dTraceOffset = 0.0;
    doc->m_bNewTraceMarks = 0;
  }
  const plat::Rect rc = GetClientRect();
  // The release y is held in the client rect. Pixels convert to dB: a 20-pixel drag at 10 px per
  // dB moves the trace 2 dB.
  const int y = std::clamp(m_ptLast.y, rc.top, rc.bottom);
  const int dy = y - m_ptPress.y;
  TraceList* list = OpenTraceList();
  if (!list || m_dPixPerDb == 0.0) return;
  // The trace is found again by the path saved at the press; if it is gone, nothing changes.
  const int pos = list->Find(m_strPickedTrace);
  TraceRecord* rec = pos >= 0 ? list->GetAt(pos) : nullptr;
  if (!rec) return;
  const double delta = dy / m_dPixPerDb;
  // The offset accumulates over successive shifts and is stored on the record.
  m_dPickedOffset += delta;
  rec->m_dLevelOffset = m_dPickedOffset;
  // When the shifted trace is the document's own, the view offset follows, so AuxLevel's added
  // offset matches the moved levels.
  if (rec->IsPath(doc->m_strTraceName)) {
    m_dTraceOffset = m_dPickedOffset;
    doc->m_dSelectedOffset = m_dPickedOffset;
  }
  // The shift lives in the levels; the drawing takes them as they are.
  const int n = std::clamp(rec->m_nPoints, 0, kMaxLevels);
  for (int i = 0; i < n; ++i) rec->m_dLevel[i] += delta;
}
