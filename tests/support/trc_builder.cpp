/*
 * Builds .trc byte images one section at a time. Each section is a version word followed only by
 * the words that version includes, with every word little-endian. BuildTrcFile writes an image
 * from a TrcFileParts. TrcOffsets works out, from the same parts, where each section's version
 * word lands, so the two must change together whenever a section gains words. MakeTrcEvents,
 * MakeTrcPoints and SampleTrcParts fill the parts with known values that tests can compare back.
 */
#include "support/trc_builder.h"

#include <cstring>

namespace {

// Least significant byte first, so 0x11223344 goes out as 44 33 22 11.
void PutWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutInt(std::vector<uint8_t>& out, int32_t v) { PutWord(out, static_cast<uint32_t>(v)); }
void PutFloat(std::vector<uint8_t>& out, float v) { PutWord(out, FloatBits(v)); }

// Bytes per event on file: 6 words at version 1, 9 at version 2 and 10 from version 3 on. Anything
// below 1 gives 0, which matches BuildTrcFile writing no events then.
size_t EventBytes(int32_t version) { return version >= 3 ? 40 : version == 2 ? 36 : version == 1 ? 24 : 0; }

}  // namespace

// memcpy copies the bit pattern without type punning, so NaN payloads and negative zero come
// through unchanged.
uint32_t FloatBits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

float FloatFromBits(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

std::vector<TrcEvent> MakeTrcEvents(int n) {
  std::vector<TrcEvent> out;
  for (int i = 0; i < n; ++i) {
    const float f = static_cast<float>(i);
    TrcEvent e{};
    e.number = i + 1;
    // i == 0 is tested first, so a single event is the start. Between the two ends the types
    // alternate 3, 2, 3 and so on; n = 4 gives start, 3, 2, fibre end.
    e.type = i == 0 ? kTrcEventStart : (i == n - 1 ? kTrcEventFiberEnd : 2 + i % 2);
    // Every value is a small multiple of 1/8. For example, i = 2 gives location 1.0, value1 2.125,
    // value2 -2.25 and cumLoss 0.75.
    e.location = 0.5f * f;
    e.value1 = 0.125f + f;
    e.value2 = -0.25f - f;
    e.cumLoss = 0.375f * f;
    e.value3 = 3.0f + f;
    e.value4 = 4.0f + f;
    e.value5 = 5.0f + f;
    e.value6 = 6.0f + f;
    out.push_back(e);
  }
  return out;
}

std::vector<TrcPoint> MakeTrcPoints(int n) {
  std::vector<TrcPoint> out;
  // Values repeat every 512 points because of i % 512, so they stay between 5.0 and 36.9375. The
  // distances 0.01 * i are not exact binary fractions.
  for (int i = 0; i < n; ++i)
    out.push_back(TrcPoint{0.01f * static_cast<float>(i), 5.0f + 0.0625f * static_cast<float>(i % 512)});
  return out;
}

TrcFileParts SampleTrcParts(int events, int points) {
  TrcFileParts p;
  p.headerVersion = 1;
  p.headerValues = {11, -22, 33, 44, 55, 66};
  p.paramVersion = 2;
  p.texts = {"CABLE-7", "F012", "Exchange A", "Cabinet 9", "G.652", "spare", "Operator X"};
  p.eventVersion = 3;
  p.events = MakeTrcEvents(events);
  p.dataVersion = 1;
  p.points = MakeTrcPoints(points);
  return p;
}

TrcSectionOffsets TrcOffsets(const TrcFileParts& p) {
  TrcSectionOffsets o{};
  // Each section is its 4-byte version word plus its body. For SampleTrcParts(3, 10) with magic
  // "SP": header 2, params 30, events 770, data 898, end 986.
  o.header = p.magic.size();
  o.params = o.header + 4 + (p.headerVersion >= 1 ? 24 : 0);
  o.events = o.params + 4 + (p.paramVersion >= 1 ? 36 : 0) + (p.paramVersion >= 2 ? 700 : 0);
  // The extra 4 is the count word. Sizes come from events.size() and points.size(), never from the
  // count overrides, and cutAt is ignored, so these are offsets in the uncut image.
  o.data = o.events + 4 + (p.eventVersion >= 1 ? 4 + EventBytes(p.eventVersion) * p.events.size() : 0);
  o.end = o.data + 4 + (p.dataVersion >= 1 ? 4 + 8 * p.points.size() : 0);
  return o;
}

std::vector<uint8_t> BuildTrcFile(const TrcFileParts& p) {
  std::vector<uint8_t> out(p.magic.begin(), p.magic.end());

  PutInt(out, p.headerVersion);
  if (p.headerVersion >= 1)
    for (int32_t v : p.headerValues) PutInt(out, v);

  PutInt(out, p.paramVersion);
  if (p.paramVersion >= 1) {
    const TrcParamWords& w = p.params;
    PutFloat(out, w.groupIndex);
    PutFloat(out, w.acqRange);
    PutFloat(out, w.pulseWidth);
    PutFloat(out, w.wavelength);
    PutInt(out, w.averagingTime);
    PutFloat(out, w.backscatter);
    PutFloat(out, w.reflThreshold);
    PutFloat(out, w.nonReflThreshold);
    PutFloat(out, w.endThreshold);
  }
  if (p.paramVersion >= 2)
    for (const std::string& t : p.texts) {
      // The text is cut to the field width first and then padded with zero bytes. Zero bytes
      // already inside the std::string are written as they are.
      std::string field = t.substr(0, kTrcTextFileBytes);
      field.resize(kTrcTextFileBytes, '\0');
      out.insert(out.end(), field.begin(), field.end());
    }

  PutInt(out, p.eventVersion);
  if (p.eventVersion >= 1) {
    // An override only changes the declared count word. The event list itself is always written
    // out in full.
    PutInt(out, p.eventCount.value_or(static_cast<int32_t>(p.events.size())));
    for (const TrcEvent& e : p.events) {
      PutInt(out, e.number);
      PutInt(out, e.type);
      PutFloat(out, e.location);
      PutFloat(out, e.value1);
      PutFloat(out, e.value2);
      PutFloat(out, e.cumLoss);
      if (p.eventVersion >= 2) {
        PutFloat(out, e.value3);
        PutFloat(out, e.value4);
        PutFloat(out, e.value5);
      }
      if (p.eventVersion >= 3) PutFloat(out, e.value6);
    }
  }

  PutInt(out, p.dataVersion);
  if (p.dataVersion >= 1) {
    PutInt(out, p.pointCount.value_or(static_cast<int32_t>(p.points.size())));
    for (const TrcPoint& pt : p.points) {
      PutFloat(out, pt.distance);
      PutFloat(out, pt.value);
    }
  }

  // A cutAt at or beyond the image size leaves the image whole.
  if (p.cutAt && *p.cutAt < out.size()) out.resize(*p.cutAt);
  return out;
}
