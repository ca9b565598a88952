#include "shell/table_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QTableView>

#include "analysis/event_edit.h"
#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "platform/command_router.h"
#include "platform/dc.h"
#include "platform/frames.h"
#include "platform/msgbox.h"
#include "platform/scroll_view.h"  // VK_*
#include "resources/command_ids.h"
#include "resources/icons.h"
#include "resources/menus.h"
#include "shell/info_texts.h"
#include "shell/modify_event_dlg.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr int kColumns = 11;

int RowCount(const COtdrDoc* doc) { return doc == nullptr ? 0 : std::clamp(doc->m_nEventCount, 0, kMaxEventRows); }

}  // namespace

COtdrTableView::COtdrTableView() {
  // Its own font: the default GUI font at a cell height of 13 pixels, which
  // the column widths are made for.
  m_font = plat::DefaultGuiFont();
  m_font.height = 13;
  table()->setFont(plat::QtFont(m_font));
  std::vector<QImage> icons;
  for (int id : res::kEventTableIcons) icons.push_back(res::DrawIcon(id, 16));
  SetImageList(std::move(icons));
  OnCommand(ID_EDIT_MODIFY_EVENT, [this] { OnModifyEvent(); });
  CmdTarget::OnUpdate(ID_EDIT_MODIFY_EVENT, [this](plat::CmdUI& ui) { OnUpdateModifyEvent(ui); });
  OnCommand(ID_EDIT_DELETE_EVENT, [this] { OnDeleteEvent(); });
  CmdTarget::OnUpdate(ID_EDIT_DELETE_EVENT, [this](plat::CmdUI& ui) { OnUpdateDeleteEvent(ui); });
  OnCommand(ID_EVENT_ADD, [this] { OnAddEvent(); });
  CmdTarget::OnUpdate(ID_EVENT_ADD, [this](plat::CmdUI& ui) { ui.Enable(CanAddEvent()); });
}

COtdrDoc* COtdrTableView::GetDocument() const { return dynamic_cast<COtdrDoc*>(plat::View::GetDocument()); }

bool COtdrTableView::PlaceFrame() { return PlaceInLayout(GetParentFrame(), Slot()); }

void COtdrTableView::OnInitialUpdate() {
  g_bEventTableRebuild = 1;
  plat::ReportListView::OnInitialUpdate();
  FillRows();
  PlaceFrame();
}

void COtdrTableView::BuildColumns() {
  for (int i = 0; i < kColumns; ++i) DeleteColumn(0);
  std::string headings[kColumns];
  EventHeadings(g_strUnitName, headings);
  for (int i = 0; i < kColumns; ++i) InsertColumn(i, headings[i], kEventColumnWidths[i]);
}

void COtdrTableView::FillRows() {
  COtdrDoc* doc = GetDocument();
  std::vector<plat::ListRow> rows;
  const int count = RowCount(doc);
  if (doc != nullptr && count > 0) {
    MeasurePaintScope quiet;
    rows.reserve(static_cast<size_t>(count));
    std::string cells[kColumns];
    for (int i = 0; i < count; ++i) {
      EventCellTexts(EventCellInputFor(*doc, i, doc->m_nTraceFileKind, &doc->m_sorRecord), cells);
      plat::ListRow row(kColumns);
      for (int c = 0; c < kColumns; ++c) row[static_cast<size_t>(c)].text = std::move(cells[c]);
      const int type = doc->m_events[i].nType;
      row[1].image = type >= 0 && type <= 3 ? type + 1 : 4;
      rows.push_back(std::move(row));
    }
  }
  SetAllItems(std::move(rows));
}

void COtdrTableView::OnUpdate(plat::View* sender, long) {
  COtdrDoc* doc = GetDocument();
  if (g_bEventTableRebuild) {
    BuildColumns();
    g_bEventTableRebuild = 0;
  }
  if (doc == nullptr) return;
  if (!doc->HasTrace()) {
    doc->m_nEventCount = 0;
    FillRows();
    return;
  }
  if (sender == nullptr) FillRows();
  SelectByMarker();
}

