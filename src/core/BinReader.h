#pragma once

#include "InputFile.h"
#include "Memory.h"

#include <cstdint>
#include <string_view>

namespace marbek {

// Result codes of LoadBinFile. Their numbers are the ones the memo shows
// after "result " (ResultNumber).
enum class BinResult : std::uint32_t {
    Ok = 0,       // loaded; offset + size fits ImageCapacity (EpromSize x Lanes)
    TooLarge = 2, // the file is larger than 65,536 bytes; nothing stored
    NotOpen = 4,  // the file does not open, is not a regular file, or changed while read
    // offset + size exceeds ImageCapacity (stored), or leaves the buffer (not stored)
    OverCapacity = 5,
    // The offset text is not a number; nothing stored. Not a load's result:
    // the caller says IntConversionErrorText of the text instead.
    BadOffset = 6,
};

// The number of a code, for the "result N" line.
[[nodiscard]] constexpr std::uint32_t ResultNumber(BinResult code) noexcept {
    return static_cast<std::uint32_t>(code);
}

// Loads input, the raw binary file named by record.FileNameBuf(), into
// buffer at the offset typed as offsetText (see TryStrToInt for the accepted
// forms).
//
// Sets Crc16 to 0 and the EPROM fields from epromItemIndex first; then, in
// this order: ByteCount becomes the file's size (input.size), a file over
// 64 KB gives BinResult::TooLarge, and only then is the offset converted
// into Offset and StartAddress. A load that would leave buffer indices
// 0..65,535 (a negative offset, or offset + size past the end) gives
// BinResult::OverCapacity and stores nothing. A file that then holds fewer
// or more bytes than its size said (it changed while read) gives
// BinResult::NotOpen and stores nothing. Otherwise the bytes are stored and
// Crc16 is their CRC-16; exceeding ImageCapacity still gives
// BinResult::OverCapacity. Bytes outside the loaded range are never touched.
//
// An offsetText that is not a number gives BinResult::BadOffset at the point
// where the offset is converted: Offset, StartAddress and the buffer
// unchanged. Never throws except std::bad_alloc.
[[nodiscard]] BinResult LoadBinFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                    std::string_view offsetText, InputFile& input);

// The load of a binary file that did not open: Crc16 and the EPROM fields
// set as every load sets them first, and BinResult::NotOpen; every other
// field and the buffer unchanged.
[[nodiscard]] BinResult NotOpenedBinLoad(sMemory& record, int epromItemIndex) noexcept;

// The same for the file named by record.FileNameBuf(), opened here
// (OpenInputFile): NotOpenedBinLoad when it does not open.
[[nodiscard]] BinResult LoadBinFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                    std::string_view offsetText);

} // namespace marbek
