// The Multi Trace cells: building them from the open traces (markers,
// marker values, the event at the markers) and with the event table
// (parts of 20 rows, each trace's own copy of its levels), their texts,
// and drawing a cell's small graph.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "document/value_format.h"
#include "real_metrics_dc.h"
#include "report_fixture.h"
#include "document/trace_list.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"
#include "support/trace_folder.h"
#include "uitext/ui_text_ids.h"

namespace {

using plat::DrawCall;
using report::TextCalls;

class PrintPanels : public report::ReportTest {
protected:
  // Opens a trace written to disk into the list, as the open path does.
  TraceRecord& AddTraceFile(const std::string& path) {
    auto rec = TraceRecord::Create(path);
    EXPECT_TRUE(doc->OpenTraceFile(path, 0, rec->m_sorRecord, rec->m_trcRecord));
    doc->PrepareTraceDisplay(0, rec->m_sorRecord, rec->m_trcRecord, *rec);
    rec->TakeSlot(0, doc->m_crTrace);
    TraceRecord& out = *rec;
    app->m_traceList.AddTail(std::move(rec));
    g_nOpenTraceCount = app->m_traceList.GetCount();
    return out;
  }

  sorfix::TempDir dir;
};

TEST_F(PrintPanels, EventTablePartRows) {
  EventRow rows[150] = {};
  for (int i = 0; i < 150; ++i) {
    rows[i].nType = i % 4;
    rows[i].nOrigin = i % 3;
    rows[i].fLocation = 0.5f * i;
    rows[i].fLoss = 0.25f;
    // Every fourth row has no cumulative loss, and so no loss since the
    // previous event either.
    rows[i].fCumLoss = i % 4 == 2 ? kNoValue : 1.5f;
    rows[i].fLossPrev = 0.125f;
  }
  view->m_nPanelEventCount = 150;
  view->m_strPrintFileLine = "File : x.sor";
  view->FillEventTableText(3, 120, 140, rows, 150);
  const TraceTextTable& t = view->m_traceTexts[3];
  EXPECT_EQ(t.bGraph, 0);
  EXPECT_EQ(t.nFirstRow, 120);
  EXPECT_EQ(t.nLastRow, 140);
  EXPECT_EQ(t.nRowCount, 20);
  EXPECT_EQ(t.nTotalEvents, 150);
  EXPECT_EQ(t.strName, "File : x.sor");
  EXPECT_EQ(t.strRows[0][0], "121");
  EXPECT_EQ(t.strRows[19][0], "140");
  // Row 120 is a start event, 121 an end, 122 reflective, 123 not. The
  // cells are the Event Table window's: no reflectance stored is no value,
  // distances to five decimals, no origin mark for a found event.
  const std::string start[11] = {"121", "Start", "60.00000", "-.---", "-.---", "0.000", "1.500", "0.00000", "0.00000",
                                 "0.125", ""};
  for (int c = 0; c < 11; ++c) EXPECT_EQ(t.strRows[0][c], start[c]) << c;
  EXPECT_EQ(t.strRows[1][1], "End");
  EXPECT_EQ(t.strRows[1][4], "-.---");
  EXPECT_EQ(t.strRows[1][10], "User add");
  EXPECT_EQ(t.strRows[2][1], "Refl.");
  EXPECT_EQ(t.strRows[2][4], "0.250");
  EXPECT_EQ(t.strRows[2][6], "-.---");  // no cumulative loss
  EXPECT_EQ(t.strRows[2][9], "-.---");
  EXPECT_EQ(t.strRows[2][10], "User modify");
  EXPECT_EQ(t.strRows[3][3], "-.---");  // non-reflective: no reflectance

  // Row 0 of the table, and a row whose loss since the previous event is
  // missing, show the placeholder (never the no-value mark as a number); a
  // part never reaches past its 20 rows or the table's end.
  rows[2].fLossPrev = kNoValue;
  view->FillEventTableText(4, 0, 60, rows, 150);
  EXPECT_EQ(view->m_traceTexts[4].strRows[0][9], "-.---");
  EXPECT_EQ(view->m_traceTexts[4].strRows[1][9], "0.125");
  EXPECT_EQ(view->m_traceTexts[4].strRows[2][9], "-.---");
  EXPECT_EQ(view->m_traceTexts[4].nLastRow, 20);
  view->FillEventTableText(5, 140, 160, rows, 145);
  EXPECT_EQ(view->m_traceTexts[5].nRowCount, 5);
  EXPECT_TRUE(view->m_traceTexts[5].strRows[5][0].empty());
  view->FillEventTableText(kTraceTextCells, 0, 1, rows, 150);  // no such cell: nothing happens
}

TEST_F(PrintPanels, EventTablePartDrawsHeadingColumnsUnitsRulesAndRows) {
  SetLengthUnit("kft");
  EventRow rows[3] = {};
  for (int i = 0; i < 3; ++i) {
    rows[i].nType = i == 0 ? kEventStart : kEventReflective;
    rows[i].fLocation = 2.0f * i;
    rows[i].fLoss = 0.5f;
    rows[i].fLossPrev = 0.25f;
  }
  view->m_nPanelEventCount = 3;
  view->m_strPrintFileLine = "File : x.sor";
  view->FillEventTableText(0, 0, 3, rows, 3);
  view->m_nPanelLeft = 40;
  view->m_nPanelTop = -83;
  const plat::Rect cell{0, 0, 339, 129};
  auto dc = RecordingPage();
  view->PrintTraceGraphPanel(dc.get(), cell, 0);
  const int pitch = dc->GetTextExtent("No.").cy + 3;

  const auto heading = TextCalls(*dc, "Event Table  File : x.sor");
  ASSERT_EQ(heading.size(), 1u);
  EXPECT_EQ(heading[0].pts[0], (plat::Point{40 + 339 / 2 - dc->GetTextExtent(heading[0].text).cx / 2, -86}));
  // The rule under the units stands 3 above the first row, never through it.
  const int namesY = -86 - pitch - 3, unitsY = namesY - pitch, ruleY = unitsY - pitch, rowsY = ruleY - 3;
  // Column 0 is 15 wide, every further one 32.
  const std::string names[11] = {"No.",      "Type",       "Location", "Refl.",      "Ins.Loss", "Attn.",
                                 "Cum.Loss", "Dist.Prev.", "Dist.End", "Loss Prev.", "Comment"};
  const std::string units[11] = {"(3)",  " ",     "[kft]", "[dB]", "[dB]", "[dB/kft]",
                                 "[dB]", "[kft]", "[kft]", "[dB]", " "};
  const std::vector<plat::DrawCall> texts = dc->CallsOf(DrawCall::Op::TextOut);
  auto at = [&](int x, int y) {
    for (const DrawCall& c : texts)
      if (c.pts[0] == plat::Point{x, y}) return c.text;
    return std::string("<none>");
  };
  for (int c = 0; c < 11; ++c) {
    const int x = 40 + (c == 0 ? 0 : 15 + 32 * (c - 1));
    EXPECT_EQ(at(x, namesY), names[c]) << c;
    EXPECT_EQ(at(x, unitsY), units[c]) << c;
    for (int r = 0; r < 3; ++r) EXPECT_EQ(at(x, rowsY - r * pitch), view->m_traceTexts[0].strRows[r][c]) << r << c;
  }
  EXPECT_EQ(at(40, rowsY - 2 * pitch), "3");
  // Rules: the cell's top, under the heading, and under the units.
  std::vector<int> rules;
  for (const DrawCall& c : dc->CallsOf(DrawCall::Op::LineTo)) {
    if (c.pts[0].x == 40 && c.pts[1] == plat::Point{40 + 339, c.pts[0].y}) rules.push_back(c.pts[0].y);
  }
  EXPECT_EQ(rules, (std::vector<int>{-83, -86 - pitch, ruleY}));
}

TEST_F(PrintPanels, InfoPanelOfAnotherTraceShowsPlaceholders) {
  // Names that differ only in case are two traces: "/t/Current.sor" is not
  // the current one.
  TraceRecord& other = AddTrace("/t/Current.sor", 0);
  AddTrace("/t/current.sor", 1);
  view->m_strPrintTraceName = "/t/current.sor";
  view->m_strFiberLines[3] = "Total ORL:kept";
  for (int active : {0, 1}) {
    view->m_nPrintActiveMarker = active;
    view->ComposeTraceInfoPanel(0,
                                {.kind = 0, .sor = &other.m_sorRecord, .time = &other.m_measureTime,
                                 .summary = &other.m_summary, .loss = &other.m_lossSummary},
                                other.m_strPath);
    const TraceTextTable& t = view->m_traceTexts[0];
    EXPECT_EQ(t.bGraph, 1);
    EXPECT_EQ(t.strInfo[0], "File : Current.sor");
    EXPECT_EQ(view->m_strPrintFileLine, "File : Current.sor");
    EXPECT_EQ(t.strValues[5], "Ins. Loss at # --.----");
    EXPECT_EQ(t.strValues[6], active ? "Cum.Loss to B: --.----" : "Cum.Loss to A: --.----");
    EXPECT_EQ(t.strValues[10], "Total Length: --.----");
    EXPECT_EQ(t.strValues[13], "LSA Attn.: --.----");
    EXPECT_EQ(t.strValues[14], "Total ORL:kept");
    EXPECT_EQ(t.strValues[2], "Wavelength :   1550 nm");
  }
  // The current trace (by its exact name) gets its values.
  TraceRecord* cur = app->m_traceList.GetTail();
  view->ComposeTraceInfoPanel(1,
                              {.kind = 0, .sor = &cur->m_sorRecord, .time = &cur->m_measureTime,
                               .summary = &cur->m_summary, .loss = &cur->m_lossSummary},
                              cur->m_strPath);
  EXPECT_EQ(view->m_traceTexts[1].strValues[14].rfind("Total ORL:", 0), 0u);
  EXPECT_NE(view->m_traceTexts[1].strValues[10], "Total Length: --.----");
}

TEST_F(PrintPanels, CellRangeIsTheSummaryRangeOfEitherKind) {
  SorRecord empty{};
  TraceSummary summary{};
  summary.fDistance = 20.0f;
  MeasureTime when{};
  LossSummary loss{};
  // The range prepared into the summary, never recomputed from the record.
  view->ComposeTraceInfoPanel(0, {.kind = 0, .sor = &empty, .time = &when, .summary = &summary, .loss = &loss},
                              "/t/link.sor");
  EXPECT_EQ(view->m_traceTexts[0].strValues[0], "Range :   20.0 km");
  TrcRecord trc{};
  view->ComposeTraceInfoPanel(
      0, {.kind = 1, .sor = &empty, .trc = &trc, .time = &when, .summary = &summary, .loss = &loss}, "/t/link.TRC");
  EXPECT_EQ(view->m_traceTexts[0].strValues[0], "Range :   20.0 km");
  EXPECT_EQ(view->m_traceTexts[0].strInfo[1], "Cable ID : ");
}

TEST_F(PrintPanels, OpenTraceCellsTakeMarkersAndValues) {
  view->m_nPrintActiveMarker = 1;
  TraceRecord& none = AddTrace("/t/none.sor", 0);
  TraceRecord& stored = AddTrace("/t/stored.sor", 1);
  TraceRecord& beyond = AddTrace("/t/beyond.sor", 2);
  none.m_sorRecord.user.markerA = -1;
  none.m_sorRecord.user.markerB = -1;
  none.m_nEventCount = 0;
  stored.m_sorRecord.user.markerA = 100;
  stored.m_sorRecord.user.markerB = 300;
  beyond.m_sorRecord.user.markerA = 100;
  beyond.m_sorRecord.user.markerB = 5000;
  beyond.m_nPoints = 900;  // fewer points than the record's 1000 samples
  beyond.m_dLevelOffset = 2.5;
  view->m_nPrintCellCount = 3;
  view->FillTracePanels();

  const TraceTextTable* t = view->m_traceTexts.get();
  EXPECT_EQ(t[0].nMarkerA, 200);  // a fifth and two fifths of the samples
  EXPECT_EQ(t[0].nMarkerB, 400);
  EXPECT_EQ(t[1].nMarkerA, 100);
  EXPECT_EQ(t[1].nMarkerB, 300);
  EXPECT_EQ(t[2].nMarkerA, 180);  // of the point count
  EXPECT_EQ(t[2].nMarkerB, 360);
  EXPECT_EQ(t[2].dLevelOffset, 2.5);
  EXPECT_EQ(t[2].pLevels, beyond.m_dLevel);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(t[k].bGraph, 1);
    EXPECT_EQ(t[k].nSorPoints, 1000);
    EXPECT_EQ(t[k].strValues[6].rfind("Cum.Loss to B: ", 0), 0u);
    EXPECT_EQ(t[k].strValues[7].rfind("A-B: ", 0), 0u);
    EXPECT_NE(t[k].strValues[7].find(" km"), std::string::npos);
  }
  // The launch event holds the markers of the last two; the first trace
  // lists no events, so its loss has the placeholder, and the launch is a
  // start, whose loss the Event Table shows as none.
  EXPECT_EQ(t[0].strValues[5], "Ins. Loss at #0:   -.--- dB");
  ASSERT_EQ(stored.m_events[0].nType, kEventStart);
  EXPECT_EQ(t[1].strValues[5], "Ins. Loss at #1:   -.--- dB");
  // 1000 samples over the range: markers 100 and 300 lie 200 samples apart.
  const double km = 200 * stored.m_dRange / 999;
  EXPECT_EQ(t[1].strValues[7], "A-B: " + plat::Format("%.5f", km) + " km");
  EXPECT_NEAR(t[0].dMinLevel, COtdrDisplayView::GetMinSampleLevel(&none.m_sorRecord, 1000), 0.0);
}

