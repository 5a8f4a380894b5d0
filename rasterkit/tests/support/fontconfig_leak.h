// Test helper: tells LeakSanitizer about the block fontconfig itself loses while parsing
// its configuration (Debian 12's fontconfig 2.14), so that the leak check stays strict for
// our own code. Include it in exactly one source file of a test executable that draws
// system-font text.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
