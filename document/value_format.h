#pragma once
// The short value texts that the event table, the Event Table window and the
// printed tables share: decibels to three decimals, distances to five.

#include <string>

// "%6.3f" and "%7.5f" with leading blanks removed.
std::string FormatDbValue(double v);
std::string FormatKmValue(double v);
