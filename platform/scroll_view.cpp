/*
 * Gives a view a scrollable drawing area: a private Qt scroll area passes its viewport's paint,
 * resize, input and focus events to the view's virtual handlers. Drawing goes into an off-screen
 * RGB32 surface, redrawn through OnEraseBkgnd, OnPrepareDC and OnDraw only when dirty, then copied
 * to the viewport. The bars never move by themselves: each bar action becomes an OnHScroll or
 * OnVScroll code, and those move the bars through OnScroll, OnScrollBy and ScrollBarTo.
 */
#include "platform/scroll_view.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <limits>
#include <utility>

namespace plat {

namespace {

// Owned by the view and covering it; every forward checks owner_ first, so after Detach it acts as
// a plain scroll area.
class Area : public QAbstractScrollArea {
public:
  explicit Area(ScrollView* owner) : QAbstractScrollArea(owner), owner_(owner) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The view decides which bars it needs (LayoutBars).
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Bar actions and thumb releases go to HandleScrollAction, which turns them into scroll codes;
    // -1 stands for a release.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { if (owner_) owner_->HandleScrollAction(SB_HORZ, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { if (owner_) owner_->HandleScrollAction(SB_VERT, action); });
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this,
            [this] { if (owner_) owner_->HandleScrollAction(SB_HORZ, -1); });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
            [this] { if (owner_) owner_->HandleScrollAction(SB_VERT, -1); });
  }
  // The view is going: nothing more reaches it.
  void Detach() { owner_ = nullptr; }

protected:
  bool viewportEvent(QEvent* event) override {
    if (!owner_) return QAbstractScrollArea::viewportEvent(event);
    switch (event->type()) {
      case QEvent::Paint:
        owner_->HandleViewportPaint();
        return true;
      case QEvent::Resize:
        owner_->HandleViewportResize();
        // Reported as unhandled so the viewport still gets its own resize.
        return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        owner_->HandleViewportEvent(event);
        // Consumed here, so the base class does no wheel scrolling of its own.
        return true;
      default:
        return QAbstractScrollArea::viewportEvent(event);
    }
  }
  // The view scrolls itself through its handlers; the bars only report.
  void scrollContentsBy(int, int) override {
    // No pixels are moved: the whole surface is redrawn with the new origin that OnPrepareDC sets.
    if (owner_) owner_->Invalidate();
  }
  // Keys go to the view instead of the base class, which would scroll the bars for arrow and page
  // keys.
  void keyPressEvent(QKeyEvent* event) override {
    if (owner_) owner_->HandleViewportEvent(event);
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    if (owner_) owner_->HandleViewportEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    QAbstractScrollArea::focusInEvent(event);
    if (owner_) owner_->OnSetFocus();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QAbstractScrollArea::focusOutEvent(event);
    if (owner_) owner_->OnKillFocus();
  }

private:
  ScrollView* owner_;
};

// Left, right and middle buttons and Shift and Control become MK_ bits; Alt has no bit.
unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  unsigned f = 0;
  if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
  if (buttons & Qt::RightButton) f |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
  if (mods & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

// The window surface as a Dc: what is drawn shows at the next repaint.
class WindowDc : public Dc {
public:
  // Draws straight on the surface; destroying the Dc asks the viewport for a repaint, which copies
  // the surface without redrawing it unless it is dirty.
  WindowDc(QImage* surface, QWidget* viewport) : Dc(static_cast<QPaintDevice*>(surface)), viewport_(viewport) {}
  ~WindowDc() override { viewport_->update(); }

private:
  QWidget* viewport_;
};

}  // namespace

// Letters and digits keep their Qt codes, which equal their ASCII codes; F1 to F12 run in order in
// both sets, so Key_F5 gives VK_F1 + 4; other keys give 0.
int VirtualKey(int qtKey) {
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Plus:
      return VK_ADD;
    case Qt::Key_Minus:
      return VK_SUBTRACT;
    default:
      return 0;
  }
}

// The area is the focus proxy, so focusing the view focuses the area; it is sized to fill the view
// here and in resizeEvent.
ScrollView::ScrollView(QWidget* parent) : WidgetView(parent), area_(new Area(this)) {
  setFocusProxy(area_);
  area_->setGeometry(rect());
}

