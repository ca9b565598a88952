/*
 * Tests the printing loop that RunPrintJob and RunPrintPreview drive through a view's hooks:
 * prepare, begin, then for each chosen page prepare the Dc and print, then end. ScriptedPrinting
 * answers the print, set-up and preview dialogs and sends output to PDF files. PdfFile reads these
 * back for page count, text and pixels. PageOrigin's centring and the printer Dc's joining of
 * lines into polylines are checked separately, the latter through a paint device whose engine only
 * counts.
 */
#include "platform/print_job.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPrinter>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/printer.h"
#include "platform/scroll_view.h"
#include "support/pdf_reader.h"
#include "support/qt_application.h"
#include "support/scripted_printing.h"
#include "support/sor_builder.h"

namespace {

using plat::PrintInfo;

// A view whose job has `pages` pages; it logs each hook and draws a red
// block at the draw rectangle's corner and "Page n" on each page.
class PagesView : public plat::ScrollView {
public:
  bool OnPreparePrinting(PrintInfo* info) override {
    log.push_back("prepare");
    preview = info->m_bPreview;
    info->SetMaxPage(pages);
    // The page count is set before DoPreparePrinting so the dialog offers pages 1 to pages. A
    // false prepareResult stops here without calling it, which is why that case sees no dialog.
    return prepareResult && plat::DoPreparePrinting(info);
  }
  void OnBeginPrinting(plat::Dc& dc, PrintInfo*) override {
    log.push_back("begin");
    beginDpi = dc.GetDeviceCaps(plat::LOGPIXELSX);
  }
  void OnPrepareDC(plat::Dc& dc, PrintInfo* info) override {
    // Without print info this logs dc0.
    log.push_back("dc" + std::to_string(info ? info->m_nCurPage : 0));
    plat::ScrollView::OnPrepareDC(dc, info);
  }
  void OnPrint(plat::Dc& dc, PrintInfo* info) override {
    log.push_back("print" + std::to_string(info->m_nCurPage));
    rects.push_back(info->m_rectDraw);
    // Stays true only if every page's Dc reports printing.
    printing = printing && dc.IsPrinting();
    dc.SetMapMode(plat::MM_LOENGLISH);
    // In MM_LOENGLISH a unit is 0.01 inch and y grows upward. This block is therefore 1 inch wide
    // and half an inch tall, hanging down from the draw rectangle's corner: 100 by 50 pixels at
    // 100 per inch.
    dc.FillSolidRect(plat::Rect{0, 0, 100, -50}, plat::RGB(255, 0, 0));
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SelectFont(plat::CreateFont(-20, 0, plat::FW_NORMAL, false, false, "DejaVu Sans"));
    // The label lies 2 inches right of the corner and 5 inches below it.
    dc.TextOut(200, -500, "Page " + std::to_string(info->m_nCurPage));
  }
  void OnEndPrinting(plat::Dc&, PrintInfo*) override { log.push_back("end"); }

