// trace_check's judging on small built files whose shown figures are
// wrong on purpose: each wrong one is listed, and the right one is not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/recording_dc.h"
#include "platform/resource_image.h"
#include "support/sor_builder.h"
#include "tools/trace_check.h"

namespace tracecheck {
namespace {

// 1000000 spacing: 100 (100 ps) per sample, 2.0422 m at group index
// 1.468; a 100 ns pulse is 5 samples.
constexpr int kUserOffset = 100000;        // 1000 samples
constexpr int kAcquisitionOffset = 5000;  // the first sample 50 samples past the panel
constexpr int kPoints = 6000;

// A 4 km link: the front panel's clipped echo, fibre at 0.196 dB/km from
// the start (time 0, sample 950), a connector (0.5 dB, -45 dB) at sample
// 3000 and a reflective end at sample 5000, then the noise floor.
std::vector<uint16_t> LinkSamples() {
  std::vector<uint16_t> s(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const int noise = (i * 7919) % 7 - 3;
    int v = 10000 + static_cast<int>(0.4 * i) + noise;
    if (i >= 3006) v += 500;
    if (i < 20) v = 1500;
    if (i >= 3000 && i <= 3005) v -= 6000;
    if (i >= 5000 && i <= 5005) v -= 8000;
    if (i > 5005) v = 40000 + 20 * noise;
    s[static_cast<size_t>(i)] = static_cast<uint16_t>(v);
  }
  return s;
}

SorFields Read(const sorfix::Bytes& bytes) {
  SorFields f;
  EXPECT_TRUE(ReadSorFields(bytes, f));
  return f;
}

// acquisitionOffset moves the samples' frame only: the events stay on the
// same samples.
SorFields Link(int acquisitionOffset = kAcquisitionOffset) {
  sorfix::GenParams gen;
  gen.userOffset = kUserOffset;
  sorfix::FxdParams fxd;
  fxd.acquisitionOffset = acquisitionOffset;
  fxd.dataSpacing = {1000000};
  fxd.pointsPerPulse = {kPoints};
  fxd.pulseWidths = {100};
  fxd.acquisitionRange = 600000;  // 12.253 km
  sorfix::KeyEvents key;
  sorfix::KeyEventPlan start, connector, end;
  start.number = 1;
  start.code = "0F9999";
  start.loss = 0;
  start.reflectance = 0;
  start.attenuation = 0;
  connector.number = 2;
  connector.propagationTime = 3000 * 100 - kUserOffset + acquisitionOffset;
  connector.loss = 500;
  connector.attenuation = 196;
  end.number = 3;
  end.code = "1E9999";
  end.propagationTime = 5000 * 100 - kUserOffset + acquisitionOffset;
  end.loss = 0;
  end.reflectance = -14000;
  end.attenuation = 196;
  key.events = {start, connector, end};
  key.endToEndLoss = 0;  // the file stores none: the samples judge
  sorfix::DataPts data;
  data.groups = {{LinkSamples(), 1000, std::nullopt}};
  return Read(sorfix::Builder().Gen(gen).Fxd(fxd).Data(data).Key(key).Build());
}

WindowTexts Table(std::vector<std::vector<std::string>> rows) {
  WindowTexts w;
  w.headings = {"No.",          "Type",       "Location[km]",   "Refl.[dB]",     "Ins.Loss[dB]", "Attn.[dB/km]",
                "Cum.Loss[dB]", "Dist.Prev.[km]", "Dist.End[km]", "Loss Prev.[dB]", "Comment"};
  w.table = std::move(rows);
  return w;
}

// The rows as the link's file gives them.
std::vector<std::vector<std::string>> RightRows() {
  return {{"1", "Start", "0.00000", "-.---", "-.---", "-.---", "-.---", "-.---", "8.27084", "-.---", "-.---"},
          {"2", "Refl.", "4.18648", "-45.000", "0.500", "0.196", "0.820", "4.18648", "4.08437", "0.820", "-.---"},
          {"3", "End", "8.27084", "-14.000", "-.---", "0.196", "2.120", "4.08437", "-.---", "0.800", "-.---"}};
}

std::vector<std::string> Fields(const Tally& t) {
  std::vector<std::string> out;
  for (const Wrong& w : t.wrong) out.push_back(w.field);
  return out;
}

TEST(TraceCheckJudging, TheFrameOfTheLinkFileIsTheToolsOwnReading) {
  const SorFields f = Link();
  EXPECT_EQ(f.userOffset, kUserOffset);
  EXPECT_EQ(f.acquisitionOffset, kAcquisitionOffset);
  EXPECT_EQ(f.samples.size(), static_cast<size_t>(kPoints));
  EXPECT_NEAR(SampleOfTime(f, 0), 950, 1e-9);
  EXPECT_NEAR(SampleOfTime(f, f.key.events[1].time), 3000, 1e-9);
  EXPECT_NEAR(PulseSamples(f), 5, 1e-9);
  const std::optional<ReflectionSpan> s = FindReflection(f, f.key.events[1].time);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rise, 3000);
  EXPECT_EQ(s->top, 3005);
  ASSERT_TRUE(SamplesDrop(f));
  EXPECT_NEAR(*SamplesDrop(f), 2.12, 0.02);
}

TEST(TraceCheckJudging, TheRightTableIsNotListed) {
  Tally t;
  JudgeTable(t, Link(), Table(RightRows()), kUnits[0], "Event Table [km]");
  EXPECT_GT(t.checked, 20);
  EXPECT_TRUE(t.wrong.empty()) << t.wrong.front().field << " " << t.wrong.front().shown << " / "
                               << t.wrong.front().expected;
}

TEST(TraceCheckJudging, EachFigureShownWrongIsListed) {
  const struct {
    size_t row, column;
    std::string shown, field;
  } cases[] = {
      // Measured a user offset's fibre too far.
      {1, 9, "1.220", "row 2 Loss Prev."},
      // 15 dB at the end of a link the samples show losing 2.1 dB (the
      // file stores no end-to-end loss).
      {2, 6, "15.000", "row 3 Cum.Loss"},
      // A figure where the samples show one is missing.
      {2, 6, "-.---", "row 3 Cum.Loss"},
      // The location with the user offset added.
      {1, 2, "6.22891", "row 2 Location"},
      {1, 7, "4.18638", "row 2 Dist.Prev."},
      {0, 8, "8.27184", "row 1 Dist.End"},
      {1, 4, "-.---", "row 2 Ins.Loss"},
      {1, 3, "-44.000", "row 2 Refl."},
      {2, 5, "0.296", "row 3 Attn."},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> rows = RightRows();
    rows[c.row][c.column] = c.shown;
    Tally t;
    JudgeTable(t, Link(), Table(rows), kUnits[0], "Event Table [km]");
    EXPECT_EQ(Fields(t), std::vector<std::string>{c.field}) << c.field << " shown " << c.shown;
  }
}

TEST(TraceCheckJudging, DistancesAreJudgedInTheUsersUnit) {
  std::vector<std::vector<std::string>> rows = RightRows();
  rows[1][2] = "13.73515";  // 4.186475 km in kft
  rows[2][2] = "8.27084";   // the km figure under a kft heading
  Tally t;
  WindowTexts w = Table(rows);
  JudgeTable(t, Link(), w, kUnits[1], "Event Table [kft]");
  const std::vector<std::string> fields = Fields(t);
  EXPECT_EQ(std::count(fields.begin(), fields.end(), "row 2 Location"), 0);
  EXPECT_EQ(std::count(fields.begin(), fields.end(), "row 3 Location"), 1);
}

SorFields ShortFibre(bool recovering = false) {
  // 0.255 m samples, a 10 ns pulse (4 samples): a clipped launch, 61 m of
  // fibre at 0.2 dB/km and a reflective end at sample 240. Recovering, the
  // receiver's level still falls along all of it, 1.2 dB in all and
  // 7 dB/km at the end, as on a short cord that is all recovery.
  std::vector<uint16_t> s(2000);
  for (int i = 0; i < 2000; ++i) {
    const int noise = (i * 7919) % 5 - 2;
    int v = 20000 + i / 20 + noise;
    if (recovering && i > 40 && i < 240) v += static_cast<int>(1200 * (1 - std::exp(-(i - 40) / 120.0)));
    if (i <= 40) v = 5000;
    if (i >= 240 && i <= 246) v = 9000;
    if (i > 246) v = 45000 + 30 * noise;
    s[static_cast<size_t>(i)] = static_cast<uint16_t>(v);
  }
  sorfix::GenParams gen;
  gen.userOffset = 0;
  sorfix::FxdParams fxd;
  fxd.acquisitionOffset = 0;
  fxd.dataSpacing = {125000};
  fxd.pointsPerPulse = {2000};
  fxd.pulseWidths = {10};
  sorfix::KeyEvents key;
  sorfix::KeyEventPlan start, end;
  start.code = "0F9999";
  start.reflectance = 0;
  end.number = 2;
  end.code = "1E9999";
  end.propagationTime = 240 * 125 / 10;
  end.attenuation = 200;
  end.reflectance = -14000;
  key.events = {start, end};
  key.endToEndLoss = 0;
  sorfix::DataPts data;
  data.groups = {{s, 1000, std::nullopt}};
  return Read(sorfix::Builder().Gen(gen).Fxd(fxd).Data(data).Key(key).Build());
}

TEST(TraceCheckJudging, AnEndRowOf15DbOnA61MetreFibreIsListed) {
  const SorFields f = ShortFibre();
  ASSERT_TRUE(SamplesDrop(f));
  EXPECT_NEAR(*SamplesDrop(f), 0.012, 0.05);
  for (const std::string& shown : {std::string("15.000"), std::string("0.012")}) {
    WindowTexts w = Table({{"1", "Start", "0.00000", "-.---", "-.---", "-.---", "-.---", "-.---", "0.06127", "-.---", ""},
                           {"2", "End", "0.06127", "-14.000", "-.---", "0.200", shown, "0.06127", "-.---", shown, ""}});
    Tally t;
    JudgeTable(t, f, w, kUnits[0], "Event Table [km]");
    const std::vector<std::string> fields = Fields(t);
    const bool listed = std::count(fields.begin(), fields.end(), "row 2 Cum.Loss") == 1;
    EXPECT_EQ(listed, shown == "15.000") << shown;
  }
}

TEST(TraceCheckJudging, AMarkOffItsReflectionIsListed) {
  // The first sample 50 samples past the panel, then 21.39 samples before
  // it (as instruments' files have): each wrong frame lands on a sample of
  // its own. The connector's reflection rises at sample 3000 in both.
  const struct {
    int acquisitionOffset;
    double sample;
    bool listed;
  } cases[] = {
      {kAcquisitionOffset, 3000, false},  // at the event's time in the samples' frame
      {kAcquisitionOffset, 3005, false},  // the reflection's top
      {kAcquisitionOffset, 3100, true},   // 100 samples past the peak
      {kAcquisitionOffset, 2050, true},   // the stored time alone, no offsets
      {kAcquisitionOffset, 2950, true},   // the user offset without the acquisition offset
      {-2139, 3000, false},
      {-2139, 2957.22, true},   // the acquisition offset taken with the other sign
      {-2139, 1978.61, true},   // the stored time alone
  };
  for (const auto& c : cases) {
    Tally t;
    JudgeOnReflection(t, Link(c.acquisitionOffset), 1, c.sample, "mark", "Trace", "row 2 mark");
    EXPECT_EQ(t.checked, 1);
    EXPECT_EQ(!t.wrong.empty(), c.listed) << c.acquisitionOffset << " " << c.sample;
  }
  // A non-reflective start is not judged.
  Tally t;
  JudgeOnReflection(t, Link(), 0, 0, "mark", "Trace", "row 1 mark");
  EXPECT_EQ(t.checked, 0);
}

TEST(TraceCheckJudging, MarksAreJudgedWhereTheyAreDrawn) {
  // Whatever the program's functions say of the marks, the drawing is
  // read: the connector's mark drawn 100 samples past its reflection is
  // listed, on the screen's picture and on a report graph's flags.
  const SorFields f = Link();
  const QImage symbol = plat::ResourceImage(plat::IDB_EVENT_REFLECT);
  ASSERT_FALSE(symbol.isNull());
  for (const double connectorAt : {3000.0, 3100.0}) {
    // The window: 0.1 pixel per sample; each symbol centred on its sample.
    QImage picture(600, 40, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
      QPainter p(&picture);
      for (const double at : {connectorAt, 5000.0})
        p.drawImage(static_cast<int>(at * 0.1 - symbol.width() / 2.0), 10, symbol);
    }
    Tally screen;
    JudgeDrawnMarks(screen, f, MarksInPicture(picture, symbol.width(), 0.1), "Trace");
    EXPECT_EQ(Fields(screen), connectorAt == 3000 ? std::vector<std::string>{} : std::vector<std::string>{"row 2 mark"});
    EXPECT_EQ(screen.checked, 2);

    // The page: a 679-unit box over the 5999 samples; a reflective flag's
    // strokes stand up to 11 units right of its left edge, 6 before its
    // sample.
    plat::RecordingDc page(600, true);
    page.SetMapMode(plat::MM_LOENGLISH);
    const plat::Rect box{50, -100, 729, -450};
    const plat::Pen dotted{plat::PS_DOT, 1, plat::RGB(100, 100, 100)};
    page.SelectPen(dotted);
    page.MoveTo(box.left, box.top);
    page.LineTo(box.left, box.bottom);
    page.SelectPen(plat::Pen{});
    for (const double at : {connectorAt, 5000.0}) {
      const int x = box.left + static_cast<int>(at * 679 / 5999) - 6, y = box.bottom + 16;
      for (const int dx : {2, 3, 5, 6}) {
        page.MoveTo(x + dx, y);
        page.LineTo(x + dx, y - 10);
      }
      page.MoveTo(x, y - 9);
      page.LineTo(x + 2, y - 9);
      page.MoveTo(x + 6, y - 11);
      page.LineTo(x + 11, y - 11);
    }
    Tally paper;
    JudgeDrawnMarks(paper, f, MarksInStrokes(page, box, 5999), "Normal page graph");
    EXPECT_EQ(Fields(paper), connectorAt == 3000 ? std::vector<std::string>{} : std::vector<std::string>{"row 2 mark"});
  }
}

TEST(TraceCheckJudging, EveryCumLossIsTheSamplesDropFromTheLaunch) {
  // A launch level read 0.3 dB off moves every Cum.Loss, and Cum.Loss to A
  // after a click, while Loss Prev. (a difference) stays right.
  std::vector<std::vector<std::string>> rows = RightRows();
  rows[1][6] = "1.120";
  rows[2][6] = "2.420";
  Tally t;
  JudgeTable(t, Link(), Table(rows), kUnits[0], "Event Table [km]");
  EXPECT_EQ(Fields(t), (std::vector<std::string>{"row 2 Cum.Loss", "row 3 Cum.Loss"}));
  // The old allowance of 0.5 dB at the End row no longer passes 0.3 dB.
  for (const auto& [shown, listed] : {std::pair<std::string, bool>{"1.120 dB", true}, {"0.820 dB", false}}) {
    Tally a;
    JudgeCumLossToA(a, Link(), 1, {{"Cum.Loss to A", shown}}, "Marker Information");
    EXPECT_EQ(a.checked, 1);
    EXPECT_EQ(!a.wrong.empty(), listed) << shown;
  }
}

// A link in the frame of Link() (the zero point at sample 950, 100 ns,
// 2.0422 m a sample) from its own samples and key events, each event given
// as its sample.
struct PlannedEvent {
  int sample;
  std::string code;
  int16_t loss;
  int32_t reflectance;
};
SorFields LinkOf(const std::vector<uint16_t>& samples, const std::vector<PlannedEvent>& events, int pulseNs = 100) {
  sorfix::GenParams gen;
  gen.userOffset = kUserOffset;
  sorfix::FxdParams fxd;
  fxd.acquisitionOffset = kAcquisitionOffset;
  fxd.dataSpacing = {1000000};
  fxd.pointsPerPulse = {static_cast<uint32_t>(samples.size())};
  fxd.pulseWidths = {static_cast<uint16_t>(pulseNs)};
  fxd.acquisitionRange = 600000;
  sorfix::KeyEvents key;
  for (const PlannedEvent& p : events) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(key.events.size() + 1);
    e.code = p.code;
    e.propagationTime = static_cast<uint32_t>(p.sample * 100 - kUserOffset + kAcquisitionOffset);
    e.loss = p.loss;
    e.reflectance = p.reflectance;
    e.attenuation = 196;
    key.events.push_back(e);
  }
  key.endToEndLoss = 0;
  sorfix::DataPts data;
  data.groups = {{samples, 1000, std::nullopt}};
  return Read(sorfix::Builder().Gen(gen).Fxd(fxd).Data(data).Key(key).Build());
}

