#include "Checksum.h"

#include "AddressText.h"
#include "Crc16.h"
#include "Crc32.h"
#include "Digits.h"

#include <algorithm>
#include <array>
#include <span>

namespace marbek {
namespace {

struct KindName {
    std::string_view name;
    ChecksumKind kind;
    std::uint32_t width;
};

constexpr std::array<KindName, 11> kKinds{{
    {"sum8", ChecksumKind::Sum, 1},
    {"sum16", ChecksumKind::Sum, 2},
    {"sum32", ChecksumKind::Sum, 4},
    {"neg8", ChecksumKind::Negative, 1},
    {"neg16", ChecksumKind::Negative, 2},
    {"neg32", ChecksumKind::Negative, 4},
    {"not8", ChecksumKind::BitNot, 1},
    {"not16", ChecksumKind::BitNot, 2},
    {"not32", ChecksumKind::BitNot, 4},
    {"crc16", ChecksumKind::Crc16, 2},
    {"crc32", ChecksumKind::Crc32, 4},
}};

constexpr std::string_view kLittleEndian = "-le";

std::uint32_t WidthMask(std::uint32_t width) noexcept {
    return width >= 4 ? 0xFFFFFFFFU : (1U << (8 * width)) - 1;
}

std::optional<AddressRange> ParseRange(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto first = ParseAddressText(text.substr(0, dash));
    const auto last = ParseAddressText(text.substr(dash + 1));
    if (!first || !last) {
        return std::nullopt;
    }
    return AddressRange{*first, *last};
}

// The two runs of the range around the checksum's own bytes; either may be
// empty. The range fits the image.
std::array<std::span<const std::uint8_t>, 2>
CoveredParts(ConstImageSpan buffer, const ChecksumRequest& request, AddressRange range) noexcept {
    const std::uint64_t end = std::uint64_t{range.last} + 1;
    const std::uint64_t ownEnd = std::uint64_t{request.address} + request.width;
    const std::uint64_t beforeEnd = std::min<std::uint64_t>(request.address, end);
    const std::uint64_t afterStart = std::max<std::uint64_t>(ownEnd, range.first);
    std::array<std::span<const std::uint8_t>, 2> parts{};
    if (beforeEnd > range.first) {
        parts[0] = buffer.subspan(range.first, beforeEnd - range.first);
    }
    if (end > afterStart) {
        parts[1] = buffer.subspan(afterStart, end - afterStart);
    }
    return parts;
}

} // namespace

std::string ChecksumKindNames() {
    std::string names;
    for (const KindName& kind : kKinds) {
        names += (names.empty() ? "" : ", ") + std::string(kind.name);
    }
    return names;
}

std::optional<ChecksumRequest> ParseChecksumText(std::string_view text) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view kindText = text.substr(0, at);
    ChecksumRequest request;
    if (kindText.ends_with(kLittleEndian)) {
        request.littleEndian = true;
        kindText.remove_suffix(kLittleEndian.size());
    }
    const auto* kind = std::find_if(kKinds.begin(), kKinds.end(),
                                    [&](const KindName& k) { return k.name == kindText; });
    if (kind == kKinds.end() || (request.littleEndian && kind->width == 1)) {
        return std::nullopt;
    }
    request.kind = kind->kind;
    request.width = kind->width;
    std::string_view place = text.substr(at + 1);
    if (const std::size_t colon = place.find(':'); colon != std::string_view::npos) {
        request.range = ParseRange(place.substr(colon + 1));
        if (!request.range) {
            return std::nullopt;
        }
        place = place.substr(0, colon);
    }
    const auto address = ParseAddressText(place);
    if (!address) {
        return std::nullopt;
    }
    request.address = *address;
    return request;
}

std::string ChecksumKindText(const ChecksumRequest& request) {
    for (const KindName& kind : kKinds) {
        if (kind.kind == request.kind && kind.width == request.width) {
            return std::string(kind.name) +
                   (request.littleEndian ? std::string(kLittleEndian) : "");
        }
    }
    return {};
}

std::string ChecksumText(const ChecksumRequest& request) {
    std::string text = ChecksumKindText(request) + "@" + HexText(request.address, 4);
    if (request.range) {
        text += ":" + HexText(request.range->first, 4) + "-" + HexText(request.range->last, 4);
    }
    return text;
}

AddressRange ChecksumRange(const ChecksumRequest& request, std::uint32_t capacity) noexcept {
    return request.range.value_or(AddressRange{0, capacity - 1});
}

ChecksumFit FitChecksum(const ChecksumRequest& request, std::uint32_t capacity) noexcept {
    if (capacity == 0) {
        return ChecksumFit::NoEprom;
    }
    if (std::uint64_t{request.address} + request.width > capacity) {
        return ChecksumFit::PastEprom;
    }
    const AddressRange range = ChecksumRange(request, capacity);
    if (range.first > range.last) {
        return ChecksumFit::EmptyRange;
    }
    if (range.last >= capacity) {
        return ChecksumFit::RangePastEprom;
    }
    if (range.first >= request.address && range.last < request.address + request.width) {
        return ChecksumFit::OnlyItself;
    }
    return ChecksumFit::Fits;
}

std::uint32_t ComputeChecksum(ConstImageSpan buffer, const ChecksumRequest& request,
                              std::uint32_t capacity) noexcept {
    const auto parts = CoveredParts(buffer, request, ChecksumRange(request, capacity));
    switch (request.kind) {
    case ChecksumKind::Crc16:
        return Crc16Continue(Crc16Of(parts[0]), parts[1]);
    case ChecksumKind::Crc32:
        return Crc32Continue(Crc32Of(parts[0]), parts[1]);
    default:
        break;
    }
    std::uint32_t sum = 0;
    for (const auto part : parts) {
        for (const std::uint8_t byte : part) {
            sum += byte; // modulo 2^32, reduced to the width below
        }
    }
    if (request.kind == ChecksumKind::Negative) {
        sum = 0U - sum;
    } else if (request.kind == ChecksumKind::BitNot) {
        sum = ~sum;
    }
    return sum & WidthMask(request.width);
}

std::uint32_t ReadChecksumBytes(ConstImageSpan buffer, const ChecksumRequest& request) noexcept {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < request.width; ++i) {
        const std::uint32_t at = request.littleEndian ? request.width - 1 - i : i;
        value = (value << 8) | buffer[request.address + at];
    }
    return value;
}

WrittenChecksum WriteChecksum(ImageSpan buffer, const ChecksumRequest& request,
                              std::uint32_t capacity) noexcept {
    const WrittenChecksum written{request, ComputeChecksum(buffer, request, capacity),
                                  ChecksumRange(request, capacity),
                                  ReadChecksumBytes(buffer, request)};
    for (std::uint32_t i = 0; i < request.width; ++i) {
        const std::uint32_t shift = 8 * (request.littleEndian ? i : request.width - 1 - i);
        buffer[request.address + i] = static_cast<std::uint8_t>(written.value >> shift);
    }
    return written;
}

} // namespace marbek
