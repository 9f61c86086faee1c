// In-process cost of loading a full 64 KB image. Goal: a HEX load under 1 ms.
#include "core/BinReader.h"
#include "core/HexReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomImage() {
    std::mt19937 engine(42);
    Bytes image(marbek::kImageSize);
    for (auto& b : image) {
        b = static_cast<std::uint8_t>(engine());
    }
    return image;
}

// Intel HEX text of an image in records of `perRecord` bytes.
std::string HexText(const Bytes& image, std::size_t perRecord) {
    std::string text;
    char field[16];
    for (std::size_t at = 0; at < image.size(); at += perRecord) {
        unsigned sum = static_cast<unsigned>(perRecord) + (at >> 8) + (at & 0xFF);
        std::snprintf(field, sizeof field, ":%02X%04X00", static_cast<unsigned>(perRecord),
                      static_cast<unsigned>(at));
        text += field;
        for (std::size_t i = 0; i < perRecord; ++i) {
            std::snprintf(field, sizeof field, "%02X", image[at + i]);
            text += field;
            sum += image[at + i];
        }
        std::snprintf(field, sizeof field, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += field;
    }
    return text + ":00000001FF\n";
}

std::string WriteTemp(const std::string& name, const std::string& content) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

void BM_LoadHexFile(benchmark::State& state) {
    const Bytes image = RandomImage();
    const std::string text = HexText(image, static_cast<std::size_t>(state.range(0)));
    const std::string path = WriteTemp("marbek-bench.hex", text);
    Bytes buffer(marbek::kImageSize);
    marbek::sMemory record;
    record.FileName = path;
    for (auto _ : state) {
        const auto result = marbek::LoadHexFile(marbek::ImageSpan(buffer.data(), marbek::kImageSize), record, 5);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadHexFile)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_LoadBinFile(benchmark::State& state) {
    const Bytes image = RandomImage();
    const std::string path = WriteTemp("marbek-bench.bin", std::string(image.begin(), image.end()));
    Bytes buffer(marbek::kImageSize);
    marbek::sMemory record;
    record.FileName = path;
    for (auto _ : state) {
        const auto result = marbek::LoadBinFile(marbek::ImageSpan(buffer.data(), marbek::kImageSize), record, 5, "0");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadBinFile)->Unit(benchmark::kMicrosecond);

} // namespace
