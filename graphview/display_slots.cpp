// The four trace slots of the toolbar, the choice of the current trace,
// closing it and removing a chosen one. Whatever the command, the trace to
// show is read again through the application's open path, and the graph's
// scale is fitted to it.

#include <algorithm>
#include <cstring>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/trace_record.h"
#include "graphview/otdr_display_view.h"
#include "platform/command.h"
#include "platform/frames.h"
#include "platform/numeric.h"
#include "resources/command_ids.h"
#include "document/trace_list.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr char kNoTrace[] = "space";
// The last fit after a new file leaves room for this many more pixels.
constexpr int kFitSlack = 17;

// Slot K (1..4) is stored at index 4 - K.
int FlagIndex(int slot) { return 4 - slot; }

void ClearSwapRecord(COtdrDisplayView& view) {
  view.m_nSwapFirst = view.m_nSwapSecond = 0;
  g_nSwapFirst = g_nSwapSecond = 0;
  g_bTracesSwapped = 0;
  g_bTracesInOrder = 1;
}

plat::MainFrame* MainFrameOf(const COtdrDisplayView& view) {
  if (plat::ChildFrame* frame = view.GetParentFrame())
    if (plat::MainFrame* main = frame->GetMainFrame()) return main;
  return g_pOpenTraces ? g_pOpenTraces->OpenTracesMainFrame() : nullptr;
}

}  // namespace

int COtdrDisplayView::SelectedSlotIndex() const {
  for (int slot = 1; slot <= 4; ++slot)
    if (m_bSlotSelected[FlagIndex(slot)]) return slot - 1;
  return -1;
}

void COtdrDisplayView::UndoTraceSwap() {
  if (g_bTracesSwapped && g_pOpenTraces) g_pOpenTraces->SwapTraces2(g_nSwapFirst, g_nSwapSecond);
}

// ---- Slot commands ----

void COtdrDisplayView::OnSelectTrace1() {
  if (g_bOpenReplaces || m_bSlotSelected[FlagIndex(1)]) return;
  if (g_pOpenTraces && !g_pOpenTraces->SaveModifiedTrace()) return;
  g_bNewTraceSelected = 0;
  m_bMarkersFromFile = 0;
  std::fill(std::begin(m_bSlotSelected), std::end(m_bSlotSelected), 0);
  m_bSlotSelected[FlagIndex(1)] = 1;
  SelectTrace(0);
}

void COtdrDisplayView::OnSelectTrace2() {
  if (g_bOpenReplaces || m_bSlotSelected[FlagIndex(2)]) return;
  if (g_pOpenTraces && !g_pOpenTraces->SaveModifiedTrace()) return;
  g_bNewTraceSelected = 0;
  m_bMarkersFromFile = 0;
  std::fill(std::begin(m_bSlotSelected), std::end(m_bSlotSelected), 0);
  m_bSlotSelected[FlagIndex(2)] = 1;
  SelectTrace(1);
}

void COtdrDisplayView::OnSelectTrace3() {
  if (g_bOpenReplaces || m_bSlotSelected[FlagIndex(3)]) return;
  if (g_pOpenTraces && !g_pOpenTraces->SaveModifiedTrace()) return;
  g_bNewTraceSelected = 0;
  m_bMarkersFromFile = 0;
  std::fill(std::begin(m_bSlotSelected), std::end(m_bSlotSelected), 0);
  m_bSlotSelected[FlagIndex(3)] = 1;
  SelectTrace(2);
}

void COtdrDisplayView::OnSelectTrace4() {
  if (g_bOpenReplaces || m_bSlotSelected[FlagIndex(4)]) return;
  if (g_pOpenTraces && !g_pOpenTraces->SaveModifiedTrace()) return;
  g_bNewTraceSelected = 0;
  m_bMarkersFromFile = 0;
  std::fill(std::begin(m_bSlotSelected), std::end(m_bSlotSelected), 0);
  m_bSlotSelected[FlagIndex(4)] = 1;
  SelectTrace(3);
}

