/*
 * Checks a trace record's starting state and path matching, the document's default slot colours
 * and run settings, and how SetMarkerWindows places the auxiliary markers around the active
 * marker. A record from TraceRecord::Create starts with zero counts and levels, and its path match
 * is case-sensitive. TakeSlot copies only its own slot's colour from the document's table.
 * SetMarkerWindows uses m_nActiveMarker to choose marker A or B, then sets that marker's
 * insertion-loss and reflectance indices, clamped to 0 and to m_nPoints.
 */
#include <gtest/gtest.h>

#include <memory>

#include "document/otdr_doc.h"
#include "document/trace_record.h"

TEST(TraceRecord, StartsClearedAndKnowsItsPathExactly) {
  auto rec = TraceRecord::Create("/Data/Run 1/Link-A.SOR");
  EXPECT_EQ(rec->m_strPath, "/Data/Run 1/Link-A.SOR");  // opened and shown as typed
  EXPECT_TRUE(rec->IsPath("/Data/Run 1/Link-A.SOR"));
  EXPECT_FALSE(rec->IsPath("/data/run 1/link-a.sor"));  // a case twin is another file
  EXPECT_FALSE(rec->IsPath("/data/run 1/link-b.sor"));
  EXPECT_EQ(rec->m_nEventCount, 0);
  EXPECT_EQ(rec->m_nPoints, 0);
  EXPECT_EQ(rec->m_dLevel[kMaxLevels - 1], 0.0);
  EXPECT_EQ(rec->m_sorRecord.key.eventCount, 0);

  auto doc = std::make_unique<COtdrDoc>();
  // TakeSlot reads from the document's colour table, where slot 5 holds {8, 210, 168} by default.
  rec->TakeSlot(5, doc->m_crTrace);
  EXPECT_EQ(rec->m_nSlot, 5);
  EXPECT_EQ(rec->m_crSlot[5], (Rgb{8, 210, 168}));
  EXPECT_EQ(rec->m_crSlot[4], (Rgb{0, 0, 0}));  // only the slot's own colour is set
}

TEST(DocumentDefaults, SlotColoursAndSettingsOfTheRun) {
  auto doc = std::make_unique<COtdrDoc>();
  EXPECT_EQ(doc->m_crTrace[0], (Rgb{255, 0, 0}));
  EXPECT_EQ(doc->m_crTrace[15], (Rgb{255, 168, 168}));
  EXPECT_EQ(doc->m_printOptions.nTracesPerPage, -1);
  EXPECT_EQ(doc->m_reportFlags.nLayoutWord, 0);
  EXPECT_EQ(doc->m_uploadSettings.m_strLinkType, "USB");
  EXPECT_EQ(doc->m_uploadSettings.m_nBaudRate, 115200);
  EXPECT_EQ(doc->m_nMarkerSelect, 2);
  EXPECT_EQ(doc->m_strTraceName, "");
  EXPECT_EQ(IntToString(-42), "-42");
}

TEST(SetMarkerWindows, FiveHundredSamplesEachSideOfTheActiveMarker) {
  auto doc = std::make_unique<COtdrDoc>();
  doc->m_nPoints = 16000;
  for (auto& m : doc->m_reflMarkers) m.dValue = 7.5;  // values are left alone

  // Each case gives the active marker, its position and the expected outer indices. low is the
  // marker minus 500, floored at 0. high is the marker plus 500, capped at m_nPoints. For example,
  // 15800 gives 15300 and min(16300, 16000) = 16000, and 501 gives 1 and 1001.
  struct Case { int active, marker, low, high; } cases[] = {
      {0, 300, 0, 800}, {0, 500, 0, 1000}, {0, 501, 1, 1001},
      {0, 15800, 15300, 16000},  // 200 before the end: high is the point count
      {1, 15500, 15000, 16000}, {1, 1000, 500, 1500},
  };
  for (const auto& c : cases) {
    doc->m_nActiveMarker = c.active;
    (c.active ? doc->m_nMarkerB : doc->m_nMarkerA) = c.marker;
    doc->SetMarkerWindows();
    // Marker B's group follows marker A's in each array, so the active index times 4 or 3 selects
    // the group being checked.
    const AuxMarker* ins = doc->m_insLossMarkers + 4 * c.active;
    const AuxMarker* refl = doc->m_reflMarkers + 3 * c.active;
    EXPECT_EQ(ins[0].nIndex, c.low) << c.marker;
    EXPECT_EQ(ins[1].nIndex, c.marker);
    EXPECT_EQ(ins[2].nIndex, c.marker);
    EXPECT_EQ(ins[3].nIndex, c.high) << c.marker;
    EXPECT_EQ(refl[0].nIndex, c.low);
    EXPECT_EQ(refl[1].nIndex, c.marker);
    EXPECT_EQ(refl[2].nIndex, c.marker);
    // The 7.5 set on every reflectance marker is still there, so SetMarkerWindows changes only the
    // indices.
    EXPECT_EQ(refl[2].dValue, 7.5);
  }
  // Marker A's windows are untouched by marker B's.
  EXPECT_EQ(doc->m_insLossMarkers[0].nIndex, 15300);
}
