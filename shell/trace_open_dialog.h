#pragma once
// The chooser of File Open and Add Trace: the file chooser with a pane
// beside the file list that shows the header of the file under the cursor
// (date, wavelength, pulse width, range, events).

#include <string_view>

#include "platform/filedialog.h"

class CTraceFileDialog : public plat::FileDialog {
public:
  CTraceFileDialog(std::string_view filter, unsigned flags);
};
