/*
 * Holds the Batch Edit dialog and the run that rewrites the chosen .sor files. CBatchEditDlg
 * builds on the trace file picker for its two file lists. Each tick enables its own companion
 * control, and OK is enabled once at least one file is chosen and at least one box is ticked. On
 * OK the ticks, the texts and the chosen names are stored in the dialog. BatchEditRequestOf copies
 * them into a BatchEditRequest, and BatchEditFiles reads each file into the shared batch records,
 * sets only the ticked fields and writes the file back, gathering every skipped file into one
 * closing message. RunBatchEdit chains these steps, and InstallBatchEdit hooks it into
 * g_runBatchEdit.
 */
#include "reports/batch_edit_dlg.h"

#include <cstdint>
#include <utility>

#include "document/app_globals.h"
#include "document/batch_edit_link.h"
#include "document/otdr_doc.h"
#include "document/record_text.h"
#include "graphview/display_globals.h"
#include "platform/msgbox.h"
#include "platform/textcodec.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

using D = CBatchEditDlg;

// Lays out the picker lists and buttons across the top, the "Select to Change" tick and field
// pairs below them, and OK and Cancel at the bottom. OnInitDialog and SetPickerTexts replace the
// English captions with UI texts.
plat::DialogTemplate BatchEditTemplate() {
  using plat::ControlKind;
  plat::DialogTemplate t;
  t.id = D::IDD;
  t.caption = "Batch Edit";
  t.cx = 339;
  t.cy = 239;
  // The picker above, the fields to change below.
  t.controls = {
      {D::IDC_FOLDER_LABEL, ControlKind::Static, "Folder", 7, 5, 100, 9, 0},
      {D::IDC_FOLDER_TREE, ControlKind::TreeCtrl, "", 7, 15, 100, 100, plat::kCtlGroup},
      {D::IDC_FOLDER_FILES_LABEL, ControlKind::Static, "Files in Folder", 112, 5, 80, 9, 0},
      {D::IDC_FOLDER_FILES, ControlKind::ListBox, "", 112, 15, 80, 100, plat::kCtlGroup},
      {D::IDC_ADD, ControlKind::PushButton, "Add>>", 195, 22, 54, 14, plat::kCtlGroup},
      {D::IDC_INSERT, ControlKind::PushButton, "Insert>>", 195, 40, 54, 14, 0},
      {D::IDC_ADD_ALL, ControlKind::PushButton, "Add All>>", 195, 58, 54, 14, 0},
      {D::IDC_REMOVE, ControlKind::PushButton, "<<Remove", 195, 80, 54, 14, 0},
      {D::IDC_REMOVE_ALL, ControlKind::PushButton, "<<CLear All", 195, 98, 54, 14, 0},
      {D::IDC_CHOSEN_FILES_LABEL, ControlKind::Static, "Files to Edit", 252, 5, 80, 9, 0},
      {D::IDC_CHOSEN_FILES, ControlKind::ListBox, "", 252, 15, 80, 100, plat::kCtlGroup},
      {D::IDC_CHANGE_GROUP, ControlKind::GroupBox, "Select to Change", 7, 120, 325, 92, 0},
      {D::IDC_CHANGE_CABLE_ID, ControlKind::CheckBox, "Cable ID", 14, 133, 60, 10, plat::kCtlGroup},
      {D::IDC_CABLE_ID, ControlKind::Edit, "", 76, 132, 90, 12, 0},
      {D::IDC_CHANGE_FIBER_ID, ControlKind::CheckBox, "Fiber ID", 172, 133, 60, 10, 0},
      {D::IDC_FIBER_ID, ControlKind::Edit, "", 234, 132, 90, 12, 0},
      {D::IDC_CHANGE_FIBER_TYPE, ControlKind::CheckBox, "Fiber Type", 14, 151, 60, 10, 0},
      {D::IDC_FIBER_TYPE, ControlKind::ComboBox, "", 76, 150, 90, 80, 0},
      {D::IDC_CHANGE_OPERATOR, ControlKind::CheckBox, "Operator", 172, 151, 60, 10, 0},
      {D::IDC_OPERATOR, ControlKind::Edit, "", 234, 150, 90, 12, 0},
      {D::IDC_CHANGE_ORIG_LOCATION, ControlKind::CheckBox, "Orig.Location", 14, 169, 60, 10, 0},
      {D::IDC_ORIG_LOCATION, ControlKind::Edit, "", 76, 168, 90, 12, 0},
      {D::IDC_CHANGE_TERM_LOCATION, ControlKind::CheckBox, "Term.Location", 172, 169, 60, 10, 0},
      {D::IDC_TERM_LOCATION, ControlKind::Edit, "", 234, 168, 90, 12, 0},
      {D::IDC_NUMBER_FIBERS, ControlKind::CheckBox, "", 14, 189, 10, 10, 0},
      {D::IDC_START_NUMBER_LABEL, ControlKind::Static, "Starting Fiber Number", 26, 190, 80, 9, 0},
      {D::IDC_START_NUMBER, ControlKind::Edit, "", 106, 188, 60, 12, 0},
      {D::IDC_CLEAR_ALL_TEXT, ControlKind::PushButton, "Clear All Text", 234, 187, 90, 14, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 227, 219, 50, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 282, 219, 50, 14, 0},
  };
  return t;
}

