#pragma once
// The view base of the windowing layer: a QWidget that is a View of a
// Document. Painting calls OnDraw; Invalidate schedules a repaint.

#include <QWidget>

#include "platform/document.h"

class QPainter;

namespace plat {

class ChildFrame;

class WidgetView : public QWidget, public View {
public:
  explicit WidgetView(QWidget* parent = nullptr);
  ~WidgetView() override;

  // Schedules a repaint of the whole view.
  void Invalidate(bool erase = true);
  // The child frame that holds the view, or null.
  ChildFrame* GetParentFrame() const;

protected:
  // Draws the view; the painter is set up on the widget.
  virtual void OnDraw(QPainter& painter);
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace plat
