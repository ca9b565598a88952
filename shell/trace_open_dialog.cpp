/*
 * The constructor gives the platform chooser a factory for a read-only, fixed-font preview pane
 * and a callback on each selection change. That callback, OnFileNameChange, rebuilds the preview
 * text and shows it in the pane. The pane is reached through a shared QPointer filled in by the
 * factory, so a pane the chooser has already deleted reads as null.
 */
#include "shell/trace_open_dialog.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>

#include "document/trace_preview.h"

namespace {

// The pane's height in dialog units, converted with the chooser's font the
// way dialog templates are.
constexpr int kPaneHeightDlu = 62;

// A vertical dialog unit is one eighth of the font height, rounded: height 16 gives (62 * 16 + 4)
// / 8 = 124 pixels.
int DluToPixelsY(const QFont& font, int dlu) { return (dlu * QFontMetrics(font).height() + 4) / 8; }

}  // namespace

CTraceFileDialog::CTraceFileDialog(std::string_view filter, unsigned flags)
    : plat::FileDialog(true, "", "", flags | plat::OFN_ENABLETEMPLATE, filter) {
  std::shared_ptr<QPointer<QPlainTextEdit>> pane = pane_;
  request().extraWidget = [pane](QWidget* parent) -> QWidget* {
    auto* text = new QPlainTextEdit(parent);
    text->setObjectName(QStringLiteral("preview"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFrameShape(QFrame::StyledPanel);
    text->setFocusPolicy(Qt::StrongFocus);
    text->setTabChangesFocus(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setFixedHeight(DluToPixelsY(parent != nullptr ? parent->font() : text->font(), kPaneHeightDlu));
    *pane = text;
    return text;
  };
  request().onSelectionChanged = [this](const std::string& path) { OnFileNameChange(path); };
}

void CTraceFileDialog::OnFileNameChange(const std::string& path) {
  // An empty path clears the preview without reading any file.
  m_strPreview = path.empty() ? std::string() : BuildPreviewText(path);
  if (!*pane_) return;
  QString text = QString::fromStdString(m_strPreview);
  (*pane_)->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
