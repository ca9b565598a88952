// The four information windows over real files opened into the document.

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "platform/numeric.h"
#include "platform/scroll_view.h"
#include "resources/command_ids.h"
#include "uitext/ui_text.h"
#include "support/sor_builder.h"
#include "shell/info_fixture.h"

namespace {

using namespace infofix;

class InfoViews : public InfoViewsTest {
protected:
  void OpenTable() { Open(WriteSor("t.sor", TableFile())); }
  void SetMarkers(int a, int b) {
    doc->m_nMarkerA = a;
    doc->m_nMarkerB = b;
  }
  std::vector<int> Selected() const { return table->GetSelectedItems(); }
};

TEST_F(InfoViews, TheTableShowsOneRowPerEventWithElevenColumns) {
  OpenTable();
  ASSERT_EQ(table->GetColumnCount(), 11);
  ASSERT_EQ(table->GetItemCount(), 6);
  EXPECT_EQ(table->GetColumnHeading(2), "Location[km]");
  EXPECT_EQ(table->GetColumnWidth(5), 100);
  const char* types[6] = {"Start", "Refl.", "NonRefl.", "Refl.", "NonRefl.", "End"};
  const int icons[6] = {1, 3, 4, 3, 4, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(table->GetItemText(i, 0), std::to_string(i + 1));
    EXPECT_EQ(table->GetItemText(i, 1), types[i]);
    EXPECT_EQ(table->GetItemImage(i, 1), icons[i]);
  }
  EXPECT_EQ(table->GetItemText(1, 2), "1.00000");
  EXPECT_EQ(table->GetItemText(1, 3), "-41.000");
  EXPECT_EQ(table->GetItemText(5, 8), "-.---");  // the end row's distance to the end
  EXPECT_EQ(table->GetImageCount(), 7);
  // A new unit rebuilds the headings at the next update without a sender.
  SetLengthUnit("mi");
  g_bEventTableRebuild = 1;
  doc->UpdateAllViews(nullptr);
  EXPECT_EQ(table->GetColumnHeading(2), "Location[mi]");
  EXPECT_EQ(table->GetColumnHeading(5), "Attn.[dB/mi]");
  EXPECT_EQ(table->GetItemText(1, 2), "0.62137");
  SetLengthUnit("kft");
  g_bEventTableRebuild = 1;
  doc->UpdateAllViews(nullptr);
  EXPECT_EQ(table->GetItemText(1, 2), "3.28083");  // 1 km stored as 0.99999... in float
  EXPECT_EQ(table->GetColumnHeading(7), "Dist.Prev.[kft]");
}

// Rows an instrument leaves without a value: an end event whose fit window
// runs past the samples (no cumulative loss) and a user event whose stored
// time is the undefined 0x80000000 with every marker at INT32_MIN.
TEST_F(InfoViews, ATableCellWithoutAValueShowsThePlaceholderNeverAFigure) {
  sorfix::Builder b = TableFile();
  sorfix::KeyEvents k;
  const int32_t lastSample = static_cast<int32_t>((kPoints - 2) * (kDs / 10000.0));
  const uint32_t times[4] = {0, TimeOf(1.0), 0x80000000u, static_cast<uint32_t>(lastSample)};
  const char* codes[4] = {"1F9999", "1F9999", "0A9999", "1E9999"};
  for (int i = 0; i < 4; ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i);
    e.propagationTime = times[i];
    e.loss = 300;
    e.reflectance = -42000;
    e.code = codes[i];
    const int32_t t = static_cast<int32_t>(times[i]);
    e.markers = {t, t, t, t, t};
    if (i == 0) e.markers = {0, 0, static_cast<int32_t>(TimeOf(0.1)), static_cast<int32_t>(TimeOf(0.5)), 0};
    if (i == 2) e.markers = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    if (i == 3) e.markers = {t + 1000, t + 2000, t, t, t};  // its fit window lies past the data
    k.events.push_back(e);
  }
  k.endToEndMarkers = {0, lastSample};
  b.Key(k);
  Open(WriteSor("gaps.sor", b));
  ASSERT_EQ(table->GetItemCount(), 4);
  for (const char* unit : {"km", "kft", "mi"}) {
    SCOPED_TRACE(unit);
    SetLengthUnit(unit);
    g_bEventTableRebuild = 1;
    doc->UpdateAllViews(nullptr);
    for (int row = 0; row < 4; ++row) {
      for (int col = 2; col < 10; ++col) {
        const std::string text = table->GetItemText(row, col);
        if (text != "-.---") {
          EXPECT_LT(std::fabs(std::stod(text)), 1e5) << row << "," << col << ": " << text;
        }
      }
    }
    // The undefined time: no location and no distances.
    EXPECT_EQ(table->GetItemText(2, 2), "-.---");
    EXPECT_EQ(table->GetItemText(2, 7), "-.---");
    EXPECT_EQ(table->GetItemText(2, 8), "-.---");
    // The event on the last sample, whose fit window lies past the data,
    // takes the stretch's own line from the event before the undefined one;
    // no loss from the previous event, which has no cumulative loss.
    EXPECT_NE(table->GetItemText(3, 6), "-.---");
    EXPECT_EQ(table->GetItemText(3, 9), "-.---");
    EXPECT_NE(table->GetItemText(3, 2), "-.---");
  }
}

