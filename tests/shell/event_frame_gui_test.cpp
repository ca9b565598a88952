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
#include <QTest>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analysis/measure.h"
#include "platform/recording_dc.h"
#include "document/app_globals.h"
#include "analysis/measure.h"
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
// (0.318 dB) from the front panel, through the launch fibre. Total Loss is
// the End row's Cum.Loss, from the zero point, and Total Attn. is Total
// Loss / Total Length, in the window and on the Normal page.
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
  EXPECT_NEAR(length, 0.062, 0.001);
  EXPECT_NEAR(loss, std::stod(endCum), 0.0011);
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

}  // namespace
