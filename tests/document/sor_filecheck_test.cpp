#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/sor_checksum.h"
#include "support/sor_builder.h"

using sorfix::Builder;
using sorfix::Bytes;

namespace {

enum class Sum { kBeforeName, kBeforeValue, kWrong };

// A well-formed .sor image (Map, one padding block, Cksum) of exactly n bytes.
Bytes SorOfSize(size_t n, Sum sum = Sum::kBeforeName) {
  const size_t base = Builder().Raw("Pad", {}).Build().size();
  Builder b;
  b.Raw("Pad", Bytes(n - base, 0x5A));
  if (sum == Sum::kWrong) b.WrongChecksum();
  if (sum == Sum::kBeforeValue) b.ChecksumOverAll();
  Bytes out = b.Build();
  EXPECT_EQ(out.size(), n);
  return out;
}

Bytes TrcOfSize(size_t n, const char* start = "SP") {
  Bytes out(n, 0x11);
  std::memcpy(out.data(), start, 2);
  return out;
}

}  // namespace

TEST(SorFileImage, TypicalBuilderImageLooksLikeTheWritersOutput) {
  Bytes b = Builder::Typical().Build();
  ASSERT_GE(b.size(), 300u);
  EXPECT_EQ(std::memcmp(b.data(), "Map\0", 4), 0);
  EXPECT_EQ(b[6] | b[7] << 8, 133);  // map size of the eight entries
  EXPECT_EQ(b[10] | b[11] << 8, 8);  // block count
  const uint8_t* tail = b.data() + b.size() - 8;
  EXPECT_EQ(std::memcmp(tail, "Cksum\0", 6), 0);
  uint16_t crc = SorCrc16(b.data(), static_cast<uint32_t>(b.size() - 8));
  EXPECT_EQ(tail[6], crc & 0xFF);
  EXPECT_EQ(tail[7], crc >> 8);
  EXPECT_TRUE(SorChecksumOk(b.data(), static_cast<uint32_t>(b.size())));
}

TEST(SorFileImage, MapBlockTestNeeds300BytesAndLooksAtThreeOnly) {
  Bytes b(300, 0);
  std::memcpy(b.data(), "Map", 3);
  for (uint8_t fourth : {0x00, 0x20, 0xFF}) {
    b[3] = fourth;
    EXPECT_TRUE(SorHasMapBlock(b.data(), 300)) << int(fourth);
  }
  EXPECT_FALSE(SorHasMapBlock(b.data(), 299));
  b[2] = 'q';
  EXPECT_FALSE(SorHasMapBlock(b.data(), 300));
}

// Writers differ in what the checksum covers: the bytes before the "Cksum"
// name (as this program writes it) or every byte before the value itself.
// Either is right; a value right by neither is wrong.
TEST(SorFileImage, ChecksumNeeds300BytesAndAValueRightByEitherRange) {
  EXPECT_TRUE(SorChecksumOk(SorOfSize(300).data(), 300));
  EXPECT_TRUE(SorChecksumOk(SorOfSize(300, Sum::kBeforeValue).data(), 300));
  EXPECT_TRUE(SorChecksumOk(SorOfSize(4000, Sum::kBeforeValue).data(), 4000));
  EXPECT_FALSE(SorChecksumOk(SorOfSize(300, Sum::kWrong).data(), 300));
  EXPECT_FALSE(SorChecksumOk(SorOfSize(4000, Sum::kWrong).data(), 4000));
  // Right checksum, too short to be judged.
  EXPECT_FALSE(SorChecksumOk(SorOfSize(299).data(), 299));
  EXPECT_FALSE(SorChecksumOk(SorOfSize(299, Sum::kBeforeValue).data(), 299));
}

TEST(IsValidTraceFile, SizeExtensionAndContentTable) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool expect;
  };
  const std::vector<Case> cases = {
      {"t199.trc", TrcOfSize(199), false},
      {"t200.trc", TrcOfSize(200), true},
      {"t250.trc", TrcOfSize(250), true},
      {"t250ps.trc", TrcOfSize(250, "PS"), false},
      {"t294912.trc", TrcOfSize(294912), true},
      {"t294913.trc", TrcOfSize(294913), false},
      {"s250.sor", SorOfSize(250), false},
      {"s299.sor", SorOfSize(299), false},
      {"s300.sor", SorOfSize(300), true},
      {"s294912.sor", SorOfSize(294912), true},
      {"s294913.sor", SorOfSize(294913), false},
      {"CAPS.SOR", SorOfSize(300), true},
      {"mixed.Trc", TrcOfSize(250), true},
      {"badsum.sor", SorOfSize(300, Sum::kWrong), false},
      {"allsum.sor", SorOfSize(300, Sum::kBeforeValue), true},
      {"sp.sor", TrcOfSize(400), false},
      {"valid.txt", SorOfSize(300), false},
      {"valid.sorx", SorOfSize(300), false},
  };
  sorfix::TempDir dir;
  for (const auto& c : cases) {
    std::string path = dir.Write(c.name, c.bytes);
    EXPECT_EQ(IsValidTraceFile(path), c.expect) << c.name;
  }
  EXPECT_FALSE(IsValidTraceFile(dir.path() + "/missing.sor"));
}

TEST(IsValidTraceFile, NoMapMeansNotATrace) {
  // Right checksum and size, but the image does not start with "Map".
  Bytes b = Builder().MapId("Mqp").Raw("Pad", Bytes(300, 1)).Build();
  sorfix::TempDir dir;
  EXPECT_TRUE(SorChecksumOk(b.data(), static_cast<uint32_t>(b.size())));
  EXPECT_FALSE(IsValidTraceFile(dir.Write("nomap.sor", b)));
}
