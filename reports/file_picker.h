#pragma once
// The two-list trace-file picker that the Select Files and Batch Edit
// dialogs share: a folder tree, the folder's .sor files on the left, the
// chosen names on the right, and buttons that move names across. Every name
// that enters the chosen list is first checked as a trace file. All chosen
// names come from one folder, m_strFolder, which ends in '/'.
//
// Names are compared whole and with their letter case, and handed back as
// they are spelled on disk: on this system "A.sor" and "a.sor" are two
// files.
//
// The two dialogs differ in a few rules (Add All, how many chosen items
// Remove reads, when OK is possible); the hooks below carry those
// differences.

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/list_box.h"
#include "dialogs/folder_tree_ctrl.h"

// A list of names (folder or file names); no behaviour of its own.
class CTraceNameArray : public std::vector<std::string> {
public:
  using std::vector<std::string>::vector;
};

// The control ids of one picker in its dialog template.
struct FilePickerIds {
  int tree;
  int listFolder;    // "Files in Folder", left
  int listSelected;  // "Files to Edit", right
  int add;
  int insert;
  int addAll;
  int remove;
  int removeAll;
  int folderLabel;    // the three captions over the tree and the lists
  int listFolderLabel;
  int listSelectedLabel;
};

class CTraceFilePicker : public plat::Dialog {
public:
  // The most names one pick hands back, and the length from which a name
  // is left out.
  static constexpr int kMaxFiles = 2000;
  static constexpr size_t kMaxNameChars = 300;
  // How many chosen items Add and Insert read.
  static constexpr int kMaxMoveRead = 5000;

  CFolderTreeCtrl m_tree;
  plat::ListBox m_listSelected;
  plat::ListBox m_listFolder;
  std::string m_strFolder;
  // After OK: the chosen names in list order, m_nFileCount of them.
  CTraceNameArray m_fileNames;
  int m_nFileCount = 0;

  void OnFolderSelChanged(plat::HTREEITEM item);
  void OnAdd();
  virtual void OnAddAll();
  void OnInsert();
  void OnRemove();
  void OnRemoveAll();
  virtual void UpdateButtons();
  void UpdateListExtents();

protected:
  CTraceFilePicker(plat::DialogTemplate tpl, const FilePickerIds& ids, int removeReadCap);

  // Attaches the lists and the tree, shows the drives and opens the tree on
  // the current folder, which fills the left list. False when the tree
  // control cannot be attached.
  bool InitPicker();
  // The captions and buttons the picker's dialogs share, from the text table.
  void SetPickerTexts();
  // Fills m_fileNames from the chosen list: at most kMaxFiles names in list
  // order, as listed, names of kMaxNameChars or more left out.
  void StoreChosenNames();
  // Loads the controls from the members after the lists changed.
  virtual void RefreshControls();

  // The common button rules; the dialogs add theirs.
  void EnablePickerButtons();
  // Refuses a move that would put more than kMaxFiles names on the right,
  // with its message.
  bool MoveWouldExceedLimit(int moving);
  // "Already exist": the duplicate chosen and shown, the message; true when
  // name is already on the right.
  bool StopAtDuplicate(const std::string& name);
  // The Yes/No question about a name that is no trace file; true for Yes.
  bool AskToContinueAfterFormatError(const std::string& name);
  bool IsTraceFile(const std::string& name) const;
  // Deletes the moved names from the left list, highest index first.
  void DeleteMovedFromFolderList(std::vector<int> moved);

  const FilePickerIds ids_;

private:
  int removeReadCap_;
};
