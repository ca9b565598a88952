#pragma once
// Private-profile (INI) files with Windows semantics: sections and keys
// compare case-insensitively, key text is kept as first written, the order
// of sections and keys is kept, a write updates a key in place (or appends
// it at the end of its section), and failures are quiet.

#include <string>
#include <string_view>
#include <vector>

namespace plat {

class IniFile {
public:
  // Loads path; a missing or unreadable file gives an empty document.
  explicit IniFile(std::string path);

  const std::string& path() const { return path_; }

  // The value of section/key with blanks around it removed, or def.
  std::string Get(std::string_view section, std::string_view key, std::string_view def = {}) const;
  bool Has(std::string_view section, std::string_view key) const;
  // Sets a value; the section is created at the end when missing. False
  // (and nothing changed) when the text cannot be held in the file: an
  // empty key, a line break, '=' in a key, ']' in a section name.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

  // Writes the file back (CR LF line ends); false when it cannot be written,
  // and false when the file was there but could not be read, so that it is
  // never replaced by the little this document holds.
  bool Save() const;

private:
  struct Entry {
    std::string key;    // empty for a line that is not a key (comment, blank)
    std::string value;  // as written after '=', blanks included
    std::string line;   // the line as read, written back until the key is set
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::string line;  // the header line as read; empty for a new section
  };
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  const Entry* FindEntry(std::string_view section, std::string_view key) const;

  std::string path_;
  bool unreadable_ = false;
  std::vector<std::string> preamble_;  // lines before the first section
  std::vector<Section> sections_;
};

// The Windows calls, each a load, change and save of the whole file.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                    const std::string& path);
int GetPrivateProfileInt(std::string_view section, std::string_view key, int def, const std::string& path);
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& path);
// The section names of the file as a caller's buffer of bufferBytes would
// hold them: each name and its zero byte, in file order, then a final zero.
// A name that does not fit whole (with room left for the final zero) ends
// the list; names are never cut. A missing file, or one whose first name
// does not fit, gives just the final zero.
std::string GetPrivateProfileSectionNames(const std::string& path, size_t bufferBytes);

}  // namespace plat
