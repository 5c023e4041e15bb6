// The program never narrows its OpenMP teams, but benchmarks run earlier in the same process may
// have (one thread, for the peers' sake); a benchmark of what the painter's program does on its
// threads puts the default back first, so that its figure does not depend on what ran before.
#pragma once

#include <omp.h>

#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"

inline void UseTheProgramsThreads() { omp_set_num_threads(AllowedCores()); }
