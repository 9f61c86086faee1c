#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace marbek {

struct sMemory;

// One EPROM the box can stand in for. `code` is what the box is told,
// `size` what the readers compare a load with.
struct EpromType {
    std::string_view name; // as listed in the EPROM type box
    std::uint32_t code;    // 1..6; 0 means no type
    std::uint32_t size;    // capacity in bytes
};

// The six types in the order of the EPROM type box (item index 0..5).
[[nodiscard]] std::span<const EpromType> EpromTypes() noexcept;

// The type of an EPROM type box item index; any index outside 0..5
// (-1: nothing selected) gives code 0 and size 0.
[[nodiscard]] EpromType EpromTypeForIndex(int itemIndex) noexcept;

// The box item index (0..5) of a type code (1..6, as a record stores it);
// -1 for any other code.
[[nodiscard]] int EpromItemForCode(std::uint32_t code) noexcept;
// The type of a code a record stores; any code outside 1..6 gives code 0
// and size 0.
[[nodiscard]] EpromType EpromTypeForCode(std::uint32_t code) noexcept;

// Writes EpromType and EpromSize of a record from a box item index, both together.
void ApplyEpromIndex(sMemory& record, int itemIndex) noexcept;

// The box item index of a type name such as "27512", or of the name its CMOS
// part is marked with ("27C512", "27c512"); empty when unknown.
[[nodiscard]] std::optional<int> EpromIndexForName(std::string_view name) noexcept;

} // namespace marbek
