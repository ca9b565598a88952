#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/sor_checksum.h"
#include "document/trc_format.h"
#include "platform/window_title.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"
#include "support/doc_fixture.h"

namespace {

constexpr char kSaveAsFilter[] = "BellCore Files(*.sor)|*.sor|BMP (*.BMP)|*.BMP||";

class DocSave : public DocFixture {
protected:
  // Writes a file, opens it as the current trace and marks it edited.
  std::string OpenEdited(const std::string& name, const sorfix::Builder& b = sorfix::Builder::Typical()) {
    const std::string path = WriteSor(name, b);
    EXPECT_EQ(OpenByName(path), 1);
    doc->SetModifiedFlag(true);
    return path;
  }
  std::string OpenEditedTrc(const std::string& name) {
    const std::string path = WriteTrc(name, SampleTrcParts(3, 50));
    EXPECT_EQ(OpenByName(path), 1);
    doc->SetModifiedFlag(true);
    return path;
  }

  static sorfix::Builder WithUnit(const std::string& code) {
    sorfix::FxdParams f;
    f.distanceUnit = code;
    return sorfix::Builder().Gen().Fxd(f).Data().Key().User();
  }

  std::unique_ptr<TrcRecord> ReadTrc(const std::string& path) {
    auto rec = std::make_unique<TrcRecord>();
    sorfix::Bytes b = ReadBack(path);
    EXPECT_EQ(ReadTrcImage(b.data(), static_cast<uint32_t>(b.size()), *rec), 1) << path;
    return rec;
  }
};

using DocSaveAs = DocSave;
using DocCommands = DocSave;

// ---- Save -------------------------------------------------------------------

TEST_F(DocSave, WritesTheTraceInPlaceWithItsMarkersAndCumulativeLosses) {
  for (const char* name : {"a.sor", "CAPS.SOR"}) {
    SCOPED_TRACE(name);
    const std::string path = OpenEdited(name);
    doc->m_nMarkerA = 111;
    doc->m_nMarkerB = 222;
    doc->m_nEventCount = 2;
    doc->m_events[1].fCumLoss = 0.5f;
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->m_strSavePath, path);

    const sorfix::Bytes bytes = ReadBack(path);
    EXPECT_TRUE(SorChecksumOk(bytes.data(), static_cast<uint32_t>(bytes.size())));
    auto rec = ReadSor(path);
    EXPECT_EQ(rec->user.markerA, 111);
    EXPECT_EQ(rec->user.markerB, 222);
    EXPECT_EQ(rec->user.cumLossCount, 2);
    EXPECT_EQ(rec->user.cumLoss[1], 500);
    EXPECT_STREQ(rec->gen.CableID, "CABLE-01");
    EXPECT_EQ(rec->data.pointCount, 500);
    EXPECT_EQ(std::memcmp(rec->data.groups[0].samples, doc->m_sorRecord.data.groups[0].samples, 500 * 2), 0);
  }
}

TEST_F(DocSave, WritesTheReanalysisOnlyForTheTraceItWasRunOn) {
  const std::string path = OpenEdited("a.sor");
  doc->m_bReanalysed = 1;
  doc->m_summary.fIor = 1.5f;
  ASSERT_TRUE(doc->DoFileSave());
  EXPECT_EQ(ReadSor(path)->fxd.groupIndex, 150000);

  // Opened again, the trace is no longer reanalysed: a stale summary must
  // not reach the file.
  ASSERT_EQ(OpenByName(path), 1);
  doc->m_summary.fIor = 1.2f;
  ASSERT_TRUE(doc->DoFileSave());
  EXPECT_EQ(ReadSor(path)->fxd.groupIndex, 150000);
}

