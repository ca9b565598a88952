// The Event Table's losses after Trace Reanalysis, run through its command
// with the real dialog up in its own event loop, then saved under another
// name and opened again: every figure follows the samples.

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/engine_records.h"
#include "platform/command_router.h"
#include "resources/command_ids.h"
#include "shell/analysis_dlg.h"
#include "shell/app_fixture.h"
#include "shell/table_view.h"
#include "support/sor_builder.h"

namespace {

constexpr int kDistanceColumn = 2;
constexpr int kCumLossColumn = 6;
constexpr int kLossPrevColumn = 9;

// 2 m a sample at group index 1.468.
constexpr uint32_t kSpacing = 979333;
int32_t TimeOfSample(double s) { return static_cast<int32_t>(std::lround(s * (kSpacing / 10000.0))); }

class ReanalysisLossGui : public shelltest::EventTableAppTest {
 protected:
  // Every row past the start has its Cum.Loss within 0.05 dB of dropTo at
  // its sample (the zero point at sample zero), and no Loss Prev. gains
  // over fibre.
  void ExpectFromFibre(const char* when, int rows, int zero, const std::function<double(int)>& dropTo) {
    SCOPED_TRACE(when);
    const int end = doc().m_nEndEvent;
    ASSERT_NE(end, kNoEndEvent);
    ASSERT_EQ(end + 1, rows);
    const auto cells = Cells();
    for (int r = 1; r <= end; ++r) {
      const auto& row = cells[static_cast<size_t>(r)];
      const int sample = zero + static_cast<int>(std::lround(std::stod(row[kDistanceColumn]) / 0.002));
      ASSERT_NE(row[kCumLossColumn], "-.---") << "row " << r + 1;
      EXPECT_NEAR(std::stod(row[kCumLossColumn]), dropTo(sample), 0.05) << "row " << r + 1;
      if (row[kLossPrevColumn] != "-.---") {
        EXPECT_GE(std::stod(row[kLossPrevColumn]), -0.01) << "row " << r + 1;
      }
    }
  }

  // Trace Reanalysis through its dialog (the index as stored, the given
  // non-reflective threshold), then Save As under copy and open that: the
  // table reads as it did before the save.
  void ReanalyseSaveAsAndReopen(const char* nonRefl, const std::string& copy) {
    PressOkWhenShown([nonRefl](QWidget* w) {
      Type(w, CAnalysisDlg::kIdIor, "1.46800");
      Type(w, CAnalysisDlg::kIdNonRefl, nonRefl);
    });
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_OTDR_REANALYSIS));
    shown = Cells();
    dialogs.Choose(Path(copy));
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
    ASSERT_NO_FATAL_FAILURE(OpenFile(Path(copy)));
    EXPECT_EQ(Cells(), shown);
  }

  // The table as the reanalysis left it, before the save.
  std::vector<std::vector<std::string>> shown;
};

// A step in the fibre the table does not list, as sample index and dB.
struct Step {
  int at;
  double db;
};

// The zero point, the far end of a launch fibre, as a sample index.
constexpr int kZero = 300;

// How far below the fibre's level the samples stand, in dB, at a sample
// past the zero point: a receiver recovering from the front reflection.
using Recovery = double (*)(int past);

