// The window's dump: FillHexGrid with a whole 64 KB image and the repaint of
// the rows the grid shows, in a grid of the window's size. The repaint is
// forced and synchronous, so each iteration includes the painting that a
// fill would otherwise leave to the event loop.
#include "BenchImage.h"
#include "gui/HexGrid.h"

#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

using namespace marbek;

// Height of the grid in the window.
constexpr int kWindowGridHeight = 318;

void BM_FillHexGrid64KAndRepaint(benchmark::State& state) {
    const std::vector<std::uint8_t> image = bench::RandomImage();
    gui::HexGrid grid;
    grid.resize(grid.FullWidth(), kWindowGridHeight);
    grid.show();
    QApplication::processEvents();
    for (auto _ : state) {
        gui::FillHexGrid(image, grid, static_cast<std::uint32_t>(image.size()));
        grid.viewport()->repaint();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FillHexGrid64KAndRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // No display is needed: the widgets paint into memory.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
