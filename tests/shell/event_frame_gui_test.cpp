// A click on an Event Table row of a file measured through a launch fibre:
// the file counts its event times from the fibre's end, its samples start
// at the front panel. The marker goes where the row's mark is drawn, on the
// event's reflection, and Marker Information shows the row's own figures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTableView>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/measure.h"
#include "platform/numeric.h"
#include "platform/recording_dc.h"
#include "platform/resource_image.h"
#include "document/app_globals.h"
#include "graphview/display_globals.h"
#include "graphview/otdr_display_view.h"
#include "platform/command_router.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/child_frame.h"
#include "shell/info_frames.h"
#include "shell/info_views.h"
#include "shell/main_frame.h"
#include "shell/modify_event_dlg.h"
#include "shell/table_view.h"
#include "support/pdf_reader.h"
#include "support/scripted_printing.h"
#include "support/scripted_select_files.h"
#include "support/sor_builder.h"
#include "support/trace_generator.h"

namespace {

using tracegen::EventKind;

// A 1 km launch fibre, a splice, a reflective connector at 12.23 km, a
// splice and the end.
tracegen::TraceRecipe LaunchFibreLink() {
  tracegen::TraceRecipe cfg;
  cfg.launchLevelDb = 12.0;
  // Low reflectances: an echo's first sample closes the instrument's fit
  // window of its event and would pull a fit by a few hundredths of a dB.
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},      {EventKind::Reflective, 1.0, 0.3, -55.0},
                {EventKind::NonReflective, 4.0, 0.2},           {EventKind::Reflective, 12.23, 0.5, -55.0},
                {EventKind::NonReflective, 20.0, 0.15},         {EventKind::FiberEnd, 28.0, 0.0, -55.0}};
  return cfg;
}

class EventFrameGui : public shelltest::EventTableAppTest {
protected:
  // Opens the link stored behind its launch fibre with the Event Table up.
  void OpenLink(tracegen::GeneratedTrace& trace, int32_t acquisitionOffset) {
    tracegen::StoreBehindLaunchFibre(*trace.record, acquisitionOffset);
    const std::string path = Path("launch.sor");
    ASSERT_TRUE(tracegen::WriteSor(trace, path));
    OpenFile(path);
  }
  // The figure the Total Fiber Information window draws beside label.
  double FiberFigure(const std::string& label) const {
    for (plat::View* v : doc().views())
      if (auto* fibre = dynamic_cast<COtdrGxlView*>(v)) {
        plat::RecordingDc dc;
        fibre->OnDraw(dc);
        const std::vector<std::string> texts = dc.Texts();
        for (size_t i = 0; i + 1 < texts.size(); ++i)
          if (texts[i] == label) return std::stod(texts[i + 1]);
        ADD_FAILURE() << "no " << label;
        return -1.0;
      }
    ADD_FAILURE() << "no Total Fiber Information window";
    return -1.0;
  }
  COtdrGxdView* MarkerInfo() const {
    for (plat::View* v : doc().views())
      if (auto* g = dynamic_cast<COtdrGxdView*>(v)) return g;
    return nullptr;
  }
};

TEST_F(EventFrameGui, AClickOnAReflectiveRowPutsMarkerAOnItsMarkAndItsReflection) {
  for (int32_t acquisitionOffset : {0, -2139}) {
    SCOPED_TRACE(acquisitionOffset);
    tracegen::GeneratedTrace trace = tracegen::Generate(LaunchFibreLink());
    ASSERT_NO_FATAL_FAILURE(OpenLink(trace, acquisitionOffset));

    // Row 2 is the connector at 12.23 km: 11.23 km behind the launch fibre.
    const int row = 2;
    const COtdrDoc& d = doc();
    ASSERT_EQ(d.m_events[row].nType, kEventReflective);
    EXPECT_NEAR(d.m_events[row].fLocation, 11.23, 0.003)
        << "the table keeps the stored location";
    QTableView* view = table->table();
    const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();

    ASSERT_EQ(d.m_nCurEvent, row);
    const int reflection = trace.events[static_cast<size_t>(row) + 1].sample;
    const int mark = d.GetPosition_Distance(
        static_cast<float>(EventRowSampleKm(d.m_events[row].fLocation, 0, d.m_sorRecord)));
    EXPECT_LE(std::abs(d.m_nMarkerA - reflection), 1) << "on the reflection";
    EXPECT_LE(std::abs(d.m_nMarkerA - mark), 1) << "on the drawn mark";
    // The echo rises at the marker: the samples before it lie on the fibre.
    EXPECT_GT(d.m_dLevel[reflection - 2] - d.m_dLevel[reflection + 2], 1.0);

    COtdrGxdView* info = MarkerInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_NEAR(info->m_dInsLoss, 0.5, 0.001);
    EXPECT_NEAR(info->m_dRefl, -55.0, 0.001);
    EXPECT_EQ(static_cast<float>(info->m_dCumLoss), d.m_events[row].fCumLoss);
    app.reset();
    FlushDeletes();
    TearDown();
    shelltest::ResetOpenGlobals();
  }
}

// Every row of a file that counts its event times from a user offset of
// 7,422 (100 ps) and starts its samples 367 units before the front panel:
// 2,000 samples 100 units apart, three rows 1,000 units apart, so the rows
// stand on samples 78, 88 and 98 (7,789 units are 77.9 samples). The
// screen's mark, the Normal page's flag, the Multi Trace cell's mark, the
// marker a click on the row sets and Marker Information's nearest event all
// stand on that sample.
TEST_F(EventFrameGui, EveryWayToARowStandsOnTheRowsSample) {
  constexpr int kPoints = 2000;
  sorfix::GenParams gen;
  gen.userOffset = 7422;
  sorfix::FxdParams fxd;
  fxd.acquisitionOffset = -367;
  fxd.dataSpacing = {1000000};
  fxd.pointsPerPulse = {kPoints};
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor(
      "offsets.sor", sorfix::Builder().Gen(gen).Sup().Fxd(fxd).Key(sorfix::MakeEvents(3)).Data(sorfix::Ramp(kPoints)))));
  COtdrDoc& d = doc();
  const SorRecord& sor = d.m_sorRecord;
  ASSERT_EQ(EventFrameOffsetTime(sor), 7422 + 367);
  const int rows = d.m_nEventCount;
  ASSERT_EQ(rows, 3);
  const std::vector<int> samples = {78, 88, 98};
  // Marker Information's figures of the event nearest each sample, worked
  // out from the file's three key events: a start (reflectance only), a
  // non-reflective event (its loss only) and the end (reflectance only).
  const std::vector<std::pair<double, double>> nearest = {{-40.000, 1e10}, {1e10, 0.101}, {-40.002, 1e10}};

  COtdrDisplayView* view = g_pDisplayView;
  ASSERT_NE(view, nullptr);
  // The screen at 4 pixels a sample: a mark's left edge is 6 pixels before
  // its sample, in the event bar's band 16 pixels above the plot's bottom.
  plat::RecordingDc grid;
  view->DrawGridAndScales(&d, &grid);
  view->m_dPixPerSample = 4.0;
  const int band = view->m_rcPlot.bottom - 16;
  QImage screen(4 * (samples.back() + 20), band + 40, QImage::Format_RGB32);
  screen.fill(Qt::white);
  {
    plat::Dc dc(&screen);
    view->DrawEventSymbols(&d, &dc, &dc);
  }
  auto firstColumn = [](const QImage& img, int from, int top, int height) {
    for (int x = std::max(from, 0); x < img.width(); ++x)
      for (int j = 0; j < height; ++j)
        if ((img.pixel(x, top + j) & 0xFFFFFF) != 0xFFFFFF) return x;
    return -1000;
  };
  // The Multi Trace cell (339 units for 2,000 samples) of the open trace, as
  // a print of the open traces fills it (a Batch Print before leaves the
  // view in batch mode until the next print), draws its marks in row order.
  g_bBatchMode = 0;
  view->m_nPrintCellCount = 1;
  view->FillTracePanels();
  plat::RecordingDc cellDc(600, true);
  cellDc.SetMapMode(plat::MM_LOENGLISH);
  view->PrintTraceGraphPanel(&cellDc, plat::Rect{0, 0, 339, 300}, 0);
  const auto cellMarks = cellDc.CallsOf(plat::DrawCall::Op::StretchBlt);
  ASSERT_GE(static_cast<int>(cellMarks.size()), rows);
  const double cellPerSample = 339.0 / kPoints;
  // One row's flag on a batch Normal page's graph (679 units for the trace),
  // against the same row moved onto its sample in a file without offsets.
  auto pageFlagX = [&](const EventRow& row, const SorRecord& record) {
    g_bBatchMode = 1;
    plat::RecordingDc page(600, true);
    page.SetMapMode(plat::MM_LOENGLISH);
    view->PrintReportEvents(&page, plat::Rect{50, -100, 729, -450},
                            {.kind = 0, .sor = &record, .trc = &d.m_trcRecord, .events = &row, .eventCount = 1,
                             .pointCount = kPoints, .range = d.m_dRange});
    g_bBatchMode = 0;
    return page.calls().at(0).pts[0].x;
  };
  auto plain = std::make_unique<SorRecord>(sor);
  plain->gen.userOffset = 0;
  plain->fxd.acquisitionOffset = 0;

  QTableView* tableView = table->table();
  for (int k = 0; k < rows; ++k) {
    SCOPED_TRACE(testing::Message() << "row " << k);
    const EventRow& row = d.m_events[k];
    const int s = samples[static_cast<size_t>(k)];
    EXPECT_EQ(d.GetPosition_Distance(static_cast<float>(EventRowSampleKm(row.fLocation, 0, sor))), s);

    int id = plat::IDB_EVENT_NONREFLECT;
    if (row.nType == kEventStart) id = plat::IDB_EVENT_START;
    else if (row.nType == kEventEnd) id = plat::IDB_EVENT_END;
    else if (row.nType == kEventReflective) id = plat::IDB_EVENT_REFLECT;
    const QImage symbol = plat::ResourceImage(id);
    EXPECT_EQ(firstColumn(screen, s * 4 - 16, band, symbol.height()) - firstColumn(symbol, 0, 0, symbol.height()),
              s * 4 - 6)
        << "screen";
    // The cell's mark hangs 6 units before the first sample past the row's
    // place, within a unit.
    EXPECT_NEAR(cellMarks.at(static_cast<size_t>(k)).pts[0].x, view->m_nPanelLeft + s * cellPerSample - 6.0,
                cellPerSample + 1.0)
        << "cell";
    EventRow moved = row;
    moved.fLocation = COtdrDoc::GetDistance_Position(s, 0, sor, d.m_trcRecord, d.m_dRange);
    EXPECT_NEAR(pageFlagX(row, sor), pageFlagX(moved, *plain), 1.0) << "page";

    // A click on the row puts the active marker on its sample, and the
    // table, finding the row at the marker, keeps that row chosen.
    const QPoint at = tableView->visualRect(tableView->model()->index(k, 1)).center();
    QTest::mouseClick(tableView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    ASSERT_EQ(d.m_nCurEvent, k);
    EXPECT_EQ(d.m_nMarkerA, s) << "the click's marker";
    d.m_nMarkerEventNo = 0;
    d.UpdateAllViews(nullptr);
    EXPECT_EQ(d.m_nMarkerEventNo, k + 1) << "the row the table finds at the marker";
    COtdrGxdView* info = MarkerInfo();
    ASSERT_NE(info, nullptr);
    double refl = 0.0, insLoss = 0.0;
    info->GetEventLossRefl(s, &refl, &insLoss, -1);
    EXPECT_NEAR(refl, nearest[static_cast<size_t>(k)].first, 1e-9) << "Marker Information's nearest event";
    EXPECT_NEAR(insLoss, nearest[static_cast<size_t>(k)].second, 1e-9) << "Marker Information's nearest event";
  }
}

