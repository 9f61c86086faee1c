// The ELF reader on arbitrary files: the whole input is the file.
//
// Beyond "no crash, nothing touched outside the buffer" (the sanitizers and a
// guard pattern), the load is compared with a second, deliberately plain
// reading of the same rules over the bytes in memory, so that a segment
// stored at a wrong address, dropped without a result code or read past the
// file's end fails here.
#include "RecordModel.h"
#include "core/ElfReader.h"

#include <cstdint>
#include <string_view>

namespace {

using marbek::kImageSize;
using marbek::fuzz::ExpectedLoad;

// width bytes at `at` in the file's byte order; the caller has checked that
// they lie in the file.
std::uint64_t Get(std::string_view file, std::size_t at, std::size_t width, bool big) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const auto byte = static_cast<std::uint8_t>(file[big ? at + i : at + width - 1 - i]);
        value = value * 256 + byte;
    }
    return value;
}

ExpectedLoad Bad() {
    ExpectedLoad out;
    out.code = marbek::RecordResult::BadRecord;
    return out;
}

ExpectedLoad Reference(std::string_view file) {
    if (file.size() < 4 ||
        file.substr(0, 4) != std::string_view("\x7F"
                                              "ELF",
                                              4) ||
        file.size() < 16 || (file[4] != 1 && file[4] != 2) || (file[5] != 1 && file[5] != 2)) {
        return Bad();
    }
    const bool is64 = file[4] == 2;
    const bool big = file[5] == 2;
    const std::size_t word = is64 ? 8 : 4;
    if (file.size() < (is64 ? 64U : 52U)) {
        return Bad();
    }
    const std::uint64_t phoff = Get(file, is64 ? 32 : 28, word, big);
    const std::uint64_t phentsize = Get(file, is64 ? 54 : 42, 2, big);
    const std::uint64_t phnum = Get(file, is64 ? 56 : 44, 2, big);
    ExpectedLoad out;
    if (phnum == 0) {
        return out;
    }
    if (phentsize < (is64 ? 56U : 32U) || phoff > file.size() ||
        phentsize * phnum > file.size() - phoff) {
        return Bad();
    }
    for (std::uint64_t i = 0; i < phnum; ++i) {
        const std::size_t at = static_cast<std::size_t>(phoff + i * phentsize);
        const std::uint64_t type = Get(file, at, 4, big);
        const std::uint64_t offset = Get(file, at + (is64 ? 8 : 4), word, big);
        const std::uint64_t paddr = Get(file, at + (is64 ? 24 : 12), word, big);
        const std::uint64_t filesz = Get(file, at + (is64 ? 32 : 16), word, big);
        if (type != 1 || filesz == 0) {
            continue;
        }
        if (offset > file.size() || filesz > file.size() - offset) {
            out.code = marbek::RecordResult::BadRecord;
            return out;
        }
        if (paddr > kImageSize || filesz > kImageSize - paddr) {
            out.code = marbek::RecordResult::PastEnd;
            return out;
        }
        for (std::uint64_t k = 0; k < filesz; ++k) {
            out.stores.emplace_back(static_cast<std::uint32_t>(paddr + k),
                                    static_cast<std::uint8_t>(file[offset + k]));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    marbek::fuzz::FuzzRecordReader(data, size, marbek::LoadElfFile, Reference);
    return 0;
}
