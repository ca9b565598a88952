/*
 * Checks the static resource tables against fixed expectations and against each other: menus,
 * toolbar, accelerators, command prompts and drawn icons. ForEachCommand walks a menu tree
 * depth-first and hands each leaf with a nonzero id to a callback. CommandsOf, the order checks,
 * the repeat check and the listed-id check are all built on that walk. AllMenus names the four
 * menus that get the structural checks. The command-id list is checked twice: at compile time
 * through static_assert on CommandIdsAreDistinct, and at run time by requiring every id a resource
 * carries to appear in kCommandIds. The icon tests render QImages and count pixels with nonzero
 * alpha to tell drawn glyphs from blank ones.
 */
#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <QtGui/QImage>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "resources/accelerators.h"
#include "resources/command_ids.h"
#include "resources/icons.h"
#include "resources/menus.h"
#include "resources/prompts.h"
#include "resources/toolbars.h"

namespace {

using plat::MenuItem;
using plat::MenuResource;

// Calls fn for every command item (not separators, not popups).
void ForEachCommand(const std::vector<MenuItem>& items, const std::function<void(const MenuItem&)>& fn) {
  // Having children is what makes an item a popup, whatever its id, so a popup's own id is never
  // reported. A leaf with id 0 counts as a separator and is skipped.
  for (const MenuItem& item : items) {
    if (!item.children.empty())
      ForEachCommand(item.children, fn);
    else if (item.id != 0)
      fn(item);
  }
}

// Keyed by id, so a repeated id collapses to one entry holding the last text seen. A null text
// becomes an empty string. Repeats are caught only by the multiset test below, not by callers
// comparing this map's size.
std::map<int, std::string> CommandsOf(const MenuResource& menu) {
  std::map<int, std::string> out;
  ForEachCommand(menu.popups, [&](const MenuItem& item) { out[item.id] = item.text ? item.text : ""; });
  return out;
}

// Built once on first call. ListContextMenu is not in this list, so it gets neither the form check
// nor the repeat check; only the listed-id test walks it.
const std::vector<const MenuResource*>& AllMenus() {
  static const std::vector<const MenuResource*> menus = {&res::MainFrameMenu(), &res::TraceWindowMenu(),
                                                         &res::EventTableContextMenu(),
                                                         &res::TraceContextMenu()};
  return menus;
}

// Every item is a command, a popup or a separator: a separator has neither
// text nor children, a popup has a text and no id, a command has a text.
void ExpectWellFormed(const std::vector<MenuItem>& items, int resourceId) {
  // Uses an index rather than range-for because the separator rules look at the item's position
  // and at its neighbour.
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    if (!item.children.empty()) {
      // An empty popup has no children, so it falls into the separator or command branch and is
      // judged by those rules instead.
      EXPECT_EQ(item.id, 0) << resourceId << " popup " << item.text;
      ASSERT_NE(item.text, nullptr) << resourceId;
      ExpectWellFormed(item.children, resourceId);
    } else if (item.id == 0) {
      EXPECT_EQ(item.text, nullptr) << resourceId << " separator #" << i;
      // No separator at either end of a popup, and never two in a row.
      EXPECT_TRUE(i != 0 && i + 1 != items.size()) << resourceId << " separator at the edge";
      if (i > 0) {
        // The previous item is a separator only if it has id 0 and no children; a preceding popup
        // also has id 0 but does not count.
        EXPECT_FALSE(items[i - 1].id == 0 && items[i - 1].children.empty()) << resourceId;
      }
    } else {
      // ASSERT inside this void helper returns from the current call only, so a null text stops
      // checking the rest of this level but not the caller's remaining items.
      ASSERT_NE(item.text, nullptr) << resourceId << " id " << item.id;
      EXPECT_STRNE(item.text, "") << resourceId << " id " << item.id;
    }
  }
}

// Shares ForEachCommand with the other tests, so ids hidden in popups with a nonzero id escape the
// repeat check.
TEST(Menus, AreWellFormedAndHaveNoRepeatedCommand) {
  for (const MenuResource* menu : AllMenus()) {
    ExpectWellFormed(menu->popups, menu->resourceId);
    std::multiset<int> ids;
    ForEachCommand(menu->popups, [&](const MenuItem& item) { ids.insert(item.id); });
    // The loop visits each copy, so an id present twice produces two failures.
    for (int id : ids) EXPECT_EQ(ids.count(id), 1u) << "menu " << menu->resourceId << " repeats " << id;
  }
}

