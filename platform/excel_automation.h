#pragma once
// The "Excel.Application" automation object, on our own workbook editor
// (xlsx_workbook.h): the members the system code calls, named after them.
// It opens the user's workbook, sets cells on named sheets, asks before
// saving and writes atomically. Every call is logged for tests; a call
// that fails throws DispatchError with a description.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/xlsx_workbook.h"

namespace plat {

class DispatchError : public std::runtime_error {
public:
  explicit DispatchError(const std::string& description) : std::runtime_error(description) {}
  std::string Description() const { return what(); }
};

using AutomationLog = std::vector<std::string>;

class ExcelWorkbook;

class ExcelRange {
public:
  // Item(row, column) = text.
  void SetItem(int row, int column, const std::string& text);

private:
  friend class ExcelWorksheet;
  ExcelRange(ExcelWorkbook* book, int sheet) : book_(book), sheet_(sheet) {}
  ExcelWorkbook* book_;
  int sheet_;
};

class ExcelWorksheet {
public:
  ExcelRange* Cells();

private:
  friend class ExcelWorksheets;
  ExcelWorksheet(ExcelWorkbook* book, int sheet) : book_(book), sheet_(sheet), cells_(book, sheet) {}
  ExcelWorkbook* book_;
  int sheet_;
  ExcelRange cells_;
};

class ExcelWorksheets {
public:
  int Count();
  // The worksheet of that name, regardless of case.
  ExcelWorksheet* Item(const std::string& name);

private:
  friend class ExcelWorkbook;
  explicit ExcelWorksheets(ExcelWorkbook* book) : book_(book) {}
  ExcelWorkbook* book_;
  std::vector<std::unique_ptr<ExcelWorksheet>> sheets_;
};

class ExcelWorkbook {
public:
  ExcelWorksheets* Worksheets();
  // With its arguments missing: when cells were set, asks "Save changes to
  // <file name>?"; Yes writes the workbook (a failed write throws).
  void Close();
  bool Modified() const { return book_->modified(); }

private:
  friend class ExcelWorkbooks;
  friend class ExcelRange;
  friend class ExcelWorksheet;
  friend class ExcelWorksheets;
  ExcelWorkbook(std::unique_ptr<XlsxWorkbook> book, std::shared_ptr<AutomationLog> log)
      : book_(std::move(book)), log_(std::move(log)), sheets_(this) {}
  std::unique_ptr<XlsxWorkbook> book_;
  std::shared_ptr<AutomationLog> log_;
  ExcelWorksheets sheets_;
  bool closed_ = false;
};

class ExcelWorkbooks {
public:
  ExcelWorkbook* Open(const std::string& path);
  void Close();

private:
  friend class ExcelApplication;
  explicit ExcelWorkbooks(std::shared_ptr<AutomationLog> log) : log_(std::move(log)) {}
  std::shared_ptr<AutomationLog> log_;
  std::vector<std::unique_ptr<ExcelWorkbook>> books_;
};

class ExcelApplication {
public:
  ExcelApplication();
  // Recorded only: there is no window to show.
  void SetVisible(bool visible);
  void SetUserControl(bool userControl);
  ExcelWorkbooks* Workbooks();
  void Quit();
  const AutomationLog& log() const { return *log_; }
  std::shared_ptr<AutomationLog> sharedLog() const { return log_; }

private:
  std::shared_ptr<AutomationLog> log_;
  ExcelWorkbooks books_;
};

// Initialises the automation runtime for the process; always succeeds here.
bool OleInitialize();
// The application object of a ProgID: "Excel.Application", else null.
std::unique_ptr<ExcelApplication> CreateDispatch(const std::string& progId);

// Test hooks: replace the two calls above; each returns the hook it replaces.
using OleInitializeHook = std::function<bool()>;
using CreateDispatchHook = std::function<std::unique_ptr<ExcelApplication>(const std::string&)>;
OleInitializeHook SetOleInitializeHook(OleInitializeHook hook);
CreateDispatchHook SetCreateDispatchHook(CreateDispatchHook hook);

}  // namespace plat
