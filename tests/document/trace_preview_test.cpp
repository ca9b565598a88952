#include "document/trace_preview.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "document/sor_checksum.h"
#include "uitext/ui_text.h"
#include "support/sor_builder.h"

using sorfix::Builder;
using sorfix::Bytes;
using sorfix::FxdParams;

namespace {

constexpr size_t kMaxFile = 294912;

// The program's unit state, put back around every test.
class PreviewGlobals : public ::testing::Test {
protected:
  void SetUp() override {
    InitLanguageStrings();
    SelectLanguage(0);
    Reset();
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    g_strPreviewUnit.clear();
    SetLengthUnit("km");
  }
};

class SorPreview : public PreviewGlobals {};
class PreviewText : public PreviewGlobals {};
class BatchTraceCheck : public PreviewGlobals {};

// A local zone far from UTC, so that a local-time breakdown shows.
class ScopedTz {
public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  std::optional<std::string> old_;
};

// The range every window shows for the builder's default FxdParams: the
// range in time, converted by the group index.
const float kDefaultRangeKm = static_cast<float>(2.99792458 / 146800 * 123456);

Builder SorBuilder(const FxdParams& f = {}, int events = 3) {
  Builder b;
  b.Gen().Sup().Fxd(f).Data(sorfix::Ramp(50)).Key(sorfix::MakeEvents(events)).Lnk().User();
  return b;
}

Bytes FilledBytes(size_t n, const char* start = "") {
  Bytes out(n, 0x11);
  std::memcpy(out.data(), start, std::strlen(start));
  return out;
}

Bytes SorOfSize(size_t n) {
  Builder b = SorBuilder();
  const size_t base = b.Build().size();
  b.Trailing(Bytes(n - base, 0));
  return b.Build();
}

struct ParseResult {
  int result;
  TracePreview p;
};

ParseResult Parse(const Bytes& bytes, TracePreview p = {}) {
  int r = ParseSorPreview(bytes.data(), static_cast<uint32_t>(bytes.size()), p);
  return {r, p};
}

}  // namespace

TEST_F(SorPreview, ReadsDateUnitWavelengthPulseRangeAndEventCount) {
  FxdParams f;
  f.dateTime = 1700000000;  // 2023-11-14 22:13:20 UTC
  f.actualWavelength = 13100;
  f.pulseWidths = {30, 100, 1000};
  f.dataSpacing = {1, 2, 3};
  f.pointsPerPulse = {4, 5, 6};
  auto [r, p] = Parse(SorBuilder(f, 7).Build());
  EXPECT_EQ(r, 1);
  EXPECT_EQ(p.nYear, 2023);
  EXPECT_EQ(p.nMonth, 11);
  EXPECT_EQ(p.nMday, 14);
  EXPECT_EQ(p.nHour, 22);
  EXPECT_EQ(p.nMin, 13);
  EXPECT_EQ(p.nSec, 20);
  EXPECT_EQ(p.nWavelength, 1310);
  EXPECT_EQ(p.nPulseWidth, 1000);  // the last one
  EXPECT_FLOAT_EQ(p.fRange, kDefaultRangeKm);
  EXPECT_EQ(p.nKeyEvents, 7);
  EXPECT_EQ(g_strPreviewUnit, "km");
}

TEST_F(SorPreview, NoPulseWidthsKeepsThePulseWidthItHad) {
  FxdParams f;
  f.pulseWidths = {};
  f.dataSpacing = {};
  f.pointsPerPulse = {};
  TracePreview start;
  start.nPulseWidth = 77;
  auto [r, p] = Parse(SorBuilder(f).Build(), start);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(p.nPulseWidth, 77);
  EXPECT_EQ(p.nWavelength, 1550);  // the fields after the arrays are still in step
  EXPECT_FLOAT_EQ(p.fRange, kDefaultRangeKm);
}

