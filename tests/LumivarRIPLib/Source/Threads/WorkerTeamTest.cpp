#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"

namespace {

// The processors this process may run on, in order.
std::vector<int> AllowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> out;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return out;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) out.push_back(c);
    return out;
}

bool UnderCI() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// What f answers on a thread of its own bound to the first `cores` allowed processors; empty
// when the binding was refused (its reason in *why).
template <class F>
std::vector<int> OnThreadBoundTo(int cores, F f, std::string* why) {
    const std::vector<int> allowed = AllowedProcessors();
    std::vector<int> answers;
    std::thread t([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = 0; i < cores && i < int(allowed.size()); ++i)
            CPU_SET(allowed[size_t(i)], &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) {
            *why = std::string("sched_setaffinity: ") + std::strerror(errno);
            return;
        }
        answers = f();
    });
    t.join();
    return answers;
}

}  // namespace

// A thread bound to fewer processors than the machine has gets a team of those, whatever the
// rest of the machine is doing; other teams running take their workers' cores away.
TEST(WorkerTeam, TheTeamIsTheCoresTheThreadMayRunOnLessThoseOtherTeamsHold) {
    const int allowed = int(AllowedProcessors().size());
    ASSERT_GE(allowed, 1);
    struct Case {
        int cores;  // the thread bound to this many (0: all allowed)
        int asked;
        int held;  // workers another team holds meanwhile
        int team;  // -1: as many as the thread may run on, less held
    } cases[] = {{1, 64, 0, 1},    {2, 64, 0, 2}, {2, 1, 0, 1},  {3, 2, 0, 2}, {0, 4096, 0, -1},
                 {0, 4096, 1, -1}, {2, 64, 1, 1}, {2, 64, 5, 1}, {1, 0, 0, 1}};
    for (const Case& c : cases) {
        const int cores = c.cores ? c.cores : allowed;
        if (cores > allowed) {
            if (UnderCI())
                ADD_FAILURE() << "the case needs " << cores << " processors; this machine allows "
                              << allowed;
            continue;
        }
        std::string why;
        const std::vector<int> got = OnThreadBoundTo(
            cores,
            [&] {
                std::vector<int> out;
                EXPECT_EQ(AllowedCores(), cores);
                std::thread other([&] {
                    const WorkerTeamHold hold(c.held);
                    out.push_back(WorkerTeam(c.asked));
                });
                other.join();
                // Once that team has finished its cores are free again.
                out.push_back(WorkerTeam(c.asked));
                return out;
            },
            &why);
        ASSERT_EQ(got.size(), 2u) << why;
        const int want = c.team >= 0 ? c.team : std::max(1, std::min(c.asked, cores - c.held));
        EXPECT_EQ(got[0], want) << "bound to " << cores << ", asked " << c.asked << ", held "
                                << c.held;
        EXPECT_EQ(got[1], std::max(1, std::min(c.asked, cores)))
            << "bound to " << cores << ", asked " << c.asked;
    }
}

// A team asked for inside another team's region runs on the worker alone, and a hold made
// there adds nothing to what the outer team's caller holds.
TEST(WorkerTeam, InsideAParallelRegionTheTeamIsOneAndHoldsNothingMore) {
    std::vector<int> inner(2, 0);
    int outside = 0, cores = 0;
#pragma omp parallel num_threads(2)
    {
        const WorkerTeamHold hold(8);
        inner[size_t(omp_get_thread_num())] = WorkerTeam(64);
#pragma omp barrier
#pragma omp single
        std::thread([&] {
            cores = AllowedCores();
            outside = WorkerTeam(4096);
        }).join();
    }
    for (int t : inner) EXPECT_EQ(t, 1);
    EXPECT_EQ(outside, cores);
}

// Of asked workers: at least one, never more than asked, none of the held cores.
TEST(WorkerTeam, TheTeamAmongTheCoresLiesBetweenOneAndTheAsked) {
    struct Case {
        int asked, cores, busy, team;
    } cases[] = {{15, 15, 9, 6}, {15, 15, 0, 15}, {4, 15, 0, 4}, {15, 15, 40, 1},
                 {0, 15, 0, 1},  {-1, 15, 0, 1},  {8, 15, -3, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(TeamAmong(c.asked, c.cores, c.busy), c.team)
            << c.asked << " " << c.cores << " " << c.busy;
    for (int asked : {-1, 0, 1, 2, 64}) {
        const int team = WorkerTeam(asked);
        EXPECT_GE(team, 1) << asked;
        EXPECT_LE(team, std::max(1, asked)) << asked;
    }
}

// A team's threads take one core each of those the caller may run on while their pass lasts,
// and may run on all of them again after it; with fewer cores than threads, or another team
// running, every thread stays free to run on all of them.
TEST(WorkerTeam, ATeamTakesACoreEachForItsPassWhereItIsAlone) {
    const int allowed = int(AllowedProcessors().size());
    struct Case {
        int cores, team, held;
        bool spread;
    } cases[] = {{3, 3, 0, true}, {2, 2, 0, true}, {2, 3, 0, false}, {3, 2, 2, false}};
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.team) + " on " + std::to_string(c.cores) +
                               " cores, " + std::to_string(c.held) + " held elsewhere";
        if (c.cores > allowed) {
            if (UnderCI()) ADD_FAILURE() << at << " needs more processors than the " << allowed << " allowed";
            continue;
        }
        std::string why;
        // Per thread: how many cores it may run on before the pass, during it (and the last of
        // them), and after it.
        const std::vector<int> got = OnThreadBoundTo(
            c.cores,
            [&] {
                std::vector<int> out(size_t(c.team) * 4, -1);
                auto mask = [] {
                    cpu_set_t s;
                    CPU_ZERO(&s);
                    sched_getaffinity(0, sizeof s, &s);
                    return s;
                };
                std::thread other_team([&] {
                    const WorkerTeamHold hold(c.held);
                    const WorkerTeamHold mine(c.team);
                    const TeamCores cores(c.team);
#pragma omp parallel num_threads(c.team)
                    {
                        const size_t t = size_t(omp_get_thread_num()) * 4;
                        const cpu_set_t before = mask();
                        out[t] = CPU_COUNT(&before);
                        const OnTeamCore own(cores, omp_get_thread_num());
                        const cpu_set_t s = mask();
                        out[t + 1] = CPU_COUNT(&s);
                        for (int k = 0; k < CPU_SETSIZE; ++k)
                            if (CPU_ISSET(k, &s)) out[t + 2] = k;
                    }
#pragma omp parallel num_threads(c.team)
                    {
                        const cpu_set_t s = mask();
                        out[size_t(omp_get_thread_num()) * 4 + 3] = CPU_COUNT(&s);
                    }
                });
                other_team.join();
                return out;
            },
            &why);
        ASSERT_EQ(got.size(), size_t(c.team) * 4) << why;
        std::vector<int> taken;
        for (size_t t = 0; t < size_t(c.team); ++t) {
            const int before = got[t * 4];
            EXPECT_EQ(got[t * 4 + 1], c.spread ? 1 : before) << at << ", thread " << t;
            EXPECT_EQ(got[t * 4 + 3], before) << at << ", thread " << t << " after";
            taken.push_back(got[t * 4 + 2]);
        }
        // The caller's cores are the team's: a team's own threads may have been made elsewhere.
        std::vector<int> bound = AllowedProcessors();
        bound.resize(size_t(c.cores));
        std::sort(taken.begin(), taken.end());
        if (c.spread) EXPECT_EQ(taken, bound) << at << ": a core each of the caller's";
    }
}
