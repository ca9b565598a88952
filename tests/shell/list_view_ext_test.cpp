// The extended list view: records, sorting, the column menu, in-place
// editing, type-ahead and the layout kept in the profile.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTableView>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "platform/app.h"
#include "platform/command_router.h"
#include "platform/frames.h"
#include "platform/profile.h"
#include "platform/runtime_class.h"
#include "platform/timer.h"
#include "shell/header_ctrl_ext.h"
#include "shell/list_sort.h"
#include "shell/list_view_ext.h"
#include "support/qt_application.h"

namespace {

// The application, with its command table open to the test.
struct TestApp : plat::App {
  using plat::CmdTarget::OnCommand;
};

// An offscreen view of 4 columns and 6 rows, and a program profile in a
// temporary settings folder.
class ListExtTest : public ::testing::Test {
protected:
  ListExtTest() {
    char tmpl[] = "/tmp/luma_listext_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    if (const char* old = std::getenv("LUMAVANE_CONFIG_DIR")) old_ = old;
    ::setenv("LUMAVANE_CONFIG_DIR", dir_.c_str(), 1);
    app_.SetProfileName("list.ini");
    view = MakeView();
  }
  ~ListExtTest() override {
    delete view;
    old_.empty() ? ::unsetenv("LUMAVANE_CONFIG_DIR") : ::setenv("LUMAVANE_CONFIG_DIR", old_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  static CCListViewExt* MakeView() {
    auto* v = new CCListViewExt;
    v->resize(500, 300);
    const char* heads[] = {"Name", "Count", "Value", "Note"};
    for (int c = 0; c < 4; ++c) v->InsertColumn(c, heads[c], 80);
    const char* rows[6][4] = {{"alpha", "10", "0.5", "x"}, {"Beta", "9", "2.5", "y"},  {"gamma", "010", "1.0", "z"},
                              {"delta", "7", "9.9", "w"},  {"Echo", "100", "3.3", "v"}, {"foxtrot", "8", "0.1", "u"}};
    for (int r = 0; r < 6; ++r) {
      v->InsertItem(r, rows[r][0], 100 + r);
      for (int c = 1; c < 4; ++c) v->SetItemText(r, c, rows[r][c]);
    }
    v->show();
    v->OnInitialUpdate();
    return v;
  }
  std::vector<std::string> Column(int c) const {
    std::vector<std::string> out;
    for (int r = 0; r < view->GetItemCount(); ++r) out.push_back(view->GetItemText(r, c));
    return out;
  }

  TestApp app_;
  CCListViewExt* view = nullptr;

private:
  std::string dir_, old_;
};

TEST_F(ListExtTest, RecordsAndFindByData) {
  std::unique_ptr<QObject> made(plat::CreateObject("CCListViewExt"));
  EXPECT_NE(dynamic_cast<CCListViewExt*>(made.get()), nullptr) << "made by its class name";
  EXPECT_EQ(view->GetItemData(2), 102);
  EXPECT_EQ(view->FindItem(CCListViewExt::kFindByData, 104), 4);
  EXPECT_EQ(view->FindItem(CCListViewExt::kFindByData, 104, 4), -1) << "searches after the start row";
  // Without flag 4, or when it finds nothing, the list's own search runs:
  // by the list's own value of a row, or by the whole text of column 0 in
  // any case, or by its start.
  using F = ListFindInfo;
  EXPECT_EQ(view->FindItem(F{CCListViewExt::kFindString, "BETA"}), 1);
  EXPECT_EQ(view->FindItem(F{CCListViewExt::kFindString, "Bet"}), -1);
  EXPECT_EQ(view->FindItem(F{CCListViewExt::kFindString | CCListViewExt::kFindPartial, "GAM"}), 2);
  EXPECT_EQ(view->FindItem(F{CCListViewExt::kFindString, "alpha"}, 0), -1) << "after the start row";
  EXPECT_EQ(view->FindItem(F{CCListViewExt::kFindString | CCListViewExt::kFindWrap, "alpha"}, 0), 0);
  EXPECT_EQ(view->FindItem(F{CCListViewExt::kFindParam, {}, view->GetRowData(3)}), 3);
  EXPECT_EQ(view->FindItem(F{CCListViewExt::kFindByData | CCListViewExt::kFindString, "delta", 999}), 3);
  EXPECT_EQ(view->FindItem(0, 104), -1);
  EXPECT_TRUE(view->SetCellData(1, 2, 55));
  EXPECT_EQ(view->GetCellData(1, 2), 55);
  EXPECT_FALSE(view->SetCellData(6, 0, 1));
  EXPECT_FALSE(view->SetColumnColors(4, 0, 0));
  EXPECT_EQ(view->header()->GetColumnRecord(3)->nInsertWidth, 80);
  view->DeleteColumn(1);
  EXPECT_EQ(view->GetColumnCount(), 3);
  EXPECT_EQ(view->GetCellData(1, 1), 55) << "cell records follow their column";
  view->DeleteItem(0);
  EXPECT_EQ(view->GetItemData(0), 101);
}

TEST_F(ListExtTest, SortTypesAndTheToggleSequence) {
  view->SetColumnSortType(1, kSortToggle, kSortNumberOrText);
  view->SortColumn(1, 1);  // a first click: ascending
  EXPECT_EQ(Column(1), (std::vector<std::string>{"010", "7", "8", "9", "10", "100"}));
  EXPECT_EQ(view->sortAscending(), 1);
  EXPECT_EQ(view->SortArrow(1), 1);
  view->SortColumn(1, 1);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"100", "10", "9", "8", "7", "010"}));
  EXPECT_EQ(view->SortArrow(1), -1);
  // The rows moved with their data.
  EXPECT_EQ(view->GetItemData(0), 104);
  // A column without sort flags ignores clicks.
  view->SortColumn(3, 1);
  EXPECT_EQ(view->sortColumn(), 1);
  view->SetColumnSortType(0, kSortAscending, kSortTextNoCase);
  view->SortColumn(0, 1);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"alpha", "Beta", "delta", "Echo", "foxtrot", "gamma"}));
  // A column's own function, its result turned round for a descending
  // column: only its sign counts, so INT_MIN does not overflow.
  view->SetColumnSortFunction(3, kSortDescending, [](intptr_t a, intptr_t b, intptr_t) {
    return a < b ? INT_MIN : (a > b ? INT_MAX : 0);
  });
  view->SortColumn(3, 1);
  EXPECT_EQ(view->GetItemData(0), 105);
  EXPECT_EQ(view->GetItemData(5), 100);
  // A caller's function, with and without a parameter.
  view->SortItems([](intptr_t a, intptr_t b, intptr_t) { return static_cast<int>(b - a); }, 1);
  EXPECT_EQ(view->GetItemData(0), 105);
}

