// How many workers a parallel pass gets: every subsystem sizes its teams here. A team is as
// large as the cores the calling thread may run on (its affinity mask), less the workers of this
// process's other teams running at that moment, at least one, never more than asked. The load of
// other programs plays no part: the kernel shares the cores among everyone, and a team sized
// down for a busy machine only finishes later.
// Between passes a team's workers sleep rather than spin (the OpenMP runtime's passive wait,
// chosen for the program before the runtime starts by Threads/wait/TeamWait.c unless the user
// set OMP_WAIT_POLICY or GOMP_SPINCOUNT): with the runtime's default spin (300,000 rounds of its
// loop, milliseconds) an idle worker holds the core that the next pass, the window's thread or
// another program needs. Waking a sleeping worker costs microseconds.
// A pass whose end must not wait for a worker the kernel gives a core late (the transform
// preview's frame) runs its chunks on a team of the program's own, sized here too
// (Threads/ChunkTeam.h).
#pragma once

#include <sched.h>

// The team for asked workers (asked <= 1: one); one inside another parallel region.
int WorkerTeam(int asked);
// The team for as many workers as the thread pool offers.
int WorkerTeam();

// The cores the calling thread may run on (at least 1).
int AllowedCores();

// Of asked workers, those that cores leave once busy of them are other teams' workers: at
// least 1, at most asked.
int TeamAmong(int asked, int cores, int busy);

// Marks a team's workers busy while it runs, so that a team sized meanwhile on another thread
// leaves their cores to them. The calling thread is one of them.
class WorkerTeamHold {
public:
    explicit WorkerTeamHold(int team);
    ~WorkerTeamHold();
    WorkerTeamHold(const WorkerTeamHold&) = delete;
    WorkerTeamHold& operator=(const WorkerTeamHold&) = delete;

private:
    int held_;
};

// The cores a team of team threads, held by a WorkerTeamHold, takes one each while it runs:
// woken from their sleep, a team's workers go back to the cores they last ran on, and on a busy
// machine the kernel leaves two of them sharing one core pass after pass while another core the
// process may use serves some other program. None (every thread stays where the kernel puts
// it) where the calling thread may use fewer cores than team, or another team is running.
class TeamCores {
public:
    explicit TeamCores(int team);
    // The core of the team's thread'th thread (the calling thread's, 0, the one it is running
    // on), -1 for none.
    int Core(int thread) const;

private:
    cpu_set_t allowed_;
    int team_ = 0;
    int caller_ = -1;  // the core the calling thread was running on
};

// Keeps the calling thread on its core of cores (thread being its number in the team) for its
// life, then puts back the cores it could run on before.
class OnTeamCore {
public:
    OnTeamCore(const TeamCores& cores, int thread);
    ~OnTeamCore();
    OnTeamCore(const OnTeamCore&) = delete;
    OnTeamCore& operator=(const OnTeamCore&) = delete;

private:
    cpu_set_t before_;
    bool moved_ = false;
};
