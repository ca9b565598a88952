#pragma once
// The scrolling view base: a View of a Document whose client area is the
// viewport of a virtual scroll area. The view is as large as its window;
// the total size it scrolls over is only numbers (SetScrollSizes), so it
// may be far larger than any widget could be.
//
// - Scroll bars appear when the total size exceeds the client size, and
//   their presence changes the client size.
// - Every scroll-bar action reaches OnHScroll / OnVScroll as the
//   platform's SB_* code; the defaults hand it on to OnScroll with the
//   other axis's byte set to "none" (0xFF), and OnScroll hands its move to
//   OnScrollBy. The bar moves only when the view scrolls.
// - The view decides which bars it needs from its total size, as the
//   platform's scroll view does. A bar that comes or goes resizes the
//   client area at once: OnSize runs inside SetScrollSizes. Sizes set
//   from inside that OnSize are kept but do not lay the bars out again.
// - A repaint asked for while the view paints (Invalidate, UpdateWindow)
//   becomes one more paint right after this one.
// - Painting goes through OnPrepareDC (which sets the map mode and puts
//   the viewport origin at minus the scroll position) and OnDraw(Dc&). The
//   picture is kept on a window surface between paints, so that a
//   GetWindowDc can draw feedback (raster ops) on it outside a paint.

#include <QAbstractScrollArea>
#include <QSize>
#include <memory>

#include "platform/dc.h"
#include "platform/widget_view.h"

class QImage;

namespace plat {

enum : int { SB_HORZ = 0, SB_VERT = 1 };
enum : int {
  SB_LINEUP = 0,
  SB_LINELEFT = 0,
  SB_LINEDOWN = 1,
  SB_LINERIGHT = 1,
  SB_PAGEUP = 2,
  SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3,
  SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_LEFT = 6,
  SB_BOTTOM = 7,
  SB_RIGHT = 7,
  SB_ENDSCROLL = 8,
};
// The byte of an axis that has no request in an OnScroll code.
inline constexpr int kScrollNone = 0xFF;
// OnScroll's code: the horizontal request in the low byte, the vertical in
// the high byte.
constexpr unsigned ScrollCode(int horz, int vert) {
  return (static_cast<unsigned>(horz) & 0xFFu) | ((static_cast<unsigned>(vert) & 0xFFu) << 8);
}
// Mouse-message key states.
enum : unsigned { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };
// Virtual-key codes of the keys views handle; letters and digits are their
// upper-case ASCII codes.
enum : int {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_ADD = 0x6B,
  VK_SUBTRACT = 0x6D,
  VK_F1 = 0x70,
};
// The virtual-key code of a Qt key, or 0 for one views do not know.
int VirtualKey(int qtKey);

struct PrintInfo;  // the print job's state; defined with the print loop

class ScrollView : public WidgetView {
public:
  explicit ScrollView(QWidget* parent = nullptr);
  ~ScrollView() override;

  // Sizes in logical units of mapMode. page and line of 0 take a tenth of
  // total and a tenth of page, as the platform's scroll view does.
  void SetScrollSizes(int mapMode, Size total, Size page = {0, 0}, Size line = {0, 0});
  int GetMapMode() const { return mapMode_; }
  Size GetTotalSize() const { return total_; }
  // The page and line steps of the bars, device pixels.
  Size GetPageSize() const { return pageDev_; }
  Size GetLineSize() const { return lineDev_; }
  void SetPageAndLineSize(Size page, Size line);
  // In logical units: under MM_LOENGLISH a position down the view has a
  // negative y, as DPtoLP gives it.
  Point GetScrollPosition() const;
  void ScrollToPosition(Point pos);
  // The largest position of a bar (SB_HORZ or SB_VERT), device pixels.
  int GetScrollLimit(int bar) const;
  // The scroll-bar position in device pixels.
  int GetScrollPos(int bar) const;
  bool HasScrollBar(int bar) const;
  // The client area: (0, 0) to the viewport size.
  Rect GetClientRect() const;
  QWidget* viewport() const;
  QAbstractScrollArea* scrollArea() const { return area_; }

  // Redraws the client area at the next paint (erase is accepted and
  // ignored: every paint starts from the background colour).
  void Invalidate(bool erase = true);
  // Paints now what is invalid; during a paint, right after it.
  void UpdateWindow();
  bool IsPainting() const { return painting_; }

