#pragma once
// Hand edits of the current trace's events: Modify, Delete and Add on the
// key events of the document's SR-4731 record, or on the events of its
// .trc record (what is saved), each followed by the rebuild of the event
// table. The event table window shows the dialog and the messages and calls
// these.
//
// Lengths in EventEditValues are in the display unit (g_dUnitFactor) and
// the attenuation per display unit, as the person enters them.

#include "document/otdr_doc.h"

struct EventEditValues {
  int type = kEventNonReflective;  // EventType
  float location = 0.0f;
  float reflectance = 0.0f;  // dB
  float attenuation = 0.0f;  // dB per display unit
  float loss = 0.0f;         // dB
  float cumLoss = 0.0f;      // dB
};

// Why an Add or a Modify is refused; each has its message.
enum class EditRefusal {
  None,
  EventHere,       // 48 "Already exist a Event over here!"
  EndExists,       // 50 "Already exists End !"
  StartExists,     // 51 "Already exists Start !"
  StartNotAtZero,  // "开始事件的位置必须为0"
  Full,            // 1000 events: refused without a message
};
// The message of a refusal (empty for None and Full).
std::string EditRefusalText(EditRefusal r);

// The dialog's values for key event index of a .sor trace, rounded as the
// dialog shows them (location to 4 decimals, the others to 3).
EventEditValues ModifyPreload(const COtdrDoc& doc, int index);

// Stores into key event index the values of v that differ from those
// ModifyPreload shows (the type, the location, the loss, the attenuation,
// the reflectance; a changed type stores the reflectance too), marks it
// edited, keeps the key events in time order and rebuilds the table. A
// value left as shown keeps what the file holds; with nothing changed the
// document is left as it is. locationChanged: the entered location differs
// from the preloaded one (the event then takes the time of v's location and
// its marker locations are reset); otherwise it keeps its time and markers.
// Refuses a new location within 1.5 samples of another key event. Returns
// the refusal, or None.
EditRefusal ModifyKeyEvent(COtdrDoc& doc, int index, const EventEditValues& v, bool locationChanged);

// Removes event index (key event of a .sor trace, kind 0; TrcEvent of a
// .trc trace, kind 1) and rebuilds the table. False, with nothing changed,
// when index is not an event or is the start or the end.
bool DeleteEvent(COtdrDoc& doc, int index, int kind);

// The checks of Add for kind 0 (.sor) or 1 (.trc), on values already
// rounded.
EditRefusal AddEventCheck(const COtdrDoc& doc, const EventEditValues& v, int kind);
// Inserts a new key event into a .sor trace (after AddEventCheck passed)
// and rebuilds the table. Refuses at 1000 events.
EditRefusal AddKeyEvent(COtdrDoc& doc, const EventEditValues& v);

// The same for a .trc trace, whose own events are edited. Of the dialog's
// values a .trc event stores the type, the location and the cumulative
// loss; loss, reflectance and attenuation have no field in it.
//
// The values of TrcEvent index: its location to 4 decimals in the display
// unit, its table type and its cumulative loss to 3 decimals (0 for the
// start, which has none).
EventEditValues ModifyTrcPreload(const COtdrDoc& doc, int index);
// Stores v into TrcEvent index: the location when locationChanged (then
// refused when another event lies within 1.5 samples), the type when it
// changed (a further kind the table shows as non-reflective keeps its
// code), the cumulative loss when the entered one differs from the one
// preloaded. The events stay in location order, numbered in order from
// the first event's base (0 or 1). Rebuilds the table and the summary.
EditRefusal ModifyTrcEvent(COtdrDoc& doc, int index, const EventEditValues& v, bool locationChanged);
// Inserts a new TrcEvent (after AddEventCheck passed for kind 1) after the
// events at or before its location, numbers them all again and rebuilds.
// Refuses at 1000 events.
EditRefusal AddTrcEvent(COtdrDoc& doc, const EventEditValues& v);

// The attenuation (dB/km) that Add offers at the marker at sample m with
// distance d km; 0 when d is 0, lies beyond the last event or the slope
// cannot be formed.
double DefaultAddAttenuation(const COtdrDoc& doc, double d, int m);

// Rounding of the entered values before the checks: location to 5
// decimals, the others to 3.
EventEditValues RoundEntered(const EventEditValues& v);
