#pragma once
// The frames of the windowing layer. MainFrame is the main window: menu
// bar, toolbar, one-pane status bar with the commands' prompts, the
// accelerators and the MDI client. ChildFrame is an MDI child window: title,
// placement in MDI client coordinates, close rules, dropped files.

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRect>

#include <QLine>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/command.h"
#include "platform/resource_types.h"

class QLabel;
class QMdiArea;
class QMenu;
class QPixmap;
class QToolBar;

namespace plat {

class ChildFrame;
class DocTemplate;
class Document;
class View;

// The size types of OnSize.
enum class SizeType { Restored, Minimized, Maximized };

struct FrameResources {
  const MenuResource* menu = nullptr;  // shown while no child frame exists
  const std::vector<Accelerator>* accelerators = nullptr;
  const std::vector<CommandPrompt>* prompts = nullptr;
};

class MainFrame : public QMainWindow, public CmdTarget {
public:
  // Handles the toolbar and status-bar switches of the View menu.
  explicit MainFrame(QWidget* parent = nullptr);
  ~MainFrame() override;

  // Keeps the resources, runs PreCreateWindow and OnCreate, then builds
  // the menu bar and the accelerators. False when either hook fails.
  bool LoadFrame(const FrameResources& resources);
  virtual bool PreCreateWindow() { return true; }
  // -1 fails the creation.
  virtual int OnCreate() { return 0; }
  // After every resize and window-state change.
  virtual void OnSize(SizeType type, int cx, int cy);
  // The close request. The default asks every document of the child frames
  // to save changes and closes the window unless one declines; an override
  // that lets the window close calls the base.
  virtual void OnClose();

  // The toolbar from a table; strip holds the button images side by side,
  // buttonWidth apart. Tooltips and prompts come from the prompt table.
  QToolBar* LoadToolBar(const ToolbarResource& toolbar, const QPixmap& strip);
  QToolBar* toolBar() const { return toolBar_; }
  // A mark under the toolbar button of a command: a 2-pixel line in a
  // colour (0x00BBGGRR) at y 20 of the toolbar, from 12 pixels right of the
  // button's left edge to 5 pixels past its right edge. The toolbar draws
  // it over its buttons until it is cleared.
  struct ToolbarMark {
    QLine line;  // toolbar coordinates
    uint32_t colour = 0;
  };
  void SetToolbarMark(int id, uint32_t colour);
  void ClearToolbarMark(int id);
  // Where the mark of id lies now; none when it is cleared or the command
  // has no button.
  std::optional<ToolbarMark> GetToolbarMark(int id) const;
  // The status bar with one pane that shows idleText when no prompt shows.
  void CreateStatusBar(const std::string& idleText = "Ready");
  // Shows text in the pane until the next prompt; empty restores the idle
  // text.
  void SetMessageText(const std::string& text);
  std::string MessageText() const;

  // Centres the window on its screen's available area.
  void CenterWindow();

  QMdiArea* mdiArea() const { return mdi_; }
  // The active child frame (kept while another window has the focus).
  ChildFrame* MDIGetActive() const;
  void MDIActivate(ChildFrame* frame);
  // The child frames in creation order, closing ones left out.
  std::vector<ChildFrame*> ChildFrames() const;
  View* GetActiveView() const;
  Document* GetActiveDocument() const;
  // The frame's client area for laying out child windows: the window less
  // the menu bar, at (0, 0).
  QRect ClientRect() const;

  // The menu shown: the active child's template menu, else the frame's own.
  int CurrentMenuId() const { return shownMenu_ ? shownMenu_->resourceId : 0; }
  const MenuResource* ShownMenu() const { return shownMenu_; }
  void UpdateMenuBar();
  // The update pass over the menu bar, toolbar and accelerators.
  void UpdateCommandUI();
  // The prompt of a command ("prompt\ntooltip"), or null.
  const char* Prompt(int id) const;

