/*
 * Tests ReadSorImage, which fills a SorRecord from a .sor file image, and the helpers
 * SanitizeHeaderText, SkipToCksum and FindStandardBlock. Each fixture test builds an image with
 * the sorfix Builder and reads an exact-length copy with language 0 selected. It then checks the
 * record's fields and every message box the reader asked for. A refused image gives false and
 * exactly one box. An accepted one gives no box, except the event-count warning, which is shown
 * while the reading goes on. The tests share the fixture's rec and flags, so a case that needs a
 * clean start replaces them first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/sor_reader.h"
#include "document/sor_record.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"

using sorfix::Builder;
using sorfix::Bytes;

namespace {

// The general refusal text: many different faults (bad sizes, counts, missing Cksum) all end with
// this one message.
const std::string kReadFailed = "Read file failed !";

// The reader's answer together with every box request it made, so a test can check the count,
// text, caption and type of each box.
struct Outcome {
  bool ok;
  std::vector<plat::MessageBoxRequest> boxes;
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes) t.push_back(b.text);
    return t;
  }
};

class SorReader : public ::testing::Test {
protected:
  // The expected texts below are literal strings, so the table must be loaded and language 0
  // selected before any read.
  void SetUp() override {
    InitLanguageStrings();
    SelectLanguage(0);
  }

  // Reads a copy of the image that is exactly as long as the image, so
  // that the sanitizer sees any read past its end.
  Outcome Read(const Bytes& image) {
    ScriptedMessageBoxes boxes;
    // Up to three boxes are answered OK. No case here expects more than one.
    boxes.AcceptOk(3);
    auto exact = std::make_unique<uint8_t[]>(image.size());
    if (!image.empty()) std::memcpy(exact.get(), image.data(), image.size());
    // flags is both input and output: the reader sets avgTimeInSeconds in it when it meets the
    // block that asks for it.
    bool ok = ReadSorImage(exact.get(), static_cast<uint32_t>(image.size()), *rec, flags);
    return {ok, boxes.seen()};
  }

  // One record is reused across Read calls. The reader overwrites only what the image reaches, so
  // tests that rely on untouched fields make a new one.
  std::unique_ptr<SorRecord> rec = std::make_unique<SorRecord>();
  SorReadFlags flags;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

}  // namespace

// Every block is given non-default values, some of them negative, so signed fields and array ends
// are checked as well as the ordinary fields.
TEST_F(SorReader, TypicalFileReadsEveryField) {
  sorfix::GenParams gen;
  sorfix::FxdParams fxd;
  gen.userOffset = 11;
  gen.userOffsetDistance = 22;
  fxd.acquisitionOffset = -12;
  fxd.acquisitionOffsetDistance = -34;
  fxd.pulseWidths = {30, 100, 1000};
  fxd.dataSpacing = {5000, 10000, 20000};
  fxd.pointsPerPulse = {100, 200, 500};
  sorfix::KeyEvents key = sorfix::MakeEvents(4);
  sorfix::DataPts data = sorfix::Ramp(300);
  sorfix::DataGroup second;
  second.samples = {1, 2, 3};
  second.scaleFactor = 2000;
  data.groups.push_back(second);
  sorfix::UserName user;
  user.further23[22] = -23;
  user.cumLoss = {};
  user.cumLoss[0] = 1500;
  user.cumLoss[199] = -7;
  // In Map order the blocks are Gen, Sup, Fxd, Data, Key, Lnk and User, and the builder adds Cksum
  // last. That gives the eight entries and the indexes checked below: DataPts is 3, LnkParams 5
  // and Cksum 7.
  Bytes image = Builder().Gen(gen).Sup().Fxd(fxd).Data(data).Key(key).Lnk().User(user).Build();

  Outcome out = Read(image);
  ASSERT_TRUE(out.ok);
  EXPECT_TRUE(out.boxes.empty());

  EXPECT_STREQ(rec->map.id, "Map");
  // Only revision 200 is accepted; 199 and 201 are refused further down.
  EXPECT_EQ(rec->map.revision, 200);
  EXPECT_EQ(rec->map.blockCount, 8);
  EXPECT_STREQ(rec->map.entries[3].name, "DataPts");
  EXPECT_EQ(rec->map.entries[5].size, 0u);
  EXPECT_STREQ(rec->map.entries[7].name, "Cksum");

  const SorGenParams& g = rec->gen;
  EXPECT_STREQ(g.blockName, "GenParams");
  EXPECT_STREQ(g.languageCode, "EN");
  EXPECT_STREQ(g.CableID, "CABLE-01");
  EXPECT_STREQ(g.FiberID, "FIBER-07");
  EXPECT_EQ(g.fiberType, 652);
  EXPECT_EQ(g.nominalWavelength, 1550);
  EXPECT_STREQ(g.origLocation, "North Hall");
  EXPECT_STREQ(g.termLocation, "South Yard");
  EXPECT_STREQ(g.cableCode, "CC-9");
  EXPECT_STREQ(g.currentDataFlag, "BC");
  EXPECT_EQ(g.userOffset, 11);
  EXPECT_EQ(g.userOffsetDistance, 22);
  EXPECT_STREQ(g.operatorName, "A. Tester");
  EXPECT_STREQ(g.comment, "bench trace");

  EXPECT_STREQ(rec->sup.blockName, "SupParams");
  EXPECT_STREQ(rec->sup.text[0], "Supplier");
  EXPECT_STREQ(rec->sup.text[6], "other");

  const SorFxdParams& f = rec->fxd;
  EXPECT_STREQ(f.blockName, "FxdParams");
  EXPECT_EQ(f.dateTime, 1700000000u);
  EXPECT_STREQ(f.distanceUnit, "km");
  EXPECT_EQ(f.actualWavelength, 15500);
  EXPECT_EQ(f.acquisitionOffset, -12);
  EXPECT_EQ(f.acquisitionOffsetDistance, -34);
  EXPECT_EQ(f.pulseWidthCount, 3);
  EXPECT_EQ(f.pulseWidth[2], 1000);
  EXPECT_EQ(f.dataSpacing[1], 10000u);
  EXPECT_EQ(f.pointsPerPulse[2], 500u);
  EXPECT_EQ(f.groupIndex, 146800);
  EXPECT_EQ(f.backscatter, 800);
  EXPECT_EQ(f.numAverages, 4096u);
  EXPECT_EQ(f.averagingTime, 30);
  EXPECT_EQ(f.acquisitionRange, 123456u);
  EXPECT_EQ(f.acquisitionRangeDistance, 200000u);
  EXPECT_EQ(f.frontPanelOffset, 7u);
  EXPECT_EQ(f.noiseFloorLevel, 45000);
  EXPECT_EQ(f.noiseFloorScale, 1000);
  EXPECT_EQ(f.powerOffset, 3);
  EXPECT_EQ(f.lossThreshold, 50);
  EXPECT_EQ(f.reflThreshold, 40000);
  EXPECT_EQ(f.endThreshold, 3000);
  EXPECT_STREQ(f.traceType, "ST");
  EXPECT_EQ(f.windowCoords[3], 4);

  const SorKeyEvents& k = rec->key;
  ASSERT_EQ(k.eventCount, 4);
  const KeyEvent& e = k.events[3];
  EXPECT_EQ(e.eventNumber, 4);
  EXPECT_EQ(e.propagationTime, 3000u);
  EXPECT_EQ(e.attenuation, 203);
  EXPECT_EQ(e.eventLoss, 103);
  EXPECT_EQ(e.reflectance, -40003);
  EXPECT_STREQ(e.eventCode, "1E9999");
  EXPECT_STREQ(e.lossTechnique, "LS");
  EXPECT_EQ(e.markerLocations[4], 7);
  EXPECT_STREQ(e.comment, "ev4");
  EXPECT_EQ(k.endToEndLoss, 5123);
  EXPECT_EQ(k.endToEndMarkers[1], 490);
  EXPECT_EQ(k.opticalReturnLoss, 32000);
  EXPECT_EQ(k.returnLossMarkers[0], 12);
  EXPECT_EQ(k.returnLossMarkers[1], 480);

  const SorDataPts& d = rec->data;
  EXPECT_STREQ(d.blockName, "DataPts");
  // The total is the sum over both groups: 300 ramp points plus the 3 of the second group gives
  // 303.
  EXPECT_EQ(d.pointCount, 303);
  ASSERT_EQ(d.scaleFactorCount, 2);
  EXPECT_EQ(d.groups[0].pointCount, 300);
  EXPECT_EQ(d.groups[0].scaleFactor, 1000);
  EXPECT_EQ(d.groups[0].samples[0], 30000);
  // The ramp starts at 30000 and falls by 10 per point, so point 299 holds 30000 - 2990.
  EXPECT_EQ(d.groups[0].samples[299], 30000 - 2990);
  EXPECT_EQ(d.groups[1].pointCount, 3);
  EXPECT_EQ(d.groups[1].scaleFactor, 2000);
  EXPECT_EQ(d.groups[1].samples[2], 3);

  const SorUserName& u = rec->user;
  EXPECT_EQ(u.UserVer, 203);
  EXPECT_EQ(u.magic, kUserNameMagic);
  EXPECT_EQ(u.ReflAdjust, 1500);
  EXPECT_EQ(u.further3[2], 33);
  EXPECT_EQ(u.markerA, 100);
  EXPECT_EQ(u.markerB, 200);
  EXPECT_EQ(u.further23[22], -23);
  EXPECT_EQ(u.cumLossCount, 3);
  EXPECT_EQ(u.firstEventLevel, 1234);
  EXPECT_EQ(u.cumLoss[0], 1500);
  EXPECT_EQ(u.cumLoss[199], -7);

  EXPECT_STREQ(rec->cksum.blockName, "Cksum");
  // The stored checksum is the image's last two bytes, low byte first.
  EXPECT_EQ(rec->cksum.checksum, image[image.size() - 2] | image[image.size() - 1] << 8);
  // No block in this image sets the seconds flag, so it stays false.
  EXPECT_FALSE(flags.avgTimeInSeconds);
}

// Layouts that have to read without any box. The Map count may be one more or one less than the
// entries listed, and entry revisions are ignored.
TEST_F(SorReader, AcceptedLayouts) {
  auto bigGroup = sorfix::Ramp(64001);
  // The file's total says 64000 while its one group holds 64001 samples. The total is within its
  // limit and the group within its capacity, so the image is accepted.
  bigGroup.pointCount = 64000;
  struct Case {
    const char* what;
    Bytes image;
  };
  const std::vector<Case> cases = {
      {"count 8 listing 8", Builder::Typical().Build()},
      {"count that includes the Map", Builder::Typical().MapCount(9).Build()},
      {"count that leaves out the last entry", Builder::Typical().MapCount(7).Build()},
      {"entry revisions are not looked at", Builder().Gen().Rev(100).Fxd().Rev(0).Build()},
      {"exactly 64000 points", Builder().Fxd().Data(sorfix::Ramp(64000)).Build()},
      {"a group holding its capacity of 64001", Builder().Data(bigGroup).Build()},
      {"any block order", Builder().User().Key().Data().Fxd().Sup().Gen().Build()},
  };
  for (const auto& c : cases) {
    Outcome out = Read(c.image);
    EXPECT_TRUE(out.ok) << c.what;
    EXPECT_TRUE(out.boxes.empty()) << c.what;
  }
}

// Each refusal shows exactly one box, and its text names the cause. The texts are compared
// character for character as the program shows them.
TEST_F(SorReader, RefusalsShowTheirMessage) {
  auto withFxd = [](auto change) {
    sorfix::FxdParams f;
    change(f);
    return Builder().Gen().Fxd(f).Build();
  };
  // Starts from a 50-point ramp. Each case changes one field of the DataPts block and leaves the
  // rest well formed.
  auto withData = [](auto change) {
    sorfix::DataPts d = sorfix::Ramp(50);
    change(d);
    return Builder().Gen().Data(d).Build();
  };
  sorfix::KeyEvents negativeEvents = sorfix::MakeEvents(2);
  negativeEvents.count = -1;
  sorfix::DataPts overfullGroup = sorfix::Ramp(64002);
  overfullGroup.pointCount = 10;  // only the total is held to 64,000 by the file
  Bytes cut = Builder::Typical().Build();
  // Cutting the typical image in half loses the blocks at its end, including the checksum value.
  cut.resize(cut.size() / 2);

  struct Case {
    const char* what;
    Bytes image;
    std::string text;
  };
  // Map id and revision are checked before any block, then counts against their limits: five pulse
  // widths, five scale groups, 64000 points in total. Then every size that would reach before a
  // block's name or past the image's end.
  const std::vector<Case> cases = {
      {"first text is not Map", Builder::Typical().MapId("Mab").Build(), "Not Bellcore File !"},
      {"first text only starts with Map", Builder::Typical().MapId("Map2").Build(), "Not Bellcore File !"},
      {"Map revision 199", Builder::Typical().MapRevision(199).Build(), "Version of file wrong !"},
      {"Map revision 201", Builder::Typical().MapRevision(201).Build(), "Version of file wrong !"},
      {"64001 points", Builder().Fxd().Data(sorfix::Ramp(64001)).Build(), "Date points morn than 64000 !"},
      {"no Cksum anywhere", Builder().Gen().Sup().Fxd().NoCksum().Trailing(Bytes(300, 0)).Build(), kReadFailed},
      {"last entry not Cksum", Builder().Gen().Fxd().Unlisted().NoCksum().Build(), kReadFailed},
      {"21 map entries", Builder::Typical().MapCount(20).Build(), kReadFailed},
      {"6 pulse widths", withFxd([](auto& f) {
         // All three arrays get six items, so that the count alone breaks the limit and the arrays
         // still agree with it.
         f.pulseWidths.assign(6, 10);
         f.dataSpacing.assign(6, 1);
         f.pointsPerPulse.assign(6, 1);
       }),
       kReadFailed},
      {"negative pulse-width count", withFxd([](auto& f) { f.pulseWidthCount = -1; }), kReadFailed},
      {"6 scale-factor groups", withData([](auto& d) { d.groups.assign(6, d.groups[0]); d.pointCount = 60; }),
       kReadFailed},
      {"negative group count", withData([](auto& d) { d.groupCount = -2; }), kReadFailed},
      {"group of 64002 points", Builder().Data(overfullGroup).Build(), kReadFailed},
      {"negative group points", withData([](auto& d) { d.groups[0].pointCount = -1; }), kReadFailed},
      {"group runs past the end", withData([](auto& d) { d.groups[0].pointCount = 60000; }), kReadFailed},
      {"negative event count", Builder().Gen().Key(negativeEvents).Build(), kReadFailed},
      {"pass-over size shorter than the name", Builder().Raw("Vendor", Bytes(20, 1)).Size(3).Gen().Build(),
       kReadFailed},
      {"pass-over size past the end", Builder().Gen().Raw("Vendor", Bytes(20, 1)).Size(100000).Build(), kReadFailed},
      {"UserName size shorter than its name", Builder().Gen().User().Size(5).Build(), kReadFailed},
      {"UserName size past the end", Builder().Gen().User().Size(5000).Build(), kReadFailed},
      {"map size past the end", Builder::Typical().MapSize(1u << 30).Build(), kReadFailed},
      {"image cut in half", cut, kReadFailed},
      {"Cksum without its value",
       Builder().Gen().NoCksum().Listed("Cksum", 8).Trailing({'C', 'k', 's', 'u', 'm', 0}).Build(), kReadFailed},
  };
  // Each case must give false and exactly one box, whose text is that case's own, not a second one
  // stacked after it.
  for (const auto& c : cases) {
    Outcome out = Read(c.image);
    EXPECT_FALSE(out.ok) << c.what;
    EXPECT_EQ(out.texts(), std::vector<std::string>{c.text}) << c.what;
  }
}

TEST_F(SorReader, MessagesAreExclamationBoxesCaptionedOtdr) {
  Outcome out = Read(Builder::Typical().MapRevision(100).Build());
  ASSERT_EQ(out.boxes.size(), 1u);
  // The box text is looked up through g_uiText by id, so it follows whichever language is
  // selected.
  EXPECT_EQ(out.boxes[0].text, g_uiText[kTextVersionWrong]);
  EXPECT_EQ(out.boxes[0].caption, "OTDR");
  // Every reader message is a single OK box with the exclamation icon and the caption OTDR.
  EXPECT_EQ(out.boxes[0].type, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// With 1001 events, the one beyond the limit is still read past, so the fields after the event
// list and the blocks after KeyEvents come out right.
TEST_F(SorReader, MoreThan1000EventsKeepsTheFirst1000AndStaysAligned) {
  sorfix::KeyEvents key = sorfix::MakeEvents(1001);
  key.endToEndLoss = 4242;
  key.returnLossMarkers = {77, 88};
  Outcome out = Read(Builder().Gen().Key(key).Data(sorfix::Ramp(100)).User().Build());
  ASSERT_TRUE(out.ok);
  // A warning, not a refusal: the reading goes on after the box. The double blank is part of the
  // text as shown.
  EXPECT_EQ(out.texts(), std::vector<std::string>{"Event number more than  1000"});
  EXPECT_EQ(rec->key.eventCount, 1000);
  EXPECT_EQ(rec->key.events[999].eventNumber, 1000);
  EXPECT_STREQ(rec->key.events[999].comment, "ev1000");
  EXPECT_EQ(rec->key.endToEndLoss, 4242);
  EXPECT_EQ(rec->key.returnLossMarkers[1], 88);
  EXPECT_EQ(rec->data.pointCount, 100);
  EXPECT_EQ(rec->user.markerB, 200);
}

// Meeting any of these names makes the reader jump straight to the next Cksum name. DataPts and
// KeyEvents after them are never read, and the read still succeeds.
TEST_F(SorReader, JumpBlocksEndTheReadingAtCksum) {
  struct Case {
    const char* name;
    bool secondsFlag;
  };
  const Case cases[] = {
      {"YokogawaSpecial", false},
      {"WaveMTSParams", false},
      {"ExfoNewProprietaryBlock 01", true},
      {"ARGroup", false},
  };
  for (const auto& c : cases) {
    // A fresh record and fresh flags for each case. The 77 is a marker that shows the DataPts
    // block was skipped, not read.
    rec = std::make_unique<SorRecord>();
    rec->data.pointCount = 77;  // blocks the file does not reach keep their fields
    flags = {};
    Outcome out = Read(Builder().Gen().Raw(c.name, Bytes(40, 0xEE)).Data().Key().Build());
    EXPECT_TRUE(out.ok) << c.name;
    EXPECT_TRUE(out.boxes.empty()) << c.name;
    EXPECT_STREQ(rec->gen.blockName, "GenParams") << c.name;
    EXPECT_EQ(rec->data.pointCount, 77) << c.name;
    // A fresh record holds 0 here, and the skipped KeyEvents block does not change it.
    EXPECT_EQ(rec->key.eventCount, 0) << c.name;
    EXPECT_STREQ(rec->cksum.blockName, "Cksum") << c.name;
    // Only the Exfo name with its blank and number sets the seconds flag.
    EXPECT_EQ(flags.avgTimeInSeconds, c.secondsFlag) << c.name;
  }
  // The name must match exactly, blank and number included.
  flags = {};
  // Without the exact suffix, this name is passed over by its size like any unknown block, and the
  // flag is not set.
  EXPECT_TRUE(Read(Builder().Raw("ExfoNewProprietaryBlock", Bytes(4, 1)).Build()).ok);
  EXPECT_FALSE(flags.avgTimeInSeconds);
}

TEST_F(SorReader, JumpBlockWithNoCksumAheadFails) {
  // After the jump block the image holds no Cksum name at all, so the jump finds nothing and the
  // read is refused.
  Outcome out = Read(Builder().Gen().Raw("YokogawaSpecial", Bytes(40, 1)).NoCksum().Trailing(Bytes(300, 2)).Build());
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.texts(), std::vector<std::string>{kReadFailed});
}

// Names that are not standard are passed over by the size the Map lists for them, without looking
// inside.
TEST_F(SorReader, OtherBlocksArePassedOverByTheirSize) {
  // The bodies hold texts that would derail a reader that looked inside.
  Bytes body = {'C', 'k', 's', 'u', 'm', 0, 'F', 'x', 'd', 'P', 'a', 'r', 'a', 'm', 's', 0, 9, 9};
  for (const char* name : {"LnkParams", "AGEvent", "Threshold", "HPExtended", "AGSpecialInfo", "FTB-7523B-B-EI",
                           "SomeoneElsesBlock"}) {
    rec = std::make_unique<SorRecord>();
    sorfix::FxdParams fxd;
    fxd.groupIndex = 147000;
    Outcome out = Read(Builder().Gen().Raw(name, body).Fxd(fxd).Build());
    EXPECT_TRUE(out.ok) << name;
    EXPECT_TRUE(out.boxes.empty()) << name;
    // 147000 differs from the builder's usual group index, so it proves the FxdParams block after
    // the passed block was read from this image.
    EXPECT_EQ(rec->fxd.groupIndex, 147000) << name;
  }
}

TEST_F(SorReader, CksumMetOutOfPlaceEndsTheReading) {
  // The Cksum block is listed under the name DataPts. The reader goes by the name it finds in the
  // image, takes its two bytes low byte first as 0x1234, and stops before KeyEvents.
  Outcome out = Read(Builder().Gen().Raw("Cksum", {0x34, 0x12}).ListAs("DataPts").Key().Build());
  ASSERT_TRUE(out.ok);
  EXPECT_TRUE(out.boxes.empty());
  EXPECT_EQ(rec->cksum.checksum, 0x1234);
  EXPECT_EQ(rec->key.eventCount, 0);
}

// What a UserName block yields depends on its version, the magic value and the listed size. Below
// 200, or with a wrong magic, nothing past the header is taken. Version 200 takes ReflAdjust only.
// From 201 on, the middle fields are taken once the size reaches 149. The markers come from 203
// on, and the cumulative losses from 202 on, only in the 957-byte layout.
TEST_F(SorReader, UserNameByVersionMagicAndSize) {
  struct Case {
    const char* what;
    int32_t ver;
    uint32_t magic;
    int32_t size;
    bool refl, middle, markers, cum;
  };
  const Case cases[] = {
      {"v199", 199, kUserNameMagic, 957, false, false, false, false},
      {"v203 wrong magic", 203, 12345, 957, false, false, false, false},
      {"v200 takes ReflAdjust only", 200, kUserNameMagic, 957, true, false, false, false},
      {"v201 short", 201, kUserNameMagic, 149, true, true, false, false},
      {"v201 shorter than 149", 201, kUserNameMagic, 148, true, false, false, false},
      {"v202 long", 202, kUserNameMagic, 957, true, true, false, true},
      {"v202 short", 202, kUserNameMagic, 149, true, true, false, false},
      {"v203 long", 203, kUserNameMagic, 957, true, true, true, true},
      {"v203 short", 203, kUserNameMagic, 149, true, true, true, false},
  };
  for (const auto& c : cases) {
    sorfix::UserName u;
    u.ver = c.ver;
    u.magic = c.magic;
    u.size = c.size;
    u.backscatterMode = 100;
    u.further23[0] = 41;
    u.further23[22] = 63;
    u.cumLoss[199] = -99;
    rec = std::make_unique<SorRecord>();
    // Values set in advance show that reading the block clears the parts of the record it does not
    // fill.
    rec->user.Count = 555;  // the block clears what the record held
    rec->user.cumLoss[5] = 555;
    // KeyEvents after the block shows where the reading went on.
    Outcome out = Read(Builder().Gen().User(u).Key().Build());
    ASSERT_TRUE(out.ok) << c.what;
    EXPECT_TRUE(out.boxes.empty()) << c.what;
    const SorUserName& r = rec->user;
    EXPECT_EQ(r.UserVer, c.ver) << c.what;
    EXPECT_EQ(r.magic, c.magic) << c.what;
    EXPECT_EQ(r.ReflAdjust, c.refl ? 1500 : 0) << c.what;
    EXPECT_EQ(r.T, c.middle ? 7 : 0) << c.what;
    EXPECT_EQ(r.Count, c.middle ? 9 : 0) << c.what;
    EXPECT_EQ(r.further3[0], c.middle ? 31 : 0) << c.what;
    EXPECT_EQ(r.backscatterMode, c.middle ? 100 : 0) << c.what;
    EXPECT_EQ(r.further23[0], c.middle ? 41 : 0) << c.what;
    EXPECT_EQ(r.further23[22], c.middle ? 63 : 0) << c.what;
    // Markers that are not read are set to -1, not 0, so the record shows they are absent.
    EXPECT_EQ(r.markerA, c.markers ? 100 : -1) << c.what;
    EXPECT_EQ(r.markerB, c.markers ? 200 : -1) << c.what;
    EXPECT_EQ(r.cumLossCount, c.cum ? 3 : 0) << c.what;
    EXPECT_EQ(r.firstEventLevel, c.cum ? 1234 : 0) << c.what;
    EXPECT_EQ(r.cumLoss[199], c.cum ? -99 : 0) << c.what;
    EXPECT_EQ(r.cumLoss[5], 0) << c.what;
    // KeyEvents reads correctly in every case, so the next block is found from the listed size
    // whatever the version let the reader take.
    EXPECT_EQ(rec->key.eventCount, 3) << c.what;
    EXPECT_STREQ(rec->key.events[2].comment, "ev3") << c.what;
  }
}

TEST_F(SorReader, UserNameSizeDecidesWhereTheNextBlockStarts) {
  // A version-200 block carries the whole short layout, but only ReflAdjust
  // is taken; the next block is found by the size, not by what was read.
  sorfix::UserName u;
  u.ver = 200;
  // 300 bytes matches neither the 149-byte nor the 957-byte layout. Only the listed size can place
  // the next block.
  u.size = 300;
  Outcome out = Read(Builder().User(u).Key().Build());
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(rec->key.eventCount, 3);
  EXPECT_EQ(rec->key.endToEndLoss, 5123);
}

// Markers set in advance are reset to -1 by a read whose image has no UserName block.
TEST_F(SorReader, MarkersAreUnsetWhenNoUserNameBlockIsRead) {
  rec->user.markerA = 5;
  rec->user.markerB = 6;
  ASSERT_TRUE(Read(Builder().Gen().Build()).ok);
  EXPECT_EQ(rec->user.markerA, -1);
  EXPECT_EQ(rec->user.markerB, -1);
}

// Cleans the text in place, one byte for one byte, so the length never changes. Printable ASCII
// stays, and so does a valid lead and trail pair. A lead followed by ASCII is left as it is.
// Control bytes, DEL, a lone lead, a bad pair (both bytes) and a byte that cannot start a pair
// each become a blank. The rows after the range edges test one byte past each edge.
TEST(SanitizeHeaderText, ByteTable) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"plain ASCII ~", "plain ASCII ~"},
      {"\xC4\xE3", "\xC4\xE3"},          // a GB2312 pair stays
      {"\xC4" "A", "\xC4" "A"},          // a lead before ASCII is left alone
      {"a\xC4\x10z", "a  z"},            // a lead with a bad trail: both go
      {"x\xA5y", "x y"},                 // a byte that cannot open a pair
      {"ab\xC4", "ab "},                 // a lead at the end
      {"\xB0\xA1\xF7\xFE", "\xB0\xA1\xF7\xFE"},  // the edges of both ranges
      {"\xAF\xA1", "  "},                // 0xAF cannot lead; 0xA1 alone neither
      {"\xF8\xA1", "  "},
      {"\xB0\xA0", "  "},
      {"\xB0\xFF", "  "},
      {"\x1F\x7F\t", "   "},
      {"\xC4\xC4\xC4", "\xC4\xC4 "},     // a pair, then a lone lead at the end
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string buf = c.in;
    // Only the bytes up to the terminator are touched, so the std::string length still matches the
    // expected text.
    SanitizeHeaderText(buf.data());
    // The input is reported by its length, since its bytes may not print.
    EXPECT_EQ(buf, c.out) << "input of " << std::strlen(c.in) << " bytes: " << c.in;
  }
}

// Only CableID, FiberID, the two locations and the supplier texts go through SanitizeHeaderText.
// Cable code, operator and comment keep their bytes as read.
TEST_F(SorReader, HeaderTextsAreCleanedButNotCableCodeOperatorOrComment) {
  const std::string dirty = "A\xC4\x10" "B";
  const std::string clean = "A  B";
  sorfix::GenParams g;
  g.cableId = g.fiberId = g.origLocation = g.termLocation = dirty;
  g.cableCode = g.operatorName = g.comment = dirty;
  sorfix::SupParams s;
  s.texts.fill(dirty);
  ASSERT_TRUE(Read(Builder().Gen(g).Sup(s).Build()).ok);
  EXPECT_EQ(std::string(rec->gen.CableID), clean);
  EXPECT_EQ(std::string(rec->gen.FiberID), clean);
  EXPECT_EQ(std::string(rec->gen.origLocation), clean);
  EXPECT_EQ(std::string(rec->gen.termLocation), clean);
  EXPECT_EQ(std::string(rec->gen.cableCode), dirty);
  EXPECT_EQ(std::string(rec->gen.operatorName), dirty);
  EXPECT_EQ(std::string(rec->gen.comment), dirty);
  for (const auto& t : rec->sup.text) EXPECT_EQ(std::string(t), clean);
}

// Texts longer than their field are cut to what fits: 100 for CableID, 19 for cableCode, 102 for
// the comment, 29 for a block name and 19 for an event comment. The reader still steps over the
// full text in the file, so the fields after it still read correctly.
TEST_F(SorReader, OverlongTextsAreCutAndTheFieldsAfterThemStillRead) {
  sorfix::GenParams g;
  g.cableId = Repeat('c', 150);
  // 100 characters plus the terminator fill the field exactly, so nothing is cut.
  g.fiberId = Repeat('f', 100);  // fills its field exactly
  g.cableCode = Repeat('k', 25);
  g.comment = Repeat('m', 300);
  sorfix::KeyEvents key = sorfix::MakeEvents(2);
  key.events[0].comment = Repeat('e', 40);
  const std::string longName = Repeat('V', 40);
  Outcome out = Read(Builder().Gen(g).Raw(longName, Bytes(10, 0)).Key(key).Build());
  ASSERT_TRUE(out.ok);
  EXPECT_TRUE(out.boxes.empty());
  EXPECT_EQ(std::string(rec->gen.CableID), Repeat('c', 100));
  EXPECT_EQ(std::string(rec->gen.FiberID), Repeat('f', 100));
  EXPECT_EQ(rec->gen.fiberType, 652);
  EXPECT_EQ(std::string(rec->gen.cableCode), Repeat('k', 19));
  EXPECT_STREQ(rec->gen.currentDataFlag, "BC");
  EXPECT_EQ(std::string(rec->gen.comment), Repeat('m', 102));
  EXPECT_EQ(std::string(rec->map.entries[1].name), Repeat('V', 29));
  EXPECT_EQ(std::string(rec->key.events[0].comment), Repeat('e', 19));
  EXPECT_EQ(rec->key.events[1].eventNumber, 2);
  EXPECT_EQ(rec->key.endToEndLoss, 5123);
}

// Searches from pos for the full name "Cksum", which must end inside the length given. It returns
// the offset where the name starts and also stores it in pos. When nothing is found it returns 0
// and leaves pos as it was.
TEST(SkipToCksum, FindsOnlyWholeNamesInsideTheImage) {
  const std::string s = "xxCksumyyCksu";
  const auto* b = reinterpret_cast<const uint8_t*>(s.data());
  uint32_t pos = 0;
  EXPECT_EQ(SkipToCksum(b, static_cast<uint32_t>(s.size()), pos), 2u);
  EXPECT_EQ(pos, 2u);
  pos = 3;
  EXPECT_EQ(SkipToCksum(b, static_cast<uint32_t>(s.size()), pos), 0u);
  EXPECT_EQ(pos, 3u);
  pos = 0;
  // The name at 2 to 6 ends exactly at length 7, so it counts. At length 6 it is one byte short,
  // and the trailing "Cksu" never matches.
  EXPECT_EQ(SkipToCksum(b, 7, pos), 2u);  // ends exactly at the image's end
  pos = 0;
  EXPECT_EQ(SkipToCksum(b, 6, pos), 0u);
  pos = 100;  // a position past the end finds nothing
  EXPECT_EQ(SkipToCksum(b, 7, pos), 0u);
}

// Stages 0 to 3 search for FxdParams, KeyEvents, DataPts and Cksum in turn, from the start offset,
// and return where the name begins. Any other stage, a name that starts before the start offset,
// or a name that would run past the length gives 0.
TEST(FindStandardBlock, EachStageLooksForItsName) {
  const std::string s = "Map.FxdParams.KeyEvents.DataPts.Cksum";
  const auto* b = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<uint32_t>(s.size());
  // "Map." takes four bytes, so FxdParams starts at 4; the other offsets follow the same way along
  // the string.
  EXPECT_EQ(FindStandardBlock(b, n, 0, 0), 4u);
  EXPECT_EQ(FindStandardBlock(b, n, 0, 1), 14u);
  EXPECT_EQ(FindStandardBlock(b, n, 0, 2), 24u);
  EXPECT_EQ(FindStandardBlock(b, n, 0, 3), 32u);
  EXPECT_EQ(FindStandardBlock(b, n, 15, 1), 0u);
  EXPECT_EQ(FindStandardBlock(b, n - 1, 0, 3), 0u);
  EXPECT_EQ(FindStandardBlock(b, n, 0, 4), 0u);
  EXPECT_EQ(FindStandardBlock(b, n, 0, -1), 0u);
}

// Instruments may write a standard block longer than its fields; the Map's
// size then says where the next block starts. A size that is merely wrong
// (the fields end where the next block's name stands) keeps reading by the
// fields, as before.
TEST_F(SorReader, AStandardBlockLongerThanItsFieldsIsPassedByItsMapSize) {
  sorfix::FxdParams f;
  f.pointsPerPulse = {500};
  // A FxdParams block holding one pulse width, with twelve extra bytes appended after its fields.
  // The Map size covers those bytes, so the size, not the fields, places KeyEvents.
  Bytes fxd = sorfix::FxdParamsBlock(f);
  const Bytes tail = {0, 0, 0, 0, 0x3d, 0xf4, 0x1e, 0xfa, 0x59, 0xf2, 0x1e, 0xfa};
  fxd.insert(fxd.end(), tail.begin(), tail.end());
  struct Case {
    const char* what;
    Bytes image;
  };
  const std::vector<Case> cases = {
      {"padded FxdParams, count that includes the Map",
       Builder().Gen().Sup().Verbatim("FxdParams", fxd).Key(sorfix::MakeEvents(3)).Data(sorfix::Ramp(500))
           .MapCount(7).Build()},
      {"padded FxdParams, count of the entries",
       Builder().Gen().Sup().Verbatim("FxdParams", fxd).Key(sorfix::MakeEvents(3)).Data(sorfix::Ramp(500)).Build()},
      {"a listed size too large over exact fields",
       Builder().Gen().Sup().Fxd(f).Size(400).Key(sorfix::MakeEvents(3)).Data(sorfix::Ramp(500)).Build()},
  };
  // In each layout the blocks after FxdParams still read: three events and 500 points, and
  // FxdParams keeps its own value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rec = std::make_unique<SorRecord>();
    Outcome out = Read(c.image);
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.boxes.empty());
    EXPECT_EQ(rec->key.eventCount, 3);
    EXPECT_EQ(rec->data.pointCount, 500);
    EXPECT_EQ(rec->fxd.pointsPerPulse[0], 500u);
  }
}
