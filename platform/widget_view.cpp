/*
 * Connects Qt painting to the view's drawing: paintEvent opens a painter on the widget,
 * OnDraw(QPainter&) wraps it in a Dc, and OnDraw(Dc&) draws.
 */
#include "platform/widget_view.h"

#include <QPainter>

#include "platform/dc.h"
#include "platform/frames.h"

namespace plat {

WidgetView::WidgetView(QWidget* parent) : QWidget(parent) {}

WidgetView::~WidgetView() = default;

// The erase flag is ignored; update() queues one repaint of the whole widget.
void WidgetView::Invalidate(bool) { update(); }

ChildFrame* WidgetView::GetParentFrame() const {
  // Walks up the parent chain, so the nearest enclosing ChildFrame is returned.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<ChildFrame*>(w)) return f;
  return nullptr;
}

void WidgetView::OnDraw(QPainter& painter) {
  Dc dc(&painter);
  OnDraw(dc);
}

void WidgetView::OnDraw(Dc&) {}

void WidgetView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  OnDraw(painter);
}

}  // namespace plat