// The ids handed to CTraceFilePicker, in the field order of FilePickerIds. They must name the same
// controls as the template above, or the picker would drive the wrong lists and buttons.
constexpr FilePickerIds kIds = {D::IDC_FOLDER_TREE,  D::IDC_FOLDER_FILES,        D::IDC_CHOSEN_FILES,
                                D::IDC_ADD,          D::IDC_INSERT,              D::IDC_ADD_ALL,
                                D::IDC_REMOVE,       D::IDC_REMOVE_ALL,          D::IDC_FOLDER_LABEL,
                                D::IDC_FOLDER_FILES_LABEL, D::IDC_CHOSEN_FILES_LABEL};

// Remove reads up to as many chosen items as Add does.
constexpr int kRemoveReadCap = 5000;

// Each tick and the control it enables.
constexpr std::pair<int, int> kCompanions[] = {
    {D::IDC_CHANGE_CABLE_ID, D::IDC_CABLE_ID},
    {D::IDC_CHANGE_FIBER_ID, D::IDC_FIBER_ID},
    {D::IDC_CHANGE_FIBER_TYPE, D::IDC_FIBER_TYPE},
    {D::IDC_CHANGE_ORIG_LOCATION, D::IDC_ORIG_LOCATION},
    {D::IDC_CHANGE_TERM_LOCATION, D::IDC_TERM_LOCATION},
    {D::IDC_CHANGE_OPERATOR, D::IDC_OPERATOR},
    {D::IDC_NUMBER_FIBERS, D::IDC_START_NUMBER},
};

// Names listed at most in the summary of files left alone.
constexpr size_t kSummaryNames = 10;

}  // namespace

// Passes the template, the ids and the removal cap to the picker. It loads the four fibre-type
// names from the UI text table and registers the command handlers: each tick in kCompanions goes
// to OnCheckBox with its own id, and Clear All Text goes to OnClearAllText.
CBatchEditDlg::CBatchEditDlg() : CTraceFilePicker(BatchEditTemplate(), kIds, kRemoveReadCap) {
  // The order of these names is the order of the combo entries. Entry i therefore lines up with
  // m_fiberTypeCodes[i] here and with kFiberTypeCodes[i] in BatchEditFiles.
  const int names[4] = {kTextFiberMultiMode, kTextFiberConventionalSinglemode, kTextFiberDispersionShifted,
                        kTextFiberNonZeroDispersionShifted};
  for (int i = 0; i < 4; ++i) m_fiberTypeNames[i] = g_uiText[names[i]];
  // The capture check = check copies the structured binding into the lambda, because C++17 does
  // not allow a structured binding to be captured directly.
  for (const auto& [check, companion] : kCompanions) OnCommand(check, [this, check = check] { OnCheckBox(check); });
  OnCommand(IDC_CLEAR_ALL_TEXT, [this] { OnClearAllText(); });
}

