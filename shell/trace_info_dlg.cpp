/*
 * Builds the two Trace Information dialogs from templates laid out in code and moves their texts
 * to and from members through data exchange. Five or six fields per dialog are capped at kMaxText
 * bytes of the converted record, both by DDV_MaxChars at OK and by a validator while typing.
 * InstallTraceInfoDialogs points the document's two editing hooks at lambdas. Each lambda copies a
 * SorTraceInfo or TrcTraceInfo into a dialog, runs it modally and copies the fields back only on
 * OK.
 */
#include "shell/trace_info_dlg.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "document/doc_dialogs.h"
#include "platform/textcodec.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// The single byte limit shared by the check at OK (LimitedText) and the typing validator
// (LimitTyping), so both always agree on the number.
constexpr int kMaxText = 50;

// Label and field rows of a form, in dialog units.
constexpr int kLabelX = 7, kLabelW = 62, kFieldX = 72, kFieldW = 178, kRowH = 12, kFirstRow = 20, kRowStep = 16;

// Row 0 lies at 20 and row 3 at 20 + 3 * 16 = 68; labels are placed 2 units lower so their 9-unit
// text sits level with the 12-unit field.
int RowY(int row) { return kFirstRow + row * kRowStep; }

// Template 153: a header line, six label/field rows, the device row 6, a blank static at row 7 (y
// 136) and the buttons at y 148 of 170. Label ids run kIdCableIdLabel + 0..5 in row order, which
// lets OnInitDialog set them in one loop. The combo's height of 80 is its dropped list, not its
// row.
plat::DialogTemplate SorTemplate() {
  using plat::ControlKind;
  using D = CTraceInfoDlg;
  plat::DialogTemplate t;
  t.id = D::IDD;
  t.caption = "Trace Information";
  t.cx = 258;
  t.cy = 170;
  t.controls = {
      {D::kIdLabels, ControlKind::Static, "Labels", kLabelX, 6, kLabelW, 9, 0},
      {D::kIdComments, ControlKind::Static, "Comments", kFieldX, 6, kFieldW, 9, 0},
      {D::kIdCableIdLabel + 0, ControlKind::Static, "Cable ID", kLabelX, RowY(0) + 2, kLabelW, 9, 0},
      {D::kIdCableId, ControlKind::Edit, "", kFieldX, RowY(0), kFieldW, kRowH, plat::kCtlGroup},
      {D::kIdCableIdLabel + 1, ControlKind::Static, "Fiber ID", kLabelX, RowY(1) + 2, kLabelW, 9, 0},
      {D::kIdFiberId, ControlKind::Edit, "", kFieldX, RowY(1), kFieldW, kRowH, 0},
      {D::kIdCableIdLabel + 2, ControlKind::Static, "Fiber Type", kLabelX, RowY(2) + 2, kLabelW, 9, 0},
      {D::kIdFiberType, ControlKind::ComboBox, "", kFieldX, RowY(2), kFieldW, 80, 0},
      {D::kIdCableIdLabel + 3, ControlKind::Static, "Orig.Location", kLabelX, RowY(3) + 2, kLabelW, 9, 0},
      {D::kIdOrigLocation, ControlKind::Edit, "", kFieldX, RowY(3), kFieldW, kRowH, 0},
      {D::kIdCableIdLabel + 4, ControlKind::Static, "Term.Location", kLabelX, RowY(4) + 2, kLabelW, 9, 0},
      {D::kIdTermLocation, ControlKind::Edit, "", kFieldX, RowY(4), kFieldW, kRowH, 0},
      {D::kIdCableIdLabel + 5, ControlKind::Static, "Operator", kLabelX, RowY(5) + 2, kLabelW, 9, 0},
      {D::kIdOperator, ControlKind::Edit, "", kFieldX, RowY(5), kFieldW, kRowH, 0},
      {D::kIdDeviceLabel, ControlKind::Static, "Device", kLabelX, RowY(6) + 2, kLabelW, 9, 0},
      {D::kIdDevice, ControlKind::Edit, "", kFieldX, RowY(6), kFieldW, kRowH, 0},
      {D::kIdBlank, ControlKind::Static, "", kLabelX, RowY(7) + 4, 60, 9, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 143, 148, 50, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 200, 148, 50, 14, 0},
  };
  return t;
}

