#pragma once

#include "Memory.h"
#include "RecordFile.h"

namespace marbek {

// Loads input, the Motorola S-record file named by record.FileNameBuf(), into buffer.
// The result codes are RecordResult's (RecordFile.h), with the meanings they
// have for an Intel HEX file.
//
// Sets Crc16 to 0 and the EPROM fields from epromItemIndex (the EPROM type box
// item) first. A record line is "S", a type digit, then count, address, data
// and checksum as upper- or lower-case hexadecimal digits; count is the
// number of address, data and checksum bytes, and the checksum is the ones'
// complement of the low byte of the sum of count, address and data. Only
// record trailer text (IsRecordTrailer) may follow the checksum, as in a HEX file.
//
// S1, S2 and S3 records store their data at their 16-, 24- or 32-bit
// address (a record without data bytes stores nothing). S0 (header) records
// are checked and skipped. An S5 or S6 (record count) record must hold the
// number of S1, S2 and S3 records read before it: any other number means a
// lost or extra line, and is RecordResult::BadRecord (fault RecordCount). S7, S8 and
// S9 (start address) records are checked and end the file; a data record
// with data after them is RecordResult::BadRecord (DataAfterEnd), other lines there
// are ignored. The count and start
// address records must hold exactly their address (S5, S9: 2 bytes; S6, S8:
// 3; S7: 4), and every record at least its address.
//
// Reading ends at an S7/S8/S9 record, at end of file, at a line that is not a
// well-formed record (RecordResult::BadRecord with its line number: no "S", type S4 or
// a type that is not a digit, a character that is not a hexadecimal digit,
// fewer characters than the count says, other text after the checksum, a
// count below the record's form, a wrong checksum; the result's fault says
// which) or at a record with a byte past 0xFFFF
// (RecordResult::PastEnd; nothing of that record is stored). Blank lines are skipped.
//
// The record then describes the bytes stored:
// StartAddress is the lowest address written, ByteCount the span up to the
// highest end address, Crc16 the CRC-16 of the buffer over that span (all 0
// when nothing was stored). Nothing stored gives RecordResult::NoData; otherwise the
// capacity test compares that span with EpromSize (RecordResult::OverCapacity or
// RecordResult::Ok).
[[nodiscard]] RecordLoadResult LoadSrecFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                            InputFile& input);

// The same for the file named by record.FileNameBuf(), opened here
// (LoadNamedRecordFile): RecordResult::NotOpen when it is not a readable
// regular file, leaving every other field and the buffer unchanged.
[[nodiscard]] RecordLoadResult LoadSrecFile(ImageSpan buffer, sMemory& record, int epromItemIndex);

} // namespace marbek
