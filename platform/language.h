// The language of the tools' help texts, and the way a Russian one reaches the screen.
#pragma once
#include <cstdio>
#include <string_view>

// Whether the user reads Russian. PAS86_LANG, when set, decides: a value that begins with "ru" is
// Russian, any other English. Otherwise the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty decides the same way; on Windows the user's language of the system's own texts decides.
bool PrefersRussian();

// Writes a help text to `to` (standard output or standard error): `english` as its bytes are, or, where
// the user reads Russian, `russian` (UTF-8 here) in the form the dialogue gives its console text: UTF-8
// to a terminal with a UTF-8 locale, characters to a Windows console window, code page 866 bytes to
// anything else, PAS86_CONSOLE=utf8 or cp866 forcing either. False when the writing failed.
bool WriteHelp(std::FILE *to, std::string_view english, std::string_view russian);
