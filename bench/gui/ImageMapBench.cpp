// The map of a 64 KB image: building its blocks from the buffer (the worst
// case, random bytes: the most blocks) and painting the strip at the
// window's width, as every load and every change of the shown image does.
#include "BenchImage.h"
#include "app/ImageMap.h"
#include "gui/ImageMapStrip.h"

#include <benchmark/benchmark.h>

namespace {

using namespace marbek;

// Width of the strip in the window at its first size.
constexpr int kWindowStripWidth = 600;
constexpr int kStripHeight = 20;

void BM_ImageMap64KBuildAndPaint(benchmark::State& state) {
    std::vector<std::uint8_t> image = bench::RandomImage();
    // Half data, half erased: blocks of both kinds and their edges.
    std::fill(image.begin() + 0x8000, image.end(), 0xFF);
    sMemory record;
    record.EpromType = 6;
    record.ByteCount = 0x8000;
    gui::ImageMapStrip strip;
    strip.resize(kWindowStripWidth, kStripHeight);
    strip.show();
    for (auto _ : state) {
        strip.SetMap(BuildImageMap(ConstImageSpan(image.data(), kImageSize), record, {}));
        strip.repaint();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ImageMap64KBuildAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace
