#pragma once
// Every command id of Lumavane, and the ids of the resources that carry
// them: one list, checked at compile time. A new command takes a number
// that no entry below (nor the document's, in document/otdr_doc.h) uses;
// a repeated number does not build.

#include <cstddef>

#include "document/otdr_doc.h"
#include "platform/command_router.h"

// The document's own commands (ID_EDIT_TRACE_INFO, ID_FILE_PRINT_OPTION,
// ID_WINDOW_LAYOUT, ID_FILE_UPLOAD_TRACE, ID_FILE_ASCII_EXPORT,
// ID_FILE_BATCH_EDIT, ID_FILE_PRINT_TRACE, ID_FILE_PRINT_PREVIEW_TRACE,
// ID_FILE_EXPORT_REPORT, ID_OTDR_ANALYSIS, ID_FILE_SAVE, ID_FILE_SAVE_AS)
// are declared with the document, which may not include this file, through
// LUMA_DOCUMENT_COMMAND_IDS; the rest are here.
#define LUMA_COMMAND_IDS(X)                                                    \
  /* Trace graph: markers, auxiliary markers, zoom. */                         \
  X(ID_VIEW_LOCK_MARKERS, 32774)                                               \
  X(ID_VIEW_FULL_TRACE, 32776)                                                 \
  X(ID_VIEW_PREFERENCES, 32785)                                                \
  X(ID_VIEW_ZOOM_IN_V, 32892)                                                  \
  X(ID_VIEW_ZOOM_OUT_H, 32893)                                                 \
  X(ID_VIEW_ZOOM_OUT_V, 32894)                                                 \
  X(ID_VIEW_ZOOM_IN_H, 32895)                                                  \
  X(ID_VIEW_INSERTION_LOSS, 32901)                                             \
  X(ID_VIEW_REFLECTANCE, 32902)                                                \
  X(ID_VIEW_LENGTH_UNITS, 32918)                                               \
  X(ID_VIEW_ZOOM_OUT, 32926)                                                   \
                                                                               \
  /* "Remove" of the report options' file list (menu 236). */                  \
  X(ID_LIST_REMOVE, 237)                                                       \
                                                                               \
  /* The trace graph's context menu (menu 136) carries its own ids for three */ \
  /* of the view commands above. */                                            \
  X(ID_CONTEXT_LOCK_MARKERS, 32832)                                            \
  X(ID_CONTEXT_FULL_TRACE, 32833)                                              \
  X(ID_CONTEXT_VIEW_PREFERENCES, 32887)                                        \
                                                                               \
  /* Event table. */                                                           \
  X(ID_EDIT_MODIFY_EVENT, 32793)                                               \
  X(ID_EDIT_DELETE_EVENT, 32794)                                               \
  X(ID_EVENT_ADD, 32903)                                                       \
  X(ID_EDIT_ADD_EVENT, 32904)                                                  \
  /* The event table's context menu (menu 135). */                             \
  X(ID_CONTEXT_MODIFY_EVENT, 32890)                                            \
  X(ID_CONTEXT_DELETE_EVENT, 32891)                                            \
                                                                               \
  /* Analysis. */                                                              \
  X(ID_OTDR_REANALYSIS, 32941)                                                 \
  /* Opens the pass/fail thresholds dialog; the id is the program's own */     \
  /* choice, next to the other analysis commands. */                           \
  X(ID_OTDR_PASS_FAIL, 32950)                                                  \
                                                                               \
  /* Window menu. */                                                           \
  X(ID_WINDOW_TRACE, 32869)                                                    \
  X(ID_WINDOW_EVENT_TABLE, 32870)                                              \
  X(ID_WINDOW_PARAMETERS, 32871)                                               \
  X(ID_WINDOW_MARKER_INFO, 32872)                                              \
  X(ID_WINDOW_TOTAL_FIBER_INFO, 32873)                                         \
                                                                               \
  /* Printing. */                                                              \
  X(ID_FILE_BATCH_PRINT, 32906)                                                \
  X(ID_FILE_BATCH_PRINT_PREVIEW, 32907)                                        \
                                                                               \
  /* Open traces and their slots. */                                           \
  X(ID_TRACE_CLOSE_SELECTED, 32920)                                            \
  X(ID_TRACE_SELECT_1, 32921)                                                  \
  X(ID_TRACE_SELECT_2, 32922)                                                  \
  X(ID_TRACE_SELECT_3, 32923)                                                  \
  X(ID_TRACE_SELECT_4, 32924)                                                  \
  X(ID_FILE_CLOSE_TRACE, 32925)                                                \
  X(ID_FILE_ADD_TRACE, 32931)                                                  \
  X(ID_FILE_CLOSE_CURRENT_TRACE, 32932)                                        \
                                                                               \
  /* The "typ" popup of the main frame's own menu: no handler anywhere, so */  \
  /* its items are always greyed. */                                           \
  X(ID_TYP_1, 32854)                                                           \
  X(ID_TYP_2, 32855)                                                           \
  X(ID_TYP_3, 32856)                                                           \
  X(ID_TYP_4, 32857)                                                           \
  X(ID_TYP_5, 32858)                                                           \
  X(ID_TYP_6, 32859)                                                           \
  X(ID_TYP_7, 32860)                                                           \
                                                                               \
  /* Commands whose numbers the windowing framework fixes. */                  \
  X(ID_FILE_NEW, 57600)                                                        \
  X(ID_FILE_OPEN, 57601)                                                       \
  X(ID_FILE_PRINT_SETUP, 57606)                                                \
  X(ID_FILE_PRINT, 57607)                                                      \
  X(ID_FILE_PRINT_PREVIEW, 57609)                                              \
  X(ID_FILE_MRU_FILE1, 57616)                                                  \
  X(ID_FILE_MRU_FILE2, 57617)                                                  \
  X(ID_FILE_MRU_FILE3, 57618)                                                  \
  X(ID_FILE_MRU_FILE4, 57619)                                                  \
  X(ID_EDIT_COPY, 57634)                                                       \
  X(ID_EDIT_CUT, 57635)                                                        \
  X(ID_EDIT_PASTE, 57637)                                                      \
  X(ID_EDIT_UNDO, 57643)                                                       \
  X(ID_APP_ABOUT, 57664)                                                       \
  X(ID_APP_EXIT, 57665)                                                        \
  X(ID_HELP_FINDER, 57667)                                                     \
  X(ID_CONTEXT_HELP, 57669)                                                    \
  X(ID_VIEW_TOOLBAR, 59392)                                                    \
  X(ID_VIEW_STATUS_BAR, 59393)

