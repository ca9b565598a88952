/*
 * Builds Qt's non-native QFileDialog from a FileDialogRequest and installs handlers that run it
 * modally. The file dialog reopens until the chosen path passes the overwrite or create question.
 * The folder chooser is built the same way, and FolderDialog::DoModal trims trailing slashes from
 * its result. Filters become Qt name-filter strings, with 1-based indexes on the request side.
 * Each handler is held in a function-local static and swapped with std::exchange.
 */
#include "platform/qt_filedialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/modal.h"
#include "platform/msgbox.h"

namespace plat {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QWidget* OwnerOf(const std::function<QWidget*()>& parent) {
  // Called on every show, so the owner is the window active at that moment.
  return parent ? parent() : QApplication::activeWindow();
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // "/tmp/a.sor" gives "a.sor"; a path without '/' is returned whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FolderDialogHandler& FolderHandler() {
  static FolderDialogHandler handler;
  return handler;
}

std::string DropTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
  QStringList out;
  for (const FileFilter& f : filters) {
    QStringList patterns;
    for (const std::string& p : f.patterns) patterns << (p == "*.*" ? QStringLiteral("*") : Q(p));
    // A filter with no patterns still gets "*", so it never shows an empty "()".
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    // A description that already ends in its patterns is what the chooser
    // reads them from; appending them again would show them twice.
    const QString own = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    const QString description = Q(f.description);
    // "Traces (*.sor)" with pattern "*.sor" is kept as is, while "Traces" becomes "Traces
    // (*.sor)".
    out << (description.endsWith(own) ? description : description + QLatin1Char(' ') + own);
  }
  return out;
}

std::unique_ptr<QFileDialog> BuildQtFileDialog(const FileDialogRequest& request, QWidget* parent) {
  auto dlg = std::make_unique<QFileDialog>(parent);
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  // The overwrite question goes through the message-box service instead.
  dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
  dlg->setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (request.open) {
    // Any name is allowed when the file need not exist or may be created. Multiple selection takes
    // precedence over both cases.
    const bool anyName = !request.mustExist || (request.flags & OFN_CREATEPROMPT) != 0;
    dlg->setFileMode((request.flags & OFN_ALLOWMULTISELECT) != 0 ? QFileDialog::ExistingFiles
                     : anyName                                   ? QFileDialog::AnyFile
                                                                 : QFileDialog::ExistingFile);
  } else {
    dlg->setFileMode(QFileDialog::AnyFile);
  }
  dlg->setWindowTitle(!request.title.empty() ? Q(request.title)
                      : request.open         ? QStringLiteral("Open")
                                             : QStringLiteral("Save As"));

  const QStringList filters = QtNameFilters(request.filters);
  if (!filters.isEmpty()) {
    dlg->setNameFilters(filters);
    // An index out of range falls back to the first filter: with three filters, 0 or 5 selects
    // filter 1.
    int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex : 1;
    dlg->selectNameFilter(filters[index - 1]);
  }
  // Patterns match regardless of case, as on the system the users come from.
  dlg->setFilter(dlg->filter() & ~QDir::CaseSensitive);

  const QString name = Q(request.fileName);
  const QFileInfo info(name);
  // A name containing '/' opens in its own folder; a bare name opens in the current directory.
  // Only the file part is preselected.
  dlg->setDirectory(name.contains(QLatin1Char('/')) ? info.absolutePath() : QDir::currentPath());
  if (!name.isEmpty()) dlg->selectFile(info.fileName());

  if (request.extraWidget) {
    // The factory gets the dialog as parent; a null result adds nothing.
    if (QWidget* extra = request.extraWidget(dlg.get())) {
      if (auto* grid = qobject_cast<QGridLayout*>(dlg->layout())) {
        // A row of its own under the standard controls, across all columns.
        grid->addWidget(extra, grid->rowCount(), 0, 1, grid->columnCount());
      } else {
        // Without a grid layout the pane is only owned by the dialog, not placed in a layout.
        extra->setParent(dlg.get());
      }
    }
  }
  if (request.onSelectionChanged) {
    auto notify = request.onSelectionChanged;
    QObject::connect(dlg.get(), &QFileDialog::currentChanged, dlg.get(), [notify](const QString& path) {
      // A highlighted folder is reported as an empty string, so the callback only ever sees file
      // paths.
      notify(QFileInfo(path).isDir() ? std::string() : path.toStdString());
    });
  }
  return dlg;
}