TEST_F(InfoViews, TheEmptyDocumentShowsTheHeadingsWithoutRows) {
  doc->m_strTraceName = "space";
  doc->m_nEventCount = 5;
  table->OnInitialUpdate();
  EXPECT_EQ(table->GetColumnCount(), 11);
  EXPECT_EQ(table->GetItemCount(), 0);
  EXPECT_EQ(doc->m_nEventCount, 0);
  // The keys do nothing on an empty table, and no menu is offered.
  doc->m_nCurEvent = 0;
  table->PressKey(plat::VK_DOWN);
  table->PressKey(plat::VK_UP);
  EXPECT_EQ(doc->m_nCurEvent, 0);
  table->RequestContextMenu({10, 10});
  EXPECT_TRUE(menus.empty());
  EXPECT_TRUE(Draw(*para).empty());
  EXPECT_TRUE(Draw(*gxl).empty());
  EXPECT_TRUE(Draw(*gxd).empty());
}

TEST_F(InfoViews, TheActiveMarkersRowIsSelectedStrictlyInsideItsSpan) {
  OpenTable();
  const int n = doc->m_nPoints;
  auto sampleAt = [&](double km) { return static_cast<int>(km / doc->m_dRange * (n - 1)); };
  struct Case {
    int sample;
    std::vector<int> rows;
  } cases[] = {
      {0, {}},                           // exactly 0 km: row 0's "before" is 0
      {1, {0}},
      {sampleAt(0.49), {0}},
      {sampleAt(0.51) + 1, {1}},
      {sampleAt(8.99) + 1, {5}},
      {n - 2, {5}},                      // the last row reaches the trace end
      {n + 5, {}},
  };
  for (const Case& c : cases) {
    SetMarkers(c.sample, 10);
    doc->m_nMarkerEventNo = 77;
    doc->UpdateAllViews(gxd.get());
    EXPECT_EQ(Selected(), c.rows) << c.sample;
    EXPECT_EQ(doc->m_nMarkerEventNo, c.rows.empty() ? 77 : c.rows[0] + 1) << c.sample;
  }
  // Marker B when it is the active one.
  doc->m_nActiveMarker = 1;
  SetMarkers(0, sampleAt(3.2));
  doc->UpdateAllViews(nullptr);
  EXPECT_EQ(Selected(), std::vector<int>{2});
}

TEST_F(InfoViews, TheArrowKeysWalkTheirOwnRow) {
  OpenTable();
  int updates = 0;
  CountingView counter;
  doc->AddView(&counter);
  table->PressKey(plat::VK_DOWN);
  EXPECT_EQ(doc->m_nCurEvent, 1);
  table->PressKey(plat::VK_LEFT);
  EXPECT_EQ(doc->m_nCurEvent, 2);
  for (int i = 0; i < 8; ++i) table->PressKey(plat::VK_DOWN);
  EXPECT_EQ(doc->m_nCurEvent, 5);  // stays on the last row
  updates = counter.updates;
  table->PressKey(plat::VK_DOWN);
  EXPECT_EQ(counter.updates, updates);  // no change, no update
  for (int i = 0; i < 8; ++i) table->PressKey(plat::VK_RIGHT);
  EXPECT_EQ(doc->m_nCurEvent, 0);
  table->PressKey(plat::VK_UP);
  EXPECT_EQ(doc->m_nCurEvent, 0);
  // A click does not move the keyboard's row: Down after a click on row 5
  // makes row 1 current.
  table->ClickItem(5);
  EXPECT_EQ(doc->m_nCurEvent, 5);
  table->PressKey(plat::VK_DOWN);
  EXPECT_EQ(doc->m_nCurEvent, 1);
  doc->RemoveView(&counter);
}

