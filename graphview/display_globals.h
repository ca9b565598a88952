#pragma once
// The state of batch printing and of the print trace: which files a batch
// job prints, which file and page each printed page shows, and the display
// values of the file last read for printing. Batch printing, the page count
// and the report pieces share it; it stays as it is after a job.

#include <string>

#include "document/trace_display.h"

// Batch mode, its folder and the file last read for a page live together
// from start-up to exit.
struct BatchPrintState {
  int bBatchMode = 0;
  std::string strFolder;      // ends in its separator: folder + name is the path
  std::string strLoadedFile;  // read once for all of its pages
};
extern BatchPrintState g_batchPrintState;
extern int& g_bBatchMode;
extern std::string& g_strBatchFolder;
extern std::string& g_strBatchLoadedFile;

inline constexpr int kBatchMaxFiles = 2000;
inline constexpr int kBatchFileNameSize = 300;
// Room for every page of a batch job; entry 0 is not used.
inline constexpr int kBatchMaxPages = 100000;

struct BatchPage {
  int nFile = 0;  // index into g_batchFileNames
  int nPage = 0;  // page within that file, from 1
};

extern int g_nBatchFileCount;
extern char (&g_batchFileNames)[kBatchMaxFiles][kBatchFileNameSize];
extern int g_nBatchPageCount;
extern BatchPage (&g_batchPages)[kBatchMaxPages + 1];
// Event rows on a trace's first printed page; every further page holds 64.
extern int g_nPrintLineCount;
// Result of the last batch file read (0 failed).
extern int g_nBatchLoadResult;
// How the last batch file read read the batch records (0 SR-4731, 1 .trc).
extern int g_nBatchReadKind;

class COtdrDoc;
// The kind of the trace a printed piece shows: the batch records' in batch
// mode, else the document's, each as it was read.
int PrintTraceKind(const COtdrDoc* doc);

// The display values of the print trace: what the display preparation made
// of g_batchSorRecord / g_batchTrcRecord.
extern TraceDisplayData& g_batchValues;
// The lowest level and the level span that the levels computation gives
// for the batch records, kept beside g_batchValues.
extern double g_dBatchLevelMin;
extern double g_dBatchLevelSpan;
