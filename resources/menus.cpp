/*
 * Builds the program's menus as trees of MenuItem values. A popup has a caption, id 0 and
 * children; a command item has a caption and an id; a separator is a default MenuItem. Each public
 * accessor builds its tree once, on its first call, into a function-local static and returns a
 * const reference, so every caller shares one unchanging table. One command id can sit in several
 * menus, as ID_FILE_OPEN does in the main frame menu and the trace window menu, so a single
 * handler serves every place it appears.
 */
#include "resources/menus.h"

#include "resources/command_ids.h"

namespace res {
namespace {

using plat::MenuItem;
using plat::MenuResource;

// A leaf command: the text is its caption and the id is the command it sends. It has no children.
MenuItem Item(const char* text, int id) { return MenuItem{text, id, {}}; }
// Value-initialised to empty text, id 0 and no children, which is what marks it as a separator
// rather than a command.
MenuItem Separator() { return MenuItem{}; }
// Gets id 0 because choosing a popup opens its children instead of sending a command. The children
// vector is moved in rather than copied.
MenuItem Popup(const char* text, std::vector<MenuItem> children) { return MenuItem{text, 0, std::move(children)}; }

// Four top-level popups whose captions are UTF-8 literals written here, not entries from the UI
// text table.
MenuResource BuildMainFrameMenu() {
  return MenuResource{
      IDR_MAINFRAME,
      {
          Popup("文件(&F)",
                {
                    Item("新建(&N)", ID_FILE_NEW),
                    Item("打开(&O)...\tCtrl+O", ID_FILE_OPEN),
                    Separator(),
                    Item("打印设置(&R)...", ID_FILE_PRINT_SETUP),
                    Separator(),
                    Item("最近文件", ID_FILE_MRU_FILE1),
                    Separator(),
                    Item("退出(&X)", ID_APP_EXIT),
                }),
          Popup("查看(&V)",
                {
                    Item("工具栏(&T)", ID_VIEW_TOOLBAR),
                    Item("状态栏(&S)", ID_VIEW_STATUS_BAR),
                }),
          Popup("帮助(&H)",
                {
                    Item("帮助主题(&H)", ID_HELP_FINDER),
                    Separator(),
                    Item("关于 Lumavane(&A)...", ID_APP_ABOUT),
                }),
          // Nothing handles these seven commands; they stay greyed.
          Popup("typ",
                {
                    Item("类型 1", ID_TYP_1),
                    Item("类型 2", ID_TYP_2),
                    Item("类型 3", ID_TYP_3),
                    Item("类型 4", ID_TYP_4),
                    Item("类型 5", ID_TYP_5),
                    Item("类型 6", ID_TYP_6),
                    Item("类型 7", ID_TYP_7),
                }),
      }};
}

// The File popup holds a nested Multi-traces popup. The File, Edit and View items use the same
// command ids as the toolbar buttons, so a button and its menu item share one command.
MenuResource BuildTraceWindowMenu() {
  return MenuResource{
      IDR_TRACE_TYPE,
      {
          Popup("&File",
                {
                    Item("&Open...\tCtrl+O", ID_FILE_OPEN),
                    Popup("&Multi-traces",
                          {
                              Item("&Add trace...", ID_FILE_ADD_TRACE),
                              Item("&Close current trace", ID_FILE_CLOSE_CURRENT_TRACE),
                          }),
                    Item("&Save\tCtrl+S", ID_FILE_SAVE),
                    Item("Save &As...", ID_FILE_SAVE_AS),
                    Separator(),
                    Item("Upload Trace File...", ID_FILE_UPLOAD_TRACE),
                    Item("ASCII  Export...", ID_FILE_ASCII_EXPORT),
                    Item("Export Report", ID_FILE_EXPORT_REPORT),
                    Item("Batch Edit", ID_FILE_BATCH_EDIT),
                    Separator(),
                    Item("Print Option...", ID_FILE_PRINT_OPTION),
                    Item("&Print...\tCtrl+P", ID_FILE_PRINT_TRACE),
                    Item("Print Pre&view", ID_FILE_PRINT_PREVIEW_TRACE),
                    Item("Print Setup...", ID_FILE_PRINT_SETUP),
                    Item("Batch Print", ID_FILE_BATCH_PRINT),
                    Item("Batch Print Preview", ID_FILE_BATCH_PRINT_PREVIEW),
                    Separator(),
                    Item("Recent Files", ID_FILE_MRU_FILE1),
                    Separator(),
                    Item("E&xit", ID_APP_EXIT),
                }),
          Popup("&Edit",
                {
                    Item("Edit Trace Information...", ID_EDIT_TRACE_INFO),
                    Separator(),
                    Item("Modify Event", ID_EDIT_MODIFY_EVENT),
                    Item("Delete Event", ID_EDIT_DELETE_EVENT),
                    Item("Add Event", ID_EDIT_ADD_EVENT),
                    Separator(),
                    Item("Trace Reanalysis", ID_OTDR_REANALYSIS),
                    Item("Pass/Fail...", ID_OTDR_PASS_FAIL),
                }),
          Popup("&View",
                {
                    Item("View Full Trace", ID_VIEW_FULL_TRACE),
                    Item("Zoom out", ID_VIEW_ZOOM_OUT),
                    Separator(),
                    Item("Zoom In Horizontally", ID_VIEW_ZOOM_IN_H),
                    Item("Zoom Out Horizontally", ID_VIEW_ZOOM_OUT_H),
                    Item("Zoom In Vertically", ID_VIEW_ZOOM_IN_V),
                    Item("Zoom Out Vertically", ID_VIEW_ZOOM_OUT_V),
                    Separator(),
                    Item("Analyze Insertion Loss", ID_VIEW_INSERTION_LOSS),
                    Item("Analyze Reflectance", ID_VIEW_REFLECTANCE),
                    Item("Lock Marker A B", ID_VIEW_LOCK_MARKERS),
                    Separator(),
                    Item("View Preferences...", ID_VIEW_PREFERENCES),
                    Item("Length Units...", ID_VIEW_LENGTH_UNITS),
                    Separator(),
                    Item("&Toolbar", ID_VIEW_TOOLBAR),
                    Item("&Status Bar", ID_VIEW_STATUS_BAR),
                }),
          Popup("&Window",
                {
                    Item("Trace", ID_WINDOW_TRACE),
                    Item("EventTable", ID_WINDOW_EVENT_TABLE),
                    Item("Parameters", ID_WINDOW_PARAMETERS),
                    Item("Marker Information", ID_WINDOW_MARKER_INFO),
                    Item("Total Fiber Information", ID_WINDOW_TOTAL_FIBER_INFO),
                    Separator(),
                    Item("Cascade", ID_WINDOW_LAYOUT),
                }),
          Popup("&Help",
                {
                    Item("Lumavane...", ID_APP_ABOUT),
                }),
      }};
}

// Uses ID_CONTEXT_MODIFY_EVENT, ID_CONTEXT_DELETE_EVENT and ID_EVENT_ADD, which are separate ids
// from the Edit menu's ID_EDIT_* ones. That lets the context menu's commands be handled apart from
// the menu bar's.
MenuResource BuildEventTableContextMenu() {
  return MenuResource{IDR_EVENT_TABLE_MENU,
                      {
                          Popup("Event Table",
                                {
                                    Item("Modify Event", ID_CONTEXT_MODIFY_EVENT),
                                    Item("Delete Event", ID_CONTEXT_DELETE_EVENT),
                                    Item("Add Event", ID_EVENT_ADD),
                                }),
                      }};
}

// Mixes context-only ids (lock, full trace, preferences) with the shared ID_VIEW_ZOOM_OUT and
// ID_VIEW_LENGTH_UNITS. Those two reach the same handlers as their View menu items.
MenuResource BuildTraceContextMenu() {
  return MenuResource{IDR_TRACE_MENU,
                      {
                          Popup("Trace",
                                {
                                    Item("Lock Marker A B", ID_CONTEXT_LOCK_MARKERS),
                                    Item("Zoom out", ID_VIEW_ZOOM_OUT),
                                    Item("View Full Trace", ID_CONTEXT_FULL_TRACE),
                                    Item("View Preference...", ID_CONTEXT_VIEW_PREFERENCES),
                                    Item("Length Units...", ID_VIEW_LENGTH_UNITS),
                                }),
                      }};
}

}  // namespace

// Every call returns the same object, built on the first call, so callers must not change it or
// expect a fresh copy.
const plat::MenuResource& MainFrameMenu() {
  static const MenuResource menu = BuildMainFrameMenu();
  return menu;
}

const plat::MenuResource& TraceWindowMenu() {
  static const MenuResource menu = BuildTraceWindowMenu();
  return menu;
}

const plat::MenuResource& EventTableContextMenu() {
  static const MenuResource menu = BuildEventTableContextMenu();
  return menu;
}

const plat::MenuResource& ListContextMenu() {
  // Built inline because it is so small: one popup holding the single Remove item.
  static const MenuResource menu{IDR_LIST_MENU, {Popup("List", {Item("Remove", ID_LIST_REMOVE)})}};
  return menu;
}

const plat::MenuResource& TraceContextMenu() {
  static const MenuResource menu = BuildTraceContextMenu();
  return menu;
}

}  // namespace res