// Local time, as the windows and the printed pages show the stamp.
TEST_F(SorPreview, StampIsBrokenDownInLocalTimeAndNegativeGivesZeros) {
  ScopedTz tz("EST5");
  struct Case {
    uint32_t stamp;
    int year, month, mday, hour, min, sec;
  };
  const Case cases[] = {
      {0, 1969, 12, 31, 19, 0, 0},
      {1700000000, 2023, 11, 14, 17, 13, 20},
      {0x7FFFFFFF, 2038, 1, 18, 22, 14, 7},
      {0xFFFFFFFF, 0, 0, 0, 0, 0, 0},  // -1
      {0x80000000, 0, 0, 0, 0, 0, 0},  // the most negative stamp
  };
  for (const auto& c : cases) {
    FxdParams f;
    f.dateTime = c.stamp;
    TracePreview start;
    start.nYear = start.nMonth = start.nMday = start.nHour = start.nMin = start.nSec = 99;
    auto [r, p] = Parse(SorBuilder(f).Build(), start);
    EXPECT_EQ(r, 1);
    EXPECT_EQ((std::vector<int>{p.nYear, p.nMonth, p.nMday, p.nHour, p.nMin, p.nSec}),
              (std::vector<int>{c.year, c.month, c.mday, c.hour, c.min, c.sec}))
        << c.stamp;
  }
}

TEST_F(SorPreview, WavelengthIsRoundedToWholeNanometres) {
  const std::pair<uint16_t, int> cases[] = {
      {13105, 1311}, {13104, 1310}, {1310, 1310},  // 131, below 200, so times 10
      {15500, 1550}, {1995, 200},   {1994, 1990}, {0, 0},
  };
  for (auto [stored, shown] : cases) {
    FxdParams f;
    f.actualWavelength = stored;
    EXPECT_EQ(Parse(SorBuilder(f).Build()).p.nWavelength, shown) << stored;
  }
}

// The range in time decides whenever it is set; the distance field, read
// by its unit code, only without it. Shown in the user's unit, whatever
// the file's.
TEST_F(SorPreview, RangeIsTheAcquisitionRangeInTheUsersUnit) {
  struct Case {
    const char* code;
    uint32_t time;
    uint32_t distance;
    int32_t groupIndex;
    const char* userUnit;
    double km;
  };
  const Case cases[] = {
      {"km", 123456, 200000, 146800, "km", kDefaultRangeKm},
      {"ft", 123456, 200000, 146800, "km", kDefaultRangeKm},
      {"km", 123456, 200000, 146800, "kft", kDefaultRangeKm},
      {"mt", 123456, 200000, 146800, "mi", kDefaultRangeKm},
      // No time: the distance field, 0.1 m for the fine codes, 0.1 km for "km".
      {"mt", 0, 200000, 146800, "km", 20.0},
      {"kf", 0, 200000, 146800, "kft", 20.0},
      {"mi", 0, 200000, 146800, "mi", 20.0},
      {"km", 0, 1022, 146800, "km", 102.2},
      // A group index of 0 cannot convert the time.
      {"km", 123456, 0, 0, "km", 0.0},
      {"mt", 0, 0, 146800, "kft", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.time) + " " + std::to_string(c.distance) + " in " +
                 c.userUnit);
    ASSERT_TRUE(SetLengthUnit(c.userUnit));
    g_strPreviewUnit = "??";
    FxdParams f;
    f.distanceUnit = c.code;
    f.acquisitionRange = c.time;
    f.acquisitionRangeDistance = c.distance;
    f.groupIndex = c.groupIndex;
    auto [r, p] = Parse(SorBuilder(f).Build());
    EXPECT_EQ(r, 1);
    EXPECT_NEAR(p.fRange, c.km * g_dUnitFactor, 1e-4 * c.km);
    EXPECT_EQ(g_strPreviewUnit, c.userUnit);
  }
}

TEST_F(SorPreview, RefusesAnythingButARevision200Map) {
  const Bytes good = SorBuilder().Build();
  Bytes fourthByte = good;
  fourthByte[3] = 'X';  // the Map's name is only looked at up to "Map"
  struct Case {
    const char* what;
    Bytes bytes;
    int result;
  };
  const std::vector<Case> cases = {
      {"good", good, 1},
      {"fourth byte", fourthByte, 1},
      {"Mqp", SorBuilder().MapId("Mqp").Build(), 0},
      {"revision 100", SorBuilder().MapRevision(100).Build(), 0},
      {"revision 201", SorBuilder().MapRevision(201).Build(), 0},
      {"3 bytes", Bytes(good.begin(), good.begin() + 3), 0},
      {"5 bytes", Bytes(good.begin(), good.begin() + 5), 0},
      {"11 bytes", Bytes(good.begin(), good.begin() + 11), 0},
      {"empty", Bytes{}, 0},
  };
  for (const auto& c : cases) {
    g_strPreviewUnit.clear();
    TracePreview start;
    start.nKeyEvents = 9;
    auto [r, p] = Parse(c.bytes, start);
    EXPECT_EQ(r, c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(p.nKeyEvents, 0) << c.what;  // cleared before the Map is judged
      EXPECT_EQ(g_strPreviewUnit, "") << c.what;
    }
  }
}

