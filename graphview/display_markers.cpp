// The event bar along the bottom of the plot, the two distance markers A
// and B with their labels and edge arrows, and the small flag glyphs that
// the report graph draws at marker positions.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "analysis/measure.h"
#include "graphview/otdr_display_view.h"
#include "platform/numeric.h"
#include "platform/resource_image.h"

namespace {

// Instrument modules whose lossy events beyond a threshold get the
// over-limit symbol.
constexpr int kOverLimitModules[] = {3056, 3057, 3059, 3061, 3062, 3063, 3110};
constexpr float kOverLimitLoss = 5.0f;

// Labels are laid out with a fixed character width, not font metrics, so
// that the mouse code can hit-test them without a device context.
constexpr double kLabelCharWidth = 6.5;
constexpr int kLabelHeight = 16;

bool IsOverLimitModule(int module) {
  return std::find(std::begin(kOverLimitModules), std::end(kOverLimitModules), module) != std::end(kOverLimitModules);
}

}  // namespace

void COtdrDisplayView::DrawEventSymbols(COtdrDoc* doc, plat::Dc* graphBuffer, plat::Dc* /*pDC*/) {
  const plat::Rect client = GetClientRect();
  if (m_bShowEventBar) {
    const SorRecord& sor = doc->m_sorRecord;
    const int module = std::atoi(sor.sup.text[3]);
    const int count = std::clamp(doc->m_nEventCount, 0, kMaxEventRows);
    const int kind = doc->m_nTraceFileKind;
    const int endEvent = doc->m_nEndEvent;
    // Without an end event the index names a row past the events, which the
    // preparation leaves zeroed: every lossy event before it then counts.
    const float endLoss = endEvent >= 0 && endEvent < kMaxEventRows ? doc->m_events[endEvent].fLoss : 0.0f;
    for (int i = 0; i < count; ++i) {
      const EventRow& row = doc->m_events[i];
      int id = plat::IDB_EVENT_NONREFLECT;
      if (row.nType == kEventStart) id = plat::IDB_EVENT_START;
      else if (row.nType == kEventEnd) id = plat::IDB_EVENT_END;
      else if (row.nType == kEventReflective) id = plat::IDB_EVENT_REFLECT;
      if ((row.nType == kEventReflective || row.nType == kEventNonReflective) && row.fLoss > kOverLimitLoss &&
          IsOverLimitModule(module) && i < endEvent && row.fLoss > endLoss) {
        id = plat::IDB_EVENT_OVERLIMIT;
        g_bOverLimitDrawn = 1;
      }

      // The row's place on the samples, where a click on it puts the marker.
      const double km = EventRowSampleKm(row.fLocation, kind, sor);
      const int sample = doc->GetPosition_Distance(static_cast<float>(km));
      const int x = std::max(plat::TruncToInt32(sample * m_dPixPerSample - 6.0), -3);
      const int y = m_rcPlot.bottom - 16;
      const QImage image = plat::ResourceImage(id);
      graphBuffer->BitBlt(x, y, image.width(), image.height(), image, 0, 0);
    }
  }

  // Even with the event bar hidden the mouse code needs to know whether the
  // markers can be seen.
  const int xa = plat::TruncToInt32(DistanceToSample(g_dMarkerADist) * m_dPixPerSample - m_dScrollX);
  const int xb = plat::TruncToInt32(DistanceToSample(g_dMarkerBDist) * m_dPixPerSample - m_dScrollX);
  doc->m_bMarkerAOffScreen = xa < client.left || xa > client.right ? 1 : 0;
  doc->m_bMarkerBOffScreen = xb < client.left || xb > client.right ? 1 : 0;
}

