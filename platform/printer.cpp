/*
 * Keeps the program's single QPrinter and its Print Setup handler in function-local statics. The
 * printer is made lazily on first use, so a setup choice lasts until ResetProgramPrinter.
 * PreparePageDc centres each page by converting the draw rectangle to pixels at the device's
 * logical dpi.
 */
#include "platform/printer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPrinter>

#include <memory>
#include <utility>

#include "platform/dc.h"

namespace plat {

namespace {

std::unique_ptr<QPrinter>& PrinterSlot() {
  static std::unique_ptr<QPrinter> printer;
  return printer;
}

PrintSetupHandler& SetupHandler() {
  static PrintSetupHandler handler;
  return handler;
}

}  // namespace

QPrinter& ProgramPrinter() {
  std::unique_ptr<QPrinter>& slot = PrinterSlot();
  if (!slot) {
    slot = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Full page puts the origin at the sheet's corner, so PageOrigin centres against the whole
    // sheet rather than the printable area.
    slot->setFullPage(true);
    RequestA4Portrait(*slot);
  }
  return *slot;
}

void ResetProgramPrinter() { PrinterSlot().reset(); }

void RequestA4Portrait(QPrinter& printer) {
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
}

Point PageOrigin(int width, int height, int dpiX, int dpiY) {
  // The width and height are computed in 64 bits so that rectangle times dpi cannot overflow int.
  // The height is top minus bottom because bottom is negative. At 600 dpi the rectangle is 4674 by
  // 6816 pixels, so a 5000-pixel-wide sheet gets x origin (5000 - 4674) / 2 = 163.
  const long long w = static_cast<long long>(kPrintDrawRect.right - kPrintDrawRect.left) * dpiX / 100;
  const long long h = static_cast<long long>(kPrintDrawRect.top - kPrintDrawRect.bottom) * dpiY / 100;
  return {static_cast<int>((width - w) / 2), static_cast<int>((height - h) / 2)};
}

void PreparePageDc(Dc& dc, const QPaintDevice& device) {
  dc.SetPrinting(true);
  const Point origin = PageOrigin(device.width(), device.height(), device.logicalDpiX(), device.logicalDpiY());
  dc.SetViewportOrg(origin.x, origin.y);
}

PrintSetupHandler SetPrintSetupHandler(PrintSetupHandler handler) {
  return std::exchange(SetupHandler(), std::move(handler));
}

bool RunPrintSetup() {
  const PrintSetupHandler& handler = SetupHandler();
  // Passing ProgramPrinter makes the printer if it does not exist yet, so the handler always edits
  // the one later jobs use.
  return handler ? handler(ProgramPrinter()) : false;
}

}  // namespace plat
