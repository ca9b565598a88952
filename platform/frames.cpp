/*
 * Hosts the application's windows: MainFrame is a top-level window whose MDI area holds ChildFrame
 * subwindows, each showing one view of a document. Menus, accelerators and toolbar buttons are
 * built from resource tables as QActions tagged with a command id, and each trigger goes through
 * CommandRouter::Execute. Their enabled and checked state is refreshed just before a menu shows
 * and whenever UpdateCommandUI runs. Closing the main frame asks each open document once whether
 * to save, and a child frame's view is removed from its document as soon as the frame closes,
 * before Qt deletes the widgets. Files dropped on a child frame are opened through the App.
 */
#include "platform/frames.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <set>

#include "platform/app.h"
#include "platform/command_router.h"
#include "platform/doc_template.h"
#include "platform/document.h"
#include "platform/recent_files.h"
#include "platform/widget_view.h"
#include "platform/window_title.h"

namespace plat {

namespace {

// A null pointer gives an empty string, so a resource entry without text still makes a menu or
// action.
QString Utf8(const char* s) { return QString::fromUtf8(s ? s : ""); }

// Draws the frame's toolbar marks above the toolbar's buttons; it covers the
// toolbar and lets the mouse through.
class ToolbarMarkOverlay : public QWidget {
public:
  // The overlay is a child of the toolbar and filters the toolbar's events, so it always covers
  // the toolbar's whole rectangle, while the mouse attribute leaves every click to the buttons
  // underneath.
  ToolbarMarkOverlay(QToolBar* bar, const MainFrame* frame) : QWidget(bar), frame_(frame) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    bar->installEventFilter(this);
    setGeometry(bar->rect());
    raise();
    show();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A new button widget is stacked above the overlay, so the overlay is raised again after a
    // child is added as well as after a resize; returning false lets the toolbar handle the event
    // as usual.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
        event->type() == QEvent::ChildAdded) {
      setGeometry(static_cast<QWidget*>(watched)->rect());
      raise();
    }
    return false;
  }
  void paintEvent(QPaintEvent*) override;

private:
  const MainFrame* frame_;
};

SizeType SizeTypeOf(const QWidget* w) {
  // Minimized is tested first, so a window that is both minimized and maximized counts as
  // minimized.
  if (w->windowState() & Qt::WindowMinimized) return SizeType::Minimized;
  if (w->windowState() & Qt::WindowMaximized) return SizeType::Maximized;
  return SizeType::Restored;
}

// Only local file URLs count; remote URLs are skipped, and a null or URL-less mime object gives an
// empty list.
std::vector<std::string> LocalPaths(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  return paths;
}

}  // namespace

// ---------------------------------------------------------------------------
// MainFrame

MainFrame::MainFrame(QWidget* parent) : QMainWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  mdi_ = new QMdiArea(this);
  setCentralWidget(mdi_);
  QObject::connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { UpdateMenuBar(); });
  // The title sink sends every later main-window title to this window; sinkInstalled_ lets the
  // destructor take it down again, and the next line shows a title set before the frame existed.
  SetMainWindowTitleSink([this](const std::string& title) { setWindowTitle(QString::fromStdString(title)); });
  sinkInstalled_ = true;
  if (!MainWindowTitle().empty()) setWindowTitle(QString::fromStdString(MainWindowTitle()));

  // The View menu's bar switches.
  OnCommand(kIdViewToolbar, [this] {
    if (toolBar_) toolBar_->setVisible(toolBar_->isHidden());
  });
  OnUpdate(kIdViewToolbar, [this](CmdUI& ui) {
    ui.Enable(toolBar_ != nullptr);
    ui.SetCheck(toolBar_ && !toolBar_->isHidden());
  });
  OnCommand(kIdViewStatusBar, [this] {
    // The status bar can be toggled only after CreateStatusBar has made the idle label; until then
    // the command is disabled.
    if (idleLabel_) statusBar()->setVisible(statusBar()->isHidden());
  });
  OnUpdate(kIdViewStatusBar, [this](CmdUI& ui) {
    ui.Enable(idleLabel_ != nullptr);
    ui.SetCheck(idleLabel_ && !statusBar()->isHidden());
  });
}

