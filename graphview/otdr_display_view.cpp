/*
 * Builds the trace graph view and keeps its levels and auxiliary-marker slots in step with the
 * document. The constructor allocates the fixed-size text, event and level tables and publishes
 * the view through two globals, which the destructor clears. OnUpdate rereads the current trace's
 * levels and relevels the active marker's slots on hint 0. Any other hint follows the selected
 * event and recomputes both marker windows. OnInitialUpdate and FitGraphToWindow set the graph
 * size that zooming and scrolling start from.
 */
#include "graphview/otdr_display_view.h"

#include <algorithm>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "platform/memory_dc.h"
#include "platform/numeric.h"
#include "resources/command_ids.h"
#include "graphview/window_layout.h"

COtdrDisplayView::COtdrDisplayView()
    : m_traceTexts(std::make_unique<TraceTextTable[]>(kTraceTextCells)),
      m_reportEvents(std::make_unique<EventRow[]>(kReportEventRows)),
      m_dLevel(std::make_unique<double[]>(kMaxLevels)),
      m_dPanelLevels(std::make_unique<double[]>(kMaxLevels)) {
  m_lfText = plat::DefaultGuiFont();
  m_lfText.height = 13;
  m_fontText = m_lfText;
  // Both buffers exist from the start and hold no picture until the first
  // paint.
  m_pGraphDC = std::make_unique<plat::MemoryDc>();
  m_pSnapshotDC = std::make_unique<plat::MemoryDc>();
  g_pDisplayView = this;
  g_pGraphExport = this;
  g_traceScale.dFactor = 1.0;
  g_traceScale.dPixelsPerSample = 0.0;
  for (auto& s : m_strReadouts) s = "--.----";
  RegisterCommands();
  RegisterNavigationCommands();
  RegisterPrintCommands();
}

COtdrDisplayView::~COtdrDisplayView() {
  // Clears each global only while it still points at this view.
  if (g_pDisplayView == this) g_pDisplayView = nullptr;
  if (g_pGraphExport == this) g_pGraphExport = nullptr;
}

// Null when the view has no document or the document is not a COtdrDoc.
COtdrDoc* COtdrDisplayView::GetDocument() const { return dynamic_cast<COtdrDoc*>(plat::View::GetDocument()); }

void COtdrDisplayView::ScrollToX(int x) { ScrollToPosition({x, GetScrollPosition().y}); }

void COtdrDisplayView::OnInitialUpdate() {
  plat::ScrollView::OnInitialUpdate();
  m_bRedrawGraph = 1;
  if (m_bMaximizeOnInit) InitialLayout();
  if (CanZoom(kZoomedAtAll)) {
    // A zoomed graph keeps its size and goes back to its vertical position.
    ScrollToPosition({GetScrollPosition().x, plat::TruncToInt32(m_dScrollY)});
    m_dScrollY = GetScrollPosition().y;
    return;
  }
  const plat::Rect rc = GetClientRect();
  SetGraphSize({rc.Width(), rc.Height()});
  SetScrollSizes(plat::MM_TEXT, m_sizeGraph);
  m_sizeClient = m_sizeGraph;
}

void COtdrDisplayView::FitGraphToWindow() {
  const plat::Rect rc = GetClientRect();
  m_sizeGraph = {rc.Width(), rc.Height()};
  SetScrollSizes(plat::MM_TEXT, m_sizeGraph);
  m_nZoomState = 3;
  m_dPixPerSample = 1.0;
  m_dPixPerDb = 1.0;
  m_nZoomDepth = 0;
  Invalidate(true);
}


// ---- View update ----

void COtdrDisplayView::OnUpdate(plat::View*, long hint) {
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  // Both flags must be set, and clearing g_bTraceOpened makes the fit run once for each opened
  // trace.
  if (g_bOpenReplaces && g_bTraceOpened) {
    FitGraphToWindow();
    g_bTraceOpened = 0;
    m_bCloseGuard = 0;
  }
  if (doc->m_bNewTraceMarks) {
    m_dTraceOffset = 0.0;
    doc->m_bNewTraceMarks = 0;
  }
  if (!doc->HasTrace()) return;

  if (hint == 0) {
    ComputeTraceLevels(doc->m_nTraceFileKind, &doc->m_sorRecord, &doc->m_trcRecord, &doc->m_dRange,
                       &doc->m_nPoints, m_dLevel.get(), &m_dRange, &m_dLevelMin, &m_dLevelMax, &m_dLevelSpan);
    RelevelActiveSlots();
  } else {
    FollowSelectedEvent();
  }
  Invalidate(true);
}

