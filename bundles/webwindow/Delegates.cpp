/*
 * Turns each link decision into an action: act passes the address to the matching sink, drops it
 * when that sink is unset, and returns true only for a page to load.
 */
#include "bundles/webwindow/Delegates.h"

bool LumivarProtocolDelegate::act(LinkAction action, const std::string& url) {
    if (action == LinkAction::kHandBack && sinks_.handBack) sinks_.handBack(url);
    if (action == LinkAction::kOpenInBrowser && sinks_.openInBrowser) sinks_.openInBrowser(url);
    return action == LinkAction::kLoadPage;
}

bool LumivarProtocolDelegate::decidePolicyForNavigationAction(const std::string& url, int frame) {
    return act(DecideLink(url, frame, false), url);
}

void LumivarProtocolDelegate::decidePolicyForNewWindowAction(const std::string& url) {
    act(DecideLink(url, 0, true), url);
}
