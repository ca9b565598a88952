#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/otdr_doc.h"
#include "document/sor_checksum.h"
#include "platform/window_title.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"
#include "support/doc_fixture.h"

namespace {

constexpr uint32_t kLimit = kSorFileBufSize;

class DocOpen : public DocFixture {
protected:
  using Opener = int (DocOpen::*)(const std::string&);
  // Both openers, for what they do alike.
  static inline const Opener kOpeners[] = {&DocOpen::OpenByName, &DocOpen::OpenQuiet};

  // A file of n bytes that is not SR-4731 at all but carries a correct
  // checksum at its end.
  static sorfix::Bytes ChecksummedJunk(size_t n) {
    sorfix::Bytes b(n, 'x');
    const uint16_t crc = SorCrc16(b.data(), static_cast<uint32_t>(n - 8));
    b[n - 2] = static_cast<uint8_t>(crc & 0xFF);
    b[n - 1] = static_cast<uint8_t>(crc >> 8);
    return b;
  }

  // A valid builder file padded with zero bytes to exactly n bytes (the
  // reader stops at its Cksum block).
  static sorfix::Bytes PaddedSor(size_t n) {
    sorfix::Bytes b = sorfix::Builder::Typical().Build();
    b.resize(n, 0);
    return b;
  }

  sorfix::Bytes BadCrcSor() const { return sorfix::Builder::Typical().WrongChecksum().Build(); }
};

// ---- failures: each gives one message and changes neither name nor title --

TEST_F(DocOpen, EachFailureShowsExactlyOneMessage) {
  const std::string missing = Path("missing.sor");
  const std::string dangling = Path("dangling.sor");
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), dangling.c_str()), 0);
  const std::string folder = Path("folder.sor");
  std::filesystem::create_directory(folder);
  const std::string fifo = Path("pipe.trc");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string tooLarge = WriteFile("big.SOR", PaddedSor(kLimit + 1));
  const std::string empty = WriteFile("empty.sor", {});
  const std::string noMap = WriteFile("junk.sor", ChecksummedJunk(400));
  const std::string badRev = WriteSor("rev.sor", sorfix::Builder::Typical().MapRevision(100));
  const std::string notSp = WriteFile("bad.trc", sorfix::Bytes(100, 'Q'));
  struct {
    std::string path;
    int entry;
  } cases[] = {
      {missing, kTextCannotFindFile}, {dangling, kTextCannotFindFile}, {folder, kTextFileTypeWrong},
      {fifo, kTextFileTypeWrong},     {tooLarge, kTextFileTooLarge},   {empty, kTextReadFailed},
      {noMap, kTextFormatWrong},      {badRev, kTextVersionWrong},     {notSp, kTextTrcFormatWrong},
  };
  for (Opener open : kOpeners) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      boxes.AcceptOk();
      const size_t before = boxes.texts().size();
      EXPECT_EQ((this->*open)(c.path), 0);
      ASSERT_EQ(boxes.texts().size(), before + 1);
      EXPECT_EQ(boxes.texts().back(), g_uiText[c.entry]);
      EXPECT_EQ(doc->m_strTraceName, "");
      EXPECT_EQ(doc->GetPathName(), "");
      EXPECT_EQ(plat::MainWindowTitle(), "");
    }
  }
}

TEST_F(DocOpen, TheBufferTakesFilesUpToItsSizeAndRecordsTheBytesRead) {
  const std::string full = WriteFile("full.SOR", PaddedSor(kLimit));
  ASSERT_EQ(OpenByName(full), 1);
  EXPECT_EQ(doc->m_nFileLength, kLimit);

  const std::string small = WriteSor("small.sor");
  ASSERT_EQ(OpenByName(small), 1);
  EXPECT_EQ(doc->m_nFileLength, std::filesystem::file_size(small));
}

// ---- the checksum question ---------------------------------------------------

