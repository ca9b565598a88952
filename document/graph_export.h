#pragma once
// How Save As reaches the trace graph to export it as a bitmap. The trace
// graph view implements the interface and publishes itself in
// g_pGraphExport while it exists; the document only knows this seam, so
// it needs nothing of the view's code.

#include <string>

class GraphBitmapExport {
public:
  virtual ~GraphBitmapExport() = default;
  // Writes the graph as a bitmap file. The exporter appends ".BMP" unless
  // the path already ends in ".BMP", ".Bmp" or ".bmp".
  virtual void SaveGraphAsBitmap(const std::string& path) = 0;
};

// Null while no trace graph is open: Save As then exports nothing.
inline GraphBitmapExport* g_pGraphExport = nullptr;