TEST_F(PrintPanels, CellLevelsFollowTheWindowAtAnyScaleFactor) {
  // At a scale factor of 2000 a sample stands for twice its 0.001 dB; the
  // cell's two-point loss and lowest level are the window's.
  for (const uint16_t factor : {uint16_t{0}, uint16_t{1000}, uint16_t{2000}}) {
    SCOPED_TRACE(factor);
    app->m_traceList.RemoveAll();
    tracegen::GeneratedTrace g = tracegen::Generate(gvdraw::LineRecipe(1000));
    auto rec = TraceRecord::Create("/t/scaled.sor");
    rec->m_sorRecord = *g.record;
    rec->m_sorRecord.data.groups[0].scaleFactor = factor;
    rec->m_sorRecord.user.markerA = 100;
    rec->m_sorRecord.user.markerB = 300;
    TraceRecord& r = ListPrepared(std::move(rec), 0);
    view->m_nPrintCellCount = 1;
    view->FillTracePanels();
    const TraceTextTable& t = view->m_traceTexts[0];
    EXPECT_EQ(t.strValues[8], "2pt. Loss: " + plat::Format("%.3f", r.m_dLevel[300] - r.m_dLevel[100]) + " dB");
    double lowest = 10000.0;
    for (int i = 1; i < r.m_nPoints; ++i) lowest = std::min(lowest, r.m_dLevel[i]);
    EXPECT_DOUBLE_EQ(t.dMinLevel, lowest);
  }
}

