/*
 * Builds a synthetic OTDR trace from a TraceRecipe. Generate validates the recipe, turns its
 * events into sorted TrueEvents, computes noise-free levels in linear power, fills the header and
 * key-event blocks of a fresh SorRecord, then adds seeded Gaussian noise sample by sample. The
 * noisy samples go both into the record's single DataPts group and into the engine's points.
 * KmPerSample is the one distance scale shared by validation, event placement, levels and x
 * coordinates. StoreBehindLaunchFibre reworks a record that Generate has already filled, and
 * WriteSor passes a record to the production writer.
 */
#include "support/trace_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

#include "document/sor_writer.h"

namespace tracegen {

namespace {

// Distances from propagation times (group index x 100000) and from the
// data spacing, the same constants the document converts with.
constexpr double kLightTime = 2.99792458;
// With the default group index 146800 and data spacing 979333, KmPerSample gives 0.299792458 /
// 146800 x 979333 / 1000 ≈ 0.002 km, i.e. 2 m per sample.
constexpr double kLightSpacing = 0.299792458;
constexpr double kPi = 3.14159265358979323846;

// Fixed so that two runs write identical files.
constexpr uint32_t kStamp = 1700000000;

// Power of a level: OTDR levels are 5 log10 of the detected power.
double Power(double levelDb) { return std::pow(10.0, -levelDb / 5.0); }
// Inverse of Power: Power(10) = 0.01 and Level(0.01) = 10, so a larger level means less power.
double Level(double power) { return -5.0 * std::log10(power); }

// Gaussian deviates from mt19937 through Box-Muller: the standard
// distributions differ between library implementations.
class Gaussian {
public:
  // Each pair of raw draws yields two deviates; the sine one is cached and returned on the next
  // call, so the sequence depends only on the seed and the call count.
  explicit Gaussian(uint32_t seed) : rng_(seed) {}
  double Next() {
    if (hasSpare_) {
      hasSpare_ = false;
      return spare_;
    }
    // Adding 1 keeps u1 above 0, so log(u1) stays finite and r is real.
    const double u1 = (static_cast<double>(rng_()) + 1.0) / 4294967296.0;  // (0, 1]
    const double u2 = static_cast<double>(rng_()) / 4294967296.0;          // [0, 1)
    const double r = std::sqrt(-2.0 * std::log(u1));
    spare_ = r * std::sin(2.0 * kPi * u2);
    hasSpare_ = true;
    return r * std::cos(2.0 * kPi * u2);
  }

private:
  std::mt19937 rng_;
  double spare_ = 0.0;
  bool hasSpare_ = false;
};

template <size_t N>
void CopyText(char (&dst)[N], const char* src) {
  // Truncates to N - 1 characters and terminates; bytes past the terminator are left untouched.
  const size_t len = std::min(std::strlen(src), N - 1);
  std::memcpy(dst, src, len);
  dst[len] = '\0';
}

int32_t RoundI32(double v) { return static_cast<int32_t>(std::lround(v)); }
// Clamps to the int16 range rather than letting the cast wrap.
int16_t RoundI16(double v) {
  return static_cast<int16_t>(std::clamp<long>(std::lround(v), std::numeric_limits<int16_t>::min(),
                                               std::numeric_limits<int16_t>::max()));
}
uint16_t RoundU16(double v) { return static_cast<uint16_t>(std::clamp<long>(std::lround(v), 0, 65535)); }
uint32_t RoundU32(double v) {
  return static_cast<uint32_t>(std::clamp<long long>(std::llround(v), 0, std::numeric_limits<uint32_t>::max()));
}

// A ghost has an echo but neither a step nor an end; a break ends the fibre with no echo.
bool HasEcho(EventKind k) { return k == EventKind::Reflective || k == EventKind::Ghost || k == EventKind::FiberEnd; }
bool IsEnd(EventKind k) { return k == EventKind::FiberEnd || k == EventKind::Break; }
bool HasStep(EventKind k) {
  return k == EventKind::Reflective || k == EventKind::NonReflective || k == EventKind::Gain;
}

// Samples covered by the echo of one pulse: c x pulse / (2 x index).
int EchoSamples(const TraceRecipe& cfg) {
  // The echo's length in km is 0.299792458 x pulseNs x 50 / groupIndex; at 100 ns and 146800 that
  // is about 0.0102 km, or 5 samples of 2 m; at 1000 ns it is 51 samples. The result is clamped to
  // 1 .. points.
  const double km = kLightSpacing * cfg.pulseNs * 50.0 / cfg.groupIndex;
  return static_cast<int>(std::clamp<long>(std::lround(km / KmPerSample(cfg)), 1, cfg.points));
}

void Validate(const TraceRecipe& cfg) {
  if (cfg.points < 1 || cfg.points > kSorMaxPoints) throw std::invalid_argument("tracegen: points out of range");
  if (cfg.groupIndex <= 0) throw std::invalid_argument("tracegen: group index must be positive");
  if (cfg.dataSpacing == 0) throw std::invalid_argument("tracegen: data spacing must be positive");
  if (cfg.pulseNs < 1 || cfg.pulseNs > 65535) throw std::invalid_argument("tracegen: pulse width out of range");
  if (cfg.events.size() > static_cast<size_t>(kSorMaxKeyEvents - 1))
    throw std::invalid_argument("tracegen: too many events");
  // Used only in the error message.
  const double last = (cfg.points - 1) * KmPerSample(cfg);
  for (const Event& e : cfg.events) {
    // Rounds to a sample inside the trace (and is no NaN).
    const double at = e.locationKm / KmPerSample(cfg);
    // Requiring at < points - 0.5 keeps the later lround at or below points - 1; a NaN fails both
    // comparisons and is rejected.
    if (!(at >= 0.0 && at < cfg.points - 0.5))
      throw std::invalid_argument("tracegen: event off the trace (last sample at " + std::to_string(last) + " km)");
  }
}

std::vector<TrueEvent> TrueEvents(const TraceRecipe& cfg) {
  // A stable sort keeps recipe order for events at the same location.
  std::vector<Event> sorted = cfg.events;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Event& a, const Event& b) { return a.locationKm < b.locationKm; });
  const double perSample = KmPerSample(cfg);
  std::vector<TrueEvent> out;
  for (const Event& e : sorted) {
    TrueEvent t{};
    t.kind = e.kind;
    t.sample = static_cast<int>(std::lround(e.locationKm / perSample));
    t.locationKm = t.sample * perSample;
    // Ghosts carry no loss, and a gain's loss is forced negative whatever sign the recipe gave it.
    t.lossDb = e.kind == EventKind::Ghost ? 0.0 : e.kind == EventKind::Gain ? -std::fabs(e.lossDb) : e.lossDb;
    t.reflectanceDb = HasEcho(e.kind) ? e.reflectanceDb : 0.0;
    out.push_back(t);
  }
  return out;
}

