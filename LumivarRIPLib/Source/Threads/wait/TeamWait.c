// Chooses how the OpenMP runtime's idle workers wait for the next parallel pass, before the
// runtime reads its environment: they sleep at once instead of spinning (the runtime's default
// spins each worker for milliseconds of busy work), so that the cores are free for the next
// pass, for the window's own thread and for other programs. A user's own OMP_WAIT_POLICY or
// GOMP_SPINCOUNT is kept; the programs ours starts inherit the choice.
//
// It has to run after the C library's own initialisation (which sets the environment back to
// the one the kernel gave) and before the runtime's, which reads the environment once, as it is
// loaded. The dynamic loader initialises a library after the libraries it needs, taking first
// those found last in its breadth-first list of them. The runtime is two steps from the program
// at most (the program, or lumivar_team_wait_step, needs it; so does the toolkit's hash library,
// below the toolkit's core); this library is three steps from it (program, step, below, this)
// wherever the program lists the step, so the loader takes it before the runtime and before
// every library that needs the runtime. The check program_teams_sleep_between_passes sees the
// order kept.
#include <stdlib.h>

__attribute__((constructor)) static void choose_team_wait(void) {
    if (getenv("OMP_WAIT_POLICY") || getenv("GOMP_SPINCOUNT")) return;
    setenv("OMP_WAIT_POLICY", "passive", 0);
}
