/*
 * Runs a two-list file chooser. Picking a folder in the tree fills the left list with that
 * folder's sorted .sor/.SOR names and empties the right list. Add, Add All, Insert, Remove and
 * Remove All then move names between the lists. Each move into the right list first checks the
 * count cap, stops at the first name already there, and asks whether to go on when a file is not a
 * trace. Moved names leave the left list only after the loop, and every change is followed by new
 * horizontal extents and button states.
 */
#include "reports/file_picker.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "document/sor_checksum.h"
#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "platform/textcodec.h"
#include "platform/wait_cursor.h"
#include "dialogs/sort_strings.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// Only these exact endings are listed: a mixed-case "a.Sor" is not.
bool IsListedName(const std::string& name) { return plat::EndsWith(name, "sor") || plat::EndsWith(name, "SOR"); }

// The item that holds exactly name, or LB_ERR. The whole name with its
// letter case: "b.sor" is not "b.sor.old.sor", and on this system "A.sor"
// and "a.sor" are two files.
int FindName(const plat::ListBox& list, const std::string& name) {
  const int count = list.GetCount();
  // A linear scan with exact string equality, so each lookup reads every item's text until it
  // finds a match.
  for (int i = 0; i < count; ++i)
    if (list.GetText(i) == name) return i;
  return plat::LB_ERR;
}

}  // namespace

// removeReadCap is the most selected items that Remove reads. The handlers are bound by the ids in
// ids, so those must name controls of tpl.
CTraceFilePicker::CTraceFilePicker(plat::DialogTemplate tpl, const FilePickerIds& ids, int removeReadCap)
    : plat::Dialog(std::move(tpl)), ids_(ids), removeReadCap_(removeReadCap) {
  OnCommand(ids_.add, [this] { OnAdd(); });
  OnCommand(ids_.addAll, [this] { OnAddAll(); });
  OnCommand(ids_.insert, [this] { OnInsert(); });
  OnCommand(ids_.remove, [this] { OnRemove(); });
  OnCommand(ids_.removeAll, [this] { OnRemoveAll(); });
}

bool CTraceFilePicker::InitPicker() {
  // A tree that is already attached means the picker was set up before: a second call returns true
  // without binding the list handlers twice.
  if (m_tree.widget() != nullptr) return true;
  m_listFolder.SubclassDlgItem(ids_.listFolder, this);
  m_listSelected.SubclassDlgItem(ids_.listSelected, this);
  m_listFolder.SetSelChangeHandler([this] { UpdateButtons(); });
  m_listSelected.SetSelChangeHandler([this] { UpdateButtons(); });
  m_listFolder.SetDblClkHandler([this] { OnAdd(); });
  m_listSelected.SetDblClkHandler([this] { OnRemove(); });
  // Nothing is chosen yet: the buttons follow the empty lists until the
  // tree's folder fills the left one (or when the current folder cannot be
  // found in the tree).
  UpdateButtons();
  // The lists are attached before the tree, so a failed tree attach still leaves working, empty
  // lists whose buttons are disabled.
  if (!m_tree.SubclassDlgItem(ids_.tree, this)) return false;
  m_tree.SetSelChangedHandler([this](plat::HTREEITEM item) { OnFolderSelChanged(item); });
  m_tree.InitTree("", false);
  m_tree.SelectPath(plat::GetCurrentDirectory());
  return true;
}

void CTraceFilePicker::SetPickerTexts() {
  const std::pair<int, int> texts[] = {
      {ids_.folderLabel, kTextPickerFolder},
      {ids_.listFolderLabel, kTextPickerFilesInFolder},
      {ids_.listSelectedLabel, kTextPickerFilesToEdit},
      {ids_.add, kTextPickerAdd},
      {ids_.insert, kTextPickerInsert},
      {ids_.addAll, kTextPickerAddAll},
      {ids_.remove, kTextPickerRemove},
      {ids_.removeAll, kTextPickerRemoveAll},
  };
  for (const auto& [id, entry] : texts) SetDlgItemText(id, g_uiText[entry]);
}

