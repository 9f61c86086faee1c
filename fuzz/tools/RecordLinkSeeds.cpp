// Writes the link fuzzer's seed corpus: each dialogue run once against
// the simulated box, with every byte the box answered recorded behind the
// head that asks for the same run (see LinkScript.h). Replayed, each seed
// walks its dialogue to the end, so the fuzzer starts from complete,
// successful exchanges and mutates them.
//
// Usage: marbek_record_link_seeds FOLDER
#include "LinkScript.h"
#include "link/DownloadImage.h"
#include "link/HalfSwitch.h"
#include "link/TestConnection.h"
#include "sim/BoxEngine.h"
#include "sim/InMemoryPort.h"
#include "sim/SimClock.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace marbek;

// Passes everything to the in-memory port and keeps what was read.
class RecordingPort final : public ComPort {
  public:
    // Holds a reference, not a copy, so the wrapped port has to outlive the recorder; main
    // declares the memory port first in the same loop pass.
    explicit RecordingPort(ComPort& port) : port_(port) {}

    [[nodiscard]] std::string DeviceName() const override { return port_.DeviceName(); }
    void SetLine(const LineSettings& line) override { port_.SetLine(line); }
    void SetTimeouts(const PortTimeouts& timeouts) override { port_.SetTimeouts(timeouts); }
    [[nodiscard]] PortTimeouts Timeouts() const override { return port_.Timeouts(); }
    void Open() override { port_.Open(); }
    void Close() override { port_.Close(); }
    [[nodiscard]] bool IsOpen() const override { return port_.IsOpen(); }
    void WriteChar(char c) override { port_.WriteChar(c); }
    void WriteString(std::string_view text) override { port_.WriteString(text); }
    void WaitForReadCompletion() override { port_.WaitForReadCompletion(); }
    // The byte is recorded only after the inner read has returned, so a read that throws adds
    // nothing. The cast to char keeps all eight bits.
    [[nodiscard]] std::uint8_t ReadChar() override {
        const std::uint8_t byte = port_.ReadChar();
        answers += static_cast<char>(byte);
        return byte;
    }
    // Appends exactly the text handed to the caller, to the same string as ReadChar, so single
    // bytes and lines stay in the order in which the dialogue consumed them.
    [[nodiscard]] std::string ReadUntil(char terminator, std::size_t maxLength) override {
        std::string line = port_.ReadUntil(terminator, maxLength);
        answers += line;
        return line;
    }
    [[nodiscard]] std::size_t InputCount() override { return port_.InputCount(); }
    void ClearDTR() override { port_.ClearDTR(); }
    void SetDTR() override { port_.SetDTR(); }

    std::string answers;

  private:
    ComPort& port_;
};

// One seed: the file name it gets in FOLDER, and the values that EncodeLinkHead packs into its
// head.
struct Run {
    const char* name;
    fuzz::Dialogue dialogue;
    bool verify;
    bool targetReset;
    std::uint32_t byteCount;
    std::uint16_t start;
    std::uint8_t imageNo;
    std::uint8_t epromType;
    std::uint8_t switchHalf;
    bool mirReset;
};

// Fields a dialogue has no use for are 0 or false. The second row probes an edge: 64 bytes from
// 0x1FC0 end at 0x1FFF, the last address of an 8 KB 2764.
constexpr std::array<Run, 6> kRuns{{
    {"download-300-verify-reset", fuzz::Dialogue::Download, true, true, 300, 0x0100, 1, 6, 0,
     false},
    {"download-64-image2-2764", fuzz::Dialogue::Download, false, false, 64, 0x1FC0, 2, 3, 0, false},
    {"download-empty", fuzz::Dialogue::Download, false, false, 0, 0, 1, 6, 0, false},
    {"switch-half2-reset", fuzz::Dialogue::HalfSwitch, false, false, 0, 0, 0, 0, 2, true},
    {"test", fuzz::Dialogue::Test, false, false, 0, 0, 0, 0, 0, false},
    {"reset", fuzz::Dialogue::Reset, false, false, 0, 0, 0, 0, 0, false},
}};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const Run& run : kRuns) {
        // The settings are encoded and then decoded again, so that the recorded run works with the
        // record and options that the head's bytes yield, not directly with the table's values.
        const std::string head = fuzz::EncodeLinkHead(run.dialogue, run.verify, run.targetReset,
                                                      run.byteCount, run.start, run.imageNo,
                                                      run.epromType, run.switchHalf, run.mirReset);
        fuzz::LinkScript script;
        if (!fuzz::DecodeLinkScript(reinterpret_cast<const std::uint8_t*>(head.data()), head.size(),
                                    script)) {
            return 1;
        }
        sim::BoxOptions options;
        options.verifyDelayMs = 0;
        // Box, clock and port are new for each run: no state carries over from the seed before,
        // and the order of kRuns does not matter.
        sim::BoxEngine box(options);
        sim::SimClock clock;
        sim::InMemoryPort memoryPort(box, clock);
        RecordingPort port(memoryPort);
        Link link;
        // The link must get the recorder, not memoryPort; otherwise the dialogue would run just as
        // well but answers would stay empty.
        link.port = &port;
        link.choice = {0, "ORBA simulator"};
        link.clock = &clock;
        const MemoSink memo = [](const std::string&) {};
        const TransferLog log{memo, nullptr};
        // A download sends from this all-zero image. Its bytes do not go into the seed, which
        // holds only the head and the box's answers.
        std::array<std::uint8_t, kImageSize> image{};
        DialogueResult result;
        switch (run.dialogue) {
        case fuzz::Dialogue::Download:
            result =
                DownloadImage(link, log, script.record, ConstImageSpan(image), script.options, {});
            break;
        case fuzz::Dialogue::HalfSwitch:
            result = RunHalfSwitch(link, log, script.record);
            break;
        case fuzz::Dialogue::Test:
            result = TestConnection(link, memo);
            break;
        case fuzz::Dialogue::Reset:
            result = ResetEmulator(link, memo);
            break;
        }
        // The first failure ends the program with 1. The file is opened only after this check, so
        // a failed run writes no seed, while those of earlier passes stay.
        if (!result.Succeeded()) {
            std::cerr << run.name << ": the recorded run failed\n";
            return 1;
        }
        // Binary mode matters because answers may hold any byte: text mode on Windows would turn
        // each 0x0A into 0x0D 0x0A and shift all that follows.
        std::ofstream out(folder / run.name, std::ios::binary | std::ios::trunc);
        // The head comes first because the decoder reads it from the front. Both are std::string,
        // so zero bytes are written too.
        out << head << port.answers;
        if (!out) {
            std::cerr << run.name << ": cannot write\n";
            return 1;
        }
    }
    return 0;
}
