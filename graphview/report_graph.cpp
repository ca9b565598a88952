// The graph panel of a report page: a rule and a caption with the scale,
// the dotted 10 x 10 grid, the curve (the whole batch trace, or what the
// trace window shows of the current trace or of every open trace), the
// event symbols and markers A and B, in a box 679 wide and 350 high at
// x = 50. Outside batch printing the panel follows the trace window's
// zoom and scroll window as the window's last drawing recorded it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/trace_record.h"
#include "graphview/display_globals.h"
#include "analysis/measure.h"
#include "graphview/otdr_display_view.h"
#include "platform/numeric.h"
#include "document/trace_list.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr int kBoxLeft = 50;
constexpr int kBoxWidth = 679;
constexpr int kBoxHeight = 350;
constexpr plat::COLORREF kBatchCurve = plat::RGB(0, 155, 78);

plat::COLORREF ToColorRef(const Rgb& c) { return plat::RGB(c.r, c.g, c.b); }

// Draws a curve sample by sample, held inside the box: a sample above the
// top is drawn at the top when the one before was not above, and only moves
// the line's start along the top when it was; the same at the bottom.
// Joined samples are collected into one polyline per unbroken run.
class ClippedCurve {
public:
  ClippedCurve(plat::Dc* dc, int top, int bottom, bool dotted) : dc_(dc), top_(top), bottom_(bottom), dotted_(dotted) {}
  ~ClippedCurve() { Flush(); }
  ClippedCurve(const ClippedCurve&) = delete;
  ClippedCurve& operator=(const ClippedCurve&) = delete;

  void Add(int x, int y) {
    if (y > top_) {
      if (above_) return MoveStart({x, top_});
      above_ = true;
      below_ = false;
      y = top_;
    } else if (y < bottom_) {
      if (below_) return MoveStart({x, bottom_});
      below_ = true;
      above_ = false;
      y = bottom_;
    } else {
      above_ = below_ = false;
    }
    const plat::Point p{x, y};
    if (dotted_) {
      dc_->SetPixel(x, y, kBatchCurve);
    } else if (haveStart_) {
      if (run_.empty()) run_.push_back(start_);
      run_.push_back(p);
    }
    start_ = p;
    haveStart_ = true;
  }

private:
  void MoveStart(plat::Point p) {
    Flush();
    start_ = p;
    haveStart_ = true;
  }
  void Flush() {
    if (run_.size() >= 2) dc_->Polyline(run_.data(), static_cast<int>(run_.size()));
    run_.clear();
  }

  plat::Dc* dc_;
  int top_, bottom_;
  bool dotted_;
  bool above_ = false, below_ = false, haveStart_ = false;
  plat::Point start_;
  std::vector<plat::Point> run_;
};

// The first sample below n whose distance exceeds km, or n when none does.
// Distances that never fall with the sample (every .sor trace) are
// bisected; others are scanned.
class SampleSearch {
public:
  SampleSearch(COtdrDisplayView* view, int kind, const SorRecord* sor, const TrcRecord* trc, double range, int n)
      : view_(view), kind_(kind), sor_(sor), trc_(trc), range_(range), n_(n) {
    distances_.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
      const float d = view_->GetDistance_Position(kind_, sor_, trc_, range_, i);
      if (i > 0 && d < distances_.back()) sorted_ = false;
      distances_.push_back(d);
    }
  }
  int FirstBeyond(float km) const {
    if (sorted_) {
      return static_cast<int>(std::upper_bound(distances_.begin(), distances_.end(), km) - distances_.begin());
    }
    for (int i = 0; i < n_; ++i) {
      if (distances_[i] > km) return i;
    }
    return n_;
  }

private:
  COtdrDisplayView* view_;
  int kind_;
  const SorRecord* sor_;
  const TrcRecord* trc_;
  double range_;
  int n_;
  bool sorted_ = true;
  std::vector<float> distances_;
};

}  // namespace

