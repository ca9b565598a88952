#include "support/scripted_printing.h"

#include <gtest/gtest.h>

#include <QPrinter>

// Replaces the print dialog, Print Setup and print preview handlers for the object's lifetime.
// Each handler is served from its own first-in, first-out queue, filled by the public methods. The
// program printer is reset on construction and again after the old handlers are restored, so
// choices made during one instance do not reach the next. Each handler records what it saw. A call
// with an empty queue adds a test failure and answers as cancelled.
ScriptedPrinting::ScriptedPrinting() {
  plat::ResetProgramPrinter();
  previousDialog_ = plat::SetPrintDialogHandler([this](QPrinter&, const plat::PrintDialogRequest& request) {
    dialogs_.push_back(request);
    if (print_.empty()) {
      ADD_FAILURE() << "unscripted print dialog, pages " << request.minPage << " to " << request.maxPage;
      return plat::PrintDialogAnswer{};
    }
    plat::PrintDialogAnswer answer = print_.front();
    print_.pop_front();
    return answer;
  });
  previousSetup_ = plat::SetPrintSetupHandler([this](QPrinter& printer) {
    ++setups_;
    if (setup_.empty()) {
      ADD_FAILURE() << "unscripted Print Setup";
      return false;
    }
    const std::string pdf = setup_.front();
    setup_.pop_front();
    // An empty path is the cancel marker queued by CancelSetup, so false is returned and the
    // printer is left as it was.
    if (pdf.empty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  previousPreview_ = plat::SetPrintPreviewHandler([this](plat::PrintPreview& preview) {
    if (preview_.empty()) {
      ADD_FAILURE() << "unscripted print preview";
      return;
    }
    const PreviewStep step = preview_.front();
    preview_.pop_front();
    // Pages are rendered at the step's dpi before any printing, so previews() holds them even when
    // printPdf is also set.
    previews_.push_back(preview.RenderPages(step.dpi));
    if (!step.printPdf.empty()) {
      QPrinter& printer = preview.printer();
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(step.printPdf));
      preview.Paint(&printer);
    }
    // whileOpen runs last, after the pages are drawn and any PDF is printed.
    if (step.whileOpen) step.whileOpen();
  });
}

ScriptedPrinting::~ScriptedPrinting() {
  plat::SetPrintDialogHandler(std::move(previousDialog_));
  plat::SetPrintSetupHandler(std::move(previousSetup_));
  plat::SetPrintPreviewHandler(std::move(previousPreview_));
  plat::ResetProgramPrinter();
}

ScriptedPrinting& ScriptedPrinting::PrintTo(const std::string& pdf, int from, int to) {
  print_.push_back(plat::PrintDialogAnswer{true, pdf, from, to});
  return *this;
}

ScriptedPrinting& ScriptedPrinting::CancelPrint() {
  print_.push_back(plat::PrintDialogAnswer{});
  return *this;
}

ScriptedPrinting& ScriptedPrinting::SetupTo(const std::string& pdf) {
  setup_.push_back(pdf);
  return *this;
}

ScriptedPrinting& ScriptedPrinting::CancelSetup() {
  setup_.push_back(std::string());
  return *this;
}

ScriptedPrinting& ScriptedPrinting::Preview(int dpi, const std::string& printPdf, std::function<void()> whileOpen) {
  preview_.push_back(PreviewStep{dpi, printPdf, std::move(whileOpen)});
  return *this;
}
