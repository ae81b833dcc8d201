// asmfloor: the work that no assembler can avoid, as a time to measure asm86 against.
//
//   asmfloor LISTING EXE_BYTES
//
// Reads LISTING once, byte by byte through a buffer, as the reading of the text must, and writes
// "prog.exe" of EXE_BYTES bytes in the current directory. Nothing is checked or encoded: the bytes
// written are a fixed pattern, so the time is that of reading and writing alone.
#include <cstdio>
#include <cstdlib>
#include <string>

static void Fail(const std::string &what) {
    std::fprintf(stderr, "asmfloor: %s\n", what.c_str());
    std::exit(2);
}

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs("usage: asmfloor LISTING EXE_BYTES\n", stderr);
        return 2;
    }
    std::FILE *in = std::fopen(argv[1], "rb");
    if (!in) Fail(std::string("cannot open ") + argv[1]);
    static char buffer[1 << 16];
    unsigned long sum = 0, lines = 0;
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        for (size_t i = 0; i < n; ++i) {
            sum += static_cast<unsigned char>(buffer[i]);
            lines += buffer[i] == '\n';
        }
    if (std::ferror(in)) Fail(std::string("cannot read ") + argv[1]);
    std::fclose(in);

    std::string exe(std::strtoul(argv[2], nullptr, 10), '\x90');
    std::FILE *out = std::fopen("prog.exe", "wb");
    if (!out || std::fwrite(exe.data(), 1, exe.size(), out) != exe.size() || std::fclose(out) != 0)
        Fail("cannot write prog.exe");
    std::printf("%lu lines, check sum %lu\n", lines, sum);
    return 0;
}
