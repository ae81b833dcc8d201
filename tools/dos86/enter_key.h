// The keyboard's Enter, the same on every system: a line of keys ends with CR, LF or CR LF, and the
// program sees one CR for each.
#pragma once

#include <cstdint>

class EnterKey {
  public:
    // Turns the next byte of input into a key; false for the LF of a CR LF, whose CR was already
    // delivered as Enter.
    bool Take(uint8_t byte, uint8_t &key) {
        bool afterCr = enterWasCr_;
        enterWasCr_ = byte == kEnter;
        if (byte == kLineFeed && afterCr) return false;
        key = byte == kLineFeed ? kEnter : byte;
        return true;
    }

  private:
    static constexpr uint8_t kEnter = 0x0D;
    static constexpr uint8_t kLineFeed = 0x0A;
    bool enterWasCr_ = false;
};