ScrollView::~ScrollView() {
  // The area goes first, while this is still a whole view to its events.
  static_cast<Area*>(area_)->Detach();
  // With owner_ cleared, events sent while the area is deleted no longer reach this view.
  delete std::exchange(area_, nullptr);
}

QWidget* ScrollView::viewport() const { return area_->viewport(); }

// In MM_LOENGLISH a logical unit is a hundredth of an inch: 250 units at 96 dpi give (250 * 96 +
// 50) / 100 = 240 pixels, in 64-bit arithmetic.
Size ScrollView::ToDevice(Size logical) const {
  if (mapMode_ != MM_LOENGLISH) return logical;
  const int dpiX = std::max(1, logicalDpiX()), dpiY = std::max(1, logicalDpiY());
  return {static_cast<int>((static_cast<long long>(logical.cx) * dpiX + 50) / 100),
          static_cast<int>((static_cast<long long>(logical.cy) * dpiY + 50) / 100)};
}

void ScrollView::SetScrollSizes(int mapMode, Size total, Size page, Size line) {
  // Any mode but MM_LOENGLISH counts as MM_TEXT; negative totals become 0.
  mapMode_ = mapMode == MM_LOENGLISH ? MM_LOENGLISH : MM_TEXT;
  total_ = {std::max(0, total.cx), std::max(0, total.cy)};
  totalDev_ = ToDevice(total_);
  pageDev_ = ToDevice(page);
  lineDev_ = ToDevice(line);
  if (pageDev_.cx <= 0) pageDev_.cx = totalDev_.cx / 10;
  if (pageDev_.cy <= 0) pageDev_.cy = totalDev_.cy / 10;
  if (lineDev_.cx <= 0) lineDev_.cx = pageDev_.cx / 10;
  if (lineDev_.cy <= 0) lineDev_.cy = pageDev_.cy / 10;
  LayoutBars();
  Invalidate();
}

// Taken as device pixels with no conversion; only the single steps change. Inside LayoutBars the
// new sizes are stored, but the bars keep the steps that call started with.
void ScrollView::SetPageAndLineSize(Size page, Size line) {
  pageDev_ = page;
  lineDev_ = line;
  if (layingOut_) return;
  area_->horizontalScrollBar()->setSingleStep(std::max(1, lineDev_.cx));
  area_->verticalScrollBar()->setSingleStep(std::max(1, lineDev_.cy));
}

