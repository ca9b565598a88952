/*
 * Builds and inspects .xlsx packages in tests. Parts keeps package parts in insertion order, and
 * Zip writes them as zip entries in that same order. SpliceTemplate supplies a workbook full of
 * layout variants for the program to read or rewrite. ReadZip unpacks an archive into named
 * entries. Book loads a file through ReadZip and resolves a sheet name to its part via the
 * workbook and its relationships. At then finds a single cell in that part. CheckWithOpenpyxl runs
 * an external Python script against a written file and returns its output.
 */
#include "support/xlsx_builder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <sstream>

namespace xlsxfix {

namespace {

constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Default and r namespace declarations shared by the workbook and sheet roots.
std::string Ns() { return std::string(" xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\""; }

std::string RelType(const char* t) {
  return std::string("http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + t;
}

std::string Ct(const char* t) {
  return std::string("application/vnd.openxmlformats-officedocument.spreadsheetml.") + t + "+xml";
}

}  // namespace

// Returns the existing part when the name is already present. Otherwise it appends an empty part
// at the end, so parts keep their first-insertion order and a name never appears twice.
std::string& Parts::operator[](const std::string& name) {
  for (auto& p : list)
    if (p.first == name) return p.second;
  list.emplace_back(name, std::string());
  return list.back().second;
}

bool Parts::Has(const std::string& name) const {
  for (const auto& p : list)
    if (p.first == name) return true;
  return false;
}

// Removes only the first match; a missing name is ignored.
void Parts::Erase(const std::string& name) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->first == name) {
      list.erase(it);
      return;
    }
}

Bytes Zip(const Parts& parts, bool store) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  // zip_source_keep keeps the buffer source alive through zip_close, so the finished archive can
  // be read back from it below.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  zip_error_fini(&err);
  if (!za) {
    ADD_FAILURE() << "cannot make a zip";
    zip_source_free(src);
    return {};
  }
  for (const auto& [name, data] : parts.list) {
    // The source points at the Parts data without copying it. The data is read during zip_close,
    // so parts must outlive this call, which it does here.
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    const zip_int64_t idx = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    // A fixed modification time keeps the archive bytes identical from one run to the next for the
    // same parts.
    zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), 1700000000, 0);
  }
  Bytes out;
  if (zip_close(za) == 0 && zip_source_open(src) == 0) {
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    zip_source_close(src);
  } else {
    ADD_FAILURE() << "cannot close the zip";
  }
  zip_source_free(src);
  return out;
}

// Finds the first local file header signature and the first central directory header signature. It
// then sets bit 0, the encryption flag of the general purpose bit field, at offsets 6 and 8 of
// those headers. Only the flags change, not the data, and the first entry is the first part added
// to Parts.
Bytes MarkFirstEntryEncrypted(Bytes zip) {
  auto find = [&zip](uint32_t sig) -> size_t {
    for (size_t i = 0; i + 4 <= zip.size(); ++i)
      if ((zip[i] | zip[i + 1] << 8 | zip[i + 2] << 16 | static_cast<uint32_t>(zip[i + 3]) << 24) == sig) return i;
    // Scans byte by byte for the little-endian signature. SIZE_MAX means it was not found, and
    // that header is then left alone.
    return SIZE_MAX;
  };
  const size_t local = find(0x04034b50), central = find(0x02014b50);
  if (local != SIZE_MAX) zip[local + 6] |= 1;
  if (central != SIZE_MAX) zip[central + 8] |= 1;
  return zip;
}

