// Export Report: the Batch Process dialog and the workbook splice-loss
// report.

#include "document/otdr_doc.h"

void COtdrDoc::RunExportReportDialog() {}
