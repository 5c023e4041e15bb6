// How far a run's inputs got into one function: the seeds test names a function (its own name and
// the source file that holds it) in LUMIVAR_FUZZ_REACH, as "FUNCTION FILE", and the fuzz program
// tells, when it ends, how many of that function's edges any input passed:
//     FUZZ_REACH: FUNCTION FILE edges: PASSED/ALL
// libFuzzer's own coverage listing tells the same, but names every function of the program to do
// it, which takes seconds a run; this looks up the one function in the program's symbol table.
// The file's own functions (static, or in a nameless namespace) are found under the file's name;
// where the file has none of that name, a function the whole program sees is found by its name
// alone (the symbol table does not tell its file), which must then name one function: qualify it
// with its class or namespace ("Reader::start") where it would not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumivar_fuzz {

using OneInput = int (*)(const uint8_t*, size_t);

// The target to hand the driver: `one` itself, or, with LUMIVAR_FUZZ_REACH set, `one` followed
// after each input by a look at the named function's edge counters.
OneInput reach_watching(OneInput one);

}  // namespace lumivar_fuzz
