#include "document/trace_preview.h"

#include <time.h>

#include <cstring>
#include <vector>

#include "document/acquisition_range.h"
#include "document/app_globals.h"
#include "document/sor_checksum.h"
#include "document/sor_record.h"
#include "platform/bytecursor.h"
#include "platform/fileio.h"
#include "platform/numeric.h"
#include "platform/textcodec.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr uint32_t kMinTraceFile = 200;

constexpr char kCannotOpen[] = "   ";

struct BlockStart {
  char prefix[4];  // the first three characters of the listed name
  uint64_t offset;
};

bool NameStarts(const BlockStart& b, const char* three) { return std::strncmp(b.prefix, three, 3) == 0; }

// Moves r to the block at offset and past the block's name.
bool EnterBlock(plat::ByteReader& r, uint64_t offset) {
  if (offset > r.size()) return false;
  r.Seek(static_cast<size_t>(offset));
  char none[1];
  r.Text(none, sizeof none);
  return r.ok();
}

void ReadFxdParams(const uint8_t* buf, uint32_t len, uint64_t offset, TracePreview& out) {
  plat::ByteReader r(buf, len);
  if (!EnterBlock(r, offset)) return;
  const int32_t stamp = r.I32();
  char unit[3] = {};
  r.Fixed(unit, 2);
  const int16_t wavelength = r.I16();
  r.Skip(8);  // acquisition offset and its distance
  int16_t pulseCount = r.I16();
  if (pulseCount < 0) pulseCount = 0;
  int16_t pulseWidth = out.nPulseWidth;
  for (int i = 0; i < pulseCount && r.ok(); ++i) pulseWidth = r.I16();
  r.Skip(static_cast<size_t>(pulseCount) * 8);  // data spacings and point counts
  const int32_t groupIndex = r.I32();
  r.Skip(2 + 4 + 2);  // backscatter, averages, averaging time
  const int32_t acqRange = r.I32();
  const int32_t acqRangeDistance = r.I32();
  // A block cut short leaves the preview and the units as they were, rather
  // than a mixture of this file's values and another's.
  if (!r.ok()) return;

  TracePreview p = out;
  if (stamp >= 0) {
    // Local time, as the windows and the printed pages show the same stamp.
    const time_t t = stamp;
    struct tm tm {};
    if (localtime_r(&t, &tm) != nullptr) {
      p.nSec = tm.tm_sec;
      p.nMin = tm.tm_min;
      p.nHour = tm.tm_hour;
      p.nMday = tm.tm_mday;
      p.nMonth = tm.tm_mon + 1;
      p.nYear = tm.tm_year + 1900;
    }
  } else {
    p.nSec = p.nMin = p.nHour = p.nMday = p.nMonth = p.nYear = 0;
  }

  // Stored in 0.1 nm; files that hold whole nanometres give values below 200.
  int nm = wavelength / 10;
  if (wavelength % 10 >= 5) ++nm;
  if (nm < 200) nm *= 10;
  p.nWavelength = static_cast<int16_t>(nm);
  p.nPulseWidth = pulseWidth;

  // The range the Parameters window shows for the same file, in the
  // user's unit.
  const double km = AcquisitionRangeKm(static_cast<uint32_t>(acqRange), static_cast<uint32_t>(acqRangeDistance),
                                       groupIndex, unit);
  p.fRange = static_cast<float>(km * g_dUnitFactor);

  out = p;
  g_strPreviewUnit = g_strUnitName;
}

void ReadKeyEventCount(const uint8_t* buf, uint32_t len, uint64_t offset, TracePreview& out) {
  plat::ByteReader r(buf, len);
  if (!EnterBlock(r, offset)) return;
  const int16_t count = r.I16();
  if (r.ok()) out.nKeyEvents = count;
}

// rangeRead: the range was read from the file, so 0 means "Auto".
std::string PreviewLines(const TracePreview& p, bool rangeRead) {
  std::string s;
  s += g_uiText[kTextPreviewMeasureDate] +
       plat::Format("  %02d/%02d/%04d %02d:%02d:%02d", p.nMonth, p.nMday, p.nYear, p.nHour, p.nMin, p.nSec) + "\r\n";
  if (rangeRead && p.fRange == 0.0f)
    s += g_uiText[kTextPreviewRange] + "Auto\r\n";
  else
    s += g_uiText[kTextPreviewRange] + plat::Format("%2.3f", static_cast<double>(p.fRange)) + g_strPreviewUnit + "\r\n";
  s += g_uiText[kTextPreviewPulseWidth] + plat::Format("%d", p.nPulseWidth) + "ns\r\n";
  s += g_uiText[kTextPreviewWavelength] + plat::Format("%d", p.nWavelength) + "nm\r\n";
  s += g_uiText[kTextPreviewEventNumber] + plat::Format("%d", p.nKeyEvents) + "\r\n";
  return s;
}

