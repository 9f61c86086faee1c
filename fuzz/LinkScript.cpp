/*
 * Maps the first eight bytes of a fuzz input onto a link scenario and leaves the bytes after them
 * as the box's answers; the encoder packs chosen settings into the same layout. Once the head is
 * present, decoding cannot fail: masks keep each table index within its eight entries, and two
 * bits cover the four dialogues. The answers are a view into the input, so that buffer must
 * outlive the script.
 */
#include "LinkScript.h"

#include "core/IntText.h"

#include <optional>
#include <string>

namespace marbek::fuzz {

bool DecodeLinkScript(const std::uint8_t* data, std::size_t size, LinkScript& script) {
    if (size < kScriptHead) {
        return false;
    }
    const std::uint8_t flags = data[0];
    script.dialogue = static_cast<Dialogue>(flags & 0x03);
    script.options.verify = (flags & 0x04) != 0;
    script.options.reset = (flags & 0x08) != 0;
    script.failures.open = (flags & 0x10) != 0;
    script.failures.close = (flags & 0x20) != 0;
    script.failures.dtr = (flags & 0x40) != 0;
    script.noInterface = (flags & 0x80) != 0;
    script.record.ByteCount = (std::uint32_t{data[1]} << 8) | data[2];
    script.record.StartAddress = (std::uint32_t{data[3]} << 8) | data[4];
    script.record.ImageNo = data[5] & 0x03U;
    script.record.EpromType = (data[5] >> 2) & 0x07U;
    script.record.SwitchHalf = (data[5] >> 5) & 0x03U;
    // A seventeenth bit lets the count exceed what two bytes hold: bytes 00 10 with this bit set
    // give 65,552.
    if ((data[5] & 0x80) != 0) {
        script.record.ByteCount += 0x10000;
    }
    const std::string resetText = kResetTexts[data[6] & 0x07U];
    // "$FFFF" becomes the number 65535, while "abc" is no number and is passed on as text.
    if (const std::optional<std::int32_t> resetMs = TryStrToInt(resetText)) {
        script.options.resetTime = *resetMs;
    } else {
        script.options.resetTime = UnreadResetTime{resetText};
    }
    script.record.MirReset = (data[6] >> 3) & 0x03U;
    script.record.MirResetTime = kMirResetTimes[(data[6] >> 5) & 0x07U];
    script.failures.vanishAfter = std::size_t{data[7]} * 8;
    script.answers =
        std::string_view(reinterpret_cast<const char*>(data + kScriptHead), size - kScriptHead);
    return true;
}

std::string EncodeLinkHead(Dialogue dialogue, bool verify, bool targetReset,
                           std::uint32_t byteCount, std::uint16_t startAddress,
                           std::uint8_t imageNo, std::uint8_t epromType, std::uint8_t switchHalf,
                           bool mirReset) {
    // Zeros leave the failure bits clear and byte 7 at 0, so a seed's device never vanishes.
    std::string head(kScriptHead, '\0');
    head[0] = static_cast<char>(static_cast<unsigned>(dialogue) | (verify ? 0x04U : 0U) |
                                (targetReset ? 0x08U : 0U));
    head[1] = static_cast<char>((byteCount >> 8) & 0xFF);
    head[2] = static_cast<char>(byteCount & 0xFF);
    head[3] = static_cast<char>(startAddress >> 8);
    head[4] = static_cast<char>(startAddress & 0xFF);
    // One bit is kept above the low sixteen, so byteCount must stay below 0x20000 to decode to
    // itself.
    head[5] = static_cast<char>((imageNo & 0x03U) | ((epromType & 0x07U) << 2) |
                                ((switchHalf & 0x03U) << 5) | (byteCount > 0xFFFF ? 0x80U : 0U));
    head[6] = static_cast<char>(mirReset ? 0x08U : 0U); // reset text "50", MirResetTime 50
    return head;
}

} // namespace marbek::fuzz
