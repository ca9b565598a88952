/*
 * Converts a TrcRecord to and from the byte image of a .trc file. Reading checks the "SP" magic,
 * then runs the four section readers in file order over one ByteReader; the first status other
 * than Ok stops the chain, and ReadTrcImage turns that status into 1, or into 0 with a message
 * box. Writing first sizes the whole image with TrcImageBytes, then the section writers append to
 * one ByteWriter over the caller's buffer, and the final position must equal that size.
 * WriteTrcFile builds the image, requires TrcImageReadsBack to accept it, and only then writes it
 * to disk.
 */
#include "document/trc_format.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "document/sor_reader.h"
#include "document/sor_record.h"
#include "platform/bytecursor.h"
#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// Section sizes in the file.
constexpr uint32_t kTrcMagicBytes = 2;
constexpr uint32_t kTrcWordBytes = 4;
// Must match the nine Take calls in ReadTrcParams and the nine Put calls in WriteTrcParams; if
// they disagree, BuildTrcImage's position check fails and it returns 0.
constexpr uint32_t kTrcParamValues = 9;
// Six 4-byte values (6 × 4 = 24); version 2 adds three (9 × 4 = 36) and version 3 one more (10 × 4
// = 40).
constexpr uint32_t kTrcEventBytesV1 = 24;  // number, type, location, values 1 and 2, cumulative loss
constexpr uint32_t kTrcEventBytesV2 = 36;  // + values 3 to 5
constexpr uint32_t kTrcEventBytesV3 = 40;  // + value 6
constexpr uint32_t kTrcPointBytes = 8;

// Malformed covers every short read; the other two mean a count beyond the record's arrays, and
// each has its own message.
enum class ReadStatus { Ok, Malformed, TooManyEvents, TooManyPoints };

// A 4-byte value is stored only when all of it lies inside the image.
bool Take(plat::ByteReader& in, int32_t& dst) {
  // On a short read dst keeps its old value. The int32 receives the raw bits of the U32.
  uint32_t v = in.U32();
  if (!in.ok()) return false;
  dst = static_cast<int32_t>(v);
  return true;
}

bool Take(plat::ByteReader& in, float& dst) {
  uint32_t v = in.U32();
  if (!in.ok()) return false;
  // Copies the bits instead of converting the number: a cast would turn the bit pattern of 1.0f
  // into a value near 1.07e9.
  std::memcpy(&dst, &v, sizeof dst);
  return true;
}

void Put(plat::ByteWriter& out, int32_t v) { out.I32(v); }

void Put(plat::ByteWriter& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  out.U32(bits);
}

// Bytes of one event in a file of the given event version.
uint32_t TrcEventFileBytes(int32_t eventVersion) {
  if (eventVersion >= 3) return kTrcEventBytesV3;
  if (eventVersion == 2) return kTrcEventBytesV2;
  if (eventVersion == 1) return kTrcEventBytesV1;
  return 0;
}

// ---- reading ----------------------------------------------------------

ReadStatus ReadTrcHeader(plat::ByteReader& in, TrcRecord& rec) {
  if (!Take(in, rec.headerVersion)) return ReadStatus::Malformed;
  // Below version 1 the section is only its version word, and headerValues keep what the record
  // held.
  if (rec.headerVersion < 1) return ReadStatus::Ok;
  for (int32_t& v : rec.headerValues)
    if (!Take(in, v)) return ReadStatus::Malformed;
  return ReadStatus::Ok;
}

ReadStatus ReadTrcParams(plat::ByteReader& in, TrcRecord& rec) {
  if (!Take(in, rec.paramVersion)) return ReadStatus::Malformed;
  if (rec.paramVersion < 1) return ReadStatus::Ok;
  bool ok = Take(in, rec.groupIndex) && Take(in, rec.acqRange) && Take(in, rec.pulseWidth) &&
            Take(in, rec.wavelength) && Take(in, rec.averagingTime) && Take(in, rec.backscatter) &&
            Take(in, rec.reflThreshold) && Take(in, rec.nonReflThreshold) && Take(in, rec.endThreshold);
  return ok ? ReadStatus::Ok : ReadStatus::Malformed;
}

