/*
 * Plays a scripted mouse drag: TrackDragThrough feeds the press, then a repeating event loop timer
 * feeds the moves and the release one per firing while TrackDrag runs.
 */
#include "tests/support/platform/DragScript.h"

#include <utility>

#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"

namespace {
struct Script {
    DragScriptFeed feed;
    std::vector<std::pair<UInt32, Point>> steps;
};
}  // namespace

OSErr TrackDragThrough(DragRef drag, Point start, const std::vector<Point>& moves, DragScriptFeed feed) {
    if (!feed || moves.empty()) return paramErr;
    Script script{feed, {}};
    for (Point p : moves) script.steps.push_back({kEventMouseDragged, p});
    script.steps.push_back({kEventMouseUp, moves.back()});
    feed(kEventMouseDown, start.h, start.v);
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 0.02, 0.02,
        [](EventLoopTimerRef, void* data) {
            auto* s = static_cast<Script*>(data);
            // The timer keeps firing after the release was fed, until it is removed.
            if (s->steps.empty()) return;
            s->feed(s->steps.front().first, s->steps.front().second.h, s->steps.front().second.v);
            s->steps.erase(s->steps.begin());
        },
        &script, &timer);
    EventRecord down{mouseDown, 0, TickCount(), start, 0};
    const OSErr err = TrackDrag(drag, &down, nullptr);
    // The timer holds a pointer to the local script, so it has to go before the function returns.
    RemoveEventLoopTimer(timer);
    return err;
}