// Saved reanalysis values come back as they were entered: the defaults of
// 1310, 1383 and 1550 nm and thresholds of 0.29 and 2.3 dB, each stored to
// its resolution by rounding (their floats lie just below the digits).
TEST_F(DocSave, ReanalysedValuesReopenAsEntered) {
  const struct {
    float ior, backscatter;
    int32_t groupIndex;
    uint16_t storedBackscatter;  // (|dB| + 30) x 10
  } defaults[] = {{1.4659f, -49.6f, 146590, 796}, {1.4661f, -50.2f, 146610, 802}, {1.4666f, -52.1f, 146660, 821}};
  for (const auto& d : defaults) {
    SCOPED_TRACE(d.ior);
    const std::string path = OpenEdited("a.sor");
    doc->m_bReanalysed = 1;
    doc->m_summary.fIor = d.ior;
    doc->m_summary.fBackscatter = d.backscatter;
    doc->m_summary.fNonReflThreshold = 0.29f;
    doc->m_summary.fEndThreshold = 2.3f;
    doc->m_summary.fReflThreshold = -52.1f;
    ASSERT_TRUE(doc->DoFileSave());
    const auto rec = ReadSor(path);
    EXPECT_EQ(rec->fxd.groupIndex, d.groupIndex);
    EXPECT_EQ(rec->fxd.backscatter, d.storedBackscatter);
    EXPECT_EQ(rec->fxd.lossThreshold, 290);
    EXPECT_EQ(rec->fxd.endThreshold, 2300);
    EXPECT_EQ(rec->fxd.reflThreshold, 52100);
  }
}

struct UnitCase {
  const char* displayUnit;  // g_strUnitName
  const char* fileCode;
  const char* savedCode;
};

class DocSaveUnit : public DocSave, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(DocSaveUnit, TheDistanceUnitCodeFollowsTheDisplayUnitWhereTheRangeAllowsIt) {
  const UnitCase& c = GetParam();
  const std::string path = OpenEdited("u.sor", WithUnit(c.fileCode));
  g_strUnitName = c.displayUnit;
  ASSERT_TRUE(doc->DoFileSave());
  auto rec = ReadSor(path);
  EXPECT_STREQ(rec->fxd.distanceUnit, c.savedCode);
  EXPECT_EQ(rec->fxd.acquisitionRangeDistance, 200000u);
}

INSTANTIATE_TEST_SUITE_P(DocSave, DocSaveUnit,
                         ::testing::Values(UnitCase{"kft", "mt", "ft"}, UnitCase{"km", "ft", "mt"},
                                           UnitCase{"mi", "ft", "mi"}, UnitCase{"km", "mi", "mt"},
                                           // A code that already says the unit stays.
                                           UnitCase{"km", "mt", "mt"}, UnitCase{"kft", "kf", "kf"},
                                           // "km" counts a thousand times coarser: relabelled it would
                                           // change the range, so it stays.
                                           UnitCase{"km", "km", "km"}, UnitCase{"kft", "km", "km"},
                                           UnitCase{"furlong", "mt", "mt"}));

// Whatever the display unit, a saved and reopened trace has the same range
// and its events the same distances.
TEST_F(DocSave, SaveAndSaveAsKeepTheRangeAndTheEventDistances) {
  const auto fine = [](const char* code) {
    for (const char* f : {"mt", "ft", "kf", "mi"})
      if (std::strncmp(code, f, 2) == 0) return true;
    return false;
  };
  int n = 0;
  for (const char* code : {"km", "mt", "ft", "mi"})
    for (const char* display : {"km", "kft", "mi"})
      for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(std::string(code) + " display " + display + (saveAs ? " save as" : " save"));
        const std::string source = OpenEdited("r" + std::to_string(n) + ".sor", WithUnit(code));
        const auto kept = std::make_unique<SorRecord>(doc->m_sorRecord);
        const SorRecord& before = *kept;
        g_strUnitName = display;
        std::string written = source;
        if (saveAs) {
          written = Path("c" + std::to_string(n) + ".sor");
          dialogs.Choose(written);
          ASSERT_TRUE(doc->DoFileSaveAs());
        } else {
          ASSERT_TRUE(doc->DoFileSave());
        }
        ++n;
        ASSERT_EQ(OpenByName(written), 1);
        const SorRecord& after = doc->m_sorRecord;
        EXPECT_EQ(after.fxd.acquisitionRangeDistance, before.fxd.acquisitionRangeDistance);
        EXPECT_EQ(fine(after.fxd.distanceUnit), fine(before.fxd.distanceUnit)) << after.fxd.distanceUnit;
        EXPECT_EQ(after.fxd.groupIndex, before.fxd.groupIndex);
        EXPECT_EQ(after.fxd.dataSpacing[0], before.fxd.dataSpacing[0]);
        ASSERT_EQ(after.key.eventCount, before.key.eventCount);
        for (int i = 0; i < after.key.eventCount; ++i)
          EXPECT_EQ(after.key.events[i].propagationTime, before.key.events[i].propagationTime) << i;
      }
}

