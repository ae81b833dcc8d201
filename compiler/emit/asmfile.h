// The generated file "EndFil.asm" and the one helper through which the frame and every statement write
// their lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// Creates "EndFil.asm" (an existing file is overwritten); false when it cannot be created.
bool CreateAsmFile();
void CloseAsmFile();

// Whether the code of the lines written so far fits the 8086's one code segment of 64 KiB, as the
// assembler counts its bytes (every jmp at its near size). Once the code has passed it, the listing is
// left as it stands: Emit writes nothing more.
bool CodeFitsSegment();

// Set once the code has passed the segment: no line is written after that one (the compile ends with
// error 42 all the same, and the listing stays short however long the program).
extern bool ListingStopped;

// Whether lines are still written: false once the code has passed the segment. The statements still read
// every token and find every error after that, but a procedure that only writes lines may return at
// once, before it puts any line together.
inline bool ListingOn() {
    return !ListingStopped;
}

// The text of a numbered label ("@Dela5") or of a number alone for a line of the listing, put together
// in place without the heap, and only while the listing runs: a statement makes its label texts before
// its lines, and once the listing has stopped none of them is written (the text is empty then).
class LabelText {
  public:
    explicit LabelText(unsigned number) : LabelText("", number) {}
    LabelText(std::string_view stem, unsigned number) {
        if (ListingOn()) Make(stem, number);
    }
    operator std::string_view() const { return std::string_view(text_, size_); }

  private:
    void Make(std::string_view stem, unsigned number);
    char text_[24];
    uint8_t size_ = 0;
};

// Writes one line of the listing: its bytes as they stand, then CR LF. Most lines of a long program
// come after the listing has stopped, so the writers make that test here, before their call.
void EmitLine(std::string_view line);
inline void Emit(std::string_view line) {
    if (ListingOn()) EmitLine(line);
}
// Writes one line of the listing from its pieces, one after the other, then CR LF.
void EmitPieces(std::initializer_list<std::string_view> pieces);
inline void Emit(std::initializer_list<std::string_view> pieces) {
    if (ListingOn()) EmitPieces(pieces);
}

// Writes one fixed line of the compiler (UTF-8 in static storage) in the bytes of the listing.
void EmitFixedLine(const char *fixedText);
inline void EmitText(const char *fixedText) {
    if (ListingOn()) EmitFixedLine(fixedText);
}

// Writes a table of fixed lines, one after the other.
void EmitLines(std::span<const char *const> lines);
// A statement's own table of lines is tested here, at the place of the call: once the listing has
// stopped, no span is made and nothing is called.
template <size_t N>
inline void EmitLines(const char *const (&lines)[N]) {
    if (ListingOn()) EmitLines(std::span<const char *const>(lines));
}

// Turns a fixed text of the compiler (written in UTF-8, in static storage) into the code page 866 bytes
// of the listing. Each text is converted once: listings repeat the same lines many times. Once the
// listing has stopped the text is not looked up at all, since no line is written any more: the empty
// text stands for it then.
const std::string &LookUpCp866(const char *fixedText);
extern const std::string kNoListingText;
inline const std::string &Cp866(const char *fixedText) {
    return ListingOn() ? LookUpCp866(fixedText) : kNoListingText;
}