MainFrame::~MainFrame() {
  // The MDI client still signals while Qt takes the children down.
  QObject::disconnect(mdi_, nullptr, this, nullptr);
  // Without clearing the sink, a title change after this frame is gone would call into a deleted
  // window.
  if (sinkInstalled_) SetMainWindowTitleSink(nullptr);
  // The child frames go with the MDI client; their views leave the
  // documents now, while the frames are still whole.
  for (ChildFrame* c : ChildFrames()) c->Detach();
}

// Steps run in order: PreCreateWindow, then OnCreate (-1 stops the load), then the accelerator
// actions, the menu bar and the first placement.
bool MainFrame::LoadFrame(const FrameResources& resources) {
  resources_ = resources;
  if (!PreCreateWindow()) return false;
  if (OnCreate() == -1) return false;
  if (resources_.accelerators) {
    for (const Accelerator& acc : *resources_.accelerators) {
      int key = acc.key;
      // Modifier flags are ORed into the key code, so Ctrl+Shift on key O becomes one
      // QKeySequence.
      if (acc.modifiers & kAccelCtrl) key |= Qt::CTRL;
      if (acc.modifiers & kAccelShift) key |= Qt::SHIFT;
      if (acc.modifiers & kAccelAlt) key |= Qt::ALT;
      auto* a = new QAction(this);
      a->setShortcut(QKeySequence(key));
      // The shortcut fires only while this frame is the active window.
      a->setShortcutContext(Qt::WindowShortcut);
      CommandRouter::SetCommandId(a, acc.id);
      QObject::connect(a, &QAction::triggered, this, [id = acc.id] { CommandRouter::Execute(id); });
      addAction(a);
      // Kept so UpdateCommandUI can enable or disable the accelerators as it does menu entries.
      accelActions_.push_back(a);
    }
  }
  UpdateMenuBar();
  // A new top-level window takes three quarters of the screen's work area,
  // the size the system gives a window that asks for the default, in the
  // middle of it.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect area = s->availableGeometry();
    // For a 1920 by 1040 work area at (0,0) this gives x 240, y 130, width 1440, height 780.
    setGeometry(area.x() + area.width() / 8, area.y() + area.height() / 8, area.width() * 3 / 4,
                area.height() * 3 / 4);
  }
  return true;
}

// Does nothing here; SizeHook calls it after every resize and every window-state change.
void MainFrame::OnSize(SizeType, int, int) {}

void MainFrame::OnClose() {
  // A document shown in several child frames is asked only once; the first refusal returns with
  // closeApproved_ still false, which cancels the close.
  std::set<Document*> asked;
  for (ChildFrame* c : ChildFrames()) {
    Document* doc = c->GetActiveDocument();
    if (!doc || !asked.insert(doc).second) continue;
    if (!doc->SaveModified()) return;
  }
  closeApproved_ = true;
}

void MainFrame::closeEvent(QCloseEvent* event) {
  // Reset first so that only the OnClose of this very close event can approve it.
  closeApproved_ = false;
  OnClose();
  if (!closeApproved_) {
    event->ignore();
    return;
  }
  event->accept();
  for (ChildFrame* c : ChildFrames()) c->Detach();
  // Closing the App's own main frame ends the application with exit code 0.
  if (App* app = App::Instance(); app && app->GetMainFrame() == this) app->Quit(0);
}

void MainFrame::SizeHook() {
  OnSize(SizeTypeOf(this), width(), height());
}

void MainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  SizeHook();
}

void MainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) SizeHook();
}

// A prompt is split at its first newline: the part before becomes the status tip and the part
// after the tooltip, so "Open a file\nOpen" gives status tip "Open a file" and tooltip "Open".
QAction* MainFrame::MakeAction(const char* text, int id, QObject* parent) {
  auto* a = new QAction(Utf8(text), parent);
  CommandRouter::SetCommandId(a, id);
  if (const char* prompt = Prompt(id)) {
    QString p = Utf8(prompt);
    qsizetype nl = p.indexOf('\n');
    a->setStatusTip(nl < 0 ? p : p.left(nl));
    if (nl >= 0) a->setToolTip(p.mid(nl + 1));
  }
  QObject::connect(a, &QAction::triggered, this, [id] { CommandRouter::Execute(id); });
  return a;
}

