// The folder tree hosted on a dialog's tree control, over a temporary
// folder; the folder chooser through its hook; the sort of every listing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/dialog.h"
#include "platform/qt_filedialog.h"
#include "dialogs/folder_dialog.h"
#include "dialogs/folder_tree_ctrl.h"
#include "dialogs/sort_strings.h"
#include "support/qt_application.h"
#include "support/scripted_dialogs.h"
#include "support/sor_builder.h"

namespace {

namespace fs = std::filesystem;
using plat::HTREEITEM;

// The same id goes into the dialog template and into SubclassDlgItem, tying the tree to that
// control.
constexpr int kIdTree = 1173;

// A dialog that hosts the tree on its template's tree control, as the file
// pickers do.
class TreeHostDlg : public plat::Dialog {
public:
  TreeHostDlg() : plat::Dialog(Template()) {}
  // The base must run first so the template's controls exist before the tree attaches to one of
  // them.
  bool OnInitDialog() override {
    plat::Dialog::OnInitDialog();
    // attached records whether subclassing succeeded; WithTree asserts on it.
    attached = tree.SubclassDlgItem(kIdTree, this);
    return true;
  }
  CFolderTreeCtrl tree;
  bool attached = false;

private:
  // A tree control and a Cancel button, enough for the scripted dialog to close.
  static plat::DialogTemplate Template() {
    plat::DialogTemplate t;
    t.id = 500;
    t.caption = "Tree";
    t.cx = 200;
    t.cy = 200;
    t.controls = {{kIdTree, plat::ControlKind::TreeCtrl, "", 5, 5, 190, 170, 0},
                  {plat::IDCANCEL, plat::ControlKind::PushButton, "Cancel", 140, 180, 50, 14, 0}};
    return t;
  }
};

// Writes one byte, so the file exists and is not empty.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

class FolderTree : public ::testing::Test {
protected:
  // Builds a fixture tree: an empty folder, a folder holding only a hidden file, a nested chain,
  // two folders differing only in case, a folder whose name is not UTF-8, and three files.
  FolderTree() {
    // The canonical path resolves links, so paths the tree returns compare equal to root.
    root = fs::canonical(dir.path()).string();
    fs::create_directories(root + "/empty");
    fs::create_directories(root + "/hiddenonly");
    Touch(root + "/hiddenonly/.hidden");
    fs::create_directories(root + "/nest/a/b");
    fs::create_directories(root + "/Data");
    // Requires a case-sensitive file system, since Data and data must both exist.
    fs::create_directories(root + "/data");
    // A single byte 0xFF, which is not valid UTF-8, tests that names pass through unchanged.
    fs::create_directories(root + "/\xFF");
    for (const char* f : {"b.txt", "A.txt", "a.txt"}) Touch(root + "/" + f);
  }

  // Runs body on a tree hosted in a running dialog.
  void WithTree(const std::function<void(CFolderTreeCtrl&)>& body) {
    // The script step is queued before DoModal, so body runs while the dialog is up; the scripted
    // Cancel then lets DoModal return.
    TreeHostDlg dlg;
    dialogs.Next()
        .Do([&](plat::Dialog&) {
          ASSERT_TRUE(dlg.attached);
          body(dlg.tree);
        })
        .Cancel();
    dlg.DoModal();
  }

  static std::vector<std::string> ChildTexts(const CFolderTreeCtrl& t, HTREEITEM item) {
    std::vector<std::string> texts;
    for (HTREEITEM c = t.GetChildItem(item); c != nullptr; c = t.GetNextSiblingItem(c)) texts.push_back(t.GetItemText(c));
    return texts;
  }
  // An unread folder shows exactly one child with empty text and image 0; this checks for that
  // placeholder.
  static bool HasPlaceholderOnly(const CFolderTreeCtrl& t, HTREEITEM item) {
    HTREEITEM c = t.GetChildItem(item);
    int image = -1, selected = -1;
    return c != nullptr && t.GetNextSiblingItem(c) == nullptr && t.GetItemText(c).empty() &&
           t.GetItemImage(c, image, selected) && image == 0;
  }

