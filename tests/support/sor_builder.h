#pragma once
// Builds .sor byte images for tests, independently of the production writer.
//
// A file is described as a list of blocks, each listed in the Map (by
// default) and emitted after it in the same order, and ended by a "Cksum"
// block whose value is the CRC of everything before its name. Every field of
// every block has a sensible default, so the shortest call gives a valid
// file, and any field, count, size or revision can be set to a wrong value:
//
//   auto bytes = sorfix::Builder::Typical().Build();            // valid
//   sorfix::UserName user;
//   user.ver = 202;
//   auto bytes = sorfix::Builder()
//                    .Gen().Fxd().Data(sorfix::Ramp(500))
//                    .Key(sorfix::MakeEvents(3))
//                    .Raw("SomeVendorBlock", {1, 2, 3})
//                    .User(user).Size(149)                        // entry size
//                    .MapCount(7)                                 // N + 1 style
//                    .Build();
//
// Modifiers such as Size(), Rev(), ListAs() and Unlisted() act on the block
// added last. Two-character fields are written as exactly 2 bytes and the
// event code as exactly 6 (cut, or padded with zero bytes); texts as their
// bytes and one zero byte (a text may hold any bytes, even zero bytes).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/sor_record.h"

namespace sorfix {

using Bytes = std::vector<uint8_t>;

struct GenParams {
  std::string name = "GenParams";
  std::string language = "EN";
  std::string cableId = "CABLE-01";
  std::string fiberId = "FIBER-07";
  int16_t fiberType = 652;
  uint16_t nominalWavelength = 1550;
  std::string origLocation = "North Hall";
  std::string termLocation = "South Yard";
  std::string cableCode = "CC-9";
  std::string currentDataFlag = "BC";
  // A launch fibre's offset moves every event against the samples: none
  // unless a test asks for one.
  int32_t userOffset = 0;
  int32_t userOffsetDistance = 0;
  std::string operatorName = "A. Tester";
  std::string comment = "bench trace";
};

struct SupParams {
  std::string name = "SupParams";
  std::array<std::string, 7> texts = {"Supplier", "MF-100", "SN-1234", "OM-7", "OMSN-55", "1.02", "other"};
};

struct FxdParams {
  std::string name = "FxdParams";
  uint32_t dateTime = 1700000000;
  std::string distanceUnit = "km";
  uint16_t actualWavelength = 15500;
  int32_t acquisitionOffset = 0;
  int32_t acquisitionOffsetDistance = 0;
  // The three arrays are written in full; the count field is their shared
  // length unless pulseWidthCount says otherwise.
  std::vector<uint16_t> pulseWidths = {100};
  std::vector<uint32_t> dataSpacing = {20000};
  std::vector<uint32_t> pointsPerPulse = {500};
  std::optional<int16_t> pulseWidthCount;
  int32_t groupIndex = 146800;
  uint16_t backscatter = 800;
  uint32_t numAverages = 4096;
  uint16_t averagingTime = 30;
  uint32_t acquisitionRange = 123456;
  uint32_t acquisitionRangeDistance = 200000;
  uint32_t frontPanelOffset = 7;
  uint16_t noiseFloorLevel = 45000;
  uint16_t noiseFloorScale = 1000;
  uint16_t powerOffset = 3;
  uint16_t lossThreshold = 50;
  uint16_t reflThreshold = 40000;
  uint16_t endThreshold = 3000;
  std::string traceType = "ST";
  std::array<int32_t, 4> windowCoords = {1, 2, 3, 4};
};

struct KeyEventPlan {
  uint16_t number = 1;
  uint32_t propagationTime = 0;
  int16_t attenuation = 200;
  int16_t loss = 100;
  int32_t reflectance = -45000;
  std::string code = "1F9999";
  std::string lossTechnique = "LS";
  std::array<int32_t, 5> markers = {0, 0, 0, 0, 0};
  std::string comment = "";
};

struct KeyEvents {
  std::string name = "KeyEvents";
  std::vector<KeyEventPlan> events;
  std::optional<int16_t> count;  // default: events.size()
  int32_t endToEndLoss = 5123;
  std::array<int32_t, 2> endToEndMarkers = {10, 490};
  uint16_t opticalReturnLoss = 32000;
  std::array<int32_t, 2> returnLossMarkers = {12, 480};
};

struct DataGroup {
  std::vector<uint16_t> samples;
  uint16_t scaleFactor = 1000;
  std::optional<int32_t> pointCount;  // default: samples.size()
};

struct DataPts {
  std::string name = "DataPts";
  std::vector<DataGroup> groups;
  std::optional<int32_t> pointCount;  // default: the sum of the groups' sizes
  std::optional<int16_t> groupCount;  // default: groups.size()
};

// The program's own block. The fields are laid out as the long (957-byte)
// form; the block is then cut or padded with zero bytes to `size`, so 149
// keeps everything up to the 23 further values.
struct UserName {
  std::string name = "UserName";
  int32_t ver = 203;
  uint32_t magic = kUserNameMagic;
  int32_t reflAdjust = 1500;
  int32_t T = 7;
  int32_t Amp = 8;
  int32_t Count = 9;
  std::array<int32_t, 3> further3 = {31, 32, 33};
  int32_t backscatterMode = 0;
  int32_t markerA = 100;
  int32_t markerB = 200;
  std::array<int32_t, kSorUserExtraValues> further23{};
  int32_t cumLossCount = 3;
  int32_t firstEventLevel = 1234;
  std::array<int32_t, kSorCumLossSlots> cumLoss{};
  int32_t size = kUserNameSizeLong;
};

// The bytes of one block, its name and zero byte first.
Bytes GenParamsBlock(const GenParams& g);
Bytes SupParamsBlock(const SupParams& s);
Bytes FxdParamsBlock(const FxdParams& f);
Bytes KeyEventsBlock(const KeyEvents& k);
Bytes DataPtsBlock(const DataPts& d);
Bytes UserNameBlock(const UserName& u);

// n events numbered 1..n at growing times; the last one is the fibre end.
KeyEvents MakeEvents(int n);

// Header texts as instruments write them, beyond what the record's fields
// hold: a maker's comment of 217 bytes, an originating location in a
// Cyrillic code page that ends in a lone 0xE8 (a byte GBK reads as the
// first of a pair), and a supplier's "other" text of 150 bytes.
GenParams InstrumentGen();
SupParams InstrumentSup();


// The bytes of the block listed under name in a file, found by the Map's
// sizes; empty when the Map does not list it.
Bytes ListedBlock(const Bytes& file, const std::string& name);

// One entry of a file's Map as it stands there.
struct Listing {
  std::string name;
  uint16_t revision;
  uint32_t size;
  bool operator==(const Listing&) const = default;
};
// The Map's entries up to and including "Cksum".
std::vector<Listing> MapEntries(const Bytes& file);
// Fails the running test unless after lists the blocks before lists, in
// its order and with their names and revisions, and every block but the
// changed ones (and the checksum) has its size and bytes as before.
void ExpectUntouchedBlocks(const Bytes& before, const Bytes& after, const std::vector<std::string>& changed);

// One group of n samples falling from 30000 in steps of 10 (wrapping).
DataPts Ramp(int n);

// Where a block landed in a built image.
struct Placement {
  std::string name;  // the name it is listed under (or would be, when unlisted)
  size_t offset;
  size_t size;
};

class Builder {
public:
  // GenParams, SupParams, FxdParams, DataPts (500 points), KeyEvents (3
  // events), LnkParams (listed with size 0), UserName (957 bytes), then the
  // automatic Cksum: the layout this program's own writer produces.
  static Builder Typical();