TEST_F(InfoViews, AClickPutsTheActiveMarkerOnTheEvent) {
  OpenTable();
  g_dMarkerADist = 1.0;
  g_dMarkerBDist = 2.0;
  doc->m_nMarkerA = 300;
  table->ClickItem(0);
  EXPECT_EQ(doc->m_nMarkerA, 0);
  EXPECT_EQ(doc->m_sorRecord.user.markerA, 0);
  EXPECT_EQ(g_dMarkerADist, 0.0);
  EXPECT_EQ(g_bMarkerAAtStart, 1);
  EXPECT_EQ(g_bTableSelChanged, 1);
  EXPECT_EQ(doc->m_nMarkerSelect, 0);
  EXPECT_EQ(doc->m_nLastMovedMarker, 0);
  EXPECT_EQ(doc->m_nCurEvent, 0);
  EXPECT_EQ(g_dMarkerADistPrev, 0.0);
  // B active: the marker goes to the event's sample, half up.
  doc->m_nActiveMarker = 1;
  g_bMarkerAAtStart = 0;
  table->ClickItem(3);
  const int expected = COtdrDoc::TimeToSampleIndex(static_cast<int>(TimeOf(5.0)), 0, doc->m_sorRecord);
  EXPECT_EQ(doc->m_nMarkerB, expected);
  EXPECT_EQ(doc->m_sorRecord.user.markerB, expected);
  EXPECT_NEAR(g_dMarkerBDist, expected * doc->m_dRange / (kPoints - 1), 1e-12);
  EXPECT_EQ(g_dMarkerBDistPrev, g_dMarkerBDist);
  EXPECT_EQ(g_bMarkerAAtStart, 0);
  EXPECT_EQ(doc->m_nMarkerSelect, 1);
  EXPECT_EQ(doc->m_nLastMovedMarker, 1);
  // The marker window jumped to the event: its readouts are the event's.
  EXPECT_EQ(doc->m_nCurEvent, 3);
  EXPECT_NEAR(gxd->m_dInsLoss, 0.3, 1e-9);
  EXPECT_NEAR(gxd->m_dRefl, -43.0, 1e-9);
}

TEST_F(InfoViews, AnEventTimePastTheTraceLeavesTheMarkerOnTheTrace) {
  OpenTable();
  doc->m_sorRecord.key.events[4].propagationTime = 0x7FFFFFF0u;
  table->ClickItem(4);
  EXPECT_EQ(doc->m_nMarkerA, kPoints - 1);
  EXPECT_EQ(doc->m_sorRecord.user.markerA, kPoints - 1);
  EXPECT_NEAR(g_dMarkerADist, doc->m_dRange, 1e-9);
}

TEST_F(InfoViews, TheContextMenuGreysWhatCannotRun) {
  OpenTable();
  auto enabled = [&](int id) {
    for (const plat::PopupMenuItem& i : menus.back().items)
      if (i.id == id) return i.enabled;
    ADD_FAILURE() << "no item " << id;
    return false;
  };
  // On the end event of a .sor trace: Delete greyed.
  table->ClickItem(5);
  popupAnswers = {0};
  table->RequestContextMenu({40, 50});
  ASSERT_EQ(menus.size(), 1u);
  const auto& items = menus.back().items;
  ASSERT_GE(items.size(), 5u);
  EXPECT_EQ(items[0].text, "Event Table");
  EXPECT_FALSE(items[0].enabled);
  EXPECT_TRUE(items[0].isDefault);
  EXPECT_TRUE(items[1].separator);
  EXPECT_EQ(menus.back().flags & plat::TPM_RETURNCMD, plat::TPM_RETURNCMD);
  EXPECT_TRUE(enabled(ID_CONTEXT_MODIFY_EVENT));
  EXPECT_FALSE(enabled(ID_CONTEXT_DELETE_EVENT));
  EXPECT_TRUE(enabled(ID_EVENT_ADD));
  // A reflective event can be deleted; with 1000 events nothing is added.
  table->ClickItem(3);
  doc->m_nEventCount = 1000;
  popupAnswers = {0};
  table->RequestContextMenu({40, 50});
  EXPECT_TRUE(enabled(ID_CONTEXT_DELETE_EVENT));
  EXPECT_FALSE(enabled(ID_EVENT_ADD));
  doc->m_nEventCount = 6;
  // Nothing selected: neither Modify nor Delete.
  SetMarkers(0, 0);
  doc->UpdateAllViews(nullptr);
  popupAnswers = {0};
  table->RequestContextMenu({40, 50});
  EXPECT_FALSE(enabled(ID_CONTEXT_MODIFY_EVENT));
  EXPECT_FALSE(enabled(ID_CONTEXT_DELETE_EVENT));
  EXPECT_TRUE(enabled(ID_EVENT_ADD));
}

TEST_F(InfoViews, TheParametersWindowDrawsTenRows) {
  OpenTable();
  const std::vector<std::string> all = Draw(*para);
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all[0], "Range : ");
  EXPECT_EQ(all[1], " 10.0 km");
  EXPECT_EQ(all[3], "  100 ns");
  EXPECT_EQ(all[5], "  1550 nm");
  EXPECT_EQ(all[7], "  1.46800");
  EXPECT_EQ(all[11], "  00:00:03");
  EXPECT_EQ(all[19], "  2.00 m");
  plat::RecordingDc dc;
  para->OnDraw(dc);
  const auto texts = dc.CallsOf(plat::DrawCall::Op::TextOut);
  EXPECT_EQ(texts[2].pts[0], (plat::Point{0, 25}));
  EXPECT_EQ(texts[3].pts[0], (plat::Point{110, 25}));
  EXPECT_EQ(texts[0].font.height, 13);
}

