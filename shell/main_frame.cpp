/*
 * Builds the program's main window on plat::MainFrame. LoadFrame hands the base the menu,
 * accelerators and prompts, and PreCreateWindow sets the title. OnCreate then adds the toolbar,
 * status bar, icon and hand-over mark, centres the window and holds the splash for a second. After
 * that, each resize that is not a minimise re-tiles the active document's windows, and a line
 * handed over by a second start is opened through the application object.
 */
#include "shell/main_frame.h"

#include <QIcon>
#include <QPixmap>

#include "document/otdr_doc.h"
#include "platform/app.h"
#include "platform/single_instance.h"
#include "platform/timer.h"
#include "platform/window_title.h"
#include "resources/accelerators.h"
#include "resources/menus.h"
#include "resources/icons.h"
#include "resources/prompts.h"
#include "resources/toolbars.h"
#include "shell/splash.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {
// How long the creation holds the splash on the screen before any event is
// handled.
constexpr int kSplashHoldMs = 1000;
}  // namespace

CMainFrame::CMainFrame() = default;

bool CMainFrame::LoadFrame() {
  plat::FrameResources r;
  r.menu = &res::MainFrameMenu();
  r.accelerators = &res::MainAccelerators();
  r.prompts = &res::CommandPrompts();
  return plat::MainFrame::LoadFrame(r);
}

bool CMainFrame::PreCreateWindow() {
  plat::SetMainWindowTitle(g_uiText[kTextProgramName] + " ");
  return plat::MainFrame::PreCreateWindow();
}

int CMainFrame::OnCreate() {
  if (plat::MainFrame::OnCreate() == -1) return -1;
  const plat::ToolbarResource& bar = res::MainToolbar();
  if (!LoadToolBar(bar, QPixmap::fromImage(res::DrawToolbarStrip(bar)))) return -1;
  CreateStatusBar();
  if (!statusBar()) return -1;
  setWindowIcon(QIcon(QPixmap::fromImage(res::DrawIcon(res::IDI_MAINFRAME, 32))));
  // The mark a second start looks for.
  setProperty(plat::SingleInstance::kName.data(), 1);
  CenterWindow();
  CSplashWnd::ShowSplash(this);
  plat::Sleep(kSplashHoldMs);
  return 0;
}

void CMainFrame::OnSize(plat::SizeType type, int cx, int cy) {
  plat::MainFrame::OnSize(type, cx, cy);
  if (type == plat::SizeType::Minimized) return;
  // Only a COtdrDoc can re-tile; any other active document, or none, is left as it is.
  if (auto* doc = dynamic_cast<COtdrDoc*>(GetActiveDocument())) doc->OnWindowCascade();
}

bool CMainFrame::OnCopyData(const std::string& line) {
  // An empty line opens nothing, yet the message still counts as handled.
  if (!line.empty())
    if (plat::App* app = plat::App::Instance()) app->OpenDocumentFile(line);
  return true;
}
