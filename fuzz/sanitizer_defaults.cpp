// Defaults of the sanitizer runtimes for every executable of a sanitizer build. A finding must not end
// a process with exit code 1, which is the compiler's code for a numbered error, nor with 2, 124, 125 or
// 126, the tools' own codes: AddressSanitizer (and its leak check) ends with 77, UndefinedBehaviorSanitizer
// with 78. Options in ASAN_OPTIONS and UBSAN_OPTIONS still take precedence.
extern "C" {
const char *__asan_default_options() {
    return "exitcode=77";
}
const char *__ubsan_default_options() {
    return "exitcode=78:print_stacktrace=1";
}
}
