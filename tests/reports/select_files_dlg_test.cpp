// The Select Files picker over a temporary folder of generated traces that
// is the current folder: what it lists, how names move between the lists,
// its limits and questions, its buttons, and the names it hands back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "reports/select_files_dlg.h"
#include "picker_fixture.h"
#include "support/scripted_select_files.h"

namespace {

namespace fs = std::filesystem;
using D = CSelectFilesDlg;
using pickerfix::Choose;
using pickerfix::Texts;

// Lists only names ending in ".sor" or ".SOR", sorted without regard to case, and includes the
// invalid broken.sor. The mixed-case "a.Sor", notes.txt and the folder folder.sor are left out.
const std::vector<std::string> kListed = {"alpha.sor", "Beta.sor", "broken.sor", "TRACE01.SOR", "zeta.sor"};

class SelectFiles : public pickerfix::PickerTest {
protected:
  // The files are written out of order, so a sorted list cannot come from creation order. sub
  // holds one trace for the folder-change test.
  SelectFiles() {
    fs::create_directory(Path("sub"));
    for (const char* name : {"zeta.sor", "TRACE01.SOR", "alpha.sor", "Beta.sor", "a.Sor", "sub/inner.sor"})
      pickerfix::WriteSmallTrace(Path(name));
    tracegen::WriteInvalidTrace(Path("broken.sor"));
    std::ofstream(Path("notes.txt")) << "not a trace";
    fs::create_directory(Path("folder.sor"));  // a folder named like a trace is no file
  }

  // Runs the dialog with body as the person's work, then OK or Cancel.
  int Run(D& dlg, const std::function<void(D&)>& body, bool ok = true) {
    // body is given the dialog object itself rather than the plat::Dialog, so it can reach the
    // lists directly. The session must be queued before DoModal, which plays it.
    auto& session = dialogs.Next().Do([&](plat::Dialog&) { body(dlg); });
    if (ok) session.Ok();
    else session.Cancel();
    return dlg.DoModal();
  }
};

TEST_F(SelectFiles, OpensOnTheCurrentFolderWithItsTraceNamesSortedWithoutRegardToCase) {
  D dlg;
  std::vector<std::string> left;
  std::string treePath;
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        left = Texts(dlg.m_listFolder);
        treePath = dlg.m_tree.GetItemPath(dlg.m_tree.GetSelectedItem());
        // With nothing chosen on either side, only Add All is enabled.
        for (int id : std::vector<int>{D::IDC_ADD, D::IDC_INSERT, D::IDC_REMOVE, D::IDC_REMOVE_ALL, plat::IDOK})
          EXPECT_FALSE(d.IsWindowEnabled(id)) << id;
        EXPECT_TRUE(d.IsWindowEnabled(D::IDC_ADD_ALL));
      })
      .Cancel();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(left, kListed);  // "a.Sor", the text file and the folder are not listed
  EXPECT_EQ(treePath, root);
  // m_strFolder ends in a slash, while the tree reports root without one.
  EXPECT_EQ(dlg.m_strFolder, root + "/");
  const auto& shown = dialogs.shown().back();
  EXPECT_EQ(shown.caption, "Select Files");
  EXPECT_EQ(shown.texts.at(D::IDC_ADD), "Add >>");
  EXPECT_EQ(shown.texts.at(D::IDC_INSERT), "Insert >>");
  EXPECT_EQ(shown.texts.at(D::IDC_ADD_ALL), "Add All >>");
  EXPECT_EQ(shown.texts.at(D::IDC_REMOVE), "<< Remove");
  EXPECT_EQ(shown.texts.at(D::IDC_REMOVE_ALL), "<< Remove All");
  EXPECT_EQ(shown.texts.at(D::IDC_CHOSEN_FILES_LABEL), "Files to Edit");
  // No message box at opening even though broken.sor is listed; the format question comes only
  // when a file is moved.
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(SelectFiles, AnotherFolderEmptiesTheChosenList) {
  D dlg;
  std::vector<std::string> left, right;
  Run(
      dlg,
      [&](D& d) {
        Choose(d, d.m_listFolder, {0, 1});
        d.Click(D::IDC_ADD);
        ASSERT_EQ(d.m_listSelected.GetCount(), 2);
        // SelectPath returns 1 when it finds the folder. Changing folder relists the left side
        // from sub and empties the right, which also greys OK.
        ASSERT_EQ(d.m_tree.SelectPath(Path("sub")), 1);
        left = Texts(d.m_listFolder);
        right = Texts(d.m_listSelected);
        EXPECT_FALSE(d.IsWindowEnabled(plat::IDOK));
      },
      false);
  EXPECT_EQ(left, std::vector<std::string>{"inner.sor"});
  EXPECT_TRUE(right.empty());
  EXPECT_EQ(dlg.m_strFolder, Path("sub") + "/");
}