TEST_F(ListExtTest, ColoursComeFromTheFirstLevelThatSetsOne) {
  int32_t bk, text;
  view->GetCellColors(0, 0, &bk, &text);
  const int32_t defBk = bk, defText = text;
  view->SetColumnColors(0, 0x0000FF, 0x00FF00);
  view->SetItemColors(0, 0x111111, -1);
  view->GetCellColors(0, 0, &bk, &text);
  EXPECT_EQ(bk, 0x111111);
  EXPECT_EQ(text, defText) << "-1 becomes the default, not the column's colour";
  view->GetCellColors(1, 0, &bk, &text);
  EXPECT_EQ(bk, 0x0000FF);
  view->SetCellColors(0, 0, -1, 0x222222);
  view->GetCellColors(0, 0, &bk, &text);
  EXPECT_EQ(bk, defBk);
  EXPECT_EQ(text, 0x222222);
}

TEST_F(ListExtTest, CellsArePaintedInTheirRecordsColours) {
  view->SetColumnColors(1, 0x0000FF, -1);    // red background
  view->SetCellColors(2, 1, 0x00FF00, -1);   // green
  view->SetItemColors(3, 0xFF0000, -1);      // blue, over the column's
  view->SelectItem(-1, false);
  QTableView* t = view->table();
  const QImage img = t->viewport()->grab().toImage();
  // A pixel near a cell's bottom-right corner, clear of its text.
  auto probe = [&](int row, int column) {
    const QRect r = t->visualRect(t->model()->index(row, column));
    const QColor c = img.pixelColor(r.right() - 3, r.bottom() - 2);
    return c.red() | (c.green() << 8) | (c.blue() << 16);
  };
  EXPECT_EQ(probe(0, 1), 0x0000FF);
  EXPECT_EQ(probe(2, 1), 0x00FF00);
  EXPECT_EQ(probe(3, 1), 0xFF0000);
  int32_t bk, text;
  view->GetCellColors(0, 0, &bk, &text);
  EXPECT_EQ(probe(0, 0), bk);
}