// The limits are 50 characters for the cable ID, the operator and both locations, 40 for the fibre
// ID, and 0 to 99999999 for the starting number.
void CBatchEditDlg::DoDataExchange(plat::DataExchange* pDX) {
  // The ticks first, so that a refused text leaves them taken.
  plat::DDX_Check(pDX, IDC_CHANGE_CABLE_ID, m_bChangeCableId);
  plat::DDX_Check(pDX, IDC_CHANGE_FIBER_ID, m_bChangeFiberId);
  plat::DDX_Check(pDX, IDC_CHANGE_FIBER_TYPE, m_bChangeFiberType);
  plat::DDX_Check(pDX, IDC_CHANGE_OPERATOR, m_bChangeOperator);
  plat::DDX_Check(pDX, IDC_CHANGE_ORIG_LOCATION, m_bChangeOrigLocation);
  plat::DDX_Check(pDX, IDC_CHANGE_TERM_LOCATION, m_bChangeTermLocation);
  plat::DDX_Check(pDX, IDC_NUMBER_FIBERS, m_bNumberFibers);
  plat::DDX_Text(pDX, IDC_CABLE_ID, m_strCableId);
  plat::DDV_MaxChars(pDX, m_strCableId, 50);
  plat::DDX_Text(pDX, IDC_FIBER_ID, m_strFiberId);
  plat::DDV_MaxChars(pDX, m_strFiberId, 40);
  plat::DDX_Text(pDX, IDC_OPERATOR, m_strOperator);
  plat::DDV_MaxChars(pDX, m_strOperator, 50);
  // Exchanges the combo's selected position, not a fibre-type code; -1 means no entry is selected.
  plat::DDX_CBIndex(pDX, IDC_FIBER_TYPE, m_nFiberTypeIndex);
  plat::DDX_Text(pDX, IDC_ORIG_LOCATION, m_strOrigLocation);
  plat::DDV_MaxChars(pDX, m_strOrigLocation, 50);
  plat::DDX_Text(pDX, IDC_TERM_LOCATION, m_strTermLocation);
  plat::DDV_MaxChars(pDX, m_strTermLocation, 50);
  // Only the start is range-checked. BatchEditFiles counts up from it in 64 bits, so with a start
  // of 99999999 and three files the numbers written are 99999999, 100000000 and 100000001.
  plat::DDX_Text(pDX, IDC_START_NUMBER, m_nStartFiberNumber);
  plat::DDV_MinMaxInt(pDX, m_nStartFiberNumber, 0, 99999999);
}

// Runs in this order: the base init, then the translated texts, then the picker, then every
// companion control disabled, then the combo filled, then the button states, and last the members
// written into the controls.
bool CBatchEditDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextBatchEdit]);
  SetPickerTexts();
  const std::pair<int, int> texts[] = {
      {IDC_CHANGE_CABLE_ID, kTextInfoCableId},
      {IDC_CHANGE_FIBER_ID, kTextInfoFiberId},
      {IDC_CHANGE_FIBER_TYPE, kTextInfoFiberType},
      {IDC_CHANGE_ORIG_LOCATION, kTextInfoOrigLocation},
      {IDC_CHANGE_TERM_LOCATION, kTextInfoTermLocation},
      {IDC_CHANGE_OPERATOR, kTextInfoOperator},
      {IDC_START_NUMBER_LABEL, kTextStartingFiberNumber},
      {IDC_CHANGE_GROUP, kTextSelectToChange},
      {IDC_CLEAR_ALL_TEXT, kTextClearAllText},
      {plat::IDOK, kTextOk},
      {plat::IDCANCEL, kTextCancel},
  };
  for (const auto& [id, entry] : texts) SetDlgItemText(id, g_uiText[entry]);
  InitPicker();
  for (const auto& [check, companion] : kCompanions) EnableWindow(companion, false);
  ComboResetContent(IDC_FIBER_TYPE);
  for (int i = 0; i < 4; ++i) {
    ComboAddString(IDC_FIBER_TYPE, m_fiberTypeNames[i]);
    // Preselects the entry whose code equals the stored index. With the initial -1 no code
    // matches, so the combo stays blank.
    if (m_fiberTypeCodes[i] == m_nFiberTypeIndex) ComboSetCurSel(IDC_FIBER_TYPE, i);
  }
  UpdateButtons();
  // Runs after the combo has its four entries, so DDX_CBIndex has an entry to select when the
  // index is 0 to 3.
  UpdateData(false);
  return true;
}

// Reads the controls into the members first, so text already typed is kept. It then enables or
// disables only the companion of the tick that was clicked and recomputes the state of OK.
void CBatchEditDlg::OnCheckBox(int checkId) {
  UpdateData(true);
  for (const auto& [check, companion] : kCompanions)
    if (check == checkId) EnableWindow(companion, IsDlgButtonChecked(check) == 1);
  UpdateButtons();
}

// Empties the five texts and the fibre-type choice, in both the members and the controls. The
// ticks and the starting number are left untouched.
void CBatchEditDlg::OnClearAllText() {
  m_strCableId.clear();
  m_strFiberId.clear();
  m_strOperator.clear();
  m_strOrigLocation.clear();
  m_strTermLocation.clear();
  // -1 is the combo's "no entry" state. BatchEditFiles applies only indices 0 to 3, so -1 leaves
  // each file's fibre type as it was.
  m_nFiberTypeIndex = -1;
  // Only the cleared controls: a starting number typed but not yet taken
  // stays as typed.
  for (int id : {IDC_CABLE_ID, IDC_FIBER_ID, IDC_OPERATOR, IDC_ORIG_LOCATION, IDC_TERM_LOCATION})
    SetDlgItemText(id, "");
  ComboSetCurSel(IDC_FIBER_TYPE, -1);
}

