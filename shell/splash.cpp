#include "shell/splash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "platform/timer.h"

namespace {

// A splash picture larger than this is no splash picture.
constexpr off_t kMaxPictureBytes = 64 * 1024 * 1024;

// The picture, when name is a regular file that reads as a BMP; else null.
// Opened without blocking, so that a FIFO or a device of that name cannot
// hold up the start.
QImage ReadBitmap(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  QByteArray bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxPictureBytes) {
    bytes.resize(static_cast<qsizetype>(st.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
      if (n <= 0) break;
      got += n;
    }
    bytes.truncate(got);
  }
  ::close(fd);
  if (!bytes.startsWith("BM")) return {};
  return QImage::fromData(bytes, "BMP");
}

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
  m_bmpSplash = ReadBitmap(kFileName);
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