TEST_F(DocOpen, YesToTheChecksumQuestionOpensAndTheSecondReadOfTheOpenAsksNoMore) {
  const std::string path = WriteFile("bad.sor", BadCrcSor());
  boxes.Answer(plat::IDYES);
  ASSERT_EQ(OpenByName(path), 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{g_uiText[kTextCrcWrongQuestion]});
  EXPECT_EQ(boxes.seen()[0].type & plat::MB_TYPEMASK, plat::MB_YESNO);
  EXPECT_EQ(doc->m_bCrcAccepted, 1);
  EXPECT_EQ(doc->m_strTraceName, path);

  // The open path reads the file again into the trace's own record.
  auto sor = std::make_unique<SorRecord>();
  auto trc = std::make_unique<TrcRecord>();
  EXPECT_EQ(doc->OpenTraceFileByName(path, 0, *sor, *trc), 1);
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(sor->data.pointCount, doc->m_sorRecord.data.pointCount);
}

TEST_F(DocOpen, NoToTheChecksumQuestionOpensNothingAndSaysNothingMore) {
  const std::string good = WriteSor("good.sor");
  ASSERT_EQ(OpenByName(good), 1);
  const std::string bad = WriteFile("bad.sor", BadCrcSor());
  boxes.Answer(plat::IDNO);
  EXPECT_EQ(OpenByName(bad), 0);
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(doc->m_bCrcAccepted, 0);
  EXPECT_EQ(doc->m_strTraceName, good);
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - [" + good + "]");

  // Asked again on the next try.
  boxes.Answer(plat::IDNO);
  EXPECT_EQ(OpenByName(bad), 0);
  EXPECT_EQ(boxes.texts().size(), 2u);
}

TEST_F(DocOpen, YesSkipsTheMapTestSoTheReaderSpeaks) {
  // Neither checksum nor Map: after Yes the reader refuses the file itself.
  const std::string path = WriteSor("nomap.sor", sorfix::Builder::Typical().MapId("Pam").WrongChecksum());
  boxes.Answer(plat::IDYES).AcceptOk();
  EXPECT_EQ(OpenByName(path), 0);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{g_uiText[kTextCrcWrongQuestion], g_uiText[kTextNotBellcoreFile]}));
}

TEST_F(DocOpen, AnAcceptedChecksumStillLeavesTheMapTestToRun) {
  doc->m_bCrcAccepted = 1;
  const std::string path = WriteSor("nomap.sor", sorfix::Builder::Typical().MapId("Pam").WrongChecksum());
  boxes.AcceptOk();
  EXPECT_EQ(OpenByName(path), 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{g_uiText[kTextFormatWrong]});
}

TEST_F(DocOpen, TheQuietOpenerAcceptsABadChecksumAndSilencesTheQuestion) {
  const std::string bad = WriteFile("bad.sor", BadCrcSor());
  EXPECT_EQ(OpenQuiet(bad), 1);
  EXPECT_EQ(doc->m_bCrcAccepted, 1);
  const std::string other = WriteFile("other.sor", BadCrcSor());
  EXPECT_EQ(OpenByName(other), 1);
  EXPECT_TRUE(boxes.seen().empty());
}

