// The losses from the launch after a person edits the events: a row
// clicked and Delete Event, or Add Event through its dialog, then Save As
// and the copy opened again. Every Cum.Loss and Loss Prev. is read from the
// samples, whatever events the table still lists.

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "platform/command_router.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/modify_event_dlg.h"
#include "shell/table_view.h"

namespace {

constexpr int kCumLossColumn = 6;
constexpr int kLossPrevColumn = 9;

// 2 m a sample at group index 1.468.
constexpr uint32_t kSpacing = 979333;
int32_t TimeOfSample(int s, uint32_t spacing = kSpacing) {
  return static_cast<int32_t>(std::lround(s * (spacing / 10000.0)));
}

// A little scatter on the fibre: +-0.01 dB from a fixed sequence.
double Scatter(int i) {
  const uint32_t x = static_cast<uint32_t>(i) * 2654435761u;
  return (static_cast<int>((x >> 16) % 21) - 10) / 1000.0;
}

// A trace as an instrument stores one: each key event's section window
// runs from the previous event to it and its own window from it to the
// next; the samples are the level in dB that level(i) gives.
struct Trace {
  std::vector<int> at;            // the key events' samples; the first is the start, the last the End
  std::vector<int16_t> loss;      // each event's stored loss, 0.001 dB
  std::function<double(int)> level;
  int points = 8000;
  uint16_t pulseNs = 150;  // an echo of 8 samples
  uint32_t spacing = kSpacing;
  uint16_t wavelength = 15500;  // 0.1 nm
  std::function<void(sorfix::KeyEvents&)> shapeKey;
};

sorfix::Builder TraceFile(const Trace& t) {
  sorfix::GenParams gen;
  gen.userOffset = gen.userOffsetDistance = 0;
  const sorfix::FxdParams f = sorfix::OnePulseFxd(t.spacing, t.pulseNs, t.wavelength, t.points);
  sorfix::KeyEvents k;
  const size_t last = t.at.size() - 1;
  for (size_t i = 0; i <= last; ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i);
    const int s = t.at[i];
    e.propagationTime = static_cast<uint32_t>(TimeOfSample(s, t.spacing));
    e.attenuation = 200;
    e.loss = t.loss[i];
    e.reflectance = -55000;
    e.code = i == last ? "0E9999" : "0F9999";
    const int before = i == 0 ? 0 : t.at[i - 1];
    const int after = i == last ? t.points - 1 : t.at[i + 1];
    e.markers = {TimeOfSample(before, t.spacing), TimeOfSample(s, t.spacing), TimeOfSample(s + 2, t.spacing),
                 TimeOfSample(after, t.spacing), TimeOfSample(s, t.spacing)};
    k.events.push_back(e);
  }
  k.endToEndMarkers = {0, TimeOfSample(t.at.back(), t.spacing)};
  if (t.shapeKey) t.shapeKey(k);
  std::vector<uint16_t> samples;
  for (int i = 0; i < t.points; ++i) samples.push_back(static_cast<uint16_t>(std::lround(t.level(i) * 1000.0)));
  return sorfix::InstrumentFile(gen, f, k, samples);
}

class EditLossGui : public shelltest::EventTableAppTest {
protected:
  // A click on the row, Delete Event and Yes to its question.
  void DeleteRow(int row) {
    table->ClickItem(row);
    QApplication::processEvents();
    boxes.Answer(plat::IDYES);  // "Delete the Event ?"
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_EDIT_DELETE_EVENT));
    QApplication::processEvents();
  }
  // Save As into a copy and a new run of the program opening it: the table
  // reads as before the save.
  void SaveAsAndReopen(const std::string& name) {
    const auto shown = Cells();
    const std::string copy = Path(name);
    dialogs.Choose(copy);
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
    ASSERT_NO_FATAL_FAILURE(OpenFile(copy));
    EXPECT_EQ(Cells(), shown);
  }
};

