#include "document/sor_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/bytecursor.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// Blocks of other makers whose layout cannot be passed over by size: the
// reading jumps to the next "Cksum" text, so standard blocks listed after
// them are not read.
constexpr char kBlockExfoProprietary[] = "ExfoNewProprietaryBlock 01";
constexpr const char* kJumpToCksumBlocks[] = {"YokogawaSpecial", "WaveMTSParams", kBlockExfoProprietary,
                                              "ARGroup"};

// The cumulative-loss part of the long UserName block: count, first-event
// level and the table.
constexpr uint32_t kUserCumPartBytes = 4 * (2 + kSorCumLossSlots);

// Block names and map entry names hold at most 29 characters.
constexpr size_t kNameCap = sizeof(MapEntry::name);

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

template <size_t N>
void ReadText(plat::ByteReader& r, char (&dst)[N]) {
  r.Text(dst, N);
}

// The two-character fields: exactly two bytes in the file, terminated here.
void ReadPair(plat::ByteReader& r, char (&dst)[3]) {
  if (!r.Fixed(dst, 2)) dst[0] = dst[1] = '\0';
  dst[2] = '\0';
}

template <size_t N>
void CopyName(char (&dst)[N], const char* name) {
  // The name is cut to the field and always terminated.
  const size_t len = ::strnlen(name, N - 1);
  std::memcpy(dst, name, len);
  std::memset(dst + len, 0, N - len);
}

class ImageReader {
public:
  ImageReader(const uint8_t* bytes, uint32_t length, SorRecord& rec, SorReadFlags& flags)
      : bytes_(bytes), length_(length), r_(bytes, length), rec_(rec), flags_(flags) {}

  bool Read();

private:
  enum class Outcome { kNext, kCksum, kRefused };

  Outcome ReadBlock(int i, size_t blockStart, const char* name, size_t nameLen);
  template <size_t N>
  void ReadHeaderText(char (&dst)[N], SorHeaderText which, bool clean);
  void KeepSourceText(SorHeaderText which, size_t at, size_t length, const char* field);
  bool ReadGenParams(const char* name);
  bool ReadSupParams(const char* name);
  bool ReadFxdParams(const char* name);
  bool ReadKeyEvents(const char* name);
  void ReadKeyEvent(KeyEvent& e);
  bool ReadDataPts(const char* name);
  bool ReadUserName(int i, size_t blockStart, size_t nameLen);
  bool PassOver(int i, size_t blockStart, size_t nameLen);
  void SkipBlockTail(size_t blockStart, const MapEntry& entry, int i, int count);
  bool JumpToCksum(int i, size_t blockStart);
  void Keep(int i, SorEntryFate fate, size_t from, size_t to);
  Outcome ReadCksum(const char* name);

  void Show(const std::string& text) {
    if (!flags_.quiet) plat::MessageBox(text, plat::MB_OK | plat::MB_ICONEXCLAMATION);
  }
  bool Refuse(int entry) {
    Show(g_uiText[entry]);
    return false;
  }
  // A read ran past the end of the image.
  bool Intact() { return r_.ok() || Refuse(kTextReadFailed); }

  const uint8_t* bytes_;
  uint32_t length_;
  plat::ByteReader r_;
  SorRecord& rec_;
  SorReadFlags& flags_;
};

bool IsSorName(const char* a, const char* b) { return std::strncmp(a, b, kNameCap) == 0; }