// The quiet opener never runs the Map test after a bad checksum, whether or
// not a checksum was accepted before: a file without "Map" gets the
// reader's own message, and a valid file too short for the checksum test
// (under 300 bytes) reads.
TEST_F(DocOpen, TheQuietOpenerLeavesABadChecksumToTheReaderWhateverTheFlag) {
  const std::string noMap = WriteSor("nomap.sor", sorfix::Builder::Typical().MapId("Pam").WrongChecksum());
  const std::string tiny = WriteSor("tiny.sor", sorfix::Builder().Gen(sorfix::GenParams{}).Fxd());
  ASSERT_LT(std::filesystem::file_size(tiny), 300u);
  for (const int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    auto sor = std::make_unique<SorRecord>();
    auto trc = std::make_unique<TrcRecord>();
    doc->m_bCrcAccepted = flag;
    const size_t shown = boxes.texts().size();
    boxes.AcceptOk();
    EXPECT_EQ(doc->OpenTraceFile(noMap, 0, *sor, *trc), 0);
    EXPECT_EQ(doc->m_bCrcAccepted, 1);
    ASSERT_EQ(boxes.texts().size(), shown + 1);
    EXPECT_EQ(boxes.texts().back(), g_uiText[kTextNotBellcoreFile]);

    doc->m_bCrcAccepted = flag;
    EXPECT_EQ(doc->OpenTraceFile(tiny, 0, *sor, *trc), 1);
    EXPECT_STREQ(sor->gen.CableID, "CABLE-01");
    EXPECT_EQ(boxes.texts().size(), shown + 1);
  }
}

// ---- which parser -----------------------------------------------------------

TEST_F(DocOpen, TheParserFollowsTheExactExtension) {
  const sorfix::Bytes trcBytes = BuildTrcFile(SampleTrcParts(2, 20));
  for (Opener open : kOpeners) {
    const size_t shown = boxes.seen().size();
    // Capitals and other endings are read as SR-4731, with no checksum test.
    EXPECT_EQ((this->*open)(WriteFile("caps.SOR", BadCrcSor())), 1);
    EXPECT_EQ(doc->m_nTraceFileKind, 0);
    EXPECT_EQ((this->*open)(WriteFile("odd.dat", BadCrcSor())), 1);
    EXPECT_EQ((this->*open)(WriteFile("t.trc", trcBytes)), 1);
    EXPECT_EQ(doc->m_nTraceFileKind, 1);
    EXPECT_EQ(doc->m_trcRecord.pointCount, 20);
    EXPECT_EQ(boxes.seen().size(), shown);
    boxes.AcceptOk();
    EXPECT_EQ((this->*open)(WriteFile("t.Trc", trcBytes)), 0);
    EXPECT_EQ(boxes.texts().back(), g_uiText[kTextNotBellcoreFile]);
    boxes.AcceptOk();
    EXPECT_EQ((this->*open)(WriteFile("x.sor.trc", BadCrcSor())), 0);  // SR-4731 bytes, not "SP"
  }
}

// ---- "space", names and titles ---------------------------------------------

TEST_F(DocOpen, SpaceOnlySetsTheTitle) {
  doc->m_sorRecord.fxd.groupIndex = 146800;
  ASSERT_EQ(OpenByName("space"), 1);
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - []");
  EXPECT_EQ(doc->m_strTraceName, "");
  EXPECT_EQ(doc->m_sorRecord.fxd.groupIndex, 146800);

  plat::SetMainWindowTitle("untouched");
  EXPECT_EQ(OpenQuiet("space"), 1);
  EXPECT_EQ(plat::MainWindowTitle(), "untouched");
}

TEST_F(DocOpen, OnlyTheInteractiveOpenerMakesTheFileTheCurrentTrace) {
  const std::string a = WriteSor("Trace A.sor");
  ASSERT_EQ(OpenByName(a), 1);
  EXPECT_EQ(doc->m_strTraceName, a);
  EXPECT_EQ(doc->GetPathName(), a);
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - [" + a + "]");

  const std::string b = WriteSor("b.sor");
  ASSERT_EQ(OpenQuiet(b), 1);
  EXPECT_EQ(doc->m_strTraceName, a);
  EXPECT_EQ(doc->GetPathName(), a);
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - [" + a + "]");
}

TEST_F(DocOpen, TheTitleFollowsTheSelectedLanguage) {
  doc->m_strTraceName = "/x/y.sor";
  SelectLanguage(1);
  doc->UpdateMainTitle();
  EXPECT_EQ(plat::MainWindowTitle(), g_uiTextPairs[2 * kTextProgramName + 1] + " - [/x/y.sor]");
  SelectLanguage(0);
}

