#include "EpromTypes.h"

#include "Memory.h"

#include <array>

namespace marbek {
namespace {

// Row i must hold code i + 1, because EpromItemForCode computes the index as code - 1 without
// searching.
constexpr std::array<EpromType, 6> kTypes{{
    {"2716", 1, 2048},
    {"2732", 2, 4096},
    {"2764", 3, 8192},
    {"27128", 4, 16384},
    {"27256", 5, 32768},
    {"27512", 6, 65536},
}};

} // namespace

std::span<const EpromType> EpromTypes() noexcept {
    return kTypes;
}

EpromType EpromTypeForIndex(int itemIndex) noexcept {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(kTypes.size())) {
        return {"", 0, 0};
    }
    return kTypes[static_cast<std::size_t>(itemIndex)];
}

int EpromItemForCode(std::uint32_t code) noexcept {
    return code >= 1 && code <= kTypes.size() ? static_cast<int>(code) - 1 : -1;
}

EpromType EpromTypeForCode(std::uint32_t code) noexcept {
    return EpromTypeForIndex(EpromItemForCode(code));
}

// An index outside the table sets both fields to 0, so no earlier type stays in the record.
void ApplyEpromIndex(sMemory& record, int itemIndex) noexcept {
    const EpromType type = EpromTypeForIndex(itemIndex);
    record.EpromType = type.code;
    record.EpromSize = type.size;
}

namespace {

// True for the name a CMOS part of the type is marked with: a C after the
// family's 27 ("27C256" for the 27256).
bool IsCmosMark(std::string_view name, std::string_view typeName) noexcept {
    return name.size() == typeName.size() + 1 && name.starts_with("27") &&
           (name[2] == 'C' || name[2] == 'c') && name.substr(3) == typeName.substr(2);
}

} // namespace

std::optional<int> EpromIndexForName(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
        if (kTypes[i].name == name || IsCmosMark(name, kTypes[i].name)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

} // namespace marbek
