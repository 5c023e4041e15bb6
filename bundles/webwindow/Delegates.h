// The two objects each web window's view owns: the protocol delegate, which decides what a
// frame's request and a new-window request do and offers no context menu, and the frame-load
// adapter, which tells the program the first requested address of every frame that finished
// loading. Both are made with their window and go with it.
#pragma once

#include <string>
#include <vector>

#include "bundles/webwindow/LinkPolicy.h"
#include "bundles/webwindow/WebWindowExports.h"

class LumivarProtocolDelegate {
public:
    // Where the decisions go: own-scheme addresses to the program, web addresses to the browser.
    struct Sinks {
        void (*handBack)(const std::string& url) = nullptr;
        void (*openInBrowser)(const std::string& url) = nullptr;
    };
    explicit LumivarProtocolDelegate(Sinks sinks) : sinks_(sinks) {}
    // True when the frame may load the address (a page of the page's own folder, in a subframe).
    bool decidePolicyForNavigationAction(const std::string& url, int frame);
    void decidePolicyForNewWindowAction(const std::string& url);
    std::vector<std::string> contextMenuItemsForElement() const { return {}; }

private:
    bool act(LinkAction action, const std::string& url);
    Sinks sinks_;
};

class LumivarFrameLoadAdapter {
public:
    void setFrameLoadNotification(WebURLCallback callback) { myFrameLoadNotification_ = callback; }
    // The frame's first requested address, not where it ended up.
    void didFinishLoadForFrame(const std::string& initialURL) const {
        if (myFrameLoadNotification_) myFrameLoadNotification_(initialURL.c_str());
    }

private:
    WebURLCallback myFrameLoadNotification_ = nullptr;
};