TEST_F(ListExtTest, CellModeDoubleClickEditsAndAcceleratorsComeFirst) {
  auto* editor = new QLineEdit;
  view->SetDefaultEditor(editor);
  QTableView* t = view->table();
  const QPoint at = t->visualRect(t->model()->index(4, 2)).center();
  auto doubleClick = [&] {
    QMouseEvent e(QEvent::MouseButtonDblClick, at, t->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(t->viewport(), &e);
  };
  doubleClick();
  EXPECT_FALSE(view->IsEditing()) << "only in cell mode";
  view->SetCellMode(true);
  doubleClick();
  ASSERT_TRUE(view->IsEditing());
  EXPECT_EQ(view->editItem(), 4);
  EXPECT_EQ(view->editSubItem(), 2);
  EXPECT_EQ(editor->text().toStdString(), "3.3");
  view->EndEdit(0);

  int ran = 0;
  app_.OnCommand(40001, [&] { ++ran; });
  const std::vector<plat::Accelerator> table = {{Qt::Key_F2, 0, 40001}};
  view->SetAccelerators(&table);
  view->SetFocusItem(1);
  view->SelectItem(1, true);
  EXPECT_TRUE(view->PreTranslateKey(Qt::Key_F2, Qt::NoModifier, QString()));
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(view->IsEditing()) << "the accelerator took the key";
  view->SetAccelerators(nullptr);
  view->SetFocusColumn(2);
  view->PreTranslateKey(Qt::Key_F2, Qt::NoModifier, QString());
  EXPECT_TRUE(view->IsEditing()) << "F2 edits the first selected row";
  EXPECT_EQ(view->editItem(), 1);
  view->EndEdit(0);
}

TEST_F(ListExtTest, HeaderMenuOnlyWithAColumnThatMayNotHide) {
  std::vector<plat::PopupMenuRequest> shown;
  int answer = 0;
  auto previous = plat::SetPopupMenuHandler([&](const plat::PopupMenuRequest& r) {
    shown.push_back(r);
    return answer;
  });
  view->OnHeaderRightClick(10, 10);
  EXPECT_TRUE(shown.empty());
  view->header()->SetCanHideColumn(0, false);
  answer = 3;
  view->OnHeaderRightClick(10, 10);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].flags, plat::TPM_RETURNCMD | plat::TPM_RIGHTBUTTON);
  ASSERT_EQ(shown[0].items.size(), 4u);
  EXPECT_EQ(shown[0].items[0].text, "Name");
  EXPECT_TRUE(shown[0].items[0].checked);
  EXPECT_FALSE(shown[0].items[0].enabled);
  EXPECT_TRUE(shown[0].items[2].enabled);
  EXPECT_FALSE(view->header()->IsColumnVisible(2)) << "the chosen column was hidden";
  // A heading of 63 bytes or more is cut at its last whole character.
  std::string longHead = "a";
  for (int i = 0; i < 40; ++i) longHead += "\xC3\xA9";  // "a" and 40 of "é": 81 bytes
  view->InsertColumn(4, longHead, 50);
  answer = 0;
  view->OnHeaderRightClick(10, 10);
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_EQ(shown[1].items.size(), 5u);
  EXPECT_EQ(shown[1].items[4].text, longHead.substr(0, 61)) << "62 bytes would split an \"é\"";
  EXPECT_EQ(view->header()->GetItemWidth(2), 0);
  plat::SetPopupMenuHandler(previous);
}