// Reads the ticks from the controls rather than the members, so a click not yet exchanged still
// counts. OK needs a chosen file and at least one of the seven ticks.
void CBatchEditDlg::UpdateButtons() {
  EnablePickerButtons();
  bool ticked = false;
  for (const auto& [check, companion] : kCompanions) ticked = ticked || IsDlgButtonChecked(check) == 1;
  EnableWindow(plat::IDOK, m_listSelected.GetCount() > 0 && ticked);
}

// The limit is checked once for the whole folder list, so a list that would go over the limit
// moves nothing. Each pass takes index 0 because the name before it was deleted. A break leaves
// that name and every name below it in the folder list.
void CBatchEditDlg::OnAddAll() {
  if (MoveWouldExceedLimit(m_listFolder.GetCount())) return;
  while (m_listFolder.GetCount() > 0) {
    const std::string name = m_listFolder.GetText(0);
    if (StopAtDuplicate(name)) break;
    if (!IsTraceFile(name) && !AskToContinueAfterFormatError(name)) break;
    m_listSelected.AddString(name);
    m_listFolder.DeleteString(0);
  }
  // The extents and buttons are refreshed once after all the moves, not once per name.
  UpdateListExtents();
  UpdateButtons();
}

// Returns with nothing done when no file is chosen, and keeps the dialog open when the exchange
// refuses a value. The chosen names are stored before EndDialog.
void CBatchEditDlg::OnOK() {
  if (m_listSelected.GetCount() == 0) return;
  if (!UpdateData(true)) return;
  StoreChosenNames();
  EndDialog(plat::IDOK);
}

// Copies the dialog's result into a plain request, turning any nonzero tick into true. The result
// is meaningful only after DoModal returned IDOK.
BatchEditRequest BatchEditRequestOf(const CBatchEditDlg& dlg) {
  BatchEditRequest r;
  r.folder = dlg.m_strFolder;
  // Takes the first m_nFileCount stored names, which relies on that count not exceeding the size
  // of m_fileNames.
  r.names.assign(dlg.m_fileNames.begin(), dlg.m_fileNames.begin() + dlg.m_nFileCount);
  r.changeCableId = dlg.m_bChangeCableId != 0;
  r.changeFiberId = dlg.m_bChangeFiberId != 0;
  r.changeFiberType = dlg.m_bChangeFiberType != 0;
  r.changeOperator = dlg.m_bChangeOperator != 0;
  r.changeOrigLocation = dlg.m_bChangeOrigLocation != 0;
  r.changeTermLocation = dlg.m_bChangeTermLocation != 0;
  r.numberFibers = dlg.m_bNumberFibers != 0;
  r.cableId = dlg.m_strCableId;
  r.fiberId = dlg.m_strFiberId;
  r.operatorName = dlg.m_strOperator;
  r.origLocation = dlg.m_strOrigLocation;
  r.termLocation = dlg.m_strTermLocation;
  r.fiberTypeIndex = dlg.m_nFiberTypeIndex;
  r.startFiberNumber = dlg.m_nStartFiberNumber;
  return r;
}

namespace {

// One paragraph of the closing summary: the count, why, and the first
// names.
void AppendSummary(std::string& text, const std::vector<std::string>& names, const char* one, const char* many) {
  // An empty list adds nothing, so only the reasons that actually had files appear in the message.
  if (names.empty()) return;
  // A blank line separates each paragraph from the one before it.
  if (!text.empty()) text += "\n\n";
  // The count comes first, then the singular or plural reason. For example, one unread file gives
  // "1 file was left unchanged: it could not be read."
  text += std::to_string(names.size()) + (names.size() == 1 ? one : many);
  for (size_t i = 0; i < names.size() && i < kSummaryNames; ++i) text += "\n" + names[i];
  // Beyond ten names the rest are only counted. For example, 13 names list the first ten and end
  // with "... and 3 more".
  if (names.size() > kSummaryNames) text += "\n... and " + std::to_string(names.size() - kSummaryNames) + " more";
}

}  // namespace