// Instruments' range fields as they store them: the range in time is set
// and agrees with the samples, while the range in distance is by the
// record's unit code, far off, or 0.
TEST_F(InfoViews, TheParametersRangeIsTheTracesAcquisitionRangeInEveryUnit) {
  struct Case {
    const char* unit;
    uint32_t ard, ar;
    int32_t gi;
    uint32_t ds;
    int points;
    const char* km;  // the exact text in km, when pinned
  } cases[] = {
      {"km", 1022, 5003461, 146750, 2501731, 20001, " 102.2 km"},  // 0.1 km units
      {"mt", 1550000, 244836, 146800, 489770, 5000, nullptr},       // 31 times the trace
      {"mt", 0, 500346, 146710, 250173, 20001, " 10.2 km"},         // no distance at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unit << " ARD " << c.ard << " AR " << c.ar);
    sorfix::FxdParams f;
    f.distanceUnit = c.unit;
    f.acquisitionRangeDistance = c.ard;
    f.acquisitionRange = c.ar;
    f.groupIndex = c.gi;
    f.dataSpacing = {c.ds};
    sorfix::DataGroup g;
    for (int i = 0; i < c.points; ++i) g.samples.push_back(static_cast<uint16_t>(5000 + i / 10));
    sorfix::DataPts d;
    d.groups.push_back(g);
    Open(WriteSor("range.sor", sorfix::Builder().Gen().Sup().Fxd(f).Data(d).Key(sorfix::KeyEvents{}).Lnk()));
    const double extentKm = doc->m_dRange;
    ASSERT_GT(extentKm, 1.0);
    for (const char* unit : {"km", "kft", "mi"}) {
      SetLengthUnit(unit);
      const std::vector<std::string> all = Draw(*para);
      ASSERT_FALSE(all.empty());
      EXPECT_EQ(all[0], "Range : ");
      const std::string& text = all[1];
      EXPECT_TRUE(text.ends_with(std::string(" ") + unit)) << text;
      EXPECT_NEAR(std::stod(text), extentKm * g_dUnitFactor, 0.01 * extentKm * g_dUnitFactor) << text;
      if (c.km != nullptr && std::string(unit) == "km") {
        EXPECT_EQ(text, c.km);
      }
    }
  }
  // No range stored in either field: "Auto", and no unit after it.
  sorfix::FxdParams f;
  f.acquisitionRange = 0;
  f.acquisitionRangeDistance = 0;
  Open(WriteSor("auto.sor", sorfix::Builder().Gen().Sup().Fxd(f).Data().Key().Lnk()));
  SetLengthUnit("kft");
  EXPECT_EQ(Draw(*para)[1], "Auto");
}

// Parameters and Total Fiber Information change only with the trace: an
// update a window sends (a marker moved, a row clicked) leaves them as
// drawn; one without a sender repaints them.
TEST_F(InfoViews, TheParameterWindowsRepaintOnlyForAnUpdateWithoutASender) {
  OpenTable();
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  };
  for (plat::WidgetView* v : {static_cast<plat::WidgetView*>(para.get()), static_cast<plat::WidgetView*>(gxl.get())}) {
    PaintCounter counter;
    v->resize(200, 200);
    v->show();
    QApplication::processEvents();
    v->installEventFilter(&counter);
    counter.paints = 0;
    doc->UpdateAllViews(gxd.get());
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    doc->UpdateAllViews(nullptr);
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    v->removeEventFilter(&counter);
    v->hide();
  }
}

TEST_F(InfoViews, TheTotalOrlIsWrittenBackOnlyAfterAnEdit) {
  OpenTable();
  std::vector<std::string> v = Values(*gxl);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[4], "   31.234 dB");  // the file's own ORL
  EXPECT_FLOAT_EQ(doc->m_fFiberInfoValue, 31.234f);
  EXPECT_EQ(v[5], "  6");
  g_bEventsChangedFiberInfo = 1;
  v = Values(*gxl);
  const float computed = COtdrGxlView::ComputeTotalORL(doc->m_events, doc->m_nEventCount, 1550.0f);
  const uint16_t expected = OrlFieldValue(computed);
  ASSERT_NE(computed, static_cast<float>(expected / 1000.0)) << "the fixture must tell the two apart";
  EXPECT_EQ(doc->m_sorRecord.key.opticalReturnLoss, expected);
  EXPECT_EQ(g_bEventsChangedFiberInfo, 0);
  // That drawing shows and keeps the computed value, not the stored field.
  EXPECT_FLOAT_EQ(doc->m_fFiberInfoValue, computed);
  EXPECT_EQ(v[4], plat::Format("  %7.3f dB", static_cast<double>(computed)));
  EXPECT_FALSE(doc->IsModified());
  // The next drawing shows the field, and the same figure.
  EXPECT_EQ(Values(*gxl)[4], v[4]);
  EXPECT_FLOAT_EQ(doc->m_fFiberInfoValue, static_cast<float>(expected / 1000.0));
  // The stored field is the shown figure whatever its last digit rounds to.
  bool roundsUp = false;
  for (int nm : {1310, 1490, 1550, 1625}) {
    SCOPED_TRACE(nm);
    doc->m_summary.nWavelength = static_cast<int16_t>(nm);
    g_bEventsChangedFiberInfo = 1;
    const std::string shown = Values(*gxl)[4];
    const double x = COtdrGxlView::ComputeTotalORL(doc->m_events, doc->m_nEventCount, static_cast<float>(nm)) * 1000.0;
    roundsUp = roundsUp || x - std::floor(x) >= 0.5;
    EXPECT_EQ(Values(*gxl)[4], shown);
  }
  EXPECT_TRUE(roundsUp) << "no case whose figure rounds up";
  // Without the flag the field is shown as it stands.
  doc->m_sorRecord.key.opticalReturnLoss = 40000;
  EXPECT_EQ(Values(*gxl)[4], "   40.000 dB");
  // A figure the model cannot give (an end row before the zero point) reads
  // as the saved file reopens with it, never "nan".
  doc->m_events[5].fLocation = -0.5f;
  g_bEventsChangedFiberInfo = 1;
  EXPECT_EQ(Values(*gxl)[4], "    0.000 dB");
  EXPECT_EQ(doc->m_sorRecord.key.opticalReturnLoss, 0);
}

