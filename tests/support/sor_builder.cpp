/*
 * Builds .sor byte images for tests and reads their Map back. Each block function writes its
 * struct's fields in file order through Out, little-endian, name and zero byte first. Builder
 * keeps the blocks as items in call order; Build writes the Map header and one entry per listed
 * item, then every item's bytes, then the Cksum block. ListedBlock, MapEntries and
 * ExpectUntouchedBlocks walk a built or rewritten image by its Map entries. The remaining helpers
 * give preset layouts and traces, patch an image in memory and keep its checksum right, or put
 * images on disk.
 */
#include "support/sor_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "document/sor_checksum.h"

namespace sorfix {

namespace {

// Appends to a vector it only refers to, so that vector must outlive it; multi-byte values go low
// byte first.
class Out {
public:
  explicit Out(Bytes& b) : b_(b) {}
  void U16(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    b_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // The whole std::string is copied, zero bytes inside it included, then one closing zero byte.
  void Text(const std::string& s) {
    b_.insert(b_.end(), s.begin(), s.end());
    b_.push_back(0);
  }
  // Exactly n bytes: cut, or padded with zero bytes.
  void Fixed(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) b_.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void Append(const Bytes& more) { b_.insert(b_.end(), more.begin(), more.end()); }

private:
  Bytes& b_;
};

}  // namespace

// Fields are written in this fixed order with no sizes or tags, so a reader finds each one only by
// the lengths of those before it.
Bytes GenParamsBlock(const GenParams& g) {
  Bytes b;
  Out o(b);
  o.Text(g.name);
  o.Fixed(g.language, 2);
  o.Text(g.cableId);
  o.Text(g.fiberId);
  o.I16(g.fiberType);
  o.U16(g.nominalWavelength);
  o.Text(g.origLocation);
  o.Text(g.termLocation);
  o.Text(g.cableCode);
  o.Fixed(g.currentDataFlag, 2);
  o.I32(g.userOffset);
  o.I32(g.userOffsetDistance);
  o.Text(g.operatorName);
  o.Text(g.comment);
  return b;
}

Bytes SupParamsBlock(const SupParams& s) {
  Bytes b;
  Out o(b);
  o.Text(s.name);
  for (const auto& t : s.texts) o.Text(t);
  return b;
}

Bytes FxdParamsBlock(const FxdParams& f) {
  Bytes b;
  Out o(b);
  o.Text(f.name);
  o.U32(f.dateTime);
  o.Fixed(f.distanceUnit, 2);
  o.U16(f.actualWavelength);
  o.I32(f.acquisitionOffset);
  o.I32(f.acquisitionOffsetDistance);
  // Any pulseWidthCount override changes only this count; all three arrays are still written in
  // full. The defaults give 1 followed by 2 + 4 + 4 bytes of array data.
  o.I16(f.pulseWidthCount.value_or(static_cast<int16_t>(f.pulseWidths.size())));
  for (auto v : f.pulseWidths) o.U16(v);
  for (auto v : f.dataSpacing) o.U32(v);
  for (auto v : f.pointsPerPulse) o.U32(v);
  o.I32(f.groupIndex);
  o.U16(f.backscatter);
  o.U32(f.numAverages);
  o.U16(f.averagingTime);
  o.U32(f.acquisitionRange);
  o.U32(f.acquisitionRangeDistance);
  o.U32(f.frontPanelOffset);
  o.U16(f.noiseFloorLevel);
  o.U16(f.noiseFloorScale);
  o.U16(f.powerOffset);
  o.U16(f.lossThreshold);
  o.U16(f.reflThreshold);
  o.U16(f.endThreshold);
  o.Fixed(f.traceType, 2);
  for (auto v : f.windowCoords) o.I32(v);
  return b;
}

Bytes KeyEventsBlock(const KeyEvents& k) {
  Bytes b;
  Out o(b);
  o.Text(k.name);
  // Each event takes 2+4+2+2+4 bytes, 6 for the code, 2 for the technique and 5×4 for the markers,
  // which is 42 bytes. Its comment text and zero byte follow.
  o.I16(k.count.value_or(static_cast<int16_t>(k.events.size())));
  for (const auto& e : k.events) {
    o.U16(e.number);
    o.U32(e.propagationTime);
    o.I16(e.attenuation);
    o.I16(e.loss);
    o.I32(e.reflectance);
    o.Fixed(e.code, 6);
    o.Fixed(e.lossTechnique, 2);
    for (auto m : e.markers) o.I32(m);
    o.Text(e.comment);
  }
  o.I32(k.endToEndLoss);
  for (auto m : k.endToEndMarkers) o.I32(m);
  o.U16(k.opticalReturnLoss);
  for (auto m : k.returnLossMarkers) o.I32(m);
  return b;
}

Bytes DataPtsBlock(const DataPts& d) {
  Bytes b;
  Out o(b);
  o.Text(d.name);
  int32_t total = 0;
  // The sum covers every group, so two groups of 300 and 200 samples store 500 unless pointCount
  // overrides it.
  for (const auto& g : d.groups) total += static_cast<int32_t>(g.samples.size());
  o.I32(d.pointCount.value_or(total));
  o.I16(d.groupCount.value_or(static_cast<int16_t>(d.groups.size())));
  for (const auto& g : d.groups) {
    o.I32(g.pointCount.value_or(static_cast<int32_t>(g.samples.size())));
    o.U16(g.scaleFactor);
    for (auto s : g.samples) o.U16(s);
  }
  return b;
}

Bytes UserNameBlock(const UserName& u) {
  Bytes b;
  Out o(b);
  o.Text(u.name);
  o.I32(u.ver);
  o.U32(u.magic);
  o.I32(u.reflAdjust);
  o.I32(u.T);
  o.I32(u.Amp);
  o.I32(u.Count);
  for (auto v : u.further3) o.I32(v);
  o.I32(u.backscatterMode);
  o.I32(u.markerA);
  o.I32(u.markerB);
  for (auto v : u.further23) o.I32(v);
  o.I32(u.cumLossCount);
  o.I32(u.firstEventLevel);
  for (auto v : u.cumLoss) o.I32(v);
  // The block is cut or padded after all fields are written. A negative size leaves it empty, name
  // included.
  b.resize(static_cast<size_t>(u.size < 0 ? 0 : u.size), 0);
  return b;
}

// Times run 0, 1000, 2000 and so on. For n = 3 the codes are 1F9999, 0F9999 and 1E9999, because
// even i gives "1F", odd i gives "0F" and the last is always the end code.
KeyEvents MakeEvents(int n) {
  KeyEvents k;
  for (int i = 0; i < n; ++i) {
    KeyEventPlan e;
    e.number = static_cast<uint16_t>(i + 1);
    e.propagationTime = static_cast<uint32_t>(i) * 1000u;
    e.attenuation = static_cast<int16_t>(200 + i % 50);
    e.loss = static_cast<int16_t>(100 + i % 300);
    e.reflectance = -40000 - i;
    e.code = (i == n - 1) ? "1E9999" : (i % 2 ? "0F9999" : "1F9999");
    e.markers = {i, i + 1, i + 2, i + 3, i + 4};
    e.comment = "ev" + std::to_string(i + 1);
    k.events.push_back(e);
  }
  return k;
}

GenParams InstrumentGen() {
  GenParams g;
  std::string comment =
      "Acceptance test of the feeder cable, span 3 of 7, measured from the exchange end after the splice closure "
      "was resealed; launch and receive cords were cleaned and inspected before the first acquisition. ";
  while (comment.size() < 217) comment += "Averaged. ";
  // The loop overshoots by up to one "Averaged. " and resize cuts back, so the comment is always
  // exactly 217 bytes.
  comment.resize(217);
  g.comment = comment;
  g.origLocation = "Lab \xC3\xEE\xF0\xEA\xE8";  // "Lab " and five Cyrillic letters, the last 0xE8
  return g;
}

SupParams InstrumentSup() {
  SupParams s;
  // Index 6 is the last of the seven supplier texts.
  s.texts[6] = std::string(150, 'o');
  return s;
}

Bytes ListedBlock(const Bytes& file, const std::string& name) {
  // Reads n bytes low byte first. Bytes past the end count as zero, so a short file gives small
  // values instead of a read out of range.
  auto le = [&file](size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = n; i-- > 0;) v = v << 8 | (at + i < file.size() ? file[at + i] : 0u);
    return v;
  };
  // The fixed offsets fit a Map whose id is three characters: the id and its zero byte take 4
  // bytes, the revision 2, the size 4 and the count 2, so entries start at 12.
  const uint32_t mapSize = le(6, 4);
  size_t at = 12;
  // Block bytes begin right after the Map. Each entry's listed size moves the offset on, so a
  // wrong size or an unlisted block shifts every later lookup, as it would for a reader.
  uint64_t offset = mapSize;
  while (at < mapSize && at < file.size()) {
    std::string entry;
    while (at < file.size() && file[at] != 0) entry += static_cast<char>(file[at++]);
    // Steps over the name's zero byte and the 2-byte revision.
    at += 1 + 2;
    const uint32_t size = le(at, 4);
    at += 4;
    if (entry == name) {
      // A block running past the end of the file gives the same empty result as a name the Map
      // does not list.
      if (offset + size > file.size()) return {};
      return Bytes(file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset + size));
    }
    offset += size;
  }
  return {};
}

