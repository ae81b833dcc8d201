/*
 * Converts in two calls each way: the first, without a buffer, gives the length, the second fills
 * a string of that size.
 */
#include "platform/wide_windows.h"

#include <windows.h>

std::wstring Wide(std::string_view utf8) {
    // MultiByteToWideChar fails on a length of zero.
    if (utf8.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    // With the length given, no terminating null is needed or counted.
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
}