void COtdrDisplayView::DrawMarkers(COtdrDoc* doc, plat::Dc* frame) {
  const int kind = doc->m_nTraceFileKind;
  const plat::Pen oldPen = frame->SelectPen({plat::PS_SOLID, 2, plat::RGB(0, 0, 0)});
  const int points = std::clamp(doc->m_nPoints, 0, kMaxLevels);

  // Take over the markers stored with the file: at the first drawing of a
  // trace, and once when a further trace becomes current.
  bool takeOver = g_dMarkerADist == 0.0 && m_nLastDragX > 0 && !g_bTableSelChanged && !g_bMarkerAAtStart;
  if (!takeOver && g_nOpenTraceCount != 1 && !m_bMarkersFromFile) {
    m_bMarkersFromFile = 1;
    takeOver = true;
  }
  if (takeOver) {
    const int last = std::max(points - 1, 0);
    doc->m_nMarkerA = std::clamp<int>(doc->m_sorRecord.user.markerA, 0, last);
    doc->m_nMarkerB = std::clamp<int>(doc->m_sorRecord.user.markerB, 0, last);
    if (points > 1) {
      g_dMarkerADist = doc->m_nMarkerA * doc->m_dRange / (points - 1);
      g_dMarkerBDist = doc->m_nMarkerB * doc->m_dRange / (points - 1);
    }
  }

  const plat::Rect client = GetClientRect();
  const int cw = client.Width(), ch = client.Height();
  const int scrollX = plat::TruncToInt32(m_dScrollX), scrollY = plat::TruncToInt32(m_dScrollY);
  const char names[2] = {'A', 'B'};

  for (int m = 0; m < 2; ++m) {
    if (m == 1) {
      // B may be left one past the data or below it by an edit.
      if (doc->m_nMarkerB < 0) doc->m_nMarkerB = 0;
      if (doc->m_nMarkerB > points - 1) doc->m_nMarkerB = std::max(points - 1, 0);
    }
    const int sample = m == 0 ? doc->m_nMarkerA : doc->m_nMarkerB;
    (m == 0 ? m_nDrawnMarkerA : m_nDrawnMarkerB) = sample;
    int labelBase = ch - 8;

    const bool active = doc->m_nActiveMarker == m;
    if (!active) {
      // Crowded labels: the inactive one moves down out of the way.
      const double xa = doc->m_nMarkerA * m_dPixPerSample - m_dScrollX;
      const double xb = doc->m_nMarkerB * m_dPixPerSample - m_dScrollX;
      const bool differentHalves = (xa > cw / 2.0) != (xb > cw / 2.0);
      const double crowd = differentHalves ? 180.0 : 90.0;
      if (std::abs(doc->m_nMarkerA - doc->m_nMarkerB) * m_dPixPerSample < crowd) labelBase -= 15;
    }
    m_ptCurve = {sample, labelBase};

    const int gx = plat::TruncToInt32(sample * m_dPixPerSample);
    const plat::Point line[2] = {{gx, ch + scrollY}, {gx, ch - (labelBase - 12) + scrollY}};
    frame->Polyline(line, 2);

    if (active) {
      frame->SetTextColor(plat::RGB(255, 255, 255));
      frame->SetBkColor(plat::RGB(0, 64, 128));
    } else {
      frame->SetTextColor(plat::RGB(0, 0, 0));
      frame->SetBkColor(plat::RGB(255, 255, 255));
    }
    frame->SetBkMode(plat::OPAQUE);

    double km;
    if (doc->m_nMarkerSelect == m) {
      int row = doc->m_bAltEventIndex ? doc->m_nAltEventIndex[m] : doc->m_nCurEvent;
      row = std::clamp(row, 0, kMaxEventRows - 1);
      // The row's place on the samples, where the click put the marker: the
      // label reads as the graph's axis and the A-B distance do.
      km = EventRowSampleKm(doc->m_events[row].fLocation, kind, doc->m_sorRecord);
      doc->m_nMarkerSelect = 2;
    } else {
      km = COtdrDoc::GetDistance_Position(sample, kind, doc->m_sorRecord, doc->m_trcRecord, doc->m_dRange);
    }
    std::string text = plat::Format(m == 0 ? "A %7.5f " : "B %7.5f ", km * g_dUnitFactor) + g_strUnitName;

    const int top = ch - (labelBase + 5) + scrollY;
    const double winX = sample * m_dPixPerSample - m_dScrollX;
    auto& labelBox = m == 0 ? doc->m_rcLabelA : doc->m_rcLabelB;
    plat::Point& labelAnchor = m == 0 ? m_ptLabelA : m_ptLabelB;
    plat::Point& arrowAnchor = m == 0 ? m_ptArrowLabelA : m_ptArrowLabelB;
    auto& arrowPoint = m == 0 ? doc->m_ptArrowA : doc->m_ptArrowB;
    if (winX > client.right || winX < client.left) {
      const bool right = winX > client.right;
      text = right ? std::string("->") + names[m] : std::string(1, names[m]) + "<-";
      const double w = text.size() * kLabelCharWidth;
      const int x = right ? plat::TruncToInt32(client.left + cw - w + m_dScrollX) : client.left + scrollX;
      frame->TextOut(x, top, text);
      arrowPoint = {x, top};
      arrowAnchor = {x, top};
      // The arrow's box belongs to its own marker, so that a press on it
      // grabs that marker. The left arrow is reached through its own hit
      // box; the label the marker had inside the window is gone.
      if (right) labelBox = {x, top, plat::TruncToInt32(x + w), top + kLabelHeight};
      else labelBox = {};
    } else {
      const double w = text.size() * kLabelCharWidth;
      const int x = winX > cw / 2.0 ? plat::TruncToInt32(gx - w - 7.5) : gx;
      frame->TextOut(x, top, text);
      labelBox = {x, top, plat::TruncToInt32(x + w), top + kLabelHeight};
      labelAnchor = {x, top};
    }
  }
  frame->SelectPen(oldPen);
}

