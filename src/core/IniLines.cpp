/*
 * Cuts an INI text into lines and sorts each line by its first character that is not a blank, then
 * by a ']' or '=' where that decides. Lines and section names are views into the caller's text,
 * which must outlive them.
 */
#include "IniLines.h"

#include <algorithm>

namespace marbek {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view TrimBlanks(std::string_view text) noexcept {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

} // namespace

std::string_view WithoutBom(std::string_view text) noexcept {
    return text.starts_with(kUtf8Bom) ? text.substr(kUtf8Bom.size()) : text;
}

std::vector<std::string_view> SplitIniLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = std::min(text.find_first_of("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        // "a\r\n\r\nb" gives "a", "" and "b". On the last line without an end, start moves one
        // past the size and the loop stops.
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

IniLine ClassifyIniLine(std::string_view line) noexcept {
    const std::string_view text = TrimBlanks(line);
    if (text.empty()) {
        return {IniLineKind::Blank, {}};
    }
    switch (text.front()) {
    case ';':
    case '#':
        return {IniLineKind::Comment, {}};
    case '[': {
        const auto close = text.find(']');
        if (close == std::string_view::npos) {
            return {IniLineKind::UnclosedSection, {}};
        }
        return {IniLineKind::Section, TrimBlanks(text.substr(1, close - 1))};
    }
    // The blanks are already trimmed, so a leading '=' means an empty key, which makes the line a
    // note, not an entry.
    case '=':
        return {IniLineKind::Note, {}};
    default:
        return {text.find('=') == std::string_view::npos ? IniLineKind::Note : IniLineKind::Entry,
                {}};
    }
}

} // namespace marbek
