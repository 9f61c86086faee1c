// Cost of a 64 KB download to the simulated box in memory:
//  - unpaced: the host's own work per image (framing, CRC, handshakes);
//  - paced at 115200 8N2 on the driven clock: the time the protocol needs on
//    the wire, against the wire limit of the characters the host sent.
#include "BenchImage.h"
#include "link/DownloadImage.h"
#include "sim/BoxEngine.h"
#include "sim/InMemoryPort.h"
#include "sim/SimClock.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace marbek;

constexpr double kBaud = 115200.0;
constexpr double kBitsPerChar = 11.0; // start bit, 8 data bits, 2 stop bits

struct Box {
    explicit Box(bool pace) : box(Options(pace)), port(box, clock) {
        link.port = &port;
        link.choice = {0, "bench"};
        link.clock = &clock;
        record.ImageNo = 1;
        record.EpromType = 6;
        record.ByteCount = kImageSize;
    }
    static sim::BoxOptions Options(bool pace) {
        sim::BoxOptions options;
        options.pace = pace;
        return options;
    }
    [[nodiscard]] DialogueResult Run() {
        return DownloadImage(link, TransferLog{}, record, ConstImageSpan(image.data(), kImageSize),
                             {}, {});
    }

    sim::SimClock clock;
    sim::BoxEngine box;
    sim::InMemoryPort port;
    Link link;
    sMemory record;
    std::vector<std::uint8_t> image = bench::RandomImage();
};

void BM_Download64KUnpaced(benchmark::State& state) {
    Box box(false);
    for (auto _ : state) {
        if (!box.Run().Succeeded()) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageSize));
}
BENCHMARK(BM_Download64KUnpaced)->Unit(benchmark::kMillisecond);

// The wire limit counts every character the host sent (frames and commands:
// 132,137 for a send without verify or reset) at 11 bits. The box's answers
// travel the other way, but each frame waits for its ACK, so the protocol
// cannot reach the limit; the ratio shows how close it comes.
void BM_Download64KPacedWireTime(benchmark::State& state) {
    Box box(true);
    double wireMs = 0;
    double limitMs = 0;
    for (auto _ : state) {
        const std::uint64_t start = box.clock.Now();
        const std::uint64_t sentBefore = box.box.ReceivedCount();
        if (!box.Run().Succeeded()) {
            state.SkipWithError("download failed");
            break;
        }
        wireMs = static_cast<double>(box.clock.Now() - start);
        limitMs = static_cast<double>(box.box.ReceivedCount() - sentBefore) * kBitsPerChar / kBaud *
                  1000.0;
    }
    state.counters["wire_ms"] = wireMs;
    state.counters["limit_ms"] = limitMs;
    state.counters["limit_ratio"] = wireMs > 0 ? limitMs / wireMs : 0;
}
BENCHMARK(BM_Download64KPacedWireTime)->Unit(benchmark::kMillisecond);

} // namespace