void COtdrDisplayView::OnUpdateSelectTrace(plat::CmdUI& ui, int slot) {
  const COtdrDoc* doc = GetDocument();
  plat::MainFrame* main = MainFrameOf(*this);
  const int id = ID_TRACE_SELECT_1 + slot - 1;
  if (g_bOpenReplaces || !doc || !doc->HasTrace() || g_nOpenTraceCount < slot) {
    ui.Enable(false);
    // A disabled slot shows no colour bar.
    if (main) main->ClearToolbarMark(id);
    return;
  }
  ui.Enable(true);
  int& flag = m_bSlotSelected[FlagIndex(slot)];
  if (!g_bNewTraceSelected) {
    ui.SetCheck(flag ? 1 : 0);
  } else if (g_nOpenTraceCount == slot) {
    // The trace just added becomes the selected slot.
    std::fill(std::begin(m_bSlotSelected), std::end(m_bSlotSelected), 0);
    flag = 1;
    ui.SetCheck(1);
  } else {
    ui.SetCheck(0);
    flag = 0;
  }
  if (main) {
    // The legend is rebuilt only by a paint and may be shorter than the
    // list: a slot without an entry gets no bar.
    auto entry = m_traceLegend.begin();
    for (int i = 0; i < slot; ++i) {
      const int barId = ID_TRACE_SELECT_1 + i;
      if (entry != m_traceLegend.end()) {
        main->SetToolbarMark(barId, entry->colour);
        ++entry;
      } else {
        main->ClearToolbarMark(barId);
      }
    }
  }
  m_bCloseGuard = 0;
}

void COtdrDisplayView::SelectTrace(int index) {
  TraceList* list = OpenTraceList();
  COtdrDoc* doc = GetDocument();
  if (!list || !doc || !g_pOpenTraces || list->GetCount() <= 1) return;
  LoadDisplayParams(doc);
  UndoTraceSwap();
  const int count = list->GetCount();
  const int i = std::clamp(index, 0, count - 1);
  std::string path;
  for (int k = 0; k <= i; ++k) {
    const TraceRecord* rec = list->GetAt(k);
    m_dTraceOffset = m_dPickedOffset = doc->m_dSelectedOffset = rec->m_dLevelOffset;
    path = rec->m_strPath;
  }
  if (i != count - 1) {
    g_pOpenTraces->SwapTraces(i, count - 1);
    m_nSwapFirst = g_nSwapFirst = i;
    m_nSwapSecond = g_nSwapSecond = count - 1;
  }
  g_bReopenTrace = 1;
  g_pOpenTraces->ReloadTrace(path);
  g_bReopenTrace = 0;
  if (doc->m_strTraceName != path) {
    // The chosen file could not be read and left the list: the checked
    // slot is the one of the trace shown instead, so every other button,
    // the chosen one included, can be pressed.
    std::fill(std::begin(m_bSlotSelected), std::end(m_bSlotSelected), 0);
    const int shown = list->Find(doc->m_strTraceName);
    if (shown >= 0 && shown < 4) m_bSlotSelected[FlagIndex(shown + 1)] = 1;
  }
  m_bSelectFit = 1;
  RecalcExtents();
  m_nIlAuxPainted = 0;
  m_nReflAuxPainted = 0;
}

void COtdrDisplayView::LoadDisplayParams(COtdrDoc* doc) {
  if (!doc) return;
  if (g_nOpenTraceCount > 1 && g_traceScale.dRange < doc->m_dRange) m_bLongerTrace = 1;
  g_traceScale.dRange = doc->m_dRange;
  g_traceScale.dAcqRange = doc->m_sorRecord.fxd.acquisitionRange;
  g_traceScale.dGroupIndex = doc->m_sorRecord.fxd.groupIndex;
  g_traceScale.dPixelsPerSample = doc->m_nPoints > 0 ? static_cast<double>(m_sizeGraph.cx) / doc->m_nPoints : 0.0;
  g_traceScale.dPixelsPerDb = m_sizeGraph.cy / 60.0;
  g_traceScale.nPoints = doc->m_nPoints;
  g_traceScale.nDataSpacing = doc->m_sorRecord.fxd.dataSpacing[0];
  g_traceScale.strName = doc->m_strTraceName;
}