// Template 200 has the same grid with only six rows and no device or blank line, so it is 30 units
// shorter and its buttons sit at 118. The fields array fixes the row order, Fiber Type third,
// which differs from the numeric id order, where Fiber Type is 1028.
plat::DialogTemplate TrcTemplate() {
  using plat::ControlKind;
  using D = CTraceInfo2Dlg;
  plat::DialogTemplate t;
  t.id = D::IDD;
  t.caption = "Trace Information";
  t.cx = 258;
  t.cy = 140;
  const int fields[] = {D::kIdCableId, D::kIdFiberId, D::kIdFiberType, D::kIdOrigLocation, D::kIdTermLocation, D::kIdOperator};
  const char* labels[] = {"Cable ID", "Fiber ID", "Fiber Type", "Orig.Location", "Term.Location", "Operator"};
  t.controls = {
      {D::kIdLabels, ControlKind::Static, "Labels", kLabelX, 6, kLabelW, 9, 0},
      {D::kIdComments, ControlKind::Static, "Comments", kFieldX, 6, kFieldW, 9, 0},
  };
  for (int i = 0; i < 6; ++i) {
    t.controls.push_back({D::kIdCableIdLabel + i, ControlKind::Static, labels[i], kLabelX, RowY(i) + 2, kLabelW, 9, 0});
    // The 0u keeps both branches of the conditional unsigned, the type of the control's style
    // flags.
    t.controls.push_back({fields[i], ControlKind::Edit, "", kFieldX, RowY(i), kFieldW, kRowH, i == 0 ? plat::kCtlGroup : 0u});
  }
  t.controls.push_back({plat::IDOK, ControlKind::DefPushButton, "OK", 143, 118, 50, 14, plat::kCtlGroup});
  t.controls.push_back({plat::IDCANCEL, ControlKind::PushButton, "Cancel", 200, 118, 50, 14, 0});
  return t;
}

// Every limited field goes through here. The transfer comes first, so on save the check sees the
// text just read from the control.
void LimitedText(plat::DataExchange* pDX, int id, std::string& value) {
  plat::DDX_Text(pDX, id, value);
  plat::DDV_MaxChars(pDX, value, kMaxText);
}

// The length in bytes of the text after plat::Utf8ToGbk, the measure both the limit and the
// validator use; "ab" gives 2.
long RecordBytes(const QString& text) { return static_cast<long>(plat::Utf8ToGbk(text.toStdString()).size()); }

// What a person types into a limited field counts in the record's bytes,
// as the check at OK does: a two-byte character takes two of the 50. A
// text that arrived longer may still be shortened, never lengthened. An
// insertion that does not fit (a paste) keeps the whole characters of it
// that do.
class RecordBytesValidator : public QValidator {
public:
  // prev_ starts as the field's current text and follows every textChanged, so validate always
  // compares the proposed input with the last text the field actually held.
  RecordBytesValidator(QLineEdit* edit, long max) : QValidator(edit), max_(max), prev_(edit->text()) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { prev_ = t; });
  }
  State validate(QString& input, int& pos) const override {
    // A text already over the limit sets its own size as the limit: with prev_ at 60 bytes,
    // deleting one character gives 59 <= 60 and is accepted, while any growth past 60 is trimmed.
    const long limit = std::max(max_, RecordBytes(prev_));
    if (RecordBytes(input) <= limit) return Acceptable;
    // The inserted part: what lies between the text's unchanged start and
    // end.
    const qsizetype shorter = std::min(input.size(), prev_.size());
    qsizetype head = 0;
    while (head < shorter && input[head] == prev_[head]) ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && input[input.size() - 1 - tail] == prev_[prev_.size() - 1 - tail]) ++tail;
    // If the prefix ends on a high surrogate whose low half changed, step back one unit so the
    // inserted part starts on a whole code point.
    if (head > 0 && input[head - 1].isHighSurrogate()) --head;
    const QString before = input.left(head), after = input.right(tail);
    // Taken as code points, so each pop_back below drops one whole character, never half a
    // surrogate pair.
    std::u32string inserted = input.mid(head, input.size() - head - tail).toStdU32String();
    // Drops characters from the end of the insertion until the result fits, then accepts that text
    // and puts the caret right after the kept part. Invalid rejects the edit only when not even
    // the empty insertion fits.
    while (!inserted.empty()) {
      inserted.pop_back();
      const QString kept = QString::fromStdU32String(inserted);
      if (RecordBytes(before + kept + after) <= limit) {
        input = before + kept + after;
        pos = static_cast<int>(before.size() + kept.size());
        return Acceptable;
      }
    }
    return Invalid;
  }