void COtdrDisplayView::PrintReportGraph(plat::Dc* dc, plat::Rect* /*pageRect*/, int* cursor,
                                        const PrintedTrace& trace) {
  const COtdrDoc* doc = GetDocument();
  if (!dc || !cursor || !doc || !doc->m_reportFlags.PrintTraceGraph) return;

  plat::LogFont font;
  CreateReportFont(&font, 12, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(font);
  plat::Rect box;
  PrintReportGrid(dc, &box, cursor, trace.range, trace.levelSpan, trace.levelMax, trace.levelMin);
  PrintReportCurves(dc, box, trace.levels, trace.pointCount);
  PrintReportEvents(dc, box, trace);
  double distanceA = 0.0, distanceB = 0.0;
  if (trace.sor && trace.trc) {
    distanceA = GetDistance_Position(trace.kind, trace.sor, trace.trc, trace.range, trace.markerA);
    distanceB = GetDistance_Position(trace.kind, trace.sor, trace.trc, trace.range, trace.markerB);
  }
  PrintReportMarkers(dc, box, trace, distanceA, distanceB);
  *cursor = box.top - (kBoxHeight + 12);
  dc->SelectFont(oldFont);
}

void COtdrDisplayView::PrintReportGrid(plat::Dc* dc, plat::Rect* box, int* cursor, double range,
                                       double /*levelSpan*/, double /*levelMax*/, double /*levelMin*/) {
  const COtdrDoc* doc = GetDocument();
  if (!dc || !box || !cursor || !doc) return;
  int& y = *cursor;
  const bool drawn = doc->m_reportFlags.PrintTraceGraph && doc->m_reportFlags.PrintBackGrid;
  if (drawn) {
    const double kmPerDiv = g_bBatchMode ? range / 10.0 : m_dKmPerDiv;
    const double dbPerDiv = g_bBatchMode ? 6.0 : m_dDbPerDiv;
    dc->MoveTo(kBoxLeft, y);
    dc->LineTo(kBoxLeft + kBoxWidth, y);
    y -= 3;
    const std::string caption = plat::Format("%s %6.3f ", g_uiText[kTextTrace].c_str(), kmPerDiv * g_dUnitFactor) +
                                g_strUnitName + "/Div" + plat::Format(" %6.3f dB/Div", dbPerDiv);
    dc->TextOut(kBoxLeft, y, caption);
    y -= dc->GetTextExtent(caption).cy + 3;
  }
  *box = {kBoxLeft, y, kBoxLeft + kBoxWidth, y - kBoxHeight};
  if (!drawn || !doc->m_printOptions.bShowGrid) return;

  const plat::Pen oldPen = dc->SelectPen({plat::PS_DOT, 1, plat::RGB(100, 100, 100)});
  for (int i = 0; i <= 10; ++i) {
    const int gy = box->top - kBoxHeight * i / 10;
    dc->MoveTo(kBoxLeft, gy);
    dc->LineTo(kBoxLeft + kBoxWidth, gy);
    const int gx = kBoxLeft + kBoxWidth * i / 10;
    dc->MoveTo(gx, box->top);
    dc->LineTo(gx, box->bottom);
  }
  dc->SelectPen(oldPen);
}

void COtdrDisplayView::PrintReportCurves(plat::Dc* dc, const plat::Rect& box, const double* levels, int pointCount) {
  COtdrDoc* doc = GetDocument();
  if (!dc || !doc) return;
  const int top = box.top, bottom = box.bottom;

  if (g_bBatchMode) {
    // The whole batch trace, 60 dB over the box height, highest level at the
    // bottom edge; not clipped.
    const int n = std::clamp(pointCount, 0, kMaxLevels);
    if (!levels || n <= 0) return;
    const double highest = *std::max_element(levels, levels + kMaxLevels);
    const double step = static_cast<double>(kBoxWidth) / n;
    const plat::Pen oldPen = dc->SelectPen({plat::PS_SOLID, 1, kBatchCurve});
    std::vector<plat::Point> curve;
    curve.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const plat::Point p{kBoxLeft + plat::TruncToInt32(i * step),
                          bottom + plat::TruncToInt32(kBoxHeight * (highest - levels[i]) / 60.0)};
      if (m_bDottedTrace) dc->SetPixel(p.x, p.y, kBatchCurve);
      else curve.push_back(p);
    }
    if (curve.size() >= 2) dc->Polyline(curve.data(), static_cast<int>(curve.size()));
    dc->SelectPen(oldPen);
    return;
  }

  const plat::Rect& g = m_rcReportGraph;
  const int graphHeight = g.Height();
  if (graphHeight <= 0) return;
  // The window's place in the graph: the page shows what the screen
  // shows, at the very top of a taller graph too.
  const double yOff = (GetGraphSize().cy - graphHeight) - m_dScrollY;

  // One trace's curve over the window the screen shows, at xs units per
  // sample; level(i) is how far sample i lies above the box's bottom in
  // screen pixels before the vertical shift.
  auto drawCurve = [&](double xs, int points, plat::COLORREF colour, auto&& level) {
    if (!(xs > 0.0) || !std::isfinite(xs)) return;
    const int first = plat::TruncToInt32(g.left / xs);
    const int count = plat::TruncToInt32((g.right - m_dScrollX) / xs - (g.left - m_dScrollX) / xs);
    if (count <= 0 || first == INT32_MIN) return;
    const double step = static_cast<double>(kBoxWidth) / count;
    const double last = g.right / xs;
    const int n = std::clamp(points, 0, kMaxLevels);
    const plat::Pen oldPen = dc->SelectPen({plat::PS_SOLID, 1, colour});
    {
      ClippedCurve curve(dc, top, bottom, m_bDottedTrace != 0);
      for (int i = std::max(first, 0); i < last && i < n; ++i) {
        const int x = kBoxLeft + plat::TruncToInt32((static_cast<double>(i) - first) * step);
        const int64_t t = plat::TruncToInt32(-yOff + level(i));
        curve.Add(x, bottom + static_cast<int>(std::clamp<int64_t>(t * kBoxHeight / graphHeight, INT32_MIN / 2, INT32_MAX / 2)));
      }
    }
    dc->SelectPen(oldPen);
  };

  const TraceList* list = OpenTraceList();
  if (doc->m_printOptions.nLayout != 2) {
    int slot = 0;
    if (list) {
      for (const auto& rec : *list) {
        if (rec->IsPath(doc->m_strTraceName)) {
          slot = std::clamp(rec->m_nSlot, 0, kTraceSlots - 1);
          break;
        }
      }
    }
    const double offset = doc->m_dSelectedOffset * m_dPixPerDb;
    drawCurve(m_dPixPerSample, doc->m_nPoints, ToColorRef(doc->m_crTrace[slot]),
              [&](int i) { return -offset + (doc->m_dMaxLevel - doc->m_dLevel[i]) * m_dPixPerDb; });
    return;
  }

  // Combined Trace: every open trace from its own top, as the screen draws
  // it, each at its own sample spacing.
  if (!list) return;
  const double docSpacing = doc->m_sorRecord.fxd.dataSpacing[0];
  for (const auto& rec : *list) {
    const double recSpacing = rec->m_sorRecord.fxd.dataSpacing[0];
    double ratio = recSpacing == 0.0 ? 0.0 : docSpacing / recSpacing;
    // A .trc trace has no data spacing: its samples count as the document's.
    if (ratio == 0.0 || !std::isfinite(ratio)) ratio = 1.0;
    const TraceRecord& r = *rec;
    drawCurve(m_dPixPerSample / ratio, r.m_nPoints, ToColorRef(r.m_crSlot[std::clamp(r.m_nSlot, 0, kTraceSlots - 1)]),
              [&](int i) { return (r.m_dMaxLevel - r.m_dLevel[i]) * m_dPixPerDb; });
  }
}