namespace {

struct Stroke {
  int x0, y0, x1, y1;
};

template <size_t N>
void DrawStrokes(plat::Dc* dc, int x, int y, int width, const Stroke (&strokes)[N]) {
  const plat::Pen oldPen = dc->SelectPen({plat::PS_SOLID, width, plat::RGB(0, 0, 0)});
  for (const Stroke& s : strokes) {
    dc->MoveTo(x + s.x0, y + s.y0);
    dc->LineTo(x + s.x1, y + s.y1);
  }
  dc->SelectPen(oldPen);
}

}  // namespace

void COtdrDisplayView::DrawMarkerFlag(int x, int y, plat::Dc* dc) {
  static constexpr Stroke kStrokes[] = {{5, 0, 5, -13}, {5, -6, 9, -6}};
  DrawStrokes(dc, x, y, m_bThinFlagPen ? 1 : 2, kStrokes);
}

void COtdrDisplayView::DrawMarkerFlag2(int x, int y, plat::Dc* dc) {
  static constexpr Stroke kStrokes[] = {{8, 0, 8, -13}, {7, -6, 3, -6}};
  DrawStrokes(dc, x, y, m_bThinFlagPen ? 1 : 2, kStrokes);
}

void COtdrDisplayView::DrawMarkerFlag3(int x, int y, plat::Dc* dc) {
  static constexpr Stroke kStrokes[] = {{2, -1, 2, -10}, {3, 0, 3, -9},   {4, 0, 4, -2},
                                        {5, 0, 5, -11},  {6, -1, 6, -12}, {0, -9, 2, -9},
                                        {0, -10, 2, -10}, {6, -11, 11, -11}, {7, -12, 11, -12}};
  DrawStrokes(dc, x, y, 1, kStrokes);
}

void COtdrDisplayView::DrawMarkerFlag4(int x, int y, plat::Dc* dc) {
  static constexpr Stroke kStrokes[] = {{0, -5, 5, -5},   {0, -6, 6, -6}, {5, -9, 10, -9},
                                        {6, -10, 10, -10}, {5, -7, 6, -7}, {5, -8, 6, -8}};
  DrawStrokes(dc, x, y, 1, kStrokes);
}

void COtdrDisplayView::DrawEventFlag(int type, int x, int y, plat::Dc* dc) {
  switch (type) {
    case kEventStart:
      DrawMarkerFlag(x, y, dc);
      break;
    case kEventEnd:
      DrawMarkerFlag2(x, y, dc);
      break;
    case kEventReflective:
      DrawMarkerFlag3(x, y, dc);
      break;
    default:
      DrawMarkerFlag4(x, y, dc);
      break;
  }
}

void COtdrDisplayView::PlaceLabel(int x, const plat::Rect& rect, int width, int* out) {
  if (!out) return;
  if (x > (rect.left + rect.right) / 2) *out = std::min(x - width, rect.right - width);
  else *out = std::max(x, rect.left);
}
