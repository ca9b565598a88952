// The trace graph's command table for navigation (zoom, slots, closing),
// the view commands (View Preferences, Length Units), the right-click menu
// and the view's small housekeeping pieces.

#include <algorithm>

#include <QPainter>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "platform/clipboard.h"
#include "platform/command.h"
#include "platform/command_router.h"
#include "platform/memory_dc.h"
#include "resources/command_ids.h"
#include "platform/registry.h"
#include "resources/menus.h"
#include "dialogs/length_unit_dlg.h"
#include "dialogs/stored_unit.h"
#include "dialogs/view_pref_dlg.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

void COtdrDisplayView::RegisterNavigationCommands() {
  using plat::CmdUI;
  OnCommand(ID_VIEW_FULL_TRACE, [this] { OnViewFullTrace(); });
  OnCommand(ID_VIEW_ZOOM_IN_H, [this] { OnZoomInHorizontally(); });
  OnCommand(ID_VIEW_ZOOM_OUT_H, [this] { OnZoomOutHorizontally(); });
  OnCommand(ID_VIEW_ZOOM_IN_V, [this] { OnZoomInVertically(); });
  OnCommand(ID_VIEW_ZOOM_OUT_V, [this] { OnZoomOutVertically(); });
  OnCommand(ID_VIEW_ZOOM_OUT, [this] { OnZoomOut(); });
  plat::CmdTarget::OnUpdate(ID_VIEW_FULL_TRACE, [this](CmdUI& ui) { OnUpdateViewFullTrace(ui); });
  plat::CmdTarget::OnUpdate(ID_VIEW_ZOOM_IN_H, [this](CmdUI& ui) { OnUpdateZoomInHorizontally(ui); });
  plat::CmdTarget::OnUpdate(ID_VIEW_ZOOM_OUT_H, [this](CmdUI& ui) { OnUpdateZoomOutHorizontally(ui); });
  plat::CmdTarget::OnUpdate(ID_VIEW_ZOOM_IN_V, [this](CmdUI& ui) { OnUpdateZoomInVertically(ui); });
  plat::CmdTarget::OnUpdate(ID_VIEW_ZOOM_OUT_V, [this](CmdUI& ui) { OnUpdateZoomOutVertically(ui); });
  plat::CmdTarget::OnUpdate(ID_VIEW_ZOOM_OUT, [this](CmdUI& ui) { OnUpdateZoomOut(ui); });

  OnCommand(ID_TRACE_SELECT_1, [this] { OnSelectTrace1(); });
  OnCommand(ID_TRACE_SELECT_2, [this] { OnSelectTrace2(); });
  OnCommand(ID_TRACE_SELECT_3, [this] { OnSelectTrace3(); });
  OnCommand(ID_TRACE_SELECT_4, [this] { OnSelectTrace4(); });
  for (int slot = 1; slot <= 4; ++slot)
    plat::CmdTarget::OnUpdate(ID_TRACE_SELECT_1 + slot - 1, [this, slot](CmdUI& ui) { OnUpdateSelectTrace(ui, slot); });
  OnCommand(ID_FILE_CLOSE_TRACE, [this] { CloseCurrentTrace(); });
  OnCommand(ID_FILE_CLOSE_CURRENT_TRACE, [this] { OnCloseCurrentTrace(); });
  plat::CmdTarget::OnUpdate(ID_FILE_CLOSE_TRACE, [this](CmdUI& ui) { OnUpdateCloseTrace(ui); });
  plat::CmdTarget::OnUpdate(ID_FILE_CLOSE_CURRENT_TRACE, [this](CmdUI& ui) { OnUpdateCloseTrace(ui); });
  // No menu, toolbar or key carries Remove Trace.
  OnCommand(ID_TRACE_CLOSE_SELECTED, [this] { OnRemoveTrace(); });
  plat::CmdTarget::OnUpdate(ID_TRACE_CLOSE_SELECTED, [this](CmdUI& ui) { OnUpdateCloseTrace(ui); });

  OnCommand(ID_VIEW_PREFERENCES, [this] { OnViewPreferences(); });
  OnCommand(ID_VIEW_LENGTH_UNITS, [this] { OnLengthUnits(); });
  plat::CmdTarget::OnUpdate(ID_VIEW_LENGTH_UNITS, [this](CmdUI& ui) { OnUpdateLengthUnits(ui); });
}

// ---- View Preferences and Length Units ----

