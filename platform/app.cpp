/*
 * Wraps QApplication as an application object. Construction installs an app-wide event filter that
 * forwards every event to PreTranslateMessage and its filter chain, hooks the event dispatcher's
 * aboutToBlock signal to run the idle pass, and registers the recent-file and exit commands. Run
 * calls InitInstance, spins the event loop and ends in ExitInstance, which saves the recent-file
 * list. Profile values go to an INI file named after the program, with binary values stored as
 * hexadecimal text.
 */
#include "platform/app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>

#include <cassert>

#include "platform/command_router.h"
#include "platform/doc_template.h"
#include "platform/frames.h"
#include "platform/profile.h"
#include "platform/recent_files.h"
#include "platform/registry.h"
#include "platform/textcodec.h"

namespace plat {

namespace {
// The single live App, set in Setup and cleared in the destructor; Instance returns it.
App* g_app = nullptr;
}

// Hands every event of the application to PreTranslateMessage first.
class App::Filter : public QObject {
public:
  explicit Filter(App* app) : app_(app) {}
  bool eventFilter(QObject* watched, QEvent* event) override { return app_->PreTranslateMessage(watched, event); }

private:
  App* app_;
};

App::App(int& argc, char** argv) {
  // Only a QApplication created here is owned, so one that the caller runs is never destroyed by
  // the App.
  if (!QCoreApplication::instance()) ownedApp_ = std::make_unique<QApplication>(argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (argc > 0 && argv[0]) programName_ = argv[0];
  SetArguments(std::move(args));
  Setup();
}

App::App() {
  assert(QCoreApplication::instance() && "App() needs a running QApplication");
  QStringList qargs = QCoreApplication::arguments();
  if (!qargs.isEmpty()) programName_ = qargs.front().toStdString();
  Setup();
}

void App::Setup() {
  assert(!g_app && "one App at a time");
  g_app = this;
  auto slash = programName_.find_last_of('/');
  // The profile name is the program's base name plus ".ini": "/usr/bin/viewer" gives "viewer.ini".
  profileName_ = (slash == std::string::npos ? programName_ : programName_.substr(slash + 1)) + ".ini";
  filter_ = std::make_unique<Filter>(this);
  qApp->installEventFilter(filter_.get());
  // The idle pass: whenever the loop is about to wait for more events.
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(qApp->thread()))
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, filter_.get(), [this] { RunIdle(); });

  for (int id = kIdFileMruFirst; id <= kIdFileMruLast; ++id) {
    int index = id - kIdFileMruFirst;
    // Each recent-file id maps to its zero-based entry, and the update handler disables ids that
    // have no entry yet.
    OnCommand(id, [this, index] { OpenRecentFile(index); });
    OnUpdate(id, [this, index](CmdUI& ui) { ui.Enable(recent_ && index < recent_->GetSize()); });
  }
  OnCommand(kIdAppExit, [this] {
    if (MainFrame* f = GetMainFrame()) f->close();
  });
}

App::~App() {
  // The filter goes first, so no event raised while the main frame and templates are torn down
  // reaches this App; the owned QApplication goes last, after g_app is cleared.
  qApp->removeEventFilter(filter_.get());
  delete mainFrame_.data();
  templates_.clear();
  filter_.reset();
  g_app = nullptr;
  ownedApp_.reset();
}

App* App::Instance() { return g_app; }

int App::Run() {
  if (!InitInstance()) return ExitInstance();
  QApplication::exec();
  return ExitInstance();
}

int App::ExitInstance() {
  if (recent_) recent_->WriteList(ProfilePath());
  return 0;
}

bool App::PreTranslateMessage(QObject* target, QEvent* event) {
  // A copy: a filter may remove itself (the splash does when it hides).
  auto filters = filters_;
  for (auto& f : filters)
    if (f.second(target, event)) return true;
  return false;
}

Document* App::OpenDocumentFile(const std::string&) { return nullptr; }