enum : int { LUMA_COMMAND_IDS(LUMA_COMMAND_ID_ENUMERATOR) };

// Every command id, the document's included.
#define LUMA_COMMAND_ID_VALUE(name, value) value,
inline constexpr int kCommandIds[] = {LUMA_DOCUMENT_COMMAND_IDS(LUMA_COMMAND_ID_VALUE)
                                          LUMA_COMMAND_IDS(LUMA_COMMAND_ID_VALUE)};
#undef LUMA_COMMAND_ID_VALUE

// True when no two of the ids are equal, and none but the first four
// recent-file items takes a number of the sixteen the framework reserves
// for them.
template <std::size_t N>
constexpr bool CommandIdsAreDistinct(const int (&ids)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j)
      if (ids[i] == ids[j]) return false;
    const bool recentFile = ids[i] >= plat::kIdFileMruFirst && ids[i] <= plat::kIdFileMruLast;
    if (recentFile && (ids[i] < ID_FILE_MRU_FILE1 || ids[i] > ID_FILE_MRU_FILE4)) return false;
  }
  return true;
}
static_assert(CommandIdsAreDistinct(kCommandIds), "two commands share an id: give the new one a free number");
// The numbers the platform layer handles itself are the list's.
static_assert(ID_FILE_MRU_FILE1 == plat::kIdFileMruFirst && ID_APP_EXIT == plat::kIdAppExit &&
              ID_VIEW_TOOLBAR == plat::kIdViewToolbar && ID_VIEW_STATUS_BAR == plat::kIdViewStatusBar);

// Resource ids.
enum : int {
  IDR_MAINFRAME = 128,      // menu 128, accelerators 128, icon 128
  IDR_TOOLBAR = 130,        // the main toolbar
  IDR_EVENT_TABLE_MENU = 135,
  IDR_TRACE_MENU = 136,
  IDR_LIST_MENU = 236,      // the report options' file list
  IDR_TRACE_TYPE = 249,     // the child windows' menu and icon
};
