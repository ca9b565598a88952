#pragma once
// The harness of the trace graph tests: one offscreen QApplication for the
// run; per test a document on the heap, a trace graph view of a fixed
// client size attached to it, scripted message boxes, and the cross-window
// globals the view reads, put back afterwards.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "support/scripted_boxes.h"

namespace graphtest {

inline constexpr int kClientW = 640;
inline constexpr int kClientH = 400;

class GraphViewTest : public ::testing::Test {
protected:
  GraphViewTest();
  ~GraphViewTest() override;

  // Makes the document's current trace a .sor trace of n points whose
  // level at sample k is level(k) dB (stored in 0.001 dB), range km long,
  // with the document levels filled as the display preparation fills them.
  void LoadSorTrace(int n, double rangeKm, const std::function<double(int)>& level,
                    const std::string& name = "line.sor");
  // The same for a .trc trace: stored values v(k), level 35 - v(k).
  void LoadTrcTrace(int n, double rangeKm, const std::function<double(int)>& stored,
                    const std::string& name = "line.trc");

  ScriptedMessageBoxes boxes;
  std::unique_ptr<COtdrDoc> doc;
  COtdrDisplayView* view = nullptr;

private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace graphtest