void COtdrDisplayView::RecalcExtents() {
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  // The repaint this asks for may come back here while a new file is still
  // pending; that pass must not fit the graph again.
  const bool nested = m_bInRecalcExtents != 0;
  m_bInRecalcExtents = 1;
  const int n = doc->m_nPoints;
  const bool convertible = n > 0 && doc->m_dRange != 0.0;

  // The markers keep their distances from the outgoing trace's scale.
  if (g_nOpenTraceCount > 1 && g_traceScale.nPoints > 0 && convertible) {
    auto carry = [&](int sample) {
      const double km = static_cast<double>(sample) / g_traceScale.nPoints * g_traceScale.dRange;
      return plat::TruncToInt32(km / doc->m_dRange * n);
    };
    g_nMarkerAPos = carry(m_nDrawnMarkerA);
    g_nMarkerBPos = carry(m_nDrawnMarkerB);
  }

  if (m_nZoomDepth != 0 && convertible) {
    const int cw = GetClientRect().Width();
    // The distance at the left edge stays at the left edge.
    auto keepLeftEdge = [&]() {
      const double leftKm = m_sizeGraph.cx > 0 ? m_dScrollX / m_sizeGraph.cx * g_traceScale.dRange : 0.0;
      const int width = plat::TruncToInt32(n * m_dPixPerSample);
      m_dScrollX = plat::TruncToInt32(leftKm / doc->m_dRange * width);
      m_sizeGraph.cx = width;
      SetScrollSizes(plat::MM_TEXT, m_sizeGraph);
      ScrollToX(plat::TruncToInt32(m_dScrollX));
    };
    if (!g_bNewFileLoaded || g_nOpenTraceCount == 1) {
      const double fit = static_cast<double>(cw) / n;
      if (g_traceScale.dPixelsPerSample < fit) m_dPixPerSample = g_traceScale.dPixelsPerSample = fit;
      if (m_bSelectFit) {
        m_dPixPerSample = g_traceScale.dPixelsPerSample;
        m_bSelectFit = 0;
      }
      keepLeftEdge();
    } else {
      const double fit = static_cast<double>(cw + kFitSlack) / n;
      if (fit <= g_traceScale.dPixelsPerSample) {
        if (!nested) keepLeftEdge();
      } else {
        m_dPixPerSample = g_traceScale.dPixelsPerSample = fit;
        m_sizeGraph.cx = cw + (m_dScrollX > 0 ? kFitSlack : 0);
        SetScrollSizes(plat::MM_TEXT, m_sizeGraph);
      }
      Invalidate(true);
      UpdateWindow();
    }
  }
  m_bInRecalcExtents = nested ? 1 : 0;
}

// ---- Closing ----

void COtdrDisplayView::OnCloseCurrentTrace() { CloseCurrentTrace(); }

void COtdrDisplayView::OnUpdateCloseTrace(plat::CmdUI& ui) {
  const COtdrDoc* doc = GetDocument();
  ui.Enable(doc && doc->HasTrace());
}

