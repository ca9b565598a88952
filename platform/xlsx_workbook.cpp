/*
 * Opens an .xlsx workbook into memory, sets single cells and writes the archive back with only the
 * edited parts replaced. Open reads every zip entry into Impl::parts under size and ratio limits,
 * finds the workbook part through the package relationships, reads the cell styles and lists the
 * sheets. SetCell parses a sheet's XML on first use, refuses array-formula, locked and
 * shared-formula cells, then writes a number or inline string in row and column order. Build
 * reserialises dirty sheets and the workbook, drops the calculation chain once a formula was
 * overwritten, and rebuilds the archive from the original bytes; Save writes it.
 */
#include "platform/xlsx_workbook.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <pugixml.hpp>

#include "platform/fileio.h"
#include "platform/textcodec.h"

namespace plat {

namespace {

// Cap on the sum of all uncompressed part sizes, 512 MiB; Open adds each part as it reads it.
constexpr uint64_t kMaxTotalBytes = uint64_t{512} << 20;
// Bounds for references and SetCell: rows 1..kMaxRows, columns 1..kMaxColumns, the last column
// being "XFD" by ColumnName.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// Two accepted spellings of each namespace; IsOneOf compares a value with both entries.
constexpr const char* kMainNs[] = {"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                                   "http://purl.oclc.org/ooxml/spreadsheetml/main"};
constexpr const char* kRelNs[] = {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                                  "http://purl.oclc.org/ooxml/officeDocument/relationships"};

// Parsed as the file holds it: whitespace-only text kept, no line-end or
// attribute-whitespace normalisation, so that what is written back differs
// only where it was edited.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata |
                                   pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi |
                                   pugi::parse_doctype;
// Raw output with no added declaration; a declaration node kept by the parse is written back as it
// was.
constexpr unsigned kSaveOptions = pugi::format_raw | pugi::format_no_declaration;

// The file name alone, in double quotes, for the error messages.
std::string Quoted(const std::string& path) {
  // Appended, not "literal" + temporary: GCC 12 warns of a false overlap there.
  std::string quoted = "\"";
  quoted += FileNameOfPath(path);
  quoted += '"';
  return quoted;
}

// "x:row" gives "row"; a name with no colon is returned whole.
std::string_view LocalName(const char* name) {
  std::string_view n(name);
  const size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The prefix with its colon ("x:" for "x:row"), or empty, so it can be put straight in front of a
// local name.
std::string PrefixOf(const char* name) {
  std::string_view n(name);
  const size_t colon = n.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(n.substr(0, colon + 1));
}

// The namespace a prefix ("" for the default) stands for at node.
std::string NamespaceFor(pugi::xml_node node, const std::string& prefix) {
  // Walks from node up to the root, so the nearest declaration wins; empty when nothing declares
  // the prefix.
  const std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
  for (pugi::xml_node n = node; n; n = n.parent())
    if (pugi::xml_attribute a = n.attribute(attr.c_str())) return a.value();
  return {};
}

bool IsOneOf(const std::string& value, const char* const (&list)[2]) { return value == list[0] || value == list[1]; }

// The colon is removed so NamespaceFor looks up "xmlns:x"; an unprefixed element falls to the
// default "xmlns".
bool InMainNs(pugi::xml_node node) {
  std::string prefix = PrefixOf(node.name());
  if (!prefix.empty()) prefix.pop_back();
  return IsOneOf(NamespaceFor(node, prefix), kMainNs);
}

// The first element child with that local name under any prefix, or a null node; pugixml null
// nodes give null children, so chained lookups stay null.
pugi::xml_node Child(pugi::xml_node parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c.name()) == local) return c;
  return {};
}

template <class Fn>
void ForChildren(pugi::xml_node parent, std::string_view local, Fn fn) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c.name()) == local) fn(c);
}

// The relationship id attribute (r:id under whatever prefix).
std::string RelId(pugi::xml_node node) {
  // Any attribute named prefix:id counts when its prefix maps to one of kRelNs; an unprefixed "id"
  // is never taken.
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name(a.name());
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos || name.substr(colon + 1) != "id") continue;
    if (IsOneOf(NamespaceFor(node, std::string(name.substr(0, colon))), kRelNs)) return a.value();
  }
  return {};
}

// New elements borrow the prefix of an existing node, so they land in the same namespace as their
// neighbours.
std::string ElementName(pugi::xml_node like, const char* local) { return PrefixOf(like.name()) + local; }