// An item with children becomes a submenu filled recursively, id 0 a separator, and any other id
// an action; the recent-files item is marked as the placeholder that RefreshRecentFiles looks for.
void MainFrame::FillMenu(QMenu* menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (!item.children.empty()) {
      QMenu* sub = menu->addMenu(Utf8(item.text));
      FillMenu(sub, item.children);
    } else if (item.id == 0) {
      menu->addSeparator();
    } else {
      QAction* a = MakeAction(item.text, item.id, menu);
      menu->addAction(a);
      if (item.id == kIdFileMruFirst) a->setProperty("lumaMruPlaceholder", true);
    }
  }
}

// Each menu resource is built once and cached in menus_; the popups belong to the frame, so
// switching the menu bar between resources reuses them instead of rebuilding.
MainFrame::BuiltMenu& MainFrame::MenuFor(const MenuResource* resource) {
  auto it = menus_.find(resource);
  if (it != menus_.end()) return it->second;
  BuiltMenu& built = menus_[resource];
  for (const MenuItem& popup : resource->popups) {
    auto* menu = new QMenu(Utf8(popup.text), this);
    FillMenu(menu, popup.children);
    // Menus are brought up to date just before they show.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
      RefreshRecentFiles(menu);
      CommandRouter::UpdateMenu(menu, GreysHandlerless());
    });
    built.popups.push_back(menu);
  }
  return built;
}

// Submenus are handled first, then the last placeholder in this menu is found; the entries made
// last time, which follow it directly, are deleted and one action per recent file, with ids
// kIdFileMruFirst, kIdFileMruFirst + 1 and so on, is inserted in their place.
void MainFrame::RefreshRecentFiles(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (QMenu* sub = a->menu()) RefreshRecentFiles(sub);
  }
  QList<QAction*> actions = menu->actions();
  int at = -1;
  for (int i = 0; i < actions.size(); ++i)
    if (actions[i]->property("lumaMruPlaceholder").toBool()) at = i;
  if (at < 0) return;
  QAction* placeholder = actions[at];
  // Entries made last time follow the placeholder.
  for (int i = at + 1; i < actions.size() && actions[i]->property("lumaMruEntry").toBool(); ++i) {
    menu->removeAction(actions[i]);
    delete actions[i];
  }
  App* app = App::Instance();
  RecentFileList* list = app ? app->GetRecentFileList() : nullptr;
  bool any = list && list->GetSize() > 0;
  // The placeholder shows only while there is no list or the list is empty.
  placeholder->setVisible(!any);
  if (!any) return;
  // Read after the deletions, so the new entries go before the first action that was not a
  // recent-file entry.
  QAction* before = at + 1 < menu->actions().size() ? menu->actions()[at + 1] : nullptr;
  for (int i = 0; i < list->GetSize(); ++i) {
    QAction* a = MakeAction(list->MenuText(i).c_str(), kIdFileMruFirst + i, menu);
    a->setProperty("lumaMruEntry", true);
    menu->insertAction(before, a);
  }
}

void MainFrame::UpdateMenuBar() {
  // The active child's template menu wins; with no active child, the first child in creation order
  // that has one; otherwise, and also when the active child's template has no menu, the frame's
  // own menu.
  const MenuResource* want = resources_.menu;
  if (ChildFrame* active = MDIGetActive(); active && active->GetTemplate() && active->GetTemplate()->menu())
    want = active->GetTemplate()->menu();
  else if (!active)
    for (ChildFrame* c : ChildFrames())
      if (c->GetTemplate() && c->GetTemplate()->menu()) {
        want = c->GetTemplate()->menu();
        break;
      }
  // An unchanged choice returns at once, so activating another window of the same kind does not
  // touch the menu bar.
  if (want == shownMenu_) return;
  shownMenu_ = want;
  // clear() leaves the menus alone: they belong to the frame.
  menuBar()->clear();
  if (!want) return;
  for (QMenu* m : MenuFor(want).popups) menuBar()->addMenu(m);
}

bool MainFrame::GreysHandlerless() const {
  const ChildFrame* active = MDIGetActive();
  // Handler-less commands are greyed only when both this frame and the active child, if any, ask
  // for it.
  return autoMenuEnable_ && (active == nullptr || active->AutoMenuEnable());
}

