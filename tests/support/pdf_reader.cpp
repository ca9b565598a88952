/*
 * Wraps a Poppler document behind a private Impl so the header needs no Poppler include. The
 * constructor loads the file once, and every query checks ok() first, so a missing, unreadable or
 * locked file reads as zero pages, empty text and null images.
 */
#include "support/pdf_reader.h"

#include <poppler-qt6.h>

struct PdfFile::Impl {
  std::unique_ptr<Poppler::Document> doc;
};

PdfFile::PdfFile(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->doc = Poppler::Document::load(QString::fromStdString(path));
}

PdfFile::~PdfFile() = default;

bool PdfFile::ok() const { return impl_->doc && !impl_->doc->isLocked(); }

int PdfFile::PageCount() const { return ok() ? impl_->doc->numPages() : 0; }

std::string PdfFile::PageText(int page) const {
  if (page < 0 || page >= PageCount()) return {};
  std::unique_ptr<Poppler::Page> p = impl_->doc->page(page);
  if (!p) return {};
  return p->text(QRectF()).toStdString();
}

QImage PdfFile::PageImage(int page, int dpi) const {
  if (page < 0 || page >= PageCount()) return {};
  std::unique_ptr<Poppler::Page> p = impl_->doc->page(page);
  if (!p) return {};
  // The hints are set on the document before every render, so each page image comes out without
  // smoothing whatever an earlier call left set.
  impl_->doc->setRenderHint(Poppler::Document::Antialiasing, false);
  impl_->doc->setRenderHint(Poppler::Document::TextAntialiasing, false);
  return p->renderToImage(dpi, dpi).convertToFormat(QImage::Format_RGB32);
}
