#pragma once
// The application object of Lumavane: start-up (command line, registration
// switches, one instance per user, templates, main window, the one
// document, the first open), the open path and the open-trace list, the
// Window menu, the About box and the end of the run.
//
// Qt needs its QApplication before any window, and plat::App makes it from
// argc and argv, so the program's one application object is made in main
// rather than during static construction; `theApp` names it for the rest
// of the program while it lives.

#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/frames.h"  // the application's main-frame pointer needs the full type
#include "dialogs/stored_unit.h"  // kUnitKey
#include "document/open_traces.h"
#include "document/trace_list.h"

class COtdrDoc;
class CChildFrame;
class CMainFrame;
class COtdrTableFrame;
class COtdrParaFrame;
class COtdrGxlFrame;
class COtdrGxdFrame;
class COtdrTableView;

namespace plat {
class ChildFrame;
class CmdUI;
class DocTemplate;
class SingleInstance;
}  // namespace plat

// Name under which the running instance can be found.
extern const std::string g_strWindowProp;

// The window chosen last from the Window menu.
enum : int {
  kWindowTrace = 0,
  kWindowEventTable = 1,
  kWindowParameters = 2,
  kWindowMarkerInfo = 3,
  kWindowTotalFiber = 4,
};
extern int g_nActiveWindowCmd;

// The program's AppID and the registry keys that the registration switches
// write and remove.
inline constexpr const char* kAppId = "{20EA2C78-525D-4369-8EA0-5ED436DB1EDD}";
inline constexpr const char* kAppIdKey = "HKEY_CLASSES_ROOT\\AppID\\{20EA2C78-525D-4369-8EA0-5ED436DB1EDD}";
inline constexpr const char* kAppExeKey = "HKEY_CLASSES_ROOT\\AppID\\Lumavane";

// The most traces open at once.
inline constexpr int kMaxOpenTraces = 4;

class COtdrApp : public plat::App, public OpenTraces {
public:
  // The program: over argc/argv (makes the QApplication).
  COtdrApp(int& argc, char** argv);
  // Over a running QApplication with the given arguments (tests).
  explicit COtdrApp(std::vector<std::string> args);
  ~COtdrApp() override;

  // The one document; made by InitInstance (or by the first open).
  std::unique_ptr<COtdrDoc> m_pDoc;
  // The five windows; null until made. An information frame clears its own
  // pointer when it closes.
  CChildFrame* m_pTraceFrame = nullptr;
  COtdrTableFrame* m_pEventTableFrame = nullptr;
  COtdrParaFrame* m_pParamFrame = nullptr;
  COtdrGxlFrame* m_pTotalFiberFrame = nullptr;
  COtdrGxdFrame* m_pMarkerInfoFrame = nullptr;
  // The open traces, at most four; the last is the current one.
  TraceList m_traceList;
  // While set, every open re-reads the stored length unit first; File Open
  // and Add Trace clear it for the rest of the run.
  bool m_bReadUnitFromRegistry = true;
  bool m_bATLInited = false;
  // Owned by the application's template list.
  plat::DocTemplate* m_pTraceTemplate = nullptr;
  plat::DocTemplate* m_pEventTableTemplate = nullptr;
  plat::DocTemplate* m_pParamTemplate = nullptr;
  plat::DocTemplate* m_pTotalFiberTemplate = nullptr;
  plat::DocTemplate* m_pMarkerInfoTemplate = nullptr;
  // Set by File Open (the next open replaces the list), cleared by Add
  // Trace.
  bool m_bClearListOnOpen = false;
  std::string m_strCmdLine;

  // ---- Start and end ----
  bool InitInstance() override;
  // The registration switches. False ends the program without a window.
  bool InitATL();
  int ExitInstance() override;
  // The splash sees every event first.
  bool PreTranslateMessage(QObject* target, QEvent* event) override;

  // ---- Opening traces ----
  // Opens one trace into the document and the open-trace list; null when
  // nothing was opened. "space" is the empty document.
  plat::Document* OpenDocumentFile(const std::string& path) override;
  void OnFileOpen();
  void OnAddTrace();
  void OnFileNew();
  // The stored length unit, "km" when there is none or it is too long.
  std::string GetUnitFromRegistry() const;
  // The save question about the document's trace, asked while its records
  // are whole: Yes writes the edited trace to its file, No drops the edit,
  // Cancel returns false and changes nothing. The trace graph asks it
  // before a command that leaves the current trace.
  bool SaveModifiedTrace() override;
  // Re-reads a listed trace into the document (for the trace graph), after
  // the save question; false, with the list's order put back, when the
  // question was cancelled.
  bool ReloadTrace(std::string path) override;
  // Exchange two list entries; nothing when a position is outside the list.
  void SwapTraces(int first, int second) override;
  void SwapTraces2(int first, int second) override;
  // After Save As: the list entry of the trace that was at from names to.
  void TraceSavedAs(const std::string& from, const std::string& to) override;
  TraceList& OpenTraceItems() override { return m_traceList; }
  plat::MainFrame* OpenTracesMainFrame() const override { return GetMainFrame(); }

  // ---- Window menu, About, commands of the event table ----
  void OnWindowTrace();
  void OnWindowEventTable();
  void OnWindowParameters();
  void OnWindowMarkerInfo();
  void OnWindowFiberInfo();
  void OnWindowLayout();
  void OnAddEvent();
  void OnTraceReanalysis();
  // The view of the event table window, or null while it is closed.
  COtdrTableView* EventTableView() const;
  void OnAppAbout();
  // Print Setup: the printer set-up dialog on the program's printer.
  void OnFilePrintSetup();
  void OnUpdatePassFail(plat::CmdUI& ui);

  CMainFrame* GetOtdrMainFrame() const;

  // ---- Seams ----
  // The socket of the single-instance hand-over; the per-user default
  // unless set before InitInstance (tests use their own).
  void SetInstanceSocket(std::string path) { instanceSocket_ = std::move(path); }
  plat::SingleInstance* GetSingleInstance() const { return instance_.get(); }

private:
  void Construct();
  void RegisterCommands();
  bool StartSingleInstance();
  void CreateTemplates();
  // The frame of window n (kWindowTrace...), made from its template for the
  // document when it does not exist; null when that fails.
  plat::ChildFrame* EnsureFrame(int window);
  plat::ChildFrame* FrameOf(int window) const;
  void ShowWindowCmd(int window);
  // Steps of the open.
  void ReadUnitFromRegistry();
  // The kind of a file by its ending in any letter case (0 SR-4731, 1
  // .trc), with g_nFileKind and the unit it brings.
  int ApplyFileKind(const std::string& path);
  bool EnsureWindows();
  // After an open that failed: the list's current trace again, or the
  // empty document when the list is empty. A listed trace that cannot be
  // read leaves the list.
  void RestoreCurrentTrace();
  // A listed trace whose re-read failed: off the list, with a pending
  // reorder of the list undone first.
  void DropListedTrace(const std::string& path);
  // File Open and Add Trace: the chosen name as it exists, with ".sor" or
  // ".trc" added when needed; empty (after the message) when none exists.
  std::string ResolveTraceName(const std::string& chosen);
  // The common end of File Open and Add Trace once the records are ready.
  void OpenChosenTrace(const std::string& chosen, bool recordsCleared);

  // Set while ReloadTrace re-reads a listed trace.
  bool reloading_ = false;
  std::string instanceSocket_;
  std::unique_ptr<plat::SingleInstance> instance_;
};

// The program's one application object while it lives, else null.
extern COtdrApp* theApp;