Parts SpliceTemplate() {
  Parts p;
  // Parts are added in this order, so [Content_Types].xml becomes the first zip entry.
  p["[Content_Types].xml"] =
      std::string(kDecl) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + Ct("sheet.main") + "\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + Ct("worksheet") + "\"/>"
      "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" + Ct("worksheet") + "\"/>"
      "<Override PartName=\"/xl/worksheets/sheet3.xml\" ContentType=\"" + Ct("worksheet") + "\"/>"
      "<Override PartName=\"/xl/worksheets/sheet4.xml\" ContentType=\"" + Ct("worksheet") + "\"/>"
      "<Override PartName=\"/xl/chartsheets/sheet1.xml\" ContentType=\"" + Ct("chartsheet") + "\"/>"
      "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + Ct("styles") + "\"/>"
      "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + Ct("sharedStrings") + "\"/>"
      "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"" + Ct("calcChain") + "\"/>"
      "<Override PartName=\"/xl/drawings/drawing1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
      "<Override PartName=\"/docProps/app.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
      "</Types>";
  p["_rels/.rels"] = std::string(kDecl) +
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"" + RelType("officeDocument") + "\" Target=\"xl/workbook.xml\"/>"
                     "<Relationship Id=\"rId2\" Type=\"" + RelType("extended-properties") +
                     "\" Target=\"docProps/app.xml\"/></Relationships>";
  p["docProps/app.xml"] = std::string(kDecl) +
                          "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "extended-properties\"><Application>Spreadsheet</Application></Properties>";
  // Sheet order differs from both sheetId and relationship Id order, and a chartsheet sits among
  // the worksheets. The defined name Total points at C20 of the first sheet.
  p["xl/workbook.xml"] = std::string(kDecl) + "<workbook" + Ns() +
                         "><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>"
                         "<sheet name=\"Splice Loss 1310nm\" sheetId=\"1\" r:id=\"rId5\"/>"
                         "<sheet name=\"Splice Loss 1550nm\" sheetId=\"2\" r:id=\"rId3\"/>"
                         "<sheet name=\"Chart1\" sheetId=\"5\" r:id=\"rId4\"/>"
                         "<sheet name=\"Splice Loss 1625nm\" sheetId=\"3\" r:id=\"rId1\"/>"
                         "<sheet name=\"Notes\" sheetId=\"4\" r:id=\"rId2\"/>"
                         "</sheets><definedNames><definedName name=\"Total\">'Splice Loss 1310nm'!$C$20</definedName>"
                         "</definedNames></workbook>";
  // Targets come in three forms, each resolved by SheetPart: absolute from the package root
  // (rId1), parent-relative (rId2) and relative to xl/ (the rest).
  p["xl/_rels/workbook.xml.rels"] =
      std::string(kDecl) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
      "<Relationship Id=\"rId1\" Type=\"" + RelType("worksheet") + "\" Target=\"/xl/worksheets/sheet3.xml\"/>" +
      "<Relationship Id=\"rId2\" Type=\"" + RelType("worksheet") + "\" Target=\"../xl/worksheets/sheet4.xml\"/>" +
      "<Relationship Id=\"rId3\" Type=\"" + RelType("worksheet") + "\" Target=\"worksheets/sheet2.xml\"/>" +
      "<Relationship Id=\"rId4\" Type=\"" + RelType("chartsheet") + "\" Target=\"chartsheets/sheet1.xml\"/>" +
      "<Relationship Id=\"rId5\" Type=\"" + RelType("worksheet") + "\" Target=\"worksheets/sheet1.xml\"/>" +
      "<Relationship Id=\"rId6\" Type=\"" + RelType("styles") + "\" Target=\"styles.xml\"/>" +
      "<Relationship Id=\"rId7\" Type=\"" + RelType("sharedStrings") + "\" Target=\"sharedStrings.xml\"/>" +
      "<Relationship Id=\"rId8\" Type=\"" + RelType("calcChain") + "\" Target=\"calcChain.xml\"/>" +
      "</Relationships>";
  // The cellXfs indices used by the sheets: 2 is the custom "0.000" format 164, 3 to 5 are
  // built-in number formats, and 6 is an unlocked cell.
  p["xl/styles.xml"] =
      std::string(kDecl) + "<styleSheet xmlns=\"" + kMain +
      "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
      "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Arial\"/></font></fonts>"
      "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
      "patternType=\"gray125\"/></fill></fills>"
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
      "<cellXfs count=\"7\">"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
      "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"10\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyProtection=\"1\">"
      "<protection locked=\"0\"/></xf>"
      "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
      "</styleSheet>";
  p["xl/sharedStrings.xml"] = std::string(kDecl) + "<sst xmlns=\"" + kMain +
                              "\" count=\"2\" uniqueCount=\"2\"><si><t>Splice report</t></si><si><t>Fibre</t></si>"
                              "</sst>";
  // Among the variants: a whitespace-only inline string in A1, kept because At parses with
  // parse_ws_pcdata, and a shared-string cell in A2. Also present are C20 and D20 with formulas
  // and cached values, a row-level style on row 22, a shared formula over D40:F40 and an array
  // formula over H50:I50. Columns D to Z default to style 2.
  p["xl/worksheets/sheet1.xml"] =
      std::string(kDecl) + "<worksheet" + Ns() +
      "><dimension ref=\"A1:I50\"/><cols><col min=\"4\" max=\"26\" width=\"10\" style=\"2\" customWidth=\"1\"/>"
      "</cols><sheetData>"
      "<row r=\"1\" spans=\"1:1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> </t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>"
      "<row r=\"14\" spans=\"4:4\"><c r=\"D14\" s=\"3\"><v>9</v></c></row>"
      "<row r=\"20\"><c r=\"C20\"><f>SUM(D20:Z20)</f><v>5</v></c><c r=\"D20\"><f>2+3</f><v>5</v></c></row>"
      "<row r=\"22\" s=\"4\" customFormat=\"1\"><c r=\"A22\"><v>1</v></c></row>"
      "<row r=\"40\"><c r=\"D40\"><f t=\"shared\" ref=\"D40:F40\" si=\"0\">D20*2</f><v>10</v></c>"
      "<c r=\"E40\"><f t=\"shared\" si=\"0\"/><v>0</v></c><c r=\"F40\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
      "<row r=\"50\"><c r=\"H50\"><f t=\"array\" ref=\"H50:I50\">D20:E20*1</f><v>5</v></c><c r=\"I50\"><v>0</v>"
      "</c></row>"
      "</sheetData></worksheet>";
  // Rows and cells without r attributes: At numbers them one past the previous, so the first row
  // gives A1 and B1 (value 7), and the last gives A30 and B30.
  p["xl/worksheets/sheet2.xml"] =
      std::string(kDecl) + "<worksheet" + Ns() +
      "><sheetData>"
      "<row><c t=\"s\"><v>1</v></c><c><v>7</v></c></row>"
      "<row r=\"14\"><c r=\"A14\" t=\"inlineStr\"><is><t>Loc</t></is></c></row>"
      "<row r=\"15\"><c r=\"F15\" s=\"5\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
      "<row r=\"30\"><c><v>1</v></c><c><v>2</v></c></row>"
      "</sheetData></worksheet>";
  // Every element carries the x: prefix. At compares local names only, so this sheet reads like
  // the others.
  p["xl/worksheets/sheet3.xml"] = std::string(kDecl) + "<x:worksheet xmlns:x=\"" + kMain + "\" xmlns:r=\"" + kRel +
                                  "\"><x:dimension ref=\"A1\"/><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>3</x:v>"
                                  "</x:c></x:row></x:sheetData></x:worksheet>";
  p["xl/worksheets/sheet4.xml"] = std::string(kDecl) + "<worksheet" + Ns() +
                                  "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>notes</t></is></c>"
                                  "</row></sheetData></worksheet>";
  p["xl/chartsheets/sheet1.xml"] = std::string(kDecl) + "<chartsheet" + Ns() +
                                   "><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><drawing r:id=\"rId1\"/>"
                                   "</chartsheet>";
  p["xl/chartsheets/_rels/sheet1.xml.rels"] =
      std::string(kDecl) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
      "<Relationship Id=\"rId1\" Type=\"" + RelType("drawing") + "\" Target=\"../drawings/drawing1.xml\"/>" +
      "</Relationships>";
  p["xl/drawings/drawing1.xml"] = std::string(kDecl) +
                                  "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
                                  "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/"
                                  "main\"/>";
  // The calc chain lists C20, D20 and D40, the cells holding formulas other than the
  // shared-formula children and the array formula.
  p["xl/calcChain.xml"] = std::string(kDecl) + "<calcChain xmlns=\"" + kMain +
                          "\"><c r=\"C20\" i=\"1\"/><c r=\"D20\"/><c r=\"D40\"/></calcChain>";
  // A binary part with embedded zero bytes. The explicit length of 22 keeps the bytes after the
  // first zero, and [Content_Types].xml has no entry for it.
  p["xl/vbaProject.bin"] = std::string("\xD0\xCF\x11\xE0\x01\x02\x03 macro bytes \x00\xFF", 22);
  return p;
}