bool StartsSP(const std::vector<uint8_t>& buf) { return buf.size() >= 2 && buf[0] == 'S' && buf[1] == 'P'; }

}  // namespace

int ParseSorPreview(const uint8_t* buf, uint32_t len, TracePreview& out) {
  out.nKeyEvents = 0;
  plat::ByteReader r(buf, len);
  if (!r.LooksAt("Map", 3)) return 0;
  r.Seek(4);
  const int16_t revision = r.I16();
  if (!r.ok() || revision != static_cast<int16_t>(kSorRevision)) return 0;
  const uint32_t mapSize = r.U32();
  const int16_t count = r.I16();
  if (!r.ok()) return 0;

  // Entries end where the Map block ends: a file that counts the Map in N
  // would otherwise have the first bytes of the next block read as one more
  // entry.
  BlockStart blocks[kSorMaxMapEntries];
  int found = 0;
  uint64_t next = mapSize;
  while (found < count && found < kSorMaxMapEntries && r.pos() < mapSize) {
    BlockStart& b = blocks[found];
    r.Text(b.prefix, sizeof b.prefix);
    r.Skip(2);  // revision
    const uint32_t size = r.U32();
    if (!r.ok()) break;
    b.offset = next;
    next += size;
    ++found;
  }

  // The first entry is the general block, which holds nothing shown here.
  for (int i = 1; i < found; ++i) {
    if (NameStarts(blocks[i], "Fxd"))
      ReadFxdParams(buf, len, blocks[i].offset, out);
    else if (NameStarts(blocks[i], "Key"))
      ReadKeyEventCount(buf, len, blocks[i].offset, out);
  }
  return 1;
}

int ParseTrcPreview(const uint8_t* /*buf*/, uint32_t /*len*/, TracePreview& /*out*/) { return 1; }

std::string BuildPreviewText(const std::string& path) {
  std::vector<uint8_t> buf;
  switch (plat::ReadWholeFile(path, kSorFileBufSize, buf)) {
    case plat::ReadResult::CannotOpen:
      return kCannotOpen;
    case plat::ReadResult::TooLarge:
      return g_uiText[kTextFileTooLarge];
    case plat::ReadResult::ReadError:
      return g_uiText[kTextReadFailed];
    case plat::ReadResult::Ok:
      break;
  }
  // The length is what the read gave, so every later test looks only at
  // bytes that were read.
  if (buf.size() < kMinTraceFile)
    return plat::EndsWith(path, "sor") ? g_uiText[kTextCrcWrongQuestion] : g_uiText[kTextFormatWrong];

  const std::string lower = plat::AsciiLower(path);
  const auto length = static_cast<uint32_t>(buf.size());
  if (plat::EndsWith(lower, "sor")) {
    if (!SorHasMapBlock(buf.data(), length)) return g_uiText[kTextFormatWrongNoMap];
    TracePreview p{};
    if (ParseSorPreview(buf.data(), length, p) != 1) return {};
    return PreviewLines(p, true);
  }
  if (plat::EndsWith(lower, "trc")) {
    // A .trc file is always shown in km, so choosing one to look at sets
    // the program's unit, whether or not it is then opened.
    SetLengthUnit("km");
    if (!StartsSP(buf)) return g_uiText[kTextFormatWrong];
    g_strPreviewUnit = "km";
    TracePreview p{};
    if (ParseTrcPreview(buf.data(), length, p) != 1) return g_uiText[kTextFormatWrong];
    return PreviewLines(p, false);
  }
  return {};
}

bool IsValidBatchTraceFile(const std::string& path, TracePreview* preview) {
  TracePreview scratch;
  TracePreview& out = preview != nullptr ? *preview : scratch;
  const int64_t size = plat::FileSize(path);
  if (size < kMinTraceFile || size > kSorFileBufSize) return false;
  std::vector<uint8_t> buf;
  if (plat::ReadWholeFile(path, kSorFileBufSize, buf) != plat::ReadResult::Ok) return false;
  if (buf.size() < kMinTraceFile) return false;

  const std::string lower = plat::AsciiLower(path);
  const auto length = static_cast<uint32_t>(buf.size());
  if (plat::EndsWith(lower, "sor")) {
    if (!SorHasMapBlock(buf.data(), length)) return false;
    return ParseSorPreview(buf.data(), length, out) == 1;
  }
  if (plat::EndsWith(lower, "trc")) {
    if (!StartsSP(buf)) return false;
    return ParseTrcPreview(buf.data(), length, out) == 1;
  }
  return false;
}