ReadStatus ReadTrcTexts(plat::ByteReader& in, TrcRecord& rec) {
  if (rec.paramVersion < 2) {
    // Only the first byte is cleared; the other bytes stay and are written back as they are.
    for (auto text : kTrcFileTextOrder) (rec.*text)[0] = '\0';
    return ReadStatus::Ok;
  }
  for (auto text : kTrcFileTextOrder) {
    char* dst = rec.*text;
    // The file holds exactly 100 bytes with no terminator; the zero goes at index 100, which the
    // 101-byte array has room for.
    if (!in.Fixed(dst, kTrcTextFileBytes)) return ReadStatus::Malformed;
    dst[kTrcTextFileBytes] = '\0';
    SanitizeHeaderText(dst);
  }
  return ReadStatus::Ok;
}

ReadStatus ReadTrcEvents(plat::ByteReader& in, TrcRecord& rec) {
  if (!Take(in, rec.eventVersion)) return ReadStatus::Malformed;
  if (rec.eventVersion < 1) return ReadStatus::Ok;
  if (!Take(in, rec.eventCount)) return ReadStatus::Malformed;
  // Checked before the count indexes events[1000]; resetting it to 0 keeps a refused count from
  // reaching later users.
  if (rec.eventCount < 0 || rec.eventCount > kTrcMaxEvents) {
    rec.eventCount = 0;
    return ReadStatus::TooManyEvents;
  }
  const uint32_t each = TrcEventFileBytes(rec.eventVersion);
  // Divides instead of multiplying, so a large count cannot overflow. Example: 10 version-2 events
  // need 360 bytes; with 359 left, 359 / 36 = 9 < 10, so the section is Malformed before any event
  // is read.
  if (in.remaining() / each < static_cast<size_t>(rec.eventCount)) {
    rec.eventCount = 0;
    return ReadStatus::Malformed;
  }
  for (int32_t i = 0; i < rec.eventCount; ++i) {
    TrcEvent& e = rec.events[i];
    // Return values are not checked because the test above guarantees enough bytes for every Take
    // in the loop; in.ok() confirms it at the end.
    Take(in, e.number);
    Take(in, e.type);
    Take(in, e.location);
    Take(in, e.value1);
    Take(in, e.value2);
    Take(in, e.cumLoss);
    if (rec.eventVersion >= 2) {
      Take(in, e.value3);
      Take(in, e.value4);
      Take(in, e.value5);
    }
    if (rec.eventVersion >= 3) Take(in, e.value6);
  }
  return in.ok() ? ReadStatus::Ok : ReadStatus::Malformed;
}

ReadStatus ReadTrcPoints(plat::ByteReader& in, TrcRecord& rec) {
  if (!Take(in, rec.dataVersion)) return ReadStatus::Malformed;
  if (rec.dataVersion < 1) return ReadStatus::Ok;
  if (!Take(in, rec.pointCount)) return ReadStatus::Malformed;
  if (rec.pointCount < 0 || rec.pointCount > kTrcMaxPoints) {
    rec.pointCount = 0;
    return ReadStatus::TooManyPoints;
  }
  // Same guard as for events, at 8 bytes per point.
  if (in.remaining() / kTrcPointBytes < static_cast<size_t>(rec.pointCount)) {
    rec.pointCount = 0;
    return ReadStatus::Malformed;
  }
  for (int32_t i = 0; i < rec.pointCount; ++i) {
    Take(in, rec.points[i].distance);
    Take(in, rec.points[i].value);
  }
  return in.ok() ? ReadStatus::Ok : ReadStatus::Malformed;
}

// ---- writing ----------------------------------------------------------

bool AnyTextSet(const TrcRecord& rec) {
  for (auto text : kTrcFileTextOrder)
    if ((rec.*text)[0] != '\0') return true;
  return false;
}

