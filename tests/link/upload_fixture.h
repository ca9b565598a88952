#pragma once
// A document with an upload folder ready in a temporary parent, the upload
// status globals at their start values, and the looks the upload tests
// take at what a worker left behind.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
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

  // A file name the instrument might send: up to 29 bytes of path
  // separators, dots, control and high bytes, NULs and letters.
  template <class Pick>
  static std::string HostileName(Pick& pick) {
    static const char special[] = {'\0', '/', '\\', '.', '.', 0x01, 0x11, 0x13, 0x1f, 0x7f, static_cast<char>(0x80),
                                   static_cast<char>(0xb9), static_cast<char>(0xe2), 'A', 'z'};
    std::string name;
    const int len = static_cast<int>(pick(30));
    for (int c = 0; c < len; ++c) name += special[pick(sizeof special)];
    return name;
  }

  // What any upload, however it ended, must leave: a status that is an
  // error or the count of files stored, no temporary file, every stored
  // file one of `sentWhole`, and nothing beside the upload folder, which
  // exists after a success and, after a failure, only when it holds files.
  void ExpectSoundOutcome(const std::vector<sorfix::Bytes>& sentWhole) const {
    const int status = Status(), index = Index();
    EXPECT_TRUE(status == -3 || status == -212 || (status >= 0 && index == status)) << status << " " << index;
    for (const std::string& name : Listing(upload)) {
      EXPECT_EQ(name.find(".upload-"), std::string::npos) << "temporary file left: " << name;
      EXPECT_NE(std::find(sentWhole.begin(), sentWhole.end(), Stored(name)), sentWhole.end()) << name;
    }
    if (status < 0) {
      EXPECT_EQ(UploadFolderExists(), !Listing(upload).empty());
    } else {
      EXPECT_TRUE(UploadFolderExists());
    }
    EXPECT_EQ(Listing(dir.path()), UploadFolderExists() ? std::vector<std::string>{"up"} : std::vector<std::string>{});
  }

  int Status() const { return g_nUploadStatus.load(); }
  int Index() const { return g_nUploadIndex.load(); }

  std::string upload;  // ends in '/'
};
