#pragma once

#include "Memory.h"

#include <cstdint>
#include <string_view>

namespace marbek {

// Result codes of LoadBinFile, written to the memo after "result ".
enum BinResult : std::uint32_t {
    BIN_OK = 0,        // loaded; offset + size fits ImageCapacity (EpromSize x Lanes)
    BIN_TOO_LARGE = 2, // the file is larger than 65,536 bytes; nothing stored
    BIN_NOT_OPEN = 4,  // the file does not open, is not a regular file, or changed while read
    BIN_OVER_CAPACITY =
        5, // offset + size exceeds ImageCapacity (stored), or leaves the buffer (not stored)
    // The offset text is not a number; nothing stored. Not a load's result:
    // the caller says IntConversionErrorText of the text instead.
    BIN_BAD_OFFSET = 6,
};

// Loads the raw binary file named by record.FileNameBuf() into buffer at the
// offset typed as offsetText (see TryStrToInt for the accepted forms).
//
// Sets Crc16 to 0 and the EPROM fields from epromItemIndex first; then, in
// this order: a file that does not open gives BIN_NOT_OPEN, ByteCount becomes
// the file's size, a file over 64 KB gives BIN_TOO_LARGE, and only then is
// the offset converted into Offset and StartAddress. A load that would leave
// buffer indices 0..65,535 (a negative offset, or offset + size past the end)
// gives BIN_OVER_CAPACITY and stores nothing. A file that then holds fewer
// or more bytes than its size said (it changed while read) gives
// BIN_NOT_OPEN and stores nothing. Otherwise the bytes are stored and Crc16
// is their CRC-16; exceeding ImageCapacity still gives BIN_OVER_CAPACITY.
// Bytes outside the loaded range are never touched.
//
// An offsetText that is not a number gives BIN_BAD_OFFSET at the point where
// the offset is converted: Offset, StartAddress and the buffer unchanged.
// Never throws except std::bad_alloc.
[[nodiscard]] std::uint32_t LoadBinFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                        std::string_view offsetText);

} // namespace marbek
