// The acquisition range of a trace file as every printed and exported place
// shows it: the Normal page's parameter block, the older page's values and
// panel, the Multi Trace cell and the bitmap information block.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "print_support.h"
#include "uitext/ui_text_ids.h"

namespace {

using plat::DrawCall;

// 2,000 samples 20.4 m apart at group index 1.468: 40.8 km of trace, whose
// one-way time in 100 ps is (points - 1) x spacing / 10,000.
constexpr int kPoints = 2000;
constexpr uint32_t kSpacing = 10000000;
constexpr uint32_t kTraceTime = (kPoints - 1) * (kSpacing / 10000);

class OneRange : public printtest::PrintTest {
protected:
  std::string File(const std::string& name, const char* unit, uint32_t time, uint32_t distance) {
    sorfix::FxdParams fxd;
    fxd.distanceUnit = unit;
    fxd.dataSpacing = {kSpacing};
    fxd.pointsPerPulse = {kPoints};
    fxd.acquisitionRange = time;
    fxd.acquisitionRangeDistance = distance;
    const auto bytes =
        sorfix::Builder().Gen().Sup().Fxd(fxd).Key(sorfix::MakeEvents(3)).Data(sorfix::Ramp(kPoints)).Build();
    return dir.Write(name, bytes);
  }

  // Every text drawn that begins with "Range : ", and the value texts the
  // older page prints without the label, in drawing order.
  std::vector<std::string> RangesShown() {
    std::vector<std::string> out;
    auto take = [&](const plat::RecordingDc& dc) {
      for (const DrawCall& c : dc.CallsOf(DrawCall::Op::TextOut))
        if (c.text.rfind(g_uiText[kTextLabelRange], 0) == 0)
          out.push_back(c.text.substr(g_uiText[kTextLabelRange].size()));
    };
    auto page = RecordingPage();
    PrintDocumentPage(*page);
    take(*page);

    auto older = RecordingPage();
    int y = -100;
    const TraceDisplayData& v = *app->m_traceList.GetTail();
    view->PrintMeasureParameters(older.get(), info.m_rectDraw, &y, 0, &doc->m_sorRecord, v);
    out.push_back(older->CallsOf(DrawCall::Op::TextOut).at(0).text);

    const int date[6] = {};
    auto panel = RecordingPage();
    int top = -100;
    view->PrintTraceInfoPanelOld(panel.get(), plat::Rect{0, 0, 339, 200}, &top, &doc->m_sorRecord, &doc->m_summary,
                                 date, doc->m_strTraceName, "other", nullptr);
    out.push_back(view->m_strInfoLines[0].substr(g_uiText[kTextLabelRange].size()));

    view->m_nPrintCellCount = 1;
    view->FillTracePanels();
    out.push_back(view->m_traceTexts[0].strValues[0].substr(g_uiText[kTextLabelRange].size()));

    plat::RecordingDc bitmap;
    view->DrawExportInfoBlock(&bitmap, 282, 0, 376, 552);
    take(bitmap);
    return out;
  }
};

TEST_F(OneRange, EveryPlaceShowsTheTracesRangeInTheUsersUnit) {
  const struct {
    const char* name;
    const char* unit;
    uint32_t time, distance;
    bool automatic;
  } files[] = {
      {"km.sor", "km", kTraceTime, 408, false},               // 0.1 km: the page read it as 0.04 km
      {"mt.sor", "mt", kTraceTime, 31 * 408200, false},       // 31 times the trace in 0.1 m
      {"nodistance.sor", "mt", kTraceTime, 0, false},         // the time alone states the range
      {"auto.sor", "mt", 0, 0, true},                         // neither: an automatic range
  };
  for (const auto& f : files) {
    const std::string path = File(f.name, f.unit, f.time, f.distance);
    OpenTrace(path);
    const double km = doc->m_dRange;
    ASSERT_NEAR(km, 40.8, 0.1) << f.name;
    for (const char* unit : {"km", "kft", "mi"}) {
      SCOPED_TRACE(std::string(f.name) + " in " + unit);
      SetLengthUnit(unit);
      const std::vector<std::string> shown = RangesShown();
      ASSERT_EQ(shown.size(), 5u);
      for (const std::string& s : shown) {
        if (f.automatic) {
          EXPECT_EQ(s, "Auto");
          continue;
        }
        ASSERT_GE(s.size(), g_strUnitName.size());
        EXPECT_EQ(s.substr(s.size() - g_strUnitName.size()), g_strUnitName) << s;
        EXPECT_NEAR(std::atof(s.c_str()), km * g_dUnitFactor, 0.01 * km * g_dUnitFactor) << s;
      }
    }
    SetLengthUnit("km");
    doc->m_strTraceName.clear();
    app->m_traceList.RemoveAll();
    g_nOpenTraceCount = 0;
  }
}

}  // namespace
