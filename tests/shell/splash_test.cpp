#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include "shell/main_frame.h"
#include "shell/shell_env.h"
#include "shell/splash.h"

namespace {

// A widget of the main window that counts what reaches it.
class PressCounter : public QWidget {
public:
  using QWidget::QWidget;
  int mouse = 0, keys = 0;

protected:
  void mousePressEvent(QMouseEvent*) override { ++mouse; }
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

class SplashTest : public shelltest::ShellWindowTest {
protected:
  // The picture in the current folder, in a colour the test can look for.
  void WritePicture(QSize size = {40, 30}) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    ASSERT_TRUE(img.save(QString::fromStdString(dir.path() + "/RyxSplash.bmp"), "BMP"));
  }
  // The splash shown by the main frame's creation, with the program's filter
  // installed the way the application installs it.
  void StartWithSplash() {
    CSplashWnd::EnableSplash(true);
    filter = app->AddPreTranslateFilter(&CSplashWnd::FilterAppMessage);
    MakeMainFrame();
  }
  void TearDown() override {
    if (filter) app->RemovePreTranslateFilter(filter);
  }
  int filter = 0;
};

TEST_F(SplashTest, ShowsThePictureAtItsOwnSizeAndHidesAfterTwoSeconds) {
  WritePicture({40, 30});
  StartWithSplash();
  CSplashWnd* splash = CSplashWnd::Current();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->size(), QSize(40, 30));
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash->grab().toImage().pixelColor(20, 15), QColor(10, 200, 30));

  // The frame's creation slept 1000 ms of the clock; the timer runs from the
  // splash's creation.
  clock.Advance(999);
  EXPECT_NE(CSplashWnd::Current(), nullptr);
  clock.Advance(1);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  FlushDeletes();
  EXPECT_EQ(clock.ActiveTimers(), 0);
}

TEST_F(SplashTest, NoPictureOrDisabledMeansNoSplashAndNoMessage) {
  StartWithSplash();  // no file in the current folder
  EXPECT_EQ(CSplashWnd::Current(), nullptr);

  // A file that is no picture.
  dir.Write("RyxSplash.bmp", sorfix::Bytes{0x42, 0x4D, 1, 2, 3});
  CSplashWnd::ShowSplash(main);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);

  // A picture in another format under the bitmap's name.
  QImage png(QSize(40, 30), QImage::Format_RGB32);
  png.fill(Qt::red);
  ASSERT_TRUE(png.save(QString::fromStdString(dir.path() + "/RyxSplash.bmp"), "PNG"));
  CSplashWnd::ShowSplash(main);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);

  // A FIFO of that name, with no writer: an open that blocked would never
  // return.
  ASSERT_EQ(::unlink((dir.path() + "/RyxSplash.bmp").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir.path() + "/RyxSplash.bmp").c_str(), 0600), 0);
  CSplashWnd::ShowSplash(main);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  ASSERT_EQ(::unlink((dir.path() + "/RyxSplash.bmp").c_str()), 0);

  WritePicture();
  CSplashWnd::EnableSplash(false);
  CSplashWnd::ShowSplash(main);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(SplashTest, ASecondShowWhileUpKeepsTheOneSplash) {
  WritePicture();
  StartWithSplash();
  CSplashWnd* first = CSplashWnd::Current();
  ASSERT_NE(first, nullptr);
  CSplashWnd::ShowSplash(main);
  EXPECT_EQ(CSplashWnd::Current(), first);
}

TEST_F(SplashTest, TheFirstMousePressAnywhereHidesItAndIsSwallowed) {
  WritePicture();
  StartWithSplash();
  auto* target = new PressCounter(main);
  target->setGeometry(0, 0, 50, 50);
  target->show();
  ASSERT_NE(CSplashWnd::Current(), nullptr);

  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonPress}) {
    QMouseEvent press(type, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
  }
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  EXPECT_EQ(target->mouse, 1);  // only the second press arrived
}

TEST_F(SplashTest, OnlyTheLeftRightAndMiddleButtonsHideIt) {
  WritePicture();
  StartWithSplash();
  CSplashWnd::HideSplash();
  FlushDeletes();
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton,
                                 Qt::ForwardButton}) {
    const bool hides = button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::NonClientAreaMouseButtonPress}) {
      SCOPED_TRACE(testing::Message() << "button " << button << " type " << type);
      CSplashWnd::EnableSplash(true);
      CSplashWnd::ShowSplash(main);
      ASSERT_NE(CSplashWnd::Current(), nullptr);
      QMouseEvent press(type, QPointF(1, 1), QPointF(1, 1), button, button, Qt::NoModifier);
      EXPECT_EQ(CSplashWnd::FilterAppMessage(main, &press), hides);
      EXPECT_EQ(CSplashWnd::Current() == nullptr, hides);
      CSplashWnd::HideSplash();
      FlushDeletes();
    }
  }
}

TEST_F(SplashTest, ANonClientPressHidesItToo) {
  WritePicture();
  StartWithSplash();
  QMouseEvent press(QEvent::NonClientAreaMouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(CSplashWnd::FilterAppMessage(main, &press));
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashTest, TheFirstKeyStrokeIsSwallowedWithItsShortcutOverride) {
  WritePicture();
  StartWithSplash();
  auto* target = new PressCounter(main);
  target->show();

  // A stroke of "A" (an accelerator): the override comes first, then the
  // press. Accepting the override is what keeps the accelerator quiet.
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_A, Qt::NoModifier, "a");
  override.ignore();
  QCoreApplication::sendEvent(target, &override);
  EXPECT_TRUE(override.isAccepted());
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(target, &release);
  EXPECT_EQ(target->keys, 0);

  // The next stroke is the person's.
  QKeyEvent next(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(target, &next);
  EXPECT_EQ(target->keys, 1);
}

TEST_F(SplashTest, AKeyPressWithoutOverrideHidesItAndIsSwallowed) {
  WritePicture();
  StartWithSplash();
  auto* target = new PressCounter(main);
  target->show();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  EXPECT_EQ(target->keys, 0);
}

}  // namespace