bool EndsWithText(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

struct Rel {
  std::string id, type, target;  // target: the part name, resolved
};

// "xl/worksheets/../x.xml" -> "xl/x.xml"; false when it climbs out.
bool NormalisePartName(const std::string& name, std::string& out) {
  std::vector<std::string> parts;
  size_t pos = 0;
  // The "<=" lets the last segment, or the empty one after a trailing slash, be seen once; e.g.
  // "a/./b//../c" keeps a, pushes b, pops it at "..", then gives "a/c".
  while (pos <= name.size()) {
    size_t end = name.find('/', pos);
    if (end == std::string::npos) end = name.size();
    const std::string seg = name.substr(pos, end - pos);
    if (seg == "..") {
      // A ".." with nothing left to pop would leave the package root, so the name is refused.
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    pos = end + 1;
  }
  out.clear();
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  // An empty result, as from "." or "/", counts as failure too.
  return !out.empty();
}

// The folder with its trailing slash: "xl/workbook.xml" gives "xl/", a top-level part gives "".
std::string FolderOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; "book.xml" gives "_rels/book.xml.rels".
std::string RelsPartFor(const std::string& part) {
  const size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + name + ".rels";
}

struct CellRef {
  int row = 0, col = 0;
};

// "AB12" -> row 12, column 28; the letters alone give row 0.
bool ParseCellRef(std::string_view s, CellRef& ref, bool needRow = true) {
  size_t i = 0;
  // One "$" absolute marker is allowed before the letters and one before the digits.
  if (i < s.size() && s[i] == '$') ++i;
  long col = 0;
  const size_t letters = i;
  while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) {
    // Bijective base 26 with 'A' as 1: "AB" is 1*26+2 = 28; "| 0x20" folds upper case onto lower.
    col = col * 26 + ((s[i] | 0x20) - 'a' + 1);
    // Checked per letter, so a long run of letters stops before the value can overflow.
    if (col > kMaxColumns) return false;
    ++i;
  }
  if (i == letters) return false;
  if (i < s.size() && s[i] == '$') ++i;
  long row = 0;
  const size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    row = row * 10 + (s[i] - '0');
    if (row > kMaxRows) return false;
    ++i;
  }
  // All text must be consumed; with needRow the digits are required and the row must be at least
  // 1, so "A0" and "A" fail.
  if (i != s.size() || (needRow && (i == digits || row < 1))) return false;
  ref = {static_cast<int>(row), static_cast<int>(col)};
  return true;
}

// A single reference gives a one-cell range; with a colon both ends must parse, as in "B2:D5".
bool ParseRange(std::string_view s, CellRef& a, CellRef& b) {
  const size_t colon = s.find(':');
  if (colon == std::string_view::npos) {
    if (!ParseCellRef(s, a)) return false;
    b = a;
    return true;
  }
  return ParseCellRef(s.substr(0, colon), a) && ParseCellRef(s.substr(colon + 1), b);
}

// The whole text must be a decimal integer of at least 1: "", "0", "-3", "+3" and "12a" give
// nullopt.
std::optional<long> ParsePositive(const char* text) {
  long v = 0;
  const char* end = text + std::strlen(text);
  auto r = std::from_chars(text, end, v);
  if (r.ec != std::errc() || r.ptr != end || v < 1) return std::nullopt;
  return v;
}

// What SetCell needs of a cell style: whether it formats as text, which keeps digits from being
// stored as a number, and whether protection locks it, which holds unless the style says
// otherwise.
struct XfInfo {
  bool text = false;
  bool locked = true;
};

// One entry per sheet element of the workbook, in its order; doc is parsed only when a cell is
// first set, and dirty makes Build write it back.
struct Sheet {
  std::string name;
  std::string part;  // empty for a chart sheet or a missing target
  bool worksheet = false;
  std::unique_ptr<pugi::xml_document> doc;
  bool dirty = false;
};

class BufferWriter : public pugi::xml_writer {
public:
  // Collects pugixml's output into a string instead of a stream.
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
  std::string out;
};

std::string Serialise(const pugi::xml_document& doc) {
  BufferWriter w;
  doc.save(w, "", kSaveOptions, pugi::encoding_utf8);
  return w.out;
}

}  // namespace

// Everything read from the archive; parts stay as raw bytes until something parses them, and parts
// is keyed by the names as the archive spells them.
struct XlsxWorkbook::Impl {
  std::vector<uint8_t> bytes;  // the file as read
  std::vector<std::string> order;                  // part names in archive order
  std::map<std::string, std::string> parts;        // name -> uncompressed bytes
  std::map<std::string, std::string> byLowerName;  // OPC names compare regardless of case
  std::string workbookPart;
  std::unique_ptr<pugi::xml_document> workbookDoc;
  std::vector<Rel> workbookRels;
  std::vector<Sheet> sheets;
  std::vector<XfInfo> xfs;
  // Set once a cell holding a formula is overwritten; Build then removes the calculation chain.
  bool dropCalcChain = false;

  const std::string* Part(const std::string& name) const {
    // Looks up by the lowered name, so any spelling of a part's name finds it; null when no part
    // matches.
    auto it = byLowerName.find(AsciiLower(name));
    if (it == byLowerName.end()) return nullptr;
    return &parts.at(it->second);
  }
  std::string ActualName(const std::string& name) const {
    auto it = byLowerName.find(AsciiLower(name));
    return it == byLowerName.end() ? std::string() : it->second;
  }
  std::vector<Rel> ReadRels(const std::string& sourcePart) const;
  void ReadStyles(const std::string& stylesPart);
  pugi::xml_document* SheetDoc(int index, std::string& error, const std::string& path);
};

namespace {

std::unique_ptr<pugi::xml_document> ParseXml(const std::string& text) {
  auto doc = std::make_unique<pugi::xml_document>();
  // Null on a parse error or when there is no root element, so callers check only the pointer.
  if (!doc->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto)) return nullptr;
  if (!doc->document_element()) return nullptr;
  return doc;
}

}  // namespace

