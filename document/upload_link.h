#pragma once
// How the Upload Trace File command reaches the instrument link. The
// application object publishes the link's command at start; the document
// only knows this seam, so it needs nothing of the link's code. With no
// seam the command does nothing.

class COtdrDoc;

// Runs the communication settings and, on OK, COtdrDoc::ReceiveTraceFiles.
inline void (*g_pfnUploadCommand)(COtdrDoc& doc) = nullptr;
