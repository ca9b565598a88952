/*
 * Copies the Excel automation object model on top of an XlsxWorkbook. The application owns the
 * workbooks collection, and each workbook owns its editor and its worksheets collection.
 * Worksheets and ranges hold back pointers to their workbook to reach that editor and the log. The
 * whole tree shares that one log, and each member appends its call before it works, so a call that
 * throws DispatchError is still recorded. Two process-wide hooks can replace OleInitialize and
 * CreateDispatch.
 */
#include "platform/excel_automation.h"

#include <utility>

#include "platform/fileio.h"
#include "platform/msgbox.h"

namespace plat {

namespace {

// Function-local statics: each hook is an empty std::function until a setter installs one.
OleInitializeHook& OleHook() {
  static OleInitializeHook hook;
  return hook;
}
CreateDispatchHook& DispatchHook() {
  static CreateDispatchHook hook;
  return hook;
}

}  // namespace

void ExcelRange::SetItem(int row, int column, const std::string& text) {
  book_->log_->push_back("Range.Item(" + std::to_string(row) + "," + std::to_string(column) + ")=" + text);
  std::string error;
  if (!book_->book_->SetCell(sheet_, row, column, text, error)) throw DispatchError(error);
}

ExcelRange* ExcelWorksheet::Cells() {
  book_->log_->push_back("Worksheet.Cells");
  return &cells_;
}

int ExcelWorksheets::Count() {
  book_->log_->push_back("Worksheets.Count");
  return static_cast<int>(book_->book_->WorksheetNames().size());
}

ExcelWorksheet* ExcelWorksheets::Item(const std::string& name) {
  book_->log_->push_back("Worksheets.Item(" + name + ")");
  const int index = book_->book_->FindWorksheet(name);
  if (index < 0) throw DispatchError("The workbook has no sheet named \"" + name + "\".");
  // Each call makes a new worksheet object, even for a name asked before. The collection keeps
  // them all, so returned pointers stay valid while the workbook lives.
  sheets_.push_back(std::unique_ptr<ExcelWorksheet>(new ExcelWorksheet(book_, index)));
  return sheets_.back().get();
}

ExcelWorksheets* ExcelWorkbook::Worksheets() {
  log_->push_back("Workbook.Worksheets");
  return &sheets_;
}

void ExcelWorkbook::Close() {
  log_->push_back("Workbook.Close");
  // Logged before the check, so a second Close is recorded but neither asks nor saves.
  if (closed_) return;
  closed_ = true;
  if (!book_->modified()) return;
  const std::string question = "Save changes to " + FileNameOfPath(book_->path()) + "?";
  // Any answer but Yes leaves the file unsaved, and the workbook counts as closed either way.
  if (MessageBox(question, MB_YESNO | MB_ICONQUESTION, "Excel") != IDYES) return;
  std::string error;
  if (!book_->Save(error)) throw DispatchError(error);
}

ExcelWorkbook* ExcelWorkbooks::Open(const std::string& path) {
  log_->push_back("Workbooks.Open(" + path + ")");
  std::string error;
  std::unique_ptr<XlsxWorkbook> book = XlsxWorkbook::Open(path, error);
  if (!book) throw DispatchError(error);
  books_.push_back(std::unique_ptr<ExcelWorkbook>(new ExcelWorkbook(std::move(book), log_)));
  return books_.back().get();
}

void ExcelWorkbooks::Close() { log_->push_back("Workbooks.Close"); }

ExcelApplication::ExcelApplication() : log_(std::make_shared<AutomationLog>()), books_(log_) {}

void ExcelApplication::SetVisible(bool visible) { log_->push_back(visible ? "Visible=1" : "Visible=0"); }
void ExcelApplication::SetUserControl(bool userControl) {
  log_->push_back(userControl ? "UserControl=1" : "UserControl=0");
}
ExcelWorkbooks* ExcelApplication::Workbooks() {
  log_->push_back("Workbooks");
  return &books_;
}
void ExcelApplication::Quit() { log_->push_back("Quit"); }

bool OleInitialize() { return OleHook() ? OleHook()() : true; }

std::unique_ptr<ExcelApplication> CreateDispatch(const std::string& progId) {
  if (DispatchHook()) return DispatchHook()(progId);
  if (progId != "Excel.Application") return nullptr;
  return std::make_unique<ExcelApplication>();
}

OleInitializeHook SetOleInitializeHook(OleInitializeHook hook) { return std::exchange(OleHook(), std::move(hook)); }
CreateDispatchHook SetCreateDispatchHook(CreateDispatchHook hook) {
  return std::exchange(DispatchHook(), std::move(hook));
}

}  // namespace plat
