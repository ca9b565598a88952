#include "shell/info_frames.h"

#include "uitext/ui_text.h"

int COtdrInfoFrame::OnCreate() {
  if (plat::ChildFrame::OnCreate() == -1) return -1;
  SetNoUserClose(true);
  return 0;
}

void COtdrInfoFrame::OnUpdateFrameTitle(bool addToTitle) {
  plat::ChildFrame::OnUpdateFrameTitle(addToTitle);
  SetWindowText(g_uiText[titleText_]);
}

void COtdrInfoFrame::OnClose() {
  if (clearAppPointer_) clearAppPointer_();
  plat::ChildFrame::OnClose();
}

COtdrTableFrame::COtdrTableFrame() : COtdrInfoFrame(81) { SetAutoMenuEnable(false); }

COtdrParaFrame::COtdrParaFrame() : COtdrInfoFrame(82) {}

COtdrGxdFrame::COtdrGxdFrame() : COtdrInfoFrame(83) {}

COtdrGxlFrame::COtdrGxlFrame() : COtdrInfoFrame(84) {}