TEST_F(SorPreview, FindsTheBlocksWhetherOrNotTheCountIncludesTheMap) {
  FxdParams f;
  f.actualWavelength = 13100;
  // FxdParams and KeyEvents listed last, so that reading one entry too few
  // misses KeyEvents.
  auto lastListed = [&] { return Builder().Gen().Sup().Data(sorfix::Ramp(20)).Fxd(f).Key().NoCksum(); };
  // The first block after the Map starts like an entry named "Key...",
  // whose block would begin at the trailing bytes and hold the count 1337.
  auto strayEntry = [&] {
    Builder b;
    b.Raw("KeyVendor", {1, 2, 3, 4, 5, 6, 7, 8}).Fxd(f).Key();
    b.Trailing({'T', 0, 0x39, 0x05});
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"N excludes the Map", lastListed().Build()},
      {"N includes the Map", lastListed().MapCount(6).Build()},
      {"stray entry, N excludes the Map", strayEntry().Build()},
      {"stray entry, N includes the Map", strayEntry().MapCount(5).Build()},
  };
  for (const auto& c : cases) {
    auto [r, p] = Parse(c.bytes);
    EXPECT_EQ(r, 1) << c.what;
    EXPECT_EQ(p.nWavelength, 1310) << c.what;
    EXPECT_EQ(p.nKeyEvents, 3) << c.what;
  }
}

TEST_F(SorPreview, StaysInsideTheImageAndTheEntryTable) {
  auto manyBlocks = [](int fxdAt) {
    // 25 entries: GenParams, 23 further blocks with FxdParams at fxdAt and
    // KeyEvents second, then Cksum.
    Builder b;
    b.Gen().Key();
    for (int i = 2; i < 24; ++i) {
      if (i == fxdAt)
        b.Fxd();
      else
        b.Raw("Pad" + std::to_string(i), {0});
    }
    return b.Build();
  };
  std::vector<sorfix::Placement> places;
  const Bytes typical = SorBuilder().Build(&places);
  size_t fxdAt = 0;
  for (const auto& pl : places)
    if (pl.name == "FxdParams") fxdAt = pl.offset;
  FxdParams hugePulseCount;
  hugePulseCount.pulseWidthCount = 32767;

  struct Case {
    const char* what;
    Bytes bytes;
    int16_t wavelength;
    int16_t keys;
  };
  const std::vector<Case> cases = {
      {"25 entries, FxdParams 3rd", manyBlocks(2), 1550, 3},
      {"25 entries, FxdParams 21st", manyBlocks(20), 0, 3},  // past the 20 entries read
      {"N 25 over 8 entries", SorBuilder().MapCount(25).Build(), 1550, 3},
      {"N 0", SorBuilder().MapCount(0).Build(), 0, 0},
      {"N -1", SorBuilder().MapCount(-1).Build(), 0, 0},
      {"cut in the entries", Bytes(typical.begin(), typical.begin() + 40), 0, 0},
      {"cut in FxdParams", Bytes(typical.begin(), typical.begin() + static_cast<long>(fxdAt) + 20), 0, 0},
      {"Map size past the end", SorBuilder().MapSize(0xFFFFFFF0u).Build(), 0, 0},
      {"Map size 0", SorBuilder().MapSize(0).Build(), 0, 0},
      {"FxdParams size 4 GB", Builder().Gen().Fxd().Size(0xFFFFFFFFu).Key().Build(), 1550, 0},
      {"pulse count past the block", SorBuilder(hugePulseCount).Build(), 0, 3},
  };
  for (const auto& c : cases) {
    g_strPreviewUnit = "zz";
    // Exactly the image's length on the heap, so that a read past it shows.
    std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.end());
    exact.shrink_to_fit();
    TracePreview p;
    EXPECT_EQ(ParseSorPreview(exact.data(), static_cast<uint32_t>(exact.size()), p), 1) << c.what;
    EXPECT_EQ(p.nWavelength, c.wavelength) << c.what;
    EXPECT_EQ(p.nKeyEvents, c.keys) << c.what;
    // A FxdParams that was not read whole leaves the unit alone.
    if (c.wavelength == 0) {
      EXPECT_EQ(g_strPreviewUnit, "zz") << c.what;
    }
  }
}

