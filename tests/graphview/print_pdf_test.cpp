// Whole print jobs into PDF files, read back: page counts, the texts each
// page holds, and the preview's pages against the printed ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QPrinter>

#include "document/value_format.h"
#include "print_support.h"
#include "resources/command_ids.h"
#include "support/pdf_reader.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PrintPdf : public printtest::PrintTest {
protected:
  // Prints through the command into name; the PDF read back.
  PdfFile PrintCommand(int id, const std::string& name) {
    printing.PrintTo(Path(name));
    view->OnCmdMsg(id);
    return PdfFile(Path(name));
  }
};

TEST_F(PrintPdf, NormalReportOf84EventsIsThreePages) {
  OpenTrace(Trace("eighty4.sor", 84));
  Paint();  // the trace window draws once: the report graph takes its scales
  PdfFile pdf = PrintCommand(ID_FILE_PRINT, "normal.pdf");
  ASSERT_TRUE(pdf.ok());
  ASSERT_EQ(pdf.PageCount(), 3);
  const std::string first = pdf.PageText(0);
  for (const char* part : {"OTDR Report", "File : ", "eighty4.sor", "Markers A/B", "Total Fiber Information",
                           "Event Table"})
    EXPECT_TRUE(Has(first, part)) << part;
  for (int p = 0; p < 3; ++p) EXPECT_TRUE(Has(pdf.PageText(p), std::to_string(p + 1) + "/3")) << "page " << p + 1;
  // A 16,000-sample curve is one path per page, not one per sample.
  EXPECT_LT(std::filesystem::file_size(Path("normal.pdf")), 600u * 1024u);
}

TEST_F(PrintPdf, CombinedWithAllEventsListsTheSecondTraceUnderItsHeading) {
  OpenTrace(Trace("first.sor", 10));
  OpenTrace(Trace("second.sor", 10));
  Paint();
  options().nLayout = 2;
  options().nEventOption = 1;
  PdfFile pdf = PrintCommand(ID_FILE_PRINT_TRACE, "combined.pdf");
  ASSERT_EQ(pdf.PageCount(), 2);  // 21 rows
  std::string all;
  for (int p = 0; p < pdf.PageCount(); ++p) all += pdf.PageText(p);
  EXPECT_TRUE(Has(all, "EventTable second.sor"));
}

// A 1550 nm trace of `points` samples 2 m apart whose key events stand at
// these times (0.1 ns), the first a start.
sorfix::Bytes TimedTrace(int points, const std::vector<uint32_t>& times) {
  sorfix::FxdParams f;
  f.groupIndex = 146800;
  f.dataSpacing = {979333};
  f.pointsPerPulse = {static_cast<uint32_t>(points)};
  f.actualWavelength = 15500;
  f.distanceUnit = "mt";
  sorfix::KeyEvents k;
  for (size_t i = 0; i < times.size(); ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i);
    e.propagationTime = times[i];
    e.code = i == 0 ? "1F9999" : "0F9999";
    const int32_t t = static_cast<int32_t>(times[i]);
    e.markers = {t, t, t, t, t};
    k.events.push_back(e);
  }
  k.endToEndMarkers = {0, 0};
  sorfix::DataPts d;
  sorfix::DataGroup g;
  for (int i = 0; i < points; ++i) g.samples.push_back(static_cast<uint16_t>(10000 + 2 * i));
  d.groups.push_back(g);
  return sorfix::Builder().Gen().Sup().Fxd(f).Data(d).Key(k).Lnk().Build();
}

// Each block of the combined table is read as its own trace's table: a
// location within the first trace (10 km) but beyond the current one (5 km)
// is a figure, and the current trace's event at a time far past its end
// (0x7FFFFFFF) prints "-.---", as its Event Table shows it.
TEST_F(PrintPdf, CombinedRowsAreReadAgainstTheirOwnTrace) {
  const uint32_t at8km = 391738;  // 8.000 km at this group index
  sorfix::WriteBytes(Path("long.sor"), TimedTrace(5000, {0, at8km}));
  sorfix::WriteBytes(Path("short.sor"), TimedTrace(2500, {0, 97934, 0x7FFFFFFFu}));
  OpenTrace(Path("long.sor"));
  OpenTrace(Path("short.sor"));
  Paint();
  options().nLayout = 2;
  options().nEventOption = 1;
  PdfFile pdf = PrintCommand(ID_FILE_PRINT_TRACE, "combined.pdf");
  ASSERT_TRUE(pdf.ok());
  std::string all;
  for (int p = 0; p < pdf.PageCount(); ++p) all += pdf.PageText(p);
  ASSERT_TRUE(Has(all, "EventTable short.sor"));
  EXPECT_TRUE(Has(all, FormatKmValue(static_cast<float>(at8km * 2.99792458 / 146800))));
  const std::string farAway = FormatKmValue(static_cast<float>(0x7FFFFFFFu * 2.99792458 / 146800));
  EXPECT_FALSE(Has(all, farAway.substr(0, 4))) << farAway << ": a location or distance off the trace printed";
}