TEST_F(PrintPanels, MarkerValuesGuardTheirDivisions) {
  SorRecord sor{};
  sor.data.groups[0].pointCount = 1;
  sor.data.groups[0].scaleFactor = 0;  // reads as 1000
  sor.data.groups[0].samples[0] = 5000;
  LossSummary loss{};
  const double levels[1] = {5.0};
  view->PrintMarkerValues(
      0, {.sor = &sor, .loss = &loss, .markerA = 0, .markerB = 0, .pointCount = 1, .levels = levels, .range = 10.0});
  const TraceTextTable& t = view->m_traceTexts[0];
  EXPECT_EQ(t.strValues[7], "A-B: 0.00000 km");
  EXPECT_EQ(t.strValues[8], "2pt. Loss: 0.000 dB");
  EXPECT_EQ(t.strValues[9], "2pt. Attenuation: 0.000 dB/km");
  EXPECT_EQ(t.strValues[13], "LSA-Attenuation: 0.000 dB/km");
  EXPECT_EQ(t.strValues[6], "Cum.Loss to A:   --.--- dB");
  EXPECT_EQ(t.strValues[10], "Total Length:---.---");
  EXPECT_EQ(t.strValues[11], "Total Loss:---.---");
  EXPECT_EQ(t.strValues[12], "Total Attn.:-.--- dB/km");

  // Two samples 4 dB apart over 10 km, in miles.
  SetLengthUnit("mi");
  sor.data.groups[0].pointCount = 2;
  sor.data.groups[0].scaleFactor = 1000;
  sor.data.groups[0].samples[1] = 9000;
  loss = {10.0f, 4.0f, 30.0f, 0.4f};
  view->PrintMarkerValues(
      0, {.sor = &sor, .loss = &loss, .markerA = 0, .markerB = 1, .pointCount = 2, .levels = levels, .range = 10.0});
  EXPECT_EQ(t.strValues[8], "2pt. Loss: 4.000 dB");
  EXPECT_EQ(t.strValues[9], "2pt. Attenuation: " + plat::Format("%.3f", 0.4 / 0.62137119) + " dB/mi");
  EXPECT_EQ(t.strValues[10], "Total Length:" + plat::Format("%.5f", 10.0 * 0.62137119) + " mi");
  EXPECT_EQ(t.strValues[14], "Total ORL:30.000 dB");
}