// The samples of a link: level (in thousandths of a dB) at sample i, the
// front panel's clipped echo and a little noise added.
template <typename LevelAt>
std::vector<uint16_t> SamplesOf(int points, LevelAt level) {
  std::vector<uint16_t> s(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) {
    const int noise = (i * 7919) % 7 - 3;
    s[static_cast<size_t>(i)] = static_cast<uint16_t>(i < 20 ? 1500 : level(i) + noise);
  }
  return s;
}

TEST(TraceCheckJudging, ACumLossReadOnAReflectionsEdgeIsListed) {
  // After a reanalysis the program fits a 2-sample window on the trailing
  // edge of a 5 dB reflection (samples 3142-3150) and extrapolates it to
  // the event, 1.6 dB above anything the samples show there; the
  // section in front of that event is the reflection, no clean line. The
  // next row's Loss Prev. then shows a gain over fibre.
  const std::vector<uint16_t> samples = SamplesOf(6000, [](int i) {
    double v = 10000 + 0.4 * (i - 950);
    if (i >= 2500) v += 100;   // the splice
    if (i >= 3100) v += 10;    // the engine's small event
    if (i >= 3151) v += 300;   // the connector's loss behind its echo
    if (i >= 4600) v += 40;
    if (i >= 3142 && i <= 3150) v -= 5000;
    if (i >= 5500 && i <= 5505) v -= 8000;
    if (i > 5505) return 40000.0;
    return v;
  });
  const SorFields f = LinkOf(samples, {{950, "0F9999", 0, 0},
                                       {2500, "0F9999", 100, 0},
                                       {3100, "0F9999", 10, 0},
                                       {3151, "1F9999", 300, -40000},
                                       {4600, "0F9999", 40, 0},
                                       {5500, "1E9999", 0, -14000}});
  // Cum.Loss: 0.620, 0.960, 0.990 (the level before the connector's
  // step), 1.870, 2.270.
  const auto table = [](const std::string& connectorCum, const std::string& nextLossPrev) {
    return Table({{"1", "Start", "", "-.---", "-.---", "-.---", "-.---", "", "", "-.---", ""},
                  {"2", "Splice", "", "-.---", "0.100", "0.196", "0.620", "", "", "0.620", ""},
                  {"3", "Splice", "", "-.---", "0.010", "0.196", "0.960", "", "", "0.240", ""},
                  {"4", "Refl.", "", "-40.000", "0.300", "0.196", connectorCum, "", "", "0.020", ""},
                  {"5", "Splice", "", "-.---", "0.040", "0.196", "1.870", "", "", nextLossPrev, ""},
                  {"6", "End", "", "-14.000", "-.---", "0.196", "2.270", "", "", "0.360", ""}});
  };
  Tally right;
  JudgeLosses(right, f, table("0.990", "0.580"), "Trace Reanalysis, Save As, reopened: Event Table");
  EXPECT_TRUE(right.wrong.empty()) << right.wrong.front().field << " " << right.wrong.front().shown << " / "
                                   << right.wrong.front().expected;
  Tally wrong;
  JudgeLosses(wrong, f, table("2.915", "-1.345"), "Trace Reanalysis, Save As, reopened: Event Table");
  EXPECT_EQ(Fields(wrong), (std::vector<std::string>{"row 4 Cum.Loss", "row 5 Loss Prev."}));
  ASSERT_EQ(wrong.wrong.size(), 2u);
  EXPECT_EQ(wrong.wrong[0].kind, "Cum.Loss outside the samples' range over its section");
}