// The image length for the given parameter version, or 0 when a count lies
// outside the record's capacity.
uint64_t TrcImageBytes(const TrcRecord& rec, int32_t paramVersion) {
  // The magic and the four version words (2 + 16 = 18 bytes) are always present. Example: header
  // v1, parameters v2, 2 version-1 events and 3 points give 18 + 24 + 36 + 700 + 52 + 28 = 858
  // bytes.
  uint64_t n = kTrcMagicBytes + 4 * kTrcWordBytes;  // magic and the four versions
  if (rec.headerVersion >= 1) n += kTrcHeaderValues * kTrcWordBytes;
  if (paramVersion >= 1) n += kTrcParamValues * kTrcWordBytes;
  if (paramVersion >= 2) n += kTrcTexts * kTrcTextFileBytes;
  if (rec.eventVersion >= 1) {
    // The count is checked here because the write loops index the arrays by it.
    if (rec.eventCount < 0 || rec.eventCount > kTrcMaxEvents) return 0;
    n += kTrcWordBytes + uint64_t{TrcEventFileBytes(rec.eventVersion)} * static_cast<uint64_t>(rec.eventCount);
  }
  if (rec.dataVersion >= 1) {
    if (rec.pointCount < 0 || rec.pointCount > kTrcMaxPoints) return 0;
    n += kTrcWordBytes + uint64_t{kTrcPointBytes} * static_cast<uint64_t>(rec.pointCount);
  }
  return n;
}

// The document's range is a double; a value beyond the float range becomes
// the infinity that an IEEE conversion gives rather than undefined behaviour.
float ToSingle(double v) {
  // Converting a double outside the float range to float is undefined behaviour, so those values
  // are mapped to infinity first.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

void WriteTrcHeader(plat::ByteWriter& out, const TrcRecord& rec) {
  Put(out, rec.headerVersion);
  if (rec.headerVersion < 1) return;
  for (int32_t v : rec.headerValues) Put(out, v);
}

void WriteTrcParams(plat::ByteWriter& out, const TrcRecord& rec, float acqRange) {
  Put(out, rec.paramVersion);
  if (rec.paramVersion < 1) return;
  Put(out, rec.groupIndex);
  // The caller's range is written in place of rec.acqRange.
  Put(out, acqRange);
  Put(out, rec.pulseWidth);
  Put(out, rec.wavelength);
  Put(out, rec.averagingTime);
  Put(out, rec.backscatter);
  Put(out, rec.reflThreshold);
  Put(out, rec.nonReflThreshold);
  Put(out, rec.endThreshold);
}

void WriteTrcTexts(plat::ByteWriter& out, const TrcRecord& rec) {
  if (rec.paramVersion < 2) return;
  // Writes the first 100 of each text's 101 bytes, in file order rather than field order.
  for (auto text : kTrcFileTextOrder) out.Fixed(rec.*text, kTrcTextFileBytes);
}

void WriteTrcEvents(plat::ByteWriter& out, const TrcRecord& rec) {
  Put(out, rec.eventVersion);
  if (rec.eventVersion < 1) return;
  Put(out, rec.eventCount);
  for (int32_t i = 0; i < rec.eventCount; ++i) {
    const TrcEvent& e = rec.events[i];
    Put(out, e.number);
    Put(out, e.type);
    Put(out, e.location);
    Put(out, e.value1);
    Put(out, e.value2);
    Put(out, e.cumLoss);
    if (rec.eventVersion >= 2) {
      Put(out, e.value3);
      Put(out, e.value4);
      Put(out, e.value5);
    }
    if (rec.eventVersion >= 3) Put(out, e.value6);
  }
}

void WriteTrcPoints(plat::ByteWriter& out, const TrcRecord& rec) {
  Put(out, rec.dataVersion);
  if (rec.dataVersion < 1) return;
  Put(out, rec.pointCount);
  for (int32_t i = 0; i < rec.pointCount; ++i) {
    Put(out, rec.points[i].distance);
    Put(out, rec.points[i].value);
  }
}

}  // namespace

int ReadTrcImage(const uint8_t* bytes, uint32_t length, TrcRecord& rec, bool quiet) {
  plat::ByteReader in(bytes, length);
  ReadStatus status = ReadStatus::Malformed;
  // Any section the chain does not reach keeps what rec held.
  if (in.LooksAt(kTrcMagic, kTrcMagicBytes) && in.Skip(kTrcMagicBytes)) status = ReadTrcHeader(in, rec);
  if (status == ReadStatus::Ok) status = ReadTrcParams(in, rec);
  if (status == ReadStatus::Ok) status = ReadTrcTexts(in, rec);
  if (status == ReadStatus::Ok) status = ReadTrcEvents(in, rec);
  if (status == ReadStatus::Ok) status = ReadTrcPoints(in, rec);

  if (status == ReadStatus::Ok) return 1;
  // TrcImageReadsBack passes quiet, so checking an image never shows a box.
  if (quiet) return 0;
  const unsigned box = plat::MB_OK | plat::MB_ICONEXCLAMATION;
  switch (status) {
    case ReadStatus::Ok:
      return 1;
    case ReadStatus::Malformed:
      plat::MessageBox(g_uiText[kTextTrcFormatWrong], box);
      break;
    case ReadStatus::TooManyEvents:
      plat::MessageBox(g_uiText[kTextTooManyEvents] + plat::Format(" %d", kTrcMaxEvents), box);
      break;
    case ReadStatus::TooManyPoints:
      plat::MessageBox(g_uiText[kTextTooManyPoints], box);
      break;
  }
  return 0;
}

