// The trace view's picture. Grid, curves and event symbols are expensive
// and go into the persistent graph buffer, rebuilt only when flagged; every
// paint copies that buffer into a frame buffer, puts the cheap marker
// layers on top, and hands the result to the window and to the snapshot
// that the bitmap export reads.

#include <algorithm>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/trace_record.h"
#include "graphview/otdr_display_view.h"
#include "platform/frames.h"
#include "platform/memory_dc.h"
#include "platform/numeric.h"
#include "document/trace_list.h"

namespace {

// QPainter misbehaves far outside any real surface; no graph is wider than
// this.
constexpr int kCoordLimit = 1 << 24;

int DeviceCoord(double v) { return std::clamp(plat::TruncToInt32(v), -kCoordLimit, kCoordLimit); }

plat::COLORREF ToColorRef(const Rgb& c) { return plat::RGB(c.r, c.g, c.b); }

// A memory Dc that owns the bitmap selected into it: the graph buffer and
// the snapshot live as long as the view keeps them.
class BufferDc : public plat::MemoryDc {
public:
  BufferDc(const plat::Dc& reference, int w, int h) : plat::MemoryDc(&reference) {
    bitmap_.CreateCompatibleBitmap(reference, w, h);
    SelectBitmap(&bitmap_);
    SetMapMode(reference.GetMapMode());
  }
  // The painter lets go of the bitmap before the bitmap goes.
  ~BufferDc() override { SelectBitmap(nullptr); }

private:
  plat::Bitmap bitmap_;
};

bool HasOpenTraces() {
  const TraceList* list = OpenTraceList();
  return list && !list->IsEmpty();
}

}  // namespace

void COtdrDisplayView::OnDraw(plat::Dc& dc) {
  // A paint must never open a box, whatever the conversions meet.
  MeasurePaintScope paintScope;
  COtdrDoc* doc = GetDocument();
  if (!doc) return;

  const plat::Rect client = GetClientRect();
  const plat::Size graph = GetGraphSize();
  if (graph.cx == client.Width() && graph.cy == client.Height() && !m_zoomHistory.empty()) m_zoomHistory.clear();

  bool newFile = false;
  if (g_bNewFileLoaded) {
    RecalcExtents();
    g_bNewFileLoaded = 0;
    m_nIlAuxPainted = 0;
    m_nReflAuxPainted = 0;
    m_bMarkersFromFile = 0;
    newFile = true;
  }

  BufferDc frame(dc, client.Width(), client.Height());
  const plat::Rect paint = dc.DPtoLP(client);
  m_rcLogClient = dc.DPtoLP(client);
  const int pw = paint.right - paint.left, ph = paint.bottom - paint.top;
  frame.SetWindowOrg(paint.left, paint.top);
  frame.FillSolidRect(paint, dc.GetBkColor());

  if (m_bRedrawGraph || g_bEventsChangedGraph || g_bTableSelChanged) {
    PaintGraphBuffer(&frame);
    g_bEventsChangedGraph = 0;
  }
  frame.BitBlt(paint.left, paint.top, pw, ph, *m_pGraphDC, paint.left, paint.top);

  m_nPaintMapMode = dc.GetMapMode();
  if (m_nPaintMapMode != m_nReportMapMode) m_rcReportGraph = paint;

  if (!doc->m_strTraceName.empty() && HasOpenTraces()) {
    DrawMarkers(doc, &frame);
    if (newFile) {
      g_dMarkerADistPrev = g_dMarkerADist;
      g_dMarkerBDistPrev = g_dMarkerBDist;
    }
    DrawInsertionLossMarkers(&frame, doc);
    DrawReflectanceMarkers(&frame, doc);
    g_bTableSelChanged = 0;
  }

  dc.BitBlt(paint.left, paint.top, pw, ph, frame, paint.left, paint.top);
  PrepareSnapshotDC(&frame);
  m_pSnapshotDC->BitBlt(paint.left, paint.top, pw, ph, frame, paint.left, paint.top);
}

