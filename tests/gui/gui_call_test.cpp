/*
 * Tests GuiCallGate, which lets a worker thread run a function on the GUI thread and wait for it.
 * Call returns true when the function ran and false once the gate is closed. On the GUI thread the
 * function runs inline. Message boxes raised from a worker are shown on the GUI thread in the
 * order they were called.
 */
#include "platform/gui_call.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/msgbox.h"
#include "platform/worker_thread.h"
#include "support/event_pump.h"
#include "support/qt_application.h"
#include "support/scripted_boxes.h"

namespace {

TEST(GuiCallGate, WorkerCallsRunOnTheGuiThreadWhileTheWorkerWaits) {
  plat::GuiCallGate gate;
  QThread* ranOn = nullptr;
  std::atomic<int> after{0};
  plat::WorkerThread worker;
  ASSERT_TRUE(worker.Start([&] {
    EXPECT_FALSE(plat::IsGuiThread());
    const bool ran = gate.Call([&] { ranOn = QThread::currentThread(); });
    after = ran ? 1 : 2;
    return 0u;
  }));
  // The worker's call runs only when the GUI thread handles its queued event, so this loop has to
  // process GUI events while it waits for the worker to finish.
  ASSERT_TRUE(testsupport::PumpUntilFinished(worker));
  EXPECT_EQ(after, 1);
  EXPECT_EQ(ranOn, QThread::currentThread());
  // On the GUI thread the call runs directly.
  int direct = 0;
  EXPECT_TRUE(gate.Call([&] { ++direct; }));
  EXPECT_EQ(direct, 1);
}

TEST(GuiCallGate, ClosingReleasesAWaitingWorkerWithoutRunningItsCall) {
  plat::GuiCallGate gate;
  std::atomic<bool> waiting{false};
  std::atomic<int> result{0};
  bool ran = false;
  plat::WorkerThread worker;
  ASSERT_TRUE(worker.Start([&] {
    waiting = true;
    result = gate.Call([&] { ran = true; }) ? 1 : 2;
    return 0u;
  }));
  while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  gate.Close();  // the GUI thread never pumped: a plain join must not hang
  worker.Join();
  EXPECT_EQ(result, 2);
  QCoreApplication::processEvents();  // the queued call is dropped unrun
  EXPECT_FALSE(ran);
  // Once the gate is closed, Call refuses at once, even on the GUI thread, and does not run the
  // function.
  EXPECT_FALSE(gate.Call([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(GuiCallGate, BoxesFromAWorkerAreShownOnTheGuiThread) {
  ScriptedMessageBoxes boxes;
  boxes.Answer(plat::IDNO).AcceptOk();
  plat::GuiCallGate gate;
  std::atomic<int> a{0}, b{0};
  plat::WorkerThread worker;
  ASSERT_TRUE(worker.Start([&] {
    // plat::MessageBox called directly from a worker is answered from the same script as
    // gate.MessageBox, in call order, so IDNO goes to "Sure?" and the OK goes to "Done".
    a = plat::MessageBox("Sure?", plat::MB_YESNO, "Q");
    b = gate.MessageBox("Done", plat::MB_OK, "Info");
    return 0u;
  }));
  ASSERT_TRUE(testsupport::PumpUntilFinished(worker));
  EXPECT_EQ(a, plat::IDNO);
  EXPECT_EQ(b, plat::IDOK);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Sure?", "Done"}));
}

}  // namespace