void ScrollView::LayoutBars() {
  // Showing or hiding a bar resizes the viewport at once, and the view's
  // OnSize may set new sizes from there: those are kept, but the bars are
  // laid out from the sizes this call started with.
  if (layingOut_) return;
  layingOut_ = true;
  QScrollBar* h = area_->horizontalScrollBar();
  QScrollBar* v = area_->verticalScrollBar();
  const Size total = totalDev_;
  const Size line = lineDev_;
  const QSize full = area_->contentsRect().size();
  // The bars' thickness, used both to test for room and to shrink the other dimension when a bar
  // appears.
  const int hExtent = h->sizeHint().height();
  const int vExtent = v->sizeHint().width();
  bool needH = false, needV = false;
  // No room for bars (a window shrunk to nothing): none.
  if (full.width() > vExtent && full.height() > hExtent) {
    needH = total.cx > full.width();
    needV = total.cy > full.height();
    // One bar can make the other needed.
    if (needH && !needV) needV = total.cy > full.height() - hExtent;
    // Example: contents 400 x 300, bars 15 thick, total 390 x 310: the vertical bar is needed,
    // leaving 385 wide, so the horizontal one is needed too.
    if (needV && !needH) needH = total.cx > full.width() - vExtent;
  }
  area_->setHorizontalScrollBarPolicy(needH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  area_->setVerticalScrollBarPolicy(needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Read after the policies change, so the client size already excludes any bar shown.
  const QSize client = viewport()->size();
  // The range is how far the contents overflow the client, 0 for a hidden bar, which is what
  // HasScrollBar tests; a page step is one client width or height.
  h->setRange(0, needH ? std::max(0, total.cx - client.width()) : 0);
  h->setPageStep(std::max(1, client.width()));
  h->setSingleStep(std::max(1, line.cx));
  v->setRange(0, needV ? std::max(0, total.cy - client.height()) : 0);
  v->setPageStep(std::max(1, client.height()));
  v->setSingleStep(std::max(1, line.cy));
  layingOut_ = false;
}

// Bars first, so OnSize sees the client size left by any bars shown or hidden.
void ScrollView::HandleViewportResize() {
  LayoutBars();
  const Rect rc = GetClientRect();
  OnSize(rc.Width(), rc.Height());
}

// The largest scroll position: the overflow of the total over the client size.
int ScrollView::GetScrollLimit(int bar) const {
  return bar == SB_HORZ ? area_->horizontalScrollBar()->maximum() : area_->verticalScrollBar()->maximum();
}

int ScrollView::GetScrollPos(int bar) const {
  return bar == SB_HORZ ? area_->horizontalScrollBar()->value() : area_->verticalScrollBar()->value();
}

bool ScrollView::HasScrollBar(int bar) const {
  const QScrollBar* sb = bar == SB_HORZ ? area_->horizontalScrollBar() : area_->verticalScrollBar();
  return sb->maximum() > sb->minimum();
}

// Converts back to logical units, rounding to nearest; in MM_LOENGLISH y is negated: 96 pixels at
// 96 dpi give y = -100.
Point ScrollView::GetScrollPosition() const {
  const Point dev{GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)};
  if (mapMode_ != MM_LOENGLISH) return dev;
  const int dpiX = std::max(1, logicalDpiX()), dpiY = std::max(1, logicalDpiY());
  return {static_cast<int>((static_cast<long long>(dev.x) * 100 + dpiX / 2) / dpiX),
          -static_cast<int>((static_cast<long long>(dev.y) * 100 + dpiY / 2) / dpiY)};
}

void ScrollView::ScrollToPosition(Point pos) {
  Size dev{pos.x, pos.y};
  // The inverse of GetScrollPosition: y is negated back before conversion, and each bar clamps its
  // own value.
  if (mapMode_ == MM_LOENGLISH) dev = ToDevice(Size{pos.x, -pos.y});
  ScrollBarTo(SB_HORZ, dev.cx);
  ScrollBarTo(SB_VERT, dev.cy);
}

void ScrollView::ScrollBarTo(int bar, int pos) {
  QScrollBar* sb = bar == SB_HORZ ? area_->horizontalScrollBar() : area_->verticalScrollBar();
  // An unchanged value neither moves the bar nor invalidates.
  pos = std::clamp(pos, 0, sb->maximum());
  if (pos == sb->value()) return;
  sb->setValue(pos);
  Invalidate();
}

Rect ScrollView::GetClientRect() const {
  // A minimised window has no client area, whatever size its widgets keep.
  for (const QWidget* w = this; w; w = w->parentWidget())
    if (w->windowState() & Qt::WindowMinimized) return {0, 0, 0, 0};
  // Otherwise the viewport's size, which excludes any bars shown.
  return {0, 0, viewport()->width(), viewport()->height()};
}

// The argument is ignored: the whole surface is redrawn at the next paint.
void ScrollView::Invalidate(bool) {
  dirty_ = true;
  viewport()->update();
}

void ScrollView::UpdateWindow() {
  // Qt paints nothing recursively: a paint asked for inside a paint is the
  // next one.
  if (painting_) {
    Invalidate();
    return;
  }
  viewport()->repaint();
}

void ScrollView::SetCapture() { capture_ = true; }
void ScrollView::ReleaseCapture() { capture_ = false; }

void ScrollView::EnsureSurface(QSize size) {
  // A surface is replaced only when its size changes; a new one starts white and dirty, so the
  // next paint redraws it.
  if (surface_ && surface_->size() == size) return;
  surface_ = std::make_unique<QImage>(size, QImage::Format_RGB32);
  surface_->fill(0xFFFFFFFFu);
  // The surface maps logical inches as the window does.
  surface_->setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
  surface_->setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
  dirty_ = true;
}

std::unique_ptr<Dc> ScrollView::GetWindowDc() {
  // At least 1 x 1, so a Dc exists even for an empty viewport; OnPrepareDC gives it the same
  // mapping and origin as a paint.
  EnsureSurface(viewport()->size().expandedTo(QSize(1, 1)));
  auto dc = std::make_unique<WindowDc>(surface_.get(), viewport());
  OnPrepareDC(*dc);
  return dc;
}

void ScrollView::HandleViewportPaint() {
  const QSize size = viewport()->size();
  if (size.isEmpty()) return;
  EnsureSurface(size);
  // Only a dirty surface is redrawn; otherwise the last drawing is copied as it is. painting_
  // makes Invalidate and UpdateWindow from the handlers only mark it dirty.
  if (dirty_ && !painting_) {
    dirty_ = false;
    painting_ = true;
    {
      Dc dc(surface_.get());
      OnEraseBkgnd(dc);
      OnPrepareDC(dc);
      OnDraw(dc);
    }
    painting_ = false;
    // Invalidated while drawing: one more paint follows.
    if (dirty_) QMetaObject::invokeMethod(viewport(), qOverload<>(&QWidget::update), Qt::QueuedConnection);
  }
  QPainter p(viewport());
  p.drawImage(0, 0, *surface_);
}

void ScrollView::HandleScrollAction(int bar, int action) {
  QScrollBar* sb = bar == SB_HORZ ? area_->horizontalScrollBar() : area_->verticalScrollBar();
  auto send = [&](int code, int pos) {
    if (bar == SB_HORZ) {
      OnHScroll(code, pos);
    } else {
      OnVScroll(code, pos);
    }
  };
  if (action < 0) {  // the thumb let go
    // A release gives the final thumb position and then an end code.
    send(SB_THUMBPOSITION, sb->sliderPosition());
    send(SB_ENDSCROLL, 0);
    return;
  }
  const int wanted = sb->sliderPosition();
  // The bar moves only as the handler says.
  sb->setSliderPosition(sb->value());
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      send(SB_LINEUP, 0);
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      send(SB_LINEDOWN, 0);
      break;
    case QAbstractSlider::SliderPageStepSub:
      send(SB_PAGEUP, 0);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      send(SB_PAGEDOWN, 0);
      break;
    case QAbstractSlider::SliderToMinimum:
      send(SB_TOP, 0);
      break;
    case QAbstractSlider::SliderToMaximum:
      send(SB_BOTTOM, 0);
      break;
    case QAbstractSlider::SliderMove:
      send(SB_THUMBTRACK, wanted);
      break;
    default:
      return;
  }
  // Dragging sends no end code per move; the release sends it.
  if (action != QAbstractSlider::SliderMove) send(SB_ENDSCROLL, 0);
}

