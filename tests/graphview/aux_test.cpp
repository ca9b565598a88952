// The auxiliary markers of the analysis modes over levels that are exact
// lines (so every fit is exact), the view's fits over the print trace, and
// the value formatters.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "analysis/measure.h"
#include "document/value_format.h"
#include "graph_fixture.h"
#include "graphview/display_globals.h"
#include "platform/numeric.h"

namespace {

using gvdraw::GraphTest;
using plat::DrawCall;

constexpr int kPoints = 2000;
constexpr double kLevelMax = 30.0;
double Line(int k) { return 5.0 + 0.01 * k; }

class GraphAux : public GraphTest {
protected:
  GraphAux() {
    AddTrace("/t/a.sor", 0, gvdraw::LineRecipe(kPoints));
    for (int k = 0; k < kPoints; ++k) doc->m_dLevel[k] = view->m_dLevel[k] = Line(k);
    view->m_dLevelMax = kLevelMax;
    plat::RecordingDc dc;
    view->DrawGridAndScales(doc.get(), &dc);
    doc->m_nActiveMarker = 0;
    doc->m_nMarkerA = 100;
    doc->m_nMarkerB = 1800;
  }
  ~GraphAux() override {
    g_batchSorRecord.key.eventCount = 0;
    g_batchValues.m_nPoints = 0;
  }

