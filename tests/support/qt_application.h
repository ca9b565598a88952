#pragma once
// One QApplication for a whole test program, made before the first test
// unless the program has one already. Including this header anywhere in a
// test program registers it once (an inline variable).

#include <gtest/gtest.h>

#include <QApplication>

#include <cerrno>  // program_invocation_short_name

namespace testsupport {

class QtApplicationEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (QCoreApplication::instance()) return;
    // The application takes the test program's own name, as a real start
    // would; settings files are named after it.
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    app_ = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // A fixed scroll-bar extent, whatever the desktop's style.
    QApplication::setStyle("Fusion");
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

private:
  QApplication* app_ = nullptr;
};

inline ::testing::Environment* const g_qtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace testsupport
