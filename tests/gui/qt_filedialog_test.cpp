/*
 * Tests the Qt-backed file and folder choosers. It covers how a filter string becomes Qt name
 * filters and how a request becomes a configured QFileDialog (mode, title, start folder, filter
 * index, options). It also covers how a chosen path is confirmed through scripted message boxes,
 * and how the installed chooser is driven through its modal windows. TempFolder gives each test a
 * scratch folder, Listed reproduces the dialog's own filtering with QDir, and OnNextModals acts on
 * modal windows as they come up. Tests that replace a global handler keep the previous one and put
 * it back at the end.
 */
#include "platform/qt_filedialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMetaObject>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "support/scripted_boxes.h"

namespace {

namespace fs = std::filesystem;

// Owns a scratch folder that lives as long as the object; the destructor removes it with
// everything inside, and the error_code overload keeps that removal from throwing.
class TempFolder {
public:
  TempFolder() {
    char t[] = "/tmp/luma_fd_XXXXXX";
    // mkdtemp replaces the trailing XXXXXX of t in place and returns t, so the name is copied into
    // path before t goes out of scope.
    path = ::mkdtemp(t);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Writes a single "x", so the file exists with one byte, replacing any earlier file of that
  // name; returns the full path.
  std::string Touch(const std::string& name) const {
    std::ofstream(path + "/" + name) << "x";
    return path + "/" + name;
  }
  std::string path;
};

// The names a dialog's current filter lets through in folder, by the same
// wildcard rules and flags its file model uses.
QStringList Listed(const QFileDialog& dlg, const std::string& folder) {
  QString f = dlg.selectedNameFilter();
  // Takes the text between the last '(' and the closing character; for "Traces (*.sor *.TRC)" that
  // is "*.sor *.TRC", which split(' ') turns into two patterns.
  QString patterns = f.mid(f.lastIndexOf('(') + 1).chopped(1);
  QDir dir(QString::fromStdString(folder));
  // Directory flags are masked off so only files are listed, while CaseSensitive passes through
  // from the dialog; QDir::Name then sorts with upper case first.
  return dir.entryList(patterns.split(' '), dlg.filter() & ~QDir::Dirs & ~QDir::AllDirs, QDir::Name);
}

TEST(QtFileDialog, TranslatesFilters) {
  // A description that ends in its own patterns shows them once; "*.*"
  // becomes "*" so that names without a dot are listed too.
  auto filters = plat::ParseFileFilters("OTDR Files(*.sor)| *.sor|所有(*.*)| *.*|Traces|*.sor;*.TRC|Bin File(*.bin)|*.bin||");
  // "OTDR Files(*.sor)" already ends in its pattern and is kept as is; "*.*" is widened to "*";
  // the ';'-separated "*.sor;*.TRC" becomes space-separated in parentheses.
  EXPECT_EQ(plat::QtNameFilters(filters),
            (QStringList{"OTDR Files(*.sor)", "所有(*.*) (*)", "Traces (*.sor *.TRC)", "Bin File(*.bin)"}));
  plat::FileDialogRequest req;
  req.open = true;
  req.filters = filters;
  req.filterIndex = 1;
  std::unique_ptr<QFileDialog> dlg = plat::BuildQtFileDialog(req, nullptr);
  // "fileTypeCombo" is the object name of the filter combo in Qt's widget-based dialog, so it can
  // only be found when the native dialog is not used.
  auto* types = dlg->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  QStringList shown;
  for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
  EXPECT_EQ(shown, plat::QtNameFilters(filters));
  EXPECT_EQ(plat::QtSelectedFilterIndex(*dlg), 1);
}

TEST(QtFileDialog, PatternsMatchWithoutRegardToCase) {
  TempFolder dir;
  // Of these, only a.sor, B.SOR and c.Sor end in ".sor" ignoring case; d.sor.bak, noext and e.trc
  // must stay hidden under the first filter.
  for (const char* n : {"a.sor", "B.SOR", "c.Sor", "d.sor.bak", "noext", "e.trc"}) dir.Touch(n);
  plat::FileDialogRequest req;
  req.open = true;
  req.filters = plat::ParseFileFilters("OTDR Files(*.sor)| *.sor|所有(*.*)| *.*||");
  req.fileName = dir.path + "/";
  req.filterIndex = 1;
  std::unique_ptr<QFileDialog> dlg = plat::BuildQtFileDialog(req, nullptr);
  EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_FALSE(dlg->filter().testFlag(QDir::CaseSensitive));
  // Case-sensitive sorting puts "B.SOR" before the lower-case names, which is why it comes first.
  EXPECT_EQ(Listed(*dlg, dir.path), (QStringList{"B.SOR", "a.sor", "c.Sor"}));
  EXPECT_EQ(plat::QtSelectedFilterIndex(*dlg), 1);

  // nameFilters()[1] is the second filter, the "*" one, so the 1-based index reads 2.
  dlg->selectNameFilter(dlg->nameFilters()[1]);
  EXPECT_EQ(plat::QtSelectedFilterIndex(*dlg), 2);
  // "*.*" shows every file, those without a dot too.
  EXPECT_EQ(Listed(*dlg, dir.path).size(), 6);

  // Building anew with index 2 must preselect the second filter from the start, not only after a
  // user change.
  req.filterIndex = 2;
  EXPECT_EQ(plat::QtSelectedFilterIndex(*plat::BuildQtFileDialog(req, nullptr)), 2);
}

TEST(QtFileDialog, ModesTitlesAndStartName) {
  TempFolder dir;
  plat::FileDialogRequest save;
  save.open = false;
  save.fileName = dir.path + "/out.sor";
  std::unique_ptr<QFileDialog> s = plat::BuildQtFileDialog(save, nullptr);
  EXPECT_EQ(s->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(s->windowTitle(), "Save As");
  EXPECT_EQ(s->directory().absolutePath(), QString::fromStdString(dir.path));
  // The dialog itself never asks about overwriting; that question is asked by ConfirmChosenPath,
  // tested below.
  EXPECT_TRUE(s->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_TRUE(s->defaultSuffix().isEmpty());

  plat::FileDialogRequest create;
  create.title = "NEW OTDR";
  create.flags = plat::OFN_CREATEPROMPT;
  std::unique_ptr<QFileDialog> c = plat::BuildQtFileDialog(create, nullptr);
  EXPECT_EQ(c->windowTitle(), "NEW OTDR");
  EXPECT_EQ(c->fileMode(), QFileDialog::AnyFile);
  EXPECT_EQ(plat::BuildQtFileDialog(plat::FileDialogRequest{}, nullptr)->fileMode(), QFileDialog::ExistingFile);
}

TEST(QtFileDialog, PreviewPaneAndSelectionCallback) {
  TempFolder dir;
  const std::string file = dir.Touch("a.sor");
  std::vector<std::string> seen;
  QLabel* pane = nullptr;
  plat::FileDialogRequest req;
  // The factory is handed a parent inside the dialog; capturing the pane lets the test check where
  // it ended up.
  req.extraWidget = [&](QWidget* parent) { return pane = new QLabel("preview", parent); };
  req.onSelectionChanged = [&](const std::string& p) { seen.push_back(p); };
  std::unique_ptr<QFileDialog> dlg = plat::BuildQtFileDialog(req, nullptr);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(dlg->isAncestorOf(pane));
  emit dlg->currentChanged(QString::fromStdString(file));
  // Pointing at a folder rather than a file reports an empty string, so seen ends with "".
  emit dlg->currentChanged(QString::fromStdString(dir.path));
  EXPECT_EQ(seen, (std::vector<std::string>{file, ""}));
}

TEST(QtFileDialog, AsksBeforeOverwritingOrCreating) {
  TempFolder dir;
  const std::string there = dir.Touch("there.sor");
  const std::string missing = dir.path + "/missing.sor";
  plat::FileDialogRequest save;
  save.open = false;
  save.flags = plat::OFN_OVERWRITEPROMPT;
  plat::FileDialogRequest open;
  open.flags = plat::OFN_CREATEPROMPT;
  open.title = "NEW OTDR";

  ScriptedMessageBoxes boxes;
  // The answers are used in order: No to the first overwrite question, Yes to the second, No to
  // the create question.
  boxes.Answer(plat::IDNO).Answer(plat::IDYES).Answer(plat::IDNO);
  EXPECT_FALSE(plat::ConfirmChosenPath(save, there));
  EXPECT_TRUE(plat::ConfirmChosenPath(save, there));
  EXPECT_FALSE(plat::ConfirmChosenPath(open, missing));
  // No question where nothing is at stake.
  EXPECT_TRUE(plat::ConfirmChosenPath(save, missing));
  EXPECT_TRUE(plat::ConfirmChosenPath(open, there));
  save.flags = 0;
  EXPECT_TRUE(plat::ConfirmChosenPath(save, there));
  ASSERT_EQ(boxes.seen().size(), 3u);
  // The question names only the file, not its folder; with no title set, a save question is
  // captioned "Save As".
  EXPECT_EQ(boxes.seen()[0].text, "there.sor already exists.\nDo you want to replace it?");
  EXPECT_EQ(boxes.seen()[0].caption, "Save As");
  EXPECT_EQ(boxes.seen()[0].type & plat::MB_TYPEMASK, plat::MB_YESNO);
  EXPECT_EQ(boxes.seen()[2].text, "missing.sor\nThis file does not exist.\nDo you want to create it?");
  EXPECT_EQ(boxes.seen()[2].caption, "NEW OTDR");
}

// Runs each action, in turn, on the modal window that the code under test
// puts up next.
void OnNextModals(std::vector<std::function<void(QWidget*)>> actions) {
  // Shared state for the polling chain: the remaining actions, the next one to run, and how many
  // empty polls have been made so far across all actions.
  struct Runner {
    std::vector<std::function<void(QWidget*)>> actions;
    size_t next = 0;
    int polls = 0;
    // Posts a queued call to qApp, so it runs from whatever event loop is spinning, including the
    // one a modal exec starts. The lambda holds a shared_ptr to self, which keeps the Runner alive
    // until the last posted call has run.
    void Arm(std::shared_ptr<Runner> self) {
      QMetaObject::invokeMethod(
          qApp,
          [self] {
            // Between two showings nothing is modal; a closed window is hidden.
            QWidget* w = QApplication::activeModalWidget();
            if (w == nullptr) {
              // With no modal window up yet, it polls again, giving up silently after 100000 polls
              // in total.
              if (++self->polls < 100000) self->Arm(self);
              return;
            }
            // Only re-arms while actions remain, so each action runs on a separate showing of a
            // modal window.
            self->actions[self->next++](w);
            if (self->next < self->actions.size()) self->Arm(self);
          },
          Qt::QueuedConnection);
    }
  };
  auto r = std::make_shared<Runner>();
  r->actions = std::move(actions);
  r->Arm(r);
}

TEST(QtFileDialog, InstalledChooserAsksAgainAfterANo) {
  TempFolder dir;
  const std::string there = dir.Touch("there.sor");
  // Clears the current handler and keeps the previous one, which is restored at the end of the
  // test.
  plat::FileDialogHandler previousFiles = plat::SetFileDialogHandler({});
  plat::InstallQtFileDialogs();
  ScriptedMessageBoxes boxes;
  // The first overwrite question is answered No, which must bring the chooser back; the second is
  // answered Yes, so the chooser runs twice.
  boxes.Answer(plat::IDNO).Answer(plat::IDYES);
  int execs = 0;
  auto choose = [&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    ++execs;
    // Picks the second filter ("All") and the existing file, so the result checks both path and
    // filter index.
    dlg->selectNameFilter(dlg->nameFilters()[1]);
    dlg->selectFile("there.sor");
    static_cast<QDialog*>(dlg)->accept();
  };
  OnNextModals({choose, choose});
  // The arguments are: false for saving, the default extension "sor", the start name, the flags
  // and the filter string.
  plat::FileDialog fd(false, "sor", dir.path + "/there.sor", plat::OFN_OVERWRITEPROMPT,
                      "OTDR Files(*.sor)|*.sor|All|*.*||");
  EXPECT_EQ(fd.DoModal(), plat::IDOK);
  EXPECT_EQ(execs, 2);
  EXPECT_EQ(fd.GetPathName(), there);
  EXPECT_EQ(fd.GetFilterIndex(), 2);
  EXPECT_EQ(boxes.seen().size(), 2u);
  plat::SetFileDialogHandler(std::move(previousFiles));
  // Clears the folder handler as well, so no folder handler is left installed after this test.
  plat::SetFolderDialogHandler({});
}

TEST(FolderDialog, TitleStartFolderAndPath) {
  plat::FolderDialog none;
  EXPECT_FALSE(none.DoModal());  // nobody to ask: cancelled

  plat::FolderDialogRequest seen;
  std::string answer;
  // Records the request and reports success exactly when answer is non-empty, with answer as the
  // chosen path.
  plat::FolderDialogHandler previous = plat::SetFolderDialogHandler([&](const plat::FolderDialogRequest& r) {
    seen = r;
    return plat::FolderDialogAnswer{!answer.empty(), answer};
  });
  plat::FolderDialog dlg;
  dlg.SetTitle("Select Directory");
  dlg.SetInitialDir("/tmp");
  for (auto [given, kept] : {std::pair{"/data/traces/", "/data/traces"}, std::pair{"/", "/"},
                             std::pair{"/data//", "/data"}}) {
    answer = given;
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_EQ(dlg.GetPath(), kept);
  }
  EXPECT_EQ(seen.title, "Select Directory");
  EXPECT_EQ(seen.initialFolder, "/tmp");
  answer.clear();
  // A cancel also empties the path left from the previous success.
  EXPECT_FALSE(dlg.DoModal());
  EXPECT_EQ(dlg.GetPath(), "");
  plat::SetFolderDialogHandler(std::move(previous));

  // An empty title reads "Open" on the real chooser.
  std::unique_ptr<QFileDialog> q = plat::BuildQtFolderDialog({"", "/tmp"}, nullptr);
  EXPECT_EQ(q->windowTitle(), "Open");
  EXPECT_EQ(q->fileMode(), QFileDialog::Directory);
  EXPECT_EQ(q->directory().absolutePath(), "/tmp");
}

// The title is the text above the folder list, as well as the caption.
TEST(QtFileDialog, FolderChooserTitleShowsAboveTheFolders) {
  for (const std::string title : {"Select Directory", ""}) {
    const QString shown = title.empty() ? "Open" : QString::fromStdString(title);
    std::unique_ptr<QFileDialog> q = plat::BuildQtFolderDialog({title, "/tmp"}, nullptr);
    // Showing the dialog and then processing events lets layout and visibility settle before
    // geometry is compared.
    q->show();
    QCoreApplication::processEvents();
    QLabel* label = nullptr;
    for (QLabel* l : q->findChildren<QLabel*>()) {
      if (l->text() == shown && l->isVisible()) label = l;
    }
    ASSERT_NE(label, nullptr) << shown.toStdString();
    QAbstractItemView* folders = nullptr;
    for (QAbstractItemView* v : q->findChildren<QAbstractItemView*>()) {
      // "listView" and "treeView" are the object names of the folder views in Qt's widget-based
      // dialog; only the visible one counts.
      if (v->isVisible() && (v->objectName() == "listView" || v->objectName() == "treeView")) folders = v;
    }
    ASSERT_NE(folders, nullptr);
    const QRect labelRect(label->mapTo(q.get(), QPoint(0, 0)), label->size());
    const QRect foldersRect(folders->mapTo(q.get(), QPoint(0, 0)), folders->size());
    // Both rectangles are mapped into dialog coordinates, so the label's bottom can be compared
    // with the top of the folder view.
    EXPECT_LE(labelRect.bottom(), foldersRect.top());
    EXPECT_GE(label->width(), label->sizeHint().width()) << "the title is not cut";
    EXPECT_EQ(q->windowTitle(), shown);
  }
}

}  // namespace