std::vector<Listing> MapEntries(const Bytes& file) {
  auto le = [&file](size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = n; i-- > 0;) v = v << 8 | (at + i < file.size() ? file[at + i] : 0u);
    return v;
  };
  std::vector<Listing> out;
  const uint32_t mapSize = le(6, 4);
  size_t at = 12;
  while (at < mapSize && at < file.size()) {
    Listing l;
    while (at < file.size() && file[at] != 0) l.name += static_cast<char>(file[at++]);
    // Skips the name's zero byte and reads the revision behind it.
    l.revision = static_cast<uint16_t>(le(at + 1, 2));
    l.size = le(at + 3, 4);
    at += 1 + 2 + 4;
    out.push_back(l);
    // Entries after Cksum are not read, even when the Map size would reach them.
    if (l.name == kBlockCksum) break;
  }
  return out;
}

void ExpectUntouchedBlocks(const Bytes& before, const Bytes& after, const std::vector<std::string>& changed) {
  const std::vector<Listing> was = MapEntries(before), is = MapEntries(after);
  // Because ASSERT_EQ returns from this function on failure, a different entry count stops the
  // check before any per-entry comparison.
  ASSERT_EQ(is.size(), was.size());
  for (size_t i = 0; i < was.size(); ++i) {
    SCOPED_TRACE(was[i].name);
    EXPECT_EQ(is[i].name, was[i].name);
    EXPECT_EQ(is[i].revision, was[i].revision);
    // Cksum is skipped because its value follows from every other byte. Named changed blocks keep
    // only the name and revision checks.
    if (was[i].name == kBlockCksum || std::find(changed.begin(), changed.end(), was[i].name) != changed.end()) continue;
    EXPECT_EQ(is[i].size, was[i].size);
    EXPECT_EQ(ListedBlock(after, was[i].name), ListedBlock(before, was[i].name));
  }
}

