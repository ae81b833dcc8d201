# The Debian package: pas86_VERSION_ARCH.deb with the tools, their manual pages, the completion, the
# README and the examples under /usr. Its dependencies are the shared libraries the installed
# executables link, found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "pas86 maintainers <pas86@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION
    "pas86 translates a small Pascal-like language into the text of an 8086 real-mode DOS program for a
Microsoft-style macro assembler, by way of a token file that students can read, with a Russian
console dialogue in code page 866. asm86 assembles that text into a DOS executable and dos86 runs it
on an emulated 8086 in the terminal; pas86 --run does all three in one command.")