TEST(TraceCheckJudging, AFirstStretchThatIsAllRecoveryHasNoLaunchToJudgeFrom) {
  // On a 61 m cord the receiver may still be recovering at the End: no
  // fibre, so no launch level, no Cum.Loss and no attenuation of its own
  // to expect. On fibre the same "-.---" cells are listed.
  for (const bool recovering : {true, false}) {
    const SorFields f = ShortFibre(recovering);
    EXPECT_EQ(FirstStretchHoldsNoFibre(f), recovering);
    WindowTexts w = Table({{"1", "Start", "0.00000", "-.---", "-.---", "-.---", "-.---", "-.---", "0.06127", "-.---", ""},
                           {"2", "End", "0.06127", "-14.000", "-.---", "-.---", "-.---", "0.06127", "-.---", "-.---", ""}});
    Tally t;
    JudgeTable(t, f, w, kUnits[0], "Event Table [km]");
    EXPECT_EQ(Fields(t), recovering ? std::vector<std::string>{} : (std::vector<std::string>{"row 2 Attn.", "row 2 Cum.Loss"}))
        << recovering;
  }
}

TEST(TraceCheckJudging, ALaunchIsReadWhereTheFirstStretchBeginsBeforeItBends) {
  // 4.8 km of first stretch losing 0.176 dB/km for its first 2000 samples
  // and 0.215 dB/km after: a line fitted on its far part meets the zero
  // point 0.12 dB low. The splice's Cum.Loss is the true drop, 1.952.
  const std::vector<uint16_t> samples = SamplesOf(7000, [](int i) {
    const int d = i - 950;
    double v = 10000 + (d < 2000 ? 0.36 * d : 720 + 0.44 * (d - 2000));
    if (i >= 5750) v += 100;
    if (i >= 6500 && i <= 6505) v -= 8000;
    if (i > 6505) return 40000.0;
    return v;
  });
  const SorFields f = LinkOf(samples, {{950, "0F9999", 0, 0}, {5750, "0F9999", 100, 0}, {6500, "1E9999", 0, -14000}});
  const struct {
    std::string splice;
    bool listed;
  } cases[] = {{"1.952", false}, {"1.902", false}, {"2.064", true}, {"1.832", true}};
  for (const auto& c : cases) {
    Tally t;
    JudgeLosses(t, f,
                Table({{"1", "Start", "", "-.---", "-.---", "-.---", "-.---", "", "", "-.---", ""},
                       {"2", "Splice", "", "-.---", "0.100", "0.196", c.splice, "", "", c.splice, ""},
                       {"3", "End", "", "-14.000", "-.---", "0.196", "2.382", "", "", "0.330", ""}}),
                "Event Table [km]");
    const std::vector<std::string> fields = Fields(t);
    EXPECT_EQ(std::count(fields.begin(), fields.end(), "row 2 Cum.Loss"), c.listed ? 1 : 0) << c.splice;
  }
}

