// The graph bitmap: the file's size, header and pixels at any window size,
// the information block's texts and places, the suffix rule, and Save As
// with the bitmap type on the real view.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "graph_fixture.h"
#include "platform/fileio.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"
#include "platform/memory_dc.h"
#include "support/doc_fixture.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"

namespace {

using gvdraw::GraphTest;

constexpr size_t kFileSize = 415158;

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// The 5-5-5 pixel at (x, y) from the top.
uint16_t Pixel(const std::vector<uint8_t>& b, int x, int y) {
  return U16(b, 54 + static_cast<size_t>(375 - y) * 1104 + static_cast<size_t>(x) * 2);
}

class GraphExport : public GraphTest {
protected:
  GraphExport() {
    InitLanguageStrings();
    SelectLanguage(0);
  }
  std::vector<uint8_t> Export(const std::string& name = "g.bmp") {
    const std::string path = dir.path() + "/" + name;
    view->WriteGraphBitmap(path);
    std::vector<uint8_t> bytes;
    plat::ReadWholeFile(path, SIZE_MAX, bytes);
    return bytes;
  }
  sorfix::TempDir dir;
};

TEST_F(GraphExport, FileIsAlways415158BytesWithTheExactHeader) {
  AddTrace("/t/a.sor", 0);
  for (const auto& size : {std::pair{640, 400}, std::pair{300, 200}, std::pair{1280, 800}}) {
    SCOPED_TRACE(size.first);
    view->resize(size.first, size.second);
    QCoreApplication::processEvents();  // the scroll area lays out its client
    view->SetGraphSize({size.first, size.second});
    const QImage screen = Paint();
    int onScreen = 0;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = 0; x < screen.width(); ++x) onScreen += screen.pixel(x, y) == qRgb(255, 0, 0);
    const std::vector<uint8_t> b = Export();
    ASSERT_EQ(b.size(), kFileSize);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), kFileSize);
    EXPECT_EQ(U32(b, 6), 0u);
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 552u);
    EXPECT_EQ(U32(b, 22), 376u);
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), 16);
    for (size_t at : {30u, 34u, 38u, 42u, 46u, 50u}) EXPECT_EQ(U32(b, at), 0u) << at;
    // The rule under the graph, black from x 0 to 551.
    for (int x = 0; x < 552; ++x) ASSERT_EQ(Pixel(b, x, 282), 0) << x;
    // The white background of the information block.
    EXPECT_EQ(Pixel(b, 551, 374), 0x7FFF);
    // The trace in its slot colour, cut to 5 bits a channel, and only where
    // the screen showed it: each such pixel's source block (one pixel of
    // slack for the rounding of the stretch) holds a red screen pixel.
    const uint16_t slot = plat::Dib16::Pack(plat::RGB(255, 0, 0));
    EXPECT_EQ(slot, 0x7C00);
    EXPECT_GT(onScreen, 0);
    const int w = screen.width(), h = screen.height();
    int found = 0, unexplained = 0;
    for (int y = 0; y < 282; ++y)
      for (int x = 0; x < 552; ++x) {
        if (Pixel(b, x, y) != slot) continue;
        ++found;
        bool red = false;
        for (int sy = std::max(0, y * h / 282 - 1); !red && sy <= std::min(h - 1, (y + 1) * h / 282); ++sy)
          for (int sx = std::max(0, x * w / 552 - 1); !red && sx <= std::min(w - 1, (x + 1) * w / 552); ++sx)
            red = screen.pixel(sx, sy) == qRgb(255, 0, 0);
        unexplained += !red;
      }
    EXPECT_GT(found, 0);
    EXPECT_EQ(unexplained, 0);
  }
}

TEST_F(GraphExport, NeverDrawnGivesAWhiteGraphArea) {
  const std::vector<uint8_t> b = Export();
  ASSERT_EQ(b.size(), kFileSize);
  for (int y = 0; y < 282; y += 7)
    for (int x = 0; x < 552; x += 5) ASSERT_EQ(Pixel(b, x, y), 0x7FFF) << x << "," << y;
  EXPECT_EQ(Pixel(b, 10, 282), 0);
}

