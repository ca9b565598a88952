// The Event Table's figures and the Range as a person reads them in the
// program: files opened through File Open, Trace Reanalysis run through its
// command with the real dialog up in its own event loop, the trace saved
// and opened again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/engine_records.h"
#include "analysis/measure.h"
#include "document/acquisition_range.h"
#include "document/app_globals.h"
#include "platform/command_router.h"
#include "platform/numeric.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "shell/analysis_dlg.h"
#include "shell/app_fixture.h"
#include "shell/info_frames.h"
#include "shell/info_views.h"
#include "shell/main_frame.h"
#include "shell/modify_event_dlg.h"
#include "shell/table_view.h"
#include "support/trace_generator.h"

namespace {

using tracegen::EventKind;

constexpr int kAttnColumn = 5;
constexpr int kCumLossColumn = 6;
constexpr int kDistEndColumn = 8;
constexpr int kLossPrevColumn = 9;

// Propagation-time units of one sample at the builders' data spacing
// (979333 / 10000); at group index 1.468 a sample is 2 m.
constexpr uint32_t kSpacing = 979333;
// The same at another data spacing.
int32_t TimeAt(int s, uint32_t spacing) { return static_cast<int32_t>(std::lround(s * (spacing / 10000.0))); }
int32_t TimeOfSample(int s) { return TimeAt(s, kSpacing); }

class EventTableGui : public shelltest::EventTableAppTest {
protected:
  COtdrGxdView* MarkerInfo() const {
    for (plat::View* v : doc().views())
      if (auto* g = dynamic_cast<COtdrGxdView*>(v)) return g;
    ADD_FAILURE() << "no Marker Information window";
    return nullptr;
  }
  // Each row's Cum.Loss, in the table and as Cum.Loss to A after a click on
  // the row, is drop[row] within tolerance.
  void ExpectCumLosses(const std::vector<double>& drop, double tolerance) {
    for (size_t r = 0; r < drop.size(); ++r) {
      SCOPED_TRACE(r + 1);
      const int row = static_cast<int>(r);
      const std::string cum = table->GetItemText(row, kCumLossColumn);
      ASSERT_NE(cum, "-.---");
      EXPECT_NEAR(std::stod(cum), drop[r], tolerance);
      table->ClickItem(row);
      QApplication::processEvents();
      COtdrGxdView* info = MarkerInfo();
      ASSERT_NE(info, nullptr);
      EXPECT_NEAR(info->m_dCumLoss, drop[r], tolerance);
    }
  }
  // What the Parameters window draws.
  std::vector<std::string> Parameters() const {
    for (plat::View* v : doc().views())
      if (auto* para = dynamic_cast<COtdrParaView*>(v)) {
        plat::RecordingDc dc;
        para->OnDraw(dc);
        return dc.Texts();
      }
    ADD_FAILURE() << "no Parameters window";
    return {};
  }
  // The figure of the ASCII export's "Range" line.
  double AsciiRange() const {
    doc().m_asciiOptions = {0, 1, 0, 0, 0};
    const std::string t = doc().BuildAsciiExport();
    const std::string key = "Range            = ";
    const size_t at = t.find(key);
    if (at == std::string::npos) {
      ADD_FAILURE() << t;
      return -1.0;
    }
    return std::stod(t.substr(at + key.size()));
  }
  // Row's cells of the ASCII export's event list, split on the separator.
  std::vector<std::string> AsciiEventRow(int row) const {
    doc().m_asciiOptions = {0, 0, 1, 0, 2};  // tab-separated
    const std::string t = doc().BuildAsciiExport();
    const std::string head = "    " + std::to_string(row + 1) + "\t";
    const size_t at = t.find(head);
    if (at == std::string::npos) {
      ADD_FAILURE() << t;
      return {};
    }
    std::vector<std::string> cells;
    const std::string line = t.substr(at, t.find('\n', at) - at);
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      cells.push_back(line.substr(from, tab - from));
    cells.push_back(line.substr(from));
    for (std::string& c : cells) {
      c.erase(0, c.find_first_not_of(' '));
      c.erase(c.find_last_not_of(' ') + 1);
    }
    return cells;
  }
};

// ---- The Range after Trace Reanalysis ----

// A fibre that runs on past the last sample: the analysis finds no end, and
// every row's Dist.End reaches the end of the trace.
tracegen::TraceRecipe LongFibre() {
  tracegen::TraceRecipe cfg;
  cfg.groupIndex = 146750;
  cfg.points = 8000;
  cfg.noiseSigmaDb = 0.02;
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                {EventKind::Reflective, 4.0, 0.5, -45.0},
                {EventKind::NonReflective, 9.0, 0.4}};
  return cfg;
}

// Trace Reanalysis with an index other than the file's: the typed one, the
// dialog's own preset when only a threshold is typed, an instrument's
// index that a float does not hold exactly. The Range in Parameters and in
// the ASCII export is the file's range under the new index, and the
// windows read the same after Save and a new run of the program opening
// the saved file: the Range, and every row's Dist.End to the trace's end.
TEST_F(EventTableGui, ReanalysisWithAnotherIndexGivesTheRangeTheSavedFileReads) {
  const struct {
    const char* what;
    const char* ior;  // null: only the non-reflective threshold is typed
  } cases[] = {{"typed 1.00000", "1.00000"}, {"preset", nullptr}, {"typed 1.46833", "1.46833"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("long" + std::to_string(n++) + ".sor");
    ASSERT_TRUE(tracegen::WriteSor(tracegen::Generate(LongFibre()), path));
    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    const double fileRange = AcquisitionRangeKm(doc().m_sorRecord.fxd);
    ASSERT_GT(fileRange, 10.0);
    std::string shownIor;
    PressOkWhenShown([&](QWidget* w) {
      if (QLineEdit* e = Field(w, CAnalysisDlg::kIdIor)) shownIor = e->text().toStdString();
      if (c.ior)
        Type(w, CAnalysisDlg::kIdIor, c.ior);
      else
        Type(w, CAnalysisDlg::kIdNonRefl, "0.150");
    });
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_OTDR_REANALYSIS));
    const double ior = std::stod(c.ior ? c.ior : shownIor);
    ASSERT_NE(ior, 1.4675) << "the dialog offered the file's own index";
    ASSERT_EQ(doc().m_nEndEvent, kNoEndEvent);
    ASSERT_GE(table->GetItemCount(), 3);

    const double range = fileRange * 1.4675 / ior;
    const std::vector<std::string> params = Parameters();
    ASSERT_GE(params.size(), 2u);
    EXPECT_EQ(params[0], "Range : ");
    EXPECT_NEAR(std::stod(params[1]), range, 0.051) << params[1];
    EXPECT_NEAR(AsciiRange(), range, 0.051);

    const auto cells = Cells();
    std::vector<float> distEnd;
    for (int i = 0; i < doc().m_nEventCount; ++i) distEnd.push_back(doc().m_events[i].fDistEnd);
    const double extent = doc().m_dRange;
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
    ASSERT_FALSE(doc().IsModified());

    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    EXPECT_EQ(Parameters(), params);
    EXPECT_EQ(Cells(), cells);
    EXPECT_EQ(doc().m_dRange, extent);
    for (int i = 0; i < doc().m_nEventCount; ++i) EXPECT_EQ(doc().m_events[i].fDistEnd, distEnd[static_cast<size_t>(i)]) << i;
    EXPECT_NE(cells.back()[kDistEndColumn], "-.---");
  }
}