// An instrument's link measured through a launch fibre (the user offset
// puts the zero point at sample `zero`, 300 unless given), 2 m a sample,
// 0.0004 dB a sample, a 100 ns pulse: a reflective connector with a 1 dB
// loss at sample 3000 and the End at 6000 behind it, the noise floor past
// the End, and the steps given in the first stretch. The instrument's own
// table lists the start at the zero point, the steps, the connector and the
// End, each with its windows on the fibre either side. With a zero point at
// sample 0 the trace starts on the front panel's reflection, 20 samples
// clipped, and the receiver's recovery after it, as given. The samples
// scatter evenly within noise thousandths of a dB about the fibre's level.
sorfix::Builder ShortLink(const std::vector<Step>& steps, int zero = kZero, Recovery recovery = nullptr,
                           int noise = 20) {
  constexpr int kPoints = 8000, kConnector = 3000, kEnd = 6000;
  sorfix::GenParams gen;
  gen.userOffset = TimeOfSample(zero);
  gen.userOffsetDistance = 0;
  const sorfix::FxdParams f = sorfix::OnePulseFxd(kSpacing, 100, 15500, kPoints);
  std::vector<int> at = {zero};
  for (const Step& s : steps) at.push_back(s.at);
  at.push_back(kConnector);
  at.push_back(kEnd);
  sorfix::KeyEvents k;
  for (size_t i = 0; i < at.size(); ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i);
    const int s = at[i];
    const bool last = i + 1 == at.size();
    e.propagationTime = static_cast<uint32_t>(TimeOfSample(s - zero));
    e.attenuation = 200;
    e.loss = static_cast<int16_t>(i == 0 || last ? 0 : i <= steps.size() ? std::lround(steps[i - 1].db * 1000) : 1000);
    e.reflectance = i == 0 || i == steps.size() + 1 ? -40000 : last ? -30000 : 0;
    e.code = last ? "1E9999" : i == 0 || i == steps.size() + 1 ? "1F9999" : "0F9999";
    const int before = i == 0 ? 0 : at[i - 1];
    const int after = last ? kPoints - 1 : at[i + 1];
    const auto time = [zero](int sample) { return TimeOfSample(sample - zero); };
    e.markers = {time(before + (s - before) / 4), time(s - 20), time(s + 20), time(s + (after - s) * 3 / 4), 0};
    // The start's window then lies past the recovery's steep part, in its
    // slow tail.
    if (recovery && i == 0) e.markers = {0, 0, time(zero + 300), time(zero + 1000), 0};
    k.events.push_back(e);
  }
  k.endToEndMarkers = {0, TimeOfSample(kEnd - zero)};
  std::vector<uint16_t> samples;
  sorfix::ScatterSequence scatter(4321);
  for (int i = 0; i < kPoints; ++i) {
    double level = 10.0 + 0.0004 * i + scatter.Next(noise) / 1000.0;
    for (const Step& s : steps)
      if (i >= s.at) level += s.db;
    if (i > kConnector) level += 1.0;
    if (i >= kConnector - 2 && i < kConnector + 8) level -= 4.0;
    if (i >= kEnd) level = i < kEnd + 8 ? level - 6.0 : 30.0 + (i % 7) * 0.1;
    if (recovery && i >= zero) level = i < zero + 20 ? 2.0 : level - recovery(i - zero);
    samples.push_back(static_cast<uint16_t>(std::lround(level * 1000.0)));
  }
  return sorfix::InstrumentFile(gen, f, k, samples);
}

// Steps in the first stretch below the reanalysis's threshold: the
// reanalysed table lists none of them. A gain and a loss, as a splice
// between fibres of unlike mode fields shows them: a line drawn across
// both put the launch 0.085 dB below the fibre at the zero point, every
// Cum.Loss as much too high; the launch is the fibre nearest the zero
// point. A loss 50 samples in front of the connector: a line drawn across
// it put the connector's Cum.Loss 0.27 dB low; the level in front of an
// event is the fibre nearest it, past the step. Opened, reanalysed, and
// saved and opened again, every Cum.Loss lies within 0.05 dB of the drop
// from the zero point to its row, and no Loss Prev. gains over fibre.
TEST_F(ReanalysisLossGui, UnlistedStepsStayOutOfTheLevels) {
  const std::vector<std::vector<Step>> cases = {{{1300, -0.20}, {2000, 0.30}}, {{2950, 0.30}}};
  for (const std::vector<Step>& steps : cases) {
    SCOPED_TRACE("steps from sample " + std::to_string(steps.front().at));
    const auto dropTo = [&](int sample) {
      double drop = 0.0004 * (sample - kZero);
      for (const Step& s : steps)
        if (sample > s.at + 3) drop += s.db;
      if (sample > 3003) drop += 1.0;
      return drop;
    };
    ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("gainer.sor", ShortLink(steps))));
    ExpectFromFibre("opened", 3 + static_cast<int>(steps.size()), kZero, dropTo);
    ASSERT_NO_FATAL_FAILURE(ReanalyseSaveAsAndReopen("0.500", "gainer-copy.sor"));
    ExpectFromFibre("saved as and opened", 3, kZero, dropTo);
  }
}

// A receiver recovering from the front panel's reflection over a thousand
// samples, a tenth of a dB below the fibre a few hundred samples in and
// fading slowly, the samples scattered by 0.02 dB rms: a start window in
// that tail (the instrument's, or the one a reanalysis stores) holds a line
// steeper than the fibre's, within the scatter of a stretch line that takes
// the tail in, yet a tenth of a dB low at the zero point, every Cum.Loss as
// much too high. The launch is read from the fibre past the recovery:
// opened, reanalysed, and saved and opened again.
TEST_F(ReanalysisLossGui, LaunchIsReadPastTheReceiversRecovery) {
  const Recovery recovery = [](int past) { return 3.6 * std::exp(-past / 57.0) + 0.236 * std::exp(-past / 337.0); };
  const auto dropTo = [](int sample) { return 0.0004 * sample + (sample > 3003 ? 1.0 : 0.0); };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("recovery.sor", ShortLink({}, 0, recovery, 38))));
  ExpectFromFibre("opened", 3, 0, dropTo);
  ASSERT_NO_FATAL_FAILURE(ReanalyseSaveAsAndReopen("0.200", "recovery-copy.sor"));
  ExpectFromFibre("saved as and opened", 3, 0, dropTo);
}

}  // namespace
