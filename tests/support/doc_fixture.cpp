/*
 * Implements the document fixture and a scripted file chooser. ScriptedFileDialogs installs its
 * own chooser handler for its lifetime and answers each request from a queue. DocFixture loads the
 * language texts and resets the globals, and points the global graph-export pointer at its
 * recorder. At teardown it resets them again and checks that every scripted box and chooser was
 * used.
 */
#include "support/doc_fixture.h"

#include <sys/stat.h>

#include "document/app_globals.h"
#include "document/sor_reader.h"
#include "platform/fileio.h"
#include "platform/window_title.h"
#include "uitext/ui_text.h"

ScriptedFileDialogs::ScriptedFileDialogs() {
  // The previous handler is kept so the destructor can put it back. Every request is recorded in
  // seen_ before it is answered.
  previous_ = plat::SetFileDialogHandler([this](const plat::FileDialogRequest& req) {
    seen_.push_back(req);
    if (script_.empty()) {
      ADD_FAILURE() << "unscripted file chooser";
      // A default answer acts as a cancelled chooser, so the code under test goes on after the
      // failure is reported.
      return plat::FileDialogAnswer{};
    }
    plat::FileDialogAnswer a = script_.front();
    script_.pop_front();
    return a;
  });
}

ScriptedFileDialogs::~ScriptedFileDialogs() { plat::SetFileDialogHandler(std::move(previous_)); }

ScriptedFileDialogs& ScriptedFileDialogs::Choose(const std::string& path, int filterIndex) {
  script_.push_back({true, path, filterIndex, {}});
  return *this;
}

ScriptedFileDialogs& ScriptedFileDialogs::ChooseMany(const std::vector<std::string>& paths) {
  // The single-path field carries the first path, or an empty string when none are given. The
  // filter index is 1.
  plat::FileDialogAnswer a{true, paths.empty() ? std::string() : paths.front(), 1, paths};
  script_.push_back(a);
  return *this;
}

ScriptedFileDialogs& ScriptedFileDialogs::Cancel() {
  script_.push_back({});
  return *this;
}

DocFixture::DocFixture() {
  InitLanguageStrings();
  SelectLanguage(0);
  ResetGlobals();
  // The pointer is set after ResetGlobals and cleared first in the destructor, so the global never
  // points at a destroyed recorder.
  g_pGraphExport = &graph;
}

DocFixture::~DocFixture() {
  g_pGraphExport = nullptr;
  ResetGlobals();
  EXPECT_EQ(boxes.unanswered(), 0) << "message boxes scripted but not shown";
  EXPECT_EQ(dialogs.unanswered(), 0) << "file choosers scripted but not shown";
}

void DocFixture::ResetGlobals() {
  SetLengthUnit("km");
  g_strPreviewUnit = "km";
  g_bMarkerEdited = 0;
  plat::SetMainWindowTitle("");
}

std::string DocFixture::WriteSor(const std::string& name, const sorfix::Builder& b) const {
  return dir.Write(name, b.Build());
}

std::string DocFixture::WriteTrc(const std::string& name, const TrcFileParts& parts) const {
  return dir.Write(name, BuildTrcFile(parts));
}

sorfix::Bytes DocFixture::ReadBack(const std::string& path) {
  sorfix::Bytes out;
  // SIZE_MAX lifts any size limit on the read.
  plat::ReadWholeFile(path, SIZE_MAX, out);
  return out;
}

bool DocFixture::Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

int DocFixture::OpenByName(const std::string& path) {
  return doc->OpenTraceFileByName(path, 0, doc->m_sorRecord, doc->m_trcRecord);
}

int DocFixture::OpenQuiet(const std::string& path) {
  return doc->OpenTraceFile(path, 0, doc->m_sorRecord, doc->m_trcRecord);
}

std::unique_ptr<SorRecord> DocFixture::ReadSor(const std::string& path) {
  auto rec = std::make_unique<SorRecord>();
  sorfix::Bytes bytes = ReadBack(path);
  SorReadFlags flags;
  // A refused read fails the test, but a record is still returned to the caller.
  EXPECT_TRUE(ReadSorImage(bytes.data(), static_cast<uint32_t>(bytes.size()), *rec, flags)) << path;
  return rec;
}