TEST_F(DocSave, AFailedWriteKeepsTheModifiedFlagAndSaysSo) {
  std::filesystem::create_directory(Path("sub"));
  for (bool trc : {false, true}) {
    SCOPED_TRACE(trc ? "trc" : "sor");
    const std::string path = trc ? OpenEditedTrc("sub/t.trc") : OpenEdited("sub/a.sor");
    std::filesystem::remove_all(Path("sub"));
    const size_t shown = boxes.texts().size();
    boxes.AcceptOk(2);
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_TRUE(doc->IsModified());
    // The framework's close path learns of it too.
    EXPECT_FALSE(doc->OnSaveDocument(path));
    EXPECT_TRUE(doc->IsModified());
    const std::vector<std::string> texts = boxes.texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(shown), texts.end()),
              std::vector<std::string>(2, g_uiText[kTextCreateFileFailed]));
    EXPECT_FALSE(Exists(path));
    std::filesystem::create_directory(Path("sub"));
  }
}

TEST_F(DocSave, NamesOfNoKnownTraceExtensionGoThroughSaveAs) {
  const std::string odd = WriteSor("odd.dat");
  // SR-4731 bytes under a .trc name are read as SR-4731: writing a .trc
  // over them would throw the trace away.
  const std::string sorAsTrc = WriteFile("sor.TRC", sorfix::Builder::Typical().Build());
  for (const std::string& path : {odd, sorAsTrc}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(OpenByName(path), 1);
    doc->SetModifiedFlag(true);
    const sorfix::Bytes before = ReadBack(path);
    dialogs.Cancel();
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(ReadBack(path), before);
  }
  EXPECT_EQ(dialogs.seen().size(), 2u);
}