Builder InstrumentLayout(const GenParams& g, const SupParams& s, const FxdParams& f, const KeyEvents& k,
                         const DataPts& d) {
  // Eight bytes of content followed by 24 zero bytes make a 32-byte body.
  Bytes padded = {0x50, 0x44, 7, 0, 1, 2, 3, 4};
  padded.resize(padded.size() + 24, 0);
  Builder b;
  // Each Rev and Padding call applies to the block just before it: revision 101 to MakerHead, the
  // padding to FxdParams and revision 210 to MakerSpecial.
  b.Raw("MakerHead", {0x48, 0x44, 1, 0, 0xFF, 0x00, 0x10, 0x27})
      .Rev(101)
      .Gen(g)
      .Sup(s)
      .Fxd(f)
      .Padding({0, 0, 0, 0, 0x3d, 0xf4, 0x1e, 0xfa, 0x59, 0xf2, 0x1e, 0xfa})
      .Raw("MakerBetween", {0x42, 0x54, 2, 0, 0x34, 0x12, 0x78, 0x56, 0, 0})
      .Key(k)
      .Raw("MakerTsi ", {0x54, 0x53, 0x49, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1})
      .Data(d)
      .Raw("MakerSpecial", {0x53, 0x50, 0xD2, 0x00, 0x01, 0x00, 0xAA, 0x55})
      .Rev(210)
      .Raw("MakerPadded", padded)
      .Lnk({1, 0, 0x4C, 0x4B, 0, 0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0})
      .Raw("ARGroup", {0x41, 0x52, 3, 0, 0xC8, 0x00, 0x01, 0x02})
      .Raw("MakerAfterOne", {0x31, 0, 0x11, 0x22, 0x33})
      .Listed("MakerEmpty", 0)
      .Raw("MakerAfterTwo", {0x32, 0, 0x44, 0x55, 0x66, 0x77});
  // 15 entries with the checksum's; instruments count the Map too.
  b.MapCount(16);
  return b;
}