// ---- After Trace Reanalysis, as the saved file reopens ----

// A fibre as instruments record one: a connector, a splice, the end, and
// echoes in the noise behind the end; no offsets.
tracegen::TraceRecipe EchoesBehindTheEnd() {
  tracegen::TraceRecipe cfg;
  cfg.pulseNs = 300;
  cfg.noiseSigmaDb = 0.5;
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                {EventKind::Reflective, 3.0, 0.5, -45.0},
                {EventKind::NonReflective, 5.5, 0.3},
                {EventKind::FiberEnd, 8.0, 0.0, -30.0},
                {EventKind::Ghost, 11.0, 0.0, -45.0},
                {EventKind::Ghost, 16.0, 0.0, -45.0}};
  return cfg;
}

// The value texts (every second text) an information window draws.
std::vector<std::string> FrameValues(plat::ChildFrame* frame) {
  auto* view = frame ? dynamic_cast<plat::WidgetView*>(frame->GetActiveView()) : nullptr;
  EXPECT_NE(view, nullptr);
  if (view == nullptr) return {};
  plat::RecordingDc dc;
  view->OnDraw(dc);
  const std::vector<std::string> all = dc.Texts();
  std::vector<std::string> values;
  for (size_t i = 1; i < all.size(); i += 2) values.push_back(all[i]);
  return values;
}

// A number cell: equal, or both numbers within the thousandth that the
// program's own block stores the cumulative losses to.
void ExpectSameCells(const std::vector<std::vector<std::string>>& after,
                     const std::vector<std::vector<std::string>>& before) {
  ASSERT_EQ(after.size(), before.size());
  for (size_t r = 0; r < before.size(); ++r)
    for (size_t c = 0; c < before[r].size(); ++c) {
      const std::string& a = after[r][c];
      const std::string& b = before[r][c];
      if (a == b) continue;
      char* endA = nullptr;
      char* endB = nullptr;
      const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
      const bool numbers = endA != a.c_str() && endB != b.c_str() && *endA == '\0' && *endB == '\0';
      EXPECT_TRUE(numbers && std::fabs(x - y) <= 0.0021) << "row " << r + 1 << " column " << c << ": " << b << " -> " << a;
    }
}

// Right after a reanalysis with the dialog's defaults the table measures
// Cum.Loss and Loss Prev. as an opened file does: Save As and opening the
// copy gives every cell back, whether or not the program's own block keeps
// the cumulative losses, and no stretch of fibre before the end gains.
TEST_F(EventTableGui, AReanalysedTableReadsAsTheSavedFileReopens) {
  for (bool ownBlock : {true, false}) {
    SCOPED_TRACE(ownBlock ? "with the program's block" : "without it");
    tracegen::GeneratedTrace trace = tracegen::Generate(EchoesBehindTheEnd());
    if (!ownBlock) trace.record->user = SorUserName{};
    const std::string path = Path(ownBlock ? "own.sor" : "plain.sor");
    ASSERT_TRUE(tracegen::WriteSor(trace, path));
    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    PressOkWhenShown([](QWidget*) {});
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_OTDR_REANALYSIS));
    const int end = doc().m_nEndEvent;
    ASSERT_NE(end, kNoEndEvent);
    ASSERT_GT(doc().m_nEventCount, end + 1) << "echoes behind the end";
    const auto shown = Cells();
    for (int r = 2; r <= end; ++r)
      EXPECT_GE(std::stod(shown[static_cast<size_t>(r)][kLossPrevColumn]), -0.05) << "row " << r + 1;
    const std::vector<std::string> fiber = FrameValues(app->m_pTotalFiberFrame);

    const std::string copy = Path(ownBlock ? "own-copy.sor" : "plain-copy.sor");
    dialogs.Choose(copy);
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
    ASSERT_NO_FATAL_FAILURE(OpenFile(copy));
    ExpectSameCells(Cells(), shown);
    EXPECT_EQ(FrameValues(app->m_pTotalFiberFrame), fiber);
  }
}

// A reanalysis whose End row has no Cum.Loss (the End 40 m behind a
// connector, closer than the fibre a level needs): the end-to-end loss
// written is what the table shows, none (0), not the engine's own total
// counted from its first sample, also in the copy Save As writes.
TEST_F(EventTableGui, AReanalysedEndWithoutCumLossWritesNoTotal) {
  tracegen::TraceRecipe cfg = EchoesBehindTheEnd();
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                {EventKind::Reflective, 3.0, 0.5, -40.0},
                {EventKind::FiberEnd, 3.04, 0.0, -30.0}};
  const std::string path = Path("closeend.sor");
  ASSERT_TRUE(tracegen::WriteSor(tracegen::Generate(cfg), path));
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  PressOkWhenShown([](QWidget*) {});
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_OTDR_REANALYSIS));
  const int end = doc().m_nEndEvent;
  ASSERT_NE(end, kNoEndEvent);
  ASSERT_EQ(table->GetItemText(end, kCumLossColumn), "-.---");
  ASSERT_NE(g_analysisParams.nTotalLoss, 0) << "the engine counted a total";
  EXPECT_EQ(doc().m_sorRecord.key.endToEndLoss, 0);
  const std::string copy = Path("closeend-copy.sor");
  dialogs.Choose(copy);
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
  ASSERT_NO_FATAL_FAILURE(OpenFile(copy));
  EXPECT_EQ(doc().m_sorRecord.key.endToEndLoss, 0);
  EXPECT_EQ(table->GetItemText(end, kCumLossColumn), "-.---") << "the program's own block keeps no value as none";
}

