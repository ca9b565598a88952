// Where the event marks stand on a file whose event times count from a
// user offset: on the screen, on the Normal page's graph and in a Multi
// Trace cell, the marks sit on the reflections, the offset's distance past
// the locations the Event Table keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "platform/resource_image.h"
#include "print_support.h"

namespace {

using plat::DrawCall;

// 2,000 samples 2.0422 m apart (group index 1.468); a user offset of 7,422
// (100 ps) is 0.15157 km of fibre, 74.2 samples.
constexpr int kPoints = 2000;
constexpr int32_t kUserOffset = 7422;
constexpr double kOffsetKm = kUserOffset * 2.99792458 / 146800;

class EventMarks : public printtest::PrintTest {
protected:
  explicit EventMarks(int32_t acquisitionOffset = 0) {
    sorfix::GenParams gen;
    gen.userOffset = kUserOffset;
    sorfix::FxdParams fxd;
    fxd.acquisitionOffset = acquisitionOffset;
    fxd.dataSpacing = {1000000};
    fxd.pointsPerPulse = {kPoints};
    const auto bytes =
        sorfix::Builder().Gen(gen).Sup().Fxd(fxd).Key(sorfix::MakeEvents(3)).Data(sorfix::Ramp(kPoints)).Build();
    OpenTrace(dir.Write("offset.sor", bytes));
    km_per_sample = doc->m_dRange / (kPoints - 1);
  }

  // Sets the user offset in every record the drawings read.
  void SetOffset(int32_t offset) {
    doc->m_sorRecord.gen.userOffset = offset;
    app->m_traceList.GetTail()->m_sorRecord.gen.userOffset = offset;
  }

  // The left edge of the start event's mark on the screen, in window
  // pixels; it stands 6 pixels before its sample.
  int ScreenStartX() {
    plat::RecordingDc grid;
    view->DrawGridAndScales(doc.get(), &grid);
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    plat::Dc dc(&img);
    view->DrawEventSymbols(doc.get(), &dc, &dc);
    // The symbol's first coloured column, less where that column lies in
    // the symbol itself.
    const QImage symbol = plat::ResourceImage(plat::IDB_EVENT_START);
    auto firstColumn = [](const QImage& image, int top, int height) {
      for (int x = 0; x < image.width(); ++x)
        for (int j = 0; j < height; ++j)
          if ((image.pixel(x, top + j) & 0xFFFFFF) != 0xFFFFFF) return x;
      return -1000;
    };
    return firstColumn(img, kHeight - 16, symbol.height()) - firstColumn(symbol, 0, symbol.height());
  }
  // The first point of the Normal page graph's start flag (a batch page:
  // the whole trace across the 679-unit box).
  int PageStartX() {
    g_bBatchMode = 1;
    auto dc = RecordingPage();
    view->PrintReportEvents(dc.get(), plat::Rect{50, -100, 729, -450},
                            {.kind = 0, .sor = &doc->m_sorRecord, .trc = &doc->m_trcRecord, .events = doc->m_events,
                             .eventCount = doc->m_nEventCount, .pointCount = kPoints, .range = doc->m_dRange});
    g_bBatchMode = 0;
    return dc->calls().at(0).pts[0].x;
  }
  // The start mark of the trace's Multi Trace cell.
  int CellStartX() {
    view->m_nPrintCellCount = 1;
    view->FillTracePanels();
    auto dc = RecordingPage();
    view->PrintTraceGraphPanel(dc.get(), plat::Rect{0, 0, 339, 300}, 0);
    return dc->CallsOf(DrawCall::Op::StretchBlt).at(0).pts[0].x;
  }

  double km_per_sample = 0.0;
};

// The same file acquired from 367 units before the front panel: the frame's
// offset is the user offset plus those 367.
class EventMarksBothOffsets : public EventMarks {
protected:
  EventMarksBothOffsets() : EventMarks(-367) {}

