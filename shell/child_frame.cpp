/*
 * Finishes the trace graph frame once the base creation succeeds (a -1 from it is passed on),
 * keeps its title in step with the active document, and after every resize has the graph view
 * recompute its scroll sizes.
 */
#include "shell/child_frame.h"

#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

int CChildFrame::OnCreate() {
  if (plat::ChildFrame::OnCreate() == -1) return -1;
  SetNoUserClose(true);
  SetAcceptFiles(true);
  return 0;
}

void CChildFrame::OnUpdateFrameTitle(bool addToTitle) {
  plat::ChildFrame::OnUpdateFrameTitle(addToTitle);
  auto* doc = dynamic_cast<COtdrDoc*>(GetActiveDocument());
  if (!doc) return;
  SetWindowText(doc->HasTrace() ? doc->m_strGraphCaption : g_uiText[kTextTrace]);
}

void CChildFrame::OnSize(plat::SizeType type, int cx, int cy) {
  plat::ChildFrame::OnSize(type, cx, cy);
  if (auto* view = dynamic_cast<COtdrDisplayView*>(GetActiveView())) view->UpdateScrollSizes();
}
