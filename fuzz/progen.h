// The grammar-aware program generator of the fuzzer: turns any bytes into a source program that is valid
// or nearly valid, together with the keyboard input its run gets.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct GeneratedProgram {
    std::string source; // code page 866 text with CR LF line ends, as pas86 reads it
    std::string keys;   // the keyboard input for dos86, lines ended by LF
    // True when the program was built valid by construction: it must compile, assemble and run to its
    // end (or to its error exit) within the step budget. A mutated program only has to compile or stop
    // with one numbered message, and whatever compiles has to assemble.
    bool valid = false;
};

// The bytes are read as a stream of choices; where they run out every choice takes its simplest form,
// so each input, also the empty one, gives one program.
GeneratedProgram GenerateProgram(std::string_view choices);
