#include "document/sor_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "document/sor_checksum.h"
#include "document/sor_reader.h"
#include "platform/bytecursor.h"
#include "platform/fileio.h"
#include "platform/numeric.h"

namespace {

// The size a block builder reports: the bytes written, or -1 when the block
// ran past its buffer.
int32_t Finish(const plat::ByteWriter& w) { return w.ok() ? static_cast<int32_t>(w.pos()) : -1; }

void Name(plat::ByteWriter& w, const char* name) { w.Text(name, std::strlen(name) + 1); }

bool IsName(const char* entryName, const char* name) {
  return std::strncmp(entryName, name, sizeof(MapEntry::name)) == 0;
}

// The averaging time stays as stored while the maker's block that says it
// counts whole seconds goes with it. A file written without that block is
// read in tenths of a second, so a time in seconds is turned into tenths
// there, or the copy would read ten times shorter.
uint16_t AveragingTimeToWrite(const SorRecord& rec) {
  const uint16_t stored = rec.fxd.averagingTime;
  const int16_t shown = static_cast<int16_t>(stored);
  if (shown > 0 && shown < 180 && SorAvgTimeInSeconds(rec) && !SorKeepsSecondsBlock(rec))
    return static_cast<uint16_t>(shown * 10);
  return stored;
}

template <size_t N>
void Text(plat::ByteWriter& w, const char (&text)[N]) {
  w.Text(text, N);
}

// A header text as the file held it, while nobody has set it since it was
// read; otherwise its field.
template <size_t N>
void HeaderText(plat::ByteWriter& w, const SorRecord& rec, SorHeaderText which, const char (&field)[N]) {
  const SorSourceBytes& s = rec.source;
  const uint32_t at = s.textOffset[which];
  const uint32_t length = s.textLength[which];
  if (length > 0 && at <= kSorSourceTextBytes && length <= kSorSourceTextBytes - at) {
    w.Bytes(s.text + at, length);
    w.U8(0);
    return;
  }
  Text(w, field);
}

// A count field decides how many array entries follow it, so it is clamped
// to what the record can hold; the clamped value is also the one written,
// which keeps the count and the entries in agreement.
int Clamp(int count, int capacity) { return std::clamp(count, 0, capacity); }

bool HasUserName(const SorRecord& rec) {
  return rec.user.UserVer >= 200 && rec.user.magic == kUserNameMagic;
}

// v to the nearest whole number, halves away from zero, in double
// precision: a value typed as 2.3 (2.2999999523 in a float) is stored as
// 2300 thousandths, not 2299. Values that have no int32 answer (NaN,
// infinities, out of range) give INT32_MIN; the caller narrows to its
// field's width.
int32_t RoundToInt32(double v) {
  if (!(v > -2147483648.5 && v < 2147483647.5)) return INT32_MIN;
  return static_cast<int32_t>(std::llround(v));
}

// Magnitude x scale, rounded to the stored resolution.
int32_t RoundMagnitude(float v, double scale) { return RoundToInt32(std::fabs(static_cast<double>(v)) * scale); }

// Absolute value without overflow: INT32_MIN keeps its bit pattern.
uint32_t Magnitude(int32_t v) {
  return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

}  // namespace

int32_t BuildGenParamsBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec) {
  const SorGenParams& g = rec.gen;
  plat::ByteWriter w(buf, cap);
  Name(w, kBlockGenParams);
  w.Fixed(g.languageCode, 2);
  HeaderText(w, rec, kHeaderCableId, g.CableID);
  HeaderText(w, rec, kHeaderFiberId, g.FiberID);
  w.I16(g.fiberType);
  w.U16(g.nominalWavelength);
  HeaderText(w, rec, kHeaderOrigLocation, g.origLocation);
  HeaderText(w, rec, kHeaderTermLocation, g.termLocation);
  HeaderText(w, rec, kHeaderCableCode, g.cableCode);
  w.Fixed(g.currentDataFlag, 2);
  w.I32(g.userOffset);
  w.I32(g.userOffsetDistance);
  HeaderText(w, rec, kHeaderOperator, g.operatorName);
  HeaderText(w, rec, kHeaderComment, g.comment);
  return Finish(w);
}

