/*
 * Holds the batch-print globals. Mode, folder and loaded file are reference aliases into one
 * BatchPrintState, and the counts are plain ints. The large file-name, page and display-value
 * tables share one heap block made at start-up. PrintTraceKind returns the batch read kind in
 * batch mode, else the document's kind, or 0 without a document.
 */
#include "graphview/display_globals.h"

#include <memory>

#include "document/otdr_doc.h"

BatchPrintState g_batchPrintState;
int& g_bBatchMode = g_batchPrintState.bBatchMode;
std::string& g_strBatchFolder = g_batchPrintState.strFolder;
std::string& g_strBatchLoadedFile = g_batchPrintState.strLoadedFile;

int g_nBatchFileCount = 0;
int g_nBatchPageCount = 0;
int g_nPrintLineCount = 0;
int g_nBatchLoadResult = 0;
int g_nBatchReadKind = 0;

int PrintTraceKind(const COtdrDoc* doc) {
  if (g_bBatchMode) return g_nBatchReadKind;
  return doc ? doc->m_nTraceFileKind : 0;
}

namespace {
// The big tables live on the heap, zeroed at start-up.
struct BatchTables {
  char fileNames[kBatchMaxFiles][kBatchFileNameSize];
  BatchPage pages[kBatchMaxPages + 1];
  TraceDisplayData values;
};
const auto g_batchTables = std::make_unique<BatchTables>();
}  // namespace

// These references bind through g_batchTables, so they must stay defined after it in this file,
// where dynamic initialization runs in order of definition.
char (&g_batchFileNames)[kBatchMaxFiles][kBatchFileNameSize] = g_batchTables->fileNames;
BatchPage (&g_batchPages)[kBatchMaxPages + 1] = g_batchTables->pages;
TraceDisplayData& g_batchValues = g_batchTables->values;
double g_dBatchLevelMin = 0.0;
double g_dBatchLevelSpan = 0.0;
