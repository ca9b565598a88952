/*
 * Tests reading and writing the TRC trace format through ReadTrcImage, BuildTrcImage and
 * WriteTrcFile, using images that the BuildTrcFile helper makes from TrcFileParts. An image starts
 * with the two bytes "SP", followed by header, parameter, event and data sections; each section is
 * led by a version word that decides which fields follow. The read tests check that fields land in
 * the right TrcRecord members and that sections below their version leave members unchanged. They
 * also check that refused counts or short images give exactly one message box and a return of 0.
 * The write tests check that a read image written back with its own range gives the same bytes,
 * that text forces parameter version 2, and that an image too large for the file buffer is refused
 * before anything is changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/sor_record.h"
#include "document/trc_format.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"
#include "support/scripted_boxes.h"
#include "support/trc_builder.h"

namespace {

// The refusal text is the language string with " 1000" appended. The check at the end of the
// reading tests shows that the result has two blanks before the limit.
std::string TooManyEventsText() { return g_uiText[kTextTooManyEvents] + " 1000"; }

class TrcTest : public ::testing::Test {
protected:
  // The strings are loaded once for the whole suite and language 0 is selected, so g_uiText holds
  // the texts that the message checks compare against.
  static void SetUpTestSuite() {
    InitLanguageStrings();
    SelectLanguage(0);
  }

  // The image is handed over in a heap buffer of exactly its length, so a
  // read past the end is a sanitizer report.
  int Read(const std::vector<uint8_t>& image) {
    auto buf = std::make_unique<uint8_t[]>(image.size());
    // The copy is skipped for an empty image, since memcpy from the data() of an empty vector is
    // not allowed; the reader then gets a length of 0.
    if (!image.empty()) std::memcpy(buf.get(), image.data(), image.size());
    // The reader fills the fixture's record in place, so members that the image does not carry
    // keep whatever the test put there.
    return ReadTrcImage(buf.get(), static_cast<uint32_t>(image.size()), *rec);
  }

  std::vector<uint8_t> Build(double acqRange) {
    // BuildTrcImage writes into the fixture's buffer of kSorFileBufSize bytes and returns the
    // length used, or 0 when it refuses. Only those bytes are returned.
    const uint32_t n = BuildTrcImage(*rec, acqRange, fileBuf.get());
    return std::vector<uint8_t>(fileBuf.get(), fileBuf.get() + n);
  }

  std::unique_ptr<TrcRecord> rec = std::make_unique<TrcRecord>();
  std::unique_ptr<uint8_t[]> fileBuf = std::make_unique<uint8_t[]>(kSorFileBufSize);
  ScriptedMessageBoxes boxes;  // a box nobody expects fails the test
};

using TrcRead = TrcTest;
using TrcWrite = TrcTest;

// Reads a little-endian 32-bit word at a byte offset; for example, the bytes 02 00 00 00 give 2.
uint32_t WordAt(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

// Takes the raw bytes of one text field, zeros included, so bytes after a terminator are compared
// too.
std::string TextAt(const std::vector<uint8_t>& b, size_t at, size_t n = kTrcTextFileBytes) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

// A field of 100 bytes as a file carries it.
std::string Field(std::string s) {
  // The resize pads with zero bytes, so "me" becomes 'm', 'e' and 98 zeros.
  s.resize(kTrcTextFileBytes, '\0');
  return s;
}

// Compares every byte of the event, so float fields match only with identical bits. A float ==
// would fail on NaN and would treat -0.0 and 0.0 as equal.
bool SameEvent(const TrcEvent& a, const TrcEvent& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// ---- reading --------------------------------------------------------------

TEST_F(TrcRead, FillsEveryFieldAndCopiesFloatBitsUnchanged) {
  // The sample has four events and six points. The changed values below are ones a float
  // conversion could alter, so matching bits show the fields are copied as raw words.
  TrcFileParts parts = SampleTrcParts(4, 6);
  parts.headerValues = {1, -2, 3, INT32_MIN, INT32_MAX, 0};
  parts.params.groupIndex = FloatFromBits(0x7FA00001);  // signalling NaN with a payload
  parts.params.backscatter = -0.0f;
  parts.params.endThreshold = FloatFromBits(0x00000001);  // smallest subnormal
  parts.params.averagingTime = -7;
  parts.events[2].value6 = FloatFromBits(0xFFC0DEAD);
  parts.points[5].value = FloatFromBits(0x7F800000);  // +inf

  ASSERT_EQ(Read(BuildTrcFile(parts)), 1);

  // The sample's section versions are 1, 2, 3 and 1, and at these versions every field checked
  // here is carried.
  EXPECT_EQ(rec->headerVersion, 1);
  for (int i = 0; i < kTrcHeaderValues; ++i) EXPECT_EQ(rec->headerValues[i], parts.headerValues[i]) << i;
  EXPECT_EQ(rec->paramVersion, 2);
  EXPECT_EQ(FloatBits(rec->groupIndex), 0x7FA00001u);
  EXPECT_EQ(FloatBits(rec->acqRange), FloatBits(parts.params.acqRange));
  EXPECT_EQ(rec->pulseWidth, parts.params.pulseWidth);
  EXPECT_EQ(rec->wavelength, parts.params.wavelength);
  EXPECT_EQ(rec->averagingTime, -7);
  EXPECT_EQ(FloatBits(rec->backscatter), 0x80000000u);
  EXPECT_EQ(rec->reflThreshold, parts.params.reflThreshold);
  EXPECT_EQ(rec->nonReflThreshold, parts.params.nonReflThreshold);
  EXPECT_EQ(FloatBits(rec->endThreshold), 1u);

  EXPECT_EQ(rec->eventVersion, 3);
  ASSERT_EQ(rec->eventCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameEvent(rec->events[i], parts.events[i])) << i;
  EXPECT_EQ(rec->dataVersion, 1);
  ASSERT_EQ(rec->pointCount, 6);
  // The points are compared as bytes, so the +inf point is checked by its bits.
  EXPECT_EQ(std::memcmp(rec->points, parts.points.data(), 6 * sizeof(TrcPoint)), 0);
}

TEST_F(TrcRead, TextsGoFromFileOrderIntoTheirFields) {
  TrcFileParts parts = SampleTrcParts(1, 1);
  // parts.texts is in file order, which kTrcFileTextOrder maps to record members; fibre type is
  // the fifth text and spare text the sixth.
  parts.texts = {"cable", "fibre", "orig", "term", "type", "spare", "operator"};
  ASSERT_EQ(Read(BuildTrcFile(parts)), 1);
  EXPECT_STREQ(rec->cableId, "cable");
  EXPECT_STREQ(rec->fiberId, "fibre");
  EXPECT_STREQ(rec->origLocation, "orig");
  EXPECT_STREQ(rec->termLocation, "term");
  EXPECT_STREQ(rec->fiberType, "type");
  EXPECT_STREQ(rec->spareText, "spare");
  EXPECT_STREQ(rec->operatorName, "operator");
}

TEST_F(TrcRead, TextsAreTerminatedAfterHundredBytesAndCleaned) {
  TrcFileParts parts = SampleTrcParts(1, 1);
  parts.texts[kTrcFileCableId] = std::string(kTrcTextFileBytes, 'A');  // no zero byte in the file
  parts.texts[kTrcFileFiberId] = "a\x01" "b\xB0\xA1" "c\xFF\x7F" "d\xB0\x10" "e";  // control, pair, bad bytes, bad pair
  parts.texts[kTrcFileOperator] = std::string("ok\0\x01\xFFstale", 10);  // bytes after the zero
  ASSERT_EQ(Read(BuildTrcFile(parts)), 1);

  // A full 100-byte field with no zero byte still comes out terminated, at index 100.
  EXPECT_EQ(std::string(rec->cableId), std::string(kTrcTextFileBytes, 'A'));
  EXPECT_EQ(rec->cableId[kTrcTextFileBytes], '\0');
  // The single control byte becomes one blank and "\xB0\xA1" is kept as it is. "\xFF\x7F" becomes
  // two blanks, and the pair "\xB0\x10" also becomes two blanks.
  EXPECT_EQ(std::string(rec->fiberId), "a b\xB0\xA1" "c  d  e");
  // What follows the terminator is kept as it came, so a write gives it back.
  EXPECT_EQ(std::string(rec->operatorName, 10), std::string("ok\0\x01\xFFstale", 10));
}

TEST_F(TrcRead, ParamVersionBelowTwoClearsOnlyTheFirstByteOfEachText) {
  // Member pointers let every text be prefilled with "abc" before the read.
  for (auto text : kTrcFileTextOrder) std::strcpy(rec.get()->*text, "abc");
  TrcFileParts parts = SampleTrcParts(1, 1);
  // Parameter version 1 carries the 36 bytes of values but no texts, so only each text's first
  // byte is cleared.
  parts.paramVersion = 1;
  ASSERT_EQ(Read(BuildTrcFile(parts)), 1);
  for (auto text : kTrcFileTextOrder) {
    EXPECT_EQ((rec.get()->*text)[0], '\0');
    EXPECT_STREQ(rec.get()->*text + 1, "bc");
  }
  EXPECT_EQ(rec->wavelength, parts.params.wavelength);
  EXPECT_EQ(rec->eventCount, 1);  // the sections after the parameters are found
}

TEST_F(TrcRead, AllVersionsZeroIsEighteenBytesAndChangesOnlyVersionsAndFirstTextBytes) {
  TrcFileParts parts;
  // With every version at 0, the image is the two magic bytes and four version words: 2 + 4 × 4 =
  // 18 bytes.
  parts.headerVersion = parts.paramVersion = parts.eventVersion = parts.dataVersion = 0;
  parts.events = MakeTrcEvents(2);  // not written at version 0
  const std::vector<uint8_t> image = BuildTrcFile(parts);
  ASSERT_EQ(image.size(), 18u);

  // Filling the record with 0x5A and comparing it whole, padding included, shows the read writes
  // nothing except the expected members.
  std::memset(rec.get(), 0x5A, sizeof(TrcRecord));
  auto expected = std::make_unique<TrcRecord>();
  std::memcpy(expected.get(), rec.get(), sizeof(TrcRecord));  // padding included
  expected->headerVersion = expected->paramVersion = expected->eventVersion = expected->dataVersion = 0;
  for (auto text : kTrcFileTextOrder) ((*expected).*text)[0] = '\0';

  ASSERT_EQ(Read(image), 1);
  EXPECT_EQ(std::memcmp(rec.get(), expected.get(), sizeof(TrcRecord)), 0);
}

TEST_F(TrcRead, HeaderAndParameterVersionsBelowOneKeepTheirValues) {
  // Both 0 and -1 are below 1, so the header values and parameters keep the values set above,
  // while the event section after them is still found.
  for (int32_t version : {0, -1}) {
    rec->headerValues[3] = 1234;
    rec->pulseWidth = 77.0f;
    rec->averagingTime = 99;
    TrcFileParts parts = SampleTrcParts(1, 1);
    parts.headerVersion = version;
    parts.paramVersion = version;
    ASSERT_EQ(Read(BuildTrcFile(parts)), 1) << version;
    EXPECT_EQ(rec->headerVersion, version);
    EXPECT_EQ(rec->headerValues[3], 1234);
    EXPECT_EQ(rec->pulseWidth, 77.0f);
    EXPECT_EQ(rec->averagingTime, 99);
    EXPECT_EQ(rec->eventCount, 1);
  }
}

TEST_F(TrcRead, EventVersionDecidesTheFieldsRead) {
  struct Case {
    int32_t version;
    size_t bytesPerEvent;
    int fieldsRead;  // of the ten
  };
  // Each field read takes 4 bytes: version 1 reads six fields (24 bytes) and version 2 reads nine
  // (36 bytes). Versions 3 and 9 both read all ten fields (40 bytes).
  for (Case c : {Case{1, 24, 6}, Case{2, 36, 9}, Case{3, 40, 10}, Case{9, 40, 10}}) {
    SCOPED_TRACE(c.version);
    TrcEvent sentinel;
    // The 0x77 sentinel shows that fields not carried at this version are left unwritten.
    std::memset(&sentinel, 0x77, sizeof sentinel);
    for (TrcEvent& e : rec->events) e = sentinel;

    TrcFileParts parts = SampleTrcParts(3, 2);
    parts.eventVersion = c.version;
    const std::vector<uint8_t> image = BuildTrcFile(parts);
    const TrcSectionOffsets at = TrcOffsets(parts);
    // The event section is an 8-byte version and count followed by the events, for example 8 + 3 ×
    // 24 = 80 bytes at version 1.
    ASSERT_EQ(at.data - at.events, 8 + 3 * c.bytesPerEvent);
    ASSERT_EQ(image.size(), at.end);
    ASSERT_EQ(Read(image), 1);

    ASSERT_EQ(rec->eventCount, 3);
    for (int i = 0; i < 3; ++i) {
      // Each event is treated as ten consecutive 32-bit words, one per field.
      const auto* got = reinterpret_cast<const uint32_t*>(&rec->events[i]);
      const auto* want = reinterpret_cast<const uint32_t*>(&parts.events[i]);
      for (int f = 0; f < 10; ++f)
        EXPECT_EQ(got[f], f < c.fieldsRead ? want[f] : 0x77777777u) << "event " << i << " field " << f;
    }
    // The entry after the last event read keeps the sentinel.
    EXPECT_TRUE(SameEvent(rec->events[3], sentinel));
    EXPECT_EQ(rec->pointCount, 2);
  }
}

TEST_F(TrcRead, CountsAtTheLimitAreAccepted) {
  // Version 1 keeps each event at 24 bytes, yet the image is still larger than the SOR file
  // buffer.
  TrcFileParts parts = SampleTrcParts(kTrcMaxEvents, kTrcMaxPoints);
  parts.eventVersion = 1;
  const std::vector<uint8_t> image = BuildTrcFile(parts);
  ASSERT_GT(image.size(), kSorFileBufSize);  // the reader itself sets no size limit
  ASSERT_EQ(Read(image), 1);
  EXPECT_EQ(rec->eventCount, kTrcMaxEvents);
  // The fresh record holds zeros, so the four fields that a version-1 event lacks compare as 0.0.
  TrcEvent last = parts.events[999];
  last.value3 = last.value4 = last.value5 = last.value6 = 0.0f;  // not in a version-1 file
  EXPECT_TRUE(SameEvent(rec->events[999], last));
  EXPECT_EQ(rec->pointCount, kTrcMaxPoints);
  EXPECT_EQ(std::memcmp(&rec->points[63999], &parts.points[63999], sizeof(TrcPoint)), 0);
}

TEST_F(TrcRead, RefusalsShowOneMessageAndLeaveNoCountBeyondWhatWasRead) {
  enum Reached { kNothing, kUpToEvents, kUpToPoints };  // sections taken before the failure
  struct Case {
    const char* name;
    void (*change)(TrcFileParts&);
    int text;
    Reached reached;
  };
  // Each case changes one thing in a sample with three events and five points. "events past the
  // end" claims 10 events where only 3 are present, and "last point cut" drops the image's final
  // byte. Negative counts get the same text as counts over the limit.
  const Case cases[] = {
      {"empty", [](TrcFileParts& p) { p.cutAt = 0; }, kTextTrcFormatWrong, kNothing},
      {"one byte", [](TrcFileParts& p) { p.cutAt = 1; }, kTextTrcFormatWrong, kNothing},
      {"not SP", [](TrcFileParts& p) { p.magic = "PS"; }, kTextTrcFormatWrong, kNothing},
      {"lower-case sp", [](TrcFileParts& p) { p.magic = "sp"; }, kTextTrcFormatWrong, kNothing},
      {"1001 events", [](TrcFileParts& p) { p.eventCount = 1001; }, kTextTooManyEvents, kUpToEvents},
      {"negative events", [](TrcFileParts& p) { p.eventCount = -1; }, kTextTooManyEvents, kUpToEvents},
      {"most negative events", [](TrcFileParts& p) { p.eventCount = INT32_MIN; }, kTextTooManyEvents, kUpToEvents},
      {"events past the end", [](TrcFileParts& p) { p.eventCount = 10; }, kTextTrcFormatWrong, kUpToEvents},
      {"64001 points", [](TrcFileParts& p) { p.pointCount = 64001; }, kTextTooManyPoints, kUpToPoints},
      {"negative points", [](TrcFileParts& p) { p.pointCount = -5; }, kTextTooManyPoints, kUpToPoints},
      {"64000 points, few present", [](TrcFileParts& p) { p.pointCount = 64000; }, kTextTrcFormatWrong, kUpToPoints},
      {"last point cut", [](TrcFileParts& p) { p.cutAt = TrcOffsets(p).end - 1; }, kTextTrcFormatWrong, kUpToPoints},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec = std::make_unique<TrcRecord>();
    // The counts of 2 stand for a previous file. A refusal at the magic leaves them unchanged,
    // while a refused or cut section's count becomes 0.
    rec->eventCount = 2;  // left over from an earlier file
    rec->pointCount = 2;
    TrcFileParts parts = SampleTrcParts(3, 5);
    c.change(parts);
    ScriptedMessageBoxes box;
    box.AcceptOk();
    // A refusal returns 0 and must show exactly one OK box with the caption OTDR and an
    // exclamation icon.
    EXPECT_EQ(Read(BuildTrcFile(parts)), 0);
    ASSERT_EQ(box.texts().size(), 1u);
    EXPECT_EQ(box.texts()[0], c.text == kTextTooManyEvents ? TooManyEventsText() : g_uiText[c.text]);
    EXPECT_EQ(box.seen()[0].caption, "OTDR");
    EXPECT_EQ(box.seen()[0].type, plat::MB_OK | plat::MB_ICONEXCLAMATION);

    // What was read before the failure stays; a refused or cut count is 0
    // and no entry of that section is taken.
    switch (c.reached) {
      case kNothing:
        EXPECT_EQ(rec->headerVersion, 0);
        EXPECT_EQ(rec->eventCount, 2);
        break;
      case kUpToEvents:
        // These are sample values, showing that the header and texts were taken before the event
        // count was refused.
        EXPECT_EQ(rec->headerValues[1], -22);
        EXPECT_STREQ(rec->cableId, "CABLE-7");
        EXPECT_EQ(rec->eventCount, 0);
        EXPECT_EQ(rec->events[0].number, 0);
        // The point count stays 2 because the reader stops before the data section.
        EXPECT_EQ(rec->pointCount, 2);
        break;
      case kUpToPoints:
        EXPECT_EQ(rec->eventCount, 3);
        EXPECT_TRUE(SameEvent(rec->events[2], parts.events[2]));
        EXPECT_EQ(rec->pointCount, 0);
        // No point is copied before the refusal, so the fresh record's zero stays.
        EXPECT_EQ(FloatBits(rec->points[0].value), 0u);
        break;
    }
  }
}

TEST_F(TrcRead, EventRefusalTextHasTwoBlanksBeforeTheLimit) {
  boxes.AcceptOk();
  TrcFileParts parts = SampleTrcParts(1, 1);
  parts.eventCount = 5000;
  EXPECT_EQ(Read(BuildTrcFile(parts)), 0);
  // The literal pins the language-0 text: its own trailing blank plus the blank added before 1000.
  EXPECT_EQ(boxes.texts().at(0), "Event number more than  1000");
}

// ---- writing --------------------------------------------------------------

// For every mix of section versions, a file read and written again (with the
// file's own range as the document's) gives back the same bytes: the writer
// carries every field it was given, in the builder's layout.
TEST_F(TrcWrite, ReadThenWriteGivesTheBuilderFileBack) {
  // 3 × 4 × 5 × 3 = 180 version combinations are tried.
  for (int32_t hv : {0, 1, 4})
    for (int32_t pv : {0, 1, 2, 5})
      for (int32_t ev : {0, 1, 2, 3, 6})
        for (int32_t dv : {0, 1, 3}) {
          SCOPED_TRACE(::testing::Message() << hv << pv << ev << dv);
          TrcFileParts parts = SampleTrcParts(3, 4);
          parts.headerVersion = hv;
          parts.paramVersion = pv;
          parts.eventVersion = ev;
          parts.dataVersion = dv;
          // A spare text with bytes after its terminator checks that those bytes survive both a
          // read and a write.
          parts.texts[kTrcFileSpareText] = std::string("sp\0old bytes", 12);
          if (pv > 2) parts.texts = {};  // texts would set the version to 2
          // The range goes through double and back to float, which is exact, so the written range
          // bits match the image.
          parts.params.acqRange = 12.3456789f;
          const std::vector<uint8_t> image = BuildTrcFile(parts);

          rec = std::make_unique<TrcRecord>();
          ASSERT_EQ(Read(image), 1);
          EXPECT_EQ(Build(static_cast<double>(parts.params.acqRange)), image);
        }
}

TEST_F(TrcWrite, TextsGoOutInFileOrderAndComeBackIntoTheSameFields) {
  // Parameter version 2 is set so the texts are written.
  rec->paramVersion = 2;
  std::strcpy(rec->cableId, "cable");
  std::strcpy(rec->fiberId, "fibre");
  std::strcpy(rec->origLocation, "orig");
  std::strcpy(rec->termLocation, "term");
  std::strcpy(rec->spareText, "spare");
  std::strcpy(rec->fiberType, "type");
  std::strcpy(rec->operatorName, "operator");
  std::memcpy(rec->fiberType + 5, "XY", 2);  // stale bytes after the zero go out as they stand
  const std::vector<uint8_t> image = Build(0.0);

  TrcFileParts layout;
  // A layout with header, event and data versions of 0 locates the texts. They come after the
  // parameter version word and 36 bytes of values, and are followed by the two 4-byte event and
  // data version words.
  layout.headerVersion = 0;
  layout.eventVersion = layout.dataVersion = 0;
  size_t at = TrcOffsets(layout).params + 4 + 36;
  ASSERT_EQ(image.size(), at + 700 + 8);
  // The expected fields are in file order, fibre type before spare, with the stale "XY" carried
  // after the terminator.
  const std::string expected[] = {"cable", "fibre", "orig", "term", std::string("type\0XY", 7), "spare", "operator"};
  for (const std::string& text : expected) {
    EXPECT_EQ(TextAt(image, at), Field(text));
    at += kTrcTextFileBytes;
  }

  auto back = std::make_unique<TrcRecord>();
  // The swap keeps the written record in back and gives the read a fresh record.
  std::swap(back, rec);
  ASSERT_EQ(Read(image), 1);
  for (auto text : kTrcFileTextOrder) EXPECT_STREQ(rec.get()->*text, back.get()->*text);
}

TEST_F(TrcWrite, NonEmptyTextSetsTheRecordsParameterVersionToTwo) {
  struct Case {
    int32_t before;
    bool text;
    int32_t after;
  };
  // Any non-empty text sets version 2, even down from 3; without text, the version is kept.
  for (Case c : {Case{0, true, 2}, Case{1, true, 2}, Case{3, true, 2}, Case{1, false, 1}, Case{3, false, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.before << " " << c.text);
    rec = std::make_unique<TrcRecord>();
    rec->paramVersion = c.before;
    rec->wavelength = 1310.0f;
    if (c.text) std::strcpy(rec->operatorName, "me");
    const std::vector<uint8_t> image = Build(5.0);
    // BuildTrcImage changes the record itself, raising or lowering its parameter version.
    EXPECT_EQ(rec->paramVersion, c.after);

    // The size is 18 bytes for the magic and version words, plus 36 bytes of parameter values from
    // version 1, plus 700 bytes of seven 100-byte texts from version 2. For example, version 1
    // without text gives 54 bytes, and with text gives 754.
    const size_t size = 18 + (c.after >= 1 ? 36 : 0) + (c.after >= 2 ? 700 : 0);
    ASSERT_EQ(image.size(), size);
    // Two magic bytes and the 4-byte header version word put the parameter version at byte 6.
    const size_t params = 2 + 4;  // header version 0
    EXPECT_EQ(WordAt(image, params), static_cast<uint32_t>(c.after));
    if (c.text) {
      // The operator name is the seventh text, so it starts 6 × 100 bytes into the texts.
      EXPECT_EQ(TextAt(image, params + 4 + 36 + 6 * kTrcTextFileBytes), Field("me"));
    }
  }
}

TEST_F(TrcWrite, DocumentRangeTakesThePlaceOfTheRecordsRange) {
  rec->paramVersion = 1;
  rec->acqRange = 20.0f;
  rec->groupIndex = 1.5f;
  rec->pulseWidth = 30.0f;
  struct Case {
    double docRange;
    uint32_t bits;
  };
  // Values out of float range are expected to come out as +inf and -inf, and 0.0 as all-zero bits.
  for (Case c : {Case{12.3456789012, FloatBits(12.3456789012f)}, Case{0.0, 0u}, Case{1e300, 0x7F800000u},
                 Case{-1e300, 0xFF800000u}}) {
    SCOPED_TRACE(c.docRange);
    const std::vector<uint8_t> image = Build(c.docRange);
    // The magic and the two version words put the group index at byte 10, the range at 14 and the
    // pulse width at 18.
    const size_t params = 2 + 4 + 4;
    EXPECT_EQ(WordAt(image, params), FloatBits(1.5f));
    EXPECT_EQ(WordAt(image, params + 4), c.bits);
    EXPECT_EQ(WordAt(image, params + 8), FloatBits(30.0f));
    EXPECT_EQ(rec->acqRange, 20.0f);  // the record keeps its own
  }
}

TEST_F(TrcWrite, ImageBeyondTheFileBufferIsRefusedAndTheRecordLeftAlone) {
  // header 1, parameters 1, events 3 with none, data 1: 86 bytes before the
  // points, so 36,853 points end at 294,910 (the last size a 2 + 4k image
  // can have) and one more does not fit.
  struct Case {
    int32_t points;
    int32_t paramVersion;
    bool text;
    uint32_t size;  // 0: refused
  };
  // Points take 8 bytes each here, so dropping 88 points frees 704 bytes. That is enough for the
  // 700 bytes of texts, giving 294,910 - 704 + 700 = 294,906.
  const Case cases[] = {
      {36853, 1, false, 294910},
      {36854, 1, false, 0},
      {36853, 1, true, 0},  // the texts that come with version 2 no longer fit
      {36853 - 88, 1, true, 294910 - 88 * 8 + 700},
      {kTrcMaxPoints, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.points << " " << c.text);
    rec = std::make_unique<TrcRecord>();
    rec->headerVersion = 1;
    rec->paramVersion = c.paramVersion;
    rec->eventVersion = 3;
    rec->dataVersion = 1;
    rec->pointCount = c.points;
    if (c.text) std::strcpy(rec->cableId, "x");
    // Filling the buffer with 0xEE shows that a refused build writes nothing, at least at the
    // first byte.
    std::memset(fileBuf.get(), 0xEE, kSorFileBufSize);
    EXPECT_EQ(BuildTrcImage(*rec, 1.0, fileBuf.get()), c.size);
    if (c.size == 0) {
      // A refused build does not raise the version, even when there is text.
      EXPECT_EQ(rec->paramVersion, c.paramVersion);
      EXPECT_EQ(fileBuf[0], 0xEE);
    }
  }
}

TEST_F(TrcWrite, CountsOutsideTheRecordAreRefused) {
  struct Case {
    int32_t events, points;
  };
  // Each count is tried one past its limit and at -1.
  for (Case c : {Case{1001, 0}, Case{-1, 0}, Case{0, 64001}, Case{0, -1}}) {
    // With versions of 1, both counts would be written, so both are checked.
    rec->eventVersion = rec->dataVersion = 1;
    rec->eventCount = c.events;
    rec->pointCount = c.points;
    EXPECT_EQ(BuildTrcImage(*rec, 0.0, fileBuf.get()), 0u) << c.events << " " << c.points;
  }
  // Counts of a section whose version carries none are not looked at.
  rec->eventVersion = rec->dataVersion = 0;
  rec->eventCount = rec->pointCount = -1;
  // The 18 bytes are only the magic and the four version words.
  EXPECT_EQ(BuildTrcImage(*rec, 0.0, fileBuf.get()), 18u);
}

// ---- files ----------------------------------------------------------------

class TrcWriteFile : public TrcTest {
protected:
  void SetUp() override {
    // mkdtemp replaces XXXXXX with a unique name and creates the folder, so each test works in its
    // own folder, which TearDown removes with everything in it.
    char tmpl[] = "/tmp/trc_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static std::vector<uint8_t> Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static void Put(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path dir;
};

TEST_F(TrcWriteFile, WritesTheImageThatReadsBack) {
  ASSERT_EQ(Read(BuildTrcFile(SampleTrcParts(5, 50))), 1);
  const std::string path = (dir / "a.trc").string();
  // The file gets the range 20.0 and the same buffer, so its bytes must equal Build(20.0).
  ASSERT_TRUE(WriteTrcFile(*rec, 20.0, path, fileBuf.get()));
  const std::vector<uint8_t> written = Slurp(path);
  EXPECT_EQ(written, Build(20.0));

  auto first = std::move(rec);
  rec = std::make_unique<TrcRecord>();
  ASSERT_EQ(Read(written), 1);
  // Reading the written file gives a record equal byte for byte to the first one, so the round
  // trip loses nothing.
  EXPECT_EQ(std::memcmp(rec.get(), first.get(), sizeof(TrcRecord)), 0);
}

TEST_F(TrcWriteFile, ALongerOldFileIsReplacedWhole) {
  const std::filesystem::path path = dir / "old.trc";
  // The old 300,000-byte file is larger than the new image, and none of its tail may remain after
  // the write.
  Put(path, std::vector<uint8_t>(300000, 0xAB));
  ASSERT_EQ(Read(BuildTrcFile(SampleTrcParts(2, 3))), 1);
  ASSERT_TRUE(WriteTrcFile(*rec, 20.0, path.string(), fileBuf.get()));
  EXPECT_EQ(Slurp(path), Build(20.0));
}

TEST_F(TrcWriteFile, RefusedImageLeavesAnExistingFileUntouched) {
  const std::filesystem::path path = dir / "keep.trc";
  const std::vector<uint8_t> old = BuildTrcFile(SampleTrcParts(2, 2));
  Put(path, old);
  rec->dataVersion = 1;
  // The maximum number of points at data version 1 makes the image too large for the buffer, as in
  // the size cases, so the old bytes must stay.
  rec->pointCount = kTrcMaxPoints;
  EXPECT_FALSE(WriteTrcFile(*rec, 1.0, path.string(), fileBuf.get()));
  EXPECT_EQ(Slurp(path), old);
}

TEST_F(TrcWriteFile, PathThatCannotBeOpenedGivesFalseAndNoFile) {
  // The folder "missing" does not exist, and the write must not create the file.
  const std::filesystem::path path = dir / "missing" / "a.trc";
  EXPECT_FALSE(WriteTrcFile(*rec, 1.0, path.string(), fileBuf.get()));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(WriteTrcFile(*rec, 1.0, dir.string(), fileBuf.get()));  // a folder
}