TEST_F(DocSave, WithoutATraceNameSaveAsksForOneAndWithSpaceThereIsNothingToSave) {
  doc->SetModifiedFlag(true);
  dialogs.Cancel();
  EXPECT_FALSE(doc->DoFileSave());
  EXPECT_EQ(dialogs.seen().size(), 1u);
  EXPECT_TRUE(doc->IsModified());

  doc->m_strTraceName = "space";
  EXPECT_TRUE(doc->DoFileSave());
  EXPECT_EQ(dialogs.seen().size(), 1u);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(DocSave, SavesATrcTraceAsTrc) {
  const std::string path = OpenEditedTrc("t.trc");
  doc->m_trcRecord.points[0].value = 9.5f;
  ASSERT_TRUE(doc->DoFileSave());
  EXPECT_FALSE(doc->IsModified());
  auto rec = ReadTrc(path);
  EXPECT_EQ(rec->pointCount, 50);
  EXPECT_EQ(rec->points[0].value, 9.5f);
}

// A .trc file is replaced whole, in place and under a new name: a larger
// old file leaves no tail that would make it too large to open again.
TEST_F(DocSave, ATrcTraceReplacesALargerFileWhole) {
  const sorfix::Bytes large(300000, 0x5A);
  const std::string path = OpenEditedTrc("t.trc");
  WriteFile("t.trc", large);
  // The file changed on disk since it was read: Save asks, and Yes writes.
  boxes.Answer(plat::IDYES);
  ASSERT_TRUE(doc->DoFileSave());
  EXPECT_LT(ReadBack(path).size(), large.size());
  EXPECT_EQ(OpenByName(path), 1);

  const std::string other = WriteFile("big.trc", large);
  doc->SetModifiedFlag(true);
  dialogs.Choose(other);
  ASSERT_TRUE(doc->DoFileSaveAs());
  EXPECT_EQ(ReadBack(other), ReadBack(path));
  EXPECT_EQ(OpenByName(other), 1);
  EXPECT_EQ(boxes.seen().size(), 1u);
}

// A target that is not a regular file the user may write is never replaced
// or opened: a FIFO (which would block the program) and a file without any
// write bit, which even root may not replace. The trace stays unsaved and
// the write failure is shown.
TEST_F(DocSave, TargetsThatMayNotBeReplacedAreLeftAsTheyWere) {
  namespace fs = std::filesystem;
  for (const bool trc : {false, true})
    for (const bool saveAs : {false, true})
      for (const bool fifo : {false, true}) {
        const std::string ext = trc ? ".trc" : ".sor";
        SCOPED_TRACE(ext + (saveAs ? " save as" : " save") + (fifo ? " fifo" : " read-only"));
        const std::string source = trc ? OpenEditedTrc("src" + ext) : OpenEdited("src" + ext);
        const std::string target = saveAs ? Path("target" + ext) : source;
        fs::remove(target);
        if (fifo) {
          ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0);
        } else {
          WriteFile(fs::path(target).filename().string(), {1, 2, 3});
          fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        const size_t shown = boxes.texts().size();
        if (saveAs) {
          boxes.AcceptOk();
          dialogs.Choose(target);
          EXPECT_FALSE(doc->DoFileSaveAs());
        } else {
          // Save first asks about the file put in the trace's place, then
          // fails to write over it.
          boxes.Answer(plat::IDYES).AcceptOk();
          EXPECT_FALSE(doc->DoFileSave());
        }
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->m_strTraceName, source);
        ASSERT_EQ(boxes.texts().size(), shown + (saveAs ? 1 : 2));
        EXPECT_EQ(boxes.texts().back(), g_uiText[kTextCreateFileFailed]);
        if (fifo) {
          EXPECT_TRUE(fs::is_fifo(target));
        } else {
          EXPECT_EQ(ReadBack(target), (sorfix::Bytes{1, 2, 3}));
          EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        fs::remove(target);
        fs::remove(source);
      }
}

TEST_F(DocSave, RefusesToOverwriteAFileWithBlocksTheWriterWouldDrop) {
  sorfix::GenParams huge;
  huge.comment = std::string(20000, 'c');  // more than the texts kept
  const struct {
    const char* name;
    sorfix::Builder file;
  } atRisk[] = {
      // The maker's block makes the reader jump to the checksum: DataPts and
      // KeyEvents after it stay unread.
      {"unread.sor", sorfix::Builder().Gen().Fxd().Raw("YokogawaSpecial", {1, 2, 3}).Data().Key()},
      {"huge-comment.sor", sorfix::Builder().Gen(huge).Sup().Fxd().Data().Key()},
  };
  for (const auto& c : atRisk) {
    SCOPED_TRACE(c.name);
    const std::string path = OpenEdited(c.name, c.file);
    const sorfix::Bytes original = ReadBack(path);
    const size_t asked = boxes.seen().size();
    boxes.Answer(plat::IDNO);
    EXPECT_FALSE(doc->DoFileSave());
    ASSERT_EQ(boxes.seen().size(), asked + 1);
    EXPECT_EQ(boxes.seen().back().type & plat::MB_TYPEMASK, plat::MB_YESNO);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(ReadBack(path), original);
  }

  // Yes offers Save As; the copy is a file of our own, saved in place freely.
  const std::string path = OpenEdited("again.sor", atRisk[0].file);
  const sorfix::Bytes original = ReadBack(path);
  const size_t asked = boxes.seen().size();
  boxes.Answer(plat::IDYES);
  dialogs.Choose(Path("rescued"));
  ASSERT_TRUE(doc->DoFileSave());
  EXPECT_EQ(ReadBack(path), original);
  EXPECT_EQ(doc->m_strTraceName, Path("rescued.sor"));
  doc->SetModifiedFlag(true);
  EXPECT_TRUE(doc->DoFileSave());
  EXPECT_EQ(boxes.seen().size(), asked + 1);
}

// Makers' blocks, links, a UserName block that is not ours and padding go
// back as the file held them: Save in place asks nothing, and only the
// edited block changes.
TEST_F(DocSave, SavesInPlaceWhatTheWriterWritesBackWhole) {
  sorfix::UserName shortUser;
  shortUser.ver = 201;
  shortUser.size = kUserNameSizeShort;
  sorfix::UserName foreign;
  foreign.magic = 0x12345678;  // another program's block under our name
  const struct {
    const char* name;
    sorfix::Builder file;
  } whole[] = {
      {"typical.sor", sorfix::Builder::Typical()},  // a LnkParams listed empty
      {"no-links.sor", sorfix::Builder().Gen().Fxd().Data().Key().Lnk({0, 0}).User()},
      {"short-user.sor", sorfix::Builder().Gen().Fxd().Data().Key().User(shortUser)},
      // Standard blocks only, with the Map counted in the Map's count as
      // instruments write it: the entries read past the last one are bytes
      // of GenParams, not blocks.
      {"map-counted.sor", sorfix::Builder().Gen().Sup().Fxd().Key().Data().MapCount(7)},
      {"maker.sor", sorfix::Builder::Typical().Maker()},
      {"maker-between.sor", sorfix::Builder().Gen().Sup().Fxd().Maker("Extras").Data().Key().User()},
      {"links.sor", sorfix::Builder().Gen().Fxd().Data().Key().Lnk({1, 0, 7, 7, 7, 7}).User()},
      {"foreign-user.sor", sorfix::Builder().Gen().Fxd().Data().Key().User(foreign)},
      {"vendor-last.sor", sorfix::Builder::Typical().Raw("YokogawaSpecial", {1, 2, 3})},
      {"instrument.sor", sorfix::InstrumentLayout()},
  };
  for (const auto& c : whole) {
    SCOPED_TRACE(c.name);
    const std::string path = OpenEdited(c.name, c.file);
    const sorfix::Bytes file = ReadBack(path);
    std::strcpy(doc->m_sorRecord.gen.CableID, "EDITED");
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_STREQ(ReadSor(path)->gen.CableID, "EDITED");
    const sorfix::Bytes saved = ReadBack(path);
    for (const sorfix::Listing& l : sorfix::MapEntries(file)) {
      // Our own UserName block takes the markers and cumulative losses.
      const bool ours = l.name == "UserName" && std::string(c.name) != "foreign-user.sor";
      if (l.name == "GenParams" || l.name == "Cksum" || ours) continue;
      EXPECT_EQ(sorfix::ListedBlock(saved, l.name), sorfix::ListedBlock(file, l.name)) << l.name;
    }
  }
  EXPECT_TRUE(boxes.seen().empty());
}

// ---- Save As ----------------------------------------------------------------

TEST_F(DocSaveAs, AsksWithTheTwoFileTypesAndNoDefaultName) {
  OpenEdited("a.sor");
  dialogs.Cancel();
  EXPECT_FALSE(doc->DoFileSaveAs());
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(dialogs.seen().size(), 1u);
  const plat::FileDialogRequest& r = dialogs.seen()[0];
  EXPECT_FALSE(r.open);
  EXPECT_EQ(r.flags, plat::OFN_OVERWRITEPROMPT);
  EXPECT_EQ(r.defaultExt, "");
  EXPECT_EQ(r.fileName, "");
  const std::vector<plat::FileFilter> expected = plat::ParseFileFilters(kSaveAsFilter);
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].description, expected[0].description);
  EXPECT_EQ(r.filters[1].description, expected[1].description);
}

