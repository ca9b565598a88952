// The list-box control hosted on a dialog's list box: order kept, insert,
// delete, selection with a cap, the caret, the prefix search, the extent,
// and notifications only for what the person does.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/list_box.h"
#include "platform/numeric.h"
#include "support/scripted_dialogs.h"

namespace {

// Control id of the list box in the dialog template; SubclassDlgItem finds the control by it.
constexpr int kIdList = 1174;

// A dialog whose template holds one list box and one Cancel push button. OnInitDialog attaches
// `list` to the list box and tries `other` on the button, which must be refused, so wrongKind
// starts true and only a refusal clears it.
class ListHostDlg : public plat::Dialog {
public:
  ListHostDlg() : plat::Dialog(Template()) {}
  bool OnInitDialog() override {
    plat::Dialog::OnInitDialog();
    attached = list.SubclassDlgItem(kIdList, this);
    wrongKind = other.SubclassDlgItem(plat::IDCANCEL, this);
    return true;
  }
  plat::ListBox list;
  plat::ListBox other;
  bool attached = false;
  bool wrongKind = true;

private:
  static plat::DialogTemplate Template() {
    plat::DialogTemplate t;
    t.id = 501;
    t.caption = "List";
    t.cx = 150;
    t.cy = 120;
    t.controls = {{kIdList, plat::ControlKind::ListBox, "", 5, 5, 100, 80, 0},
                  {plat::IDCANCEL, plat::ControlKind::PushButton, "Cancel", 95, 100, 50, 14, 0}};
    return t;
  }
};

// Runs body while a real modal dialog is up. The scripted dialogs act on the next dialog shown by
// checking the attachments and calling body, then cancel it so DoModal returns.
void WithList(const std::function<void(plat::ListBox&)>& body) {
  ScriptedDialogs dialogs;
  ListHostDlg dlg;
  dialogs.Next()
      .Do([&](plat::Dialog&) {
        ASSERT_TRUE(dlg.attached);
        EXPECT_FALSE(dlg.wrongKind);
        body(dlg.list);
      })
      .Cancel();
  dlg.DoModal();
}

std::vector<std::string> Texts(const plat::ListBox& list) {
  std::vector<std::string> t;
  for (int i = 0; i < list.GetCount(); ++i) t.push_back(list.GetText(i));
  return t;
}

TEST(ListBox, KeepsInsertionOrderAndTheBytesOfEachText) {
  WithList([](plat::ListBox& list) {
    EXPECT_EQ(list.AddString("zeta.sor"), 0);
    EXPECT_EQ(list.AddString("Alpha.SOR"), 1);
    EXPECT_EQ(list.InsertString(1, "mid\xFF.sor"), 1);
    EXPECT_EQ(list.InsertString(0, "first"), 0);
    // -1 appends: with four items the new one lands at index 4, while 9 lies past the end and is
    // refused.
    EXPECT_EQ(list.InsertString(-1, "last"), 4);
    EXPECT_EQ(list.InsertString(9, "beyond"), plat::LB_ERR);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"first", "zeta.sor", "mid\xFF.sor", "Alpha.SOR", "last"}));
    // DeleteString answers the count left: five items less one gives 4, and index 4 is then past
    // the end.
    EXPECT_EQ(list.DeleteString(2), 4);
    EXPECT_EQ(list.DeleteString(4), plat::LB_ERR);
    EXPECT_EQ(list.GetText(7), "");
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"first", "zeta.sor", "Alpha.SOR", "last"}));
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCaretIndex(), plat::LB_ERR);
  });
}

TEST(ListBox, FindStringIsACaseInsensitivePrefixSearchThatWraps) {
  WithList([](plat::ListBox& list) {
    for (const char* s : {"trace01.sor", "TRACE02.SOR", "other.sor", "Trace01.sor.bak"}) list.AddString(s);
    struct Case {
      int after;
      const char* prefix;
      int found;
    } cases[] = {
        {-1, "TRACE01.SOR", 0}, {-1, "trace02", 1}, {0, "trace01", 3}, {3, "trace01", 0},
        {-1, "race", plat::LB_ERR}, {-1, "other.sor.x", plat::LB_ERR}, {99, "other", 2},
    };
    // Tracing the cases: after -1 the search starts at item 0. After 0 it skips item 0 and finds
    // "Trace01.sor.bak" at 3, since case is ignored, and after 3 it wraps to 0. "race" is no
    // prefix, and a prefix longer than the item fails. After 99 it still finds 2.
    for (const Case& c : cases) EXPECT_EQ(list.FindString(c.after, c.prefix), c.found) << c.after << " " << c.prefix;
  });
}

