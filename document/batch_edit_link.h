#pragma once
// How the document's Batch Edit reaches the reports library, which holds
// its dialog and the rewrite: the library installs the command here when
// the application starts, and the document only knows this seam. While it
// is empty, Batch Edit stays greyed.

#include <functional>

class COtdrDoc;

inline std::function<void(COtdrDoc&)> g_runBatchEdit;
