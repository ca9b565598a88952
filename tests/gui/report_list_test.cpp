#include "platform/report_list.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QImage>
#include <QTableView>

#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/recording_dc.h"
#include "platform/scroll_view.h"
#include "support/qt_application.h"

namespace {

// Records the hooks and what the list showed when each ran.
class HookedList : public plat::ReportListView {
public:
  void OnListKeyDown(int vk) override { log.push_back("key " + std::to_string(vk) + " at " + std::to_string(GetFocusItem())); }
  void OnListLButtonDown(plat::Point) override { log.push_back("click mark " + std::to_string(GetSelectionMark())); }
  void OnListContextMenu(plat::Point screen) override {
    log.push_back("menu " + std::to_string(screen.x) + "," + std::to_string(screen.y));
  }
  std::vector<std::string> log;
};

std::vector<plat::ListRow> Rows(int n) {
  std::vector<plat::ListRow> rows;
  for (int i = 0; i < n; ++i) rows.push_back({{std::to_string(i + 1), -1}, {"cell " + std::to_string(i), i % 2}});
  return rows;
}

class ReportList : public ::testing::Test {
protected:
  ReportList() {
    list.resize(300, 200);
    list.InsertColumn(0, "No.", 40);
    list.InsertColumn(1, "Type", 60);
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::red);
    list.SetImageList({img, img});
    list.show();
  }
  HookedList list;
};

TEST_F(ReportList, ColumnsInsertAndDeleteByPosition) {
  list.InsertColumn(1, "Middle", 70);
  list.InsertColumn(99, "Last", 30);  // past the end appends
  EXPECT_EQ(list.GetColumnCount(), 4);
  EXPECT_EQ(list.GetColumnHeading(1), "Middle");
  EXPECT_EQ(list.GetColumnWidth(1), 70);
  EXPECT_EQ(list.GetColumnHeading(3), "Last");
  EXPECT_EQ(list.InsertColumn(-1, "x", 10), -1);
  // Deleting at position 0 again and again empties the header.
  while (list.DeleteColumn(0)) {
  }
  EXPECT_EQ(list.GetColumnCount(), 0);
  EXPECT_FALSE(list.DeleteColumn(0));
  EXPECT_EQ(list.GetColumnHeading(0), "");
}

