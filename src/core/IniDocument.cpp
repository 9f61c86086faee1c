#include "IniDocument.h"

#include "IniLines.h"

#include <algorithm>
#include <vector>

// SimpleIni in its char-only form: the file's bytes pass through unchanged,
// so no Unicode converter is needed. The Debian package keeps the template
// bodies behind SI_IMPLEMENTATION; upstream ignores the macro.
#define SI_NO_CONVERSION
#ifndef SI_IMPLEMENTATION
#define SI_IMPLEMENTATION
#endif
#include <SimpleIni.h>

namespace marbek {
namespace {

// SimpleIni skips notes, so a write would lose them. They pass through it
// as comments that start with this mark (a control character no one types),
// which keeps them before the entry that follows them, and lose the mark
// again in the written text. A comment of the user's that starts with the
// mark is carried the same way, so that it comes back as it was.
constexpr std::string_view kNoteMark = ";\x1F";

bool StartsWithMark(std::string_view line) {
    const auto first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line.substr(first).starts_with(kNoteMark);
}

std::string NotesAsComments(std::string_view text) {
    std::string carried;
    carried.reserve(text.size());
    for (const std::string_view line : SplitIniLines(text)) {
        const IniLineKind kind = ClassifyIniLine(line).kind;
        if (kind == IniLineKind::Note || (kind == IniLineKind::Comment && StartsWithMark(line))) {
            carried += kNoteMark;
        }
        carried.append(line).append("\n");
    }
    return carried;
}

// text without the blank lines that open it. SimpleIni takes comment lines
// that open a file as the file's comment, but after blank lines as the
// first section's, which it writes at the file's start without them: read
// again, they would be the file's comment and be written apart from the
// section, and a rewritten file would change again when rewritten. Blank
// lines before the first comment or entry hold nothing.
std::string_view WithoutOpeningBlankLines(std::string_view text) {
    std::size_t start = 0;
    for (const std::string_view line : SplitIniLines(text)) {
        if (ClassifyIniLine(line).kind != IniLineKind::Blank) {
            break;
        }
        start = static_cast<std::size_t>(line.data() - text.data()) + line.size();
        start += start < text.size() && text[start] == '\r' ? 1 : 0;
        start += start < text.size() && text[start] == '\n' ? 1 : 0;
    }
    return text.substr(std::min(start, text.size()));
}

// text has "\n" line ends only.
std::string CommentsAsNotes(std::string_view text) {
    std::string restored;
    restored.reserve(text.size());
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (line.starts_with(kNoteMark)) {
            line.remove_prefix(kNoteMark.size());
        }
        restored.append(line);
        if (end < text.size()) {
            restored += '\n';
        }
        start = end + 1;
    }
    return restored;
}

// Comment lines after the last entry: SimpleIni attaches a comment to the
// entry that follows it, so these would be lost.
std::string TrailingComments(std::string_view text) {
    const std::vector<std::string_view> lines = SplitIniLines(text);
    const auto isComment = [](std::string_view line) {
        return ClassifyIniLine(line).kind == IniLineKind::Comment;
    };
    const auto isBlank = [](std::string_view line) {
        return ClassifyIniLine(line).kind == IniLineKind::Blank;
    };
    std::size_t first = 0;
    bool anyEntry = false;
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (!isBlank(lines[i]) && !isComment(lines[i])) {
            first = i + 1;
            anyEntry = true;
            break;
        }
    }
    if (!anyEntry) {
        // SimpleIni keeps the comment lines that open the file, in column 1,
        // as the file's comment; only what follows them is lost.
        while (first < lines.size() && !lines[first].empty() &&
               (lines[first][0] == ';' || lines[first][0] == '#')) {
            ++first;
        }
    }
    std::string kept;
    bool gap = false;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (isComment(lines[i])) {
            kept += gap && !kept.empty() ? "\n" : "";
            kept.append(lines[i]).append("\n");
            gap = false;
        } else {
            gap = true;
        }
    }
    return kept;
}

} // namespace

struct IniDocument::Loaded {
    Loaded() { ini.SetSpaces(false); }

    // UTF-8 mode, keys and sections without regard to case; several values
    // per key are kept so that foreign duplicates survive a write and the
    // first one can be taken, as the profile functions do.
    CSimpleIniA ini{true, true, false};
    bool hadBom = false;
    std::string trailingComments;
};

IniTextFault FindIniTextFault(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return IniTextFault::ZeroByte;
    }
    for (const std::string_view line : SplitIniLines(WithoutBom(text))) {
        if (ClassifyIniLine(line).kind == IniLineKind::UnclosedSection) {
            return IniTextFault::UnclosedSection;
        }
    }
    return IniTextFault::None;
}

IniDocument::IniDocument() : loaded_(std::make_unique<Loaded>()) {}

IniDocument::~IniDocument() = default;

bool IniDocument::Load(std::string_view text) {
    loaded_ = std::make_unique<Loaded>();
    if (FindIniTextFault(text) != IniTextFault::None) {
        return false;
    }
    loaded_->hadBom = text.starts_with(kUtf8Bom);
    const std::string carried = NotesAsComments(WithoutOpeningBlankLines(WithoutBom(text)));
    if (loaded_->ini.LoadData(carried) < 0) {
        loaded_ = std::make_unique<Loaded>();
        return false;
    }
    loaded_->trailingComments = TrailingComments(carried);
    return true;
}

std::optional<std::string_view> IniDocument::Value(const std::string& section,
                                                   const std::string& key) const {
    const char* value = loaded_->ini.GetValue(section.c_str(), key.c_str());
    return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
}

bool IniDocument::Set(const std::string& section, const std::string& key,
                      const std::string& value) {
    return loaded_->ini.SetValue(section.c_str(), key.c_str(), value.c_str(), nullptr, true) >= 0;
}

std::optional<std::string> IniDocument::Text() const {
    std::string saved;
    if (loaded_->ini.Save(saved, false) < 0) {
        return std::nullopt;
    }
    if (!loaded_->trailingComments.empty()) {
        saved += "\n" + loaded_->trailingComments;
    }
    return std::string(loaded_->hadBom ? kUtf8Bom : std::string_view{}) + CommentsAsNotes(saved);
}

} // namespace marbek
