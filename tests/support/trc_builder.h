#pragma once
// Builds .trc file images for tests, byte by byte and independently of the
// production writer. A TrcFileParts describes every word the image carries;
// what a section's version leaves out is simply not written.
//
//   TrcFileParts parts = SampleTrcParts(3, 10);  // all sections filled
//   parts.eventVersion = 1;                      // 24 bytes per event
//   parts.eventCount = 1001;                     // declared count, 3 events follow
//   std::vector<uint8_t> image = BuildTrcFile(parts);

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/trc_record.h"

// The nine parameters in file order (averaging time is the one integer).
struct TrcParamWords {
  float groupIndex = 1.4681f;
  float acqRange = 20.0f;  // km
  float pulseWidth = 100.0f;
  float wavelength = 1550.0f;
  int32_t averagingTime = 30;
  float backscatter = 81.5f;
  float reflThreshold = 40.0f;
  float nonReflThreshold = 0.05f;
  float endThreshold = 3.0f;
};

// Indices into TrcFileParts::texts: the order a file carries the texts in.
enum TrcFileText : int {
  kTrcFileCableId,
  kTrcFileFiberId,
  kTrcFileOrigLocation,
  kTrcFileTermLocation,
  kTrcFileFiberType,
  kTrcFileSpareText,
  kTrcFileOperator,
};

struct TrcFileParts {
  std::string magic = "SP";  // written as it stands, any length

  int32_t headerVersion = 1;
  std::array<int32_t, kTrcHeaderValues> headerValues{};

  int32_t paramVersion = 2;
  TrcParamWords params;
  // Each written as exactly 100 bytes: cut, or filled up with zero bytes.
  // A text may hold zero bytes of its own (bytes after them are written).
  std::array<std::string, kTrcTexts> texts;

  int32_t eventVersion = 3;
  std::vector<TrcEvent> events;  // each written with its version's fields
  std::optional<int32_t> eventCount;  // the count word; events.size() when unset

  int32_t dataVersion = 1;
  std::vector<TrcPoint> points;
  std::optional<int32_t> pointCount;  // the count word; points.size() when unset

  std::optional<size_t> cutAt;  // the image ends after this many bytes
};

// n events numbered from 1, the first of type 0 (start) and the last of
// type 1 (fibre end), every value distinct and exactly representable.
std::vector<TrcEvent> MakeTrcEvents(int n);
// n points 0.01 km apart with distinct values.
std::vector<TrcPoint> MakeTrcPoints(int n);

// A complete file of every section's highest version with clean texts,
// the given events and points.
TrcFileParts SampleTrcParts(int events, int points);

std::vector<uint8_t> BuildTrcFile(const TrcFileParts& parts);

// Offsets of the version words in the image of parts (where the section
// would start when the image is cut before it).
struct TrcSectionOffsets {
  size_t header, params, events, data, end;
};
TrcSectionOffsets TrcOffsets(const TrcFileParts& parts);

// The 32-bit pattern of a float, for exact comparisons (NaN included).
uint32_t FloatBits(float v);
float FloatFromBits(uint32_t bits);