// Add Event offers the marker's place in the table's frame: a marker on
// the fibre 8 km from the front panel is 7 km behind the launch fibre.
TEST_F(EventFrameGui, AddEventProposesTheMarkersPlaceAsTheTableCountsIt) {
  const tracegen::TraceRecipe cfg = LaunchFibreLink();
  tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
  ASSERT_NO_FATAL_FAILURE(OpenLink(trace, -2139));
  COtdrDoc& d = doc();
  const int m = static_cast<int>(std::lround(8.0 / tracegen::KmPerSample(cfg)));
  d.m_nActiveMarker = 0;
  d.m_nMarkerA = m;
  g_dMarkerADist = COtdrDoc::GetDistance_Position(m, 0, d.m_sorRecord, d.m_trcRecord, d.m_dRange);
  std::string location;
  QMetaObject::invokeMethod(
      qApp,
      [&location] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr) {
          ADD_FAILURE() << "no modal dialog up";
          return;
        }
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
          if (e->property("lumaControlId").toInt() == CModifyEventDlg::kIdLocation) location = e->text().toStdString();
        for (QPushButton* b : w->findChildren<QPushButton*>())
          if (b->text() == "Cancel") b->click();
      },
      Qt::QueuedConnection);
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_EVENT_ADD));
  ASSERT_FALSE(location.empty());
  EXPECT_NEAR(std::stod(location), 7.0, 0.003);
}