TEST_F(PrintPanels, MarkerValuesAreTheTracesNumbersInTheUsersUnit) {
  // Five samples 1 dB apart over 10 km; markers at samples 1 and 3 (5 km).
  SorRecord sor{};
  sor.data.groups[0].pointCount = 5;
  sor.data.groups[0].scaleFactor = 1000;
  double levels[5];
  for (int i = 0; i < 5; ++i) {
    sor.data.groups[0].samples[i] = 5000u + 1000u * static_cast<unsigned>(i);
    levels[i] = 5.0 + i;
  }
  const LossSummary loss{10.0f, 4.0f, 30.0f, 0.4f};
  const struct {
    const char* unit;
    double factor;
  } units[] = {{"km", 1.0}, {"mi", 0.62137119}, {"kft", 3.280839895}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.unit);
    SetLengthUnit(u.unit);
    view->PrintMarkerValues(
      0, {.sor = &sor, .loss = &loss, .markerA = 1, .markerB = 3, .pointCount = 5, .levels = levels, .range = 10.0});
    const std::string* v = view->m_traceTexts[0].strValues;
    const std::string perUnit = " dB/" + std::string(u.unit);
    EXPECT_EQ(v[7], "A-B: " + plat::Format("%.5f", 5.0 * u.factor) + " " + u.unit);
    EXPECT_EQ(v[8], "2pt. Loss: 2.000 dB");
    EXPECT_EQ(v[9], "2pt. Attenuation: " + plat::Format("%.3f", 0.4 / u.factor) + perUnit);
    EXPECT_EQ(v[13], "LSA-Attenuation: " + plat::Format("%.3f", 0.4 / u.factor) + perUnit);
    EXPECT_EQ(v[10], "Total Length:" + plat::Format("%.5f", 10.0 * u.factor) + " " + u.unit);
    EXPECT_EQ(v[11], "Total Loss:4.000 dB");
    EXPECT_EQ(v[12], "Total Attn.:" + plat::Format("%.3f", 0.4 / u.factor) + perUnit);
    EXPECT_EQ(v[14], "Total ORL:30.000 dB");
  }
  // Marker B on the last sample: no fit reaches it, so no LSA number.
  SetLengthUnit("km");
  view->PrintMarkerValues(
      0, {.sor = &sor, .loss = &loss, .markerA = 1, .markerB = 4, .pointCount = 5, .levels = levels, .range = 10.0});
  EXPECT_EQ(view->m_traceTexts[0].strValues[13], "LSA-Attenuation: -.--- dB/km");
}

TEST_F(PrintPanels, EventTableCellsSplitEachTraceInto20Rows) {
  tracegen::WriteTraceWithEvents(dir.path() + "/a.sor", 45);
  tracegen::WriteTraceWithEvents(dir.path() + "/b.sor", 2);
  TraceRecord& a = AddTraceFile(dir.path() + "/a.sor");
  AddTraceFile(dir.path() + "/b.sor");
  g_strBatchLoadedFile = "/x/left.sor";
  ASSERT_EQ(view->FillEventTablePanels(0), 6);
  EXPECT_EQ(view->m_nPrintCellCount, 6);
  EXPECT_TRUE(g_strBatchLoadedFile.empty());
  EXPECT_EQ(view->m_reportValues, (std::vector<int>{3, 1}));
  const TraceTextTable* t = view->m_traceTexts.get();
  EXPECT_EQ(t[0].bGraph, 1);
  EXPECT_EQ(t[0].nEvents, 45);
  const int parts[3][2] = {{0, 20}, {20, 40}, {40, 45}};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(t[1 + p].bGraph, 0);
    EXPECT_EQ(t[1 + p].nFirstRow, parts[p][0]);
    EXPECT_EQ(t[1 + p].nLastRow, parts[p][1]);
    EXPECT_EQ(t[1 + p].nTotalEvents, 45);
    EXPECT_EQ(t[1 + p].strName, "File : a.sor");
  }
  EXPECT_EQ(t[5].nFirstRow, 0);
  EXPECT_EQ(t[5].nLastRow, 2);

  // Each graph cell keeps its own trace after the batch records moved on.
  ASSERT_NE(t[0].pLevels, g_batchValues.m_dLevel);
  for (int i = 0; i < a.m_nPoints; i += 997) EXPECT_EQ(t[0].pLevels[i], a.m_dLevel[i]) << i;
  EXPECT_EQ(t[0].pEvents[44].fLocation, a.m_events[44].fLocation);

  // A trace whose file no longer reads is printed from memory, after the
  // reader's one message: both traces keep their cells.
  std::remove((dir.path() + "/a.sor").c_str());
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  EXPECT_EQ(view->FillEventTablePanels(0), 6);
  EXPECT_EQ(view->m_reportValues, (std::vector<int>{3, 1}));
  EXPECT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(t[0].nEvents, 45);
  EXPECT_EQ(t[0].strInfo[0], "File : a.sor");
  EXPECT_EQ(t[3].nLastRow, 45);
  for (int i = 0; i < a.m_nPoints; i += 997) EXPECT_EQ(t[0].pLevels[i], a.m_dLevel[i]) << i;
  EXPECT_EQ(t[3].strRows[4][2], FormatKmValue(a.m_events[44].fLocation));
}

