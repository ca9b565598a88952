#pragma once
// A tab bar across the view's client area and one page view, made from a
// runtime class, on the tab bar's display area. A person choosing a tab is
// reported to the main window's active frame with WM_TAB_SELECT. The two
// tabs are "Event Table" and "RemoteControl". Registered by the class name
// "CTabCtrlView"; nothing in the program makes one.

#include <QPointer>
#include <QTabBar>

#include "platform/geometry.h"
#include "platform/widget_view.h"
#include "platform/window_message.h"

namespace plat {
struct RuntimeClass;
}

// wParam: the chosen tab + 1; lParam 0.
inline constexpr int WM_TAB_SELECT = plat::WM_USER + 200;

// What a new page view is made for: its document.
struct CreateContext {
  plat::Document* m_pCurrentDoc = nullptr;
};

class CTabCtrlView;

class CViewTabCtrl : public QTabBar {
public:
  static constexpr int kId = 1000;
  explicit CViewTabCtrl(QWidget* parent = nullptr);

  // Puts the tab bar over the rectangle and the page on its display area.
  virtual void MoveToRect(const QRect& rect, QWidget* page);
  virtual void SelectPage(int index);
  // The display area of a rectangle: less the tab bar's height and the frame.
  QRect AdjustRect(const QRect& rect) const;

  CTabCtrlView* m_pOwnerView = nullptr;
};

class CTabCtrlView : public plat::WidgetView {
public:
  static constexpr int kFrameWidth = 2;
  // The style bit of Create that shows the window; without it the window
  // is made hidden.
  static constexpr unsigned kStyleVisible = 0x10000000u;

  explicit CTabCtrlView(QWidget* parent = nullptr);
  ~CTabCtrlView() override;

  // Makes the view a child of parent with the style and the id, then its
  // tab bar; false without a parent.
  bool Create(QWidget* parent, unsigned style, int id);
  void InitTabs();
  // Null when the class cannot be made or is no window; m_pPageView then
  // stays as it was.
  virtual QWidget* CreatePageView(const plat::RuntimeClass* cls, int width, int height,
                                  CreateContext* context = nullptr);
  virtual void OnPageSelected(int index);
  QWidget* GetPageView() const { return m_pPageView.data(); }
  // Selects the tab without telling anyone.
  void SetActivePage(int index);
  // WM_TAB_SELECT to the active frame of the main window (its active
  // child, or the main window itself when none is active); 1 for tab 0 or
  // 1, else 0 and nothing sent.
  int NotifyPageSelected(int index);
  void RecalcLayout();

  int id() const { return id_; }

  CViewTabCtrl m_tabCtrl;
  QPointer<QWidget> m_pPageView;

protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  int id_ = 0;
};