TEST_F(PrintPdf, MultiTraceOfFourTracesAtTwoPerPageDrawsACurveInEveryCell) {
  for (const char* name : {"a.sor", "b.sor", "c.sor", "d.sor"}) OpenTrace(Trace(name, 5));
  Paint();
  options().nLayout = 1;
  options().bEventTable = 0;
  options().nTracesPerPage = 0;
  PdfFile pdf = PrintCommand(ID_FILE_PRINT, "multi.pdf");
  ASSERT_EQ(pdf.PageCount(), 2);
  // Cells at y = -83 and -583 (0.01 inch), 350 high: look for the curve's
  // green in each.
  auto greenIn = [](const QImage& page, int top) {
    for (int y = top; y < top + 350; ++y)
      for (int x = 24; x < 800; ++x) {
        const QRgb c = page.pixel(x, y);
        if (qGreen(c) > 120 && qRed(c) < 60 && qBlue(c) < 120) return true;
      }
    return false;
  };
  for (int p = 0; p < 2; ++p) {
    const QImage page = pdf.PageImage(p, 100);
    EXPECT_TRUE(greenIn(page, 16 + 83)) << "upper cell, page " << p + 1;
    EXPECT_TRUE(greenIn(page, 16 + 583)) << "lower cell, page " << p + 1;
  }
}

TEST_F(PrintPdf, BatchOfThreeFilesIsSixPagesInTheirUnits) {
  Trace("ten.sor", 10);
  Trace("thirty.sor", 30, "ft");
  Trace("hundred.sor", 100);
  SelectFiles({"ten.sor", "thirty.sor", "hundred.sor"});
  PdfFile pdf = PrintCommand(ID_FILE_BATCH_PRINT, "batch.pdf");
  ASSERT_EQ(pdf.PageCount(), 6);
  EXPECT_TRUE(Has(pdf.PageText(0), "ten.sor"));
  EXPECT_TRUE(Has(pdf.PageText(1), "thirty.sor"));
  EXPECT_TRUE(Has(pdf.PageText(1), "kft"));
  EXPECT_TRUE(Has(pdf.PageText(3), "hundred.sor"));
  EXPECT_TRUE(Has(pdf.PageText(5), "6/6"));

  // Ctrl+P after the batch job prints the current trace again.
  OpenTrace(Trace("current.sor", 20));
  Paint();
  PdfFile again = PrintCommand(ID_FILE_PRINT, "after.pdf");
  ASSERT_EQ(again.PageCount(), 2);
  EXPECT_TRUE(Has(again.PageText(0), "current.sor"));
  EXPECT_FALSE(Has(again.PageText(0), "hundred.sor"));
}