// The one list of command ids refuses a repeated number at compile time,
// the document's ids included, and keeps the recent-file range to its items.
constexpr int kRepeated[] = {32773, 32774, ID_CONTEXT_HELP, 57669};
// These arrays exist only as inputs to the static_asserts. A change in CommandIdsAreDistinct's
// rule breaks the build rather than a test.
constexpr int kDocumentRepeated[] = {ID_FILE_SAVE_AS, ID_VIEW_ZOOM_OUT, 57604};
constexpr int kInRecentFiles[] = {ID_FILE_MRU_FILE4, 57620};
constexpr int kFree[] = {ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, 32960, 57632};
static_assert(!CommandIdsAreDistinct(kRepeated));
static_assert(!CommandIdsAreDistinct(kDocumentRepeated));
static_assert(!CommandIdsAreDistinct(kInRecentFiles));
// kFree mixes named ids and plain numbers that the predicate must accept together.
static_assert(CommandIdsAreDistinct(kFree));

// Every id a menu, the toolbar, an accelerator or a prompt carries is a
// named one of the list, so the list's check covers it.
TEST(CommandIds, EveryCarriedIdIsListed) {
  const std::set<int> listed(std::begin(kCommandIds), std::end(kCommandIds));
  // A set drops duplicates, so a size mismatch means kCommandIds itself repeats an entry.
  EXPECT_EQ(listed.size(), std::size(kCommandIds));
  std::vector<std::pair<std::string, int>> carried;
  for (const MenuResource* menu : AllMenus())
    ForEachCommand(menu->popups, [&](const MenuItem& item) { carried.emplace_back("menu", item.id); });
  // Added separately because AllMenus leaves this menu out.
  ForEachCommand(res::ListContextMenu().popups, [&](const MenuItem& item) { carried.emplace_back("menu", item.id); });
  for (const plat::ToolbarButton& b : res::MainToolbar().buttons)
    if (b.id) carried.emplace_back("toolbar", b.id);
  for (const plat::Accelerator& a : res::MainAccelerators()) carried.emplace_back("accelerator", a.id);
  for (const plat::CommandPrompt& p : res::CommandPrompts()) carried.emplace_back("prompt", p.id);
  // The lower bound keeps the check from passing vacuously if the walks find little or nothing.
  ASSERT_GT(carried.size(), 80u);
  for (const auto& [where, id] : carried) EXPECT_TRUE(listed.count(id)) << where << " carries unlisted id " << id;
}

TEST(Menus, ResourceIds) {
  EXPECT_EQ(res::MainFrameMenu().resourceId, 128);
  EXPECT_EQ(res::TraceWindowMenu().resourceId, 249);
  EXPECT_EQ(res::EventTableContextMenu().resourceId, 135);
  EXPECT_EQ(res::TraceContextMenu().resourceId, 136);
}

// Menu 128 is shown only while no child window exists: it holds the
// application's own commands and the greyed "typ" popup, nothing that needs
// a trace or a child window.
TEST(Menus, MainFrameMenuHoldsNoChildWindowCommand) {
  const std::set<int> allowed = {ID_FILE_NEW,     ID_FILE_OPEN,       ID_FILE_PRINT_SETUP, ID_FILE_MRU_FILE1,
                                 ID_APP_EXIT,     ID_VIEW_TOOLBAR,    ID_VIEW_STATUS_BAR,  ID_HELP_FINDER,
                                 ID_APP_ABOUT,    ID_TYP_1,           ID_TYP_2,            ID_TYP_3,
                                 ID_TYP_4,        ID_TYP_5,           ID_TYP_6,            ID_TYP_7};
  const std::map<int, std::string> got = CommandsOf(res::MainFrameMenu());
  for (const auto& [id, text] : got) EXPECT_TRUE(allowed.count(id)) << id << " " << text;
  // Every id is in allowed and the sizes match, and since the map holds no duplicates, the menu's
  // id set equals allowed exactly.
  EXPECT_EQ(got.size(), allowed.size());
  // The popup of the seven unhandled commands, named as it is.
  ASSERT_EQ(res::MainFrameMenu().popups.size(), 4u);
  EXPECT_STREQ(res::MainFrameMenu().popups[3].text, "typ");
  EXPECT_EQ(res::MainFrameMenu().popups[3].children.size(), 7u);
}

