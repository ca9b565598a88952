// Modify, Delete and Add Event through the event table window, and the
// editing operations on the key events.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "analysis/event_edit.h"
#include "analysis/measure.h"
#include "platform/dc.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "resources/command_ids.h"
#include "shell/info_fixture.h"
#include "shell/modify_event_dlg.h"

namespace {

using namespace infofix;
using D = CModifyEventDlg;

class EventEdit : public InfoViewsTest {
protected:
  void OpenTable() {
    path = WriteSor("t.sor", TableFile());
    Open(path);
    std::strcpy(doc->m_sorRecord.key.events[2].comment, "splice");
  }
  const KeyEvent& Key(int i) const { return doc->m_sorRecord.key.events[i]; }
  int KeyCount() const { return doc->m_sorRecord.key.eventCount; }
  void ExpectEdited() {
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(g_bEventsChangedGraph, 1);
    EXPECT_EQ(g_bEventsChangedFiberInfo, 1);
  }
  std::string path;
};

// The table's own font: the default GUI font at a cell height of 13
// pixels, on the list and its headings.
TEST_F(EventEdit, TheTableHasItsOwnFontOfCellHeight13) {
  plat::LogFont expected = plat::DefaultGuiFont();
  expected.height = 13;
  const QFont want = plat::QtFont(expected);
  EXPECT_EQ(table->table()->font(), want);
  EXPECT_LE(QFontMetrics(table->table()->font()).height(), 13);
  EXPECT_EQ(table->table()->horizontalHeader()->font(), want);
}

TEST_F(EventEdit, ModifyMovesTheEventPastItsNeighbourWithItsComment) {
  OpenTable();
  table->ClickItem(2);  // the non-reflective event at 3 km
  modal.Next().Type(D::kIdLocation, "6").Type(D::kIdLoss, "0.25").Ok();
  table->OnModifyEvent();
  ASSERT_EQ(modal.shown().size(), 1u);
  const auto& shown = modal.shown()[0];
  EXPECT_EQ(shown.caption, "Modify Event");
  EXPECT_EQ(shown.texts.at(D::kIdLocation), "3");
  EXPECT_EQ(shown.texts.at(D::kIdReflectance), "0");
  EXPECT_EQ(shown.texts.at(D::kIdLoss), "0.2");
  EXPECT_EQ(shown.texts.at(D::kIdUnit), "km");
  EXPECT_EQ(shown.texts.at(D::kIdAttnUnit), "db/km");
  ASSERT_EQ(KeyCount(), 6);
  // Now fourth in time order, the record moved whole.
  EXPECT_STREQ(Key(3).comment, "splice");
  EXPECT_EQ(Key(3).eventCode[0], '0');
  EXPECT_EQ(Key(3).eventCode[1], 'M');
  EXPECT_EQ(Key(3).eventLoss, 250);
  EXPECT_EQ(Key(2).propagationTime, TimeOf(5.0));
  const int t = static_cast<int>(Key(3).propagationTime);
  EXPECT_EQ(t, doc->DistanceToEventTime(6.0f));
  EXPECT_EQ(Key(3).markerLocations[0], t);
  EXPECT_EQ(Key(3).markerLocations[1], t);
  EXPECT_EQ(Key(3).markerLocations[2], 0);
  EXPECT_EQ(table->GetItemText(3, 10), "User modify");
  EXPECT_EQ(table->GetItemText(3, 2), "5.99999");  // back from the stored time
  ExpectEdited();
  // Saved and opened again, the file holds the edit.
  ASSERT_TRUE(doc->DoFileSave());
  auto rec = ReadSor(path);
  EXPECT_STREQ(rec->key.events[3].comment, "splice");
  EXPECT_EQ(rec->key.events[3].eventLoss, 250);
  EXPECT_EQ(static_cast<int>(rec->key.events[3].propagationTime), t);
}

TEST_F(EventEdit, ModifyingTheEndMovesTheEndToEndFields) {
  OpenTable();
  table->ClickItem(5);
  modal.Next().Type(D::kIdLocation, "8.5").Ok();
  table->OnModifyEvent();
  const int t = doc->DistanceToEventTime(8.5f);
  EXPECT_EQ(doc->m_sorRecord.key.endToEndMarkers[1], t);
  EXPECT_EQ(Key(5).eventCode[1], 'D');
  const double cum = COtdrDoc::CalcMarkerLoss(5, 0, doc->m_sorRecord, doc->m_trcRecord, doc->m_nPoints,
                                              doc->m_dLevel, doc->m_dRange);
  EXPECT_EQ(doc->m_sorRecord.key.endToEndLoss, plat::TruncToInt32(cum * 1000.0));
  EXPECT_NEAR(doc->m_lossSummary.fFiberLength, 8.5, 1e-4);
}

TEST_F(EventEdit, ARefusedModifyShowsTheDialogAgainWithThePreloadedValues) {
  OpenTable();
  table->ClickItem(2);
  boxes.AcceptOk();
  modal.Next().Type(D::kIdLocation, "5").Type(D::kIdLoss, "1").Ok();  // onto the event at 5 km
  modal.Next().Cancel();
  table->OnModifyEvent();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Already exist a Event over here!"});
  ASSERT_EQ(modal.shown().size(), 2u);
  EXPECT_EQ(modal.shown()[1].texts.at(D::kIdLocation), "3");
  EXPECT_EQ(modal.shown()[1].texts.at(D::kIdLoss), "0.2");
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(Key(2).propagationTime, TimeOf(3.0));
}

// OK with nothing changed is no edit: the key event, the end-to-end fields
// and the ORL stay as read, and the trace is not marked changed.
TEST_F(EventEdit, AnUntouchedModifyChangesNothing) {
  OpenTable();
  for (int row : {0, 2, 3, 5}) {
    SCOPED_TRACE(row);
    const SorKeyEvents before = doc->m_sorRecord.key;
    table->ClickItem(row);
    modal.Next().Ok();
    table->OnModifyEvent();
    EXPECT_EQ(std::memcmp(&doc->m_sorRecord.key, &before, sizeof before), 0);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(g_bEventsChangedFiberInfo, 0);
  }
  EXPECT_EQ(modal.shown()[2].texts.at(D::kIdReflectance), "-43");
}

// A changed value is stored alone: the event's other values keep every
// digit the file holds, and only a changed type rewrites the first letter.
TEST_F(EventEdit, AChangedValueChangesOnlyItself) {
  OpenTable();
  doc->m_sorRecord.key.events[3].reflectance = 43210;  // stored positive
  doc->m_sorRecord.key.events[3].attenuation = 207;
  doc->m_sorRecord.key.events[3].eventCode[0] = '2';
  table->ClickItem(3);
  modal.Next().Type(D::kIdLoss, "0.5").Ok();
  table->OnModifyEvent();
  EXPECT_EQ(Key(3).eventLoss, 500);
  EXPECT_EQ(Key(3).reflectance, 43210);
  EXPECT_EQ(Key(3).attenuation, 207);
  EXPECT_EQ(std::string(Key(3).eventCode, 6), "2M9999");
  ExpectEdited();
  // Turned non-reflective: the letter and the reflectance follow the type.
  table->ClickItem(3);
  modal.Next().Choose(D::kIdType, 1).Ok();
  table->OnModifyEvent();
  EXPECT_EQ(std::string(Key(3).eventCode, 6), "0M9999");
  EXPECT_EQ(Key(3).eventLoss, 500);
  EXPECT_EQ(Key(3).attenuation, 207);
}

// A start, one non-reflective event at km and an end 20 km further, on
// 0.04 km samples; the event's five marker locations all differ.
sorfix::Builder LongTrace(double km) {
  sorfix::FxdParams f;
  f.groupIndex = kGi;
  f.dataSpacing = {kDs * 20};
  f.actualWavelength = 15500;
  f.acquisitionRangeDistance = 2000000;
  f.distanceUnit = "mt";
  sorfix::KeyEvents k;
  const double at[3] = {0.0, km, km + 20.0};
  const char* codes[3] = {"1F9999", "0F9999", "1E9999"};
  for (int i = 0; i < 3; ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i);
    e.propagationTime = TimeOf(at[i]);
    e.attenuation = 200;
    e.loss = 150;
    e.code = codes[i];
    const int32_t t = static_cast<int32_t>(e.propagationTime);
    e.markers = {t - 900, t - 100, t + 100, t + 900, t + 1700};
    k.events.push_back(e);
  }
  k.endToEndMarkers = {0, static_cast<int32_t>(TimeOf(km + 20.0))};
  k.endToEndLoss = 2500;
  sorfix::DataPts d;
  sorfix::DataGroup g;
  for (int i = 0; i < kPoints; ++i) g.samples.push_back(static_cast<uint16_t>(10000 + 2 * i));
  d.groups.push_back(g);
  return sorfix::Builder().Gen().Sup().Fxd(f).Data(d).Key(k).Lnk().User();
}