TEST_F(PreviewText, DecisionsInOrder) {
  const std::string crc = "CRC in file wrong!\nContinue please click 'Yes',or Cancel please click 'No'";
  const std::string format = "Format of file wrong!";
  struct Case {
    const char* name;
    Bytes bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"x.sor", FilledBytes(150, "Map"), crc},
      {"x.SOR", FilledBytes(150, "Map"), format},  // the short-file test is case-sensitive
      {"xsor", FilledBytes(150), crc},
      {"x.trc", FilledBytes(150, "SP"), format},
      {"empty.sor", Bytes{}, crc},
      {"y.sor", FilledBytes(250, "Map"), format},  // too short for a Map
      {"nomap.Sor", FilledBytes(400, "Mqp"), format},
      {"big.sor", SorOfSize(kMaxFile + 1), "File too large !"},
      {"big.txt", FilledBytes(kMaxFile + 1), "File too large !"},
      {"ps.trc", FilledBytes(400, "PS"), format},
      {"rev100.sor", SorBuilder().MapRevision(100).Build(), ""},
      {"valid.txt", SorBuilder().Build(), ""},
      {"valid.sorx", SorBuilder().Build(), ""},
  };
  sorfix::TempDir dir;
  for (const auto& c : cases) EXPECT_EQ(BuildPreviewText(dir.Write(c.name, c.bytes)), c.text) << c.name;
  EXPECT_EQ(BuildPreviewText(dir.path() + "/missing.sor"), "   ");
  ASSERT_EQ(::mkdir((dir.path() + "/folder.sor").c_str(), 0700), 0);
  EXPECT_EQ(BuildPreviewText(dir.path() + "/folder.sor"), "   ");
}

TEST_F(PreviewText, SorFileGivesFiveLines) {
  ScopedTz tz("EST5");
  FxdParams f;
  f.distanceUnit = "mt";
  f.pulseWidths = {10, 1000};
  f.dataSpacing = {1, 2};
  f.pointsPerPulse = {3, 4};
  sorfix::TempDir dir;
  const std::string text = BuildPreviewText(dir.Write("a.sor", SorBuilder(f).WrongChecksum().Build()));
  EXPECT_EQ(text,
            "Measure Date(m/d/y):   11/14/2023 17:13:20\r\n"
            "Range:                  2.521km\r\n"
            "PulseWidth:         1000ns\r\n"
            "Waveleng:           1550nm\r\n"
            "Event Number:   3\r\n");
}