private:
  long max_;
  QString prev_;
};

// Ids whose control is not a QLineEdit are skipped, such as the .sor fibre-type combo, which is
// not in its list. Each validator is parented to its edit and goes away with it.
void LimitTyping(plat::Dialog& dlg, std::initializer_list<int> ids) {
  for (int id : ids) {
    if (auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(id))) edit->setValidator(new RecordBytesValidator(edit, kMaxText));
  }
}

}  // namespace

// ---- .sor ----

CTraceInfoDlg::CTraceInfoDlg() : plat::Dialog(SorTemplate()) {
  // The list shows the four fibre names in this order, and each entry's code is its own index, so
  // a fibre-type index maps straight onto a list position.
  const int names[4] = {kTextFiberMultiMode, kTextFiberConventionalSinglemode, kTextFiberDispersionShifted,
                        kTextFiberNonZeroDispersionShifted};
  for (int i = 0; i < 4; ++i) {
    m_nFiberTypeCodes[i] = i;
    m_strFiberTypeNames[i] = g_uiText[names[i]];
  }
}

void CTraceInfoDlg::DoDataExchange(plat::DataExchange* pDX) {
  // The combo moves as a bare index; m_strDevice goes through plain DDX_Text and so has no length
  // check at OK.
  plat::DDX_CBIndex(pDX, kIdFiberType, m_nFiberType);
  LimitedText(pDX, kIdCableId, m_strCableId);
  LimitedText(pDX, kIdFiberId, m_strFiberId);
  LimitedText(pDX, kIdOperator, m_strOperator);
  LimitedText(pDX, kIdOrigLocation, m_strOrigLocation);
  LimitedText(pDX, kIdTermLocation, m_strTermLocation);
  plat::DDX_Text(pDX, kIdDevice, m_strDevice);
}

bool CTraceInfoDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextTraceInformation]);
  SetDlgItemText(kIdLabels, g_uiText[kTextInfoLabels]);
  SetDlgItemText(kIdComments, g_uiText[kTextInfoComments]);
  // Label ids 1070..1075 and the text ids from kTextInfoCableId follow the same row order, so
  // entry i labels row i.
  for (int i = 0; i < 6; ++i) SetDlgItemText(kIdCableIdLabel + i, g_uiText[kTextInfoCableId + i]);
  SetDlgItemText(kIdDeviceLabel, g_uiText[kTextInfoDevice]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);
  SetDlgItemText(kIdBlank, " ");

  // Fills the list, selects entry 0, then selects the entry whose code equals m_nFiberType: 2
  // selects entry 2, while -1 or 4 matches nothing and leaves entry 0 selected until the
  // UpdateData below.
  for (const std::string& name : m_strFiberTypeNames) ComboAddString(kIdFiberType, name);
  ComboSetCurSel(kIdFiberType, 0);
  for (int i = 0; i < 4; ++i) {
    if (m_nFiberTypeCodes[i] == m_nFiberType) ComboSetCurSel(kIdFiberType, i);
  }
  // Again, so that the list follows the index (4 or -1: nothing selected).
  UpdateData(false);
  // Installed after UpdateData has put the texts in the fields, so each validator's starting prev_
  // is the loaded text.
  LimitTyping(*this, {kIdCableId, kIdFiberId, kIdOperator, kIdOrigLocation, kIdTermLocation});
  return true;
}

