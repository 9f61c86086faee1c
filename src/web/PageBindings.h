#pragma once

#include "PageSession.h"

#include <string>

namespace marbek::web {

// What every file of bindings shares: the page's one session, the text a
// binding hands back, and the status line of the last command.

[[nodiscard]] PageSession& Session();

// Keeps text until the next binding call and returns it for the page.
[[nodiscard]] const char* Returned(std::string text);

void SetOutcome(PageOutcome outcome);

// A memo line to the page.
void ToMemo(const std::string& line);

} // namespace marbek::web
