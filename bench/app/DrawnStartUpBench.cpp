// Start-up until the interface is fully drawn, as the X display shows it: a virtual X server of
// the benchmark's own (no window manager) reports every drawing on its screen (the damage
// extension, on the root window and so on every window of it), and a run's time is from
// starting the program to the last drawing before its screen stays unchanged for a quiet spell
// (a second: longer than any pause of start-up between two drawings). Ours is the program the
// README builds (LUMIVAR_BENCH_DRAWN_PROGRAM names another build's); the peer is the bare Qt 6
// window program (bench/app/peers/BareWindow.cpp) run with --stay, timed the same way; the two
// alternate, five rounds each, on the same display. A first start runs in an empty home of its
// own; a second start in a fresh copy of the home one start and quit left. Counters, as
// bench/AlternateRounds.h gives them (ours_over_peer: the goal is at most 3 on a first start
// and 2 on a second), and:
//   ours_drawings        how many drawings our screen had (median)
//   load_at_start        the machine's one-minute load average when the rounds began
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/VirtualXServer.h"
#include "bench/app/BenchHomeEnvironment.h"
#include "platform/ae/DocumentHandOver.h"
#include "tests/support/platform/TempFolder.h"

#if LUMIVAR_HAVE_XCB_DAMAGE
#include <xcb/damage.h>
#include <xcb/xcb.h>
#endif

namespace {

#if LUMIVAR_HAVE_XCB_DAMAGE

using Clock = std::chrono::steady_clock;

// No drawing for this long: the screen has settled.
constexpr double kQuietSeconds = 1.0;
// A run that has not settled by then has failed.
constexpr double kRunLimitSeconds = 30;

// LUMIVAR_BENCH_DRAWN_TIMELINE=1 prints every drawing, its time and its rectangle, to see where
// a start-up's drawing goes.
bool timeline() {
    static const bool on = [] {
        const char* v = std::getenv("LUMIVAR_BENCH_DRAWN_TIMELINE");
        return v && std::strcmp(v, "1") == 0;
    }();
    return on;
}

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct DrawnRun {
    bool ok = false;
    std::string why;
    double fully_drawn = 0;  // seconds from the start to the last drawing
    int drawings = 0;
};

// A virtual X server of the benchmark's own, on a display number it picks itself, with the
// damage extension watching its root window.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (server_.name().empty()) {
            why_ = server_.why();
            return;
        }
        name_ = server_.name();
        connection_ = xcb_connect(name_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) {
            why_ = "no connection to the virtual X server";
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) {
            why_ = "the virtual X server has no damage extension";
            return;
        }
        first_event_ = damage->first_event;
        free(xcb_damage_query_version_reply(
            connection_,
            xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION,
                                     XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        top_level_windows_ = count_top_level_windows();
    }
    ~VirtualDisplay() {
        if (connection_) xcb_disconnect(connection_);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the display is ready, else why not.
    const std::string& why() const { return why_; }

    // Runs the program in `home` until its screen settles, then ends it.
    DrawnRun run(const std::string& program, const std::vector<std::string>& args,
                 const std::string& home) {
        DrawnRun run;
        const xcb_damage_damage_t damage = xcb_generate_id(connection_);
        xcb_damage_create(connection_, damage, root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        drain_events();
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 1);
            exec_program(program, args, home);
        }
        if (pid < 0) {
            xcb_damage_destroy(connection_, damage);
            run.why = "the program could not be started";
            return run;
        }
        Clock::time_point last_drawing{};
        for (;;) {
            int timeout_ms = 100;
            if (last_drawing != Clock::time_point{}) {
                const double left = kQuietSeconds - since(last_drawing);
                if (left <= 0) {
                    run.ok = true;
                    break;
                }
                timeout_ms = int(left * 1000) + 1;
            }
            if (since(start) > kRunLimitSeconds) {
                run.why = last_drawing == Clock::time_point{} ? "nothing was drawn"
                                                              : "the screen did not settle";
                break;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                run.why = "the program ended by itself";
                xcb_damage_destroy(connection_, damage);
                return run;
            }
            pollfd fd = {xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&fd, 1, timeout_ms);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7f) == first_event_ + XCB_DAMAGE_NOTIFY &&
                    reinterpret_cast<xcb_damage_notify_event_t*>(event)->damage == damage) {
                    last_drawing = Clock::now();
                    ++run.drawings;
                    if (timeline()) {
                        const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                        std::fprintf(stderr, "%s %.1f ms: %d,%d %dx%d\n", program.c_str(),
                                     since(start) * 1e3, d->area.x, d->area.y, d->area.width,
                                     d->area.height);
                    }
                }
                free(event);
            }
        }
        run.fully_drawn = std::chrono::duration<double>(last_drawing - start).count();
        xcb_damage_destroy(connection_, damage);
        xcb_flush(connection_);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        remove_hand_over_socket(home);
        // Its windows go as the server notices the closed connection: wait for that, so that
        // the next run starts on a bare screen.
        while (count_top_level_windows() > top_level_windows_ &&
               since(start) < kRunLimitSeconds + 10)
            usleep(1000);
        return run;
    }

    // Runs the program in `home` until it ends by itself; true when it ended cleanly.
    bool run_to_end(const std::string& program, const std::vector<std::string>& args,
                    const std::string& home) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 1);
            exec_program(program, args, home);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    // A program killed leaves its hand-over socket where it listened: found as the program found
    // it, in the environment it ran in, and taken away with its private folder when that empties.
    static void remove_hand_over_socket(const std::string& home) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string kept = runtime ? runtime : "";
        setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        const std::string socket = HandOverSocketPath(home + "/config/Lumivar");
        if (runtime)
            setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        if (socket.empty()) return;
        unlink(socket.c_str());
        rmdir(socket.substr(0, socket.rfind('/')).c_str());
    }

    // In the child: the program on this display, with `home` for its home and settings.
    [[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& home) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        set_bench_home_environment(home);
        setenv("DISPLAY", name_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int count_top_level_windows() {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        const int n = tree ? tree->children_len : 0;
        free(tree);
        return n;
    }
    void drain_events() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) free(event);
    }

    VirtualXServer server_;
    std::string name_;
    std::string why_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t first_event_ = 0;
    int top_level_windows_ = 0;
};