Builder FxdListedTwice(const GenParams& g, const FxdParams& f, const KeyEvents& k) {
  const Bytes fxd = FxdParamsBlock(f);
  const Bytes key = KeyEventsBlock(k);
  // The first FxdParams takes `head` as padding and is listed at its own size plus `head`. With a
  // 100-byte FxdParams, head is 200 bytes and both FxdParams entries list 300.
  const size_t covered = 2 * fxd.size();
  // The failure is recorded but the build goes on, and the min keeps the copy inside the KeyEvents
  // bytes.
  if (key.size() <= covered) ADD_FAILURE() << "sorfix::FxdListedTwice: KeyEvents too short";
  const Bytes head(key.begin(), key.begin() + static_cast<long>(std::min(covered, key.size())));
  Builder b;
  b.Gen(g).Sup().Fxd(f).Padding(head).Fxd(f).Size(static_cast<uint32_t>(fxd.size() + head.size())).Key(k).Data().Lnk();
  // 8 entries with the checksum's; the Map counted too.
  b.MapCount(9);
  return b;
}

FxdParams OnePulseFxd(uint32_t spacing, uint16_t pulseNs, uint16_t wavelength, int points) {
  FxdParams f;
  f.groupIndex = 146800;
  f.dataSpacing = {spacing};
  f.pulseWidths = {pulseNs};
  f.actualWavelength = wavelength;
  f.acquisitionOffset = f.acquisitionOffsetDistance = 0;
  f.distanceUnit = "mt";
  f.pointsPerPulse = {static_cast<uint32_t>(points)};
  // The range is (points − 1) samples times spacing / 10000, rounded. Spacing 20000 with 500
  // points gives 499 × 2 = 998.
  f.acquisitionRange = static_cast<uint32_t>(std::lround((points - 1) * (spacing / 10000.0)));
  return f;
}

Builder InstrumentFile(const GenParams& gen, const FxdParams& fxd, const KeyEvents& key,
                       const std::vector<uint16_t>& samples) {
  DataGroup g;
  g.samples = samples;
  DataPts d;
  d.groups.push_back(g);
  return Builder().Gen(gen).Sup().Fxd(fxd).Data(d).Key(key).Lnk();
}

namespace {
constexpr int32_t kStepGi = 146800;
constexpr uint32_t kStepDs = 979333;  // about 2 m per sample
constexpr int kStepPoints = 5000;
}  // namespace

// Scales km by the group index over 2.99792458 and rounds. For example, 1.5 km gives 220200 /
// 2.99792458 ≈ 73450.8, stored as 73451.
int32_t StepTimeOf(double km) { return static_cast<int32_t>(std::lround(km * kStepGi / 2.99792458)); }