// A file measured through a launch fibre, reanalysed: its table starts at
// the zero point as the instrument's does. The launch fibre's far end is
// the Start at 0.00000, the front panel inside the launch fibre is no row,
// the start stays when Delete is asked for, the End's Cum.Loss is the Total
// Loss, and every cell reads the same after Save As and a new opening.
TEST_F(EventTableGui, AReanalysedLaunchFibreFileStartsAtTheZeroPoint) {
  tracegen::TraceRecipe cfg = EchoesBehindTheEnd();
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                {EventKind::Reflective, 1.0, 0.3, -45.0},
                {EventKind::Reflective, 4.0, 0.5, -45.0},
                {EventKind::NonReflective, 9.0, 0.3},
                {EventKind::FiberEnd, 20.0, 0.0, -30.0}};
  for (int32_t acquisitionOffset : {0, -2139}) {
    SCOPED_TRACE(acquisitionOffset);
    tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
    tracegen::StoreBehindLaunchFibre(*trace.record, acquisitionOffset);
    const std::string path = Path("launch" + std::to_string(-acquisitionOffset) + ".sor");
    ASSERT_TRUE(tracegen::WriteSor(trace, path));
    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    PressOkWhenShown([&cfg](QWidget* w) {
      Type(w, CAnalysisDlg::kIdIor, plat::Format("%.5f", cfg.groupIndex / 100000.0));
      Type(w, CAnalysisDlg::kIdBackscatter, plat::Format("%.1f", cfg.backscatterDb));
    });
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_OTDR_REANALYSIS));
    const auto shown = Cells();
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[0][1], "Start");
    EXPECT_EQ(shown[0][2], "0.00000");
    for (const auto& row : shown) EXPECT_EQ(row[2].find('-'), std::string::npos) << "a row inside the launch fibre";
    EXPECT_NE(shown[1][kLossPrevColumn], "-.---");
    // The connector 3 km past the zero point, its loss counted from there.
    EXPECT_NEAR(std::stod(shown[1][2]), 3.0, 0.05);
    const int end = doc().m_nEndEvent;
    ASSERT_NE(end, kNoEndEvent);
    const std::vector<std::string> fiber = FrameValues(app->m_pTotalFiberFrame);
    ASSERT_GE(fiber.size(), 3u);
    EXPECT_NEAR(std::stod(fiber[2]), std::stod(shown[static_cast<size_t>(end)][kCumLossColumn]), 0.0005);
    EXPECT_NEAR(std::stod(fiber[2]), 0.5 + 0.3 + 19.0 * cfg.attenuationDbKm, 0.1);

    table->ClickItem(0);
    const int keys = doc().m_sorRecord.key.eventCount;
    plat::CommandRouter::Execute(ID_EDIT_DELETE_EVENT);
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_EQ(doc().m_sorRecord.key.eventCount, keys);
    EXPECT_EQ(Cells(), shown);

    const std::string copy = Path("launch-copy.sor");
    dialogs.Choose(copy);
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
    ASSERT_NO_FATAL_FAILURE(OpenFile(copy));
    EXPECT_EQ(Cells(), shown);
    EXPECT_EQ(FrameValues(app->m_pTotalFiberFrame), fiber);
  }
}

// A reanalysis saved under another name names the settings its events were
// found with: the Parameters window reads the same after opening the copy,
// the thresholds as confirmed rather than the file's old ones.
TEST_F(EventTableGui, AReanalysisSavedAsKeepsItsThresholds) {
  tracegen::TraceRecipe cfg = EchoesBehindTheEnd();
  cfg.lossThresholdDb = 0.02;
  cfg.reflThresholdDb = -65.0;
  cfg.endThresholdDb = 5.0;
  const std::string path = Path("thresholds.sor");
  ASSERT_TRUE(tracegen::WriteSor(tracegen::Generate(cfg), path));
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  PressOkWhenShown([](QWidget* w) {
    Type(w, CAnalysisDlg::kIdIor, "1.46800");
    Type(w, CAnalysisDlg::kIdNonRefl, "0.200");
    Type(w, CAnalysisDlg::kIdRefl, "-56.00");
    Type(w, CAnalysisDlg::kIdEnd, "3.000");
  });
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_OTDR_REANALYSIS));
  const std::vector<std::string> params = Parameters();
  const auto has = [&params](const std::string& text) {
    for (const std::string& p : params)
      if (p.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("3.000 dB")) << "End";
  EXPECT_TRUE(has("0.200 dB")) << "NRefl.";
  EXPECT_TRUE(has("-56.000 dB")) << "Refl.";
  const std::string copy = Path("thresholds-copy.sor");
  dialogs.Choose(copy);
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
  ASSERT_NO_FATAL_FAILURE(OpenFile(copy));
  EXPECT_EQ(Parameters(), params);
}

// Marker Information right after a reanalysis with a new index: the markers
// stay on their samples, which now lie at other distances, and A-B (with
// the attenuations over it) reads the difference of the two labels at once.
TEST_F(EventTableGui, MarkerInformationTakesTheNewIndexAtOnce) {
  const std::string path = Path("markers.sor");
  ASSERT_TRUE(tracegen::WriteSor(tracegen::Generate(EchoesBehindTheEnd()), path));
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  table->ClickItem(2);  // A on the splice: the marker distances are taken
  QApplication::processEvents();
  ASSERT_NE(g_dMarkerADist, 0.0);
  PressOkWhenShown([](QWidget* w) { Type(w, CAnalysisDlg::kIdIor, "1.49600"); });
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_OTDR_REANALYSIS));
  const COtdrDoc& d = doc();
  const auto label = [&d](int sample) {
    return plat::Format("%7.5f", COtdrDoc::GetDistance_Position(sample, 0, d.m_sorRecord, d.m_trcRecord, d.m_dRange));
  };
  const double labels = std::stod(label(d.m_nMarkerB)) - std::stod(label(d.m_nMarkerA));
  const std::vector<std::string> marker = FrameValues(app->m_pMarkerInfoFrame);
  ASSERT_GE(marker.size(), 4u);
  EXPECT_NEAR(std::stod(marker[0]), std::fabs(labels), 1.1e-5) << marker[0];
  const double loss = std::stod(marker[1]);
  EXPECT_NEAR(std::stod(marker[2]), loss / std::fabs(labels), 0.0011) << marker[2];
}

// ---- The first rows as instruments store them ----

// An instrument's file: no block of the program's own, no offsets, 2 m a
// sample (or the spacing given) falling 0.2 dB/km over 2 m, events at the
// samples given (the first one's stored loss as given), each with its fit
// windows on the fibre before it and the start's launch window on the
// fibre after it; 0.5 dB at each event after the start. shape reworks the
// samples and key events.
struct Link {
  std::vector<int> at = {0, 1500, 3000, 6000};
  int16_t firstLoss = 0;
  std::function<void(std::vector<uint16_t>&, sorfix::KeyEvents&)> shape;
  uint32_t spacing = kSpacing;
  int points = 8000;
  uint16_t pulseNs = 100;
};

sorfix::Builder InstrumentFile(const Link& link) {
  sorfix::GenParams gen;
  gen.userOffset = gen.userOffsetDistance = 0;
  const int points = link.points;
  const auto TimeOfSample = [&link](int s) { return TimeAt(s, link.spacing); };
  const sorfix::FxdParams f = sorfix::OnePulseFxd(link.spacing, link.pulseNs, 15500, points);
  sorfix::KeyEvents k;
  const size_t last = link.at.size() - 1;
  for (size_t i = 0; i <= last; ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i);
    const int s = link.at[i];
    e.propagationTime = static_cast<uint32_t>(TimeOfSample(s));
    e.attenuation = 200;
    e.loss = i == 0 ? link.firstLoss : i == last ? 0 : 500;
    e.reflectance = i % 2 ? -45000 : -40000;
    e.code = i == last ? "1E9999" : "1F9999";
    const int before = i == 0 ? 0 : link.at[i - 1];
    const int after = i == last ? points - 1 : link.at[i + 1];
    e.markers = {TimeOfSample(before + (s - before) / 4), TimeOfSample(s - 20), TimeOfSample(s + 20),
                 TimeOfSample(s + (after - s) * 3 / 4), 0};
    k.events.push_back(e);
  }
  k.endToEndMarkers = {0, TimeOfSample(link.at.back())};
  std::vector<uint16_t> samples;
  for (int i = 0; i < points; ++i) {
    int steps = 0;
    for (size_t e = 1; e < last; ++e) steps += i >= link.at[e] ? 1 : 0;
    samples.push_back(static_cast<uint16_t>(10000 + i * 2 / 5 + 500 * steps));
  }
  if (link.shape) link.shape(samples, k);
  return sorfix::InstrumentFile(gen, f, k, samples);
}