  // Blocks, appended in order.
  Builder& Gen(const GenParams& g = {});
  Builder& Sup(const SupParams& s = {});
  Builder& Fxd(const FxdParams& f = {});
  Builder& Key(const KeyEvents& k = MakeEvents(3));
  Builder& Data(const DataPts& d = Ramp(500));
  Builder& User(const UserName& u = {});
  Builder& Lnk();  // listed with size 0, no bytes
  // A LnkParams block holding these bytes after its name: {0, 0} is a link
  // count of zero, anything longer holds links.
  Builder& Lnk(const Bytes& body);
  // A maker's own block: a name no reader of ours knows, and a few bytes.
  Builder& Maker(const std::string& name = "MakerInfo");
  // name, a zero byte, then body.
  Builder& Raw(const std::string& name, const Bytes& body);
  // Exactly these bytes (no name is added); listed under listedName.
  Builder& Verbatim(const std::string& listedName, const Bytes& bytes);
  // An entry in the Map with no bytes behind it.
  Builder& Listed(const std::string& name, uint32_t size);

  // Modifiers of the block added last.
  Builder& Size(uint32_t listedSize);  // the size in its Map entry
  Builder& Rev(uint16_t revision);     // the revision in its Map entry
  Builder& ListAs(const std::string& listedName);
  Builder& Unlisted();  // bytes emitted, no Map entry
  // Bytes after the block's fields, counted in its listed size, as
  // instruments pad FxdParams.
  Builder& Padding(const Bytes& tail);

  // The Map header. Defaults: "Map", revision 200, the real map size, and
  // the number of entries listed (Cksum included, the Map not).
  Builder& MapId(const std::string& id);
  Builder& MapRevision(uint16_t revision);
  Builder& MapSize(uint32_t size);
  Builder& MapCount(int16_t count);

  // The closing Cksum block (listed last, size 8).
  Builder& NoCksum();        // neither the entry nor the block
  Builder& WrongChecksum();  // the stored value matches neither range below
  // The stored value covers every byte before it ("Cksum" and its zero byte
  // included), as some instruments compute it; by default it covers the
  // bytes before the name.
  Builder& ChecksumOverAll();
  // Bytes after everything else (after the Cksum block).
  Builder& Trailing(const Bytes& bytes);

