#pragma once
// Print jobs of the trace graph under test: the report fixture with
// scripted printing and a scripted Select Files answer, traces in the
// application's list with chosen event counts, and the page count of a
// job read from its preparation.

#include <fstream>
#include <ostream>
#include <iterator>
#include <string>
#include <vector>

#include "graphview/print_commands.h"
#include "report_fixture.h"
#include "support/scripted_boxes.h"
#include "support/scripted_printing.h"
#include "support/sor_builder.h"
#include "support/trace_folder.h"

namespace printtest {

class PrintTest : public report::ReportTest {
protected:
  PrintTest() {
    g_nBatchPageCount = 0;
    g_nBatchFileCount = 0;
  }
  ~PrintTest() override {
    g_selectBatchFiles = nullptr;
    g_nBatchPageCount = 0;
    g_nBatchFileCount = 0;
  }

  // A listed trace whose table holds `events` rows numbered from 1.
  TraceRecord& ListTrace(const std::string& path, int events) {
    auto rec = TraceRecord::Create(path);
    rec->m_nEventCount = events;
    for (int i = 0; i < events; ++i) rec->m_events[i].nIndex = i + 1;
    TraceRecord& out = *rec;
    app->m_traceList.AddTail(std::move(rec));
    g_nOpenTraceCount = app->m_traceList.GetCount();
    return out;
  }

  // The pages the job's preparation announces (a preview asks nothing).
  int PreparedPages() {
    plat::PrintInfo job;
    job.m_bPreview = true;
    view->OnPreparePrinting(&job);
    return job.GetMaxPage();
  }

  // Select Files answers with these names in the test folder; an empty
  // list cancels.
  void SelectFiles(std::vector<std::string> names) {
    const std::string folder = dir.path() + "/";
    g_selectBatchFiles = [folder, names](std::string& f, std::vector<std::string>& n) {
      if (names.empty()) return false;
      f = folder;
      n = names;
      return true;
    };
  }
  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }

  // A trace file of `events` events in the test folder (small: 2,000
  // samples).
  std::string Trace(const std::string& name, int events, const char* unit = "mt") {
    const std::string path = Path(name);
    EXPECT_TRUE(tracegen::WriteTraceWithEvents(path, events, unit, 2000));
    return path;
  }

  // Opens a trace file into the list as the open path does: the last one
  // opened is the current trace, held by the document too.
  TraceRecord& OpenTrace(const std::string& path) {
    auto rec = TraceRecord::Create(path);
    EXPECT_TRUE(doc->OpenTraceFile(path, 0, rec->m_sorRecord, rec->m_trcRecord)) << path;
    return ListPrepared(std::move(rec), app->m_traceList.GetCount());
  }

  std::vector<BatchPage> PageTable() const {
    return std::vector<BatchPage>(g_batchPages + 1, g_batchPages + 1 + g_nBatchPageCount);
  }

  PrintOptions& options() { return doc->m_printOptions; }

  sorfix::TempDir dir;
  ScriptedMessageBoxes boxes;
  ScriptedPrinting printing;
};

}  // namespace printtest

inline bool operator==(const BatchPage& a, const BatchPage& b) { return a.nFile == b.nFile && a.nPage == b.nPage; }
inline std::ostream& operator<<(std::ostream& out, const BatchPage& p) {
  return out << "{" << p.nFile << "," << p.nPage << "}";
}
