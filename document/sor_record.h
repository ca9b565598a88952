#pragma once
// One parsed SR-4731 (.sor) file in the file's own integer units. Plain
// fixed-size data with no pointers: texts are zero-terminated GBK bytes in
// fixed arrays (an array of N bytes holds at most N-1 characters).

#include <cstdint>

// Capacities of the record.
inline constexpr int kSorMaxMapEntries = 20;
inline constexpr int kSorMaxPulseWidths = 5;
inline constexpr int kSorMaxKeyEvents = 1000;
inline constexpr int kSorMaxScaleGroups = 5;
inline constexpr int kSorMaxPoints = 64000;
inline constexpr int kSorGroupSamples = kSorMaxPoints + 1;
inline constexpr int kSorCumLossSlots = 200;
inline constexpr int kSorUserExtraValues = 23;

// A whole .sor file fits in the document's file buffer or is refused.
inline constexpr uint32_t kSorFileBufSize = 294912;

inline constexpr uint16_t kSorRevision = 200;
inline constexpr uint32_t kUserNameMagic = 31415926;  // 0x01DF5E76
inline constexpr int32_t kUserNameSizeShort = 149;    // "UserName\0" + 140
inline constexpr int32_t kUserNameSizeLong = 957;     // + the cumulative-loss part

// Block names as they stand in files.
inline constexpr char kBlockMap[] = "Map";
inline constexpr char kBlockGenParams[] = "GenParams";
inline constexpr char kBlockSupParams[] = "SupParams";
inline constexpr char kBlockFxdParams[] = "FxdParams";
inline constexpr char kBlockKeyEvents[] = "KeyEvents";
inline constexpr char kBlockLnkParams[] = "LnkParams";
inline constexpr char kBlockDataPts[] = "DataPts";
inline constexpr char kBlockUserName[] = "UserName";
inline constexpr char kBlockCksum[] = "Cksum";

struct MapEntry {
  char name[30];
  uint16_t revision;
  uint32_t size;  // bytes of the block in the file, its name and zero byte included
};

struct SorMap {
  char id[30];  // must read "Map"
  uint16_t revision;
  uint32_t mapSize;  // the first block after the Map starts here
  int16_t blockCount;
  MapEntry entries[kSorMaxMapEntries];
};

// GenParams fibre-type codes in the order the fibre-type lists offer them;
// the last is 655, not 654.
inline constexpr int16_t kFiberTypeCodes[4] = {651, 652, 653, 655};

struct SorGenParams {
  char blockName[30];
  char languageCode[3];  // 2 bytes in the file, no terminator there
  char CableID[101];
  char FiberID[101];
  int16_t fiberType;
  uint16_t nominalWavelength;  // nm
  char origLocation[101];
  char termLocation[101];
  char cableCode[20];
  char currentDataFlag[3];  // 2 bytes in the file
  int32_t userOffset;
  int32_t userOffsetDistance;
  char operatorName[101];
  char comment[103];
};

inline constexpr int kSupParamsTexts = 7;
struct SorSupParams {
  char blockName[30];
  // supplier name, mainframe ID, mainframe serial number, optical module
  // ID, optical module serial number, software revision, other
  char text[kSupParamsTexts][101];
};

struct SorFxdParams {
  char blockName[32];
  uint32_t dateTime;    // seconds since 1970-01-01
  char distanceUnit[3];  // "km", "mt", "ft", "kf" or "mi"; 2 bytes in the file
  uint16_t actualWavelength;  // 0.1 nm
  int32_t acquisitionOffset;
  int32_t acquisitionOffsetDistance;
  int16_t pulseWidthCount;  // at most 5
  uint16_t pulseWidth[kSorMaxPulseWidths];  // ns
  uint32_t dataSpacing[kSorMaxPulseWidths];
  uint32_t pointsPerPulse[kSorMaxPulseWidths];
  int32_t groupIndex;  // index of refraction x 100,000
  uint16_t backscatter;  // 0.1 dB, see the UserName backscatter mode
  uint32_t numAverages;
  uint16_t averagingTime;  // tenths of a second as a rule
  uint32_t acquisitionRange;
  uint32_t acquisitionRangeDistance;
  uint32_t frontPanelOffset;
  uint16_t noiseFloorLevel;
  uint16_t noiseFloorScale;
  uint16_t powerOffset;
  uint16_t lossThreshold;  // 0.001 dB
  uint16_t reflThreshold;  // 0.001 dB, magnitude
  uint16_t endThreshold;   // 0.001 dB
  char traceType[3];  // 2 bytes in the file
  int32_t windowCoords[4];
};

struct KeyEvent {
  uint16_t eventNumber;
  uint32_t propagationTime;
  int16_t attenuation;  // 0.001 dB/km, of the fibre before the event
  int16_t eventLoss;    // 0.001 dB
  int32_t reflectance;  // 0.001 dB
  // char 1: '0' non-reflective, '1' reflective; char 2: 'F' found by the
  // analysis, 'E' the fibre end. 6 bytes in the file.
  char eventCode[7];
  char lossTechnique[3];  // 2 bytes in the file
  int32_t markerLocations[5];
  char comment[20];
};

