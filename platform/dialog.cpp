/*
 * Builds and runs a modal dialog from a DialogTemplate. DoModal makes a DialogWindow and one Qt
 * widget per ControlSpec, sized in dialog units from the default GUI font, and records each widget
 * by id in Impl. It then calls OnInitDialog and either runs exec or hands the dialog to an
 * installed DialogDriver. Keys, the close box and focus changes come back through DialogWindow to
 * PressEnter, PressEscape, RunCommand and FocusMoved. EndDialog records the result and closes the
 * window only inside exec. The DDX/DDV functions move values between members and controls through
 * UpdateData, stopping at the first refusal, which shows a message and focuses the control last
 * prepared.
 */
#include "platform/dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QContextMenuEvent>
#include <QImage>
#include <QPixmap>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "platform/command_router.h"
#include "platform/dc.h"
#include "platform/list_box.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "platform/textcodec.h"
#include "platform/tree_ctrl.h"

namespace plat {

namespace {

// One process-wide driver, empty until SetDialogDriver installs one; while it is set, DoModal
// calls it in place of exec.
DialogDriver& Driver() {
  static DialogDriver driver;
  return driver;
}

// Passes the size explicitly, so the view need not end in a null character.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not matched again: "a\nb" with "\n" to "\r\n" gives "a\r\nb" once.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

}  // namespace

// The window: routes the keys and the close box the way the system's
// dialogs handle them, and leaves ending to the Dialog.
class DialogWindow : public QDialog {
public:
  // The owner is not owned here; the Dialog owns this window through its Impl.
  DialogWindow(Dialog* owner, QWidget* parent) : QDialog(parent), owner_(owner) {}

  // Every reject, from Qt or from a caller, goes through PressEscape, so a disabled IDCANCEL
  // control blocks it and the window is never closed except by EndDialog.
  void reject() override { owner_->PressEscape(); }

  // Watches a control's focus: a focus that moves inside the dialog is a
  // focus move; one that comes and goes with the window's activation (a
  // message box over the dialog) is not.
  bool eventFilter(QObject* obj, QEvent* e) override {
    // DoModal installs this filter on each control, and gives each control the id property read
    // below.
    if (e->type() == QEvent::FocusIn) {
      auto* fe = static_cast<QFocusEvent*>(e);
      // Focus that arrives because the window was activated, or because a popup closed, is not a
      // move between controls and raises no notification.
      if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason) {
        const QVariant id = obj->property(kIdProperty);
        if (id.isValid()) owner_->FocusMoved(id.toInt());
      }
    }
    return QDialog::eventFilter(obj, e);
  }

  // The property name under which each control keeps its template id.
  static constexpr const char* kIdProperty = "lumaControlId";

protected:
  void keyPressEvent(QKeyEvent* e) override {
    // The keypad modifier counts as none, so both Enter keys work; Enter or Escape with Shift,
    // Ctrl or Alt goes to QDialog unchanged.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
      if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        owner_->PressEnter();
        return;
      }
      if (e->key() == Qt::Key_Escape) {
        owner_->PressEscape();
        return;
      }
    }
    QDialog::keyPressEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    // The Dc is declared after the painter, so it is destroyed first and can still draw through
    // the painter when it ends.
    QPainter painter(this);
    Dc dc(&painter);
    owner_->OnPaint(dc);
  }
  void showEvent(QShowEvent* e) override {
    // Runs after the base class has shown the window. Under a driver there is no show event, so
    // DoModal calls OnExposed itself.
    QDialog::showEvent(e);
    owner_->OnExposed();
  }
  void closeEvent(QCloseEvent* e) override {
    // While the dialog runs, the close box is refused and becomes an IDCANCEL command; once it has
    // ended, the event is accepted and the window closes.
    if (!owner_->IsEnded()) {
      e->ignore();
      owner_->RunCommand(IDCANCEL);
    }
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    // A right click on an empty spot, on a label or on a group frame opens the system menu; on any
    // other control the event is left unaccepted.
    if (childAt(e->pos()) == nullptr || qobject_cast<QLabel*>(childAt(e->pos())) != nullptr ||
        qobject_cast<QGroupBox*>(childAt(e->pos())) != nullptr) {
      owner_->ShowSystemMenu(e->globalPos().x(), e->globalPos().y());
      e->accept();
    }
  }

private:
  Dialog* owner_;
};

// Enter in a combo box's edit field goes to the dialog, as on the system the
// code was written for, and never picks a matching item.
class ComboEnterFilter : public QObject {
public:
  // Parented to the combo's line edit, so it is deleted with that edit.
  ComboEnterFilter(Dialog* owner, QObject* parent) : QObject(parent), owner_(owner) {}

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
          (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier)) {
        owner_->PressEnter();
        // Returning true swallows the key, so the QComboBox never sees Enter.
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

private:
  Dialog* owner_;
};

struct Dialog::Impl {
  DialogTemplate tpl;
  QWidget* parent = nullptr;
  std::unique_ptr<DialogWindow> window;
  // emplace keeps the first widget for a duplicate id, so later controls with that id cannot be
  // reached by id.
  std::map<int, QWidget*> controls;  // the first control of each id
  std::map<int, QButtonGroup*> groups;  // radio id -> its group
  // Handlers keyed by (control id, notification code). DoModal does not clear them, so they carry
  // over to a later run.
  std::map<std::pair<int, int>, std::function<void()>> notify;
  bool ended = false;
  // Stays IDCANCEL unless EndDialog sets another value.
  int result = IDCANCEL;
  // 0 means no control is known to have focus.
  int focusId = 0;
  bool running = false;  // inside exec
  // Kept apart from the bar because the range may be reversed (lower above upper), while
  // QProgressBar needs min <= max.
  struct Progress {
    int lower = 0, upper = 100, pos = 0;
  };
  std::map<int, Progress> progress;
  ProgressObserver progressObserver;
  // ComboGetCurSel reports -1 for the ids in this set.
  std::set<int> editedCombos;  // typed into since the last choice
  std::vector<SystemMenuItem> systemMenu;
  bool inFocusMove = false;  // a focus notification is running

  // Linear search that returns the first spec with the id, or null.
  const ControlSpec* ControlSpecOf(int id) const {
    for (const ControlSpec& c : tpl.controls) {
      if (c.id == id) return &c;
    }
    return nullptr;
  }
  template <class W>
  W* As(int id) const {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : qobject_cast<W*>(it->second);
  }
};