TEST_F(PrintPanels, BatchEventTableCellsPerFileInEachFilesUnit) {
  tracegen::WriteTraceWithEvents(dir.path() + "/feet.sor", 25, "ft");
  tracegen::WriteInvalidTrace(dir.path() + "/broken.sor");
  tracegen::WriteTraceWithEvents(dir.path() + "/metres.sor", 3, "mt");
  // The feet file's own rows, read apart from the job.
  auto feet = TraceRecord::Create(dir.path() + "/feet.sor");
  ASSERT_TRUE(doc->OpenTraceFile(dir.path() + "/feet.sor", 0, feet->m_sorRecord, feet->m_trcRecord));
  doc->PrepareTraceDisplay(0, feet->m_sorRecord, feet->m_trcRecord, *feet);

  g_bBatchMode = 1;
  g_strBatchFolder = dir.path() + "/";
  const char* names[3] = {"feet.sor", "broken.sor", "metres.sor"};
  for (int i = 0; i < 3; ++i) std::snprintf(g_batchFileNames[i], kBatchFileNameSize, "%s", names[i]);
  g_nBatchFileCount = 3;
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  // feet: a graph cell and parts of 20 and 5 rows; broken: nothing;
  // metres: a graph cell and one part.
  ASSERT_EQ(view->FillEventTablePanels(1), 5);
  EXPECT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(view->m_reportValues.empty());
  const TraceTextTable* t = view->m_traceTexts.get();
  const int graph[5] = {1, 0, 0, 1, 0};
  const char* name[5] = {"feet.sor", "File : feet.sor", "File : feet.sor", "metres.sor", "File : metres.sor"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(t[k].bGraph, graph[k]) << k;
    EXPECT_EQ(t[k].strName, name[k]) << k;
  }
  EXPECT_EQ(t[2].nFirstRow, 20);
  EXPECT_EQ(t[2].nLastRow, 25);
  // Each file's rows in its own unit; the unit of the last file read stays.
  EXPECT_EQ(t[2].strRows[4][2], FormatKmValue(feet->m_events[24].fLocation * 3.280839895));
  EXPECT_EQ(g_strUnitName, "km");

  // At print the graph cells are read again: each shows its own file.
  doc->m_printOptions.nLayout = 1;
  doc->m_printOptions.nTracesPerPage = 3;
  auto dc = RecordingPage();
  view->OnPrint(*dc, &info);
  EXPECT_EQ(TextCalls(*dc, "File : feet.sor").size(), 1u);
  EXPECT_EQ(TextCalls(*dc, "Event Table  File : feet.sor").size(), 2u);
  EXPECT_EQ(TextCalls(*dc, "File : metres.sor").size(), 1u);
  EXPECT_EQ(view->m_traceTexts[0].nEvents, 25);
  g_nBatchFileCount = 0;
  std::memset(g_batchFileNames, 0, sizeof g_batchFileNames);
}

TEST_F(PrintPanels, LoadBatchTraceReportsTheRead) {
  tracegen::WriteTraceWithEvents(dir.path() + "/ok.sor", 7);
  g_strBatchLoadedFile = "/x/y.sor";
  EXPECT_EQ(view->LoadBatchTrace(dir.path() + "/ok.sor"), 1);
  EXPECT_TRUE(g_strBatchLoadedFile.empty());
  EXPECT_EQ(g_batchValues.m_nEventCount, 7);
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  EXPECT_EQ(view->LoadBatchTrace(dir.path() + "/missing.sor"), 0);
  EXPECT_EQ(g_batchValues.m_nEventCount, 0);
  EXPECT_EQ(g_batchValues.m_nPoints, 0);
}

TEST_F(PrintPanels, BatchCellsAreReadWhenPrinted) {
  tracegen::WriteTraceWithEvents(dir.path() + "/Upper.SOR", 4, "ft");
  g_bBatchMode = 1;
  g_strBatchFolder = dir.path() + "/";
  std::snprintf(g_batchFileNames[0], kBatchFileNameSize, "Upper.SOR");
  std::snprintf(g_batchFileNames[1], kBatchFileNameSize, "missing.sor");
  g_nBatchFileCount = 2;
  view->m_nPrintCellCount = 2;
  view->FillTracePanels();
  EXPECT_EQ(view->m_traceTexts[0].strName, "Upper.SOR");
  EXPECT_EQ(view->m_traceTexts[1].bGraph, 1);

  doc->m_printOptions.nLayout = 1;
  doc->m_printOptions.nTracesPerPage = 0;
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  auto dc = RecordingPage();
  view->OnPrint(*dc, &info);
  EXPECT_EQ(g_strUnitName, "kft");
  EXPECT_EQ(view->m_traceTexts[0].nEvents, 4);
  EXPECT_GT(view->m_traceTexts[0].nMarkerA, 0);
  EXPECT_EQ(TextCalls(*dc, "File : Upper.SOR").size(), 1u);
  EXPECT_EQ(TextCalls(*dc, "File : missing.sor").size(), 1u);
  EXPECT_EQ(boxes.seen().size(), 1u);  // the missing file, once
  auto again = RecordingPage();
  view->OnPrint(*again, &info);
  EXPECT_EQ(boxes.seen().size(), 1u);
  g_nBatchFileCount = 0;
  std::memset(g_batchFileNames, 0, sizeof g_batchFileNames);
}

// ---- The cell's small graph ----

