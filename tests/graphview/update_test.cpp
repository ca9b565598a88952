// The view object and its update: defaults, the initial update, and what
// OnUpdate does with hint 0 (levels again) and any other hint (follow the
// event chosen in the event table).

#include <cmath>

#include "document/app_globals.h"
#include "graph_env.h"
#include "platform/numeric.h"

namespace graphtest {
namespace {

// Expected level at sample k, a straight line that starts at 4.0 and rises 0.002 per sample, so
// Line(500) is 5.0 and Line(999) is 5.998; the tests load it as the trace and compare levels and
// marker values against it.
double Line(int k) { return 4.0 + 0.002 * k; }

class ViewObject : public GraphViewTest {};

TEST_F(ViewObject, StartsWithTheDocumentedDefaults) {
  EXPECT_EQ(g_pDisplayView, view);
  EXPECT_EQ(view->m_nZoomState, 3);
  EXPECT_EQ(view->m_nPickedAuxHandle, -1);
  EXPECT_EQ(view->m_nLastDragX, 1);
  EXPECT_EQ(view->m_dMinSampleSpacing, 1.0);
  EXPECT_EQ(view->m_bRedrawGraph, 1);
  EXPECT_EQ(view->m_bMaximizeOnInit, 1);
  EXPECT_EQ(view->m_bShowGrid, 1);
  EXPECT_EQ(view->m_bDottedTrace, 0);
  EXPECT_EQ(view->m_bShowEventBar, 1);
  EXPECT_EQ(view->m_nPrintScaleX, 1);
  EXPECT_EQ(view->m_nPrintScaleY, 1);
  EXPECT_EQ(view->m_lfText.height, 13);
  for (const auto& s : view->m_strReadouts) EXPECT_EQ(s, "--.----");
  EXPECT_EQ(g_traceScale.dFactor, 1.0);
  EXPECT_EQ(g_traceScale.dPixelsPerSample, 0.0);
}

// The graph is first set to an arbitrary 123 x 45 and m_bRedrawGraph is cleared, so that the
// client size and the set flag afterwards can only come from OnInitialUpdate.
TEST_F(ViewObject, InitialUpdateOfAnUnzoomedGraphTakesTheClientSize) {
  LoadSorTrace(1000, 20.0, Line);
  view->m_bMaximizeOnInit = 0;
  view->SetGraphSize({123, 45});
  view->m_bRedrawGraph = 0;
  view->OnInitialUpdate();
  EXPECT_EQ(view->GetGraphSize(), (plat::Size{kClientW, kClientH}));
  EXPECT_EQ(view->m_sizeClient, (plat::Size{kClientW, kClientH}));
  EXPECT_EQ(view->GetTotalSize(), (plat::Size{kClientW, kClientH}));
  EXPECT_FALSE(view->HasScrollBar(plat::SB_HORZ));
  EXPECT_FALSE(view->HasScrollBar(plat::SB_VERT));
  EXPECT_EQ(view->m_bRedrawGraph, 1);
  // A zoomed graph keeps its size and goes back to its vertical position.
  view->SetGraphSize({kClientW, 4 * kClientH});
  // Scroll sizes as large as the four-times-high graph make the vertical bar appear before the
  // second OnInitialUpdate.
  view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
  // The bars took their share of the client, and the graph followed.
  const plat::Size zoomed = view->GetGraphSize();
  // A fractional scroll position: the update scrolls to the truncated 250 and writes 250.0 back
  // into m_dScrollY.
  view->m_dScrollY = 250.7;
  view->OnInitialUpdate();
  EXPECT_EQ(view->GetGraphSize(), zoomed);
  EXPECT_EQ(view->GetScrollPosition().y, 250);
  EXPECT_EQ(view->m_dScrollY, 250.0);
}

class ViewUpdate : public GraphViewTest {
protected:
  static constexpr int kPoints = 1000;
  // Insertion-loss markers are stored four slots per marker, so marker m's slots start at index m
  // * 4; Refl does the same with three slots per marker at m * 3.
  AuxMarker* Il(int m) { return &doc->m_insLossMarkers[m * 4]; }
  AuxMarker* Refl(int m) { return &doc->m_reflMarkers[m * 3]; }
};

TEST_F(ViewUpdate, HintZeroRebuildsTheLevelsAndRelevelsTheActiveSlotsOnly) {
  LoadSorTrace(kPoints, 10.0, Line);
  // Only marker 1 is active, so only Il(1) and Refl(1) are relevelled; Il(0)[0] keeps its -7.0.
  doc->m_nActiveMarker = 1;
  const int il[4] = {100, 300, 600, 900};
  for (int k = 0; k < 4; ++k) Il(1)[k] = {il[k], 0, 0.0};
  Il(0)[0] = {100, 0, -7.0};
  Refl(1)[0] = {200, 0, 0.0};
  Refl(1)[1] = {400, 0, 0.0};
  Refl(1)[2] = {450, 0, 0.0};
  // The trace offset is added to every relevelled value, which is why each expected value is
  // Line(sample) + 1.0, e.g. sample 100 gives 4.2 + 1.0 = 5.2.
  view->m_dTraceOffset = 1.0;

  doc->UpdateAllViews(nullptr, 0);

  EXPECT_DOUBLE_EQ(view->m_dRange, 10.0);
  EXPECT_DOUBLE_EQ(view->m_dLevelMin, Line(0));
  // The maximum is the level at the last sample 999, 4.0 + 0.002 x 999 = 5.998.
  EXPECT_NEAR(view->m_dLevelMax, Line(kPoints - 1), 1e-12);
  EXPECT_NEAR(view->m_dLevel[500], Line(500), 1e-12);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Il(1)[k].nIndex, il[k]);  // samples stay
    EXPECT_NEAR(Il(1)[k].dValue, Line(il[k]) + 1.0, 1e-6);
  }
  EXPECT_NEAR(Refl(1)[0].dValue, Line(200) + 1.0, 1e-6);
  EXPECT_NEAR(Refl(1)[2].dValue, Line(450) + 1.0, 1e-12);
  EXPECT_EQ(Il(0)[0].dValue, -7.0);
}