// Only stores the template; no widgets exist until DoModal.
Dialog::Dialog(DialogTemplate tpl, QWidget* parent) : d_(std::make_unique<Impl>()) {
  d_->tpl = std::move(tpl);
  d_->parent = parent;
}

Dialog::~Dialog() = default;

const DialogTemplate& Dialog::dialogTemplate() const { return d_->tpl; }
QDialog* Dialog::window() const { return d_->window.get(); }
bool Dialog::IsEnded() const { return d_->ended; }

QWidget* Dialog::GetDlgItem(int id) const {
  // Controls exist only during DoModal, so this returns null before and after a run.
  auto it = d_->controls.find(id);
  return it == d_->controls.end() ? nullptr : it->second;
}

namespace {

// Dialog units to pixels from the font's average character size, the way
// the system's dialog templates are laid out.
struct DialogUnits {
  int baseX = 6;
  int baseY = 13;
  // X rounds v * baseX / 4 and Y rounds v * baseY / 8: with baseX 6, X(10) = (60 + 2) / 4 = 15;
  // with baseY 13, Y(8) = (104 + 4) / 8 = 13.
  int X(int v) const { return (v * baseX + 2) / 4; }
  int Y(int v) const { return (v * baseY + 4) / 8; }
};

DialogUnits UnitsFor(const QFont& font) {
  QFontMetrics fm(font);
  DialogUnits u;
  // w / 26 is twice the average width of the 52 letters, and (x + 1) / 2 rounds its half: w = 312
  // gives 12, then (12 + 1) / 2 = 6. The max(1, ...) keeps both bases nonzero.
  int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  u.baseX = std::max(1, (w / 26 + 1) / 2);
  u.baseY = std::max(1, fm.height());
  return u;
}

}  // namespace

