#pragma once
// The views of the four information windows. Each places its frame in the
// fixed layout from its initial update; their contents come later.

#include <QPainter>

#include "platform/widget_view.h"
#include "shell/window_layout.h"

class COtdrDoc;

// Base of the four: the slot of the view's frame and the frame title.
class COtdrInfoView : public plat::WidgetView {
public:
  COtdrDoc* GetDocument() const;
  LayoutSlot Slot() const { return slot_; }
  // The g_uiText entry of the window's title.
  int TitleText() const { return titleText_; }
  // Restores the view's frame and moves it to its slot. False when the view
  // has no frame in a main frame.
  bool PlaceFrame();
  // Without contents yet: repaints.
  void OnUpdate(plat::View* sender, long hint) override;

protected:
  COtdrInfoView(LayoutSlot slot, int titleText) : slot_(slot), titleText_(titleText) {}
  void OnDraw(QPainter& painter) override;

private:
  LayoutSlot slot_;
  int titleText_;
};

// "Event Table" (entry 81).
class COtdrTableView : public COtdrInfoView {
public:
  COtdrTableView();
  void OnInitialUpdate() override;
};

// "Parameters" (entry 82): updates, then places.
class COtdrParaView : public COtdrInfoView {
public:
  COtdrParaView();
  void OnInitialUpdate() override;
};

// "Marker Information" (entry 83): places, then updates.
class COtdrGxdView : public COtdrInfoView {
public:
  COtdrGxdView();
  void OnInitialUpdate() override;
};

// "Total Fiber Information" (entry 84): places, then updates.
class COtdrGxlView : public COtdrInfoView {
public:
  COtdrGxlView();
  void OnInitialUpdate() override;
};
