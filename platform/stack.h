// Running the compiler's work on a thread with a stack large enough for deeply nested sources.
#pragma once

// The syntax phase compiles nested statements, parenthesised expressions and indexes by recursion, so
// the depth of the machine stack grows with the nesting in the source: 100,000 nested IF blocks take
// about 40 MiB, a parenthesis about 500 bytes. RunOnLargeStack runs `work` on a thread whose stack is
// reserved large enough for any source that fits in memory; pages are only committed as the recursion
// reaches them. `work` ends the process itself. Where no such stack can be had, it runs on the ordinary
// one.
[[noreturn]] void RunOnLargeStack(void (*work)());
