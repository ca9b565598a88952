// The frame of a report page: title, rule, logo, the blocks a page draws in
// their order, and the footer; also pages drawn from empty records.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "report_fixture.h"

namespace {

namespace fs = std::filesystem;
using plat::DrawCall;
using report::ReportTest;
using report::TextCalls;

// Each test gets its own temporary directory for logo files. The destructor uses the error_code
// form of remove_all, so a failed removal does not throw.
class ReportPage : public ReportTest {
protected:
  ReportPage() {
    char t[] = "/tmp/luma_logo_XXXXXX";
    dir = ::mkdtemp(t);
  }
  ~ReportPage() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Turns off the five content blocks and leaves the logo option as it is.
  void AllOff() {
    PrintOptions& o = doc->m_printOptions;
    o.bTraceInfo = o.bTrace = o.bMarkerInfo = o.bFiberInfo = o.bEventTable = 0;
  }
  // n plain non-reflective rows 0.1 km apart.
  void SetRows(int n) {
    for (int i = 0; i < n; ++i) {
      doc->m_events[i] = EventRow{};
      // Row 0 is the start event and every later row is non-reflective; there is no end event.
      doc->m_events[i].nType = i == 0 ? kEventStart : kEventNonReflective;
      doc->m_events[i].fLocation = 0.1f * i;
    }
    doc->m_nEventCount = n;
    doc->m_nEndEvent = kNoEndEvent;
  }
  std::string Logo(int w, int h, const std::string& name) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    const std::string path = dir + "/" + name;
    img.save(QString::fromStdString(path), "BMP");
    return path;
  }
  // Matches on a prefix, since texts such as "Total Length:" carry values after the label.
  bool HasText(const plat::RecordingDc& dc, const std::string& prefix) {
    for (const std::string& t : dc.Texts()) {
      if (t.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  std::string dir;
};

TEST_F(ReportPage, EveryItemOffLeavesTitleRuleAndFooter) {
  AddTrace("/t/a.sor", 0);
  AllOff();
  auto dc = RecordingPage();
  PrintDocumentPage(*dc);
  EXPECT_EQ(dc->Texts(), (std::vector<std::string>{"OTDR Report", "Signature :", "2026-03-14 09:26:53   1/1"}));
  const auto texts = dc->CallsOf(DrawCall::Op::TextOut);
  // Title: 15 bold, 99 wide on the recording page, centred on 779.
  EXPECT_EQ(texts[0].pts[0], (plat::Point{389 - 49, -50}));
  EXPECT_EQ(texts[0].font.height, 15);
  EXPECT_EQ(texts[0].font.weight, 900);
  EXPECT_EQ(texts[0].font.faceName, "Arial");
  // Footer: 9 normal at bottom + 50, the stamp ending at the right margin.
  EXPECT_EQ(texts[1].pts[0], (plat::Point{50, -1086}));
  EXPECT_EQ(texts[1].font.height, 9);
  EXPECT_EQ(texts[1].font.weight, 400);
  EXPECT_EQ(texts[2].pts[0], (plat::Point{729 - 135, -1086}));
  const auto lines = dc->CallsOf(DrawCall::Op::LineTo);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pts[0], (plat::Point{50, -80}));  // top - 50 - 2 x 15
  EXPECT_EQ(lines[0].pts[1], (plat::Point{729, -80}));
  // The signature line: three label widths (59) beyond the label, at its lower edge.
  EXPECT_EQ(lines[1].pts[0], (plat::Point{50 + 59, -1086 - 9}));
  EXPECT_EQ(lines[1].pts[1], (plat::Point{50 + 4 * 59, -1086 - 9}));
  // After the page is drawn, the default GUI font is selected again.
  EXPECT_EQ(dc->GetCurrentFont(), plat::DefaultGuiFont());
}

TEST_F(ReportPage, PageScalesMoveTitleAndFooter) {
  AddTrace("/t/a.sor", 0);
  AllOff();
  view->m_nPrintScaleX = 2;
  view->m_nPrintScaleY = 2;
  auto dc = RecordingPage();
  PrintDocumentPage(*dc);
  const auto texts = dc->CallsOf(DrawCall::Op::TextOut);
  // With scales of 2, the page acts as 779 / 2 wide and 1136 / 2 deep, so the title moves to x
  // 145, the footer to y -518 and the stamp to x 204.
  EXPECT_EQ(texts[0].pts[0].x, 389 / 2 - 49);
  EXPECT_EQ(texts[1].pts[0].y, -1136 / 2 + 50);
  EXPECT_EQ(texts[2].pts[0].x, 779 / 2 - 50 - 135);
}

TEST_F(ReportPage, BlocksComeInOrderOnPageOneOnly) {
  AddTrace("/t/a.sor", 0);
  Paint();
  // Ninety rows split 19 + 64 + 7 with the default budget of 19.
  SetRows(90);  // 19 + 64 + 7: three pages
  info.SetMaxPage(3);
  auto dc = RecordingPage();
  PrintDocumentPage(*dc);
  const std::vector<std::string> t = dc->Texts();
  // Returns the index of the first text with the given prefix, or the text count when none
  // matches.
  auto pos = [&](const std::string& text) {
    return std::find_if(t.begin(), t.end(), [&](const std::string& s) { return s.rfind(text, 0) == 0; }) - t.begin();
  };
  EXPECT_LT(pos("OTDR Report"), pos("File : a.sor"));
  EXPECT_LT(pos("File : a.sor"), pos("Trace "));
  EXPECT_LT(pos("Trace "), pos("Markers A/B"));
  EXPECT_LT(pos("Markers A/B"), pos("Total Fiber Information"));
  EXPECT_LT(pos("Total Fiber Information"), pos("Event Table"));
  EXPECT_LT(pos("Event Table"), pos("Signature :"));
  EXPECT_EQ(t.back(), "2026-03-14 09:26:53   1/3");

  // `dc` is reassigned on each pass, so after the loop it holds page 3, which the row checks below
  // read.
  for (int page : {2, 3}) {
    info.m_nCurPage = page;
    dc = RecordingPage();
    PrintDocumentPage(*dc);
    EXPECT_FALSE(HasText(*dc, "File : ")) << page;
    EXPECT_FALSE(HasText(*dc, "Markers A/B")) << page;
    EXPECT_TRUE(HasText(*dc, "Event Table")) << page;
    EXPECT_EQ(dc->Texts().back(), plat::Format("2026-03-14 09:26:53   %d/3", page));
  }
  // Page 3 holds rows 84 to 90.
  EXPECT_TRUE(HasText(*dc, "84"));
  EXPECT_FALSE(HasText(*dc, "83"));
}

TEST_F(ReportPage, BatchPagesNumberEachFileFromOne) {
  LoadBatch(gvdraw::LineRecipe(2000), "/batch/one.sor");
  g_batchPages[1] = {0, 1};
  g_batchPages[2] = {0, 2};
  // Page 3 starts its numbering within a file at 1 again, so it draws the file and marker headers;
  // page 2 does not. The footer still counts 1/3 to 3/3 over the whole job.
  g_batchPages[3] = {1, 1};
  info.SetMaxPage(3);
  for (int page : {1, 2, 3}) {
    info.m_nCurPage = page;
    auto dc = RecordingPage();
    PrintBatchPage(*dc);
    EXPECT_EQ(HasText(*dc, "File : one.sor"), page != 2) << page;
    EXPECT_EQ(HasText(*dc, "Markers A/B"), page != 2) << page;
    EXPECT_TRUE(HasText(*dc, "Event Table")) << page;
    EXPECT_EQ(dc->Texts().back(), plat::Format("2026-03-14 09:26:53   %d/3", page));
  }
}

TEST_F(ReportPage, LogoScalesToThePrinterAndEndsAt729) {
  AddTrace("/t/a.sor", 0);
  AllOff();
  doc->m_printOptions.bLogo = 1;
  const struct {
    int width, height, dpi;
    plat::Point at, size;
  } cases[] = {
      // 500 px at 600 dpi: 83 units, x 600/200 = 249 > 240, capped; height 8 x 600/300.
      {500, 50, 600, {489, -49}, {240, -16}},
      // 100 px at 600 dpi: 17 units, x 3 = 51 wide; 20 px: 3 units x 2.
      {100, 20, 600, {729 - 51, -59}, {51, -6}},
      {100, 20, 100, {729 - 50, -59}, {50, -6}},
      {500, 20, 100, {489, -59}, {240, -6}},
  };
  for (const auto& c : cases) {
    view->m_strLogoPath = Logo(c.width, c.height, "logo.bmp");
    plat::RecordingDc dc(c.dpi, true);
    dc.SetMapMode(plat::MM_LOENGLISH);
    PrintDocumentPage(dc);
    // In each blit, pts[0] is the destination corner, pts[1] the destination size (with a negative
    // height, since y grows upward) and pts[3] the source bitmap's size in pixels.
    const auto blits = dc.CallsOf(DrawCall::Op::StretchBlt);
    ASSERT_EQ(blits.size(), 1u) << c.width << " at " << c.dpi;
    EXPECT_EQ(blits[0].pts[0], c.at) << c.width << " at " << c.dpi;
    EXPECT_EQ(blits[0].pts[1], c.size) << c.width << " at " << c.dpi;
    EXPECT_EQ(blits[0].pts[3], (plat::Point{c.width, c.height}));
  }
}

TEST_F(ReportPage, LogoOnlyFromBitmapPathsAndReadableFiles) {
  AddTrace("/t/a.sor", 0);
  AllOff();
  doc->m_printOptions.bLogo = 1;
  // Every file here is a BMP whatever its name, so a logo is refused on the path alone: "x.bMP" is
  // refused, while "a.bmp", "a.BMP" and "a.Bmp" are accepted.
  for (const char* name : {"x.bMP", "x.png", "x.bmp.txt"}) {
    view->m_strLogoPath = Logo(40, 10, name);
    auto dc = RecordingPage();
    PrintDocumentPage(*dc);
    EXPECT_TRUE(dc->CallsOf(DrawCall::Op::StretchBlt).empty()) << name;
  }
  for (const char* name : {"a.bmp", "a.BMP", "a.Bmp"}) {
    view->m_strLogoPath = Logo(40, 10, name);
    auto dc = RecordingPage();
    PrintDocumentPage(*dc);
    EXPECT_EQ(dc->CallsOf(DrawCall::Op::StretchBlt).size(), 1u) << name;
  }
  doc->m_printOptions.bLogo = 0;
  auto dc = RecordingPage();
  PrintDocumentPage(*dc);
  EXPECT_TRUE(dc->CallsOf(DrawCall::Op::StretchBlt).empty()) << "logo switched off";
}

TEST_F(ReportPage, DamagedLogoFilesDrawNothingAndSayNothing) {
  AddTrace("/t/a.sor", 0);
  AllOff();
  doc->m_printOptions.bLogo = 1;
  const std::string whole = Logo(9, 4, "whole.bmp");
  std::ifstream in(whole, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  view->m_strLogoPath = dir + "/cut.bmp";
  // Writes prefixes of the valid file 0, 7, 14, ... bytes long, each shorter than the whole file,
  // and each one must draw no logo.
  for (size_t n = 0; n < bytes.size(); n += 7) {
    std::ofstream(view->m_strLogoPath, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(n));
    auto dc = RecordingPage();
    PrintDocumentPage(*dc);
    EXPECT_TRUE(dc->CallsOf(DrawCall::Op::StretchBlt).empty()) << n;
  }
  // A file with a .bmp name but text content must also draw nothing.
  std::ofstream(view->m_strLogoPath, std::ios::trunc) << "not a bitmap at all";
  auto dc = RecordingPage();
  PrintDocumentPage(*dc);
  EXPECT_TRUE(dc->CallsOf(DrawCall::Op::StretchBlt).empty());
}

TEST_F(ReportPage, EmptyRecordsDrawFrameLabelsAndPlaceholders) {
  // No trace, a view that never painted, every item on.
  auto dc = RecordingPage();
  PrintDocumentPage(*dc);
  EXPECT_TRUE(HasText(*dc, "Range : Auto"));
  EXPECT_TRUE(HasText(*dc, "Trace "));
  EXPECT_TRUE(HasText(*dc, "Total Length:---.---"));
  EXPECT_TRUE(HasText(*dc, "Event Table"));
  EXPECT_TRUE(dc->CallsOf(DrawCall::Op::Polyline).empty()) << "no curve without data";

  // The same with all-zero batch records.
  g_bBatchMode = 1;
  g_batchPages[1] = {0, 1};
  dc = RecordingPage();
  PrintBatchPage(*dc);
  EXPECT_TRUE(HasText(*dc, "Trace  0.000 km/Div  6.000 dB/Div"));
  EXPECT_TRUE(HasText(*dc, "2pt. ORL:"));
  EXPECT_TRUE(dc->CallsOf(DrawCall::Op::Polyline).empty());

  // And on a real page image.
  auto page = MakePageImage();
  PrintBatchPage(*page.dc);
  g_bBatchMode = 0;
  PrintDocumentPage(*page.dc);
}

}  // namespace
