// Event symbols along the plot's bottom and markers A and B with their
// labels, crowding, edge arrows and hit-test records.

#include <gtest/gtest.h>

#include <cstring>

#include "analysis/measure.h"
#include "graph_fixture.h"
#include "platform/numeric.h"
#include "platform/resource_image.h"

namespace {

using gvdraw::GraphTest;
using plat::DrawCall;

constexpr double kPps = 640.0 / 1000;  // the fixture's 1000-point trace over 640 pixels

class GraphMarkers : public GraphTest {
protected:
  GraphMarkers() {
    AddTrace("/t/a.sor", 0);
    Scale();
    g_dMarkerADist = 1.0;  // markers already placed: no take-over from the file
  }

  // The grid pass sets the plot and the scale the layers draw with.
  void Scale() {
    plat::RecordingDc dc;
    view->DrawGridAndScales(doc.get(), &dc);
  }

  struct Row {
    int type;
    float loss;
    int sample;
  };
  void SetEvents(const char* module, std::initializer_list<Row> rows, int endEvent) {
    std::strcpy(doc->m_sorRecord.sup.text[3], module);
    int i = 0;
    for (const Row& r : rows) {
      doc->m_events[i].nType = r.type;
      doc->m_events[i].fLoss = r.loss;
      const float km = static_cast<float>(r.sample * doc->m_dRange / (doc->m_nPoints - 1));
      // The row and its key event, as an opened file has them.
      doc->m_events[i].fLocation = km;
      doc->m_sorRecord.key.events[i].propagationTime = static_cast<uint32_t>(doc->DistanceToEventTime(km));
      ++i;
    }
    doc->m_nEventCount = i;
    doc->m_sorRecord.key.eventCount = static_cast<int16_t>(i);
    doc->m_nEndEvent = endEvent;
  }

  QImage DrawSymbols() {
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    plat::Dc dc(&img);
    view->DrawEventSymbols(doc.get(), &dc, &dc);
    return img;
  }

  // True when the bitmap id shows with its top-left at (x, y), as far as
  // it lies inside img.
  static bool Shows(const QImage& img, int x, int y, int id) {
    const QImage res = plat::ResourceImage(id);
    for (int j = 0; j < res.height(); ++j)
      for (int i = 0; i < res.width(); ++i)
        if (img.rect().contains(x + i, y + j) && (img.pixel(x + i, y + j) & 0xFFFFFF) != (res.pixel(i, j) & 0xFFFFFF))
          return false;
    return true;
  }
  static int SymbolX(int sample) { return std::max(plat::TruncToInt32(sample * kPps - 6.0), -3); }

