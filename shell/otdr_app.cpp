// The application object: start, end, the Window menu and the About box.
// The open path is in app_open.cpp.

#include "shell/otdr_app.h"

#include <unistd.h>

#include <cstdio>

#include "analysis/reanalysis.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "graphview/print_commands.h"
#include "link/upload_command.h"
#include "platform/doc_template.h"
#include "platform/msgbox.h"
#include "platform/printer.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "platform/textcodec.h"
#include "reports/batch_edit_dlg.h"
#include "reports/print_option_dlg.h"
#include "reports/report_commands.h"
#include "reports/select_files_dlg.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "shell/about_dlg.h"
#include "shell/analysis_dlg.h"
#include "shell/child_frame.h"
#include "shell/info_frames.h"
#include "shell/info_views.h"
#include "shell/main_frame.h"
#include "shell/splash.h"
#include "shell/trace_info_dlg.h"
#include "uitext/ui_text.h"

const std::string g_strWindowProp{plat::SingleInstance::kName};
int g_nActiveWindowCmd = kWindowTrace;
COtdrApp* theApp = nullptr;

namespace {

// A second start whose command line the running instance cannot take.
constexpr const char* kLineTooLong = "The command line is too long to pass to the running Lumavane.";

// The program name under the AppID.
constexpr const char* kProgramName = "Lumavane";

// The hand-over line of a second start: a relative path is made absolute,
// for the running instance has another current folder. A quoted path keeps
// its quotes.
std::string AbsoluteLine(const std::string& line) {
  if (line.empty()) return line;
  const bool quoted = line[0] == '"';
  const std::string rest = quoted ? line.substr(1) : line;
  if (!rest.empty() && rest[0] == '/') return line;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return line;
  std::string absolute = quoted ? "\"" : "";
  absolute += cwd;
  absolute += '/';
  absolute += rest;
  return absolute;
}

// The registration switch: the last argument, whole, after '-' or '/', in
// any letter case. Nothing may follow it on the line.
bool IsSwitch(const std::vector<std::string>& args, const char* name) {
  if (args.empty()) return false;
  const std::string& a = args.back();
  return a.size() > 1 && (a[0] == '-' || a[0] == '/') && plat::EqualsNoCaseAscii(a.substr(1), name);
}

}  // namespace

COtdrApp::COtdrApp(int& argc, char** argv) : plat::App(argc, argv) { Construct(); }

COtdrApp::COtdrApp(std::vector<std::string> args) : plat::App() {
  SetArguments(std::move(args));
  Construct();
}

void COtdrApp::Construct() {
  theApp = this;
  g_pOpenTraces = this;
  g_nMaxExtentX = 72767;
  g_nMaxExtentY = 72767;
  g_strUnitName = "km";
  g_dUnitFactor = 1.0;
  g_nFileKind = 0;
  RegisterCommands();
}

COtdrApp::~COtdrApp() {
  // The frames and views go with the main window; the document after them.
  delete GetMainFrame();
  m_pDoc.reset();
  m_traceList.RemoveAll();
  instance_.reset();
  if (theApp == this) theApp = nullptr;
  if (g_pOpenTraces == this) g_pOpenTraces = nullptr;
}

void COtdrApp::RegisterCommands() {
  OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
  OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
  OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
  OnCommand(ID_FILE_ADD_TRACE, [this] { OnAddTrace(); });
  auto belowLimit = [](plat::CmdUI& ui) { ui.Enable(g_nOpenTraceCount < kMaxOpenTraces); };
  OnUpdate(ID_FILE_OPEN, belowLimit);
  OnUpdate(ID_FILE_ADD_TRACE, belowLimit);

  const struct {
    int id;
    int window;
  } windows[] = {{ID_WINDOW_TRACE, kWindowTrace},
                 {ID_WINDOW_EVENT_TABLE, kWindowEventTable},
                 {ID_WINDOW_PARAMETERS, kWindowParameters},
                 {ID_WINDOW_MARKER_INFO, kWindowMarkerInfo},
                 {ID_WINDOW_TOTAL_FIBER_INFO, kWindowTotalFiber}};
  for (const auto& w : windows) {
    const int window = w.window;
    OnCommand(w.id, [this, window] { ShowWindowCmd(window); });
    OnUpdate(w.id, [window](plat::CmdUI& ui) { ui.SetCheck(g_nActiveWindowCmd == window ? 1 : 0); });
  }
  OnCommand(ID_WINDOW_LAYOUT, [this] { OnWindowLayout(); });

  // Add Event and Trace Reanalysis run in the event table window. Add needs
  // a loaded .sor trace (the name rule) with fewer than 1000 events; the
  // reanalysis a trace the engine can analyse.
  InstallAnalysisSettingsPrompt();
  OnCommand(ID_EDIT_ADD_EVENT, [this] { OnAddEvent(); });
  OnUpdate(ID_EDIT_ADD_EVENT, [this](plat::CmdUI& ui) {
    COtdrTableView* table = EventTableView();
    ui.Enable(table != nullptr && table->CanAddEvent());
  });
  OnCommand(ID_OTDR_REANALYSIS, [this] { OnTraceReanalysis(); });
  OnUpdate(ID_OTDR_REANALYSIS, [this](plat::CmdUI& ui) {
    ui.Enable(EventTableView() != nullptr && m_pDoc && CanReanalyse(*m_pDoc));
  });
  // "Pass/Fail..." has its update handler only: the menu item is enabled
  // and choosing it does nothing; the thresholds dialog is made elsewhere.
  OnUpdate(ID_OTDR_PASS_FAIL, [this](plat::CmdUI& ui) { OnUpdatePassFail(ui); });
  OnCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
}

