// Throughput of the CRC-16 over a 64 KB image, in the two ways the code uses
// it: one Crc16Update call a byte (the download, which interleaves it with
// framing) and Crc16Of over a span (the readers). Goal: at least 1 GB/s.
#include "BenchImage.h"
#include "core/Crc16.h"

#include <benchmark/benchmark.h>

namespace {

using namespace marbek;

void BM_Crc16Update64K(benchmark::State& state) {
    const std::vector<std::uint8_t> image = bench::RandomImage();
    for (auto _ : state) {
        std::uint16_t crc = 0;
        for (const std::uint8_t byte : image) {
            crc = Crc16Update(byte, crc);
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_Crc16Update64K)->Unit(benchmark::kMicrosecond);

void BM_Crc16Of64K(benchmark::State& state) {
    const std::vector<std::uint8_t> image = bench::RandomImage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Crc16Of(image));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_Crc16Of64K)->Unit(benchmark::kMicrosecond);

} // namespace
