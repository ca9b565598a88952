/*
 * Runs a folder chooser titled "Open" when no title is set, and keeps the path only when a folder
 * is chosen.
 */
#include "dialogs/folder_dialog.h"

#include "platform/qt_filedialog.h"

int CFolderDialog::DoModal() {
  plat::FolderDialog chooser;
  chooser.SetTitle(m_strTitle.empty() ? "Open" : m_strTitle);
  chooser.SetInitialDir(m_strInitialDir);
  if (!chooser.DoModal()) return 0;
  m_strPath = chooser.GetPath();
  return 1;
}