// Levels before noise, in dB.
std::vector<double> CleanLevels(const TraceRecipe& cfg, const std::vector<TrueEvent>& events) {
  const int n = cfg.points;
  const double perSample = KmPerSample(cfg);
  const int width = EchoSamples(cfg);

  // An echo stands on the line as it runs in front of its event: the loss
  // step, or the end of the fibre's backscatter, shows where the echo ends.
  // That is also how the engine measures reflectance, against the level
  // before the event.
  std::vector<double> stepAt(static_cast<size_t>(n) + 1, 0.0);
  // With no end event the backscatter runs to the last sample.
  int end = n;
  for (const TrueEvent& e : events) {
    // For an echoing event the step starts after the echo, so the echo rides on the pre-event
    // line. from may equal n, which is why stepAt has n + 1 slots; that slot is never summed.
    const int from = std::min(n, e.sample + (HasEcho(e.kind) ? width : 0));
    if (HasStep(e.kind)) stepAt[from] += e.lossDb;
    // The earliest end wins when there are several.
    if (IsEnd(e.kind)) end = std::min(end, from);
  }
  std::vector<double> line(static_cast<size_t>(n));
  double steps = 0.0;
  for (int i = 0; i < n; ++i) {
    steps += stepAt[i];
    line[i] = cfg.launchLevelDb + cfg.attenuationDbKm * i * perSample + steps;
  }

  const double floor = Power(cfg.noiseFloorDb);
  std::vector<double> power(static_cast<size_t>(n));
  // The floor's power is added everywhere, so no level can exceed noiseFloorDb, and past the end
  // only the floor remains.
  for (int i = 0; i < n; ++i) power[i] = (i < end ? Power(line[i]) : 0.0) + floor;
  for (const TrueEvent& e : events) {
    if (!HasEcho(e.kind)) continue;
    const double gain = std::pow(10.0, EchoHeightDb(cfg, e.reflectanceDb) / 5.0) - 1.0;
    // line is not cut at the end, so a ghost behind the fibre end is scaled from the level the
    // fibre would have had there. Multiplying by 10^(H/5) lowers the level by exactly H dB.
    for (int i = e.sample; i < std::min(n, e.sample + width); ++i) power[i] += Power(line[i]) * gain;
  }

  std::vector<double> level(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) level[i] = Level(power[i]);
  return level;
}

