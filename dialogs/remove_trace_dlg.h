#pragma once
// Remove Trace (template 233): one row per open trace (colour box, name,
// check box, number), of which exactly one is to be checked. The trace
// graph keeps the dialog for its lifetime and refreshes its items each time
// it draws the traces.

#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/dialog.h"

// One drawn trace: its colour and file path. The trace graph's legend and
// this dialog's rows hold the same records.
struct TraceSlotItem {
  plat::COLORREF colour = 0;
  std::string path;
};

// The name shown in a static of staticWidth pixels for a name textWidth
// pixels wide: whole when it fits, otherwise "..." and the last n
// characters of the name (all of them when it has fewer) less their first
// three, n = trunc(staticWidth / 6.5 - 0.5). Characters, not bytes, so
// that a cut never splits one.
std::string ShortenTraceName(const std::string& name, int staticWidth, int textWidth);

class CRemoveTraceDlg : public plat::Dialog {
public:
  enum : int {
    IDD = 233,
    kIdReSelect = 1129,
    kIdColour0 = 1196,  // colour boxes 1196..1199
    kIdName0 = 1200,    // name statics 1200..1203
    kIdCheck0 = 1204,   // check boxes 1204..1207
    kIdNumber0 = 1208,  // number statics 1208..1211
    kRows = 4,
  };

  CRemoveTraceDlg();
  bool OnInitDialog() override;
  void OnOK() override;

  // Enables and names the rows that have a named item, as each showing of
  // the window does; disables the row of an item without a name.
  void ShowRows();
  // The user message WM_USER + 100: a box that nothing in the program asks
  // for. Returns 0.
  int OnUserMessage();

  std::vector<TraceSlotItem> m_items;
  // The checked paths after OK: exactly one.
  std::vector<std::string> m_selected;

protected:
  void OnPaint(plat::Dc& dc) override;
  void OnExposed() override;

private:
  void OnCheckRow(int row);
  void OnReSelect();
  void EnableRow(int row, bool enable);
  void NameRows();

  TraceSlotItem m_scratch;
};
