#include "graphview/window_layout.h"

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

}  // namespace