TEST(ListBox, SelectionByCodeIsQuietAndReadWithACap) {
  WithList([](plat::ListBox& list) {
    int selChanges = 0;
    int dblClicks = 0;
    list.SetSelChangeHandler([&] { ++selChanges; });
    list.SetDblClkHandler([&] { ++dblClicks; });
    for (int i = 0; i < 10; ++i) list.AddString(plat::Format("f%d", i));
    EXPECT_EQ(list.GetCaretIndex(), 0);  // nobody has touched it yet
    // SetSel by code adds to the choice without clearing the rest and, as selChanges shows later,
    // calls no handler.
    list.SetSel(7);
    list.SetSel(2);
    list.SetSel(5);
    EXPECT_EQ(list.GetSelItems(100), (std::vector<int>{2, 5, 7}));
    // The argument caps how many indices come back, lowest first.
    EXPECT_EQ(list.GetSelItems(2), (std::vector<int>{2, 5}));
    EXPECT_EQ(list.GetSelCount(), 3);
    list.SetSel(5, false);
    EXPECT_FALSE(list.GetSel(5));
    EXPECT_EQ(list.SetSel(10), plat::LB_ERR);
    list.SetSel(-1);
    EXPECT_EQ(list.GetSelCount(), 10);
    list.SetSel(-1, false);
    EXPECT_EQ(list.GetSelCount(), 0);
    // Deleting and inserting keep the choice on the same items.
    list.SetSel(4);
    list.InsertString(0, "new");
    list.DeleteString(9);
    // Item 4 becomes 5 when "new" is inserted at 0; deleting index 9 lies after it and moves
    // nothing.
    EXPECT_EQ(list.GetSelItems(10), (std::vector<int>{5}));
    EXPECT_EQ(selChanges, 0);
    EXPECT_EQ(list.SetCaretIndex(3), 0);
    EXPECT_EQ(list.GetCaretIndex(), 3);
    EXPECT_EQ(list.GetSelItems(10), (std::vector<int>{5}));  // the caret chooses nothing

    // The person's clicks notify and move the caret.
    list.ClickItem(1);
    EXPECT_EQ(list.GetSelItems(10), (std::vector<int>{1}));
    list.ClickItem(6, true);
    list.ClickItem(8, true);
    list.ClickItem(6, true);
    EXPECT_EQ(list.GetSelItems(10), (std::vector<int>{1, 8}));
    EXPECT_EQ(list.GetCaretIndex(), 6);
    EXPECT_EQ(selChanges, 4);
    list.DoubleClickItem(2);
    EXPECT_EQ(dblClicks, 1);
    // A double click also leaves only that item selected, besides calling the handler.
    EXPECT_EQ(list.GetSelItems(10), (std::vector<int>{2}));
  });
}

TEST(ListBox, ADetachedBoxHearsNothingAndTheListStillWorksForTheNext) {
  WithList([](plat::ListBox& list) {
    list.AddString("a.sor");
    int first = 0, second = 0;
    list.SetDblClkHandler([&] { ++first; });
    QListWidget* widget = list.widget();
    // After Detach, widget signals must reach only the box attached next, never the first box's
    // handlers.
    list.Detach();
    plat::ListBox other;
    other.Attach(widget);
    other.SetDblClkHandler([&] { ++second; });
    other.SetSelChangeHandler([&] { second += 10; });
    // What the widget's own mouse handling sends on a double click.
    const QModelIndex index = widget->model()->index(0, 0);
    emit widget->doubleClicked(index);
    widget->setCurrentRow(0);  // a selection change the person made
    EXPECT_EQ(first, 0);
    // The double click adds 1 and the selection change 10, so 11 shows each of other's handlers
    // ran once and the detached one never ran.
    EXPECT_EQ(second, 11);
  });
}