void COtdrDisplayView::OnViewPreferences() {
  CViewPrefDlg dlg;
  dlg.m_bShowGrid = m_bShowGrid;
  dlg.m_bDottedTrace = m_bDottedTrace;
  dlg.m_bShowEventBar = m_bShowEventBar;
  if (dlg.DoModal() == plat::IDOK) {
    m_bShowGrid = dlg.m_bShowGrid;
    m_bDottedTrace = dlg.m_bDottedTrace;
    m_bShowEventBar = dlg.m_bShowEventBar;
  }
  // The options live in the graph buffer: draw it again.
  m_bRedrawGraph = 1;
  Invalidate(true);
}

void COtdrDisplayView::OnLengthUnits() {
  CLengthUnitDlg dlg;
  if (dlg.DoModal() != plat::IDOK) return;
  switch (dlg.m_nUnit) {
    case 0:
      SetLengthUnit("km");
      break;
    case 1:
      SetLengthUnit("kft");
      break;
    case 2:
      SetLengthUnit("mi");
      break;
    default:  // none checked: the unit stays
      break;
  }
  g_bEventTableRebuild = 1;
  // The scale caption carries the unit and lives in the graph buffer.
  m_bRedrawGraph = 1;
  if (COtdrDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr, 0);
  SaveLengthUnit();
}

void COtdrDisplayView::OnUpdateLengthUnits(plat::CmdUI& ui) {
  const COtdrDoc* doc = GetDocument();
  ui.Enable(doc && doc->HasTrace() && g_nFileKind == 0);
}

void COtdrDisplayView::SaveLengthUnit() {
  // Failures go unreported: the unit is in use for this run either way.
  plat::Registry::SetValue(kUnitKey, kUnitValue, g_strUnitName);
}

// ---- The right-click menu ----

void COtdrDisplayView::AddMenuTitle(plat::PopupMenu& menu, const std::string& text) {
  menu.InsertSeparator(0);
  menu.InsertItem(0, text, 0, false);
  menu.SetDefaultItem(0);
}

void COtdrDisplayView::OnContextMenu(plat::Point screen) {
  COtdrDoc* doc = GetDocument();
  if (!doc || !doc->HasTrace()) return;
  const plat::MenuResource& res = res::TraceContextMenu();
  if (res.popups.empty()) return;
  plat::PopupMenu menu(res.popups.front());
  AddMenuTitle(menu, g_uiText[kTextTrace]);
  // Exactly these three states; the ids of this menu have no handlers of
  // their own, so the update handlers are not run over it.
  menu.EnableItem(ID_VIEW_LENGTH_UNITS, g_nFileKind == 0);
  menu.CheckItem(ID_CONTEXT_LOCK_MARKERS, doc->m_bLockAB != 0);
  menu.EnableItem(ID_VIEW_ZOOM_OUT, !m_zoomHistory.empty());
  const int chosen =
      menu.Track(screen.x, screen.y, plat::TPM_RIGHTALIGN | plat::TPM_RIGHTBUTTON | plat::TPM_RETURNCMD);
  switch (chosen) {
    case ID_CONTEXT_LOCK_MARKERS:
      OnLockMarkerAB();
      break;
    case ID_CONTEXT_FULL_TRACE:
      OnViewFullTrace();
      break;
    case ID_VIEW_ZOOM_OUT:
      OnZoomOut();
      break;
    case ID_CONTEXT_VIEW_PREFERENCES:
      OnViewPreferences();
      break;
    case ID_VIEW_LENGTH_UNITS:
      OnLengthUnits();
      break;
    default:  // dismissed
      break;
  }
}

// ---- Housekeeping ----

void COtdrDisplayView::CopyGraphToClipboard() {
  const plat::Rect rc = GetClientRect();
  if (rc.Width() <= 0 || rc.Height() <= 0) return;
  // A bitmap of the window's size, with the client's picture copied into
  // it from the top-left corner pixel for pixel as the screen shows it:
  // on a high-density screen a logical pixel is several device pixels.
  QImage client = viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = client.devicePixelRatio();
  client.setDevicePixelRatio(1.0);
  QImage image(QSize(width(), height()) * ratio, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.drawImage(0, 0, client);
  }
  image.setDevicePixelRatio(ratio);
  plat::SetClipboardImage(image);
}

// Arial 16, normal and bold; ANSI character set, swiss family (the layer
// has no fields for either and takes the face's own).
plat::LogFont COtdrDisplayView::CreateTextFont() { return plat::CreateFont(16, 0, 400, false, false, "Arial"); }

plat::LogFont COtdrDisplayView::CreateBoldTextFont() { return plat::CreateFont(16, 0, 700, false, false, "Arial"); }

double COtdrDisplayView::FindLevelMax(const double* levels) {
  float highest = -99999.9f;
  if (!levels) return highest;
  for (int i = 0; i < kMaxLevels; ++i)
    if (levels[i] > highest) highest = static_cast<float>(levels[i]);
  return highest;
}
