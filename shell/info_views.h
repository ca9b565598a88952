#pragma once
// The views of the four information windows. The three text windows draw
// through a Dc; the event table is a report list (shell/table_view.h).

#include "platform/dc.h"
#include "platform/widget_view.h"
#include "shell/info_texts.h"
#include "shell/table_view.h"
#include "graphview/window_layout.h"

class COtdrDoc;

// Base of the three text windows: the slot of the view's frame, the frame
// title and the font (the default GUI font at height 13).
class COtdrInfoView : public plat::WidgetView {
public:
  COtdrDoc* GetDocument() const;
  LayoutSlot Slot() const { return slot_; }
  // The g_uiText entry of the window's title.
  int TitleText() const { return titleText_; }
  // Restores the view's frame and moves it to its slot. False when the view
  // has no frame in a main frame.
  bool PlaceFrame();
  using plat::WidgetView::OnDraw;

protected:
  COtdrInfoView(LayoutSlot slot, int titleText);
  static plat::LogFont InfoFont() {
    plat::LogFont f;
    f.height = 13;
    return f;
  }

private:
  LayoutSlot slot_;
  int titleText_;
};

// "Parameters" (entry 82): ten rows; updates, then places. Repaints only
// for an update without a sender.
class COtdrParaView : public COtdrInfoView {
public:
  COtdrParaView();
  void OnInitialUpdate() override;
  void OnUpdate(plat::View* sender, long hint) override;
  void OnDraw(plat::Dc& dc) override;
};

// "Total Fiber Information" (entry 84): six rows; places, then updates.
// Its drawing recomputes the total ORL after an edit or a reanalysis and
// writes it into the trace's record.
class COtdrGxlView : public COtdrInfoView {
public:
  COtdrGxlView();
  void OnInitialUpdate() override;
  void OnUpdate(plat::View* sender, long hint) override;
  void OnDraw(plat::Dc& dc) override;
  static float ComputeTotalORL(const EventRow* events, int count, float wavelength);
};

// "Marker Information" (entry 83): the readouts between markers A and B and
// at the active marker; places, then updates. Recomputes at every update of
// a .sor trace.
class COtdrGxdView : public COtdrInfoView {
public:
  COtdrGxdView();
  void OnInitialUpdate() override;
  void OnUpdate(plat::View* sender, long hint) override;
  void OnDraw(plat::Dc& dc) override;

  // Reflectance and insertion loss of key event k of the document's
  // record, 1e10 where the event has none. A negative k takes the key event
  // nearest to the distance of sample; a k past the events gives 1e10 for
  // both.
  void GetEventLossRefl(int sample, double* refl, double* insLoss, int k) const;
  // The ORL of the stretch between the markers; 0 when the markers are
  // equal, lie at or beyond the end, or the result is not finite.
  static float Compute2ptORL(const COtdrDoc* doc, int points, const EventRow* events, int count, float wavelength);

  double m_dDistAB = 0.0;
  double m_d2ptLoss = 0.0;
  double m_dLsaLoss = 0.0;
  double m_d2ptAttn = 0.0;
  double m_dLsaAttn = 0.0;
  double m_dInsLoss = 0.0;
  double m_dRefl = 0.0;
  double m_dCumLoss = 0.0;
  MileChoice m_mileChoice = MileChoice::Mile;
};