struct NameCase {
  const char* chosen;
  const char* written;
};

class DocSaveAsName : public DocSave, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DocSaveAsName, WritesUnderTheLowerCasedFileNameEndingInSor) {
  const NameCase& c = GetParam();
  std::filesystem::create_directory(Path("Sub"));
  const std::string source = OpenEdited("a.sor");
  CountingView view;
  doc->AddView(&view);
  doc->m_bReanalysed = 1;  // Save As leaves the analysis values alone
  doc->m_summary.fIor = 1.5f;
  const std::string written = Path(c.written);

  dialogs.Choose(Path(c.chosen));
  ASSERT_TRUE(doc->DoFileSaveAs());
  EXPECT_TRUE(Exists(written));
  if (Path(c.chosen) != written) {
    EXPECT_FALSE(Exists(Path(c.chosen)));
  }
  EXPECT_EQ(ReadSor(written)->fxd.groupIndex, 146800);
  EXPECT_EQ(doc->m_strTraceName, written);
  EXPECT_EQ(doc->GetPathName(), written);
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - [" + written + "]");
  EXPECT_EQ(view.updates, 1);
  EXPECT_EQ(view.lastHint, 0);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_TRUE(Exists(source));
}

INSTANTIATE_TEST_SUITE_P(DocSaveAs, DocSaveAsName,
                         ::testing::Values(NameCase{"copy", "copy.sor"}, NameCase{"COPY.SOR", "copy.sor"},
                                           NameCase{"x.trc", "x.trc.sor"},
                                           // The folder keeps its case.
                                           NameCase{"Sub/Copy.Sor", "Sub/copy.sor"}));

TEST_F(DocSaveAs, AsksBeforeReplacingAFileTheChooserDidNotAskAbout) {
  OpenEdited("a.sor");
  const std::string existing = WriteFile("copy.sor", {1, 2, 3});
  boxes.Answer(plat::IDNO);
  dialogs.Choose(Path("copy"));
  EXPECT_FALSE(doc->DoFileSaveAs());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"copy.sor already exists.\nDo you want to replace it?"});
  EXPECT_EQ(ReadBack(existing), (sorfix::Bytes{1, 2, 3}));
  EXPECT_TRUE(doc->IsModified());

  boxes.Answer(plat::IDYES);
  dialogs.Choose(Path("copy"));
  EXPECT_TRUE(doc->DoFileSaveAs());
  EXPECT_EQ(ReadSor(existing)->data.pointCount, 500);

  // The name the chooser already asked about is not asked again.
  dialogs.Choose(Path("copy.sor"));
  EXPECT_TRUE(doc->DoFileSaveAs());
  EXPECT_EQ(boxes.seen().size(), 2u);
}