// The first section's attenuation where its stretch holds no fibre to fit:
// an instrument's flat filler up to the first connector, a filler inside
// the stretch. The window and the ASCII export show no value, as for the
// cumulative losses; a stretch of fibre keeps its figure, also when the
// file places its launch window off the stretch (the launch is then taken
// from the stretch itself).
TEST_F(EventTableGui, TheFirstSectionOverAFillerHasNoAttenuation) {
  const struct {
    const char* what;
    std::function<void(std::vector<uint16_t>&, sorfix::KeyEvents&)> shape;
    bool value;
  } cases[] = {
      {"filler up to the first connector",
       [](std::vector<uint16_t>& s, sorfix::KeyEvents&) { std::fill(s.begin(), s.begin() + 1600, 48000); }, false},
      {"filler inside the stretch, behind the launch window",
       [](std::vector<uint16_t>& s, sorfix::KeyEvents& k) {
         std::fill(s.begin() + 600, s.begin() + 900, 48000);
         k.events[0].markers[3] = TimeOfSample(500);
       },
       false},
      {"launch window past the first connector",
       [](std::vector<uint16_t>&, sorfix::KeyEvents& k) {
         k.events[0].markers[2] = TimeOfSample(1700);
         k.events[0].markers[3] = TimeOfSample(2500);
       },
       true},
      {"fibre", nullptr, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Link link;
    link.shape = c.shape;
    const std::string path = WriteSor("filler" + std::to_string(n++) + ".sor", InstrumentFile(link));
    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    ASSERT_EQ(table->GetItemCount(), 4);
    const std::string attn = table->GetItemText(1, kAttnColumn);
    const std::vector<std::string> ascii = AsciiEventRow(1);
    ASSERT_GE(ascii.size(), 6u);
    EXPECT_EQ(ascii[5], attn);
    if (c.value) {
      EXPECT_NEAR(std::stod(attn), 0.2, 0.02);
    } else {
      EXPECT_EQ(attn, "-.---");
    }
  }
}

// Loss Prev. of row 2: after a start at time 0, the launch, it is the
// row's own cumulative loss whatever loss the start stores; after a first
// event away from 0, which has its own cumulative loss, it is the
// difference less that event's stored loss.
TEST_F(EventTableGui, LossPrevOfTheSecondRowCountsFromTheLaunchOnly) {
  const struct {
    const char* what;
    std::vector<int> at;
    int16_t firstLoss;
  } cases[] = {{"start at 0 with a stored loss", {0, 1500, 3000, 6000}, 220},
               {"start at 0", {0, 1500, 3000, 6000}, 0},
               {"first event at 2.8 km", {1400, 3000, 4500, 6000}, 159}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Link link;
    link.at = c.at;
    link.firstLoss = c.firstLoss;
    const std::string path = WriteSor("prev" + std::to_string(n++) + ".sor", InstrumentFile(link));
    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    ASSERT_EQ(table->GetItemCount(), 4);
    const std::string cum = table->GetItemText(1, kCumLossColumn);
    ASSERT_NE(cum, "-.---");
    if (c.at[0] == 0) {
      EXPECT_EQ(table->GetItemText(0, kCumLossColumn), "-.---");
      EXPECT_EQ(table->GetItemText(1, kLossPrevColumn), cum);
    } else {
      const std::string first = table->GetItemText(0, kCumLossColumn);
      ASSERT_NE(first, "-.---");
      EXPECT_NEAR(std::stod(first), 0.0004 * c.at[0], 0.02);
      EXPECT_NEAR(std::stod(table->GetItemText(1, kLossPrevColumn)), std::stod(cum) - std::stod(first) - 0.159, 0.0015);
    }
    // Further rows subtract the previous row's losses: 0.5 dB at the
    // event and about 0.3 dB of fibre.
    EXPECT_NEAR(std::stod(table->GetItemText(2, kLossPrevColumn)), 0.2 * (c.at[2] - c.at[1]) * 0.002, 0.02);
  }
}

// ---- The launch behind a first event past the zero point ----

// 41 m a sample at index 1.468, falling 0.2 dB/km.
constexpr uint32_t kSpacing41m = 20076556;
constexpr double kDbPerSample = 0.2 * 0.041;

// A trace shaped like an instrument's whose first key event is a splice
// 2.17 km in: 1000 samples, the receiver recovering from 65 dB onto the
// fibre's line (34.4 dB at the zero point) over the first 15 samples, a
// 0.30 dB splice at sample 53 whose launch window is ml3..ml4, 0.5 dB at
// samples 250 and 500, the End at 800 and the noise behind it. The
// samples carry a few thousandths of a dB of scatter.
const std::vector<int> kSpliceFirstAt = {53, 250, 500, 800};
const double kSpliceFirstLoss[] = {0.30, 0.5, 0.5};

Link SpliceFirst(int ml3, int ml4) {
  Link link;
  link.at = kSpliceFirstAt;
  link.firstLoss = 300;
  link.spacing = kSpacing41m;
  link.points = 1000;
  link.shape = [ml3, ml4](std::vector<uint16_t>& s, sorfix::KeyEvents& k) {
    k.events[0].code = "0F9999";
    // The splice's own section window, clear of the receiver's recovery.
    k.events[0].markers[0] = TimeAt(23, kSpacing41m);
    k.events[0].markers[1] = TimeAt(50, kSpacing41m);
    k.events[0].markers[2] = TimeAt(ml3, kSpacing41m);
    k.events[0].markers[3] = TimeAt(ml4, kSpacing41m);
    sorfix::ScatterSequence noise(12345);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      const int r = noise.Next(200);  // -200 .. 200
      double level = 60.0 + r / 1000.0;
      if (i <= kSpliceFirstAt.back()) {
        level = 34.4 + kDbPerSample * i + 30.6 * std::exp(-i / 2.2) + r / 70000.0;
        for (size_t e = 0; e + 1 < kSpliceFirstAt.size(); ++e)
          if (i > kSpliceFirstAt[e]) level += kSpliceFirstLoss[e];
      }
      s[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround(level * 1000.0));
    }
  };
  return link;
}

