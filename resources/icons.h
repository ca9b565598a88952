#pragma once
// The program's icons and toolbar images: simple pictograms drawn with
// QPainter at run time, so that the program carries no bitmap files. Every
// image has a transparent background (ARGB32 premultiplied).

#include <QtGui/QImage>
#include <vector>

#include "platform/resource_types.h"

namespace res {

// Icon resource ids.
enum : int {
  IDI_MAINFRAME = 128,             // the main window
  IDI_ABOUT = 148,                 // the About box
  IDI_EVENT_REFLECTIVE = 219,
  IDI_EVENT_START = 220,
  IDI_EVENT_NONREFLECTIVE = 221,
  IDI_EVENT_END = 222,
  IDI_MARK_RING = 223,
  IDI_MARK_DIAMOND = 224,
  IDI_MARK_CROSS = 225,
  IDI_MARK_SQUARE = 226,
  IDI_MARK_DOT = 227,
  IDI_MARK_TRIANGLE = 242,
  IDI_TRACE_WINDOW = 249,          // the child windows
};

// Every icon id that DrawIcon knows, ascending.
const std::vector<int>& IconIds();

// The event table's image list, in load order: image index = event type + 1
// (start 220, end 222, reflective 219, non-reflective 221).
inline constexpr int kEventTableIcons[7] = {227, 220, 222, 219, 221, 224, 242};

// Icon iconId drawn at size x size pixels; a null image for an unknown id
// or a size below 1.
QImage DrawIcon(int iconId, int size);

// The toolbar image of a command at width x height pixels; a null image
// when the command has no toolbar image.
QImage DrawToolbarImage(int commandId, int width, int height);

// The image strip of a toolbar: the images of its buttons side by side in
// image-index order, each buttonWidth x buttonHeight.
QImage DrawToolbarStrip(const plat::ToolbarResource& bar);

}  // namespace res
