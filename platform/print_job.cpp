/*
 * Runs printing and print preview for a ScrollView through replaceable dialog handlers;
 * InstallQtPrintDialogs installs Qt's. A job calls the view's OnPreparePrinting and
 * OnBeginPrinting, then OnPrepareDC and OnPrint for each page, then OnEndPrinting. Printing draws
 * the chosen range on the program's printer. A preview skips the print dialog, begins and ends
 * with a Dc that only reports the printer's resolution, and draws every page from min to max on
 * each request. ScrollSizesKept restores the view's scroll mapping once pages are drawn.
 */
#include "platform/print_job.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <utility>

#include "platform/dc.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/printer.h"
#include "platform/scroll_view.h"
#include "platform/wait_cursor.h"

namespace plat {

namespace {

PrintDialogHandler& DialogHandler() {
  static PrintDialogHandler handler;
  return handler;
}

PrintPreviewHandler& PreviewHandler() {
  static PrintPreviewHandler handler;
  return handler;
}

// The Dc a preview's beginning and end get: it draws nothing and answers
// for the printer's resolution.
class PrinterInfoDc : public Dc {
public:
  // A resolution below 1 is raised to 1, and printing mode is set for the view's code.
  explicit PrinterInfoDc(int dpi) : dpi_(std::max(dpi, 1)) { SetPrinting(true); }

protected:
  int DpiX() const override { return dpi_; }
  int DpiY() const override { return dpi_; }

private:
  int dpi_;
};

// A4 in 0.01 inch.
constexpr int kSheetWidth = 827;
constexpr int kSheetHeight = 1169;

// A page's preparation may map the view's scroll sizes for the printer;
// the window must go on painting in its own mapping meanwhile (a preview
// stays open over it), so the sizes are put back once the pages are drawn.
class ScrollSizesKept {
public:
  explicit ScrollSizesKept(ScrollView& view)
      : view_(view), mode_(view.GetMapMode()), total_(view.GetTotalSize()), page_(view.GetPageSize()),
        line_(view.GetLineSize()) {}
  ~ScrollSizesKept() {
    // Unchanged mode and total size mean nothing is reset or repainted.
    if (view_.GetMapMode() == mode_ && view_.GetTotalSize() == total_) return;
    view_.SetScrollSizes(mode_, total_);
    view_.SetPageAndLineSize(page_, line_);
    view_.Invalidate(true);
  }
  ScrollSizesKept(const ScrollSizesKept&) = delete;
  ScrollSizesKept& operator=(const ScrollSizesKept&) = delete;

private:
  ScrollView& view_;
  int mode_;
  Size total_, page_, line_;
};

}  // namespace

PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler) {
  return std::exchange(DialogHandler(), std::move(handler));
}

PrintPreviewHandler SetPrintPreviewHandler(PrintPreviewHandler handler) {
  return std::exchange(PreviewHandler(), std::move(handler));
}

bool DoPreparePrinting(PrintInfo* info) {
  // Max below min refuses the job before any dialog is shown.
  if (!info || info->GetMaxPage() < info->GetMinPage()) return false;
  if (info->m_bPreview) return true;
  const PrintDialogHandler& handler = DialogHandler();
  if (!handler) return false;
  QPrinter& printer = ProgramPrinter();
  const PrintDialogAnswer answer = handler(printer, PrintDialogRequest{info->GetMinPage(), info->GetMaxPage()});
  if (!answer.ok) return false;
  // A named output file switches the shared printer to PDF at that path.
  if (!answer.outputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(answer.outputFile));
  }
  // Chosen pages are clamped into the job's range, and 0 keeps the default: with min 1 and max 3,
  // a from of 5 becomes 3.
  const int from = answer.fromPage > 0 ? std::clamp(answer.fromPage, info->GetMinPage(), info->GetMaxPage()) : 0;
  const int to = answer.toPage > 0 ? std::clamp(answer.toPage, info->GetMinPage(), info->GetMaxPage()) : 0;
  info->SetPageRange(from, to);
  return true;
}

namespace {

// One page of a job on dc, which stands on device.
void PrintOnePage(ScrollView& view, PrintInfo& info, Dc& dc, const QPaintDevice& device, int page) {
  // m_rectDraw is set after OnPrepareDC, so OnPrint always receives kPrintDrawRect whatever the
  // preparation left there.
  PreparePageDc(dc, device);
  info.m_nCurPage = page;
  view.OnPrepareDC(dc, &info);
  info.m_rectDraw = kPrintDrawRect;
  view.OnPrint(dc, &info);
}

}  // namespace

