#pragma once
// The view base of the windowing layer: a QWidget that is a View of a
// Document. Painting calls OnDraw; Invalidate schedules a repaint. A view
// draws either on the painter itself or, by default, through a Dc over it
// (GDI rules: text placed by its top-left corner, the default GUI font).

#include <QWidget>

#include "platform/document.h"

class QPainter;

namespace plat {

class ChildFrame;
class Dc;

class WidgetView : public QWidget, public View {
public:
  explicit WidgetView(QWidget* parent = nullptr);
  ~WidgetView() override;

  // Schedules a repaint of the whole view.
  void Invalidate(bool erase = true);
  // The child frame that holds the view, or null.
  ChildFrame* GetParentFrame() const;

  // Draws the view through a Dc; the default draws nothing.
  virtual void OnDraw(Dc& dc);

protected:
  // Draws the view; the painter is set up on the widget. The default makes
  // a Dc over it and calls OnDraw(Dc&).
  virtual void OnDraw(QPainter& painter);
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace plat