void COtdrDisplayView::PaintGraphBuffer(plat::Dc* pDC) {
  const plat::Rect client = GetClientRect();
  m_pGraphDC = std::make_unique<BufferDc>(*pDC, client.Width(), client.Height());
  // From here on the client rectangle is kept in the buffer's logical units.
  m_rcClient = pDC->DPtoLP(client);
  m_pGraphDC->SetWindowOrg(m_rcClient.left, m_rcClient.top);
  m_pGraphDC->FillSolidRect(m_rcClient, pDC->GetBkColor());

  COtdrDoc* doc = GetDocument();
  if (!doc || doc->m_strTraceName.empty() || !HasOpenTraces()) return;
  DrawGridAndScales(doc, m_pGraphDC.get());
  DrawTraces(doc, m_pGraphDC.get());
  DrawEventSymbols(doc, m_pGraphDC.get(), pDC);
  m_bRedrawGraph = 0;
  m_bKeepScale = 0;
}

void COtdrDisplayView::DrawGridAndScales(COtdrDoc* doc, plat::Dc* dc) {
  const plat::Point scroll = GetScrollPosition();
  m_dScrollX = scroll.x;
  m_dScrollY = scroll.y;
  const plat::Pen oldPen = dc->SelectPen({plat::PS_DOT, 1, plat::RGB(100, 100, 100)});
  const plat::Rect client = GetClientRect();
  const int sx = plat::TruncToInt32(m_dScrollX), sy = plat::TruncToInt32(m_dScrollY);
  m_rcPlot = {client.left + sx, client.top + sy, client.right + sx, client.bottom + sy};

  if (m_bShowGrid) {
    const int left = m_rcPlot.left, top = m_rcPlot.top, w = m_rcPlot.Width(), h = m_rcPlot.Height();
    for (int i = 0; i <= 10; ++i) {
      const int y = top + h * i / 10;
      const plat::Point across[2] = {{left, y}, {left + w, y}};
      dc->Polyline(across, 2);
      const int x = left + w * i / 10;
      const plat::Point down[2] = {{x, top}, {x, top + h}};
      dc->Polyline(down, 2);
    }
  }

  if (doc->HasTrace()) {
    const plat::Size graph = GetGraphSize();
    m_dPixPerSample = doc->m_nPoints > 0 ? static_cast<double>(graph.cx) / doc->m_nPoints : 0.0;
    m_dPixPerDb = graph.cy / 60.0;
    g_traceScale.dPixelsPerDb = m_dPixPerDb;
    if (!m_bKeepScale && m_bZoomedIn && g_nOpenTraceCount != 1) {
      // All open traces share one scale while zoomed in.
      m_dPixPerSample = g_traceScale.dPixelsPerSample;
      m_dPixPerDb = g_traceScale.dPixelsPerDb;
    }
    m_dKmPerDiv = graph.cx > 0 ? m_rcPlot.Width() * doc->m_dRange / (graph.cx * 10.0) : 0.0;
    m_dDbPerDiv = graph.cy > 0 ? m_rcPlot.Height() * 60.0 / (graph.cy * 10.0) : 0.0;

    const double km = g_dUnitFactor * m_dKmPerDiv;
    std::string text;
    if (m_dKmPerDiv > 1.98) text = plat::Format("%s %6.1f ", "", km);
    else if (m_dKmPerDiv > 0.98) text = plat::Format("%s %6.2f ", "", km);
    else if (m_dKmPerDiv > 0.0005) text = plat::Format("%s %6.3f ", "", km);
    else text = plat::Format("%s %7.3f ", "", km);
    text += g_strUnitName;
    text += "/Div";
    if (m_dDbPerDiv > 1.98) text += plat::Format(" %6.1f dB/Div", m_dDbPerDiv);
    else if (m_dDbPerDiv > 0.98) text += plat::Format(" %6.2f dB/Div", m_dDbPerDiv);
    else text += plat::Format("%6.3f dB/Div", m_dDbPerDiv);
    doc->m_strGraphCaption = text;
    if (plat::ChildFrame* frame = GetParentFrame()) frame->SetWindowText(text);
  }
  dc->SelectPen(oldPen);
}