int Dialog::DoModal() {
  // Resets the per-run state so that one Dialog can be run more than once; notify handlers and the
  // progress observer are left in place.
  Impl& d = *d_;
  d.ended = false;
  d.result = IDCANCEL;
  d.focusId = 0;
  d.controls.clear();
  d.groups.clear();
  d.progress.clear();
  d.editedCombos.clear();
  d.systemMenu.clear();

  // With no parent given, the window is placed over whatever window is active.
  QWidget* parent = d.parent != nullptr ? d.parent : QApplication::activeWindow();
  d.window = std::make_unique<DialogWindow>(this, parent);
  DialogWindow* w = d.window.get();
  const QFont font = QtFont(DefaultGuiFont());
  w->setFont(font);
  w->setWindowTitle(Q(d.tpl.caption));
  w->setModal(true);
  // Window flags that keep only the title bar hint.
  if (d.tpl.style & kDlgNoSysMenu) w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  const DialogUnits du = UnitsFor(font);
  // Fixed to the template's size in dialog units; the user cannot resize it.
  w->setFixedSize(du.X(d.tpl.cx), du.Y(d.tpl.cy));

  // The current radio group. It starts afresh at each kCtlGroup control, so radio buttons until
  // the next kCtlGroup share one exclusive QButtonGroup, even when other controls lie between
  // them.
  QButtonGroup* group = nullptr;
  std::vector<QGroupBox*> frames;
  std::vector<std::pair<QLabel*, size_t>> labels;
  // Every created widget in template order, used below for label buddies and tab order.
  std::vector<QWidget*> order;
  for (size_t i = 0; i < d.tpl.controls.size(); ++i) {
    const ControlSpec& c = d.tpl.controls[i];
    if ((c.style & kCtlGroup) != 0) group = nullptr;
    const QString text = Q(c.text);
    QWidget* widget = nullptr;
    const int id = c.id;
    switch (c.kind) {
      case ControlKind::Static: {
        auto* l = new QLabel(text, w);
        // Shown as plain text, never interpreted as rich text.
        l->setTextFormat(Qt::PlainText);
        // kCtlRight wins when both alignment flags are set.
        l->setAlignment(((c.style & kCtlRight) ? Qt::AlignRight : (c.style & kCtlCenter) ? Qt::AlignHCenter : Qt::AlignLeft) |
                        Qt::AlignTop);
        l->setWordWrap(true);
        if (text.contains(QLatin1Char('&'))) labels.emplace_back(l, i);
        widget = l;
        break;
      }
      case ControlKind::Edit:
        if (c.style & kCtlMultiline) {
          auto* e = new QPlainTextEdit(w);
          e->setPlainText(text);
          e->setReadOnly(c.style & kCtlReadOnly);
          // Tab moves to the next control instead of inserting a tab character.
          e->setTabChangesFocus(true);
          // textChanged fires for programmatic changes too, so SetDlgItemText also raises
          // EN_CHANGE.
          QObject::connect(e, &QPlainTextEdit::textChanged, w, [this, id] { Notify(id, EN_CHANGE); });
          widget = e;
        } else {
          auto* e = new QLineEdit(text, w);
          e->setReadOnly(c.style & kCtlReadOnly);
          if (c.style & kCtlPassword) e->setEchoMode(QLineEdit::Password);
          QObject::connect(e, &QLineEdit::textChanged, w, [this, id] { Notify(id, EN_CHANGE); });
          widget = e;
        }
        break;
      case ControlKind::PushButton:
      case ControlKind::DefPushButton: {
        auto* b = new QPushButton(text, w);
        // Off, so a button that gains focus never becomes the default one; Enter is handled by
        // keyPressEvent and PressEnter anyway.
        b->setAutoDefault(false);
        b->setDefault(c.kind == ControlKind::DefPushButton);
        QObject::connect(b, &QPushButton::clicked, w, [this, id] { RunCommand(id); });
        widget = b;
        break;
      }
      case ControlKind::CheckBox: {
        auto* b = new QCheckBox(text, w);
        QObject::connect(b, &QCheckBox::clicked, w, [this, id] { RunCommand(id); });
        widget = b;
        break;
      }
      case ControlKind::RadioButton: {
        auto* b = new QRadioButton(text, w);
        // Exclusivity comes only from the QButtonGroup, which CheckDlgButton relaxes briefly to
        // clear a button.
        b->setAutoExclusive(false);
        if (group == nullptr) {
          group = new QButtonGroup(w);
          group->setExclusive(true);
        }
        group->addButton(b);
        d.groups[id] = group;
        QObject::connect(b, &QRadioButton::clicked, w, [this, id] { RunCommand(id); });
        widget = b;
        break;
      }
      case ControlKind::GroupBox: {
        auto* g = new QGroupBox(text, w);
        frames.push_back(g);
        widget = g;
        break;
      }
      case ControlKind::ComboBox: {
        auto* cb = new QComboBox(w);
        // Only a kCtlDropDown combo is editable, and only an editable combo has the line edit
        // tested below.
        cb->setEditable(c.style & kCtlDropDown);
        cb->setInsertPolicy(QComboBox::NoInsert);
        if (QLineEdit* le = cb->lineEdit()) {
          // Without a completer, typing never jumps to or picks a matching item.
          cb->setCompleter(nullptr);
          le->installEventFilter(new ComboEnterFilter(this, le));
          // textEdited fires for typing but not for setEditText, so only a person's typing marks
          // the combo; TypeText marks it itself.
          QObject::connect(le, &QLineEdit::textEdited, w, [this, id] { d_->editedCombos.insert(id); });
        }
        // activated fires only on a choice from the list, not on setCurrentIndex. It clears the
        // typed mark and sends CBN_SELCHANGE.
        QObject::connect(cb, &QComboBox::activated, w, [this, id] {
          d_->editedCombos.erase(id);
          Notify(id, CBN_SELCHANGE);
        });
        widget = cb;
        break;
      }
      case ControlKind::ListView: {
        auto* lv = new QTreeWidget(w);
        lv->setRootIsDecorated(false);
        lv->setItemsExpandable(false);
        lv->setUniformRowHeights(true);
        lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Starts with no columns; ListInsertColumn or ListInsertItem adds them.
        lv->setColumnCount(0);
        lv->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(lv, &QTreeWidget::customContextMenuRequested, w, [this, id, lv](const QPoint& pos) {
          QTreeWidgetItem* item = lv->itemAt(pos);
          // A right click on an empty area of the list does nothing.
          if (item) RightClickListRow(id, lv->indexOfTopLevelItem(item));
        });
        widget = lv;
        break;
      }
      case ControlKind::Progress: {
        auto* bar = new QProgressBar(w);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        // Progress state starts at range 0..100, position 0, matching the bar.
        d.progress[id] = Impl::Progress{};
        widget = bar;
        break;
      }
      case ControlKind::Icon: {
        auto* l = new QLabel(w);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = l;
        break;
      }
      case ControlKind::ListBox:
        widget = CreateListBoxWidget(w);
        break;
      case ControlKind::TreeCtrl: {
        auto* t = new TreeWidget(w);
        t->setColumnCount(1);
        t->setHeaderHidden(true);
        widget = t;
        break;
      }
    }
    int height = du.Y(c.cy);
    // A combo box's template height includes its drop-down list.
    if (c.kind == ControlKind::ComboBox) height = std::min(height, widget->sizeHint().height());
    widget->setGeometry(du.X(c.x), du.Y(c.y), du.X(c.cx), height);
    // Tags the widget with its id and routes its focus events through DialogWindow::eventFilter to
    // FocusMoved.
    widget->setProperty(DialogWindow::kIdProperty, id);
    widget->installEventFilter(w);
    widget->setEnabled((c.style & kCtlDisabled) == 0);
    widget->setVisible((c.style & kCtlHidden) == 0);
    d.controls.emplace(id, widget);
    order.push_back(widget);
  }
  // A static's mnemonic moves to the control after it, as in the table.
  for (auto& [label, index] : labels) {
    // The buddy is the next widget created; a labelled static that is last in the template gets
    // none.
    if (index + 1 < order.size()) label->setBuddy(order[index + 1]);
  }
  // Group frames go to the bottom, so the controls inside them are drawn over them and take the
  // clicks.
  for (QGroupBox* g : frames) g->lower();
  // Tab order follows template order.
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

  ModalScope modal;
  // Runs only when OnInitDialog returns true and no control took focus during it. It focuses the
  // first enabled control that is not a static or a group box and is not hidden by the template's
  // style.
  if (OnInitDialog() && d.focusId == 0) {
    for (const ControlSpec& c : d.tpl.controls) {
      QWidget* cw = GetDlgItem(c.id);
      if (cw != nullptr && c.kind != ControlKind::Static && c.kind != ControlKind::GroupBox && cw->isEnabled() &&
          (c.style & kCtlHidden) == 0) {
        GotoDlgCtrl(c.id);
        break;
      }
    }
  }
  // OnInitDialog may already have ended the dialog, in which case no window is shown or driven.
  if (!d.ended) {
    if (Driver()) {
      // A driver gets no show event, so OnExposed is called here, and the driver runs only if
      // OnExposed did not end the dialog.
      OnExposed();
      if (!d.ended) Driver()(*this);
    } else {
      // running lets EndDialog close the window, which only exec needs.
      d.running = true;
      w->exec();
      d.running = false;
    }
  }
  // A driver or exec that returns without EndDialog yields IDCANCEL.
  const int result = d.ended ? d.result : IDCANCEL;
  // The id maps are emptied before the window and its child widgets are destroyed, so no lookup
  // can reach a deleted widget.
  d.controls.clear();
  d.groups.clear();
  d.window.reset();
  return result;
}

bool Dialog::OnInitDialog() {
  // Loads the members into the controls. Returning true asks DoModal to choose the first focus.
  UpdateData(false);
  return true;
}

