/*
 * Forwards the document's two report commands to their bodies and installs one static forwarder as
 * g_pReportCommands, which lives for the whole program.
 */
#include "reports/report_commands.h"

#include "document/otdr_doc.h"
#include "document/report_commands.h"

namespace {

class Commands : public ReportCommands {
public:
  void AsciiExport(COtdrDoc& doc) override { RunAsciiExportCommand(doc); }
  void ExportReport(COtdrDoc& doc) override { doc.RunExportReportDialog(); }
};

}  // namespace

void InstallReportCommands() {
  static Commands commands;
  g_pReportCommands = &commands;
}
