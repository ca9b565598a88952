// Bounded input: whatever bytes a file holds, the checks and the reader stay
// inside the image and inside the record. Every image is copied into a heap
// block of exactly its length so that the address sanitizer reports any read
// past its end.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/otdr_doc.h"
#include "document/sor_checksum.h"
#include "document/sor_reader.h"
#include "document/sor_writer.h"
#include "platform/msgbox.h"
#include "support/sor_builder.h"

using sorfix::Builder;
using sorfix::Bytes;

namespace {

// A field whose value decides how far the reader goes.
struct CountField {
  size_t offset;
  int width;  // 2 or 4
};

struct Seed {
  Bytes image;
  std::vector<CountField> counts;
};

Seed MakeSeed(Builder b) {
  std::vector<sorfix::Placement> places;
  Seed s;
  s.image = b.Build(&places);
  s.counts = {{6, 4}, {10, 2}};  // map size, block count
  size_t at = 12;
  for (const auto& p : places) {
    at += p.name.size() + 1;
    s.counts.push_back({at, 2});      // entry revision
    s.counts.push_back({at + 2, 4});  // entry size
    at += 6;
    const size_t body = p.offset + p.name.size() + 1;
    if (p.name == "FxdParams") s.counts.push_back({body + 16, 2});
    if (p.name == "KeyEvents") s.counts.push_back({body, 2});
    if (p.name == "DataPts") {
      s.counts.push_back({body, 4});       // point count
      s.counts.push_back({body + 4, 2});   // group count
      s.counts.push_back({body + 6, 4});   // points of the first group
    }
    if (p.name == "UserName") {
      s.counts.push_back({body, 4});      // version
      s.counts.push_back({body + 4, 4});  // magic
    }
  }
  return s;
}

std::vector<Seed> Seeds() {
  sorfix::FxdParams fxd;
  fxd.pulseWidths = {10, 100};
  fxd.dataSpacing = {1000, 2000};
  fxd.pointsPerPulse = {100, 200};
  sorfix::DataPts data = sorfix::Ramp(300);
  sorfix::DataGroup second;
  second.samples = {5, 6, 7, 8};
  data.groups.push_back(second);
  std::vector<Seed> seeds;
  seeds.push_back(MakeSeed(Builder()
                               .Gen()
                               .Sup()
                               .Fxd(fxd)
                               .Data(data)
                               .Key(sorfix::MakeEvents(5))
                               .Lnk()
                               .Raw("AGEvent", Bytes(12, 0xA5))
                               .User()));
  seeds.push_back(MakeSeed(Builder()
                               .Gen()
                               .Fxd()
                               .Key(sorfix::MakeEvents(2))
                               .Raw("YokogawaSpecial", Bytes(16, 0x00))
                               .Data(sorfix::Ramp(40))
                               .User()
                               .Size(149)
                               .MapCount(7)));
  seeds.push_back(MakeSeed(sorfix::InstrumentLayout()));
  // Its rewrite would not read back: Save asks about it first.
  seeds.push_back(MakeSeed(sorfix::FxdListedTwice()));
  return seeds;
}

// Every count of the record stays within its capacity and every text stays
// terminated inside its array, whatever happened to the read.
template <size_t N>
bool Terminated(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

void ExpectRecordBounded(const SorRecord& r) {
  ASSERT_LT(r.map.blockCount, kSorMaxMapEntries);
  ASSERT_TRUE(Terminated(r.map.id));
  for (const auto& e : r.map.entries) ASSERT_TRUE(Terminated(e.name));
  ASSERT_TRUE(Terminated(r.gen.CableID) && Terminated(r.gen.comment) && Terminated(r.gen.languageCode));
  for (const auto& t : r.sup.text) ASSERT_TRUE(Terminated(t));
  ASSERT_GE(r.fxd.pulseWidthCount, 0);
  ASSERT_LE(r.fxd.pulseWidthCount, kSorMaxPulseWidths);
  ASSERT_GE(r.key.eventCount, 0);
  ASSERT_LE(r.key.eventCount, kSorMaxKeyEvents);
  ASSERT_LE(r.data.pointCount, kSorMaxPoints);
  ASSERT_GE(r.data.scaleFactorCount, 0);
  ASSERT_LE(r.data.scaleFactorCount, kSorMaxScaleGroups);
  for (const auto& g : r.data.groups) {
    ASSERT_GE(g.pointCount, 0);
    ASSERT_LE(g.pointCount, kSorGroupSamples);
  }
  ASSERT_TRUE(Terminated(r.cksum.blockName));
}

class BoundedInput : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = plat::SetMessageBoxHandler([this](const plat::MessageBoxRequest&) {
      ++boxes_;
      return static_cast<int>(plat::IDOK);
    });
  }
  void TearDown() override { plat::SetMessageBoxHandler(std::move(previous_)); }