TEST_F(InfoViews, TheMarkerWindowReadsTheEventChosenInTheTable) {
  OpenTable();
  // hint 1 on the start, a non-reflective event and the end.
  struct Case {
    int row;
    const char* ins;
    const char* refl;
  } cases[] = {
      {0, "  -.--- dB", "  --.--- dB"},   // start: no loss; its code is reflective but ER 0
      {2, "  0.200 dB", "  --.--- dB"},
      {5, "  -.--- dB", "-45.000 dB"},
  };
  for (const Case& c : cases) {
    table->ClickItem(c.row);
    const std::vector<std::string> v = Values(*gxd);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[4], c.ins) << c.row;
    if (c.row != 0) {
      EXPECT_EQ(v[5], c.refl) << c.row;
    }
    EXPECT_EQ(doc->m_strMarkerInfoLines[4], v[4]);
    EXPECT_EQ(doc->m_strMarkerInfoLines[5], v[5]);
    EXPECT_EQ(doc->m_strMarkerInfoLines[6], v[7]);
  }
  EXPECT_EQ(g_fAddEventLoss, 0.0f);  // the end has no insertion loss
  EXPECT_FLOAT_EQ(g_fAddEventRefl, -45.0f);
}

// Key events as instruments store them: the first one at a first connector
// 1 km out (no event at time 0), and saturated reflections coded "2".
TEST_F(InfoViews, AClickedRowAndTheMarkerWindowShowTheSameLossAndReflectance) {
  sorfix::Builder b = TableFile();
  sorfix::KeyEvents k;
  struct Plan {
    double km;
    const char* code;
    int16_t loss;
    int32_t refl;
  } plans[] = {{1.0, "1F9999", 434, -47500}, {3.0, "2F9999", 342, -25072}, {5.0, "0F9999", 120, 0},
               // A reflective event stored without a loss, one stored without
               // a reflectance: the table shows no figure there, nor may the window.
               {5.5, "1F9999", 0, -41250},  {6.0, "1F9999", 215, 0},
               {7.0, "2E9999", 0, -17249}};
  for (const Plan& p : plans) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(k.events.size());
    e.propagationTime = TimeOf(p.km);
    e.loss = p.loss;
    e.reflectance = p.refl;
    e.code = p.code;
    const int32_t t = static_cast<int32_t>(e.propagationTime);
    e.markers = {t - 2000, t - 100, t, t + 100, t + 2000};
    k.events.push_back(e);
  }
  b.Key(k);
  Open(WriteSor("first.sor", b));
  ASSERT_EQ(table->GetItemCount(), 6);
  // The stored figures, which Marker Information reads for the clicked row.
  const char* ins[6] = {"  0.434 dB", "  0.342 dB", "  0.120 dB", "  -.--- dB", "  0.215 dB", "  -.--- dB"};
  const char* refl[6] = {"-47.500 dB", "-25.072 dB", "  --.--- dB", "-41.250 dB", "  --.--- dB", "-17.249 dB"};
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    table->ClickItem(row);
    const std::vector<std::string> v = Values(*gxd);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[4], ins[row]);
    EXPECT_EQ(v[5], refl[row]);
    // Where the row shows a figure, the window shows the same one.
    const std::string tableRefl = table->GetItemText(row, 3), tableLoss = table->GetItemText(row, 4);
    if (tableLoss != "-.---") {
      EXPECT_DOUBLE_EQ(std::stod(tableLoss), std::stod(v[4]));
    } else {
      EXPECT_EQ(v[4], "  -.--- dB");
    }
    if (tableRefl != "-.---") {
      EXPECT_DOUBLE_EQ(std::stod(tableRefl), std::stod(v[5]));
    } else {
      EXPECT_EQ(v[5], "  --.--- dB");
    }
  }
}