void Dialog::OnOK() {
  // When validation fails the dialog stays open; the failing DDX/DDV call has already shown a
  // message and moved the focus.
  if (UpdateData(true)) EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::DoDataExchange(DataExchange*) {}

void Dialog::OnPaint(Dc&) {}

void Dialog::OnExposed() {}

Rect Dialog::GetDlgItemRect(int id) const {
  QWidget* w = GetDlgItem(id);
  if (w == nullptr) return {};
  const QRect g = w->geometry();
  // Right and bottom are one past the last pixel: left + width, top + height.
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

Size Dialog::GetTextExtent(std::string_view text) const {
  // Uses the window's font while the dialog runs; DoModal set that font to the same default GUI
  // font used otherwise.
  const QFont font = d_->window ? d_->window->font() : QtFont(DefaultGuiFont());
  QFontMetrics fm(font);
  return {fm.horizontalAdvance(Q(text)), fm.height()};
}

void Dialog::Invalidate() {
  if (d_->window) d_->window->update();
}

bool Dialog::UpdateData(bool saveAndValidate) {
  // With true, controls are read into members and validated; with false, members are written into
  // controls. The result is false after the first refusal.
  DataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return !dx.failed();
}

void Dialog::EndDialog(int result) {
  // Outside exec (under a driver, or during OnInitDialog) this only records the result, and
  // DoModal reads it.
  d_->ended = true;
  d_->result = result;
  if (d_->running && d_->window) d_->window->done(result);
}

void Dialog::RunCommand(int id) {
  // Commands after the end are ignored.
  if (d_->ended) return;
  // A command the dialog has a handler for goes to OnCmdMsg, even IDOK or IDCANCEL; without one,
  // only IDOK and IDCANCEL have a default action and any other id does nothing.
  if (HasCommand(id)) {
    OnCmdMsg(id);
  } else if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

void Dialog::Notify(int id, int code) {
  auto it = d_->notify.find({id, code});
  // A missing or empty handler is skipped silently.
  if (it != d_->notify.end() && it->second) it->second();
}

// Replaces any earlier handler for the same id and code.
void Dialog::OnNotify(int id, int code, std::function<void()> fn) { d_->notify[{id, code}] = std::move(fn); }

void Dialog::FocusMoved(int id) {
  Impl& d = *d_;
  // focusId is updated before the notifications, so a handler sees the new focus and can move it
  // again.
  if (id == d.focusId) return;
  const int old = d.focusId;
  d.focusId = id;
  // A handler that moves the focus (back) does so without notifications.
  if (d.inFocusMove) return;
  auto isEdit = [this](int cid) {
    QWidget* w = GetDlgItem(cid);
    return w != nullptr && (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QPlainTextEdit*>(w) != nullptr);
  };
  d.inFocusMove = true;
  // Only edits get notifications. Example: focus moves from edit 1001 to edit 1002; EN_KILLFOCUS
  // goes to 1001. If its handler calls GotoDlgCtrl(1001), focusId becomes 1001 silently,
  // redirected is true, and 1002 gets no EN_SETFOCUS.
  if (old != 0 && isEdit(old)) Notify(old, EN_KILLFOCUS);
  const bool redirected = d.focusId != id;
  if (!redirected && id != 0 && isEdit(id)) Notify(id, EN_SETFOCUS);
  d.inFocusMove = false;
}

void Dialog::SetWindowText(std::string_view caption) {
  // Kept in the template, so it survives without a window and GetWindowText works before and after
  // a run.
  d_->tpl.caption = std::string(caption);
  if (d_->window) d_->window->setWindowTitle(Q(caption));
}

std::string Dialog::GetWindowText() const { return d_->tpl.caption; }

void Dialog::SetDlgItemText(int id, std::string_view text) {
  QWidget* w = GetDlgItem(id);
  if (w == nullptr) return;
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(Q(text));
  } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
    // Windows-style line breaks are turned into "\n" for the widget; GetDlgItemText turns them
    // back.
    pe->setPlainText(Q(ReplaceAll(std::string(text), "\r\n", "\n")));
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(Q(text));
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(Q(text));
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(Q(text));
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    // A combo that is not editable ignores the text.
    if (cb->isEditable()) cb->setEditText(Q(text));
  }
}

std::string Dialog::GetDlgItemText(int id) const {
  QWidget* w = GetDlgItem(id);
  if (w == nullptr) return {};
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  // Every "\n" becomes "\r\n", so text set with either form reads back with "\r\n".
  if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) return ReplaceAll(pe->toPlainText().toStdString(), "\n", "\r\n");
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdString();
  // currentText is the typed text of an editable combo, else the selected item's text.
  if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->currentText().toStdString();
  return {};
}

void Dialog::EnableWindow(int id, bool enable) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

bool Dialog::IsWindowEnabled(int id) const {
  QWidget* w = GetDlgItem(id);
  return w != nullptr && w->isEnabled();
}

void Dialog::ShowWindow(int id, bool show) {
  if (QWidget* w = GetDlgItem(id)) w->setVisible(show);
}

void Dialog::CheckDlgButton(int id, int check) {
  if (auto* cb = d_->As<QCheckBox>(id)) {
    // A value of 2 turns on the third state, and it stays on afterwards; any other nonzero value
    // checks the box.
    if (check == 2) cb->setTristate(true);
    cb->setCheckState(check == 2 ? Qt::PartiallyChecked : check != 0 ? Qt::Checked : Qt::Unchecked);
  } else if (auto* rb = d_->As<QRadioButton>(id)) {
    if (check != 0) {
      rb->setChecked(true);
    } else {
      // An exclusive QButtonGroup refuses to clear its checked button, so exclusivity is off just
      // for this change.
      QButtonGroup* g = rb->group();
      if (g != nullptr) g->setExclusive(false);
      rb->setChecked(false);
      if (g != nullptr) g->setExclusive(true);
    }
  }
}

// Maps the check state back to 0, 1 or 2; an id that is not a check box or radio button gives 0.
int Dialog::IsDlgButtonChecked(int id) const {
  if (auto* cb = d_->As<QCheckBox>(id)) {
    switch (cb->checkState()) {
      case Qt::Checked:
        return 1;
      case Qt::PartiallyChecked:
        return 2;
      default:
        return 0;
    }
  }
  if (auto* rb = d_->As<QRadioButton>(id)) return rb->isChecked() ? 1 : 0;
  return 0;
}

void Dialog::CheckRadioButton(int firstId, int lastId, int checkId) {
  // Ids in the range that are not buttons are skipped by CheckDlgButton. A checkId outside the
  // range leaves every button in the range cleared.
  for (int id = firstId; id <= lastId; ++id) {
    if (id != checkId) CheckDlgButton(id, 0);
  }
  if (checkId >= firstId && checkId <= lastId) CheckDlgButton(checkId, 1);
}

int Dialog::GetCheckedRadioButton(int firstId, int lastId) const {
  // Returns the lowest checked radio id in the range, or 0 when none is checked.
  for (int id = firstId; id <= lastId; ++id) {
    if (d_->As<QRadioButton>(id) != nullptr && IsDlgButtonChecked(id) != 0) return id;
  }
  return 0;
}