// Files shaped like instruments' own: the distance field a thousand times
// too coarse for its "km" code, or thirty times the trace, or 0 beside the
// range in time. The preview shows the trace's own extent in every unit.
TEST_F(PreviewText, RangeLineIsTheTracesExtentInTheUsersUnit) {
  struct Case {
    const char* name;
    const char* code;
    uint32_t time;
    uint32_t distance;
    int32_t groupIndex;
    uint32_t spacing;  // 100 ps per 10,000 points
    uint32_t points;
  };
  const Case cases[] = {
      {"km-1022.sor", "km", 5004460, 1022, 146800, 2001784, 25001},
      {"mt-31x.sor", "mt", 489578, 1562519, 146770, 156250, 31343},
      {"time-only.sor", "km", 500346, 0, 146710, 250173, 20001},
  };
  sorfix::TempDir dir;
  for (const auto& c : cases) {
    FxdParams f;
    f.distanceUnit = c.code;
    f.acquisitionRange = c.time;
    f.acquisitionRangeDistance = c.distance;
    f.groupIndex = c.groupIndex;
    f.dataSpacing = {c.spacing};
    f.pointsPerPulse = {c.points};
    const std::string path = dir.Write(c.name, SorBuilder(f).Build());
    const double extentKm = (c.points - 1) * (c.spacing / 10000.0) * 2.99792458 / c.groupIndex;
    for (const char* unit : {"km", "kft", "mi"}) {
      SCOPED_TRACE(std::string(c.name) + " in " + unit);
      ASSERT_TRUE(SetLengthUnit(unit));
      const std::string text = BuildPreviewText(path);
      const std::string label = "\r\nRange:                  ";
      const size_t at = text.find(label);
      ASSERT_NE(at, std::string::npos) << text;
      const std::string line = text.substr(at + label.size(), text.find("\r\n", at + 2) - at - label.size());
      size_t used = 0;
      const double shown = std::stod(line, &used);
      EXPECT_EQ(line.substr(used), unit);
      EXPECT_NEAR(shown, extentKm * g_dUnitFactor, 0.01 * extentKm * g_dUnitFactor);
    }
  }
  ASSERT_TRUE(SetLengthUnit("km"));
  EXPECT_NE(BuildPreviewText(dir.path() + "/time-only.sor").find("\r\nRange:                  10.224km\r\n"),
            std::string::npos);

  // No range in either field: "Auto", with no unit after it.
  FxdParams none;
  none.acquisitionRange = 0;
  none.acquisitionRangeDistance = 0;
  ASSERT_TRUE(SetLengthUnit("kft"));
  const std::string text = BuildPreviewText(dir.Write("auto.sor", SorBuilder(none).Build()));
  EXPECT_NE(text.find("\r\nRange:                  Auto\r\n"), std::string::npos) << text;

  // The largest file that is read at all is previewed whole.
  ASSERT_TRUE(SetLengthUnit("km"));
  const std::string largest = BuildPreviewText(dir.Write("max.SOR", SorOfSize(kMaxFile)));
  EXPECT_NE(largest.find("\r\nRange:                  2.521km\r\n"), std::string::npos) << largest;
  EXPECT_NE(largest.find("Event Number:   3\r\n"), std::string::npos) << largest;
}

// The window's Total Fiber Information shows the stamp in local time; the
// preview of the same file shows the same date and time in any zone.
TEST_F(PreviewText, MeasureDateIsLocalTime) {
  sorfix::TempDir dir;
  const std::string path = dir.Write("a.sor", SorBuilder().Build());  // 2023-11-14 22:13:20 UTC
  const std::pair<const char*, const char*> zones[] = {
      {"UTC0", "11/14/2023 22:13:20"},
      {"JST-9", "11/15/2023 07:13:20"},
      {"EST5", "11/14/2023 17:13:20"},
  };
  for (const auto& [zone, date] : zones) {
    ScopedTz tz(zone);
    EXPECT_NE(BuildPreviewText(path).find(std::string("Measure Date(m/d/y):   ") + date + "\r\n"), std::string::npos)
        << zone;
  }
}

TEST_F(PreviewText, TrcSelectionSetsTheLengthUnitToKm) {
  const std::string zeros =
      "Measure Date(m/d/y):   00/00/0000 00:00:00\r\n"
      "Range:                  0.000km\r\n"
      "PulseWidth:         0ns\r\n"
      "Waveleng:           0nm\r\n"
      "Event Number:   0\r\n";
  struct Case {
    const char* name;
    Bytes bytes;
    std::string text;
    const char* unitAfter;
  };
  const std::vector<Case> cases = {
      {"a.trc", FilledBytes(400, "SP"), zeros, "km"},
      {"b.TRC", FilledBytes(400, "SP"), zeros, "km"},
      {"c.trc", FilledBytes(400, "PS"), "Format of file wrong!", "km"},
      {"short.trc", FilledBytes(150, "SP"), "Format of file wrong!", "mi"},  // refused before the kind is looked at
  };
  sorfix::TempDir dir;
  for (const auto& c : cases) {
    ASSERT_TRUE(SetLengthUnit("mi"));
    g_strPreviewUnit = "kft";
    EXPECT_EQ(BuildPreviewText(dir.Write(c.name, c.bytes)), c.text) << c.name;
    EXPECT_EQ(g_strUnitName, c.unitAfter) << c.name;
    EXPECT_DOUBLE_EQ(g_dUnitFactor, std::string(c.unitAfter) == "km" ? 1.0 : 0.62137119) << c.name;
  }
}