TEST_F(GraphExport, ScrolledGraphExportsWhatTheScreenShowed) {
  AddTrace("/t/a.sor", 0);
  view->SetGraphSize({kWidth * 4, kHeight});
  ScrollTo(0);
  Paint();
  const std::vector<uint8_t> left = Export("left.bmp");
  ScrollTo(kWidth * 2);
  Paint();
  const std::vector<uint8_t> middle = Export("middle.bmp");
  ASSERT_EQ(left.size(), kFileSize);
  ASSERT_EQ(middle.size(), kFileSize);
  EXPECT_NE(std::vector<uint8_t>(left.begin() + 54 + 94 * 1104, left.end()),
            std::vector<uint8_t>(middle.begin() + 54 + 94 * 1104, middle.end()));
}

TEST(StretchShrink, OnePixelDarkLinesSurviveOnBitmaps) {
  QImage src(1280, 800, QImage::Format_RGB32);
  src.fill(Qt::white);
  for (int x = 0; x < 1280; ++x) src.setPixel(x, 401, qRgb(0, 0, 0));
  for (int y = 0; y < 800; ++y) src.setPixel(777, y, qRgb(0, 0, 255));
  QImage dst(552, 282, QImage::Format_RGB32);
  dst.fill(Qt::white);
  {
    plat::Dc dc(&dst);
    dc.StretchBlt(0, 0, 552, 282, src, 0, 0, 1280, 800);
  }
  int darkRows = 0, blueColumns = 0;
  for (int y = 0; y < 282; ++y) darkRows += dst.pixel(100, y) == qRgb(0, 0, 0);
  for (int x = 0; x < 552; ++x) blueColumns += dst.pixel(x, 10) == qRgb(0, 0, 255);
  EXPECT_EQ(darkRows, 1);
  EXPECT_EQ(blueColumns, 1);
  // Enlarging repeats pixels.
  QImage big(100, 100, QImage::Format_RGB32);
  big.fill(Qt::white);
  {
    plat::Dc dc(&big);
    dc.StretchBlt(0, 0, 100, 100, src, 0, 400, 10, 10);
  }
  EXPECT_EQ(big.pixel(50, 15), qRgb(0, 0, 0));  // source row 401 -> rows 10..19
  EXPECT_EQ(big.pixel(50, 5), qRgb(255, 255, 255));
}