class CellGraph : public report::ReportTest {
protected:
  CellGraph() {
    levels.assign(kMaxLevels, 0.0);
    view->m_nPanelLeft = 40;
    view->m_bShowGrid = 0;
    view->m_bShowEventBar = 0;
    view->m_bPrintShowMarker = 0;
  }
  std::vector<plat::Point> Curve(const plat::RecordingDc& dc) {
    auto lines = dc.CallsOf(DrawCall::Op::Polyline);
    return lines.empty() ? std::vector<plat::Point>{} : lines.back().pts;
  }
  static constexpr plat::Rect kCell{0, 0, 600, 300};
  std::vector<double> levels;
};

TEST_F(CellGraph, CurveHangsFromTheHighestLevel) {
  // Levels from M - 60 to M lie inside the graph; deeper ones above it.
  const int n = 4;
  levels[0] = 0.0;   // M - 60: the top line
  levels[1] = 30.0;  // halfway
  levels[2] = 60.0;  // M: the bottom line
  levels[3] = -10.0;  // above the top
  auto dc = RecordingPage();
  int y = -100;
  view->PrintGraphScale(dc.get(), kCell, &y, 10.0, levels.data(), n);
  const int top = -100 - 3 - (dc->GetTextExtent("x").cy + 3);
  const int bottom = top - 300;
  EXPECT_EQ(y, bottom - 3);
  const auto pts = Curve(*dc);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[0], (plat::Point{40, top}));
  EXPECT_EQ(pts[1], (plat::Point{40 + 150, bottom + 150}));
  EXPECT_EQ(pts[2], (plat::Point{40 + 300, bottom}));
  EXPECT_EQ(pts[3].y, top + 50);
  EXPECT_EQ(pts[0].x, 40);
  const DrawCall call = dc->CallsOf(DrawCall::Op::Polyline).back();
  EXPECT_EQ(call.pen.color, plat::RGB(0, 155, 78));
  EXPECT_TRUE(TextCalls(*dc, "Trace  1.000 km/Div  6.000 dB/Div").size() == 1);
}

TEST_F(CellGraph, DottedCurveSkipsPointZeroAndGridFollowsTheView) {
  view->m_bDottedTrace = 1;
  view->m_bShowGrid = 1;
  levels[0] = levels[1] = levels[2] = 10.0;
  auto dc = RecordingPage();
  int y = 0;
  view->PrintGraphScale(dc.get(), kCell, &y, 10.0, levels.data(), 3);
  const auto pixels = dc->CallsOf(DrawCall::Op::SetPixel);
  ASSERT_EQ(pixels.size(), 2u);
  EXPECT_EQ(pixels[0].pts[0].x, 40 + 200);
  int dotted = 0;
  for (const DrawCall& c : dc->CallsOf(DrawCall::Op::LineTo)) dotted += c.pen.style == plat::PS_DOT;
  EXPECT_EQ(dotted, 22);
}

TEST_F(CellGraph, OnePointDividesNothing) {
  levels[0] = 5.0;
  auto dc = RecordingPage();
  int y = 0;
  view->PrintGraphScale(dc.get(), kCell, &y, 10.0, levels.data(), 1);
  view->m_bPrintShowMarker = 1;
  view->m_bShowEventBar = 1;
  EventRow row{};
  row.fLocation = 1.0f;
  view->PrintGraphMarkers(dc.get(), kCell, 0, {.events = &row, .eventCount = 1, .pointCount = 1, .range = 10.0});
  EXPECT_EQ(TextCalls(*dc, "A 0.00000 km").size(), 1u);
  EXPECT_EQ(COtdrDisplayView::GetMinSampleLevel(nullptr, 5), 10000.0);
  SorRecord sor{};
  sor.data.groups[0].scaleFactor = 0;
  sor.data.groups[0].samples[0] = 1;  // sample 0 is not considered
  sor.data.groups[0].samples[1] = 7000;
  sor.data.groups[0].samples[2] = 3000;
  EXPECT_EQ(COtdrDisplayView::GetMinSampleLevel(&sor, 1), 10000.0);
  EXPECT_EQ(COtdrDisplayView::GetMinSampleLevel(&sor, 3), 3.0);
}

TEST_F(CellGraph, MarkerLabelsArrowsAndCrowding) {
  view->m_bPrintShowMarker = 1;
  const int n = 1000;  // 0.6 units a sample
  auto labelsOf = [&](int a, int b, int active) {
    view->m_nPrintActiveMarker = active;
    auto dc = RecordingPage();
    view->PrintGraphMarkers(dc.get(), kCell, 0, {.markerA = a, .markerB = b, .pointCount = n, .range = 10.0});
    return dc;
  };
  const int bottom = -300;
  {
    // 50 samples apart (30 units): the inactive label drops by 15.
    auto dc = labelsOf(100, 150, 1);
    auto a = TextCalls(*dc, "A " + plat::Format("%7.5f", 100 * 10.0 / 999) + " km");
    auto b = TextCalls(*dc, "B " + plat::Format("%7.5f", 150 * 10.0 / 999) + " km");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].pts[0], (plat::Point{40 + 60, bottom + 5 + 300 - 8 - 15}));
    EXPECT_EQ(b[0].pts[0].y, bottom + 5 + 300 - 8);
    EXPECT_EQ(b[0].textColor, plat::RGB(255, 255, 255));
    EXPECT_EQ(b[0].bkColor, plat::RGB(0, 64, 128));
    EXPECT_EQ(a[0].textColor, plat::RGB(0, 0, 0));
    const auto lines = dc->CallsOf(DrawCall::Op::LineTo);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].pen.width, 1);
    EXPECT_EQ(lines[0].pts[0], (plat::Point{100, bottom}));
    EXPECT_EQ(lines[0].pts[1], (plat::Point{100, bottom - 12 + 300 - 8 - 15}));
  }
  {
    // Far apart: neither drops; B in the right half ends at its line.
    auto dc = labelsOf(100, 900, 0);
    auto b = TextCalls(*dc, "B " + plat::Format("%7.5f", 900 * 10.0 / 999) + " km");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].pts[0].y, bottom + 5 + 300 - 8);
    EXPECT_EQ(b[0].pts[0].x + dc->GetTextExtent(b[0].text).cx, 40 + 540);
  }
  {
    // Beyond both edges: arrows, and no lines.
    auto dc = labelsOf(-5, 1010, 0);
    EXPECT_EQ(TextCalls(*dc, "A<-").size(), 1u);
    auto right = TextCalls(*dc, "->B");
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0].pts[0].x, static_cast<int>(40 + 600 - 6.5 * 3));
    EXPECT_TRUE(dc->CallsOf(DrawCall::Op::LineTo).empty());
    // B exactly on the left edge is an arrow, A on the right edge too.
    auto edges = labelsOf(1000, 0, 0);
    EXPECT_EQ(TextCalls(*edges, "->A").size(), 1u);
    EXPECT_EQ(TextCalls(*edges, "B<-").size(), 1u);
  }
}