bool ImageReader::Read() {
  // What the fields do not hold belongs to this image alone.
  SorSourceBytes& source = rec_.source;
  std::fill(std::begin(source.textLength), std::end(source.textLength), 0u);
  source.textBytesUsed = source.unkeptTexts = 0;
  SorKeptBlocks& kept = rec_.kept;
  kept.fromFile = false;
  kept.unkept = kept.used = 0;
  std::fill(std::begin(kept.fate), std::end(kept.fate), static_cast<uint8_t>(kEntryLost));
  std::fill(std::begin(kept.offset), std::end(kept.offset), 0u);
  std::fill(std::begin(kept.length), std::end(kept.length), 0u);

  SorMap& map = rec_.map;
  ReadText(r_, map.id);
  if (!Is(map.id, kBlockMap)) return Refuse(kTextNotBellcoreFile);
  uint16_t revision = r_.U16();
  if (!Intact()) return false;
  map.revision = revision;
  if (revision != kSorRevision) return Refuse(kTextVersionWrong);
  uint32_t mapSize = r_.U32();
  int16_t count = r_.I16();
  if (!Intact()) return false;
  map.mapSize = mapSize;
  // Entries 0 to count are read: files count the Map block or not.
  if (count >= kSorMaxMapEntries) return Refuse(kTextReadFailed);
  map.blockCount = count;
  for (int i = 0; i <= count; ++i) {
    MapEntry& e = map.entries[i];
    ReadText(r_, e.name);
    e.revision = r_.U16();
    e.size = r_.U32();
    if (!Intact()) return false;
  }

  rec_.user.markerA = -1;
  rec_.user.markerB = -1;
  kept.fromFile = true;

  if (!r_.Seek(mapSize)) return Refuse(kTextReadFailed);
  for (int i = 0; i <= count; ++i) {
    const MapEntry& e = map.entries[i];
    if (e.size == 0) {
      kept.fate[i] = kEntryEmpty;
      continue;
    }
    const size_t blockStart = r_.pos();
    char name[kNameCap];
    size_t nameLen = r_.Text(name, sizeof name);
    if (!Intact()) return false;
    Outcome outcome;
    if (Is(name, e.name)) {
      outcome = ReadBlock(i, blockStart, name, nameLen);
    } else if (Is(name, kBlockCksum)) {
      // A checksum block where the Map says otherwise still ends the file.
      outcome = ReadCksum(name);
    } else {
      // Not the listed block: the next entry is compared with the next text.
      continue;
    }
    if (outcome == Outcome::kCksum) return true;
    if (outcome == Outcome::kRefused) return false;
    SkipBlockTail(blockStart, e, i, count);
  }
  return Refuse(kTextReadFailed);
}

void ImageReader::SkipBlockTail(size_t blockStart, const MapEntry& entry, int i, int count) {
  // Some instruments write a standard block longer than its fields (a
  // FxdParams of 140 bytes holding 92). The next block then starts where
  // the Map's size says, not where the fields end; the Map is followed
  // only when the next block's name stands there and not here, since
  // many files list sizes that are wrong.
  int next = i + 1;
  while (next <= count && rec_.map.entries[next].size == 0) ++next;
  if (next > count) return;
  const char* want = rec_.map.entries[next].name;
  const size_t len = std::strlen(want) + 1;
  auto nameAt = [&](size_t at) {
    return at < length_ && length_ - at >= len && std::memcmp(bytes_ + at, want, len) == 0;
  };
  const size_t end = blockStart + entry.size;
  if (end > r_.pos() && !nameAt(r_.pos()) && nameAt(end)) {
    // Only a standard block's reader stops short of its size. The padding
    // goes back behind the block's fields when it is written again.
    if (rec_.kept.fate[i] == kEntryRead)
      Keep(i, kEntryRead, r_.pos(), end);
    else
      ++rec_.kept.unkept;
    r_.Seek(end);
  }
}

void ImageReader::Keep(int i, SorEntryFate fate, size_t from, size_t to) {
  SorKeptBlocks& k = rec_.kept;
  k.fate[i] = fate;
  if (to <= from) return;
  const size_t n = to - from;
  if (to > length_ || n > kSorKeptBytes - k.used) {
    // No room: the rewrite would lose these bytes, and says so first.
    ++k.unkept;
    if (SorEntryKept(fate)) k.fate[i] = kEntryLost;
    return;
  }
  std::memcpy(k.bytes + k.used, bytes_ + from, n);
  k.offset[i] = k.used;
  k.length[i] = static_cast<uint32_t>(n);
  k.used += static_cast<uint32_t>(n);
}

