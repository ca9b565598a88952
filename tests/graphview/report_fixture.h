#pragma once
// Report pages under test. On the graph fixture's view and document:
// - a RecordingDc page: MM_LOENGLISH, printing, 600 dpi;
// - a page image: A4 at 100 dpi (one logical unit is one pixel), marked
//   printing, its viewport origin at the corner of the draw rectangle
//   centred on the sheet;
// - the print information of a page: draw rectangle (0, 0, 779, -1136),
//   page scales 1, and a fixed clock for the footer;
// - batch records filled by the document's display preparation from a
//   generated trace, or left all zero.
//
//   class Page : public report::ReportTest {};
//   TEST_F(Page, Example) {
//     AddTrace("/t/a.sor", 0);
//     Paint();                               // the trace window draws once
//     auto dc = RecordingPage();
//     PrintDocumentPage(*dc);                // the page of the current trace
//   }

#include <QImage>

#include <cstring>
#include <memory>
#include <string>

#include "analysis/measure.h"
#include "graph_fixture.h"
#include "graphview/display_globals.h"
#include "graphview/report_paging.h"
#include "platform/local_time.h"
#include "platform/numeric.h"
#include "platform/print_info.h"
#include "platform/recording_dc.h"
#include "uitext/ui_text.h"

namespace report {

inline constexpr plat::Rect kDrawRect{0, 0, 779, -1136};
// A4 at 100 dpi, and where the draw rectangle's corner lies on it.
inline constexpr int kSheetW = 827;
inline constexpr int kSheetH = 1169;
inline constexpr int kOriginX = (kSheetW - 779) / 2;
inline constexpr int kOriginY = (kSheetH - 1136) / 2;

inline void ResetReportGlobals() {
  g_bBatchMode = 0;
  g_strBatchLoadedFile.clear();
  g_nBatchReadKind = 0;
  g_nPrintLineCount = kEventRowsFirstPage;
  g_strDeviceText.clear();
  for (int p = 0; p <= 8; ++p) g_batchPages[p] = {};
  std::memset(static_cast<void*>(&g_batchSorRecord), 0, sizeof g_batchSorRecord);
  std::memset(static_cast<void*>(&g_batchTrcRecord), 0, sizeof g_batchTrcRecord);
  std::memset(static_cast<void*>(&g_batchValues), 0, sizeof g_batchValues);
}

class ReportTest : public gvdraw::GraphTest {
protected:
  ReportTest() : clock_(2026, 3, 14, 9, 26, 53) {
    InitLanguageStrings();
    SelectLanguage(0);
    ResetReportGlobals();
    info.m_rectDraw = kDrawRect;
    info.m_nCurPage = 1;
    info.SetMaxPage(1);
    view->m_nPrintScaleX = 1;
    view->m_nPrintScaleY = 1;
  }
  ~ReportTest() override { ResetReportGlobals(); }

  static std::unique_ptr<plat::RecordingDc> RecordingPage() {
    auto dc = std::make_unique<plat::RecordingDc>(600, true);
    dc->SetMapMode(plat::MM_LOENGLISH);
    return dc;
  }

  // A white A4 sheet at 100 dpi and a printing Dc on it.
  struct PageImage {
    QImage image;
    std::unique_ptr<plat::Dc> dc;
    // The colour at logical (x, y) of the page.
    plat::COLORREF At(int x, int y) const {
      const QRgb c = image.pixel(kOriginX + x, kOriginY - y);
      return plat::RGB(qRed(c), qGreen(c), qBlue(c));
    }
  };
  static PageImage MakePageImage(int dpi = 100) {
    PageImage page;
    const int w = kSheetW * dpi / 100, h = kSheetH * dpi / 100;
    page.image = QImage(w, h, QImage::Format_RGB32);
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    page.image.setDotsPerMeterX(dpm);
    page.image.setDotsPerMeterY(dpm);
    page.image.fill(Qt::white);
    page.dc = std::make_unique<plat::Dc>(&page.image);
    page.dc->SetPrinting(true);
    page.dc->SetMapMode(plat::MM_LOENGLISH);
    page.dc->SetViewportOrg(kOriginX * dpi / 100, kOriginY * dpi / 100);
    return page;
  }

  // The page and its footer for the document's current trace, with the
  // view's display values, as the print flow draws a Normal page.
  void PrintDocumentPage(plat::Dc& dc) {
    view->PrintReportPage(&dc, &info, view->PrintedDocumentTrace(doc->m_nTraceFileKind));
    view->PrintReportFooter(&dc, &info);
  }

  // Fills the batch records from a generated trace as the batch print
  // reads a file, and switches batch mode on with page 1 of file 0.
  void LoadBatch(const tracegen::TraceRecipe& recipe, const std::string& path) {
    tracegen::GeneratedTrace t = tracegen::Generate(recipe);
    std::memcpy(static_cast<void*>(&g_batchSorRecord), t.record.get(), sizeof g_batchSorRecord);
    doc->PrepareTraceDisplay(0, g_batchSorRecord, g_batchTrcRecord, g_batchValues);
    g_bBatchMode = 1;
    g_strBatchLoadedFile = path;
    g_batchPages[1] = {0, 1};
  }

  // The page of the batch records.
  void PrintBatchPage(plat::Dc& dc, int kind = 0) {
    PrintedTrace trace = COtdrDisplayView::PrintedBatchTrace(kind);
    trace.levelSpan = 60.0;
    trace.levelMin = 0.0;
    view->PrintReportPage(&dc, &info, trace);
    view->PrintReportFooter(&dc, &info);
  }

  plat::PrintInfo info;

private:
  plat::FixedLocalTime clock_;
};

// The texts of the calls that drew exactly `text`.
inline std::vector<plat::DrawCall> TextCalls(const plat::RecordingDc& dc, const std::string& text) {
  std::vector<plat::DrawCall> out;
  for (const plat::DrawCall& c : dc.CallsOf(plat::DrawCall::Op::TextOut)) {
    if (c.text == text) out.push_back(c);
  }
  return out;
}

}  // namespace report