TEST_F(InfoViews, TheMarkerWindowWithEqualMarkersAndAuxiliaryModes) {
  OpenTable();
  SetMarkers(1000, 1000);
  doc->m_nAuxMarkerMode = 1;
  doc->UpdateAllViews(nullptr);
  std::vector<std::string> v = Values(*gxd);
  EXPECT_EQ(v[0], " 0.00000 km");
  EXPECT_EQ(v[2], "  0.000 dB/km");
  EXPECT_EQ(v[3], "  0.000 dB/km");
  EXPECT_EQ(v[5], "  --.--- dB");  // mode 1: no reflectance
  EXPECT_EQ(v[6], "  0.000 dB");   // 2pt ORL of equal markers
  EXPECT_EQ(g_fAddEventRefl, 0.0f);
  doc->m_nAuxMarkerMode = 2;
  doc->UpdateAllViews(nullptr);
  v = Values(*gxd);
  EXPECT_EQ(v[4], "  -.--- dB");  // mode 2: no insertion loss
  EXPECT_EQ(g_fAddEventLoss, 0.0f);
  // The labels follow the active marker.
  std::vector<std::string> all = Draw(*gxd);
  EXPECT_EQ(all[8], "Ins.Loss at A:");
  EXPECT_EQ(all[10], "Refl. at A:");
  EXPECT_EQ(all[14], "Cum.Loss to A");
  doc->m_nActiveMarker = 1;
  all = Draw(*gxd);
  EXPECT_EQ(all[8], "Ins.Loss at B:");
  EXPECT_EQ(all[10], "Refl at B:");
  EXPECT_EQ(all[14], "Cum.Loss to B");
  EXPECT_EQ(all[12], "2pt. ORL:");
}

TEST_F(InfoViews, TheMarkerWindowMeasuresBetweenTheMarkers) {
  OpenTable();
  g_dMarkerADist = 1.0;  // one open trace: the shared distances count
  g_dMarkerBDist = 3.5;
  SetMarkers(500, 1750);
  doc->UpdateAllViews(nullptr);
  EXPECT_NEAR(gxd->m_dDistAB, 2.5, 1e-12);
  // Samples rise by 2 (0.002 dB) per sample: lv falls, the loss is positive.
  EXPECT_NEAR(gxd->m_d2ptLoss, 1250 * 0.002, 1e-9);
  EXPECT_NEAR(gxd->m_dLsaLoss, 1250 * 0.002, 1e-6);
  EXPECT_NEAR(gxd->m_d2ptAttn, 1.0, 1e-9);
  const std::vector<std::string> v = Values(*gxd);
  EXPECT_EQ(v[0], " 2.50000 km");
  EXPECT_EQ(v[1], "  2.500 dB");
  EXPECT_EQ(doc->m_strMarkerInfoLines[0], " 2.50000 km");
  EXPECT_EQ(doc->m_strMarkerInfoLines[2], "  1.000 dB/km");
  EXPECT_EQ(v[3], "  1.000 dB/km");
  // B on the last sample: no line can be fitted there, and the LSA
  // attenuation has no value rather than 0.
  g_dMarkerBDist = doc->m_dRange;
  SetMarkers(500, kPoints - 1);
  doc->UpdateAllViews(nullptr);
  EXPECT_EQ(Values(*gxd)[3], "  -.--- dB/km");
  // Cumulative loss: the launch fit over ML3..ML4 of key event 0 (0..0.5 km)
  // at sample 0 is the level 10.0 dB; the marker's level less that.
  EXPECT_NEAR(gxd->m_dCumLoss, 1.0, 1e-4);
}

TEST_F(InfoViews, TheMarkerWindowReadsLevelsAsTheDocumentAtAFactorOver32767) {
  OpenTable();
  doc->m_sorRecord.data.groups[0].scaleFactor = 40000;
  doc->PrepareTraceDisplay(0);
  g_dMarkerADist = 1.0;
  g_dMarkerBDist = 3.5;
  SetMarkers(500, 1750);
  doc->UpdateAllViews(nullptr);
  EXPECT_NEAR(gxd->m_d2ptLoss, doc->m_dLevel[1750] - doc->m_dLevel[500], 1e-9);
  EXPECT_NEAR(gxd->m_d2ptLoss, 1250 * 2 * 40000 / 1e6, 1e-9);
}