void COtdrDisplayView::DrawTraces(COtdrDoc* doc, plat::Dc* dc) {
  const TraceList* list = OpenTraceList();
  if (!list) return;
  if (!g_bTracesSwapped) m_traceLegend.clear();

  double minSpacing = 999999999999.0;
  for (const auto& rec : *list) {
    const double spacing = rec->m_sorRecord.fxd.dataSpacing[0];
    if (spacing < minSpacing) minSpacing = spacing;
  }
  m_dMinSampleSpacing = minSpacing;

  const plat::Size graph = GetGraphSize();
  const int docPoints = doc->m_nPoints;
  if (docPoints > 0) {
    const double pps = static_cast<double>(GetClientRect().Width()) / docPoints;
    if (pps > g_traceScale.dPixelsPerSample) {
      m_dPixPerSample = pps;
      g_traceScale.dPixelsPerSample = pps;
      g_traceScale.dPixelsPerDb = graph.cy / 60.0;
    }
  }
  m_ptCurveOrigin = {m_rcClient.left, m_rcClient.bottom};

  const double docSpacing = doc->m_sorRecord.fxd.dataSpacing[0];
  std::vector<plat::Point> curve;
  for (const auto& rec : *list) {
    plat::Pen pen{plat::PS_SOLID, 1, ToColorRef(rec->m_crSlot[std::clamp(rec->m_nSlot, 0, kTraceSlots - 1)])};
    if (g_bOpenReplaces) pen = {plat::PS_SOLID, 2, plat::RGB(255, 0, 0)};
    else if (rec->IsPath(doc->m_strTraceName)) pen.width = 2;
    const plat::Pen oldPen = dc->SelectPen(pen);

    const int n = std::clamp(rec->m_nPoints, 0, kMaxLevels);
    const double top = rec->m_dMaxLevel;
    const double recSpacing = rec->m_sorRecord.fxd.dataSpacing[0];
    // A .trc trace has no data spacing: its samples are taken as the
    // document's.
    const double ratio = docSpacing == 0.0 || recSpacing == 0.0 ? 1.0 : docSpacing / recSpacing;
    m_dPixPerSample = docPoints > 0 ? static_cast<double>(graph.cx) / docPoints : 0.0;
    const double step = m_dPixPerSample / ratio;
    // A dragged trace has its shift in its levels already; its offset is
    // only bookkeeping.
    auto yOf = [&](int i) {
      return graph.cy - DeviceCoord((top - rec->m_dLevel[i]) * m_dPixPerDb);
    };

    if (n > 0) {
      curve.clear();
      curve.reserve(n);
      curve.push_back({0, yOf(0)});
      for (int i = 1; i < n; ++i) {
        m_ptCurve = {DeviceCoord(i * step), yOf(i)};
        if (m_bDottedTrace) dc->SetPixel(m_ptCurve.x, m_ptCurve.y, plat::RGB(0, 155, 78));
        else curve.push_back(m_ptCurve);
      }
      // One joined line through every sample, no decimation.
      if (!m_bDottedTrace && curve.size() > 1) dc->Polyline(curve.data(), static_cast<int>(curve.size()));
    }
    dc->SelectPen(oldPen);

    if (!g_bTracesSwapped) {
      m_legendEntry = {ToColorRef(rec->m_crSlot[std::clamp(rec->m_nSlot, 0, kTraceSlots - 1)]), rec->m_strPath};
      m_traceLegend.push_back(m_legendEntry);
    }
  }
  m_dlgRemoveTrace.m_items.assign(m_traceLegend.begin(), m_traceLegend.end());
  dc->SetWindowOrg(m_rcClient.left, m_rcClient.top);
}

void COtdrDisplayView::PrepareSnapshotDC(plat::Dc* dc) {
  const plat::Rect client = GetClientRect();
  m_pSnapshotDC = std::make_unique<BufferDc>(*dc, client.Width(), client.Height());
  m_pSnapshotDC->SetWindowOrg(m_rcLogClient.left, m_rcLogClient.top);
  m_pSnapshotDC->FillSolidRect(m_rcLogClient, dc->GetBkColor());
}