TEST_F(ViewUpdate, WithoutATraceOnlyTheFitAndTheOffsetResetHappen) {
  // The trace is loaded under the name "space", which the update treats as having no trace, so no
  // levels are built.
  LoadSorTrace(kPoints, 10.0, Line, "space");
  // Each of these is set away from its default so that every expectation below shows the hint-0
  // update reset it.
  view->SetGraphSize({5000, 3000});
  view->m_nZoomState = 15;
  view->m_nZoomDepth = 2;
  view->m_dTraceOffset = 3.0;
  view->m_bCloseGuard = 1;
  doc->m_bNewTraceMarks = 1;
  // With g_bOpenReplaces set, the open counts as replacing the trace and the graph is fitted to
  // the client; the AddTrace test below clears it and the size stays.
  g_bOpenReplaces = 1;
  g_bTraceOpened = 1;

  doc->UpdateAllViews(nullptr, 0);

  EXPECT_EQ(view->GetGraphSize(), (plat::Size{kClientW, kClientH}));
  EXPECT_EQ(view->m_nZoomState, 3);
  EXPECT_EQ(view->m_nZoomDepth, 0);
  EXPECT_EQ(view->m_dPixPerSample, 1.0);
  EXPECT_EQ(view->m_dPixPerDb, 1.0);
  EXPECT_EQ(g_bTraceOpened, 0);
  EXPECT_EQ(view->m_bCloseGuard, 0);
  EXPECT_EQ(view->m_dTraceOffset, 0.0);
  EXPECT_EQ(doc->m_bNewTraceMarks, 0);
  EXPECT_EQ(view->m_dRange, 0.0);  // no levels for "space"
  EXPECT_EQ(view->m_dLevel[500], 0.0);
}

TEST_F(ViewUpdate, AddTraceDoesNotFitTheGraph) {
  LoadSorTrace(kPoints, 10.0, Line);
  view->SetGraphSize({5000, 3000});
  // The open adds a trace beside the others: the 5000 x 3000 graph is kept and g_bTraceOpened is
  // not cleared.
  g_bOpenReplaces = 0;
  g_bTraceOpened = 1;
  doc->UpdateAllViews(nullptr, 0);
  EXPECT_EQ(view->GetGraphSize(), (plat::Size{5000, 3000}));
  EXPECT_EQ(g_bTraceOpened, 1);
}