// The A-B distance with no shared marker distances: an event chosen in the
// table stands in for the marker its click selected.
TEST_F(InfoViews, TheMarkerWindowsABDistanceTakesTheChosenEventsPlace) {
  OpenTable();
  // A marker's distance as the shared marker distances hold it, in double.
  auto dist = [&](int i) { return i * doc->m_dRange / (doc->m_nPoints - 1); };
  const double e = doc->m_events[2].fLocation;
  const double d1 = dist(1000), d4 = dist(4000);
  ASSERT_GT(e, d1);
  struct Case {
    int a, b, cur, select;
    double want;
  } cases[] = {
      {1000, 4000, 2, 0, d4 - e}, {1000, 4000, 2, 1, e - d1}, {1000, 4000, 2, 2, d4 - d1},
      {4000, 1000, 2, 0, e - d1}, {4000, 1000, 2, 1, d4 - e}, {4000, 1000, 2, 2, d4 - d1},
      {1000, 4000, -1, 0, d4 - d1},  // no current row: the markers only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ">" << c.b << " row " << c.cur << " select " << c.select);
    g_dMarkerADist = g_dMarkerBDist = 0.0;
    SetMarkers(c.a, c.b);
    doc->m_nCurEvent = c.cur;
    doc->m_nMarkerSelect = c.select;
    doc->UpdateAllViews(nullptr);
    EXPECT_NEAR(gxd->m_dDistAB, c.want, 1e-9);
  }

  // Several open traces: the markers come back from the file's stored ones.
  g_nOpenTraceCount = 2;
  g_dMarkerADist = 1.0;
  g_dMarkerBDist = 2.0;
  doc->m_sorRecord.user.markerA = 600;
  doc->m_sorRecord.user.markerB = 1200;
  SetMarkers(10, 20);
  doc->UpdateAllViews(nullptr);
  const double perSample = doc->m_dRange / (kPoints - 1);
  EXPECT_EQ(doc->m_nMarkerA, 600);
  EXPECT_EQ(doc->m_nMarkerB, 1200);
  EXPECT_DOUBLE_EQ(g_dMarkerADist, 600 * perSample);
  EXPECT_DOUBLE_EQ(g_dMarkerBDist, 1200 * perSample);
  EXPECT_NEAR(gxd->m_dDistAB, 600 * perSample, 1e-12);
}

// "Cum.Loss to": the level at the active marker less the launch level. With
// ML3 = ML4 of key event 0 the launch level is the mean of three samples
// plus a slope by the rounded wavelength, rounded up at a 4th decimal of 5.
// "Cum.Loss to A" measures from the launch level the Event Table's rows
// measure from (and the printed page and the Multi Trace cell with them):
// a one-sample window corrected by the wavelength's typical attenuation, a
// fitted window; when the window lies off the fibre before the first event,
// the fit of that fibre itself, and none when it is too short for a fit.
TEST_F(InfoViews, TheMarkerWindowsCumulativeLossReference) {
  OpenTable();
  const SorRecord& sor = doc->m_sorRecord;
  KeyEvent& launch = doc->m_sorRecord.key.events[0];
  const int32_t at08 = static_cast<int32_t>(TimeOf(0.8));
  launch.markerLocations[2] = launch.markerLocations[3] = at08;
  const int p = COtdrDoc::TimeToSampleIndex(at08, 0, sor);
  ASSERT_GT(p, 0);
  const double km = COtdrDoc::GetDistance_Position(p, 0, sor, doc->m_trcRecord, doc->m_dRange);
  SetMarkers(3000, 4000);
  doc->m_nActiveMarker = 0;
  const double atA = doc->m_dLevel[3000];

  struct Slope {
    uint32_t stored;
    double perKm;
  } slopes[] = {{13100, 0.32}, {13050, 0.32}, {13049, 0.0}, {15500, 0.22}, {15450, 0.22}, {16250, 0.0}};
  for (const Slope& s : slopes) {
    SCOPED_TRACE(s.stored);
    doc->m_sorRecord.fxd.actualWavelength = s.stored;
    doc->UpdateAllViews(nullptr);
    EXPECT_NEAR(gxd->m_dCumLoss, atA - (doc->m_dLevel[p] - s.perKm * km), 1.5e-3);
    EXPECT_NEAR(gxd->m_dCumLoss,
                MarkerCumulativeLoss(3000, 0, sor, doc->m_trcRecord, doc->m_nPoints, doc->m_dLevel, doc->m_dRange),
                1e-9);
  }

  // A fitted window on the fibre; windows past the first event, or wholly
  // past the trace, give no value.
  launch.markerLocations[2] = static_cast<int32_t>(TimeOf(0.1));
  launch.markerLocations[3] = static_cast<int32_t>(TimeOf(0.5));
  doc->UpdateAllViews(nullptr);
  EXPECT_NEAR(gxd->m_dCumLoss,
              atA - MarkerLaunchLevel(sor, doc->m_trcRecord, doc->m_nPoints, doc->m_dLevel, doc->m_dRange), 1e-5);
  const int32_t past = static_cast<int32_t>(TimeOf(1000.0));
  const int32_t windows[][2] = {{static_cast<int32_t>(TimeOf(2.0)), static_cast<int32_t>(TimeOf(2.0))}, {past, past}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w[1]);
    launch.markerLocations[2] = w[0];
    launch.markerLocations[3] = w[1];
    doc->UpdateAllViews(nullptr);
    EXPECT_NEAR(gxd->m_dCumLoss, atA - doc->m_dLevel[0], 1e-5) << "the first stretch's own line, at its start";
  }
  // Ten samples of fibre before the first connector hold no line to trust.
  const uint32_t connector = doc->m_sorRecord.key.events[1].propagationTime;
  doc->m_sorRecord.key.events[1].propagationTime = TimeOf(0.02);
  doc->UpdateAllViews(nullptr);
  EXPECT_EQ(gxd->m_dCumLoss, 1e10);
  EXPECT_EQ(Values(*gxd)[7], "  --.--- dB");
  doc->m_sorRecord.key.events[1].propagationTime = connector;

  // A trace read again for a slot choice measures at the active marker, as
  // at any other time, and keeps both markers' distances.
  launch.markerLocations[2] = static_cast<int32_t>(TimeOf(0.1));
  launch.markerLocations[3] = static_cast<int32_t>(TimeOf(0.5));
  for (int active : {0, 1}) {
    doc->m_nActiveMarker = active;
    doc->UpdateAllViews(nullptr);
    const double before = gxd->m_dCumLoss;
    g_bReopenTrace = 1;
    doc->UpdateAllViews(nullptr);
    g_bReopenTrace = 0;
    EXPECT_EQ(gxd->m_dCumLoss, before) << active;
  }
  doc->m_nActiveMarker = 0;
  const double perSample = doc->m_dRange / (kPoints - 1);
  EXPECT_DOUBLE_EQ(g_dMarkerADistPrev, 3000 * perSample);
  EXPECT_DOUBLE_EQ(g_dMarkerBDistPrev, 4000 * perSample);
}