void COtdrApp::OnFilePrintSetup() { plat::RunPrintSetup(); }

// ---- Pass/Fail ----

// The thresholds need no trace.
void COtdrApp::OnUpdatePassFail(plat::CmdUI& ui) { ui.Enable(true); }

// ---- Start ----

bool COtdrApp::InitInstance() {
  m_strCmdLine = CommandLine();
  CSplashWnd::EnableSplash(true);
  InitLanguageStrings();
  SelectLanguage(0);

  if (!StartSingleInstance()) return false;
  if (!InitATL()) return false;

  LoadStdProfileSettings(4);
  CreateTemplates();
  InstallUploadCommand();
  InstallTraceInfoDialogs();
  InstallPrintOptionDialog();
  InstallBatchEdit();
  g_selectBatchFiles = RunSelectFilesDialog;

  auto* frame = new CMainFrame();
  SetMainFrame(frame);
  if (!frame->LoadFrame()) {
    SetMainFrame(nullptr);
    delete frame;
    return false;
  }
  frame->showNormal();
  frame->update();
  if (instance_) {
    instance_->SetWindow(frame);
    instance_->SetHandler([this](const std::string& line) {
      if (CMainFrame* main = GetOtdrMainFrame()) main->OnCopyData(line);
    });
  }

  if (!m_pDoc) m_pDoc = std::make_unique<COtdrDoc>();
  InstallReportCommands();
  OpenDocumentFile(m_strCmdLine.empty() ? std::string("space") : m_strCmdLine);
  return true;
}