std::vector<Rel> XlsxWorkbook::Impl::ReadRels(const std::string& sourcePart) const {
  std::vector<Rel> rels;
  // An empty source means the package itself, whose relationships live in "_rels/.rels".
  const std::string* text = Part(sourcePart.empty() ? "_rels/.rels" : RelsPartFor(sourcePart));
  if (!text) return rels;
  auto doc = ParseXml(*text);
  if (!doc) return rels;
  const std::string folder = FolderOf(sourcePart);
  ForChildren(doc->document_element(), "Relationship", [&](pugi::xml_node r) {
    // External targets are not parts of the archive and are left out.
    if (std::string_view(r.attribute("TargetMode").value()) == "External") return;
    std::string target = r.attribute("Target").value();
    std::string resolved;
    // A leading slash means relative to the package root; otherwise relative to the source's
    // folder, so "worksheets/sheet1.xml" from "xl/workbook.xml" gives "xl/worksheets/sheet1.xml".
    if (!target.empty() && target[0] == '/')
      target = target.substr(1);
    else
      target = folder + target;
    // Targets that climb above the root, or normalise to nothing, are dropped.
    if (!NormalisePartName(target, resolved)) return;
    rels.push_back({r.attribute("Id").value(), r.attribute("Type").value(), resolved});
  });
  return rels;
}

void XlsxWorkbook::Impl::ReadStyles(const std::string& stylesPart) {
  const std::string* text = Part(stylesPart);
  if (!text) return;
  auto doc = ParseXml(*text);
  if (!doc) return;
  pugi::xml_node root = doc->document_element();
  std::map<long, bool> customText;
  ForChildren(Child(root, "numFmts"), "numFmt", [&](pugi::xml_node f) {
    // Maps each custom number format id to whether its code is exactly "@"; a format with no
    // readable id is stored under -1.
    customText[f.attribute("numFmtId").as_int(-1)] = std::string_view(f.attribute("formatCode").value()) == "@";
  });
  // xfs is indexed by a cell's s attribute, so cellXfs entries are appended in file order.
  ForChildren(Child(root, "cellXfs"), "xf", [&](pugi::xml_node xf) {
    XfInfo info;
    const int id = xf.attribute("numFmtId").as_int(0);
    auto it = customText.find(id);
    // Built-in format id 49, or a custom format whose code is "@", makes a text style.
    info.text = id == 49 || (it != customText.end() && it->second);
    if (pugi::xml_node p = Child(xf, "protection")) {
      const std::string_view locked = p.attribute("locked").value();
      // Only an explicit "0" or "false" unlocks; anything else keeps the default locked.
      if (locked == "0" || locked == "false") info.locked = false;
    }
    xfs.push_back(info);
  });
}

pugi::xml_document* XlsxWorkbook::Impl::SheetDoc(int index, std::string& error, const std::string& path) {
  Sheet& s = sheets[static_cast<size_t>(index)];
  // Parsed once and cached; on damage the document is reset, so each later call parses again and
  // reports the same error.
  if (!s.doc) {
    // A chart sheet or one with a missing target has an empty part name, which no stored part
    // matches, so it is reported as damaged.
    const std::string* text = Part(s.part);
    if (text) s.doc = ParseXml(*text);
    if (!s.doc || LocalName(s.doc->document_element().name()) != "worksheet" ||
        !Child(s.doc->document_element(), "sheetData")) {
      s.doc.reset();
      error = "The sheet \"" + s.name + "\" of the workbook " + Quoted(path) + " is damaged.";
      return nullptr;
    }
  }
  return s.doc.get();
}

XlsxWorkbook::XlsxWorkbook() : d_(std::make_unique<Impl>()) {}
XlsxWorkbook::~XlsxWorkbook() = default;