TEST(TraceCheckJudging, ALaunchIsReadPastTheReceiversRecovery) {
  // The receiver recovers from the front panel's echo over the first 250
  // samples of a 400-sample first stretch, its level rising 1.5 dB to meet
  // the fibre's line (0.196 dB/km). A launch line fitted on the recovery's
  // tail meets the zero point low, and every Cum.Loss then reads high; the
  // samples past the recovery give the splice's true 0.160 and the End's
  // 0.540.
  const std::vector<uint16_t> samples = SamplesOf(3000, [](int i) {
    const int d = i - 950;
    double v = 10000 + 0.4 * d - 470 * std::exp(-(d - 100) / 57.0);
    if (d < 60) v -= 8000 * (60 - d) / 60.0;  // the echo's trailing edge
    if (i >= 1350) v += 100;
    if (i >= 2050 && i <= 2055) v -= 8000;
    if (i > 2055) return 40000.0;
    return v;
  });
  const SorFields f = LinkOf(samples, {{950, "0F9999", 0, 0}, {1350, "0F9999", 100, 0}, {2050, "1E9999", 0, -14000}});
  const struct {
    std::string splice, end;
    bool listed;
  } cases[] = {{"0.160", "0.540", false}, {"0.130", "0.510", false}, {"0.300", "0.680", true}, {"0.020", "0.400", true}};
  for (const auto& c : cases) {
    Tally t;
    JudgeLosses(t, f,
                Table({{"1", "Start", "", "-.---", "-.---", "-.---", "-.---", "", "", "-.---", ""},
                       {"2", "Splice", "", "-.---", "0.100", "0.196", c.splice, "", "", "0.160", ""},
                       {"3", "End", "", "-14.000", "-.---", "0.196", c.end, "", "", "0.280", ""}}),
                "Trace Reanalysis, Save As, reopened: Event Table");
    EXPECT_EQ(Fields(t), c.listed ? (std::vector<std::string>{"row 2 Cum.Loss", "row 3 Cum.Loss"})
                                  : std::vector<std::string>{})
        << c.splice << (t.wrong.empty() ? "" : " " + t.wrong.front().field + " " + t.wrong.front().expected + " / " + t.wrong.back().expected);
  }
}

TEST(TraceCheckJudging, ANearPartRisingFasterThanTheFibreIsTheReceiversRecovery) {
  // An event added by hand half way along a first stretch shortens it to
  // 500 samples. The receiver recovers over the 30 samples past the front
  // panel's dead zone, rising 0.15 dB onto the fibre's line, in a straight
  // ramp: the stretch's nearest sixteenth lies all on it and keeps one
  // slope, 13 times the fibre's further on. Read from it, the zero point
  // lies 0.25 dB low and every Cum.Loss 0.25 dB high; the fibre itself
  // gives 0.200 and 0.420.
  const std::vector<uint16_t> samples = SamplesOf(2600, [](int i) {
    const int d = i - 950;
    double v = 10000 + 0.4 * d;
    if (d < 50) v -= 150 * (50 - d) / 30.0;
    if (i >= 2000 && i <= 2005) v -= 8000;
    if (i > 2005) return 40000.0;
    return v;
  });
  const SorFields f = LinkOf(samples, {{950, "0F9999", 0, 0}, {1450, "0F9999", 0, 0}, {2000, "1E9999", 0, -14000}});
  for (const auto& [event, end, listed] : {std::tuple<std::string, std::string, bool>{"0.200", "0.420", false},
                                          {"0.450", "0.670", true}}) {
    Tally t;
    JudgeLosses(t, f,
                Table({{"1", "Start", "", "-.---", "-.---", "-.---", "-.---", "", "", "-.---", ""},
                       {"2", "NonRefl.", "", "-.---", "0.000", "0.196", event, "", "", "0.200", ""},
                       {"3", "End", "", "-14.000", "-.---", "0.196", end, "", "", "0.220", ""}}),
                "Add Event, Save As, reopened: Event Table");
    EXPECT_EQ(Fields(t), listed ? (std::vector<std::string>{"row 2 Cum.Loss", "row 3 Cum.Loss"})
                                : std::vector<std::string>{})
        << event << (t.wrong.empty() ? "" : " " + t.wrong.front().field + " " + t.wrong.front().expected);
  }
}

