#pragma once
// How the document's export commands reach the reports library. The
// handlers are document commands, but their work (dialogs, the text export,
// the workbook report) lives in the reports library, which the document
// must never need: the library installs an implementation here when the
// application starts, and the document only knows this seam. With none
// installed the commands do nothing.

class COtdrDoc;

class ReportCommands {
public:
  virtual ~ReportCommands() = default;
  // ASCII Export: the options dialog, the option file, then the export.
  virtual void AsciiExport(COtdrDoc& doc) = 0;
  // Export Report: the Batch Process dialog, then the workbook report.
  virtual void ExportReport(COtdrDoc& doc) = 0;
};

inline ReportCommands* g_pReportCommands = nullptr;
