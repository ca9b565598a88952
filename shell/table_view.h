#pragma once
// The view of the "Event Table" window: one row per event of the current
// trace in eleven columns, the row of the active marker selected, the
// arrow keys walking the events, a click putting the active marker on an
// event, and the editing commands (Modify, Delete, Add) and Trace
// Reanalysis.

#include "platform/command.h"
#include "platform/dc.h"
#include "platform/report_list.h"
#include "graphview/window_layout.h"

class COtdrDoc;

class COtdrTableView : public plat::ReportListView {
public:
  COtdrTableView();
  COtdrDoc* GetDocument() const;
  LayoutSlot Slot() const { return LayoutSlot::EventTable; }
  int TitleText() const { return 81; }
  bool PlaceFrame();

  void OnInitialUpdate() override;
  void OnUpdate(plat::View* sender, long hint) override;

  // Editing; each works on the row of the list's selection mark (Add at the
  // active marker).
  void OnModifyEvent();
  void OnDeleteEvent();
  void OnAddEvent();
  void OnUpdateModifyEvent(plat::CmdUI& ui);
  void OnUpdateDeleteEvent(plat::CmdUI& ui);
  // Whether Add Event may run (the application's command and the menu).
  bool CanAddEvent() const;
  bool HasStartEvent() const;
  bool HasEndEvent() const;

  // Trace Reanalysis: the dialog, the engine, the new events.
  void TraceReanalysis();

  // The list's font: the default GUI font at a cell height of 13.
  plat::LogFont m_font;
  // The row the arrow keys move; a click does not move it.
  int m_nKeyRow = 0;
  // The wavelength choice of the last confirmed reanalysis.
  int m_nWavelengthIndex = 0;

protected:
  void OnListKeyDown(int vk) override;
  void OnListLButtonDown(plat::Point client) override;
  void OnListContextMenu(plat::Point screen) override;

public:
  // Whether the event at row sel may be deleted: not the start, not the end.
  bool DeletableRow(int sel) const;

private:
  void BuildColumns();
  void FillRows();
  void SelectByMarker();
};
