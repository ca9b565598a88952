#pragma once
// The short header of a trace file that the open dialog shows beside its
// file list and that the batch-print list keeps per file, and the check that
// decides which files may enter that list. Nothing here needs a window.

#include <cstdint>
#include <string>

// Measurement date in local time, and the header values of a trace file.
struct TracePreview {
  int32_t nSec = 0;
  int32_t nMin = 0;
  int32_t nHour = 0;
  int32_t nMday = 0;
  int32_t nMonth = 0;  // 1..12
  int32_t nYear = 0;   // with century
  int16_t nWavelength = 0;  // nm
  int16_t nPulseWidth = 0;  // ns
  float fRange = 0.0f;      // acquisition range in g_strPreviewUnit; 0 is "Auto"
  int16_t nKeyEvents = 0;
};

// Reads the header of a revision-200 .sor image: the measurement stamp,
// wavelength, last pulse width and acquisition range from FxdParams, the
// event count from KeyEvents. The range is the one every window shows
// (AcquisitionRangeKm), in the user's length unit, which it leaves in
// g_strPreviewUnit. Returns 0 when the image does not start with a "Map"
// of revision 200, else 1, whether or not the two blocks were found.
//
// Every read stays inside len bytes. At most kSorMaxMapEntries block
// entries are read, and none past the end of the Map block, so files whose
// block count includes the Map itself read the same as ours. A block that
// is cut short changes nothing.
int ParseSorPreview(const uint8_t* buf, uint32_t len, TracePreview& out);

// A .trc file carries nothing the preview shows: returns 1 and leaves out
// as it was.
int ParseTrcPreview(const uint8_t* buf, uint32_t len, TracePreview& out);

// The preview pane's text for the file at path (UTF-8, each line ended by
// "\r\n"), or the message that explains why there is none. Previewing a
// ".trc" file sets the program's length unit to km.
std::string BuildPreviewText(const std::string& path);

// True when path is a .sor file of 200 .. 294,912 bytes with a Map of
// revision 200 (no checksum test), or a .trc file of that size starting
// "SP"; fills *preview with what the parser reads. The kind comes from the
// lower-cased extension. Shows no message.
bool IsValidBatchTraceFile(const std::string& path, TracePreview* preview);
