// The files of a compile, in the folder it runs in: the token file of the lexical phase, the listing and
// the executable assembled from the listing.
#pragma once

inline constexpr char kTokenFileName[] = "String.txt";
inline constexpr char kAsmFileName[] = "EndFil.asm";
inline constexpr char kExeFileName[] = "EndFil.exe";
