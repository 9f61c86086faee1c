#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace marbek {

// What an INI text may hold that SimpleIni cannot load without harm.
enum class IniTextFault {
    None,
    ZeroByte,        // SimpleIni stops at it: a write would drop the rest
    UnclosedSection, // "[Window": SimpleIni takes the rest of the file into
                     // the section's name, and every write makes the file
                     // one line longer
};

[[nodiscard]] IniTextFault FindIniTextFault(std::string_view text);

// An INI text loaded for editing, in the manner of the Windows profile
// functions: sections and keys match without regard to case; a key or a
// section that appears more than once is found by its first value; setting a
// key changes that key and keeps everything else: other sections and keys in
// their order, comments, a UTF-8 byte order mark, and notes (lines that are
// neither a section, a key=value line nor a comment) where they were.
// Blank lines are where SimpleIni puts them (between sections, before a
// comment or a note), keys and comments lose their indentation (notes keep
// theirs), and lines end in "\n".
// SimpleIni in its char-only form: bytes pass through unchanged.
class IniDocument {
  public:
    IniDocument();
    ~IniDocument();
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    // Loads text into an empty document (an empty text is an empty
    // document). False, leaving the document empty, for a text with an
    // IniTextFault or one SimpleIni refuses.
    [[nodiscard]] bool Load(std::string_view text);

    // The first value of key in section, blanks around it removed; nothing
    // when there is none.
    [[nodiscard]] std::optional<std::string_view> Value(const std::string& section,
                                                        const std::string& key) const;

    // Sets key in section to value. Every copy of a repeated key becomes one,
    // at the first one's place; a new key goes to the end of its section, a
    // new section to the end of the text. False when SimpleIni refuses.
    [[nodiscard]] bool Set(const std::string& section, const std::string& key,
                           const std::string& value);

    // The document as text; nothing when SimpleIni fails to write it.
    [[nodiscard]] std::optional<std::string> Text() const;

  private:
    struct Loaded;
    std::unique_ptr<Loaded> loaded_;
};

} // namespace marbek