TEST_F(SelectFiles, AddTakesAnInvalidFileAnsweredYesAndNoStopsKeepingWhatMovedBefore) {
  const std::string question = "broken.sor \nFormat Error \n   Continue ?   ";
  struct Case {
    int button;
    int answer;
    std::vector<std::string> right, left;
  } cases[] = {
      // alpha, Beta, broken, TRACE01 chosen.
      {D::IDC_ADD, plat::IDYES, {"alpha.sor", "Beta.sor", "broken.sor", "TRACE01.SOR"}, {"zeta.sor"}},
      {D::IDC_ADD, plat::IDNO, {"alpha.sor", "Beta.sor"}, {"broken.sor", "TRACE01.SOR", "zeta.sor"}},
      {D::IDC_ADD_ALL, plat::IDYES, {"alpha.sor", "Beta.sor", "TRACE01.SOR", "zeta.sor"}, {"broken.sor"}},
      {D::IDC_ADD_ALL, plat::IDNO, {"alpha.sor", "Beta.sor"}, {"broken.sor", "TRACE01.SOR", "zeta.sor"}},
  };
  // Add moves the chosen rows in order and asks about broken.sor on reaching it: Yes moves it and
  // goes on, No stops there and keeps what moved before. Add All asks too, but Yes leaves
  // broken.sor behind while moving the rest.
  for (const Case& c : cases) {
    D dlg;
    std::vector<std::string> left, right;
    // One answer per case; unanswered() at the end checks that no queued answer was left unused.
    boxes.Answer(c.answer);
    Run(dlg, [&](D& d) {
      Choose(d, d.m_listFolder, {0, 1, 2, 3});
      d.Click(c.button);
      left = Texts(d.m_listFolder);
      right = Texts(d.m_listSelected);
    });
    EXPECT_EQ(right, c.right) << c.button << " " << c.answer;
    EXPECT_EQ(left, c.left) << c.button << " " << c.answer;
    EXPECT_EQ(boxes.seen().back().text, question);
    EXPECT_EQ(boxes.seen().back().type, plat::MB_YESNO | plat::MB_ICONQUESTION);
  }
  EXPECT_EQ(boxes.unanswered(), 0);
}

// Instruments that compute the checksum over every byte before it write
// right files: Add All takes them without a question. A checksum right by
// neither range is still a format error.
TEST_F(SelectFiles, AddAllTakesAFileWhoseChecksumCoversEveryByteBeforeIt) {
  // Removes only regular files; sub and folder.sor stay as folders, so the left list holds just
  // the three built traces.
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.is_regular_file()) fs::remove(entry.path());
  dir.Write("instr.sor", sorfix::Builder::Typical().ChecksumOverAll().Build());
  dir.Write("plain.sor", sorfix::Builder::Typical().Build());
  dir.Write("wrong.sor", sorfix::Builder::Typical().WrongChecksum().Build());
  D dlg;
  std::vector<std::string> left, right;
  boxes.Answer(plat::IDYES);
  Run(dlg, [&](D& d) {
    d.Click(D::IDC_ADD_ALL);
    left = Texts(d.m_listFolder);
    right = Texts(d.m_listSelected);
  });
  // instr.sor, whose checksum covers every byte before it, passes like plain.sor. Only wrong.sor
  // raises the question, and Add All leaves it on the left although answered Yes.
  EXPECT_EQ(right, (std::vector<std::string>{"instr.sor", "plain.sor"}));
  EXPECT_EQ(left, std::vector<std::string>{"wrong.sor"});
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"wrong.sor \nFormat Error \n   Continue ?   "});
}

