#include "LumivarRIPLib/Source/Threads/ChunkTeam.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

void FutexWait(std::atomic<uint32_t>& word, uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
            nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
}

// The thread is running chunks of a pass (a worker always is).
thread_local bool tInPass = false;

// A pass's chunks are taken from one word holding the pass's number, its team, its chunk count
// and the next chunk to take: a worker that comes late, or from a pass before, reads the word
// and takes a chunk by changing it only if it still says the same pass, so that it never takes
// a chunk of a pass it did not read. The pass's work and context are read only by a worker
// holding one of its chunks; the pass cannot end, nor the next pass set them, before that
// chunk is done.
constexpr int kNextBits = 18, kChunkBits = 18, kTeamBits = 8;
constexpr uint64_t kNextMask = (uint64_t(1) << kNextBits) - 1;
constexpr uint64_t kChunkMask = (uint64_t(1) << kChunkBits) - 1;
constexpr uint64_t kTeamMask = (uint64_t(1) << kTeamBits) - 1;
constexpr int kMaxChunks = int(kChunkMask);
constexpr int kMaxTeam = int(kTeamMask);

uint64_t Pack(uint64_t pass, uint64_t team, uint64_t chunks) {
    return (pass << (kNextBits + kChunkBits + kTeamBits)) | (team << (kNextBits + kChunkBits)) |
           (chunks << kNextBits);
}

class Pool {
public:
    static Pool& Get() {
        // Its workers live as long as the process: never destroyed.
        static Pool* pool = new Pool;
        return *pool;
    }

    void Run(int team, int chunks, void (*work)(void*, int, int), void* context) {
        const std::lock_guard<std::mutex> one_pass(pass_);
        // The team's workers are the pool's; the caller makes up for those the system would not
        // start.
        const int pooled = std::min(team, Grow(team));
        const int caller = pooled < team ? pooled : -1;
        if (caller >= 0) team = pooled + 1;
        done_.store(0, std::memory_order_relaxed);
        work_ = work;
        context_ = context;
        ++pass_number_;
        claim_.store(Pack(pass_number_, uint64_t(team), uint64_t(chunks)),
                     std::memory_order_release);
        // Every worker is woken by one call, not one call each: a worker woken onto the caller's
        // core may take it from the caller, which would wake the rest only when next given a
        // core (measured slower on a busy machine). Workers outside the team go back to sleep.
        passes_.fetch_add(1, std::memory_order_release);
        FutexWake(passes_);
        if (caller >= 0) {
            tInPass = true;
            Take(caller);
            tInPass = false;
        }
        // The caller takes no chunk of its own where it can: the thread that asks for a pass
        // has most often just been running, so that on a busy machine the kernel is the most
        // likely to stop it at its next turn, with the chunk in hand. It sleeps instead, and
        // having slept it is given its core again at once when the last chunk wakes it.
        uint32_t d;
        while ((d = done_.load(std::memory_order_acquire)) != uint32_t(chunks)) FutexWait(done_, d);
    }

private:
    // Takes chunks of the pass the claim word says until none is left or the worker is not
    // one of its team.
    void Take(int worker) {
        uint64_t c = claim_.load(std::memory_order_acquire);
        for (;;) {
            const uint64_t team = (c >> (kNextBits + kChunkBits)) & kTeamMask;
            const uint64_t chunks = (c >> kNextBits) & kChunkMask;
            const uint64_t next = c & kNextMask;
            if (uint64_t(worker) >= team || next >= chunks) return;
            if (!claim_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel,
                                              std::memory_order_acquire))
                continue;
            work_(context_, int(next), worker);
            // The count from the word: once the last chunk is counted the next pass may begin.
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) FutexWake(done_);
            c = claim_.load(std::memory_order_acquire);
        }
    }

    // Starts workers up to the number asked for; those there are (a thread the system refuses
    // leaves the team smaller).
    int Grow(int workers) {
        for (; started_ < workers; ++started_) {
            const int worker = started_;
            try {
                std::thread([this, worker] { Serve(worker); }).detach();
            } catch (const std::system_error&) {
                break;
            }
        }
        return started_;
    }

    void Serve(int worker) {
        pthread_setname_np(pthread_self(), "lumivar-team");
        tInPass = true;
        // A pass begun before the count is read is found by Take, one begun after changes it.
        for (;;) {
            const uint32_t seen = passes_.load(std::memory_order_acquire);
            Take(worker);
            while (passes_.load(std::memory_order_acquire) == seen) FutexWait(passes_, seen);
        }
    }

    std::mutex pass_;
    int started_ = 0;
    uint64_t pass_number_ = 0;
    void (*work_)(void*, int, int) = nullptr;
    void* context_ = nullptr;
    alignas(64) std::atomic<uint64_t> claim_{0};
    alignas(64) std::atomic<uint32_t> done_{0};
    alignas(64) std::atomic<uint32_t> passes_{0};  // counts the passes begun; workers sleep on it
};

}  // namespace

void RunChunks(int team, int chunks, void (*work)(void*, int, int), void* context) {
    if (chunks <= 0) return;
    team = std::min({team, chunks, kMaxTeam});
    if (team <= 1 || tInPass) {
        for (int k = 0; k < chunks; ++k) work(context, k, 0);
        return;
    }
    // More chunks than the claim word counts run as several passes.
    for (int first = 0; first < chunks; first += kMaxChunks) {
        const int n = std::min(kMaxChunks, chunks - first);
        if (first == 0) {
            Pool::Get().Run(team, n, work, context);
            continue;
        }
        struct Offset {
            void (*work)(void*, int, int);
            void* context;
            int first;
        } offset{work, context, first};
        Pool::Get().Run(
            team, n,
            [](void* c, int chunk, int worker) {
                const Offset& o = *static_cast<Offset*>(c);
                o.work(o.context, o.first + chunk, worker);
            },
            &offset);
    }
}