TEST_F(ReportList, ItemsWithSubItemTextsAndImages) {
  EXPECT_EQ(list.InsertItem(0, "1"), 0);
  EXPECT_TRUE(list.SetItem(0, 1, "Start", 1));
  EXPECT_EQ(list.InsertItem(0, "0", 0), 0);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetItemText(1, 1), "Start");
  EXPECT_EQ(list.GetItemImage(1, 1), 1);
  EXPECT_EQ(list.GetItemImage(0, 0), 0);
  EXPECT_EQ(list.GetItemText(0, 1), "");  // not set yet
  EXPECT_FALSE(list.SetItemText(5, 0, "x"));
  EXPECT_FALSE(list.SetItemText(0, 2, "x"));  // no such column
  EXPECT_EQ(list.GetItemText(-1, 0), "");
  // The model shows the text and the image.
  QAbstractItemModel* m = list.table()->model();
  EXPECT_EQ(m->data(m->index(1, 1), Qt::DisplayRole).toString(), "Start");
  EXPECT_TRUE(m->data(m->index(1, 1), Qt::DecorationRole).isValid());
  EXPECT_FALSE(m->data(m->index(1, 0), Qt::DecorationRole).isValid());
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetItemText(0, 0), "1");
  list.DeleteAllItems();
  EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(ReportList, AFillOfManyRowsIsOneReset) {
  int resets = 0;
  int inserts = 0;
  QObject::connect(list.table()->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(list.table()->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
  list.SetAllItems(Rows(251));
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(inserts, 0);
  EXPECT_EQ(list.GetItemCount(), 251);
  EXPECT_EQ(list.GetItemText(250, 1), "cell 250");
  EXPECT_EQ(list.GetSelectionMark(), -1);
}

TEST_F(ReportList, SelectionByTheCodeRunsNoHook) {
  list.SetAllItems(Rows(40));
  list.SelectItem(30, true);
  list.SetFocusItem(30);
  list.EnsureVisible(30);
  EXPECT_TRUE(list.IsItemSelected(30));
  EXPECT_EQ(list.GetSelectedItems(), (std::vector<int>{30}));
  EXPECT_EQ(list.GetSelectionMark(), 30);
  EXPECT_EQ(list.GetFocusItem(), 30);
  list.SelectItem(30, false);
  EXPECT_TRUE(list.GetSelectedItems().empty());
  EXPECT_EQ(list.SetSelectionMark(99), 30);  // out of range: none
  EXPECT_EQ(list.GetSelectionMark(), -1);
  EXPECT_TRUE(list.log.empty());
  // Full-row selection shown without the focus, grid lines.
  EXPECT_EQ(list.table()->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_TRUE(list.table()->showGrid());
  EXPECT_EQ(list.table()->palette().color(QPalette::Inactive, QPalette::Highlight),
            list.table()->palette().color(QPalette::Active, QPalette::Highlight));
}

TEST_F(ReportList, HooksRunAroundTheListsOwnHandling) {
  list.SetAllItems(Rows(5));
  // The click hook runs after the press selected the row.
  list.ClickItem(3);
  EXPECT_EQ(list.GetSelectionMark(), 3);
  EXPECT_TRUE(list.IsItemSelected(3));
  // The key hook runs before the key moved the current row.
  list.PressKey(plat::VK_DOWN);
  EXPECT_EQ(list.GetFocusItem(), 4);
  EXPECT_EQ(list.GetSelectionMark(), 4);
  list.RequestContextMenu({500, 600});
  EXPECT_EQ(list.log,
            (std::vector<std::string>{"click mark 3", "key " + std::to_string(plat::VK_DOWN) + " at 3", "menu 500,600"}));
  // A click below the rows hits no row and keeps the mark.
  list.ClickAt({10, 190});
  EXPECT_EQ(list.GetSelectionMark(), 4);
  EXPECT_EQ(list.HitTest({10, 190}), -1);
}

TEST_F(ReportList, TooltipsOnlyForCutOffText) {
  list.SetAllItems({{{"1", -1}, {"a text far too long for sixty pixels", 0}}, {{"2", -1}, {"ok", -1}}});
  EXPECT_TRUE(list.IsCellTextCut(0, 1));
  EXPECT_EQ(list.CellToolTip(0, 1), "a text far too long for sixty pixels");
  EXPECT_FALSE(list.IsCellTextCut(1, 1));
  EXPECT_EQ(list.CellToolTip(1, 1), "");
}

// The Event Table's columns at their widths, each with the widest value a
// 22 km trace shows there: with the stock GUI font every one fits, the
// event-type icon beside the type included. ("NonRefl." beside its icon is
// wider than its column at any readable size; its tooltip shows it.)
TEST_F(ReportList, EventTableValuesFitTheirColumnsInTheStockFont) {
  struct Column {
    const char* heading;
    int width;
    const char* widest;
    int image;
  };
  const Column columns[] = {
      {"No.", 40, "50", -1},           {"Type", 60, "Start", 0},     {"Location[km]", 60, "21.99998", -1},
      {"Refl.[dB]", 70, "-45.123", -1}, {"Ins.Loss[dB]", 80, "-12.345", -1}, {"Attn.[dB/km]", 100, "0.201", -1},
      {"Cum.Loss[dB]", 80, "12.345", -1}, {"Dist.Prev.[km]", 95, "21.99998", -1},
      {"Dist.End[km]", 100, "21.99998", -1}, {"Loss Prev.[dB]", 100, "-12.345", -1},
      {"Comment", 80, "User modify", -1},
  };
  plat::ReportListView table;
  QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::red);
  table.SetImageList({icon});
  plat::ListRow row;
  for (const Column& c : columns) {
    table.InsertColumn(table.GetColumnCount(), c.heading, c.width);
    row.push_back({c.widest, c.image});
  }
  table.SetAllItems({row});
  EXPECT_EQ(table.table()->font(), plat::QtFont(plat::DefaultGuiFont()));
  for (int i = 0; i < table.GetColumnCount(); ++i) {
    EXPECT_FALSE(table.IsCellTextCut(0, i)) << columns[i].heading << " \"" << columns[i].widest << "\" needs "
                                             << table.GetStringWidth(columns[i].widest) << " px";
  }
}

// A WidgetView that draws through the Dc.
class DcView : public plat::WidgetView {
public:
  void OnDraw(plat::Dc& dc) override {
    dc.TextOut(3, 4, "hello");
    ++draws;
  }
  int draws = 0;
};

TEST(WidgetViewDc, PaintsThroughTheDcAndRecords) {
  DcView v;
  v.resize(50, 30);
  QImage img(50, 30, QImage::Format_RGB32);
  img.fill(Qt::white);
  v.render(&img);
  EXPECT_EQ(v.draws, 1);
  bool dark = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x) dark = dark || qGray(img.pixel(x, y)) < 128;
  EXPECT_TRUE(dark);
  plat::RecordingDc rec;
  v.OnDraw(rec);
  ASSERT_EQ(rec.Texts(), (std::vector<std::string>{"hello"}));
  EXPECT_EQ(rec.CallsOf(plat::DrawCall::Op::TextOut)[0].pts[0], (plat::Point{3, 4}));
}

}  // namespace
