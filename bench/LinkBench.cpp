// Cost of a 64 KB download to the simulated box in memory.
//  - unpaced: the host's own work per image (framing, CRC, handshakes);
//  - paced at 115200 8N2 on the driven clock: the time the protocol needs on
//    the wire, against the wire limit of the frame and command characters.
#include "link/DownloadImage.h"
#include "sim/BoxEngine.h"
#include "sim/InMemoryPort.h"
#include "sim/SimClock.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace marbek;

// 132,096 frame characters plus about 60 command characters, 11 bits each.
constexpr double kWireLimitMs = (132096.0 + 60.0) * 11.0 / 115200.0 * 1000.0;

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
    DialogueResult Run() {
        return DownloadImage(link, TransferLog{}, record, ConstImageSpan(image.data(), kImageSize), {}, {});
    }

    sim::SimClock clock;
    sim::BoxEngine box;
    sim::InMemoryPort port;
    Link link;
    sMemory record;
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kImageSize, 0x5A);
};

void BM_Download64KUnpaced(benchmark::State& state) {
    Box box(false);
    for (auto _ : state) {
        const DialogueResult result = box.Run();
        if (!result.Succeeded()) {
            state.SkipWithError("download failed");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageSize));
}
BENCHMARK(BM_Download64KUnpaced)->Unit(benchmark::kMillisecond);

void BM_Download64KPacedWireTime(benchmark::State& state) {
    Box box(true);
    std::uint64_t wireMs = 0;
    for (auto _ : state) {
        const std::uint64_t start = box.clock.Now();
        if (!box.Run().Succeeded()) {
            state.SkipWithError("download failed");
        }
        wireMs = box.clock.Now() - start;
    }
    state.counters["wire_ms"] = static_cast<double>(wireMs);
    state.counters["limit_ratio"] = kWireLimitMs / static_cast<double>(wireMs);
}
BENCHMARK(BM_Download64KPacedWireTime)->Unit(benchmark::kMillisecond);

} // namespace
