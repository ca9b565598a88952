#pragma once
// A tree of folders (and, on request, files) filled lazily: a folder with
// content carries one empty placeholder child until it is expanded, every
// expansion reads the folder from disk again, and a collapse forgets its
// children. Without a root the tree's one top item is "/", the file system
// that holds every mounted volume.
//
// Item texts are path components with their bytes as on disk, so that
// GetItemPath gives back a path that exists even when a name is not valid
// UTF-8.

#include <string>

#include "platform/tree_ctrl.h"

class CFolderTreeCtrl : public plat::TreeCtrl {
public:
  // Image indices.
  enum : int { kImageFolder = 0, kImageOpenFolder = 1, kImageFile = 2, kImageDrive = 3 };

  // Empty root: the drives tree. False when the icons or the drives cannot
  // be had (m_strError says which).
  bool InitTree(const std::string& root, bool showFiles);
  // The item's full path, without a trailing '/' except for "/" itself.
  std::string GetItemPath(plat::HTREEITEM item) const;
  // Opens the tree down to the path's last component and selects it; 1 when
  // that component was found. A path that is not an existing folder in the
  // tree's reach returns 0 and changes nothing.
  int SelectPath(const std::string& path);

  bool InitImageList();
  bool InsertDrives();
  // The new item, or null when the entry cannot be had (it vanished).
  plat::HTREEITEM AddItem(plat::HTREEITEM parent, const std::string& path);
  void FillChildren(plat::HTREEITEM parent, const std::string& path);
  // Stops at the first folder, or, with files shown, the first file whose
  // name does not start with '.'.
  bool HasChildren(const std::string& path) const;
  static std::string GetLastComponent(const std::string& path);
  void ExpandItem(plat::HTREEITEM item, unsigned action);
  // The child whose text is name exactly, else the first that differs from
  // it in ASCII case only.
  plat::HTREEITEM FindChild(plat::HTREEITEM parent, const std::string& name) const;
  bool IsValidPath(const std::string& path) const;

  bool m_bShowFiles = false;
  std::string m_strError;
  std::string m_strRoot;  // with a trailing '/', or empty for the drives tree

protected:
  void OnItemExpanded(plat::HTREEITEM item, bool expanded) override;
};