// OK on a dialog whose location nobody touched keeps the event where it
// was, to the last unit of time, with its marker locations, whatever the
// size of the number or the unit; so does a change of its loss alone.
TEST_F(EventEdit, AnUnmovedEventKeepsItsTimeAndItsMarkers) {
  struct Case {
    const char* unit;
    double km;
    int row;             // 1 the event, 2 the end
    const char* loss;    // typed, or null
    const char* shown;   // the location the dialog shows
  };
  const Case cases[] = {
      {"km", 123.4567, 1, nullptr, "123.4567"},
      {"km", 123.4567, 2, nullptr, "143.4567"},
      {"kft", 40.0, 1, nullptr, "131.2336"},
      {"km", 3.00004, 1, "0.5", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.km) + " row " + std::to_string(c.row));
    SetLengthUnit(c.unit);
    Open(WriteSor("long.sor", LongTrace(c.km)));
    const KeyEvent before = Key(c.row);
    const auto endToEnd = doc->m_sorRecord.key.endToEndMarkers[1];
    const auto endLoss = doc->m_sorRecord.key.endToEndLoss;
    table->ClickItem(c.row);
    auto& step = modal.Next();
    if (c.loss) step.Type(D::kIdLoss, c.loss);
    step.Ok();
    table->OnModifyEvent();
    ASSERT_FALSE(modal.shown().empty());
    EXPECT_EQ(modal.shown().back().texts.at(D::kIdLocation), c.shown);
    EXPECT_EQ(Key(c.row).propagationTime, before.propagationTime);
    for (int m = 0; m < 5; ++m) EXPECT_EQ(Key(c.row).markerLocations[m], before.markerLocations[m]) << "ML" << m + 1;
    EXPECT_EQ(doc->m_sorRecord.key.endToEndMarkers[1], endToEnd);
    EXPECT_EQ(doc->m_sorRecord.key.endToEndLoss, endLoss);
    if (c.loss) {
      EXPECT_EQ(Key(c.row).eventLoss, 500);
    }
  }
  SetLengthUnit("km");
}