  // The mouse capture: while set, mouse moves and releases come to the
  // view wherever the pointer is.
  void SetCapture();
  void ReleaseCapture();
  bool HasCapture() const { return capture_; }

  // A Dc on the window surface, prepared as for painting; what is drawn
  // shows at the next repaint of the window (it is asked for) and lasts
  // until the view draws itself again.
  std::unique_ptr<Dc> GetWindowDc();

  // Hooks.
  using WidgetView::OnDraw;
  void OnDraw(Dc& dc) override;
  virtual void OnPrepareDC(Dc& dc, PrintInfo* info = nullptr);
  // The print loop's hooks, in the order a job calls them: preparation
  // (false ends the job before anything else runs), begin once, then per
  // page OnPrepareDC and OnPrint, end once.
  virtual bool OnPreparePrinting(PrintInfo* info) {
    (void)info;
    return false;
  }
  virtual void OnBeginPrinting(Dc& dc, PrintInfo* info) {
    (void)dc;
    (void)info;
  }
  virtual void OnPrint(Dc& dc, PrintInfo* info) {
    (void)info;
    OnDraw(dc);
  }
  virtual void OnEndPrinting(Dc& dc, PrintInfo* info) {
    (void)dc;
    (void)info;
  }
  // Erases the client area with the background colour before OnDraw;
  // false leaves what was on the surface.
  virtual bool OnEraseBkgnd(Dc& dc);
  virtual void OnSize(int cx, int cy);
  // Default: OnScroll with the other axis's request "none".
  virtual void OnHScroll(int code, int pos);
  virtual void OnVScroll(int code, int pos);
  // code: ScrollCode(horizontal SB_*, vertical SB_*). Line, page, top,
  // bottom and thumb-track move by the bar's steps or to pos; thumb-position
  // and end-scroll do nothing. The move goes to OnScrollBy; when it moved
  // and doScroll is set, the window is painted at once. True when it moved.
  virtual bool OnScroll(unsigned code, int pos, bool doScroll = true);
  // Moves by size (device pixels): an axis without a bar does not move,
  // positions are held within 0..limit. True when a position changed; with
  // doScroll the new positions are set and the view is redrawn.
  virtual bool OnScrollBy(Size size, bool doScroll = true);
  // Points are client coordinates; flags are MK_* bits.
  virtual void OnLButtonDown(unsigned flags, Point p);
  virtual void OnLButtonUp(unsigned flags, Point p);
  virtual void OnLButtonDblClk(unsigned flags, Point p);
  virtual void OnRButtonDown(unsigned flags, Point p);
  virtual void OnRButtonUp(unsigned flags, Point p);
  virtual void OnMouseMove(unsigned flags, Point p);
  virtual bool OnMouseWheel(unsigned flags, int delta, Point p);
  virtual void OnKeyDown(int vk, int repeat, unsigned flags);
  virtual void OnKeyUp(int vk, int repeat, unsigned flags);
  // screen: global coordinates of the request.
  virtual void OnContextMenu(Point screen);
  virtual void OnSetFocus();
  virtual void OnKillFocus();

  // Used by the scroll area inside; not for the system code. action is a
  // QAbstractSlider action, or -1 when the thumb is let go.
  void HandleViewportPaint();
  void HandleScrollAction(int bar, int action);
  void HandleViewportEvent(QEvent* event);
  void HandleViewportResize();
  // Decides the bars from the total size and sets their ranges.
  void LayoutBars();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  // Scrolls one bar to device position pos (clamped); redraws on change.
  void ScrollBarTo(int bar, int pos);
  // A surface of the given size; a new one must be drawn.
  void EnsureSurface(QSize size);
  Size ToDevice(Size logical) const;

  QAbstractScrollArea* area_ = nullptr;
  int mapMode_ = MM_TEXT;
  Size total_;  // logical
  Size totalDev_;
  Size pageDev_;
  Size lineDev_;
  bool capture_ = false;
  bool dirty_ = true;
  bool painting_ = false;
  bool layingOut_ = false;
  std::unique_ptr<QImage> surface_;
};

}  // namespace plat