int32_t BuildSupParamsBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec) {
  plat::ByteWriter w(buf, cap);
  Name(w, kBlockSupParams);
  for (int i = 0; i < kSupParamsTexts; ++i)
    HeaderText(w, rec, static_cast<SorHeaderText>(kHeaderSupParams + i), rec.sup.text[i]);
  return Finish(w);
}

int32_t BuildFxdParamsBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec) {
  const SorFxdParams& f = rec.fxd;
  const int n = Clamp(f.pulseWidthCount, kSorMaxPulseWidths);
  plat::ByteWriter w(buf, cap);
  Name(w, kBlockFxdParams);
  w.U32(f.dateTime);
  w.Fixed(f.distanceUnit, 2);
  w.U16(f.actualWavelength);
  w.I32(f.acquisitionOffset);
  w.I32(f.acquisitionOffsetDistance);
  w.I16(static_cast<int16_t>(n));
  for (int i = 0; i < n; ++i) w.U16(f.pulseWidth[i]);
  for (int i = 0; i < n; ++i) w.U32(f.dataSpacing[i]);
  for (int i = 0; i < n; ++i) w.U32(f.pointsPerPulse[i]);
  w.I32(f.groupIndex);
  w.U16(f.backscatter);
  w.U32(f.numAverages);
  w.U16(AveragingTimeToWrite(rec));
  w.U32(f.acquisitionRange);
  w.U32(f.acquisitionRangeDistance);
  w.U32(f.frontPanelOffset);
  w.U16(f.noiseFloorLevel);
  w.U16(f.noiseFloorScale);
  w.U16(f.powerOffset);
  w.U16(f.lossThreshold);
  w.U16(f.reflThreshold);
  w.U16(f.endThreshold);
  w.Fixed(f.traceType, 2);
  for (int32_t c : f.windowCoords) w.I32(c);
  return Finish(w);
}

int32_t BuildKeyEventsBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec) {
  const SorKeyEvents& k = rec.key;
  const int n = Clamp(k.eventCount, kSorMaxKeyEvents);
  plat::ByteWriter w(buf, cap);
  Name(w, kBlockKeyEvents);
  w.I16(static_cast<int16_t>(n));
  for (int i = 0; i < n && w.ok(); ++i) {
    const KeyEvent& e = k.events[i];
    w.U16(e.eventNumber);
    w.U32(e.propagationTime);
    w.I16(e.attenuation);
    w.I16(e.eventLoss);
    w.I32(e.reflectance);
    w.Fixed(e.eventCode, 6);
    w.Fixed(e.lossTechnique, 2);
    for (int32_t m : e.markerLocations) w.I32(m);
    Text(w, e.comment);
  }
  w.I32(k.endToEndLoss);
  for (int32_t m : k.endToEndMarkers) w.I32(m);
  w.U16(k.opticalReturnLoss);
  for (int32_t m : k.returnLossMarkers) w.I32(m);
  return Finish(w);
}

int32_t BuildLnkParamsBlock(uint8_t*, uint32_t) { return 0; }

int32_t BuildDataPtsBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec) {
  const SorDataPts& d = rec.data;
  const int groups = Clamp(d.scaleFactorCount, kSorMaxScaleGroups);
  plat::ByteWriter w(buf, cap);
  Name(w, kBlockDataPts);
  w.I32(d.pointCount);
  w.I16(static_cast<int16_t>(groups));
  for (int g = 0; g < groups && w.ok(); ++g) {
    const ScaleGroup& sg = d.groups[g];
    const int p = Clamp(sg.pointCount, kSorGroupSamples);
    w.I32(p);
    w.U16(sg.scaleFactor);
    w.U16Array(sg.samples, static_cast<size_t>(p));
  }
  return Finish(w);
}

