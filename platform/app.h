#pragma once
// The application object over QApplication: start (InitInstance), the event
// loop, end (ExitInstance), the idle pass that brings the menus, toolbar
// buttons and accelerators up to date after every burst of events, an
// app-wide filter chain that sees every event first, the command line, the
// document templates and the recent-file list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "platform/command.h"

class QApplication;
class QEvent;
class QObject;

namespace plat {

class DocTemplate;
class Document;
class MainFrame;
class RecentFileList;

class App : public CmdTarget {
public:
  // Works over the running QApplication, or creates one over argc/argv
  // when none runs. The arguments after the program name form the command
  // line. Only one App lives at a time.
  App(int& argc, char** argv);
  // Over the running QApplication, with no arguments (tests).
  App();
  ~App() override;

  static App* Instance();

  // InitInstance; when it succeeds the event loop runs until the main frame
  // closes. ExitInstance runs in either case and gives the exit code.
  int Run();

  virtual bool InitInstance() { return true; }
  // Saves the recent-file list; the result is the exit code.
  virtual int ExitInstance();
  // Sees every event of every object first; true swallows the event. The
  // default runs the filter chain in the order the filters were added.
  virtual bool PreTranslateMessage(QObject* target, QEvent* event);
  // Opens a file; null when it failed. The recent-file commands and dropped
  // files come here.
  virtual Document* OpenDocumentFile(const std::string& path);
  // The idle pass: the main frame's menu bar for the active child, the
  // update handlers of its menus, toolbar and accelerators, and the child
  // frames' titles.
  virtual void OnIdle();
  // What the event loop does when it has run out of events; tests call it
  // in place of waiting. Skipped while a modal dialog or a popup is up.
  void RunIdle();

  // The filter chain. A filter returns true to swallow the event.
  using EventFilter = std::function<bool(QObject*, QEvent*)>;
  int AddPreTranslateFilter(EventFilter filter);  // returns a handle
  void RemovePreTranslateFilter(int handle);

  // The raw command line: the arguments after the program name joined by
  // single blanks.
  const std::string& CommandLine() const { return commandLine_; }
  const std::vector<std::string>& Arguments() const { return args_; }
  void SetArguments(std::vector<std::string> args);
  // True when a whole argument is "-name" or "/name", in any letter case.
  bool HasSwitch(std::string_view name) const;

  // The main window; the App deletes it at the end if it is still there.
  void SetMainFrame(MainFrame* frame);
  MainFrame* GetMainFrame() const { return mainFrame_.data(); }

  // Templates are kept, in registration order, until the App goes.
  DocTemplate* AddDocTemplate(std::unique_ptr<DocTemplate> tmpl);
  const std::vector<std::unique_ptr<DocTemplate>>& DocTemplates() const { return templates_; }

  // The program profile: an INI file in the settings folder named after the
  // program ("<program>.ini").
  std::string ProfilePath() const;
  void SetProfileName(std::string name) { profileName_ = std::move(name); }
  // Integers and binary values in the program profile. Binary values are
  // kept as hexadecimal text; one of odd length or with a character that
  // is not hexadecimal reads as missing.
  bool WriteProfileInt(std::string_view section, std::string_view entry, int value);
  int GetProfileInt(std::string_view section, std::string_view entry, int def) const;
  bool WriteProfileBinary(std::string_view section, std::string_view entry, const std::vector<uint8_t>& bytes);
  bool GetProfileBinary(std::string_view section, std::string_view entry, std::vector<uint8_t>* bytes) const;
  // Loads the recent-file list with up to maxEntries entries from the
  // profile.
  void LoadStdProfileSettings(int maxEntries = 4);
  RecentFileList* GetRecentFileList() const { return recent_.get(); }
  virtual void AddToRecentFileList(const std::string& path);
  // The recent-file command of entry index: opens it, and drops the entry
  // when the open gives null.
  bool OpenRecentFile(int index);

  // Ends the event loop when one runs.
  void Quit(int code = 0);

private:
  class Filter;
  void Setup();

  std::unique_ptr<QApplication> ownedApp_;
  std::unique_ptr<Filter> filter_;
  std::vector<std::pair<int, EventFilter>> filters_;
  int nextFilter_ = 1;
  std::vector<std::string> args_;
  std::string commandLine_;
  std::string programName_;
  std::string profileName_;
  QPointer<MainFrame> mainFrame_;
  std::vector<std::unique_ptr<DocTemplate>> templates_;
  std::unique_ptr<RecentFileList> recent_;
  bool inIdle_ = false;
};

}  // namespace plat