TEST(TraceCheckJudging, AShortSectionsLossPrevIsTheSamplesDifferenceLessTheShownLoss) {
  // A splice stores 0.100 dB where the samples show no step, and the next
  // one stands 50 samples (0.102 km, 0.020 dB of fibre) behind it, too
  // close for a line. The samples' level difference less the shown loss,
  // -0.080, is right; the fibre alone, which leaves the shown loss out, is
  // not.
  const std::vector<uint16_t> samples = SamplesOf(4000, [](int i) {
    double v = 10000 + 0.4 * (i - 950);
    if (i >= 2050) v += 100;
    if (i >= 3000 && i <= 3005) v -= 8000;
    if (i > 3005) return 40000.0;
    return v;
  });
  const SorFields f = LinkOf(
      samples, {{950, "0F9999", 0, 0}, {2000, "0F9999", 100, 0}, {2050, "0F9999", 100, 0}, {3000, "1E9999", 0, -14000}});
  for (const auto& [shown, listed] : {std::pair<std::string, bool>{"-0.080", false}, {"0.020", true}}) {
    Tally t;
    JudgeLosses(t, f,
                Table({{"1", "Start", "", "-.---", "-.---", "-.---", "-.---", "", "", "-.---", ""},
                       {"2", "Splice", "", "-.---", "0.100", "0.196", "0.420", "", "", "0.420", ""},
                       {"3", "Splice", "", "-.---", "0.100", "0.196", "0.440", "", "", shown, ""},
                       {"4", "End", "", "-14.000", "-.---", "0.196", "0.920", "", "", "0.380", ""}}),
                "Event Table [km]");
    EXPECT_EQ(Fields(t), listed ? std::vector<std::string>{"row 3 Loss Prev."} : std::vector<std::string>{})
        << shown << (t.wrong.empty() ? "" : " " + t.wrong.front().field + " " + t.wrong.front().expected);
  }
  // A splice 0.5 dB, 40 samples before the first one, deleted: the first
  // one's level is the samples' past that step, which no line or mean over
  // the long section before it gives; the short section's Loss Prev. is
  // then the fibre alone, and the deleted step counted there is listed.
  const std::vector<uint16_t> deleted = SamplesOf(4000, [](int i) {
    double v = 10000 + 0.4 * (i - 950);
    if (i >= 1960) v += 500;
    if (i >= 2000) v += 100;
    if (i >= 2050) v += 100;
    if (i >= 3000 && i <= 3005) v -= 8000;
    if (i > 3005) return 40000.0;
    return v;
  });
  SorFields g = LinkOf(
      deleted, {{950, "0F9999", 0, 0}, {2000, "0F9999", 100, 0}, {2050, "0F9999", 100, 0}, {3000, "1E9999", 0, -14000}});
  for (const SorEvent& e : g.key.events) g.openedEventTimes.push_back(e.time);
  g.openedEventTimes.push_back(g.key.events[1].time - 40 * 100);
  for (const auto& [shown, listed] : {std::pair<std::string, bool>{"0.020", false}, {"0.520", true}}) {
    Tally t;
    JudgeLosses(t, g,
                Table({{"1", "Start", "", "-.---", "-.---", "-.---", "-.---", "", "", "-.---", ""},
                       {"2", "Splice", "", "-.---", "0.100", "0.196", "-.---", "", "", "-.---", ""},
                       {"3", "Splice", "", "-.---", "0.100", "0.196", "-.---", "", "", shown, ""},
                       {"4", "End", "", "-14.000", "-.---", "0.196", "1.520", "", "", "0.380", ""}}),
                "Delete Event, Save As, reopened: Event Table");
    const std::vector<std::string> fields = Fields(t);
    EXPECT_EQ(std::count(fields.begin(), fields.end(), "row 3 Loss Prev."), listed ? 1 : 0)
        << shown << (t.wrong.empty() ? "" : " " + t.wrong.front().field + " " + t.wrong.front().expected);
  }
}

TEST(TraceCheckJudging, ADeletedEventsStepCountsInTheNextLossPrev) {
  // The connector deleted: the End's Loss Prev. spans its 0.5 dB step as
  // well as the fibre (2.120), which the stored attenuation alone (1.621)
  // does not give. Judged with the opened file's events, nothing is
  // listed; without them, the step would be taken for a wrong figure.
  SorFields f = Link();
  for (const SorEvent& e : f.key.events) f.openedEventTimes.push_back(e.time);
  f.key.events.erase(f.key.events.begin() + 1);
  const WindowTexts w =
      Table({{"1", "Start", "0.00000", "-.---", "-.---", "-.---", "-.---", "-.---", "8.27084", "-.---", ""},
             {"2", "End", "8.27084", "-14.000", "-.---", "0.196", "2.120", "8.27084", "-.---", "2.120", ""}});
  Tally t;
  JudgeLosses(t, f, w, "Delete Event, Save As, reopened: Event Table");
  EXPECT_TRUE(t.wrong.empty()) << t.wrong.front().field << " " << t.wrong.front().expected;
  f.openedEventTimes.clear();
  Tally without;
  JudgeLosses(without, f, w, "Event Table [km]");
  EXPECT_EQ(Fields(without), std::vector<std::string>{"row 2 Loss Prev."});
}

TEST(TraceCheckJudging, AfterADeleteTheNextSectionStartsBehindTheDeletedStep) {
  // A 0.363 dB gain at 2000, then a splice storing 0.078 where its samples
  // step 0.020, 600 samples (0.048 dB of fibre) before the next: that
  // row's Loss Prev. is -0.010, a loss stored above its step, on the
  // opened file and after the gain is deleted alike. The section in front
  // of the splice then spans the gain's step and keeps no line; its level
  // is read behind the step, as in the opened file.
  const std::vector<uint16_t> samples = SamplesOf(4200, [](int i) {
    double v = 10000 + 0.08 * (i - 950);
    if (i >= 2000) v -= 363;
    if (i >= 2300) v += 20;
    if (i >= 3500 && i <= 3505) v -= 8000;
    if (i > 3505) return 40000.0;
    return v;
  });
  SorFields f = LinkOf(samples, {{950, "0F9999", 0, 0},
                                 {2000, "0F9999", -363, 0},
                                 {2300, "0F9999", 78, 0},
                                 {2900, "0F9999", 0, 0},
                                 {3500, "1E9999", 0, -14000}});
  for (const SorEvent& e : f.key.events) f.openedEventTimes.push_back(e.time);
  f.key.events.erase(f.key.events.begin() + 1);
  Tally t;
  const WindowTexts w = Table({{"1", "Start", "", "-.---", "-.---", "-.---", "-.---", "", "", "-.---", ""},
                               {"2", "Splice", "", "-.---", "0.078", "0.196", "-0.255", "", "", "-0.255", ""},
                               {"3", "Splice", "", "-.---", "0.000", "0.196", "-0.187", "", "", "-0.010", ""},
                               {"4", "End", "", "-14.000", "-.---", "0.196", "-0.139", "", "", "0.048", ""}});
  JudgeLosses(t, f, w, "Delete Event, Save As, reopened: Event Table");
  JudgeLossPrevNotNegative(t, f, w, "Delete Event, Save As, reopened: Event Table");
  EXPECT_TRUE(t.wrong.empty()) << t.wrong.front().field << " " << t.wrong.front().shown << " " << t.wrong.front().expected;
}

