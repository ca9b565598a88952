// The update tool's dialog templates and string table, and icon 128.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "updatetool/update_tool_dlg.h"

namespace lumapull {

using plat::ControlKind;

// The & before A marks the menu text's keyboard mnemonic letter.
const char* const kStrAboutBox = "关于 Lumapull(&A)...";

// The main dialog measures 366 x 142 dialog units and has no system menu.
plat::DialogTemplate UpdateToolTemplate() {
  plat::DialogTemplate t;
  t.id = IDD_UPDATETOOL_DIALOG;
  t.caption = "OTDR Software & Language Update Tool";
  t.cx = 366;
  t.cy = 142;
  t.style = plat::kDlgNoSysMenu;
  // In tab order. The default button "Help" is hidden: Enter opens help.
  t.controls = {
      {plat::IDOK, ControlKind::DefPushButton, "Help", 298, 95, 61, 14, plat::kCtlHidden},
      {plat::IDCANCEL, ControlKind::PushButton, "Exit", 298, 119, 61, 14, 0},
      {plat::IDC_STATIC, ControlKind::GroupBox, "Select Program", 7, 7, 274, 60, 0},
      {IDC_PROGRAM_PATH, ControlKind::Edit, "", 14, 23, 196, 15, plat::kCtlReadOnly},
      {IDC_DOWNLOAD_PROGRAM, ControlKind::PushButton, "Download", 228, 23, 47, 14, 0},
      {IDC_BROWSE_PROGRAM, ControlKind::PushButton, "...", 209, 23, 14, 14, 0},
      {IDC_PROGRAM_STATUS, ControlKind::Static, "", 15, 43, 257, 9, 0},
      {plat::IDC_STATIC, ControlKind::Static, "Select Com Port", 298, 13, 61, 8, 0},
      {IDC_COM_PORT, ControlKind::ComboBox, "", 297, 27, 62, 62, plat::kCtlDropDown},
      {plat::IDC_STATIC, ControlKind::GroupBox, "Select Language", 7, 79, 273, 54, 0},
      {IDC_DOWNLOAD_LANGUAGE, ControlKind::PushButton, "Download", 231, 91, 45, 14, plat::kCtlGroup},
      {IDC_LANGUAGE_STATUS, ControlKind::Static, "", 15, 109, 234, 8, 0},
      {IDC_PROGRAM_PROGRESS, ControlKind::Progress, "", 13, 53, 262, 11, 0},
      {IDC_LANGUAGE_PROGRESS, ControlKind::Progress, "", 13, 119, 262, 11, 0},
      {IDC_LANGUAGE_PATH, ControlKind::Edit, "", 14, 93, 196, 15, plat::kCtlReadOnly},
      {IDC_BROWSE_LANGUAGE, ControlKind::PushButton, "...", 210, 93, 14, 14, 0},
  };
  return t;
}

plat::DialogTemplate AboutTemplate() {
  plat::DialogTemplate t;
  t.id = IDD_ABOUTBOX;
  t.caption = "关于 Lumapull";
  t.cx = 235;
  t.cy = 55;
  t.controls = {
      {IDC_ABOUT_ICON, ControlKind::Icon, "", 11, 17, 20, 20, 0},
      {IDC_ABOUT_VERSION, ControlKind::Static, "Lumapull 2.1 版", 40, 10, 119, 8, 0},
      {IDC_ABOUT_LINE2, ControlKind::Static, "", 40, 25, 119, 8, 0},
      {plat::IDOK, ControlKind::DefPushButton, "确定", 178, 7, 50, 14, plat::kCtlGroup},
  };
  return t;
}

// The help dialog is a multiline read-only edit above an Exit button that carries IDOK.
plat::DialogTemplate HelpTemplate() {
  plat::DialogTemplate t;
  t.id = IDD_HELP;
  t.caption = "Quintaro Download Tool Help";
  t.cx = 244;
  t.cy = 186;
  t.controls = {
      {plat::IDOK, ControlKind::DefPushButton, "Exit", 98, 165, 50, 14, 0},
      {IDC_HELP_TEXT, ControlKind::Edit, "", 7, 7, 230, 153, plat::kCtlMultiline | plat::kCtlReadOnly},
  };
  return t;
}

// A flash chip with an arrow into it: the tool writes the instrument's
// memory.
QImage DrawToolIcon(int pixels) {
  // The premultiplied ARGB canvas is filled transparent, so only the chip and arrow are opaque.
  QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawing uses a 32 x 32 unit space scaled to the requested size. For example, 16 pixels gives a
  // scale of 0.5, and 48 gives 1.5.
  p.scale(pixels / 32.0, pixels / 32.0);
  // Chip body and pins.
  p.setPen(QPen(QColor(40, 40, 48), 1.0));
  p.setBrush(QColor(52, 58, 70));
  p.drawRoundedRect(QRectF(6, 12, 20, 16), 2, 2);
  p.setPen(QPen(QColor(190, 190, 200), 1.5));
  // Four pins sit at x = 9, 13.5, 18 and 22.5, running from the body's bottom edge at y 28 down to
  // 31.
  for (int i = 0; i < 4; ++i) {
    const double x = 9 + i * 4.5;
    p.drawLine(QPointF(x, 28), QPointF(x, 31));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(120, 200, 255));
  // The small light dot sits in the body's top-left corner.
  p.drawEllipse(QPointF(10, 16), 1.3, 1.3);
  // The arrow going down into the chip.
  QPolygonF arrow;
  // The shaft spans x 13 to 19 from y 1 to 8. The head spans x 9 to 23, and its tip at (16, 15)
  // reaches past the body's top edge at y 12.
  arrow << QPointF(13, 1) << QPointF(19, 1) << QPointF(19, 8) << QPointF(23, 8) << QPointF(16, 15)
        << QPointF(9, 8) << QPointF(13, 8);
  p.setBrush(QColor(60, 170, 80));
  p.setPen(QPen(QColor(30, 110, 45), 1.0));
  p.drawPolygon(arrow);
  return img;
}

}  // namespace lumapull