void COtdrDisplayView::RelevelActiveSlots() {
  COtdrDoc* doc = GetDocument();
  // n is capped at kMaxLevels, so every index clamped to n - 1 stays inside m_dLevel.
  const int n = std::min(doc->m_nPoints, kMaxLevels);
  if (n <= 0) return;
  const int m = doc->m_nActiveMarker == 1 ? 1 : 0;
  // Each marker owns four insertion-loss slots and three reflectance slots; an active marker of 1
  // picks B's slots, and any other value picks A's.
  AuxMarker* il = &doc->m_insLossMarkers[m * 4];
  for (int k = 0; k < 2; ++k) {
    AuxMarker& first = il[2 * k];
    AuxMarker& second = il[2 * k + 1];
    // Ends that coincide are clamped into 0..n-1; ends that differ are left as they are.
    if (first.nIndex == second.nIndex) first.nIndex = second.nIndex = std::clamp(first.nIndex, 0, n - 1);
    first.dValue = AuxLevel(first.nIndex, second.nIndex, first.nIndex);
    second.dValue = AuxLevel(first.nIndex, second.nIndex, second.nIndex);
  }
  AuxMarker* refl = &doc->m_reflMarkers[m * 3];
  if (refl[0].nIndex == refl[1].nIndex) refl[0].nIndex = refl[1].nIndex = std::clamp(refl[0].nIndex, 0, n - 1);
  refl[0].dValue = AuxLevel(refl[0].nIndex, refl[1].nIndex, refl[0].nIndex);
  refl[1].dValue = AuxLevel(refl[0].nIndex, refl[1].nIndex, refl[1].nIndex);
  // The third reflectance slot reads the trace level directly rather than through the pair rule.
  refl[2].dValue = m_dLevel[std::clamp(refl[2].nIndex, 0, n - 1)] + m_dTraceOffset;
}

void COtdrDisplayView::FollowSelectedEvent() {
  COtdrDoc* doc = GetDocument();
  const int n = std::min(doc->m_nPoints, kMaxLevels);
  if (n <= 0) return;
  const int m = doc->m_nActiveMarker == 1 ? 1 : 0;
  const int marker = m == 0 ? doc->m_nMarkerA : doc->m_nMarkerB;

  // Centre the marker when it would otherwise sit in the left half of a
  // graph that reaches on to the right.
  const double pps = static_cast<double>(m_sizeGraph.cx) / n;
  const int cw = GetClientRect().Width();
  // With n 1000 and a graph 2000 wide, pps is 2: marker 700 in an 800-pixel client gives 300 * 2 *
  // 2 = 1200 > 800, so x scrolls to 1400 - 400 = 1000, while marker 900 gives 400 and no scroll.
  if ((n - marker) * pps * 2.0 > cw) ScrollToX(plat::TruncToInt32(marker * pps - cw / 2.0));

  AuxMarker* il = &doc->m_insLossMarkers[m * 4];
  AuxMarker* refl = &doc->m_reflMarkers[m * 3];
  const int kind = doc->m_nTraceFileKind;
  if (kind == 0) {
    const SorRecord& sor = doc->m_sorRecord;
    const int ev = doc->m_nCurEvent;
    if (ev >= 0 && ev < std::clamp<int>(sor.key.eventCount, 0, kSorMaxKeyEvents)) {
      const KeyEvent& key = sor.key.events[ev];
      auto sample = [&](int loc) {
        return doc->GetPosition_Distance(
            static_cast<float>(EventRowSampleKm(COtdrDoc::EventTimeToDistance(key.markerLocations[loc], 0, sor), kind, sor)));
      };
      for (int k = 0; k < 4; ++k) il[k].nIndex = sample(k);
      refl[0].nIndex = sample(0);
      refl[1].nIndex = sample(1);
      // An event code starting with '0' takes marker location 2 for the third slot; any other code
      // takes location 4.
      refl[2].nIndex = sample(key.eventCode[0] == '0' ? 2 : 4);
    }
  } else if (kind == 1) {
    // For a .trc trace the slots shift by as many samples as the marker moved since it was last
    // drawn.
    const int moved = marker - (m == 0 ? m_nDrawnMarkerA : m_nDrawnMarkerB);
    for (int k = 0; k < 4; ++k) il[k].nIndex += moved;
    for (int k = 0; k < 3; ++k) refl[k].nIndex += moved;
  }
  // Both windows are recomputed whatever the kind, also when no event was in range.
  CalcInsertionLossWindow(m);
  CalcReflectanceWindow(m);
}