  int pages = 2;
  bool prepareResult = true;
  bool preview = false;
  bool printing = true;
  int beginDpi = 0;
  std::vector<std::string> log;
  std::vector<plat::Rect> rects;
};

class PrintJob : public ::testing::Test {
protected:
  std::string Pdf(const std::string& name) const { return dir.path() + "/" + name; }
  sorfix::TempDir dir;
  ScriptedPrinting printing;
  PagesView view;
};

TEST_F(PrintJob, RunsTheLoopInOrderAndPrintsEveryPageIntoThePdf) {
  view.pages = 3;
  printing.PrintTo(Pdf("out.pdf"));
  plat::RunPrintJob(view);

  const std::vector<std::string> want = {"prepare", "begin", "dc1", "print1", "dc2", "print2", "dc3", "print3", "end"};
  EXPECT_EQ(view.log, want);
  ASSERT_EQ(printing.dialogs().size(), 1u);
  EXPECT_EQ(printing.dialogs()[0].minPage, 1);
  EXPECT_EQ(printing.dialogs()[0].maxPage, 3);
  EXPECT_FALSE(view.preview);
  EXPECT_TRUE(view.printing);
  EXPECT_GE(view.beginDpi, 300);  // the printer's high resolution
  // Every page gets the same fixed draw rectangle.
  for (const plat::Rect& r : view.rects) EXPECT_EQ(r, plat::kPrintDrawRect);

  PdfFile pdf(Pdf("out.pdf"));
  ASSERT_TRUE(pdf.ok());
  ASSERT_EQ(pdf.PageCount(), 3);
  for (int p = 0; p < 3; ++p) EXPECT_NE(pdf.PageText(p).find("Page " + std::to_string(p + 1)), std::string::npos);
  // A4 portrait, the draw rectangle centred: its corner lies 0.24 inch in
  // and 0.165 inch down; the red block fills the first inch from there.
  const QImage page = pdf.PageImage(0, 100);
  // A4 is 8.27 by 11.69 inches, so 827 by 1169 pixels at 100 per inch.
  EXPECT_NEAR(page.width(), 827, 1);
  EXPECT_NEAR(page.height(), 1169, 1);
  // The corner falls at (24, 16): 5 pixels inside it is red, and 3 pixels left of it or above it
  // is white.
  EXPECT_EQ(page.pixel(24 + 5, 16 + 5), qRgb(255, 0, 0));
  EXPECT_EQ(page.pixel(24 - 3, 16 + 5), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(24 + 5, 16 - 3), qRgb(255, 255, 255));
}

TEST_F(PrintJob, PrintsOnlyTheChosenPages) {
  view.pages = 4;
  printing.PrintTo(Pdf("range.pdf"), 2, 3);
  plat::RunPrintJob(view);
  // Pages 1 and 4 are skipped, while begin and end still come once.
  const std::vector<std::string> want = {"prepare", "begin", "dc2", "print2", "dc3", "print3", "end"};
  EXPECT_EQ(view.log, want);
  PdfFile pdf(Pdf("range.pdf"));
  ASSERT_EQ(pdf.PageCount(), 2);
  EXPECT_NE(pdf.PageText(0).find("Page 2"), std::string::npos);
}

TEST_F(PrintJob, AFailedPreparationACancelOrNoPageEndsTheJobBeforeItBegins) {
  struct Case {
    const char* what;
    int pages;
    bool prepare;
    bool cancel;
    size_t dialogs;
  };
  const Case cases[] = {
      {"preparation false", 2, false, false, 0},
      {"dialog cancelled", 2, true, true, 1},
      {"no page", 0, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrinting scripted;
    PagesView v;
    v.pages = c.pages;
    v.prepareResult = c.prepare;
    if (c.cancel) scripted.CancelPrint();
    plat::RunPrintJob(v);
    EXPECT_EQ(v.log, std::vector<std::string>{"prepare"});
    EXPECT_EQ(scripted.dialogs().size(), c.dialogs);
    // Every scripted answer was used, and none was left over.
    EXPECT_EQ(scripted.unanswered(), 0);

    // A preview asks no question; the others show no window either.
    if (c.cancel) continue;
    PagesView pv;
    pv.pages = c.pages;
    pv.prepareResult = c.prepare;
    plat::RunPrintPreview(pv);
    EXPECT_EQ(pv.log, std::vector<std::string>{"prepare"});
  }
}

TEST_F(PrintJob, PreviewPreparesOnceReplaysEveryPageAndItsPrintButtonPrints) {
  view.pages = 2;
  printing.Preview(100, Pdf("from_preview.pdf"));
  plat::RunPrintPreview(view);

  // Preparation and begin once; the window's pages, then its print button
  // draws them again from the same preparation; the end when it closes.
  const std::vector<std::string> want = {"prepare", "begin", "dc1", "print1", "dc2", "print2",
                                         "dc1",     "print1", "dc2", "print2", "end"};
  EXPECT_EQ(view.log, want);
  EXPECT_TRUE(view.preview);
  EXPECT_TRUE(view.printing);
  // The preview opens no print dialog, even when its button prints.
  EXPECT_TRUE(printing.dialogs().empty());
  ASSERT_EQ(printing.previews().size(), 1u);
  const std::vector<QImage>& images = printing.previews()[0];
  ASSERT_EQ(images.size(), 2u);

  PdfFile pdf(Pdf("from_preview.pdf"));
  ASSERT_EQ(pdf.PageCount(), 2);
  // The preview's page and the printed page agree at the probes.
  const QImage printed = pdf.PageImage(0, 100);
  // The probes lie inside the red block near both of its ends, left of it, below it, and one
  // further out. Equal pixels mean preview and print place things alike at 100 per inch.
  for (const QPoint probe : {QPoint(29, 21), QPoint(21, 21), QPoint(120, 21), QPoint(29, 70), QPoint(400, 600)})
    EXPECT_EQ(images[0].pixel(probe), printed.pixel(probe)) << probe.x() << "," << probe.y();
  EXPECT_EQ(images[0].pixel(29, 21), qRgb(255, 0, 0));
}

TEST_F(PrintJob, LaterJobsPrintWherePrintSetupChose) {
  printing.CancelSetup().SetupTo(Pdf("setup.pdf"));
  // The first set-up is cancelled and answers false; the second chooses setup.pdf.
  EXPECT_FALSE(plat::RunPrintSetup());
  EXPECT_TRUE(plat::RunPrintSetup());
  printing.PrintTo("");  // the dialog keeps the printer chosen
  plat::RunPrintJob(view);
  // The job went to the printer chosen in set-up, so both pages are in setup.pdf.
  EXPECT_EQ(PdfFile(Pdf("setup.pdf")).PageCount(), 2);
  // Whatever paper the set-up chose, a job prints on A4 portrait.
  EXPECT_EQ(plat::ProgramPrinter().pageLayout().pageSize().id(), QPageSize::A4);
}

TEST(PageDc, CentresTheDrawRectangleOnTheSheet) {
  // 827 − 2×24 = 779 and 1169 − 2×16 = 1137 pixels at 100 per inch; 9921 − 2×286 = 9349 and 14031
  // − 2×199 = 13633 at 1200. Both give the same rectangle, close to 7.79 by 11.37 inches, in the
  // middle of the sheet.
  EXPECT_EQ(plat::PageOrigin(827, 1169, 100, 100), (plat::Point{24, 16}));
  // A4 at 1200 dpi, full page.
  EXPECT_EQ(plat::PageOrigin(9921, 14031, 1200, 1200), (plat::Point{286, 199}));
}

// A paint device that counts what reaches its engine.
class CountingEngine : public QPaintEngine {
public:
  CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  // Only integer polylines are counted, along with their points; filled polygons and the
  // floating-point overload are ignored.
  void drawPolygon(const QPoint*, int count, PolygonDrawMode mode) override {
    if (mode == PolylineMode) {
      ++polylines;
      points += count;
    }
  }
  void drawLines(const QLine*, int count) override { lines += count; }
  void drawLines(const QLineF*, int count) override { lines += count; }
  void drawPoints(const QPoint*, int count) override { dots += count; }
  void drawPoints(const QPointF*, int count) override { dots += count; }
  Type type() const override { return QPaintEngine::User; }
  int polylines = 0, points = 0, lines = 0, dots = 0;
};

class CountingDevice : public QPaintDevice {
public:
  // Hands out its counting engine, which is mutable because paintEngine is const.
  QPaintEngine* paintEngine() const override { return &engine; }
  // Reports itself as a printer.
  int devType() const override { return QInternal::Printer; }
  mutable CountingEngine engine;

protected:
  // Metrics of an A4 sheet at 1200 per inch, the same figures as PageOrigin's second case.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return 9921;
      case PdmHeight:
        return 14031;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 1200;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default:
        return 0;
    }
  }
};

