#pragma once
// The program's one printer and the set-up of its pages.
//
// Every job prints on A4 portrait at the printer's full resolution, on the
// whole sheet. A page is drawn in a 779 x 1136 rectangle of 0.01-inch
// units, centred on the sheet: a page's Dc has its viewport origin at that
// rectangle's corner, and the page's own code sets the mapping mode.
//
// Print Setup shows the printer set-up dialog on this printer; what the
// person chooses there (the printer, a PDF file) is where later jobs print.
// The dialog goes through a handler, like every dialog a person answers:
// the program installs the real one (print_job.h), tests script it.

#include <functional>

#include "platform/geometry.h"

class QPaintDevice;
class QPrinter;

namespace plat {

class Dc;

// The draw rectangle of a page, in 0.01 inch (y up: the bottom is
// negative).
inline constexpr Rect kPrintDrawRect{0, 0, 779, -1136};

// The printer, made at its first use: high resolution, A4 portrait, full
// page.
QPrinter& ProgramPrinter();
// Forgets the printer and its choices; the next use makes a new one.
void ResetProgramPrinter();
// A4 portrait again, whatever paper the set-up chose.
void RequestA4Portrait(QPrinter& printer);

// The viewport origin, in device pixels, that centres the draw rectangle
// on a sheet of width x height pixels at the given resolution.
Point PageOrigin(int width, int height, int dpiX, int dpiY);
// Makes dc a page's Dc on device (a printer, or an image standing for
// one): printing, its viewport origin at the draw rectangle's corner.
void PreparePageDc(Dc& dc, const QPaintDevice& device);

// Print Setup. The handler shows the set-up dialog on the printer and
// returns true when the person confirmed it.
using PrintSetupHandler = std::function<bool(QPrinter& printer)>;
PrintSetupHandler SetPrintSetupHandler(PrintSetupHandler handler);
// Runs the installed handler on the program's printer; false without one.
bool RunPrintSetup();

}  // namespace plat
