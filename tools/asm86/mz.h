// asm86: the DOS MZ executable file around a load image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "encode.h"

namespace asm86 {

struct MzLayout {
    uint32_t ss = 0, sp = 0; // the STACK segment's paragraph and size
    uint32_t cs = 0, ip = 0; // the start label's segment paragraph and offset
};

// The header (with the relocation table) and the image up to its last initialized byte; the rest of the
// image, all '?', is asked for as the minimum memory beyond the file. The file is made in the image's
// own room (Encode leaves kMzHeaderRoom beyond it), which is taken.
std::string WriteMz(Encoded &&encoded, const MzLayout &layout);

} // namespace asm86
