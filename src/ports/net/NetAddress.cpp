#include "ports/net/NetAddress.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace marbek {
namespace {

constexpr std::array<std::pair<std::string_view, NetScheme>, 2> kSchemes{{
    {"rfc2217://", NetScheme::Rfc2217},
    {"socket://", NetScheme::RawSocket},
}};

// The size test comes first because std::equal reads as many characters of text as prefix has. The
// casts matter too: std::tolower is undefined for a negative char.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view SchemePrefix(NetScheme scheme) {
    for (const auto& [prefix, known] : kSchemes) {
        if (known == scheme) {
            return prefix;
        }
    }
    return {};
}

// Takes digits only, from end to end: "7722x" stops the parse early, "70000" is out of range, and
// an empty or overflowing text gives an error. Leading zeros pass.
bool IsPortNumber(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= 1 &&
           value <= 65535 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A host as the resolver may see it: no blank, no control character, no
// character of the URL's own syntax.
bool IsHostText(std::string_view host) {
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '/' || c == '@' || c == '?' || c == '#' ||
               c == '[' || c == ']';
    });
}

// Splits "HOST:PORT" or "[V6]:PORT"; false when there is no such split.
bool SplitHostPort(std::string_view rest, std::string_view& host, std::string_view& port) {
    std::size_t colon = 0;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
            return false;
        }
        // In "[::1]:7722" the bracket closes at 4, so host is the 3 characters from 1, "::1", and
        // the colon before the port is at 5.
        host = rest.substr(1, close - 1);
        colon = close + 1;
        // Only an IPv6 address goes in brackets: hex digits, colons, dots.
        if (host.find(':') == std::string_view::npos ||
            host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
            return false;
        }
    } else {
        // The last colon is the split. "::1:7722" leaves "::1" as host, and the colon in it gets
        // the text rejected.
        colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            return false;
        }
        host = rest.substr(0, colon);
        if (host.find(':') != std::string_view::npos || !IsHostText(host)) {
            return false; // an IPv6 address without brackets, or no host
        }
    }
    // A colon at the very end gives an empty port here, which IsPortNumber refuses.
    port = rest.substr(colon + 1);
    return !host.empty() && IsPortNumber(port);
}

} // namespace

std::string NetAddress::HostPort() const {
    return host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
}

std::optional<NetScheme> NetSchemeOf(std::string_view text) {
    for (const auto& [prefix, scheme] : kSchemes) {
        if (StartsWithNoCase(text, prefix)) {
            return scheme;
        }
    }
    return std::nullopt;
}

Result<NetAddress> ParseNetAddress(std::string_view text) {
    const std::optional<NetScheme> scheme = NetSchemeOf(text);
    std::string_view host;
    std::string_view port;
    if (scheme && SplitHostPort(text.substr(SchemePrefix(*scheme).size()), host, port)) {
        return NetAddress{*scheme, std::string(host), std::string(port)};
    }
    const std::string form =
        scheme ? std::string(SchemePrefix(*scheme)) : std::string("rfc2217:// or socket://");
    return Failure{"not of the form " + form + "HOST:PORT (PORT 1 to 65535)"};
}

} // namespace marbek
