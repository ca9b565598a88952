/*
 * Checks that the five document windows are tiled into fixed slots computed from the main frame's
 * client size. The fixture opens the five frames on a fresh document in SetUp. ExpectTiled
 * compares each frame's geometry with LayoutRect for its slot. Scatter moves every frame onto one
 * small rectangle, so a later retile shows in the geometry.
 */
#include <QMdiArea>
#include <QResizeEvent>

#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "shell/main_frame.h"
#include "shell/shell_env.h"
#include "graphview/window_layout.h"

namespace {

using shelltest::FiveFrames;

class LayoutWindows : public shelltest::ShellWindowTest {
protected:
  void SetUp() override {
    MakeMainFrame();
    doc = std::make_unique<COtdrDoc>();
    frames = OpenFiveFrames(doc.get());
    // The helpers below dereference all five frames, so a missing one stops the test here instead
    // of crashing it.
    ASSERT_TRUE(frames.trace && frames.table && frames.para && frames.gxd && frames.gxl);
  }

  // Every frame is shown normal in its slot for the main frame's client size.
  void ExpectTiled() const {
    const QSize client = main->ClientRect().size();
    const std::pair<plat::ChildFrame*, LayoutSlot> placements[] = {{frames.trace, LayoutSlot::TraceGraph},
                                                              {frames.table, LayoutSlot::EventTable},
                                                              {frames.para, LayoutSlot::Parameters},
                                                              {frames.gxd, LayoutSlot::MarkerInfo},
                                                              {frames.gxl, LayoutSlot::TotalFiber}};
    for (auto [frame, slot] : placements) {
      SCOPED_TRACE(frame->GetWindowText());
      EXPECT_EQ(frame->geometry(), LayoutRect(slot, client));
      EXPECT_FALSE(frame->isMinimized() || frame->isMaximized());
    }
  }

  // Moves every frame out of its slot.
  void Scatter() const {
    for (plat::ChildFrame* f : {frames.trace, frames.table, frames.para, frames.gxd, frames.gxl})
      f->setGeometry(5, 5, 120, 90);
  }

  FiveFrames frames;
};

TEST_F(LayoutWindows, InitialUpdatesPlaceTheFiveWindows) {
  // The base for the layout excludes the menu bar.
  EXPECT_LT(main->ClientRect().height(), main->height());
  ExpectTiled();
}

TEST_F(LayoutWindows, CascadeRestoresMinimisedAndMaximisedWindowsIntoTheirSlots) {
  Scatter();
  // With one frame maximised and one minimised, the test shows that the cascade also returns
  // frames in those states to normal before it places them.
  frames.gxd->showMaximized();
  frames.para->showMinimized();
  doc->OnWindowCascade();
  ExpectTiled();
}

TEST_F(LayoutWindows, MainFrameResizeRetilesButMinimiseDoesNot) {
  main->resize(900, 640);
  ExpectTiled();
  // The trace slot is three quarters of the client width less 3. For a client 883 wide that is 880
  // * 3 / 4 = 660.
  EXPECT_EQ(frames.trace->width(), (main->ClientRect().width() - 3) * 3 / 4);

  Scatter();
  // Minimising the main frame must not retile, so the table keeps its scattered rectangle.
  // Restoring the main frame tiles the windows again.
  main->showMinimized();
  EXPECT_EQ(frames.table->geometry(), QRect(5, 5, 120, 90));
  main->showNormal();
  ExpectTiled();
}

TEST_F(LayoutWindows, TheTraceGraphPlacesItsFrameOnlyWhileItsFlagIsSet) {
  auto* view = dynamic_cast<COtdrDisplayView*>(frames.trace->GetActiveView());
  ASSERT_NE(view, nullptr);
  frames.trace->setGeometry(5, 5, 120, 90);
  // With the flag cleared, the initial update leaves the frame at the rectangle the test gave it.
  // With the flag set, it moves the frame into the trace slot.
  view->m_bPlaceFrame = false;
  view->OnInitialUpdate();
  EXPECT_EQ(frames.trace->geometry(), QRect(5, 5, 120, 90));
  view->m_bPlaceFrame = true;
  view->OnInitialUpdate();
  EXPECT_EQ(frames.trace->geometry(), LayoutRect(LayoutSlot::TraceGraph, main->ClientRect().size()));
}

}  // namespace
