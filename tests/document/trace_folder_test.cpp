/*
 * Writes generated .sor files into a temporary directory, reads each back whole and parses it with
 * ReadSorImage, checking that the key event count and distance unit come back as written. A file
 * from WriteInvalidTrace must then be refused, with scripted message boxes answering the reader's
 * prompts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/sor_reader.h"
#include "document/sor_record.h"
#include "uitext/ui_text.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"
#include "support/trace_folder.h"

namespace {

// Opening failures are not reported: an unreadable path simply yields an empty vector.
std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The batch fixtures are only as good as what the production reader makes
// of them: the event count and unit the tests rely on must come back.
TEST(TraceFolder, GeneratedFilesReadBackWithTheirEventsAndUnit) {
  InitLanguageStrings();
  SelectLanguage(0);
  sorfix::TempDir dir;
  // Cases mix letter case in names and span 2 to 100 events across all four unit codes.
  struct Case {
    const char* name;
    int events;
    const char* unit;
  } cases[] = {{"ten.sor", 10, "mt"}, {"THIRTY.SOR", 30, "ft"}, {"hundred.sor", 100, "mi"}, {"two.sor", 2, "km"}};
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/" + c.name;
    ASSERT_TRUE(tracegen::WriteTraceWithEvents(path, c.events, c.unit));
    std::vector<uint8_t> bytes = Slurp(path);
    auto rec = std::make_unique<SorRecord>();
    SorReadFlags flags;
    ASSERT_TRUE(ReadSorImage(bytes.data(), static_cast<uint32_t>(bytes.size()), *rec, flags)) << c.name;
    EXPECT_EQ(rec->key.eventCount, c.events) << c.name;
    // The unit is a two-character field with no guaranteed terminator, so strnlen caps it at 2.
    EXPECT_EQ(std::string(rec->fxd.distanceUnit, strnlen(rec->fxd.distanceUnit, 2)), c.unit) << c.name;
  }
  const std::string bad = dir.path() + "/broken.sor";
  ASSERT_TRUE(tracegen::WriteInvalidTrace(bad));
  std::vector<uint8_t> bytes = Slurp(bad);
  auto rec = std::make_unique<SorRecord>();
  SorReadFlags flags;
  ScriptedMessageBoxes boxes;
  // Three OK answers are queued for whatever boxes the reader raises.
  boxes.AcceptOk(3);
  EXPECT_FALSE(ReadSorImage(bytes.data(), static_cast<uint32_t>(bytes.size()), *rec, flags));
}

}  // namespace