// Every Cum.Loss counts from the fibre's line at the zero point on a trace
// whose first key event is a splice past it: with the splice's launch
// window behind its own loss, with no window (the receiver still
// recovering over the first samples), and on the first file once a Start
// is added at 0 through Add Event (its window is the zero point alone),
// also after a save. Every row's Cum.Loss past the zero point, the first
// splice's and the End row's among them, and Cum.Loss to A after a click
// on each row lie within 0.03 dB of the fibre's drop to the event; the
// row after the splice loses the fibre between them.
TEST_F(EventTableGui, EveryCumulativeLossCountsFromTheFibresLineAtTheZeroPoint) {
  const struct {
    const char* what;
    int ml3, ml4;
    bool addStart;
  } cases[] = {{"launch window behind the splice", 64, 94, false},
               {"no launch window, a recovering receiver", 0, 0, false},
               {"a Start added at 0", 64, 94, true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteSor("splice" + std::to_string(n++) + ".sor", InstrumentFile(SpliceFirst(c.ml3, c.ml4)));
    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    ASSERT_EQ(table->GetItemCount(), 4);
    const int splice = c.addStart ? 1 : 0;  // the splice's row
    if (c.addStart) {
      PressOkWhenShown([](QWidget*) {});
      ASSERT_TRUE(plat::CommandRouter::Execute(ID_EVENT_ADD));
      ASSERT_EQ(table->GetItemCount(), 5);
      ASSERT_EQ(doc().m_events[0].nType, kEventStart);
      ASSERT_EQ(doc().m_sorRecord.key.events[0].propagationTime, 0u);
    }
    auto expectFromTheZeroPoint = [&] {
      ASSERT_EQ(doc().m_nEndEvent, splice + 3);
      if (c.addStart) {
        EXPECT_EQ(table->GetItemText(0, kCumLossColumn), "-.---");
      }
      const std::string prev = table->GetItemText(splice + 1, kLossPrevColumn);
      ASSERT_NE(prev, "-.---");
      EXPECT_NEAR(std::stod(prev), kDbPerSample * (kSpliceFirstAt[1] - kSpliceFirstAt[0]), 0.03);
      for (int r = splice; r < table->GetItemCount(); ++r) {
        const size_t e = static_cast<size_t>(r - splice);
        double drop = kDbPerSample * kSpliceFirstAt[e];
        for (size_t j = 0; j < e; ++j) drop += kSpliceFirstLoss[j];
        const std::string cum = table->GetItemText(r, kCumLossColumn);
        ASSERT_NE(cum, "-.---") << "row " << r + 1;
        EXPECT_NEAR(std::stod(cum), drop, 0.03) << "row " << r + 1;
        table->ClickItem(r);
        QApplication::processEvents();
        COtdrGxdView* info = MarkerInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_NEAR(info->m_dCumLoss, drop, 0.03) << "Cum.Loss to A at row " << r + 1;
      }
    };
    expectFromTheZeroPoint();
    if (c.addStart) {
      const auto cells = Cells();
      ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
      ASSERT_NO_FATAL_FAILURE(OpenFile(path));
      EXPECT_EQ(Cells(), cells);
      expectFromTheZeroPoint();
    }
  }
}

// A trace whose one key event is its End, 1.7 km in: the receiver recovers
// from 65 dB onto the fibre's line over the first samples, the fibre falls
// 0.0007 dB a sample (0.35 dB/km at 2 m a sample) up to the End at sample
// 849, and noise lies behind it. The End's Cum.Loss, in the table and as
// Cum.Loss to A after a click on its row, is the fibre's drop from the zero
// point: there is fibre in front of it even with no other event listed.
TEST_F(EventTableGui, AnEndThatIsTheOnlyEventCountsTheFibreFromTheZeroPoint) {
  constexpr int kEnd = 849;
  constexpr double kDbPerSample2m = 0.0007;
  Link link;
  link.at = {kEnd};
  link.points = 1500;
  link.shape = [](std::vector<uint16_t>& s, sorfix::KeyEvents& k) {
    k.events[0].code = "0E9999";
    k.events[0].loss = 20274;
    sorfix::ScatterSequence noise(777);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      const int r = noise.Next(200);
      const double level = i <= kEnd ? 28.7 + kDbPerSample2m * i + 36.8 * std::exp(-i / 3.0) + r / 70000.0
                                     : 49.0 + r / 100.0;
      s[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround(level * 1000.0));
    }
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("endonly.sor", InstrumentFile(link))));
  ASSERT_EQ(table->GetItemCount(), 1);
  const std::string cum = table->GetItemText(0, kCumLossColumn);
  ASSERT_NE(cum, "-.---");
  EXPECT_NEAR(std::stod(cum), kDbPerSample2m * kEnd, 0.03);
  table->ClickItem(0);
  QApplication::processEvents();
  COtdrGxdView* info = MarkerInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_NEAR(info->m_dCumLoss, kDbPerSample2m * kEnd, 0.03);
}

// A short-pulse trace shaped like an instrument's 1 km link whose first key
// event is a connector past the zero point: 0.425 m a sample, a 10 ns
// pulse, the receiver clipped over the first 10 samples and recovering
// over a hundred, and then still a tenth of a dB below the fibre at
// sample 250 (100 m), fading over a hundred samples more, the
// fibre losing 0.12 dB a thousand samples with a few hundredths of scatter,
// 0.4 dB at the connector (sample 2374) and the End at 2900. The launch is
// read from the fibre past the recovery's tail: the connector's Cum.Loss,
// in the table and as Cum.Loss to A after a click, and the End's are the
// fibre's drop from the zero point.
TEST_F(EventTableGui, TheLaunchBehindAFirstConnectorIsReadPastTheRecoverysTail) {
  constexpr int kConnector = 2374, kEnd = 2900;
  constexpr double kFibreDb = 0.00012;  // a sample
  Link link;
  link.at = {kConnector, kEnd};
  link.spacing = 208333;
  link.points = 3300;
  link.pulseNs = 10;
  link.shape = [](std::vector<uint16_t>& s, sorfix::KeyEvents&) {
    sorfix::ScatterSequence noise(4242);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      const int r = noise.Next(500);  // -500 .. 500
      double level = 40.0 + r / 5000.0;
      if (i <= kEnd)
        level = 14.93 + kFibreDb * i - 1.2 * std::exp(-i / 110.0) + r / 10000.0 + (i > kConnector ? 0.4 : 0.0);
      if (i < 10)
        level = 0.6;
      else if (i < 300)
        level -= 14.4 * std::exp(-(i - 10) / 22.0);
      s[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround(level * 1000.0));
    }
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("tail.sor", InstrumentFile(link))));
  ASSERT_EQ(table->GetItemCount(), 2);
  ExpectCumLosses({kFibreDb * kConnector, kFibreDb * kEnd + 0.4}, 0.03);
}

// A short-pulse link whose first key event stands only 390 samples past the
// zero point (0.425 m a sample, a 10 ns pulse): the receiver, clipped over
// the first 10 samples, still stands 0.4 dB below the fibre at sample 100
// and 0.08 dB at 200, and the fibre in front of the first connector is too
// short to show where that tail ends; the fibre further on, between the
// connectors, keeps one slope. The launch is read from the first stretch's
// samples past the tail, carried to the zero point along that slope: every
// Cum.Loss, in the table and as Cum.Loss to A after a click, is the fibre's
// drop from the zero point (a line over the tail read each 0.15 dB high).
TEST_F(EventTableGui, AShortFirstStretchTakesTheFibresSlopeFromFurtherOn) {
  constexpr double kFibreDb = 0.00013;  // a sample
  Link link;
  link.at = {388, 1000, 1600, 2300, 2900};
  link.spacing = 208333;
  link.points = 3300;
  link.pulseNs = 10;
  link.shape = [at = link.at](std::vector<uint16_t>& s, sorfix::KeyEvents&) {
    sorfix::ScatterSequence noise(777);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      const int r = noise.Next(250);  // +-0.025 dB
      double level = 45.0 + r / 1000.0;
      if (i <= at.back()) {
        int steps = 0;
        for (size_t e = 0; e + 1 < at.size(); ++e) steps += i > at[e] ? 1 : 0;
        level = 14.85 + kFibreDb * i + 0.5 * steps - 2.22 * std::exp(-i / 60.0) + r / 10000.0;
      }
      if (i < 10) level = 0.6;
      s[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround(level * 1000.0));
    }
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("short.sor", InstrumentFile(link))));
  ASSERT_EQ(table->GetItemCount(), 5);
  std::vector<double> drop;
  for (size_t r = 0; r < 5; ++r) drop.push_back(kFibreDb * link.at[r] + 0.5 * static_cast<double>(r));
  ExpectCumLosses(drop, 0.05);
}

