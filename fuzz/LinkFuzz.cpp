// The host side of the link fed with arbitrary box answers: the download,
// the half switch, the connection test and the reset, over a port that
// answers from the input (see LinkScript.h for its layout).
//
// Whatever the box says, the dialogue must end, close the port, let no
// exception out (a failure of the port is reported inside), stop at the
// first read that times out, and never send a byte that is not in the image:
// every frame carries the buffer's bytes in order, and the CRC it reports is
// the CRC of what it framed.
#include "FuzzCheck.h"
#include "LinkScript.h"
#include "ScriptedPort.h"
#include "core/Crc16.h"
#include "core/Digits.h"
#include "link/DownloadImage.h"
#include "link/HalfSwitch.h"
#include "link/TestConnection.h"
#include "sim/SimClock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace marbek;

std::array<std::uint8_t, kImageSize> MakeImage() {
    std::array<std::uint8_t, kImageSize> image{};
    std::uint32_t x = 0x12345678;
    for (auto& byte : image) {
        x = x * 1664525U + 1013904223U;
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    return image;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The frames written, decoded; each must hold the next bytes of the image.
// Returns the number of bytes framed and their CRC.
std::pair<std::uint32_t, std::uint16_t> CheckFrames(const std::vector<std::string>& frames,
                                                    const sMemory& record, ConstImageSpan image) {
    std::uint32_t framed = 0;
    std::uint16_t crc = 0;
    for (const std::string& frame : frames) {
        FUZZ_CHECK(frame.size() >= 4 && frame.size() % 2 == 0);
        const int count = HexValue(frame[0]) * 16 + HexValue(frame[1]);
        FUZZ_CHECK(count >= 1 && count <= static_cast<int>(kFrameBytes));
        FUZZ_CHECK(frame.size() == 2 + 2 * static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const int high = HexValue(frame[2 + 2 * static_cast<std::size_t>(i)]);
            const int low = HexValue(frame[3 + 2 * static_cast<std::size_t>(i)]);
            FUZZ_CHECK(high >= 0 && low >= 0);
            FUZZ_CHECK(framed < record.ByteCount);
            const std::uint8_t byte = image[record.StartAddress + framed];
            FUZZ_CHECK(high * 16 + low == byte);
            crc = Crc16Update(byte, crc);
            ++framed;
        }
    }
    return {framed, crc};
}

void CheckDownload(const fuzz::LinkScript& script, const fuzz::ScriptedPort& port,
                   const DialogueResult& result, const std::vector<std::string>& lines,
                   ConstImageSpan image) {
    const sMemory& record = script.record;
    if (std::uint64_t{record.StartAddress} + record.ByteCount > kImageSize) {
        // Refused before the port opens: nothing reaches the wire.
        FUZZ_CHECK(result.step == STATUS_WRONG_MEMORY_AREA);
        FUZZ_CHECK(port.Opens() == 0 && port.Written().empty());
        return;
    }
    const auto [framed, crc] = CheckFrames(port.Strings(), record, image);
    if (result.completed) {
        FUZZ_CHECK(result.step == STATUS_OK);
        FUZZ_CHECK(framed == record.ByteCount);
        const std::string tail = "&" + HexDigits(crc, 4);
        FUZZ_CHECK(port.Written().find(tail) != std::string::npos);
        FUZZ_CHECK(port.Written().ends_with("J" + HexDigits(record.StartAddress, 8)));
    }
    const bool closingLine =
        !lines.empty() && lines.back() == "CRC16: " + HexDigits(crc, 4) + " ok";
    FUZZ_CHECK(closingLine == (result.close == STATUS_OK));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::LinkScript script;
    if (!fuzz::DecodeLinkScript(data, size, script)) {
        return -1;
    }
    static const std::array<std::uint8_t, kImageSize> image = MakeImage();

    fuzz::ScriptedPort port(script.answers, script.failures);
    sim::SimClock clock;
    Link link;
    link.port = &port;
    link.choice = {script.noInterface ? -1 : 0, "/dev/ttyFUZZ"};
    link.clock = &clock;

    std::vector<std::string> lines;
    const MemoSink memo = [&lines](const std::string& line) { lines.push_back(line); };
    const TransferLog log{memo, nullptr};
    DialogueResult result;
    try {
        switch (script.dialogue) {
        case fuzz::Dialogue::Download:
            result = DownloadImage(link, log, script.record, ConstImageSpan(image), script.options,
                                   [](int percent) { FUZZ_CHECK(percent >= 0 && percent <= 100); });
            break;
        case fuzz::Dialogue::HalfSwitch:
            result = RunHalfSwitch(link, log, script.record);
            FUZZ_CHECK((!lines.empty() && lines.back() == " Switch ok") ==
                       (result.close == STATUS_OK));
            break;
        case fuzz::Dialogue::Test:
            result = TestConnection(link, memo);
            FUZZ_CHECK((!lines.empty() && lines.back() == "Test ok, Interface ok!") ==
                       result.completed);
            break;
        case fuzz::Dialogue::Reset:
            result = ResetEmulator(link, memo);
            break;
        }
    } catch (...) {
        std::fprintf(stderr, "an exception left the dialogue\n");
        std::abort();
    }

    FUZZ_CHECK(!port.IsOpen());
    // A read that times out ends the dialogue: a silent box costs one wait,
    // and in a download the close of the write after that frame (its two
    // digits, each waited for) at most two more.
    FUZZ_CHECK(port.TimedOutReads() <= (script.dialogue == fuzz::Dialogue::Download ? 3U : 1U));
    FUZZ_CHECK(!result.Succeeded() || (result.completed && result.step == STATUS_OK));
    if (script.noInterface || script.failures.open) {
        FUZZ_CHECK(port.Written().empty() && !result.completed);
    }
    if (script.dialogue == fuzz::Dialogue::Download) {
        CheckDownload(script, port, result, lines, ConstImageSpan(image));
    }
    return 0;
}
