#include "shell/trace_open_dialog.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>

#include <memory>

#include "document/trace_preview.h"

namespace {
constexpr int kPaneWidth = 230;
}

CTraceFileDialog::CTraceFileDialog(std::string_view filter, unsigned flags)
    : plat::FileDialog(true, "", "", flags, filter) {
  // The pane belongs to the chooser; the selection callback reaches it
  // through a guarded pointer shared by both hooks.
  auto pane = std::make_shared<QPointer<QPlainTextEdit>>();
  request().extraWidget = [pane](QWidget* parent) -> QWidget* {
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setFixedWidth(kPaneWidth);
    *pane = text;
    return text;
  };
  request().onSelectionChanged = [pane](const std::string& path) {
    if (!*pane) return;
    QString text = path.empty() ? QString() : QString::fromStdString(BuildPreviewText(path));
    (*pane)->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  };
}
