/*
 * Converts between UTF-8 and UTF-16 with paired Win32 calls, the first measuring and the second
 * filling a string of that size; system error messages use the same conversion.
 */
#include "core/win/WideText.h"

#include <windows.h>

namespace marbek {

std::wstring WideFromUtf8(std::string_view text) {
    // The Win32 call fails on a length of zero, so empty text returns early.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // With an explicit size the text needs no terminating zero, and the result counts none.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string SystemErrorText(unsigned long code) {
    LPWSTR buffer = nullptr;
    // ALLOCATE_BUFFER makes the system allocate the text, so the buffer argument is really the
    // pointer's address; LocalFree must release it after the copy.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        return {};
    }
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    return Utf8FromWide(text);
}

} // namespace marbek