// For each name: build the path, take the next fibre number, skip any name not ending in "sor",
// read the file into the batch records, skip it if rewriting would lose blocks, set the ticked
// fields and write it back. Skipped files go into four lists that are reported together at the
// end.
void BatchEditFiles(COtdrDoc& doc, const BatchEditRequest& request) {
  // The batch records are shared with batch printing: whatever they held
  // for it is gone after this run.
  g_strBatchLoadedFile.clear();
  std::vector<std::string> unread, leftAlone, notReadBack, unwritten;
  // A number is taken for every listed name, even one skipped later. With a start of 5 and the
  // list a.sor, b.txt, c.sor, the file c.sor gets 7.
  int64_t number = request.startFiberNumber;
  for (const std::string& name : request.names) {
    // Read and written exactly as listed: on a file system that tells
    // letters' case apart, another spelling would be another file.
    const std::string path = request.folder + name;
    std::string numberText;
    // Left empty when numbering is not ticked.
    if (request.numberFibers) numberText = std::to_string(number++);
    // Compares only the last three letters of the lowercased path, without the dot, so names
    // ending in "SOR" or "Sor" pass too.
    if (!plat::EndsWith(plat::AsciiLower(path), "sor")) continue;
    if (!doc.OpenTraceFile(path, 0, g_batchSorRecord, g_batchTrcRecord)) {
      // The reader's own box does not say which file it refused.
      unread.push_back(name);
      continue;
    }
    // The writer rebuilds the file from the record and carries the blocks
    // it does not model as they were; a block it could not carry (a
    // standard block the reader never reached, bytes there was no room to
    // keep) would be lost.
    if (COtdrDoc::WouldLoseBlocks(g_batchSorRecord)) {
      leftAlone.push_back(name);
      continue;
    }
    // Only the texts ticked change; the others go back as the file held them.
    SorRecord& rec = g_batchSorRecord;
    SorGenParams& gen = rec.gen;
    if (request.changeCableId) SetSorHeaderText(rec, kHeaderCableId, request.cableId);
    // The fibre ID becomes the new ID, a space and the number when both boxes are ticked. It
    // becomes only the number when only numbering is ticked, and the ID with a trailing space when
    // only the ID is ticked. For example, "F" with number 12 gives "F 12".
    if (request.changeFiberId || request.numberFibers) {
      std::string text;
      if (request.changeFiberId) text = request.fiberId + " ";
      text += numberText;
      SetSorHeaderText(rec, kHeaderFiberId, text);
    }
    if (request.changeOrigLocation) SetSorHeaderText(rec, kHeaderOrigLocation, request.origLocation);
    if (request.changeTermLocation) SetSorHeaderText(rec, kHeaderTermLocation, request.termLocation);
    if (request.changeOperator) SetSorHeaderText(rec, kHeaderOperator, request.operatorName);
    // An index outside 0 to 3, including -1, leaves the stored fibre type unchanged even when its
    // tick is set.
    if (request.changeFiberType && request.fiberTypeIndex >= 0 && request.fiberTypeIndex <= 3)
      gen.fiberType = kFiberTypeCodes[request.fiberTypeIndex];
    // The writer replaces the file only once the new one is whole. A full
    // disk or a vanished folder fails every file alike: they are named
    // together at the end rather than in a box each.
    // An image that would not read back as the edited trace replaces
    // nothing either.
    WriteRefusal why = WriteRefusal::kNone;
    // A refusal reported as kNotReadBack goes into its own list; every other write failure goes
    // into unwritten.
    if (!doc.WriteSorFile(g_batchSorRecord, path, &why))
      (why == WriteRefusal::kNotReadBack ? notReadBack : unwritten).push_back(name);
  }
  // The paragraphs always come in this order: unread, left alone, not read back, unwritten.
  std::string text;
  AppendSummary(text, unread, " file was left unchanged: it could not be read.\n",
                " files were left unchanged: they could not be read.\n");
  AppendSummary(text, leftAlone, " file was left unchanged: rewriting it would lose some of its data blocks.\n",
                " files were left unchanged: rewriting them would lose some of their data blocks.\n");
  AppendSummary(text, notReadBack,
                " file was left unchanged: rewritten, it would not read back as the same trace.\n",
                " files were left unchanged: rewritten, they would not read back as the same traces.\n");
  AppendSummary(text, unwritten, " file was left unchanged: it could not be written.\n",
                " files were left unchanged: they could not be written.\n");
  // The message appears only when at least one file was skipped.
  if (!text.empty()) plat::MessageBox(text, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// On Cancel, or any result other than IDOK, no file is touched.
void RunBatchEdit(COtdrDoc& doc) {
  CBatchEditDlg dlg;
  if (dlg.DoModal() != plat::IDOK) return;
  BatchEditFiles(doc, BatchEditRequestOf(dlg));
}

// The document reaches RunBatchEdit only through g_runBatchEdit, so this must run before the
// command is used.
void InstallBatchEdit() { g_runBatchEdit = RunBatchEdit; }