void MainFrame::UpdateCommandUI() {
  const bool grey = GreysHandlerless();
  if (shownMenu_)
    for (QMenu* m : MenuFor(shownMenu_).popups) {
      RefreshRecentFiles(m);
      CommandRouter::UpdateMenu(m, grey);
    }
  // A frame's choice to keep handler-less commands enabled is for its
  // menus: the toolbar always greys what no one handles, so no button looks
  // pressable and does nothing.
  if (toolBar_) CommandRouter::UpdateActions(toolBar_->actions(), true);
  // Accelerators follow the menus' choice, unlike the toolbar.
  CommandRouter::UpdateActions(QList<QAction*>(accelActions_.begin(), accelActions_.end()), grey);
}

// Linear search of the prompt table; the first entry with the id wins, and null comes back when
// there is no table or no entry.
const char* MainFrame::Prompt(int id) const {
  if (!resources_.prompts) return nullptr;
  for (const CommandPrompt& p : *resources_.prompts)
    if (p.id == id) return p.text;
  return nullptr;
}

// Every QAction under the frame counts, so menu entries, toolbar buttons and accelerators with
// that id are all returned.
QList<QAction*> MainFrame::CommandActions(int id) const {
  QList<QAction*> out;
  for (QAction* a : findChildren<QAction*>())
    if (CommandRouter::CommandId(a) == id) out.push_back(a);
  return out;
}

void MainFrame::SetToolbarMark(int id, uint32_t colour) {
  auto it = toolbarMarks_.find(id);
  // Repainting only when a mark is new or its colour changed avoids a repaint on every call.
  if (it != toolbarMarks_.end() && it->second == colour) return;
  toolbarMarks_[id] = colour;
  if (markOverlay_) markOverlay_->update();
}

void MainFrame::ClearToolbarMark(int id) {
  if (toolbarMarks_.erase(id) && markOverlay_) markOverlay_->update();
}

// Only the first toolbar action with the id is used; no mark, no toolbar, no such action or an
// action without a button widget gives nothing.
std::optional<MainFrame::ToolbarMark> MainFrame::GetToolbarMark(int id) const {
  auto it = toolbarMarks_.find(id);
  if (it == toolbarMarks_.end() || !toolBar_) return std::nullopt;
  for (QAction* a : toolBar_->actions()) {
    if (CommandRouter::CommandId(a) != id) continue;
    QWidget* button = toolBar_->widgetForAction(a);
    if (!button) return std::nullopt;
    const QRect r = button->geometry();
    // The right edge as the platform counts it: one past the last pixel.
    return ToolbarMark{QLine(r.left() + 12, 20, r.left() + r.width() + 5, 20), it->second};
  }
  return std::nullopt;
}

void ToolbarMarkOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (QAction* a : static_cast<QToolBar*>(parentWidget())->actions()) {
    const int id = CommandRouter::CommandId(a);
    if (!id) continue;
    const std::optional<MainFrame::ToolbarMark> mark = frame_->GetToolbarMark(id);
    if (!mark) continue;
    const uint32_t c = mark->colour;
    // The low byte of the colour is red, the next green and the third blue, so 0x0000FF draws red;
    // the flat cap keeps the 2-pixel line inside its end points.
    QPen pen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), 2);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(mark->line);
  }
}

QToolBar* MainFrame::LoadToolBar(const ToolbarResource& toolbar, const QPixmap& strip) {
  // The toolbar and its overlay are made on the first call only; later calls clear the buttons and
  // fill them again.
  if (!toolBar_) {
    toolBar_ = addToolBar(QString());
    toolBar_->setObjectName("toolbar" + QString::number(toolbar.resourceId));
    toolBar_->show();  // also when the frame is already on the screen
    markOverlay_ = new ToolbarMarkOverlay(toolBar_, this);
  }
  toolBar_->clear();
  toolBar_->setIconSize(QSize(toolbar.buttonWidth, toolbar.buttonHeight));
  for (const ToolbarButton& b : toolbar.buttons) {
    if (b.id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    QAction* a = MakeAction("", b.id, toolBar_);
    if (b.image >= 0 && !strip.isNull())
      a->setIcon(QIcon(strip.copy(b.image * toolbar.buttonWidth, 0, toolbar.buttonWidth, toolbar.buttonHeight)));
    toolBar_->addAction(a);
  }
  // The overlay is raised again because the buttons just added are stacked above it.
  markOverlay_->setGeometry(toolBar_->rect());
  markOverlay_->raise();
  return toolBar_;
}

void MainFrame::CreateStatusBar(const std::string& idleText) {
  idleText_ = idleText;
  // The label is made once and takes the stretch of the status bar; later calls change only its
  // text.
  if (!idleLabel_) {
    idleLabel_ = new QLabel(statusBar());
    statusBar()->addWidget(idleLabel_, 1);
  }
  idleLabel_->setText(QString::fromStdString(idleText_));
}

void MainFrame::SetMessageText(const std::string& text) {
  // An empty text removes the temporary message, which lets the idle label show again.
  if (text.empty())
    statusBar()->clearMessage();
  else
    statusBar()->showMessage(QString::fromStdString(text));
}

std::string MainFrame::MessageText() const {
  // The temporary message if one is shown, else the idle text.
  QString shown = statusBar()->currentMessage();
  if (shown.isEmpty() && idleLabel_) shown = idleLabel_->text();
  return shown.toStdString();
}

void MainFrame::CenterWindow() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  QRect area = s->availableGeometry();
  QRect frame = frameGeometry();
  // The frame geometry includes the decorations, so adding the offset of pos() from the frame's
  // corner turns the centred frame corner into the position move() expects.
  move(area.center() - QPoint(frame.width() / 2, frame.height() / 2) + (pos() - frame.topLeft()));
}