TEST_F(ListExtTest, EditorChoiceAndEnterAndEscapeKeepTheText) {
  auto* def = new QLineEdit;
  auto* col = new QLineEdit;
  auto* cell = new QLineEdit;
  EXPECT_EQ(view->BeginEdit(0, 0), 0) << "no editor anywhere";
  view->SetDefaultEditor(def);
  view->SetColumnEditor(2, col);
  view->SetCellEditor(3, 2, cell);
  ASSERT_EQ(view->BeginEdit(1, 2), 1);
  EXPECT_TRUE(col->isVisible());
  EXPECT_EQ(col->text().toStdString(), "2.5");
  col->setText("4.25");
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(col, &esc);
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(view->GetItemText(1, 2), "4.25") << "Escape keeps the text";
  ASSERT_EQ(view->BeginEdit(3, 2), 1);
  EXPECT_TRUE(cell->isVisible()) << "the cell's binding is the most specific";
  cell->setText("5");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(cell, &enter);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(view->GetItemText(3, 2), "5");
  ASSERT_EQ(view->BeginEdit(0, 1), 1);
  EXPECT_TRUE(def->isVisible());
  view->EndEdit(0);
  EXPECT_EQ(view->GetItemText(0, 1), "10");
  // Read-only at any level refuses; so does a begin callback without a window.
  view->SetColumnReadOnly(0, true);
  EXPECT_EQ(view->BeginEdit(2, 0), 0);
  view->SetItemReadOnly(4, true);
  EXPECT_EQ(view->BeginEdit(4, 2), 0);
  view->SetCellEditor(5, 3, nullptr, nullptr, [](EditorBinding*, int, int, const std::string&, intptr_t) {});
  EXPECT_EQ(view->BeginEdit(5, 3), 0);
  view->header()->SetColumnVisible(1, false);
  EXPECT_EQ(view->BeginEdit(1, 1), 0) << "a hidden column";
  // An end callback decides, and -1 re-sorts.
  view->SetColumnSortType(2, kSortAscending, kSortFloat);
  view->SetColumnEditor(2, col, [](EditorBinding*, int, int, std::string* text, intptr_t, CCListViewExt*, int) {
    *text = "99";
    return -1;
  });
  ASSERT_EQ(view->BeginEdit(0, 2), 1);
  view->EndEdit(1);
  EXPECT_EQ(view->GetItemText(view->GetItemCount() - 1, 2), "99");
  // A new edit ends the running one first; when that re-sorts, the row
  // asked for is found again by its record.
  view->SortColumn(2, 0);
  const intptr_t second = view->GetItemData(1);
  ASSERT_EQ(view->BeginEdit(0, 2), 1);
  ASSERT_EQ(view->BeginEdit(1, 2), 1);
  EXPECT_EQ(view->GetItemData(view->editItem()), second);
  EXPECT_EQ(view->editItem(), 0) << "the first row moved to the end";
  view->EndEdit(0);
}

TEST_F(ListExtTest, TypeAheadInTheFocusColumn) {
  plat::ManualTimers clock;
  view->SetCellMode(true);
  view->SetFocusColumn(3);
  view->SetFocusItem(0);
  auto type = [&](const char* ch) { view->PreTranslateKey(0, Qt::NoModifier, QString::fromLatin1(ch)); };
  type("v");
  EXPECT_EQ(view->GetFocusItem(), 4);
  EXPECT_EQ(view->GetSelectedItems(), std::vector<int>{4});
  type("W");  // "vw" matches nothing: the text grows, the row stays
  EXPECT_EQ(view->searchText(), "vW");
  // A key that matches nothing leaves the last match where it was, so
  // once the focus has moved the next key starts a new text.
  view->SetFocusItem(0);
  type("q");
  EXPECT_EQ(view->GetFocusItem(), 0);
  type("y");
  EXPECT_EQ(view->searchText(), "y");
  EXPECT_EQ(view->GetFocusItem(), 1);
  clock.Advance(2000);
  type("u");
  EXPECT_EQ(view->searchText(), "u");
  EXPECT_EQ(view->GetFocusItem(), 5);
  view->PreTranslateKey(0, Qt::ControlModifier, "x");
  EXPECT_EQ(view->searchText(), "");
  // Left and Right move the focus column in display order.
  view->PreTranslateKey(Qt::Key_Left, Qt::NoModifier, QString());
  EXPECT_EQ(view->GetFocusColumn(), 2);
  view->header()->SetColumnVisible(1, false);
  view->PreTranslateKey(Qt::Key_Left, Qt::NoModifier, QString());
  EXPECT_EQ(view->GetFocusColumn(), 0) << "hidden columns go to the end of the order";
  view->PreTranslateKey(Qt::Key_Left, Qt::NoModifier, QString());
  EXPECT_EQ(view->GetFocusColumn(), 0);
}