void CTraceFilePicker::OnFolderSelChanged(plat::HTREEITEM item) {
  // A null item leaves both lists as they were.
  if (item == nullptr) return;
  m_listFolder.ResetContent();
  m_strFolder = m_tree.GetItemPath(item);
  // The trailing slash lets IsTraceFile join m_strFolder + name directly: "/data" becomes
  // "/data/", and an empty path becomes "/".
  if (m_strFolder.empty() || m_strFolder.back() != '/') m_strFolder += '/';

  // Every entry that is not a folder is a candidate; a folder that cannot be
  // read lists nothing.
  CTraceNameArray files;
  std::error_code ec;
  // Errors go to ec instead of throwing. An error partway through the folder ends the loop,
  // keeping the names gathered so far.
  for (std::filesystem::directory_iterator it(m_strFolder, ec), end; !ec && it != end; it.increment(ec)) {
    // typeError is ignored: an entry whose type cannot be read is not a directory here, so it is
    // still a candidate.
    std::error_code typeError;
    if (!it->is_directory(typeError)) files.push_back(it->path().filename().string());
  }
  // All names are sorted before the .sor filter, so the left list keeps SortStringArray's order.
  SortStringArray(files);
  {
    plat::WaitCursor wait;
    for (const std::string& name : files)
      if (IsListedName(name)) m_listFolder.AddString(name);
  }
  // The chosen names all belong to one folder, so changing folder drops them.
  m_listSelected.ResetContent();
  UpdateListExtents();
  UpdateButtons();
  RefreshControls();
}

bool CTraceFilePicker::MoveWouldExceedLimit(int moving) {
  // Example: 1995 names on the right and 6 moving gives 2001, which is more than kMaxFiles (2000),
  // so nothing moves; with 5 moving, the move goes ahead.
  if (moving + m_listSelected.GetCount() <= kMaxFiles) return false;
  plat::MessageBox(g_uiText[kTextFilesMoreThan] + std::to_string(kMaxFiles), plat::MB_OK | plat::MB_ICONEXCLAMATION);
  return true;
}

bool CTraceFilePicker::StopAtDuplicate(const std::string& name) {
  const int found = FindName(m_listSelected, name);
  if (found == plat::LB_ERR) return false;
  // Clears every selection, then selects, focuses and scrolls to the existing item, so that the
  // message points at it.
  m_listSelected.SetSel(-1, false);
  m_listSelected.SetSel(found);
  m_listSelected.SetCaretIndex(found);
  m_listSelected.SetTopIndex(found);
  RefreshControls();
  plat::MessageBox(name + "  Already exist !", plat::MB_OK | plat::MB_ICONEXCLAMATION);
  return true;
}

bool CTraceFilePicker::AskToContinueAfterFormatError(const std::string& name) {
  const std::string text = name + " \n" + g_uiText[kTextFormatError] + " \n" + g_uiText[kTextContinueQuestion];
  return plat::MessageBox(text, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

bool CTraceFilePicker::IsTraceFile(const std::string& name) const { return IsValidTraceFile(m_strFolder + name); }

void CTraceFilePicker::DeleteMovedFromFolderList(std::vector<int> moved) {
  // Only the first kMaxMoveRead indexes are kept before deleting.
  if (moved.size() > static_cast<size_t>(kMaxMoveRead)) moved.resize(kMaxMoveRead);
  // Deleting from the highest index down keeps the lower indexes valid. Deleting 2 before 5 would
  // shift the item at 5 to 4.
  std::sort(moved.begin(), moved.end());
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) m_listFolder.DeleteString(*it);
}

void CTraceFilePicker::OnAdd() {
  // At most kMaxMoveRead selected indexes are read. The cap check uses that count, not the number
  // that actually moves.
  const std::vector<int> chosen = m_listFolder.GetSelItems(kMaxMoveRead);
  if (MoveWouldExceedLimit(static_cast<int>(chosen.size()))) return;
  std::vector<int> moved;
  for (int i : chosen) {
    const std::string name = m_listFolder.GetText(i);
    // The first duplicate ends the loop; names before it have already moved and stay moved.
    if (StopAtDuplicate(name)) break;
    // Add takes a name the person vouched for.
    if (!IsTraceFile(name) && !AskToContinueAfterFormatError(name)) break;
    // Reached for a trace file, or for a non-trace file the person answered Yes to. On No the loop
    // stopped above.
    m_listSelected.AddString(name);
    moved.push_back(i);
  }
  DeleteMovedFromFolderList(std::move(moved));
  UpdateListExtents();
  UpdateButtons();
}

void CTraceFilePicker::OnAddAll() {
  const int count = m_listFolder.GetCount();
  // The whole left list is checked against the cap, including names that will later be skipped as
  // duplicates or non-trace files.
  if (MoveWouldExceedLimit(count)) return;
  std::vector<int> moved;
  for (int i = 0; i < count; ++i) {
    const std::string name = m_listFolder.GetText(i);
    if (StopAtDuplicate(name)) break;
    if (IsTraceFile(name)) {
      m_listSelected.AddString(name);
      moved.push_back(i);
    } else if (!AskToContinueAfterFormatError(name)) {
      break;
    }
  }
  DeleteMovedFromFolderList(std::move(moved));
  UpdateListExtents();
  UpdateButtons();
}

void CTraceFilePicker::OnInsert() {
  // Insert needs exactly one anchor item on the right; the moved names go in at its position.
  if (m_listSelected.GetSelCount() != 1) return;
  const std::vector<int> chosen = m_listFolder.GetSelItems(kMaxMoveRead);
  if (MoveWouldExceedLimit(static_cast<int>(chosen.size()))) return;
  // at advances with each insertion so the names keep their order. Example: anchor 3 and two names
  // puts them at 3 and 4, and the anchor moves to 5.
  const int position = m_listSelected.GetCaretIndex();
  int at = position;
  std::vector<int> moved;
  for (int i : chosen) {
    const std::string name = m_listFolder.GetText(i);
    if (StopAtDuplicate(name)) break;
    if (IsTraceFile(name)) {
      m_listSelected.InsertString(at++, name);
      moved.push_back(i);
    } else if (!AskToContinueAfterFormatError(name)) {
      break;
    }
  }
  DeleteMovedFromFolderList(std::move(moved));
  // The first inserted name, or the item that was chosen when nothing
  // moved, is the one chosen now.
  m_listSelected.SetSel(-1, false);
  m_listSelected.SetSel(position);
  m_listSelected.SetCaretIndex(position);
  RefreshControls();
  UpdateListExtents();
  UpdateButtons();
}

void CTraceFilePicker::OnRemove() {
  // removeReadCap_ bounds how many selected indexes are read; with more selected, only that many
  // move.
  const std::vector<int> chosen = m_listSelected.GetSelItems(removeReadCap_);
  // Back at the end of the left list, not in sorted order.
  for (int i : chosen) {
    const std::string name = m_listSelected.GetText(i);
    // A name already on the left is not added again, though it still leaves the right list.
    if (FindName(m_listFolder, name) == plat::LB_ERR) m_listFolder.AddString(name);
  }
  // Walks chosen backwards so that, with ascending indexes, each deletion leaves the indexes still
  // to come unchanged.
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) m_listSelected.DeleteString(*it);
  UpdateListExtents();
  UpdateButtons();
  RefreshControls();
}