// ---- nothing of an earlier file survives --------------------------------------

TEST_F(DocOpen, EveryOpenStartsFromClearedRecords) {
  // A .trc, then a .sor without UserName and KeyEvents: nothing of either
  // earlier file may remain.
  ASSERT_EQ(OpenByName(WriteTrc("first.trc")), 1);
  ASSERT_GT(doc->m_trcRecord.pointCount, 0);
  ASSERT_EQ(OpenByName(WriteSor("with-user.sor")), 1);
  ASSERT_EQ(doc->m_sorRecord.user.ReflAdjust, 1500);
  ASSERT_GT(doc->m_sorRecord.key.eventCount, 0);

  const std::string bare = WriteSor("bare.sor", sorfix::Builder().Gen().Fxd().Data());
  for (Opener open : kOpeners) {
    doc->m_trcRecord.pointCount = 7;
    doc->m_sorRecord.user.ReflAdjust = 1500;
    doc->m_sorRecord.key.eventCount = 3;
    ASSERT_EQ((this->*open)(bare), 1);
    EXPECT_EQ(doc->m_sorRecord.user.ReflAdjust, 0);
    EXPECT_EQ(doc->m_sorRecord.user.UserVer, 0);
    EXPECT_EQ(doc->m_sorRecord.key.eventCount, 0);
    EXPECT_EQ(doc->m_trcRecord.pointCount, 0);
    EXPECT_EQ(doc->m_sorRecord.data.pointCount, 500);
  }
}

TEST_F(DocOpen, ASuccessfulOpenEndsTheReanalysisOfThePreviousTrace) {
  doc->m_bReanalysed = 1;
  boxes.AcceptOk();
  EXPECT_EQ(OpenByName(Path("missing.sor")), 0);
  EXPECT_EQ(doc->m_bReanalysed, 1);
  ASSERT_EQ(OpenByName(WriteSor("a.sor")), 1);
  EXPECT_EQ(doc->m_bReanalysed, 0);
}

// ---- standard blocks the reader passed by -----------------------------------

TEST_F(DocOpen, StandardBlocksListedButNotReadAreNoted) {
  // The vendor block makes the reader jump to the checksum: DataPts and
  // KeyEvents listed after it stay unread.
  const std::string skipped =
      WriteSor("vendor.sor", sorfix::Builder().Gen().Fxd().Raw("YokogawaSpecial", {1, 2, 3}).Data().Key());
  // An empty listing loses nothing; a vendor block after the data travels
  // through a rewrite as it was.
  const std::string emptyEntry = WriteSor("empty-entry.sor", sorfix::Builder().Gen().Fxd().Listed("DataPts", 0).Key());
  const std::string vendorLast =
      WriteSor("vendor-last.sor", sorfix::Builder::Typical().Raw("YokogawaSpecial", {1, 2, 3}));

  ASSERT_EQ(OpenByName(skipped), 1);
  EXPECT_EQ(doc->m_bSourceBlocksAtRisk, 1);
  EXPECT_EQ(doc->m_sorRecord.data.pointCount, 0);
  ASSERT_EQ(OpenByName(vendorLast), 1);
  EXPECT_EQ(doc->m_bSourceBlocksAtRisk, 0);
  EXPECT_FALSE(COtdrDoc::HasUnreadStandardBlocks(doc->m_sorRecord));
  ASSERT_EQ(OpenByName(emptyEntry), 1);
  EXPECT_EQ(doc->m_bSourceBlocksAtRisk, 0);
  ASSERT_EQ(OpenQuiet(skipped), 1);
  EXPECT_EQ(doc->m_bSourceBlocksAtRisk, 1);
  ASSERT_EQ(OpenQuiet(emptyEntry), 1);
  EXPECT_EQ(doc->m_bSourceBlocksAtRisk, 0);

  // Other records (batch work) are judged by the record alone.
  auto sor = std::make_unique<SorRecord>();
  auto trc = std::make_unique<TrcRecord>();
  ASSERT_EQ(doc->OpenTraceFile(skipped, 0, *sor, *trc), 1);
  EXPECT_TRUE(COtdrDoc::HasUnreadStandardBlocks(*sor));
  EXPECT_EQ(doc->m_bSourceBlocksAtRisk, 0);
}