int32_t BuildUserNameBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec) {
  const SorUserName& u = rec.user;
  // Without valid data the block is listed empty and none of it is written.
  if (!HasUserName(rec)) return 0;
  plat::ByteWriter w(buf, cap);
  Name(w, kBlockUserName);
  w.I32(u.UserVer);
  w.U32(u.magic);
  w.I32(u.ReflAdjust);
  w.I32(u.T);
  w.I32(u.Amp);
  w.I32(u.Count);
  for (int32_t v : u.further3) w.I32(v);
  w.I32(u.backscatterMode);
  // Saved markers exist from version 203 on; older versions hold zeros there.
  const bool markers = u.UserVer >= 203;
  w.I32(markers ? u.markerA : 0);
  w.I32(markers ? u.markerB : 0);
  for (int32_t v : u.further23) w.I32(v);
  if (u.UserVer >= 202) {
    w.I32(u.cumLossCount);
    w.U32(Magnitude(u.firstEventLevel));
    for (int32_t v : u.cumLoss) w.I32(v);
  }
  return Finish(w);
}

int32_t BuildCksumBlock(uint8_t* buf, uint32_t cap) {
  plat::ByteWriter w(buf, cap);
  Name(w, kBlockCksum);
  return Finish(w);
}

namespace {

enum class Part : uint8_t { kGen, kSup, kFxd, kData, kKey, kLnk, kUser, kKept, kEmpty };

// One Map entry of the image being written and where its bytes come from.
struct Planned {
  const char* name;
  uint16_t revision;
  Part part;
  int source;  // the read file's entry: kept bytes, a tail, the listed size
};

constexpr int kMaxPlanned = kSorMaxMapEntries + 8;

struct Plan {
  Planned entries[kMaxPlanned];
  int count = 0;
  uint16_t cksumRevision = kSorRevision;
  int16_t countExtra = 0;  // 1 when the file counted the Map in the Map's count

