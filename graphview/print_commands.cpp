// The trace graph's print commands: Print and Print Preview of the current
// trace, and Batch Print and Batch Print Preview, which print the files
// chosen in Select Files without opening them. A batch command fills the
// batch list and its page table and switches batch mode on; every other
// print command switches it off first, so that a batch job never leaks into
// a later ordinary one.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "document/otdr_doc.h"
#include "document/trace_preview.h"
#include "graphview/otdr_display_view.h"
#include "graphview/print_commands.h"
#include "graphview/report_paging.h"
#include "platform/command.h"
#include "platform/print_job.h"
#include "resources/command_ids.h"

namespace {

// The most rows a trace's event table holds: a damaged file may claim far
// more events than any page can show.
constexpr int kMaxCountedEvents = 1000;

}  // namespace

void COtdrDisplayView::RegisterPrintCommands() {
  OnCommand(ID_FILE_PRINT_TRACE, [this] { OnPrintTrace(); });
  OnCommand(ID_FILE_PRINT, [this] { OnPrintTrace(); });
  OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
  OnCommand(ID_FILE_PRINT_PREVIEW_TRACE, [this] { OnPrintTracePreview(); });
  OnCommand(ID_FILE_BATCH_PRINT, [this] { OnBatchPrint(); });
  OnCommand(ID_FILE_BATCH_PRINT_PREVIEW, [this] { OnBatchPrintPreview(); });
  for (int id : std::initializer_list<int>{ID_FILE_PRINT_SETUP, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_OPTION})
    plat::CmdTarget::OnUpdate(id, [this](plat::CmdUI& ui) { OnUpdateFilePrint(ui); });
}

void COtdrDisplayView::OnPrintTrace() {
  g_bBatchMode = 0;
  m_bCellLimitNoticed = 0;
  plat::RunPrintJob(*this);
}

void COtdrDisplayView::OnFilePrintPreview() {
  g_bBatchMode = 0;
  m_bCellLimitNoticed = 0;
  plat::RunPrintPreview(*this);
}

void COtdrDisplayView::OnPrintTracePreview() {
  m_bMaximizeOnInit = 0;
  g_bBatchMode = 0;
  m_bCellLimitNoticed = 0;
  plat::RunPrintPreview(*this);
}

void COtdrDisplayView::OnBatchPrint() {
  if (PrepareBatchJob()) plat::RunPrintJob(*this);
}

void COtdrDisplayView::OnBatchPrintPreview() {
  if (PrepareBatchJob()) plat::RunPrintPreview(*this);
}

bool COtdrDisplayView::PrepareBatchJob() {
  COtdrDoc* doc = GetDocument();
  if (!doc || !g_selectBatchFiles) return false;
  std::string folder;
  std::vector<std::string> names;
  if (!g_selectBatchFiles(folder, names)) return false;
  m_bCellLimitNoticed = 0;

  const PrintOptions& options = doc->m_printOptions;
  g_nPrintLineCount = PrintLineCount(options);
  g_bBatchMode = 1;
  g_strBatchFolder = folder;
  const int count = std::min(static_cast<int>(names.size()), kBatchMaxFiles);
  int k = 1;
  for (int i = 0; i < count; ++i) {
    const std::string& name = names[static_cast<size_t>(i)];
    char* slot = g_batchFileNames[i];
    const size_t n = std::min(name.size(), static_cast<size_t>(kBatchFileNameSize - 1));
    std::memcpy(slot, name.data(), n);
    slot[n] = '\0';
    // A name is the file of exactly that name: names that differ only in
    // case are different files.
    const std::string path = folder + name;
    TracePreview preview;
    if (!IsValidBatchTraceFile(path, &preview)) continue;
    const int events = std::clamp(static_cast<int>(preview.nKeyEvents), 0, kMaxCountedEvents);
    const int pages = CountReportPages(events);
    for (int p = 1; p <= pages && k <= kBatchMaxPages; ++p) g_batchPages[k++] = BatchPage{i, p};
  }
  g_nBatchPageCount = k - 1;

  if (options.nLayout == 2 && !options.bEventTable) {
    // One page per listed file, whether it can be read or not.
    const int pages = std::min(count, kBatchMaxPages);
    for (int i = 0; i < pages; ++i) g_batchPages[i + 1] = BatchPage{i, 1};
    g_nBatchPageCount = pages;
  }
  if (options.nLayout == 1) {
    g_nBatchFileCount = count;
    int pages = k;
    CalcPrintPages(&pages, options.bEventTable, options.nTracesPerPage);
    g_nBatchPageCount = pages;
  }
  return true;
}
