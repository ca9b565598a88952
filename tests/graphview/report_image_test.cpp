// Report pages drawn into an A4 image at 100 dpi (one logical unit is one
// pixel), probed pixel by pixel.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "report_fixture.h"

namespace {

namespace fs = std::filesystem;
using report::ReportTest;

class ReportImage : public ReportTest {
protected:
  // Pixels of colour c in the logical rectangle x0..x1, y1..y0 (y0 above).
  static int Count(const PageImage& page, plat::COLORREF c, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int x = x0; x <= x1; ++x) {
      for (int y = y1; y <= y0; ++y) n += page.At(x, y) == c;
    }
    return n;
  }
  // Pixels dark enough to be text or a black line (text is smoothed).
  static int Dark(const PageImage& page, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int x = x0; x <= x1; ++x) {
      for (int y = y1; y <= y0; ++y) {
        const plat::COLORREF c = page.At(x, y);
        n += plat::GetRValue(c) < 110 && plat::GetGValue(c) < 110 && plat::GetBValue(c) < 110;
      }
    }
    return n;
  }
  // Draws the graph panel alone from cursor -100; returns the box bottom.
  int DrawPanel(PageImage& page) {
    int cursor = -100;
    view->PrintReportGraph(page.dc.get(), &info.m_rectDraw, &cursor, view->PrintedDocumentTrace(0));
    return cursor + 12;
  }
};

constexpr plat::COLORREF kBlack = plat::RGB(0, 0, 0);
constexpr plat::COLORREF kGrid = plat::RGB(100, 100, 100);

TEST_F(ReportImage, PanelFrameCurveMarkersAndActiveLabel) {
  AddTrace("/t/a.sor", 0);
  Paint();
  doc->m_nMarkerA = 200;
  doc->m_nMarkerB = 700;
  doc->m_nActiveMarker = 1;
  auto page = MakePageImage();
  const int bottom = DrawPanel(page);
  const int top = bottom + 350;
  EXPECT_GT(Count(page, kGrid, 50, 50, top, bottom), 50) << "left edge of the frame";
  EXPECT_GT(Count(page, kGrid, 50, 729, top, top), 200) << "top edge";
  EXPECT_GT(Count(page, plat::RGB(255, 0, 0), 51, 728, top - 1, bottom + 1), 300) << "the curve in slot 0's red";
  const int xa = 50 + static_cast<int>(200 * 0.679);
  EXPECT_GT(Count(page, kBlack, xa - 1, xa + 1, bottom + 300, bottom + 20), 250) << "marker A's line";
  EXPECT_GT(Count(page, plat::RGB(0, 64, 128), 50, 729, bottom + 360, bottom + 320), 50) << "B's label";
  EXPECT_EQ(Count(page, kGrid, 0, 40, top, bottom), 0);

  doc->m_printOptions.bShowGrid = 0;
  auto bare = MakePageImage();
  DrawPanel(bare);
  EXPECT_EQ(Count(bare, kGrid, 40, 740, top + 2, bottom - 2), 0) << "no grid, no frame";
}

TEST_F(ReportImage, WholePageTitleRuleLogoAndFooter) {
  AddTrace("/t/a.sor", 0);
  Paint();
  char t[] = "/tmp/luma_logo_XXXXXX";
  const std::string dir = ::mkdtemp(t);
  QImage logo(500, 60, QImage::Format_RGB32);
  logo.fill(QColor(200, 30, 30));
  ASSERT_TRUE(logo.save(QString::fromStdString(dir + "/logo.bmp"), "BMP"));
  doc->m_printOptions.bLogo = 1;
  view->m_strLogoPath = dir + "/logo.bmp";

  auto page = MakePageImage();
  PrintDocumentPage(*page.dc);
  EXPECT_GT(Dark(page, 300, 480, -50, -70), 30) << "the title";
  EXPECT_GT(Count(page, kBlack, 50, 728, -80, -80), 600) << "the rule under it";
  const plat::COLORREF red = plat::RGB(200, 30, 30);
  // 500 x 60 pixels at 100 dpi: 240 x 20 units, its lower edge at -65.
  EXPECT_EQ(page.At(728, -55), red);
  EXPECT_NE(page.At(729, -55), red) << "the logo ends at x = 729";
  EXPECT_EQ(page.At(489, -55), red);
  EXPECT_NE(page.At(488, -55), red);
  EXPECT_EQ(page.At(600, -64), red);
  EXPECT_NE(page.At(600, -66), red);
  // The signature line: the label's width and height depend on the face.
  EXPECT_GT(Dark(page, 50, 300, -1080, -1110), 100) << "signature label and line";
  EXPECT_GT(Dark(page, 550, 729, -1086, -1100), 30) << "the print time and page";
  fs::remove_all(dir);
}

TEST_F(ReportImage, TitleUsesAnArialCompatibleFace) {
  auto page = MakePageImage();
  plat::LogFont font;
  COtdrDisplayView::CreateReportFont(&font, 15, 0, true);
  page.dc->SelectFont(font);
  const plat::Size size = page.dc->GetTextExtent("OTDR Report");
  // Arial's metrics: "OTDR Report" at a 15-unit cell is about 90 units wide.
  EXPECT_GT(size.cx, 70);
  EXPECT_LT(size.cx, 115);
}

}  // namespace
