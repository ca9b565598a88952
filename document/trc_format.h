#pragma once
// Reading and writing .trc file images. The document's ReadTrcFile and
// WriteTrcFile wrap these: they pass the document's file buffer, its length
// and the document's acquisition range in.
//
// Layout: "SP", then four sections of little-endian 32-bit values, each
// opened by its version word: header (6 values from version 1), parameters
// (9 values from version 1, the seven 100-byte texts from version 2), events
// (count and 24/36/40 bytes per event for versions 1/2/3 and up) and data
// points (count and 8 bytes per point from version 1). Floats travel as
// their bit patterns.

#include <cstdint>
#include <string>

#include "document/trc_record.h"
#include "document/write_check.h"

// Parses the image into rec. Fields that the image does not carry keep what
// rec held; with a parameter version below 2 only the first byte of each
// text is cleared. Texts read are cleaned like the .sor header texts.
// Returns 1, or 0 after one message box (caption "OTDR", OK, exclamation;
// none when quiet):
//  - not "SP", or a value or an entry that would lie past the image's end:
//    "Format of file wrong!";
//  - an event count outside 0..1000: "Event number more than " and " 1000";
//  - a point count outside 0..64,000: "Date points morn than 64000 !".
// A refused or cut-off section leaves its count 0, so no count beyond the
// record's capacity, and none that promises entries that were not read,
// reaches a later user; the values read before the failure stay.
int ReadTrcImage(const uint8_t* bytes, uint32_t length, TrcRecord& rec, bool quiet = false);

// Builds the image of rec into fileBuf (kSorFileBufSize bytes) and returns
// its length. When any text is not empty the record's parameter version
// becomes 2 first. docAcqRange (km) is written in place of the record's
// acquisition range. Texts are written as the 100 bytes that stand in the
// record, bytes after their terminating zero included.
// Returns 0, leaving rec unchanged, when the image would not fit in the
// buffer or a count lies outside the record's capacity.
uint32_t BuildTrcImage(TrcRecord& rec, double docAcqRange, uint8_t* fileBuf);

// True when the reader takes image (built from rec with docAcqRange) back,
// with no message box, as rec: every value the image carries equal, the
// range the one written, and each text as the reader cleans it.
bool TrcImageReadsBack(const TrcRecord& rec, double docAcqRange, const uint8_t* image, uint32_t length);

// Builds the image into fileBuf and writes it to path through a temporary
// file renamed over it, so the file holds the image and nothing else. False,
// with an existing file left as it was, when the image is refused or would
// not read back, the target is not a regular file the user may write, or a
// write fails (why says which). Shows no message.
bool WriteTrcFile(TrcRecord& rec, double docAcqRange, const std::string& path, uint8_t* fileBuf,
                  WriteRefusal* why = nullptr);
