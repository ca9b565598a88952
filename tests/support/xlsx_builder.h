#pragma once
// Builds .xlsx workbooks for tests from literal parts, through libzip and
// independently of the production workbook editor, and reads written ones
// back: parts with their CRCs, and cell values by reference.
//
//   auto parts = xlsxfix::SpliceTemplate();     // the report's template
//   parts["xl/worksheets/sheet9.xml"] = ...;    // change any part
//   sorfix::WriteBytes(path, xlsxfix::Zip(parts));
//   xlsxfix::Book book(path);
//   book.Cell("Splice Loss 1550nm", "D14")      // {"n", "1.25", ...}

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace xlsxfix {

using Bytes = std::vector<uint8_t>;

// Parts in archive order: name -> bytes.
struct Parts {
  std::vector<std::pair<std::string, std::string>> list;
  std::string& operator[](const std::string& name);
  bool Has(const std::string& name) const;
  void Erase(const std::string& name);
};

// A zip of the parts, deflated (stored when store is true).
Bytes Zip(const Parts& parts, bool store = false);
// Marks the first entry of a zip as encrypted (the general-purpose bit in
// its local and central headers).
Bytes MarkFirstEntryEncrypted(Bytes zip);

// The report's template: the three "Splice Loss" sheets (relationship ids
// not in sheet order, the 1625 nm sheet written with an "x:" prefix), a
// chart sheet, a fourth worksheet, shared strings, styles with a Text
// format and an unlocked style, a calc chain, docProps and a VBA part.
// Sheet "Splice Loss 1310nm" has D14 styled, a formula in D20 with its
// cached value, a total in C20, a shared-formula group in row 40, an array
// formula over H50:I50, a row 22 with customFormat and <col style> over
// D:Z, a one-blank inline string in A1 and a shared string in A2. Sheet
// "Splice Loss 1550nm" has rows and cells without r and F15 formatted as
// Text.
Parts SpliceTemplate();

struct Entry {
  std::string data;
  uint32_t crc = 0;
  uint16_t method = 0;
};
// Every entry of a zip, in archive order (empty on failure).
std::vector<std::pair<std::string, Entry>> ReadZip(const Bytes& zip);
Bytes ReadFile(const std::string& path);

struct Cell {
  bool present = false;
  std::string type;   // the t attribute ("" is a number)
  std::string value;  // <v>, or the inline string's text
  std::string style;  // the s attribute
  bool formula = false;
};

// A written workbook, looked at without the production code.
class Book {
public:
  explicit Book(const std::string& path);
  bool ok() const { return ok_; }
  // The part of a sheet by name (through the workbook's relationships).
  std::string SheetPart(const std::string& sheet) const;
  Cell At(const std::string& sheet, const std::string& ref) const;
  const std::vector<std::pair<std::string, Entry>>& entries() const { return entries_; }
  const Entry* Find(const std::string& part) const;

private:
  bool ok_ = false;
  std::vector<std::pair<std::string, Entry>> entries_;
};

// Runs the openpyxl checker over a workbook: each check "sheet!ref=value"
// (a number compares as a number, "'text" as a string). Returns the
// checker's output, "" when every check passed.
std::string CheckWithOpenpyxl(const std::string& path, const std::vector<std::string>& checks);

}  // namespace xlsxfix