ChildFrame* MainFrame::MDIGetActive() const {
  auto* f = dynamic_cast<ChildFrame*>(mdi_->currentSubWindow());
  // A frame that is closing can stay current until its deferred deletion; it is reported as no
  // active frame.
  return f && !f->IsClosing() ? f : nullptr;
}

void MainFrame::MDIActivate(ChildFrame* frame) { mdi_->setActiveSubWindow(frame); }

// Frames in creation order, leaving out those that are closing.
std::vector<ChildFrame*> MainFrame::ChildFrames() const {
  std::vector<ChildFrame*> out;
  for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
    if (auto* f = dynamic_cast<ChildFrame*>(w); f && !f->IsClosing()) out.push_back(f);
  return out;
}

View* MainFrame::GetActiveView() const {
  ChildFrame* f = MDIGetActive();
  return f ? f->GetActiveView() : nullptr;
}

Document* MainFrame::GetActiveDocument() const {
  View* v = GetActiveView();
  return v ? v->GetDocument() : nullptr;
}

QRect MainFrame::ClientRect() const {
  // The height leaves out the menu bar only while it is visible.
  int menu = menuWidget() && menuWidget()->isVisible() ? menuWidget()->height() : 0;
  return QRect(0, 0, width(), height() - menu);
}

void MainFrame::ChildGone() { UpdateMenuBar(); }

// ---------------------------------------------------------------------------
// ChildFrame

ChildFrame::ChildFrame() { setAttribute(Qt::WA_DeleteOnClose); }

ChildFrame::~ChildFrame() {
  // The filter is removed before Detach so the view widget no longer reports to a frame being
  // destroyed.
  if (viewWidget_) viewWidget_->removeEventFilter(this);
  Detach();
}

void ChildFrame::AttachView(QWidget* widget, View* view) {
  setWidget(widget);
  viewWidget_ = widget;
  widget->installEventFilter(this);
  // The view widget takes over the frame's drop setting; only the first view attached becomes the
  // active one.
  widget->setAcceptDrops(acceptFiles_);
  if (!activeView_) activeView_ = view;
}

void ChildFrame::Detach() {
  // The view leaves its document as the frame goes, not when Qt gets round
  // to deleting the widgets.
  if (auto* v = dynamic_cast<WidgetView*>(viewWidget_.data()))
    if (Document* doc = v->GetDocument()) doc->RemoveView(v);
  activeView_ = nullptr;
}

void ChildFrame::OnClose() {
  // The close is approved unless the active document refuses to let the frame close.
  if (Document* doc = GetActiveDocument(); doc && !doc->CanCloseFrame()) return;
  closeApproved_ = true;
}

bool ChildFrame::Close() {
  // programClose_ lets closeEvent through even while the user may not close the frame; it is reset
  // at once, whatever close() answers.
  programClose_ = true;
  bool closed = close();
  programClose_ = false;
  return closed;
}

void ChildFrame::DestroyWindow() {
  // Marked closing before the deferred deletion, so MDIGetActive and ChildFrames skip this frame
  // at once and ChildGone can rebuild the menu bar without it.
  closing_ = true;
  Detach();
  hide();
  deleteLater();
  if (main_) main_->ChildGone();
}

