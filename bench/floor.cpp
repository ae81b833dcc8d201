// floor: the work that no compiler of this design can avoid, as a time to measure pas86 against.
//
//   floor SOURCE TOKEN_BYTES ASM_BYTES
//
// Reads SOURCE once, byte by byte through a buffer, as the scanner must; writes "String.txt" of
// TOKEN_BYTES bytes and reads it back, as the two phases must; writes "EndFil.asm" of ASM_BYTES bytes
// in CR LF lines (the size of the listing the compile wrote: a compile whose code passes the segment
// stops its listing there). All files are in the current directory. Nothing is scanned, looked up or generated:
// the texts written are a fixed pattern, so the time is that of reading and writing alone.
#include <cstdio>
#include <cstdlib>
#include <string>

static void Fail(const std::string &what) {
    std::fprintf(stderr, "floor: %s\n", what.c_str());
    std::exit(2);
}

static std::FILE *Open(const char *name, const char *mode) {
    std::FILE *f = std::fopen(name, mode);
    if (!f) Fail(std::string("cannot open ") + name);
    return f;
}

static void Close(std::FILE *f, const char *name) {
    if (std::fclose(f) != 0) Fail(std::string("cannot write ") + name);
}

// Reads a whole file through stdio's buffer and returns a sum of its bytes, so the reading is not
// optimised away; the number of CR bytes, the source's lines, goes to *lines.
static unsigned long ReadAll(const char *name, unsigned long *lines) {
    std::FILE *f = Open(name, "rb");
    static char buffer[1 << 16];
    unsigned long sum = 0, crs = 0;
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        for (size_t i = 0; i < n; ++i) {
            sum += static_cast<unsigned char>(buffer[i]);
            crs += buffer[i] == '\r';
        }
    if (std::ferror(f)) Fail(std::string("cannot read ") + name);
    std::fclose(f);
    if (lines) *lines = crs;
    return sum;
}

// Writes `size` bytes made of `pattern` repeated, cut at the end.
static void WriteRepeated(const char *name, const std::string &pattern, unsigned long size) {
    std::FILE *f = Open(name, "wb");
    std::string block;
    while (block.size() < (1u << 16)) block += pattern;
    while (size > 0) {
        size_t n = size < block.size() ? size : block.size();
        if (std::fwrite(block.data(), 1, n, f) != n) Fail(std::string("cannot write ") + name);
        size -= n;
    }
    Close(f, name);
}

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fputs("usage: floor SOURCE TOKEN_BYTES ASM_BYTES\n", stderr);
        return 2;
    }
    unsigned long tokenBytes = std::strtoul(argv[2], nullptr, 10);
    unsigned long asmBytes = std::strtoul(argv[3], nullptr, 10);

    unsigned long lines = 0;
    unsigned long sum = ReadAll(argv[1], &lines);
    WriteRepeated("String.txt", "I2R13R3H1R12#", tokenBytes);
    sum += ReadAll("String.txt", nullptr);
    WriteRepeated("EndFil.asm", "\t\tmov      ax,bx\r\n", asmBytes);
    std::printf("%lu lines, check sum %lu\n", lines, sum);
    return 0;
}