template <size_t N>
void ImageReader::ReadHeaderText(char (&dst)[N], SorHeaderText which, bool clean) {
  const size_t at = r_.pos();
  const size_t length = r_.Text(dst, N);
  if (!r_.ok()) return;
  if (clean) SanitizeHeaderText(dst);
  KeepSourceText(which, at, length, dst);
}

void ImageReader::KeepSourceText(SorHeaderText which, size_t at, size_t length, const char* field) {
  SorSourceBytes& s = rec_.source;
  s.textLength[which] = 0;
  if (std::strlen(field) == length && std::memcmp(field, bytes_ + at, length) == 0) return;
  if (length > kSorSourceTextBytes - s.textBytesUsed) {
    ++s.unkeptTexts;
    return;
  }
  std::memcpy(s.text + s.textBytesUsed, bytes_ + at, length);
  s.textOffset[which] = s.textBytesUsed;
  s.textLength[which] = static_cast<uint32_t>(length);
  s.textBytesUsed += static_cast<uint32_t>(length);
}

ImageReader::Outcome ImageReader::ReadBlock(int i, size_t blockStart, const char* name, size_t nameLen) {
  auto done = [](bool ok) { return ok ? Outcome::kNext : Outcome::kRefused; };
  auto read = [&](bool ok) {
    rec_.kept.fate[i] = kEntryRead;
    return done(ok);
  };
  if (Is(name, kBlockCksum)) {
    rec_.kept.fate[i] = kEntryRead;
    return ReadCksum(name);
  }
  if (Is(name, kBlockGenParams)) return read(ReadGenParams(name));
  if (Is(name, kBlockSupParams)) return read(ReadSupParams(name));
  if (Is(name, kBlockFxdParams)) return read(ReadFxdParams(name));
  if (Is(name, kBlockKeyEvents)) return read(ReadKeyEvents(name));
  if (Is(name, kBlockDataPts)) return read(ReadDataPts(name));
  if (Is(name, kBlockUserName)) return done(ReadUserName(i, blockStart, nameLen));
  for (const char* jump : kJumpToCksumBlocks) {
    if (!Is(name, jump)) continue;
    // That instrument family stores short averaging times in whole seconds.
    if (Is(name, kBlockExfoProprietary)) flags_.avgTimeInSeconds = true;
    return done(JumpToCksum(i, blockStart));
  }
  // LnkParams, the other makers' blocks that need nothing of us ("AGEvent",
  // "Threshold", "HPExtended", "AGSpecialInfo") and any block we do not
  // know: its size in the Map is all we have to go on.
  return done(PassOver(i, blockStart, nameLen));
}

bool ImageReader::ReadGenParams(const char* name) {
  SorGenParams& g = rec_.gen;
  CopyName(g.blockName, name);
  // The cable code, operator and comment are shown as they are; the other
  // texts are cleaned.
  ReadPair(r_, g.languageCode);
  ReadHeaderText(g.CableID, kHeaderCableId, true);
  ReadHeaderText(g.FiberID, kHeaderFiberId, true);
  g.fiberType = r_.I16();
  g.nominalWavelength = r_.U16();
  ReadHeaderText(g.origLocation, kHeaderOrigLocation, true);
  ReadHeaderText(g.termLocation, kHeaderTermLocation, true);
  ReadHeaderText(g.cableCode, kHeaderCableCode, false);
  ReadPair(r_, g.currentDataFlag);
  g.userOffset = r_.I32();
  g.userOffsetDistance = r_.I32();
  ReadHeaderText(g.operatorName, kHeaderOperator, false);
  ReadHeaderText(g.comment, kHeaderComment, false);
  return Intact();
}