  std::vector<DrawCall> Draw(int mode) {
    doc->m_nAuxMarkerMode = mode;
    plat::RecordingDc dc;
    view->DrawInsertionLossMarkers(&dc, doc.get());
    view->DrawReflectanceMarkers(&dc, doc.get());
    return dc.calls();
  }
  static std::vector<DrawCall> Of(const std::vector<DrawCall>& calls, DrawCall::Op op) {
    std::vector<DrawCall> out;
    for (const DrawCall& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
  std::vector<int> IlSamples(int marker) const {
    std::vector<int> out;
    for (int k = 0; k < 4; ++k) out.push_back(doc->m_insLossMarkers[marker * 4 + k].nIndex);
    return out;
  }
  // Centre of a handle's circle.
  plat::Point HandleCentre(int sample, double level) const {
    const double ppdb = kHeight / 60.0;
    return {plat::TruncToInt32(sample * static_cast<double>(kWidth) / kPoints),
            plat::TruncToInt32(kHeight - (kLevelMax - level) * ppdb)};
  }
};

TEST_F(GraphAux, LsaFitValueIsExactOnALineAndRefusesBadWindows) {
  double levels[100];
  for (int k = 0; k < 100; ++k) levels[k] = Line(k);
  EXPECT_NEAR(view->LsaFitValue(10, 50, 80, 100, levels), Line(80), 1e-9);
  EXPECT_NEAR(view->LsaFitValue(10, 50, 0, 100, levels), Line(0), 1e-9);
  EXPECT_EQ(view->LsaFitValue(50, 10, 0, 100, levels), 1e10);             // a window backwards
  EXPECT_EQ(view->LsaFitValue(7, 7, 7, 100, levels), 1e10);               // one sample: no line
  EXPECT_EQ(view->LsaFitValue(-5, 20, 0, 100, levels), 1e10);             // before the data
  EXPECT_EQ(view->LsaFitValue(10, 99, 0, 100, levels), 1e10);             // the last sample is out
}

TEST_F(GraphAux, InsertionLossHandlesFollowTheMarkersAndTakeFittedLevels) {
  view->m_dTraceOffset = 0.5;
  const auto calls = Draw(1);
  // A marker 100 samples in: the window before it starts at 0.
  EXPECT_EQ(IlSamples(0), (std::vector<int>{0, 100, 160, 600}));
  // Within 500 samples of the end: the window after it ends two before it.
  EXPECT_EQ(IlSamples(1), (std::vector<int>{1300, 1800, 1860, kPoints - 2}));
  for (int k = 0; k < 8; ++k)
    EXPECT_NEAR(doc->m_insLossMarkers[k].dValue, Line(doc->m_insLossMarkers[k].nIndex) + 0.5, 1e-9) << k;

  // Only the active marker's handles are drawn: four circles, two lines.
  const auto circles = Of(calls, DrawCall::Op::Ellipse);
  ASSERT_EQ(circles.size(), 4u);
  const plat::Point c = HandleCentre(160, Line(160) + 0.5);
  EXPECT_EQ(circles[2].pts, (std::vector<plat::Point>{{c.x - 4, c.y - 4}, {c.x + 4, c.y + 4}}));
  EXPECT_EQ(circles[2].pen, (plat::Pen{plat::PS_SOLID, 2, plat::RGB(0, 0, 0)}));
  EXPECT_EQ(Of(calls, DrawCall::Op::LineTo).size(), 2u);
  EXPECT_EQ(view->m_nIlAuxPainted, 1);
  EXPECT_EQ(view->m_nReflAuxPainted, 0);
}

TEST_F(GraphAux, DraggedHandlesStopAtTheirNeighbours) {
  view->m_nPickedAuxHandle = 1;
  view->m_nIlAuxOffset[0][1] = 50;  // the end of the window before A, dragged past A
  Draw(1);
  EXPECT_EQ(IlSamples(0)[1], 100);

  view->m_nPickedAuxHandle = 0;
  view->m_nIlAuxOffset[0][1] = 0;
  view->m_nIlAuxOffset[0][0] = 700;  // the start dragged past the end
  Draw(1);
  EXPECT_EQ(IlSamples(0)[0], 100);

  view->m_nPickedAuxHandle = 2;
  view->m_nIlAuxOffset[0][0] = 0;
  view->m_nIlAuxOffset[0][2] = -90;  // the window after A dragged before A
  Draw(1);
  EXPECT_EQ(IlSamples(0)[2], 100);
}

TEST_F(GraphAux, ReflectanceHandlesTakeThePeakLevelDirectly) {
  view->m_dTraceOffset = -0.25;
  view->m_dLevel[120] = 12.0;  // an echo the line does not have
  const auto calls = Draw(2);
  EXPECT_EQ(doc->m_reflMarkers[0].nIndex, 0);
  EXPECT_EQ(doc->m_reflMarkers[1].nIndex, 100);
  EXPECT_EQ(doc->m_reflMarkers[2].nIndex, 120);
  EXPECT_DOUBLE_EQ(doc->m_reflMarkers[2].dValue, 12.0 - 0.25);
  EXPECT_NEAR(doc->m_reflMarkers[1].dValue, Line(100) - 0.25, 1e-9);
  EXPECT_EQ(Of(calls, DrawCall::Op::Ellipse).size(), 3u);
  EXPECT_EQ(Of(calls, DrawCall::Op::LineTo).size(), 1u);
  EXPECT_EQ(view->m_nReflAuxPainted, 1);
  EXPECT_EQ(view->m_nIlAuxPainted, 0);

  doc->m_nMarkerB = 1990;
  Draw(2);
  EXPECT_EQ(doc->m_reflMarkers[5].nIndex, kPoints - 2);
}

// Windows the rules would end on the last sample (which the document's fit
// refuses) wait one sample before it, so their handles keep a level on the
// curve and the splice-loss and reflectance readouts are filled.
TEST_F(GraphAux, WindowsThatReachTheTraceEndStillFit) {
  struct Case {
    const char* what;
    int marker;
    int ilOffset3;     // the right handle dragged this far past its place
    bool spliceLoss;   // a window after the marker exists
  };
  const Case cases[] = {
      {"marker 500 samples before the end", kPoints - 500, 0, true},
      {"marker 499 samples before the end", kPoints - 501, 0, true},
      {"right handle dragged to the edge", 1200, 5000, true},
      {"marker on the last sample", kPoints - 1, 0, false},
  };
  view->m_nPickedAuxHandle = 3;
  for (const Case& c : cases) {
    doc->m_nMarkerA = c.marker;
    view->m_nIlAuxOffset[0][3] = c.ilOffset3;
    Draw(1);
    for (int k = 0; k < 4; ++k) {
      const AuxMarker& h = doc->m_insLossMarkers[k];
      EXPECT_LE(h.nIndex, kPoints - 2) << c.what << " IL handle " << k;
      EXPECT_NEAR(h.dValue, Line(h.nIndex), 1e-6) << c.what << " IL handle " << k;
    }
    if (c.spliceLoss) {
      EXPECT_NE(doc->CalcSpliceLoss(0), kNoValue) << c.what;
    }
    Draw(2);
    for (int k = 0; k < 3; ++k) EXPECT_NE(doc->m_reflMarkers[k].dValue, kNoValueD) << c.what << " peak " << k;
    EXPECT_NE(doc->CalcReflectance(0), kNoValue) << c.what;
  }

  // The windows the mode-off rules place after a marker on the last sample.
  doc->m_nAuxMarkerMode = 0;
  for (int k = 0; k < 4; ++k) doc->m_insLossMarkers[k].nIndex = kPoints - 1;
  view->CalcInsertionLossWindow(0);
  for (int k = 0; k < 4; ++k) EXPECT_NE(doc->m_insLossMarkers[k].dValue, kNoValueD) << "mode off, slot " << k;
}

TEST_F(GraphAux, NothingIsDrawnWithTheModesOff) {
  EXPECT_TRUE(Draw(0).empty());
  EXPECT_EQ(view->m_nIlAuxPainted + view->m_nReflAuxPainted, 0);
}

struct FormatCase {
  double v;
  const char* db;
  const char* km;
};

TEST(GraphFormatters, TrimTheLeadingBlanks) {
  const FormatCase cases[] = {
      {1.5, "1.500", "1.50000"},
      {-1.5, "-1.500", "-1.50000"},
      {0.0012345, "0.001", "0.00123"},
      {12.3456789, "12.346", "12.34568"},
      {-0.00004, "-0.000", "-0.00004"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatDbValue(c.v), c.db) << c.v;
    EXPECT_EQ(FormatKmValue(c.v), c.km) << c.v;
  }
}

class GraphPrintTrace : public GraphAux {
protected:
  static constexpr int32_t kGroupIndex = 146800;

  GraphPrintTrace() {
    SorRecord& sor = g_batchSorRecord;
    sor.fxd.groupIndex = kGroupIndex;
    sor.fxd.dataSpacing[0] = 20000;  // two time units a sample
    sor.data.groups[0].pointCount = 1001;
    g_batchValues.m_dRange = 10.0;  // 0.01 km a sample
    g_batchValues.m_nPoints = 1001;
    for (int k = 0; k < 1001; ++k) g_batchValues.m_dLevel[k] = 5.00057 + 0.01 * k;
    AddKeyEvent(0, 0.0, "1F9999", 300, -50000);
    AddKeyEvent(1, 1.0, "0F9999", 250, -40000);
    AddKeyEvent(2, 2.0, "1E9999", 1000, -14000);
    AddKeyEvent(3, 3.0, "1F9999", 32500, -45000);
    sor.key.eventCount = 4;
    PrepareRows();
  }

  // The print trace's table, prepared from its key events.
  static void PrepareRows() {
    TraceDisplayData& v = g_batchValues;
    COtdrDoc::BuildEventTable(0, g_batchSorRecord, g_batchTrcRecord, v.m_events, v.m_nEventCount, v.m_nEndEvent,
                              v.m_nPoints, v.m_dLevel, v.m_dRange);
  }

  static void AddKeyEvent(int i, double km, const char* code, int16_t loss, int32_t refl) {
    KeyEvent& e = g_batchSorRecord.key.events[i];
    e = KeyEvent{};
    e.propagationTime = static_cast<uint32_t>(std::lround(km * kGroupIndex / kLightTime));
    std::strcpy(e.eventCode, code);
    e.eventLoss = loss;
    e.reflectance = refl;
  }

  std::string Loss(int sample, bool wantLoss) {
    std::string out;
    view->FormatEventLoss(&out, sample, wantLoss);
    return out;
  }
};

TEST_F(GraphPrintTrace, EventLossAndReflectanceOfTheNearestKeyEvent) {
  EXPECT_EQ(Loss(3, true), "  -.--- dB");       // the first event has no loss
  EXPECT_EQ(Loss(3, false), "-50.000 dB");
  EXPECT_EQ(Loss(98, true), "  0.250 dB");
  EXPECT_EQ(Loss(98, false), "  --.--- dB");    // non-reflective
  EXPECT_EQ(Loss(205, true), "  -.--- dB");      // the fibre end
  EXPECT_EQ(Loss(205, false), "-14.000 dB");
  EXPECT_EQ(Loss(300, true), "  -.--- dB");      // 32.5 dB is beyond the range shown
}

// The page reads the nearest event as the Event Table shows its row: a
// first key event past the zero point has its loss, a stored 0 is no figure.
TEST_F(GraphPrintTrace, TheNearestEventReadsAsItsRowDoes) {
  AddKeyEvent(0, 0.0, "1F9999", 320, -50000);
  g_batchSorRecord.key.events[0].propagationTime = 5000;  // 0.102 km, sample 10
  AddKeyEvent(1, 1.0, "1F9999", 0, 0);
  PrepareRows();
  EXPECT_EQ(Loss(10, true), "  0.320 dB");
  EXPECT_EQ(Loss(10, false), "-50.000 dB");
  EXPECT_EQ(Loss(98, true), "  -.--- dB");
  EXPECT_EQ(Loss(98, false), "  --.--- dB");
}

TEST_F(GraphPrintTrace, LsaLossIsTheRiseOfTheFittedLine) {
  EXPECT_NEAR(view->LsaLoss(500, 100), 4.0, 1e-4);
  EXPECT_NEAR(view->LsaLoss(100, 500), 4.0, 1e-4);
  // A refused fit is no loss at all, never a measured 0.
  EXPECT_EQ(view->LsaLoss(100, 1000), kNoValueD);  // reaches the last sample
  EXPECT_EQ(view->LsaLoss(-5, 500), kNoValueD);
  EXPECT_EQ(view->LsaLoss(300, 300), kNoValueD);
}

TEST_F(GraphPrintTrace, CumulativeLossFitsTheLaunchBehindTheFirstEvent) {
  KeyEvent& e = g_batchSorRecord.key.events[0];
  e.markerLocations[2] = 2 * 200;  // samples 200 .. 400
  e.markerLocations[3] = 2 * 400;
  // The fitted line at 0 is 5.00057: its fourth decimal rounds it up by
  // 0.001 first.
  EXPECT_NEAR(view->LsaEventAttenuation(300, 900), (5.00057 + 3.0) - 5.00157, 1e-5);
  doc->m_nActiveMarker = 1;
  EXPECT_NEAR(view->LsaEventAttenuation(300, 900), (5.00057 + 9.0) - 5.00157, 1e-5);
  // The event selected in the table does not change the launch.
  doc->m_nCurEvent = 7;
  EXPECT_NEAR(view->LsaEventAttenuation(300, 900), (5.00057 + 9.0) - 5.00157, 1e-5);

  e.markerLocations[2] = e.markerLocations[3] = 2 * 5000;  // a launch past the trace
  EXPECT_EQ(view->LsaEventAttenuation(300, 900), 1e10f);
}

// A marker on an event's mark prints the event's row, as the table shows it
// (here restored from the program's own block), not the level there.
TEST_F(GraphPrintTrace, CumulativeLossOnAnEventsMarkIsItsRows) {
  g_batchSorRecord.key.events[1].propagationTime = 2 * 300;  // sample 300
  PrepareRows();
  g_batchValues.m_events[1].fCumLoss = 1.234f;
  EXPECT_FLOAT_EQ(view->LsaEventAttenuation(300, 900), 1.234f);
  doc->m_nActiveMarker = 1;
  EXPECT_NEAR(view->LsaEventAttenuation(300, 900), 9.0, 0.01);  // B stands on no event
  g_batchValues.m_events[1].fCumLoss = kNoValue;
  doc->m_nActiveMarker = 0;
  EXPECT_EQ(view->LsaEventAttenuation(300, 900), kNoValue);
}

}  // namespace