std::vector<std::pair<std::string, Entry>> ReadZip(const Bytes& zip) {
  std::vector<std::pair<std::string, Entry>> out;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(zip.data(), zip.size(), 0, &err);
  // ZIP_CHECKCONS makes libzip run its consistency checks on open. An archive that fails them
  // yields an empty result, the same as an unreadable one.
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err) : nullptr;
  zip_error_fini(&err);
  if (!za) {
    if (src) zip_source_free(src);
    return out;
  }
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    Entry e;
    e.crc = st.crc;
    e.method = st.comp_method;
    // The entry is sized to the uncompressed length from zip_stat. If the entry cannot be opened,
    // it stays zero-filled at that size.
    e.data.resize(static_cast<size_t>(st.size));
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (f) {
      zip_fread(f, e.data.data(), st.size);
      zip_fclose(f);
    }
    out.emplace_back(st.name, std::move(e));
  }
  // zip_discard closes the read-only archive without writing anything back.
  zip_discard(za);
  return out;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty buffer, which ReadZip turns into no entries.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Book::Book(const std::string& path) {
  entries_ = ReadZip(ReadFile(path));
  // The book is usable only when at least one entry was read.
  ok_ = !entries_.empty();
}

const Entry* Book::Find(const std::string& part) const {
  for (const auto& [name, e] : entries_)
    if (name == part) return &e;
  return nullptr;
}