uint16_t ToSample(double levelDb) {
  const double v = levelDb * 1000.0;
  // Negative levels and NaN become 0; levels at or above 65.535 dB clip to 65535. The value is
  // truncated, not rounded.
  if (!(v > 0.0)) return 0;
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(v);
}

// Time in 100 ps units: 1 km at index 1.468 gives 1 x 146800 / 2.99792458 ≈ 48966.
uint32_t ToTime(double km, const TraceRecipe& cfg) { return RoundU32(km * cfg.groupIndex / kLightTime); }

// DS / 10000 is taken in floating point here.
uint32_t SampleToTime(int sample, const TraceRecipe& cfg) { return RoundU32(sample * (cfg.dataSpacing / 10000.0)); }

void FillHeaderBlocks(SorRecord& rec, const TraceRecipe& cfg) {
  SorGenParams& g = rec.gen;
  CopyText(g.blockName, kBlockGenParams);
  CopyText(g.languageCode, "EN");
  CopyText(g.CableID, "TRACEGEN");
  CopyText(g.FiberID, "F001");
  // Wavelengths below 1305 nm (850 and 1300) get fibre type 651, all others 652.
  g.fiberType = cfg.wavelengthNm < 1305.0 ? 651 : 652;  // multimode at 850 and 1300 nm
  g.nominalWavelength = RoundU16(cfg.wavelengthNm);
  CopyText(g.origLocation, "Origin");
  CopyText(g.termLocation, "Far end");
  CopyText(g.cableCode, "SYN");
  CopyText(g.currentDataFlag, "BC");
  CopyText(g.operatorName, "tracegen");
  CopyText(g.comment, "synthetic trace");

  SorSupParams& s = rec.sup;
  CopyText(s.blockName, kBlockSupParams);
  const char* texts[kSupParamsTexts] = {"Lumavane", "TRACEGEN", "0001", "GEN", "0001", "1.0", "synthetic"};
  for (int i = 0; i < kSupParamsTexts; ++i) CopyText(s.text[i], texts[i]);

  const double rangeKm = (cfg.points - 1) * KmPerSample(cfg);
  SorFxdParams& f = rec.fxd;
  CopyText(f.blockName, kBlockFxdParams);
  f.dateTime = kStamp;
  // "mt": the acquisition range distance is km x 10000, as the program's own
  // files carry it (Save writes "mt" for km).
  CopyText(f.distanceUnit, "mt");
  f.actualWavelength = RoundU16(cfg.wavelengthNm * 10.0);
  f.pulseWidthCount = 1;
  f.pulseWidth[0] = static_cast<uint16_t>(cfg.pulseNs);
  f.dataSpacing[0] = cfg.dataSpacing;
  f.pointsPerPulse[0] = static_cast<uint32_t>(cfg.points);
  f.groupIndex = cfg.groupIndex;
  f.backscatter = RoundU16(10.0 * (30.0 + std::fabs(cfg.backscatterDb)));  // backscatter mode 0
  f.numAverages = 1000;
  f.averagingTime = 300;
  // The range is the span from the first to the last sample, in time and in km x 10000.
  f.acquisitionRange = ToTime(rangeKm, cfg);
  f.acquisitionRangeDistance = RoundU32(rangeKm * 10000.0);
  f.noiseFloorLevel = RoundU16(cfg.noiseFloorDb * 1000.0);
  f.noiseFloorScale = 1000;
  f.lossThreshold = RoundU16(cfg.lossThresholdDb * 1000.0);
  f.reflThreshold = RoundU16(std::fabs(cfg.reflThresholdDb) * 1000.0);
  f.endThreshold = RoundU16(cfg.endThresholdDb * 1000.0);
  CopyText(f.traceType, "ST");
}