// A trace whose samples start with an instrument's filler, 1 km of one
// repeated value, then the front reflection, the receiver's recovery from
// it and the fibre from 1.17 km on; the start's launch window is one
// sample in the filler and a first event stands in it. Opened, the first
// stretch holds no fibre and no loss has a launch to count from. Delete
// of that event stretches the first stretch to the next event, 1.24 km
// in: the one-sample window, moved past the filler, landed on the front
// reflection's peak, and that event's Cum.Loss read a gain of 6 dB, the
// next row's Loss Prev. 6.3 dB over fibre that loses 2.7. The stretch
// still holds no fibre at the zero point: the losses keep no value, also
// after Save As.
TEST_F(EditLossGui, NoLaunchFromAReflectionPastAFillerAfterADelete) {
  Trace t;
  t.at = {0, 245, 617, 4516, 6000};
  t.loss = {0, 340, -78, 157, 0};
  t.pulseNs = 1000;  // an echo of 52 samples
  t.shapeKey = [](sorfix::KeyEvents& k) {
    k.events[0].markers = {50, 50, 50, 50, 0};
    k.events[1].code = "1F9999";
  };
  t.level = [](int i) {
    if (i < 526) return 48.0;
    if (i < 578) return 13.8 - 0.008 * (i - 526) + 5.6 * std::exp(-(i - 526) / 3.0);
    if (i < 587) return 13.4 + 3.15 * (i - 578) / 9.0;
    if (i < 6000) return 16.55 + 0.0007 * (i - 587) + (i >= 4516 ? 0.157 : 0.0) + Scatter(i);
    return 45.0 + (i % 5) * 0.1;
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("filler.sor", TraceFile(t))));
  ASSERT_EQ(table->GetItemCount(), 5);
  const auto expectNoLaunch = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int r = 1; r < table->GetItemCount(); ++r) {
      EXPECT_EQ(table->GetItemText(r, kCumLossColumn), "-.---") << "row " << r + 1;
      EXPECT_EQ(table->GetItemText(r, kLossPrevColumn), "-.---") << "row " << r + 1;
    }
  };
  expectNoLaunch("opened");
  ASSERT_NO_FATAL_FAILURE(DeleteRow(1));
  ASSERT_EQ(table->GetItemCount(), 4);
  expectNoLaunch("deleted");
  ASSERT_NO_FATAL_FAILURE(SaveAsAndReopen("filler-copy.sor"));
  expectNoLaunch("saved as and opened");
}

// A 25 ns trace whose start stores its launch window over the whole
// fibre, and whose first event past it is a connector 1.3 km in, 0.73 dB
// lost, with a saturating echo the receiver takes 70 m to recover from: Delete of that connector leaves its echo
// and step inside the first stretch. The launch is the fibre's line in
// front of them, not a line over the echo (whose scatter of dB made any
// part pass as the stretch nearest the zero point, and which put every
// Cum.Loss 0.2 dB high), before and after Save As. 0.0006 dB a sample.
TEST_F(EditLossGui, TheLaunchStaysInFrontOfADeletedConnectorsEcho) {
  Trace t;
  t.at = {0, 639, 1801, 2617, 3270};
  t.loss = {0, 729, 17, 32, 0};
  t.pulseNs = 25;  // an echo of 2 samples
  t.shapeKey = [](sorfix::KeyEvents& k) {
    k.events[0].markers = {0, 0, TimeOfSample(39), TimeOfSample(3270), 0};
    k.events[1].code = "2F9999";
  };
  const auto drop = [](int i) {
    double db = 0.0006 * i;
    if (i >= 641) db += 0.73;
    if (i >= 1801) db += 0.017;
    if (i >= 2617) db += 0.032;
    return db;
  };
  // Each echo clips the receiver, which takes 30 samples to come back and
  // overshoots the fibre by 0.05 dB for a further 50.
  const auto recovery = [](int i, int from) {
    if (i < from) return 0.0;
    if (i < from + 4) return 1.0;
    if (i < from + 34) return 1.0 - (i - from - 4) / 30.0;
    return -0.05 * std::exp(-(i - from - 34) / 40.0) / 15.0;
  };
  t.level = [drop, recovery](int i) {
    if (i >= 3270) return 45.0 + (i % 5) * 0.1;
    const double fibre = 15.0 + drop(i);
    return fibre - fibre * (i < 639 ? recovery(i, -4) : recovery(i, 641)) + Scatter(i);
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("connector.sor", TraceFile(t))));
  ASSERT_EQ(table->GetItemCount(), 5);
  ASSERT_NO_FATAL_FAILURE(DeleteRow(1));
  const auto expectFromTheLaunch = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(table->GetItemCount(), 4);
    for (int r = 1; r < 4; ++r) {
      const std::string cum = table->GetItemText(r, kCumLossColumn);
      ASSERT_NE(cum, "-.---") << "row " << r + 1;
      EXPECT_NEAR(std::stod(cum), drop(t.at[static_cast<size_t>(r) + 1] - 1), 0.03) << "row " << r + 1;
    }
  };
  expectFromTheLaunch("deleted");
  ASSERT_NO_FATAL_FAILURE(SaveAsAndReopen("connector-copy.sor"));
  expectFromTheLaunch("saved as and opened");
}

