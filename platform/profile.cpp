/*
 * Parses an INI file once into a preamble and ordered sections of entries, each keeping its raw
 * line. Save writes untouched lines back unchanged, apart from CR LF ends. Lookups and edits work
 * on this model. The Windows-style functions each build a fresh IniFile, so every call rereads the
 * file, and every write rewrites it whole. A failed read leaves the model empty and records
 * whether the file exists, which Save checks.
 */
#include "platform/profile.h"

#include <sys/stat.h>

#include <cstdint>
#include <iterator>
#include <utility>

#include "platform/fileio.h"
#include "platform/textcodec.h"

namespace plat {

namespace {
// Larger files are not read (and then not rewritten).
constexpr size_t kMaxIniBytes = size_t{16} << 20;

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  // find_last_not_of cannot return npos once b found a non-blank: "  a b " gives b = 2 and last =
  // 4, so the result is "a b".
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }
}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::vector<uint8_t> bytes;
  ReadResult r = ReadWholeFile(path_, kMaxIniBytes, bytes);
  if (r != ReadResult::Ok) {
    struct stat st {};
    // Set only when stat succeeds. An absent file gives an empty document that Save may create,
    // while a file that exists but could not be read, or was over kMaxIniBytes, blocks Save.
    unreadable_ = ::stat(path_.c_str(), &st) == 0;
    return;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Drops the CR of a CR LF end; Save adds line ends itself.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view t = Trim(line);
    if (!t.empty() && t.front() == '[') {
      size_t close = t.find(']');
      // The name is the text between '[' and the first ']', or the rest of the line when there is
      // no ']'. For example, "[ Print ] ;x" gives " Print ", which is trimmed to "Print".
      t = t.substr(1, close == std::string_view::npos ? close : close - 1);
      sections_.push_back({std::string(Trim(t)), {}, std::string(line)});
      continue;
    }
    if (sections_.empty()) {
      preamble_.emplace_back(line);
      continue;
    }
    Entry e{{}, {}, std::string(line)};
    size_t eq = t.find('=');
    // Blank lines, lines starting with ';' and lines without '=' stay keyless entries holding only
    // their raw line. The value comes from the trimmed line, so only blanks after '=' survive, and
    // Get trims those.
    if (!t.empty() && t.front() != ';' && eq != std::string_view::npos) {
      e.key = Trim(t.substr(0, eq));
      e.value = t.substr(eq + 1);
    }
    sections_.back().entries.push_back(std::move(e));
  }
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
  // Reuses the const search to return a mutable pointer.
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  name = Trim(name);
  for (const Section& s : sections_)
    if (EqualsNoCaseAscii(s.name, name)) return &s;
  return nullptr;
}

const IniFile::Entry* IniFile::FindEntry(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  key = Trim(key);
  for (const Entry& e : s->entries)
    if (!e.key.empty() && EqualsNoCaseAscii(e.key, key)) return &e;
  return nullptr;
}

std::string IniFile::Get(std::string_view section, std::string_view key, std::string_view def) const {
  const Entry* e = FindEntry(section, key);
  return std::string(e ? Trim(e->value) : def);
}

bool IniFile::Has(std::string_view section, std::string_view key) const { return FindEntry(section, key) != nullptr; }

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  // Text that would read back as another line, section or key is refused.
  if (HasLineBreak(section) || section.find(']') != std::string_view::npos) return false;
  if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos || key.front() == '[' ||
      key.front() == ';')
    return false;
  if (HasLineBreak(value)) return false;

  Section* s = FindSection(section);
  // A new section has an empty header line, so Save writes it as "[name]".
  if (!s) s = &sections_.emplace_back(Section{std::string(section), {}, {}});
  for (Entry& e : s->entries) {
    if (!e.key.empty() && EqualsNoCaseAscii(e.key, key)) {
      e.value = value;
      // Clearing the raw line makes Save rebuild it as key=value; the key keeps its original
      // spelling.
      e.line.clear();
      return true;
    }
  }
  // After the last line that is not blank: blank lines that part this
  // section from the next stay between them.
  auto at = s->entries.end();
  while (at != s->entries.begin() && std::prev(at)->key.empty() && Trim(std::prev(at)->line).empty()) --at;
  // For entries "a=1", "", "" the iterator backs up past both blanks, so the new key follows a=1
  // and the two blank lines still precede the next header.
  s->entries.insert(at, Entry{std::string(key), std::string(value), {}});
  return true;
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return;
  key = Trim(key);
  // Removes every entry with this key, duplicates included; comment lines are never matched.
  std::erase_if(s->entries, [&](const Entry& e) { return !e.key.empty() && EqualsNoCaseAscii(e.key, key); });
}

void IniFile::DeleteSection(std::string_view section) {
  section = Trim(section);
  // Removes every section with this name, duplicates included.
  std::erase_if(sections_, [&](const Section& s) { return EqualsNoCaseAscii(s.name, section); });
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section))
    for (const Entry& e : s->entries)
      if (!e.key.empty()) keys.push_back(e.key);
  return keys;
}

bool IniFile::Save() const {
  if (unreadable_) return false;
  std::string out;
  for (const std::string& line : preamble_) out += line + "\r\n";
  for (const Section& s : sections_) {
    // Header and key lines are rebuilt only when new or changed; otherwise the line read is
    // written back.
    out += s.line.empty() ? "[" + s.name + "]" : s.line;
    out += "\r\n";
    for (const Entry& e : s.entries) {
      out += e.line.empty() && !e.key.empty() ? e.key + "=" + e.value : e.line;
      out += "\r\n";
    }
  }
  return WriteWholeFile(path_, out.data(), out.size());
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                    const std::string& path) {
  return IniFile(path).Get(section, key, def);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int def, const std::string& path) {
  std::string v = IniFile(path).Get(section, key);
  // Only a missing or empty value gives def; a value such as "abc" gives 0.
  if (v.empty()) return def;
  size_t i = 0;
  bool negative = v[0] == '-';
  if (v[0] == '-' || v[0] == '+') i = 1;
  // Leading digits only; a 32-bit value wraps as the Windows call's does.
  uint32_t n = 0;
  // Parsing stops at the first non-digit: "42abc" gives 42, and "4294967297" wraps to 1.
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10u + static_cast<uint32_t>(v[i] - '0');
  // Negation is done on the unsigned value, so "-5" gives 5 negated modulo 2^32, which becomes -5
  // after the cast.
  return static_cast<int>(negative ? 0u - n : n);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& path) {
  IniFile ini(path);
  // Save is not attempted when Set refuses the text.
  return ini.Set(section, key, value) && ini.Save();
}

std::string GetPrivateProfileSectionNames(const std::string& path, size_t bufferBytes) {
  std::string out;
  // A zero-byte buffer gets nothing at all, not even the final zero.
  if (bufferBytes == 0) return out;
  for (const std::string& name : IniFile(path).Sections()) {
    // The two extra bytes are the name's own zero and the final zero. With 10 bytes, "Print" needs
    // 7 and fits; then "Ab" needs 6 + 2 + 2 = 10 and fits, ending at exactly 10 bytes.
    if (out.size() + name.size() + 1 + 1 > bufferBytes) break;
    out += name;
    out += '\0';
  }
  out += '\0';
  return out;
}

}  // namespace plat
