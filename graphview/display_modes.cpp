// The auxiliary-marker windows around markers A and B, the two analysis
// modes that show them, and the A-B lock. A window is a pair of slots whose
// levels lie on the least-squares line through the trace between them; the
// reflectance window adds a peak slot that takes the trace level directly.

#include <algorithm>
#include <cstdlib>

#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "platform/command.h"
#include "resources/command_ids.h"

namespace {
// How far the windows reach to either side of a marker, and where the
// right insertion-loss window starts when pushed past the left one.
constexpr int kWindowReach = 500;
constexpr int kRightPairGap = 60;
constexpr int kPeakGap = 10;
}  // namespace

void COtdrDisplayView::RegisterCommands() {
  OnCommand(ID_VIEW_INSERTION_LOSS, [this] { OnAnalyzeInsertionLoss(); });
  OnCommand(ID_VIEW_REFLECTANCE, [this] { OnAnalyzeReflectance(); });
  OnCommand(ID_VIEW_LOCK_MARKERS, [this] { OnLockMarkerAB(); });
  plat::CmdTarget::OnUpdate(ID_VIEW_INSERTION_LOSS, [this](plat::CmdUI& ui) { OnUpdateAnalyzeInsertionLoss(ui); });
  plat::CmdTarget::OnUpdate(ID_VIEW_REFLECTANCE, [this](plat::CmdUI& ui) { OnUpdateAnalyzeReflectance(ui); });
  plat::CmdTarget::OnUpdate(ID_VIEW_LOCK_MARKERS, [this](plat::CmdUI& ui) { OnUpdateLockMarkerAB(ui); });
}

double COtdrDisplayView::AuxLevel(int a, int b, int s) {
  const COtdrDoc* doc = GetDocument();
  const int n = std::min(doc->m_nPoints, kMaxLevels);
  // Slots kept from a longer trace may reach past this one's fit ends.
  const int fa = HoldFitEnd(a, n), fb = HoldFitEnd(b, n);
  if (a == b || fa == fb) return m_dLevel[std::clamp(s, 0, std::max(n - 1, 0))] + m_dTraceOffset;
  return COtdrDoc::LeastSquaresValue(fa, fb, s, n, doc->m_dLevel) + m_dTraceOffset;
}

void COtdrDisplayView::CalcInsertionLossWindow(int marker) {
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  if (doc->m_bNewTraceMarks) {
    m_dTraceOffset = 0.0;
    doc->m_bNewTraceMarks = 0;
  }
  const int n = std::min(doc->m_nPoints, kMaxLevels);
  if (n <= 0) return;
  const int m = marker == 1 ? 1 : 0;
  const bool modeOff = doc->m_nAuxMarkerMode == 0;
  AuxMarker* slot = &doc->m_insLossMarkers[m * 4];
  for (int k = 0; k < 2; ++k) {
    // Held inside the trace so that the window's fit is made.
    int a = HoldFitEnd(slot[2 * k].nIndex, n);
    int b = HoldFitEnd(slot[2 * k + 1].nIndex, n);
    if (b < a) std::swap(a, b);
    if (a == b && a > kWindowReach && a < n - 1) a -= kWindowReach;
    if (k == 0) {
      if (a == b && modeOff && a >= kWindowReach) a -= kWindowReach;
    } else if (a < slot[1].nIndex) {
      a = HoldFitEnd(slot[1].nIndex + kRightPairGap, n);
      // Pushed past its own end, the pair shrinks to its start rather than
      // turn round into a window no fit is made over.
      b = std::max(HoldFitEnd(b, n), a);
    } else if (modeOff && std::abs(a - b) < kWindowReach && a > kWindowReach) {
      // Back to its default place after the marker, held within the trace.
      a = HoldFitEnd(m == 0 ? doc->m_nMarkerA : doc->m_nMarkerB, n);
      b = HoldFitEnd(a + kWindowReach, n);
    }
    slot[2 * k].nIndex = a;
    slot[2 * k + 1].nIndex = b;
    slot[2 * k].dValue = AuxLevel(a, b, a);
    slot[2 * k + 1].dValue = AuxLevel(a, b, b);
  }
  ++m_nIlAuxPainted;
}

void COtdrDisplayView::CalcReflectanceWindow(int marker) {
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  if (doc->m_bNewTraceMarks) {
    m_dTraceOffset = 0.0;
    doc->m_bNewTraceMarks = 0;
  }
  const int n = std::min(doc->m_nPoints, kMaxLevels);
  if (n <= 0) return;
  const int m = marker == 1 ? 1 : 0;
  AuxMarker* slot = &doc->m_reflMarkers[m * 3];
  int p0 = HoldFitEnd(slot[0].nIndex, n);
  int p1 = HoldFitEnd(slot[1].nIndex, n);
  int p2 = std::clamp(slot[2].nIndex, 0, n - 1);
  if (p1 < p0) std::swap(p0, p1);
  if (p2 < p1) p2 = std::min(p1 + kPeakGap, n - 1);
  if (doc->m_nAuxMarkerMode == 0) {
    if (p0 == p1 && p0 > kWindowReach) p0 = p1 - kWindowReach;
    p2 = p1;
  }
  slot[0].nIndex = p0;
  slot[1].nIndex = p1;
  slot[2].nIndex = p2;
  slot[0].dValue = AuxLevel(p0, p1, p0);
  slot[1].dValue = AuxLevel(p0, p1, p1);
  slot[2].dValue = m_dLevel[p2] + m_dTraceOffset;
  ++m_nReflAuxPainted;
}

// ---- Analysis modes and the lock ----

void COtdrDisplayView::OnAnalyzeInsertionLoss() {
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  doc->m_nAuxMarkerMode = doc->m_nAuxMarkerMode == 1 ? 0 : 1;
  Invalidate(true);
  doc->UpdateAllViews(this, 0);
}

void COtdrDisplayView::OnAnalyzeReflectance() {
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  doc->m_nAuxMarkerMode = doc->m_nAuxMarkerMode == 2 ? 0 : 2;
  Invalidate(true);
  doc->UpdateAllViews(this, 0);
}

void COtdrDisplayView::OnLockMarkerAB() {
  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  doc->m_bLockAB = doc->m_bLockAB ? 0 : 1;
}

void COtdrDisplayView::OnUpdateAnalyzeInsertionLoss(plat::CmdUI& ui) {
  const COtdrDoc* doc = GetDocument();
  const bool on = doc && doc->HasTrace();
  ui.Enable(on);
  if (on) ui.SetCheck(doc->m_nAuxMarkerMode == 1);
}

void COtdrDisplayView::OnUpdateAnalyzeReflectance(plat::CmdUI& ui) {
  const COtdrDoc* doc = GetDocument();
  const bool on = doc && doc->HasTrace();
  ui.Enable(on);
  if (on) ui.SetCheck(doc->m_nAuxMarkerMode == 2);
}

void COtdrDisplayView::OnUpdateLockMarkerAB(plat::CmdUI& ui) {
  const COtdrDoc* doc = GetDocument();
  ui.SetCheck(doc && doc->m_bLockAB ? 1 : 0);
  ui.Enable(doc && doc->HasTrace());
}
