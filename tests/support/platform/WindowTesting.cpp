#include "tests/support/platform/WindowTesting.h"

#include "platform/ui/HelpTags.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

void WMResetForTests() {
    // Help tags as at start: none shown or waiting, the usual delay, shown at all; the controls'
    // own help goes with their windows below.
    HMHideTag();
    HelpTagsMouseAt(Point{-32768, -32768}, nullptr);
    HMSetTagDelay(500);
    HMSetHelpTagsDisplayed(true);
    while (WindowRef w = GetWindowList()) DisposeWindow(w);
    SetUserFocusWindow(nullptr);
    // Newest first: a group's children are handed to its parent as it goes.
    const std::vector<WindowGroupRef> groups = WMMadeGroups();
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) ReleaseWindowGroup(*g);
}