void COtdrTableView::SelectByMarker() {
  COtdrDoc* doc = GetDocument();
  const int count = std::min(GetItemCount(), RowCount(doc));
  if (count == 0) return;
  MeasurePaintScope quiet;
  const int kind = doc->m_nTraceFileKind;
  const int marker = doc->m_nActiveMarker == 0 ? doc->m_nMarkerA : doc->m_nMarkerB;
  // The marker stands on the samples; the rows keep the file's locations.
  const double d = SampleKmToRowKm(
      COtdrDoc::GetDistance_Position(marker, kind, doc->m_sorRecord, doc->m_trcRecord, doc->m_dRange), kind,
      doc->m_sorRecord);
  int selected = -1;
  for (int i = 0; i < count && selected < 0; ++i) {
    const double loc = doc->m_events[i].fLocation;
    const double before = i == 0 ? 0.0 : (loc - doc->m_events[i - 1].fLocation) / 2;
    const double after = i == count - 1 ? doc->m_dRange - loc : (doc->m_events[i + 1].fLocation - loc) / 2;
    if (loc - before < d && d < loc + after) selected = i;
  }
  // Every other row is deselected, in one change of the selection.
  SelectOnly(selected);
  if (selected >= 0) {
    SetFocusItem(selected);
    EnsureVisible(selected);
    doc->m_nMarkerEventNo = selected + 1;
  }
}

void COtdrTableView::OnListKeyDown(int vk) {
  COtdrDoc* doc = GetDocument();
  if (doc == nullptr || doc->m_strTraceName.empty()) return;
  const int count = RowCount(doc);
  if (count == 0) return;
  // Only the arrow keys move the keyboard's row. Any other key (Return,
  // Home, a letter) leaves the current event alone: taking the keyboard's
  // row, which a click does not move, would drop the clicked row's figures
  // from Marker Information while the row stays selected and A stays on it.
  const bool arrow = vk == plat::VK_LEFT || vk == plat::VK_DOWN || vk == plat::VK_UP || vk == plat::VK_RIGHT;
  if (!arrow) return;
  m_nKeyRow = std::clamp(m_nKeyRow, 0, count - 1);
  if (vk == plat::VK_LEFT || vk == plat::VK_DOWN) {
    m_nKeyRow = std::min(m_nKeyRow + 1, count - 1);
  } else if (vk == plat::VK_UP || vk == plat::VK_RIGHT) {
    m_nKeyRow = std::max(m_nKeyRow - 1, 0);
  }
  const bool changed = doc->m_nCurEvent != m_nKeyRow;
  doc->m_nCurEvent = m_nKeyRow;
  Invalidate();
  if (changed) doc->UpdateAllViews(this, 0);
}

void COtdrTableView::OnListLButtonDown(plat::Point) {
  COtdrDoc* doc = GetDocument();
  if (doc == nullptr) return;
  const int sel = GetSelectionMark();
  if (sel < 0 || sel >= RowCount(doc)) return;
  doc->m_nCurEvent = sel;
  const int kind = doc->m_nTraceFileKind;
  const int n = doc->m_nPoints;
  const bool a = doc->m_nActiveMarker == 0;
  int& marker = a ? doc->m_nMarkerA : doc->m_nMarkerB;
  if (kind == 0) {
    SorRecord& sor = doc->m_sorRecord;
    const int t = static_cast<int>(sor.key.events[sel].propagationTime);
    // The file's time may lie past the trace: the marker stays on it.
    const int at = n <= 0 ? 0 : std::clamp(COtdrDoc::TimeToSampleIndex(t, 0, sor), 0, n - 1);
    marker = at;
    (a ? sor.user.markerA : sor.user.markerB) = at;
    doc->m_nLastMovedMarker = a ? 0 : 1;
    const double dist = n > 1 ? at * doc->m_dRange / (n - 1) : 0.0;
    (a ? g_dMarkerADist : g_dMarkerBDist) = dist;
    if (a && dist == 0.0) g_bMarkerAAtStart = 1;
  } else if (kind == 1) {
    MeasurePaintScope quiet;
    marker = doc->GetPosition_Distance(doc->m_events[sel].fLocation);
  }
  g_dMarkerADistPrev = g_dMarkerADist;
  g_dMarkerBDistPrev = g_dMarkerBDist;
  g_bTableSelChanged = 1;
  doc->m_nMarkerSelect = doc->m_nActiveMarker;
  doc->UpdateAllViews(this, 1);
}

bool COtdrTableView::DeletableRow(int sel) const {
  const COtdrDoc* doc = GetDocument();
  if (doc == nullptr || sel < 0 || sel >= RowCount(doc)) return false;
  if (doc->m_nTraceFileKind == 1) {
    const int type = doc->m_trcRecord.events[std::min(sel, kTrcMaxEvents - 1)].type;
    return type != 0 && type != 1;
  }
  const KeyEvent& e = doc->m_sorRecord.key.events[sel];
  return e.propagationTime != 0 && e.eventCode[1] != 'D' && e.eventCode[1] != 'E';
}