void ChildFrame::closeEvent(QCloseEvent* event) {
  // With user closing turned off only a call through Close gets past this point.
  if (noUserClose_ && !programClose_) {
    event->ignore();
    return;
  }
  closeApproved_ = false;
  OnClose();
  if (!closeApproved_) {
    event->ignore();
    return;
  }
  closing_ = true;
  // The view leaves its document before the base class closes the subwindow.
  Detach();
  QMdiSubWindow::closeEvent(event);
  event->accept();
  if (main_) main_->ChildGone();
}

void ChildFrame::OnSize(SizeType, int, int) {}

void ChildFrame::SizeHook() { OnSize(SizeTypeOf(this), width(), height()); }

void ChildFrame::resizeEvent(QResizeEvent* event) {
  QMdiSubWindow::resizeEvent(event);
  SizeHook();
}

void ChildFrame::changeEvent(QEvent* event) {
  QMdiSubWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) SizeHook();
}

void ChildFrame::OnUpdateFrameTitle(bool) {
  // The title is the path after its last '/', so "/data/a.txt" gives "a.txt"; a path without '/'
  // is used whole, and with no document the title is left as it is.
  Document* doc = GetActiveDocument();
  if (!doc) return;
  std::string name = doc->GetPathName();
  auto slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  SetWindowText(name);
}

void ChildFrame::OnDropFiles(const std::vector<std::string>& paths) {
  App* app = App::Instance();
  if (!app) return;
  // Each dropped path is opened in order through the App.
  for (const std::string& p : paths) app->OpenDocumentFile(p);
}

void ChildFrame::SetNoUserClose(bool on) {
  noUserClose_ = on;
  bool visible = isVisible();
  Qt::WindowFlags flags = windowFlags();
  // A subwindow draws its close button whenever it has a system menu,
  // whatever the close-button hint says: both go together.
  if (on)
    flags = (flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint) &
            ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
  else
    flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
  // setWindowFlags hides the widget, so a frame that was visible is shown again below.
  setWindowFlags(flags);
  if (QMenu* menu = systemMenu()) {
    // The system menu's Close is its last action, the one with the close key.
    for (QAction* a : menu->actions())
      if (a->shortcut() == QKeySequence::Close || a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4))
        a->setEnabled(!on);
  }
  if (visible) show();
}

void ChildFrame::SetAcceptFiles(bool on) {
  acceptFiles_ = on;
  // Both the frame and its view widget are set, because the view widget gets the drag first where
  // it covers the frame.
  setAcceptDrops(on);
  if (viewWidget_) viewWidget_->setAcceptDrops(on);
}

void ChildFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags that carry local files are taken; anything else goes to the base class.
  if (acceptFiles_ && !LocalPaths(event->mimeData()).empty())
    event->acceptProposedAction();
  else
    QMdiSubWindow::dragEnterEvent(event);
}

void ChildFrame::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = LocalPaths(event->mimeData());
  if (!acceptFiles_ || paths.empty()) return QMdiSubWindow::dropEvent(event);
  event->acceptProposedAction();
  OnDropFiles(paths);
}

bool ChildFrame::eventFilter(QObject* watched, QEvent* event) {
  // Drags over the view widget are caught here; accepting DragMove as well as DragEnter keeps the
  // drop allowed while the mouse moves over the view.
  if (watched == viewWidget_ && acceptFiles_) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* e = static_cast<QDropEvent*>(event);
      if (!LocalPaths(e->mimeData()).empty()) {
        e->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* e = static_cast<QDropEvent*>(event);
      std::vector<std::string> paths = LocalPaths(e->mimeData());
      if (!paths.empty()) {
        e->acceptProposedAction();
        OnDropFiles(paths);
        return true;
      }
    }
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

void ChildFrame::PlaceFrame(const QRect& rect) {
  // Restored first, so the rectangle applies to the normal frame and not to a maximized or
  // minimized one.
  showNormal();
  setGeometry(rect);
  update();
}

void ChildFrame::SetWindowText(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

std::string ChildFrame::GetWindowText() const { return windowTitle().toStdString(); }

Document* ChildFrame::GetActiveDocument() const { return activeView_ ? activeView_->GetDocument() : nullptr; }

MainFrame* ChildFrame::GetMainFrame() const { return main_.data(); }

}  // namespace plat
