#pragma once
// The value texts of the information windows and the optical return loss
// model, as pure functions of their inputs, so that every case can be
// checked without painting.

#include <string>

#include "document/event_cell_text.h"
#include "document/event_records.h"
#include "document/trace_display.h"

// ---- Parameters window ----

// fileKind is how the trace was read (0 SR-4731, 1 .trc); distanceKm the
// trace's acquisition range (the summary's), 0 for "Auto", shown in the
// display unit by its factor.
std::string ParaRangeText(float distanceKm, int fileKind, const std::string& unit, double factor);
std::string ParaPulseText(int ns);
std::string ParaWavelengthText(int nm);
std::string ParaIorText(float ior);
std::string ParaScatterText(float db);
std::string ParaAvgTimeText(int seconds);
std::string ParaEndThresholdText(float db);
std::string ParaNonReflThresholdText(float db);
std::string ParaReflThresholdText(float db);
// spacingKm: the distance between samples 0 and 1.
std::string ParaSampleDistText(float spacingKm, const std::string& unit, double factor);

// ---- Total fibre information window ----

std::string FiberDateText(const MeasureTime& t);
std::string FiberLengthText(float length, const std::string& unit, double factor);
std::string FiberLossText(float length, float totalLoss);
std::string FiberAttnText(float length, float avgAttenuation, const std::string& unit, double factor);
std::string FiberOrlText(float orl);
std::string FiberEventCountText(int count);

// The return-loss model of a stretch of length km with summed reflection
// terms s, at wavelength nm: the backscatter return of the fibre plus the
// reflections, in dB. Not finite for a length of 0.
float OrlModel(float s, float lengthKm, float wavelength);
// The total ORL of an event table: reflections of rows 0 to the first end
// row; 0 without an end row or with it in row 0.
float TotalOrl(const EventRow* rows, int count, float wavelength);
// The KeyEvents ORL field for an ORL: thousandths of a dB, rounded, 0 for a value
// that is not finite, clamped to the field's 0..65535.
uint16_t OrlFieldValue(float orl);

// ---- Marker information window ----

// The unit the A-B text chose in "mi": kept between drawings.
enum class MileChoice { Mile, Yard, Inch };

// distKm is the A-B distance in km (not scaled).
std::string MarkerDistText(double distKm, const std::string& unit, double factor, MileChoice& choice);
// "  -.--- dB/unit" for 1e10, a fit that could not be made.
std::string MarkerLsaAttnText(double attnPerKm, const std::string& unit, double factor, MileChoice choice);
std::string MarkerLossText(double db);          // "%7.3f dB"
std::string MarkerAttnText(double attnPerKm, const std::string& unit, double factor);
std::string MarkerInsLossText(double db);       // "  -.--- dB" outside -32..32
std::string MarkerReflText(double db);          // "  --.--- dB" outside -100..100
std::string MarkerCumLossText(double db);       // "  --.--- dB" for no value

// ---- Event table ----

inline constexpr int kEventColumnWidths[11] = {40, 60, 60, 70, 80, 100, 80, 95, 100, 100, 80};
