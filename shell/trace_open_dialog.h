#pragma once
// The chooser of File Open and Add Trace: the file chooser with a pane
// under its standard controls that shows the header of the file under the
// cursor (date, range, pulse width, wavelength, events).

#include <QPointer>

#include <memory>
#include <string>
#include <string_view>

#include "platform/filedialog.h"

class QPlainTextEdit;

class CTraceFileDialog : public plat::FileDialog {
public:
  // The preview pane.
  enum : int { IDD = 191, kIdPreview = 1057 };

  CTraceFileDialog(std::string_view filter, unsigned flags);
  // The chooser's hooks refer to this object.
  CTraceFileDialog(const CTraceFileDialog&) = delete;
  CTraceFileDialog& operator=(const CTraceFileDialog&) = delete;

  // The selection changed to path ("" for a folder or nothing): rebuilds
  // the preview and shows it in the pane.
  void OnFileNameChange(const std::string& path);

  // Lines ended by "\r\n".
  std::string m_strPreview;

private:
  // Guarded: the chooser owns the pane and may be gone first.
  std::shared_ptr<QPointer<QPlainTextEdit>> pane_ = std::make_shared<QPointer<QPlainTextEdit>>();
};