// code carries the horizontal request in its low byte and the vertical one in the next. SB_BOTTOM
// asks for the largest int, which OnScrollBy clamps to the limit. With doScroll false nothing
// moves; the result only tells whether it would.
bool ScrollView::OnScroll(unsigned code, int pos, bool doScroll) {
  const long long x0 = GetScrollPos(SB_HORZ), y0 = GetScrollPos(SB_VERT);
  auto target = [&](int request, long long cur, int line, int page) -> long long {
    switch (request) {
      case SB_TOP:
        return 0;
      case SB_BOTTOM:
        return std::numeric_limits<int>::max();
      case SB_LINEUP:
        return cur - line;
      case SB_LINEDOWN:
        return cur + line;
      case SB_PAGEUP:
        return cur - page;
      case SB_PAGEDOWN:
        return cur + page;
      case SB_THUMBTRACK:
        return pos;
      default:  // thumb-position, end-scroll, none
        return cur;
    }
  };
  const long long x = target(static_cast<int>(code & 0xFFu), x0, lineDev_.cx, pageDev_.cx);
  const long long y = target(static_cast<int>((code >> 8) & 0xFFu), y0, lineDev_.cy, pageDev_.cy);
  auto delta = [](long long d) {
    return static_cast<int>(std::clamp<long long>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  const bool moved = OnScrollBy({delta(x - x0), delta(y - y0)}, doScroll);
  // A move repaints at once, so scrolling shows before the next event.
  if (moved && doScroll) UpdateWindow();
  return moved;
}

bool ScrollView::OnScrollBy(Size size, bool doScroll) {
  const int x0 = GetScrollPos(SB_HORZ), y0 = GetScrollPos(SB_VERT);
  // An axis without a bar ignores its delta; the result is clamped to 0 and the bar's limit, and
  // false means neither position would change.
  if (!HasScrollBar(SB_HORZ)) size.cx = 0;
  if (!HasScrollBar(SB_VERT)) size.cy = 0;
  const int x = static_cast<int>(std::clamp<long long>(static_cast<long long>(x0) + size.cx, 0, GetScrollLimit(SB_HORZ)));
  const int y = static_cast<int>(std::clamp<long long>(static_cast<long long>(y0) + size.cy, 0, GetScrollLimit(SB_VERT)));
  if (x == x0 && y == y0) return false;
  if (doScroll) {
    ScrollBarTo(SB_HORZ, x);
    ScrollBarTo(SB_VERT, y);
  }
  return true;
}

void ScrollView::HandleViewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      const QPoint q = me->position().toPoint();
      const Point p{q.x(), q.y()};
      const unsigned flags = MouseFlags(me->buttons(), me->modifiers());
      const Qt::MouseButton b = me->button();
      // Only left and right buttons reach the press and release handlers; a double click reaches
      // only the left one.
      if (event->type() == QEvent::MouseMove) {
        OnMouseMove(flags, p);
      } else if (event->type() == QEvent::MouseButtonPress) {
        if (b == Qt::LeftButton) OnLButtonDown(flags, p);
        if (b == Qt::RightButton) OnRButtonDown(flags, p);
      } else if (event->type() == QEvent::MouseButtonRelease) {
        if (b == Qt::LeftButton) OnLButtonUp(flags, p);
        if (b == Qt::RightButton) OnRButtonUp(flags, p);
      } else if (b == Qt::LeftButton) {
        OnLButtonDblClk(flags, p);
      }
      break;
    }
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(event);
      const QPoint q = we->position().toPoint();
      OnMouseWheel(MouseFlags(we->buttons(), we->modifiers()), we->angleDelta().y(), Point{q.x(), q.y()});
      break;
    }
    case QEvent::ContextMenu: {
      const QPoint g = static_cast<QContextMenuEvent*>(event)->globalPos();
      OnContextMenu(Point{g.x(), g.y()});
      break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(event);
      const int vk = VirtualKey(ke->key());
      // The repeat count is always 1; auto-repeat shows only in the flags.
      const unsigned flags = ke->isAutoRepeat() ? 0x4000u : 0u;
      if (event->type() == QEvent::KeyPress) {
        OnKeyDown(vk, 1, flags);
      } else {
        OnKeyUp(vk, 1, flags);
      }
      break;
    }
    default:
      break;
  }
}

