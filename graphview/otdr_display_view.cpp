#include "graphview/otdr_display_view.h"

#include "document/otdr_doc.h"
#include "shell/window_layout.h"

COtdrDisplayView::COtdrDisplayView() {
  g_pDisplayView = this;
  g_pGraphExport = this;
}

COtdrDisplayView::~COtdrDisplayView() {
  if (g_pDisplayView == this) g_pDisplayView = nullptr;
  if (g_pGraphExport == this) g_pGraphExport = nullptr;
}

COtdrDoc* COtdrDisplayView::GetDocument() const { return dynamic_cast<COtdrDoc*>(plat::View::GetDocument()); }

void COtdrDisplayView::OnInitialUpdate() {
  if (m_bPlaceFrame) PlaceInLayout(GetParentFrame(), LayoutSlot::TraceGraph);
  plat::WidgetView::OnInitialUpdate();
}

void COtdrDisplayView::UpdateScrollSizes() { Invalidate(); }

void COtdrDisplayView::SaveGraphAsBitmap(const std::string&) {}

void COtdrDisplayView::OnDraw(QPainter&) {}
