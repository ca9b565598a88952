#pragma once
// The frame of the trace graph window. Its title follows the graph's
// caption; the person cannot close it; files dropped on it are opened as
// traces, one after another.

#include "platform/frames.h"

class CChildFrame : public plat::ChildFrame {
public:
  CChildFrame() = default;
  int OnCreate() override;
  // "Trace" (entry 80) while the document holds no trace, else the
  // document's graph caption. Without an active document nothing changes.
  void OnUpdateFrameTitle(bool addToTitle) override;
  // Recomputes the trace graph's scroll sizes.
  void OnSize(plat::SizeType type, int cx, int cy) override;
};