TEST_F(DocSaveAs, AUnitChangeRelabelsTheCopyButNeverScalesItsRange) {
  const std::string source = OpenEdited("a.sor", WithUnit("mt"));
  SetLengthUnit("kft");
  dialogs.Choose(Path("one")).Choose(Path("two"));
  ASSERT_TRUE(doc->DoFileSaveAs());
  ASSERT_TRUE(doc->DoFileSaveAs());
  for (const char* name : {"one.sor", "two.sor"}) {
    auto rec = ReadSor(Path(name));
    EXPECT_STREQ(rec->fxd.distanceUnit, "ft") << name;
    EXPECT_EQ(rec->fxd.acquisitionRangeDistance, 200000u) << name;
  }
}

// Files with this maker's block count short averaging times in whole
// seconds. The block goes with every copy, so the copy keeps the time as
// stored and is read in seconds too.
TEST_F(DocSaveAs, TheCopyKeepsTheAveragingTimeOfAFileThatCountsSeconds) {
  const struct {
    const char* name;
    bool secondsBlock;
    uint16_t stored;
  } cases[] = {
      {"seconds.sor", true, 10},
      {"seconds-179.sor", true, 179},
      {"seconds-180.sor", true, 180},
      {"seconds-0.sor", true, 0},  // a stored 0 ("Unlimited") stays 0
      {"tenths.sor", false, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sorfix::FxdParams f;
    f.averagingTime = c.stored;
    sorfix::Builder b;
    b.Gen().Sup().Fxd(f).Key().Data();
    if (c.secondsBlock) b.Raw("ExfoNewProprietaryBlock 01", {1, 2, 3, 4});
    OpenEdited(c.name, b.MapCount(c.secondsBlock ? 8 : 7));
    const std::string copy = Path(std::string("copy-") + c.name);
    dialogs.Choose(copy);
    ASSERT_TRUE(doc->DoFileSaveAs());
    EXPECT_EQ(ReadSor(copy)->fxd.averagingTime, c.stored);

    // The window that made the copy saves it again: the copy keeps its time.
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(ReadSor(copy)->fxd.averagingTime, c.stored);

    // Opened again it still has the seconds block, and saving it again
    // keeps the time.
    auto again = std::make_unique<COtdrDoc>();
    ASSERT_EQ(again->OpenTraceFileByName(copy, 0, again->m_sorRecord, again->m_trcRecord), 1);
    EXPECT_EQ(again->m_bAvgTimeInSeconds, c.secondsBlock ? 1 : 0);
    again->SetModifiedFlag(true);
    ASSERT_TRUE(again->DoFileSave());
    EXPECT_EQ(ReadSor(copy)->fxd.averagingTime, c.stored);
  }
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(DocSaveAs, CancelAndBitmapExportLeaveTheTraceUnsaved) {
  const std::string source = OpenEdited("a.sor");
  dialogs.Cancel().Choose(Path("graph"), 2);
  EXPECT_FALSE(doc->DoFileSaveAs());
  EXPECT_FALSE(doc->DoFileSaveAs());
  // The path goes to the graph exactly as chosen; it adds the suffix.
  EXPECT_EQ(graph.paths, std::vector<std::string>{Path("graph")});
  EXPECT_FALSE(Exists(Path("graph")));
  EXPECT_FALSE(Exists(Path("graph.sor")));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->m_strTraceName, source);

  // No graph open: nothing is exported.
  g_pGraphExport = nullptr;
  dialogs.Choose(Path("graph2.bmp"), 2);
  EXPECT_FALSE(doc->DoFileSaveAs());
  EXPECT_EQ(graph.paths.size(), 1u);
}

TEST_F(DocSaveAs, AFailedWriteKeepsNameAndFlagAndSaysSo) {
  const std::string source = OpenEdited("a.sor");
  boxes.AcceptOk();
  dialogs.Choose(Path("no-such-folder/copy"));
  EXPECT_FALSE(doc->DoFileSaveAs());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{g_uiText[kTextCreateFileFailed]});
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->m_strTraceName, source);
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - [" + source + "]");
}