// A comment longer than the program keeps of texts the record cannot hold.
sorfix::GenParams HugeComment() {
  sorfix::GenParams g;
  g.comment = std::string(20000, 'c');
  return g;
}

// Batch Edit reads each file into the batch record and rewrites it unless
// this check says a block would be lost: makers' blocks, links and padding
// travel; a standard block never read and a text too long to keep do not.
TEST_F(DocOpen, TheBlockCheckJudgesOnlyEntriesThatAreBlocks) {
  const struct {
    const char* name;
    sorfix::Builder file;
    bool atRisk;
  } cases[] = {
      // 6 entries, counted 7 as instruments count them: the reader takes
      // two more entries from the bytes of GenParams.
      {"counted.sor", sorfix::Builder().Gen().Sup().Fxd().Key().Data().MapCount(7), false},
      {"uncounted.sor", sorfix::Builder().Gen().Sup().Fxd().Key().Data(), false},
      {"counted-maker.sor", sorfix::Builder().Gen().Sup().Fxd().Key().Data().Maker().MapCount(8), false},
      {"counted-links.sor", sorfix::Builder().Gen().Fxd().Key().Data().Lnk({1, 0, 7, 7}).MapCount(6), false},
      {"instrument.sor", sorfix::InstrumentLayout(), false},
      // A standard block the reader never reached still counts.
      {"counted-unread.sor",
       sorfix::Builder().Gen().Fxd().Raw("YokogawaSpecial", {1, 2, 3}).Data().Key().MapCount(7), true},
      // Bytes past a standard block's fields go back behind them.
      {"padded-data.sor", sorfix::Builder().Gen().Sup().Fxd().Padding({0, 0, 0x3d, 0xf4}).Key().Data(), false},
      {"padded-counted.sor",
       sorfix::Builder().Gen().Sup().Fxd().Padding({0xa5, 0xa5}).Key().Data().MapCount(7), false},
      // Header texts the record cannot hold are kept for the rewrite.
      {"long-texts.sor", sorfix::Builder().Gen(sorfix::InstrumentGen()).Sup(sorfix::InstrumentSup()).Fxd().Key().Data(),
       false},
      {"huge-comment.sor", sorfix::Builder().Gen(HugeComment()).Fxd().Key().Data(), true},
      // A standard block listed twice is written once, its padding (the
      // start of KeyEvents) right before KeyEvents. Padding that holds
      // another block's name where the reader does not look for it is data,
      // as instruments pad FxdParams.
      {"fxd-twice.sor", sorfix::FxdListedTwice(), true},
      {"padded-name.sor",
       sorfix::Builder().Gen().Sup().Fxd().Padding({'D', 'a', 't', 'a', 'P', 't', 's', 0, 0, 0}).Key().Data(), false},
      {"padded-copy.sor",
       sorfix::Builder().Gen().Sup().Fxd().Padding({0xa5, 0xa5, 'D', 'a', 't', 'a', 'P', 't', 's', 0}).Key().Data(),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteSor(c.name, c.file);
    auto sor = std::make_unique<SorRecord>();
    auto trc = std::make_unique<TrcRecord>();
    ASSERT_EQ(doc->OpenTraceFile(path, 0, *sor, *trc), 1);
    EXPECT_EQ(COtdrDoc::WouldLoseBlocks(*sor), c.atRisk);
    ASSERT_EQ(OpenByName(path), 1);
    EXPECT_EQ(doc->m_bSourceBlocksAtRisk, c.atRisk ? 1 : 0);
  }
}

}  // namespace
