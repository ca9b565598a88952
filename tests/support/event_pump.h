#pragma once
// Pumps the GUI event loop until a condition holds: the way a test waits
// for a worker whose window calls and boxes run on the GUI thread. Fails
// the running test when the condition does not come within timeoutMs.

#include <functional>

#include "platform/worker_thread.h"

namespace testsupport {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// Pumps until the worker's procedure has returned, then joins it.
bool PumpUntilFinished(plat::WorkerThread& worker, int timeoutMs = 30000);

}  // namespace testsupport
