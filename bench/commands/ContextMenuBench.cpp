// The context click of a document window, one thread, ours and the peer timed in turn in every
// iteration.
//   BM_ContextClickInTurn  the magnifier's context click from the click to the menu shown: the
//                          manager and the menu object made, the menu read from the program's
//                          resources and put in the menu list, popped up, then removed and
//                          disposed, against PopUpMenuSelect of the same menu, built once, alone
// The menu is "shown" by a tracker that answers at once, the same for both, so that what is
// timed is the road to the pop-up and not a user's choice.
// Counters: ours_ns and peer_ns (per iteration) and ours_over_peer, the ratio of the two times
// (above 1: ours takes longer).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/OursOverPeer.h"
#include "commands/menus/ContextMenus.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"

namespace {

using Clock = std::chrono::steady_clock;

class AnsweringTracker : public MenuTracker {
public:
    bool TitleBounds(MenuRef, Rect*) override { return false; }
    long TrackMenu(MenuRef, const Rect&) override { return 0; }
    long TrackPopUp(MenuRef menu, Point, MenuItemIndex) override {
        shown += CountMenuItems(menu);
        return 0;
    }
    void MenuBarChanged() override {}
    long shown = 0;
};

void BM_ContextClickInTurn(benchmark::State& state) {
    if (OpenProgramResourcesForTest(LUMIVAR_PROGRAM_RESOURCES) == kResFileNotOpened) {
        state.SkipWithError("no program resources");
        return;
    }
    AnsweringTracker tracker;
    MenuTracker* before = SetMenuTracker(&tracker);
    MenuRef built = GetMenu(kMagnifierContextMenu);
    EventRecord click{};
    click.where = Point{120, 200};
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        tool_context_click(click, 31);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PopUpMenuSelect(built, 120, 200, 0));
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peer += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    if (tracker.shown != long(state.iterations()) * 2 * CountMenuItems(built))
        state.SkipWithError("a menu was not shown whole");
    DisposeMenu(built);
    SetMenuTracker(before);
    CloseAllResFiles();
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_ContextClickInTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