TEST_F(EventEdit, DeleteAsksAndRenumbersTheEventsThatMove) {
  OpenTable();
  table->ClickItem(2);
  boxes.Answer(plat::IDNO);
  table->OnDeleteEvent();
  EXPECT_EQ(KeyCount(), 6);
  EXPECT_FALSE(doc->IsModified());
  boxes.Answer(plat::IDYES);
  table->OnDeleteEvent();
  ASSERT_EQ(boxes.seen().size(), 2u);
  EXPECT_EQ(boxes.seen()[1].text, "Delete the Event ?");
  EXPECT_EQ(boxes.seen()[1].type, plat::MB_YESNO | plat::MB_ICONQUESTION);
  ASSERT_EQ(KeyCount(), 5);
  EXPECT_EQ(doc->m_nEventCount, 5);
  EXPECT_EQ(table->GetItemCount(), 5);
  EXPECT_EQ(Key(2).eventNumber, 2);  // was 3
  EXPECT_EQ(Key(4).eventNumber, 4);
  EXPECT_EQ(Key(2).propagationTime, TimeOf(5.0));
  EXPECT_EQ(Key(5).propagationTime, 0u);  // the freed record is zero
  ExpectEdited();
}

// The start and the end are not deleted, even when the command reaches the
// window: the link's length and loss come from them, and a file saved
// without its end would reopen with an empty Total Fiber Information.
TEST_F(EventEdit, TheStartAndTheEndStayAndTheSummaryReopensAsShown) {
  OpenTable();
  const std::vector<std::string> summary = Values(*gxl);
  ASSERT_NE(summary[1].find("9.0"), std::string::npos);
  for (int row : {0, 5}) {
    SCOPED_TRACE(row);
    table->ClickItem(row);
    table->OnDeleteEvent();  // no question: there is nothing to confirm
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_EQ(KeyCount(), 6);
    EXPECT_EQ(table->GetItemCount(), 6);
    EXPECT_EQ(table->GetItemText(row, 0), std::to_string(row + 1));
  }
  EXPECT_FALSE(doc->IsModified());
  table->ClickItem(2);
  boxes.Answer(plat::IDYES);
  table->OnDeleteEvent();
  ASSERT_EQ(KeyCount(), 5);
  ASSERT_TRUE(doc->DoFileSave());
  Open(path);
  EXPECT_EQ(Values(*gxl)[1], summary[1]);
  EXPECT_EQ(Values(*gxl)[2], summary[2]);
}

