/*
 * Frames of the four information windows: each shows a fixed UI-table title, cannot be closed by
 * the person, and on close runs the ClearOnClose callback before the base frame closes.
 */
#include "shell/info_frames.h"

#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

int COtdrInfoFrame::OnCreate() {
  if (plat::ChildFrame::OnCreate() == -1) return -1;
  SetNoUserClose(true);
  return 0;
}

void COtdrInfoFrame::OnUpdateFrameTitle(bool addToTitle) {
  plat::ChildFrame::OnUpdateFrameTitle(addToTitle);
  // Runs after the base call so the fixed text replaces whatever title it set.
  SetWindowText(g_uiText[titleText_]);
}

void COtdrInfoFrame::OnClose() {
  if (clearAppPointer_) clearAppPointer_();
  plat::ChildFrame::OnClose();
}

COtdrTableFrame::COtdrTableFrame() : COtdrInfoFrame(kTextEventTable) { SetAutoMenuEnable(false); }

COtdrParaFrame::COtdrParaFrame() : COtdrInfoFrame(kTextParameters) {}

COtdrGxdFrame::COtdrGxdFrame() : COtdrInfoFrame(kTextMarkerInformation) {}

COtdrGxlFrame::COtdrGxlFrame() : COtdrInfoFrame(kTextTotalFiberInformation) {}