  sorfix::TempDir dir;
  std::string root;
  ScriptedDialogs dialogs;
};

TEST_F(FolderTree, FillsLazilyWithPlaceholdersAndSortedEntries) {
  WithTree([&](CFolderTreeCtrl& t) {
    ASSERT_TRUE(t.InitTree(root, true));
    EXPECT_EQ(t.m_strRoot, root + "/");
    HTREEITEM top = t.GetRootItem();
    EXPECT_EQ(t.GetItemText(top), root);
    const std::vector<std::string> texts = ChildTexts(t, top);
    // Six folders and three files.
    ASSERT_EQ(texts.size(), 9u);
    // Folders first (Data and data in the order read), then the files.
    EXPECT_TRUE((texts[0] == "Data" && texts[1] == "data") || (texts[0] == "data" && texts[1] == "Data"));
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 2, texts.end()),
              (std::vector<std::string>{"empty", "hiddenonly", "nest", "\xFF", "A.txt", "a.txt", "b.txt"}));

    // A folder with no entries gets no placeholder.
    EXPECT_FALSE(t.ItemHasChildren(t.FindChild(top, "empty")));
    HTREEITEM hidden = t.FindChild(top, "hiddenonly");
    // The expand button counts only visible entries, yet expanding still lists the hidden file.
    EXPECT_FALSE(t.ItemHasChildren(hidden)) << "a hidden file gives no expand button";
    t.ExpandItem(hidden, plat::TVE_EXPAND);
    EXPECT_EQ(ChildTexts(t, hidden), std::vector<std::string>{".hidden"});

    HTREEITEM nest = t.FindChild(top, "nest");
    // Folders with subfolders start with only a placeholder and are read on first expand.
    EXPECT_TRUE(HasPlaceholderOnly(t, nest));
    EXPECT_FALSE(t.IsExpandedOnce(nest));
    t.Expand(nest, plat::TVE_EXPAND);
    EXPECT_TRUE(t.IsExpandedOnce(nest));
    EXPECT_EQ(ChildTexts(t, nest), std::vector<std::string>{"a"});
    // Each level is filled lazily; a has child b, so it also gets a placeholder.
    EXPECT_TRUE(HasPlaceholderOnly(t, t.FindChild(nest, "a")));
    EXPECT_EQ(t.GetItemPath(t.FindChild(nest, "a")), root + "/nest/a");
  });
}

TEST_F(FolderTree, ACollapseForgetsAndAnExpandReadsTheDiskAgain) {
  WithTree([&](CFolderTreeCtrl& t) {
    ASSERT_TRUE(t.InitTree(root, true));
    HTREEITEM nest = t.FindChild(t.GetRootItem(), "nest");
    t.Expand(nest, plat::TVE_EXPAND);
    // A file created after the expand does not appear until the folder is read again.
    Touch(root + "/nest/new.txt");
    EXPECT_EQ(ChildTexts(t, nest), std::vector<std::string>{"a"});
    // Collapsing drops the children and puts the placeholder back.
    t.Expand(nest, plat::TVE_COLLAPSE);
    EXPECT_TRUE(HasPlaceholderOnly(t, nest));
    t.Expand(nest, plat::TVE_EXPAND);
    EXPECT_EQ(ChildTexts(t, nest), (std::vector<std::string>{"a", "new.txt"}));
  });
}

TEST_F(FolderTree, TheDrivesTreeStartsAtTheRootAndKeepsItsSeparator) {
  WithTree([&](CFolderTreeCtrl& t) {
    // With no root the tree starts at the file system root, and m_strRoot stays empty.
    ASSERT_TRUE(t.InitTree("", false));
    EXPECT_TRUE(t.m_strRoot.empty());
    HTREEITEM top = t.GetRootItem();
    EXPECT_EQ(t.GetItemText(top), "/");
    EXPECT_EQ(t.GetNextSiblingItem(top), nullptr);
    EXPECT_EQ(t.GetItemPath(top), "/");
    EXPECT_TRUE(HasPlaceholderOnly(t, top));
    t.Expand(top, plat::TVE_EXPAND);
    // The first directory under / on the fixture's canonical path, which must appear as a child of
    // the top item.
    const std::string first = fs::path(root).begin()->string() == "/" ? (++fs::path(root).begin())->string() : "";
    HTREEITEM child = t.FindChild(top, first);
    ASSERT_NE(child, nullptr) << first;
    EXPECT_EQ(t.GetItemPath(child), "/" + first);
  });
}