TEST_F(EventEdit, TheUpdateRulesOfModifyAndDelete) {
  OpenTable();
  plat::CmdUI ui(ID_EDIT_DELETE_EVENT);
  table->ClickItem(5);  // the end is protected
  table->OnUpdateDeleteEvent(ui);
  EXPECT_FALSE(ui.enabled());
  table->ClickItem(3);
  table->OnUpdateDeleteEvent(ui);
  EXPECT_TRUE(ui.enabled());
  table->OnUpdateModifyEvent(ui);
  EXPECT_TRUE(ui.enabled());
  table->ClickItem(0);  // the start: mark 0 is not above 0
  table->OnUpdateDeleteEvent(ui);
  EXPECT_FALSE(ui.enabled());
  EXPECT_TRUE(table->HasStartEvent());
  EXPECT_TRUE(table->HasEndEvent());

  // A name that ends in neither ".sor" nor ".trc": Modify would do
  // nothing, and the update handler and the context menu say so alike.
  doc->m_strTraceName = Path("t.dat");
  table->ClickItem(3);
  table->OnUpdateModifyEvent(ui);
  EXPECT_FALSE(ui.enabled());
  popupAnswers = {ID_CONTEXT_MODIFY_EVENT};
  table->RequestContextMenu({40, 50});
  ASSERT_FALSE(menus.empty());
  for (const plat::PopupMenuItem& i : menus.back().items) {
    if (i.id == ID_CONTEXT_MODIFY_EVENT) {
      EXPECT_FALSE(i.enabled);
    }
  }
  EXPECT_TRUE(modal.shown().empty());
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(EventEdit, AddTakesTheMarkerAndTheMeasuredValues) {
  OpenTable();
  g_dMarkerADist = 2.0;
  doc->m_nMarkerA = static_cast<int>(2.0 / doc->m_dRange * (kPoints - 1));
  g_fAddEventLoss = 0.1234f;
  g_fAddEventRefl = -70.0f;
  modal.Next().Choose(D::kIdType, 0).Ok();  // Refl.
  table->OnAddEvent();
  const auto& shown = modal.shown().at(0);
  EXPECT_EQ(shown.caption, "Add Event");
  EXPECT_EQ(shown.texts.at(D::kIdLoss), "0.123");
  EXPECT_EQ(shown.texts.at(D::kIdReflectance), "-64.9");
  EXPECT_EQ(shown.selections.at(D::kIdType), 1);  // NonRefl. when start and end exist
  // The default attenuation over the span 1..3 km: 0.002 dB per sample.
  EXPECT_NEAR(std::stod(shown.texts.at(D::kIdAttenuation)), 0.002 / (doc->m_dRange / (kPoints - 1)), 2e-3);
  ASSERT_EQ(KeyCount(), 7);
  EXPECT_EQ(std::string(Key(2).eventCode, 6), "1A9999");
  EXPECT_EQ(std::string(Key(2).lossTechnique, 2), "LS");
  EXPECT_EQ(Key(2).markerLocations[0], static_cast<int32_t>(Key(2).propagationTime));
  EXPECT_EQ(Key(2).eventLoss, 123);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Key(i).eventNumber, i);
  EXPECT_EQ(table->GetItemText(2, 10), "User add");
  ExpectEdited();
}

TEST_F(EventEdit, TheDefaultAttenuationIsPerDisplayUnit) {
  OpenTable();
  SetLengthUnit("kft");
  g_dMarkerADist = 2.0;
  doc->m_nMarkerA = static_cast<int>(2.0 / doc->m_dRange * (kPoints - 1));
  modal.Next().Cancel();
  table->OnAddEvent();
  const double perKm = DefaultAddAttenuation(*doc, g_dMarkerADist, doc->m_nMarkerA);
  EXPECT_NEAR(perKm, 1.0, 2e-3);
  EXPECT_NEAR(std::stod(modal.shown().at(0).texts.at(D::kIdAttenuation)), perKm / 3.280839895, 1e-4);
  EXPECT_EQ(modal.shown().at(0).texts.at(D::kIdAttnUnit), "db/kft");
  // Beyond the last event, or at 0: none.
  EXPECT_EQ(DefaultAddAttenuation(*doc, 9.5, 4700), 0.0);
  EXPECT_EQ(DefaultAddAttenuation(*doc, 0.0, 0), 0.0);
}