  bool Add(const char* name, uint16_t revision, Part part, int source) {
    return Insert(count, name, revision, part, source);
  }
  bool Insert(int at, const char* name, uint16_t revision, Part part, int source) {
    if (count == kMaxPlanned) return false;
    std::copy_backward(entries + at, entries + count, entries + count + 1);
    entries[at] = {name, revision, part, source};
    ++count;
    return true;
  }
  bool Has(Part part) const {
    return std::any_of(entries, entries + count, [part](const Planned& p) { return p.part == part; });
  }
  bool Lists(const char* name) const {
    return std::any_of(entries, entries + count, [name](const Planned& p) { return IsName(p.name, name); });
  }
};

constexpr struct {
  const char* name;
  Part part;
} kStandard[] = {{kBlockGenParams, Part::kGen}, {kBlockSupParams, Part::kSup}, {kBlockFxdParams, Part::kFxd},
                 {kBlockDataPts, Part::kData},  {kBlockKeyEvents, Part::kKey}};

// A kept entry's bytes, or none when the record's bookkeeping does not
// describe bytes inside it.
bool KeptBytes(const SorRecord& rec, int i, const uint8_t*& at, uint32_t& length) {
  const SorKeptBlocks& k = rec.kept;
  at = k.bytes + std::min(k.offset[i], kSorKeptBytes);
  length = k.length[i];
  return k.offset[i] <= k.used && k.used <= kSorKeptBytes && length <= k.used - k.offset[i];
}

// The file's own order: each block where its Map entry stood, the blocks
// the fields hold built from them, the others carried as they were. A
// block kept with every byte up to the checksum must still be followed by
// the checksum alone: blocks to build that the file listed after it, or
// did not list, follow the last block built before it.
bool PlanFromFile(const SorRecord& rec, Plan& plan) {
  const SorKeptBlocks& k = rec.kept;
  const int last = std::min<int>(rec.map.blockCount, kSorMaxMapEntries - 1);
  int blocks = last + 1;
  int insertAt = 0;
  bool pastSpan = false;
  auto build = [&](const char* name, uint16_t revision, Part part, int source) {
    if (pastSpan) return plan.Insert(insertAt++, name, revision, part, source);
    if (!plan.Add(name, revision, part, source)) return false;
    insertAt = plan.count;
    return true;
  };
  for (int i = 0; i <= last; ++i) {
    const MapEntry& e = rec.map.entries[i];
    if (IsName(e.name, kBlockCksum)) {
      plan.cksumRevision = e.revision;
      blocks = i + 1;
      break;
    }
    const uint8_t fate = k.fate[i];
    bool done = false;
    for (const auto& s : kStandard) {
      if (!IsName(e.name, s.name)) continue;
      done = true;
      // Stepped over inside a kept block, it travels there; listed twice,
      // it is written once.
      if (SorEntryKept(fate)) {
        if (!plan.Add(e.name, e.revision, Part::kKept, i)) return false;
      } else if (!plan.Has(s.part) && !build(e.name, e.revision, s.part, i)) {
        return false;
      }
    }
    if (done) continue;
    const bool user = IsName(e.name, kBlockUserName);
    if (user && !SorEntryKept(fate)) {
      if (fate == kEntryEmpty && !HasUserName(rec)) {
        if (!plan.Add(e.name, e.revision, Part::kEmpty, i)) return false;
      } else if ((HasUserName(rec) || k.length[i] > 0) && !plan.Has(Part::kUser) &&
                 !build(e.name, e.revision, Part::kUser, i)) {
        return false;
      }
      continue;
    }
    if (SorEntryKept(fate) || fate == kEntryEmpty) {
      if (!plan.Add(e.name, e.revision, fate == kEntryEmpty ? Part::kEmpty : Part::kKept, i)) return false;
      if (fate == kEntrySpan) pastSpan = true;
    }
    // A block not found where the Map put it is not written.
  }
  for (const auto& s : kStandard) {
    if (plan.Lists(s.name)) continue;
    if (!plan.Insert(insertAt++, s.name, kSorRevision, s.part, -1)) return false;
  }
  if (HasUserName(rec) && !plan.Lists(kBlockUserName) &&
      !plan.Insert(insertAt, kBlockUserName, kSorRevision, Part::kUser, -1))
    return false;
  // Instruments count the Map itself in the Map's count; a rewrite counts
  // the way the file did.
  plan.countExtra = rec.map.blockCount > blocks ? 1 : 0;
  return true;
}

void DefaultPlan(Plan& plan) {
  for (const auto& s : kStandard) plan.Add(s.name, kSorRevision, s.part, -1);
  // This program's own files list LnkParams empty, after the events.
  plan.Add(kBlockLnkParams, kSorRevision, Part::kLnk, -1);
  plan.Add(kBlockUserName, kSorRevision, Part::kUser, -1);
}

// The UserName block: the part this program writes, then whatever the
// file's block held past it; a block whose values are not ours goes back
// whole as it was.
int32_t WriteUserName(uint8_t* at, uint32_t room, const SorRecord& rec, int source) {
  const int32_t built = BuildUserNameBlock(at, room, rec);
  if (built < 0 || source < 0) return built;
  const uint8_t* kept = nullptr;
  uint32_t length = 0;
  if (!KeptBytes(rec, source, kept, length) || length <= static_cast<uint32_t>(built)) return built;
  const uint32_t from = static_cast<uint32_t>(built);
  if (length - from > room - from) return -1;
  std::memcpy(at + from, kept + from, length - from);
  return static_cast<int32_t>(length);
}

}  // namespace