void COtdrDisplayView::CloseCurrentTrace() {
  COtdrDoc* doc = GetDocument();
  TraceList* list = OpenTraceList();
  if (!doc || !list || !g_pOpenTraces) return;
  // The save question comes before anything is cleared; Cancel keeps the
  // edited trace current, in the list and in the document.
  if (!g_pOpenTraces->SaveModifiedTrace()) return;
  doc->m_bAnalysisParamsValid = 0;
  // One close per update of the toolbar.
  if (m_bCloseGuard) return;
  m_bCloseGuard = 1;

  UndoTraceSwap();
  const int count = list->GetCount();
  if (count > 0) {
    int s = SelectedSlotIndex();
    if (s < 0) s = count - 1;
    if (count == 1)
      for (int slot = 2; slot <= 4; ++slot) m_bSlotSelected[FlagIndex(slot)] = 0;
    // The selected flag may be older than the list.
    s = std::clamp(s, 0, count - 1);
    const std::string path = list->GetAt(s)->m_strPath;
    std::string show;
    for (int k = 0; k < list->GetCount(); ++k) {
      if (!list->GetAt(k)->IsPath(path)) continue;
      list->RemoveAt(k);
      --g_nOpenTraceCount;
      // A drag that ended at or left of the window's edge no longer keeps
      // the next trace from taking its stored markers.
      m_nLastDragX = 1;
      if (k > 0) show = list->GetAt(k - 1)->m_strPath;
      else if (!list->IsEmpty()) show = list->GetHead()->m_strPath;
      break;
    }

    if (list->IsEmpty()) {
      ClearSwapRecord(*this);
      doc->m_strTraceName = kNoTrace;
      g_pOpenTraces->ReloadTrace(kNoTrace);
      if (plat::ChildFrame* frame = GetParentFrame()) frame->SetWindowText(g_uiText[kTextTrace]);
      doc->UpdateAllViews(nullptr, 0);
      g_traceScale.dPixelsPerSample = 0.0;
      g_traceScale.dPixelsPerDb = 0.0;
      g_traceScale.dRange = 1.0;
      m_bLongerTrace = 0;
      m_zoomHistory.clear();
      m_dScrollX = 0.0;
      g_bMarkerEdited = 0;
      std::memset(doc->m_events, 0, sizeof doc->m_events);
      doc->m_nEventCount = 0;
      std::memset(doc->m_fileBuf, 0, sizeof doc->m_fileBuf);
      std::memset(&doc->m_sorRecord, 0, sizeof doc->m_sorRecord);
    } else {
      if (list->GetCount() == 1) ClearSwapRecord(*this);
      g_pOpenTraces->ReloadTrace(show);
      doc->UpdateAllViews(nullptr, 0);
      RecalcExtents();
    }
  }
  m_dPickedOffset = 0.0;
  doc->m_dSelectedOffset = 0.0;
  m_nIlAuxPainted = 0;
  m_nReflAuxPainted = 0;
}

// ---- Removal ----

void COtdrDisplayView::OnRemoveTrace() {
  COtdrDoc* doc = GetDocument();
  TraceList* list = OpenTraceList();
  if (!doc || !list || !g_pOpenTraces) return;
  if (m_dlgRemoveTrace.DoModal() != plat::IDOK || m_dlgRemoveTrace.m_selected.empty()) return;
  const std::string chosen = m_dlgRemoveTrace.m_selected.front();
  if (!g_pOpenTraces->SaveModifiedTrace()) return;

  UndoTraceSwap();
  int s = SelectedSlotIndex();
  const int count = list->GetCount();
  if (count == 0) return;
  // The selected flag may be older than the list.
  if (s < 0) s = count - 1;
  s = std::clamp(s, 0, count - 1);
  const std::string current = list->GetAt(s)->m_strPath;
  std::string show = current;
  bool currentStays = true;
  for (int k = 0; k < list->GetCount(); ++k) {
    if (!list->GetAt(k)->IsPath(chosen)) continue;
    const bool wasCurrent = list->GetAt(k)->IsPath(current);
    list->RemoveAt(k);
    --g_nOpenTraceCount;
    m_nLastDragX = 1;
    if (wasCurrent) {
      currentStays = false;
      if (k > 0) show = list->GetAt(k - 1)->m_strPath;
      else if (!list->IsEmpty()) show = list->GetHead()->m_strPath;
    }
    break;
  }

  const int left = list->GetCount();
  if (currentStays && left > 1) {
    s = std::min(s, left - 1);
    g_pOpenTraces->SwapTraces(s, left - 1);
    m_nSwapFirst = g_nSwapFirst = s;
    m_nSwapSecond = g_nSwapSecond = left - 1;
  }
  if (left == 0) {
    ClearSwapRecord(*this);
    m_traceLegend.clear();
    doc->m_strTraceName = kNoTrace;
    doc->UpdateAllViews(nullptr, 0);
    g_pOpenTraces->ReloadTrace(kNoTrace);
    if (plat::ChildFrame* frame = GetParentFrame()) frame->SetWindowText(g_uiText[kTextTrace]);
  } else {
    if (left == 1) ClearSwapRecord(*this);
    g_pOpenTraces->ReloadTrace(show);
    doc->UpdateAllViews(nullptr, 0);
  }
  m_bRedrawGraph = 1;
}