void COtdrDisplayView::PrintReportEvents(plat::Dc* dc, const plat::Rect& box, const PrintedTrace& trace) {
  const EventRow* const events = trace.events;
  const SorRecord* const sor = trace.sor;
  const TrcRecord* const trc = trace.trc;
  const int pointCount = trace.pointCount, kind = trace.kind;
  const COtdrDoc* doc = GetDocument();
  if (!dc || !doc || !sor || !trc || !events) return;
  if (!doc->m_reportFlags.PrintTraceGraph || !doc->m_reportFlags.PrintMark || !m_bShowEventBar) return;
  int first = 0, last = pointCount - 1;
  if (!g_bBatchMode) {
    if (!(m_dPixPerSample > 0.0)) return;
    first = plat::TruncToInt32(m_rcReportGraph.left / m_dPixPerSample);
    last = plat::TruncToInt32(m_rcReportGraph.right / m_dPixPerSample);
  }
  if (static_cast<int64_t>(last) - first <= 0) return;
  const double scale = static_cast<double>(kBoxWidth) / (static_cast<int64_t>(last) - first);
  const int n = std::clamp(pointCount, 0, kMaxLevels);
  const int rows = std::clamp(trace.eventCount, 0, kMaxEventRows);
  if (rows == 0) return;
  const SampleSearch search(this, kind, sor, trc, trace.range, n);
  for (int k = 0; k < rows; ++k) {
    const EventRow& row = events[k];
    const int index = search.FirstBeyond(static_cast<float>(EventRowSampleKm(row.fLocation, kind, *sor)));
    const int x = kBoxLeft + plat::TruncToInt32((static_cast<double>(index) - first) * scale) - 6;
    const int y = box.bottom + 16;
    if (x < 44 || x > kBoxLeft + kBoxWidth) continue;
    DrawEventFlag(row.nType, x, y, dc);
  }
}

