// The names the system gives and takes: the program's arguments and the files opened by name. On
// Windows they are held as UTF-8 and handed to the system as UTF-16, so that any name works whatever the
// ANSI code page; elsewhere they are the bytes the system gave.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

// Replaces argc and argv with the program's arguments in that form (on Windows, from its UTF-16 command
// line; elsewhere they stay as they are). Called first thing in main.
void UseSystemArguments(int &argc, char **&argv);

// std::fopen and open() of a file so named.
std::FILE *OpenFile(const std::string &name, const char *mode);
int OpenFileDescriptor(const std::string &name, int flags, int permissions);

// The path of a file so named, for std::filesystem (a narrow string would be read in the ANSI code page on
// Windows).
std::filesystem::path NamePath(const std::string &name);
// The name of a path in that form: its UTF-8 on Windows, its bytes elsewhere (path::string() would give
// the ANSI code page on Windows, losing what it cannot hold).
std::string PathName(const std::filesystem::path &path);