TEST(PrinterLines, ConsecutiveLinesOfOnePenBecomeOnePolyline) {
  CountingDevice device;
  {
    plat::Dc dc(&device);
    dc.SetMapMode(plat::MM_LOENGLISH);
    dc.SelectPen({plat::PS_SOLID, 0, plat::RGB(0, 0, 255)});
    dc.MoveTo(0, 0);
    // 5000 LineTo calls from one MoveTo make a single polyline of 5001 points, ending at (500, -2)
    // since 5000 % 7 is 2.
    for (int i = 1; i <= 5000; ++i) dc.LineTo(i / 10, -(i % 7));  // a thin curve
    dc.SelectPen({plat::PS_SOLID, 2, plat::RGB(255, 0, 0)});
    dc.LineTo(600, -100);  // another pen: a path of its own, joined on
    dc.LineTo(700, -100);
    dc.MoveTo(0, -500);    // a jump starts a new path
    dc.LineTo(10, -500);
    dc.TextOut(0, -600, "x");  // any other primitive draws what is waiting
  }
  // Three paths come out. The thin curve has 5001 points. The red pen's path starts at the curve's
  // end and adds 600,-100 and 700,-100, for 3. The 2 points after the jump are drawn when TextOut
  // comes.
  EXPECT_EQ(device.engine.polylines, 3);
  EXPECT_EQ(device.engine.points, 5001 + 3 + 2);
  EXPECT_EQ(device.engine.lines, 0);
  EXPECT_EQ(device.engine.dots, 0);  // thin lines are paths, not pixels
}

}  // namespace