int QtSelectedFilterIndex(const QFileDialog& dialog) {
  int i = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
  // A filter not found in the list counts as the first; the second filter gives 2.
  return i < 0 ? 1 : i + 1;
}

bool ConfirmChosenPath(const FileDialogRequest& request, const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be checked counts as missing.
  const bool exists = std::filesystem::exists(path, ec);
  const std::string caption = !request.title.empty() ? request.title : request.open ? "Open" : "Save As";
  // Only a save of an existing file with OFN_OVERWRITEPROMPT asks; answering Yes accepts the name.
  if (!request.open && exists && (request.flags & OFN_OVERWRITEPROMPT) != 0) {
    return MessageBox(BaseName(path) + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION,
                      caption) == IDYES;
  }
  if (request.open && !exists && (request.flags & OFN_CREATEPROMPT) != 0) {
    return MessageBox(BaseName(path) + "\nThis file does not exist.\nDo you want to create it?",
                      MB_YESNO | MB_ICONQUESTION, caption) == IDYES;
  }
  return true;
}

void InstallQtFileDialogs(std::function<QWidget*()> parent) {
  SetFileDialogHandler([parent](const FileDialogRequest& request) {
    std::unique_ptr<QFileDialog> dlg = BuildQtFileDialog(request, OwnerOf(parent));
    ModalScope modal;
    // Cancelling returns a not-ok answer. Answering No to a question shows the same dialog again
    // with its state kept.
    while (dlg->exec() == QDialog::Accepted) {
      const QStringList chosen = dlg->selectedFiles();
      if (chosen.isEmpty()) continue;
      const std::string path = chosen.front().toStdString();
      if (!ConfirmChosenPath(request, path)) continue;
      // path is the first selected file, and paths lists every selection, including that first one
      // again.
      FileDialogAnswer answer{true, path, QtSelectedFilterIndex(*dlg), {}};
      for (const QString& p : chosen) answer.paths.push_back(p.toStdString());
      return answer;
    }
    return FileDialogAnswer{};
  });
  SetFolderDialogHandler([parent](const FolderDialogRequest& request) {
    std::unique_ptr<QFileDialog> dlg = BuildQtFolderDialog(request, OwnerOf(parent));
    ModalScope modal;
    // Cancelling or accepting with nothing selected both give a not-ok answer.
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return FolderDialogAnswer{};
    return FolderDialogAnswer{true, dlg->selectedFiles().front().toStdString()};
  });
}

FolderDialogHandler SetFolderDialogHandler(FolderDialogHandler handler) {
  return std::exchange(FolderHandler(), std::move(handler));
}

bool FolderDialog::DoModal() {
  // Cleared first, so GetPath is empty after any failure.
  path_.clear();
  if (!FolderHandler()) return false;
  FolderDialogAnswer answer = FolderHandler()(request_);
  // An empty path counts as a cancel even when the handler said ok.
  if (!answer.ok || answer.path.empty()) return false;
  path_ = DropTrailingSlashes(std::move(answer.path));
  return true;
}

std::unique_ptr<QFileDialog> BuildQtFolderDialog(const FolderDialogRequest& request, QWidget* parent) {
  auto dlg = std::make_unique<QFileDialog>(parent);
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  dlg->setOption(QFileDialog::ShowDirsOnly, true);
  dlg->setFileMode(QFileDialog::Directory);
  const QString title = request.title.empty() ? QStringLiteral("Open") : Q(request.title);
  dlg->setWindowTitle(title);
  // The title also stands above the folders, where the person looks: the
  // chooser's rows move down one to make room for it.
  if (auto* grid = qobject_cast<QGridLayout*>(dlg->layout())) {
    struct Placed {
      QLayoutItem* item;
      int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> placed;
    // Each position is read before takeAt(0) removes the item, since removal shifts the remaining
    // indices.
    while (grid->count() > 0) {
      Placed p{};
      grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
      p.item = grid->takeAt(0);
      placed.push_back(p);
    }
    // At least one column, so the label always spans a valid range.
    const int columns = std::max(1, grid->columnCount());
    // Every item goes back one row lower, leaving row 0 free for the label.
    for (const Placed& p : placed) grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
    auto* label = new QLabel(title, dlg.get());
    label->setObjectName("folderTitle");
    grid->addWidget(label, 0, 0, 1, columns);
  }
  if (!request.initialFolder.empty()) {
    // With no initial folder, the dialog keeps Qt's default directory.
    dlg->setDirectory(Q(request.initialFolder));
  }
  return dlg;
}

}  // namespace plat