// Total Fiber Information over the span that Total Length measures: a 62 m
// fibre measured through a 1 km launch fibre stores its end-to-end loss
// (0.318 dB) from the front panel, through the launch fibre. Total Loss and
// the End row's Cum.Loss are the 62 m fibre's own loss, from the zero
// point, and Total Attn. is Total Loss / Total Length, in the window and on
// the Normal page.
TEST_F(EventFrameGui, TotalLossSpansTheLengthFromTheZeroPoint) {
  tracegen::TraceRecipe cfg;
  cfg.launchLevelDb = 12.0;
  cfg.dataSpacing = 244833;  // 0.5 m a sample
  cfg.points = 4000;
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                {EventKind::Reflective, 1.0, 0.3, -55.0},
                {EventKind::FiberEnd, 1.062, 0.0, -55.0}};
  tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
  trace.record->key.endToEndLoss = 318;
  ASSERT_NO_FATAL_FAILURE(OpenLink(trace, 0));
  ASSERT_LT(doc().m_sorRecord.key.endToEndMarkers[0], 0);
  ASSERT_EQ(doc().m_nEndEvent, 1);
  const std::string endCum = table->GetItemText(1, 6);
  ASSERT_NE(endCum, "-.---");

  const double length = FiberFigure("Total Length:");
  const double loss = FiberFigure("Total Loss:");
  const double attn = FiberFigure("Total Attn.:");
  // 0.2 dB/km from the launch fibre's end, where the connector's loss is
  // already behind the zero point.
  const double fibre = cfg.attenuationDbKm * (trace.events[2].locationKm - trace.events[1].locationKm);
  EXPECT_NEAR(length, 0.062, 0.001);
  EXPECT_NEAR(loss, fibre, 0.003);
  EXPECT_NEAR(std::stod(endCum), fibre, 0.003);
  EXPECT_NEAR(attn * length, loss, 0.0011) << attn << " dB/km";

  app->GetOtdrMainFrame()->MDIActivate(app->m_pTraceFrame);
  QApplication::processEvents();
  ScriptedPrinting printing;
  doc().m_printOptions.nLayout = 0;
  printing.PrintTo(Path("normal.pdf"));
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_PRINT));
  PdfFile pdf(Path("normal.pdf"));
  ASSERT_TRUE(pdf.ok());
  const std::string page = pdf.PageText(0);
  for (const auto& [label, figure] : {std::pair{"Total Loss:", loss}, std::pair{"Total Attn.:", attn}}) {
    const size_t at = page.find(label);
    ASSERT_NE(at, std::string::npos) << page;
    EXPECT_NEAR(std::stod(page.substr(at + std::strlen(label))), figure, 0.0005) << label;
  }
}