Builder StepTrace(const std::vector<StepEvent>& events, int32_t userOffset, int32_t endToEnd) {
  GenParams gen;
  gen.userOffset = userOffset;
  gen.userOffsetDistance = 0;
  FxdParams f;
  f.groupIndex = kStepGi;
  f.dataSpacing = {kStepDs};
  f.pointsPerPulse = {kStepPoints};
  f.actualWavelength = 15500;
  f.acquisitionRange = 489569;
  f.acquisitionRangeDistance = 100000;
  f.distanceUnit = "mt";
  f.acquisitionOffset = 0;
  f.acquisitionOffsetDistance = 0;
  KeyEvents k;
  for (size_t i = 0; i < events.size(); ++i) {
    KeyEventPlan e;
    // Events here are numbered from 0, unlike MakeEvents, which starts at 1.
    e.number = static_cast<uint16_t>(i);
    e.propagationTime = static_cast<uint32_t>(events[i].time);
    e.loss = events[i].loss;
    e.reflectance = events[i].reflectance;
    e.code = events[i].code;
    const int32_t t = events[i].time;
    // Four fit-window markers at fixed distances around the event's time, followed by the time
    // itself.
    e.markers = {t - 3000, t - 200, t + 300, t + 3000, t};
    k.events.push_back(e);
  }
  // An endToEnd of 0 falls back to the last event's time, or to 0 when there are no events.
  k.endToEndMarkers = {0, endToEnd != 0 ? endToEnd : (events.empty() ? 0 : events.back().time)};
  k.endToEndLoss = 1873;
  k.opticalReturnLoss = 31456;
  // Levels in thousandths of a dB below the top.
  const double kmPerSample = 2.99792458 / kStepGi * kStepDs / 10000.0;
  DataGroup g;
  for (int i = 0; i < kStepPoints; ++i) {
    const double km = i * kmPerSample;
    double level = 5000 + 200 * km;
    bool past = false;
    for (const StepEvent& p : events) {
      const double at = p.time * 2.99792458 / kStepGi;
      // Events at time 0 or below add no step. An event's loss counts only from the sample at its
      // place onward.
      if (at <= 0 || km < at) continue;
      // Reads the code's second character, so every code needs at least two. From the end event
      // on, every sample is 30000 whatever the losses.
      if (p.code[1] == 'E') past = true;
      level += p.loss;
    }
    // With FiveStepEvents, a sample at 4 km holds 5000 + 800 + 92 + 187 = 6079.
    g.samples.push_back(static_cast<uint16_t>(past ? 30000 : level));
  }
  DataPts d;
  d.groups.push_back(g);
  return Builder().Gen(gen).Sup().Fxd(f).Data(d).Key(k).Lnk();
}

std::vector<StepEvent> FiveStepEvents() {
  return {{0, "1F9999", 0, -45123},
          {StepTimeOf(1.5), "1F9999", 92, -55701},
          {StepTimeOf(3.0), "0F9999", 187, 0},
          {StepTimeOf(5.5), "1F9999", 459, -32003},
          {StepTimeOf(8.0), "1E9999", 0, -14501}};
}

size_t FxdParamsAt(const uint8_t* image, uint32_t length) {
  static constexpr char kName[] = "FxdParams";
  // Images shorter than 10 bytes start the search at their end, so no match is found and the test
  // fails.
  const uint32_t mapSize = length < 10 ? length : image[6] | image[7] << 8 | image[8] << 16 | uint32_t{image[9]} << 24;
  const uint8_t* end = image + length;
  // sizeof includes the closing zero byte, so the match needs "FxdParams" followed by a zero. The
  // search starts after the Map, which skips the Map's own FxdParams entry.
  const uint8_t* at = std::search(image + std::min(mapSize, length), end, kName, kName + sizeof kName);
  if (at != end) return static_cast<size_t>(at - image);
  ADD_FAILURE() << "sorfix::FxdParamsAt: no FxdParams";
  return 0;
}

void RightChecksum(uint8_t* image, uint32_t length) {
  if (length < 8) return;
  // The last 8 bytes are taken to be "Cksum", its zero byte and the 2-byte value, so the CRC
  // covers the bytes before the name. The value is stored low byte first.
  const uint16_t crc = SorCrc16(image, length - 8);
  image[length - 2] = static_cast<uint8_t>(crc);
  image[length - 1] = static_cast<uint8_t>(crc >> 8);
}