bool COtdrTableView::CanAddEvent() const {
  const COtdrDoc* doc = GetDocument();
  return doc != nullptr && doc->HasTrace() && doc->m_nEventCount < kMaxEventRows;
}

bool COtdrTableView::HasStartEvent() const {
  const COtdrDoc* doc = GetDocument();
  for (int i = 0; i < RowCount(doc); ++i)
    if (doc->m_events[i].nType == kEventStart) return true;
  return false;
}

bool COtdrTableView::HasEndEvent() const {
  const COtdrDoc* doc = GetDocument();
  for (int i = 0; i < RowCount(doc); ++i)
    if (doc->m_events[i].nType == kEventEnd) return true;
  return false;
}

void COtdrTableView::OnUpdateModifyEvent(plat::CmdUI& ui) {
  const COtdrDoc* doc = GetDocument();
  ui.Enable(doc != nullptr && !doc->m_strTraceName.empty() && GetSelectionMark() >= 0 &&
            TraceKindFromName(doc->m_strTraceName) >= 0);
}

void COtdrTableView::OnUpdateDeleteEvent(plat::CmdUI& ui) {
  const COtdrDoc* doc = GetDocument();
  const int sel = GetSelectionMark();
  ui.Enable(doc != nullptr && !doc->m_strTraceName.empty() && sel > 0 && DeletableRow(sel));
}

void COtdrTableView::OnListContextMenu(plat::Point screen) {
  COtdrDoc* doc = GetDocument();
  if (doc == nullptr || !doc->HasTrace()) return;
  plat::PopupMenu menu(res::EventTableContextMenu().popups.at(0));
  menu.InsertItem(0, g_uiText[kTextEventTable], 0, false);
  menu.InsertSeparator(1);
  menu.SetDefaultItem(0);
  const int sel = GetSelectionMark();
  const bool editable = TraceKindFromName(doc->m_strTraceName) >= 0;
  menu.EnableItem(ID_EVENT_ADD, CanAddEvent());
  menu.EnableItem(ID_CONTEXT_MODIFY_EVENT, sel >= 0 && editable);
  menu.EnableItem(ID_CONTEXT_DELETE_EVENT, sel >= 0 && DeletableRow(sel));
  const int cmd = menu.Track(screen.x, screen.y, plat::TPM_RIGHTALIGN | plat::TPM_RIGHTBUTTON | plat::TPM_RETURNCMD);
  if (cmd == ID_CONTEXT_MODIFY_EVENT) {
    OnModifyEvent();
  } else if (cmd == ID_CONTEXT_DELETE_EVENT) {
    OnDeleteEvent();
  } else if (cmd == ID_EVENT_ADD) {
    OnAddEvent();
  }
}

// ---- Editing ----

void COtdrTableView::OnModifyEvent() {
  COtdrDoc* doc = GetDocument();
  if (doc == nullptr || !doc->HasTrace()) return;
  // Offered for a name ending in "sor" or "trc" only; the edit itself goes
  // by how the trace was read.
  if (TraceKindFromName(doc->m_strTraceName) < 0) return;
  const int kind = doc->m_nTraceFileKind;
  const int sel = GetSelectionMark();
  if (sel < 0 || sel >= GetItemCount()) return;
  const int index = std::atoi(GetItemText(sel, 0).c_str()) - 1;
  const int events = kind == 1 ? std::clamp(doc->m_trcRecord.eventCount, 0, kTrcMaxEvents)
                               : std::clamp<int>(doc->m_sorRecord.key.eventCount, 0, kSorMaxKeyEvents);
  if (index < 0 || index >= events) return;
  g_nEditFileKind = kind;
  CModifyEventDlg dlg;
  dlg.m_nMode = 0;
  dlg.m_strCaption = g_uiText[kTextModifyEvent];
  dlg.m_fMaxLocation = static_cast<float>(COtdrDoc::RoundDecimals(static_cast<float>(doc->m_dRange), 3) * g_dUnitFactor);
  dlg.m_fMinAttenuation = static_cast<float>(-32.0 / g_dUnitFactor);
  dlg.m_fMaxAttenuation = static_cast<float>(32.0 / g_dUnitFactor);
  const EventEditValues preload = kind == 1 ? ModifyTrcPreload(*doc, index) : ModifyPreload(*doc, index);
  for (;;) {
    dlg.m_values = preload;
    if (dlg.DoModal() != plat::IDOK) return;
    // The location counts as changed when it differs in the fifth decimal;
    // the preloaded value itself never does.
    const bool moved = dlg.m_values.location != preload.location &&
                       std::fabs(COtdrDoc::RoundDecimals(dlg.m_values.location, 5) - preload.location) > 0.000005f;
    const EditRefusal r = kind == 1 ? ModifyTrcEvent(*doc, index, dlg.m_values, moved)
                                    : ModifyKeyEvent(*doc, index, dlg.m_values, moved);
    if (r == EditRefusal::None) return;
    plat::MessageBox(EditRefusalText(r), plat::MB_OK | plat::MB_ICONEXCLAMATION);
  }
}

