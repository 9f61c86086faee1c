// In-process cost of loading a full 64 KB image from a file: open, read,
// parse, store and the CRC of the loaded span. Goal: a HEX load under 1 ms.
#include "BenchImage.h"
#include "TempFile.h"
#include "core/BinReader.h"
#include "core/HexReader.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace marbek;

void BM_LoadHexFile(benchmark::State& state) {
    const std::vector<std::uint8_t> image = bench::RandomImage();
    const std::string text = bench::HexText(image, static_cast<std::size_t>(state.range(0)));
    const bench::TempFile file("load.hex", text);
    std::vector<std::uint8_t> buffer(kImageSize);
    sMemory record;
    record.FileName = file.Path();
    for (auto _ : state) {
        const RecordLoadResult result =
            LoadHexFile(ImageSpan(buffer.data(), kImageSize), record, 5);
        if (result.code != RecordResult::Ok) {
            state.SkipWithError("the HEX load failed");
            break;
        }
        benchmark::DoNotOptimize(record.Crc16);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadHexFile)
    ->ArgName("bytes_per_record")
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMicrosecond);

void BM_LoadBinFile(benchmark::State& state) {
    const std::vector<std::uint8_t> image = bench::RandomImage();
    const bench::TempFile file("load.bin", std::string(image.begin(), image.end()));
    std::vector<std::uint8_t> buffer(kImageSize);
    sMemory record;
    record.FileName = file.Path();
    for (auto _ : state) {
        if (LoadBinFile(ImageSpan(buffer.data(), kImageSize), record, 5, "0") != BinResult::Ok) {
            state.SkipWithError("the binary load failed");
            break;
        }
        benchmark::DoNotOptimize(record.Crc16);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_LoadBinFile)->Unit(benchmark::kMicrosecond);

} // namespace