// An 80 ns trace of a 62 m patch cord, 0.26 m a sample at 1310 nm: the
// front reflection clips the receiver up to sample 57 (the start's window
// lies there), and the receiver recovers from 8 dB below the fibre over the
// whole cord, its tail still falling 0.1 dB over the last 20 m; the End
// stands at sample 241. No sample of the first stretch is fibre: a launch
// extrapolated from the recovery's tail put the End's Cum.Loss and Loss
// Prev. at 0.46 dB, where the cord loses 0.02. Both show no value, opened
// and after Save As.
TEST_F(EditLossGui, NoLaunchFromAStretchThatIsAllRecovery) {
  Trace t;
  t.at = {0, 241};
  t.loss = {0, 0};
  t.points = 2000;
  t.pulseNs = 80;  // an echo of 32 samples
  t.spacing = 125003;
  t.wavelength = 13100;
  t.shapeKey = [](sorfix::KeyEvents& k) {
    k.events[0].markers = {0, 0, TimeOfSample(40, 125003), TimeOfSample(80, 125003), 0};
    k.events[1].code = "1E9999";
    k.events[1].attenuation = 350;
  };
  t.level = [](int i) {
    if (i < 4) return 48.9 - 1.75 * i;
    if (i < 58) return 41.86;
    if (i <= 241)
      return 50.65 + 0.35 * 0.000255 * i - 8.0 * std::exp(-(i - 58) / 12.0) - 0.45 * std::exp(-(i - 58) / 110.0) +
             Scatter(i);
    if (i < 272) return 46.3;  // the End's reflection
    return 60.0 + (i % 5) * 0.1;
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("cord.sor", TraceFile(t))));
  ASSERT_EQ(table->GetItemCount(), 2);
  const auto expectNoLaunch = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(table->GetItemText(1, kCumLossColumn), "-.---");
    EXPECT_EQ(table->GetItemText(1, kLossPrevColumn), "-.---");
  };
  expectNoLaunch("opened");
  ASSERT_NO_FATAL_FAILURE(SaveAsAndReopen("cord-copy.sor"));
  expectNoLaunch("saved as and opened");
}

// The same instrument's 271 m trace: the receiver's slow tail falls 0.55 dB
// in a straight line up to sample 500, the fibre past it loses 0.5 dB/km.
// Opened, the launch is the fibre's line. Add Event half way along, at
// sample 531, leaves a first stretch that is all tail: the launch
// extrapolated from it put the added row's Loss Prev. at 0.8 dB over fibre
// losing 0.07. With no fibre in front of the added event no loss from the
// launch is shown, also after Save As.
TEST_F(EditLossGui, AddEventInARecoveryLeavesNoLaunch) {
  constexpr uint32_t kSpacing26cm = 125003;
  Trace t;
  t.at = {0, 1062};
  t.loss = {0, 0};
  t.points = 3000;
  t.pulseNs = 80;  // an echo of 32 samples
  t.spacing = kSpacing26cm;
  t.wavelength = 13100;
  t.shapeKey = [](sorfix::KeyEvents& k) {
    k.events[0].markers = {0, 0, TimeOfSample(40, kSpacing26cm), TimeOfSample(80, kSpacing26cm), 0};
    k.events[1].code = "0E9999";
    k.events[1].attenuation = 355;
  };
  t.level = [](int i) {
    if (i < 4) return 48.9 - 1.75 * i;
    if (i < 60) return 41.99;
    if (i <= 1062) {
      const double tail = i < 500 ? 0.55 * (500 - i) / 370.0 : 0.0;
      return 51.7 + 0.5 * 0.000255 * i - 9.0 * std::exp(-(i - 60) / 12.0) - tail + Scatter(i);
    }
    if (i < 1090) return 47.0;  // the End's reflection
    return 60.0 + (i % 5) * 0.1;
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("tail.sor", TraceFile(t))));
  ASSERT_EQ(table->GetItemCount(), 2);
  const std::string end = table->GetItemText(1, kCumLossColumn);
  ASSERT_NE(end, "-.---");
  EXPECT_NEAR(std::stod(end), 0.5 * 0.000255 * 1062, 0.05);

  const double half = std::stod(table->GetItemText(1, 2)) / 2;
  table->ClickItem(0);
  PressOkWhenShown([half](QWidget* w) { Type(w, CModifyEventDlg::kIdLocation, std::to_string(half)); });
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_EVENT_ADD));
  QApplication::processEvents();
  const auto expectNoLaunch = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(table->GetItemCount(), 3);
    for (int r = 1; r < 3; ++r) EXPECT_EQ(table->GetItemText(r, kCumLossColumn), "-.---") << "row " << r + 1;
    EXPECT_EQ(table->GetItemText(1, kLossPrevColumn), "-.---");
  };
  expectNoLaunch("added");
  ASSERT_NO_FATAL_FAILURE(SaveAsAndReopen("tail-copy.sor"));
  expectNoLaunch("saved as and opened");
}

