#pragma once
// A document with an upload folder ready in a temporary parent, the upload
// status globals at their start values, and the looks the upload tests
// take at what a worker left behind.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "link/upload_transfer.h"
#include "support/doc_fixture.h"

class UploadFixture : public DocFixture {
protected:
  UploadFixture() {
    ResetUploadGlobals();
    upload = dir.path() + "/up/";
    ::mkdir(upload.c_str(), 0777);
    doc->m_strUploadDir = upload;
  }
  ~UploadFixture() override { ResetUploadGlobals(); }

  static void ResetUploadGlobals() {
    g_nUploadStatus.store(-1);
    g_nUploadIndex.store(-1);
    g_nUploadNotStored.store(0);
  }

  // The names in a folder, sorted; empty when it does not exist.
  static std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool UploadFolderExists() const { return std::filesystem::is_directory(upload); }
  sorfix::Bytes Stored(const std::string& name) const { return ReadBack(upload + name); }

  // n bytes that hold every byte value (the line's special ones among
  // them) and then a seeded pattern.
  static sorfix::Bytes Body(size_t n, uint32_t seed = 1) {
    sorfix::Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
      if (i < 256) {
        b[i] = static_cast<uint8_t>(255 - i);
      } else {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<uint8_t>(x >> 24);
      }
    }
    return b;
  }

  int Status() const { return g_nUploadStatus.load(); }
  int Index() const { return g_nUploadIndex.load(); }

  std::string upload;  // ends in '/'
};
