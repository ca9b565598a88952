/*
 * Tests cover the SOR writer: BuildSorImage and its per-block builders, WriteSorFile, and the
 * helpers that move analysis results and cumulative losses between event rows and a SorRecord.
 * Records come either from TypicalRecord or from sorfix specs through RecordFrom. Images are
 * checked byte by byte with MapEntries and BlockOffset, compared with the independent sorfix
 * builder, and read back with ReadSorImage and then built again. BlockOffset assumes the writer's
 * 133-byte, eight-entry Map, so tests on files with any other Map use sorfix::MapEntries and
 * ListedBlock instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/sor_checksum.h"
#include "document/sor_reader.h"
#include "document/sor_writer.h"
#include "platform/bytecursor.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"

namespace {

// A SorRecord is ~700 KB: always on the heap, zero-filled.
std::unique_ptr<SorRecord> NewRecord() { return std::make_unique<SorRecord>(); }

// Copies at most cap - 1 characters and zero-fills everything after them, so dst always ends in a
// terminator and holds no leftover bytes. For example, "EN" into a 3-byte field becomes 'E','N',0.
// Callers must pass cap of at least 1.
void Put(char* dst, size_t cap, const char* s) {
  const size_t len = ::strnlen(s, cap - 1);
  std::memcpy(dst, s, len);
  std::memset(dst + len, 0, cap - len);
}
// Array overload: N is deduced from the destination, so a call cannot pass the wrong capacity.
template <size_t N>
void Put(char (&dst)[N], const char* s) {
  Put(dst, N, s);
}

// A plausible trace: every block holds something, so a field written in the
// wrong place shows up as a byte difference.
std::unique_ptr<SorRecord> TypicalRecord(int points = 500, int events = 4, int32_t userVer = 202) {
  // The record starts zero-filled, so any field not set here stays zero. That is what later byte
  // comparisons rely on, for example the zero terminators of short texts.
  auto rec = NewRecord();
  SorGenParams& g = rec->gen;
  Put(g.languageCode, "EN");
  Put(g.CableID, "CAB-17");
  Put(g.FiberID, "F03");
  g.fiberType = 652;
  g.nominalWavelength = 1550;
  Put(g.origLocation, "North hut");
  Put(g.termLocation, "South hut");
  Put(g.cableCode, "CC9");
  Put(g.currentDataFlag, "BC");
  g.userOffset = -12;
  g.userOffsetDistance = 34;
  Put(g.operatorName, "op");
  Put(g.comment, "a comment");
  // Each SupParams text gets one distinct letter and the zeros after it, so every text is
  // non-empty and can be told apart from the others.
  for (int i = 0; i < kSupParamsTexts; ++i) rec->sup.text[i][0] = static_cast<char>('a' + i);

  SorFxdParams& f = rec->fxd;
  f.dateTime = 1700000000;
  Put(f.distanceUnit, "km");
  f.actualWavelength = 15500;
  f.acquisitionOffset = -7;
  f.acquisitionOffsetDistance = 9;
  // Two pulse widths are filled in. The counts tests later set 9 to check that the written count
  // is clamped.
  f.pulseWidthCount = 2;
  f.pulseWidth[0] = 100;
  f.pulseWidth[1] = 1000;
  f.dataSpacing[0] = 25000;
  f.dataSpacing[1] = 50000;
  f.pointsPerPulse[0] = 10;
  f.pointsPerPulse[1] = 20;
  f.groupIndex = 146800;
  f.backscatter = 815;
  f.numAverages = 4096;
  f.averagingTime = 300;
  f.acquisitionRange = 123456;
  f.acquisitionRangeDistance = 500000;
  f.frontPanelOffset = 77;
  f.noiseFloorLevel = 40000;
  f.noiseFloorScale = 1000;
  f.powerOffset = 3;
  f.lossThreshold = 50;
  f.reflThreshold = 40000;
  f.endThreshold = 3000;
  Put(f.traceType, "ST");
  for (int i = 0; i < 4; ++i) f.windowCoords[i] = 10 * i - 5;

  SorKeyEvents& k = rec->key;
  // events must stay within the capacity of k.events, since the loop indexes it directly.
  k.eventCount = static_cast<int16_t>(events);
  for (int i = 0; i < events; ++i) {
    KeyEvent& e = k.events[i];
    e.eventNumber = static_cast<uint16_t>(i + 1);
    e.propagationTime = 1000u * static_cast<uint32_t>(i);
    e.attenuation = 190;
    e.eventLoss = static_cast<int16_t>(-30 * i);
    e.reflectance = -45000 - i;
    // Only event 0 gets the "1F" code and the rest get "0F". Odd events carry "splice" and even
    // ones an empty comment, so both the empty-text and non-empty-text paths are written.
    Put(e.eventCode, i == 0 ? "1F9999" : "0F9999");
    Put(e.lossTechnique, "LS");
    for (int m = 0; m < 5; ++m) e.markerLocations[m] = i * 10 + m;
    Put(e.comment, i % 2 ? "splice" : "");
  }
  k.endToEndLoss = 5230;
  k.endToEndMarkers[0] = 0;
  k.endToEndMarkers[1] = 99;
  k.opticalReturnLoss = 32000;
  k.returnLossMarkers[0] = 1;
  k.returnLossMarkers[1] = 98;

  SorDataPts& d = rec->data;
  // The whole trace is one scale group, so points must not exceed kSorGroupSamples.
  d.pointCount = points;
  d.scaleFactorCount = 1;
  d.groups[0].pointCount = points;
  d.groups[0].scaleFactor = 1000;
  for (int i = 0; i < points; ++i) d.groups[0].samples[i] = static_cast<uint16_t>(i * 7);

  SorUserName& u = rec->user;
  u.UserVer = userVer;
  // The magic must equal kUserNameMagic for a UserName block to be written at all. The UserName
  // test shows a wrong or zero magic listing the block with size 0.
  u.magic = kUserNameMagic;
  u.ReflAdjust = -1500;
  u.T = 1;
  u.Amp = 2;
  u.Count = 3;
  u.further3[0] = 4;
  u.further3[1] = 5;
  u.further3[2] = 6;
  u.backscatterMode = 0;
  u.markerA = 120;
  u.markerB = 340;
  // The 23 extra values run from 100 to 122. The UserName test reads the last one back as 122.
  for (int i = 0; i < kSorUserExtraValues; ++i) u.further23[i] = 100 + i;
  u.cumLossCount = 3;
  // The level is stored negative in the record and written as its magnitude, 25500, as the
  // UserName test checks.
  u.firstEventLevel = -25500;
  for (int i = 0; i < kSorCumLossSlots; ++i) u.cumLoss[i] = i * 11;
  return rec;
}

// A build's output: a buffer of kSorFileBufSize bytes and the length BuildSorImage reported. A
// length of 0 means the build was refused, as when the image would be one byte too large.
struct Image {
  std::vector<uint8_t> bytes;
  uint32_t length = 0;
};

Image Build(const SorRecord& rec) {
  Image img;
  // The buffer is zeroed before the build, so bytes past length are always zero and never left
  // over from an earlier image.
  img.bytes.assign(kSorFileBufSize, 0);
  img.length = BuildSorImage(rec, img.bytes.data());
  return img;
}

struct Entry {
  std::string name;
  uint16_t revision;
  uint32_t size;
};

// The Map as it stands in an image.
std::vector<Entry> MapEntries(const Image& img) {
  // The Map block is laid out as its name, a U16 revision, a U32 size and an I16 entry count. Each
  // entry is a name, a U16 revision and a U32 size. The header's revision and size are read here
  // only to step past them.
  plat::ByteReader r(img.bytes.data(), img.length);
  char name[32];
  r.Text(name, sizeof name);
  r.U16();
  r.U32();
  const int count = r.I16();
  std::vector<Entry> out;
  // r.ok() ends the loop on a short read, so a count larger than the bytes allow returns only the
  // entries actually read, and the EXPECT below fails.
  for (int i = 0; i < count && r.ok(); ++i) {
    Entry e;
    r.Text(name, sizeof name);
    e.name = name;
    e.revision = r.U16();
    e.size = r.U32();
    out.push_back(e);
  }
  EXPECT_TRUE(r.ok());
  return out;
}

// Offset of the named block's bytes, found by adding up the Map's sizes.
uint32_t BlockOffset(const Image& img, const std::string& name) {
  // 133 is the size of the writer's Map with its eight entries: a 12-byte header plus 16 bytes
  // each for GenParams, SupParams, FxdParams, KeyEvents and LnkParams, 14 for DataPts, 15 for
  // UserName and 12 for Cksum. Blocks follow the Map in the order the entries list them.
  uint32_t pos = 133;
  for (const Entry& e : MapEntries(img)) {
    if (e.name == name) return pos;
    pos += e.size;
  }
  // A missing name records a failure but does not stop the test. Offset 0 then points at the Map,
  // so any byte check that follows also fails.
  ADD_FAILURE() << name << " not listed";
  return 0;
}

bool Contains(const uint8_t* p, size_t n, const std::string& s) {
  return std::search(p, p + n, s.begin(), s.end()) != p + n;
}

// Returns the whole file as bytes. A file that cannot be opened yields an empty vector, which
// fails any comparison with a real image.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


// Reads an image into a fresh record; any message box fails the test.
std::unique_ptr<SorRecord> ReadBack(const uint8_t* bytes, uint32_t length) {
  ScriptedMessageBoxes boxes;
  auto rec = NewRecord();
  // Flags are left at their defaults. A failed read is reported but still returns the record.
  SorReadFlags flags;
  EXPECT_TRUE(ReadSorImage(bytes, length, *rec, flags));
  return rec;
}

// The same trace as the independent test builder describes it, as a record.
struct Specs {
  // Each member is the sorfix description of one block, so a Specs value can feed both RecordFrom
  // and sorfix::Builder and the two outputs can be compared.
  sorfix::GenParams gen;
  sorfix::SupParams sup;
  sorfix::FxdParams fxd;
  sorfix::DataPts data;
  sorfix::KeyEvents key;
  sorfix::UserName user;
};

std::unique_ptr<SorRecord> RecordFrom(const Specs& s) {
  auto rec = NewRecord();
  SorGenParams& g = rec->gen;
  Put(g.languageCode, s.gen.language.c_str());
  Put(g.CableID, s.gen.cableId.c_str());
  Put(g.FiberID, s.gen.fiberId.c_str());
  g.fiberType = s.gen.fiberType;
  g.nominalWavelength = s.gen.nominalWavelength;
  Put(g.origLocation, s.gen.origLocation.c_str());
  Put(g.termLocation, s.gen.termLocation.c_str());
  Put(g.cableCode, s.gen.cableCode.c_str());
  Put(g.currentDataFlag, s.gen.currentDataFlag.c_str());
  g.userOffset = s.gen.userOffset;
  g.userOffsetDistance = s.gen.userOffsetDistance;
  Put(g.operatorName, s.gen.operatorName.c_str());
  Put(g.comment, s.gen.comment.c_str());
  // The two-argument-plus-size Put is needed here because sup.text[i] is indexed, not a named
  // array.
  for (int i = 0; i < kSupParamsTexts; ++i) Put(rec->sup.text[i], sizeof rec->sup.text[i], s.sup.texts[i].c_str());

  SorFxdParams& f = rec->fxd;
  f.dateTime = s.fxd.dateTime;
  Put(f.distanceUnit, s.fxd.distanceUnit.c_str());
  f.actualWavelength = s.fxd.actualWavelength;
  f.acquisitionOffset = s.fxd.acquisitionOffset;
  f.acquisitionOffsetDistance = s.fxd.acquisitionOffsetDistance;
  // dataSpacing and pointsPerPulse are indexed by the pulseWidths count, so all three vectors must
  // have the same length.
  f.pulseWidthCount = static_cast<int16_t>(s.fxd.pulseWidths.size());
  for (size_t i = 0; i < s.fxd.pulseWidths.size(); ++i) {
    f.pulseWidth[i] = s.fxd.pulseWidths[i];
    f.dataSpacing[i] = s.fxd.dataSpacing[i];
    f.pointsPerPulse[i] = s.fxd.pointsPerPulse[i];
  }
  f.groupIndex = s.fxd.groupIndex;
  f.backscatter = s.fxd.backscatter;
  f.numAverages = s.fxd.numAverages;
  f.averagingTime = s.fxd.averagingTime;
  f.acquisitionRange = s.fxd.acquisitionRange;
  f.acquisitionRangeDistance = s.fxd.acquisitionRangeDistance;
  f.frontPanelOffset = s.fxd.frontPanelOffset;
  f.noiseFloorLevel = s.fxd.noiseFloorLevel;
  f.noiseFloorScale = s.fxd.noiseFloorScale;
  f.powerOffset = s.fxd.powerOffset;
  f.lossThreshold = s.fxd.lossThreshold;
  f.reflThreshold = s.fxd.reflThreshold;
  f.endThreshold = s.fxd.endThreshold;
  Put(f.traceType, s.fxd.traceType.c_str());
  for (int i = 0; i < 4; ++i) f.windowCoords[i] = s.fxd.windowCoords[i];

  SorKeyEvents& k = rec->key;
  k.eventCount = static_cast<int16_t>(s.key.events.size());
  for (size_t i = 0; i < s.key.events.size(); ++i) {
    const sorfix::KeyEventPlan& e = s.key.events[i];
    KeyEvent& out = k.events[i];
    out.eventNumber = e.number;
    out.propagationTime = e.propagationTime;
    out.attenuation = e.attenuation;
    out.eventLoss = e.loss;
    out.reflectance = e.reflectance;
    Put(out.eventCode, e.code.c_str());
    Put(out.lossTechnique, e.lossTechnique.c_str());
    for (int m = 0; m < 5; ++m) out.markerLocations[m] = e.markers[m];
    Put(out.comment, e.comment.c_str());
  }
  k.endToEndLoss = s.key.endToEndLoss;
  k.endToEndMarkers[0] = s.key.endToEndMarkers[0];
  k.endToEndMarkers[1] = s.key.endToEndMarkers[1];
  k.opticalReturnLoss = s.key.opticalReturnLoss;
  k.returnLossMarkers[0] = s.key.returnLossMarkers[0];
  k.returnLossMarkers[1] = s.key.returnLossMarkers[1];

  SorDataPts& d = rec->data;
  // The scale-factor count follows the number of groups, and each group's point count follows its
  // sample vector.
  d.scaleFactorCount = static_cast<int16_t>(s.data.groups.size());
  for (size_t gi = 0; gi < s.data.groups.size(); ++gi) {
    const sorfix::DataGroup& sg = s.data.groups[gi];
    d.groups[gi].pointCount = static_cast<int32_t>(sg.samples.size());
    d.groups[gi].scaleFactor = sg.scaleFactor;
    std::copy(sg.samples.begin(), sg.samples.end(), d.groups[gi].samples);
    // The total point count is summed here and starts from the record's zero fill. For example,
    // Ramp(3001) plus a group of three samples gives a total that is three larger than the Ramp
    // group's own count.
    d.pointCount += d.groups[gi].pointCount;
  }

  SorUserName& u = rec->user;
  u.UserVer = s.user.ver;
  u.magic = s.user.magic;
  u.ReflAdjust = s.user.reflAdjust;
  u.T = s.user.T;
  u.Amp = s.user.Amp;
  u.Count = s.user.Count;
  std::copy(s.user.further3.begin(), s.user.further3.end(), u.further3);
  u.backscatterMode = s.user.backscatterMode;
  u.markerA = s.user.markerA;
  u.markerB = s.user.markerB;
  std::copy(s.user.further23.begin(), s.user.further23.end(), u.further23);
  u.cumLossCount = s.user.cumLossCount;
  u.firstEventLevel = s.user.firstEventLevel;
  std::copy(s.user.cumLoss.begin(), s.user.cumLoss.end(), u.cumLoss);
  return rec;
}

}  // namespace

TEST(SorImage, MapHeaderEntriesAndChecksumAreAsListed) {
  auto rec = TypicalRecord();
  Image img = Build(*rec);
  ASSERT_GT(img.length, 0u);

  // "Map\0", then revision 200 as little-endian 0xC8 0x00, then the Map size 133 as 0x85 followed
  // by three zeros, then the entry count 8 as 0x08 0x00.
  const uint8_t head[] = {'M', 'a', 'p', 0, 0xC8, 0x00, 0x85, 0x00, 0x00, 0x00, 0x08, 0x00};
  EXPECT_EQ(0, std::memcmp(img.bytes.data(), head, sizeof head));

  const std::vector<std::string> order = {"GenParams", "SupParams", "FxdParams", "DataPts",
                                          "KeyEvents", "LnkParams", "UserName",  "Cksum"};
  std::vector<Entry> entries = MapEntries(img);
  ASSERT_EQ(entries.size(), order.size());
  // The blocks' sizes plus the 133-byte Map must add up to exactly the image length, so no byte
  // sits outside a listed block.
  uint32_t total = 133;
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(entries[i].name, order[i]);
    EXPECT_EQ(entries[i].revision, 200);
    total += entries[i].size;
  }
  EXPECT_EQ(total, img.length);
  EXPECT_EQ(entries[5].size, 0u);    // LnkParams: listed, no bytes
  EXPECT_EQ(entries[6].size, 957u);  // UserName v202
  EXPECT_EQ(entries[7].size, 8u);    // "Cksum\0" + checksum
  // DataPts size is 8 for "DataPts\0", plus 4 for the point count, 2 for the group count, and 4 +
  // 2 for the one group's count and scale factor, plus two bytes per sample. For 500 samples that
  // is 1020 bytes.
  EXPECT_EQ(entries[3].size, 7u + 1 + 4 + 2 + 4 + 2 + 2 * 500u);

  // Every non-empty block starts with its own name where the sizes put it.
  for (const std::string& name : order) {
    // LnkParams is listed with size 0, so BlockOffset would point at the next block's name,
    // UserName, and the comparison would fail.
    if (name == "LnkParams") continue;
    uint32_t at = BlockOffset(img, name);
    EXPECT_EQ(0, std::memcmp(img.bytes.data() + at, name.c_str(), name.size() + 1)) << name;
  }
  // LnkParams adds not even its name.
  EXPECT_FALSE(Contains(img.bytes.data() + 133, img.length - 133, "LnkParams"));

  const uint8_t* tail = img.bytes.data() + img.length - 8;
  EXPECT_EQ(0, std::memcmp(tail, "Cksum", 6));
  // The checksum covers everything before the Cksum block's last two bytes, and it is stored low
  // byte first.
  const uint16_t crc = SorCrc16(img.bytes.data(), img.length - 8);
  EXPECT_EQ(tail[6], crc & 0xFF);
  EXPECT_EQ(tail[7], crc >> 8);
  EXPECT_TRUE(SorChecksumOk(img.bytes.data(), img.length));
}

TEST(SorImage, FixedWidthFieldsAndTextsKeepTheirWidths) {
  auto rec = TypicalRecord(10, 1);
  std::string hundred(100, 'x');
  // Copies a 100-character text and its terminator, so CableID must hold at least 101 bytes. The
  // text is written with its full width followed by a terminator.
  std::memcpy(rec->gen.CableID, hundred.c_str(), 101);
  // A text whose array holds no zero byte stops at the array's end.
  std::memset(rec->gen.cableCode, 'c', sizeof rec->gen.cableCode);
  // Bytes behind a two-character field's terminator never reach the file.
  Put(rec->gen.languageCode, "Z");
  std::memset(rec->key.events[0].eventCode, 0, sizeof rec->key.events[0].eventCode);
  std::memcpy(rec->key.events[0].eventCode, "1F2", 3);  // shorter than 6: its zeros are written

  Image img = Build(*rec);
  ASSERT_GT(img.length, 0u);
  // Skips "GenParams\0", so g points at the language code.
  const uint8_t* g = img.bytes.data() + BlockOffset(img, "GenParams") + 10;
  EXPECT_EQ(0, std::memcmp(g, "Z\0", 2));
  // The 105 bytes are the cable ID, its terminator, and then FiberID "F03" with its own terminator
  // from c_str. This shows the cable ID written at its full width of 100 characters plus 1.
  EXPECT_EQ(0, std::memcmp(g + 2, (hundred + '\0' + "F03").c_str(), 105));
  // The cable code sits after language (2), cable ID (101), fiber ID "F03\0" (4), fiber type (2),
  // wavelength (2) and the two 10-byte location texts "North hut\0" and "South hut\0", which gives
  // 131.
  const size_t cableCodeAt = 2 + 101 + 4 + 2 + 2 + 10 + 10;
  // The cable-code array holds 20 'c's and no zero, and it is written as those 20 characters plus
  // one added terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g + cableCodeAt), 21), std::string(20, 'c') + '\0');
  // currentDataFlag is written as exactly two characters with no terminator.
  EXPECT_EQ(0, std::memcmp(g + cableCodeAt + 21, "BC", 2));

  // Skips "KeyEvents\0" and the 2-byte event count to reach the first event.
  const uint8_t* ev = img.bytes.data() + BlockOffset(img, "KeyEvents") + 10 + 2;
  // Offset 14 is past the event number (2), propagation time (4), attenuation (2), loss (2) and
  // reflectance (4). The 6-byte code is followed directly by the 2-byte loss technique.
  EXPECT_EQ(0, std::memcmp(ev + 14, "1F2\0\0\0LS", 8));
}

TEST(SorImage, UserNameBlockFollowsVersionAndMagic) {
  struct Case {
    int32_t ver;
    uint32_t magic;
    uint32_t size;
  };
  // Size 0 means the block is listed but written with no bytes. A version below 200, a magic other
  // than kUserNameMagic, or a zero magic all give 0. Versions 200 and 201 give 149 bytes and
  // versions 202 and up give 957.
  const Case cases[] = {{199, kUserNameMagic, 0},   {200, kUserNameMagic + 1, 0}, {203, 0, 0},
                        {200, kUserNameMagic, 149}, {201, kUserNameMagic, 149},   {202, kUserNameMagic, 957},
                        {203, kUserNameMagic, 957}};
  for (const Case& c : cases) {
    auto rec = TypicalRecord(20, 2, c.ver);
    rec->user.magic = c.magic;
    Image img = Build(*rec);
    ASSERT_GT(img.length, 0u);
    EXPECT_EQ(MapEntries(img)[6].size, c.size) << c.ver;
    const bool present = Contains(img.bytes.data() + 133, img.length - 133, "UserName");
    EXPECT_EQ(present, c.size != 0) << c.ver;
    if (c.size == 0) continue;

    plat::ByteReader r(img.bytes.data(), img.length);
    // Skipping "UserName\0" (9 bytes) reaches the first of 35 four-byte values: version, magic,
    // reflectance adjust, seven values, two markers and the 23 extras. 9 + 140 = 149, the short
    // size.
    r.Seek(BlockOffset(img, "UserName") + 9);
    EXPECT_EQ(r.I32(), c.ver);
    EXPECT_EQ(r.U32(), kUserNameMagic);
    EXPECT_EQ(r.I32(), -1500);
    // Seven values are skipped: T, Amp, Count, the three further3 values and the backscatter mode.
    r.Skip(7 * 4);
    const int32_t a = r.I32(), b = r.I32();
    // Saved markers exist from version 203 on; older ones carry zeros.
    EXPECT_EQ(a, c.ver >= 203 ? 120 : 0) << c.ver;
    EXPECT_EQ(b, c.ver >= 203 ? 340 : 0) << c.ver;
    // Skips 22 of the 23 extra values to land on the last one.
    r.Skip(22 * 4);
    EXPECT_EQ(r.I32(), 122);  // last of the 23 values
    // The long form adds the count, the level and 200 loss slots to the short form: 149 + 8 + 800
    // = 957. The block then ends right at the 8-byte Cksum block.
    if (c.size == 957) {
      EXPECT_EQ(r.I32(), 3);
      EXPECT_EQ(r.I32(), 25500);  // first-event level as its absolute value
      r.Skip(199 * 4);
      EXPECT_EQ(r.I32(), 199 * 11);
      EXPECT_EQ(r.pos(), img.length - 8);
    }
  }
}

TEST(SorImage, FirstEventLevelOfInt32MinKeepsItsBits) {
  auto rec = TypicalRecord(20, 2, 202);
  rec->user.firstEventLevel = std::numeric_limits<int32_t>::min();
  Image img = Build(*rec);
  plat::ByteReader r(img.bytes.data(), img.length);
  // 9 + 140 reaches the end of the short form, and the 4-byte count follows, so this offset lands
  // on the first-event level.
  r.Seek(BlockOffset(img, "UserName") + 9 + 140 + 4);
  // Taking the magnitude of INT32_MIN has no int32 answer. The written bits stay 0x80000000
  // instead of some other value.
  EXPECT_EQ(r.U32(), 0x80000000u);
}

TEST(SorImage, CountsAreClampedToTheRecordsCapacities) {
  auto rec = TypicalRecord(10, 2);
  // 9 pulse widths, a negative event count and 7 scale groups are all beyond what the block
  // builders write.
  rec->fxd.pulseWidthCount = 9;
  rec->key.eventCount = -4;
  rec->data.scaleFactorCount = 7;
  // Negative point counts in the extra groups must write no samples, so only group 0 contributes
  // to the DataPts size below.
  for (int gi = 1; gi < kSorMaxScaleGroups; ++gi) rec->data.groups[gi].pointCount = -1;
  rec->data.groups[0].pointCount = 70000;
  Image img = Build(*rec);
  ASSERT_GT(img.length, 0u);
  std::vector<Entry> entries = MapEntries(img);

  plat::ByteReader r(img.bytes.data(), img.length);
  // Skips the name (10), date/time (4), distance unit (2), wavelength (2) and the two 4-byte
  // offset values to reach the pulse-width count.
  r.Seek(BlockOffset(img, "FxdParams") + 10 + 4 + 2 + 2 + 4 + 4);
  EXPECT_EQ(r.I16(), 5);
  // The clamped count of 5 gives five 10-byte pulse entries, so the block's size follows the
  // written count and not the record's 9.
  EXPECT_EQ(entries[2].size, 10u + 4 + 2 + 2 + 4 + 4 + 2 + 5 * (2 + 4 + 4) + 4 + 2 + 4 + 2 + 3 * 4 + 2 * 7 + 4 * 4);

  r.Seek(BlockOffset(img, "KeyEvents") + 10);
  EXPECT_EQ(r.I16(), 0);
  // A negative count writes zero events, leaving only the name, the count and the fixed end-to-end
  // and return-loss fields: 34 bytes.
  EXPECT_EQ(entries[4].size, 10u + 2 + 4 + 4 + 4 + 2 + 4 + 4);

  // Skips "DataPts\0" and the 4-byte total point count.
  r.Seek(BlockOffset(img, "DataPts") + 8 + 4);
  EXPECT_EQ(r.I16(), 5);
  // Group 0's point count of 70000 is written as kSorGroupSamples, the number of samples one group
  // holds.
  EXPECT_EQ(r.I32(), kSorGroupSamples);
  EXPECT_EQ(entries[3].size, 8u + 4 + 2 + 5 * (4 + 2) + 2u * kSorGroupSamples);
}

TEST(SorImage, LargestImageFitsAndOneByteMoreIsRefused) {
  // Three groups: two full ones and a third whose size is chosen below so that the image exactly
  // fills the buffer.
  auto rec = TypicalRecord(kSorGroupSamples, 3);
  rec->data.scaleFactorCount = 3;
  rec->data.groups[1].pointCount = kSorGroupSamples;
  rec->data.groups[2].pointCount = 0;
  Image base = Build(*rec);
  ASSERT_GT(base.length, 0u);
  uint32_t room = kSorFileBufSize - base.length;
  // Samples are two bytes each. An odd remainder is taken up by one extra comment character, which
  // grows GenParams by one byte.
  if (room % 2) {  // make the remainder a whole number of samples
    Put(rec->gen.comment, "a comment!");
    room -= 1;
  }
  rec->data.groups[2].pointCount = static_cast<int32_t>(room / 2);
  Image full = Build(*rec);
  // Shows that an image of exactly kSorFileBufSize bytes is accepted and carries a valid checksum.
  EXPECT_EQ(full.length, kSorFileBufSize);
  EXPECT_TRUE(SorChecksumOk(full.bytes.data(), full.length));

  // Adds one more comment character, so the image would need kSorFileBufSize + 1 bytes. The
  // comment array must have room for it.
  const size_t len = std::strlen(rec->gen.comment);  // one byte more
  rec->gen.comment[len] = '.';
  rec->gen.comment[len + 1] = '\0';
  EXPECT_EQ(Build(*rec).length, 0u);
}

TEST(SorImage, BuildersStopAtTheirBuffersEnd) {
  auto rec = TypicalRecord(100, 3, 203);
  // Exact-size heap buffers, so that a byte past the end is a sanitizer fault.
  struct Builder {
    const char* name;
    int32_t (*build)(uint8_t*, uint32_t, const SorRecord&);
  };
  const Builder builders[] = {{"GenParams", BuildGenParamsBlock}, {"SupParams", BuildSupParamsBlock},
                              {"FxdParams", BuildFxdParamsBlock}, {"KeyEvents", BuildKeyEventsBlock},
                              {"DataPts", BuildDataPtsBlock},     {"UserName", BuildUserNameBlock}};
  for (const Builder& b : builders) {
    std::vector<uint8_t> big(kSorFileBufSize);
    // First measures the block in a full-size buffer, and then reuses that size for the exact and
    // one-short runs.
    const int32_t size = b.build(big.data(), static_cast<uint32_t>(big.size()), *rec);
    ASSERT_GT(size, 0) << b.name;
    auto exact = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
    EXPECT_EQ(b.build(exact.get(), static_cast<uint32_t>(size), *rec), size) << b.name;
    auto shorter = std::make_unique<uint8_t[]>(static_cast<size_t>(size - 1));
    // A one-byte-short buffer makes each builder return -1 rather than write a partial block.
    EXPECT_EQ(b.build(shorter.get(), static_cast<uint32_t>(size - 1), *rec), -1) << b.name;
  }
  uint8_t five[5];
  // The Cksum builder needs six bytes for "Cksum\0" and reports 6. The two checksum bytes in the
  // Map's 8 are not part of what it reports.
  EXPECT_EQ(BuildCksumBlock(five, 5), -1);
  uint8_t six[6];
  EXPECT_EQ(BuildCksumBlock(six, 6), 6);
  // LnkParams writes nothing, so even a null buffer of size 0 is accepted and gives 0.
  EXPECT_EQ(BuildLnkParamsBlock(nullptr, 0), 0);
}

TEST(WriteSorFile, WritesTheImageAndReportsSuccess) {
  sorfix::TempDir dir;
  auto rec = TypicalRecord();
  std::vector<uint8_t> buf(kSorFileBufSize);
  const std::string path = dir.path() + "/t.sor";
  ASSERT_TRUE(WriteSorFile(*rec, path, buf.data()));
  Image img = Build(*rec);
  // The file holds exactly the image's length, without the buffer's zero tail.
  EXPECT_EQ(FileBytes(path), std::vector<uint8_t>(img.bytes.begin(), img.bytes.begin() + img.length));
  // The buffer holds the written file afterwards.
  EXPECT_EQ(0, std::memcmp(buf.data(), img.bytes.data(), img.length));

  // A shorter record truncates the file it replaces.
  rec->data.groups[0].pointCount = 10;
  ASSERT_TRUE(WriteSorFile(*rec, path, buf.data()));
  // The file's size equals the new length, so no bytes of the longer earlier image remain.
  EXPECT_EQ(FileBytes(path).size(), Build(*rec).length);
}

TEST(WriteSorFile, RefusalsLeaveTheDiskAlone) {
  sorfix::TempDir dir;
  std::vector<uint8_t> buf(kSorFileBufSize);
  auto rec = TypicalRecord();
  // The parent directory does not exist. The write must fail without creating it.
  EXPECT_FALSE(WriteSorFile(*rec, dir.path() + "/missing/t.sor", buf.data()));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/missing"));

  const std::string path = dir.path() + "/keep.sor";
  ASSERT_TRUE(WriteSorFile(*rec, path, buf.data()));
  const std::vector<uint8_t> before = FileBytes(path);

  rec->data.scaleFactorCount = 3;
  // Three full groups are more than the image buffer can hold, as the largest-image test shows, so
  // the build is refused before anything is written.
  for (int gi = 0; gi < 3; ++gi) rec->data.groups[gi].pointCount = kSorGroupSamples;
  EXPECT_FALSE(WriteSorFile(*rec, path, buf.data()));
  EXPECT_EQ(FileBytes(path), before);
  // The directory still holds only keep.sor, so the refused write left no other file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(RoundToThousandths, HalvesGoAwayFromZero) {
  struct Case {
    float v;
    int32_t want;
  };
  // The value is scaled by 1000 and rounded half away from zero. For example, 1.2345 gives 1234.5,
  // which rounds to 1235, and -0.0005 gives -0.5, which rounds to -1.
  const Case cases[] = {
      {0.0015f, 2},   {-0.0015f, -2},     {0.0014f, 1},      {-0.0014f, -1},     {0.0f, 0},
      {1.2345f, 1235}, {-0.0005f, -1},    {12.5f, 12500},
      // No int32 answer: the ten-thousandths saturate to INT32_MIN, whose
      // remainder -8 rounds only a negative input further down.
      {1e10f, -214748364}, {-1e10f, -214748365},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToThousandths(c.v), c.want) << c.v;
}

TEST(SaveCumulativeLosses, StoresAtMost199AndClearsTheRest) {
  auto rec = NewRecord();
  std::vector<EventRow> rows(250, EventRow{});
  // Row i holds a cumulative loss of 0.25 × i dB, so row 198 holds 49.5, which is stored as 49500
  // thousandths.
  for (int i = 0; i < 250; ++i) rows[i].fCumLoss = 0.25f * static_cast<float>(i);
  rows[0].fCumLoss = kNoValue;
  // The slots are filled with 77 first, so the test can see that slots past the stored count are
  // cleared to zero.
  for (int32_t& v : rec->user.cumLoss) v = 77;

  // 250 rows are more than the slots allow. Only the first 199 are stored and the count becomes
  // 199.
  SaveCumulativeLosses(*rec, rows.data(), 250);
  EXPECT_EQ(rec->user.cumLossCount, 199);
  // kNoValue goes through the same rounding as any value and lands on the saturated result. It is
  // not skipped.
  EXPECT_EQ(rec->user.cumLoss[0], -214748364);  // the row-0 "no value"
  EXPECT_EQ(rec->user.cumLoss[1], 250);
  EXPECT_EQ(rec->user.cumLoss[198], 49500);
  EXPECT_EQ(rec->user.cumLoss[199], 0);

  // A shorter save clears the slots the previous call had filled: slot 3 goes back to 0.
  SaveCumulativeLosses(*rec, rows.data(), 3);
  EXPECT_EQ(rec->user.cumLossCount, 3);
  EXPECT_EQ(rec->user.cumLoss[2], 500);
  EXPECT_EQ(rec->user.cumLoss[3], 0);

  // A negative row count stores nothing, sets the count to 0 and clears every slot.
  SaveCumulativeLosses(*rec, rows.data(), -5);
  EXPECT_EQ(rec->user.cumLossCount, 0);
  EXPECT_EQ(rec->user.cumLoss[0], 0);
}

TEST(RestoreCumulativeLosses, LevelsFallFromTheFirstByTheStoredLosses) {
  auto rec = NewRecord();
  rec->user.UserVer = 202;
  // The record holds the level with its sign turned, so 21347 is restored as a first-event level
  // of -21.347 dB.
  rec->user.firstEventLevel = 21347;
  rec->user.cumLossCount = 4;
  const int32_t stored[] = {999, 1234, 2501, 3333};
  std::copy(std::begin(stored), std::end(stored), rec->user.cumLoss);
  std::vector<EventRow> rows(4, EventRow{});
  rows[0].fCumLoss = kNoValue;

  RestoreCumulativeLosses(*rec, rows.data(), 4);
  // Row 0 gets the first-event level. Every later row k gets that level minus its restored loss,
  // for example -21.347 - 1.234 for row 1.
  EXPECT_FLOAT_EQ(rows[0].fLevel, -21.347f);
  EXPECT_EQ(rows[0].fCumLoss, kNoValue);  // slot 0 is not used
  for (int k = 1; k < 4; ++k) {
    EXPECT_FLOAT_EQ(rows[k].fCumLoss, static_cast<float>(stored[k]) / 1000.0f) << k;
    EXPECT_EQ(rows[k].fLevel, rows[0].fLevel - rows[k].fCumLoss) << k;
  }
  // Restoring does not alter the stored count.
  EXPECT_EQ(rec->user.cumLossCount, 4);
}

// The loss since the previous event follows the restored cumulative losses
// it is derived from, not the ones the table computed before.
TEST(RestoreCumulativeLosses, LossSincePreviousEventFollowsTheRestoredLosses) {
  auto rec = NewRecord();
  rec->user.UserVer = 202;
  rec->user.cumLossCount = 3;
  // Only three slots hold values, so row 3 keeps the cumulative loss it already had.
  const int32_t stored[] = {0, 160, 1370};
  std::copy(std::begin(stored), std::end(stored), rec->user.cumLoss);
  std::vector<EventRow> rows(4, EventRow{});
  rows[0].fCumLoss = kNoValue;
  for (int k = 1; k < 4; ++k) {
    rows[k].fCumLoss = 8.0f + k;  // as computed from a misjudged launch level
    rows[k].fLossPrev = 8.0f;
  }
  rows[1].fLoss = 0.45f;
  rows[2].fLoss = 0.12f;

  RestoreCumulativeLosses(*rec, rows.data(), 4);
  // Row 1's stretch is its whole restored loss, 0.160. Row 2's stretch takes away row 1's restored
  // loss and row 1's own loss: 1.370 - 0.160 - 0.45.
  EXPECT_FLOAT_EQ(rows[1].fLossPrev, 0.160f);
  EXPECT_FLOAT_EQ(rows[2].fLossPrev, 1.370f - 0.160f - 0.45f);
  // Row 3 has no stored value: its own loss stays, its stretch follows the
  // restored row before it.
  EXPECT_FLOAT_EQ(rows[3].fCumLoss, 11.0f);
  EXPECT_FLOAT_EQ(rows[3].fLossPrev, 11.0f - 1.370f - 0.12f);
}

TEST(RestoreCumulativeLosses, RowsWithoutAStoredValueAreLeftAlone) {
  struct Case {
    int32_t storedCount;
    int rows;
    int restoredBelow;
    int32_t countAfter;
  };
  // The stored count and the table's 200 slots both bound what is restored.
  const Case cases[] = {{10, 250, 10, 200}, {200, 250, 200, 200}, {5000, 250, 200, 200},
                        {-3, 20, 1, 20},    {199, 150, 150, 150}};
  for (const Case& c : cases) {
    auto rec = NewRecord();
    rec->user.UserVer = 203;
    // A stored level of -1000 restores as +1.0 dB. With every slot at 500, a restored row gets a
    // cumulative loss of 0.5 and a level of 1.0 - 0.5 = 0.5, while rows left alone keep 42.
    rec->user.firstEventLevel = -1000;
    rec->user.cumLossCount = c.storedCount;
    for (int32_t& v : rec->user.cumLoss) v = 500;
    std::vector<EventRow> rows(static_cast<size_t>(c.rows), EventRow{});
    for (EventRow& r : rows) r.fCumLoss = r.fLevel = 42.0f;

    RestoreCumulativeLosses(*rec, rows.data(), c.rows);
    EXPECT_EQ(rec->user.cumLossCount, c.countAfter) << c.storedCount;
    EXPECT_EQ(rows[0].fLevel, 1.0f);
    for (int k = 1; k < c.rows; ++k) {
      const bool restored = k < c.restoredBelow;
      EXPECT_EQ(rows[k].fCumLoss, restored ? 0.5f : 42.0f) << c.storedCount << " row " << k;
      EXPECT_EQ(rows[k].fLevel, restored ? 0.5f : 42.0f) << c.storedCount << " row " << k;
    }
  }
}

TEST(RestoreCumulativeLosses, OlderVersionsAndEmptyTablesChangeNothing) {
  // Version 201 carries no loss slots, so restoring leaves both the rows and the record untouched.
  auto rec = TypicalRecord(10, 2, 201);
  std::vector<EventRow> rows(3, EventRow{});
  rows[1].fLevel = 7.0f;
  RestoreCumulativeLosses(*rec, rows.data(), 3);
  EXPECT_EQ(rows[0].fLevel, 0.0f);
  EXPECT_EQ(rows[1].fLevel, 7.0f);
  EXPECT_EQ(rec->user.cumLossCount, 3);  // the record's own value, untouched

  rec->user.UserVer = 202;
  // With version 202 and no rows, the count becomes 0, which is the smaller of the 0 rows and 200.
  RestoreCumulativeLosses(*rec, nullptr, 0);
  EXPECT_EQ(rec->user.cumLossCount, 0);
}

TEST(ApplyAnalysisToSorRecord, ClearFlagChangesNothing) {
  auto rec = TypicalRecord(50, 4);
  auto before = NewRecord();
  // A raw byte copy of the whole record, so the comparison below also covers padding and fields
  // the call might write by accident.
  std::memcpy(before.get(), rec.get(), sizeof(SorRecord));
  TraceSummary s{};
  s.fIor = 1.5f;
  s.fBackscatter = -80.0f;
  std::vector<EventRow> rows(4, EventRow{});
  for (EventRow& r : rows) r.nType = kEventReflective;
  // The analysis flag is false, so neither the summary nor the reflective rows may change any
  // byte.
  ApplyAnalysisToSorRecord(*rec, s, false, 0, rows.data(), 4);
  EXPECT_EQ(0, std::memcmp(before.get(), rec.get(), sizeof(SorRecord)));
}

TEST(ApplyAnalysisToSorRecord, SummaryValuesAreRoundedMagnitudes) {
  struct Case {
    int32_t mode;  // UserName backscatter mode
    TraceSummary s;
    int32_t groupIndex;
    uint16_t backscatter, endThr, lossThr, reflThr;
  };
  // The group index is the index of refraction times 100000, rounded. The thresholds are
  // magnitudes in thousandths, for example -40 dB becomes 40000. Backscatter is in tenths, and
  // with mode 0 it is 300 above mode 100's result for the same input: 800 against 500 for -50 dB.
  const Case cases[] = {
      // 1.4682f lies just below 1.4682: rounding keeps the digits typed.
      {0, {0, 0, 0, 1.4682f, -50.0f, 0, 3.0f, 0.05f, -40.0f}, 146820, 800, 3000, 50, 40000},
      {100, {0, 0, 0, 1.4682f, -50.0f, 0, 3.0f, 0.05f, -40.0f}, 146820, 500, 3000, 50, 40000},
      // 0.02f is 0.0199999995..., -81.7f is -81.6999969..., 0.29f and
      // 2.3f lie below their digits too.
      {0, {0, 0, 0, -1.5f, 81.7f, 0, 0.02f, 0.29f, 2.3f}, 150000, 1117, 20, 290, 2300},
      // The wavelength defaults: 1310, 1383 and 1550 nm.
      {0, {0, 0, 0, 1.4659f, -49.6f, 0, 3.0f, 0.05f, -40.0f}, 146590, 796, 3000, 50, 40000},
      {100, {0, 0, 0, 1.4661f, -50.2f, 0, 3.0f, 0.05f, -40.0f}, 146610, 502, 3000, 50, 40000},
      {100, {0, 0, 0, 1.4666f, -52.1f, 0, 3.0f, 0.05f, -40.0f}, 146660, 521, 3000, 50, 40000},
      // A half goes away from zero.
      {100, {0, 0, 0, 1.0f, -0.25f, 0, 0.0005f, 0.0f, 0.0f}, 100000, 3, 1, 0, 0},
      // No int32 answer gives INT32_MIN, narrowed to 0 in the 16-bit fields;
      // a value past 65535 wraps like any narrowing to 16 bits.
      {0, {0, 0, 0, 1e10f, NAN, 0, INFINITY, 1e10f, 65.536f}, std::numeric_limits<int32_t>::min(), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case starts from a record with no events, and a null row table is passed, so only the
    // summary fields in FxdParams can change.
    auto rec = TypicalRecord(10, 0);
    rec->user.backscatterMode = c.mode;
    ApplyAnalysisToSorRecord(*rec, c.s, true, 0, nullptr, 0);
    EXPECT_EQ(rec->fxd.groupIndex, c.groupIndex) << c.s.fIor;
    EXPECT_EQ(rec->fxd.backscatter, c.backscatter) << c.s.fBackscatter;
    EXPECT_EQ(rec->fxd.endThreshold, c.endThr) << c.s.fEndThreshold;
    EXPECT_EQ(rec->fxd.lossThreshold, c.lossThr) << c.s.fNonReflThreshold;
    EXPECT_EQ(rec->fxd.reflThreshold, c.reflThr) << c.s.fReflThreshold;
  }
}

TEST(ApplyAnalysisToSorRecord, EventCodesFollowTheRowTypes) {
  struct Case {
    int32_t type, origin;
    const char* code;
  };
  // Per these cases, the first event keeps its code. The end event gets 'E' as the second letter.
  // A reflective event gets '1' with 'F' when found by analysis and 'B' when the user added or
  // moved it. A non-reflective event gets '0' with 'B'. The last four characters are left as they
  // were.
  const Case cases[] = {
      {kEventStart, kOriginAnalysis, "ABCDEF"},         {kEventEnd, kOriginUserMoved, "AECDEF"},
      {kEventReflective, kOriginAnalysis, "1FCDEF"},    {kEventReflective, kOriginUserAdded, "1BCDEF"},
      {kEventReflective, kOriginUserMoved, "1BCDEF"},   {kEventNonReflective, kOriginAnalysis, "0BCDEF"},
      {kEventNonReflective, kOriginUserAdded, "0BCDEF"},
  };
  const int n = static_cast<int>(std::size(cases));
  // One more event than there are rows, so the test can check that the event past the table is
  // left alone.
  auto rec = TypicalRecord(10, n + 1);
  for (int k = 0; k <= n; ++k) Put(rec->key.events[k].eventCode, "ABCDEF");
  std::vector<EventRow> rows(static_cast<size_t>(n), EventRow{});
  for (int k = 0; k < n; ++k) {
    rows[k].nType = cases[k].type;
    rows[k].nOrigin = cases[k].origin;
  }
  // Copies FxdParams by value so the memcmp below can compare it byte for byte after the call.
  const SorFxdParams fxdBefore = rec->fxd;
  // Mode 1 leaves FxdParams but still writes the letters.
  ApplyAnalysisToSorRecord(*rec, TraceSummary{}, true, 1, rows.data(), n);
  for (int k = 0; k < n; ++k) EXPECT_STREQ(rec->key.events[k].eventCode, cases[k].code) << k;
  EXPECT_STREQ(rec->key.events[n].eventCode, "ABCDEF");  // beyond the rows
  EXPECT_EQ(0, std::memcmp(&fxdBefore, &rec->fxd, sizeof fxdBefore));
}

TEST(SorImage, EqualsTheIndependentBuildersBytes) {
  Specs base;
  // Three pulse widths and a second group of three samples at scale 500 exercise several groups
  // and pulse entries, which TypicalRecord never does.
  base.fxd.pulseWidths = {10, 100, 1000};
  base.fxd.dataSpacing = {5000, 20000, 80000};
  base.fxd.pointsPerPulse = {1, 4, 16};
  base.data = sorfix::Ramp(3001);
  base.data.groups.push_back({{1, 2, 3}, 500, std::nullopt});
  base.key = sorfix::MakeEvents(6);
  for (int i = 0; i < kSorUserExtraValues; ++i) base.user.further23[i] = -i;
  for (int i = 0; i < kSorCumLossSlots; ++i) base.user.cumLoss[i] = 3 * i - 40;

  struct Case {
    int32_t ver;
    uint32_t size;  // 0: no valid UserName data
  };
  // For each version, the expected size is the UserName form the writer should produce: 957 for
  // 202 and up, 149 for 200 and 201, and 0 (listed but empty) for 199.
  for (Case c : {Case{203, 957}, Case{202, 957}, Case{201, 149}, Case{200, 149}, Case{199, 0}}) {
    Specs s = base;
    s.user.ver = c.ver;
    auto rec = RecordFrom(s);
    // The record holds the level with its sign turned; the file, its magnitude.
    rec->user.firstEventLevel = -s.user.firstEventLevel;

    sorfix::Builder b;
    b.Gen(s.gen).Sup(s.sup).Fxd(s.fxd).Data(s.data).Key(s.key).Lnk();
    if (c.size == 0) {
      b.Listed("UserName", 0);
    } else {
      s.user.size = static_cast<int32_t>(c.size);
      // The writer stores zeros in place of the markers before version 203, so the expected bytes
      // must carry zeros too.
      if (c.ver < 203) s.user.markerA = s.user.markerB = 0;
      b.User(s.user);
    }
    const sorfix::Bytes want = b.Build();
    Image img = Build(*rec);
    ASSERT_EQ(img.length, want.size()) << c.ver;
    // Checks the full length first, so that std::equal compares every byte of both images and
    // never reads past the shorter one.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), img.bytes.begin())) << c.ver;
  }
}

TEST(SorImage, FileRecordFileIsByteIdentical) {
  // A file of the independent builder in the writer's layout, then files of
  // the writer itself for every UserName form that survives a read.
  const sorfix::Bytes typical = sorfix::Builder::Typical().Build();
  {
    // The first block checks a file from the independent builder: read it and build it again.
    auto rec = ReadBack(typical.data(), static_cast<uint32_t>(typical.size()));
    Image again = Build(*rec);
    ASSERT_EQ(again.length, typical.size());
    EXPECT_TRUE(std::equal(typical.begin(), typical.end(), again.bytes.begin()));
  }
  // Each version goes build, read, build, and the two built images must match byte for byte.
  for (int32_t ver : {203, 202, 201, 199}) {
    auto rec = TypicalRecord(700, 9, ver);
    Image first = Build(*rec);
    auto read = ReadBack(first.bytes.data(), first.length);
    Image second = Build(*read);
    ASSERT_EQ(second.length, first.length) << ver;
    EXPECT_EQ(0, std::memcmp(first.bytes.data(), second.bytes.data(), first.length)) << ver;
  }
}

TEST(SorImage, CumulativeLossesSurviveSaveAndOpen) {
  // The inputs test the edges: kNoValue in row 0, an exact zero, a value rounded down to
  // thousandths, and two values on either side of a half.
  const float losses[] = {kNoValue, 0.0f, 0.3217f, 2.4995f, 2.4994f, 7.125f};
  const int n = static_cast<int>(std::size(losses));
  std::vector<EventRow> rows(static_cast<size_t>(n), EventRow{});
  for (int k = 0; k < n; ++k) rows[k].fCumLoss = losses[k];

  auto rec = TypicalRecord(300, n, 202);
  rec->user.firstEventLevel = 21347;  // a level of -21.347 dB, sign turned
  // Saves the rows into the record, then builds and reads the image, so the losses must survive
  // being written and parsed.
  SaveCumulativeLosses(*rec, rows.data(), n);
  Image img = Build(*rec);
  auto opened = ReadBack(img.bytes.data(), img.length);

  // The event table as an open builds it, before the restore.
  std::vector<EventRow> table(static_cast<size_t>(n), EventRow{});
  // The table's -1.0 values stand for whatever the open computed before. Each restored row must
  // overwrite them.
  for (EventRow& r : table) r.fCumLoss = r.fLevel = -1.0f;
  RestoreCumulativeLosses(*opened, table.data(), n);
  EXPECT_FLOAT_EQ(table[0].fLevel, -21.347f);
  for (int k = 1; k < n; ++k) {
    // Stored as thousandths, so each restored loss differs from its input by at most half a
    // thousandth plus float error.
    EXPECT_NEAR(table[k].fCumLoss, losses[k], 0.0005f + 1e-6f) << k;
    EXPECT_EQ(table[k].fLevel, table[0].fLevel - table[k].fCumLoss) << k;
  }
  EXPECT_FLOAT_EQ(table[3].fCumLoss, 2.5f);  // 2.4995 rounds half away from zero
  EXPECT_FLOAT_EQ(table[4].fCumLoss, 2.499f);
}

// Instruments' files carry blocks the record does not hold. A rewrite puts
// each back where the Map listed it, byte for byte and with its Map entry;
// a file read and written with nothing changed comes out whole, and an
// edited text changes GenParams alone.
TEST(SorImage, BlocksTheFieldsDoNotHoldTravelInTheirPlaces) {
  sorfix::UserName foreign;
  // Under our block name but with a different magic, so the block is not read into fields and must
  // be carried as it was.
  foreign.magic = 0x12345678;  // another program's block under our name
  sorfix::UserName longer;
  longer.ver = 201;
  longer.markerA = longer.markerB = 0;  // saved markers are version 203's
  // A version-201 block declared at the short size, followed by four padding bytes that the
  // rewrite must keep.
  longer.size = kUserNameSizeShort;
  sorfix::FxdParams seconds;
  seconds.averagingTime = 10;
  const struct {
    const char* name;
    sorfix::Builder file;
  } cases[] = {
      {"instrument layout", sorfix::InstrumentLayout()},
      {"foreign UserName", sorfix::Builder().Gen().Sup().Fxd().Data().Key().User(foreign)},
      {"UserName longer than ours",
       sorfix::Builder().Gen().Sup().Fxd().Data().Key().User(longer).Padding({1, 2, 3, 4})},
      {"seconds block", sorfix::Builder().Gen().Sup().Fxd(seconds).Key().Data().Raw("ExfoNewProprietaryBlock 01",
                                                                                      {1, 2, 3, 4}).MapCount(8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const sorfix::Bytes file = c.file.Build();
    auto rec = ReadBack(file.data(), static_cast<uint32_t>(file.size()));
    Image same = Build(*rec);
    ASSERT_GT(same.length, 0u);
    // A read followed by a build, with nothing changed, must reproduce the whole file, Map
    // included.
    EXPECT_EQ(sorfix::Bytes(same.bytes.begin(), same.bytes.begin() + same.length), file);

    Put(rec->gen.CableID, "EDITED");
    // Besides the new text, the length the reader noted for the cable-ID text is zeroed. After
    // that, only GenParams and Cksum may differ in size.
    rec->source.textLength[kHeaderCableId] = 0;
    Image edited = Build(*rec);
    const sorfix::Bytes out(edited.bytes.begin(), edited.bytes.begin() + edited.length);
    EXPECT_TRUE(SorChecksumOk(out.data(), static_cast<uint32_t>(out.size())));
    const std::vector<sorfix::Listing> before = sorfix::MapEntries(file), after = sorfix::MapEntries(out);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      SCOPED_TRACE(before[i].name);
      EXPECT_EQ(after[i].name, before[i].name);
      EXPECT_EQ(after[i].revision, before[i].revision);
      // GenParams changes size with the new text, and the checksum changes with any byte, so both
      // are left out of the size and content checks.
      if (before[i].name == "GenParams" || before[i].name == "Cksum") continue;
      EXPECT_EQ(after[i].size, before[i].size);
      EXPECT_EQ(sorfix::ListedBlock(out, before[i].name), sorfix::ListedBlock(file, before[i].name));
    }
    // The edited image must also read back, with the edit present and the other blocks' fields
    // unchanged.
    auto again = ReadBack(out.data(), static_cast<uint32_t>(out.size()));
    EXPECT_STREQ(again->gen.CableID, "EDITED");
    EXPECT_EQ(again->fxd.averagingTime, rec->fxd.averagingTime);
    EXPECT_EQ(again->key.eventCount, rec->key.eventCount);
    EXPECT_EQ(again->data.pointCount, rec->data.pointCount);
  }
}

// A rewrite lists every block the record holds: one the file did not list
// follows the blocks built from the fields, never a block the reader
// stepped over to the checksum.
TEST(SorImage, StandardBlocksTheFileLackedComeBeforeTheKeptOnes) {
  // The file lacks SupParams and UserName, and ends with two blocks of other names that the reader
  // keeps as raw bytes.
  const sorfix::Bytes file =
      sorfix::Builder().Gen().Fxd().Data().Key().Raw("ARGroup", {1, 2, 3}).Raw("MakerAfter", {4, 5}).Build();
  auto rec = ReadBack(file.data(), static_cast<uint32_t>(file.size()));
  Image img = Build(*rec);
  const sorfix::Bytes out(img.bytes.begin(), img.bytes.begin() + img.length);
  std::vector<std::string> names;
  for (const sorfix::Listing& l : sorfix::MapEntries(out)) names.push_back(l.name);
  // SupParams comes after the blocks built from fields and before the two kept blocks, so the kept
  // blocks still sit right before Cksum.
  EXPECT_EQ(names, (std::vector<std::string>{"GenParams", "FxdParams", "DataPts", "KeyEvents", "SupParams", "ARGroup",
                                             "MakerAfter", "Cksum"}));
  EXPECT_EQ(sorfix::ListedBlock(out, "MakerAfter"), sorfix::ListedBlock(file, "MakerAfter"));
  // The rewritten file must read back without any message box.
  ReadBack(out.data(), static_cast<uint32_t>(out.size()));
}

namespace {

// Padding goes back right behind its block's fields, where the reader looks
// for the next block's name: padding that starts with the name of the block
// written next would be read as that block. Read from a file that lists
// FxdParams twice, then with the second listing emptied so that only the
// padding tells, then without the padding.
TEST(SorRewriteMisleadsReader, ABlockListedTwiceOrPaddingThatStartsWithTheNextName) {
  // This file lists FxdParams twice. The second listing is the Map entry checked below.
  const sorfix::Bytes file = sorfix::FxdListedTwice().Build();
  auto rec = ReadBack(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_STREQ(rec->map.entries[3].name, "FxdParams");
  EXPECT_TRUE(SorRewriteMisleadsReader(*rec));
  // With the second listing emptied, only the padding still carries a name the reader would take
  // for a block.
  rec->map.entries[3].size = 0;
  EXPECT_TRUE(SorRewriteMisleadsReader(*rec));
  Image image = Build(*rec);
  // The image built from such a record does not read back as the record, matching what
  // SorRewriteMisleadsReader reported.
  EXPECT_FALSE(SorImageReadsBack(*rec, image.bytes.data(), image.length));
  // Dropping this kept padding removes the last misleading name, so the check turns false and the
  // image reads back.
  rec->kept.length[2] = 0;
  EXPECT_FALSE(SorRewriteMisleadsReader(*rec));
  image = Build(*rec);
  EXPECT_TRUE(SorImageReadsBack(*rec, image.bytes.data(), image.length));
}

}  // namespace
