#pragma once

#include "PageSession.h"
#include "app/ImageLoad.h"

#include <string>

namespace marbek::web {

// What every file of bindings shares: the page's one session, the text a
// binding hands back, and the status line of the last command.

[[nodiscard]] PageSession& Session();

// Keeps text until the next binding call and returns it for the page.
[[nodiscard]] const char* Returned(std::string text);

void SetOutcome(PageOutcome outcome);

// The load options that the page's option fields give an image, read as the
// window reads its own (TForm1::ShownLoadOptions): a base text that is no
// address refuses a record file; a checksum text that is no checksum is the
// refusal, and nothing may be loaded with it.
struct LoadFields {
    LoadOptions options;
    std::string refusal;
};
[[nodiscard]] LoadFields ReadLoadFields(int epromItem, const char* offsetText, int clearMemory,
                                        const char* baseText, const char* checksumText);

// A memo line to the page.
void ToMemo(const std::string& line);

} // namespace marbek::web