std::vector<int> Dialog::RadioGroup(int firstId) const {
  std::vector<int> ids;
  const auto& controls = d_->tpl.controls;
  size_t i = 0;
  while (i < controls.size() && controls[i].id != firstId) ++i;
  for (size_t j = i; j < controls.size(); ++j) {
    // The group ends at the next kCtlGroup control after the first, which may carry the flag
    // itself. Controls [R1 group, R2, R3, Static group, R4] from R1 give R1, R2, R3.
    if (j > i && (controls[j].style & kCtlGroup) != 0) break;
    // Other kinds inside the group are passed over, not treated as its end.
    if (controls[j].kind == ControlKind::RadioButton) ids.push_back(controls[j].id);
  }
  return ids;
}

int Dialog::ComboAddString(int id, std::string_view text) {
  auto* cb = d_->As<QComboBox>(id);
  if (cb == nullptr) return -1;
  const QString s = Q(text);
  int at = cb->count();
  const ControlSpec* cfg = d_->ControlSpecOf(id);
  // Sorted combos insert after every item that compares less or equal, ignoring case: items
  // "apple", "Banana" and a new "banana" give index 2.
  if (cfg != nullptr && (cfg->style & kCtlSort) != 0) {
    at = 0;
    while (at < cb->count() && QString::compare(cb->itemText(at), s, Qt::CaseInsensitive) <= 0) ++at;
  }
  const int before = cb->currentIndex();
  const QString edit = cb->currentText();
  cb->insertItem(at, s);
  // Adding an item never selects one, nor changes an edit field's text.
  if (before < 0) {
    cb->setCurrentIndex(-1);
    if (cb->isEditable()) cb->setEditText(edit);
  }
  return at;
}

void Dialog::ComboResetContent(int id) {
  if (auto* cb = d_->As<QComboBox>(id)) cb->clear();
}

int Dialog::ComboGetCount(int id) const {
  auto* cb = d_->As<QComboBox>(id);
  // -1 for an id that is not a combo box.
  return cb == nullptr ? -1 : cb->count();
}

int Dialog::ComboGetCurSel(int id) const {
  auto* cb = d_->As<QComboBox>(id);
  // -1 while text has been typed since the last choice, even if an index is still set.
  if (cb == nullptr || d_->editedCombos.count(id) != 0) return -1;
  return cb->currentIndex();
}

int Dialog::ComboSetCurSel(int id, int index) {
  auto* cb = d_->As<QComboBox>(id);
  if (cb == nullptr) return -1;
  // Clears the typed mark; no CBN_SELCHANGE is sent, since setCurrentIndex does not emit
  // activated.
  d_->editedCombos.erase(id);
  if (index < 0 || index >= cb->count()) {
    cb->setCurrentIndex(-1);
    return -1;
  }
  cb->setCurrentIndex(index);
  return index;
}

bool Dialog::ComboSetItemData(int id, int index, intptr_t data) {
  auto* cb = d_->As<QComboBox>(id);
  if (cb == nullptr || index < 0 || index >= cb->count()) return false;
  // Stored as qlonglong in the item's Qt::UserRole data.
  cb->setItemData(index, QVariant::fromValue(static_cast<qlonglong>(data)));
  return true;
}

intptr_t Dialog::ComboGetItemData(int id, int index) const {
  auto* cb = d_->As<QComboBox>(id);
  // -1 for a bad id or index; an item whose data was never set reads as 0.
  if (cb == nullptr || index < 0 || index >= cb->count()) return -1;
  return static_cast<intptr_t>(cb->itemData(index).toLongLong());
}

std::string Dialog::ComboGetLBText(int id, int index) const {
  auto* cb = d_->As<QComboBox>(id);
  if (cb == nullptr || index < 0 || index >= cb->count()) return {};
  return cb->itemText(index).toStdString();
}

int Dialog::ListInsertColumn(int id, int column, std::string_view heading, int width) {
  auto* lv = d_->As<QTreeWidget>(id);
  if (lv == nullptr || column < 0) return -1;
  QStringList headings;
  // QTreeWidget has no call to insert a column, so all headings are collected, the new one is
  // inserted and the headers are set again.
  for (int i = 0; i < lv->columnCount(); ++i) headings << lv->headerItem()->text(i);
  // A column past the end appends: with 2 columns, inserting at 5 returns 2.
  column = std::min(column, static_cast<int>(headings.size()));
  headings.insert(column, Q(heading));
  lv->setColumnCount(static_cast<int>(headings.size()));
  lv->setHeaderLabels(headings);
  if (width > 0) lv->setColumnWidth(column, width);
  return column;
}

int Dialog::ListInsertItem(int id, int row, std::string_view text) {
  auto* lv = d_->As<QTreeWidget>(id);
  if (lv == nullptr || row < 0) return -1;
  // A list with no column gets one, so the item's text has somewhere to go.
  if (lv->columnCount() == 0) lv->setColumnCount(1);
  // A row past the end appends, and the returned row is where the item went.
  row = std::min(row, lv->topLevelItemCount());
  auto* item = new QTreeWidgetItem();
  item->setText(0, Q(text));
  // New rows start with data 0 in column 0's Qt::UserRole, read by ListGetItemData.
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<qlonglong>(0)));
  lv->insertTopLevelItem(row, item);
  return row;
}

bool Dialog::ListSetItemText(int id, int row, int column, std::string_view text) {
  auto* lv = d_->As<QTreeWidget>(id);
  QTreeWidgetItem* item = lv ? lv->topLevelItem(row) : nullptr;
  // Column 0 is accepted even before any column was inserted.
  if (item == nullptr || column < 0 || column >= std::max(1, lv->columnCount())) return false;
  item->setText(column, Q(text));
  return true;
}

std::string Dialog::ListGetItemText(int id, int row, int column) const {
  auto* lv = d_->As<QTreeWidget>(id);
  QTreeWidgetItem* item = lv ? lv->topLevelItem(row) : nullptr;
  return item ? item->text(column).toStdString() : std::string();
}

bool Dialog::ListSetItemData(int id, int row, intptr_t data) {
  auto* lv = d_->As<QTreeWidget>(id);
  QTreeWidgetItem* item = lv ? lv->topLevelItem(row) : nullptr;
  if (item == nullptr) return false;
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<qlonglong>(data)));
  return true;
}