TEST_F(DocSaveAs, ATrcTraceIsSavedAsTrc) {
  OpenEditedTrc("t.trc");
  dialogs.Choose(Path("copy")).Choose(Path("Other.SOR")).Choose(Path("x.sor.sor"));
  ASSERT_TRUE(doc->DoFileSaveAs());
  EXPECT_EQ(doc->m_strTraceName, Path("copy.trc"));
  auto rec = ReadTrc(Path("copy.trc"));
  EXPECT_EQ(rec->pointCount, 50);
  EXPECT_EQ(rec->eventCount, 3);
  EXPECT_EQ(std::memcmp(rec->points, doc->m_trcRecord.points, 50 * sizeof(TrcPoint)), 0);
  EXPECT_FALSE(Exists(Path("copy.sor")));
  EXPECT_FALSE(doc->IsModified());

  ASSERT_TRUE(doc->DoFileSaveAs());
  EXPECT_EQ(doc->m_strTraceName, Path("other.trc"));
  EXPECT_EQ(ReadTrc(Path("other.trc"))->pointCount, 50);
  EXPECT_FALSE(Exists(Path("other.sor.trc")));
  // Only the last ending gives way.
  ASSERT_TRUE(doc->DoFileSaveAs());
  EXPECT_EQ(doc->m_strTraceName, Path("x.sor.trc"));
}

// ---- the message map ------------------------------------------------------------

TEST_F(DocCommands, SaveIsEnabledForAnEditedTraceOrAMovedMarker) {
  struct {
    const char* name;
    bool modified;
    int markerEdited;
    bool enabled;
  } cases[] = {
      {"/t/a.sor", true, 0, true},  {"/t/a.sor", false, 0, false}, {"space", true, 0, false},
      {"", true, 0, false},         {"space", false, 1, true},     {"/t/a.sor", false, 1, true},
  };
  for (const auto& c : cases) {
    doc->m_strTraceName = c.name;
    doc->SetModifiedFlag(c.modified);
    g_bMarkerEdited = c.markerEdited;
    plat::CmdUI ui(ID_FILE_SAVE);
    ASSERT_TRUE(doc->OnUpdateCmdUI(ui));
    EXPECT_EQ(ui.enabled(), c.enabled) << c.name << " " << c.modified << " " << c.markerEdited;
  }
}

TEST_F(DocCommands, TheNameRuleIsExactAndCaseSensitive) {
  const int ids[] = {ID_FILE_SAVE_AS, ID_EDIT_TRACE_INFO, ID_FILE_ASCII_EXPORT, ID_FILE_PRINT_TRACE,
                     ID_FILE_PRINT_PREVIEW_TRACE, ID_OTDR_ANALYSIS};
  struct {
    const char* name;
    bool enabled;
  } names[] = {{"space", false}, {"", false}, {"Space", true}, {"/data/trace.sor", true}};
  for (const auto& n : names) {
    doc->m_strTraceName = n.name;
    for (int id : ids) {
      plat::CmdUI ui(id);
      ASSERT_TRUE(doc->OnUpdateCmdUI(ui)) << id;
      EXPECT_EQ(ui.enabled(), n.enabled) << n.name << " " << id;
    }
  }
}

TEST_F(DocCommands, CommandsWhoseDialogsAreNotInstalledAreRoutedHereAndStayDisabled) {
  doc->m_strTraceName = "/data/trace.sor";
  for (int id : {ID_FILE_PRINT_OPTION, ID_FILE_BATCH_EDIT}) {
    EXPECT_TRUE(doc->OnCmdMsg(id)) << id;
    plat::CmdUI ui(id);
    ASSERT_TRUE(doc->OnUpdateCmdUI(ui)) << id;
    EXPECT_FALSE(ui.enabled()) << id;
  }
  for (int id : {ID_EDIT_TRACE_INFO, ID_FILE_ASCII_EXPORT}) EXPECT_TRUE(doc->OnCmdMsg(id)) << id;
  // Export Report is always enabled; without the reports library's seam
  // its command does nothing.
  plat::CmdUI report(ID_FILE_EXPORT_REPORT);
  ASSERT_TRUE(doc->OnUpdateCmdUI(report));
  EXPECT_TRUE(report.enabled());
  EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_EXPORT_REPORT));
  // Printing itself belongs to the trace graph.
  EXPECT_FALSE(doc->OnCmdMsg(ID_FILE_PRINT_TRACE));
  EXPECT_FALSE(doc->OnCmdMsg(ID_FILE_PRINT_PREVIEW_TRACE));
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_TRUE(dialogs.seen().empty());
}