TEST_F(CellGraph, EventMarksAndTheOverLimitMark) {
  view->m_bShowEventBar = 1;
  const int n = 1001;  // 0.01 km a sample over 10 km
  EventRow rows[4] = {};
  const int types[4] = {kEventStart, kEventReflective, kEventEnd, kEventNonReflective};
  const float km[4] = {0.0f, 5.0f, 9.0f, 12.0f};  // the last beyond the range: j = n
  for (int i = 0; i < 4; ++i) {
    rows[i].nType = types[i];
    rows[i].fLocation = km[i];
  }
  rows[1].fLoss = 6.0f;
  auto marks = [&](int module, float endLoss) {
    rows[2].fLoss = endLoss;
    g_bOverLimitDrawn = 0;
    auto dc = RecordingPage();
    view->PrintGraphMarkers(dc.get(), kCell, 0, {.events = rows, .eventCount = 4, .pointCount = n, .range = 10.0}, module,
                            2);
    EXPECT_EQ(view->m_bThinFlagPen, 0);
    return dc->CallsOf(DrawCall::Op::StretchBlt);
  };
  const double xs = 600.0 / n;
  auto blits = marks(3110, 2.0f);
  ASSERT_EQ(blits.size(), 4u);
  EXPECT_EQ(g_bOverLimitDrawn, 1);
  EXPECT_EQ(blits[0].pts[0], (plat::Point{static_cast<int>(40 + 1 * xs - 6), -300 + 16}));
  EXPECT_EQ(blits[1].pts[1], (plat::Point{18, -20}));  // the over-limit mark
  EXPECT_EQ(blits[1].pts[0].x, static_cast<int>(40 + 501 * xs - 6));
  EXPECT_EQ(blits[2].pts[1], (plat::Point{12, -16}));
  EXPECT_EQ(blits[3].pts[0].x, static_cast<int>(40 + n * xs - 6));  // j = n, still inside
  EXPECT_EQ(blits[3].pts[1], (plat::Point{10, -13}));
  // An end loss above the event's, or another module: the plain mark.
  EXPECT_EQ(marks(3110, 7.0f)[1].pts[1], (plat::Point{10, -13}));
  EXPECT_EQ(g_bOverLimitDrawn, 0);
  EXPECT_EQ(marks(1234, 2.0f)[1].pts[1], (plat::Point{10, -13}));

  // No end event: the comparison is with the table's row at the no-end
  // index, an empty row, as the trace window compares.
  std::vector<EventRow> table(kMaxEventRows);
  std::copy(rows, rows + 4, table.begin());
  table[2].nType = kEventNonReflective;
  for (const float noEndLoss : {0.0f, 7.0f}) {
    table[kNoEndEvent].fLoss = noEndLoss;
    g_bOverLimitDrawn = 0;
    auto dc = RecordingPage();
    view->PrintGraphMarkers(dc.get(), kCell, 0,
                            {.events = table.data(), .eventCount = 4, .pointCount = n, .range = 10.0}, 3110,
                            kNoEndEvent);
    const auto noEnd = dc->CallsOf(DrawCall::Op::StretchBlt);
    ASSERT_EQ(noEnd.size(), 4u);
    EXPECT_EQ(noEnd[1].pts[1], noEndLoss == 0.0f ? (plat::Point{18, -20}) : (plat::Point{10, -13})) << noEndLoss;
    EXPECT_EQ(g_bOverLimitDrawn, noEndLoss == 0.0f ? 1 : 0);
  }
}

TEST_F(CellGraph, EventSampleBisectionAgreesWithTheScan) {
  std::mt19937 rng(7);
  auto scan = [](double km, double range, int n) {
    for (int j = 0; j < n; ++j) {
      if (j * range / (n - 1) > km) return j;
    }
    return n;
  };
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = 2 + static_cast<int>(rng() % 64000);
    const double range = trial % 50 == 0 ? 0.0 : std::uniform_real_distribution<double>(0.001, 120.0)(rng);
    double km = std::uniform_real_distribution<double>(-1.0, range * 1.1)(rng);
    // Exactly on a sample's distance too.
    if (trial % 3 == 0) km = static_cast<float>((rng() % n) * range / (n - 1));
    ASSERT_EQ(COtdrDisplayView::FirstSampleBeyond(km, range, n), scan(km, range, n))
        << n << " " << range << " " << km;
  }
  EXPECT_EQ(COtdrDisplayView::FirstSampleBeyond(5.0, 10.0, 1), 1);
  EXPECT_EQ(COtdrDisplayView::FirstSampleBeyond(5.0, 10.0, 0), 0);
}

