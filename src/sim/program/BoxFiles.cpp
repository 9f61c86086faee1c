/*
 * Dumps the engine's memory and its received bytes to disk, both through WriteWhole, which takes a
 * view and so makes no copy of the 128 KB.
 */
#include "sim/program/BoxFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

namespace marbek::sim {
namespace {

Result<void> WriteWhole(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
    }
    // Closing first flushes the buffer, so a late write failure also shows here.
    if (!out) {
        return Failure{"cannot write " + path + ": " + std::strerror(errno)};
    }
    return {};
}

} // namespace

Result<void> WriteSramFile(const BoxEngine& box, const std::string& path) {
    const auto sram = box.Sram();
    return WriteWhole(path,
                      std::string_view(reinterpret_cast<const char*>(sram.data()), sram.size()));
}

Result<void> WriteTranscriptFile(const BoxEngine& box, const std::string& path) {
    return WriteWhole(path, box.Transcript());
}

} // namespace marbek::sim