TEST(TraceCheckJudging, ALossStoredAboveItsStepBehindAShortSectionMayLeaveANegativeLossPrev) {
  // A splice 50 samples behind another stores 0.110 where its samples step
  // 0.020; 620 samples (0.050 dB of fibre) on, the next row's Loss Prev.
  // is -0.040, as the samples' level difference less the shown loss gives
  // it. The short section in front of the splice holds no line, but its
  // carried mean still gives that difference; a gain the samples do not
  // show is listed.
  const std::vector<uint16_t> samples = SamplesOf(4200, [](int i) {
    double v = 10000 + 0.08 * (i - 950);
    if (i >= 2000) v += 100;
    if (i >= 2050) v += 20;
    if (i >= 3500 && i <= 3505) v -= 8000;
    if (i > 3505) return 40000.0;
    return v;
  });
  const SorFields f = LinkOf(samples, {{950, "0F9999", 0, 0},
                                       {2000, "0F9999", 100, 0},
                                       {2050, "0F9999", 110, 0},
                                       {2670, "0F9999", 0, 0},
                                       {3500, "1E9999", 0, -14000}});
  for (const auto& [shown, listed] : {std::pair<std::string, bool>{"-0.040", false}, {"-0.300", true}}) {
    Tally t;
    JudgeLossPrevNotNegative(t, f,
                             Table({{"1", "Start", "", "-.---", "-.---", "-.---", "-.---", "", "", "-.---", ""},
                                    {"2", "Splice", "", "-.---", "0.100", "0.196", "0.084", "", "", "0.084", ""},
                                    {"3", "Splice", "", "-.---", "0.110", "0.196", "0.188", "", "", "0.004", ""},
                                    {"4", "Splice", "", "-.---", "0.000", "0.196", "0.258", "", "", shown, ""},
                                    {"5", "End", "", "-14.000", "-.---", "0.196", "0.323", "", "", "0.065", ""}}),
                             "Trace Reanalysis, Save As, reopened: Event Table");
    EXPECT_EQ(Fields(t), listed ? std::vector<std::string>{"row 4 Loss Prev."} : std::vector<std::string>{})
        << shown << (t.wrong.empty() ? "" : " " + t.wrong.front().expected);
  }
}

TEST(TraceCheckJudging, ALossTypedByHandLeavesTheRestOfItsStepToTheNextLossPrev) {
  // A splice stepping 0.5 dB, its loss typed as 0.321, and the End 60
  // samples (0.123 km, 0.024 dB of fibre) behind it: the End's Loss Prev.
  // carries the other 0.179 dB. Too short a section for the samples'
  // difference, it is not judged by the fibre alone after the typed loss.
  const std::vector<uint16_t> samples = SamplesOf(4000, [](int i) {
    double v = 10000 + 0.4 * (i - 950);
    if (i >= 3000) v += 500;
    if (i >= 3060 && i <= 3065) v -= 8000;
    if (i > 3065) return 40000.0;
    return v;
  });
  const SorFields f = LinkOf(samples, {{950, "0F9999", 0, 0}, {3000, "0F9999", 321, 0}, {3060, "1E9999", 0, -14000}});
  const WindowTexts w = Table({{"1", "Start", "", "-.---", "-.---", "-.---", "-.---", "", "", "-.---", ""},
                               {"2", "Splice", "", "-.---", "0.321", "0.196", "0.820", "", "", "0.820", ""},
                               {"3", "End", "", "-14.000", "-.---", "0.196", "1.344", "", "", "0.203", ""}});
  Tally typed;
  JudgeLosses(typed, f, w, "Modify Event loss, Save As, reopened: Event Table", 1);
  EXPECT_TRUE(typed.wrong.empty()) << typed.wrong.front().field << " " << typed.wrong.front().expected;
  Tally stored;
  JudgeLosses(stored, f, w, "Event Table [km]");
  EXPECT_EQ(Fields(stored), std::vector<std::string>{"row 3 Loss Prev."});
}

TEST(TraceCheckJudging, AnAddedEventsTypedLossLeavesTheNextLossPrevToTheSamples) {
  // An event added where the samples show no step, its loss typed as
  // 0.123, and the End 60 samples (0.024 dB of fibre) behind it: the End's
  // Loss Prev. is the fibre less the typed loss, -0.099. The added row is
  // found as the saved file's event the opened file lacked; judged as a loss
  // typed by hand nothing is listed, by the fibre alone the row is.
  const std::vector<uint16_t> samples = SamplesOf(4000, [](int i) {
    double v = 10000 + 0.4 * (i - 950);
    if (i >= 3060 && i <= 3065) v -= 8000;
    if (i > 3065) return 40000.0;
    return v;
  });
  const SorFields opened = LinkOf(samples, {{950, "0F9999", 0, 0}, {3060, "1E9999", 0, -14000}});
  const SorFields saved = LinkOf(samples, {{950, "0F9999", 0, 0}, {3000, "0A9999", 123, 0}, {3060, "1E9999", 0, -14000}});
  const std::optional<size_t> added = AddedRow(opened.key, saved.key);
  ASSERT_EQ(added, std::optional<size_t>(1));
  EXPECT_EQ(AddedRow(saved.key, saved.key), std::nullopt);
  const WindowTexts w = Table({{"1", "Start", "", "-.---", "-.---", "-.---", "-.---", "", "", "-.---", ""},
                               {"2", "Splice", "", "-.---", "0.123", "0.196", "0.820", "", "", "0.820", ""},
                               {"3", "End", "", "-14.000", "-.---", "0.196", "0.844", "", "", "-0.099", ""}});
  Tally typed;
  JudgeLosses(typed, saved, w, "Add Event, Save As, reopened: Event Table", added);
  EXPECT_TRUE(typed.wrong.empty()) << typed.wrong.front().field << " " << typed.wrong.front().expected;
  Tally fibre;
  JudgeLosses(fibre, saved, w, "Add Event, Save As, reopened: Event Table");
  EXPECT_EQ(Fields(fibre), std::vector<std::string>{"row 3 Loss Prev."});
}

TEST(TraceCheckJudging, ARowPastTheEndShowsNoLossPrev) {
  // An event 1 km behind the End, where the samples still show fibre: by
  // the program's rule it has no Loss Prev.
  SorFields f = Link();
  SorEvent past = f.key.events[2];
  past.code = "1F9999";
  past.time += 500 * 100;
  f.key.events.push_back(past);
  for (const auto& [shown, listed] : {std::pair<std::string, bool>{"-.---", false}, {"0.196", true}}) {
    std::vector<std::vector<std::string>> rows = RightRows();
    rows.push_back({"4", "Refl.", "9.29194", "-14.000", "-.---", "0.196", "-.---", "1.02110", "-.---", shown, ""});
    Tally t;
    JudgeLosses(t, f, Table(rows), "Event Table [km]");
    EXPECT_EQ(Fields(t), listed ? std::vector<std::string>{"row 4 Loss Prev."} : std::vector<std::string>{}) << shown;
  }
}

