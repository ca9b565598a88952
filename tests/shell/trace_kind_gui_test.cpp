// A trace is what it was read as, whatever its name says. The openers read
// any name that does not end in "trc" as spelled as SR-4731, so the same
// file opened under "a.sor", "a.dat" or "a.TRC" is one .sor trace: every
// window's figures, the event marks, the marker labels and a row click are
// the same under each name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "graphview/otdr_display_view.h"
#include "platform/dc.h"
#include "platform/recording_dc.h"
#include "shell/app_fixture.h"
#include "shell/child_frame.h"
#include "shell/info_frames.h"
#include "shell/main_frame.h"
#include "shell/table_view.h"

namespace {

// What a person sees of the open trace.
struct Seen {
  std::vector<std::string> parameters, markerInfo, fiberInfo, table, markerLabels;
  std::vector<int> eventMarkX;
  int markerA = 0;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  auto list = [os](const char* name, const auto& v) {
    *os << "\n  " << name << ":";
    for (const auto& x : v) *os << " [" << x << "]";
  };
  list("parameters", s.parameters);
  list("marker info", s.markerInfo);
  list("fiber info", s.fiberInfo);
  list("table", s.table);
  list("marker labels", s.markerLabels);
  list("event mark x", s.eventMarkX);
  *os << "\n  marker A: " << s.markerA;
}

class TraceKindGui : public shelltest::AppTest {
protected:
  void TearDown() override { ResetMarkerGlobals(); }
  static void ResetMarkerGlobals() {
    g_dMarkerADist = g_dMarkerBDist = 0.0;
    g_dMarkerADistPrev = g_dMarkerBDistPrev = 0.0;
    g_bMarkerAAtStart = g_bTableSelChanged = 0;
    g_bEventsChangedGraph = g_bEventsChangedFiberInfo = 0;
    g_nEditFileKind = 0;
  }
  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    app->GetMainFrame()->UpdateCommandUI();
  }
  // A fresh run of the program that opens path through File Open, with its
  // windows up and the trace graph active.
  void OpenFresh(const std::string& path) {
    app.reset();
    FlushDeletes();
    shelltest::ResetOpenGlobals();
    ResetMarkerGlobals();
    ASSERT_TRUE(Start());
    dialogs.Choose(path);
    app->OnFileOpen();
    ASSERT_EQ(doc().m_strTraceName, path);
    plat::MainFrame* main = app->GetMainFrame();
    main->resize(1200, 800);
    QApplication::setActiveWindow(main);
    main->MDIActivate(app->m_pTraceFrame);
    Settle();
  }
  static std::vector<std::string> Texts(plat::ChildFrame* frame) {
    auto* view = dynamic_cast<plat::WidgetView*>(frame->GetActiveView());
    if (view == nullptr) return {"no view"};
    plat::RecordingDc dc;
    view->OnDraw(dc);
    return dc.Texts();
  }
  Seen Look() {
    Seen s;
    s.parameters = Texts(app->m_pParamFrame);
    s.markerInfo = Texts(app->m_pMarkerInfoFrame);
    s.fiberInfo = Texts(app->m_pTotalFiberFrame);
    COtdrTableView* table = app->EventTableView();
    for (int r = 0; table && r < table->GetItemCount(); ++r)
      for (int c = 0; c < 11; ++c) s.table.push_back(table->GetItemText(r, c));
    COtdrDisplayView* view = g_pDisplayView;
    if (view == nullptr) return s;
    // The event bar on a white picture of the window: where each run of
    // drawn columns starts.
    QImage bar(view->GetClientRect().Width() + 20, view->m_rcPlot.bottom + 20, QImage::Format_RGB32);
    bar.fill(Qt::white);
    {
      plat::Dc dc(&bar);
      view->DrawEventSymbols(&doc(), &dc, &dc);
    }
    bool before = false;
    for (int x = 0; x < bar.width(); ++x) {
      bool drawn = false;
      for (int y = 0; y < bar.height() && !drawn; ++y) drawn = (bar.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
      if (drawn && !before) s.eventMarkX.push_back(x);
      before = drawn;
    }
    plat::RecordingDc markers;
    view->DrawMarkers(&doc(), &markers);
    s.markerLabels = markers.Texts();
    s.markerA = doc().m_nMarkerA;
    return s;
  }
  void ClickRow(int row) {
    QTableView* t = app->EventTableView()->table();
    const QRect r = t->visualRect(t->model()->index(row, 2));
    ASSERT_TRUE(r.isValid()) << row;
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    Settle();
  }
};

TEST_F(TraceKindGui, TheSameFileUnderAnyNameShowsTheSameTrace) {
  const sorfix::Builder trace = sorfix::StepTrace(sorfix::FiveStepEvents());
  const std::string sor = WriteSor("a.sor", trace);
  ASSERT_NO_FATAL_FAILURE(OpenFresh(sor));
  const Seen opened = Look();
  ASSERT_NO_FATAL_FAILURE(ClickRow(3));
  const Seen clicked = Look();

  // The .sor trace itself: the marks stand apart, the labels read the
  // markers' places, and the click moved marker A onto row 3's mark.
  ASSERT_EQ(opened.eventMarkX.size(), 5u);
  EXPECT_LT(opened.eventMarkX[1], opened.eventMarkX[4]);
  ASSERT_EQ(opened.markerLabels.size(), 2u);
  EXPECT_NE(opened.markerLabels[0], "A 0.00000 km");
  const COtdrDoc& d = doc();
  EXPECT_EQ(clicked.markerA,
            d.GetPosition_Distance(static_cast<float>(EventRowSampleKm(d.m_events[3].fLocation, 0, d.m_sorRecord))));
  EXPECT_NE(clicked.markerA, opened.markerA);

  for (const char* name : {"a.dat", "a.TRC", "a"}) {
    SCOPED_TRACE(name);
    const std::string path = WriteSor(name, trace);
    ASSERT_NO_FATAL_FAILURE(OpenFresh(path));
    EXPECT_EQ(doc().m_nTraceFileKind, 0);
    EXPECT_EQ(Look(), opened);
    ASSERT_NO_FATAL_FAILURE(ClickRow(3));
    EXPECT_EQ(Look(), clicked);
  }
}

}  // namespace
