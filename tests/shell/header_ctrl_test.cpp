// The list header: hiding and showing columns, the order rule, divider
// tracking in both drag modes, double-clicks and the registered message;
// and the in-place edit hook.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>

#include "platform/runtime_class.h"
#include "platform/window_message.h"
#include "shell/header_ctrl_ext.h"
#include "shell/inplace_edit_hook.h"
#include "support/qt_application.h"

namespace {

// These widths are used for both each column's record and its current width; with them the
// dividers fall at x = 50, 110, 180, 260 and 340.
constexpr int kWidths[] = {50, 60, 70, 80, 90};

class HeaderTest : public ::testing::Test {
protected:
  // Five columns over three rows; the custom header replaces the table's own horizontal header
  // before any records or widths are set.
  HeaderTest() : model(3, 5) {
    view.setModel(&model);
    header = new CHeaderCtrlExt(&view);
    view.setHorizontalHeader(header);
    for (int c = 0; c < 5; ++c) {
      // The record's first field is the insertion width, which is the width restored when a hidden
      // column is shown again.
      header->SetColumnRecord(c, {kWidths[c], 1, 1});
      header->SetItemWidth(c, kWidths[c]);
    }
    view.resize(600, 200);
    // The view is resized and shown so that the header has real geometry for hit tests and mouse
    // events.
    view.show();
  }
  // Full-window drag is a process-wide setting; putting it back to on keeps one test's line mode
  // from leaking into the next.
  ~HeaderTest() override { plat::SetDragFullWindows(true); }

  // Sends a mouse event at (x, 5) in the header's viewport. A release carries no held buttons,
  // while other events carry the given button. The moves here pass Qt::NoButton, so tracking in
  // these tests does not depend on a held button.
  void Mouse(QEvent::Type type, int x, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF p(x, 5);
    QMouseEvent e(type, p, header->viewport()->mapToGlobal(p), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &e);
  }
  void Hide(int c) { header->SetColumnVisible(c, false); }
  // GetWidths fills a caller-sized buffer of five entries in column order.
  std::vector<int> Widths() const {
    std::vector<int> w(5);
    header->GetWidths(5, w.data());
    return w;
  }