TEST_F(SelectFiles, InsertGoesBeforeTheOneChosenItemAndChoosesTheFirstInsertedName) {
  D dlg;
  std::vector<std::string> right;
  std::vector<int> chosenAfter;
  boxes.Answer(plat::IDYES);  // broken.sor: Insert skips it all the same
  Run(dlg, [&](D& d) {
    // Rows 0 and 4 are alpha and zeta in kListed order.
    Choose(d, d.m_listFolder, {0, 4});
    d.Click(D::IDC_ADD);  // alpha, zeta
    // Two chosen on the right: nothing happens.
    Choose(d, d.m_listSelected, {0, 1});
    Choose(d, d.m_listFolder, {0});
    EXPECT_FALSE(d.IsWindowEnabled(D::IDC_INSERT));
    d.OnInsert();
    EXPECT_EQ(d.m_listSelected.GetCount(), 2);

    Choose(d, d.m_listSelected, {1});  // before zeta
    Choose(d, d.m_listFolder, {0, 1, 2});  // Beta, broken, TRACE01
    ASSERT_TRUE(d.IsWindowEnabled(D::IDC_INSERT));
    d.Click(D::IDC_INSERT);
    right = Texts(d.m_listSelected);
    chosenAfter = d.m_listSelected.GetSelItems(10);
  });
  // Beta and TRACE01 land before zeta in their left-list order, and broken.sor is skipped despite
  // the Yes. Only Beta, the first inserted name, is left chosen, at row 1.
  EXPECT_EQ(right, (std::vector<std::string>{"alpha.sor", "Beta.sor", "TRACE01.SOR", "zeta.sor"}));
  EXPECT_EQ(chosenAfter, std::vector<int>{1});
}

TEST_F(SelectFiles, ANameAlreadyChosenStopsTheMoveAndIsShownChosen) {
  D dlg;
  std::vector<std::string> right, left;
  std::vector<int> chosen;
  // AcceptOk lets the "Already exist" box be dismissed.
  boxes.Answer(plat::IDYES).AcceptOk();  // trace01.sor is no file here: moved all the same
  Run(dlg, [&](D& d) {
    Choose(d, d.m_listFolder, {0, 1, 3});
    d.Click(D::IDC_ADD);  // alpha, Beta, TRACE01
    // The chosen name once more, and another name that differs only in
    // case, in the left list: left is broken, zeta, trace01.sor,
    // TRACE01.SOR.
    d.m_listFolder.AddString("trace01.sor");
    d.m_listFolder.AddString("TRACE01.SOR");
    Choose(d, d.m_listFolder, {1, 2, 3});  // zeta and trace01 move, TRACE01 is "already there"
    d.Click(D::IDC_ADD);
    right = Texts(d.m_listSelected);
    chosen = d.m_listSelected.GetSelItems(10);
    left = Texts(d.m_listFolder);
  });
  // The duplicate check compares names exactly, case included. trace01.sor passes it and meets
  // only the format question; TRACE01.SOR is refused with its own box.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"trace01.sor \nFormat Error \n   Continue ?   ",
                                                     "TRACE01.SOR  Already exist !"}));
  EXPECT_EQ(right, (std::vector<std::string>{"alpha.sor", "Beta.sor", "TRACE01.SOR", "zeta.sor", "trace01.sor"}));
  // After the move, the TRACE01.SOR already on the right, at row 2, is the chosen row.
  EXPECT_EQ(chosen, std::vector<int>{2});
  // Only the refused TRACE01.SOR and the unchosen broken.sor remain on the left.
  EXPECT_EQ(left, (std::vector<std::string>{"broken.sor", "TRACE01.SOR"}));
}