// An end message left in the queue by an edit that has ended (Escape, or
// a press elsewhere, both end the edit before the queue runs) does not end
// the edit that a caller starts straight after.
TEST_F(ListExtTest, AnEndLeftOverFromAFinishedEditLeavesTheNextEditRunning) {
  auto* editor = new QLineEdit;
  view->SetDefaultEditor(editor);
  ASSERT_EQ(view->BeginEdit(2, 2), 1);
  editor->setText("8.5");
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(editor, &esc);
  EXPECT_FALSE(view->IsEditing());
  ASSERT_EQ(view->BeginEdit(3, 2), 1);
  editor->setText("TYPED");
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(view->IsEditing()) << "the Escape's end message belonged to the first edit";
  EXPECT_EQ(view->editItem(), 3);
  view->EndEdit(1);
  EXPECT_EQ(view->GetItemText(2, 2), "8.5");
  EXPECT_EQ(view->GetItemText(3, 2), "TYPED");

  QWidget elsewhere;
  elsewhere.resize(50, 50);
  auto press = [&] {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), elsewhere.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &e);
  };
  ASSERT_EQ(view->BeginEdit(0, 2), 1);
  press();
  ASSERT_EQ(view->BeginEdit(1, 2), 1);  // ends the first edit itself
  editor->setText("NEW");
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(view->IsEditing());
  EXPECT_EQ(view->editItem(), 1);
  // The running edit's own message still ends it, keeping the text.
  press();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(view->GetItemText(1, 2), "NEW");
}

// A begin callback that makes its editor on first use finds it again on
// every later edit, and knows the cell being edited.
TEST_F(ListExtTest, AnEditorTheBeginCallbackMadeIsKept) {
  int made = 0;
  std::vector<std::pair<int, int>> positions;
  view->SetColumnEditor(3, nullptr, nullptr, [&](EditorBinding* b, int row, int column, const std::string& text, intptr_t) {
    positions.emplace_back(view->editItem(), view->editSubItem());
    if (!b->pEditor) {
      b->pEditor = new QLineEdit;
      ++made;
    }
    static_cast<QLineEdit*>(b->pEditor.data())->setText(QString::fromStdString(text + "!"));
    EXPECT_EQ(row, positions.back().first);
    EXPECT_EQ(column, 3);
  });
  for (int r = 0; r < 5; ++r) {
    ASSERT_EQ(view->BeginEdit(r, 3), 1) << r;
    view->EndEdit(1);
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(positions, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}));
  EXPECT_EQ(view->GetItemText(4, 3), "v!");
}

// A menu opened while an edit runs ends it, whether a click or the
// keyboard opened it; the editor's own menu does not.
TEST_F(ListExtTest, AMenuOpenedElsewhereEndsTheEdit) {
  auto* editor = new QLineEdit;
  view->SetDefaultEditor(editor);
  ASSERT_EQ(view->BeginEdit(1, 2), 1);
  editor->setText("7.5");
  QMenu own(editor);
  own.addAction("Copy");
  own.popup(QPoint(0, 0));
  QCoreApplication::sendPostedEvents();
  own.hide();
  EXPECT_TRUE(view->IsEditing()) << "the editor's own menu";
  QMenu menu;
  menu.addAction("Open");
  menu.popup(QPoint(0, 0));
  QCoreApplication::sendPostedEvents();
  menu.hide();
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(view->GetItemText(1, 2), "7.5");

  // A menu bar walked from the keyboard.
  QMainWindow frame;
  QMenu* file = frame.menuBar()->addMenu("&File");
  file->addAction("New");
  frame.show();
  ASSERT_EQ(view->BeginEdit(2, 2), 1);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(frame.menuBar(), &right);
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(view->IsEditing());
}