std::unique_ptr<XlsxWorkbook> XlsxWorkbook::Open(const std::string& path, std::string& error) {
  std::unique_ptr<XlsxWorkbook> wb(new XlsxWorkbook());
  wb->path_ = path;
  Impl& d = *wb->d_;
  const std::string name = Quoted(path);

  // A missing path and a folder get their own messages before anything is read.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = "The workbook " + name + " cannot be found.";
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    error = name + " is a folder, not a workbook.";
    return nullptr;
  }
  // Every failure other than TooLarge reads as "cannot be read".
  switch (ReadWholeFile(path, kMaxFileBytes, d.bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::TooLarge: error = "The workbook " + name + " is too large."; return nullptr;
    default: error = "The workbook " + name + " cannot be read."; return nullptr;
  }
  static constexpr uint8_t kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // A file starting with these eight bytes gets its own message before any zip parsing.
  if (d.bytes.size() >= 8 && std::memcmp(d.bytes.data(), kCompound, 8) == 0) {
    error = "The workbook " + name +
            " is an old-format (.xls) or password-protected workbook. Save it from your spreadsheet program as an "
            ".xlsx workbook without a password, then choose that file.";
    return nullptr;
  }

  const std::string damaged = "The workbook " + name + " is not a zip archive, or it is damaged.";
  zip_error_t zerr;
  zip_error_init(&zerr);
  // The source reads d.bytes with freep 0, so the buffer stays owned by the workbook.
  zip_source_t* src = zip_source_buffer_create(d.bytes.data(), d.bytes.size(), 0, &zerr);
  zip_error_fini(&zerr);
  if (!src) {
    error = damaged;
    return nullptr;
  }
  zip_error_init(&zerr);
  // ZIP_CHECKCONS asks libzip to check the archive's consistency while opening; on failure the
  // source is freed here.
  zip_t* za = zip_open_from_source(src, ZIP_CHECKCONS | ZIP_RDONLY, &zerr);
  zip_error_fini(&zerr);
  if (!za) {
    zip_source_free(src);
    error = damaged;
    return nullptr;
  }
  // Discards the read-only archive on every return from here on, success or error.
  struct Closer {
    zip_t* za;
    ~Closer() { zip_discard(za); }
  } closer{za};

  uint64_t total = 0;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t zs;
    zip_stat_init(&zs);
    // Every entry must stat and carry a name; one unreadable entry makes the whole file damaged.
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &zs) != 0 || !(zs.valid & ZIP_STAT_NAME)) {
      error = damaged;
      return nullptr;
    }
    if ((zs.valid & ZIP_STAT_ENCRYPTION_METHOD) && zs.encryption_method != ZIP_EM_NONE) {
      error = "The workbook " + name + " is password-protected. Save it without a password, then choose it again.";
      return nullptr;
    }
    const std::string entry = zs.name;
    if (entry.empty() || entry.back() == '/') continue;  // a folder entry
    // Deflate shrinks at most about 1:1032: a larger claim is damage.
    if ((zs.valid & ZIP_STAT_COMP_SIZE) && zs.size > zs.comp_size * 1100 + 4096) {
      error = damaged;
      return nullptr;
    }
    // Short-circuiting means total grows only when size is known and within kMaxPartBytes, so it
    // sums the parts accepted so far.
    if (!(zs.valid & ZIP_STAT_SIZE) || zs.size > kMaxPartBytes || (total += zs.size) > kMaxTotalBytes) {
      error = "The workbook " + name + " is too large.";
      return nullptr;
    }
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!f) {
      error = damaged;
      return nullptr;
    }
    std::string data(static_cast<size_t>(zs.size), '\0');
    zip_uint64_t got = 0;
    bool ok = true;
    // Reads until the stated size is filled; a zero or failed read before then counts as damage.
    while (got < zs.size) {
      const zip_int64_t r = zip_fread(f, data.data() + got, zs.size - got);
      if (r <= 0) {
        ok = false;
        break;
      }
      got += static_cast<zip_uint64_t>(r);
    }
    char extra;
    if (ok && zip_fread(f, &extra, 1) != 0) ok = false;  // longer than it says, or a CRC error at the end
    zip_fclose(f);
    if (!ok) {
      error = damaged;
      return nullptr;
    }
    // Part names compare without regard to ASCII case, so "A.xml" and "a.xml" in one archive
    // clash.
    const std::string lower = AsciiLower(entry);
    if (d.byLowerName.count(lower)) {
      error = damaged;  // two parts of one name
      return nullptr;
    }
    d.byLowerName[lower] = entry;
    d.order.push_back(entry);
    d.parts[entry] = std::move(data);
  }

  const std::string notWorkbook = name + " is not an .xlsx workbook.";
  for (const Rel& r : d.ReadRels(""))
    if (EndsWithText(r.type, "/officeDocument")) {
      d.workbookPart = d.ActualName(r.target);
      break;
    }
  if (d.workbookPart.empty()) {
    error = notWorkbook;
    return nullptr;
  }
  // parts is keyed by the actual name, so this finds the part read above.
  d.workbookDoc = ParseXml(d.parts[d.workbookPart]);
  if (!d.workbookDoc || LocalName(d.workbookDoc->document_element().name()) != "workbook" ||
      !InMainNs(d.workbookDoc->document_element())) {
    error = notWorkbook;
    return nullptr;
  }
  d.workbookRels = d.ReadRels(d.workbookPart);
  // ReadStyles runs for each relationship of styles type, each appending to xfs.
  for (const Rel& r : d.workbookRels)
    if (EndsWithText(r.type, "/styles")) d.ReadStyles(r.target);

  // Sheets keep workbook order whatever their type; the position in d.sheets is the sheet number
  // SetCell takes. A sheet whose r:id matches no relationship keeps an empty part and is not a
  // worksheet.
  ForChildren(Child(d.workbookDoc->document_element(), "sheets"), "sheet", [&](pugi::xml_node s) {
    Sheet sheet;
    sheet.name = s.attribute("name").value();
    const std::string id = RelId(s);
    for (const Rel& r : d.workbookRels)
      if (!id.empty() && r.id == id) {
        sheet.worksheet = EndsWithText(r.type, "/worksheet");
        sheet.part = d.ActualName(r.target);
        break;
      }
    d.sheets.push_back(std::move(sheet));
  });
  return wb;
}

std::vector<std::string> XlsxWorkbook::WorksheetNames() const {
  std::vector<std::string> names;
  for (const Sheet& s : d_->sheets)
    if (s.worksheet) names.push_back(s.name);
  return names;
}

