#pragma once
// A recording page that measures its texts as a printer would: every call
// is logged as by RecordingDc, but GetTextExtent answers with the real
// font's advance at the page's resolution, so fitting code is tried on the
// widths a printed page has.

#include <QImage>

#include <memory>
#include <string_view>

#include "platform/dc.h"
#include "platform/recording_dc.h"

namespace report {

class RealMetricsDc : public plat::RecordingDc {
public:
  explicit RealMetricsDc(int dpi = 600) : plat::RecordingDc(dpi, true), image_(8, 8, QImage::Format_RGB32) {
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    image_.setDotsPerMeterX(dpm);
    image_.setDotsPerMeterY(dpm);
    measure_ = std::make_unique<plat::Dc>(&image_);
    measure_->SetPrinting(true);
    SetMapMode(plat::MM_LOENGLISH);
    measure_->SetMapMode(plat::MM_LOENGLISH);
  }
  plat::Size GetTextExtent(std::string_view text) const override {
    measure_->SelectFont(GetCurrentFont());
    return measure_->GetTextExtent(text);
  }

private:
  QImage image_;
  std::unique_ptr<plat::Dc> measure_;
};

}  // namespace report
