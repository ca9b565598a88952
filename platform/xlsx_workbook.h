#pragma once
// The user's own .xlsx workbook, edited in memory: opened whole, cells set
// on named worksheets with the typed-input rules of a spreadsheet program,
// and, only when asked, written back as a new archive in which every part
// that was not edited keeps its bytes, order and compression.
//
// Every failure is a description naming the file; nothing here touches the
// file on disk except Save.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class XlsxWorkbook {
public:
  // Limits of what is read: the whole file, and each part uncompressed.
  static constexpr size_t kMaxFileBytes = size_t{256} << 20;
  static constexpr uint64_t kMaxPartBytes = uint64_t{256} << 20;

  ~XlsxWorkbook();
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  // Null with error set when the file is missing, a folder, unreadable, an
  // old or password-protected compound file, not a zip, damaged, holds an
  // encrypted entry, or is not a SpreadsheetML workbook.
  static std::unique_ptr<XlsxWorkbook> Open(const std::string& path, std::string& error);

  const std::string& path() const { return path_; }
  // The worksheets' names in workbook order (chart sheets left out).
  std::vector<std::string> WorksheetNames() const;
  // The worksheet of that name, regardless of case; -1 when there is none.
  int FindWorksheet(const std::string& name) const;
  // Sets a cell (1-based row and column) as typed input: a whole, finite
  // C-locale decimal number becomes a number cell, anything else an inline
  // string; a cell formatted as Text keeps the text. False with error set
  // when the cell may not be written (protected, inside an array formula,
  // the master of a shared formula with other members, a damaged sheet).
  bool SetCell(int sheet, int row, int column, const std::string& text, std::string& error);
  bool modified() const { return modified_; }

  // The new archive's bytes; false with error set.
  bool Build(std::vector<uint8_t>& out, std::string& error);
  // Build, then write atomically over the file; false with error set and
  // the file as it was.
  bool Save(std::string& error);

  // "A", "Z", "AA", ... for 1, 26, 27, ...
  static std::string ColumnName(int column);
  // The shortest text that reads back as v ("0" for -0); the typed-input
  // number test: a whole, finite decimal number in the C locale.
  static bool ParseTypedNumber(const std::string& text, double& value);
  static std::string NumberText(double v);

  struct Impl;

private:
  XlsxWorkbook();
  std::string path_;
  bool modified_ = false;
  std::unique_ptr<Impl> d_;
};

}  // namespace plat