void CTraceFilePicker::OnRemoveAll() {
  const int count = m_listSelected.GetCount();
  // No cap applies here: every right-hand name returns unless the left list already holds it.
  for (int i = 0; i < count; ++i) {
    const std::string name = m_listSelected.GetText(i);
    if (FindName(m_listFolder, name) == plat::LB_ERR) m_listFolder.AddString(name);
  }
  m_listSelected.ResetContent();
  UpdateListExtents();
  UpdateButtons();
}

void CTraceFilePicker::EnablePickerButtons() {
  const int chosenRight = m_listSelected.GetSelCount();
  const int chosenLeft = m_listFolder.GetSelCount();
  EnableWindow(ids_.remove, chosenRight > 0);
  EnableWindow(ids_.removeAll, m_listSelected.GetCount() > 0);
  EnableWindow(ids_.add, chosenLeft > 0);
  EnableWindow(ids_.addAll, m_listFolder.GetCount() > 0);
  // Insert needs one anchor on the right and at least one name chosen on the left.
  EnableWindow(ids_.insert, chosenRight == 1 && chosenLeft > 0);
}

void CTraceFilePicker::UpdateButtons() {
  EnablePickerButtons();
  // OK needs at least one chosen name. UpdateButtons is virtual, so an override replaces this
  // rule.
  EnableWindow(plat::IDOK, m_listSelected.GetCount() > 0);
}

void CTraceFilePicker::UpdateListExtents() {
  for (plat::ListBox* box : {&m_listFolder, &m_listSelected}) {
    const int count = box->GetCount();
    const int average = box->GetAverageCharWidth();
    int widest = 0;
    // Each list's extent is its widest name plus one average character width; an empty list gets
    // 0.
    for (int i = 0; i < count; ++i) widest = std::max(widest, box->GetTextWidth(box->GetText(i)) + average);
    box->SetHorizontalExtent(widest);
  }
}

// UpdateData(false) writes the members into the controls.
void CTraceFilePicker::RefreshControls() { UpdateData(false); }

void CTraceFilePicker::StoreChosenNames() {
  m_fileNames.clear();
  // Example: 2500 names on the right give a count of 2000, and items past that are not read.
  const int count = std::min(m_listSelected.GetCount(), kMaxFiles);
  for (int i = 0; i < count; ++i) {
    std::string name = m_listSelected.GetText(i);
    // A name of 300 or more characters is dropped, so m_nFileCount can end up below count.
    if (name.size() < kMaxNameChars) m_fileNames.push_back(std::move(name));
  }
  m_nFileCount = static_cast<int>(m_fileNames.size());
}
