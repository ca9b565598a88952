/*
 * Keeps each command's status-bar prompt and tooltip as one literal, with the two parts split by a
 * newline, in a table built on first use. FindPrompt scans the table for an id. PromptOf returns
 * the part of the found text before the first newline, and TooltipOf returns the part after it.
 * The returned views point into string literals, so they stay valid for the whole run.
 */
#include "resources/prompts.h"

#include "resources/command_ids.h"

namespace res {

const std::vector<plat::CommandPrompt>& CommandPrompts() {
  // Ids that serve one purpose carry identical texts, so the status bar reads the same whichever
  // id is chosen. Examples are ID_FILE_PRINT and ID_FILE_PRINT_TRACE, or the menu and context
  // versions of an event command.
  static const std::vector<plat::CommandPrompt> table = {
      // File
      {ID_FILE_NEW, "Create an empty trace file and open it\nNew"},
      {ID_FILE_OPEN, "Open a trace file in place of the open traces\nOpen"},
      {ID_FILE_ADD_TRACE, "Open one more trace beside the open ones\nAdd trace"},
      {ID_FILE_CLOSE_CURRENT_TRACE, "Close current Trace\nClose current Trace"},
      {ID_FILE_CLOSE_TRACE, "Close current trace file\nClose"},
      {ID_FILE_SAVE, "Save the current trace\nSave"},
      {ID_FILE_SAVE_AS, "Save the current trace under another name\nSave As"},
      {ID_FILE_UPLOAD_TRACE, "Receive the trace files held in the instrument\nUpload"},
      {ID_FILE_ASCII_EXPORT, "Write the current trace to a text file\nASCII Export"},
      {ID_FILE_EXPORT_REPORT, "Fill a splice-loss workbook from a folder of traces\nExport Report"},
      {ID_FILE_BATCH_EDIT, "Change the header texts of many trace files\nBatch Edit"},
      {ID_FILE_PRINT_OPTION, "Choose what a printed report shows\nPrint Option"},
      {ID_FILE_PRINT_TRACE, "Print the current trace\nPrint"},
      {ID_FILE_PRINT_PREVIEW_TRACE, "Show the printed pages of the current trace\nPrint Preview"},
      {ID_FILE_PRINT, "Print the current trace\nPrint"},
      {ID_FILE_PRINT_PREVIEW, "Show the printed pages of the current trace\nPrint Preview"},
      {ID_FILE_PRINT_SETUP, "Choose the printer and the paper\nPrint Setup"},
      {ID_FILE_BATCH_PRINT, "Print a list of trace files\nBatch Print"},
      {ID_FILE_BATCH_PRINT_PREVIEW, "Show the printed pages of a list of trace files\nBatch Print Preview"},
      {ID_FILE_MRU_FILE1, "Open this trace file\nOpen"},
      {ID_FILE_MRU_FILE2, "Open this trace file\nOpen"},
      {ID_FILE_MRU_FILE3, "Open this trace file\nOpen"},
      {ID_FILE_MRU_FILE4, "Open this trace file\nOpen"},
      {ID_APP_EXIT, "Close the program\nExit"},
      // Edit and analysis
      {ID_EDIT_TRACE_INFO, "Edit the header texts of the current trace\nTrace Information"},
      {ID_EDIT_MODIFY_EVENT, "Change the selected event\nModify Event"},
      {ID_EDIT_DELETE_EVENT, "Remove the selected event\nDelete Event"},
      {ID_EDIT_ADD_EVENT, "Add an event at the active marker\nAdd Event"},
      {ID_CONTEXT_MODIFY_EVENT, "Change the selected event\nModify Event"},
      {ID_CONTEXT_DELETE_EVENT, "Remove the selected event\nDelete Event"},
      {ID_EVENT_ADD, "Add an event at the active marker\nAdd Event"},
      {ID_OTDR_REANALYSIS, "Find the events of the current trace again\nTrace Reanalysis"},
      {ID_OTDR_PASS_FAIL, "Set the pass/fail thresholds\nPass/Fail"},
      // View
      {ID_VIEW_FULL_TRACE, "Display the whole trace\nWhole Trace"},
      {ID_CONTEXT_FULL_TRACE, "Display the whole trace\nWhole Trace"},
      {ID_VIEW_ZOOM_OUT, "Zoom out one step\nZoom out"},
      {ID_VIEW_ZOOM_IN_H, "Zoom In Horizontally\nZoom In Horizontally"},
      {ID_VIEW_ZOOM_OUT_H, "Zoom Out Horizontally\nZoom Out Horizontally"},
      {ID_VIEW_ZOOM_IN_V, "Zoom In Vertically\nZoom In Vertically"},
      {ID_VIEW_ZOOM_OUT_V, "Zoom Out Vertically\nZoom Out Vertically"},
      {ID_VIEW_INSERTION_LOSS, "Activate Aux Markers to analyze insertion loss\nInsertion loss"},
      {ID_VIEW_REFLECTANCE, "Activate Aux Markers to analyze reflectance\nReflectance"},
      {ID_VIEW_LOCK_MARKERS, "Lock A-B Markers to fix their distance\nLock A-B"},
      {ID_CONTEXT_LOCK_MARKERS, "Lock A-B Markers to fix their distance\nLock A-B"},
      {ID_VIEW_PREFERENCES, "Choose the grid, the trace line and the event bar\nView Preferences"},
      {ID_CONTEXT_VIEW_PREFERENCES, "Choose the grid, the trace line and the event bar\nView Preferences"},
      {ID_VIEW_LENGTH_UNITS, "Choose the unit of every distance\nLength Units"},
      {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToolbar"},
      {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nStatus Bar"},
      // Trace slots
      {ID_TRACE_SELECT_1, "Select 1 Trace\nTrace 1"},
      {ID_TRACE_SELECT_2, "Select 2 Trace\nTrace 2"},
      {ID_TRACE_SELECT_3, "Select 3 Trace\nTrace 3"},
      {ID_TRACE_SELECT_4, "Select 4 Trace\nTrace 4"},
      // Window
      {ID_WINDOW_TRACE, "Show the trace window\nTrace"},
      {ID_WINDOW_EVENT_TABLE, "Show the event table\nEvent Table"},
      {ID_WINDOW_PARAMETERS, "Show the parameters\nParameters"},
      {ID_WINDOW_MARKER_INFO, "Show the marker information\nMarker Information"},
      {ID_WINDOW_TOTAL_FIBER_INFO, "Show the total fiber information\nTotal Fiber Information"},
      {ID_WINDOW_LAYOUT, "Put the five windows back in their places\nCascade"},
      // Help
      {ID_HELP_FINDER, "List the help topics\nHelp Topics"},
      {ID_APP_ABOUT, "Show the program's name and version\nAbout"},
  };
  return table;
}

// A linear scan of the table. The first entry with a matching id wins, and an id that is not in
// the table gives nullptr.
const char* FindPrompt(int id) {
  for (const plat::CommandPrompt& p : CommandPrompts())
    if (p.id == id) return p.text;
  return nullptr;
}

// Cuts at the first newline, so the Save entry gives "Save the current trace". Text without a
// newline has find return npos, and substr then keeps the whole text.
std::string_view PromptOf(int id) {
  const char* text = FindPrompt(id);
  if (text == nullptr) return {};
  std::string_view all(text);
  return all.substr(0, all.find('\n'));
}

// Takes everything after the first newline, so the Save entry gives "Save". Text with no newline
// gives an empty view rather than repeating the prompt, and so does text that ends in its newline.
std::string_view TooltipOf(int id) {
  const char* text = FindPrompt(id);
  if (text == nullptr) return {};
  std::string_view all(text);
  size_t nl = all.find('\n');
  return nl == std::string_view::npos ? std::string_view{} : all.substr(nl + 1);
}

}  // namespace res