  // The first coloured column at or after `from` in the event bar's band of
  // a screen drawn at 4 pixels a sample.
  static int FirstMarkColumn(const QImage& img, int from, int height) {
    for (int x = std::max(from, 0); x < img.width(); ++x)
      for (int j = 0; j < height; ++j)
        if ((img.pixel(x, kHeight - 16 + j) & 0xFFFFFF) != 0xFFFFFF) return x;
    return -1000;
  }
  static int SymbolFor(int type) {
    if (type == kEventStart) return plat::IDB_EVENT_START;
    if (type == kEventEnd) return plat::IDB_EVENT_END;
    return type == kEventReflective ? plat::IDB_EVENT_REFLECT : plat::IDB_EVENT_NONREFLECT;
  }
  // The first point of one row's flag on a batch Normal page's graph.
  int PageFlagX(const EventRow& row, const SorRecord& sor) {
    g_bBatchMode = 1;
    auto dc = RecordingPage();
    view->PrintReportEvents(dc.get(), plat::Rect{50, -100, 729, -450},
                            {.kind = 0, .sor = &sor, .trc = &doc->m_trcRecord, .events = &row, .eventCount = 1,
                             .pointCount = kPoints, .range = doc->m_dRange});
    g_bBatchMode = 0;
    return dc->calls().at(0).pts[0].x;
  }
};

// Every row of a file with both offsets: the screen's mark, the page's flag
// and the Multi Trace cell's mark stand on the sample of the row's place on
// the samples (the shell's frame test walks the same file's rows through
// these and the row click, the table's row at the marker and Marker
// Information).
TEST_F(EventMarksBothOffsets, EveryRowsMarksStandOnTheRowsSample) {
  const SorRecord& sor = doc->m_sorRecord;
  ASSERT_EQ(EventFrameOffsetTime(sor), kUserOffset + 367);
  const int rows = doc->m_nEventCount;
  ASSERT_EQ(rows, 3);
  std::vector<int> samples;
  for (int k = 0; k < rows; ++k)
    samples.push_back(doc->GetPosition_Distance(static_cast<float>(EventRowSampleKm(doc->m_events[k].fLocation, 0, sor))));
  // 7,789 units at 100 a sample are 77.9 samples; the rows stand 1,000
  // units (10 samples) apart.
  EXPECT_EQ(samples, (std::vector<int>{78, 88, 98}));

  // The screen at 4 pixels a sample: a mark's left edge is 6 pixels before
  // its sample.
  plat::RecordingDc grid;
  view->DrawGridAndScales(doc.get(), &grid);
  view->m_dPixPerSample = 4.0;
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    plat::Dc dc(&img);
    view->DrawEventSymbols(doc.get(), &dc, &dc);
  }
  // The Multi Trace cell (339 units for 2,000 samples) draws its marks in
  // row order.
  view->m_nPrintCellCount = 1;
  view->FillTracePanels();
  auto cellDc = RecordingPage();
  view->PrintTraceGraphPanel(cellDc.get(), plat::Rect{0, 0, 339, 300}, 0);
  const auto cellMarks = cellDc->CallsOf(DrawCall::Op::StretchBlt);
  ASSERT_GE(static_cast<int>(cellMarks.size()), rows);
  const double cellPerSample = 339.0 / kPoints;
  // The page's flags against the same row moved onto its sample in a file
  // without offsets (half a page unit a sample).
  auto plain = std::make_unique<SorRecord>(sor);
  plain->gen.userOffset = 0;
  plain->fxd.acquisitionOffset = 0;

  for (int k = 0; k < rows; ++k) {
    SCOPED_TRACE(testing::Message() << "row " << k);
    const EventRow& row = doc->m_events[k];
    const int s = samples[static_cast<size_t>(k)];
    const QImage symbol = plat::ResourceImage(SymbolFor(row.nType));
    // The screen.
    int symbolColumn = -1;
    for (int x = 0; x < symbol.width() && symbolColumn < 0; ++x)
      for (int j = 0; j < symbol.height(); ++j)
        if ((symbol.pixel(x, j) & 0xFFFFFF) != 0xFFFFFF) {
          symbolColumn = x;
          break;
        }
    EXPECT_EQ(FirstMarkColumn(img, s * 4 - 6 - 10, symbol.height()) - symbolColumn, s * 4 - 6) << "screen";
    // The cell, measured from the start's mark: its marks stand on the first
    // sample past the row's place, within a unit.
    const int cellX = cellMarks.at(static_cast<size_t>(k)).pts[0].x - cellMarks.at(0).pts[0].x;
    EXPECT_NEAR(cellX, (s - samples[0]) * cellPerSample, cellPerSample + 1.0) << "cell";
    // The page.
    EventRow moved = row;
    moved.fLocation = COtdrDoc::GetDistance_Position(s, 0, sor, doc->m_trcRecord, doc->m_dRange);
    EXPECT_NEAR(PageFlagX(row, sor), PageFlagX(moved, *plain), 1.0) << "page";
  }
}

TEST_F(EventMarks, TheStartMarkStandsTheUserOffsetOnOnScreenAndPaper) {
  ASSERT_EQ(doc->m_sorRecord.key.events[0].propagationTime, 0u);
  const int screen = ScreenStartX(), page = PageStartX(), cell = CellStartX();
  SetOffset(0);
  const int page0 = PageStartX(), cell0 = CellStartX();

  // Measured in km along each drawing's own scale, within a unit either way
  // (the paper's from the mark without the offset).
  const double screenKm = (screen + 6) / view->m_dPixPerSample * km_per_sample;
  const double pageKm = (page - page0) * (kPoints - 1) / 679.0 * km_per_sample;
  const double cellKm = (cell - cell0) * kPoints / 339.0 * km_per_sample;
  EXPECT_NEAR(screenKm, 0.1516, std::max(km_per_sample, 1.0 / view->m_dPixPerSample * km_per_sample));
  EXPECT_NEAR(pageKm, 0.1516, (kPoints - 1) / 679.0 * km_per_sample);
  EXPECT_NEAR(cellKm, 0.1516, kPoints / 339.0 * km_per_sample);
  EXPECT_NEAR(kOffsetKm, 0.1516, 0.0001);

  // The table keeps the location as stored.
  EXPECT_EQ(doc->m_events[0].fLocation, 0.0f);
}

}  // namespace
