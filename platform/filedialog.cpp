/*
 * Parses filter strings, matches file names against them and runs every chooser through one
 * replaceable handler. FileDialog turns its arguments into a request, and DoModal hands it to
 * RunFileDialog. The getters then read the stored answer.
 */
#include "platform/filedialog.h"

#include <sys/stat.h>

#include <utility>

#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "platform/textcodec.h"

namespace plat {

namespace {

FileDialogHandler& Handler() {
  static FileDialogHandler handler;
  return handler;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Glob match over bytes, both sides already lower-cased: the classic
// two-pointer walk that backtracks to the last '*' only.
bool Glob(std::string_view pattern, std::string_view name) {
  // starP remembers the last '*' and starN the name position it was tried at; on a mismatch the
  // star takes one more byte. For "*.txt" and "a.txt", '*' is recorded and '.' fails on 'a'. n
  // then moves to 1, and ".txt" matches the rest.
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::vector<FileFilter> ParseFileFilters(std::string_view filter) {
  std::vector<FileFilter> out;
  std::vector<std::string_view> parts;
  while (!filter.empty()) {
    size_t bar = filter.find('|');
    parts.push_back(filter.substr(0, bar));
    if (bar == std::string_view::npos) break;
    filter.remove_prefix(bar + 1);
  }
  // "Text|*.txt;*.log||" splits into "Text", "*.txt;*.log" and "", giving one filter with two
  // patterns.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    FileFilter f;
    f.description = std::string(parts[i]);
    std::string_view pats = parts[i + 1];
    while (true) {
      size_t semi = pats.find(';');
      std::string_view one = TrimBlanks(pats.substr(0, semi));
      if (!one.empty()) f.patterns.emplace_back(one);
      if (semi == std::string_view::npos) break;
      pats.remove_prefix(semi + 1);
    }
    out.push_back(std::move(f));
  }
  return out;
}

bool MatchesFileFilter(const FileFilter& filter, std::string_view fileName) {
  const std::string name = AsciiLower(fileName);
  for (const std::string& pattern : filter.patterns) {
    // "*.*" is tested literally because Glob needs a dot, and "README" must match too.
    if (pattern == "*.*" || Glob(AsciiLower(pattern), name)) return true;
  }
  return false;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

FileDialogAnswer RunFileDialog(const FileDialogRequest& request) {
  if (auto& h = Handler()) return h(request);
  return {};
}

FileDialog::FileDialog(bool open, std::string defaultExt, std::string fileName, unsigned flags,
                       std::string_view filter) {
  request_.open = open;
  request_.defaultExt = std::move(defaultExt);
  request_.fileName = std::move(fileName);
  request_.flags = flags;
  request_.filters = ParseFileFilters(filter);
}

int FileDialog::DoModal() {
  answer_ = RunFileDialog(request_);
  if (!answer_.ok) {
    // Reset so the getters return empty values even if the handler filled in a path.
    answer_ = {};
    return IDCANCEL;
  }
  return IDOK;
}

std::vector<std::string> FileDialog::GetPathNames() const {
  if (!answer_.ok) return {};
  // A single-choice handler may fill only path.
  if (answer_.paths.empty()) return {answer_.path};
  return answer_.paths;
}

std::string FileDialog::GetFileName() const {
  const std::string& p = answer_.path;
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool MayReplace(const std::string& chosen, const std::string& target) {
  struct stat st {};
  // No question when the caller writes exactly the chosen name or when target cannot be stat'ed.
  if (target == chosen || ::stat(target.c_str(), &st) != 0) return true;
  return MessageBox(FileNameOfPath(target) + " already exists.\nDo you want to replace it?",
                    MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

}  // namespace plat
