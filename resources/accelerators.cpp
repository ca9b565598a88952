#include "resources/accelerators.h"

#include <QtCore/qnamespace.h>

#include "resources/command_ids.h"

namespace res {

const std::vector<plat::Accelerator>& MainAccelerators() {
  using plat::kAccelCtrl;
  static const std::vector<plat::Accelerator> table = {
      // Plain letters step the trace graph's zoom; they fire in any child
      // window, but not inside a dialog.
      {Qt::Key_A, 0, ID_VIEW_ZOOM_IN_H},
      {Qt::Key_S, 0, ID_VIEW_ZOOM_OUT_H},
      {Qt::Key_D, 0, ID_VIEW_ZOOM_IN_V},
      {Qt::Key_F, 0, ID_VIEW_ZOOM_OUT_V},
      {Qt::Key_G, 0, ID_VIEW_FULL_TRACE},
      {Qt::Key_O, kAccelCtrl, ID_FILE_OPEN},
      {Qt::Key_S, kAccelCtrl, ID_FILE_SAVE},
      {Qt::Key_P, kAccelCtrl, ID_FILE_PRINT},
      {Qt::Key_L, kAccelCtrl, ID_FILE_PRINT_PREVIEW},
      // No window handles the clipboard and undo keys; routing finds no
      // handler and the keys do nothing.
      {Qt::Key_C, kAccelCtrl, ID_EDIT_COPY},
      {Qt::Key_X, kAccelCtrl, ID_EDIT_CUT},
      {Qt::Key_V, kAccelCtrl, ID_EDIT_PASTE},
      {Qt::Key_Z, kAccelCtrl, ID_EDIT_UNDO},
  };
  return table;
}

}  // namespace res