void SpoilPulseWidthCount(uint8_t* image, uint32_t length) {
  // After the name, date, unit, wavelength and two offsets.
  const size_t count = FxdParamsAt(image, length) + sizeof "FxdParams" + 4 + 2 + 2 + 4 + 4;
  if (count + 2 > length) return;
  // 0x7FFF is the largest int16_t value, 32767.
  image[count] = 0xFF;
  image[count + 1] = 0x7F;
  RightChecksum(image, length);
}

DataPts Ramp(int n) {
  DataPts d;
  DataGroup g;
  g.samples.reserve(static_cast<size_t>(n));
  // Values run 30000, 29990 and so on down to 10 at i = 2999, then restart at 30000 for i = 3000.
  for (int i = 0; i < n; ++i) g.samples.push_back(static_cast<uint16_t>(30000 - (i % 3000) * 10));
  d.groups.push_back(std::move(g));
  return d;
}

Builder Builder::Typical() {
  Builder b;
  b.Gen().Sup().Fxd().Data().Key().Lnk().User();
  return b;
}

Builder& Builder::Add(Bytes bytes, const std::string& listedName) {
  Item it;
  it.bytes = std::move(bytes);
  it.listedName = listedName;
  items_.push_back(std::move(it));
  return *this;
}

// Without a block, the failure is recorded and an empty item is added, so the modifier chain can
// still run.
Builder::Item& Builder::Last() {
  if (items_.empty()) {
    ADD_FAILURE() << "sorfix::Builder: a modifier needs a block before it";
    items_.emplace_back();
  }
  return items_.back();
}

Builder& Builder::Gen(const GenParams& g) { return Add(GenParamsBlock(g), g.name); }
Builder& Builder::Sup(const SupParams& s) { return Add(SupParamsBlock(s), s.name); }
Builder& Builder::Fxd(const FxdParams& f) { return Add(FxdParamsBlock(f), f.name); }
Builder& Builder::Key(const KeyEvents& k) { return Add(KeyEventsBlock(k), k.name); }
Builder& Builder::Data(const DataPts& d) { return Add(DataPtsBlock(d), d.name); }
Builder& Builder::User(const UserName& u) { return Add(UserNameBlock(u), u.name); }
Builder& Builder::Lnk() { return Listed(kBlockLnkParams, 0); }

Builder& Builder::Lnk(const Bytes& body) { return Raw(kBlockLnkParams, body); }

// Eight fixed body bytes after the name and its zero byte.
Builder& Builder::Maker(const std::string& name) { return Raw(name, {0x4D, 0x4B, 1, 0, 0, 0, 0xFF, 0x7F}); }

Builder& Builder::Raw(const std::string& name, const Bytes& body) {
  Bytes b(name.begin(), name.end());
  b.push_back(0);
  b.insert(b.end(), body.begin(), body.end());
  return Add(std::move(b), name);
}

Builder& Builder::Verbatim(const std::string& listedName, const Bytes& bytes) { return Add(bytes, listedName); }

// The Map entry claims `size` bytes but none are emitted, so later blocks sit where a reader
// expects this one's contents.
Builder& Builder::Listed(const std::string& name, uint32_t size) {
  Add({}, name);
  items_.back().size = size;
  return *this;
}

Builder& Builder::Size(uint32_t listedSize) {
  Last().size = listedSize;
  return *this;
}
Builder& Builder::Rev(uint16_t revision) {
  Last().revision = revision;
  return *this;
}
Builder& Builder::ListAs(const std::string& listedName) {
  Last().listedName = listedName;
  return *this;
}
// The bytes are still emitted and still get a Placement.
Builder& Builder::Unlisted() {
  Last().listed = false;
  return *this;
}

// The added bytes become part of the block, so its listed size grows with them unless Size sets
// it.
Builder& Builder::Padding(const Bytes& tail) {
  Bytes& b = Last().bytes;
  b.insert(b.end(), tail.begin(), tail.end());
  return *this;
}

