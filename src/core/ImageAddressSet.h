#pragma once

#include "Memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace marbek {

// A set of addresses of the 64 KB image, one bit each, kept in 64-bit words
// so that a run of addresses (a record's data) is tested and added a word at
// a time rather than a bit at a time. Every address and run given must lie
// inside the image (first + size <= kImageSize).
class ImageAddressSet {
  public:
    static constexpr std::uint32_t kWordBits = 64;
    static constexpr std::size_t kWords = kImageSize / kWordBits;

    [[nodiscard]] bool Contains(std::uint32_t address) const noexcept {
        return (words_[address / kWordBits] >> (address % kWordBits) & 1U) != 0;
    }

    void Insert(std::uint32_t address) noexcept {
        words_[address / kWordBits] |= std::uint64_t{1} << (address % kWordBits);
    }

    // How much of [first, first + size) is in the set (an empty run: all).
    enum class Share { None, Some, All };
    [[nodiscard]] Share ShareOf(std::uint32_t first, std::uint32_t size) const noexcept {
        // A record's data mostly lies in one word: one test.
        if (const std::uint32_t from = first % kWordBits; size > 0 && from + size <= kWordBits) {
            const std::uint64_t mask = LowBits(size) << from;
            const std::uint64_t in = words_[first / kWordBits] & mask;
            return in == mask ? Share::All : in != 0 ? Share::Some : Share::None;
        }
        bool any = false;
        bool all = true;
        for (std::uint32_t word = first / kWordBits;
             size > 0 && word <= (first + size - 1) / kWordBits; ++word) {
            const std::uint64_t mask = MaskOf(word, first, first + size);
            const std::uint64_t in = words_[word] & mask;
            any = any || in != 0;
            all = all && in == mask;
        }
        return all ? Share::All : any ? Share::Some : Share::None;
    }

    void InsertAll(std::uint32_t first, std::uint32_t size) noexcept {
        if (const std::uint32_t from = first % kWordBits; size > 0 && from + size <= kWordBits) {
            words_[first / kWordBits] |= LowBits(size) << from;
            return;
        }
        for (std::uint32_t word = first / kWordBits;
             size > 0 && word <= (first + size - 1) / kWordBits; ++word) {
            words_[word] |= MaskOf(word, first, first + size);
        }
    }

    // The set a word at a time: word index holds the addresses from
    // index * kWordBits, the lowest in bit 0.
    [[nodiscard]] std::uint64_t Word(std::size_t index) const noexcept { return words_[index]; }
    void AddToWord(std::size_t index, std::uint64_t bits) noexcept { words_[index] |= bits; }

    [[nodiscard]] std::size_t Size() const noexcept {
        std::size_t count = 0;
        for (const std::uint64_t word : words_) {
            count += static_cast<std::size_t>(std::popcount(word));
        }
        return count;
    }

  private:
    // The lowest count bits of a word (count 1 to 64).
    static std::uint64_t LowBits(std::uint32_t count) noexcept {
        return ~std::uint64_t{0} >> (kWordBits - count);
    }

    // The bits of word that lie in [first, end), which overlaps it.
    static std::uint64_t MaskOf(std::uint32_t word, std::uint32_t first,
                                std::uint32_t end) noexcept {
        const std::uint32_t from = std::max(first, word * kWordBits) - word * kWordBits;
        const std::uint32_t to = std::min(end, (word + 1) * kWordBits) - word * kWordBits;
        const std::uint64_t below =
            to == kWordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
        return below & (~std::uint64_t{0} << from);
    }

    std::array<std::uint64_t, kWords> words_{};
};

} // namespace marbek
