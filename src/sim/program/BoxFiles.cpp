#include "sim/BoxFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

namespace marbek::sim {
namespace {

bool WriteWhole(const std::string& path, std::string_view bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
    }
    if (!out) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool WriteSramFile(const BoxEngine& box, const std::string& path, std::string& error) {
    const auto sram = box.Sram();
    return WriteWhole(
        path, std::string_view(reinterpret_cast<const char*>(sram.data()), sram.size()), error);
}

bool WriteTranscriptFile(const BoxEngine& box, const std::string& path, std::string& error) {
    return WriteWhole(path, box.Transcript(), error);
}

} // namespace marbek::sim
