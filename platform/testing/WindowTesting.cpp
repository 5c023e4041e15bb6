#include "platform/testing/WindowTesting.h"

#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

void WMResetForTests() {
    HelpTagsReset();
    while (WindowRef w = GetWindowList()) DisposeWindow(w);
    SetUserFocusWindow(nullptr);
    // Newest first: a group's children are handed to its parent as it goes.
    const std::vector<WindowGroupRef> groups = WMMadeGroups();
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) ReleaseWindowGroup(*g);
}