void App::OnIdle() {
  MainFrame* main = GetMainFrame();
  if (!main) return;
  main->UpdateMenuBar();
  main->UpdateCommandUI();
  for (ChildFrame* c : main->ChildFrames()) c->OnUpdateFrameTitle(true);
}

void App::RunIdle() {
  if (inIdle_) return;
  // The inIdle_ flag stops a nested pass if the work done in OnIdle makes the loop block again.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
  inIdle_ = true;
  OnIdle();
  inIdle_ = false;
}

int App::AddPreTranslateFilter(EventFilter filter) {
  // Handles start at 1 and only grow, so a removed handle is never handed out again.
  int handle = nextFilter_++;
  filters_.emplace_back(handle, std::move(filter));
  return handle;
}

void App::RemovePreTranslateFilter(int handle) {
  // A handle that is not in the chain removes nothing.
  std::erase_if(filters_, [handle](const auto& f) { return f.first == handle; });
}

void App::SetArguments(std::vector<std::string> args) {
  args_ = std::move(args);
  commandLine_.clear();
  for (size_t i = 0; i < args_.size(); ++i) {
    if (i) commandLine_ += ' ';
    commandLine_ += args_[i];
  }
}

bool App::HasSwitch(std::string_view name) const {
  std::string want = AsciiLower(name);
  for (const std::string& a : args_)
    if (a.size() == name.size() + 1 && (a[0] == '-' || a[0] == '/') && AsciiLower(a.substr(1)) == want) return true;
  return false;
}

void App::SetMainFrame(MainFrame* frame) { mainFrame_ = frame; }

DocTemplate* App::AddDocTemplate(std::unique_ptr<DocTemplate> tmpl) {
  templates_.push_back(std::move(tmpl));
  return templates_.back().get();
}

std::string App::ProfilePath() const { return ConfigDir() + "/" + profileName_; }

bool App::WriteProfileInt(std::string_view section, std::string_view entry, int value) {
  return WritePrivateProfileString(section, entry, std::to_string(value), ProfilePath());
}

int App::GetProfileInt(std::string_view section, std::string_view entry, int def) const {
  return GetPrivateProfileInt(section, entry, def, ProfilePath());
}

bool App::WriteProfileBinary(std::string_view section, std::string_view entry, const std::vector<uint8_t>& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High nibble first, in upper-case digits: {0x0A, 0xFF} is written as "0AFF".
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return WritePrivateProfileString(section, entry, text, ProfilePath());
}

bool App::GetProfileBinary(std::string_view section, std::string_view entry, std::vector<uint8_t>* bytes) const {
  IniFile ini(ProfilePath());
  if (!ini.Has(section, entry)) return false;
  const std::string text = ini.Get(section, entry);
  if (text.size() % 2 != 0) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
    // Any character that is not hexadecimal fails the whole read, and *bytes is left as it was.
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  // A null bytes only tests that a valid value is present.
  if (bytes) *bytes = std::move(out);
  return true;
}

void App::LoadStdProfileSettings(int maxEntries) {
  // A second call replaces the list and reads it again from the profile.
  recent_ = std::make_unique<RecentFileList>(maxEntries);
  recent_->ReadList(ProfilePath());
}

void App::AddToRecentFileList(const std::string& path) {
  if (recent_) recent_->Add(path);
}

bool App::OpenRecentFile(int index) {
  if (!recent_ || index < 0 || index >= recent_->GetSize()) return false;
  std::string path = (*recent_)[index];
  if (OpenDocumentFile(path)) return true;
  // The open may have reordered the list; drop the entry by name.
  for (int i = 0; i < recent_->GetSize(); ++i)
    if ((*recent_)[i] == path) {
      recent_->Remove(i);
      break;
    }
  return false;
}

void App::Quit(int code) {
  // A Quit made before the loop starts is ignored rather than ending the exec that follows, for
  // example one made during InitInstance.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(code);
}

}  // namespace plat