TEST_F(ListExtTest, CellModeNeedsFullRowSelectAndTheFocusColumnItsRange) {
  auto* editor = new QLineEdit;
  view->SetDefaultEditor(editor);
  view->SetCellMode(true);
  view->SetFocusColumn(2);
  view->SetFocusColumn(4);
  EXPECT_EQ(view->GetFocusColumn(), 2) << "no such column";
  view->SetFocusColumn(-2);
  EXPECT_EQ(view->GetFocusColumn(), 2);
  view->table()->setSelectionBehavior(QAbstractItemView::SelectItems);
  EXPECT_FALSE(view->PreTranslateKey(Qt::Key_Right, Qt::NoModifier, QString()));
  EXPECT_EQ(view->GetFocusColumn(), 2);
  QTableView* t = view->table();
  const QPoint at = t->visualRect(t->model()->index(4, 2)).center();
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, t->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(t->viewport(), &dbl);
  EXPECT_FALSE(view->IsEditing());
  view->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
  EXPECT_TRUE(view->PreTranslateKey(Qt::Key_Right, Qt::NoModifier, QString()));
  EXPECT_EQ(view->GetFocusColumn(), 3);
}

// Without a focus column the focused row gets one dotted rectangle round
// the whole row, not one round each cell, and only while the list has
// the focus.
TEST_F(ListExtTest, OneFocusRectangleRoundTheFocusedRow) {
  view->SetCellMode(true);
  view->SetFocusItem(1);
  view->SelectItem(-1, false);
  QTableView* t = view->table();
  const QRect cell = t->visualRect(t->model()->index(1, 2));
  auto darkIn = [](const QImage& img, int x, int y0, int y1) {
    int dark = 0;
    for (int y = y0; y <= y1; ++y) dark += qGray(img.pixel(x, y)) < 64;
    return dark;
  };
  // Inner cell edges: no vertical dots; the row's top edge: dots.
  auto check = [&](bool focused) {
    const QImage img = t->viewport()->grab().toImage();
    EXPECT_EQ(darkIn(img, cell.left(), cell.top() + 3, cell.bottom() - 3), 0) << "no box at an inner cell edge";
    int top = 0;
    for (int x = cell.left() + 2; x < cell.right() - 2; ++x) top += qGray(img.pixel(x, cell.top())) < 64;
    if (focused) {
      EXPECT_GT(top, 0) << "the row's rectangle";
      const QRect first = t->visualRect(t->model()->index(1, 0));
      EXPECT_GT(darkIn(img, first.left(), first.top() + 3, first.bottom() - 3), 0) << "its left edge";
    } else {
      EXPECT_EQ(top, 0) << "no focus, no rectangle";
    }
  };
  QApplication::setActiveWindow(view->window());
  t->setFocus();
  ASSERT_TRUE(t->hasFocus());
  check(true);
  t->clearFocus();
  check(false);
}