void FillKeyEvents(SorRecord& rec, const TraceRecipe& cfg, const std::vector<TrueEvent>& events) {
  // The launch comes first at time 0 unless an event sits there already.
  struct Entry {
    const TrueEvent* truth;  // null for the launch
    int sample;
    double cumLoss;
  };
  std::vector<Entry> list;
  // A launch entry is added only if no event rounds to sample 0; the sample link, which has its
  // own event at 0 km, gets none.
  if (events.empty() || events.front().sample != 0) list.push_back({nullptr, 0, 0.0});
  double steps = 0.0;
  for (const TrueEvent& e : events) {
    // The cumulative loss of an event counts attenuation up to it and the steps of the events
    // before it, not its own.
    list.push_back({&e, e.sample, cfg.attenuationDbKm * e.locationKm + steps});
    if (HasStep(e.kind)) steps += e.lossDb;
  }

  const int width = EchoSamples(cfg);
  const int count = static_cast<int>(list.size());
  SorKeyEvents& k = rec.key;
  CopyText(k.blockName, kBlockKeyEvents);
  // Validate limits events to 999, so with the launch the count stays within 1000.
  k.eventCount = static_cast<int16_t>(count);
  bool endSeen = false;
  for (int i = 0; i < count; ++i) {
    const TrueEvent* t = list[i].truth;
    KeyEvent& ev = k.events[i];
    ev.eventNumber = static_cast<uint16_t>(i + 1);
    CopyText(ev.lossTechnique, "LS");
    if (!t) {
      CopyText(ev.eventCode, "0F9999");
      continue;
    }
    ev.propagationTime = ToTime(t->locationKm, cfg);
    ev.attenuation = RoundI16(cfg.attenuationDbKm * 1000.0);
    ev.eventLoss = RoundI16(t->lossDb * 1000.0);
    ev.reflectance = RoundI32(t->reflectanceDb * 1000.0);
    const bool echo = HasEcho(t->kind);
    // The first character marks an echo (1 or 0); the second marks an end (E) or another event
    // (F).
    CopyText(ev.eventCode, IsEnd(t->kind) ? (echo ? "1E9999" : "0E9999") : echo ? "1F9999" : "0F9999");
    if (t->kind == EventKind::Ghost) CopyText(ev.comment, "ghost");

    // Fit start, event start, event end, fit end, middle of the echo.
    const int last = cfg.points - 1;
    // For an echo the event ends on its last echo sample, clamped to the trace; otherwise it ends
    // where it starts.
    const int stop = echo ? std::min(last, t->sample + width - 1) : t->sample;
    // The fit starts at the previous entry's start sample, not at its end.
    const int prevStop = i == 0 ? 0 : list[i - 1].sample;
    const int nextStart = i + 1 < count ? list[i + 1].sample : last;
    const int marks[5] = {prevStop, t->sample, stop, nextStart, (t->sample + stop) / 2};
    for (int m = 0; m < 5; ++m) ev.markerLocations[m] = static_cast<int32_t>(SampleToTime(marks[m], cfg));

    // Only the first end event sets the end-to-end loss and markers.
    if (IsEnd(t->kind) && !endSeen) {
      endSeen = true;
      k.endToEndLoss = RoundI32(list[i].cumLoss * 1000.0);
      k.endToEndMarkers[1] = static_cast<int32_t>(ev.propagationTime);
      k.returnLossMarkers[1] = static_cast<int32_t>(ev.propagationTime);
    }
  }

  SorUserName& u = rec.user;
  u.UserVer = 203;
  u.magic = kUserNameMagic;
  u.markerA = cfg.points / 5;
  u.markerB = 2 * (cfg.points / 5);
  // Capped at one less than the slot count.
  u.cumLossCount = std::min(count, kSorCumLossSlots - 1);
  u.firstEventLevel = RoundI32(cfg.launchLevelDb * 1000.0);
  for (int i = 0; i < u.cumLossCount; ++i) u.cumLoss[i] = RoundI32(list[i].cumLoss * 1000.0);
}

}  // namespace

double KmPerSample(const TraceRecipe& cfg) {
  // A non-positive index yields 0 rather than a division by zero or a negative scale.
  if (cfg.groupIndex <= 0) return 0.0;
  return kLightSpacing / cfg.groupIndex * cfg.dataSpacing / 1000.0;
}

double EchoHeightDb(const TraceRecipe& cfg, double reflectanceDb) {
  // With backscatter -52.1 and 100 ns, B = 30 + 52.1 - 20 = 62.1; R = -45 gives 5 log10(1 +
  // 10^1.71) ≈ 8.6 dB.
  const double b = 30.0 - cfg.backscatterDb - 10.0 * std::log10(static_cast<double>(cfg.pulseNs));
  return 5.0 * std::log10(1.0 + std::pow(10.0, (reflectanceDb + b) / 10.0));
}

