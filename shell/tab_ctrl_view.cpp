/*
 * Shows a tab bar across the top of a view with one page widget below it. CViewTabCtrl forwards a
 * tab the user picks to its owner, and NotifyPageSelected turns that into WM_TAB_SELECT with the
 * tab number plus one. Create parents the view and fills the tabs with signals blocked; resizes
 * lay out the bar and the page again.
 */
#include "shell/tab_ctrl_view.h"

#include <QResizeEvent>

#include "platform/app.h"
#include "platform/frames.h"
#include "platform/runtime_class.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {
// The registration runs when this constant is initialized, which lets the class be made by name.
const plat::RuntimeClass* const kTabViewClass =
    plat::RegisterRuntimeClass("CTabCtrlView", "CView", [] { return new CTabCtrlView; });
}

CViewTabCtrl::CViewTabCtrl(QWidget* parent) : QTabBar(parent) {
  setObjectName("1000");
  setExpanding(false);
  // Only a person's choice reaches the owner; SetActivePage blocks this.
  connect(this, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0) SelectPage(index);
  });
}

QRect CViewTabCtrl::AdjustRect(const QRect& rect) const {
  const int tabHeight = sizeHint().height();
  // With a tab height of 20, the rect (0,0,300,200) becomes (2,22) to (298,198).
  return rect.adjusted(CTabCtrlView::kFrameWidth, tabHeight + CTabCtrlView::kFrameWidth, -CTabCtrlView::kFrameWidth,
                       -CTabCtrlView::kFrameWidth);
}

void CViewTabCtrl::MoveToRect(const QRect& rect, QWidget* page) {
  setGeometry(rect.left(), rect.top(), rect.width(), sizeHint().height());
  if (page) page->setGeometry(AdjustRect(rect));
}

void CViewTabCtrl::SelectPage(int index) {
  if (m_pOwnerView) m_pOwnerView->NotifyPageSelected(index);
}

CTabCtrlView::CTabCtrlView(QWidget* parent) : plat::WidgetView(parent), m_tabCtrl(this) {
  (void)kTabViewClass;
  setAttribute(Qt::WA_OpaquePaintEvent);  // no background erase
}

CTabCtrlView::~CTabCtrlView() = default;

bool CTabCtrlView::Create(QWidget* parent, unsigned style, int id) {
  if (!parent) return false;
  setParent(parent);
  setGeometry(QRect());
  id_ = id;
  m_tabCtrl.setGeometry(QRect());
  m_tabCtrl.show();
  InitTabs();
  setVisible((style & kStyleVisible) != 0);
  return true;
}

void CTabCtrlView::InitTabs() {
  const bool blocked = m_tabCtrl.blockSignals(true);
  while (m_tabCtrl.count() > 0) m_tabCtrl.removeTab(0);
  m_tabCtrl.insertTab(0, QString::fromStdString(g_uiText[kTextEventTable]));
  m_tabCtrl.insertTab(1, QString::fromStdString(g_uiText[kTextRemoteControl]));
  m_tabCtrl.blockSignals(blocked);
  m_tabCtrl.m_pOwnerView = this;
}

QWidget* CTabCtrlView::CreatePageView(const plat::RuntimeClass* cls, int width, int height, CreateContext* context) {
  if (!cls) return nullptr;
  QObject* obj = cls->CreateObject();
  auto* page = qobject_cast<QWidget*>(obj);
  if (!page) {
    // An object that is not a widget is freed and the page is left unchanged.
    delete obj;
    return nullptr;
  }
  page->setParent(this);
  page->setGeometry(0, 0, width, height);
  if (auto* view = dynamic_cast<plat::View*>(page); view && context && context->m_pCurrentDoc)
    context->m_pCurrentDoc->AddView(view);
  page->show();
  m_pPageView = page;
  return page;
}

void CTabCtrlView::OnPageSelected(int) {}

void CTabCtrlView::SetActivePage(int index) {
  const bool blocked = m_tabCtrl.blockSignals(true);
  m_tabCtrl.setCurrentIndex(index);
  m_tabCtrl.blockSignals(blocked);
}

int CTabCtrlView::NotifyPageSelected(int index) {
  if (index != 0 && index != 1) return 0;
  plat::App* app = plat::App::Instance();
  plat::MainFrame* main = app ? app->GetMainFrame() : nullptr;
  plat::ChildFrame* active = main ? main->MDIGetActive() : nullptr;
  QObject* frame = active ? static_cast<QObject*>(active) : static_cast<QObject*>(main);
  // wParam is the tab plus one, so tab 0 sends 1.
  if (frame) plat::SendMessage(frame, WM_TAB_SELECT, index + 1, 0);
  return 1;
}

void CTabCtrlView::RecalcLayout() { m_tabCtrl.MoveToRect(rect(), m_pPageView.data()); }

void CTabCtrlView::resizeEvent(QResizeEvent* e) {
  // Layout is skipped while minimized or at zero size, so no empty rectangle is applied.
  if (!window()->isMinimized() && e->size().width() >= 1 && e->size().height() >= 1) RecalcLayout();
  plat::WidgetView::resizeEvent(e);
}

void CTabCtrlView::paintEvent(QPaintEvent*) {
  // The children paint themselves.
}
