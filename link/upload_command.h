#pragma once
// The Upload Trace File command of the document: communication settings,
// then COtdrDoc::ReceiveTraceFiles. The application object publishes it in
// g_pfnUploadCommand (document/upload_link.h).

#include <string_view>

class COtdrDoc;

void UploadTraceFileCommand(COtdrDoc& doc);

// The value of a text's leading digits, after blanks and a sign, the way
// the settings' numbers are taken; a text without digits gives 0.
int LeadingInt(std::string_view text);

// Publishes the command in the document's seam.
void InstallUploadCommand();