std::string Book::SheetPart(const std::string& sheet) const {
  const Entry* wb = Find("xl/workbook.xml");
  const Entry* rels = Find("xl/_rels/workbook.xml.rels");
  if (!wb || !rels) return {};
  pugi::xml_document w, r;
  w.load_string(wb->data.c_str());
  r.load_string(rels->data.c_str());
  std::string id;
  // The sheet's relationship id is read from the literal r:id attribute. When the same name
  // appears twice, the last one wins.
  for (pugi::xml_node s : w.document_element().child("sheets").children("sheet"))
    if (sheet == s.attribute("name").value()) id = s.attribute("r:id").value();
  for (pugi::xml_node rel : r.document_element().children("Relationship"))
    if (id == rel.attribute("Id").value()) {
      std::string t = rel.attribute("Target").value();
      // Examples: "/xl/worksheets/sheet3.xml" becomes "xl/worksheets/sheet3.xml",
      // "../xl/worksheets/sheet4.xml" becomes "xl/worksheets/sheet4.xml", and
      // "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml".
      if (t.rfind("/", 0) == 0) return t.substr(1);
      if (t.rfind("../", 0) == 0) return t.substr(3);
      return "xl/" + t;
    }
  return {};
}

namespace {
// Drops any namespace prefix, so x:row and row compare equal.
std::string Local(const char* name) {
  std::string n(name);
  const size_t c = n.find(':');
  return c == std::string::npos ? n : n.substr(c + 1);
}
// Bijective base 26, most significant letter first. 28 gives "AB": (28 - 1) % 26 = 1 gives B, then
// c = 1 gives A. 0 gives an empty string.
std::string ColumnLetters(int c) {
  std::string s;
  for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}
// Reads the leading capital letters only, so "AB12" gives 1 * 26 + 2 = 28. A reference starting
// with no capital letter gives 0.
int ColumnOf(const std::string& ref) {
  int c = 0;
  for (char ch : ref) {
    if (ch < 'A' || ch > 'Z') break;
    c = c * 26 + (ch - 'A' + 1);
  }
  return c;
}
}  // namespace

Cell Book::At(const std::string& sheet, const std::string& ref) const {
  Cell cell;
  const Entry* e = Find(SheetPart(sheet));
  if (!e) return cell;
  pugi::xml_document doc;
  // parse_ws_pcdata keeps whitespace-only text nodes, so a cell holding " " reads back as " " and
  // not as empty.
  doc.load_buffer(e->data.data(), e->data.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  pugi::xml_node data;
  for (pugi::xml_node n : doc.document_element().children())
    if (Local(n.name()) == "sheetData") data = n;
  int row = 0;
  for (pugi::xml_node r : data.children()) {
    if (Local(r.name()) != "row") continue;
    // A row without r is one past the previous row, and the first such row is row 1. Columns
    // restart at 0 in each row and follow the same rule.
    row = r.attribute("r") ? r.attribute("r").as_int() : row + 1;
    int col = 0;
    for (pugi::xml_node c : r.children()) {
      if (Local(c.name()) != "c") continue;
      col = c.attribute("r") ? ColumnOf(c.attribute("r").value()) : col + 1;
      // The cell's position is rebuilt as letters plus row number and compared with ref as exact
      // text, so ref must be in capitals with no $ signs.
      if (ColumnLetters(col) + std::to_string(row) != ref) continue;
      cell.present = true;
      cell.type = c.attribute("t").value();
      cell.style = c.attribute("s").value();
      for (pugi::xml_node k : c.children()) {
        const std::string l = Local(k.name());
        // For t="s" the value is the shared-string index as written, not the resolved string.
        // Inline strings join all their t pieces.
        if (l == "v") cell.value = k.text().get();
        if (l == "f") cell.formula = true;
        if (l == "is")
          for (pugi::xml_node t : k.children())
            if (Local(t.name()) == "t") cell.value += t.text().get();
      }
      return cell;
    }
  }
  return cell;
}

namespace {
// One shell word, whatever it holds.
std::string ShellWord(const std::string& s) {
  // Wraps the text in single quotes and turns each embedded quote into '\'' so the shell
  // reassembles it. For example, it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
}  // namespace

std::string CheckWithOpenpyxl(const std::string& path, const std::vector<std::string>& checks) {
  // The system's interpreter: the one scripts/setup installs openpyxl for.
  std::string cmd = "/usr/bin/python3 ";
  cmd += ShellWord(LUMA_TESTS_DIR "/support/xlsx_check.py");
  cmd += ' ';
  cmd += ShellWord(path);
  for (const std::string& c : checks) {
    cmd += ' ';
    cmd += ShellWord(c);
  }
  // stderr is merged into the returned text, so script errors come back to the test.
  cmd += " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "cannot run /usr/bin/python3";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  // Any exit code with some output returns the output as it is. Only a failing run that printed
  // nothing gets the fixed message.
  if (rc != 0 && out.empty()) out = "checker failed";
  return out;
}

}  // namespace xlsxfix
