#pragma once
// The application's open traces as the trace graph and the reports reach
// them: the open-trace list and the few calls that change which trace is
// shown. The application object implements it and names itself here for its
// lifetime; with no application (a view or a page drawn alone) it is null.

#include <string>

#include "document/trace_list.h"

namespace plat {
class MainFrame;
}

class OpenTraces {
public:
  virtual TraceList& OpenTraceItems() = 0;
  // The save question for an edited current trace; false when the user
  // cancelled and nothing may change.
  virtual bool SaveModifiedTrace() = 0;
  virtual bool ReloadTrace(std::string path) = 0;
  virtual void SwapTraces(int first, int second) = 0;
  virtual void SwapTraces2(int first, int second) = 0;
  // After a successful Save As: the list entry of the trace that was at
  // from names to, so its Trace button reads what was saved.
  virtual void TraceSavedAs(const std::string& from, const std::string& to) = 0;
  virtual plat::MainFrame* OpenTracesMainFrame() const = 0;

protected:
  ~OpenTraces() = default;
};

// The running application, or null.
inline OpenTraces* g_pOpenTraces = nullptr;

// Its open-trace list, or null without an application.
inline TraceList* OpenTraceList() { return g_pOpenTraces ? &g_pOpenTraces->OpenTraceItems() : nullptr; }