TEST_F(GraphExport, InformationBlockTextsAndPlaces) {
  AddTrace("/t/data/a.sor", 0);
  std::strcpy(doc->m_sorRecord.gen.CableID, "CAB");
  std::strcpy(doc->m_sorRecord.gen.FiberID, "F7");
  std::strcpy(doc->m_sorRecord.gen.operatorName, "Op");
  doc->m_strGraphCaption = "1.000km/div 5.0dB/div";
  doc->m_measureTime = {5, 4, 3, 2, 1, 2024, 0, 0, 0};
  doc->m_summary.fDistance = 20.0f;
  doc->m_summary.nWidthPlus = 100;
  doc->m_summary.nWavelength = 1550;
  doc->m_summary.fIor = 1.468f;
  doc->m_summary.fBackscatter = -79.5f;
  doc->m_nMarkerEventNo = 2;
  doc->m_nActiveMarker = 1;
  for (int i = 0; i < kMarkerInfoLines; ++i) doc->m_strMarkerInfoLines[i] = "v" + std::to_string(i);
  doc->m_lossSummary = {};  // no fibre length: the placeholders
  plat::RecordingDc rec;
  view->DrawExportInfoBlock(&rec, 282, 0, 376, 552);
  const auto texts = rec.CallsOf(plat::DrawCall::Op::TextOut);
  ASSERT_EQ(texts.size(), 20u);
  EXPECT_EQ(texts[0].text, "1.000km/div 5.0dB/div");
  EXPECT_EQ(texts[0].pts[0], (plat::Point{3, 285}));
  // The report font at height 14, normal weight.
  plat::LogFont reportFont;
  COtdrDisplayView::CreateReportFont(&reportFont, 14, 0, false);
  EXPECT_EQ(texts[0].font, reportFont);
  // Measured in the block's font.
  rec.SelectFont(texts[0].font);
  const int cy = rec.GetTextExtent("1.000km/div 5.0dB/div").cy;
  const std::vector<std::string> want = {
      "File: a.sor", "Cable ID: CAB", "Fiber ID: F7", "Operator: Op", "Test Date: 01-02-2024 03:04:05",
      "Range :   20.0 km", "PulseWidth :    100 ns", "Wavelength :   1550 nm", "IOR :   1.46800",
      "Scatter Coef. : -79.50 dB", "Ins.Loss at B: v4", "Cum.Loss to B: v6", "A-B: v0", "2pt. Loss: v1",
      "2pt. Attn.:v2", "Total Length:---.---", "Total Loss:---.---", "Total Attn.:-.--- dB/km", "LSA-Attn:v3"};
  // Each column starts after the widest line of the one before it, in the
  // font the rows are drawn in, and every row ends inside the picture.
  int columnX[4] = {}, columnRight[4] = {};
  for (size_t i = 0; i < want.size(); ++i) {
    const size_t col = i < 5 ? 0 : i < 10 ? 1 : i < 15 ? 2 : 3;
    const size_t row = i < 15 ? i % 5 : i - 15;
    const plat::DrawCall& t = texts[i + 1];
    EXPECT_EQ(t.text, want[i]);
    rec.SelectFont(t.font);
    const int right = t.pts[0].x + rec.GetTextExtent(t.text).cx;
    if (row == 0) columnX[col] = t.pts[0].x;
    EXPECT_EQ(t.pts[0].x, columnX[col]) << want[i];
    EXPECT_EQ(t.pts[0].y, 282 + 18 + static_cast<int>(row) * cy) << want[i];
    EXPECT_LE(right, 552) << want[i];
    columnRight[col] = std::max(columnRight[col], right);
  }
  EXPECT_EQ(columnX[0], 3);
  for (int c = 1; c < 4; ++c) EXPECT_EQ(columnX[c], columnRight[c - 1] + (c == 3 ? 25 : 10)) << c;
  // The rule under the scale text.
  const auto lines = rec.CallsOf(plat::DrawCall::Op::LineTo);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].pts[0], (plat::Point{0, 282 + cy + 2}));
  EXPECT_EQ(lines[0].pts[1], (plat::Point{552, 282 + cy + 2}));
}

TEST_F(GraphExport, InformationBlockKeepsLongNamesAndValuesInsideWithoutOverlaps) {
  AddTrace("/t/data/example4-maker-field-unit-long-trace-name-1310nm.sor", 0);
  std::strcpy(doc->m_sorRecord.gen.CableID, "CABLE-LONG-NAME-0123456789");
  doc->m_strGraphCaption = "1.000km/div 5.0dB/div";
  doc->m_summary.fDistance = 31.1f;
  doc->m_lossSummary.fFiberLength = 4.13f;
  doc->m_lossSummary.fTotalLoss = 1.5f;
  doc->m_lossSummary.fAvgAttenuation = 0.35f;
  for (int i = 0; i < kMarkerInfoLines; ++i) doc->m_strMarkerInfoLines[i] = "  -0.123 dB/km";
  for (const char* unit : {"km", "kft"}) {
    SetLengthUnit(unit);
    SCOPED_TRACE(unit);
    plat::RecordingDc rec;
    view->DrawExportInfoBlock(&rec, 282, 0, 376, 552);
    const auto texts = rec.CallsOf(plat::DrawCall::Op::TextOut);
    ASSERT_EQ(texts.size(), 20u);
    std::vector<plat::Rect> boxes;
    for (size_t i = 1; i < texts.size(); ++i) {
      rec.SelectFont(texts[i].font);
      const plat::Size size = rec.GetTextExtent(texts[i].text);
      const plat::Rect box{texts[i].pts[0].x, texts[i].pts[0].y, texts[i].pts[0].x + size.cx,
                           texts[i].pts[0].y + size.cy};
      EXPECT_LE(box.right, 552) << texts[i].text;
      EXPECT_LE(box.bottom, 376) << texts[i].text;
      for (const plat::Rect& other : boxes) {
        const bool apart = box.left >= other.right || other.left >= box.right || box.top >= other.bottom ||
                           other.top >= box.bottom;
        EXPECT_TRUE(apart) << texts[i].text;
      }
      boxes.push_back(box);
    }
    EXPECT_EQ(texts[1].text.rfind("File: exampl", 0), 0u) << texts[1].text << ": the name is cut, not dropped";
    EXPECT_TRUE(texts[1].text.ends_with("-1310nm.sor")) << texts[1].text << ": the name keeps its end";
  }
  SetLengthUnit("km");
}