bool ImageReader::ReadSupParams(const char* name) {
  SorSupParams& s = rec_.sup;
  CopyName(s.blockName, name);
  for (int i = 0; i < kSupParamsTexts; ++i)
    ReadHeaderText(s.text[i], static_cast<SorHeaderText>(kHeaderSupParams + i), true);
  return Intact();
}

bool ImageReader::ReadFxdParams(const char* name) {
  SorFxdParams& f = rec_.fxd;
  CopyName(f.blockName, name);
  f.dateTime = r_.U32();
  ReadPair(r_, f.distanceUnit);
  f.actualWavelength = r_.U16();
  f.acquisitionOffset = r_.I32();
  f.acquisitionOffsetDistance = r_.I32();
  int16_t widths = r_.I16();
  if (!Intact()) return false;
  if (widths < 0 || widths > kSorMaxPulseWidths) return Refuse(kTextReadFailed);
  f.pulseWidthCount = widths;
  for (int i = 0; i < widths; ++i) f.pulseWidth[i] = r_.U16();
  for (int i = 0; i < widths; ++i) f.dataSpacing[i] = r_.U32();
  for (int i = 0; i < widths; ++i) f.pointsPerPulse[i] = r_.U32();
  f.groupIndex = r_.I32();
  f.backscatter = r_.U16();
  f.numAverages = r_.U32();
  f.averagingTime = r_.U16();
  f.acquisitionRange = r_.U32();
  f.acquisitionRangeDistance = r_.U32();
  f.frontPanelOffset = r_.U32();
  f.noiseFloorLevel = r_.U16();
  f.noiseFloorScale = r_.U16();
  f.powerOffset = r_.U16();
  f.lossThreshold = r_.U16();
  f.reflThreshold = r_.U16();
  f.endThreshold = r_.U16();
  ReadPair(r_, f.traceType);
  for (auto& c : f.windowCoords) c = r_.I32();
  return Intact();
}

void ImageReader::ReadKeyEvent(KeyEvent& e) {
  e.eventNumber = r_.U16();
  e.propagationTime = r_.U32();
  e.attenuation = r_.I16();
  e.eventLoss = r_.I16();
  e.reflectance = r_.I32();
  if (!r_.Fixed(e.eventCode, 6)) e.eventCode[0] = '\0';
  e.eventCode[6] = '\0';
  ReadPair(r_, e.lossTechnique);
  for (auto& m : e.markerLocations) m = r_.I32();
  ReadText(r_, e.comment);
}

bool ImageReader::ReadKeyEvents(const char* name) {
  SorKeyEvents& k = rec_.key;
  CopyName(k.blockName, name);
  int16_t count = r_.I16();
  if (!Intact()) return false;
  if (count < 0) return Refuse(kTextReadFailed);
  if (count > kSorMaxKeyEvents) Show(g_uiText[kTextTooManyEvents] + plat::Format(" %d", kSorMaxKeyEvents));
  k.eventCount = static_cast<int16_t>(count > kSorMaxKeyEvents ? kSorMaxKeyEvents : count);
  // Events past the record's capacity are read and dropped, so that the
  // fields after them are found.
  KeyEvent dropped{};
  for (int i = 0; i < count && r_.ok(); ++i) ReadKeyEvent(i < kSorMaxKeyEvents ? k.events[i] : dropped);
  k.endToEndLoss = r_.I32();
  for (auto& m : k.endToEndMarkers) m = r_.I32();
  k.opticalReturnLoss = r_.U16();
  for (auto& m : k.returnLossMarkers) m = r_.I32();
  return Intact();
}

