// Bounded-input test of the .trc reader: cut and mangled images must be
// refused or read without a read past the image, with exactly one message
// per refusal, and must never leave a count beyond the record's capacity.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include "document/sor_record.h"
#include "document/trc_format.h"
#include "platform/msgbox.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"
#include "support/trc_builder.h"

namespace {

class TrcFuzz : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    InitLanguageStrings();
    SelectLanguage(0);
  }
  void SetUp() override {
    previous_ = plat::SetMessageBoxHandler([this](const plat::MessageBoxRequest& req) {
      ++boxes;
      lastText = req.text;
      return static_cast<int>(plat::IDOK);
    });
  }
  void TearDown() override { plat::SetMessageBoxHandler(std::move(previous_)); }

  // The image goes in through a heap buffer of exactly its length.
  int Read(const uint8_t* bytes, size_t n) {
    auto buf = std::make_unique<uint8_t[]>(n);
    if (n) std::memcpy(buf.get(), bytes, n);
    boxes = 0;
    return ReadTrcImage(buf.get(), static_cast<uint32_t>(n), *rec);
  }

  // What a read must leave behind, whatever the input.
  void ExpectSoundRecord() const {
    ASSERT_GE(rec->eventCount, 0);
    ASSERT_LE(rec->eventCount, kTrcMaxEvents);
    ASSERT_GE(rec->pointCount, 0);
    ASSERT_LE(rec->pointCount, kTrcMaxPoints);
    for (auto text : kTrcFileTextOrder) ASSERT_NE(std::memchr(rec.get()->*text, 0, kTrcTextSize), nullptr);
  }

  static std::vector<TrcFileParts> Bases() {
    std::vector<TrcFileParts> out;
    out.push_back(SampleTrcParts(4, 8));
    TrcFileParts p = SampleTrcParts(3, 5);
    p.headerVersion = 0;
    p.paramVersion = 1;
    p.eventVersion = 1;
    out.push_back(p);
    p = SampleTrcParts(2, 0);
    p.paramVersion = 0;
    p.eventVersion = 2;
    p.dataVersion = 0;
    out.push_back(p);
    return out;
  }

  std::unique_ptr<TrcRecord> rec = std::make_unique<TrcRecord>();
  int boxes = 0;
  std::string lastText;

private:
  plat::MessageBoxHandler previous_;
};

}  // namespace

TEST_F(TrcFuzz, EveryTruncationIsRefusedAsAWrongFormat) {
  for (const TrcFileParts& parts : Bases()) {
    const std::vector<uint8_t> image = BuildTrcFile(parts);
    for (size_t n = 0; n < image.size(); ++n) {
      ASSERT_EQ(Read(image.data(), n), 0) << n;
      ASSERT_EQ(boxes, 1) << n;
      ASSERT_EQ(lastText, g_uiText[kTextTrcFormatWrong]) << n;
      ExpectSoundRecord();
    }
    ASSERT_EQ(Read(image.data(), image.size()), 1);
    ASSERT_EQ(boxes, 0);
  }
}

TEST_F(TrcFuzz, RandomMutationsAreReadOrRefusedSafely) {
  const std::vector<TrcFileParts> bases = Bases();
  std::vector<std::vector<uint8_t>> images;
  std::vector<std::vector<size_t>> words;  // offsets of the version and count words
  for (const TrcFileParts& p : bases) {
    images.push_back(BuildTrcFile(p));
    const TrcSectionOffsets o = TrcOffsets(p);
    words.push_back({o.header, o.params, o.events, o.events + 4, o.data, o.data + 4});
  }
  const int32_t interesting[] = {0, 1, 2, 3, 4, -1, 999, 1000, 1001, 36000, 64000, 64001, INT32_MIN, INT32_MAX};
  auto fileBuf = std::make_unique<uint8_t[]>(kSorFileBufSize);

  std::mt19937 rng(0x7C0FFEEu);
  auto below = [&rng](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  int read = 0;
  std::map<std::string, int> refusals;
  constexpr int kRounds = 120000;
  for (int round = 0; round < kRounds; ++round) {
    const size_t which = below(images.size());
    std::vector<uint8_t> m = images[which];
    const int edits = 1 + static_cast<int>(below(4));
    for (int e = 0; e < edits; ++e) {
      switch (below(5)) {
        case 0:  // a byte
          if (!m.empty()) m[below(m.size())] = static_cast<uint8_t>(rng());
          break;
        case 1: {  // a version or count word
          const size_t at = words[which][below(words[which].size())];
          const int32_t v = below(4) ? interesting[below(std::size(interesting))] : static_cast<int32_t>(rng());
          for (int k = 0; k < 4 && at + k < m.size(); ++k) m[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
          break;
        }
        case 2:  // cut
          m.resize(below(m.size() + 1));
          break;
        case 3: {  // bytes put in, shifting what follows
          const size_t at = below(m.size() + 1);
          m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), 1 + below(8), static_cast<uint8_t>(rng()));
          break;
        }
        default:  // bytes taken out
          if (!m.empty()) {
            const size_t at = below(m.size());
            const size_t n = std::min(m.size() - at, 1 + below(8));
            m.erase(m.begin() + static_cast<std::ptrdiff_t>(at), m.begin() + static_cast<std::ptrdiff_t>(at + n));
          }
      }
    }

    const int result = Read(m.data(), m.size());
    ASSERT_EQ(boxes, result == 1 ? 0 : 1) << "round " << round;
    ExpectSoundRecord();
    if (result == 0) ++refusals[lastText];
    if (result == 1) {
      ++read;
      // Whatever was read can be written, and what is written reads back.
      const uint32_t n = BuildTrcImage(*rec, 1.0, fileBuf.get());
      if (n != 0) {
        ASSERT_EQ(Read(fileBuf.get(), n), 1) << "round " << round;
      }
    }
  }
  // The mutations reach every outcome, not only the first check.
  EXPECT_GT(read, kRounds / 20);
  EXPECT_GT(refusals[g_uiText[kTextTrcFormatWrong]], kRounds / 20);
  EXPECT_GT(refusals[g_uiText[kTextTooManyEvents] + " 1000"], 100);
  EXPECT_GT(refusals[g_uiText[kTextTooManyPoints]], 100);
  EXPECT_EQ(refusals.size(), 3u);
}
