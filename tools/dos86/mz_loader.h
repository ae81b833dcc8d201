// Loading a DOS MZ executable into the emulated address space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where the loaded program starts: its segment registers and entry point.
struct LoadedProgram {
    uint16_t pspSegment;
    uint16_t cs;
    uint16_t ip;
    uint16_t ss;
    uint16_t sp;
};

// The most bytes of an executable that can matter: the largest image an MZ header can declare.
// Anything after it is overlay data that DOS never loads.
constexpr size_t kMaxExecutableBytes = 65535u * 512u;

// Checks the executable `file` of `fileSize` bytes and, if it is sound, builds a program segment prefix in
// `memory` (the whole address space of `memorySize` bytes), copies the load image after it and applies the
// relocations. Returns false with a one-line reason in `error` when the file is not a usable
// executable; `memory` may then be partly written.
bool LoadMzProgram(const uint8_t *file, size_t fileSize, uint8_t *memory, size_t memorySize,
                   LoadedProgram &program, std::string &error);
