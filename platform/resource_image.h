#pragma once
// The small bitmaps the trace graph draws, drawn by code:
// 177 start event, 178 end event, 179 reflective event, 181 non-reflective
// or other event (each 12 x 16, centred on their sample), 229 reflective and 230 non-reflective
// event marks for reports (10 x 13, monochrome: drawn in the text and
// background colours), 240 over-limit event (18 x 20). An unknown id gives
// a null image.

#include <QImage>

namespace plat {

enum : int {
  IDB_EVENT_START = 177,
  IDB_EVENT_END = 178,
  IDB_EVENT_REFLECT = 179,
  IDB_EVENT_NONREFLECT = 181,
  IDB_MARK_REFLECT = 229,
  IDB_MARK_NONREFLECT = 230,
  IDB_EVENT_OVERLIMIT = 240,
};

// RGB32, or Format_Mono for the report marks; the same image every call.
QImage ResourceImage(int id);

}  // namespace plat