  Bytes Build(std::vector<Placement>* places = nullptr) const;

private:
  struct Item {
    Bytes bytes;
    std::string listedName;
    uint16_t revision = kSorRevision;
    std::optional<uint32_t> size;
    bool listed = true;
  };
  Builder& Add(Bytes bytes, const std::string& listedName);
  Item& Last();

  std::vector<Item> items_;
  std::string mapId_ = "Map";
  uint16_t mapRevision_ = kSorRevision;
  std::optional<uint32_t> mapSize_;
  std::optional<int16_t> mapCount_;
  bool cksum_ = true;
  bool wrongChecksum_ = false;
  bool checksumOverAll_ = false;
  Bytes trailing_;
};

// The standard blocks given, laid out as instruments lay out their files
// with blocks of their own: a maker's block first, one between FxdParams
// and KeyEvents and one between KeyEvents and DataPts (its name ending in a
// blank), FxdParams padded with data, after DataPts one with a revision of
// its own, one padded with zero bytes past its content, a LnkParams
// holding links, then a block the reader steps over to the checksum with
// two more makers' blocks and an empty listing behind it; the Map counted
// in its own count.
Builder InstrumentLayout(const GenParams& g = {}, const SupParams& s = {}, const FxdParams& f = {},
                         const KeyEvents& k = MakeEvents(3), const DataPts& d = Ramp(500));

// FxdParams listed twice, as a file seen in the field holds it: the Map
// size of FxdParams is three times the block, covering it and the start of
// KeyEvents behind it, and those bytes stand a second time right after
// them under a second FxdParams entry, where KeyEvents then goes on whole.
// GenParams and SupParams before, DataPts and an empty LnkParams after, the
// Map counted in its own count, the checksum right. k's block must be
// longer than twice f's.
Builder FxdListedTwice(const GenParams& g = {}, const FxdParams& f = {}, const KeyEvents& k = MakeEvents(6));

// FxdParams as an instrument fills them for one pulse: group index 1.468,
// the given data spacing (100 ps units x 10000 a sample), pulse width,
// wavelength (0.1 nm) and number of samples, metres, no acquisition
// offset, the range the samples span.
FxdParams OnePulseFxd(uint32_t spacing, uint16_t pulseNs, uint16_t wavelength, int points);

// An instrument's file: these blocks, one group of samples, an empty
// LnkParams.
Builder InstrumentFile(const GenParams& gen, const FxdParams& fxd, const KeyEvents& key,
                       const std::vector<uint16_t>& samples);

// One key event of a StepTrace: its stored time (100 ps units), code, loss
// and reflectance (thousandths of a dB).
struct StepEvent {
  int32_t time;
  const char* code;
  int16_t loss;
  int32_t reflectance;
};

// The stored time of a place km along the fibre of a StepTrace.
int32_t StepTimeOf(double km);

// A trace as instruments write one, about 2 m a sample over 5000 samples at
// 1550 nm: a fibre falling 0.2 dB/km with a step of each event's loss at
// the event, the noise floor past the end event; key events with their
// stored figures and fit windows, no block of the program's own, the given
// user offset; the end-to-end markers from 0 to endToEnd (the last event
// when 0).
Builder StepTrace(const std::vector<StepEvent>& events, int32_t userOffset = 0, int32_t endToEnd = 0);

// A start at 0, reflective events at 1.5 and 5.5 km, a splice at 3 km and
// the end at 8 km.
std::vector<StepEvent> FiveStepEvents();

// Where an image's first FxdParams block after the Map starts; fails the
// running test and gives 0 when it holds none.
size_t FxdParamsAt(const uint8_t* image, uint32_t length);
// Makes an image's checksum (over the bytes before "Cksum") right again
// after a test changed its bytes.
void RightChecksum(uint8_t* image, uint32_t length);

// Sets the pulse-width count of an image's FxdParams to one no reader
// takes, checksum right: an image refused for its contents alone.
void SpoilPulseWidthCount(uint8_t* image, uint32_t length);

// A fresh folder under the system's temp folder, removed with its contents
// when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes bytes to path()/name and returns the full path.
  std::string Write(const std::string& name, const Bytes& bytes) const;

private:
  std::string path_;
};

// Writes bytes to path (created or truncated); fails the running test when
// it cannot.
void WriteBytes(const std::string& path, const Bytes& bytes);

// A repeatable scatter for test traces: a linear congruential sequence from
// seed, each value a whole number in -half .. half.
class ScatterSequence {
public:
  explicit ScatterSequence(uint32_t seed) : state_(seed) {}
  int Next(int half) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(2 * half + 1)) - half;
  }

private:
  uint32_t state_;
};

}  // namespace sorfix
