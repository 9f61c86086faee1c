#pragma once

#include "ScriptedPort.h"
#include "core/Memory.h"
#include "link/DownloadImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace marbek::fuzz {

// What one run of the link fuzzer does, decoded from the head of its input;
// the rest of the input is what the box answers. Layout of the 8 head bytes:
//   0  bits 0-1 dialogue (Dialogue), bit 2 verify, bit 3 target reset,
//      bit 4 Open fails, bit 5 Close fails, bit 6 no DTR line,
//      bit 7 no port box entry chosen
//   1-2  ByteCount, big-endian    3-4  StartAddress, big-endian
//   5  bits 0-1 ImageNo, bits 2-4 EpromType, bits 5-6 SwitchHalf,
//      bit 7 adds 65,536 to ByteCount
//   6  bits 0-2 reset time text (kResetTexts), bits 3-4 MirReset,
//      bits 5-7 MirResetTime (kMirResetTimes)
//   7  the device vanishes after 8 * n I/O calls (0: never)
enum class Dialogue : std::uint8_t { Download = 0, HalfSwitch = 1, Test = 2, Reset = 3 };

inline constexpr std::size_t kScriptHead = 8;
inline constexpr std::array<const char*, 8> kResetTexts{"50",    "0",   "-1", "$FFFF",
                                                        "65536", "abc", "",   " 12"};
inline constexpr std::array<std::int32_t, 8> kMirResetTimes{
    50,
    0,
    -1,
    65535,
    65536,
    std::numeric_limits<std::int32_t>::min(),
    std::numeric_limits<std::int32_t>::max(),
    100};

struct LinkScript {
    Dialogue dialogue = Dialogue::Download;
    DownloadOptions options;
    PortFailures failures;
    bool noInterface = false;
    sMemory
        record; // ByteCount, StartAddress, ImageNo, EpromType, SwitchHalf, MirReset, MirResetTime
    std::string_view answers;
};

// Decodes an input; false when it is shorter than the head.
[[nodiscard]] bool DecodeLinkScript(const std::uint8_t* data, std::size_t size, LinkScript& script);

// The head bytes that decode to the given choices (the reverse of
// DecodeLinkScript for the fields it can express), for writing seeds.
[[nodiscard]] std::string EncodeLinkHead(Dialogue dialogue, bool verify, bool targetReset,
                                         std::uint32_t byteCount, std::uint16_t startAddress,
                                         std::uint8_t imageNo, std::uint8_t epromType,
                                         std::uint8_t switchHalf, bool mirReset);

} // namespace marbek::fuzz
