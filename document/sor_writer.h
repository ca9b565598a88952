#pragma once
// Writing a SorRecord as a revision-200 .sor file, and the conversions that
// carry the event table and a re-analysis back into the record first.

#include <cstdint>
#include <string>

#include "document/event_records.h"
#include "document/sor_record.h"
#include "document/write_check.h"

// Block builders: each writes its block (name, zero byte, fields in file
// order) at the start of buf and returns the bytes written, or -1 when the
// block does not fit in cap bytes. Texts stop at their array's end, counts
// are clamped to 0..capacity; a header text nobody set since it was read
// is written as the file held it (SorSourceBytes).
int32_t BuildGenParamsBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec);
int32_t BuildSupParamsBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec);
int32_t BuildFxdParamsBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec);
int32_t BuildKeyEventsBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec);
int32_t BuildLnkParamsBlock(uint8_t* buf, uint32_t cap);  // always 0: listed empty
int32_t BuildDataPtsBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec);
// 0 when the record holds no valid UserName data, else 149 or 957.
int32_t BuildUserNameBlock(uint8_t* buf, uint32_t cap, const SorRecord& rec);
int32_t BuildCksumBlock(uint8_t* buf, uint32_t cap);  // 6: "Cksum" and its zero byte

// Builds the whole file image into fileBuf (kSorFileBufSize bytes). Returns
// the image's length, or 0 when the record would not fit (nothing usable is
// left in fileBuf then).
uint32_t BuildSorImage(const SorRecord& rec, uint8_t* fileBuf);

// True when the opener takes image back (checksum, Map, reader, no message
// box shown) as rec: the record read builds the image that rec builds, byte
// for byte, so every field the builders write, and every block and padding
// carried, reads back as rec holds it.
bool SorImageReadsBack(const SorRecord& rec, const uint8_t* image, uint32_t length);

// Builds the image into fileBuf and writes it to path once it reads back.
// False when the record does not fit, the image would not read back or the
// file cannot be written (why says which); an existing file at path is
// then left as it was.
bool WriteSorFile(const SorRecord& rec, const std::string& path, uint8_t* fileBuf, WriteRefusal* why = nullptr);

// True when a rewrite from rec would put back a file that the reader takes
// apart otherwise: a standard block the Map lists twice is written once, and
// padding kept behind a standard block's fields that starts with the name
// of the block written next would be read as that block.
bool SorRewriteMisleadsReader(const SorRecord& rec);

void SaveCumulativeLosses(SorRecord& rec, const EventRow* rows, int count);
int32_t RoundToThousandths(float v);
void RestoreCumulativeLosses(SorRecord& rec, EventRow* rows, int count);
// The FxdParams group index of an index of refraction, rounded to the
// nearest unit (1.4666 gives 146660), as Save and the reanalysis store it.
int32_t GroupIndexFromIor(float ior);

void ApplyAnalysisToSorRecord(SorRecord& rec, const TraceSummary& summary, bool reanalysed, int mode,
                              const EventRow* rows, int count);
