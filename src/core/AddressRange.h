#pragma once

#include <cstdint>

namespace marbek {

// An inclusive run of buffer addresses, first <= last.
struct AddressRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    [[nodiscard]] std::uint32_t Size() const noexcept { return last - first + 1; }
    bool operator==(const AddressRange&) const = default;
};

} // namespace marbek
