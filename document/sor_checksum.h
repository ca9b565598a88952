#pragma once
// The .sor checksum and the quick tests that decide whether bytes or a file
// on disk are a trace the program can read. None of them shows a message.

#include <cstdint>
#include <string>

// CRC-16/CCITT-FALSE: polynomial 0x1021, start 0xFFFF, most significant bit
// first, no reflection, no final xor. An empty range gives 0xFFFF.
uint16_t SorCrc16(const uint8_t* bytes, uint32_t count);

// The last two bytes (low byte first) against the CRC of the first
// length - 8 bytes (those before the "Cksum" name) or of the first
// length - 2 (every byte before the value): writers use either. False
// below 300 bytes.
bool SorChecksumOk(const uint8_t* bytes, uint32_t length);

// At least 300 bytes and the first three are "Map" (the fourth is not
// looked at).
bool SorHasMapBlock(const uint8_t* bytes, uint32_t length);

// A file of 200 .. 294,912 bytes whose lower-cased path ends in "sor" (and
// that passes the checksum and Map tests) or in "trc" (and starts "SP").
bool IsValidTraceFile(const std::string& path);
