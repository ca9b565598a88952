#pragma once
// Parsing of a whole .sor file image into a SorRecord. The document's
// ReadSorFile, SkipToCksum, SanitizeHeaderText and FindStandardBlock wrap
// these: the document passes its file buffer and m_nFileLength in, and gets
// the averaging-time flag back.

#include <cstdint>

#include "document/sor_record.h"

struct SorReadFlags {
  // Set (never cleared) when the file holds the block of the instrument
  // family that stores averaging times under 180 in whole seconds.
  bool avgTimeInSeconds = false;
  // Refuses without a message box: a writer reading back its own image
  // tells the user itself why nothing was saved.
  bool quiet = false;
};

// How many of map.entries are blocks of the file: the entries up to and
// including the first "Cksum", where the reader's walk ends. Instruments
// count the Map block itself in the Map's count, so the one or two entries
// read after the last real one are bytes of the first block, not blocks.
int SorBlockEntryCount(const SorMap& map);

// True when the record was read from a file holding the block of the
// instrument family that stores averaging times under 180 in whole seconds
// (FxdParams otherwise counts tenths of a second).
bool SorAvgTimeInSeconds(const SorRecord& rec);

// True when that block is carried through a rewrite, so the copy still
// counts those times in seconds.
bool SorKeepsSecondsBlock(const SorRecord& rec);

// Fills the fields of the blocks that the image holds; the rest of the
// record keeps what it held. Shows its own message (caption "OTDR", OK,
// exclamation; none when flags.quiet) and returns false on a refusal; true
// once "Cksum" is reached.
bool ReadSorImage(const uint8_t* bytes, uint32_t length, SorRecord& rec, SorReadFlags& flags);

// Cleans a header text in place: printable ASCII and GB2312 pairs (lead
// 0xB0-0xF7, trail 0xA1-0xFE) stay, other bytes become blanks.
void SanitizeHeaderText(char* text);

// Looks from pos for the next "Cksum" text that lies wholly inside the
// image; on a match stores its offset in pos and returns it, else returns 0
// and leaves pos alone.
uint32_t SkipToCksum(const uint8_t* bytes, uint32_t length, uint32_t& pos);

// Looks from `from` up to the end for "FxdParams" (stage 0), "KeyEvents"
// (1), "DataPts" (2) or "Cksum" (3); the position found, or 0.
uint32_t FindStandardBlock(const uint8_t* bytes, uint32_t length, uint32_t from, int stage);
