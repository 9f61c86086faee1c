#pragma once

#include <string_view>
#include <vector>

namespace marbek {

// The lines of an INI text as the settings file's INI reader (SimpleIni)
// sees them, so that what it would drop or mangle can be found beforehand.

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// text without a leading UTF-8 byte order mark, which SimpleIni skips.
[[nodiscard]] std::string_view WithoutBom(std::string_view text) noexcept;

// The lines of text without their ends. A line ends at LF, CR LF or a lone
// CR, as SimpleIni ends them; a text that ends with a line end has no empty
// last line.
[[nodiscard]] std::vector<std::string_view> SplitIniLines(std::string_view text);

enum class IniLineKind {
    Blank,           // nothing but blanks (spaces, tabs)
    Comment,         // ';' or '#' after any blanks
    Section,         // '[' after any blanks, a name, ']', anything after it
    UnclosedSection, // '[' after any blanks and no ']'
    Entry,           // a key that is not blank, '=', a value
    Note,            // anything else: text a user typed, which SimpleIni
                     // skips (no '=', or nothing but blanks before it)
};

struct IniLine {
    IniLineKind kind = IniLineKind::Blank;
    std::string_view sectionName; // for Section: the name without blanks around it
};

// What one line (without its end) is.
[[nodiscard]] IniLine ClassifyIniLine(std::string_view line) noexcept;

} // namespace marbek