TEST(Menus, TraceWindowMenuCarriesTheTextsAsTheyStand) {
  const std::map<int, std::string> cmds = CommandsOf(res::TraceWindowMenu());
  const std::map<int, std::string> expected = {
      {ID_FILE_OPEN, "&Open...\tCtrl+O"},
      {ID_FILE_ADD_TRACE, "&Add trace..."},
      {ID_FILE_CLOSE_CURRENT_TRACE, "&Close current trace"},
      {ID_FILE_SAVE, "&Save\tCtrl+S"},
      {ID_FILE_SAVE_AS, "Save &As..."},
      {ID_FILE_ASCII_EXPORT, "ASCII  Export..."},  // two blanks
      {ID_FILE_PRINT_TRACE, "&Print...\tCtrl+P"},
      {ID_FILE_PRINT_PREVIEW_TRACE, "Print Pre&view"},
      {ID_FILE_UPLOAD_TRACE, "Upload Trace File..."},
      {ID_FILE_BATCH_EDIT, "Batch Edit"},
      {ID_EDIT_TRACE_INFO, "Edit Trace Information..."},
      {ID_WINDOW_EVENT_TABLE, "EventTable"},
      {ID_WINDOW_TOTAL_FIBER_INFO, "Total Fiber Information"},
      {ID_WINDOW_LAYOUT, "Cascade"},
      {ID_APP_EXIT, "E&xit"},
      {ID_APP_ABOUT, "Lumavane..."},
      {ID_VIEW_PREFERENCES, "View Preferences..."},
      {ID_OTDR_REANALYSIS, "Trace Reanalysis"},
      {ID_OTDR_PASS_FAIL, "Pass/Fail..."},
  };
  // Only the listed ids are compared; other commands in the menu may carry any text. ASSERT_NE
  // ends the test at the first missing id.
  for (const auto& [id, text] : expected) {
    auto it = cmds.find(id);
    ASSERT_NE(it, cmds.end()) << id;
    EXPECT_EQ(it->second, text) << id;
  }
  // Add trace sits in the "&Multi-traces" submenu of File.
  const MenuItem& file = res::TraceWindowMenu().popups.at(0);
  // Searches only one level under File, and only under items whose text is exactly
  // "&Multi-traces". found stays true once set.
  bool found = false;
  for (const MenuItem& item : file.children)
    if (item.text && std::string(item.text) == "&Multi-traces")
      for (const MenuItem& sub : item.children) found = found || sub.id == ID_FILE_ADD_TRACE;
  EXPECT_TRUE(found);
  // Commands that no menu carries: the menu-less analysis settings, the
  // remove-trace command and the framework's print ids behind Ctrl+P / Ctrl+L.
  for (int id : std::vector<int>{ID_OTDR_ANALYSIS, ID_TRACE_CLOSE_SELECTED, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW,
                                 ID_FILE_NEW})
    EXPECT_EQ(cmds.count(id), 0u) << id;
}

TEST(Menus, ContextMenusInTheirOrder) {
  // Returns ids in walk order, so vector equality checks order as well as membership, unlike the
  // map-based tests.
  const auto ids = [](const MenuResource& m) {
    std::vector<int> out;
    ForEachCommand(m.popups, [&](const MenuItem& item) { out.push_back(item.id); });
    return out;
  };
  EXPECT_EQ(ids(res::EventTableContextMenu()), (std::vector<int>{32890, 32891, 32903}));
  EXPECT_EQ(ids(res::TraceContextMenu()), (std::vector<int>{32832, 32926, 32833, 32887, 32918}));
  // Fixed indexing assumes the first popup has at least four children. The expected text differs
  // from the trace window menu's "View Preferences...".
  EXPECT_STREQ(res::TraceContextMenu().popups[0].children[3].text, "View Preference...");
}

TEST(Toolbar, OrderSeparatorsAndImages) {
  const plat::ToolbarResource& bar = res::MainToolbar();
  EXPECT_EQ(bar.resourceId, 130);
  EXPECT_EQ(bar.buttonWidth, 20);
  EXPECT_EQ(bar.buttonHeight, 18);
  // Zeros mark separators. There are 30 entries: 10 separators and 20 buttons.
  const std::vector<int> expected = {57601, 32925, 57603, 0,     32915, 32914, 0,     32773, 0,
                                     32926, 32776, 0,     32895, 32893, 32892, 32894, 0,     32901,
                                     32902, 0,     32774, 57664, 0,     32921, 0,     32922, 0,
                                     32923, 0,     32924};
  std::vector<int> got;
  int nextImage = 0;
  for (const plat::ToolbarButton& b : bar.buttons) {
    got.push_back(b.id);
    // Separators must carry image -1, and buttons number 0 upward in order. For example, 57601
    // gets 0, 32925 gets 1, 57603 gets 2, the separator gets -1, and 32915 gets 3; the last button
    // gets 19.
    EXPECT_EQ(b.image, b.id == 0 ? -1 : nextImage++) << b.id;
  }
  EXPECT_EQ(got, expected);
}