intptr_t Dialog::ListGetItemData(int id, int row) const {
  auto* lv = d_->As<QTreeWidget>(id);
  QTreeWidgetItem* item = lv ? lv->topLevelItem(row) : nullptr;
  // -1 for a missing list or row.
  return item ? static_cast<intptr_t>(item->data(0, Qt::UserRole).toLongLong()) : -1;
}

int Dialog::ListGetItemCount(int id) const {
  auto* lv = d_->As<QTreeWidget>(id);
  return lv ? lv->topLevelItemCount() : -1;
}

bool Dialog::ListDeleteItem(int id, int row) {
  auto* lv = d_->As<QTreeWidget>(id);
  if (lv == nullptr || row < 0 || row >= lv->topLevelItemCount()) return false;
  // takeTopLevelItem hands ownership to the caller, so the item is deleted here.
  delete lv->takeTopLevelItem(row);
  return true;
}

void Dialog::ListDeleteAllItems(int id) {
  if (auto* lv = d_->As<QTreeWidget>(id)) lv->clear();
}

void Dialog::ListSetSelected(int id, int row, bool selected) {
  auto* lv = d_->As<QTreeWidget>(id);
  if (QTreeWidgetItem* item = lv ? lv->topLevelItem(row) : nullptr) item->setSelected(selected);
}

