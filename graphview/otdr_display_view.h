#pragma once
// The trace graph view: the view of the trace window. It places its frame
// in the fixed layout from its initial update while its placement flag is
// set, and is the exporter through which Save As writes the graph as a
// bitmap. Drawing, markers, zoom and printing come later.

#include <QPainter>

#include <string>

#include "document/graph_export.h"
#include "platform/widget_view.h"

class COtdrDoc;

class COtdrDisplayView : public plat::WidgetView, public GraphBitmapExport {
public:
  COtdrDisplayView();
  ~COtdrDisplayView() override;

  COtdrDoc* GetDocument() const;

  // Places the trace frame at the top left of the layout (while the
  // placement flag is set), then the base initial update.
  void OnInitialUpdate() override;
  // Recomputes the scroll sizes from the client size and redraws.
  void UpdateScrollSizes();
  // Nothing written yet.
  void SaveGraphAsBitmap(const std::string& path) override;

  // Set by the constructor and the end of printing, cleared by the start
  // of a print preview.
  bool m_bPlaceFrame = true;

protected:
  void OnDraw(QPainter& painter) override;
};

// The one trace graph view, set by its constructor; null when none exists.
inline COtdrDisplayView* g_pDisplayView = nullptr;