GeneratedTrace Generate(const TraceRecipe& cfg) {
  Validate(cfg);
  GeneratedTrace out;
  out.events = TrueEvents(cfg);
  const std::vector<double> clean = CleanLevels(cfg, out.events);

  const int n = cfg.points;
  out.record = std::make_unique<SorRecord>();
  SorRecord& rec = *out.record;
  FillHeaderBlocks(rec, cfg);
  FillKeyEvents(rec, cfg, out.events);

  CopyText(rec.data.blockName, kBlockDataPts);
  rec.data.pointCount = n;
  rec.data.scaleFactorCount = 1;
  ScaleGroup& group = rec.data.groups[0];
  group.pointCount = n;
  group.scaleFactor = 1000;
  CopyText(rec.cksum.blockName, kBlockCksum);

  // One deviate per sample whatever the sigma, so that the noise of a
  // sample depends on the seed and its index only.
  Gaussian noise(cfg.seed);
  const double perSample = KmPerSample(cfg);
  out.points.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double z = noise.Next();
    // The clean level never lies beyond the floor: the floor's power is in it.
    const double sigma = cfg.noiseSigmaDb * std::pow(10.0, (clean[i] - cfg.noiseFloorDb) / 5.0);
    group.samples[i] = ToSample(clean[i] + sigma * z);
    out.points[i].x = static_cast<float>(i * perSample);
    // y is taken from the stored sample, so the engine sees the same quantised values the file
    // holds.
    out.points[i].y = static_cast<float>(-group.samples[i] / 1000.0);
  }
  return out;
}

int32_t StoreBehindLaunchFibre(SorRecord& rec, int32_t acquisitionOffset) {
  SorKeyEvents& k = rec.key;
  const int count = k.eventCount;
  // At least three entries are needed: the front-panel start, the launch fibre's far end and one
  // event beyond.
  if (count < 3) throw std::invalid_argument("a launch fibre needs a start, its far end and an event beyond");
  // Time 0 at the launch fibre's end: its sample is (user offset -
  // acquisition offset) / (DS / 10000).
  const auto launchEnd = static_cast<int32_t>(k.events[1].propagationTime);
  const int32_t userOffset = launchEnd + acquisitionOffset;
  // The front panel's time, counted from the new zero point.
  const int32_t shift = -launchEnd;
  for (int i = 1; i < count; ++i) {
    // Each event moves down one slot and is renumbered from 1, which drops events[0].
    KeyEvent ev = k.events[i];
    ev.eventNumber = static_cast<uint16_t>(i);
    ev.propagationTime = static_cast<uint32_t>(static_cast<int32_t>(ev.propagationTime) + shift);
    // An event's fit starts behind the echo of the one before, as
    // instruments place it.
    if (i > 1) ev.markerLocations[0] = k.events[i - 1].markerLocations[2];
    for (int32_t& m : ev.markerLocations) m += shift;
    k.events[i - 1] = ev;
  }
  // The last slot is now a duplicate and is cleared.
  k.events[count - 1] = KeyEvent{};
  k.eventCount = static_cast<int16_t>(count - 1);
  // The end-to-end markers start at the first sample, as instruments store them.
  k.endToEndMarkers[0] = shift;
  k.endToEndMarkers[1] += shift;
  k.returnLossMarkers[0] = shift;
  k.returnLossMarkers[1] += shift;
  rec.gen.userOffset = userOffset;
  // The time is converted to km x 10000 through the record's own group index, the same unit as the
  // acquisition range distance.
  rec.gen.userOffsetDistance = RoundI32(userOffset * kLightTime / rec.fxd.groupIndex * 10000.0);
  rec.fxd.acquisitionOffset = acquisitionOffset;
  rec.fxd.acquisitionOffsetDistance = RoundI32(acquisitionOffset * kLightTime / rec.fxd.groupIndex * 10000.0);
  // Resets the program's own block to a default-constructed one.
  rec.user = SorUserName{};
  return userOffset;
}

bool WriteSor(const GeneratedTrace& trace, const std::string& path) {
  if (!trace.record) return false;
  // A buffer of kSorFileBufSize bytes is allocated on each call and freed on return.
  auto buf = std::make_unique<uint8_t[]>(kSorFileBufSize);
  return WriteSorFile(*trace.record, path, buf.get());
}

}  // namespace tracegen
