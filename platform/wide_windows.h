// On Windows the program's strings are UTF-8 and the system's are UTF-16: file names, the command line,
// the environment. These convert between the two; ill-formed input becomes U+FFFD.
#pragma once
#include <string>
#include <string_view>

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