TEST_F(InfoViews, ATrcTraceKeepsTheLastReadouts) {
  OpenTable();
  SetMarkers(500, 1750);
  g_dMarkerADist = 1.0;
  g_dMarkerBDist = 3.5;
  doc->UpdateAllViews(nullptr);
  const double dist = gxd->m_dDistAB, loss = gxd->m_d2ptLoss;
  doc->m_strTraceName = Path("x.trc");
  doc->m_nTraceFileKind = 1;
  SetMarkers(10, 20);
  g_dMarkerBDist = 9.0;
  doc->UpdateAllViews(nullptr);
  EXPECT_EQ(gxd->m_dDistAB, dist);
  EXPECT_EQ(gxd->m_d2ptLoss, loss);
}

TEST_F(InfoViews, TwoPointOrlAgainstHandWorkedValues) {
  OpenTable();
  EventRow rows[4] = {};
  rows[0].nType = kEventStart;
  rows[1].nType = kEventReflective;
  rows[1].fLocation = 2.0f;
  rows[1].fReflectance = -40.0f;
  rows[2].nType = kEventNonReflective;
  rows[2].fLocation = 3.0f;
  rows[2].fReflectance = -30.0f;
  rows[3].nType = kEventEnd;
  rows[3].fLocation = 6.0f;
  const double perSample = doc->m_dRange / (kPoints - 1);
  SetMarkers(static_cast<int>(1.0 / perSample), static_cast<int>(4.0 / perSample));
  const float dA = COtdrDoc::GetDistance_Position(doc->m_nMarkerA, 0, doc->m_sorRecord, doc->m_trcRecord, doc->m_dRange);
  const float dB = COtdrDoc::GetDistance_Position(doc->m_nMarkerB, 0, doc->m_sorRecord, doc->m_trcRecord, doc->m_dRange);
  const double L = dB - dA;
  const double b = -10.0 * std::log10(0.0005 * (1.0 - std::exp(-0.46 * 0.19 * L)));
  const double expected = 10.0 * std::log10(1.0 / ((0.7978 - 0.008599 * L) * 1e-4 + std::pow(10.0, -b / 10.0)));
  EXPECT_NEAR(COtdrGxdView::Compute2ptORL(doc.get(), kPoints, rows, 4, 1550.0f), expected, 2e-3);
  // Both markers beyond the end row: 0.
  SetMarkers(static_cast<int>(7.0 / perSample), static_cast<int>(8.0 / perSample));
  EXPECT_EQ(COtdrGxdView::Compute2ptORL(doc.get(), kPoints, rows, 4, 1550.0f), 0.0f);
  // No end row: the trace's own end bounds the markers, and the figure is
  // the one the end row at 6 km gave.
  rows[3].nType = kEventReflective;
  SetMarkers(static_cast<int>(1.0 / perSample), static_cast<int>(4.0 / perSample));
  EXPECT_NEAR(COtdrGxdView::Compute2ptORL(doc.get(), kPoints, rows, 4, 1550.0f), expected, 2e-3);
  doc->m_nEventCount = 0;  // the window's own text, for a trace without events
  EXPECT_NE(Values(*gxd)[6], "  0.000 dB");
}

}  // namespace
