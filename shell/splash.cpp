#include "shell/splash.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "platform/image.h"
#include "platform/timer.h"

namespace {

// The buttons that hide the splash; others pass through.
bool HidesSplash(const QMouseEvent& event) {
  const Qt::MouseButton b = event.button();
  return b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton;
}

}  // namespace

void CSplashWnd::EnableSplash(bool enable) { s_bSplashEnabled = enable; }

void CSplashWnd::ShowSplash(QWidget* parent) {
  if (!s_bSplashEnabled || s_pSplashWnd) return;
  auto* splash = new CSplashWnd(parent);
  s_pSplashWnd = splash;
  if (!splash->Create()) {
    delete splash;  // the destructor clears s_pSplashWnd
    return;
  }
  splash->repaint();
}

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), mainWindow_(parent) {}

CSplashWnd::~CSplashWnd() {
  if (s_pSplashWnd == this) s_pSplashWnd = nullptr;
}

bool CSplashWnd::Create() {
  // Only a regular file that reads as a BMP, opened without blocking, so
  // that a FIFO or a device of that name cannot hold up the start.
  m_bmpSplash = plat::LoadBmpFile(kFileName);
  if (m_bmpSplash.isNull()) return false;
  setFixedSize(m_bmpSplash.size());
  QScreen* screen = mainWindow_ ? mainWindow_->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  timer_ = std::make_unique<plat::Timer>([] { HideSplash(); });
  timer_->Start(kShowMs, true);
  return true;
}

void CSplashWnd::HideSplash() {
  CSplashWnd* splash = s_pSplashWnd;
  if (!splash) return;
  s_pSplashWnd = nullptr;
  splash->timer_->Stop();
  splash->hide();
  QWidget* main = splash->mainWindow_;
  // Deleted later: this may run inside the splash's own timer or event.
  splash->deleteLater();
  if (main && main->isVisible()) main->repaint();
}

bool CSplashWnd::FilterAppMessage(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // The key press that follows a swallowed shortcut override belongs to
      // the same key stroke.
      if (s_nSwallowKey && static_cast<QKeyEvent*>(event)->key() == s_nSwallowKey) {
        s_nSwallowKey = 0;
        event->accept();
        return true;
      }
      break;
    case QEvent::KeyRelease:
      if (s_nSwallowKey && static_cast<QKeyEvent*>(event)->key() == s_nSwallowKey) s_nSwallowKey = 0;
      return false;
    default: break;
  }
  if (!s_pSplashWnd) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // An accepted override keeps an accelerator such as "A" from firing;
      // the key press that follows is swallowed above.
      s_nSwallowKey = static_cast<QKeyEvent*>(event)->key();
      HideSplash();
      event->accept();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      if (!HidesSplash(*static_cast<QMouseEvent*>(event))) return false;
      HideSplash();
      event->accept();
      return true;
    case QEvent::KeyPress:
      HideSplash();
      // Accepted, so that the press travels to no parent either.
      event->accept();
      return true;
    default: return false;
  }
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, m_bmpSplash);
}

void CSplashWnd::mousePressEvent(QMouseEvent* event) {
  if (HidesSplash(*event)) HideSplash();
}