TEST_F(FolderTree, SelectPathMatchesExactlyFirstAndNotifiesTheOwner) {
  WithTree([&](CFolderTreeCtrl& t) {
    ASSERT_TRUE(t.InitTree("", false));
    std::vector<std::string> notified;
    // Records the path of each selection the tree reports to its owner.
    t.SetSelChangedHandler([&](HTREEITEM item) { notified.push_back(item ? t.GetItemPath(item) : ""); });

    // Of Data and data, the exact-case match wins.
    EXPECT_EQ(t.SelectPath(root + "/Data"), 1);
    EXPECT_EQ(t.GetItemText(t.GetSelectedItem()), "Data");
    EXPECT_EQ(notified.back(), root + "/Data");
    // A trailing separator is accepted.
    EXPECT_EQ(t.SelectPath(root + "/data/"), 1);
    EXPECT_EQ(t.GetItemText(t.GetSelectedItem()), "data");

    // Another case finds the one folder of that name; a folder selected
    // before is read anew.
    EXPECT_EQ(t.SelectPath(root + "/NEST/A"), 1);
    EXPECT_EQ(t.GetItemPath(t.GetSelectedItem()), root + "/nest/a");
    fs::create_directories(root + "/nest/c");
    // c is created after nest was read, so selecting it works only if the folder is read again.
    EXPECT_EQ(t.SelectPath(root + "/nest/c"), 1);
    EXPECT_EQ(t.GetItemPath(t.GetSelectedItem()), root + "/nest/c");

    // A name that is not UTF-8 comes back byte for byte.
    EXPECT_EQ(t.SelectPath(root + "/\xFF"), 1);
    const std::string odd = t.GetItemPath(t.GetSelectedItem());
    EXPECT_EQ(odd, root + "/\xFF");
    EXPECT_TRUE(fs::is_directory(odd));

    // A missing path changes nothing.
    const size_t seen = notified.size();
    HTREEITEM before = t.GetSelectedItem();
    // 0 means not found: missing paths, files and relative paths leave the selection alone and
    // send no notice.
    EXPECT_EQ(t.SelectPath(root + "/missing"), 0);
    EXPECT_EQ(t.SelectPath(root + "/A.txt"), 0) << "a file is no folder";
    EXPECT_EQ(t.SelectPath("relative/path"), 0);
    EXPECT_EQ(t.GetSelectedItem(), before);
    EXPECT_EQ(notified.size(), seen);
  });
}

TEST_F(FolderTree, AnEntryThatVanishedIsSkippedWithItsError) {
  WithTree([&](CFolderTreeCtrl& t) {
    ASSERT_TRUE(t.InitTree(root, false));
    // An entry that no longer exists is refused with null and leaves its message in m_strError.
    EXPECT_EQ(t.AddItem(t.GetRootItem(), root + "/gone"), nullptr);
    EXPECT_EQ(t.m_strError, "Error Gettting SystemFileInfo!");
    // A trailing separator is ignored, and a name without separators is returned whole.
    EXPECT_EQ(CFolderTreeCtrl::GetLastComponent("/a/b/"), "b");
    EXPECT_EQ(CFolderTreeCtrl::GetLastComponent("name"), "name");
  });
}

// Only ASCII letters fold case, and equal keys keep their input order.
TEST(SortStringArray, FoldsAsciiCaseAndKeepsTiesInOrder) {
  std::vector<std::string> names = {"b", "A", "a"};
  SortStringArray(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b"}));
  // "a" stays before "A" as in the input; the two-byte sequence sorts after Z, and the empty
  // string comes first.
  names = {"a", "B", "A", "\xC3\xA9", "Z", ""};
  SortStringArray(names);
  EXPECT_EQ(names, (std::vector<std::string>{"", "a", "A", "B", "Z", "\xC3\xA9"}));
}

TEST(FolderDialog, AsksThroughTheHookWithOpenForAnEmptyTitle) {
  std::vector<plat::FolderDialogRequest> asked;
  plat::FolderDialogAnswer answer;
  // The hook replaces the real chooser; it receives each request and returns the answer set here.
  auto previous = plat::SetFolderDialogHandler([&](const plat::FolderDialogRequest& r) {
    asked.push_back(r);
    return answer;
  });
  CFolderDialog dlg;
  dlg.SetInitialDir("/tmp");
  // The default answer is not accepted, so DoModal returns 0 and the path stays empty.
  EXPECT_EQ(dlg.DoModal(), 0);
  EXPECT_EQ(dlg.GetPath(), "");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Open");
  EXPECT_EQ(asked[0].initialFolder, "/tmp");

  // An accepted answer with a trailing slash.
  answer = {true, "/home/user/traces/"};
  dlg.SetTitle("Select Directory");
  EXPECT_EQ(dlg.DoModal(), 1);
  // The trailing slash is removed from the returned path.
  EXPECT_EQ(dlg.GetPath(), "/home/user/traces");
  EXPECT_EQ(asked[1].title, "Select Directory");
  // Puts the previous hook back so later tests use their own chooser.
  plat::SetFolderDialogHandler(previous);
}

}  // namespace