  std::vector<DrawCall> Markers() {
    plat::RecordingDc dc;
    view->DrawMarkers(doc.get(), &dc);
    return dc.calls();
  }
  static std::vector<DrawCall> Of(const std::vector<DrawCall>& calls, DrawCall::Op op) {
    std::vector<DrawCall> out;
    for (const DrawCall& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
};

TEST_F(GraphMarkers, EachEventTypeHasItsSymbolAtItsSample) {
  SetEvents("1234", {{0, 0.0f, 0}, {2, 9.0f, 300}, {3, 9.0f, 500}, {1, 0.0f, 900}}, 3);
  const QImage img = DrawSymbols();
  const int y = kHeight - 16;
  EXPECT_TRUE(Shows(img, -3, y, plat::IDB_EVENT_START));  // not -6
  EXPECT_TRUE(Shows(img, SymbolX(300), y, plat::IDB_EVENT_REFLECT));
  EXPECT_TRUE(Shows(img, SymbolX(500), y, plat::IDB_EVENT_NONREFLECT));
  EXPECT_TRUE(Shows(img, SymbolX(900), y, plat::IDB_EVENT_END));
  EXPECT_EQ(g_bOverLimitDrawn, 0);
}

TEST_F(GraphMarkers, OverLimitSymbolNeedsModuleLossAboveFiveAndAPlaceBeforeTheEnd) {
  SetEvents("3110", {{0, 0.0f, 0}, {2, 5.1f, 200}, {3, 5.0f, 400}, {1, 0.5f, 600}, {2, 7.0f, 800}}, 3);
  const QImage img = DrawSymbols();
  const int y = kHeight - 16;
  EXPECT_TRUE(Shows(img, SymbolX(200), y, plat::IDB_EVENT_OVERLIMIT));
  EXPECT_TRUE(Shows(img, SymbolX(400), y, plat::IDB_EVENT_NONREFLECT));  // 5.0 is not above 5.0
  EXPECT_TRUE(Shows(img, SymbolX(800), y, plat::IDB_EVENT_REFLECT));     // after the end event
  EXPECT_EQ(g_bOverLimitDrawn, 1);

  g_bOverLimitDrawn = 0;
  SetEvents("1234", {{0, 0.0f, 0}, {2, 5.1f, 200}, {1, 0.5f, 600}}, 2);
  EXPECT_TRUE(Shows(DrawSymbols(), SymbolX(200), y, plat::IDB_EVENT_REFLECT));
  EXPECT_EQ(g_bOverLimitDrawn, 0);

  // No end event: the index names the zeroed row 999, so every lossy event
  // of such a module gets the symbol.
  g_bOverLimitDrawn = 0;
  SetEvents("3110", {{0, 0.0f, 0}, {2, 7.0f, 300}, {3, 4.0f, 500}}, 999);
  doc->m_events[999] = EventRow{};
  const QImage noEnd = DrawSymbols();
  EXPECT_TRUE(Shows(noEnd, SymbolX(300), y, plat::IDB_EVENT_OVERLIMIT));
  EXPECT_TRUE(Shows(noEnd, SymbolX(500), y, plat::IDB_EVENT_NONREFLECT));
  EXPECT_EQ(g_bOverLimitDrawn, 1);
}

TEST_F(GraphMarkers, OffScreenFlagsAreKeptWithTheEventBarHidden) {
  SetEvents("1234", {{0, 0.0f, 0}, {2, 9.0f, 300}}, 999);
  view->m_bShowEventBar = 0;
  view->m_dScrollX = 100;
  g_dMarkerADist = 0.0;
  g_dMarkerBDist = doc->m_dRange / 2;
  const QImage img = DrawSymbols();
  EXPECT_EQ(img.pixel(150, kHeight - 10), qRgb(255, 255, 255));
  EXPECT_EQ(doc->m_bMarkerAOffScreen, 1);
  EXPECT_EQ(doc->m_bMarkerBOffScreen, 0);
}

struct CrowdCase {
  int a, b;
  int expectedTopOfB;
};

class GraphMarkerCrowding : public GraphMarkers, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(GraphMarkerCrowding, TheInactiveLabelMovesOutOfTheWayWhenClose) {
  doc->m_nMarkerA = GetParam().a;
  doc->m_nMarkerB = GetParam().b;
  doc->m_nActiveMarker = 0;
  const auto texts = Of(Markers(), DrawCall::Op::TextOut);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].pts[0].y, 3);  // the active marker's label never moves
  EXPECT_EQ(texts[1].pts[0].y, GetParam().expectedTopOfB);
}

// Pixels apart = samples x 0.64; the limit is 90 in one half, 180 across.
INSTANTIATE_TEST_SUITE_P(Distances, GraphMarkerCrowding,
                         ::testing::Values(CrowdCase{50, 175, 18},    // 80 px, same half
                                           CrowdCase{50, 207, 3},     // 100 px, same half
                                           CrowdCase{450, 607, 18},   // 100 px, across the middle
                                           CrowdCase{300, 613, 3}));  // 200 px, across the middle

TEST_F(GraphMarkers, LabelsShowTheDistanceAndSitBesideTheLine) {
  doc->m_nMarkerA = 50;
  doc->m_nMarkerB = 800;
  doc->m_nActiveMarker = 1;
  const auto calls = Markers();
  const auto texts = Of(calls, DrawCall::Op::TextOut);
  ASSERT_EQ(texts.size(), 2u);
  const float kmA = COtdrDoc::GetDistance_Position(50, 0, doc->m_sorRecord, doc->m_trcRecord, doc->m_dRange);
  EXPECT_EQ(texts[0].text, plat::Format("A %7.5f km", kmA));
  EXPECT_EQ(texts[0].textColor, plat::RGB(0, 0, 0));
  EXPECT_EQ(texts[0].bkColor, plat::RGB(255, 255, 255));
  EXPECT_EQ(texts[1].textColor, plat::RGB(255, 255, 255));
  EXPECT_EQ(texts[1].bkColor, plat::RGB(0, 64, 128));
  // Left half: right of the line; right half: left of it.
  EXPECT_EQ(texts[0].pts[0].x, 32);
  const double wB = texts[1].text.size() * 6.5;
  EXPECT_EQ(texts[1].pts[0].x, plat::TruncToInt32(512 - wB - 7.5));
  EXPECT_EQ(doc->m_rcLabelB.left, texts[1].pts[0].x);
  EXPECT_EQ(doc->m_rcLabelB.bottom - doc->m_rcLabelB.top, 16);

  const auto lines = Of(calls, DrawCall::Op::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pts, (std::vector<plat::Point>{{32, kHeight}, {32, 20}}));
  EXPECT_EQ(lines[0].pen, (plat::Pen{plat::PS_SOLID, 2, plat::RGB(0, 0, 0)}));
}

TEST_F(GraphMarkers, AMarkerJustSetOnAnEventShowsTheEventsLocationOnce) {
  doc->m_nMarkerA = 100;
  doc->m_nMarkerB = 600;
  doc->m_nCurEvent = 1;
  doc->m_events[1].fLocation = 1.25f;
  doc->m_nMarkerSelect = 0;
  EXPECT_EQ(Of(Markers(), DrawCall::Op::TextOut)[0].text, "A 1.25000 km");
  EXPECT_EQ(doc->m_nMarkerSelect, 2);
  EXPECT_NE(Of(Markers(), DrawCall::Op::TextOut)[0].text, "A 1.25000 km");

  // A file that counts its events from a launch fibre: the label reads where
  // the click put the marker, on the event's mark, as the axis and A-B do.
  // 49070 x 100 ps at an index of 1.468 is 1.00210 km of launch fibre.
  doc->m_sorRecord.gen.userOffset = 49070;
  ASSERT_EQ(doc->m_sorRecord.fxd.groupIndex, 146800);
  doc->m_nMarkerSelect = 0;
  EXPECT_EQ(Of(Markers(), DrawCall::Op::TextOut)[0].text, "A 2.25210 km");
}

TEST_F(GraphMarkers, MarkersOutsideTheWindowShowArrowsAtTheEdges) {
  view->SetGraphSize({1280, kHeight});
  ScrollTo(100);
  Scale();
  doc->m_nMarkerA = 0;    // 100 px left of the window
  doc->m_nMarkerB = 900;  // at 1152, right of it
  doc->m_nActiveMarker = 0;
  const auto texts = Of(Markers(), DrawCall::Op::TextOut);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "A<-");
  EXPECT_EQ(texts[0].pts[0], (plat::Point{100, 3}));
  EXPECT_EQ(doc->m_ptArrowA.x, 100);
  EXPECT_EQ(texts[1].text, "->B");
  EXPECT_EQ(texts[1].pts[0].x, plat::TruncToInt32(view->GetClientRect().Width() - 3 * 6.5 + 100));
  // The arrow's box is B's own, so that a press on it grabs B.
  EXPECT_EQ(doc->m_rcLabelB.left, texts[1].pts[0].x);
  EXPECT_EQ(doc->m_ptArrowB.x, texts[1].pts[0].x);
}