TEST_F(GraphExport, InformationBlockReadsEachTextWithinItsField) {
  AddTrace("/t/a.sor", 0);
  SorGenParams& gen = doc->m_sorRecord.gen;
  std::memset(gen.CableID, 'C', sizeof gen.CableID);  // no terminator
  std::strcpy(gen.FiberID, "F-3");
  std::memset(gen.operatorName, 'O', sizeof gen.operatorName);
  plat::RecordingDc rec;
  view->DrawExportInfoBlock(&rec, 282, 0, 376, 552);
  const auto texts = rec.CallsOf(plat::DrawCall::Op::TextOut);
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(texts[2].text, "Cable ID: " + std::string(100, 'C'));
  EXPECT_EQ(texts[3].text, "Fiber ID: F-3");
  EXPECT_EQ(texts[4].text, "Operator: " + std::string(100, 'O'));
}

TEST_F(GraphExport, SuffixRuleAndSaveAsWithTheBitmapType) {
  AddTrace("/t/a.sor", 0);
  Paint();
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs choosers;
  const struct {
    const char* typed;
    const char* written;
  } names[] = {{"x", "x.BMP"}, {"y.bmp", "y.bmp"}, {"z.Bmp", "z.Bmp"}, {"w.BMP", "w.BMP"}, {"v.bMp", "v.bMp.BMP"}};
  for (const auto& n : names) {
    choosers.Choose(dir.path() + "/" + n.typed, 2);
    EXPECT_FALSE(doc->DoFileSaveAs());  // the trace itself stays unsaved
    EXPECT_EQ(plat::FileSize(dir.path() + "/" + n.written), static_cast<int64_t>(kFileSize)) << n.written;
  }
  // An appended suffix naming another existing file asks first.
  choosers.Choose(dir.path() + "/x", 2);
  boxes.Answer(plat::IDNO);
  doc->DoFileSaveAs();
  EXPECT_EQ(boxes.texts().back(), "x.BMP already exists.\nDo you want to replace it?");
  // A folder that cannot be written.
  choosers.Choose(dir.path() + "/missing/g", 2);
  boxes.AcceptOk();
  doc->DoFileSaveAs();
  EXPECT_EQ(boxes.texts().back(), "Create file or directory failed!");
  EXPECT_EQ(plat::FileSize(dir.path() + "/missing/g.BMP"), -1);
}

// A read-only file (mode 0444) is never replaced by the export, even when
// the person answers Yes to replacing it; the write fails with text 310.
// A file without any write bit is read-only for root too, so this runs
// under root as well.
TEST_F(GraphExport, AReadOnlyTargetIsLeftAsItWas) {
  AddTrace("/t/a.sor", 0);
  Paint();
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs choosers;
  const std::string kept = "not a bitmap";
  for (const char* name : {"ro.bmp", "ro2.BMP"}) {
    const std::string path = dir.path() + "/" + name;
    ASSERT_TRUE(plat::WriteWholeFile(path, kept.data(), kept.size()));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  }
  boxes.AcceptOk();
  view->WriteGraphBitmap(dir.path() + "/ro.bmp");
  ASSERT_FALSE(boxes.texts().empty());
  EXPECT_EQ(boxes.texts().back(), g_uiText[kTextCreateFileFailed]);
  // Through Save As: the appended suffix names the read-only file, and Yes
  // to replacing it still leaves it alone.
  choosers.Choose(dir.path() + "/ro2", 2);
  boxes.Answer(plat::IDYES);
  boxes.AcceptOk();
  doc->DoFileSaveAs();
  EXPECT_EQ(boxes.texts().back(), g_uiText[kTextCreateFileFailed]);
  for (const char* name : {"ro.bmp", "ro2.BMP"}) {
    std::vector<uint8_t> bytes;
    plat::ReadWholeFile(dir.path() + "/" + name, SIZE_MAX, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kept) << name;
  }
}

}  // namespace