// A long-pulse trace shaped like an instrument's 37 km link: 32.8 m a
// sample, a 20 us pulse (63 samples of echo), the launch clipped over the
// first 63 samples, fibre losing 0.0105 dB a sample, a 1 dB splice at
// sample 235 and a 3 dB loss at 494, the signal sinking into the
// receiver's noise (half a dB of scatter) from sample 650, and the End
// stored at 1147, far into that noise. The splice and the loss read their
// drops from the fibre; in front of the End lies no fibre, only noise: its
// Cum.Loss and Loss Prev. have no value, in the table and as Cum.Loss to A
// after a click on its row, where a line through the noise read a level.
TEST_F(EventTableGui, AnEndInTheNoiseHasNoLevelToReadALossFrom) {
  constexpr uint32_t kSpacing33m = 16000000;
  constexpr double kFibreDb = 0.0105;  // a sample
  Link link;
  link.at = {235, 494, 1147};
  link.spacing = kSpacing33m;
  link.points = 1300;
  link.pulseNs = 20000;
  link.shape = [](std::vector<uint16_t>& s, sorfix::KeyEvents& k) {
    k.events[0].code = "0F9999";
    k.events[0].loss = 1000;
    k.events[1].code = "0F9999";
    k.events[1].loss = 3000;
    sorfix::ScatterSequence noise(99);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      const int r = noise.Next(1000);  // -1000 .. 1000
      // Each loss spreads over the pulse's 63 samples.
      const auto ramp = [i](int at, double db) { return db * std::clamp((i - at) / 63.0, 0.0, 1.0); };
      double level = 22.3 + kFibreDb * i + ramp(235, 1.0) + ramp(494, 3.0) + r / 100000.0;
      if (i < 63) level = 8.1;
      if (i >= 650) level = 52.7 + r / 1100.0;
      s[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround(level * 1000.0));
    }
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("noise.sor", InstrumentFile(link))));
  ASSERT_EQ(table->GetItemCount(), 3);
  const double drop[] = {kFibreDb * 235, kFibreDb * 494 + 1.0};
  for (int r = 0; r < 2; ++r) {
    const std::string cum = table->GetItemText(r, kCumLossColumn);
    ASSERT_NE(cum, "-.---") << "row " << r + 1;
    EXPECT_NEAR(std::stod(cum), drop[r], 0.05) << "row " << r + 1;
  }
  EXPECT_EQ(table->GetItemText(2, kCumLossColumn), "-.---");
  EXPECT_EQ(table->GetItemText(2, kLossPrevColumn), "-.---");
  table->ClickItem(2);
  QApplication::processEvents();
  COtdrGxdView* info = MarkerInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_GE(info->m_dCumLoss, 1e9) << "Cum.Loss to A at the End";
}

// A long-pulse trace shaped like an instrument's 15 km link: 16.4 m a
// sample, a 20 us pulse, a filler over the first 62 samples and the
// receiver's recovery over a dozen more, then fibre whose slope bends from
// 0.0110 to 0.0150 dB a sample at sample 230, half way to the first key
// event (a splice at 489, a 2 dB loss at 638, the End at 898). The launch
// is the fibre nearest the zero point, the line in front of the bend: every
// Cum.Loss, in the table and as Cum.Loss to A after a click, is the drop
// from it (a line across the bend met the zero point 0.2 dB low).
TEST_F(EventTableGui, ALaunchIsReadInFrontOfABendInTheFirstStretch) {
  Link link;
  link.at = {489, 638, 898};
  link.spacing = 16000000;
  link.points = 1100;
  link.pulseNs = 20000;
  const auto fibre = [](int i) {
    constexpr int kBend = 230;
    return 0.0110 * std::min(i, kBend) + 0.0150 * std::max(i - kBend, 0);
  };
  link.shape = [fibre](std::vector<uint16_t>& s, sorfix::KeyEvents& k) {
    k.events[0].code = "0F9999";
    k.events[0].loss = 200;
    k.events[1].code = "0F9999";
    k.events[1].loss = 2000;
    sorfix::ScatterSequence noise(31);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      const int r = noise.Next(1000);  // -1000 .. 1000
      const auto ramp = [i](int at, double db) { return db * std::clamp((i - at) / 63.0, 0.0, 1.0); };
      double level = 22.7 + fibre(i) + ramp(489, 0.2) + ramp(638, 2.0) + r / 100000.0;
      if (i < 62) level = 10.7;
      else level -= 0.5 * std::exp(-(i - 62) / 5.0);
      if (i > 898) level = 45.0 + r / 1000.0;
      s[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround(level * 1000.0));
    }
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("bend.sor", InstrumentFile(link))));
  ASSERT_EQ(table->GetItemCount(), 3);
  ExpectCumLosses({fibre(489), fibre(638) + 0.2, fibre(898) + 2.2}, 0.05);
}

// A file that stores no marker times (every window the zero point alone):
// each Cum.Loss is the fibre's own line in front of the event less the
// launch, never the level at the zero point, before and after a Delete of
// the middle row (whose neighbour then counts its loss from the start):
// 0.0004 dB a sample and 0.5 dB at each event.
TEST_F(EventTableGui, AFileWithoutMarkerTimesCountsEachLossFromTheFibresLine) {
  Link link;
  link.shape = [](std::vector<uint16_t>&, sorfix::KeyEvents& k) {
    for (auto& e : k.events) e.markers = {0, 0, 0, 0, 0};
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("nomarkers.sor", InstrumentFile(link))));
  ASSERT_EQ(table->GetItemCount(), 4);
  const auto expectRows = [&](const std::vector<double>& cum, const std::vector<double>& prev) {
    ASSERT_EQ(table->GetItemCount(), static_cast<int>(cum.size()) + 1);
    for (size_t r = 0; r < cum.size(); ++r) {
      const int row = static_cast<int>(r) + 1;
      const std::string c = table->GetItemText(row, kCumLossColumn), p = table->GetItemText(row, kLossPrevColumn);
      ASSERT_NE(c, "-.---") << "row " << row + 1;
      ASSERT_NE(p, "-.---") << "row " << row + 1;
      EXPECT_NEAR(std::stod(c), cum[r], 0.03) << "row " << row + 1;
      EXPECT_NEAR(std::stod(p), prev[r], 0.03) << "row " << row + 1;
    }
  };
  expectRows({0.6, 1.7, 3.4}, {0.6, 0.6, 1.2});
  table->ClickItem(2);
  boxes.Answer(plat::IDYES);  // "Delete the Event ?"
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_EDIT_DELETE_EVENT));
  expectRows({0.6, 3.4}, {0.6, 2.3});
}

