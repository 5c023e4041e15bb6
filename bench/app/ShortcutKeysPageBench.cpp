// The Shortcut Keys page opened on the shipped interface files and closed with OK: the dialog
// made, the four command trees filled from their bars and the first group's rows listed with
// their labels and keys; against building the main menu bar from its command bars, as start-up
// does. Counters: ours_ns, peer_ns and ours_over_peer.
#include <benchmark/benchmark.h>

#include <string>

#include "app/dialogs/ShortcutKeysPage.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/ShippedResources.h"
#include "commands/menus/MenuBars.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/shortcuts/ShortcutTree.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "platform/ui/WindowsInternal.h"

namespace {

void build_main_menu_bar() {
    ClearMenuBar();
    g_menuMap.clear();
    s_startingMenuID = kFirstBarMenuID;
    InsertContainer("MainLumivarMenuBar", true, false);
}

}  // namespace

static void BM_ShortcutKeysPageOpened(benchmark::State& state) {
    WMResetForTests();
    SetScreenSize(1024, 768, 22);
    if (OpenProgramResourcesForTest(LUMIVAR_PROGRAM_RESOURCES) == kResFileNotOpened) {
        state.SkipWithError("no program resources");
        return;
    }
    install_localized_resource_lookup(shipped_resource);
    if (!CSCKManager::InitSCKHandlers()) {
        state.SkipWithError("the interface files could not be read");
        return;
    }
    CSCKManager::SwitchTable("MainShortcutKeyTable");
    double ours = 0, peer = 0;
    for (auto _ : state) {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1));
        short page = 0;
        ours += nanoseconds([&] { page = do_sck_dialog(); });
        if (page != 8 || !answers.failures().empty() || shortcut_group_map(kAppMenusGroup).empty()) {
            state.SkipWithError("the page did not open and close with OK");
            break;
        }
        peer += nanoseconds(build_main_menu_bar);
        if (!CountMenuBarMenus()) {
            state.SkipWithError("no menu bar was built");
            break;
        }
    }
    report_ours_over_peer(state, ours, peer);
    ClearMenuBar();
    g_menuMap.clear();
    install_localized_resource_lookup(nullptr);
}
BENCHMARK(BM_ShortcutKeysPageOpened)->Unit(benchmark::kMillisecond);
