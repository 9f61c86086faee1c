#include "ElfSections.h"

#include "ElfFile.h"

#include <array>
#include <optional>

namespace marbek {
namespace {

constexpr std::uint32_t kNoBits = 8;         // SHT_NOBITS: bss
constexpr std::uint64_t kAllocated = 0x2;    // SHF_ALLOC
constexpr std::size_t kMaxSectionName = 256; // longer names are cut

// The name at offset of the section of names: up to its NUL, the file's end
// or kMaxSectionName characters.
std::string SectionName(const ElfInput& input, const SectionHeader& names, std::uint32_t offset) {
    std::string name;
    for (std::uint64_t at = offset; at < names.size && name.size() < kMaxSectionName; ++at) {
        std::array<std::uint8_t, 1> byte{};
        if (!input.ReadAt(names.offset + at, byte) || byte[0] == 0) {
            break;
        }
        name.push_back(static_cast<char>(byte[0]));
    }
    return name;
}

// The load address of a section's file bytes: that of the loadable segment
// whose file bytes hold them.
std::optional<std::uint64_t> LoadAddress(const ElfInput& input, const ProgramTable& table,
                                         const SectionHeader& section) {
    // Bytes past the file's end are loaded by no one (the load refuses such a
    // segment): a section there is not in the EPROM.
    if (!input.Holds(section.offset, section.size)) {
        return std::nullopt;
    }
    for (std::uint64_t index = 0; index < table.count; ++index) {
        Segment segment;
        if (!ReadSegment(input, table, index, segment)) {
            return std::nullopt;
        }
        if (segment.type == kLoadableSegment && section.offset >= segment.offset &&
            section.size <= segment.filesz &&
            section.offset - segment.offset <= segment.filesz - section.size) {
            return segment.paddr + (section.offset - segment.offset);
        }
    }
    return std::nullopt;
}

bool Loaded(const SectionHeader& section) noexcept {
    return (section.flags & kAllocated) != 0 && section.type != kNoBits && section.size > 0;
}

} // namespace

std::vector<ElfSection> ReadElfSections(const std::filesystem::path& path) {
    const Result<InputFile> file = OpenInputFile(path);
    return file ? ReadElfSections(*file) : std::vector<ElfSection>{};
}

std::vector<ElfSection> ReadElfSections(const InputFile& file) {
    const ElfInput input(file);
    ProgramTable table;
    if (ReadElfHeader(input, table).kind != LoadFaultKind::None || !HasSectionTable(input, table)) {
        return {};
    }
    const auto names = ReadSectionHeader(input, table, table.sectionNames);
    std::vector<ElfSection> sections;
    for (std::uint64_t index = 0; index < table.sectionCount; ++index) {
        const auto section = ReadSectionHeader(input, table, index);
        if (!section) {
            return {};
        }
        if (!Loaded(*section)) {
            continue;
        }
        if (const auto address = LoadAddress(input, table, *section)) {
            const std::string name =
                names ? SectionName(input, *names, section->name) : std::string();
            sections.push_back({name, *address, section->size});
        }
    }
    return sections;
}

} // namespace marbek
