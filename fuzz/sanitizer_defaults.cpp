// Defaults of the sanitizer runtimes for every executable of a sanitizer build. A finding must not end
// a process with exit code 1, which is the compiler's code for a numbered error, nor with 2, 124, 125 or
// 126, the tools' own codes: it ends with 77. AddressSanitizer, its leak check and
// UndefinedBehaviorSanitizer share that code, since in one executable they share one exit code setting.
// Options in ASAN_OPTIONS and UBSAN_OPTIONS still take precedence.
extern "C" {
const char *__asan_default_options() {
    return "exitcode=77";
}
const char *__ubsan_default_options() {
    return "exitcode=77:print_stacktrace=1";
}
}
