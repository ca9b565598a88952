#pragma once
// The print loop of a scroll view, for printing and for print preview.
//
// Print: the view's OnPreparePrinting (which calls DoPreparePrinting: the
// print dialog with the page range 1 to the last page), OnBeginPrinting,
// then for each chosen page OnPrepareDC and OnPrint, then OnEndPrinting.
// A preparation that returns false ends the job with nothing else called;
// a job of no pages (last page below the first) shows no dialog and prints
// nothing.
//
// Preview: the same preparation and beginning once; the preview window asks
// for its pages whenever it needs them (when it opens, when it prints), and
// each request replays OnPrepareDC and OnPrint for every page; the job ends
// when the window closes. Every page is drawn when the window opens, under
// the wait cursor.
//
// The print dialog and the preview window go through handlers: the
// program installs the real ones (InstallQtPrintDialogs), tests script
// them. Without a handler the print dialog is cancelled and no preview
// shows.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/print_info.h"

class QPrinter;
class QWidget;

namespace plat {

class ScrollView;

struct PrintDialogRequest {
  int minPage = 1;
  int maxPage = 1;
};

struct PrintDialogAnswer {
  bool ok = false;  // false: cancelled
  // A PDF file to print into instead of the printer; empty keeps the
  // printer's own output.
  std::string outputFile;
  // The chosen pages; 0 for the first or the last page of the job.
  int fromPage = 0;
  int toPage = 0;
};

using PrintDialogHandler = std::function<PrintDialogAnswer(QPrinter& printer, const PrintDialogRequest& request)>;
PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler);

// A prepared job shown in a preview window.
class PrintPreview {
public:
  PrintPreview(ScrollView& view, PrintInfo& info);
  PrintPreview(const PrintPreview&) = delete;
  PrintPreview& operator=(const PrintPreview&) = delete;

  QPrinter& printer();
  int GetMinPage() const;
  int GetMaxPage() const;
  // Draws every page of the job on printer: what the window does when it
  // needs its pages, and what its print button does on the real printer.
  void Paint(QPrinter* printer);
  // Every page drawn on an A4 image at dpi, as the window shows them.
  std::vector<QImage> RenderPages(int dpi);

private:
  // Page page on dc, prepared as a page of device.
  void DrawPage(class Dc& dc, int page);

  ScrollView& view_;
  PrintInfo& info_;
};

using PrintPreviewHandler = std::function<void(PrintPreview& preview)>;
PrintPreviewHandler SetPrintPreviewHandler(PrintPreviewHandler handler);

// The print dialog of a job being prepared: false when the job has no page
// or the person cancelled. A preview asks nothing and prepares its pages.
bool DoPreparePrinting(PrintInfo* info);

// The view's print command and print preview command.
void RunPrintJob(ScrollView& view);
void RunPrintPreview(ScrollView& view);

// Installs the handlers that show Qt's print dialog, print preview window
// and, for Print Setup, a print dialog that only chooses the printer.
// parent chooses the owner window; without it, the active window.
void InstallQtPrintDialogs(std::function<QWidget*()> parent = {});

}  // namespace plat