uint32_t BuildSorImage(const SorRecord& rec, uint8_t* fileBuf) {
  constexpr uint32_t kCrcBytes = 2;
  Plan plan;
  if (rec.kept.fromFile) {
    if (!PlanFromFile(rec, plan)) return 0;
  } else {
    DefaultPlan(plan);
  }
  // The reader takes the Map's count plus one entries, at most 20.
  int mapCount = plan.count + 1 + plan.countExtra;
  if (mapCount >= kSorMaxMapEntries) mapCount = plan.count + 1;
  if (mapCount >= kSorMaxMapEntries) return 0;

  // The Map's length depends only on the block names, so the blocks can be
  // built straight into their places behind it.
  uint32_t mapSize = 4 + 2 + 4 + 2;
  for (int b = 0; b < plan.count; ++b)
    mapSize += static_cast<uint32_t>(::strnlen(plan.entries[b].name, sizeof(MapEntry::name) - 1)) + 1 + 2 + 4;
  mapSize += static_cast<uint32_t>(sizeof kBlockCksum) + 2 + 4;

  uint32_t sizes[kMaxPlanned] = {};
  uint32_t pos = mapSize;
  for (int b = 0; b < plan.count; ++b) {
    const Planned& p = plan.entries[b];
    uint8_t* at = fileBuf + pos;
    const uint32_t room = kSorFileBufSize - pos;
    int32_t n = 0;
    switch (p.part) {
      case Part::kGen: n = BuildGenParamsBlock(at, room, rec); break;
      case Part::kSup: n = BuildSupParamsBlock(at, room, rec); break;
      case Part::kFxd: n = BuildFxdParamsBlock(at, room, rec); break;
      case Part::kData: n = BuildDataPtsBlock(at, room, rec); break;
      case Part::kKey: n = BuildKeyEventsBlock(at, room, rec); break;
      case Part::kLnk: n = BuildLnkParamsBlock(at, room); break;
      case Part::kUser: n = WriteUserName(at, room, rec, p.source); break;
      case Part::kEmpty: n = 0; break;
      case Part::kKept: {
        const uint8_t* kept = nullptr;
        uint32_t length = 0;
        if (!KeptBytes(rec, p.source, kept, length) || length > room) return 0;
        std::memcpy(at, kept, length);
        n = static_cast<int32_t>(length);
        break;
      }
    }
    if (n < 0) return 0;
    // The bytes an instrument padded a standard block with follow its fields.
    const bool standard = p.part == Part::kGen || p.part == Part::kSup || p.part == Part::kFxd ||
                          p.part == Part::kData || p.part == Part::kKey;
    uint32_t size = static_cast<uint32_t>(n);
    if (standard && p.source >= 0 && rec.kept.fate[p.source] == kEntryRead) {
      const uint8_t* tail = nullptr;
      uint32_t length = 0;
      if (!KeptBytes(rec, p.source, tail, length) || length > room - size) return 0;
      std::memcpy(at + size, tail, length);
      size += length;
    }
    // A kept block's entry keeps its size: several listed blocks may stand
    // inside the bytes of the one before them.
    sizes[b] = p.part == Part::kKept ? rec.map.entries[p.source].size : size;
    pos += size;
  }
  const uint32_t cksumName = pos;
  const int32_t cksum = BuildCksumBlock(fileBuf + pos, kSorFileBufSize - pos);
  if (cksum < 0) return 0;
  pos += static_cast<uint32_t>(cksum);
  if (kSorFileBufSize - pos < kCrcBytes) return 0;

  plat::ByteWriter map(fileBuf, mapSize);
  Name(map, kBlockMap);
  map.U16(kSorRevision);
  map.U32(0);
  map.I16(static_cast<int16_t>(mapCount));
  for (int b = 0; b < plan.count; ++b) {
    map.Text(plan.entries[b].name, sizeof(MapEntry::name) - 1);
    map.U16(plan.entries[b].revision);
    map.U32(sizes[b]);
  }
  // The Cksum entry counts the checksum that follows the name.
  Name(map, kBlockCksum);
  map.U16(plan.cksumRevision);
  map.U32(static_cast<uint32_t>(cksum) + kCrcBytes);
  map.PutU32At(6, static_cast<uint32_t>(map.pos()));
  if (!map.ok() || map.pos() != mapSize) return 0;

  // The checksum covers everything before the "Cksum" name.
  const uint16_t crc = SorCrc16(fileBuf, cksumName);
  fileBuf[pos] = static_cast<uint8_t>(crc);
  fileBuf[pos + 1] = static_cast<uint8_t>(crc >> 8);
  return pos + kCrcBytes;
}