TEST_F(ViewUpdate, AnEventChoiceCentresTheMarkerAndPlacesTheSlotsFromItsKeyEvent) {
  LoadSorTrace(kPoints, 10.0, Line);
  // A hint-0 update first builds the levels that the slot values are read from.
  doc->UpdateAllViews(nullptr, 0);
  // Key event 1 with marker locations at samples 300, 380, 420, 560, 430.
  SorKeyEvents& key = doc->m_sorRecord.key;
  // Two events, so event index 1 exists.
  key.eventCount = 2;
  const int samples[5] = {300, 380, 420, 560, 430};
  // Converts a sample index to a distance, the 10.0 range spread over kPoints - 1 intervals
  // (sample 300 gives 300 x 10 / 999, about 3.003), then to an event time through the document.
  auto time = [&](int s) { return doc->DistanceToEventTime(static_cast<float>(s * 10.0 / (kPoints - 1))); };
  for (int i = 0; i < 5; ++i) key.events[1].markerLocations[i] = time(samples[i]);
  doc->m_nCurEvent = 1;
  doc->m_nAuxMarkerMode = 1;
  doc->m_nActiveMarker = 0;
  doc->m_nMarkerA = 400;
  // At 10 pixels a sample, marker A at 400 lies at x = 4000 in the 10000-pixel graph.
  view->SetGraphSize({10 * kPoints, kClientH});  // 10 px a sample
  view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());

  for (char code : {'1', '0'}) {
    SCOPED_TRACE(code);
    key.events[1].eventCode[0] = code;
    doc->UpdateAllViews(nullptr, 1);
    // (1000 - 400) x 10 x 2 > 640: the marker is centred.
    EXPECT_EQ(view->GetScrollPosition().x,
              plat::TruncToInt32(400 * (static_cast<double>(view->GetGraphSize().cx) / kPoints) -
                                 view->GetClientRect().Width() / 2));
    // A tolerance of one sample, because each location goes from sample to float distance to event
    // time and back.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(Il(0)[k].nIndex, samples[k], 1) << "slot " << k;
    EXPECT_NEAR(Il(0)[0].dValue, Line(Il(0)[0].nIndex), 1e-6);
    EXPECT_NEAR(Refl(0)[0].nIndex, samples[0], 1);
    EXPECT_NEAR(Refl(0)[1].nIndex, samples[1], 1);
    // A non-reflective event has no peak: the third location stands in.
    EXPECT_NEAR(Refl(0)[2].nIndex, code == '0' ? samples[2] : samples[4], 1);
  }
}

TEST_F(ViewUpdate, AMarkerNearTheEndIsNotCentred) {
  LoadSorTrace(kPoints, 10.0, Line);
  doc->m_nMarkerA = 990;
  view->SetGraphSize({10 * kPoints, kClientH});
  view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
  // The scroll is put at 77 so that an unchanged 77 afterwards shows the update did not centre the
  // marker.
  view->ScrollToPosition({77, 0});
  doc->UpdateAllViews(nullptr, 1);  // (1000 - 990) x 10 x 2 = 200 < 640
  EXPECT_EQ(view->GetScrollPosition().x, 77);
}

TEST_F(ViewUpdate, TrcSlotsMoveWithTheMarkerSinceItWasLastDrawn) {
  // A TRC trace whose level falls 0.001 per sample from 10.0.
  LoadTrcTrace(kPoints, 5.0, [](int k) { return 10.0 - 0.001 * k; });
  doc->UpdateAllViews(nullptr, 0);
  doc->m_nAuxMarkerMode = 1;
  doc->m_nActiveMarker = 1;
  // Marker B was last drawn at 300 and now stands at 350, so each slot of the active marker is
  // shifted by 50 samples.
  view->m_nDrawnMarkerB = 300;
  doc->m_nMarkerB = 350;
  const int il[4] = {100, 300, 360, 800};
  for (int k = 0; k < 4; ++k) Il(1)[k] = {il[k], 0, 0.0};
  Refl(1)[0] = {100, 0, 0.0};
  Refl(1)[1] = {300, 0, 0.0};
  Refl(1)[2] = {320, 0, 0.0};
  doc->UpdateAllViews(nullptr, 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Il(1)[k].nIndex, il[k] + 50) << "slot " << k;
  EXPECT_EQ(Refl(1)[0].nIndex, 150);
  EXPECT_EQ(Refl(1)[1].nIndex, 350);
  EXPECT_EQ(Refl(1)[2].nIndex, 370);
  // The level at 370 is 10.0 - 0.37 = 9.63, so the expected value is 35.0 - 9.63 = 25.37.
  EXPECT_NEAR(Refl(1)[2].dValue, 35.0 - (10.0 - 0.001 * 370), 1e-5);
}

}  // namespace
}  // namespace graphtest