// A Delete of the first event past the Start leaves its drop in the samples:
// the launch is still the fibre's line at the zero point, in front of that
// drop, not the line behind it (which read every Cum.Loss 0.5 dB low), and
// so after a save. 0.0004 dB a sample and 0.5 dB at each event.
TEST_F(EventTableGui, ADeletedFirstEventsDropStaysInEveryCumLoss) {
  const std::string path = WriteSor("deletefirst.sor", InstrumentFile(Link{}));
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  ASSERT_EQ(table->GetItemCount(), 4);
  table->ClickItem(1);
  boxes.Answer(plat::IDYES);  // "Delete the Event ?"
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_EDIT_DELETE_EVENT));
  const auto expectRows = [&] {
    ASSERT_EQ(table->GetItemCount(), 3);
    const double cum[] = {1.7, 3.4}, prev[] = {1.7, 1.2};
    for (int r = 0; r < 2; ++r) {
      const std::string c = table->GetItemText(r + 1, kCumLossColumn), p = table->GetItemText(r + 1, kLossPrevColumn);
      ASSERT_NE(c, "-.---") << "row " << r + 2;
      ASSERT_NE(p, "-.---") << "row " << r + 2;
      EXPECT_NEAR(std::stod(c), cum[r], 0.03) << "row " << r + 2;
      EXPECT_NEAR(std::stod(p), prev[r], 0.03) << "row " << r + 2;
    }
  };
  expectRows();
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  expectRows();
}

// A section window that starts on the previous event, whose echo and the
// receiver's recovery lie over the window's first samples (a window an
// editing program stored from one event to the next): the event's Cum.Loss
// is the fibre's line, taken from where the samples join the line of the
// window's later half, not a fit pulled down by the echo. 0.0004 dB a
// sample and 0.5 dB at each event.
TEST_F(EventTableGui, ASectionWindowOnThePreviousEchoIsFittedPastIt) {
  Link link;
  link.shape = [](std::vector<uint16_t>& s, sorfix::KeyEvents& k) {
    k.events[2].markers[0] = k.events[1].propagationTime;
    // A 5 dB echo and a receiver recovering by 0.4 dB over 200 samples.
    for (int i = 1500; i < 2300; ++i) {
      const double up = 5000.0 * std::exp(-(i - 1500) / 4.0) + 400.0 * std::exp(-(i - 1500) / 200.0);
      s[static_cast<size_t>(i)] = static_cast<uint16_t>(s[static_cast<size_t>(i)] - std::lround(up));
    }
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("echo.sor", InstrumentFile(link))));
  ASSERT_EQ(table->GetItemCount(), 4);
  const std::string cum = table->GetItemText(2, kCumLossColumn);
  ASSERT_NE(cum, "-.---");
  EXPECT_NEAR(std::stod(cum), 1.7, 0.03);
  EXPECT_NEAR(std::stod(table->GetItemText(2, kLossPrevColumn)), 0.6, 0.03);
}

// A connector whose 5 dB echo rises 3 samples before its event's sample
// and fades over 4 samples past it (0.5 dB behind it), a 0.3 dB splice 200
// m further, a 0.5 dB splice and the End: 0.0004 dB a sample, a 200 ns
// pulse. The connector's stored section window ends on its rise, the
// splice's is 2 samples on the echo's trailing edge.
const std::vector<int> kEchoLinkAt = {0, 1500, 1600, 3000, 6000};

double EchoLinkDrop(int sample) {
  double drop = 0.0004 * sample;
  if (sample > 1510) drop += 0.5;
  if (sample > 1600) drop += 0.3;
  if (sample > 3000) drop += 0.5;
  return drop;
}

// The fibre's drop at a row placed on that sample, from the line in front
// of it: a row within 3 samples of an event does not yet count its loss.
double FibreDropInFront(int sample) {
  double drop = 0.0004 * sample;
  for (const auto& [at, loss] : {std::pair{1500, 0.5}, std::pair{1600, 0.3}, std::pair{3000, 0.5}})
    if (sample > at + 3) drop += loss;
  return drop;
}

Link EchoLink() {
  Link link;
  link.at = kEchoLinkAt;
  link.pulseNs = 200;
  link.shape = [](std::vector<uint16_t>& s, sorfix::KeyEvents& k) {
    k.events[1].markers[0] = TimeOfSample(1000);
    k.events[1].markers[1] = TimeOfSample(1500);
    k.events[2].markers[0] = TimeOfSample(1507);
    k.events[2].markers[1] = TimeOfSample(1508);
    k.events[2].code = "0F9999";
    k.events[2].loss = 300;
    const double echo[] = {1.5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 3, 1.5, 0.6, 0.2};  // from sample 1497
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      double level = 10.0 + EchoLinkDrop(i);
      if (i >= 1497 && i < 1511) level -= echo[i - 1497];
      if (i >= 6000) level = i < 6008 ? level - 4.0 : 30.0 + (i % 7) * 0.1;
      s[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround(level * 1000.0));
    }
  };
  return link;
}

// Every level is read from fibre: on the opened file whose windows lie on
// the connector's echo, after Trace Reanalysis (whose engine stores its own
// windows), and after Save As and opening the copy. Every Cum.Loss up to
// the End lies within 0.05 dB of the fibre's drop to its row, every event
// of the link has one, and no Loss Prev. gains over fibre.
TEST_F(EventTableGui, EveryLevelIsReadFromFibreBeforeAndAfterAReanalysis) {
  const std::string path = WriteSor("echolink.sor", InstrumentFile(EchoLink()));
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  const auto expectFromFibre = [&](const char* when) {
    SCOPED_TRACE(when);
    const int end = doc().m_nEndEvent;
    ASSERT_NE(end, kNoEndEvent);
    const auto cells = Cells();
    for (int r = 1; r <= end; ++r) {
      const auto& row = cells[static_cast<size_t>(r)];
      const int sample = static_cast<int>(std::lround(std::stod(row[2]) / 0.002));
      bool atEvent = false;
      for (int e : kEchoLinkAt) atEvent = atEvent || std::abs(sample - e) <= 2;
      if (atEvent) {
        ASSERT_NE(row[kCumLossColumn], "-.---") << "row " << r + 1;
      }
      if (row[kCumLossColumn] != "-.---") {
        EXPECT_NEAR(std::stod(row[kCumLossColumn]), FibreDropInFront(sample), 0.05) << "row " << r + 1;
      }
      if (row[kLossPrevColumn] != "-.---") {
        EXPECT_GE(std::stod(row[kLossPrevColumn]), -0.01) << "row " << r + 1;
      }
    }
  };
  expectFromFibre("opened");
  PressOkWhenShown([](QWidget* w) {
    Type(w, CAnalysisDlg::kIdIor, "1.46800");
    Type(w, CAnalysisDlg::kIdNonRefl, "0.200");
  });
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_OTDR_REANALYSIS));
  expectFromFibre("reanalysed");
  const auto shown = Cells();
  const std::string copy = Path("echolink-copy.sor");
  dialogs.Choose(copy);
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
  ASSERT_NO_FATAL_FAILURE(OpenFile(copy));
  ExpectSameCells(Cells(), shown);
  expectFromFibre("saved as and opened");
}