void ScrollView::resizeEvent(QResizeEvent*) { area_->setGeometry(rect()); }

void ScrollView::paintEvent(QPaintEvent*) {}

void ScrollView::OnDraw(Dc&) {}

void ScrollView::OnPrepareDC(Dc& dc, PrintInfo* info) {
  dc.SetMapMode(mapMode_);
  // Scrolling shifts the origin only for screen drawing; a print Dc or a call with print info
  // keeps its own origin.
  if (!info && !dc.IsPrinting()) dc.SetViewportOrg(-GetScrollPos(SB_HORZ), -GetScrollPos(SB_VERT));
}

// Runs before OnPrepareDC in a paint, so it fills the client rect before the scroll origin is
// applied.
bool ScrollView::OnEraseBkgnd(Dc& dc) {
  const Rect rc = GetClientRect();
  dc.FillRect(rc, Brush::Solid(RGB(255, 255, 255)));
  return true;
}

void ScrollView::OnSize(int, int) {}

void ScrollView::OnHScroll(int code, int pos) { OnScroll(ScrollCode(code, kScrollNone), pos, true); }
void ScrollView::OnVScroll(int code, int pos) { OnScroll(ScrollCode(kScrollNone, code), pos, true); }

void ScrollView::OnLButtonDown(unsigned, Point) {}
void ScrollView::OnLButtonUp(unsigned, Point) {}
void ScrollView::OnLButtonDblClk(unsigned, Point) {}
void ScrollView::OnRButtonDown(unsigned, Point) {}
void ScrollView::OnRButtonUp(unsigned, Point) {}
void ScrollView::OnMouseMove(unsigned, Point) {}

// Each wheel event scrolls one line up or down whatever its size, then sends an end code; without
// a vertical bar it returns false.
bool ScrollView::OnMouseWheel(unsigned, int delta, Point) {
  if (delta == 0 || !HasScrollBar(SB_VERT)) return false;
  OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  OnVScroll(SB_ENDSCROLL, 0);
  return true;
}

void ScrollView::OnKeyDown(int, int, unsigned) {}
void ScrollView::OnKeyUp(int, int, unsigned) {}
void ScrollView::OnContextMenu(Point) {}
void ScrollView::OnSetFocus() {}
void ScrollView::OnKillFocus() {}

}  // namespace plat
