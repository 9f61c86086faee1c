#pragma once

// A checksum written into an EPROM image, as target ROMs check themselves at
// reset: PC option ROMs (the byte sum of the ROM is 0), engine controllers
// (a 16-bit sum at a fixed address), many 8-bit monitors. Its text is
// KIND@ADDR[:FROM-TO] (`--checksum`, the window's "Checksum" field, the
// settings file's MemNChecksum): "neg8@0x1FFF", "sum16-le@0x7FFE:0-0x7FFD".

#include "AddressRange.h"
#include "ChecksumRequest.h"
#include "Memory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marbek {

// A checksum written into an image: what was asked, its value, and the
// range it covers (ChecksumRange).
struct WrittenChecksum {
    ChecksumRequest request;
    std::uint32_t value = 0;
    AddressRange range;
    // What the image held at its bytes before, read as the checksum is
    // (width bytes in its byte order).
    std::uint32_t replaced = 0;
};

// The kind names in the order help texts list them: "sum8" ... "crc32".
[[nodiscard]] std::string ChecksumKindNames();

// Reads KIND@ADDR or KIND@ADDR:FROM-TO. KIND is one of ChecksumKindNames,
// followed by "-le" for little-endian when it is wider than a byte; ADDR,
// FROM and TO are addresses as ParseAddressText reads them. Empty for any
// other text. Whether it fits an EPROM is FitChecksum's question.
[[nodiscard]] std::optional<ChecksumRequest> ParseChecksumText(std::string_view text);

// The kind as the text names it: "neg8", "sum16-le", "crc32".
[[nodiscard]] std::string ChecksumKindText(const ChecksumRequest& request);

// The text ParseChecksumText reads back as request, addresses in hexadecimal:
// "neg8@0x1FFF", "sum16-le@0x7FFE:0x0000-0x7FFD".
[[nodiscard]] std::string ChecksumText(const ChecksumRequest& request);

// The addresses request covers in an EPROM image of capacity bytes: its range,
// or 0 to capacity - 1. Only for a request that fits (FitChecksum).
[[nodiscard]] AddressRange ChecksumRange(const ChecksumRequest& request,
                                         std::uint32_t capacity) noexcept;

enum class ChecksumFit : std::uint8_t {
    Fits,
    NoEprom,        // capacity 0: no EPROM type to sum over
    PastEprom,      // its bytes reach past the EPROM's last address
    EmptyRange,     // FROM above TO
    RangePastEprom, // TO past the EPROM's last address
    OnlyItself,     // the range holds nothing but the checksum's own bytes
};

// Whether request can be written into an EPROM image of capacity bytes
// (at most kImageSize).
[[nodiscard]] ChecksumFit FitChecksum(const ChecksumRequest& request,
                                      std::uint32_t capacity) noexcept;

// The value of request over buffer's bytes in ChecksumRange, its own bytes left
// out; reduced to its width. Only for a request that fits capacity.
[[nodiscard]] std::uint32_t ComputeChecksum(ConstImageSpan buffer, const ChecksumRequest& request,
                                            std::uint32_t capacity) noexcept;

// The width bytes at request.address read as the checksum is written.
[[nodiscard]] std::uint32_t ReadChecksumBytes(ConstImageSpan buffer,
                                              const ChecksumRequest& request) noexcept;

// Computes request over buffer and writes it at its address. Only for a request
// that fits capacity.
[[nodiscard]] WrittenChecksum WriteChecksum(ImageSpan buffer, const ChecksumRequest& request,
                                            std::uint32_t capacity) noexcept;

} // namespace marbek