struct SorKeyEvents {
  char blockName[30];
  int16_t eventCount;  // at most 1000 after reading
  KeyEvent events[kSorMaxKeyEvents];
  int32_t endToEndLoss;  // 0.001 dB
  int32_t endToEndMarkers[2];
  uint16_t opticalReturnLoss;  // 0.001 dB
  int32_t returnLossMarkers[2];
};

struct ScaleGroup {
  int32_t pointCount;
  uint16_t scaleFactor;
  uint16_t samples[kSorGroupSamples];
};

struct SorDataPts {
  char blockName[32];
  int32_t pointCount;  // at most 64,000
  int16_t scaleFactorCount;  // at most 5
  ScaleGroup groups[kSorMaxScaleGroups];
};

// The program's own block. Cleared whole when a file's UserName block is met.
struct SorUserName {
  char nameArea[32];  // stays zero
  int32_t UserVer;    // 200 .. 203
  uint32_t magic;     // kUserNameMagic, or the values do not count
  int32_t ReflAdjust;  // reflectance adjustment x 1000
  int32_t T;
  int32_t Amp;
  int32_t Count;
  int32_t further3[3];
  int32_t backscatterMode;  // 100: the FxdParams backscatter has no 30 dB offset
  int32_t markerA;  // sample index saved with the trace (version 203), -1 none
  int32_t markerB;
  int32_t further23[kSorUserExtraValues];
  int32_t cumLossCount;
  int32_t firstEventLevel;  // level of the first event x 1000, sign turned
  int32_t cumLoss[kSorCumLossSlots];  // x 1000, version 202 on
};

struct SorCksum {
  char blockName[30];
  uint16_t checksum;
};

// The header texts whose bytes as the file held them a rewrite puts back:
// GenParams' free texts and the seven SupParams texts.
enum SorHeaderText : int {
  kHeaderCableId,
  kHeaderFiberId,
  kHeaderOrigLocation,
  kHeaderTermLocation,
  kHeaderCableCode,
  kHeaderOperator,
  kHeaderComment,
  kHeaderSupParams,  // the first of the seven
  kSorHeaderTexts = kHeaderSupParams + kSupParamsTexts
};

inline constexpr uint32_t kSorSourceTextBytes = 16384;

// What the file held that the fields above do not. A text field holds at
// most its capacity, and four of them are cleaned for display; where that
// changed a text, its bytes as read are kept here and written back until
// the person sets that text. Texts there was no room for are counted.
struct SorSourceBytes {
  uint32_t textOffset[kSorHeaderTexts];  // into text
  uint32_t textLength[kSorHeaderTexts];  // 0: the field holds the text as read
  uint32_t textBytesUsed;
  uint32_t unkeptTexts;   // changed texts there was no room for
  char text[kSorSourceTextBytes];
};

// What the reader made of each Map entry, so that a rewrite can list the
// file's blocks again in their places.
enum SorEntryFate : uint8_t {
  kEntryLost = 0,  // not found where listed, or no room to keep it
  kEntryEmpty,     // listed with size 0: nothing behind it
  kEntryRead,      // a block the fields hold, written from them
  kEntryKept,      // a block carried byte for byte
  kEntrySpan,      // kept with every byte up to the checksum (stepped over)
};

inline bool SorEntryKept(uint8_t fate) { return fate == kEntryKept || fate == kEntrySpan; }

// Room for every byte of the largest file the program reads.
inline constexpr uint32_t kSorKeptBytes = kSorFileBufSize;

// Bytes the fields do not hold, kept as the file held them so that a
// rewrite carries them through unchanged: makers' own blocks, a LnkParams
// with links, a UserName block (the writer writes only the part it knows),
// the bytes an instrument padded a standard block with. Entry i's bytes
// are bytes[offset[i], offset[i] + length[i]): a kept block whole, the tail
// past a read block's fields, or a whole UserName block. A kept block that
// was stepped over to the checksum holds the blocks listed after it up to
// the checksum; those entries are kept with no bytes of their own.
struct SorKeptBlocks {
  bool fromFile;   // the fates describe the Map the record was read with
  uint32_t unkept;  // blocks or tails there was no room for
  uint32_t used;
  uint8_t fate[kSorMaxMapEntries];
  uint32_t offset[kSorMaxMapEntries];
  uint32_t length[kSorMaxMapEntries];
  uint8_t bytes[kSorKeptBytes];
};

struct SorRecord {
  SorMap map;
  SorGenParams gen;
  SorSupParams sup;
  SorFxdParams fxd;
  SorKeyEvents key;
  SorDataPts data;
  SorUserName user;
  SorCksum cksum;
  SorSourceBytes source;
  SorKeptBlocks kept;
};