TEST(ListBox, TopIndexAndHorizontalExtent) {
  WithList([](plat::ListBox& list) {
    for (int i = 0; i < 200; ++i) list.AddString("name" + std::to_string(i));
    EXPECT_EQ(list.GetTopIndex(), 0);
    // SetTopIndex answers 0 on success; 200 is one past the last item and gives LB_ERR.
    EXPECT_EQ(list.SetTopIndex(120), 0);
    EXPECT_EQ(list.GetTopIndex(), 120);
    EXPECT_EQ(list.SetTopIndex(200), plat::LB_ERR);

    QScrollBar* bar = list.widget()->horizontalScrollBar();
    EXPECT_EQ(list.GetHorizontalExtent(), 0);
    EXPECT_EQ(bar->maximum(), 0);
    const int view = list.widget()->viewport()->width();
    list.SetHorizontalExtent(view + 250);
    EXPECT_EQ(list.GetHorizontalExtent(), view + 250);
    // The bar's maximum is the extent less the viewport width, here 250.
    EXPECT_EQ(bar->maximum(), 250);
    list.SetHorizontalExtent(0);
    EXPECT_EQ(bar->maximum(), 0);

    EXPECT_GT(list.GetTextWidth("a much longer name.sor"), list.GetTextWidth("a.sor"));
    EXPECT_GT(list.GetAverageCharWidth(), 0);
  });
}

// Counts what each layout pass of a list leaves behind: layout requests
// posted to it, and its scroll bars shown or hidden.
class LayoutCounter : public QObject {
public:
  explicit LayoutCounter(QListWidget* list) {
    for (QObject* o : {static_cast<QObject*>(list), static_cast<QObject*>(list->horizontalScrollBar()),
                       static_cast<QObject*>(list->verticalScrollBar())})
      o->installEventFilter(this);
  }
  int events = 0;
  int toggles = 0;

protected:
  // Every layout request and every show or hide of a scroll bar counts as an event; only the shows
  // and hides count as toggles. Returning false lets each event still reach its target.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) ++events;
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
      ++events;
      ++toggles;
    }
    return false;
  }
};

// Filled past both scroll bars, with an extent between the viewport's
// widths with and without the vertical bar: the horizontal bar is decided
// together with the vertical one, so the layout settles and the event loop
// goes idle.
TEST(ListBox, TheScrollBarsSettleAndTheLoopGoesIdle) {
  std::unique_ptr<QListWidget> w(plat::CreateListBoxWidget(nullptr));
  w->resize(160, 120);
  w->show();
  QCoreApplication::processEvents();
  plat::ListBox list;
  list.Attach(w.get());
  // full is the viewport width without a vertical bar and narrow is the width with one.
  const int full = w->width() - 2 * w->frameWidth();
  const int narrow = full - w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w.get());
  ASSERT_GT(narrow, 0);
  // Midway between the two, say full 156 and narrow 140 giving 148. Without the vertical bar no
  // horizontal bar is needed, but with it one is: the case where deciding the bars one at a time
  // could flip them back and forth.
  const int extent = (full + narrow) / 2;
  list.SetHorizontalExtent(extent);
  LayoutCounter counter(w.get());
  // Filled row by row as Add >> fills it, the loop running in between.
  for (int i = 0; i < 40; ++i) {
    list.AddString("trace-" + std::to_string(i) + ".sor");
    QCoreApplication::processEvents();
  }
  int rounds = 0;
  // Runs the loop until a round adds no counted event, giving up after 500 rounds; a settled
  // layout needs fewer than 10.
  for (int seen = -1; seen != counter.events && rounds < 500; ++rounds) {
    seen = counter.events;
    QCoreApplication::processEvents();
  }
  EXPECT_LT(rounds, 10) << "still laying out after " << rounds << " rounds";
  EXPECT_LT(counter.toggles, 10);
  EXPECT_TRUE(w->verticalScrollBar()->isVisible());
  EXPECT_TRUE(w->horizontalScrollBar()->isVisible());
  // The viewport at narrow width shows the vertical bar took its share, and the horizontal maximum
  // is whatever of the extent lies beyond it.
  EXPECT_EQ(w->viewport()->width(), narrow);
  EXPECT_EQ(w->horizontalScrollBar()->maximum(), extent - narrow);
  list.Detach();
}

}  // namespace