TEST(TraceCheckJudging, AFirstEventPastTheZeroPointHasItsCumLoss) {
  // No event at the zero point: the connector is row 1, 2050 samples of
  // fibre (0.820 dB) in. "-.---" there is listed, as a wrong figure is, and
  // Cum.Loss to A after a click on it is judged too.
  SorFields f = Link();
  f.key.events.erase(f.key.events.begin());
  const struct {
    std::string connector;
    bool listed;
  } cases[] = {{"0.820", false}, {"-.---", true}, {"1.120", true}};
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> rows = RightRows();
    rows.erase(rows.begin());
    rows[0][6] = c.connector;
    Tally t;
    JudgeLosses(t, f, Table(rows), "Event Table [km]");
    EXPECT_EQ(Fields(t), c.listed ? std::vector<std::string>{"row 1 Cum.Loss"} : std::vector<std::string>{})
        << c.connector;
    Tally a;
    JudgeCumLossToA(a, f, 0, {{"Cum.Loss to A", c.connector + " dB"}}, "Marker Information");
    EXPECT_EQ(a.wrong.size(), c.connector == "1.120" ? 1u : 0u) << c.connector;
  }
}

TEST(TraceCheckJudging, LossPrevIsTheSamplesLevelDifferenceLessTheShownLoss) {
  // The connector stores 0.3 dB where the samples step 0.5 dB: row 3's
  // Loss Prev. carries the other 0.2 dB (1.000), not the bare fibre's
  // 0.800. A connector stored without a loss shows "-.---": row 3 then
  // carries the whole step, and is not judged.
  const struct {
    int storedLoss;
    std::string insLoss, lossPrev;
    bool listed;
  } cases[] = {{300, "0.300", "1.000", false}, {300, "0.300", "1.300", true}, {0, "-.---", "1.300", false}};
  for (const auto& c : cases) {
    SorFields f = Link();
    f.key.events[1].loss = static_cast<int16_t>(c.storedLoss);
    std::vector<std::vector<std::string>> rows = RightRows();
    rows[1][4] = c.insLoss;
    rows[2][9] = c.lossPrev;
    Tally t;
    JudgeTable(t, f, Table(rows), kUnits[0], "Event Table [km]");
    EXPECT_EQ(Fields(t), c.listed ? std::vector<std::string>{"row 3 Loss Prev."} : std::vector<std::string>{})
        << c.insLoss << " " << c.lossPrev;
  }
}

TEST(TraceCheckJudging, NoAttenuationStoredAt1550NmNeedsNoFigure) {
  // The wavelength is stored in tenths of a nm: a stored 0 or less may show
  // "-.---", 0 or itself, never a slope of its own.
  const struct {
    int stored;
    std::string shown;
    bool listed;
  } cases[] = {{0, "0.000", false}, {0, "-.---", false}, {0, "0.196", true},
               {-20, "-0.020", false}, {150, "0.150", false}, {150, "-.---", true}};
  for (const auto& c : cases) {
    SorFields f = Link();
    f.wavelength = 15500;
    f.key.events[2].attenuation = static_cast<int16_t>(c.stored);
    std::vector<std::vector<std::string>> rows = RightRows();
    rows[2][5] = c.shown;
    Tally t;
    JudgeTable(t, f, Table(rows), kUnits[0], "Event Table [km]");
    const std::vector<std::string> fields = Fields(t);
    EXPECT_EQ(std::count(fields.begin(), fields.end(), "row 3 Attn."), c.listed ? 1 : 0) << c.stored << " " << c.shown;
  }
}

TEST(TraceCheckJudging, TheSummaryIsTheEndRowsSpan) {
  // 61 m of fibre losing 0.012 dB: a summary that counts the launch fibre
  // too (0.318 dB, 5.190 dB/km) is listed, and so is an attenuation that
  // is not the loss over the length.
  // The instrument's markers start at the front panel, a launch fibre
  // before the zero point.
  SorFields f = ShortFibre();
  f.key.endToEndLoss = 318;
  f.key.endToEndMarkers[0] = -5000;
  const struct {
    std::string loss, attn;
    std::vector<std::string> listed;
  } cases[] = {{"0.012 dB", "0.196 dB/km", {}},
               {"0.318 dB", "5.190 dB/km", {"Total Loss"}},
               {"0.012 dB", "5.097 dB/km", {"Total Attn."}}};
  for (const auto& c : cases) {
    WindowTexts w = Table({{"1", "Start", "0.00000", "-.---", "-.---", "-.---", "-.---", "-.---", "0.06127", "-.---", ""},
                           {"2", "End", "0.06127", "-14.000", "-.---", "0.200", "0.012", "0.06127", "-.---", "0.012", ""}});
    w.fiber = {{"Total Length", "0.06127 km"}, {"Total Loss", c.loss}, {"Total Attn.", c.attn}};
    Tally t;
    JudgeFiberSummary(t, f, w, kUnits[0], "Total Fiber Information [km]");
    EXPECT_EQ(Fields(t), c.listed) << c.loss << " " << c.attn;
  }
  // Markers from the zero point: the stored loss is the table's span and
  // is shown as stored, whatever the End row reads.
  f.key.endToEndMarkers[0] = 0;
  for (const auto& [loss, listed] : {std::pair<std::string, bool>{"0.318 dB", false}, {"0.012 dB", true}}) {
    WindowTexts w = Table({{"1", "Start", "0.00000", "-.---", "-.---", "-.---", "-.---", "-.---", "0.06127", "-.---", ""},
                           {"2", "End", "0.06127", "-14.000", "-.---", "0.200", "0.012", "0.06127", "-.---", "0.012", ""}});
    w.fiber = {{"Total Length", "0.06127 km"}, {"Total Loss", loss}};
    Tally t;
    JudgeFiberSummary(t, f, w, kUnits[0], "Total Fiber Information [km]");
    EXPECT_EQ(Fields(t), listed ? std::vector<std::string>{"Total Loss"} : std::vector<std::string>{}) << loss;
  }
}

TEST(TraceCheckJudging, AReanalysedTableThatReopensOtherwiseIsListed) {
  WindowTexts kept = Table(RightRows());
  for (const auto& [cum, listed] : {std::pair<std::string, bool>{"2.121", false}, {"11.120", true}}) {
    WindowTexts reopened = kept;
    reopened.table[2][6] = cum;
    Tally t;
    JudgeReopenedLosses(t, kept, reopened, "Trace Reanalysis, Save As, reopened");
    EXPECT_EQ(t.wrong.size(), listed ? 1u : 0u) << cum;
  }
  // A Loss Prev. of fibre the reanalysis shows as a gain.
  std::vector<std::vector<std::string>> rows = RightRows();
  rows[2][9] = "-13.492";
  Tally t;
  JudgeLossPrevNotNegative(t, Link(), Table(rows), "Trace Reanalysis");
  EXPECT_EQ(Fields(t), std::vector<std::string>{"row 3 Loss Prev."});
  Tally right;
  JudgeLossPrevNotNegative(right, Link(), Table(RightRows()), "Trace Reanalysis");
  EXPECT_TRUE(right.wrong.empty());
}