TEST_F(GraphMarkers, MarkerBIsHeldInsideTheData) {
  doc->m_nMarkerA = 10;
  doc->m_nMarkerB = 1000;  // one past the last sample
  Markers();
  EXPECT_EQ(doc->m_nMarkerB, 999);
  doc->m_nMarkerB = -4;
  Markers();
  EXPECT_EQ(doc->m_nMarkerB, 0);
}

TEST_F(GraphMarkers, TheFilesMarkersAreTakenOverAtTheFirstDrawing) {
  g_dMarkerADist = 0.0;
  doc->m_sorRecord.user.markerA = 111;
  doc->m_sorRecord.user.markerB = 222;
  Markers();
  EXPECT_EQ(doc->m_nMarkerA, 111);
  EXPECT_EQ(doc->m_nMarkerB, 222);
  EXPECT_DOUBLE_EQ(g_dMarkerADist, 111 * doc->m_dRange / 999);

  // Not after a drag has placed them.
  g_dMarkerADist = 0.0;
  view->m_nLastDragX = 0;
  doc->m_sorRecord.user.markerA = 333;
  Markers();
  EXPECT_EQ(doc->m_nMarkerA, 111);
}

TEST_F(GraphMarkers, FlagGlyphPenFollowsTheThinPenFlag) {
  for (int thin : {0, 1}) {
    view->m_bThinFlagPen = thin;
    plat::RecordingDc dc;
    view->DrawMarkerFlag(10, 50, &dc);
    const auto strokes = dc.CallsOf(DrawCall::Op::LineTo);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].pts, (std::vector<plat::Point>{{15, 50}, {15, 37}}));
    EXPECT_EQ(strokes[1].pts, (std::vector<plat::Point>{{15, 44}, {19, 44}}));
    EXPECT_EQ(strokes[0].pen.width, thin ? 1 : 2);
  }
}

}  // namespace
