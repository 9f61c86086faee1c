#pragma once

#include "app/JsonText.h"
#include "link/Progress.h"

#include <mutex>
#include <string>
#include <vector>

namespace marbek::cli {

// One thing a command tells on stdout: the line people read, and the same
// as fields for a script (--json). Every line of the text output is one
// item; the fields repeat what the line says, as numbers and names.
struct OutputItem {
    std::string type;              // "line", "warning", "port", "range", "section", "checksum"
    std::string text;              // the line on stdout as text; empty: none there
    std::vector<JsonField> fields; // after "type"; a "line" or "warning" has "text"
};

// An item that is a memo line, or a warning, and nothing more.
[[nodiscard]] OutputItem LineItem(const std::string& text);
[[nodiscard]] OutputItem WarningItem(const std::string& text);

// Where a command's stdout goes: the text as today, or JSON Lines, one
// object a line. stderr is the same for both: the front end's own lines
// (the summary, what failed, warnings) go there whichever is chosen. One
// per process, as stdout is; chosen by main before anything is printed.
class CommandOutput {
  public:
    virtual ~CommandOutput() = default;

    // Prints item with the fields of tag after its own (a split send's box:
    // "port" and "lane"), whole, one item at a time across threads.
    virtual void Print(const OutputItem& item, const std::vector<JsonField>& tag = {}) = 0;

    // The frames' progress: as text, one line rewritten in place on a
    // terminal's stderr; as JSON, "progress" objects on stdout, at most ten
    // a second (and always the last frame's), each with tag's fields.
    // Nothing when quiet.
    [[nodiscard]] virtual ProgressSink Progress(bool quiet,
                                                const std::vector<JsonField>& tag = {}) = 0;

    [[nodiscard]] virtual bool Json() const noexcept = 0;

    // What the summary line of the command's end says, as fields, for the
    // "result" object; dropped by a failure.
    void NoteSummary(std::vector<JsonField> fields);
    // The words of the command's last line on stderr (after "marbek-cli: "),
    // the "message" of a failed "result".
    void NoteLastLine(const std::string& words);

    // The "result" object that ends a command (as JSON; nothing as text):
    // "ok", "command", the summary's fields when it succeeded, else
    // "message", and "exit"; then tag's fields and extra. Clears the notes,
    // so that the next result (a watch's next send) starts afresh.
    void EndCommand(const std::string& command, int exitStatus,
                    const std::vector<JsonField>& tag = {},
                    const std::vector<JsonField>& extra = {});

  private:
    std::mutex notes_; // a watch's stop notice says its line from a thread of its own
    std::vector<JsonField> summary_;
    std::string lastLine_;
};

// The output of this process: text until SelectOutput says otherwise.
[[nodiscard]] CommandOutput& Out();

// Makes stdout JSON Lines (json) or text from here on.
void SelectOutput(bool json);

// A box's tag: "port" and "lane".
[[nodiscard]] std::vector<JsonField> BoxTag(const std::string& port, std::uint32_t lane);

} // namespace marbek::cli