TEST(TraceCheckJudging, ABatchPageIsJudgedAgainstTheWindows) {
  WindowTexts w = Table(RightRows());
  w.fiber = {{"Total Length", "8.27084 km"}, {"Total Loss", "2.120 dB"}, {"Total ORL", "7.058 dB"}};
  for (const auto& [orl, listed] : {std::pair<std::string, bool>{"7.058 dB", false}, {"0.000 dB", true}}) {
    Tally t;
    JudgePrintedSummary(t, {"Total Length:8.27084 km Total Loss:2.120 dB", "Total ORL:" + orl}, w, "Batch Print page");
    EXPECT_EQ(t.checked, 3);
    EXPECT_EQ(Fields(t), listed ? std::vector<std::string>{"Total ORL"} : std::vector<std::string>{}) << orl;
  }
}

TEST(TraceCheckJudging, MarkerInformationAfterAClickIsTheFilesEvent) {
  const SorFields f = Link();
  const struct {
    size_t row;
    std::string loss, refl;
    size_t listed;
  } cases[] = {
      {1, "  0.500 dB", "-45.000 dB", 0},
      // The bare fibre's figures where the event's belong.
      {1, "  0.013 dB", "  --.--- dB", 2},
      // The end has no loss of its own; the start at time 0 none either.
      {2, "  -.--- dB", "-14.000 dB", 0},
      {2, "  0.500 dB", "-14.000 dB", 1},
      {0, "  -.--- dB", "  --.--- dB", 0},
  };
  for (const auto& c : cases) {
    Tally t;
    JudgeClickedRow(t, f, c.row, {{"Ins.Loss at A", c.loss}, {"Refl. at A", c.refl}}, "Marker Information");
    EXPECT_EQ(t.wrong.size(), c.listed) << c.row << " " << c.loss << " " << c.refl;
  }
}

TEST(TraceCheckJudging, RangeWithinTwoPercentOfTheTimeField) {
  const SorFields f = Link();  // 12.253 km
  const struct {
    std::string shown;
    int unit;
    bool listed;
  } cases[] = {{"12.3 km", 0, false}, {"12.253 km", 0, false}, {"40.2 kft", 1, false}, {"7.6 mi", 2, false},
               {"12.0 km", 0, false}, {"11.9 km", 0, true},    {"24.5 km", 0, true},   {"6.1 km", 0, true},
               {"12.3 mi", 2, true},  {"Auto", 0, true}};
  for (const auto& c : cases) {
    Tally t;
    JudgeRange(t, "Parameters", c.shown, f, kUnits[c.unit]);
    EXPECT_EQ(!t.wrong.empty(), c.listed) << c.shown;
  }
}

TEST(TraceCheckJudging, AReanalysisThatChangedNoKeyEventIsSeen) {
  const SorFields f = Link();
  EXPECT_FALSE(KeyEventsChanged(f.key, f.key));
  SorKey moved = f.key;
  moved.events[1].time += 1;
  EXPECT_TRUE(KeyEventsChanged(f.key, moved));
  SorKey fewer = f.key;
  fewer.events.pop_back();
  EXPECT_TRUE(KeyEventsChanged(f.key, fewer));
}

TEST(TraceCheckJudging, OnlyWholeWordValuesCountAsHugeFigures) {
  const struct {
    std::string text;
    bool huge;
  } cases[] = {
      {"  1.234 dB", false},
      {"10000000000.000", true},
      {"Total Loss: 1234567.000 dB", true},
      {"nan dB", true},
      {"-inf", true},
      {"4b7e81a9c2.sor", false},
      {"Comment: maintenance window", false},
      {"infrared 1550 nm", false},
      {"-.---", false},
      {"12/03/2026 10:00:00", false},
  };
  for (const auto& c : cases) EXPECT_EQ(!HugeFigures(c.text).empty(), c.huge) << c.text;
}

// Markers and cumulative losses travel through a save only in the
// program's own UserName values: a UserName entry the Map lists empty (the
// writer lists one for any record without them, the generated traces among
// them) keeps none, so the check expects none to survive; a block with the
// program's mark does.
TEST(TraceCheckJudging, OnlyAUserNameBlockWithTheProgramsValuesKeepsMarkers) {
  sorfix::UserName foreign;
  foreign.magic = 12345;
  sorfix::UserName old;
  old.ver = 150;
  const struct {
    const char* what;
    sorfix::Builder file;
    bool own;
  } cases[] = {
      {"no UserName", sorfix::Builder().Gen().Fxd().Key().Data(), false},
      {"listed empty", sorfix::Builder().Gen().Fxd().Key().Data().Listed("UserName", 0), false},
      {"another program's mark", sorfix::Builder().Gen().Fxd().Key().Data().User(foreign), false},
      {"a version before 200", sorfix::Builder().Gen().Fxd().Key().Data().User(old), false},
      {"the program's own", sorfix::Builder().Gen().Fxd().Key().Data().User(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HoldsOwnBlock(Read(c.file.Build())), c.own);
  }
}

// After a Delete of the clicked row, the marker's Ins.Loss and Refl. were
// measured with that gone event's fit windows, which no file keeps: they
// are not asked of the reopened trace. Every other readout is, and with the
// program's own block the markers and Cum.Loss are.
TEST(TraceCheckJudging, ASaveKeepsOutOnlyWhatNoFileHolds) {
  const SaveKeeps deleted{true, true, false}, modified{true, false, false}, foreign{false, false, false},
      reanalysed{true, false, true};
  const struct {
    SaveKeeps k;
    const char* window;
    const char* field;
    bool out;
  } cases[] = {
      {deleted, "Marker Information", "Ins.Loss at A", true},
      {deleted, "Marker Information", "Refl. at A", true},
      {deleted, "Marker Information", "Cum.Loss to A", false},
      {deleted, "Marker Information", "A-B", false},
      {deleted, "Event Table", "Ins.Loss[dB]", false},
      {modified, "Marker Information", "Ins.Loss at A", false},
      {foreign, "Marker Information", "A-B", true},
      {foreign, "Event Table", "Cum.Loss[dB]", true},
      {foreign, "Total Fiber Information", "Total Loss", false},
      {reanalysed, "Parameters", "Threshold", true},
      {modified, "Parameters", "Threshold", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeptOutOfASave(c.k, c.window, c.field), c.out) << c.window << " | " << c.field;
}

}  // namespace
}  // namespace tracecheck