  // Whether a command without a handler is greyed (default on).
  bool AutoMenuEnable() const { return autoMenuEnable_; }
  void SetAutoMenuEnable(bool on) { autoMenuEnable_ = on; }
  // What the update pass does with such a command: greys it unless this
  // frame or the active child frame turned greying off.
  bool GreysHandlerless() const;

  // Every action of the frame that carries command id (menus, toolbar,
  // accelerators), for tests and for the update pass.
  QList<QAction*> CommandActions(int id) const;

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  friend class ChildFrame;
  struct BuiltMenu {
    std::vector<QMenu*> popups;
  };
  BuiltMenu& MenuFor(const MenuResource* menu);
  void FillMenu(QMenu* menu, const std::vector<MenuItem>& items);
  QAction* MakeAction(const char* text, int id, QObject* parent);
  void RefreshRecentFiles(QMenu* menu);
  void SizeHook();
  void ChildGone();

  QMdiArea* mdi_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QWidget* markOverlay_ = nullptr;
  std::map<int, uint32_t> toolbarMarks_;
  QLabel* idleLabel_ = nullptr;
  std::string idleText_;
  FrameResources resources_;
  std::map<const MenuResource*, BuiltMenu> menus_;
  const MenuResource* shownMenu_ = nullptr;
  std::vector<QAction*> accelActions_;
  bool autoMenuEnable_ = true;
  bool closeApproved_ = false;
  bool sinkInstalled_ = false;
};

class ChildFrame : public QMdiSubWindow, public CmdTarget {
public:
  ChildFrame();
  ~ChildFrame() override;

  // After the frame and its view exist; -1 fails the creation.
  virtual int OnCreate() { return 0; }
  // A close request (the program's Close, or the person's unless the frame
  // forbids it). The default asks the document whether the frame may close
  // and closes it; an override that lets the frame close calls the base.
  virtual void OnClose();
  virtual void OnSize(SizeType type, int cx, int cy);
  // Sets the title: the document's file name. Called at idle and after the
  // initial update.
  virtual void OnUpdateFrameTitle(bool addToTitle);
  // Files dropped on the frame or its view; the default opens each through
  // the application, in order.
  virtual void OnDropFiles(const std::vector<std::string>& paths);

  // The program's close: runs OnClose. True when the frame closed.
  bool Close();
  // Closes at once, without OnClose.
  void DestroyWindow();
  bool IsClosing() const { return closing_; }

  // The person cannot close the frame: no close button, the system menu's
  // Close greyed, the person's close ignored; the program's Close works.
  void SetNoUserClose(bool on);
  bool NoUserClose() const { return noUserClose_; }
  // Accepts files dropped on the frame and on its view.
  void SetAcceptFiles(bool on);

  // Restores a minimised or maximised frame, then moves it to rect in MDI
  // client coordinates.
  void PlaceFrame(const QRect& rect);

  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;

  View* GetActiveView() const { return activeView_; }
  void SetActiveView(View* view) { activeView_ = view; }
  Document* GetActiveDocument() const;
  DocTemplate* GetTemplate() const { return template_; }
  MainFrame* GetMainFrame() const;

  // Off: while this frame is the active one, commands without a handler
  // stay enabled in the update pass.
  bool AutoMenuEnable() const { return autoMenuEnable_; }
  void SetAutoMenuEnable(bool on) { autoMenuEnable_ = on; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class DocTemplate;
  friend class MainFrame;
  void AttachView(QWidget* widget, View* view);
  void SizeHook();
  void Detach();

  View* activeView_ = nullptr;
  QPointer<QWidget> viewWidget_;
  DocTemplate* template_ = nullptr;
  QPointer<MainFrame> main_;
  bool noUserClose_ = false;
  bool acceptFiles_ = false;
  bool programClose_ = false;
  bool closeApproved_ = false;
  bool closing_ = false;
  bool autoMenuEnable_ = true;
};

}  // namespace plat