void RunPrintJob(ScrollView& view) {
  PrintInfo info;
  if (!view.OnPreparePrinting(&info)) return;
  QPrinter& printer = ProgramPrinter();
  RequestA4Portrait(printer);
  QPainter painter;
  // On failure the view gets no OnBeginPrinting or OnEndPrinting.
  if (!painter.begin(&printer)) {
    MessageBox("The printer could not be started.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  {
    Dc dc(&painter);
    PreparePageDc(dc, printer);
    view.OnBeginPrinting(dc, &info);
  }
  const int from = info.GetFromPage(), to = info.GetToPage();
  {
    WaitCursor wait;
    // Declared after the wait cursor, so it is destroyed first and the scroll sizes come back
    // before the cursor does.
    ScrollSizesKept kept(view);
    for (int page = from; page <= to; ++page) {
      // A new sheet only between pages, so the first page uses the sheet begin() opened.
      if (page > from) printer.newPage();
      Dc dc(&painter);
      PrintOnePage(view, info, dc, printer, page);
    }
  }
  {
    Dc dc(&painter);
    PreparePageDc(dc, printer);
    view.OnEndPrinting(dc, &info);
  }
  painter.end();
}

PrintPreview::PrintPreview(ScrollView& view, PrintInfo& info) : view_(view), info_(info) {}

QPrinter& PrintPreview::printer() { return ProgramPrinter(); }
int PrintPreview::GetMinPage() const { return info_.GetMinPage(); }
int PrintPreview::GetMaxPage() const { return info_.GetMaxPage(); }

void PrintPreview::Paint(QPrinter* target) {
  if (!target) return;
  WaitCursor wait;
  ScrollSizesKept kept(view_);
  QPainter painter;
  if (!painter.begin(target)) return;
  // The full min-to-max range, whatever range a print dialog would choose.
  const int first = info_.GetMinPage(), last = info_.GetMaxPage();
  for (int page = first; page <= last; ++page) {
    if (page > first) target->newPage();
    Dc dc(&painter);
    PrintOnePage(view_, info_, dc, *target, page);
  }
  painter.end();
}

std::vector<QImage> PrintPreview::RenderPages(int dpi) {
  WaitCursor wait;
  ScrollSizesKept kept(view_);
  std::vector<QImage> pages;
  const int first = info_.GetMinPage(), last = info_.GetMaxPage();
  // Dots per metre: 96 dpi gives 96 / 0.0254 = 3779.5, rounded to 3780.
  const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
  for (int page = first; page <= last; ++page) {
    // A4 at dpi with truncating division: at 96, 827 * 96 / 100 = 793 by 1169 * 96 / 100 = 1122
    // pixels.
    QImage image(kSheetWidth * dpi / 100, kSheetHeight * dpi / 100, QImage::Format_RGB32);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    {
      // Scoped so the Dc is gone before the image is moved into pages.
      Dc dc(&image);
      PrintOnePage(view_, info_, dc, image, page);
    }
    pages.push_back(std::move(image));
  }
  return pages;
}

void RunPrintPreview(ScrollView& view) {
  PrintInfo info;
  info.m_bPreview = true;
  if (!view.OnPreparePrinting(&info)) return;
  QPrinter& printer = ProgramPrinter();
  RequestA4Portrait(printer);
  // Begin and end see the printer's resolution without starting a sheet on it.
  PrinterInfoDc infoDc(printer.resolution());
  view.OnBeginPrinting(infoDc, &info);
  PrintPreview preview(view, info);
  // Without a preview handler the view still gets OnEndPrinting to match its OnBeginPrinting.
  if (const PrintPreviewHandler& handler = PreviewHandler()) handler(preview);
  view.OnEndPrinting(infoDc, &info);
}

void InstallQtPrintDialogs(std::function<QWidget*()> parent) {
  auto owner = [parent]() -> QWidget* { return parent ? parent() : QApplication::activeWindow(); };
  SetPrintDialogHandler([owner](QPrinter& printer, const PrintDialogRequest& request) {
    QPrintDialog dialog(&printer, owner());
    dialog.setMinMax(request.minPage, request.maxPage);
    dialog.setFromTo(request.minPage, request.maxPage);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    PrintDialogAnswer answer;
    // Counts the dialog as a modal loop while exec runs.
    ModalScope modal;
    if (dialog.exec() != QDialog::Accepted) return answer;
    answer.ok = true;
    // Page numbers are set only for a page-range choice; otherwise they keep their constructed
    // values, and DoPreparePrinting treats non-positive ones as the whole range.
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
      answer.fromPage = dialog.fromPage();
      answer.toPage = dialog.toPage();
    }
    return answer;
  });
  SetPrintSetupHandler([owner](QPrinter& printer) {
    QPrintDialog dialog(&printer, owner());
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    ModalScope modal;
    return dialog.exec() == QDialog::Accepted;
  });
  SetPrintPreviewHandler([owner](PrintPreview& preview) {
    QPrintPreviewDialog dialog(&preview.printer(), owner());
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&preview](QPrinter* target) { preview.Paint(target); });
    // Large enough to read a page, also where no window manager maximises.
    if (const QScreen* screen = dialog.screen()) {
      const QRect area = screen->availableGeometry();
      // Inset by a twentieth on each side: a 1920-pixel-wide area leaves 96 pixels left and right,
      // 1728 wide.
      dialog.setGeometry(area.adjusted(area.width() / 20, area.height() / 20, -area.width() / 20, -area.height() / 20));
    }
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    ModalScope modal;
    dialog.exec();
  });
}

}  // namespace plat
