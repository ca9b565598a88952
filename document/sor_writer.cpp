#include "document/sor_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

// The written file holds no maker's block, so it is read in tenths of a
// second: a time the source's block said was in whole seconds is turned
// into tenths, or the copy would read ten times shorter.
uint16_t AveragingTimeToWrite(const SorRecord& rec) {
  const uint16_t stored = rec.fxd.averagingTime;
  const int16_t shown = static_cast<int16_t>(stored);
  if (shown > 0 && shown < 180 && SorAvgTimeInSeconds(rec)) return static_cast<uint16_t>(shown * 10);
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

uint32_t BuildSorImage(const SorRecord& rec, uint8_t* fileBuf) {
  // The Map lists the blocks in the order their bytes follow it.
  enum { kGen, kSup, kFxd, kData, kKey, kLnk, kUser, kCksum, kBlocks };
  static constexpr const char* kNames[kBlocks] = {kBlockGenParams, kBlockSupParams, kBlockFxdParams,
                                                  kBlockDataPts,   kBlockKeyEvents, kBlockLnkParams,
                                                  kBlockUserName,  kBlockCksum};
  constexpr uint32_t kCrcBytes = 2;

  // The Map's length depends only on the block names, so the blocks can be
  // built straight into their places behind it.
  uint32_t mapSize = 4 + 2 + 4 + 2;
  for (const char* name : kNames) mapSize += static_cast<uint32_t>(std::strlen(name)) + 1 + 2 + 4;

  int32_t sizes[kBlocks] = {};
  uint32_t pos = mapSize;
  for (int b = 0; b < kBlocks; ++b) {
    uint8_t* at = fileBuf + pos;
    const uint32_t room = kSorFileBufSize - pos;
    int32_t n = 0;
    switch (b) {
      case kGen: n = BuildGenParamsBlock(at, room, rec); break;
      case kSup: n = BuildSupParamsBlock(at, room, rec); break;
      case kFxd: n = BuildFxdParamsBlock(at, room, rec); break;
      case kData: n = BuildDataPtsBlock(at, room, rec); break;
      case kKey: n = BuildKeyEventsBlock(at, room, rec); break;
      case kLnk: n = BuildLnkParamsBlock(at, room); break;
      case kUser: n = BuildUserNameBlock(at, room, rec); break;
      case kCksum: n = BuildCksumBlock(at, room); break;
    }
    if (n < 0) return 0;
    sizes[b] = n;
    pos += static_cast<uint32_t>(n);
  }
  if (kSorFileBufSize - pos < kCrcBytes) return 0;
  // The Cksum entry counts the checksum that follows the name.
  sizes[kCksum] += static_cast<int32_t>(kCrcBytes);

  plat::ByteWriter map(fileBuf, mapSize);
  Name(map, kBlockMap);
  map.U16(kSorRevision);
  map.U32(0);
  map.I16(kBlocks);
  for (int b = 0; b < kBlocks; ++b) {
    Name(map, kNames[b]);
    map.U16(kSorRevision);
    map.U32(static_cast<uint32_t>(sizes[b]));
  }
  map.PutU32At(6, static_cast<uint32_t>(map.pos()));
  if (!map.ok() || map.pos() != mapSize) return 0;

  // The checksum covers everything before the "Cksum" name.
  const uint32_t cksumName = pos - static_cast<uint32_t>(sizes[kCksum] - static_cast<int32_t>(kCrcBytes));
  const uint16_t crc = SorCrc16(fileBuf, cksumName);
  fileBuf[pos] = static_cast<uint8_t>(crc);
  fileBuf[pos + 1] = static_cast<uint8_t>(crc >> 8);
  return pos + kCrcBytes;
}

bool WriteSorFile(const SorRecord& rec, const std::string& path, uint8_t* fileBuf) {
  const uint32_t length = BuildSorImage(rec, fileBuf);
  if (length == 0) return false;
  return plat::WriteWholeFile(path, fileBuf, length);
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
        LossSincePrevious(rows[k - 1], rows[k], k == 1 && rec.key.events[0].propagationTime == 0, pastEnd);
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