// False when the line went to the running instance: this start ends.
bool COtdrApp::StartSingleInstance() {
  instance_ = std::make_unique<plat::SingleInstance>(instanceSocket_.empty() ? plat::SingleInstance::DefaultSocketPath()
                                                                             : instanceSocket_);
  switch (instance_->StartOrHandOver(AbsoluteLine(m_strCmdLine))) {
    case plat::SingleInstance::Start::HandedOver:
      instance_.reset();
      return false;
    case plat::SingleInstance::Start::First:
      return true;
    case plat::SingleInstance::Start::Failed:
      if (instance_->lineTooLong()) {
        // A second start never runs as an instance of its own: it ends,
        // saying why its files were not opened.
        instance_.reset();
        plat::MessageBox(kLineTooLong, plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return false;
      }
      break;
  }
  // No safe socket: the program runs on without the hand-over.
  std::fprintf(stderr, "Lumavane: single-instance service unavailable\n");
  instance_.reset();
  return true;
}

bool COtdrApp::InitATL() {
  m_bATLInited = true;
  const std::vector<std::string>& args = Arguments();
  if (IsSwitch(args, "UnregServer")) {
    // The "AppID" key itself stays.
    plat::Registry::DeleteKey(kAppIdKey);
    plat::Registry::DeleteKey(kAppExeKey);
  } else if (IsSwitch(args, "RegServer")) {
    plat::Registry::SetValue(kAppIdKey, "@", kProgramName);
    plat::Registry::SetValue(kAppExeKey, "AppID", kAppId);
  } else {
    return true;
  }
  m_bATLInited = false;
  return false;
}

void COtdrApp::CreateTemplates() {
  const plat::MenuResource* menu = &res::TraceWindowMenu();
  m_pTraceTemplate = AddDocTemplate(plat::DocTemplate::Make<CChildFrame, COtdrDisplayView>(menu));
  m_pEventTableTemplate = AddDocTemplate(plat::DocTemplate::Make<COtdrTableFrame, COtdrTableView>(menu));
  m_pParamTemplate = AddDocTemplate(plat::DocTemplate::Make<COtdrParaFrame, COtdrParaView>(menu));
  m_pTotalFiberTemplate = AddDocTemplate(plat::DocTemplate::Make<COtdrGxlFrame, COtdrGxlView>(menu));
  m_pMarkerInfoTemplate = AddDocTemplate(plat::DocTemplate::Make<COtdrGxdFrame, COtdrGxdView>(menu));
}

// ---- End ----

int COtdrApp::ExitInstance() {
  m_bATLInited = false;
  instance_.reset();
  return plat::App::ExitInstance();
}

bool COtdrApp::PreTranslateMessage(QObject* target, QEvent* event) {
  if (CSplashWnd::FilterAppMessage(target, event)) return true;
  return plat::App::PreTranslateMessage(target, event);
}

CMainFrame* COtdrApp::GetOtdrMainFrame() const { return dynamic_cast<CMainFrame*>(GetMainFrame()); }

// ---- Windows ----

plat::ChildFrame* COtdrApp::FrameOf(int window) const {
  switch (window) {
    case kWindowTrace: return m_pTraceFrame;
    case kWindowEventTable: return m_pEventTableFrame;
    case kWindowParameters: return m_pParamFrame;
    case kWindowMarkerInfo: return m_pMarkerInfoFrame;
    case kWindowTotalFiber: return m_pTotalFiberFrame;
  }
  return nullptr;
}

namespace {

// Makes the frame of a template for doc and keeps it in slot.
template <class FrameT>
FrameT* MakeFrame(plat::DocTemplate* tmpl, COtdrDoc* doc, FrameT*& slot) {
  if (!tmpl || !doc) return nullptr;
  plat::ChildFrame* made = tmpl->CreateNewFrame(doc);
  slot = dynamic_cast<FrameT*>(made);
  if (made && !slot) delete made;
  return slot;
}

template <class FrameT>
FrameT* MakeInfoFrame(plat::DocTemplate* tmpl, COtdrDoc* doc, FrameT*& slot) {
  if (FrameT* f = MakeFrame(tmpl, doc, slot)) {
    f->ClearOnClose(slot);
    return f;
  }
  return nullptr;
}

}  // namespace

plat::ChildFrame* COtdrApp::EnsureFrame(int window) {
  if (plat::ChildFrame* f = FrameOf(window)) return f;
  COtdrDoc* doc = m_pDoc.get();
  switch (window) {
    case kWindowTrace: return MakeFrame(m_pTraceTemplate, doc, m_pTraceFrame);
    case kWindowEventTable: return MakeInfoFrame(m_pEventTableTemplate, doc, m_pEventTableFrame);
    case kWindowParameters: return MakeInfoFrame(m_pParamTemplate, doc, m_pParamFrame);
    case kWindowMarkerInfo: return MakeInfoFrame(m_pMarkerInfoTemplate, doc, m_pMarkerInfoFrame);
    case kWindowTotalFiber: return MakeInfoFrame(m_pTotalFiberTemplate, doc, m_pTotalFiberFrame);
  }
  return nullptr;
}

void COtdrApp::ShowWindowCmd(int window) {
  plat::ChildFrame* frame = EnsureFrame(window);
  if (!frame) return;
  g_nActiveWindowCmd = window;
  frame->GetTemplate()->InitialUpdateFrame(frame, m_pDoc.get(), true);
}

void COtdrApp::OnWindowTrace() { ShowWindowCmd(kWindowTrace); }
void COtdrApp::OnWindowEventTable() { ShowWindowCmd(kWindowEventTable); }
void COtdrApp::OnWindowParameters() { ShowWindowCmd(kWindowParameters); }
void COtdrApp::OnWindowMarkerInfo() { ShowWindowCmd(kWindowMarkerInfo); }
void COtdrApp::OnWindowFiberInfo() { ShowWindowCmd(kWindowTotalFiber); }

void COtdrApp::OnWindowLayout() {
  // The trace graph last, so that it ends up active.
  for (int window : {kWindowEventTable, kWindowParameters, kWindowMarkerInfo, kWindowTotalFiber, kWindowTrace})
    if (plat::ChildFrame* f = FrameOf(window)) f->GetTemplate()->InitialUpdateFrame(f, m_pDoc.get(), true);
}

COtdrTableView* COtdrApp::EventTableView() const {
  if (!m_pDoc) return nullptr;
  for (plat::View* v : m_pDoc->views()) {
    if (auto* t = dynamic_cast<COtdrTableView*>(v)) return t;
  }
  return nullptr;
}

void COtdrApp::OnAddEvent() {
  COtdrTableView* table = EventTableView();
  if (table != nullptr && table->CanAddEvent()) table->OnAddEvent();
}

void COtdrApp::OnTraceReanalysis() {
  if (COtdrTableView* table = EventTableView()) table->TraceReanalysis();
}

void COtdrApp::OnAppAbout() {
  CAboutDlg dlg;
  dlg.DoModal();
}
