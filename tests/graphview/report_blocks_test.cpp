// The "Markers A/B" and "Total Fiber Information" blocks of a report page,
// on ordinary pages (the document's texts as they stand) and batch pages
// (computed from the batch trace).

#include <gtest/gtest.h>

#include <cmath>

#include "report_fixture.h"

namespace {

using plat::DrawCall;
using report::ReportTest;

class ReportBlocks : public ReportTest {
protected:
  int Markers(int a, int b, double da, double db, float wavelength = 0.0f, int points = 1000, int kind = 0,
              const EventRow* rows = nullptr, int count = 0) {
    dc = RecordingPage();
    int cursor = 0;
    view->PrintMarkerReadout(
        dc.get(), &info.m_rectDraw, &cursor,
        {.kind = kind, .events = rows, .eventCount = count, .markerA = a, .markerB = b, .pointCount = points}, da, db,
        wavelength);
    return cursor;
  }
  int Fiber(const LossSummary& loss) {
    dc = RecordingPage();
    int cursor = 0;
    view->PrintFiberSummary(dc.get(), &info.m_rectDraw, &cursor, &loss, 0);
    return cursor;
  }
  // The text drawn at (x, y), or the text whose right end is at x.
  std::string At(int x, int y, bool rightAligned = false) const {
    for (const DrawCall& c : dc->CallsOf(DrawCall::Op::TextOut)) {
      if (c.pts[0].y != y) continue;
      const int end = c.pts[0].x + Width(c.text);
      if ((rightAligned ? end : c.pts[0].x) == x) return c.text;
    }
    return "<none>";
  }
  // Width of a text in the blocks' 12-unit font on the recording page.
  static int Width(const std::string& text) { return static_cast<int>(std::lround(0.6 * 12 * text.size())); }
  std::unique_ptr<plat::RecordingDc> dc;
};

// Page columns of a 779-wide page.
constexpr int kColEnd = 299, kX2 = 492, kRightEnd = 699;

TEST_F(ReportBlocks, OrdinaryMarkerBlockPrintsTheDocumentsTexts) {
  AddTrace("/t/a.sor", 0);
  const char* texts[7] = {"1.50000 km", "0.300 dB", "0.200 dB/km", "0.190 dB/km", "0.100 dB", "-45.000 dB", "1.234 dB"};
  for (int i = 0; i < 7; ++i) doc->m_strMarkerInfoLines[i] = texts[i];
  doc->m_fMarkerInfoValue = 33.25f;
  doc->m_nMarkerEventNo = 3;
  doc->m_nActiveMarker = 1;
  EXPECT_EQ(Markers(100, 250, 1.0, 2.5), -111);
  EXPECT_EQ(At(120, -3), "Markers A/B");
  EXPECT_EQ(At(kX2 + 50, -3), "Marker B");
  const struct {
    const char *label, *value, *rightLabel, *rightValue;
  } lines[] = {{"A-B: ", "1.50000 km", "Position: ", "2.500km"},
               {"2pt. Loss: ", "0.300 dB", "Ins.Loss at B: ", "0.100 dB"},
               {"2pt. Attenuation: ", "0.200 dB/km", "Refl at B: ", "-45.000 dB"},
               {"LSA-Attenuation: ", "0.190 dB/km", "Cum.Loss to B: ", "1.234 dB"},
               {"2pt. ORL:", "33.250 dB", "   ---   ", "  ---   "}};
  for (int i = 0; i < 5; ++i) {
    const int y = -21 - 15 * i;
    EXPECT_EQ(At(80, y), lines[i].label) << i;
    EXPECT_EQ(At(kColEnd, y, true), lines[i].value) << i;
    EXPECT_EQ(At(kX2, y), lines[i].rightLabel) << i;
    EXPECT_EQ(At(kRightEnd, y, true), lines[i].rightValue) << i;
  }
  EXPECT_EQ(dc->CallsOf(DrawCall::Op::LineTo).size(), 6u);

  // The values are the window's at marker B, labelled so; with B on event
  // 3 the lines name the event and print its own values.
  doc->m_nEventCount = 3;
  doc->m_nMarkerB = 250;
  doc->m_events[2].nType = kEventReflective;
  doc->m_events[2].fLocation = static_cast<float>(250 * doc->m_dRange / (doc->m_nPoints - 1));
  doc->m_events[2].fLoss = 0.06f;
  doc->m_events[2].fReflectance = -50.5f;
  Markers(100, 250, 1.0, 2.5);
  EXPECT_EQ(At(kX2, -36), "Ins. Loss at #3: ");
  EXPECT_EQ(At(kRightEnd, -36, true), "0.060 dB");
  EXPECT_EQ(At(kX2, -51), "Reflectance at #3: ");
  EXPECT_EQ(At(kRightEnd, -51, true), "-50.500 dB");
  doc->m_nEventCount = 0;

  // B on the last sample: the window's fit is refused and its line reads
  // 0.000; the page prints no value, never a measured 0.
  doc->m_strMarkerInfoLines[3] = "  0.000 dB/km";
  doc->m_nMarkerA = 100;
  doc->m_nMarkerB = doc->m_nPoints - 1;
  Markers(100, doc->m_nPoints - 1, 1.0, 2.5);
  EXPECT_EQ(At(kColEnd, -66, true), "  -.--- dB/km");
  doc->m_nMarkerB = 250;
  Markers(100, 250, 1.0, 2.5);
  EXPECT_EQ(At(kColEnd, -66, true), "  0.000 dB/km") << "a fit that is made prints the window's figure";

  // Empty texts print as they are; kft changes the position only.
  for (std::string& s : doc->m_strMarkerInfoLines) s.clear();
  SetLengthUnit("kft");
  doc->m_nActiveMarker = 0;
  Markers(100, 250, 1.0, 2.5);
  EXPECT_EQ(At(kRightEnd, -21, true), plat::Format("%.3fkft", 1.0 * 3.280839895));
  EXPECT_EQ(At(kColEnd, -21, true), "");
  EXPECT_EQ(At(kX2 + 50, -3), "Marker A");
}

TEST_F(ReportBlocks, BatchMarkerBlockComputesFromTheBatchTrace) {
  AddTrace("/t/a.sor", 0);
  tracegen::TraceRecipe recipe = gvdraw::LineRecipe(4000);
  recipe.attenuationDbKm = 1.0;
  recipe.events = {{tracegen::EventKind::Reflective, 3.0, 0.5, -40.0}, {tracegen::EventKind::FiberEnd, 7.0, 0.0, -14.0}};
  LoadBatch(recipe, "/b/x.sor");
  // At a scale factor other than 1000 the page must still read the levels
  // the trace window shows.
  g_batchSorRecord.data.groups[0].scaleFactor = 2000;
  doc->PrepareTraceDisplay(0, g_batchSorRecord, g_batchTrcRecord, g_batchValues);
  const TraceDisplayData& v = g_batchValues;
  const int a = 500, b = 2500;
  const double da = view->GetDistance_Position(0, &g_batchSorRecord, &g_batchTrcRecord, v.m_dRange, a);
  const double db = view->GetDistance_Position(0, &g_batchSorRecord, &g_batchTrcRecord, v.m_dRange, b);
  doc->m_nActiveMarker = 0;
  view->m_nPrintActiveMarker = 0;
  Markers(a, b, da, db, 1550.0f, v.m_nPoints, 0, v.m_events, v.m_nEventCount);

  // The window's two-point loss: the far marker's level less the near one's.
  const double loss = v.m_dLevel[b] - v.m_dLevel[a];
  ASSERT_NEAR(loss, 9.0, 0.1) << "4 km at 1 dB/km and a 0.5 dB step, doubled by the factor";
  EXPECT_EQ(At(kColEnd, -21, true), plat::Format("%.5f", std::fabs(db - da)) + " km");
  EXPECT_EQ(At(kColEnd, -36, true), plat::Format("%.3f", loss) + " dB");
  EXPECT_EQ(At(kColEnd, -51, true), plat::Format("%.3f", loss / (db - da)) + " dB/km");
  EXPECT_EQ(At(kRightEnd, -21, true), plat::Format("%.3fkm", da));
  const float orl = COtdrDisplayView::CalcTwoPointOrl(0, v.m_events, v.m_nEventCount, 1550.0f,
                                                      static_cast<float>(da), static_cast<float>(db));
  EXPECT_EQ(At(kColEnd, -81, true), plat::Format("%.3f dB", orl));
  const int event = view->FindEventAtPosition2(v.m_dRange, v.m_events, v.m_nEventCount, 0, v.m_nPoints, a, b);
  EXPECT_EQ(view->m_nPrintEventIndex, event);
  EXPECT_EQ(At(kX2, -36), plat::Format("Ins. Loss at #%d: ", event));

  // A right of B in kft: the distance and the loss do not depend on the
  // order, the attenuations keep the sign of B - A; a blank before the unit
  // of A-B, none in the position.
  SetLengthUnit("kft");
  const double kft = 3.280839895;
  Markers(b, a, db, da, 1550.0f, v.m_nPoints, 0, v.m_events, v.m_nEventCount);
  EXPECT_EQ(At(kColEnd, -21, true), plat::Format("%.5f", std::fabs(db - da) * kft) + " kft");
  EXPECT_EQ(At(kColEnd, -36, true), plat::Format("%.3f", loss) + " dB");
  EXPECT_EQ(At(kColEnd, -51, true), plat::Format("%.3f", loss / (da - db) / kft) + " dB/kft");
  EXPECT_EQ(At(kRightEnd, -21, true), plat::Format("%.3fkft", db * kft));
  SetLengthUnit("km");

  // Markers on one sample: no distance, no attenuation, no return loss.
  Markers(a, a, da, da, 1550.0f, v.m_nPoints, 0, v.m_events, v.m_nEventCount);
  EXPECT_EQ(At(kColEnd, -21, true), "0.00000 km");
  EXPECT_EQ(At(kColEnd, -51, true), "0.000 dB/km");
  EXPECT_EQ(At(kColEnd, -66, true), "0.000 dB/km");
  EXPECT_EQ(At(kColEnd, -81, true), "0.000 dB");

  // A stored factor of 32768 or more is read unsigned, as the window reads it.
  g_batchSorRecord.data.groups[0].scaleFactor = 40000;
  doc->PrepareTraceDisplay(0, g_batchSorRecord, g_batchTrcRecord, g_batchValues);
  Markers(a, b, da, db, 1550.0f, v.m_nPoints, 0, v.m_events, v.m_nEventCount);
  EXPECT_EQ(At(kColEnd, -36, true), plat::Format("%.3f", v.m_dLevel[b] - v.m_dLevel[a]) + " dB");
  g_batchSorRecord.data.groups[0].scaleFactor = 2000;
  doc->PrepareTraceDisplay(0, g_batchSorRecord, g_batchTrcRecord, g_batchValues);

  // Marker B on the last sample: no least-squares fit reaches it, so the
  // LSA attenuation is the placeholder, not a number.
  const int last = v.m_nPoints - 1;
  const double dLast = view->GetDistance_Position(0, &g_batchSorRecord, &g_batchTrcRecord, v.m_dRange, last);
  Markers(a, last, da, dLast, 1550.0f, v.m_nPoints, 0, v.m_events, v.m_nEventCount);
  EXPECT_EQ(At(kColEnd, -66, true), "-.--- dB/km");
  EXPECT_NE(At(kColEnd, -51, true), "<none>") << "the two-point attenuation is still measured";
}

TEST_F(ReportBlocks, FibreSummaryLine) {
  AddTrace("/t/a.sor", 0);
  doc->m_fFiberInfoValue = 41.5f;
  EXPECT_EQ(Fiber(LossSummary{12.5f, 3.25f, 30.0f, 0.26f}), -45);
  const auto texts = dc->CallsOf(DrawCall::Op::TextOut);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0].text, "Total Fiber Information");
  EXPECT_EQ(texts[0].pts[0], (plat::Point{389 - 83, -3}));
  EXPECT_EQ(texts[0].font.weight, 900);
  EXPECT_EQ(texts[1].text, "Total Length:12.50000 km");
  EXPECT_EQ(texts[1].pts[0], (plat::Point{50, -21}));
  EXPECT_EQ(texts[1].font.weight, 400);
  EXPECT_EQ(texts[2].text, "Total Loss:3.250 dB");
  EXPECT_EQ(texts[2].pts[0].x, 259 - Width(texts[2].text) / 2);
  EXPECT_EQ(texts[3].text, "Total Attn.:0.260 dB/km");
  EXPECT_EQ(texts[3].pts[0].x, 389);
  EXPECT_EQ(texts[4].text, "Total ORL:41.500 dB") << "ordinary pages: the window's ORL";
  EXPECT_EQ(texts[4].pts[0].x, 729 - Width(texts[4].text));

  SetLengthUnit("kft");
  Fiber(LossSummary{0.0f, 3.25f, 0.0f, 0.26f});
  EXPECT_EQ(dc->Texts()[1], "Total Length:---.---");
  EXPECT_EQ(dc->Texts()[2], "Total Loss:---.---");
  EXPECT_EQ(dc->Texts()[3], "Total Attn.:-.--- dB/kft");
  EXPECT_EQ(dc->Texts()[4], "Total ORL:41.500 dB");

  g_bBatchMode = 1;
  Fiber(LossSummary{2.0f, 1.0f, 28.125f, 0.5f});
  EXPECT_EQ(dc->Texts()[4], "Total ORL:28.125 dB") << "batch pages: the batch trace's own";
}

}  // namespace