TEST_F(DocCommands, CascadeRerunsTheInitialUpdateOfEveryView) {
  CountingView first, second;
  doc->AddView(&first);
  doc->AddView(&second);
  plat::CmdUI ui(ID_WINDOW_LAYOUT);
  doc->OnUpdateCmdUI(ui);
  EXPECT_TRUE(ui.enabled());
  EXPECT_TRUE(doc->OnCmdMsg(ID_WINDOW_LAYOUT));
  EXPECT_EQ(first.updates, 1);
  EXPECT_EQ(second.updates, 1);
  EXPECT_EQ(first.lastHint, 0);
  doc->RemoveView(&first);
  doc->RemoveView(&second);
}

TEST_F(DocCommands, TheSaveCommandsRouteToSaveAndSaveAs) {
  const std::string path = OpenEdited("a.sor");
  doc->m_nMarkerA = 77;
  EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(ReadSor(path)->user.markerA, 77);
  dialogs.Cancel();
  EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE_AS));
  EXPECT_EQ(dialogs.seen().size(), 1u);
}

TEST_F(DocCommands, ClosingAFrameOfAnEditedTraceAsksToSave) {
  std::filesystem::create_directory(Path("sub"));
  const std::string path = OpenEdited("sub/a.sor");
  const sorfix::Bytes original = ReadBack(path);
  doc->m_nMarkerA = 55;
  doc->SetModifiedFlag(false);
  EXPECT_TRUE(doc->CanCloseFrame());
  EXPECT_TRUE(boxes.seen().empty());

  doc->SetModifiedFlag(true);
  boxes.Answer(plat::IDCANCEL);
  EXPECT_FALSE(doc->CanCloseFrame());
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, "Save changes to a.sor?");
  EXPECT_EQ(boxes.seen()[0].type & plat::MB_TYPEMASK, plat::MB_YESNOCANCEL);

  boxes.Answer(plat::IDNO);
  EXPECT_TRUE(doc->CanCloseFrame());
  EXPECT_EQ(ReadBack(path), original);
  // Asked for every frame that closes, while the document stays edited.
  boxes.Answer(plat::IDNO);
  EXPECT_TRUE(doc->CanCloseFrame());

  boxes.Answer(plat::IDYES);
  EXPECT_TRUE(doc->CanCloseFrame());
  EXPECT_EQ(ReadSor(path)->user.markerA, 55);
  EXPECT_FALSE(doc->IsModified());

  // A save that fails keeps the frame open.
  doc->SetModifiedFlag(true);
  std::filesystem::remove_all(Path("sub"));
  boxes.Answer(plat::IDYES).AcceptOk();
  EXPECT_FALSE(doc->CanCloseFrame());
  EXPECT_EQ(boxes.texts().back(), g_uiText[kTextCreateFileFailed]);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocCommands, ClosingTheLastViewEmptiesTheEventsButKeepsTheTrace) {
  const std::string path = OpenEdited("a.sor");
  doc->m_nEventCount = 3;
  doc->m_events[2].fLoss = 0.25f;
  doc->m_nPoints = 500;
  auto first = std::make_unique<CountingView>();
  CountingView second;
  doc->AddView(first.get());
  doc->AddView(&second);

  first.reset();  // one view left: nothing happens
  EXPECT_EQ(doc->m_nEventCount, 3);
  EXPECT_EQ(second.updates, 0);

  doc->OnCloseDocument();
  EXPECT_EQ(second.updates, 1);
  EXPECT_EQ(second.lastHint, 0);
  EXPECT_EQ(doc->m_nEventCount, 0);
  EXPECT_EQ(doc->m_events[2].fLoss, 0.0f);
  EXPECT_EQ(doc->m_strTraceName, path);
  EXPECT_EQ(doc->GetPathName(), path);
  EXPECT_EQ(doc->m_sorRecord.data.pointCount, 500);

  // The framework's way: the last view leaves.
  doc->m_nEventCount = 2;
  doc->RemoveView(&second);
  EXPECT_EQ(doc->m_nEventCount, 0);
  EXPECT_EQ(doc->m_strTraceName, path);
}

}  // namespace
