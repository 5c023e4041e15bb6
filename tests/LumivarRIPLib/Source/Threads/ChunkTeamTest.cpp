#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LumivarRIPLib/Source/Threads/ChunkTeam.h"

namespace {

// What one pass saw: how often each chunk ran, and on which workers.
struct PassRecord {
    std::vector<std::atomic<int>> runs;
    std::atomic<int> bad_worker{0};
    std::vector<int> per_worker;  // chunks a worker ran, written only by that worker
    explicit PassRecord(int chunks, int team) : runs(size_t(chunks)), per_worker(size_t(team), 0) {}
    std::string Check() const {
        for (size_t k = 0; k < runs.size(); ++k)
            if (runs[k].load() != 1)
                return "chunk " + std::to_string(k) + " ran " + std::to_string(runs[k].load()) +
                       " times";
        if (bad_worker.load()) return "a chunk ran on a worker outside the team";
        int sum = 0;
        for (int n : per_worker) sum += n;
        if (sum != int(runs.size())) return "the workers' own counts say " + std::to_string(sum);
        return "";
    }
};

void RunRecorded(int team, int chunks, PassRecord& r) {
    RunChunks(team, chunks, [&](int k, int worker) {
        if (worker < 0 || worker >= team) {
            r.bad_worker.store(1);
            return;
        }
        r.runs[size_t(k)].fetch_add(1);
        ++r.per_worker[size_t(worker)];
    });
}

}  // namespace

// Every chunk runs once, on a worker of the team, and its writes are seen when the pass
// returns, for teams smaller and larger than the chunks, also passes following one another
// at once (a worker still in the pass before must take nothing of the next).
TEST(ChunkTeam, EveryChunkRunsOnceOnAWorkerOfItsTeam) {
    const int hw = int(std::max(2u, std::thread::hardware_concurrency()));
    // A smaller team after a larger: the larger's other workers must take no part.
    for (int team : {hw + 3, 2, hw, 3, 1}) {
        for (int chunks : {1, 2, 7, 64, 1000}) {
            for (int pass = 0; pass < 20; ++pass) {
                PassRecord r(chunks, team);
                RunRecorded(team, chunks, r);
                const std::string wrong = r.Check();
                ASSERT_EQ(wrong, "")
                    << "team " << team << ", " << chunks << " chunks, pass " << pass;
            }
        }
    }
    // A chunk's plain writes are whole when the pass returns.
    std::vector<int> out(5000, 0);
    RunChunks(hw, int(out.size()), [&](int k, int) { out[size_t(k)] = k * 3; });
    for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], int(k) * 3) << k;
}

// A pass begun inside a chunk runs there on that thread; passes asked for on several threads at
// once each run every chunk once.
TEST(ChunkTeam, PassesInsideAPassAndFromSeveralThreadsRunEveryChunkOnce) {
    const int hw = int(std::max(2u, std::thread::hardware_concurrency()));
    std::vector<std::atomic<int>> inner(64 * 8);
    std::atomic<int> away{0};
    RunChunks(4, 8, [&](int outer, int) {
        const std::thread::id me = std::this_thread::get_id();
        RunChunks(4, 64, [&](int k, int worker) {
            if (worker != 0 || std::this_thread::get_id() != me) away.fetch_add(1);
            inner[size_t(outer * 64 + k)].fetch_add(1);
        });
    });
    EXPECT_EQ(away.load(), 0) << "an inner pass's chunks left the thread that asked for it";
    for (size_t k = 0; k < inner.size(); ++k) ASSERT_EQ(inner[k].load(), 1) << k;

    std::vector<std::string> wrong(4);
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t)
        askers.emplace_back([&, t] {
            for (int pass = 0; pass < 50; ++pass) {
                PassRecord r(37 + t, hw);
                RunRecorded(hw, 37 + t, r);
                if (wrong[size_t(t)].empty()) wrong[size_t(t)] = r.Check();
            }
        });
    for (std::thread& a : askers) a.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[size_t(t)], "") << "asker " << t;
}