TEST_F(BatchTraceCheck, SizeExtensionAndHeaderTable) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool expect;
  };
  const std::vector<Case> cases = {
      {"good.sor", SorBuilder().Build(), true},
      {"badsum.sor", SorBuilder().WrongChecksum().Build(), true},
      {"nosum.sor", SorBuilder().NoCksum().Build(), true},
      {"CAPS.SOR", SorBuilder().Build(), true},
      {"rev100.sor", SorBuilder().MapRevision(100).Build(), false},
      {"mqp.sor", SorBuilder().MapId("Mqp").Build(), false},
      {"s250.sor", FilledBytes(250, "Map"), false},
      {"s294912.sor", SorOfSize(kMaxFile), true},
      {"s294913.sor", SorOfSize(kMaxFile + 1), false},
      {"t199.trc", FilledBytes(199, "SP"), false},
      {"t200.trc", FilledBytes(200, "SP"), true},
      {"t400.Trc", FilledBytes(400, "SP"), true},
      {"ps.trc", FilledBytes(400, "PS"), false},
      {"sp.sor", FilledBytes(400, "SP"), false},
      {"valid.txt", SorBuilder().Build(), false},
  };
  sorfix::TempDir dir;
  for (const auto& c : cases) {
    TracePreview p;
    EXPECT_EQ(IsValidBatchTraceFile(dir.Write(c.name, c.bytes), &p), c.expect) << c.name;
  }
  TracePreview p;
  EXPECT_FALSE(IsValidBatchTraceFile(dir.path() + "/missing.sor", &p));
}

TEST_F(BatchTraceCheck, WrongChecksumRefusedForOpeningButListedForPrinting) {
  sorfix::TempDir dir;
  const std::string path = dir.Write("badsum.sor", SorBuilder({}, 5).WrongChecksum().Build());
  EXPECT_FALSE(IsValidTraceFile(path));
  TracePreview p;
  ASSERT_TRUE(IsValidBatchTraceFile(path, &p));
  EXPECT_EQ(p.nYear, 2023);
  EXPECT_EQ(p.nWavelength, 1550);
  EXPECT_EQ(p.nPulseWidth, 100);
  EXPECT_FLOAT_EQ(p.fRange, kDefaultRangeKm);
  EXPECT_EQ(p.nKeyEvents, 5);
}

TEST_F(BatchTraceCheck, TrcPreviewIsLeftAsItWas) {
  sorfix::TempDir dir;
  TracePreview p;
  p.nYear = 1999;
  p.nWavelength = 1625;
  p.fRange = 4.5f;
  p.nKeyEvents = 12;
  ASSERT_TRUE(SetLengthUnit("mi"));
  ASSERT_TRUE(IsValidBatchTraceFile(dir.Write("a.trc", FilledBytes(400, "SP")), &p));
  EXPECT_EQ(p.nYear, 1999);
  EXPECT_EQ(p.nWavelength, 1625);
  EXPECT_EQ(p.fRange, 4.5f);
  EXPECT_EQ(p.nKeyEvents, 12);
  // Unlike the open dialog's preview, the batch check leaves the unit alone.
  EXPECT_EQ(g_strUnitName, "mi");
  EXPECT_EQ(g_strPreviewUnit, "");
}

// Listing a file for batch printing reads its range in the user's unit and
// leaves that unit as it was.
TEST_F(BatchTraceCheck, ListingAFileKeepsTheUsersUnit) {
  ASSERT_TRUE(SetLengthUnit("mi"));
  FxdParams ft;
  ft.distanceUnit = "ft";
  sorfix::TempDir dir;
  TracePreview p;
  ASSERT_TRUE(IsValidBatchTraceFile(dir.Write("feet.sor", SorBuilder(ft).Build()), &p));
  EXPECT_FLOAT_EQ(p.fRange, static_cast<float>(kDefaultRangeKm * 0.62137119));
  EXPECT_EQ(g_strUnitName, "mi");
}