int XlsxWorkbook::FindWorksheet(const std::string& name) const {
  if (name.empty()) return -1;
  // Sheet names compare regardless of case (ASCII letters; others as they
  // stand).
  for (size_t i = 0; i < d_->sheets.size(); ++i) {
    const Sheet& s = d_->sheets[i];
    // The index counts every sheet, chart sheets included, so it need not match a position in
    // WorksheetNames.
    if (s.worksheet && !s.part.empty() && EqualsNoCaseAscii(s.name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::string XlsxWorkbook::ColumnName(int column) {
  std::string s;
  // Bijective base 26: 28 gives 27 % 26 = 1, "B", then (28-1)/26 = 1 gives "A", so "AB"; 0 or less
  // gives "".
  for (int c = column; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

// Accepts "12", "-0.5", ".5", "3." and "1e-3"; refuses "", "+", "1e", " 1" and "0x1A".
bool XlsxWorkbook::ParseTypedNumber(const std::string& text, double& value) {
  // Digits with an optional sign, point and exponent; nothing else.
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exp = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  if (i != n) return false;
  // from_chars takes no leading '+', so it is skipped; a '-' is passed on.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  double v = 0;
  auto r = std::from_chars(first, text.data() + n, v);
  // Out-of-range text such as "1e999" fails through ec or isfinite, so no infinity is stored.
  if (r.ec != std::errc() || r.ptr != text.data() + n || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string XlsxWorkbook::NumberText(double v) {
  // Zero, including -0, is written "0".
  if (v == 0) return "0";
  char buf[64];
  // to_chars with no format gives the shortest text that reads back as the same double, e.g. 1000
  // as "1000".
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

namespace {

// Gives every row of sheetData, and every cell of row, its position as an
// r attribute where the file left it to their order.
void NumberRows(pugi::xml_node sheetData) {
  long cur = 0;
  ForChildren(sheetData, "row", [&](pugi::xml_node row) {
    pugi::xml_attribute r = row.attribute("r");
    // A row with a usable r resets the count; after r="5", an unnumbered row becomes 6 and an
    // unreadable r is overwritten with 6.
    if (auto v = r ? ParsePositive(r.value()) : std::nullopt) {
      cur = *v;
    } else {
      ++cur;
      (r ? r : row.append_attribute("r")).set_value(std::to_string(cur).c_str());
    }
  });
}

// 0 when r is missing or unreadable; SetCell calls it only after NumberRows has numbered every
// row.
long RowNumber(pugi::xml_node row) { return ParsePositive(row.attribute("r").value()).value_or(0); }

int CellColumn(pugi::xml_node c, int previous) {
  CellRef ref;
  // A cell without a readable r sits one column after the one before it, as the file's order
  // implies.
  if (ParseCellRef(c.attribute("r").value(), ref)) return ref.col;
  return previous + 1;
}

void NumberCells(pugi::xml_node row, long rowNumber) {
  int cur = 0;
  ForChildren(row, "c", [&](pugi::xml_node c) {
    CellRef ref;
    if (ParseCellRef(c.attribute("r").value(), ref)) {
      cur = ref.col;
      return;
    }
    // Clamped at kMaxColumns; an unnumbered cell after "C7" in row 7 becomes "D7".
    cur = std::min(cur + 1, kMaxColumns);
    pugi::xml_attribute r = c.attribute("r");
    (r ? r : c.append_attribute("r"))
        .set_value((XlsxWorkbook::ColumnName(cur) + std::to_string(rowNumber)).c_str());
  });
}

// Inserts a new element before `before` (or at the end of parent, ahead of
// an extLst).
pugi::xml_node InsertElement(pugi::xml_node parent, pugi::xml_node before, const std::string& name) {
  if (before) return parent.insert_child_before(name.c_str(), before);
  if (pugi::xml_node ext = Child(parent, "extLst")) return parent.insert_child_before(name.c_str(), ext);
  return parent.append_child(name.c_str());
}

bool Inside(const CellRef& a, const CellRef& b, int row, int col) {
  // The range's ends may come in either order; min and max normalise them.
  return row >= std::min(a.row, b.row) && row <= std::max(a.row, b.row) && col >= std::min(a.col, b.col) &&
         col <= std::max(a.col, b.col);
}

void GrowDimension(pugi::xml_node worksheet, int row, int col) {
  pugi::xml_node dim = Child(worksheet, "dimension");
  if (!dim) return;
  CellRef a, b;
  std::string ref;
  // Only an existing dimension is changed; ref "B2:D5" with a cell at row 7, column 1 becomes
  // "A2:D7", and an unreadable ref becomes that cell alone.
  if (ParseRange(dim.attribute("ref").value(), a, b)) {
    const CellRef lo{std::min({a.row, b.row, row}), std::min({a.col, b.col, col})};
    const CellRef hi{std::max({a.row, b.row, row}), std::max({a.col, b.col, col})};
    ref = XlsxWorkbook::ColumnName(lo.col) + std::to_string(lo.row);
    // A range that covers one cell is written without a colon, as "A1".
    if (lo.row != hi.row || lo.col != hi.col) ref += ":" + XlsxWorkbook::ColumnName(hi.col) + std::to_string(hi.row);
  } else {
    ref = XlsxWorkbook::ColumnName(col) + std::to_string(row);
  }
  pugi::xml_attribute r = dim.attribute("ref");
  (r ? r : dim.append_attribute("ref")).set_value(ref.c_str());
}

void WidenSpans(pugi::xml_node row, int col) {
  pugi::xml_attribute spans = row.attribute("spans");
  if (!spans) return;
  const std::string_view s = spans.value();
  const size_t colon = s.find(':');
  int lo = 0, hi = 0;
  if (colon == std::string_view::npos || std::from_chars(s.data(), s.data() + colon, lo).ptr != s.data() + colon ||
      std::from_chars(s.data() + colon + 1, s.data() + s.size(), hi).ptr != s.data() + s.size() || lo < 1 ||
      hi < lo) {
    row.remove_attribute(spans);  // a list or something unreadable: optional, so dropped
    return;
  }
  // "1:3" with column 5 becomes "1:5"; a column already inside leaves the attribute alone.
  if (col >= lo && col <= hi) return;
  spans.set_value((std::to_string(std::min(lo, col)) + ":" + std::to_string(std::max(hi, col))).c_str());
}

// The style a new cell at column col of row takes.
int NewCellStyle(pugi::xml_node worksheet, pugi::xml_node row, int col) {
  // A row marked customFormat lends its s style to new cells; otherwise the last cols entry whose
  // min..max covers the column decides, else style 0.
  const std::string_view custom = row ? row.attribute("customFormat").value() : "";
  if (custom == "1" || custom == "true") return row.attribute("s").as_int(0);
  int style = 0;
  ForChildren(Child(worksheet, "cols"), "col", [&](pugi::xml_node c) {
    if (col >= c.attribute("min").as_int(0) && col <= c.attribute("max").as_int(-1))
      style = c.attribute("style").as_int(0);
  });
  return style;
}

}  // namespace

bool XlsxWorkbook::SetCell(int sheet, int row, int column, const std::string& text, std::string& error) {
  if (sheet < 0 || static_cast<size_t>(sheet) >= d_->sheets.size()) {
    error = "No such sheet.";
    return false;
  }
  const std::string sheetName = d_->sheets[static_cast<size_t>(sheet)].name;
  const std::string ref = ColumnName(column) + std::to_string(row);
  // Checked before the sheet is parsed; ref is built first only for the messages.
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
    error = "The cell (" + std::to_string(row) + ", " + std::to_string(column) + ") is outside the sheet.";
    return false;
  }
  pugi::xml_document* doc = d_->SheetDoc(sheet, error, path_);
  if (!doc) return false;
  pugi::xml_node ws = doc->document_element();
  pugi::xml_node data = Child(ws, "sheetData");

  // Refusals first, before anything of the sheet changes.
  pugi::xml_node rowNode, cellNode;
  {
    // This pass only locates the row and cell, numbering them as NumberRows and NumberCells would,
    // and writes nothing, so a refusal leaves the sheet untouched.
    long cur = 0;
    for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
      if (r.type() != pugi::node_element || LocalName(r.name()) != "row") continue;
      // An unreadable r counts as the previous row plus one, as NumberRows gives.
      cur = ParsePositive(r.attribute("r").value()).value_or(cur + 1);
      if (cur == row) {
        rowNode = r;
        break;
      }
    }
    int col = 0;
    if (rowNode)
      for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || LocalName(c.name()) != "c") continue;
        col = CellColumn(c, col);
        if (col == column) {
          cellNode = c;
          break;
        }
      }
  }
  // Every formula of the sheet, kept for the array and shared-formula checks.
  std::vector<pugi::xml_node> formulas;
  ForChildren(data, "row", [&](pugi::xml_node r) {
    ForChildren(r, "c", [&](pugi::xml_node c) {
      if (pugi::xml_node f = Child(c, "f")) formulas.push_back(f);
    });
  });
  for (pugi::xml_node f : formulas) {
    if (std::string_view(f.attribute("t").value()) != "array") continue;
    CellRef a, b;
    // An array formula whose ref covers the target refuses the edit, whichever cell holds it.
    if (ParseRange(f.attribute("ref").value(), a, b) && Inside(a, b, row, column)) {
      error = "Cannot change part of an array formula: cell " + ref + " of sheet \"" + sheetName + "\".";
      return false;
    }
  }
  // An existing cell keeps its style; a new one takes NewCellStyle's; an index outside xfs falls
  // back to XfInfo's defaults, non-text and locked.
  const int style = cellNode ? cellNode.attribute("s").as_int(0) : NewCellStyle(ws, rowNode, column);
  const XfInfo xf = style >= 0 && static_cast<size_t>(style) < d_->xfs.size() ? d_->xfs[static_cast<size_t>(style)]
                                                                             : XfInfo{};
  if (pugi::xml_node prot = Child(ws, "sheetProtection")) {
    const std::string_view on = prot.attribute("sheet").value();
    // Refused only when sheetProtection turns the sheet on and the cell's style is locked.
    if ((on == "1" || on == "true") && xf.locked) {
      error = "The cell " + ref + " of sheet \"" + sheetName + "\" is locked on a protected sheet.";
      return false;
    }
  }
  pugi::xml_node oldFormula = cellNode ? Child(cellNode, "f") : pugi::xml_node();
  // A cell holding a shared formula's master (t="shared" with ref) is refused while another
  // formula carries the same si, as those cells take their formula from it.
  if (oldFormula && std::string_view(oldFormula.attribute("t").value()) == "shared" &&
      oldFormula.attribute("ref")) {
    const std::string si = oldFormula.attribute("si").value();
    for (pugi::xml_node f : formulas)
      if (f != oldFormula && std::string_view(f.attribute("t").value()) == "shared" &&
          si == f.attribute("si").value()) {
        error = "Cannot change the cell " + ref + " of sheet \"" + sheetName +
                "\": other cells share its formula.";
        return false;
      }
  }

  // The edit.
  NumberRows(data);
  rowNode = pugi::xml_node();
  pugi::xml_node before;
  // Stops at the row numbered row, or at the first row numbered above it to insert before; no
  // match appends at the end.
  ForChildren(data, "row", [&](pugi::xml_node r) {
    if (rowNode || before) return;
    const long n = RowNumber(r);
    if (n == row)
      rowNode = r;
    else if (n > row)
      before = r;
  });
  if (!rowNode) {
    rowNode = InsertElement(data, before, ElementName(data, "row"));
    // A new row carries only its number; with no spans attribute, WidenSpans leaves it alone.
    rowNode.append_attribute("r").set_value(std::to_string(row).c_str());
  }
  // Cells get explicit r values, so CellColumn(c, 0) below is exact.
  NumberCells(rowNode, row);
  cellNode = pugi::xml_node();
  before = pugi::xml_node();
  ForChildren(rowNode, "c", [&](pugi::xml_node c) {
    if (cellNode || before) return;
    const int col = CellColumn(c, 0);
    if (col == column)
      cellNode = c;
    else if (col > column)
      before = c;
  });
  if (!cellNode) {
    cellNode = InsertElement(rowNode, before, ElementName(rowNode, "c"));
    cellNode.append_attribute("r").set_value(ref.c_str());
    // Style 0 is the default, so it is left out.
    if (style != 0) cellNode.append_attribute("s").set_value(std::to_string(style).c_str());
  }
  // Overwriting a formula leaves the calculation chain listing a cell that no longer has one, so
  // Build drops it.
  if (Child(cellNode, "f")) d_->dropCalcChain = true;
  // Type and metadata attributes and the old content go; s stays, so the cell keeps its style.
  for (const char* a : {"t", "cm", "vm"}) cellNode.remove_attribute(a);
  for (const char* c : {"f", "v", "is"})
    while (pugi::xml_node old = Child(cellNode, c)) cellNode.remove_child(old);

  double number = 0;
  pugi::xml_node ext = Child(cellNode, "extLst");
  // New children go in front of an extLst when one exists, so it stays last.
  auto add = [&](const char* local) {
    const std::string name = ElementName(cellNode, local);
    return ext ? cellNode.insert_child_before(name.c_str(), ext) : cellNode.append_child(name.c_str());
  };
  // A text-styled cell keeps even digit strings as text; otherwise a strict number becomes a v
  // element, e.g. "1e3" stored as "1000".
  if (!xf.text && ParseTypedNumber(text, number)) {
    add("v").text().set(NumberText(number).c_str());
  } else {
    // Anything else becomes an inline string, so the shared-strings part is never touched.
    cellNode.append_attribute("t").set_value("inlineStr");
    pugi::xml_node is = add("is");
    pugi::xml_node t = is.append_child(ElementName(cellNode, "t").c_str());
    // Leading or trailing whitespace gets xml:space="preserve" so readers keep it.
    if (!text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                          std::isspace(static_cast<unsigned char>(text.back()))))
      t.append_attribute("xml:space").set_value("preserve");
    t.text().set(text.c_str());
  }
  // Only after the content is in place are the dimension and spans widened and the sheet marked
  // for Build.
  GrowDimension(ws, row, column);
  WidenSpans(rowNode, column);
  d_->sheets[static_cast<size_t>(sheet)].dirty = true;
  modified_ = true;
  return true;
}

namespace {

// The position calcPr takes among the workbook's children.
constexpr const char* kAfterCalcPr[] = {"oleSize",      "customWorkbookViews", "pivotCaches",
                                        "smartTagPr",   "smartTagTypes",       "webPublishing",
                                        "fileRecoveryPr", "webPublishObjects", "extLst"};

// Makes the workbook recalculate on opening, since cells set here carry no recomputed dependants;
// calcPr, when missing, goes before the first child named in kAfterCalcPr, else at the end.
void SetFullCalcOnLoad(pugi::xml_node workbook) {
  pugi::xml_node calc = Child(workbook, "calcPr");
  if (!calc) {
    pugi::xml_node before;
    for (pugi::xml_node c = workbook.first_child(); c && !before; c = c.next_sibling())
      for (const char* n : kAfterCalcPr)
        if (c.type() == pugi::node_element && LocalName(c.name()) == n) before = c;
    const std::string name = ElementName(workbook, "calcPr");
    calc = before ? workbook.insert_child_before(name.c_str(), before) : workbook.append_child(name.c_str());
  }
  pugi::xml_attribute a = calc.attribute("fullCalcOnLoad");
  (a ? a : calc.append_attribute("fullCalcOnLoad")).set_value("1");
}

// Reopens the original bytes as a writable archive, swaps and deletes parts, then reads the
// rebuilt archive back out of the buffer source.
class ZipBuild {
public:
  ~ZipBuild() {
    if (za_) zip_discard(za_);
    if (src_) zip_source_free(src_);
  }
  bool Open(const std::vector<uint8_t>& bytes) {
    zip_error_t err;
    zip_error_init(&err);
    src_ = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (src_) {
      // The extra reference keeps the source alive after zip_close, so Finish can still read the
      // new archive from it.
      zip_source_keep(src_);
      za_ = zip_open_from_source(src_, 0, &err);
    }
    zip_error_fini(&err);
    return za_ != nullptr;
  }
  bool Replace(const std::string& name, const std::string& data) {
    const zip_int64_t idx = zip_name_locate(za_, name.c_str(), 0);
    if (idx < 0) return false;
    // The source points into data with freep 0, which is why Build keeps the texts alive until the
    // archive is closed.
    zip_source_t* s = zip_source_buffer(za_, data.data(), data.size(), 0);
    if (!s) return false;
    if (zip_file_replace(za_, static_cast<zip_uint64_t>(idx), s, 0) != 0) {
      zip_source_free(s);
      return false;
    }
    // Replaced parts are stored deflated.
    return zip_set_file_compression(za_, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) == 0;
  }
  bool Delete(const std::string& name) {
    const zip_int64_t idx = zip_name_locate(za_, name.c_str(), 0);
    return idx >= 0 && zip_delete(za_, static_cast<zip_uint64_t>(idx)) == 0;
  }
  bool Finish(std::vector<uint8_t>& out) {
    // zip_close writes the changes into the buffer source; za_ is cleared so the destructor does
    // not discard it too.
    if (zip_close(za_) != 0) return false;
    za_ = nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(src_, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(src_) != 0) return false;
    out.resize(static_cast<size_t>(st.size));
    zip_uint64_t got = 0;
    while (got < st.size) {
      const zip_int64_t r = zip_source_read(src_, out.data() + got, st.size - got);
      if (r <= 0) break;
      got += static_cast<zip_uint64_t>(r);
    }
    zip_source_close(src_);
    return got == st.size;
  }

private:
  zip_source_t* src_ = nullptr;
  zip_t* za_ = nullptr;
};

}  // namespace

bool XlsxWorkbook::Build(std::vector<uint8_t>& out, std::string& error) {
  Impl& d = *d_;
  const std::string failed = "The workbook " + Quoted(path_) + " could not be put together again.";
  // The texts must live until the archive is closed.
  std::vector<std::pair<std::string, std::string>> replaced;
  std::vector<std::string> deleted;
  for (Sheet& s : d.sheets)
    if (s.dirty && s.doc) replaced.emplace_back(s.part, Serialise(*s.doc));
  if (modified_) {
    // Any edit also sets fullCalcOnLoad and rewrites the workbook part.
    SetFullCalcOnLoad(d.workbookDoc->document_element());
    replaced.emplace_back(d.workbookPart, Serialise(*d.workbookDoc));
  }
  if (d.dropCalcChain) {
    // Only the first calcChain relationship is handled: its part is deleted, its Relationship
    // removed from the workbook's rels, and its Override dropped from the content types.
    for (const Rel& r : d.workbookRels) {
      if (!EndsWithText(r.type, "/calcChain")) continue;
      const std::string chain = d.ActualName(r.target);
      if (!chain.empty()) deleted.push_back(chain);
      // Its relationship and its content-type override go with it.
      const std::string relsPart = d.ActualName(RelsPartFor(d.workbookPart));
      if (auto rels = relsPart.empty() ? nullptr : ParseXml(d.parts[relsPart])) {
        ForChildren(rels->document_element(), "Relationship", [&](pugi::xml_node n) {
          if (r.id == n.attribute("Id").value()) rels->document_element().remove_child(n);
        });
        replaced.emplace_back(relsPart, Serialise(*rels));
      }
      const std::string typesPart = d.ActualName("[Content_Types].xml");
      if (auto types = typesPart.empty() ? nullptr : ParseXml(d.parts[typesPart])) {
        std::vector<pugi::xml_node> drop;
        ForChildren(types->document_element(), "Override", [&](pugi::xml_node n) {
          // PartName carries a leading slash and compares without regard to ASCII case.
          if (EqualsNoCaseAscii(n.attribute("PartName").value(), "/" + r.target)) drop.push_back(n);
        });
        for (pugi::xml_node n : drop) types->document_element().remove_child(n);
        replaced.emplace_back(typesPart, Serialise(*types));
      }
      break;
    }
  }
  ZipBuild zip;
  // The archive is rebuilt from the bytes last read or saved, so parts nobody touched come through
  // as they were.
  if (!zip.Open(d.bytes)) {
    error = failed;
    return false;
  }
  for (const auto& [name, text] : replaced)
    if (!zip.Replace(name, text)) {
      error = failed;
      return false;
    }
  for (const std::string& name : deleted)
    if (!zip.Delete(name)) {
      error = failed;
      return false;
    }
  if (!zip.Finish(out)) {
    error = failed;
    return false;
  }
  return true;
}

bool XlsxWorkbook::Save(std::string& error) {
  std::vector<uint8_t> out;
  if (!Build(out, error)) return false;
  if (!WriteWholeFile(path_, out.data(), out.size())) {
    error = "The workbook " + Quoted(path_) + " could not be written; it was left as it was.";
    return false;
  }
  // On success the written bytes become the base of the next Build; on any failure error is set
  // and d_->bytes stays as it was.
  d_->bytes = std::move(out);
  return true;
}

}  // namespace plat