std::vector<int> Dialog::ListGetSelectedItems(int id) const {
  std::vector<int> rows;
  auto* lv = d_->As<QTreeWidget>(id);
  if (lv == nullptr) return rows;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    if (lv->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

void Dialog::SelectListRows(int id, const std::vector<int>& rows) {
  auto* lv = d_->As<QTreeWidget>(id);
  // Acts like a person's selection: a disabled list ignores it, and focus is recorded without
  // focus notifications.
  if (lv == nullptr || !lv->isEnabled()) return;
  d_->focusId = id;
  lv->clearSelection();
  // Rows outside the list are skipped by ListSetSelected.
  for (int r : rows) ListSetSelected(id, r, true);
}

void Dialog::RightClickListRow(int id, int row) {
  auto* lv = d_->As<QTreeWidget>(id);
  QTreeWidgetItem* item = lv ? lv->topLevelItem(row) : nullptr;
  if (item == nullptr || !lv->isEnabled()) return;
  d_->focusId = id;
  // As a person's right click: an unselected row becomes the only selection, while a row that is
  // already selected keeps the whole selection.
  if (!item->isSelected()) {
    lv->clearSelection();
    item->setSelected(true);
  }
  Notify(id, NM_RCLICK);
}

namespace {
// Accepts a reversed range: Clamp(150, 100, 0) gives 100.
int Clamp(int v, int lo, int hi) { return lo <= hi ? std::clamp(v, lo, hi) : std::clamp(v, hi, lo); }
}  // namespace

// The 16-bit range widens to the 32-bit one.
void Dialog::ProgressSetRange(int id, uint16_t lower, uint16_t upper) { ProgressSetRange32(id, lower, upper); }

void Dialog::ProgressSetRange32(int id, int lower, int upper) {
  auto it = d_->progress.find(id);
  if (it == d_->progress.end()) return;
  Impl::Progress& p = it->second;
  p.lower = lower;
  p.upper = upper;
  // The range is stored as given, possibly reversed, and the position is clamped into it; the bar
  // gets it in order. Ids that are not progress controls are ignored.
  p.pos = Clamp(p.pos, lower, upper);
  if (auto* bar = d_->As<QProgressBar>(id)) {
    bar->setRange(std::min(lower, upper), std::max(lower, upper));
    bar->setValue(p.pos);
  }
  // The observer sees the stored values, reversed range included, after every range or position
  // change.
  if (d_->progressObserver) d_->progressObserver(id, p.lower, p.upper, p.pos);
}

int Dialog::ProgressSetPos(int id, int pos) {
  auto it = d_->progress.find(id);
  // Returns the previous position, or 0 for an id that is not a progress control.
  if (it == d_->progress.end()) return 0;
  Impl::Progress& p = it->second;
  const int previous = p.pos;
  p.pos = Clamp(pos, p.lower, p.upper);
  if (auto* bar = d_->As<QProgressBar>(id)) bar->setValue(p.pos);
  if (d_->progressObserver) d_->progressObserver(id, p.lower, p.upper, p.pos);
  return previous;
}

int Dialog::ProgressGetPos(int id) const {
  auto it = d_->progress.find(id);
  return it == d_->progress.end() ? 0 : it->second.pos;
}

std::pair<int, int> Dialog::ProgressGetRange(int id) const {
  auto it = d_->progress.find(id);
  return it == d_->progress.end() ? std::pair<int, int>{0, 0} : std::pair<int, int>{it->second.lower, it->second.upper};
}

void Dialog::SetProgressObserver(ProgressObserver observer) { d_->progressObserver = std::move(observer); }

void Dialog::SetDlgItemImage(int id, const QImage& image) {
  // Only labels, that is icon and static controls, take an image.
  if (auto* l = d_->As<QLabel>(id)) l->setPixmap(QPixmap::fromImage(image));
}

void Dialog::SetIcon(const QImage& image) {
  // Ignored when no window exists, before or after DoModal.
  if (d_->window) d_->window->setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void Dialog::AppendSystemMenu(std::string text, unsigned id) { d_->systemMenu.push_back({std::move(text), id}); }

// An item with empty text and id 0 stands for a separator.
void Dialog::AppendSystemMenuSeparator() { d_->systemMenu.push_back({}); }

const std::vector<SystemMenuItem>& Dialog::SystemMenu() const { return d_->systemMenu; }

void Dialog::ShowSystemMenu(int x, int y) {
  // Nothing is shown when no items were added or the dialog has ended.
  if (d_->systemMenu.empty() || d_->ended) return;
  PopupMenu menu{MenuItem{}};
  int at = 0;
  for (const SystemMenuItem& item : d_->systemMenu) {
    if (item.text.empty() && item.id == 0) {
      menu.InsertSeparator(at++);
    } else {
      menu.InsertItem(at++, item.text, static_cast<int>(item.id));
    }
  }
  const int chosen = menu.Track(x, y, TPM_RETURNCMD);
  // A chosen nonzero id goes to OnSysCommand.
  if (chosen != 0) OnSysCommand(static_cast<unsigned>(chosen));
}

void Dialog::OnSysCommand(unsigned id) {
  // The low four bits are ignored when matching SC_CLOSE, which becomes an IDCANCEL command; other
  // ids do nothing here.
  if ((id & 0xFFF0u) == SC_CLOSE) RunCommand(IDCANCEL);
}

void Dialog::GotoDlgCtrl(int id) {
  QWidget* w = GetDlgItem(id);
  if (w == nullptr) return;
  // Notifications run before the widget gets focus. When setFocus below reaches FocusMoved again
  // through the event filter, the id already matches and nothing repeats.
  FocusMoved(id);
  if (d_->focusId != id) return;  // a kill-focus handler kept the focus elsewhere
  w->setFocus(Qt::OtherFocusReason);
  // Edits get all their text selected, as when tabbed into.
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) pe->selectAll();
}

int Dialog::GetFocusId() const {
  // Qt's real focus wins; when no control has it (window inactive, or driven without being shown)
  // the last recorded focus is returned.
  for (const auto& [id, w] : d_->controls) {
    if (w->hasFocus()) return id;
  }
  return d_->focusId;
}

void Dialog::Click(int id) {
  if (auto* b = d_->As<QAbstractButton>(id)) {
    // Disabled buttons ignore the click, as for a person.
    if (!b->isEnabled()) return;
    GotoDlgCtrl(id);
    if (d_->focusId != id) return;
    // click() toggles the button as a person would and emits clicked, which leads to RunCommand.
    b->click();
  }
}

void Dialog::TypeText(int id, std::string_view text) {
  QWidget* w = GetDlgItem(id);
  if (w == nullptr || !w->isEnabled()) return;
  GotoDlgCtrl(id);
  if (d_->focusId != id) return;
  // Setting the text raises EN_CHANGE through textChanged.
  SetDlgItemText(id, text);
  // setEditText does not emit textEdited, so the typed mark is set here.
  if (auto* cb = qobject_cast<QComboBox*>(w); cb != nullptr && cb->isEditable()) d_->editedCombos.insert(id);
}

void Dialog::ChooseComboItem(int id, int index) {
  auto* cb = d_->As<QComboBox>(id);
  if (cb == nullptr || !cb->isEnabled() || index < 0 || index >= cb->count()) return;
  GotoDlgCtrl(id);
  if (d_->focusId != id) return;
  d_->editedCombos.erase(id);
  // setCurrentIndex does not emit activated, so the typed mark is cleared and CBN_SELCHANGE sent
  // here instead.
  cb->setCurrentIndex(index);
  Notify(id, CBN_SELCHANGE);
}

void Dialog::PressEnter() {
  const int focus = GetFocusId();
  // A focused push button runs its own command, or nothing when disabled; it takes the place of
  // the default button.
  if (auto* b = d_->As<QPushButton>(focus)) {
    if (b->isEnabled()) RunCommand(focus);
    return;
  }
  // Otherwise the first DefPushButton in the template runs, or nothing when it is disabled; with
  // no default button, IDOK runs.
  for (const ControlSpec& c : d_->tpl.controls) {
    if (c.kind == ControlKind::DefPushButton) {
      if (IsWindowEnabled(c.id)) RunCommand(c.id);
      return;
    }
  }
  RunCommand(IDOK);
}

void Dialog::PressEscape() {
  QWidget* cancel = GetDlgItem(IDCANCEL);
  // A disabled Cancel button blocks Escape; with no Cancel control, IDCANCEL is still sent.
  if (cancel != nullptr && !cancel->isEnabled()) return;
  RunCommand(IDCANCEL);
}

// ---- Data exchange ----

void DataExchange::PrepareCtrl(int id) {
  // Remembers the control that Fail focuses if this exchange is refused.
  lastId_ = id;
  lastIsEdit_ = false;
}

void DataExchange::PrepareEditCtrl(int id) {
  lastId_ = id;
  lastIsEdit_ = true;
}

void DataExchange::Fail() {
  // Later DDX/DDV calls see failed and return, so only the first refusal shows a message.
  failed_ = true;
  if (lastId_ != 0) m_pDlgWnd->GotoDlgCtrl(lastId_);
}

namespace {

void Refuse(DataExchange* pDX, const std::string& message) {
  // The message is shown before the focus moves to the refused control.
  MessageBox(message, MB_OK | MB_ICONEXCLAMATION);
  pDX->Fail();
}

// Only spaces and tabs are trimmed.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A zero is read only when it is written from a '0' ("0", "0.0"); ".0"
// and "" are not numbers. A sign before it is: the windows show a figure
// that rounds to nothing as "-0.000", and a person who types that back has
// typed a zero.
bool ZeroSpelledRight(std::string_view trimmed, double v) {
  if (v != 0.0) return true;
  if (!trimmed.empty() && (trimmed[0] == '-' || trimmed[0] == '+')) trimmed.remove_prefix(1);
  return !trimmed.empty() && trimmed[0] == '0';
}

std::optional<double> ParseEntry(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  std::optional<double> v = ParseDouble(t);
  // Empty when the text does not parse, is infinite or NaN, or is a zero not written from a '0'.
  if (!v || !std::isfinite(*v) || !ZeroSpelledRight(t, *v)) return std::nullopt;
  return v;
}

std::optional<int> ParseIntEntry(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  std::optional<long> v = ParseLong(t);
  // Values beyond int are refused, not wrapped: "3000000000" gives no value.
  if (!v || *v < INT_MIN || *v > INT_MAX || !ZeroSpelledRight(t, static_cast<double>(*v))) return std::nullopt;
  return static_cast<int>(*v);
}

template <class F>
bool ReadNumber(const Dialog& dlg, int id, F& value) {
  std::optional<double> v = ParseEntry(dlg.GetDlgItemText(id));
  // For float, values beyond FLT_MAX are refused, since they would become infinite when converted:
  // "1e39" fails.
  if (!v || (sizeof(F) == sizeof(float) && std::fabs(*v) > FLT_MAX)) return false;
  value = static_cast<F>(*v);
  return true;
}

template <class F>
void ExchangeNumber(DataExchange* pDX, int id, F& value, int digits) {
  if (pDX->failed()) return;
  // Fail will focus this edit and select its text.
  pDX->PrepareEditCtrl(id);
  if (!pDX->m_bSaveAndValidate) {
    // Written with FLT_DIG or DBL_DIG significant digits in %g form: a float 1234567 shows as
    // "1.23457e+06".
    pDX->m_pDlgWnd->SetDlgItemText(id, Format("%.*g", digits, static_cast<double>(value)));
    return;
  }
  std::optional<double> v = ParseEntry(pDX->m_pDlgWnd->GetDlgItemText(id));
  if (!v || (sizeof(F) == sizeof(float) && std::fabs(*v) > FLT_MAX)) {
    Refuse(pDX, "Enter a number.");
    return;
  }
  value = static_cast<F>(*v);
}

template <class F>
void CheckRange(DataExchange* pDX, F value, F minVal, F maxVal, int digits) {
  if (pDX->failed() || !pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal) {
    Refuse(pDX, "Enter a number between " + Format("%.*g", digits, static_cast<double>(minVal)) + " and " +
                    Format("%.*g", digits, static_cast<double>(maxVal)) + ".");
  }
}

}  // namespace

// Returns false and leaves value unchanged when the text is not a number; no message is shown.
bool Dialog::GetDlgItemNumber(int id, float& value) const { return ReadNumber(*this, id, value); }
bool Dialog::GetDlgItemNumber(int id, double& value) const { return ReadNumber(*this, id, value); }

void DDX_Text(DataExchange* pDX, int id, std::string& value) {
  if (pDX->failed()) return;
  pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    // The text is stored as typed, with no trimming.
    value = pDX->m_pDlgWnd->GetDlgItemText(id);
  } else {
    pDX->m_pDlgWnd->SetDlgItemText(id, value);
  }
}

// On save the trimmed text must be a whole int: " 42 " gives 42, while "4.2" or "" shows a message
// and fails.
void DDX_Text(DataExchange* pDX, int id, int& value) {
  if (pDX->failed()) return;
  pDX->PrepareEditCtrl(id);
  if (!pDX->m_bSaveAndValidate) {
    pDX->m_pDlgWnd->SetDlgItemText(id, Format("%d", value));
    return;
  }
  std::optional<int> v = ParseIntEntry(pDX->m_pDlgWnd->GetDlgItemText(id));
  if (!v) {
    Refuse(pDX, "Enter an integer.");
    return;
  }
  value = *v;
}

void DDX_Text(DataExchange* pDX, int id, float& value) { ExchangeNumber(pDX, id, value, FLT_DIG); }
void DDX_Text(DataExchange* pDX, int id, double& value) { ExchangeNumber(pDX, id, value, DBL_DIG); }

void DDV_MaxChars(DataExchange* pDX, const std::string& value, int maxChars) {
  if (pDX->failed()) return;
  // On load this limits the line edit of the control prepared last, so it must follow the DDX_Text
  // call for that control; a 14-character text with maxChars 10 sets a limit of 14.
  if (!pDX->m_bSaveAndValidate) {
    // A longer text that arrives in the member stays whole, to be refused
    // at OK; only typing is limited.
    if (auto* e = qobject_cast<QLineEdit*>(pDX->m_pDlgWnd->GetDlgItem(pDX->lastControl())))
      e->setMaxLength(std::max(maxChars, static_cast<int>(e->text().size())));
    return;
  }
  // Counts the length of the text in bytes after Utf8ToGbk, not in UTF-8 bytes or in characters.
  if (static_cast<long>(Utf8ToGbk(value).size()) > maxChars) {
    Refuse(pDX, Format("Please enter no more than %d characters.", maxChars));
  }
}

void DDV_MinMaxInt(DataExchange* pDX, int value, int minVal, int maxVal) {
  // Checks only on save, and only when nothing has failed yet.
  if (pDX->failed() || !pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal) {
    Refuse(pDX, Format("Enter an integer between %d and %d.", minVal, maxVal));
  }
}

void DDV_MinMaxFloat(DataExchange* pDX, float value, float minVal, float maxVal) {
  CheckRange(pDX, value, minVal, maxVal, FLT_DIG);
}

void DDV_MinMaxDouble(DataExchange* pDX, double value, double minVal, double maxVal) {
  CheckRange(pDX, value, minVal, maxVal, DBL_DIG);
}

void DDX_Check(DataExchange* pDX, int id, int& value) {
  if (pDX->failed()) return;
  pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    // Reads 0, 1 or 2, the third state included.
    value = pDX->m_pDlgWnd->IsDlgButtonChecked(id);
  } else {
    pDX->m_pDlgWnd->CheckDlgButton(id, value);
  }
}

