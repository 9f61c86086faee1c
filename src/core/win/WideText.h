#pragma once

#include <string>
#include <string_view>

namespace marbek {

// UTF-8 inside the program, UTF-16 at the Win32 calls. Characters that do
// not convert (an unpaired surrogate, bytes that are not UTF-8) become
// U+FFFD, so that a text for a line never fails to convert.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);
[[nodiscard]] std::string Utf8FromWide(std::wstring_view text);

// The system's text for a Win32 error code (FormatMessage), without the
// line break it ends with; empty when the system has none.
[[nodiscard]] std::string SystemErrorText(unsigned long code);

} // namespace marbek