// The toolbar's commands are in menu 249, except those the toolbar alone
// carries: the four trace slots and the toolbar's own close command (the
// menu has "&Close current trace" under another id).
TEST(Toolbar, ButtonsAreInTheTraceWindowMenu) {
  const std::map<int, std::string> cmds = CommandsOf(res::TraceWindowMenu());
  const std::set<int> toolbarOnly = {ID_FILE_CLOSE_TRACE, ID_TRACE_SELECT_1, ID_TRACE_SELECT_2, ID_TRACE_SELECT_3,
                                     ID_TRACE_SELECT_4};
  for (const plat::ToolbarButton& b : res::MainToolbar().buttons) {
    // Skips separators and the commands the toolbar alone carries.
    if (b.id == 0 || toolbarOnly.count(b.id)) continue;
    EXPECT_EQ(cmds.count(b.id), 1u) << b.id;
  }
}

TEST(Accelerators, TableAndTargets) {
  struct Want {
    int key;
    // uint8_t so the comparison with the table's modifiers field is made on the same narrow type.
    uint8_t mods;
    int id;
  };
  const std::vector<Want> want = {
      {Qt::Key_A, 0, 32895},          {Qt::Key_S, 0, 32893},          {Qt::Key_D, 0, 32892},
      {Qt::Key_F, 0, 32894},          {Qt::Key_G, 0, 32776},          {Qt::Key_O, plat::kAccelCtrl, 57601},
      {Qt::Key_S, plat::kAccelCtrl, 57603}, {Qt::Key_P, plat::kAccelCtrl, 57607},
      {Qt::Key_L, plat::kAccelCtrl, 57609}, {Qt::Key_C, plat::kAccelCtrl, 57634},
      {Qt::Key_X, plat::kAccelCtrl, 57635}, {Qt::Key_V, plat::kAccelCtrl, 57637},
      {Qt::Key_Z, plat::kAccelCtrl, 57643},
  };
  const std::vector<plat::Accelerator>& table = res::MainAccelerators();
  ASSERT_EQ(table.size(), want.size());
  std::set<std::pair<int, int>> keys;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(table[i].key, want[i].key) << i;
    EXPECT_EQ(table[i].modifiers, want[i].mods) << i;
    EXPECT_EQ(table[i].id, want[i].id) << i;
    // insert reports false when the same key and modifier pair came earlier. Key_S plain and Key_S
    // with Ctrl are different pairs, so both pass.
    EXPECT_TRUE(keys.insert({table[i].key, table[i].modifiers}).second) << "key twice at " << i;
  }
  // Every accelerator reaches a menu command, except the framework's print
  // ids (the menu shows their counterparts 32914/32915) and the clipboard
  // keys that nothing handles.
  const std::map<int, std::string> cmds = CommandsOf(res::TraceWindowMenu());
  const std::set<int> noMenu = {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE,
                                ID_EDIT_UNDO};
  for (const plat::Accelerator& a : table)
    if (!noMenu.count(a.id)) {
      EXPECT_EQ(cmds.count(a.id), 1u) << a.id;
    }
}

TEST(Prompts, GivenTextsAndSplitting) {
  // FindPrompt returns one string with the prompt and the tooltip joined by a newline. PromptOf
  // and TooltipOf return the two halves, as the insertion-loss lines show.
  EXPECT_STREQ(res::FindPrompt(ID_VIEW_FULL_TRACE), "Display the whole trace\nWhole Trace");
  EXPECT_STREQ(res::FindPrompt(ID_VIEW_ZOOM_OUT), "Zoom out one step\nZoom out");
  EXPECT_STREQ(res::FindPrompt(ID_FILE_CLOSE_TRACE), "Close current trace file\nClose");
  EXPECT_STREQ(res::FindPrompt(ID_TRACE_SELECT_3), "Select 3 Trace\nTrace 3");
  EXPECT_STREQ(res::FindPrompt(ID_VIEW_LOCK_MARKERS), "Lock A-B Markers to fix their distance\nLock A-B");
  EXPECT_EQ(res::PromptOf(ID_VIEW_INSERTION_LOSS), "Activate Aux Markers to analyze insertion loss");
  EXPECT_EQ(res::TooltipOf(ID_VIEW_INSERTION_LOSS), "Insertion loss");
  // An id with no entry gives null from FindPrompt and empty strings from both halves.
  EXPECT_EQ(res::FindPrompt(ID_TYP_1), nullptr);
  EXPECT_TRUE(res::PromptOf(ID_TYP_1).empty());
  EXPECT_TRUE(res::TooltipOf(ID_TYP_1).empty());
}