// A long pulse whose start echo covers the first 40 samples, the receiver
// recovering over the next ones: with the start's launch window beginning
// 37 samples past the zero point, on the echo's tail, and with a short
// window wholly inside a slower recovery, the launch is the fibre's line,
// and every Cum.Loss and Cum.Loss to A after a click on the row lies within
// 0.03 dB of the drop (0.0004 dB a sample, 0.5 dB at each event).
TEST_F(EventTableGui, ALongPulsesStartEchoStaysOutOfTheLaunch) {
  const struct {
    const char* what;
    int ml3, ml4;
    double recoveryDb, recoverySamples;
  } cases[] = {{"window on the echo's tail", 37, 1125, 0.3, 20.0}, {"window in the recovery", 57, 80, 0.6, 60.0}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Link link;
    link.pulseNs = 780;  // 40 samples of echo at 2 m
    link.shape = [&c](std::vector<uint16_t>& s, sorfix::KeyEvents& k) {
      k.events[0].markers[2] = TimeOfSample(c.ml3);
      k.events[0].markers[3] = TimeOfSample(c.ml4);
      for (int i = 0; i < 600; ++i) {
        const double up = i < 40 ? 8.0 : c.recoveryDb * std::exp(-(i - 40) / c.recoverySamples);
        s[static_cast<size_t>(i)] = static_cast<uint16_t>(s[static_cast<size_t>(i)] - std::lround(up * 1000.0));
      }
    };
    ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("longpulse" + std::to_string(n++) + ".sor", InstrumentFile(link))));
    ASSERT_EQ(table->GetItemCount(), 4);
    const double drop[] = {0.6, 1.7, 3.4};
    for (int r = 1; r < 4; ++r) {
      const std::string cum = table->GetItemText(r, kCumLossColumn);
      ASSERT_NE(cum, "-.---") << "row " << r + 1;
      EXPECT_NEAR(std::stod(cum), drop[r - 1], 0.03) << "row " << r + 1;
      table->ClickItem(r);
      QApplication::processEvents();
      COtdrGxdView* info = MarkerInfo();
      ASSERT_NE(info, nullptr);
      EXPECT_NEAR(info->m_dCumLoss, drop[r - 1], 0.03) << "Cum.Loss to A at row " << r + 1;
    }
  }
}

// A short-pulse trace shaped like an instrument's 30 m patch: 0.64 m a
// sample, the receiver clipped by the front reflection up to sample 70 (the
// start's window lies there) and recovering from 10.5 dB below the fibre
// over a 38-sample decay, a tail of a tenth of a dB still at sample 250,
// the fibre losing 0.35 dB/km, the End at sample 480 and the noise past it.
// Opened, the launch is read from the fibre past the recovery. After Add
// Event half way along, the first stretch is nearly all recovery: its
// launch, extrapolated from the recovery's bend, read 3 dB low and the
// End's Loss Prev. -0.733 dB. A launch is then either on the fibre's line
// or not given; no Loss Prev. falls below the fibre's, also after a save.
TEST_F(EventTableGui, ALaunchIsNotReadFromAReceiversRecoveryAfterAddEvent) {
  constexpr uint32_t kSpacing64cm = 62502;
  constexpr int kEnd = 480;
  constexpr double kFibreDb = 0.35 * 0.00064;  // a sample
  Link link;
  link.at = {0, kEnd};
  link.spacing = kSpacing64cm;
  link.points = 1200;
  link.pulseNs = 30;
  link.shape = [](std::vector<uint16_t>& s, sorfix::KeyEvents& k) {
    k.events[0].markers = {0, 0, TimeAt(40, kSpacing64cm), TimeAt(80, kSpacing64cm), 0};
    sorfix::ScatterSequence noise(12345);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      const int r = noise.Next(200);  // -200 .. 200
      double level = 60.0 + r / 1000.0;
      if (i < 70)
        level = 41.86;
      else if (i <= kEnd)
        level = 52.35 + kFibreDb * i - 10.5 * std::exp(-(i - 70) / 38.0) + r / 70000.0;
      else if (i < kEnd + 10)
        level = 47.0;
      s[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround(level * 1000.0));
    }
  };
  const std::string path = WriteSor("recovery.sor", InstrumentFile(link));
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  ASSERT_EQ(table->GetItemCount(), 2);
  const std::string end = table->GetItemText(1, kCumLossColumn);
  ASSERT_NE(end, "-.---");
  EXPECT_NEAR(std::stod(end), kFibreDb * kEnd, 0.1);

  const double half = std::stod(table->GetItemText(1, 2)) / 2;
  table->ClickItem(0);
  PressOkWhenShown([half](QWidget* w) { Type(w, CModifyEventDlg::kIdLocation, std::to_string(half)); });
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_EVENT_ADD));
  ASSERT_EQ(table->GetItemCount(), 3);
  const auto expectNoGain = [&] {
    const double drop[] = {0.0, kFibreDb * kEnd / 2, kFibreDb * kEnd};
    for (int r = 1; r < 3; ++r) {
      SCOPED_TRACE(r + 1);
      const std::string cum = table->GetItemText(r, kCumLossColumn), prev = table->GetItemText(r, kLossPrevColumn);
      if (cum != "-.---") {
        EXPECT_NEAR(std::stod(cum), drop[r], 0.1);
      }
      if (prev != "-.---") {
        EXPECT_GE(std::stod(prev), -0.01);
      }
    }
  };
  expectNoGain();
  const auto cells = Cells();
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  EXPECT_EQ(Cells(), cells);
  expectNoGain();
}

// ---- Loss Prev. past the End ----

// Past the End there is no fibre: the rows of a ghost and of an event in
// the noise, whose losses the file leaves at 0, have no Loss Prev. (the
// End's drop into the noise is no fibre's loss), also after a save that
// keeps the program's own losses. A stored 0 mid-fibre is a loss of 0 that
// the next row counts past.
TEST_F(EventTableGui, RowsPastTheEndHaveNoLossPrev) {
  Link link;
  link.at = {0, 1500, 3000, 4500, 6000, 7000};
  link.shape = [](std::vector<uint16_t>& s, sorfix::KeyEvents& k) {
    k.events[1].loss = 0;  // a splice the instrument measured as 0
    k.events[3].code = "1E9999";
    k.events[3].loss = 0;
    k.events[5].code = "1F9999";
    k.events[4].loss = k.events[5].loss = 0;
    for (size_t i = 4500; i < s.size(); ++i) s[i] = static_cast<uint16_t>(s[i] + 5000);  // the End's drop
  };
  const std::string path = WriteSor("ghosts.sor", InstrumentFile(link));
  for (const char* when : {"opened", "saved and opened again"}) {
    SCOPED_TRACE(when);
    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    ASSERT_EQ(table->GetItemCount(), 6);
    ASSERT_EQ(doc().m_nEndEvent, 3);
    for (int r = 1; r < 6; ++r) {
      SCOPED_TRACE(r + 1);
      const std::string prev = table->GetItemText(r, kLossPrevColumn);
      EXPECT_NE(table->GetItemText(r, kCumLossColumn), "-.---");
      if (r > 3) {
        EXPECT_EQ(prev, "-.---");
      } else {
        ASSERT_NE(prev, "-.---");
        // 0.6 dB of fibre, and 0.5 dB more past the splice stored as 0.
        EXPECT_NEAR(std::stod(prev), r == 2 ? 1.1 : 0.6, 0.02);
      }
    }
    doc().SetModifiedFlag(true);
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
  }
}

}  // namespace