void DDX_Radio(DataExchange* pDX, int id, int& value) {
  if (pDX->failed()) return;
  pDX->PrepareCtrl(id);
  // id must be the first control of its group; value is an index into the radio buttons RadioGroup
  // returns, not an id.
  const std::vector<int> ids = pDX->m_pDlgWnd->RadioGroup(id);
  if (pDX->m_bSaveAndValidate) {
    // -1 when no button of the group is checked.
    value = -1;
    for (size_t i = 0; i < ids.size(); ++i) {
      if (pDX->m_pDlgWnd->IsDlgButtonChecked(ids[i]) != 0) {
        value = static_cast<int>(i);
        break;
      }
    }
  } else {
    // On load, a value of -1 or out of range clears every button in the group.
    for (size_t i = 0; i < ids.size(); ++i) {
      if (static_cast<int>(i) != value) pDX->m_pDlgWnd->CheckDlgButton(ids[i], 0);
    }
    if (value >= 0 && value < static_cast<int>(ids.size())) pDX->m_pDlgWnd->CheckDlgButton(ids[value], 1);
  }
}

void DDX_CBIndex(DataExchange* pDX, int id, int& index) {
  if (pDX->failed()) return;
  pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    // -1 while text has been typed since the last choice, or when nothing is selected.
    index = pDX->m_pDlgWnd->ComboGetCurSel(id);
  } else {
    pDX->m_pDlgWnd->ComboSetCurSel(id, index);
  }
}

// Returns the previous driver so a caller can restore it; an empty driver makes DoModal run exec
// again.
DialogDriver SetDialogDriver(DialogDriver driver) { return std::exchange(Driver(), std::move(driver)); }

}  // namespace plat