bool SorImageReadsBack(const SorRecord& rec, const uint8_t* image, uint32_t length) {
  if (!SorChecksumOk(image, length) || !SorHasMapBlock(image, length)) return false;
  // A cleared record, as the openers read into: nothing the reader missed
  // can come from the record written.
  auto back = std::make_unique<SorRecord>();
  SorReadFlags flags;
  flags.quiet = true;
  if (!ReadSorImage(image, length, *back, flags)) return false;
  auto want = std::make_unique<uint8_t[]>(kSorFileBufSize);
  auto got = std::make_unique<uint8_t[]>(kSorFileBufSize);
  const uint32_t n = BuildSorImage(rec, want.get());
  return n != 0 && BuildSorImage(*back, got.get()) == n && std::memcmp(want.get(), got.get(), n) == 0;
}

bool WriteSorFile(const SorRecord& rec, const std::string& path, uint8_t* fileBuf, WriteRefusal* why) {
  const auto refuse = [why](WriteRefusal r) {
    if (why) *why = r;
    return false;
  };
  const uint32_t length = BuildSorImage(rec, fileBuf);
  if (length == 0) return refuse(WriteRefusal::kNotWritten);
  PassToBuiltImageHook(fileBuf, length);
  if (!SorImageReadsBack(rec, fileBuf, length)) return refuse(WriteRefusal::kNotReadBack);
  if (!plat::WriteWholeFile(path, fileBuf, length)) return refuse(WriteRefusal::kNotWritten);
  if (why) *why = WriteRefusal::kNone;
  return true;
}

bool SorRewriteMisleadsReader(const SorRecord& rec) {
  if (!rec.kept.fromFile) return false;
  // A standard block listed twice, with bytes both times, is written once.
  const int entries = SorBlockEntryCount(rec.map);
  for (int i = 0; i < entries; ++i) {
    const MapEntry& e = rec.map.entries[i];
    const bool standard = std::any_of(std::begin(kStandard), std::end(kStandard),
                                      [&e](const auto& s) { return IsName(e.name, s.name); });
    if (e.size == 0 || !standard) continue;
    for (int j = i + 1; j < entries; ++j)
      if (rec.map.entries[j].size > 0 && IsName(rec.map.entries[j].name, e.name)) return true;
  }
  // Padding goes back right behind its block's fields, where the reader
  // looks for the next block's name (its text and zero byte) before it
  // follows the Map: padding that starts with the name of the block written
  // next would be read as that block. Further in, such a name is data
  // (instruments pad FxdParams with a copy of DataPts' head).
  Plan plan;
  if (!PlanFromFile(rec, plan)) return false;  // the writer refuses the record whole
  for (int b = 0; b < plan.count; ++b) {
    const Planned& p = plan.entries[b];
    const uint8_t* tail = nullptr;
    uint32_t length = 0;
    if (p.source < 0 || p.part == Part::kKept || p.part == Part::kEmpty || p.part == Part::kUser ||
        rec.kept.fate[p.source] != kEntryRead || !KeptBytes(rec, p.source, tail, length) || length == 0)
      continue;
    const char* next = kBlockCksum;
    for (int c = b + 1; c < plan.count; ++c) {
      const Planned& q = plan.entries[c];
      // Entries without bytes are passed over by the reader.
      if (q.part == Part::kEmpty || (q.part == Part::kKept && rec.map.entries[q.source].size == 0)) continue;
      next = q.name;
      break;
    }
    const size_t n = ::strnlen(next, sizeof(MapEntry::name) - 1) + 1;
    if (length >= n && std::memcmp(tail, next, n) == 0) return true;
  }
  return false;
}

void SaveCumulativeLosses(SorRecord& rec, const EventRow* rows, int count) {
  // One slot fewer than the table holds is filled; the last stays 0.
  const int n = Clamp(count, kSorCumLossSlots - 1);
  rec.user.cumLossCount = n;
  std::fill(std::begin(rec.user.cumLoss), std::end(rec.user.cumLoss), 0);
  for (int k = 0; k < n; ++k) rec.user.cumLoss[k] = RoundToThousandths(rows[k].fCumLoss);
}