  // Runs the three entry points over an exact-size copy; true when the
  // reader accepted the image. Quiet, the reader shows no box.
  bool Run(const Bytes& image, bool quiet = false) {
    const auto n = static_cast<uint32_t>(image.size());
    std::unique_ptr<uint8_t[]> exact(new uint8_t[n]);
    if (n) std::memcpy(exact.get(), image.data(), n);
    SorChecksumOk(exact.get(), n);
    SorHasMapBlock(exact.get(), n);
    SorReadFlags flags;
    flags.quiet = quiet;
    return ReadSorImage(exact.get(), n, *rec_, flags);
  }

  std::unique_ptr<SorRecord> rec_ = std::make_unique<SorRecord>();
  std::unique_ptr<SorRecord> again_ = std::make_unique<SorRecord>();
  std::vector<uint8_t> out_ = std::vector<uint8_t>(kSorFileBufSize);
  long boxes_ = 0;

private:
  plat::MessageBoxHandler previous_;
};

void PutLE(Bytes& b, size_t at, int width, uint32_t v) {
  for (int i = 0; i < width && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Mutate(Bytes& b, const Seed& seed, std::mt19937& rng) {
  static const uint32_t kExtremes[] = {0,     1,     2,     5,     6,     19,         20,         21,
                                       149,   957,   1000,  1001,  64000, 64001,      64002,      0x7FFF,
                                       0x8000, 0xFFFF, 0x10000, 294912, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  switch (rng() % 6) {
    case 0:  // bit flips
      for (int i = 0, k = 1 + static_cast<int>(rng() % 4); i < k && !b.empty(); ++i)
        b[pick(b.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));
      break;
    case 1:  // random bytes
      for (int i = 0, k = 1 + static_cast<int>(rng() % 8); i < k && !b.empty(); ++i)
        b[pick(b.size())] = static_cast<uint8_t>(rng());
      break;
    case 2: {  // a count or size at an extreme
      const CountField& f = seed.counts[pick(seed.counts.size())];
      PutLE(b, f.offset, f.width, kExtremes[pick(std::size(kExtremes))]);
      break;
    }
    case 3:  // cut short
      b.resize(pick(b.size() + 1));
      break;
    case 4: {  // bytes inserted: texts and blocks shift
      size_t at = pick(b.size() + 1);
      Bytes more(1 + pick(64));
      for (auto& x : more) x = rng() % 3 ? 0 : static_cast<uint8_t>(rng());
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
      break;
    }
    default: {  // bytes removed
      if (b.empty()) break;
      size_t at = pick(b.size());
      size_t n = 1 + pick(std::min<size_t>(64, b.size() - at));
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
      break;
    }
  }
}

// The blocks a record carries byte for byte, in Map order.
std::vector<std::pair<std::string, Bytes>> KeptBlocks(const SorRecord& r) {
  std::vector<std::pair<std::string, Bytes>> out;
  for (int i = 0; i < kSorMaxMapEntries; ++i) {
    if (!SorEntryKept(r.kept.fate[i])) continue;
    const uint8_t* at = r.kept.bytes + r.kept.offset[i];
    out.emplace_back(r.map.entries[i].name, Bytes(at, at + r.kept.length[i]));
  }
  return out;
}

// Makes the stored checksum right again, so that images also get past the
// checksum test as a real opener would see them.
void FixChecksum(Bytes& b) {
  if (b.size() < 8) return;
  uint16_t crc = SorCrc16(b.data(), static_cast<uint32_t>(b.size() - 8));
  b[b.size() - 2] = static_cast<uint8_t>(crc);
  b[b.size() - 1] = static_cast<uint8_t>(crc >> 8);
}

}  // namespace

TEST_F(BoundedInput, SeedsAreReadCleanly) {
  for (const auto& s : Seeds()) {
    EXPECT_TRUE(SorChecksumOk(s.image.data(), static_cast<uint32_t>(s.image.size())));
    EXPECT_TRUE(Run(s.image));
  }
  EXPECT_EQ(boxes_, 0);
}

TEST_F(BoundedInput, EveryTruncation) {
  for (const auto& s : Seeds()) {
    for (size_t n = 0; n < s.image.size(); ++n) {
      Bytes cut(s.image.begin(), s.image.begin() + static_cast<std::ptrdiff_t>(n));
      long before = boxes_;
      bool ok = Run(cut);
      ExpectRecordBounded(*rec_);
      // The checksum's value is the last thing read, so every cut image is
      // refused, and a refusal always tells the user, once; a writer's
      // quiet reading back is refused without a box.
      ASSERT_FALSE(ok) << n;
      ASSERT_EQ(boxes_, before + 1) << n;
      ASSERT_FALSE(Run(cut, true)) << n;
      ASSERT_EQ(boxes_, before + 1) << n;
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(BoundedInput, SeededRandomMutations) {
  const std::vector<Seed> seeds = Seeds();
  std::mt19937 rng(20240611);
  int accepted = 0;
  int roundTrips = 0;
  int refused = 0;
  constexpr int kRuns = 120000;
  for (int i = 0; i < kRuns; ++i) {
    const Seed& seed = seeds[rng() % seeds.size()];
    Bytes b = seed.image;
    for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k) Mutate(b, seed, rng);
    if (rng() % 2) FixChecksum(b);
    const bool ok = Run(b);
    accepted += ok;
    ExpectRecordBounded(*rec_);
    if (ok && accepted % 8 == 0) {
      // Written again and read back, the record carries the same blocks,
      // and a second rewrite gives the same file. The writer's own check
      // agrees, shows no box, and refuses only a file Save asks about
      // first.
      const uint32_t n = BuildSorImage(*rec_, out_.data());
      if (n > 0) {
        const Bytes first(out_.begin(), out_.begin() + n);
        const long shown = boxes_;
        const bool readsBack = SorImageReadsBack(*rec_, first.data(), n);
        ASSERT_EQ(boxes_, shown) << "run " << i;
        if (!readsBack) {
          ASSERT_TRUE(COtdrDoc::WouldLoseBlocks(*rec_)) << "run " << i;
          ++refused;
          continue;
        }
        std::memset(again_.get(), 0, sizeof(SorRecord));
        SorReadFlags flags;
        ASSERT_TRUE(ReadSorImage(first.data(), n, *again_, flags)) << "run " << i;
        ASSERT_EQ(KeptBlocks(*again_), KeptBlocks(*rec_)) << "run " << i;
        ASSERT_EQ(BuildSorImage(*again_, out_.data()), n) << "run " << i;
        ASSERT_TRUE(std::equal(first.begin(), first.end(), out_.begin())) << "run " << i;
        ++roundTrips;
      }
    }
    if (HasFatalFailure()) {
      ADD_FAILURE() << "run " << i;
      return;
    }
  }
  // The mutations must leave some images readable, or the test would only
  // exercise the first refusals.
  EXPECT_GT(accepted, kRuns / 20);
  EXPECT_LT(accepted, kRuns);
  EXPECT_GT(roundTrips, accepted / 10);
  EXPECT_GT(refused, 0);
}