void COtdrDisplayView::PrintReportMarkers(plat::Dc* dc, const plat::Rect& box, const PrintedTrace& trace,
                                          double distanceA, double distanceB) {
  const int pointCount = trace.pointCount, markerA = trace.markerA, markerB = trace.markerB;
  const COtdrDoc* doc = GetDocument();
  if (!dc || !doc) return;
  if (!doc->m_printOptions.bShowMarker || !doc->m_reportFlags.PrintTraceGraph || !doc->m_reportFlags.PrintMark) return;
  int first = 0, last = pointCount - 1;
  if (!g_bBatchMode) {
    if (!(m_dPixPerSample > 0.0)) return;
    first = plat::TruncToInt32(m_rcReportGraph.left / m_dPixPerSample);
    last = plat::TruncToInt32(m_rcReportGraph.right / m_dPixPerSample);
  }
  if (static_cast<int64_t>(last) - first <= 0) return;
  const double scale = static_cast<double>(kBoxWidth) / (static_cast<int64_t>(last) - first);
  const int active = doc->m_nActiveMarker == 1 ? 1 : 0;
  const int bottom = box.bottom;
  int offset[2] = {kBoxHeight - 8, kBoxHeight - 8};
  if (std::abs(static_cast<double>(markerA) - markerB) * scale < 60.0) offset[1 - active] -= 15;

  const plat::Pen oldPen = dc->SelectPen({plat::PS_SOLID, 2, plat::RGB(0, 0, 0)});
  const plat::COLORREF oldText = dc->GetTextColor();
  const int oldMode = dc->SetBkMode(plat::OPAQUE);
  const int markers[2] = {markerA, markerB};
  const double distances[2] = {distanceA, distanceB};
  const char names[2] = {'A', 'B'};
  for (int m = 0; m < 2; ++m) {
    if (m == active) {
      dc->SetTextColor(plat::RGB(255, 255, 255));
      dc->SetBkColor(plat::RGB(0, 64, 128));
    } else {
      dc->SetTextColor(plat::RGB(0, 0, 0));
      dc->SetBkColor(plat::RGB(255, 255, 255));
    }
    const int r = offset[m];
    const int labelY = bottom + r + 5;
    const int x = kBoxLeft + plat::TruncToInt32((static_cast<double>(markers[m]) - first) * scale);
    const bool left = m == 0 ? x < kBoxLeft : x <= kBoxLeft;
    const bool right = m == 0 ? x >= kBoxLeft + kBoxWidth : x > kBoxLeft + kBoxWidth;
    if (left) {
      dc->TextOut(kBoxLeft, labelY, std::string(1, names[m]) + "<-");
    } else if (right) {
      const std::string arrow = std::string("->") + names[m];
      dc->TextOut(kBoxLeft + kBoxWidth - plat::TruncToInt32(arrow.size() * 6.5), labelY, arrow);
    } else {
      dc->MoveTo(x, bottom);
      dc->LineTo(x, bottom + r - 12);
      const std::string label =
          plat::Format(m == 0 ? "A %7.5f " : "B %7.5f ", distances[m] * g_dUnitFactor) + g_strUnitName;
      const int labelX = x < kBoxLeft + kBoxWidth / 2 ? x : x - dc->GetTextExtent(label).cx;
      dc->TextOut(labelX, labelY, label);
    }
  }
  // The blocks below print in black on white again.
  dc->SetBkColor(plat::RGB(255, 255, 255));
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
  dc->SelectPen(oldPen);
}
