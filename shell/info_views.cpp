#include "shell/info_views.h"

#include "document/otdr_doc.h"
#include "platform/frames.h"

COtdrDoc* COtdrInfoView::GetDocument() const { return dynamic_cast<COtdrDoc*>(plat::View::GetDocument()); }

bool COtdrInfoView::PlaceFrame() { return PlaceInLayout(GetParentFrame(), slot_); }

void COtdrInfoView::OnUpdate(plat::View*, long) { Invalidate(); }

void COtdrInfoView::OnDraw(QPainter&) {}

COtdrTableView::COtdrTableView() : COtdrInfoView(LayoutSlot::EventTable, 81) {}

void COtdrTableView::OnInitialUpdate() {
  PlaceFrame();
  COtdrInfoView::OnInitialUpdate();
}

COtdrParaView::COtdrParaView() : COtdrInfoView(LayoutSlot::Parameters, 82) {}

void COtdrParaView::OnInitialUpdate() {
  COtdrInfoView::OnInitialUpdate();
  PlaceFrame();
}

COtdrGxdView::COtdrGxdView() : COtdrInfoView(LayoutSlot::MarkerInfo, 83) {}

void COtdrGxdView::OnInitialUpdate() {
  PlaceFrame();
  COtdrInfoView::OnInitialUpdate();
}

COtdrGxlView::COtdrGxlView() : COtdrInfoView(LayoutSlot::TotalFiber, 84) {}

void COtdrGxlView::OnInitialUpdate() {
  PlaceFrame();
  COtdrInfoView::OnInitialUpdate();
}