  QStandardItemModel model;
  QTableView view;
  CHeaderCtrlExt* header;
};

TEST_F(HeaderTest, ApplyOrderPutsHiddenColumnsLastInReverse) {
  Hide(1);
  Hide(3);
  const int order[] = {0, 1, 2, 3, 4};
  header->ApplyOrder(5, order);
  // Visible columns keep their order (0, 2, 4), and the hidden columns 1 and 3 follow in reverse
  // as 3, 1.
  EXPECT_EQ(header->GetOrderArray(), (std::vector<int>{0, 2, 4, 3, 1}));
  // Each pass flips the hidden ones.
  auto again = header->GetOrderArray();
  // Feeding back {0, 2, 4, 3, 1} reverses the hidden tail again, to 1, 3.
  header->ApplyOrder(5, again.data());
  EXPECT_EQ(header->GetOrderArray(), (std::vector<int>{0, 2, 4, 1, 3}));
  EXPECT_EQ(header->GetVisibleColumnCount(), 3);
  // The hideable count includes hidden columns, so it is five while only three are visible.
  EXPECT_EQ(header->GetHideableColumnCount(), 5);
}

TEST_F(HeaderTest, HidingEverythingAndShowingAgain) {
  // Width 123 is not what comes back on showing; the record's insertion width 80 is.
  header->SetItemWidth(3, 123);  // a width changed by the person
  for (int c = 0; c < 5; ++c) Hide(c);
  EXPECT_EQ(Widths(), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(header->GetVisibleColumnCount(), 0);
  header->SetColumnVisible(3, true);
  // The expected positions match the column index capped at the count already visible. Column 3
  // gives min(3, 0) = 0, column 4 gives min(4, 1) = 1, and column 0 gives 0, which pushes 3 to
  // position 1.
  EXPECT_EQ(header->GetItemWidth(3), 80) << "the width at insertion";
  EXPECT_EQ(header->GetDisplayPosition(3), 0) << "at most the last visible position";
  header->SetColumnVisible(4, true);
  EXPECT_EQ(header->GetDisplayPosition(4), 1);
  header->SetColumnVisible(0, true);
  EXPECT_EQ(header->GetDisplayPosition(0), 0);
  EXPECT_EQ(header->GetOrderArray()[0], 0);
  EXPECT_EQ(header->GetOrderArray()[1], 3);
  // No change, or no record: nothing happens.
  header->SetColumnVisible(0, true);
  EXPECT_EQ(header->GetDisplayPosition(0), 0);
}

TEST_F(HeaderTest, VisibleColumnLeftTable) {
  Hide(1);
  Hide(2);
  const int order[] = {1, 0, 2, 3, 4};
  // Column 1 moves to the front of the display order, with column 0 second.
  header->SetOrderArray({1, 0, 2, 3, 4});
  (void)order;
  // Display order: 1(h) 0 2(h) 3 4.
  EXPECT_EQ(header->GetVisibleColumnLeft(0), 0);
  // Hidden column 1 is first in display order, so no visible column lies at or left of it and the
  // result is -1.
  EXPECT_EQ(header->GetVisibleColumnLeft(1), -1);
  // A hidden column resolves to the nearest visible column on its left; a visible one, such as 0
  // or 4, resolves to itself.
  EXPECT_EQ(header->GetVisibleColumnLeft(2), 0);
  EXPECT_EQ(header->GetVisibleColumnLeft(4), 4);
  // Out-of-range column 9 gives -1 from both lookups and 0 from IsColumnVisible.
  EXPECT_EQ(header->GetVisibleColumnLeft(9), -1);
  EXPECT_EQ(header->GetDisplayPosition(9), -1);
  EXPECT_EQ(header->IsColumnVisible(9), 0);
  // An order with a repeated column is refused.
  EXPECT_FALSE(header->SetOrderArray({0, 0, 1, 2, 3}));
}

TEST_F(HeaderTest, FullDragSetsTheWidthAtOnceAndPutsItBackWhenTheCaptureGoes) {
  plat::SetDragFullWindows(true);
  // A press at x = 49 is one pixel short of column 0's divider at 50, which is near enough to
  // start tracking column 0.
  Mouse(QEvent::MouseButtonPress, 49);  // on the divider of column 0
  ASSERT_EQ(header->m_nTrackItem, 0);
  // In full-drag mode the width follows the pointer at once, keeping the offset from the press:
  // pressed at 49 against the edge at 50, a move to 69 gives 69 + 1 = 70.
  Mouse(QEvent::MouseMove, 69, Qt::NoButton);
  EXPECT_EQ(header->GetItemWidth(0), 70);
  // No tracking line is drawn in this mode, so its x reads -1.
  EXPECT_EQ(header->TrackingLineX(), -1);
  QEvent lost(QEvent::WindowDeactivate);
  // Losing the capture, here through window deactivation, ends tracking and restores the width
  // from the press, 50.
  QApplication::sendEvent(header, &lost);
  EXPECT_EQ(header->m_nTrackItem, -1);
  EXPECT_EQ(header->GetItemWidth(0), 50);

  Mouse(QEvent::MouseButtonPress, 51);
  // Pressed at 51, one past the edge, a move to 11 gives 11 - 1 = 10.
  Mouse(QEvent::MouseMove, 11, Qt::NoButton);
  EXPECT_EQ(header->GetItemWidth(0), 10);
  // The width is clamped at 0 however far left the pointer goes.
  Mouse(QEvent::MouseMove, -100, Qt::NoButton);
  EXPECT_EQ(header->GetItemWidth(0), 0) << "never below 0";
  Mouse(QEvent::MouseMove, 31, Qt::NoButton);
  // The release keeps the last width, 30, and ends tracking.
  Mouse(QEvent::MouseButtonRelease, 31);
  EXPECT_EQ(header->GetItemWidth(0), 30);
  EXPECT_EQ(header->m_nTrackItem, -1);
}

TEST_F(HeaderTest, LineModeMovesALineAndSetsTheWidthOnRelease) {
  // In line mode only a line moves during the drag, and the width changes on release.
  plat::SetDragFullWindows(false);
  Mouse(QEvent::MouseButtonPress, 110);  // right edge of column 1 at 110
  ASSERT_EQ(header->m_nTrackItem, 1);
  EXPECT_EQ(header->TrackingLineX(), 110);
  Mouse(QEvent::MouseMove, 140, Qt::NoButton);
  EXPECT_EQ(header->TrackingLineX(), 140);
  // The line follows the pointer to 140, but the width stays 60 until release.
  EXPECT_EQ(header->GetItemWidth(1), 60);
  Mouse(QEvent::MouseMove, 0, Qt::NoButton);
  // The line is clamped at column 1's left edge, x = 50.
  EXPECT_EQ(header->TrackingLineX(), 50) << "never left of the column's left edge";
  QEvent lost(QEvent::WindowDeactivate);
  // Losing the capture removes the line and keeps the old width, not the width the line showed.
  QApplication::sendEvent(header, &lost);
  EXPECT_EQ(header->TrackingLineX(), -1);
  EXPECT_EQ(header->GetItemWidth(1), 60) << "the width stays";

  Mouse(QEvent::MouseButtonPress, 110);
  Mouse(QEvent::MouseMove, 125, Qt::NoButton);
  Mouse(QEvent::MouseButtonRelease, 125);
  // Released at 125 with column 1's left edge at 50, the width is 125 - 50 = 75.
  EXPECT_EQ(header->GetItemWidth(1), 75);
  EXPECT_EQ(header->TrackingLineX(), -1);
}

TEST_F(HeaderTest, AHiddenColumnIsNeverPulledOpen) {
  Hide(2);
  Hide(3);
  Hide(4);
  // Display: 0 1 | 4 3 2 hidden at x = 110.
  int item = -1;
  // Hidden columns 2 to 4 have zero width and stack at x = 110. A point just right of that
  // divider, x = 111, gives kOnDivOpen on a hidden column whose visible left neighbour is 1.
  EXPECT_EQ(header->HitTest(QPoint(111, 5), &item), CHeaderCtrlExt::kOnDivOpen);
  EXPECT_EQ(header->GetVisibleColumnLeft(item), 1);
  // Just left of the same divider, x = 108 hits column 1's ordinary divider.
  EXPECT_EQ(header->HitTest(QPoint(108, 5), &item), CHeaderCtrlExt::kOnDivider);
  EXPECT_EQ(item, 1);
  EXPECT_EQ(header->HitTest(QPoint(20, 5), &item), CHeaderCtrlExt::kOnItem);
  EXPECT_EQ(header->HitTest(QPoint(300, 5), &item), CHeaderCtrlExt::kNowhere);
  // A press over the hidden stack tracks visible column 1, so the hidden columns keep width 0.
  Mouse(QEvent::MouseButtonPress, 112);
  EXPECT_EQ(header->m_nTrackItem, 1);
  Mouse(QEvent::MouseMove, 150, Qt::NoButton);
  Mouse(QEvent::MouseButtonRelease, 150);
  // The press was 2 past the edge at 110, so the release at 150 gives 150 - 2 - 50 = 98.
  EXPECT_EQ(Widths(), (std::vector<int>{50, 98, 0, 0, 0}));
  // The sizing cursor there, the arrow elsewhere.
  Mouse(QEvent::MouseMove, 148, Qt::NoButton);
  EXPECT_EQ(header->viewport()->cursor().shape(), Qt::SizeHorCursor);
  Mouse(QEvent::MouseMove, 20, Qt::NoButton);
  EXPECT_EQ(header->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(HeaderTest, DoubleClickOnADividerNotifiesOnce) {
  std::vector<int> told;
  header->onDividerDoubleClick = [&](int c) { told.push_back(c); };
  // A double-click on column 1's divider at 110 reports column 1 once.
  Mouse(QEvent::MouseButtonDblClick, 110);
  EXPECT_EQ(told, std::vector<int>{1});
  Hide(2);
  Hide(3);
  Hide(4);
  // With 2 to 4 hidden, the double-click at 111 reports the visible neighbour 1, not a hidden
  // column.
  Mouse(QEvent::MouseButtonDblClick, 111);  // a zero-width item's divider
  EXPECT_EQ(told, (std::vector<int>{1, 1}));
  // After column 1 is set to width 0, a double-click at 51 reports nothing.
  header->SetItemWidth(1, 0);  // the neighbour has no width: nothing
  Mouse(QEvent::MouseButtonDblClick, 51);
  EXPECT_EQ(told, (std::vector<int>{1, 1}));
}

TEST_F(HeaderTest, RegisteredMessageAppliesTheOrder) {
  Hide(0);
  // Column 0 is hidden but placed first; handling the message moves it to the end.
  header->SetOrderArray({0, 1, 2, 3, 4});
  // The header's id equals the id returned by registering the same string again, since
  // registration gives one id per name.
  EXPECT_EQ(g_nHeaderCtrlMsg, plat::RegisterWindowMessage("{8548F4AE-4A04-4c1e-9D0C-51CAEBEEA587}"));
  // The message returns 1 when the header handles it.
  EXPECT_EQ(plat::SendMessage(header, g_nHeaderCtrlMsg), 1);
  EXPECT_EQ(header->GetOrderArray(), (std::vector<int>{1, 2, 3, 4, 0}));
  // Records follow the model's columns.
  model.insertColumn(1);
  EXPECT_EQ(header->GetColumnRecord(1), nullptr);
  EXPECT_EQ(header->GetColumnRecord(2)->nInsertWidth, 60);
  // Removing columns 0 and 1 drops their records, so the record holding 60 becomes record 0.
  model.removeColumns(0, 2);
  EXPECT_EQ(header->GetColumnRecord(0)->nInsertWidth, 60);
}

TEST(RuntimeClasses, CreateObjectByName) {
  const plat::RuntimeClass* rc = plat::FindRuntimeClass("CHeaderCtrlExt");
  ASSERT_NE(rc, nullptr);
  // The header class is registered by name but has no factory, so CreateObject gives null.
  EXPECT_EQ(rc->CreateObject(), nullptr) << "no dynamic creation";
  EXPECT_EQ(plat::CreateObject("NoSuchClass"), nullptr);
  // A factory that throws bad_alloc makes CreateObject return null instead of letting the
  // exception out.
  plat::RegisterRuntimeClass("Throws", "CObject", []() -> QObject* { throw std::bad_alloc(); });
  EXPECT_EQ(plat::CreateObject("Throws"), nullptr);
  plat::RegisterRuntimeClass("Plain", "CObject", [] { return new QObject; });
  // The caller owns the object CreateObject returns.
  std::unique_ptr<QObject> made(plat::CreateObject("Plain"));
  EXPECT_NE(made, nullptr);
}

// ---- The in-place edit hook ----

class Owner : public QWidget {
public:
  // The wParam of each end-edit message in arrival order: 0 after Escape, and 1 after Enter, a
  // press or wheel elsewhere, or focus leaving.
  std::vector<intptr_t> ends;

protected:
  bool event(QEvent* e) override {
    // The end-edit message arrives as a WindowMessageEvent whose event type is the message number.
    if (e->type() == static_cast<QEvent::Type>(WM_INPLACE_END_EDIT)) {
      ends.push_back(static_cast<plat::WindowMessageEvent*>(e)->wParam);
      return true;
    }
    return QWidget::event(e);
  }
};

void Key(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  // sendEvent delivers the key synchronously, so the editor handles it before any posted end
  // message arrives.
  QApplication::sendEvent(w, &press);
}

void Press(QWidget* w, QPoint at = QPoint(2, 2)) {
  QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class HookTest : public ::testing::Test {
protected:
  HookTest() {
    owner.resize(300, 200);
    // The second line edit gives the tests a place outside the editor for presses, the wheel and
    // focus.
    other = new QLineEdit(&owner);
    other->move(0, 150);
    owner.show();
  }
  // Posted end messages arrive only when this runs, so a test can check the state both before and
  // after.
  void Flush() { QCoreApplication::sendPostedEvents(); }
  Owner owner;
  QLineEdit* other;
};

TEST_F(HookTest, EnterAndEscapeInTheEditorPostTheEndAfterTheEditorHadTheKey) {
  CInplaceEditHook hook;
  auto* edit = new QLineEdit(&owner);
  ASSERT_EQ(hook.Bind(edit, &owner), 1);
  // Binding a null editor fails with 0; binding the same editor again still succeeds.
  EXPECT_EQ(hook.Bind(nullptr, &owner), 0);
  ASSERT_EQ(hook.Bind(edit, &owner), 1);
  Key(edit, Qt::Key_Return);
  // Enter has been handled, but the end message is only posted, so nothing has arrived yet.
  EXPECT_TRUE(owner.ends.empty()) << "posted, not sent";
  Flush();
  Key(edit, Qt::Key_Escape);
  // A key on the unbound edit produces nothing, leaving exactly Enter's 1 and Escape's 0.
  Key(other, Qt::Key_Return);  // not bound
  Flush();
  EXPECT_EQ(owner.ends, (std::vector<intptr_t>{1, 0}));
  // A notify window takes the message instead.
  Owner notify;
  // When a notify window is given, the end message goes there instead of to the owner.
  ASSERT_EQ(hook.Bind(edit, &owner, &notify), 1);
  Key(edit, Qt::Key_Enter);
  Flush();
  EXPECT_EQ(notify.ends, std::vector<intptr_t>{1});
  // Unbind returns 1 while an editor is bound and 0 once nothing is.
  EXPECT_EQ(hook.Unbind(), 1);
  EXPECT_EQ(hook.Unbind(), 0);
}

TEST_F(HookTest, AnOpenComboListKeepsTheEditAPressElsewhereEndsIt) {
  CInplaceEditHook hook;
  auto* combo = new QComboBox(&owner);
  combo->addItems({"one", "two", "three"});
  ASSERT_EQ(hook.Bind(combo, &owner), 1);
  combo->showPopup();
  EXPECT_TRUE(hook.dropdownOpen());
  Press(combo->view()->viewport());
  // A press outside the combo is also ignored while the list stays open.
  Press(other);  // the list is still open
  Flush();
  EXPECT_TRUE(owner.ends.empty());
  combo->hidePopup();
  EXPECT_FALSE(hook.dropdownOpen());
  // Once the list closes, a press elsewhere ends the edit with 1.
  Press(other);
  Flush();
  EXPECT_EQ(owner.ends, std::vector<intptr_t>{1});
}

TEST_F(HookTest, AnOpenCalendarKeepsTheEdit) {
  CInplaceEditHook hook;
  auto* date = new QDateTimeEdit(&owner);
  date->setCalendarPopup(true);
  ASSERT_EQ(hook.Bind(date, &owner), 1);
  // The calendar popup opens as the arrow button opens it.
  ASSERT_NE(date->calendarWidget(), nullptr);
  // The calendar sits in its own popup window, and showing that window counts as the dropdown
  // being open.
  QWidget* popup = date->calendarWidget()->window();
  ASSERT_NE(popup, date->window());
  popup->show();
  EXPECT_TRUE(hook.dropdownOpen());
  Press(date->calendarWidget());
  Flush();
  EXPECT_TRUE(owner.ends.empty());
  date->calendarWidget()->window()->hide();
  EXPECT_FALSE(hook.dropdownOpen());
  // With the popup hidden, a wheel turn over another widget also ends the edit, not just a press.
  QWheelEvent wheel(QPointF(2, 2), other->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(other, &wheel);
  Flush();
  EXPECT_EQ(owner.ends, std::vector<intptr_t>{1});
}

TEST_F(HookTest, FocusLeavingTheEditorEndsIt) {
  CInplaceEditHook hook;
  auto* edit = new QLineEdit(&owner);
  ASSERT_EQ(hook.Bind(edit, &owner), 1);
  // A focus change whose old and new widget are both the editor is ignored.
  emit qApp->focusChanged(edit, edit);  // within the editor: nothing
  Flush();
  EXPECT_TRUE(owner.ends.empty());
  emit qApp->focusChanged(edit, other);
  Flush();
  EXPECT_EQ(owner.ends, std::vector<intptr_t>{1});
}

TEST_F(HookTest, TheFilterLivesWhileAnyHookDoesAndDestroyedEditorsLoseTheirBinding) {
  // The application-wide filter exists only while at least one hook exists.
  EXPECT_FALSE(CInplaceEditHook::IsInstalled());
  auto first = std::make_unique<CInplaceEditHook>();
  auto second = std::make_unique<CInplaceEditHook>();
  auto* a = new QLineEdit(&owner);
  auto* b = new QLineEdit(&owner);
  first->Bind(a, &owner);
  second->Bind(b, &owner);
  EXPECT_EQ(CInplaceEditHook::FindBinding(a), first.get());
  EXPECT_EQ(CInplaceEditHook::FindBinding(b), second.get());
  // Destroying the first hook removes its binding but keeps the filter for the second.
  first.reset();
  EXPECT_TRUE(CInplaceEditHook::IsInstalled());
  EXPECT_EQ(CInplaceEditHook::FindBinding(a), nullptr);
  // Deleting the bound editor clears the hook's binding, so Unbind finds nothing and returns 0.
  delete b;
  EXPECT_EQ(second->editor(), nullptr);
  EXPECT_EQ(second->Unbind(), 0);
  second.reset();
  // When the last hook goes, the filter is removed and no living hook is counted.
  EXPECT_FALSE(CInplaceEditHook::IsInstalled());
  EXPECT_EQ(CInplaceEditHook::LivingCount(), 0);
}

}  // namespace