bool ImageReader::ReadDataPts(const char* name) {
  SorDataPts& d = rec_.data;
  CopyName(d.blockName, name);
  int32_t points = r_.I32();
  int16_t groups = r_.I16();
  if (!Intact()) return false;
  if (points > kSorMaxPoints) return Refuse(kTextTooManyPoints);
  d.pointCount = points;
  if (groups < 0 || groups > kSorMaxScaleGroups) return Refuse(kTextReadFailed);
  d.scaleFactorCount = groups;
  for (int g = 0; g < groups; ++g) {
    ScaleGroup& group = d.groups[g];
    int32_t n = r_.I32();
    uint16_t scale = r_.U16();
    if (!Intact()) return false;
    if (n < 0 || n > kSorGroupSamples) return Refuse(kTextReadFailed);
    if (r_.remaining() / 2 < static_cast<size_t>(n)) return Refuse(kTextReadFailed);
    group.pointCount = n;
    group.scaleFactor = scale;
    r_.U16Array(group.samples, static_cast<size_t>(n));
  }
  return Intact();
}

bool ImageReader::ReadUserName(int i, size_t blockStart, size_t nameLen) {
  const MapEntry& entry = rec_.map.entries[i];
  if (entry.size < nameLen + 1) return Refuse(kTextReadFailed);
  const size_t blockEnd = r_.pos() + (entry.size - (nameLen + 1));

  SorUserName& u = rec_.user;
  std::memset(&u, 0, sizeof u);
  u.markerA = -1;
  u.markerB = -1;
  u.UserVer = r_.I32();
  u.magic = r_.U32();
  const bool valid = u.magic == kUserNameMagic;
  if (u.UserVer >= 200 && valid) u.ReflAdjust = r_.I32();
  if (u.UserVer >= 201 && valid && entry.size >= static_cast<uint32_t>(kUserNameSizeShort)) {
    u.T = r_.I32();
    u.Amp = r_.I32();
    u.Count = r_.I32();
    for (auto& v : u.further3) v = r_.I32();
    u.backscatterMode = r_.I32();
    int32_t a = r_.I32();
    int32_t b = r_.I32();
    // Markers are saved with the trace only from version 203 on.
    if (u.UserVer >= 203) {
      u.markerA = a;
      u.markerB = b;
    }
    for (auto& v : u.further23) v = r_.I32();
  }
  // Older short blocks may claim version 202; the cumulative losses are
  // taken only when the block really holds them.
  if (u.UserVer >= 202 && valid && entry.size >= static_cast<uint32_t>(kUserNameSizeLong) &&
      r_.remaining() >= kUserCumPartBytes) {
    u.cumLossCount = r_.I32();
    u.firstEventLevel = r_.I32();
    for (auto& v : u.cumLoss) v = r_.I32();
  }
  if (!Intact()) return false;
  if (!r_.Seek(blockEnd)) return Refuse(kTextReadFailed);
  // The whole block as it stands: the writer writes the part it knows and
  // takes the rest, or all of it when the values are not ours, from here.
  Keep(i, kEntryRead, blockStart, blockEnd);
  return true;
}

bool ImageReader::PassOver(int i, size_t blockStart, size_t nameLen) {
  const MapEntry& entry = rec_.map.entries[i];
  // A size that does not even cover the name would move backwards.
  if (entry.size < nameLen + 1) return Refuse(kTextReadFailed);
  if (!r_.Skip(entry.size - (nameLen + 1))) return Refuse(kTextReadFailed);
  Keep(i, kEntryKept, blockStart, r_.pos());
  return true;
}