int32_t RoundToThousandths(float v) {
  // Integer remainder arithmetic on the ten-thousandths, so that halves go
  // away from zero exactly as the digits read (0.0015 -> 2).
  const int32_t t = plat::TruncToInt32(static_cast<double>(v) * 10000.0);
  const int32_t r = t % 10;
  if (v >= 0) return t / 10 + (r >= 5 ? 1 : 0);
  return t / 10 - (r <= -5 ? 1 : 0);
}

void RestoreCumulativeLosses(SorRecord& rec, EventRow* rows, int count) {
  SorUserName& u = rec.user;
  if (u.UserVer < 202) return;
  // Rows past the stored values (the table's 200 slots, and the count the
  // file holds) have nothing to restore and keep what the table gave them.
  const int stored = Clamp(u.cumLossCount, kSorCumLossSlots);
  const int n = Clamp(count, kSorCumLossSlots);
  u.cumLossCount = n;
  if (n == 0) return;
  const float level0 = static_cast<float>(-static_cast<double>(u.firstEventLevel) / 1000.0);
  rows[0].fLevel = level0;
  const int restore = std::min(n, stored);
  for (int k = 1; k < restore; ++k) {
    // None, as written for a row without one: the thousandths of the
    // no-value mark come out as -214748364, which no loss reaches.
    if (u.cumLoss[k] <= -214748364) {
      rows[k].fCumLoss = kNoValue;
      continue;
    }
    const float cum = static_cast<float>(u.cumLoss[k] / 1000.0);
    rows[k].fCumLoss = cum;
    rows[k].fLevel = level0 - cum;
  }
  // The loss since the previous event is derived from the cumulative
  // losses: left as the table computed it, it would contradict the restored
  // ones beside it (several dB on a trace whose launch level the table
  // misjudged).
  bool pastEnd = false;
  for (int k = 1; k < std::min(n, restore + 1); ++k) {
    pastEnd = pastEnd || rows[k - 1].nType == kEventEnd;
    rows[k].fLossPrev =
        LossSincePrevious(rows[k - 1], rows[k], rec.key.events[k - 1].propagationTime == 0, pastEnd);
  }
}

int32_t GroupIndexFromIor(float ior) { return RoundMagnitude(ior, 100000.0); }

void ApplyAnalysisToSorRecord(SorRecord& rec, const TraceSummary& summary, bool reanalysed, int mode,
                              const EventRow* rows, int count) {
  if (!reanalysed) return;
  if (mode == 0) {
    SorFxdParams& f = rec.fxd;
    f.groupIndex = GroupIndexFromIor(summary.fIor);
    // Out-of-range results arrive as INT32_MIN and narrow to 0.
    const double bc = std::fabs(static_cast<double>(summary.fBackscatter));
    const int32_t backscatter =
        rec.user.backscatterMode == 100 ? RoundToInt32(bc * 10.0) : RoundToInt32((bc + 30.0) * 10.0);
    f.backscatter = static_cast<uint16_t>(backscatter);
    f.endThreshold = static_cast<uint16_t>(RoundMagnitude(summary.fEndThreshold, 1000.0));
    f.lossThreshold = static_cast<uint16_t>(RoundMagnitude(summary.fNonReflThreshold, 1000.0));
    f.reflThreshold = static_cast<uint16_t>(RoundMagnitude(summary.fReflThreshold, 1000.0));
  }
  const int n = Clamp(count, kSorMaxKeyEvents);
  for (int k = 0; k < n; ++k) {
    char* code = rec.key.events[k].eventCode;
    switch (rows[k].nType) {
      case kEventEnd: code[1] = 'E'; break;
      case kEventReflective:
        code[0] = '1';
        if (rows[k].nOrigin == kOriginAnalysis) code[1] = 'F';
        break;
      case kEventNonReflective: code[0] = '0'; break;
      default: break;
    }
  }
}