TEST_F(SelectFiles, NamesThatDifferInCaseOrOnlyBeginAlikeAreDifferentFiles) {
  fs::create_directory(Path("twins"));
  for (const char* name : {"A.SOR", "a.sor", "b.sor", "b.sor.old.sor"}) pickerfix::WriteSmallTrace(Path("twins/") + name);
  // Finds a name's row; a missing name fails the check and returns the list's size.
  auto row = [](const plat::ListBox& list, const std::string& name) {
    const std::vector<std::string> texts = Texts(list);
    const auto it = std::find(texts.begin(), texts.end(), name);
    EXPECT_NE(it, texts.end()) << name;
    return static_cast<int>(it - texts.begin());
  };
  auto move = [&](D& d, plat::ListBox& from, const std::string& name, int button) {
    Choose(d, from, {row(from, name)});
    d.Click(button);
  };
  D dlg;
  std::vector<std::string> leftAfterRemoves;
  ASSERT_EQ(Run(dlg,
                [&](D& d) {
                  ASSERT_EQ(d.m_tree.SelectPath(Path("twins")), 1);
                  move(d, d.m_listFolder, "b.sor.old.sor", D::IDC_ADD);
                  move(d, d.m_listFolder, "b.sor", D::IDC_ADD);  // not the longer name
                  move(d, d.m_listFolder, "A.SOR", D::IDC_ADD);
                  move(d, d.m_listFolder, "a.sor", D::IDC_ADD);  // not its twin
                  EXPECT_EQ(d.m_listFolder.GetCount(), 0);
                  // Each name goes back although a name beginning alike, or
                  // its twin, is on the left already.
                  move(d, d.m_listSelected, "b.sor.old.sor", D::IDC_REMOVE);
                  move(d, d.m_listSelected, "b.sor", D::IDC_REMOVE);
                  move(d, d.m_listSelected, "a.sor", D::IDC_REMOVE);
                  move(d, d.m_listSelected, "A.SOR", D::IDC_REMOVE);
                  leftAfterRemoves = Texts(d.m_listFolder);
                  move(d, d.m_listFolder, "a.sor", D::IDC_ADD);
                  move(d, d.m_listFolder, "A.SOR", D::IDC_ADD);
                  move(d, d.m_listFolder, "b.sor", D::IDC_ADD);
                }),
            plat::IDOK);
  EXPECT_TRUE(boxes.seen().empty());
  // Removed names are appended to the left in the order they were removed, not sorted back in.
  EXPECT_EQ(leftAfterRemoves, (std::vector<std::string>{"b.sor.old.sor", "b.sor", "a.sor", "A.SOR"}));
  // Handed back exactly as they are spelled on disk.
  EXPECT_EQ(std::vector<std::string>(dlg.m_fileNames.begin(), dlg.m_fileNames.begin() + dlg.m_nFileCount),
            (std::vector<std::string>{"a.sor", "A.SOR", "b.sor"}));
  EXPECT_EQ(dlg.m_strFolder, Path("twins") + "/");
}

TEST_F(SelectFiles, RemovePutsNamesBackAtTheEndUnsortedAndRemoveAllEmptiesTheChosenList) {
  D dlg;
  std::vector<std::string> afterRemove, afterRemoveAll;
  Run(
      dlg,
      [&](D& d) {
        Choose(d, d.m_listFolder, {0, 1, 3, 4});
        d.Click(D::IDC_ADD);  // alpha, Beta, TRACE01, zeta; left: broken
        Choose(d, d.m_listSelected, {0, 3});
        d.Click(D::IDC_REMOVE);
        afterRemove = Texts(d.m_listFolder);
        EXPECT_EQ(Texts(d.m_listSelected), (std::vector<std::string>{"Beta.sor", "TRACE01.SOR"}));
        d.Click(D::IDC_REMOVE_ALL);
        afterRemoveAll = Texts(d.m_listFolder);
        EXPECT_EQ(d.m_listSelected.GetCount(), 0);
        EXPECT_FALSE(d.IsWindowEnabled(D::IDC_REMOVE_ALL));
      },
      false);
  // Remove appends the names in right-list order: alpha, then zeta, after broken. Remove All then
  // appends Beta and TRACE01.
  EXPECT_EQ(afterRemove, (std::vector<std::string>{"broken.sor", "alpha.sor", "zeta.sor"}));
  EXPECT_EQ(afterRemoveAll, (std::vector<std::string>{"broken.sor", "alpha.sor", "zeta.sor", "Beta.sor", "TRACE01.SOR"}));
}

TEST_F(SelectFiles, RemoveTakesBackAtMostAThousandChosenNames) {
  D dlg;
  int left = 0, right = 0;
  Run(dlg, [&](D& d) {
    // 1500 names are put in by hand and all chosen with SetSel(-1). UpdateButtons then enables
    // Remove for the click.
    for (int i = 0; i < 1500; ++i) d.m_listSelected.AddString(plat::Format("n%d.sor", i));
    d.m_listSelected.SetSel(-1);
    d.UpdateButtons();
    d.Click(D::IDC_REMOVE);
    left = d.m_listFolder.GetCount();
    right = d.m_listSelected.GetCount();
    EXPECT_EQ(d.m_listSelected.GetText(0), "n1000.sor");
  });
  // Remove takes only the first 1000 chosen rows: n0 to n999 join the five listed traces on the
  // left, and n1000 heads the 500 that stay.
  EXPECT_EQ(right, 500);
  EXPECT_EQ(left, 5 + 1000);
}