TEST_F(EventEdit, AnEndAddedWhereOneExistsIsRefusedUntilCancel) {
  OpenTable();
  // The table shows no end row, so End is offered; the key events hold one.
  doc->m_events[5].nType = kEventNonReflective;
  g_dMarkerADist = 4.0;
  doc->m_nMarkerA = static_cast<int>(4.0 / doc->m_dRange * (kPoints - 1));
  boxes.AcceptOk();
  modal.Next().Type(D::kIdLocation, "4.5").Ok();
  modal.Next().Cancel();
  table->OnAddEvent();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Already exists End !"});
  ASSERT_EQ(modal.shown().size(), 2u);
  EXPECT_EQ(modal.shown()[0].selections.at(D::kIdType), 0);
  EXPECT_EQ(modal.shown()[1].texts.at(D::kIdLocation), "4.5");  // as entered
  EXPECT_EQ(KeyCount(), 6);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(EventEdit, TheStartMustLieAtZero) {
  OpenTable();
  doc->m_sorRecord.key.events[0].propagationTime = 500;  // no event at time 0
  EventEditValues v;
  v.type = kEventStart;
  v.location = 0.5f;
  EXPECT_EQ(AddEventCheck(*doc, v, 0), EditRefusal::StartNotAtZero);
  EXPECT_EQ(EditRefusalText(EditRefusal::StartNotAtZero), "开始事件的位置必须为0");
  doc->m_sorRecord.key.events[0].propagationTime = 0;
  EXPECT_EQ(AddEventCheck(*doc, v, 0), EditRefusal::StartExists);
  EXPECT_EQ(EditRefusalText(EditRefusal::StartExists), "Already exists Start !");
  // The .trc checks run on the TrcEvents.
  doc->m_trcRecord.eventCount = 2;
  doc->m_trcRecord.pointCount = 1000;
  doc->m_trcRecord.acqRange = 10.0f;
  doc->m_trcRecord.events[0].type = 0;
  doc->m_trcRecord.events[1].type = 1;
  doc->m_trcRecord.events[1].location = 5.0f;
  v.type = kEventEnd;
  v.location = 7.0f;
  EXPECT_EQ(AddEventCheck(*doc, v, 1), EditRefusal::EndExists);
  v.type = kEventNonReflective;
  v.location = 5.01f;
  EXPECT_EQ(AddEventCheck(*doc, v, 1), EditRefusal::EventHere);
  v.location = 5.1f;
  EXPECT_EQ(AddEventCheck(*doc, v, 1), EditRefusal::None);
}

TEST_F(EventEdit, TheThousandthEventIsStoredAndNoneAfterIt) {
  Open(WriteSor("many.sor", sorfix::Builder().Gen().Sup().Fxd().Data().Key(sorfix::MakeEvents(999)).Lnk().User()));
  ASSERT_EQ(KeyCount(), 999);
  EventEditValues v;
  v.location = 0.0123f;
  EXPECT_EQ(AddKeyEvent(*doc, v), EditRefusal::None);
  ASSERT_EQ(KeyCount(), 1000);
  EXPECT_EQ(doc->m_nEventCount, 1000);
  EXPECT_EQ(Key(999).eventNumber, 999);
  EXPECT_FALSE(table->CanAddEvent());
  EXPECT_EQ(AddKeyEvent(*doc, v), EditRefusal::Full);
  EXPECT_EQ(KeyCount(), 1000);
  // The command does nothing at 1000 either.
  table->OnAddEvent();
  EXPECT_EQ(KeyCount(), 1000);
}

// A .trc trace of 1000 points over 10 km (0.015 km make 1.5 samples):
// start, a reflective event, an event of a further kind, the fibre end.
TrcFileParts TrcTable() {
  TrcFileParts p = SampleTrcParts(0, 1000);
  p.params.acqRange = 10.0f;
  for (int i = 0; i < 1000; ++i) p.points[i].distance = 0.01f * static_cast<float>(i);
  p.events = {
      {1, kTrcEventStart, 0.0f, 0.5f, -1.0f, 0.0f, 3, 4, 5, 6},
      {2, 2, 2.0f, 1.5f, -2.0f, 0.5f, 13, 14, 15, 16},
      {3, 7, 4.0f, 2.5f, -3.0f, 1.0f, 23, 24, 25, 26},
      {4, kTrcEventFiberEnd, 6.0f, 3.5f, -4.0f, 1.75f, 33, 34, 35, 36},
  };
  return p;
}

class TrcEventEdit : public EventEdit {
protected:
  void OpenTrc(const TrcFileParts& parts = TrcTable()) {
    path = WriteTrc("t.trc", parts);
    Open(path);
  }
  const TrcEvent& Trc(int i) const { return doc->m_trcRecord.events[i]; }
  std::vector<std::string> Column(int c) const {
    std::vector<std::string> out;
    for (int i = 0; i < table->GetItemCount(); ++i) out.push_back(table->GetItemText(i, c));
    return out;
  }
};

// The rows are the file's events: the type codes the table knows, the
// location and the cumulative loss as stored, the distances as for .sor.
TEST_F(TrcEventEdit, TheRowsAreTheTraceOwnEvents) {
  OpenTrc();
  ASSERT_EQ(doc->m_nEventCount, 4);
  EXPECT_EQ(doc->m_nEndEvent, 3);
  using V = std::vector<std::string>;
  EXPECT_EQ(Column(0), (V{"1", "2", "3", "4"}));
  EXPECT_EQ(Column(1), (V{"Start", "Refl.", "NonRefl.", "End"}));
  EXPECT_EQ(Column(2), (V{"0.00000", "2.00000", "4.00000", "6.00000"}));
  EXPECT_EQ(Column(3), (V{"-.---", "-.---", "-.---", "-.---"}));  // no reflectance stored
  EXPECT_EQ(Column(6), (V{"-.---", "0.500", "1.000", "1.750"}));
  EXPECT_EQ(Column(7), (V{"-.---", "2.00000", "2.00000", "2.00000"}));
  EXPECT_EQ(Column(8), (V{"6.00000", "4.00000", "2.00000", "-.---"}));
  EXPECT_EQ(Column(9), (V{"-.---", "0.500", "0.500", "0.750"}));
  // Without an end the distances run to the trace's end.
  TrcFileParts noEnd = TrcTable();
  noEnd.events.pop_back();
  OpenTrc(noEnd);
  EXPECT_EQ(doc->m_nEndEvent, kNoEndEvent);
  EXPECT_EQ(table->GetItemText(2, 8), "6.00000");
}

// Modify, Delete and Add are offered as for .sor; the start and the end
// cannot be deleted; the context menu runs the command it returns.
TEST_F(TrcEventEdit, TheEditingCommandsAreOffered) {
  OpenTrc();
  plat::CmdUI ui(ID_EDIT_MODIFY_EVENT);
  EXPECT_TRUE(table->CanAddEvent());
  struct Row {
    int row;
    bool deletable;
  };
  for (const Row r : {Row{0, false}, Row{1, true}, Row{2, true}, Row{3, false}}) {
    table->ClickItem(r.row);
    table->OnUpdateModifyEvent(ui);
    EXPECT_TRUE(ui.enabled()) << r.row;
    table->OnUpdateDeleteEvent(ui);
    EXPECT_EQ(ui.enabled(), r.deletable) << r.row;
  }
  table->ClickItem(2);
  popupAnswers = {ID_CONTEXT_MODIFY_EVENT};
  modal.Next().Cancel();
  table->RequestContextMenu({40, 50});
  ASSERT_FALSE(menus.empty());
  for (const plat::PopupMenuItem& i : menus.back().items) {
    if (i.id == ID_CONTEXT_MODIFY_EVENT || i.id == ID_EVENT_ADD || i.id == ID_CONTEXT_DELETE_EVENT) {
      EXPECT_TRUE(i.enabled) << i.id;
    }
  }
  ASSERT_EQ(modal.shown().size(), 1u);
  EXPECT_EQ(modal.shown()[0].caption, "Modify Event");
}

// The dialog shows what a .trc event stores and offers only that: type,
// location and cumulative loss.
TEST_F(TrcEventEdit, ModifyShowsTheEventAndOffersWhatItStores) {
  OpenTrc();
  table->ClickItem(2);
  modal.Next()
      .Do([](plat::Dialog& d) {
        EXPECT_TRUE(d.IsWindowEnabled(D::kIdLocation));
        EXPECT_TRUE(d.IsWindowEnabled(D::kIdCumLoss));
        EXPECT_FALSE(d.IsWindowEnabled(D::kIdLoss));
        EXPECT_FALSE(d.IsWindowEnabled(D::kIdReflectance));
        EXPECT_FALSE(d.IsWindowEnabled(D::kIdAttenuation));
      })
      .Ok();
  table->OnModifyEvent();
  ASSERT_EQ(modal.shown().size(), 1u);
  const auto& shown = modal.shown()[0];
  EXPECT_EQ(shown.texts.at(D::kIdLocation), "4");
  EXPECT_EQ(shown.texts.at(D::kIdCumLoss), "1");
  EXPECT_EQ(shown.selections.at(D::kIdType), 1);  // NonRefl.
  // OK on an untouched dialog keeps the event as it was, its kind included.
  EXPECT_EQ(std::memcmp(&Trc(2), &TrcTable().events[2], sizeof(TrcEvent)), 0);
  EXPECT_TRUE(doc->IsModified());
}

// Modify moves an event past its neighbour and renumbers; Delete removes
// one; Add inserts one in location order. Saved and opened again, the
// file is the original with exactly these events.
TEST_F(TrcEventEdit, EditsAreSavedIntoTheFileAndNothingElseChanges) {
  OpenTrc();
  table->ClickItem(1);
  modal.Next().Type(D::kIdLocation, "5").Choose(D::kIdType, 1).Type(D::kIdCumLoss, "1.25").Ok();
  table->OnModifyEvent();
  ASSERT_EQ(table->GetItemCount(), 4);
  EXPECT_EQ(table->GetItemText(2, 2), "5.00000");
  EXPECT_EQ(table->GetItemText(2, 1), "NonRefl.");

  table->ClickItem(1);  // the event of the further kind, now second
  boxes.Answer(plat::IDYES);
  table->OnDeleteEvent();
  ASSERT_EQ(table->GetItemCount(), 3);

  g_dMarkerADist = 3.0;
  doc->m_nMarkerA = 300;
  modal.Next().Type(D::kIdLocation, "3").Choose(D::kIdType, 0).Type(D::kIdCumLoss, "0.75").Ok();
  table->OnAddEvent();
  ASSERT_EQ(table->GetItemCount(), 4);
  EXPECT_EQ(table->GetItemText(1, 1), "Refl.");
  EXPECT_EQ(table->GetItemText(1, 6), "0.750");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_FLOAT_EQ(doc->m_lossSummary.fTotalLoss, 1.75f);

  ASSERT_TRUE(doc->DoFileSave());
  TrcFileParts want = TrcTable();
  const std::vector<TrcEvent> original = want.events;
  TrcEvent added{};
  added.type = 2, added.location = 3.0f, added.cumLoss = 0.75f;
  TrcEvent moved = original[1];
  moved.type = 3, moved.location = 5.0f, moved.cumLoss = 1.25f;
  want.events = {original[0], added, moved, original[3]};
  for (int i = 0; i < 4; ++i) want.events[i].number = i + 1;
  EXPECT_EQ(ReadBack(path), BuildTrcFile(want));
  Open(path);
  EXPECT_EQ(doc->m_trcRecord.eventCount, 4);
  EXPECT_EQ(table->GetItemText(2, 2), "5.00000");
}

// Moves and adds within 1.5 samples of another event are refused with the
// dialog shown again; Add at 1000 events stores nothing.
TEST_F(TrcEventEdit, EditsOntoAnotherEventAreRefused) {
  OpenTrc();
  table->ClickItem(1);
  boxes.AcceptOk();
  modal.Next().Type(D::kIdLocation, "4.01").Ok();
  modal.Next().Cancel();
  table->OnModifyEvent();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Already exist a Event over here!"});
  ASSERT_EQ(modal.shown().size(), 2u);
  EXPECT_EQ(modal.shown()[1].texts.at(D::kIdLocation), "2");
  EXPECT_EQ(Trc(1).location, 2.0f);
  EXPECT_FALSE(doc->IsModified());

  // The entered location is in the display unit, the events in km.
  EventEditValues v;
  v.location = static_cast<float>(4.0 * 3.280839895);
  SetLengthUnit("kft");
  EXPECT_EQ(AddEventCheck(*doc, v, 1), EditRefusal::EventHere);
  SetLengthUnit("km");
  EXPECT_EQ(AddEventCheck(*doc, v, 1), EditRefusal::None);

  TrcFileParts full = TrcTable();
  full.events = MakeTrcEvents(1000);
  OpenTrc(full);
  EXPECT_FALSE(table->CanAddEvent());
  v.location = 0.25f;
  EXPECT_EQ(AddTrcEvent(*doc, v), EditRefusal::Full);
  EXPECT_EQ(doc->m_trcRecord.eventCount, 1000);
  EXPECT_FALSE(doc->IsModified());
}

// Events as a file may hold them: any type, any float (NaN, infinities,
// negative, huge). The table shows them, a click and the editing run on
// every row, and an untouched Modify of events in location order changes
// none of their bytes.
TEST_F(TrcEventEdit, AnyStoredEventValuesAreShownAndEdited) {
  const float odd[] = {0.0f, -0.0f, 2.5f, -5.0f, 9.999f, 1e-7f, 3e38f, -3e38f,
                       std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()};
  std::mt19937 rng(20261213);
  auto any = [&] { return rng() % 3 == 0 ? FloatFromBits(static_cast<uint32_t>(rng())) : odd[rng() % std::size(odd)]; };
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    TrcFileParts parts = TrcTable();
    parts.events.resize(rng() % 7);
    for (TrcEvent& e : parts.events) {
      e.number = static_cast<int32_t>(rng() % 5) - 1;
      e.type = static_cast<int32_t>(rng() % 6) - 1;
      e.location = any();
      e.cumLoss = any();
    }
    OpenTrc(parts);
    const int n = static_cast<int>(parts.events.size());
    ASSERT_EQ(table->GetItemCount(), n);
    bool ordered = true;
    for (int i = 1; i < n; ++i) ordered = ordered && parts.events[i - 1].location <= parts.events[i].location;
    for (int i = 0; i < n; ++i) {
      table->ClickItem(i);
      const EventEditValues v = ModifyTrcPreload(*doc, i);
      ASSERT_TRUE(std::isfinite(v.location) && std::isfinite(v.cumLoss));
      ModifyTrcEvent(*doc, i, v, false);
      if (ordered) {
        EXPECT_EQ(std::memcmp(&Trc(i), &parts.events[i], sizeof(TrcEvent)), 0)
            << i << " type " << Trc(i).type << " number " << Trc(i).number << " cum " << Trc(i).cumLoss << "/"
            << parts.events[i].cumLoss << " at " << Trc(i).location << "/" << parts.events[i].location;
      }
    }
    EventEditValues v = ModifyTrcPreload(*doc, 0);
    v.location = 1.234f;
    if (n > 0) ModifyTrcEvent(*doc, 0, v, true);
    if (AddEventCheck(*doc, v, 1) == EditRefusal::None) AddTrcEvent(*doc, v);
    if (table->GetItemCount() > 1) {
      table->ClickItem(1);
      // The start and the end are kept without a question.
      if (table->DeletableRow(1)) boxes.Answer(plat::IDYES);
      table->OnDeleteEvent();
    }
  }
}

// Delete on the record itself: the events after it move down and the
// freed record is zero.
TEST_F(EventEdit, ATrcDeleteRemovesTheTrcEvent) {
  TrcRecord& trc = doc->m_trcRecord;
  trc.eventCount = 3;
  trc.events[0].type = kTrcEventStart;
  trc.events[1].type = kTrcEventFiberEnd + 1;
  trc.events[1].location = 2.0f;
  trc.events[2].type = kTrcEventFiberEnd;
  trc.events[2].location = 4.0f;
  EXPECT_TRUE(DeleteEvent(*doc, 1, 1));
  EXPECT_EQ(trc.eventCount, 2);
  EXPECT_EQ(trc.events[1].location, 4.0f);
  EXPECT_EQ(trc.events[2].location, 0.0f);
  EXPECT_FALSE(DeleteEvent(*doc, 5, 1));
  // The start and the end stay.
  EXPECT_FALSE(DeleteEvent(*doc, 0, 1));
  EXPECT_FALSE(DeleteEvent(*doc, 1, 1));
  EXPECT_EQ(trc.eventCount, 2);
}

}  // namespace
