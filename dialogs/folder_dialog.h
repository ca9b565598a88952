#pragma once
// The folder chooser: a title above the folders, an initial folder, and the
// chosen folder's path.

#include <string>

class CFolderDialog {
public:
  CFolderDialog() = default;
  virtual ~CFolderDialog() = default;

  void SetTitle(const std::string& title) { m_strTitle = title; }
  void SetInitialDir(const std::string& folder) { m_strInitialDir = folder; }
  // 1 when a folder was chosen, else 0.
  int DoModal();
  std::string GetPath() const { return m_strPath; }

  std::string m_strPath;
  std::string m_strInitialDir;  // empty: none
  std::string m_strTitle;       // empty: "Open"
};
