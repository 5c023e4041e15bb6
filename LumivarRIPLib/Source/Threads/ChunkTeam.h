// A pass cut into chunks, run on persistent workers of the process's own while the caller
// waits, the pass ending when every chunk is done, not when every worker has come: the chunks are
// taken one at a time by whichever of the team is running, so that on a busy machine a worker
// the kernel starts late finds nothing left and the pass never waits for it. (A parallel region
// ends in a barrier that waits for every one of its threads, also one not yet given a core.)
// Workers sleep between passes.
#pragma once

#include <type_traits>

// Runs work(context, chunk, worker) once for every chunk in [0, chunks), each chunk on one of
// team workers of the program's own (worker in [0, team)); returns when all have run, their
// writes seen by the caller, which sleeps meanwhile (it takes chunks itself only where the
// system would not start a worker). A worker runs its chunks one after another, so that what
// is kept a worker (indexed by worker) needs no lock. Inside a pass, or with team or chunks of
// 1, every chunk runs on the calling thread as worker 0; passes asked for on several threads at
// once run one after another. work must not throw.
void RunChunks(int team, int chunks, void (*work)(void* context, int chunk, int worker),
               void* context);

// The same for a callable f(chunk, worker).
template <class F>
void RunChunks(int team, int chunks, F&& f) {
    using Fn = std::remove_reference_t<F>;
    RunChunks(
        team, chunks, [](void* c, int chunk, int worker) { (*static_cast<Fn*>(c))(chunk, worker); },
        const_cast<void*>(static_cast<const void*>(&f)));
}
