#pragma once
// PDF files read back in tests: page count, the text of a page, a page
// rendered into an image.
//
//   PdfFile pdf(dir.path() + "/out.pdf");
//   ASSERT_TRUE(pdf.ok());
//   EXPECT_EQ(pdf.PageCount(), 3);
//   EXPECT_NE(pdf.PageText(0).find("OTDR Report"), std::string::npos);
//   QImage img = pdf.PageImage(0, 100);   // A4 at 100 dpi: 827 x 1169

#include <memory>
#include <string>

#include <QImage>

class PdfFile {
public:
  explicit PdfFile(const std::string& path);
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  bool ok() const;
  int PageCount() const;
  // The page's text in reading order, UTF-8; empty for a page that does
  // not exist.
  std::string PageText(int page) const;
  // The page drawn at dpi, without smoothing; a null image for a page that
  // does not exist.
  QImage PageImage(int page, int dpi) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
