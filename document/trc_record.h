#pragma once
// One parsed .trc file: four versioned sections of 32-bit values (header,
// parameters with texts, events, data points). Plain fixed-size data with no
// pointers. A section's version decides which of its fields a file carries;
// fields that the file does not carry keep what the record held.

#include <cstdint>

// Capacities of the record.
inline constexpr int kTrcHeaderValues = 6;
inline constexpr int kTrcMaxEvents = 1000;
inline constexpr int kTrcMaxPoints = 64000;
inline constexpr int kTrcTexts = 7;
// A text holds up to 100 bytes and a terminating zero; files carry the 100
// bytes only.
inline constexpr int kTrcTextFileBytes = 100;
inline constexpr int kTrcTextSize = kTrcTextFileBytes + 1;

// The two bytes every .trc file starts with.
inline constexpr char kTrcMagic[2] = {'S', 'P'};

// Event types that the program itself looks at; other values are further
// event kinds that are carried through.
inline constexpr int32_t kTrcEventStart = 0;
inline constexpr int32_t kTrcEventFiberEnd = 1;

struct TrcEvent {
  // event version >= 1
  int32_t number;
  int32_t type;
  float location;  // km
  float value1;
  float value2;
  float cumLoss;  // dB, from the start to this event
  // event version >= 2
  float value3;
  float value4;
  float value5;
  // event version >= 3
  float value6;
};
static_assert(sizeof(TrcEvent) == 40);

struct TrcPoint {
  float distance;  // km
  float value;     // the displayed level is 35.0 minus this, in dB
};
static_assert(sizeof(TrcPoint) == 8);

struct TrcRecord {
  int32_t headerVersion;
  int32_t headerValues[kTrcHeaderValues];  // header version >= 1

  int32_t paramVersion;
  // parameter version >= 1, in file order
  float groupIndex;  // index of refraction
  float acqRange;    // km
  float pulseWidth;  // ns
  float wavelength;  // nm
  int32_t averagingTime;  // s
  float backscatter;  // dB, stored positive
  float reflThreshold;     // dB
  float nonReflThreshold;  // dB
  float endThreshold;      // dB
  // parameter version >= 2. Files hold them in another order (fibre type
  // before the spare text); see kTrcFileTextOrder.
  char cableId[kTrcTextSize];
  char fiberId[kTrcTextSize];
  char origLocation[kTrcTextSize];
  char termLocation[kTrcTextSize];
  char spareText[kTrcTextSize];  // nothing shows or edits it
  char fiberType[kTrcTextSize];
  char operatorName[kTrcTextSize];

  int32_t eventVersion;
  int32_t eventCount;  // 0 .. kTrcMaxEvents
  TrcEvent events[kTrcMaxEvents];

  int32_t dataVersion;
  int32_t pointCount;  // 0 .. kTrcMaxPoints
  TrcPoint points[kTrcMaxPoints];
};

// The seven texts in the order a file carries them.
inline constexpr char (TrcRecord::*kTrcFileTextOrder[kTrcTexts])[kTrcTextSize] = {
    &TrcRecord::cableId,      &TrcRecord::fiberId,   &TrcRecord::origLocation, &TrcRecord::termLocation,
    &TrcRecord::fiberType,    &TrcRecord::spareText, &TrcRecord::operatorName,
};