void CTraceInfoDlg::OnOK() { plat::Dialog::OnOK(); }

// ---- .trc ----

CTraceInfo2Dlg::CTraceInfo2Dlg() : plat::Dialog(TrcTemplate()) {}

// All six fields, the free-text fibre type included, get the 50-byte check; this dialog has no
// device field.
void CTraceInfo2Dlg::DoDataExchange(plat::DataExchange* pDX) {
  LimitedText(pDX, kIdCableId, m_strCableId);
  LimitedText(pDX, kIdFiberId, m_strFiberId);
  LimitedText(pDX, kIdFiberType, m_strFiberType);
  LimitedText(pDX, kIdOrigLocation, m_strOrigLocation);
  LimitedText(pDX, kIdTermLocation, m_strTermLocation);
  LimitedText(pDX, kIdOperator, m_strOperator);
}

bool CTraceInfo2Dlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextTrcTraceInformation]);
  SetDlgItemText(kIdLabels, g_uiText[kTextTrcInfoLabels]);
  SetDlgItemText(kIdComments, g_uiText[kTextTrcInfoComments]);
  // The same label loop as the .sor dialog, drawing on the kTextTrcInfoCableId series.
  for (int i = 0; i < 6; ++i) SetDlgItemText(kIdCableIdLabel + i, g_uiText[kTextTrcInfoCableId + i]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);
  LimitTyping(*this, {kIdCableId, kIdFiberId, kIdFiberType, kIdOrigLocation, kIdTermLocation, kIdOperator});
  return true;
}

void CTraceInfo2Dlg::OnOK() { plat::Dialog::OnOK(); }

// ---- The seam ----

namespace {

// Runs a Dlg filled from info and copies the fields back on OK. Each pair
// names a dialog member and the field of info it edits.
template <class Dlg, class Info, class... Pairs>
int EditThroughDialog(Info& info, Pairs... pairs) {
  Dlg dlg;
  ((dlg.*(pairs.first) = info.*(pairs.second)), ...);
  const int result = dlg.DoModal();
  // The copy back runs only on IDOK: Cancel leaves info exactly as it was. The DoModal result is
  // returned so the caller can tell the two apart.
  if (result == plat::IDOK) ((info.*(pairs.second) = dlg.*(pairs.first)), ...);
  return result;
}

}  // namespace

// Sets the two global hooks; calling it again just replaces them with equivalent lambdas.
void InstallTraceInfoDialogs() {
  g_editSorTraceInfo = [](SorTraceInfo& info) {
    using D = CTraceInfoDlg;
    using I = SorTraceInfo;
    // fiberTypeIndex travels as the combo index m_nFiberType, and the device text is carried along
    // with the other six texts.
    return EditThroughDialog<D>(info, std::pair{&D::m_nFiberType, &I::fiberTypeIndex},
                                std::pair{&D::m_strCableId, &I::cableId}, std::pair{&D::m_strFiberId, &I::fiberId},
                                std::pair{&D::m_strOperator, &I::operatorName},
                                std::pair{&D::m_strOrigLocation, &I::origLocation},
                                std::pair{&D::m_strTermLocation, &I::termLocation},
                                std::pair{&D::m_strDevice, &I::device});
  };
  g_editTrcTraceInfo = [](TrcTraceInfo& info) {
    using D = CTraceInfo2Dlg;
    using I = TrcTraceInfo;
    // Here the fibre type is a text like the others, and no device is carried.
    return EditThroughDialog<D>(info, std::pair{&D::m_strCableId, &I::cableId}, std::pair{&D::m_strFiberId, &I::fiberId},
                                std::pair{&D::m_strFiberType, &I::fiberType},
                                std::pair{&D::m_strOrigLocation, &I::origLocation},
                                std::pair{&D::m_strTermLocation, &I::termLocation},
                                std::pair{&D::m_strOperator, &I::operatorName});
  };
}
