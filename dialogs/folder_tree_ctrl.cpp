/*
 * Fills a tree control with the folders, and optionally the files, under a root path, or under "/"
 * when no root is given, reading a folder's entries only when its item is expanded. Each folder
 * item with content gets one empty placeholder child so it shows an expand button; expanding swaps
 * the placeholder for the sorted entries through FillChildren, and collapsing drops them and puts
 * the placeholder back. An item's path is rebuilt from its own text and its ancestors' texts: the
 * top item holds a full path and each lower item only its last name. SelectPath walks a path one
 * component at a time from the top and expands each match, trying exact names first and then names
 * that differ only in ASCII letter case.
 */
#include "dialogs/folder_tree_ctrl.h"

#include <QIcon>
#include <QTreeWidget>

#include <dirent.h>
#include <sys/stat.h>

#include <deque>
#include <vector>

#include "platform/file_icons.h"
#include "platform/fileio.h"
#include "platform/wait_cursor.h"
#include "dialogs/sort_strings.h"

namespace {

// The failing step stores one of these texts in m_strError before it returns false or null.
constexpr char kErrImageList[] = "Cannot retrieve the Handle of SystemImageList!";
constexpr char kErrDrives[] = "Error Getting Logical DriveStrings!";
constexpr char kErrFileInfo[] = "Error Gettting SystemFileInfo!";

// Adds no second slash when the folder already ends in one: "/" and "usr" give "/usr", and "/home"
// and "a" give "/home/a".
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Keeps a lone "/" whole: "/a//" becomes "/a", but "/" stays "/".
std::string DropTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether a directory entry is a folder; a link to a folder counts.
bool EntryIsFolder(const dirent* e, const std::string& full) {
#ifdef _DIRENT_HAVE_D_TYPE
  // d_type saves one stat per entry. Links and entries of unknown type fall through to stat, which
  // follows links, so a link to a folder counts as a folder.
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return false;
#endif
  return IsFolder(full);
}

bool IsDotOrDotDot(const char* name) {
  // Only "." and ".." match; hidden names such as ".x" or "..." pass.
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Folds ASCII a to z only, so all other bytes, including each byte of a multibyte UTF-8 letter,
// must match exactly.
unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

class Dir {
public:
  // When opendir fails, dir_ stays null and Next returns null at once, so an unreadable folder
  // simply yields no entries.
  explicit Dir(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~Dir() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  const dirent* Next() { return dir_ == nullptr ? nullptr : ::readdir(dir_); }

private:
  DIR* dir_;
};

// Redrawing off and the wait cursor while a folder's items go in.
class InsertScope {
public:
  // The destructor turns redrawing back on whichever way the scope ends, and the wait_ member
  // keeps the wait cursor up for the same span.
  explicit InsertScope(plat::TreeCtrl& tree) : tree_(tree) { tree_.SetRedraw(false); }
  ~InsertScope() { tree_.SetRedraw(true); }
  InsertScope(const InsertScope&) = delete;
  InsertScope& operator=(const InsertScope&) = delete;

private:
  plat::TreeCtrl& tree_;
  plat::WaitCursor wait_;
};

}  // namespace

bool CFolderTreeCtrl::InitTree(const std::string& root, bool showFiles) {
  // Items cannot be renamed in place, which keeps the path built from item texts tied to the real
  // names.
  if (QTreeWidget* tree = widget()) tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DeleteAllItems();
  // The images must be set before any item is inserted, because every item refers to them by
  // index.
  if (!InitImageList()) return false;
  m_bShowFiles = showFiles;
  // With no root, the tree's only top item is "/", and m_strRoot stays empty.
  if (root.empty()) {
    if (!InsertDrives()) return false;
    m_strRoot.clear();
    return true;
  }
  // m_strRoot always ends in '/': "/data" becomes "/data/".
  m_strRoot = root.back() == '/' ? root : root + "/";
  // A root that cannot be had leaves the tree empty rather than filling
  // its folder in at the top.
  if (plat::HTREEITEM top = AddItem(plat::TVI_ROOT, m_strRoot)) FillChildren(top, root);
  return true;
}

bool CFolderTreeCtrl::InitImageList() {
  std::vector<QIcon> images = {plat::FileIconOf(plat::FileIcon::Folder), plat::FileIconOf(plat::FileIcon::OpenFolder),
                               plat::FileIconOf(plat::FileIcon::File), plat::FileIconOf(plat::FileIcon::Drive)};
  // Only the folder icon is checked; the other three are taken as they come.
  if (images[kImageFolder].isNull()) {
    m_strError = kErrImageList;
    return false;
  }
  SetImageList(std::move(images));
  return true;
}

bool CFolderTreeCtrl::InsertDrives() {
  DeleteAllItems();
  if (!IsFolder("/")) {
    m_strError = kErrDrives;
    return false;
  }
  plat::HTREEITEM item = AddItem(plat::TVI_ROOT, "/");
  // The empty placeholder child makes "/" expandable without reading any subfolder yet.
  if (item != nullptr && HasChildren("/")) InsertItem("", 0, 0, item);
  return true;
}

plat::HTREEITEM CFolderTreeCtrl::AddItem(plat::HTREEITEM parent, const std::string& path) {
  const std::string name = DropTrailingSeparators(path);
  struct stat st {};
  // stat follows links. lstat is the fallback, so a broken link still shows, with the file image,
  // because lstat reports it as a link and not a folder.
  if (::stat(name.c_str(), &st) != 0 && ::lstat(name.c_str(), &st) != 0) {
    m_strError = kErrFileInfo;
    return nullptr;
  }
  int image = kImageFile;
  int selected = kImageFile;
  if (S_ISDIR(st.st_mode)) {
    // Only "/" as a top item gets the drive image; a top item such as "/data" gets the folder
    // images.
    const bool drive = parent == plat::TVI_ROOT && name == "/";
    image = drive ? kImageDrive : kImageFolder;
    selected = drive ? kImageDrive : kImageOpenFolder;
  }
  // Top items show the whole path, which is where GetItemPath starts; lower items show only their
  // last name.
  const std::string text = parent == plat::TVI_ROOT ? name : GetLastComponent(name);
  return InsertItem(text, image, selected, parent);
}

std::string CFolderTreeCtrl::GetLastComponent(const std::string& path) {
  std::string s = path;
  if (!s.empty() && s.back() == '/') s.pop_back();
  // "/a/b/" gives "b", and a name with no slash is returned whole.
  const size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

void CFolderTreeCtrl::FillChildren(plat::HTREEITEM parent, const std::string& path) {
  std::vector<std::string> folders;
  std::vector<std::string> files;
  {
    Dir dir(path);
    while (const dirent* e = dir.Next()) {
      if (IsDotOrDotDot(e->d_name)) continue;
      std::string full = Join(path, e->d_name);
      if (EntryIsFolder(e, full)) folders.push_back(std::move(full));
      else if (m_bShowFiles) files.push_back(std::move(full));
    }
  }
  // Folders come before files, and each group is sorted on its own. All paths share the parent
  // prefix, so the order follows the names.
  SortStringArray(folders);
  InsertScope scope(*this);
  for (const std::string& folder : folders) {
    plat::HTREEITEM item = AddItem(parent, folder);
    // Each subfolder is read once here, only to decide whether it gets a placeholder.
    if (item != nullptr && HasChildren(folder)) InsertItem("", 0, 0, item);
  }
  if (m_bShowFiles) {
    SortStringArray(files);
    // File items get no placeholder, so they never show an expand button.
    for (const std::string& file : files) AddItem(parent, file);
  }
}

bool CFolderTreeCtrl::HasChildren(const std::string& path) const {
  Dir dir(path);
  while (const dirent* e = dir.Next()) {
    if (IsDotOrDotDot(e->d_name)) continue;
    if (EntryIsFolder(e, Join(path, e->d_name))) return true;
    // With files shown, any entry counts except a dot-named one, so a folder holding only
    // dot-named files counts as empty.
    if (m_bShowFiles && e->d_name[0] != '.') return true;
  }
  return false;
}

void CFolderTreeCtrl::OnItemExpanded(plat::HTREEITEM item, bool expanded) {
  // A collapse throws away the read items, so the next expand reads the folder again and picks up
  // changes on disk.
  if (!expanded) {
    DeleteChildren(item);
    InsertItem("", 0, 0, item);
    return;
  }
  ExpandItem(item, plat::TVE_EXPAND);
}

void CFolderTreeCtrl::ExpandItem(plat::HTREEITEM item, unsigned action) {
  // Any action other than expand is ignored.
  if (action != plat::TVE_EXPAND) return;
  DeleteChildren(item);
  FillChildren(item, GetItemPath(item));
}

std::string CFolderTreeCtrl::GetItemPath(plat::HTREEITEM item) const {
  std::deque<std::string> texts;
  // Top item "/data", child "a" and grandchild "b" give "/data/a/b"; under top item "/", Join
  // turns "usr" into "/usr".
  for (plat::HTREEITEM it = item; it != nullptr; it = GetParentItem(it)) texts.push_front(GetItemText(it));
  std::string path;
  for (const std::string& t : texts) path = path.empty() ? t : Join(path, t);
  return DropTrailingSeparators(path);
}

plat::HTREEITEM CFolderTreeCtrl::FindChild(plat::HTREEITEM parent, const std::string& name) const {
  // An exact match wins over names that differ only in case; the second pass then accepts a
  // case-folded match.
  for (plat::HTREEITEM c = GetChildItem(parent); c != nullptr; c = GetNextSiblingItem(c)) {
    if (GetItemText(c) == name) return c;
  }
  for (plat::HTREEITEM c = GetChildItem(parent); c != nullptr; c = GetNextSiblingItem(c)) {
    if (EqualNoCase(GetItemText(c), name)) return c;
  }
  return nullptr;
}

bool CFolderTreeCtrl::IsValidPath(const std::string& path) const {
  const std::string p = DropTrailingSeparators(path);
  bool inTree = false;
  for (plat::HTREEITEM top = GetRootItem(); top != nullptr && !inTree; top = GetNextSiblingItem(top)) {
    const std::string text = GetItemText(top);
    // The path must begin, ignoring letter case, with one top item's text; a top item "/" accepts
    // any absolute path.
    inTree = p.size() >= text.size() && EqualNoCase(std::string_view(p).substr(0, text.size()), text);
  }
  if (!inTree) return false;
  // The folder on disk may spell its letters differently, as the tree
  // matches them.
  std::string resolved;
  // ResolvePathNoCase gives a second chance when the spelling on disk differs from the given one
  // only in letter case.
  return IsFolder(p) || (plat::ResolvePathNoCase(p, resolved) && IsFolder(resolved));
}

int CFolderTreeCtrl::SelectPath(const std::string& path) {
  if (!IsValidPath(path)) return 0;
  // The components: "/" first, then each name.
  std::vector<std::string> parts;
  // An absolute path starts with "/", matching the top item that InsertDrives adds.
  if (!path.empty() && path.front() == '/') parts.emplace_back("/");
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Empty pieces are skipped: "/usr//lib/" gives "/", "usr" and "lib".
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  plat::HTREEITEM item = plat::TVI_ROOT;
  bool found = false;
  for (const std::string& part : parts) {
    // Redrawing is turned off on every pass and turned on once after the loop, which is also
    // reached after the break.
    SetRedraw(false);
    plat::HTREEITEM child = FindChild(item, part);
    if (child == nullptr) {
      found = false;
      break;
    }
    // An item that was already opened is expanded, collapsed and reset, and then given a new
    // placeholder, so the expand below fills it afresh.
    if (IsExpandedOnce(child)) {
      // Read its children anew.
      Expand(child, plat::TVE_EXPAND);
      Expand(child, plat::TVE_COLLAPSE | plat::TVE_COLLAPSERESET);
      InsertItem("", 0, 0, child);
    }
    Expand(child, plat::TVE_EXPAND);
    item = child;
    found = true;
  }
  // The deepest matched item is selected even when a later part is missing; the result is 0 in
  // that case.
  if (item != plat::TVI_ROOT) SelectItem(item);
  SetRedraw(true);
  return found ? 1 : 0;
}
