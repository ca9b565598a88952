#pragma once
// Every command id of Lumavane, and the ids of the resources that carry
// them. The document's own commands are declared with the document and are
// only repeated here in a comment, so that this file reads as the whole list.

#include "document/otdr_doc.h"

// Declared in document/otdr_doc.h:
//   ID_EDIT_TRACE_INFO 32773, ID_FILE_PRINT_OPTION 32852,
//   ID_WINDOW_LAYOUT 32867, ID_FILE_UPLOAD_TRACE 32879,
//   ID_FILE_ASCII_EXPORT 32884, ID_FILE_BATCH_EDIT 32908,
//   ID_FILE_PRINT_TRACE 32914, ID_FILE_PRINT_PREVIEW_TRACE 32915,
//   ID_FILE_EXPORT_REPORT 32933, ID_OTDR_ANALYSIS 32940,
//   ID_FILE_SAVE 57603, ID_FILE_SAVE_AS 57604.

enum : int {
  // Trace graph: markers, auxiliary markers, zoom.
  ID_VIEW_LOCK_MARKERS = 32774,
  ID_VIEW_FULL_TRACE = 32776,
  ID_VIEW_PREFERENCES = 32785,
  ID_VIEW_ZOOM_IN_V = 32892,
  ID_VIEW_ZOOM_OUT_H = 32893,
  ID_VIEW_ZOOM_OUT_V = 32894,
  ID_VIEW_ZOOM_IN_H = 32895,
  ID_VIEW_INSERTION_LOSS = 32901,
  ID_VIEW_REFLECTANCE = 32902,
  ID_VIEW_LENGTH_UNITS = 32918,
  ID_VIEW_ZOOM_OUT = 32926,

  // "Remove" of the report options' file list (menu 236).
  ID_LIST_REMOVE = 237,

  // The trace graph's context menu (menu 136) carries its own ids for three
  // of the view commands above.
  ID_CONTEXT_LOCK_MARKERS = 32832,
  ID_CONTEXT_FULL_TRACE = 32833,
  ID_CONTEXT_VIEW_PREFERENCES = 32887,

  // Event table.
  ID_EDIT_MODIFY_EVENT = 32793,
  ID_EDIT_DELETE_EVENT = 32794,
  ID_EVENT_ADD = 32903,
  ID_EDIT_ADD_EVENT = 32904,
  // The event table's context menu (menu 135).
  ID_CONTEXT_MODIFY_EVENT = 32890,
  ID_CONTEXT_DELETE_EVENT = 32891,

  // Analysis.
  ID_OTDR_REANALYSIS = 32941,
  // Opens the pass/fail thresholds dialog; the id is the program's own
  // choice, next to the other analysis commands.
  ID_OTDR_PASS_FAIL = 32950,

  // Window menu.
  ID_WINDOW_TRACE = 32869,
  ID_WINDOW_EVENT_TABLE = 32870,
  ID_WINDOW_PARAMETERS = 32871,
  ID_WINDOW_MARKER_INFO = 32872,
  ID_WINDOW_TOTAL_FIBER_INFO = 32873,

  // Printing.
  ID_FILE_BATCH_PRINT = 32906,
  ID_FILE_BATCH_PRINT_PREVIEW = 32907,

  // Open traces and their slots.
  ID_TRACE_CLOSE_SELECTED = 32920,
  ID_TRACE_SELECT_1 = 32921,
  ID_TRACE_SELECT_2 = 32922,
  ID_TRACE_SELECT_3 = 32923,
  ID_TRACE_SELECT_4 = 32924,
  ID_FILE_CLOSE_TRACE = 32925,
  ID_FILE_ADD_TRACE = 32931,
  ID_FILE_CLOSE_CURRENT_TRACE = 32932,

  // The "typ" popup of the main frame's own menu: no handler anywhere, so
  // its items are always greyed.
  ID_TYP_1 = 32854,
  ID_TYP_2 = 32855,
  ID_TYP_3 = 32856,
  ID_TYP_4 = 32857,
  ID_TYP_5 = 32858,
  ID_TYP_6 = 32859,
  ID_TYP_7 = 32860,

  // Commands whose numbers the windowing framework fixes.
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_PRINT_SETUP = 57606,
  ID_FILE_PRINT = 57607,
  ID_FILE_PRINT_PREVIEW = 57609,
  ID_FILE_MRU_FILE1 = 57616,
  ID_FILE_MRU_FILE2 = 57617,
  ID_FILE_MRU_FILE3 = 57618,
  ID_FILE_MRU_FILE4 = 57619,
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_UNDO = 57643,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_HELP_FINDER = 57667,
  ID_CONTEXT_HELP = 57669,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
};

// Resource ids.
enum : int {
  IDR_MAINFRAME = 128,      // menu 128, accelerators 128, icon 128
  IDR_TOOLBAR = 130,        // the main toolbar
  IDR_EVENT_TABLE_MENU = 135,
  IDR_TRACE_MENU = 136,
  IDR_LIST_MENU = 236,      // the report options' file list
  IDR_TRACE_TYPE = 249,     // the child windows' menu and icon
};