TEST_F(PrintPdf, PreviewPagesMatchThePrintedPages) {
  OpenTrace(Trace("sample.sor", 30));
  Paint();
  printing.Preview(100, Path("preview.pdf"));
  view->OnCmdMsg(ID_FILE_PRINT_PREVIEW);
  ASSERT_EQ(printing.previews().size(), 1u);
  const std::vector<QImage>& images = printing.previews()[0];
  PdfFile pdf(Path("preview.pdf"));
  ASSERT_EQ(pdf.PageCount(), 2);
  ASSERT_EQ(images.size(), 2u);
  // The pages agree block by block (16 x 16 pixels at 100 dpi: anti-aliased
  // text and dotted grid lines differ only in their single pixels), and the
  // trace's red is in the same place.
  auto blockGray = [](const QImage& img, int bx, int by) {
    int sum = 0;
    for (int y = by; y < by + 16; ++y)
      for (int x = bx; x < bx + 16; ++x) sum += qGray(img.pixel(x, y));
    return sum / 256;
  };
  auto reddish = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; };
  for (int p = 0; p < 2; ++p) {
    const QImage printed = pdf.PageImage(p, 100);
    // Poppler rounds A4's 8.27 inches down, the preview up.
    const int w = std::min(printed.width(), images[p].width()), h = std::min(printed.height(), images[p].height());
    ASSERT_GE(w, 826);
    ASSERT_GE(h, 1169);
    int agree = 0, blocks = 0;
    for (int by = 0; by + 16 <= h; by += 16)
      for (int bx = 0; bx + 16 <= w; bx += 16) {
        ++blocks;
        agree += std::abs(blockGray(images[p], bx, by) - blockGray(printed, bx, by)) <= 24;
      }
    EXPECT_GE(agree * 100, blocks * 98) << "page " << p + 1 << ": " << agree << " of " << blocks;
    int redBoth = 0, redPreview = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!reddish(images[p].pixel(x, y))) continue;
        ++redPreview;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx)
            near = printed.valid(x + dx, y + dy) && reddish(printed.pixel(x + dx, y + dy));
        redBoth += near;
      }
    if (p == 0) {
      EXPECT_GT(redPreview, 100);
    }
    EXPECT_GE(redBoth * 100, redPreview * 95) << "page " << p + 1;
  }
}

TEST_F(PrintPdf, TheTraceWindowDrawsAsBeforeWhileAndAfterAPreviewIsOpen) {
  OpenTrace(Trace("window.sor", 8));
  const QImage before = Paint();
  bool checked = false;
  printing.Preview(20, {}, [&] {
    EXPECT_EQ(view->GetMapMode(), plat::MM_TEXT);
    EXPECT_EQ(view->GetTotalSize(), view->GetGraphSize());
    EXPECT_TRUE(Paint() == before);
    checked = true;
  });
  view->OnCmdMsg(ID_FILE_PRINT_PREVIEW);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(Paint() == before);
}

}  // namespace

namespace {

TEST_F(PrintPdf, AFileGoneAfterListingIsReportedOncePerJobAndItsPageStillPrints) {
  Trace("ten.sor", 10);
  const std::string gone = Trace("gone.sor", 10);
  Trace("last.sor", 10);
  SelectFiles({"ten.sor", "gone.sor", "last.sor"});
  // The file goes once the list is made. The window draws its pages, then
  // its print button draws them again: the file is read at both, its
  // message shows at the first only.
  int drawn = 0;
  const plat::PrintPreviewHandler scripted = plat::SetPrintPreviewHandler([&](plat::PrintPreview& preview) {
    std::filesystem::remove(gone);
    drawn = static_cast<int>(preview.RenderPages(20).size());
    QPrinter& printer = preview.printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(Path("gone.pdf")));
    preview.Paint(&printer);
  });
  boxes.AcceptOk();
  view->OnCmdMsg(ID_FILE_BATCH_PRINT_PREVIEW);
  plat::SetPrintPreviewHandler(scripted);
  EXPECT_EQ(drawn, 3);
  EXPECT_EQ(boxes.seen().size(), 1u);
  PdfFile pdf(Path("gone.pdf"));
  ASSERT_EQ(pdf.PageCount(), 3);
  EXPECT_TRUE(Has(pdf.PageText(1), "gone.sor"));
  EXPECT_TRUE(Has(pdf.PageText(2), "last.sor"));
}

TEST_F(PrintPdf, MultiTraceWithTheTableCutsAtTheCellsAndSaysSoOnce) {
  OpenTrace(Trace("full1.sor", 1000));
  OpenTrace(Trace("full2.sor", 1000));
  options().nLayout = 1;
  options().bEventTable = 1;
  options().nTracesPerPage = 3;
  boxes.AcceptOk();
  printing.CancelPrint();
  view->OnCmdMsg(ID_FILE_PRINT);
  EXPECT_EQ(view->m_nPrintCellCount, kTraceTextCells);
  ASSERT_EQ(printing.dialogs().size(), 1u);
  EXPECT_EQ(printing.dialogs()[0].maxPage, 10);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "Only the first 80 cells can be printed in one Multi Trace job.");
}

}  // namespace