void COtdrTableView::OnDeleteEvent() {
  COtdrDoc* doc = GetDocument();
  if (doc == nullptr || !doc->HasTrace()) return;
  const int sel = GetSelectionMark();
  // The start and the end stay whatever way the command arrives: without
  // them the file keeps no fibre to measure.
  if (sel < 0 || sel >= RowCount(doc) || !DeletableRow(sel)) return;
  if (plat::MessageBox(g_uiText[kTextDeleteEventQuestion], plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return;
  const int kind = doc->m_nTraceFileKind;
  DeleteItem(sel);
  DeleteEvent(*doc, sel, kind);
}

void COtdrTableView::OnAddEvent() {
  COtdrDoc* doc = GetDocument();
  if (!CanAddEvent()) return;
  const int kind = doc->m_nTraceFileKind;
  g_nEditFileKind = kind;
  CModifyEventDlg dlg;
  dlg.m_nMode = 1;
  dlg.m_strCaption = g_uiText[kTextAddEvent];
  dlg.m_fMaxLocation = static_cast<float>(COtdrDoc::RoundDecimals(static_cast<float>(doc->m_dRange), 3) * g_dUnitFactor);
  dlg.m_fMinAttenuation = static_cast<float>(-32.0 / g_dUnitFactor);
  dlg.m_fMaxAttenuation = static_cast<float>(32.0 / g_dUnitFactor);
  const bool a = doc->m_nActiveMarker == 0;
  const int m = a ? doc->m_nMarkerA : doc->m_nMarkerB;
  EventEditValues v;
  {
    MeasurePaintScope quiet;
    // The marker's place in the table's frame, where the new row will stand.
    const double rowKm = SampleKmToRowKm(
        COtdrDoc::GetDistance_Position(m, kind, doc->m_sorRecord, doc->m_trcRecord, doc->m_dRange), kind,
        doc->m_sorRecord);
    v.location = static_cast<float>(
        COtdrDoc::RoundDecimals(static_cast<float>(rowKm), 4) *
        g_dUnitFactor);
  }
  v.cumLoss = 0.0f;
  // A .trc event has no field for loss, reflectance or attenuation: the
  // dialog offers none.
  if (kind == 0) {
    // The proposals come from fits at the marker, which on an instrument's
    // trace can lie outside what the dialog accepts (or be no value at all):
    // each is offered at the nearest value the dialog takes, so OK never
    // refuses a field the user cannot even edit.
    auto within = [](double x, double lo, double hi) {
      if (!std::isfinite(x) || std::fabs(x) >= 1e9) return 0.0f;
      if (x >= lo && x <= hi) return static_cast<float>(x);
      // Cut toward zero, so the shown text reads back inside the range.
      return static_cast<float>(std::trunc(std::clamp(x, lo, hi) * 1000.0) / 1000.0);
    };
    v.loss = within(COtdrDoc::RoundDecimals(g_fAddEventLoss, 3), -32.0, 32.0);
    v.reflectance = within(std::max(COtdrDoc::RoundDecimals(g_fAddEventRefl, 3), -64.9f), -64.9, 0.0);
    // Entered per display unit, like Modify's.
    v.attenuation = within(DefaultAddAttenuation(*doc, a ? g_dMarkerADist : g_dMarkerBDist, m) / g_dUnitFactor,
                           dlg.m_fMinAttenuation, dlg.m_fMaxAttenuation);
  }
  v.type = !HasStartEvent() ? kEventStart : !HasEndEvent() ? kEventEnd : kEventNonReflective;
  for (;;) {
    dlg.m_values = v;
    if (dlg.DoModal() != plat::IDOK) return;
    v = dlg.m_values;
    const EventEditValues entered = RoundEntered(v);
    const EditRefusal r = AddEventCheck(*doc, entered, kind);
    if (r != EditRefusal::None) {
      plat::MessageBox(EditRefusalText(r), plat::MB_OK | plat::MB_ICONEXCLAMATION);
      continue;
    }
    if (kind == 1) {
      AddTrcEvent(*doc, entered);
    } else {
      AddKeyEvent(*doc, entered);
    }
    return;
  }
}
