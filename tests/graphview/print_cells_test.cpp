// The values of a Multi Trace graph cell against the windows that show the
// same trace: each cell measures its own trace, whatever the batch records
// hold.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "print_support.h"
#include "shell/info_views.h"
#include "document/trace_list.h"
#include "support/trc_builder.h"
#include "uitext/ui_text_ids.h"

namespace {

using report::TextCalls;

class PrintCells : public printtest::PrintTest {
protected:
  // The sample link whose launch event fits the fibre behind the connector
  // at 0.8 km (the third and fourth marker locations of that event), so
  // that the cumulative loss to a marker is a number.
  static std::unique_ptr<SorRecord> FittedLink(double attenuationDbKm) {
    tracegen::TraceRecipe recipe = tracegen::SampleLinkPlan();
    recipe.attenuationDbKm = attenuationDbKm;
    tracegen::GeneratedTrace g = tracegen::Generate(recipe);
    return std::move(g.record);
  }

  TraceRecord& ListLink(const std::string& path, int slot, double attenuationDbKm, int markerA, int markerB) {
    auto rec = TraceRecord::Create(path);
    rec->m_sorRecord = *FittedLink(attenuationDbKm);
    rec->m_sorRecord.user.markerA = markerA;
    rec->m_sorRecord.user.markerB = markerB;
    return ListPrepared(std::move(rec), slot);
  }
};

TEST_F(PrintCells, CumulativeLossIsTheCellsOwnTracesAsTheMarkerWindowShowsIt) {
  COtdrGxdView window;
  doc->AddView(&window);
  doc->m_nCurEvent = 0;
  doc->m_nActiveMarker = 0;
  view->m_nPrintActiveMarker = 0;
  ListLink(Path("first.sor"), 0, 0.25, 6000, 9000);
  ListLink(Path("second.sor"), 1, 0.2, 5000, 8000);
  // The window measures the current (second) trace at its markers.
  doc->m_nMarkerA = 5000;
  doc->m_nMarkerB = 8000;
  doc->UpdateAllViews(nullptr);
  ASSERT_NE(window.m_dCumLoss, 1e10);
  const std::string expected = "Cum.Loss to A: " + plat::Format("%.3f dB", window.m_dCumLoss);

  auto cellValue = [&] {
    view->m_nPrintCellCount = 2;
    view->FillTracePanels();
    return view->m_traceTexts[1].strValues[6];
  };
  // The batch records empty, then holding another file with its own fit.
  EXPECT_EQ(cellValue(), expected);
  // Whichever event the table has selected: the window measures from the
  // launch.
  doc->m_nCurEvent = 1;
  doc->UpdateAllViews(nullptr);
  ASSERT_EQ("Cum.Loss to A: " + plat::Format("%.3f dB", window.m_dCumLoss), expected);
  EXPECT_EQ(cellValue(), expected);
  doc->m_nCurEvent = 0;
  const std::string firstCell = view->m_traceTexts[0].strValues[6];
  EXPECT_NE(firstCell, expected);  // another trace, another value
  std::unique_ptr<SorRecord> other = FittedLink(0.4);
  g_batchSorRecord = *other;
  doc->PrepareTraceDisplay(0, g_batchSorRecord, g_batchTrcRecord, g_batchValues);
  EXPECT_EQ(cellValue(), expected);
  EXPECT_EQ(view->m_traceTexts[0].strValues[6], firstCell);
  doc->RemoveView(&window);
}

TEST_F(PrintCells, EachCellTakesItsTextsAndRangeFromItsOwnRecord) {
  // A .sor trace of a known fibre type, a .trc trace, and a .sor trace of
  // an unknown type code: no cell shows texts of the cell before it.
  TraceRecord& known = AddTrace(Path("known.sor"), 0);
  known.m_sorRecord.gen.fiberType = 652;
  TrcFileParts parts = SampleTrcParts(3, 200);
  parts.texts[kTrcFileCableId] = "CAB-7";
  parts.texts[kTrcFileFiberId] = "F12";
  parts.texts[kTrcFileOperator] = "Ines";
  parts.texts[kTrcFileFiberType] = "G.657";
  parts.texts[kTrcFileOrigLocation] = "Exchange";
  parts.texts[kTrcFileTermLocation] = "Cabinet";
  const std::vector<uint8_t> image = BuildTrcFile(parts);
  const std::string trcPath = Path("link.trc");
  std::ofstream(trcPath, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                 static_cast<std::streamsize>(image.size()));
  auto rec = TraceRecord::Create(trcPath);
  ASSERT_TRUE(doc->OpenTraceFile(trcPath, 1, rec->m_sorRecord, rec->m_trcRecord));
  doc->PrepareTraceDisplay(1, rec->m_sorRecord, rec->m_trcRecord, *rec);
  rec->TakeSlot(1, doc->m_crTrace);
  const TraceRecord& trc = *rec;
  app->m_traceList.AddTail(std::move(rec));
  TraceRecord& unknown = AddTrace(Path("unknown.sor"), 2);
  unknown.m_sorRecord.gen.fiberType = 654;
  ASSERT_NE(trc.m_summary.fDistance, 0.0f);

  for (const char* unit : {"km", "kft"}) {
    SCOPED_TRACE(unit);
    SetLengthUnit(unit);
    view->m_nPrintCellCount = 3;
    view->FillTracePanels();
    const TraceTextTable* t = view->m_traceTexts.get();
    EXPECT_EQ(t[0].strInfo[7], g_uiText[kTextLabelFiberType] + " : " + g_uiText[kTextFiberConventionalSinglemode]);
    const std::string trcTexts[8] = {"File : link.trc",
                                     g_uiText[kTextLabelCableId] + " : CAB-7",
                                     g_uiText[kTextLabelFiberId] + " : F12",
                                     g_uiText[kTextLabelOperator] + " : Ines",
                                     t[1].strInfo[4],
                                     g_uiText[kTextLabelOrigLocation] + " : Exchange",
                                     g_uiText[kTextLabelTermLocation] + " : Cabinet",
                                     g_uiText[kTextLabelFiberType] + " : G.657"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t[1].strInfo[i], trcTexts[i]) << i;
    EXPECT_EQ(t[1].strValues[0],
              g_uiText[kTextLabelRange] + plat::Format("%6.1f ", trc.m_summary.fDistance * g_dUnitFactor) + unit);
    EXPECT_EQ(t[2].strInfo[7], g_uiText[kTextLabelFiberType] + " : ");
    EXPECT_EQ(t[2].strInfo[1], g_uiText[kTextLabelCableId] + " : TRACEGEN");
  }
}

TEST_F(PrintCells, SorCellHeaderLinesAndRangeInTheUsersUnit) {
  tracegen::GeneratedTrace g = tracegen::Generate(gvdraw::LineRecipe(1000));
  auto rec = TraceRecord::Create(Path("dated.sor"));
  SorRecord& sor = rec->m_sorRecord;
  sor = *g.record;
  std::snprintf(sor.gen.CableID, sizeof sor.gen.CableID, "C-12");
  std::snprintf(sor.gen.FiberID, sizeof sor.gen.FiberID, "F-3");
  std::snprintf(sor.gen.origLocation, sizeof sor.gen.origLocation, "North");
  std::snprintf(sor.gen.termLocation, sizeof sor.gen.termLocation, "South");
  std::snprintf(sor.gen.operatorName, sizeof sor.gen.operatorName, "Ola");
  sor.gen.fiberType = 651;
  sor.fxd.dateTime = 1773480413;  // 2026-03-14 09:26:53 UTC
  // An acquisition range of 20 km of fibre at the record's group index:
  // one-way time in 100 ps, light at 0.299792458 m a ns.
  sor.fxd.acquisitionRange =
      static_cast<uint32_t>(std::lround(20.0 * sor.fxd.groupIndex / 2.99792458));
  TraceRecord& r = ListPrepared(std::move(rec), 0);
  ASSERT_NE(r.m_summary.fDistance, 0.0f);

  std::time_t when = 1773480413;
  std::tm tm{};
  localtime_r(&when, &tm);
  const std::string date = plat::Format("%02d-%02d-%04d   %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                                        tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  const struct {
    const char* unit;
    const char* range;
  } cases[] = {{"km", "  20.0 "}, {"kft", "  65.6 "}, {"mi", "  12.4 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    SetLengthUnit(c.unit);
    view->m_nPrintCellCount = 1;
    view->FillTracePanels();
    const TraceTextTable& t = view->m_traceTexts[0];
    const std::string header[8] = {"File : dated.sor",       "Cable ID : C-12",         "Fiber ID : F-3",
                                 "Operator : Ola",         "Test Date : " + date,     "Orig.Location : North",
                                 "Term.Location : South",  "Fiber Type : " + g_uiText[kTextFiberMultiMode]};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t.strInfo[i], header[i]) << i;
    EXPECT_EQ(t.strValues[0], "Range : " + std::string(c.range) + c.unit);
  }
  // A trace measured without a set range prints "Auto".
  r.m_summary.fDistance = 0.0f;
  view->FillTracePanels();
  EXPECT_EQ(view->m_traceTexts[0].strValues[0], "Range : Auto");
}

}  // namespace
