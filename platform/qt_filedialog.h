#pragma once
// The file and folder choosers on Qt's own (non-native) file dialog, so that
// they look and behave the same on every desktop and the filters can be made
// to match the way the system's users expect.

#include <functional>
#include <memory>
#include <string>

#include <QStringList>

#include "platform/filedialog.h"

class QFileDialog;
class QWidget;

namespace plat {

// The Qt name filters for a chooser's filters: "Desc (*.a *.b)". "*.*"
// becomes "*", so names without a dot show too.
QStringList QtNameFilters(const std::vector<FileFilter>& filters);

// The chooser a request describes, built but not shown. Patterns match
// without regard to case: instrument files named "TRACE.SOR" show under
// "*.sor". The extra pane and the selection callback are attached.
std::unique_ptr<QFileDialog> BuildQtFileDialog(const FileDialogRequest& request, QWidget* parent);

// The 1-based index of the filter the dialog has selected (1 when it
// cannot tell).
int QtSelectedFilterIndex(const QFileDialog& dialog);

// The questions asked once a name is chosen, through the message-box
// service: overwrite an existing file (save, OFN_OVERWRITEPROMPT), create a
// missing one (open, OFN_CREATEPROMPT). False: the person said no and the
// chooser shows again.
bool ConfirmChosenPath(const FileDialogRequest& request, const std::string& path);

// Installs the file-dialog handler that shows real choosers. parent chooses
// the owner window; without it, the active window.
void InstallQtFileDialogs(std::function<QWidget*()> parent = {});

// ---- Folder chooser ----

struct FolderDialogRequest {
  std::string title;          // shown as given; "Open" when empty
  std::string initialFolder;  // selected when the chooser opens; may be empty
};

struct FolderDialogAnswer {
  bool ok = false;
  std::string path;
};

using FolderDialogHandler = std::function<FolderDialogAnswer(const FolderDialogRequest&)>;

// Installs a handler and returns the one it replaces. With none installed,
// a folder chooser is cancelled. InstallQtFileDialogs installs the real one.
FolderDialogHandler SetFolderDialogHandler(FolderDialogHandler handler);

class FolderDialog {
public:
  FolderDialog() = default;
  void SetTitle(std::string title) { request_.title = std::move(title); }
  void SetInitialDir(std::string folder) { request_.initialFolder = std::move(folder); }
  // True when a folder was chosen.
  bool DoModal();
  // The chosen folder without a trailing '/', except the root "/".
  const std::string& GetPath() const { return path_; }
  const FolderDialogRequest& request() const { return request_; }

private:
  FolderDialogRequest request_;
  std::string path_;
};

// The folder chooser a request describes, built but not shown.
std::unique_ptr<QFileDialog> BuildQtFolderDialog(const FolderDialogRequest& request, QWidget* parent);

}  // namespace plat
