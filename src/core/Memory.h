#pragma once

#include "ChecksumRequest.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace marbek {

// Usable bytes of one image buffer: one 64 KB half of the box's SRAM.
inline constexpr std::size_t kImageSize = 65536;
// Value of an erased EPROM byte, and of every buffer byte that no load wrote.
inline constexpr std::uint8_t kErasedByte = 0xFF;
// Marks a record whose fields have been initialised.
inline constexpr std::uint32_t kMemoryMagic = 0xA5A55A5AU;

// The target reset time of a record that was never given one, in ms: the
// settings file's default, the reset time field's first text and the
// command line's --reset default.
inline constexpr std::int32_t kDefaultResetTimeMs = 50;

using ImageSpan = std::span<std::uint8_t, kImageSize>;
using ConstImageSpan = std::span<const std::uint8_t, kImageSize>;

// The record of one memory image: which file it came from, where the loaded
// bytes lie in the 64 KB buffer, their CRC-16, the chosen EPROM type and the
// options of the image entry and of its memory half switch entry.
//
// The file path is kept once, in full, whatever its length, as text.
// FileNameBuf() names the same text under the name the readers and the
// reload test use.
struct sMemory {
    std::string FileName;           // full path of the last file loaded; empty: none known
    std::uint16_t Crc16 = 0;        // CRC-16 over the loaded span
    std::uint32_t Offset = 0;       // load offset of a raw binary file
    std::uint32_t StartAddress = 0; // first buffer index of the loaded span
    std::uint32_t ByteCount = 0;    // length of the loaded span; what a send transmits
    std::uint32_t EpromSize = 0;    // capacity of EpromType in bytes
    std::uint32_t ImageNo = 0;      // 1 or 2; 0 until the first open or reload
    std::uint32_t SwitchHalf = 0;   // SRAM half while a half switch runs, else 0
    std::uint32_t EpromType = 0;    // 1..6 (2716..27512), 0 = none
    std::uint32_t Verify = 0;       // 0 or 1
    std::uint32_t LogFile = 0;      // 0 or 1
    std::uint32_t Reset = 0;        // 0 or 1
    std::int32_t ResetTime = kDefaultResetTimeMs;
    std::uint32_t MirReset = 0; // 0 or 1
    std::int32_t MirResetTime = kDefaultResetTimeMs;
    std::uint32_t MirLog = 0; // 0 or 1
    // 0 or 1: the window sends the image's file again when it changes on disk.
    std::uint32_t SendOnChange = 0;
    std::uint32_t Magic = 0; // kMemoryMagic once initialised
    // The file address that becomes the EPROM's address 0 when a record file
    // (HEX, S-records) loads: file address a lands at a - BaseAddress, and
    // data outside the EPROM from there is refused. Empty: the file's
    // addresses are the image's.
    std::optional<std::uint32_t> BaseAddress;
    // How many EPROMs of EpromType the image is dealt to byte by byte (2 or
    // 4 for 16- and 32-bit targets; see ImageLanes.h): a load compares its
    // span with Lanes x EpromSize. 1: one EPROM.
    std::uint32_t Lanes = 1;
    // The checksum a load writes into the image (Checksum.h); empty: none.
    std::optional<ChecksumRequest> Checksum;

    [[nodiscard]] const std::string& FileNameBuf() const noexcept { return FileName; }
    // The file FileName names, as a path: the one place its text (UTF-8, as
    // the settings file keeps it) becomes one, for a reload.
    [[nodiscard]] std::filesystem::path FilePath() const;
};

// What a load of record may fill: Lanes x EpromSize bytes (0 with no type).
[[nodiscard]] inline std::uint32_t ImageCapacity(const sMemory& record) noexcept {
    return record.EpromSize * record.Lanes;
}

// Sets every byte of an image buffer to the erased value.
void EraseImage(ImageSpan buffer) noexcept;

} // namespace marbek