// An instrument's trace at 0.64 m a sample and a 100 ns pulse (an echo of
// 8 samples): a splice losing 0.5 dB at sample 801, a second losing 0.185
// dB 39 samples behind it, a third further on, each rising over 14
// samples; the fibre loses 0.2 dB/km. Delete of the first leaves
// its step inside the stretch in front of the second, with 24 samples of
// fibre between the step's rise and the second event: a line drawn across
// the step put the second's Cum.Loss 0.4 dB low, and the third's Loss
// Prev. as much high. The level in front of an event is the fibre nearest
// it, past the step: every Cum.Loss follows the drop, and the third's Loss
// Prev. is its fibre's, also after Save As.
TEST_F(EditLossGui, TheLevelInFrontOfAnEventIsReadPastADeletedStep) {
  Trace t;
  t.at = {0, 801, 840, 970, 2000};
  t.loss = {0, 512, 184, 234, 0};
  t.points = 3000;
  t.pulseNs = 100;
  t.spacing = 625000;
  t.shapeKey = [&t](sorfix::KeyEvents& k) {
    // As the instrument stores them: each window a little past the event
    // behind it.
    for (size_t i = 1; i < k.events.size(); ++i) {
      k.events[i].markers[0] = TimeOfSample(t.at[i - 1] + 22, t.spacing);
      k.events[i - 1].markers[2] = TimeOfSample(t.at[i - 1] + 22, t.spacing);
    }
  };
  const auto drop = [&t](int i) {
    double db = 0.00013 * i;
    for (size_t e = 1; e + 1 < t.at.size(); ++e)
      db += t.loss[e] / 1000.0 * std::clamp((i - t.at[e]) / 14.0, 0.0, 1.0);
    return db;
  };
  t.level = [drop](int i) {
    if (i >= 2000) return 45.0 + (i % 5) * 0.1;
    return 20.0 + drop(i) + Scatter(i) / 2;
  };
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("splices.sor", TraceFile(t))));
  ASSERT_EQ(table->GetItemCount(), 5);
  ASSERT_NO_FATAL_FAILURE(DeleteRow(1));
  const auto expectFromTheFibre = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(table->GetItemCount(), 4);
    for (int r = 1; r < 4; ++r) {
      const std::string cum = table->GetItemText(r, kCumLossColumn);
      ASSERT_NE(cum, "-.---") << "row " << r + 1;
      EXPECT_NEAR(std::stod(cum), drop(t.at[static_cast<size_t>(r) + 1]), 0.05) << "row " << r + 1;
    }
    const std::string prev = table->GetItemText(2, kLossPrevColumn);
    ASSERT_NE(prev, "-.---");
    EXPECT_NEAR(std::stod(prev), 0.00013 * (970 - 840), 0.03);
  };
  expectFromTheFibre("deleted");
  ASSERT_NO_FATAL_FAILURE(SaveAsAndReopen("splices-copy.sor"));
  expectFromTheFibre("saved as and opened");
}

}  // namespace
