// The trace graph's command table for navigation (zoom, slots, closing),
// the view commands (View Preferences, Length Units), the right-click menu
// and the view's small housekeeping pieces.

#include <algorithm>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "platform/clipboard.h"
#include "platform/command.h"
#include "platform/command_router.h"
#include "platform/memory_dc.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "shell/ui_text.h"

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
}

// ---- Housekeeping ----

void COtdrDisplayView::CopyGraphToClipboard() {
  // The client area only: that is all there is to copy.
  const plat::Rect rc = GetClientRect();
  if (rc.Width() <= 0 || rc.Height() <= 0) return;
  QImage image = viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  plat::SetClipboardImage(image.copy(0, 0, rc.Width(), rc.Height()));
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
