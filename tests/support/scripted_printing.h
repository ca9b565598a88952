#pragma once
// Scripts the print dialog, Print Setup and the print preview window of the
// code under test. Each queued answer serves the next dialog or preview of
// its kind; one with no answer left fails the running test (and is
// cancelled). The program's printer is made anew for each instance, so no
// choice of one test reaches the next.
//
//   ScriptedPrinting printing;
//   printing.PrintTo(dir.path() + "/out.pdf");   // the next print dialog
//   printing.Preview(100);                       // the next preview: its pages as images
//   view->OnCmdMsg(ID_FILE_PRINT);

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "platform/print_job.h"
#include "platform/printer.h"

class ScriptedPrinting {
public:
  ScriptedPrinting();
  ~ScriptedPrinting();
  ScriptedPrinting(const ScriptedPrinting&) = delete;
  ScriptedPrinting& operator=(const ScriptedPrinting&) = delete;

  // The next print dialog is confirmed: into a PDF file (empty: wherever
  // the printer prints now), pages from..to (0: the job's first or last).
  ScriptedPrinting& PrintTo(const std::string& pdf, int from = 0, int to = 0);
  ScriptedPrinting& CancelPrint();
  // The next Print Setup chooses a PDF file as the printer, or is
  // cancelled.
  ScriptedPrinting& SetupTo(const std::string& pdf);
  ScriptedPrinting& CancelSetup();
  // The next preview draws its pages into A4 images at dpi (kept in
  // previews()); with a PDF path it then presses its print button, which
  // prints the prepared pages into that file.
  // whileOpen runs once the pages are drawn, before the window closes.
  ScriptedPrinting& Preview(int dpi = 100, const std::string& printPdf = {}, std::function<void()> whileOpen = {});

  // Every print dialog shown, and every preview's pages.
  const std::vector<plat::PrintDialogRequest>& dialogs() const { return dialogs_; }
  const std::vector<std::vector<QImage>>& previews() const { return previews_; }
  int setups() const { return setups_; }
  int unanswered() const { return static_cast<int>(print_.size() + setup_.size() + preview_.size()); }

private:
  struct PreviewStep {
    int dpi = 100;
    std::string printPdf;
    std::function<void()> whileOpen;
  };
  std::deque<plat::PrintDialogAnswer> print_;
  std::deque<std::string> setup_;  // empty: cancel
  std::deque<PreviewStep> preview_;
  std::vector<plat::PrintDialogRequest> dialogs_;
  std::vector<std::vector<QImage>> previews_;
  int setups_ = 0;
  plat::PrintDialogHandler previousDialog_;
  plat::PrintSetupHandler previousSetup_;
  plat::PrintPreviewHandler previousPreview_;
};
