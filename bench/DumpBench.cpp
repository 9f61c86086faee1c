// Cost of the dump's row texts for a whole 64 KB image: what `marbek-cli load
// --dump` formats, and the upper bound of what the window's dump would cost
// if it made every row at once instead of the visible ones on demand.
#include "BenchImage.h"
#include "core/HexDump.h"

#include <benchmark/benchmark.h>

namespace {

using namespace marbek;

void BM_MakeDumpRows64K(benchmark::State& state) {
    const std::vector<std::uint8_t> image = bench::RandomImage();
    for (auto _ : state) {
        std::vector<DumpRow> rows = MakeDumpRows(image);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * DumpRowCount(image.size())));
}
BENCHMARK(BM_MakeDumpRows64K)->Unit(benchmark::kMicrosecond);

} // namespace
