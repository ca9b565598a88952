/*
 * Copies the top-left pixel of a resource image, which is loaded again on each call, to one point
 * of the target through a memory context.
 */
#include "graphview/otdr_display_view.h"
#include "platform/memory_dc.h"
#include "platform/resource_image.h"

namespace {
constexpr int kPixelBitmap = 226;
}

void COtdrDisplayView::DrawBitmapPixel(plat::Dc* pDC, int x, int y) {
  const QImage image = plat::ResourceImage(kPixelBitmap);
  // Nothing is drawn without a target or a loaded image.
  if (pDC == nullptr || image.isNull()) return;
  plat::Bitmap bitmap;
  bitmap.Attach(image);
  plat::MemoryDc memDc(pDC);
  plat::Bitmap* old = memDc.SelectBitmap(&bitmap);
  pDC->BitBlt(x, y, 1, 1, memDc, 0, 0, plat::SRCCOPY);
  // Puts the earlier bitmap back before memDc and bitmap are destroyed.
  memDc.SelectBitmap(old);
}
