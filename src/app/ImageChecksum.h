#pragma once

#include "ImageLoad.h"
#include "core/Checksum.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace marbek {

// Why a text is not a checksum (ParseChecksumText refused it), naming it
// with its control characters escaped and saying the form.
[[nodiscard]] std::string NotAChecksumText(std::string_view text);

// What is wrong with writing request into an EPROM image of capacity bytes, as
// one phrase that names the checksum ("neg16@0x1FFF: its 2 bytes at 0x1FFF
// reach past the 2764's last address 0x1FFF"); eprom names the EPROM ("2764",
// "2 x 27256"). Empty when it fits.
[[nodiscard]] std::string ChecksumProblem(const ChecksumRequest& request, std::uint32_t capacity,
                                          const std::string& eprom);

// The same for the EPROM a load with options fills (its type times its lanes).
[[nodiscard]] std::string ChecksumProblem(const ChecksumRequest& request,
                                          const LoadOptions& options);

// A written checksum's kind and value, its value as wide as it is: "neg8 0x3A",
// "sum16-le 0x1234".
[[nodiscard]] std::string ChecksumValueText(const WrittenChecksum& written);

// The load line of a written checksum: "Checksum neg8 0x3A written at 0x1FFF
// (over 0x0000-0x1FFE)", the range without the checksum's own bytes.
[[nodiscard]] std::string ChecksumLine(const WrittenChecksum& written);

// Writes request into a loaded image (the request fits; the buffer as the load left
// it, after its base address and before any lanes): over the EPROM's bytes in
// its range, gaps as the buffer holds them (0xFF after clear memory), as the
// box will hold them once sent. Widens the record's span (StartAddress,
// ByteCount) to hold the whole range and the checksum, since the box keeps
// whatever an earlier send left outside the span it receives, and sets its
// Crc16 over the new span. Adds the ChecksumLine to the report, then a
// warning when the image held other data than the checksum (not erased
// bytes) at its address, and keeps the checksum in report.checksum.
void WriteImageChecksum(const ChecksumRequest& request, const ImageSlot& slot, LoadReport& report);

} // namespace marbek
