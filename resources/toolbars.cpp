/*
 * Builds the main toolbar's button list once and shares it. Each command gets the next image index
 * in the strip, while a separator, written as id 0, gets -1.
 */
#include "resources/toolbars.h"

#include <initializer_list>

#include "resources/command_ids.h"

namespace res {
namespace {

plat::ToolbarResource BuildMainToolbar() {
  plat::ToolbarResource bar;
  bar.resourceId = IDR_TOOLBAR;
  bar.buttonWidth = 20;
  bar.buttonHeight = 18;
  // 0 marks a separator.
  const std::initializer_list<int> ids = {
      ID_FILE_OPEN,           ID_FILE_CLOSE_TRACE,   ID_FILE_SAVE,        0,
      ID_FILE_PRINT_PREVIEW_TRACE, ID_FILE_PRINT_TRACE, 0,
      ID_EDIT_TRACE_INFO,     0,
      ID_VIEW_ZOOM_OUT,       ID_VIEW_FULL_TRACE,    0,
      ID_VIEW_ZOOM_IN_H,      ID_VIEW_ZOOM_OUT_H,    ID_VIEW_ZOOM_IN_V,   ID_VIEW_ZOOM_OUT_V, 0,
      ID_VIEW_INSERTION_LOSS, ID_VIEW_REFLECTANCE,   0,
      ID_VIEW_LOCK_MARKERS,   ID_APP_ABOUT,          0,
      ID_TRACE_SELECT_1,      0,
      ID_TRACE_SELECT_2,      0,
      ID_TRACE_SELECT_3,      0,
      ID_TRACE_SELECT_4,
  };
  int image = 0;
  // The image counter advances only for real buttons. Open, close and save take 0, 1 and 2, the
  // separator after them takes -1, and print preview takes 3.
  for (int id : ids) bar.buttons.push_back(plat::ToolbarButton{id, id != 0 ? image++ : -1});
  return bar;
}

}  // namespace

const plat::ToolbarResource& MainToolbar() {
  static const plat::ToolbarResource bar = BuildMainToolbar();
  return bar;
}

}  // namespace res
