#pragma once
// The reports library's side of the document's export seam
// (document/report_commands.h), and the commands' bodies.

class COtdrDoc;

// Installs the library's implementation of the seam; the application calls
// it once at start.
void InstallReportCommands();

// ASCII Export: the options dialog, "ConfigOutputAscii.ini" in the current
// folder, then COtdrDoc::WriteAsciiExport.
void RunAsciiExportCommand(COtdrDoc& doc);