TEST_F(SelectFiles, DoubleClicksMoveANameEachWay) {
  D dlg;
  std::vector<std::string> afterAdd, afterRemove;
  Run(
      dlg,
      [&](D& d) {
        // A double-click moves the row under it with no Choose first, and OK is enabled at once.
        d.m_listFolder.DoubleClickItem(4);  // zeta.sor
        afterAdd = Texts(d.m_listSelected);
        EXPECT_TRUE(d.IsWindowEnabled(plat::IDOK));
        d.m_listSelected.DoubleClickItem(0);
        afterRemove = Texts(d.m_listFolder);
      },
      false);
  EXPECT_EQ(afterAdd, std::vector<std::string>{"zeta.sor"});
  // zeta.sor goes back at the end, which is also its sorted place, so the left list equals kListed
  // again.
  EXPECT_EQ(afterRemove, kListed);
}

TEST_F(SelectFiles, ButtonsFollowTheListsAndTheirChoices) {
  struct Case {
    std::vector<int> left;  // chosen on the left; -1 alone: the left list empty
    int rightCount;
    std::vector<int> right;
    bool remove, removeAll, add, addAll, insert, ok;
  } cases[] = {
      {{}, 0, {}, false, false, false, true, false, false},
      {{0}, 0, {}, false, false, true, true, false, false},
      {{0, 1}, 2, {1}, true, true, true, true, true, true},
      {{0}, 2, {0, 1}, true, true, true, true, false, true},
      {{}, 2, {1}, true, true, false, true, false, true},
      {{}, 3, {}, false, true, false, true, false, true},
      {{-1}, 1, {}, false, true, false, false, false, true},
  };
  // A single dialog runs every case. Each case refills both lists and chooses the right side
  // before the left, because Choose calls UpdateButtons each time.
  D dlg;
  Run(dlg, [&](D& d) {
    // From the table: Remove needs a choice on the right and Remove All any right row. Add needs a
    // left choice and Add All any left row. Insert needs a left choice with exactly one right row
    // chosen, and OK needs any right row.
    for (const Case& c : cases) {
      d.m_listSelected.ResetContent();
      for (int i = 0; i < c.rightCount; ++i) d.m_listSelected.AddString("chosen" + std::to_string(i) + ".sor");
      d.m_listFolder.ResetContent();
      if (c.left != std::vector<int>{-1})
        for (const std::string& n : kListed) d.m_listFolder.AddString(n);
      Choose(d, d.m_listSelected, c.right);
      Choose(d, d.m_listFolder, c.left == std::vector<int>{-1} ? std::vector<int>{} : c.left);
      // The case's index, found by pointer arithmetic on the array, labels each failure.
      const size_t i = static_cast<size_t>(&c - cases);
      EXPECT_EQ(d.IsWindowEnabled(D::IDC_REMOVE), c.remove) << i;
      EXPECT_EQ(d.IsWindowEnabled(D::IDC_REMOVE_ALL), c.removeAll) << i;
      EXPECT_EQ(d.IsWindowEnabled(D::IDC_ADD), c.add) << i;
      EXPECT_EQ(d.IsWindowEnabled(D::IDC_ADD_ALL), c.addAll) << i;
      EXPECT_EQ(d.IsWindowEnabled(D::IDC_INSERT), c.insert) << i;
      EXPECT_EQ(d.IsWindowEnabled(plat::IDOK), c.ok) << i;
    }
  });
}

TEST_F(SelectFiles, OkHandsBackTheFolderAndTheNamesAsListedWithoutOverLongOnes) {
  D dlg;
  const std::string longName = std::string(296, 'n') + ".sor";  // 300 characters
  const std::string longest = std::string(295, 'n') + ".SOR";   // 299
  ASSERT_EQ(Run(dlg,
                [&](D& d) {
                  Choose(d, d.m_listFolder, {1, 3});
                  d.Click(D::IDC_ADD);
                  // Longer names than a folder entry can have, put in by hand.
                  d.m_listSelected.AddString(longName);
                  d.m_listSelected.AddString(longest);
                }),
            plat::IDOK);
  // Three names come back: the two added and the 299-character one. The 300-character name is
  // dropped, and the rest keep their list order.
  EXPECT_EQ(dlg.m_nFileCount, 3);
  EXPECT_EQ(std::vector<std::string>(dlg.m_fileNames.begin(), dlg.m_fileNames.begin() + dlg.m_nFileCount),
            (std::vector<std::string>{"Beta.sor", "TRACE01.SOR", longest}));
  EXPECT_EQ(dlg.m_strFolder, root + "/");
}