const std::vector<std::string> kOurs{};

// LUMIVAR_BENCH_DRAWN_PROGRAM names another build of the program to time in its place (another
// commit's, from the same build folder so that it finds the same resources).
std::string our_program() {
    const char* other = std::getenv("LUMIVAR_BENCH_DRAWN_PROGRAM");
    return other && *other ? other : LUMIVAR_SHIPPED_PROGRAM;
}
const std::vector<std::string> kPeer{"--stay"};

// `prepare` fills each round's home for our run (nothing: a first start).
template <class Prepare>
void drawn_in_turn(benchmark::State& state, Prepare&& prepare) {
    VirtualDisplay display;
    if (!display.why().empty()) {
        state.SkipWithError(display.why().c_str());
        return;
    }
    TestTempFolder homes;
    int next_home = 0;
    const auto fresh_home = [&] {
        const std::string home = homes.path() + "/home-" + std::to_string(next_home++);
        std::filesystem::create_directories(home);
        return home;
    };
    // The file cache warm for both.
    {
        const std::string home = fresh_home();
        prepare(home);
        display.run(our_program(), kOurs, home);
        display.run(LUMIVAR_BARE_WINDOW, kPeer, fresh_home());
    }
    double load = 0;
    getloadavg(&load, 1);
    std::vector<double> ours, peer, drawings;
    const int rounds = int(SmokeIterations(5));
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const std::string home = fresh_home();
            prepare(home);
            const DrawnRun o = display.run(our_program(), kOurs, home);
            const DrawnRun p = display.run(LUMIVAR_BARE_WINDOW, kPeer, fresh_home());
            if (!o.ok || !p.ok) {
                const std::string why = !o.ok ? "ours: " + o.why : "the peer: " + p.why;
                state.SkipWithError(why.c_str());
                return;
            }
            ours.push_back(o.fully_drawn * 1e9);
            peer.push_back(p.fully_drawn * 1e9);
            drawings.push_back(o.drawings);
        }
        state.SetIterationTime(0.001);
    }
    report_rounds(state, ours, peer);
    state.counters["ours_drawings"] = summarise_rounds(drawings).median;
    state.counters["load_at_start"] = load;
}

void BM_StartUpFullyDrawnFirstStartInTurn(benchmark::State& state) {
    drawn_in_turn(state, [](const std::string&) {});
}
BENCHMARK(BM_StartUpFullyDrawnFirstStartInTurn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The home a first start and its quit leave, made once and copied for every round.
void BM_StartUpFullyDrawnSecondStartInTurn(benchmark::State& state) {
    TestTempFolder first;
    const std::string made = first.path() + "/home";
    std::filesystem::create_directories(made);
    {
        VirtualDisplay display;
        if (!display.why().empty()) {
            state.SkipWithError(display.why().c_str());
            return;
        }
        if (!display.run_to_end(LUMIVAR_PROGRAM, {"--quit-after-start"}, made)) {
            state.SkipWithError("the first start did not start and quit cleanly");
            return;
        }
    }
    drawn_in_turn(state, [&](const std::string& home) {
        std::filesystem::copy(made, home, std::filesystem::copy_options::recursive);
    });
}
BENCHMARK(BM_StartUpFullyDrawnSecondStartInTurn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

#else

void BM_StartUpFullyDrawnFirstStartInTurn(benchmark::State& state) {
    for (auto _ : state)
        state.SkipWithError("built without the X damage extension's library (libxcb-damage0-dev)");
}
BENCHMARK(BM_StartUpFullyDrawnFirstStartInTurn)->Iterations(1);

#endif

}  // namespace
