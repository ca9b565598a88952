#pragma once
// The splash window: the picture "RyxSplash.bmp" from the current folder,
// at its own size, centred, frameless. It hides after 2000 ms, or at the
// first key press or left, right or middle mouse press anywhere in the
// program, which it swallows. The main frame shows it once, while it is created; a second
// show while it is up changes nothing. Without a regular file that reads
// as a BMP there is no splash and no message.

#include <QImage>
#include <QWidget>

#include <memory>

class QEvent;
class QObject;

namespace plat {
class Timer;
}

class CSplashWnd : public QWidget {
public:
  static constexpr const char* kFileName = "RyxSplash.bmp";
  static constexpr int kShowMs = 2000;

  static void EnableSplash(bool enable = true);
  // Shows the splash for parent (once per run; nothing when disabled).
  static void ShowSplash(QWidget* parent);
  // Runs first in the application's filter chain: true when the event was
  // a key or mouse press that hid the splash.
  static bool FilterAppMessage(QObject* target, QEvent* event);
  // Hides and deletes the splash and repaints the main window at once.
  static void HideSplash();

  // The splash while it is up, else null.
  static CSplashWnd* Current() { return s_pSplashWnd; }

  ~CSplashWnd() override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  explicit CSplashWnd(QWidget* parent);
  bool Create();

  static inline bool s_bSplashEnabled = false;
  // A swallowed shortcut-override's key, whose key press is swallowed too.
  static inline int s_nSwallowKey = 0;
  static inline CSplashWnd* s_pSplashWnd = nullptr;

  QImage m_bmpSplash;
  QWidget* mainWindow_ = nullptr;
  std::unique_ptr<plat::Timer> timer_;
};