uint32_t BuildTrcImage(TrcRecord& rec, double docAcqRange, uint8_t* fileBuf) {
  // Sized before anything is written: a record that does not fit is refused
  // whole and keeps its parameter version.
  const int32_t paramVersion = AnyTextSet(rec) ? 2 : rec.paramVersion;
  const uint64_t size = TrcImageBytes(rec, paramVersion);
  if (size == 0 || size > kSorFileBufSize) return 0;
  rec.paramVersion = paramVersion;

  plat::ByteWriter out(fileBuf, kSorFileBufSize);
  out.Fixed(kTrcMagic, kTrcMagicBytes);
  WriteTrcHeader(out, rec);
  WriteTrcParams(out, rec, ToSingle(docAcqRange));
  WriteTrcTexts(out, rec);
  WriteTrcEvents(out, rec);
  WriteTrcPoints(out, rec);
  // Catches any disagreement between TrcImageBytes and what the writers actually emitted.
  if (!out.ok() || out.pos() != size) return 0;
  return static_cast<uint32_t>(size);
}

bool TrcImageReadsBack(const TrcRecord& rec, double docAcqRange, const uint8_t* image, uint32_t length) {
  // What a reading should give, as an image of its own: the record with its
  // texts cleaned the way the reader cleans them.
  auto expected = std::make_unique<TrcRecord>(rec);
  // The texts are cleaned on the copy only; rec is left unchanged.
  for (auto text : kTrcFileTextOrder) {
    char* t = (*expected).*text;
    t[kTrcTextFileBytes] = '\0';
    SanitizeHeaderText(t);
  }
  // A cleared record: nothing the reader missed can come from rec.
  auto back = std::make_unique<TrcRecord>();
  if (ReadTrcImage(image, length, *back, true) != 1) return false;
  auto want = std::make_unique<uint8_t[]>(kSorFileBufSize);
  auto got = std::make_unique<uint8_t[]>(kSorFileBufSize);
  // Building an image can raise the copy's parameter version to 2, as the writer does for rec. The
  // comparison is of two rebuilt images, not of fields.
  const uint32_t n = BuildTrcImage(*expected, docAcqRange, want.get());
  // Rebuilt with the range it read, so that the range is compared too.
  const uint32_t m = BuildTrcImage(*back, back->acqRange, got.get());
  // n == length ties the given image to the one rec itself builds.
  return n == length && m == n && std::memcmp(want.get(), got.get(), n) == 0;
}

bool WriteTrcFile(TrcRecord& rec, double docAcqRange, const std::string& path, uint8_t* fileBuf, WriteRefusal* why) {
  // Records the reason only when the caller asked for one.
  const auto refuse = [why](WriteRefusal r) {
    if (why) *why = r;
    return false;
  };
  const uint32_t size = BuildTrcImage(rec, docAcqRange, fileBuf);
  // An image that is too large or has a count out of range counts as not written.
  if (size == 0) return refuse(WriteRefusal::kNotWritten);
  PassToBuiltImageHook(fileBuf, size);
  if (!TrcImageReadsBack(rec, docAcqRange, fileBuf, size)) return refuse(WriteRefusal::kNotReadBack);
  // Written beside the target and renamed over it: a longer old file leaves
  // no tail behind, and a FIFO, a device or a read-only file is refused
  // without being opened.
  if (!plat::WriteWholeFile(path, fileBuf, size)) return refuse(WriteRefusal::kNotWritten);
  // On success why is reset, so the caller never sees a stale refusal.
  if (why) *why = WriteRefusal::kNone;
  return true;
}