TEST_F(ListExtTest, LayoutSavedAndLoadedIntoAFreshView) {
  view->header()->SetOrderArray({2, 0, 1, 3});
  view->header()->SetItemWidth(0, 123);
  view->header()->SetColumnVisible(3, false);
  view->SetColumnSortType(1, kSortAscending | kSortToggle, kSortInteger);
  view->SortColumn(1, 0);
  EXPECT_EQ(view->SaveColumnSettings("L"), 1);

  std::unique_ptr<CCListViewExt> fresh(MakeView());
  fresh->SetColumnSortType(1, kSortAscending | kSortToggle, kSortInteger);
  EXPECT_EQ(fresh->LoadColumnSettings("L"), 1);
  EXPECT_EQ(fresh->header()->GetOrderArray(), (std::vector<int>{2, 0, 1, 3}));
  EXPECT_EQ(fresh->header()->GetItemWidth(0), 123);
  EXPECT_FALSE(fresh->header()->IsColumnVisible(3));
  EXPECT_EQ(fresh->sortColumn(), 1);
  // The stored direction comes back as it was saved, ascending and then
  // descending, on a column that toggles.
  EXPECT_EQ(fresh->GetItemText(0, 1), "7");
  EXPECT_EQ(fresh->sortAscending(), 1);
  EXPECT_EQ(fresh->SortArrow(1), 1);
  view->SortColumn(1, 1);
  ASSERT_EQ(view->sortAscending(), 0);
  EXPECT_EQ(view->SaveColumnSettings("D"), 1);
  std::unique_ptr<CCListViewExt> down(MakeView());
  down->SetColumnSortType(1, kSortAscending | kSortToggle, kSortInteger);
  down->LoadColumnSettings("D");
  EXPECT_EQ(down->GetItemText(0, 1), "100");
  EXPECT_EQ(down->sortAscending(), 0);

  const std::string ini = app_.ProfilePath();
  // Another column count, or an order that repeats a column: nothing changes.
  plat::WritePrivateProfileString("L", "ColumnCount", "5", ini);
  EXPECT_EQ(fresh->LoadColumnSettings("L"), 0);
  plat::WritePrivateProfileString("L", "ColumnCount", "4", ini);
  plat::WritePrivateProfileString("L", "ColumnOrder", "00000000000000000100000003000000", ini);
  EXPECT_EQ(fresh->LoadColumnSettings("L"), 0);
  EXPECT_EQ(fresh->header()->GetOrderArray(), (std::vector<int>{2, 0, 1, 3}));
  // Widths of the wrong size: 0, after the order was applied.
  plat::WritePrivateProfileString("L", "ColumnOrder", "03000000020000000100000000000000", ini);
  plat::WritePrivateProfileString("L", "ColumnWidth", "0A000000", ini);
  EXPECT_EQ(fresh->LoadColumnSettings("L"), 0);
  EXPECT_EQ(fresh->header()->GetOrderArray()[0], 2) << "visible columns first";
  // No visibility: 0, and the sort still runs; a stored -1 sorts nothing.
  plat::WritePrivateProfileString("L", "ColumnWidth", "50000000500000005000000050000000", ini);
  plat::IniFile f(ini);
  f.DeleteKey("L", "ColumnVisible");
  f.Set("L", "ColSortNum", "-1");
  f.Save();
  std::unique_ptr<CCListViewExt> third(MakeView());
  EXPECT_EQ(third->LoadColumnSettings("L"), 0);
  EXPECT_EQ(third->sortColumn(), -1);
  EXPECT_EQ(third->header()->GetItemWidth(2), 80);
}

TEST_F(ListExtTest, LoadingRandomBlobsKeepsTheHeaderConsistent) {
  std::mt19937 rng(11);
  const std::string ini = app_.ProfilePath();
  const char* keys[] = {"ColumnOrder", "ColumnWidth", "ColumnVisible"};
  for (int i = 0; i < 300; ++i) {
    plat::WritePrivateProfileString("R", "ColumnCount", rng() % 5 == 0 ? "3" : "4", ini);
    for (const char* k : keys) {
      std::string hex;
      const int bytes = rng() % 3 == 0 ? static_cast<int>(rng() % 20) : 16;
      for (int b = 0; b < bytes; ++b) {
        const int v = rng() % 4 == 0 ? static_cast<int>(rng() % 256) : (b % 4 == 0 ? static_cast<int>(rng() % 5) : 0);
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", v);
        hex += buf;
      }
      if (rng() % 10 == 0) hex += "Z";
      plat::WritePrivateProfileString("R", k, hex, ini);
    }
    plat::WritePrivateProfileString("R", "ColSortNum", std::to_string(static_cast<int>(rng() % 7) - 2), ini);
    view->LoadColumnSettings("R");
    std::vector<int> order = view->header()->GetOrderArray();
    std::sort(order.begin(), order.end());
    ASSERT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    for (int c = 0; c < 4; ++c) {
      ASSERT_GE(view->header()->GetItemWidth(c), 0);
      ASSERT_LE(view->header()->GetItemWidth(c), 32767);
      if (!view->header()->IsColumnVisible(c)) {
        ASSERT_EQ(view->header()->GetItemWidth(c), 0);
      }
    }
  }
}

TEST_F(ListExtTest, DividerDoubleClickSizesTheColumnToItsTexts) {
  int widest = 0;
  for (int r = 0; r < view->GetItemCount(); ++r) widest = std::max(widest, view->GetStringWidth(view->GetItemText(r, 0)));
  view->AutoSizeColumn(0);
  EXPECT_EQ(view->header()->GetItemWidth(0), widest + 12);
  view->DeleteAllItems();
  view->header()->SetItemWidth(0, 40);
  view->AutoSizeColumn(0);
  EXPECT_EQ(view->header()->GetItemWidth(0), 40) << "nothing happens without rows";
}

}  // namespace
