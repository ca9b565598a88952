#pragma once
// The file-chooser service. The system code describes a chooser the way it
// was written against (open or save, default extension, initial name,
// flags, a filter string "Desc|*.a;*.b|Desc2|*.c||") and gets back the
// chosen path and the 1-based index of the filter that was selected.
//
// Every chooser goes through one handler: the application shell installs
// the one that shows a real dialog, tests install one that answers from a
// script. With no handler installed a chooser is cancelled.
//
// The service never adds a suffix to the chosen name, whatever the default
// extension says: the callers append their own.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace plat {

// Flags, with the values the system code is written in.
enum : unsigned {
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_ENABLETEMPLATE = 0x40,
  OFN_ALLOWMULTISELECT = 0x200,  // an open chooser may return several files
  OFN_CREATEPROMPT = 0x2000,
  OFN_ENABLESIZING = 0x800000,
};

struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;  // blanks around each pattern removed
};

// Splits a filter string into description and pattern pairs. The list ends
// at the first empty description (the closing "||") or at the end of the
// text; a description without a pattern part is dropped. Patterns are
// separated by ';'.
std::vector<FileFilter> ParseFileFilters(std::string_view filter);

// True when the file name (no folder) matches one of the filter's patterns.
// '*' stands for any run of bytes, '?' for one byte; letters match without
// regard to ASCII case, as file choosers on the platform the system was
// written for do. "*.*" matches every name, with or without a dot.
bool MatchesFileFilter(const FileFilter& filter, std::string_view fileName);

struct FileDialogRequest {
  bool open = true;  // false: a save chooser
  std::string title;       // empty: the chooser's own title
  std::string defaultExt;  // carried for the shell's display only
  std::string fileName;    // initial name, may be empty
  unsigned flags = 0;
  // An open chooser accepts only existing files unless this is off (or
  // OFN_CREATEPROMPT asks first).
  bool mustExist = true;
  std::vector<FileFilter> filters;
  int filterIndex = 1;  // 1-based filter selected at the start

  // For a real chooser; scripted handlers may ignore them or drive them.
  // extraWidget builds a pane shown under the standard controls (the chooser owns
  // it); onSelectionChanged hears every change of the current file, with
  // the full path, or "" when no file is current.
  std::function<QWidget*(QWidget* parent)> extraWidget;
  std::function<void(const std::string& path)> onSelectionChanged;
};

struct FileDialogAnswer {
  bool ok = false;  // false: cancelled
  std::string path;
  int filterIndex = 0;  // 1-based filter selected when the user confirmed
  // Every chosen path, in the order chosen (path is the first). Empty
  // means path alone.
  std::vector<std::string> paths{};
};

using FileDialogHandler = std::function<FileDialogAnswer(const FileDialogRequest&)>;

// Installs a handler and returns the one it replaces.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// Runs the installed handler; a cancelled answer without one.
FileDialogAnswer RunFileDialog(const FileDialogRequest& request);

// The chooser as the system code uses it: build it, DoModal, read the path
// and the filter index back.
class FileDialog {
public:
  FileDialog(bool open, std::string defaultExt, std::string fileName, unsigned flags, std::string_view filter);

  // IDOK or IDCANCEL (the message-box answers).
  int DoModal();

  FileDialogRequest& request() { return request_; }
  // The chosen path exactly as chosen.
  const std::string& GetPathName() const { return answer_.path; }
  // The chosen path's last component.
  std::string GetFileName() const;
  // Every chosen path: several with OFN_ALLOWMULTISELECT, else the one.
  std::vector<std::string> GetPathNames() const;
  int GetFilterIndex() const { return answer_.filterIndex; }

private:
  FileDialogRequest request_;
  FileDialogAnswer answer_;
};

// The chooser asked about replacing the name the person typed; the name a
// caller writes may differ (a suffix added, the file name lower-cased) and
// may be another file that exists. Then this asks "<name> already
// exists.\nDo you want to replace it?"; true: go on with target.
bool MayReplace(const std::string& chosen, const std::string& target);

}  // namespace plat
