#pragma once
// A document on the heap with everything a test of it needs around it: a
// temporary folder for real files, the English UI texts, scripted message
// boxes and file choosers, a recording bitmap-export seam, and the
// cross-window globals that opening and saving read, put back to their
// start values before and after each test.
//
//   class DocOpen : public DocFixture {};
//   TEST_F(DocOpen, Example) {
//     std::string path = WriteSor("a.sor");        // a valid builder file
//     ASSERT_TRUE(OpenByName(path));
//     dialogs.Choose(Path("copy"), 1);
//     EXPECT_TRUE(doc->DoFileSaveAs());
//   }

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "document/graph_export.h"
#include "document/otdr_doc.h"
#include "platform/filedialog.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"
#include "support/trc_builder.h"

// Scripts the file choosers of the code under test, like
// ScriptedMessageBoxes does the message boxes: each chooser takes the next
// answer; a chooser with none left fails the running test (and is
// cancelled).
class ScriptedFileDialogs {
public:
  ScriptedFileDialogs();
  ~ScriptedFileDialogs();
  ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
  ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

  // The next chooser returns path with the 1-based filter index.
  ScriptedFileDialogs& Choose(const std::string& path, int filterIndex = 1);
  ScriptedFileDialogs& Cancel();
  // The next chooser returns several paths (a multiple selection).
  ScriptedFileDialogs& ChooseMany(const std::vector<std::string>& paths);

  const std::vector<plat::FileDialogRequest>& seen() const { return seen_; }
  int unanswered() const { return static_cast<int>(script_.size()); }

private:
  std::deque<plat::FileDialogAnswer> script_;
  std::vector<plat::FileDialogRequest> seen_;
  plat::FileDialogHandler previous_;
};

// Stands in for the trace graph: records the paths it is asked to export.
class RecordingGraphExport : public GraphBitmapExport {
public:
  void SaveGraphAsBitmap(const std::string& path) override { paths.push_back(path); }
  std::vector<std::string> paths;
};

// A view that counts its updates.
class CountingView : public plat::View {
public:
  void OnUpdate(plat::View*, long hint) override {
    ++updates;
    lastHint = hint;
  }
  int updates = 0;
  long lastHint = -1;
};

class DocFixture : public ::testing::Test {
protected:
  DocFixture();
  ~DocFixture() override;

  // Full path of name in the temporary folder.
  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
  std::string WriteFile(const std::string& name, const sorfix::Bytes& bytes) const { return dir.Write(name, bytes); }
  std::string WriteSor(const std::string& name, const sorfix::Builder& b = sorfix::Builder::Typical()) const;
  std::string WriteTrc(const std::string& name, const TrcFileParts& parts = SampleTrcParts(3, 50)) const;
  // The bytes of a file, empty when it cannot be read.
  static sorfix::Bytes ReadBack(const std::string& path);
  static bool Exists(const std::string& path);

  // Opens into the document's own records.
  int OpenByName(const std::string& path);
  int OpenQuiet(const std::string& path);
  // Reads a file into a fresh record on the heap, the way the tests look at
  // what was written. Fails the test when the reader refuses it.
  std::unique_ptr<SorRecord> ReadSor(const std::string& path);

  std::unique_ptr<COtdrDoc> doc = std::make_unique<COtdrDoc>();
  sorfix::TempDir dir;
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs dialogs;
  RecordingGraphExport graph;

private:
  void ResetGlobals();
};