TEST_F(SelectFiles, RunHandsBackTheDialogsResultOrLeavesItsArgumentsOnCancel) {
  // Cancel must leave both arguments untouched, including a non-empty names vector.
  std::string folder = "unchanged";
  std::vector<std::string> names = {"x"};
  dialogs.Next().Cancel();
  EXPECT_FALSE(RunSelectFilesDialog(folder, names));
  EXPECT_EQ(folder, "unchanged");
  EXPECT_EQ(names, std::vector<std::string>{"x"});

  dialogs.Next()
      .Do([](plat::Dialog& d) {
        // The session receives the dialog RunSelectFilesDialog opens, cast to reach its lists.
        auto& dlg = static_cast<D&>(d);
        Choose(dlg, dlg.m_listFolder, {3});
        d.Click(D::IDC_ADD);
      })
      .Ok();
  EXPECT_TRUE(RunSelectFilesDialog(folder, names));
  // OK replaces both arguments: the folder with its trailing slash, and names with just the chosen
  // file.
  EXPECT_EQ(folder, root + "/");
  EXPECT_EQ(names, std::vector<std::string>{"TRACE01.SOR"});

  // The scripted stand-in replaces the dialog for the batch print tests.
  ScriptedSelectFiles pick;
  // Choose answers the first call with root plus a slash and two names that need not exist; Cancel
  // makes the second call return false. shown() counts both calls.
  pick.Choose(root, {"a.sor", "b.sor"}).Cancel();
  EXPECT_TRUE(RunSelectFilesDialog(folder, names));
  EXPECT_EQ(folder, root + "/");
  EXPECT_EQ(names, (std::vector<std::string>{"a.sor", "b.sor"}));
  EXPECT_FALSE(RunSelectFilesDialog(folder, names));
  EXPECT_EQ(pick.shown(), 2);
}

class SelectManyFiles : public pickerfix::PickerTest {
protected:
  SelectManyFiles() {
    // One trace copied 2000 times gives 2001 files, f0000 to f2000, one more than the 2000-name
    // limit.
    pickerfix::WriteSmallTrace(Path("f0000.sor"));
    for (int i = 1; i <= 2000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%04d.sor", i);
      fs::copy_file(Path("f0000.sor"), Path(name));
    }
  }
};

TEST_F(SelectManyFiles, NoMoreThan2000NamesAreChosen) {
  CSelectFilesDlg dlg;
  boxes.AcceptOk(3);
  std::vector<int> counts;
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        ASSERT_EQ(dlg.m_listFolder.GetCount(), 2001);
        d.Click(D::IDC_ADD_ALL);  // 2001 > 2000: nothing moves
        counts.push_back(dlg.m_listSelected.GetCount());
        // Rows 0 to 1989 move 1990 names. Adding 11 more would make 2001, so that whole Add is
        // refused with a box, while 10 more reach exactly 2000 and are allowed.
        std::vector<int> first(1990);
        for (int i = 0; i < 1990; ++i) first[static_cast<size_t>(i)] = i;
        Choose(dlg, dlg.m_listFolder, first);
        d.Click(D::IDC_ADD);
        counts.push_back(dlg.m_listSelected.GetCount());
        Choose(dlg, dlg.m_listFolder, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});  // 1990 + 11
        d.Click(D::IDC_ADD);
        counts.push_back(dlg.m_listSelected.GetCount());
        Choose(dlg, dlg.m_listFolder, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});  // 1990 + 10
        d.Click(D::IDC_ADD);
        counts.push_back(dlg.m_listSelected.GetCount());
        Choose(dlg, dlg.m_listFolder, {0});
        d.Click(D::IDC_INSERT);  // nothing chosen on the right: no Insert
        Choose(dlg, dlg.m_listSelected, {5});
        d.Click(D::IDC_INSERT);  // 2000 + 1
        counts.push_back(dlg.m_listSelected.GetCount());
      })
      .Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(counts, (std::vector<int>{0, 1990, 1990, 2000, 2000}));
  // Three limit boxes, from the Add All of 2001, the 11-name Add and the Insert at 2000;
  // AcceptOk(3) dismisses each.
  EXPECT_EQ(boxes.texts(), std::vector<std::string>(3, "Files more than 2000"));
  EXPECT_EQ(dlg.m_nFileCount, 2000);
  EXPECT_EQ(dlg.m_fileNames.front(), "f0000.sor");
  // Each Add took the left list's leading rows, so the chosen names run f0000 to f1999 in order.
  EXPECT_EQ(dlg.m_fileNames.back(), "f1999.sor");
}

}  // namespace