TEST_F(CellGraph, OpenTraceCellDrawsWithoutItsOffsetFromItsOwnSamples) {
  // A long trace first leaves high levels in the scratch; the next cell's
  // highest level must be its own.
  TraceTextTable* t = view->m_traceTexts.get();
  std::vector<double> longTrace(kMaxLevels, 80.0), shortTrace(kMaxLevels, 0.0);
  for (int i = 0; i < 100; ++i) shortTrace[i] = 10.0 + i * 0.1 + 3.0;
  t[0].bGraph = t[1].bGraph = 1;
  t[0].pLevels = longTrace.data();
  t[0].nPoints = kMaxLevels;
  t[1].pLevels = shortTrace.data();
  t[1].nPoints = 100;
  t[1].dLevelOffset = 3.0;
  auto dc = RecordingPage();
  view->m_nPanelTop = -83;
  view->PrintTraceGraphPanel(dc.get(), kCell, 0);
  view->PrintTraceGraphPanel(dc.get(), kCell, 1);
  EXPECT_EQ(view->m_dPanelLevels[0], 10.0);
  EXPECT_EQ(view->m_dPanelLevels[100], 0.0);
  const auto pts = Curve(*dc);
  ASSERT_EQ(pts.size(), 100u);
  // The deepest sample (the highest level) lies on the bottom line; the
  // first one 9.9 dB above it.
  const int bottom = pts[99].y;
  EXPECT_EQ(pts[0].y, bottom + static_cast<int>(300 * 9.9 / 60.0));
  // The three columns of values start a text height and 6 below the graph.
  t[1].strValues[0] = "v0";
  t[1].strValues[5] = "v5";
  t[1].strValues[14] = "v14";
  auto values = RecordingPage();
  view->PrintTraceGraphPanel(values.get(), kCell, 1);
  const auto v0 = TextCalls(*values, "v0"), v5 = TextCalls(*values, "v5"), v14 = TextCalls(*values, "v14");
  ASSERT_EQ(v0.size(), 1u);
  EXPECT_EQ(v0[0].pts[0].x, 40);
  EXPECT_EQ(v5[0].pts[0], (plat::Point{40 + 200, v0[0].pts[0].y}));
  EXPECT_EQ(v14[0].pts[0].x, 40 + 400);
  EXPECT_EQ(v0[0].pts[0].y, bottom - 3 - (values->GetTextExtent("Trace").cy + 6));
}

}  // namespace

namespace {

TEST_F(PrintPanels, MultiTracePageDrawsEachTraceInItsCell) {
  const tracegen::TraceRecipe link = tracegen::SampleLinkPlan();
  AddTrace("/t/one.sor", 0, link);
  AddTrace("/t/two.sor", 1, link);
  doc->m_printOptions.nLayout = 1;
  doc->m_printOptions.nTracesPerPage = 0;  // 2 a page
  view->m_strPrintTraceName = doc->m_strTraceName;
  view->m_nPrintCellCount = 2;
  view->FillTracePanels();
  auto page = MakePageImage();
  view->OnPrint(*page.dc, &info);
  page.dc.reset();
  if (const char* out = std::getenv("LUMA_PAGE_PNG")) page.image.save(out);
  // Each cell holds green curve pixels inside its graph.
  auto greenIn = [&](int top, int bottom) {
    int green = 0;
    for (int y = top; y > bottom; y -= 2) {
      for (int x = 40; x < 40 + 679; x += 2) green += page.At(x, y) == plat::RGB(0, 155, 78);
    }
    return green;
  };
  EXPECT_GT(greenIn(-83, -583), 50);
  EXPECT_GT(greenIn(-583, -1083), 50);
  EXPECT_EQ(greenIn(-1083, -1136), 0);
}

}  // namespace

namespace {

// A cell's file line at 4 and 8 a page: each name stops before the right
// column's Test Date, and the names of a numbered series keep the end that
// tells them apart.
TEST_F(PrintPanels, CellFileNamesStopBeforeTheTestDateAndKeepTheirEnds) {
  const std::string names[3] = {"CHEPLA0609_1550.sor", "2022_06_01_1310_100ns_10sec_no_1.sor",
                                "2022_06_01_1310_100ns_10sec_no_2.sor"};
  for (int i = 0; i < 3; ++i) AddTrace("/t/" + names[i], i);
  view->m_strPrintTraceName = doc->m_strTraceName;
  doc->m_printOptions.nLayout = 1;
  doc->m_printOptions.bEventTable = 0;
  for (int perPage : {1, 3}) {  // 4 and 8 a page
    SCOPED_TRACE(perPage == 1 ? "4 a page" : "8 a page");
    doc->m_printOptions.nTracesPerPage = perPage;
    view->m_nPrintCellCount = 3;
    view->FillTracePanels();
    auto dc = std::make_unique<report::RealMetricsDc>();
    view->OnPrint(*dc, &info);
    std::vector<DrawCall> files, dates;
    for (const DrawCall& c : dc->CallsOf(DrawCall::Op::TextOut)) {
      if (c.text.starts_with("File : ")) files.push_back(c);
      if (c.text.starts_with(g_uiText[kTextLabelTestDate] + " : ")) dates.push_back(c);
    }
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(dates.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      dc->SelectFont(files[i].font);
      EXPECT_EQ(files[i].pts[0].y, dates[i].pts[0].y);
      EXPECT_LT(files[i].pts[0].x + dc->GetTextExtent(files[i].text).cx, dates[i].pts[0].x) << files[i].text;
    }
    EXPECT_TRUE(files[0].text.ends_with("1550.sor")) << files[0].text;
    EXPECT_NE(files[1].text, files[2].text);
    EXPECT_NE(files[1].text.find("no_1"), std::string::npos) << files[1].text;
    EXPECT_NE(files[2].text.find("no_2"), std::string::npos) << files[2].text;
  }
}

}  // namespace