TEST(Prompts, EveryMenuAndToolbarCommandHasOneWithATooltip) {
  std::set<int> ids;
  // Also requires each prompt id to appear once in CommandPrompts.
  for (const plat::CommandPrompt& p : res::CommandPrompts()) EXPECT_TRUE(ids.insert(p.id).second) << "twice: " << p.id;
  std::set<int> needed;
  // MainFrameMenu is left out, so its typ commands need no prompt; ID_TYP_1 has none, per the
  // previous test.
  for (const MenuResource* m : {&res::TraceWindowMenu(), &res::EventTableContextMenu(), &res::TraceContextMenu()})
    for (const auto& [id, text] : CommandsOf(*m)) needed.insert(id);
  for (const plat::ToolbarButton& b : res::MainToolbar().buttons)
    if (b.id) needed.insert(b.id);
  for (int id : needed) {
    EXPECT_FALSE(res::PromptOf(id).empty()) << id;
    EXPECT_FALSE(res::TooltipOf(id).empty()) << id;
  }
}

// Counts pixels with nonzero alpha, whatever their colour.
int OpaquePixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) != 0;
  return n;
}

TEST(Icons, ToolbarStripHasOneDistinctImagePerButton) {
  const plat::ToolbarResource& bar = res::MainToolbar();
  int buttons = 0;
  for (const plat::ToolbarButton& b : bar.buttons) buttons += b.id != 0;
  const QImage strip = res::DrawToolbarStrip(bar);
  ASSERT_FALSE(strip.isNull());
  // One 20-pixel cell per non-separator button: 20 buttons give a width of 400.
  EXPECT_EQ(strip.width(), buttons * 20);
  EXPECT_EQ(strip.height(), 18);
  std::vector<QImage> cells;
  for (const plat::ToolbarButton& b : bar.buttons) {
    if (b.id == 0) continue;
    // The cell is found by the button's image index, so this relies on the numbering checked in
    // OrderSeparatorsAndImages.
    QImage cell = strip.copy(b.image * 20, 0, 20, 18);
    // Drawn, not blank, and not filling the whole cell.
    const int n = OpaquePixels(cell);
    EXPECT_GT(n, 10) << b.id;
    // A cell holds 20 × 18 = 360 pixels, so a glyph needs between 11 and 359 opaque pixels.
    EXPECT_LT(n, 20 * 18) << b.id;
    // Compares each cell with every earlier one, so any two identical glyphs fail.
    for (size_t j = 0; j < cells.size(); ++j) EXPECT_NE(cell, cells[j]) << b.id << " looks like image " << j;
    cells.push_back(cell);
  }
  // A command without a toolbar glyph draws nothing.
  EXPECT_TRUE(res::DrawToolbarImage(ID_APP_EXIT, 20, 18).isNull());
}

TEST(Icons, EveryIconDrawsAtBothSizes) {
  std::vector<int> needed = {128, 148, 219, 220, 221, 222, 223, 224, 225, 226, 227, 242, 249};
  // IconIds must return exactly this list, in this order, and every entry of kEventTableIcons must
  // appear in it.
  EXPECT_EQ(res::IconIds(), needed);
  for (int id : res::kEventTableIcons) EXPECT_NE(std::find(needed.begin(), needed.end(), id), needed.end()) << id;
  std::vector<QImage> small;
  for (int id : needed) {
    for (int size : {16, 32}) {
      QImage img = res::DrawIcon(id, size);
      ASSERT_FALSE(img.isNull()) << id;
      EXPECT_EQ(img.size(), QSize(size, size)) << id;
      // Needs more opaque pixels than the side length: more than 16 at size 16, more than 32 at
      // size 32.
      EXPECT_GT(OpaquePixels(img), size) << id << " at " << size;
      if (size == 16) small.push_back(img);
    }
  }
  // The event-type icons must be told apart in the table.
  for (size_t i = 2; i < 6; ++i)
    for (size_t j = i + 1; j < 6; ++j) EXPECT_NE(small[i], small[j]) << needed[i] << " vs " << needed[j];
  // An id outside the list and a zero size both give a null image.
  EXPECT_TRUE(res::DrawIcon(100, 16).isNull());
  EXPECT_TRUE(res::DrawIcon(128, 0).isNull());
}

}  // namespace