bool ImageReader::JumpToCksum(int i, size_t blockStart) {
  // With no "Cksum" ahead the position stays after the block's name.
  auto pos = static_cast<uint32_t>(r_.pos());
  if (SkipToCksum(bytes_, length_, pos) != 0) {
    // Everything up to the checksum travels as this block's bytes; the
    // blocks listed between it and the checksum stand inside them. When
    // their sizes reach past it, the "Cksum" found lies inside one of them
    // and their bytes are not all here: none of them is kept then.
    const SorMap& map = rec_.map;
    int end = i + 1;
    uint64_t listed = map.entries[i].size;
    for (; end <= map.blockCount && end < kSorMaxMapEntries; ++end) {
      if (IsSorName(map.entries[end].name, kBlockCksum)) break;
      listed += map.entries[end].size;
    }
    if (listed <= pos - blockStart) {
      Keep(i, kEntrySpan, blockStart, pos);
      for (int j = i + 1; j < end && rec_.kept.fate[i] == kEntrySpan; ++j)
        rec_.kept.fate[j] = map.entries[j].size == 0 ? kEntryEmpty : kEntryKept;
    }
  }
  return r_.Seek(pos) || Refuse(kTextReadFailed);
}

ImageReader::Outcome ImageReader::ReadCksum(const char* name) {
  CopyName(rec_.cksum.blockName, name);
  uint16_t sum = r_.U16();
  if (!Intact()) return Outcome::kRefused;
  rec_.cksum.checksum = sum;
  return Outcome::kCksum;
}

}  // namespace

bool ReadSorImage(const uint8_t* bytes, uint32_t length, SorRecord& rec, SorReadFlags& flags) {
  return ImageReader(bytes, length, rec, flags).Read();
}

void SanitizeHeaderText(char* text) {
  auto* t = reinterpret_cast<unsigned char*>(text);
  bool leadOpen = false;
  size_t i = 0;
  for (; t[i] != 0; ++i) {
    unsigned char b = t[i];
    if (b >= 0x20 && b <= 0x7E) {
      leadOpen = false;
    } else if (leadOpen) {
      if (b < 0xA1 || b > 0xFE) t[i - 1] = t[i] = ' ';
      leadOpen = false;
    } else if (b >= 0xB0 && b <= 0xF7) {
      leadOpen = true;
    } else {
      t[i] = ' ';
    }
  }
  if (leadOpen) t[i - 1] = ' ';
}

uint32_t SkipToCksum(const uint8_t* bytes, uint32_t length, uint32_t& pos) {
  constexpr size_t n = sizeof kBlockCksum - 1;
  for (uint64_t off = pos; off + n <= length; ++off) {
    if (std::memcmp(bytes + off, kBlockCksum, n) == 0) {
      pos = static_cast<uint32_t>(off);
      return pos;
    }
  }
  return 0;
}

uint32_t FindStandardBlock(const uint8_t* bytes, uint32_t length, uint32_t from, int stage) {
  static constexpr const char* kStageNames[] = {kBlockFxdParams, kBlockKeyEvents, kBlockDataPts, kBlockCksum};
  if (stage < 0 || stage >= 4) return 0;
  const char* name = kStageNames[stage];
  const size_t n = std::strlen(name);
  for (uint64_t off = from; off + n <= length; ++off)
    if (std::memcmp(bytes + off, name, n) == 0) return static_cast<uint32_t>(off);
  return 0;
}

int SorBlockEntryCount(const SorMap& map) {
  const int last = std::min<int>(map.blockCount, kSorMaxMapEntries - 1);
  for (int i = 0; i <= last; ++i)
    if (IsSorName(map.entries[i].name, kBlockCksum)) return i + 1;
  return std::max(last + 1, 0);
}

bool SorAvgTimeInSeconds(const SorRecord& rec) {
  const int n = SorBlockEntryCount(rec.map);
  for (int i = 0; i < n; ++i)
    if (IsSorName(rec.map.entries[i].name, kBlockExfoProprietary)) return true;
  return false;
}

bool SorKeepsSecondsBlock(const SorRecord& rec) {
  if (!rec.kept.fromFile) return false;
  const int n = SorBlockEntryCount(rec.map);
  for (int i = 0; i < n; ++i)
    if (SorEntryKept(rec.kept.fate[i]) && IsSorName(rec.map.entries[i].name, kBlockExfoProprietary)) return true;
  return false;
}