Builder& Builder::MapId(const std::string& id) {
  mapId_ = id;
  return *this;
}
Builder& Builder::MapRevision(uint16_t revision) {
  mapRevision_ = revision;
  return *this;
}
Builder& Builder::MapSize(uint32_t size) {
  mapSize_ = size;
  return *this;
}
Builder& Builder::MapCount(int16_t count) {
  mapCount_ = count;
  return *this;
}
Builder& Builder::NoCksum() {
  cksum_ = false;
  return *this;
}
Builder& Builder::WrongChecksum() {
  wrongChecksum_ = true;
  return *this;
}
Builder& Builder::ChecksumOverAll() {
  checksumOverAll_ = true;
  return *this;
}
Builder& Builder::Trailing(const Bytes& bytes) {
  trailing_.insert(trailing_.end(), bytes.begin(), bytes.end());
  return *this;
}

Bytes Builder::Build(std::vector<Placement>* places) const {
  struct Entry {
    std::string name;
    uint16_t revision;
    uint32_t size;
  };
  std::vector<Entry> entries;
  for (const auto& it : items_)
    if (it.listed)
      entries.push_back({it.listedName, it.revision, it.size.value_or(static_cast<uint32_t>(it.bytes.size()))});
  // The Cksum block is 8 bytes: "Cksum", its zero byte and the 2-byte value.
  if (cksum_) entries.push_back({kBlockCksum, kSorRevision, 8});

  // The id and its zero byte, 2 for the revision, 4 for the size and 2 for the count, then each
  // entry's name, zero byte, revision and size. With "Map" the header is 12 bytes and a GenParams
  // entry is 16. MapSize changes only the stored value, not this computation.
  uint32_t mapSize = static_cast<uint32_t>(mapId_.size() + 1 + 2 + 4 + 2);
  for (const auto& e : entries) mapSize += static_cast<uint32_t>(e.name.size() + 1 + 2 + 4);

  Bytes b;
  Out o(b);
  o.Text(mapId_);
  o.U16(mapRevision_);
  o.U32(mapSize_.value_or(mapSize));
  o.I16(mapCount_.value_or(static_cast<int16_t>(entries.size())));
  for (const auto& e : entries) {
    o.Text(e.name);
    o.U16(e.revision);
    o.U32(e.size);
  }
  if (places) places->clear();
  for (const auto& it : items_) {
    // Offsets are recorded as each item is appended, unlisted items included.
    if (places) places->push_back({it.listedName, b.size(), it.bytes.size()});
    o.Append(it.bytes);
  }
  if (cksum_) {
    size_t at = b.size();
    o.Text(kBlockCksum);
    // beforeName covers everything up to the name; beforeValue also includes "Cksum" and its zero
    // byte.
    const uint16_t beforeName = SorCrc16(b.data(), static_cast<uint32_t>(at));
    const uint16_t beforeValue = SorCrc16(b.data(), static_cast<uint32_t>(b.size()));
    uint16_t crc = checksumOverAll_ ? beforeValue : beforeName;
    if (wrongChecksum_) {
      // Starts one past beforeName and steps on, wrapping in 16 bits, until the value matches
      // neither range.
      crc = static_cast<uint16_t>(beforeName + 1);
      while (crc == beforeName || crc == beforeValue) ++crc;
    }
    o.U16(crc);
    if (places) places->push_back({kBlockCksum, at, 8});
  }
  // The trailing bytes come after the checksum and are never covered by it.
  o.Append(trailing_);
  return b;
}

TempDir::TempDir() {
  // mkdtemp replaces the XXXXXX in place. If it fails, path_ keeps the unreplaced pattern.
  std::string pattern = (std::filesystem::temp_directory_path() / "lumavane-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temp folder";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload does not throw, so a failed removal is ignored.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
  std::string full = path_ + "/" + name;
  WriteBytes(full, bytes);
  return full;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot create " << path;
    return;
  }
  // For empty bytes, no write is attempted, and the file is left created and empty.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    ADD_FAILURE() << "cannot write " << path;
  std::fclose(f);
}

}  // namespace sorfix
