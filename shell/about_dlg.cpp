/*
 * Builds the About box from a code template. When the box shows, it puts a drawn icon into the
 * picture static and replaces every placeholder text with entries from the UI text table.
 */
#include "shell/about_dlg.h"

#include <QLabel>
#include <QPixmap>

#include "resources/icons.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr int kIconPixels = 32;

plat::DialogTemplate AboutTemplate() {
  using plat::ControlKind;
  plat::DialogTemplate t;
  t.id = CAboutDlg::IDD;
  t.caption = "About";
  t.cx = 245;
  t.cy = 71;
  // The statics' own texts are replaced before the box shows.
  t.controls = {
      {CAboutDlg::kIdIcon, ControlKind::Static, "", 11, 17, 21, 20, 0},
      {CAboutDlg::kIdName, ControlKind::Static, "Version", 40, 10, 140, 8, 0},
      {CAboutDlg::kIdLine1, ControlKind::Static, "Copyright", 40, 25, 140, 8, 0},
      {CAboutDlg::kIdLine2, ControlKind::Static, "", 40, 40, 140, 8, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 188, 7, 50, 14, plat::kCtlGroup},
  };
  return t;
}

}  // namespace

CAboutDlg::CAboutDlg() : plat::Dialog(AboutTemplate()) {}

bool CAboutDlg::OnInitDialog() {
  // The base setup runs first, before any control is read or changed.
  plat::Dialog::OnInitDialog();
  if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(kIdIcon)))
    icon->setPixmap(QPixmap::fromImage(res::DrawIcon(res::IDI_ABOUT, kIconPixels)));
  SetWindowText(g_uiText[kTextAboutCaption]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(kIdName, g_uiText[kTextProgramNameVersion]);
  SetDlgItemText(kIdLine1, g_uiText[kTextAboutLine1]);
  SetDlgItemText(kIdLine2, g_uiText[kTextAboutLine2]);
  return true;
}
