#include <QMdiArea>
#include <QResizeEvent>

#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "shell/main_frame.h"
#include "shell/shell_env.h"
#include "platform/window_layout.h"

namespace {

struct LayoutCase {
  QSize client;
  QRect trace, table, para, gxd, gxl;
};

TEST(WindowLayout, RectanglesFollowTheClientSizeWithEachQuotientTruncated) {
  const LayoutCase cases[] = {
      // Layout area 1024 x 600: every quotient exact.
      {{1027, 645},
       {0, 0, 768, 400},
       {0, 400, 768, 200},
       {768, 0, 256, 230},
       {768, 230, 256, 170},
       {768, 400, 256, 200}},
      // 1023 x 601: 3W/4 = 767 and W/4 = 255 are truncated apart (the
      // column does not reach the right edge); 2H/3 = 400, H/3 = 200.
      {{1026, 646},
       {0, 0, 767, 400},
       {0, 400, 767, 200},
       {767, 0, 255, 230},
       {767, 230, 255, 170},
       {767, 400, 255, 200}},
      // 401 x 302: 2H/3 = 201 while 2 x (H/3) would be 200.
      {{404, 347},
       {0, 0, 300, 201},
       {0, 201, 300, 100},
       {300, 0, 100, 130},
       {300, 130, 100, 70},
       {300, 201, 100, 100}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.client.width() << "x" << c.client.height());
    EXPECT_EQ(LayoutRect(LayoutSlot::TraceGraph, c.client), c.trace);
    EXPECT_EQ(LayoutRect(LayoutSlot::EventTable, c.client), c.table);
    EXPECT_EQ(LayoutRect(LayoutSlot::Parameters, c.client), c.para);
    EXPECT_EQ(LayoutRect(LayoutSlot::MarkerInfo, c.client), c.gxd);
    EXPECT_EQ(LayoutRect(LayoutSlot::TotalFiber, c.client), c.gxl);
  }
}

using shelltest::FiveFrames;

class LayoutWindows : public shelltest::ShellWindowTest {
protected:
  void SetUp() override {
    MakeMainFrame();
    doc = std::make_unique<COtdrDoc>();
    frames = OpenFiveFrames(doc.get());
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
  frames.gxd->showMaximized();
  frames.para->showMinimized();
  doc->OnWindowCascade();
  ExpectTiled();
}

TEST_F(LayoutWindows, MainFrameResizeRetilesButMinimiseDoesNot) {
  main->resize(900, 640);
  ExpectTiled();
  EXPECT_EQ(frames.trace->width(), (main->ClientRect().width() - 3) * 3 / 4);

  Scatter();
  main->showMinimized();
  EXPECT_EQ(frames.table->geometry(), QRect(5, 5, 120, 90));
  main->showNormal();
  ExpectTiled();
}

TEST_F(LayoutWindows, TheTraceGraphPlacesItsFrameOnlyWhileItsFlagIsSet) {
  auto* view = dynamic_cast<COtdrDisplayView*>(frames.trace->GetActiveView());
  ASSERT_NE(view, nullptr);
  frames.trace->setGeometry(5, 5, 120, 90);
  view->m_bPlaceFrame = false;
  view->OnInitialUpdate();
  EXPECT_EQ(frames.trace->geometry(), QRect(5, 5, 120, 90));
  view->m_bPlaceFrame = true;
  view->OnInitialUpdate();
  EXPECT_EQ(frames.trace->geometry(), LayoutRect(LayoutSlot::TraceGraph, main->ClientRect().size()));
}

}  // namespace