// A file whose first row is an echo inside the launch fibre (time -750) and
// whose second is the Start at the zero point, storing a gain of 0.052 dB,
// with the End 62 m on (time 3059); 0.5 m a sample, the fibre falling
// 0.00035 dB a sample, 0.06 dB less behind the Start's echo. The Start has
// no cumulative loss and the End's Loss Prev. is its own Cum.Loss (the
// Start's stored gain, shown as none, is not taken off), in the window,
// after a click on the Start in Marker Information, on the Normal page and
// on the batch page.
TEST_F(EventFrameGui, AStartAtTheZeroPointBelowTheFirstRowHasNoCumulativeLoss) {
  constexpr double kUnits = 24.4833;  // time units a sample
  constexpr int kZero = 2000;         // the zero point's sample
  const auto timeOf = [](int sample) { return static_cast<int32_t>(std::lround(sample * kUnits)); };
  sorfix::GenParams gen;
  gen.userOffset = timeOf(kZero);
  gen.userOffsetDistance = 0;
  sorfix::FxdParams f;
  f.groupIndex = 146800;
  f.dataSpacing = {244833};
  f.pulseWidths = {30};
  f.actualWavelength = 15500;
  f.acquisitionOffset = f.acquisitionOffsetDistance = 0;
  f.distanceUnit = "mt";
  f.pointsPerPulse = {4000};
  f.acquisitionRange = static_cast<uint32_t>(timeOf(3999) - timeOf(kZero));
  sorfix::KeyEvents k;
  const int32_t times[] = {-750, 0, 3059};
  const int16_t losses[] = {-432, -52, 354};
  for (int i = 0; i < 3; ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i + 1);
    e.propagationTime = static_cast<uint32_t>(times[i]);
    e.loss = losses[i];
    e.code = i == 2 ? "1E9999" : "1F9999";
    k.events.push_back(e);
  }
  // The Start's section window lies between the echo and the zero point,
  // the End's on the fibre behind the Start.
  k.events[1].markers = {timeOf(1975) - gen.userOffset, timeOf(1998) - gen.userOffset, 0, timeOf(2100) - gen.userOffset, 0};
  k.events[2].markers = {timeOf(2010) - gen.userOffset, timeOf(2110) - gen.userOffset, 0, 0, 0};
  k.endToEndMarkers = {-gen.userOffset, 3059};
  k.endToEndLoss = 5097;
  const int end = kZero + 125;
  std::vector<uint16_t> samples;
  for (int i = 0; i < 4000; ++i) {
    double level = 10.0 + 0.00035 * i;
    if (i >= 1969 && i < 1975) level -= 3.0;
    if (i >= kZero && i < kZero + 6) level -= 2.0;
    if (i >= kZero + 6) level -= 0.06;
    if (i >= end) level = i < end + 6 ? level - 4.0 : 30.0 + (i % 5) * 0.1;
    samples.push_back(static_cast<uint16_t>(std::lround(level * 1000.0)));
  }
  sorfix::DataPts d;
  sorfix::DataGroup g;
  g.samples = samples;
  d.groups.push_back(g);
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("zerostart.sor", sorfix::Builder().Gen(gen).Sup().Fxd(f).Data(d).Key(k).Lnk())));
  ASSERT_EQ(table->GetItemCount(), 3);
  ASSERT_EQ(doc().m_nEndEvent, 2);
  EXPECT_EQ(table->GetItemText(1, 1), "Start");
  EXPECT_EQ(table->GetItemText(1, 6), "-.---");
  const std::string endCum = table->GetItemText(2, 6);
  ASSERT_NE(endCum, "-.---");
  EXPECT_NEAR(std::stod(endCum), 0.00035 * 125, 0.01);
  EXPECT_EQ(table->GetItemText(2, 9), endCum);

  table->ClickItem(1);
  QApplication::processEvents();
  COtdrGxdView* info = MarkerInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_dCumLoss, kNoValueD) << "Cum.Loss to A on the Start";

  app->GetOtdrMainFrame()->MDIActivate(app->m_pTraceFrame);
  QApplication::processEvents();
  ScriptedPrinting printing;
  doc().m_printOptions.nLayout = 0;
  doc().m_printOptions.bEventTable = 1;
  printing.PrintTo(Path("normal.pdf"));
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_PRINT));
  ScriptedSelectFiles pick;
  pick.Choose(dir.path(), {"zerostart.sor"});
  printing.PrintTo(Path("batch.pdf"));
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_BATCH_PRINT));
  for (const char* name : {"normal.pdf", "batch.pdf"}) {
    SCOPED_TRACE(name);
    PdfFile pdf(Path(name));
    ASSERT_TRUE(pdf.ok());
    // The table's rows as printed: No., Type, Location, Refl., Ins.Loss,
    // Attn., Cum.Loss, Dist.Prev., Dist.End, Loss Prev.
    const std::string page = pdf.PageText(0);
    const auto row = [&page](const std::string& number, const std::string& type) {
      std::istringstream lines(page);
      for (std::string text; std::getline(lines, text);) {
        std::istringstream line(text);
        std::vector<std::string> cells;
        for (std::string cell; line >> cell;) cells.push_back(cell);
        if (cells.size() >= 2 && cells[0] == number && cells[1] == type) return cells;
      }
      return std::vector<std::string>();
    };
    const std::vector<std::string> start = row("2", "Start"), endRow = row("3", "End");
    ASSERT_GE(start.size(), 10u) << page;
    ASSERT_GE(endRow.size(), 10u) << page;
    EXPECT_EQ(start[6], "-.---");
    EXPECT_EQ(endRow[6], plat::Format("%.3f", std::stod(endCum)));
    EXPECT_EQ(endRow[9], endRow[6]);
  }
}

}  // namespace
